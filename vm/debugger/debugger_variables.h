// Answers to the variable requests (commands 7 and 8): the base variable
// among the innermost frame's locals and the globals, the walk along the
// request's path, and pages of large values.
//
// Run on the interpreter thread while the program is paused (the hook saves
// the stack top first); nothing here allocates on the VM's heap, and a
// request also holds collection off, so no live value can be missed.
// Every reply is valid JSON. A page's texts are cut until it fits a frame; a
// reply that still would not (a key or name from the request too long for
// one) is dropped by the sender, and the session goes on.
#pragma once

#include "core/value.h"
#include "json/json_tree.h"

#include <cstdint>
#include <string>
#include <string_view>

struct Table;

// The reply text; empty only when memory ran out (the caller then sends its
// fallback).
std::string debugger_get_variable(const char* text, int length);
std::string debugger_get_variable_page(const char* text, int length);
// The reply to a variable request that arrives while the program runs.
std::string debugger_running_reply(const char* text, int length);

// Pages hold at most this many items: more could not fit a frame.
constexpr int64_t kDebugPageSizeMax = 128;
constexpr int64_t kDebugPageSizeDefault = 10;

struct DebugVariable {
    Value value = 0;
    const char* scope = "unknown";
    int64_t start_offset = 0;
    int64_t end_offset = 0;
};
bool debug_find_variable(std::string_view name, DebugVariable* out);
// {name: the variable's value node} (the key "unknown_var" for a null or empty
// name), as command 7 answers a path of one element; null without an active
// session or loaded debug information, when no variable has the name, or when
// memory runs out. The caller frees it.
json_value* debug_variable_node(const char* name);
bool table_get_by_name(const Table* table, std::string_view name, Value* out);
// name's ASCII letters are compared folded to lower case.
bool debug_abstract_member_value(std::string_view name, Value object, Value* out);

// Packed {"request_id": id (when has_id), KEY: {"value", "type", "scope"}};
// key null gives "error". Empty only when memory ran out.
std::string debug_error_reply(const std::string_view* key, std::string_view message, std::string_view type,
                              bool has_id, int64_t id);
