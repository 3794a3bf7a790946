// JSON tree builder and writer. Reading is json-parser's job; this side builds
// trees and writes them out. A node is json-parser's json_value followed by
// three fields of the builder, so a parsed tree can be adopted and extended
// and both kinds of tree are walked by the same code.
//
// Contract:
// - Every node handed to these functions is either made by a constructor below
//   or parsed with the settings of json_tree_parse_settings(), which give each
//   parsed value room for the builder's fields and zero them.
// - Measure, serialize and free never recurse: they keep their place in the
//   walk cursors and climb through the parent links, so depth is unbounded.
// - Node memory comes from the C library's allocator (malloc/calloc/free).
#pragma once

#include <json-parser/json.h>

#include <cstddef>
#include <cstdint>

struct json_tree_value {
    json_value value;     // must stay first: a json_tree_value* is a json_value*
    int builder;          // made or adopted by the builder; for objects: owns the names
    unsigned int spare;   // free slots after the used entries or items
    unsigned int cursor;  // next child during a walk; 0 outside one
};

enum : int {
    JSON_TREE_MODE_MULTILINE = 0,
    JSON_TREE_MODE_SINGLE_LINE = 1,
    JSON_TREE_MODE_PACKED = 2,
};

enum : int {
    JSON_TREE_OPT_CRLF = 2,
    JSON_TREE_OPT_NO_SPACE_IN_BRACKETS = 4,
    JSON_TREE_OPT_NO_SPACE_AFTER_COMMA = 8,
    JSON_TREE_OPT_NO_SPACE_AFTER_COLON = 16,
    JSON_TREE_OPT_INDENT_TABS = 32,
    // Strings may hold any bytes: a byte that is not part of a valid UTF-8
    // character is written as its \u00XX escape, so the text stays valid JSON.
    JSON_TREE_OPT_ESCAPE_INVALID_UTF8 = 64,
};

struct json_tree_options {
    int mode;         // JSON_TREE_MODE_*
    int opts;         // JSON_TREE_OPT_* bits
    int indent_size;  // per nesting level, multi-line mode only; <= 0 indents nothing
};

// Settings for json_parse_ex whose result json_tree_builderize may adopt. The
// caller may change the flags (comments, memory limit) but must keep
// value_extra and the allocator.
json_settings json_tree_parse_settings();

// Constructors: a new builder node, or nullptr when memory runs out.
json_value* json_tree_object_new(size_t capacity);
json_value* json_tree_array_new(size_t capacity);
json_value* json_tree_string_new(const char* text);  // copies up to the first NUL
json_value* json_tree_string_new_length(const char* text, size_t length);  // copies length bytes, NULs too
json_value* json_tree_integer_new(int64_t value);
json_value* json_tree_double_new(double value);
json_value* json_tree_boolean_new(bool value);
json_value* json_tree_null_new();

// Appends an entry (the name is copied: name_length bytes and a NUL) and returns
// value, which the object now owns. Returns nullptr and leaves the object as it
// was when memory runs out, when object is not an object, or when value already
// has a parent or is the object or one of its ancestors.
json_value* json_tree_object_push(json_value* object, const char* name, size_t name_length,
                                  json_value* value);
// As above for arrays.
json_value* json_tree_array_push(json_value* array, json_value* value);

// Adopts one node made by json-parser (object names become the node's own
// copies). A builder node is left alone. False only when a copy cannot be made.
bool json_tree_builderize(json_value* node);

// Buffer size json_tree_serialize needs for the same node and options, the
// terminating NUL included; never smaller than needed.
size_t json_tree_measure(json_value* node, json_tree_options options);
// Writes the text and a terminating NUL.
void json_tree_serialize(char* buffer, json_value* node, json_tree_options options);

// The escaped form of one byte as the writer writes it (the two-character
// escapes, \u00xx for other control bytes, else the byte); returns its length.
size_t json_tree_escape_byte(unsigned char c, char out[6]);

// The length of the valid UTF-8 character (1 to 4 bytes; no overlong forms,
// surrogates or code points past U+10FFFF) that starts at s, of n bytes at
// most; 0 when the bytes there are not one.
size_t json_tree_utf8_length(const unsigned char* s, size_t n);

// Frees the node and everything below it, after removing it from its parent.
void json_tree_free(json_value* node);
