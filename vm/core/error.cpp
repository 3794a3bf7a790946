/*
 * Turns a runtime failure into an exception object of the language. vm_runtime_error walks the
 * frames, renders each as a trace line through frame_offset and line_of, formats the message, and
 * points the top frame at kThrowProgram so that it runs a THROW next. The objects it builds on the
 * way sit on the VM stack while later ones are allocated, since an allocation may collect.
 */
#include "core/error.h"

#include "core/memory.h"
#include "core/object.h"
#include "core/opcodes.h"
#include "core/vm.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Indexed by the ErrorCode value, so the order must match the enum: entry 7 is ERR_TYPE_MISMATCH.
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

int line_of(const ObjFunction* function, int32_t offset) {
    if (!function || offset < 0) return -1;
    int32_t sum = 0;
    // sum is the first offset past the current run. With counts 3 and 4, offset 3 fails 3 < 3 and
    // lands in the second run, since 3 < 7.
    for (uint16_t i = 0; i < function->chunk.line_count; ++i) {
        sum += function->chunk.lines[i].count;
        if (offset < sum) return function->chunk.lines[i].line;
    }
    return -1;
}

int32_t frame_offset(const CallFrame* frame) {
    const Chunk& chunk = frame->closure->function->chunk;
    // ip equal to the start of the code means nothing has run yet, so that gives -1 as well; ip at
    // code + 5 gives 4.
    if (frame->ip <= chunk.code || frame->ip > chunk.code + chunk.count) return -1;
    return static_cast<int32_t>(frame->ip - chunk.code) - 1;
}

static void append_trace_line(ObjList* trace, const CallFrame* frame) {
    ObjFunction* function = frame->closure->function;
    int32_t offset = frame_offset(frame);
    int line = line_of(function, offset);
    const char* name = function->name ? function->name->chars() : "<main>";
    const char* file = source_file_for(function, offset);
    char text[512];
    int n = file ? std::snprintf(text, sizeof text, "File \"%s\", line %d, in %s()", file, line, name)
                 : std::snprintf(text, sizeof text, "line %d in %s()", line, name);
    if (n < 0) n = 0;
    // snprintf returns the length it wanted, not what it wrote: 600 becomes 511, the characters
    // that fit before the terminator.
    if (n >= static_cast<int>(sizeof text)) n = static_cast<int>(sizeof text) - 1;
    ObjString* string = copy_string(text, static_cast<size_t>(n));
    // Held on the stack while the list may grow.
    push(make_obj(string));
    list_append(trace, make_obj(string));
    pop();
}

Value vm_runtime_error(int code, const char* format, ...) {
    ObjList* trace = new_list();
    push(make_obj(trace));
    // The trace must be built before the top frame's ip is redirected below; afterwards
    // frame_offset would give -1 for that frame and its line would be lost.
    for (int32_t i = vm.frame_count - 1; i >= 0; --i) append_trace_line(trace, &vm.frames[i]);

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

    // Without a frame there is nothing to redirect, and the caller just gets the exception value.
    if (vm.frame_count > 0) vm.frames[vm.frame_count - 1].ip = const_cast<uint8_t*>(kThrowProgram);
    return make_obj(exception);
}
