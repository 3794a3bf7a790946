// How the debugger shows one program value: type texts, the one-line display
// text, the depth-limited JSON preview, reference info and value nodes.
//
// Nothing here allocates on the VM's heap, so describing a value can never
// start a collection. JSON nodes come from the C library's allocator; a
// function that gives a node gives null when memory runs out.
//
// Texts may hold any bytes: replies are written with the JSON writer's
// invalid-UTF-8 escapes (debug_write_packed), and texts are cut on character
// boundaries (debug_cut_text).
#pragma once

#include "core/object.h"
#include "json/json_tree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct ObjectField;

constexpr size_t kDebugTextMax = 1023;  // display texts, in bytes
constexpr int kDebugPreviewDepth = 3;
constexpr int kDebugMapPageDepth = 2;

struct JsonFree {
    void operator()(json_value* v) const { json_tree_free(v); }
};
using JsonTree = std::unique_ptr<json_value, JsonFree>;

// The longest prefix of text of at most max bytes that ends on a character
// boundary (a byte that is no valid UTF-8 counts as one character).
std::string_view debug_cut_text(std::string_view text, size_t max);
// The byte length of the character at the start of text (1 for a stray byte).
size_t debug_char_length(std::string_view text);
// The number of characters, as debug_cut_text counts them.
size_t debug_char_count(std::string_view text);

// Node constructors and pushes that give false when memory runs out.
json_value* debug_string_node(std::string_view text);
bool debug_push(json_value* object, std::string_view name, json_value* value);
bool debug_push_string(json_value* object, std::string_view name, std::string_view text);
bool debug_push_integer(json_value* object, std::string_view name, int64_t value);

// Packed text with invalid UTF-8 escaped; false when memory runs out.
bool debug_write_packed(json_value* node, std::string* out);
// At least its length, terminating NUL included.
size_t debug_packed_size(json_value* node);

// "%g" forms without the locale: precision 6 and 17 significant digits.
std::string debug_g6(double d);
std::string debug_g17(double d);

const char* debug_ref_type(Value v);
std::string debug_value_type_name(Value v);

struct DebugDescription {
    std::string text;   // display text, at most kDebugTextMax bytes
    std::string type;   // describe type text
    int64_t total_items = 0;
};
DebugDescription debug_describe_value(Value v, int depth);

json_value* debug_value_preview(int depth, Value v);
std::string debug_map_key_text(Value key);
bool debug_push_ref_info(json_value* object, Value v);

// The value node of a described value; scope null gives "unknown".
json_value* debug_value_node(Value v, const char* scope, int64_t start_offset, int64_t end_offset);
// The node of a member that a path can only end on (a list field of a native
// object: a sprite's collider, velocity, acceleration, bodyType), without
// reference info.
json_value* debug_sprite_special_field_node(const ObjectField& field, const char* scope, int64_t start_offset,
                                            int64_t end_offset);

// A live-entry count of a table, and of an instance's two field tables: the
// instance's pages list its public fields, then its private ones.
int64_t debug_instance_field_count(const ObjInstance* instance);
