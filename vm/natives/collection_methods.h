// Copies of lists, maps, arrays, instances and structs, shared by the methods
// of the built-in types and by the native modules.
//
// A shallow copy shares every value. A deep copy (shallow false) copies each
// map, list, instance, struct or array it meets, recursively; an object
// reachable twice is copied twice, and a structure that contains itself is
// copied with the same loop. A deep copy nested more than kMaxCopyDepth
// levels is refused: the routine then returns null and copies nothing.
#pragma once

#include "core/object.h"

constexpr int kMaxCopyDepth = 1000;

ObjList* copy_list(ObjList* list, bool shallow);
ObjMap* copy_map(ObjMap* map, bool shallow);
ObjArray* copy_array(ObjArray* array, bool shallow);
ObjInstance* copy_instance(ObjInstance* instance, bool shallow);
ObjStruct* copy_struct(ObjStruct* s, bool shallow);

// The result of a clone method: the copy, or the error of a refused one.
Value clone_result(Obj* copy, const char* method);

// The size method of strings and lists: both answer their count.
Value string_size(int argc, Value* slots);
