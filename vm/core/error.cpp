#include "core/error.h"

#include "core/memory.h"
#include "core/object.h"
#include "core/opcodes.h"
#include "core/vm.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

static const char* const kErrorNames[kErrorCodeCount] = {
    "ERR_NO_ERROR", "ERR_UNKNOWN", "ERR_OUT_OF_MEMORY", "ERR_RECURSION_DEPTH_EXCEEDED",
    "ERR_ASSERTION_FAILED", "ERR_NAME_NOT_FOUND", "ERR_ATTRIBUTE_NOT_FOUND", "ERR_TYPE_MISMATCH",
    "ERR_INVALID_VALUE", "ERR_INVALID_ARG_NUMBER", "ERR_EMPTY_LIST", "ERR_INDEX_OUT_OF_RANGE",
    "ERR_KEY_NOT_FOUND", "ERR_INVALID_OPERATION", "ERR_DIVISION_BY_ZERO", "ERR_NOT_IMPLEMENTED",
    "ERR_MODULE_NOT_FOUND", "ERR_CIRCULAR_IMPORT", "ERR_FILE_NOT_FOUND", "ERR_FILE_EXISTS",
    "ERR_PERMISSION_DENIED", "ERR_IS_A_DIRECTORY", "ERR_NOT_A_DIRECTORY", "ERR_FILE_READ_FAIL",
    "ERR_FILE_WRITE_FAIL", "ERR_INVALID_FORMAT", "ERR_NETWORK_UNAVAILABLE", "ERR_CONNECTION_REFUSED",
    "ERR_CONNECTION_RESET", "ERR_TIME_OUT",
};

const char* error_code_name(int code) {
    if (code < 0 || code >= kErrorCodeCount) return "InvalidErrorCode";
    return kErrorNames[code];
}

const uint8_t kThrowProgram[1] = {static_cast<uint8_t>(Opcode::THROW)};

Value vm_runtime_error(int code, const char* format, ...) {
    ObjList* trace = new_list();
    push(make_obj(trace));

    char message[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (n < 0) n = 0;
    if (n >= static_cast<int>(sizeof message)) n = static_cast<int>(sizeof message) - 1;
    ObjString* text = copy_string(message, static_cast<size_t>(n));
    push(make_obj(text));
    ObjString* name = copy_string(error_code_name(code));
    push(make_obj(name));

    ObjException* exception = new_exception(name, text, trace);
    // Nothing holds the exception until the caller pushes it: mark it and all
    // it holds, so a collection in between keeps the whole of it.
    exception->marked = 1;
    name->marked = 1;
    text->marked = 1;
    trace->marked = 1;
    for (int32_t i = 0; i < trace->count; ++i)
        if (is_obj(trace->items[i])) as_obj(trace->items[i])->marked = 1;
    drop(3);

    if (vm.frame_count > 0) vm.frames[vm.frame_count - 1].ip = const_cast<uint8_t*>(kThrowProgram);
    return make_obj(exception);
}
