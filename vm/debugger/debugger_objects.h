// The debugger's view of native objects: the abstract kinds that a subsystem
// describes field by field (SubsystemAbstractKind's debug_fields), formatted
// here as previews, page rows, path members and list members.
#pragma once

#include "core/subsystem.h"
#include "json/json_tree.h"

#include <string>
#include <string_view>
#include <vector>

// One row of a native object's page: property name, value text, type text.
struct DebugProperty {
    std::string property;
    std::string value;
    const char* type;
};

// The kind of an abstract object that some subsystem describes; null otherwise.
const SubsystemAbstractKind* debug_object_kind(const ObjAbstract* object);
// The object's fields for a view; none when it has no record or no describer.
ObjectFields debug_object_fields(const ObjAbstract* object, ObjectView view);

json_value* debug_object_preview(int depth, const ObjAbstract* object);
std::vector<DebugProperty> debug_object_properties(const ObjAbstract* object);
// name with ASCII letters already folded to lower case.
bool debug_object_member(const ObjAbstract* object, std::string_view name, Value* out);
// A member that a path can only end on, by its exact name.
bool debug_object_list_field(const ObjAbstract* object, std::string_view name, ObjectField* out);
// Number k of a numbers field, and "[a, b, ...]".
std::string debug_field_number_text(const ObjectField& field, int k);
std::string debug_field_numbers_text(const ObjectField& field);
