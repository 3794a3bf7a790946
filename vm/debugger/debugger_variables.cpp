// Variable requests until values can be described: every base variable is
// reported as not found, with the request's id and expression echoed.
#include "debugger/debugger_variables.h"

#include "json/json_tree.h"

#include <json-parser/json.h>

#include <cstring>

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    char escaped[6];
    for (unsigned char c : text) out.append(escaped, json_tree_escape_byte(c, escaped));
    return out + '"';
}

struct Request {
    bool parsed = false;
    bool has_id = false;
    int64_t request_id = -1;
    std::string expression;
    std::string base;
    bool has_base = false;
};

const json_value* member(const json_value* object, const char* name) {
    if (!object || object->type != json_object) return nullptr;
    for (unsigned i = 0; i < object->u.object.length; ++i)
        if (std::strcmp(object->u.object.values[i].name, name) == 0) return object->u.object.values[i].value;
    return nullptr;
}

Request read_request(const char* text, int length) {
    Request r;
    if (!text || length <= 0) return r;
    json_value* root = json_parse(text, static_cast<size_t>(length));
    if (!root) return r;
    if (root->type == json_object) {
        r.parsed = true;
        const json_value* id = member(root, "request_id");
        if (id && id->type == json_integer && id->u.integer != -1) {
            r.has_id = true;
            r.request_id = id->u.integer;
        }
        const json_value* expr = member(root, "expression");
        if (expr && expr->type == json_string) r.expression.assign(expr->u.string.ptr, expr->u.string.length);
        else r.parsed = false;
        const json_value* path = member(root, "path");
        if (path && path->type == json_array && path->u.array.length > 0) {
            const json_value* base = member(path->u.array.values[0], "id");
            if (base && base->type == json_string) {
                r.base.assign(base->u.string.ptr, base->u.string.length);
                r.has_base = true;
            }
        } else {
            r.parsed = false;
        }
    }
    json_value_free(root);
    return r;
}

std::string error_reply(const Request& r, const std::string& key, const std::string& message, const char* type) {
    std::string out = "{";
    if (r.has_id) out += "\"request_id\":" + std::to_string(r.request_id) + ",";
    const std::string k = (key == "request_id" && r.has_id) ? "error" : key;
    out += quoted(k) + ":{\"value\":" + quoted(message) + ",\"type\":\"" + type + "\",\"scope\":\"unknown\"}}";
    return out;
}

std::string answer(const char* text, int length) {
    Request r = read_request(text, length);
    if (!r.parsed) return error_reply(r, "error", "invalid request - missing data", "error");
    if (!r.has_base) return error_reply(r, "error", "invalid path - first element must be an id", "error");
    return error_reply(r, r.expression, "base variable '" + r.base + "' not found", "variable_not_found");
}

}  // namespace

std::string debugger_get_variable(const char* text, int length) { return answer(text, length); }

std::string debugger_get_variable_page(const char* text, int length) { return answer(text, length); }

std::string debugger_running_reply(const char* text, int length) {
    return error_reply(read_request(text, length), "error",
                       "the program is running: variables can be read only while it is paused", "error");
}
