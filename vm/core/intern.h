// String interning: no two live strings hold the same bytes, so strings
// compare, hash and key tables by address. vm.strings is the set (a table
// whose keys are the strings, each value its string's hash); it holds them
// weakly: after the mark phase the collector drops the strings nothing
// reached.
#pragma once

#include <cstddef>
#include <cstdint>

struct ObjString;
struct Obj;
struct Table;

// 32-bit FNV-1a.
uint32_t hash_string(const char* chars, size_t length);

// A new string of those bytes, entered into the set (the caller has looked
// them up first).
ObjString* allocate_string(const char* chars, size_t length, uint32_t hash);
// The string of those bytes: the interned one, else a new one.
ObjString* copy_string(const char* chars, size_t length);
ObjString* copy_string(const char* chars);
// buffer: length + 1 bytes from ReallocAlloc; always given back.
ObjString* take_string(char* buffer, size_t length);
// The string of a's bytes followed by b's. Short results are joined on the
// C stack, so a concatenation whose result is interned already allocates
// nothing; a long one is copied from a and b into the new string, whose
// allocation may collect: a string a or b lies in must be reachable.
ObjString* concat_strings(const char* a, size_t a_length, const char* b, size_t b_length);
// concat_strings of left's bytes and b's; left's hash is not worked out again.
// key_of: a table the result is to be looked up in next, or null; its home
// slot there is fetched while the set is searched.
ObjString* append_to_string(const ObjString* left, const char* b, size_t b_length, const Table* key_of = nullptr);

// After marking: removes the unmarked strings from the set.
void intern_remove_white();
// object has just been made permanent: the set no longer needs to look
// among the new strings for it.
void intern_note_frozen(const Obj* object);
