// Runtime errors are exceptions of the language. vm_runtime_error builds the
// exception and points the current frame at a THROW, so the caller only has to
// push the result (interpreter) or return it (natives).
#pragma once

#include "core/value.h"

#include <cstdint>

enum ErrorCode : int {
    ERR_NO_ERROR = 0,
    ERR_UNKNOWN = 1,
    ERR_OUT_OF_MEMORY = 2,
    ERR_RECURSION_DEPTH_EXCEEDED = 3,
    ERR_ASSERTION_FAILED = 4,
    ERR_NAME_NOT_FOUND = 5,
    ERR_ATTRIBUTE_NOT_FOUND = 6,
    ERR_TYPE_MISMATCH = 7,
    ERR_INVALID_VALUE = 8,
    ERR_INVALID_ARG_NUMBER = 9,
    ERR_EMPTY_LIST = 10,
    ERR_INDEX_OUT_OF_RANGE = 11,
    ERR_KEY_NOT_FOUND = 12,
    ERR_INVALID_OPERATION = 13,
    ERR_DIVISION_BY_ZERO = 14,
    ERR_NOT_IMPLEMENTED = 15,
    ERR_MODULE_NOT_FOUND = 16,
    ERR_CIRCULAR_IMPORT = 17,
    ERR_FILE_NOT_FOUND = 18,
    ERR_FILE_EXISTS = 19,
    ERR_PERMISSION_DENIED = 20,
    ERR_IS_A_DIRECTORY = 21,
    ERR_NOT_A_DIRECTORY = 22,
    ERR_FILE_READ_FAIL = 23,
    ERR_FILE_WRITE_FAIL = 24,
    ERR_INVALID_FORMAT = 25,
    ERR_NETWORK_UNAVAILABLE = 26,
    ERR_CONNECTION_REFUSED = 27,
    ERR_CONNECTION_RESET = 28,
    ERR_TIME_OUT = 29,
};

constexpr int kErrorCodeCount = 30;

// "ERR_..." for 0..29, "InvalidErrorCode" for anything else.
const char* error_code_name(int code);

// The one-byte program holding THROW that a raising frame is pointed at.
extern const uint8_t kThrowProgram[1];

struct ObjFunction;
struct CallFrame;

// Source line of a code offset, -1 when no line run covers it.
int line_of(const ObjFunction* function, int32_t offset);
// Offset of the instruction a frame executed last; -1 while it points
// outside its code (at the THROW program).
int32_t frame_offset(const CallFrame* frame);

// Returns the exception value; its trace has one line per frame, innermost
// first. The message is cut at 1024 bytes.
Value vm_runtime_error(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
