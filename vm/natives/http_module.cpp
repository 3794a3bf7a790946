// Http: GET and POST of text bodies. These natives never raise: misuse gives
// an error-code value, and a failed request gives nil with the status and the
// error text kept for `status` and `error`.
#include "natives/http_client.h"

#include "core/error.h"
#include "core/native.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

struct HttpState {
    int timeout_ms = 10000;
    int last_status = 0;
    std::string last_error;
    std::vector<std::pair<std::string, std::string>> headers;  // sent with every request
};

HttpState state;

constexpr const char* kHttpClientMissing = "HTTP client not available (libcurl.so.4 could not be loaded)";

bool all_strings(int argc, const Value* slots) {
    for (int i = 1; i <= argc; ++i)
        if (!is_string(slots[i])) return false;
    return true;
}

// A header whose name or value could end the line would let a program's data
// add headers of its own, or a second request.
bool valid_header(const char* name, const char* value) {
    if (!*name) return false;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        if (*c <= ' ' || *c == ':' || *c == 0x7F) return false;
    for (const char* c = value; *c; ++c)
        if (*c == '\r' || *c == '\n') return false;
    return true;
}

Value request(const std::string& url, const char* body, const char* content_type) {
    state.last_status = 0;
    state.last_error.clear();
    std::vector<HttpOption> options;
    if (body) options.push_back({HttpOption::Method, "POST", "", 0});
    options.push_back({HttpOption::Timeout, "", "", state.timeout_ms});
    bool has_content_type = false;
    for (const auto& [name, value] : state.headers) {
        options.push_back({HttpOption::Header, name, value, 0});
        if (strcasecmp(name.c_str(), "Content-Type") == 0) has_content_type = true;
    }
    if (body) {
        if (content_type[0] && !has_content_type) options.push_back({HttpOption::Header, "Content-Type", content_type, 0});
        options.push_back({HttpOption::Body, body, "", 0});
    }
    HttpRequest* req = http_request_create(url, options);
    if (!req) {
        // A missing library is no fault of the URL: say which it is.
        state.last_error = http_client_available() ? "Invalid URL" : kHttpClientMissing;
        return NIL_VAL;
    }
    HttpResponse* response = http_request_start(req);
    bool finished = http_response_wait(response, state.timeout_ms + 1000);
    state.last_status = response->code;
    Value result = NIL_VAL;
    if (finished && response->code > 0)
        result = make_obj(copy_string(response->body ? response->body : "", response->length));
    else
        state.last_error = http_error_text(response->code);
    // The transfer runs on this thread only, so even a request cut off by its
    // deadline is finished with and can be freed.
    http_response_free(response);
    http_request_free(req);
    return result;
}

Value http_get(int argc, Value* slots) {
    if (argc != 1 || !is_string(slots[1])) return make_error(ERR_INVALID_ARG_NUMBER);
    return request(as_cstring(slots[1]), nullptr, nullptr);
}

Value http_post(int argc, Value* slots) {
    if (argc != 2 && argc != 3) return make_error(ERR_INVALID_ARG_NUMBER);
    if (!all_strings(argc, slots)) return make_error(ERR_TYPE_MISMATCH);
    const char* content_type = argc == 3 ? as_cstring(slots[3]) : "application/json";
    if (!valid_header("Content-Type", content_type)) return make_error(ERR_INVALID_VALUE);
    return request(as_cstring(slots[1]), as_cstring(slots[2]), content_type);
}

Value http_set_header(int argc, Value* slots) {
    if (argc != 2) return make_error(ERR_INVALID_ARG_NUMBER);
    if (!all_strings(argc, slots)) return make_error(ERR_TYPE_MISMATCH);
    const char* name = as_cstring(slots[1]);
    const char* value = as_cstring(slots[2]);
    if (!valid_header(name, value)) return make_error(ERR_INVALID_VALUE);
    for (auto& header : state.headers) {
        if (header.first == name) {
            header.second = value;
            return TRUE_VAL;
        }
    }
    state.headers.emplace_back(name, value);
    return TRUE_VAL;
}

Value http_clear_headers(int argc, Value*) {
    if (argc != 0) return make_error(ERR_INVALID_ARG_NUMBER);
    state.headers.clear();
    return TRUE_VAL;
}

Value http_status(int argc, Value*) {
    if (argc != 0) return make_error(ERR_INVALID_ARG_NUMBER);
    return make_int(state.last_status);
}

Value http_error(int argc, Value*) {
    if (argc != 0) return make_error(ERR_INVALID_ARG_NUMBER);
    return make_obj(copy_string(state.last_error.data(), state.last_error.size()));
}

Value http_timeout(int argc, Value* slots) {
    if (argc > 1) return make_error(ERR_INVALID_ARG_NUMBER);
    if (argc == 0) return make_int(state.timeout_ms);
    if (!is_int(slots[1])) return make_error(ERR_TYPE_MISMATCH);
    int32_t ms = as_int(slots[1]);
    // The deadline adds 1000 ms to it: keep that sum in range.
    state.timeout_ms = ms < 0 ? 0 : ms > INT32_MAX - 1000 ? INT32_MAX - 1000 : ms;
    return TRUE_VAL;
}

}  // namespace

ObjModule* register_http_module() {
    state = HttpState{};
    ObjString* name = copy_string("Http");
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    Table* t = &module->members;
    define_native(t, "get", http_get);
    define_native(t, "post", http_post);
    define_native(t, "setHeader", http_set_header);
    define_native(t, "clearHeaders", http_clear_headers);
    define_native(t, "status", http_status);
    define_native(t, "error", http_error);
    define_native(t, "timeout", http_timeout);
    drop(2);
    return module;
}
