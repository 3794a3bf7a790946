// Methods of numbers, nil, instances, structs, files and bitmaps.
#include "core/subsystem.h"
#include "natives/collection_methods.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Value expects_none(int argc, const char* method) {
    return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method '%s' expects 0 arguments, but got %d.", method, argc);
}

Value takes_none(int argc, const char* method) {
    return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method '%s' takes no arguments, but got %d.", method, argc);
}

Value text_value(const char* chars, size_t length) { return make_obj(copy_string(chars, length)); }

// ---- integers and floats ----------------------------------------------------------

int32_t receiver_int(Value* slots) { return as_int(slots[0]); }

// "%.15g" of the number; shared by integers and floats.
Value number_to_string(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "toString");
    // Integers skip value_to_text and its heap text. to_chars adds no NUL, so the length comes
    // from the end pointer, and 16 bytes hold the longest case, -2147483648 with 11 characters.
    if (is_int(slots[0])) {
        char digits[16];
        const char* end = std::to_chars(digits, digits + sizeof digits, as_int(slots[0])).ptr;
        return text_value(digits, static_cast<size_t>(end - digits));
    }
    char* text = value_to_text(slots[0]);
    Value result = text_value(text, std::strlen(text));
    std::free(text);
    return result;
}

Value int_to_byte(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "toByte");
    // Keeps the low 8 bits in two's complement: 300 gives 44 and -1 gives 255.
    return make_int(receiver_int(slots) & 255);
}

Value int_to_bool(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "toBool");
    return make_bool(receiver_int(slots) != 0);
}

// A negative number has no unsigned form within int32, so the result turns into a float: -1
// becomes 4294967295.0. Numbers from 0 up stay integers, so the result type depends on the sign.
Value int_to_unsigned(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "toUnsigned");
    int32_t n = receiver_int(slots);
    if (n >= 0) return slots[0];
    return make_float(static_cast<double>(n) + 4294967296.0);
}

Value int_to_hex(int argc, Value* slots) {
    if (argc > 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'toHex' expects 0 or 1 arguments, but got %d.", argc);
    // The unsigned view makes negative numbers print in two's complement: -1 gives FFFFFFFF.
    uint32_t n = static_cast<uint32_t>(receiver_int(slots));
    char buffer[16];
    int length;
    if (argc == 0) {
        length = std::snprintf(buffer, sizeof buffer, "%X", n);
    } else {
        if (!is_int(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'toHex' (numDigits) must be an integer.");
        // Only the low byte of the argument counts before the clamp to 1 to 8: 256 becomes 0 and
        // then 1, and -1 becomes 255 and then 8.
        int digits = static_cast<int>(static_cast<uint32_t>(as_int(slots[1])) & 0xFF);
        if (digits > 8) digits = 8;
        if (digits == 0) digits = 1;
        // The precision is a minimum, so digits are added but never cut: 255 gives 00FF with 4 and
        // FF with 1.
        length = std::snprintf(buffer, sizeof buffer, "%.*X", digits, n);
    }
    return text_value(buffer, static_cast<size_t>(length));
}

// Example: 5 has 3 significant bits, so it gives 101 without an argument and 00000101 with 8. The
// width pads and never cuts, and it is held within 1 to 32.
Value int_to_binary(int argc, Value* slots) {
    if (argc > 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'toBinary' expects 0 or 1 arguments, but got %d.", argc);
    int width = 0;
    if (argc == 1) {
        if (!is_int(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'toBinary' (numBits) must be an integer.");
        int32_t bits = as_int(slots[1]);
        width = bits > 32 ? 32 : bits < 1 ? 1 : bits;
    }
    uint32_t n = static_cast<uint32_t>(receiver_int(slots));
    int significant = 0;
    for (uint32_t v = n; v; v >>= 1) ++significant;
    int length = significant > width ? significant : width;
    // Zero has no significant bits, and without an argument there is no width; it still prints as
    // one 0.
    if (length == 0) length = 1;
    char buffer[33];
    for (int i = 0; i < length; ++i) buffer[length - 1 - i] = ((n >> i) & 1) ? '1' : '0';
    return text_value(buffer, static_cast<size_t>(length));
}

Value int_is_even(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "isEven");
    return make_bool(receiver_int(slots) % 2 == 0);
}

Value int_is_odd(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "isOdd");
    // Compared with 0, not 1, since the remainder of a negative odd number is -1.
    return make_bool(receiver_int(slots) % 2 != 0);
}

Value int_to_float(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "toFloat");
    return make_float(static_cast<double>(receiver_int(slots)));
}

Value int_to_int(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "toInt");
    return slots[0];
}

// Drops the fraction, then keeps the low 32 bits, so a large value wraps instead of raising an
// error as a string's toInt does: 3000000000.0 gives -1294967296 and 4294967297.5 gives 1.
Value float_to_int(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "toInt");
    double x = as_float(slots[0]);
    // Casting to int64 is undefined for NaN, infinity and values outside its range; those give 0.
    // The excluded lower limit itself has only zeros in its low 32 bits, so 0 is its wrapped
    // result as well.
    if (!(std::isfinite(x) && x > -9223372036854775808.0 && x < 9223372036854775808.0)) return make_int(0);
    return make_int(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x)))));
}

Value float_to_bool(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "toBool");
    // Both zeros are false; NaN differs from 0.0 and so is true.
    return make_bool(as_float(slots[0]) != 0.0);
}

Value float_to_float(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "toFloat");
    return slots[0];
}

Value nil_to_string(int argc, Value*) {
    if (argc != 0) return expects_none(argc, "toString");
    return text_value("nil", 3);
}

// ---- instances and structs -----------------------------------------------------------

ObjInstance* instance_of(Value* slots) { return as<ObjInstance>(slots[0]); }

// A new list of the keys of a table, in slot order.
Value key_list(const Table* (*table)(Value*), Value* slots) {
    // table is a function, not a pointer, so that the table is looked up again through the slots
    // on each pass; no pointer into it is kept while list_append may allocate.
    ObjList* list = new_list();
    // The list is on the stack while it grows, so that a collection during an append can still
    // reach it.
    push(make_obj(list));
    for (int32_t i = 0; i < table(slots)->capacity; ++i) {
        const Entry* e = &table(slots)->entries[i];
        if (entry_is_occupied(e)) list_append(list, e->key);
    }
    pop();
    return make_obj(list);
}

Value instance_methods(int argc, Value* slots) {
    if (argc != 0) return takes_none(argc, "methods");
    return key_list([](Value* s) -> const Table* { return &as<ObjInstance>(s[0])->klass->methods; }, slots);
}

Value instance_properties(int argc, Value* slots) {
    if (argc != 0) return takes_none(argc, "properties");
    return key_list([](Value* s) -> const Table* { return &as<ObjInstance>(s[0])->fields; }, slots);
}

Value takes_one(int argc, const char* method) {
    return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method '%s' takes 1 argument, but got %d.", method, argc);
}

Value instance_has_attribute(int argc, Value* slots) {
    if (argc != 1) return takes_one(argc, "hasAttribute");
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument passed to 'hasAttribute' must be a string.");
    ObjInstance* instance = instance_of(slots);
    Value ignored;
    // Fields are asked first and methods only when no field has the name; the found value itself
    // is not used.
    return make_bool(table_get(&instance->fields, slots[1], &ignored) ||
                     table_get(&instance->klass->methods, slots[1], &ignored));
}

Value instance_remove(int argc, Value* slots) {
    if (argc != 1) return takes_one(argc, "remove");
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument passed to 'remove' must be a string.");
    // Only the instance's own fields are touched, never the methods of its class, and an absent
    // name is no error because the result is dropped.
    table_delete(&instance_of(slots)->fields, slots[1]);
    return NIL_VAL;
}

Value instance_copy(int argc, Value* slots) {
    if (argc != 0) return takes_none(argc, "copy");
    return make_obj(copy_instance(instance_of(slots), true));
}

// clone passes false where copy passes true, and hands the outcome with the method's name to
// clone_result, which makes the returned value.
Value instance_clone(int argc, Value* slots) {
    if (argc != 0) return takes_none(argc, "clone");
    return clone_result(copy_instance(instance_of(slots), false), "clone");
}

Value instance_set_property(int argc, Value* slots) {
    if (argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'setProperty' takes 2 arguments, but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument passed to 'setProperty' must be a string.");
    set_field(instance_of(slots), slots[1], slots[2]);
    return NIL_VAL;
}

Value struct_copy(int argc, Value* slots) {
    if (argc != 0) return takes_none(argc, "copy()");
    return make_obj(copy_struct(as<ObjStruct>(slots[0]), true));
}

Value struct_clone(int argc, Value* slots) {
    if (argc != 0) return takes_none(argc, "clone()");
    return clone_result(copy_struct(as<ObjStruct>(slots[0]), false), "clone()");
}

// ---- files ------------------------------------------------------------------------------

ObjFile* file_of(Value* slots) { return as<ObjFile>(slots[0]); }
// A released file has lost its path and mode.
const char* mode_of(ObjFile* f) { return f->mode ? f->mode : ""; }
const char* path_of(ObjFile* f) { return f->path ? f->path : ""; }

// The stream's error is cleared so that a later write tries again (the disk
// may have room by then) rather than failing on an old fault.
Value write_failure(ObjFile* f) {
    // Reads errno before another library call can change it. EIO stands in when the failed call
    // left it at 0.
    const int code = errno ? errno : EIO;
    std::clearerr(f->stream);
    return vm_runtime_error(ERR_FILE_WRITE_FAIL, "Error writing to file '%s': %s.", path_of(f), std::strerror(code));
}

// Shared body of write and writeLine. Wrong arguments, then read-only mode, then a closed file are
// reported in that order. The result is the bytes written, newline included, so writeLine of "abc"
// gives 4.
Value write_text(int argc, Value* slots, const char* method, bool line) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method '%s' expects 1 argument, but got %d.", method, argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for '%s' must be a string.", method);
    ObjFile* f = file_of(slots);
    if (std::strcmp(mode_of(f), "r") == 0)
        return vm_runtime_error(ERR_FILE_WRITE_FAIL, "File was opened in read-only mode ('r').");
    if (!f->stream) return vm_runtime_error(ERR_FILE_WRITE_FAIL, "File is not open.");
    ObjString* text = as_string(slots[1]);
    // Cleared so that write_failure cannot report a code left over from an earlier call.
    errno = 0;
    size_t written = std::fwrite(text->chars(), 1, text->length, f->stream);
    if (line && written == text->length && std::fputc('\n', f->stream) != EOF) ++written;
    // The count of the buffer is not the count of the disk: only a flush
    // that succeeds says the bytes reached the file.
    const bool complete = written == text->length + (line ? 1 : 0);
    // The flush stands first in the test so that it runs even after a short write.
    if (std::fflush(f->stream) != 0 || !complete) return write_failure(f);
    return make_int(static_cast<int32_t>(written));
}

Value file_write(int argc, Value* slots) { return write_text(argc, slots, "write()", false); }
Value file_write_line(int argc, Value* slots) { return write_text(argc, slots, "writeLine()", true); }

// Reads from the current position to the end, as one string. The size is measured by seeking to
// the end and back, so the stream must be seekable. At the end the result is an empty string,
// where readLine gives nil.
Value file_read(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "read()");
    ObjFile* f = file_of(slots);
    if (!f->stream) return vm_runtime_error(ERR_FILE_READ_FAIL, "File is not open.");
    long here = std::ftell(f->stream);
    long end = -1;
    if (here >= 0 && std::fseek(f->stream, 0, SEEK_END) == 0) end = std::ftell(f->stream);
    if (here < 0 || end < 0 || std::fseek(f->stream, here, SEEK_SET) != 0)
        return vm_runtime_error(ERR_FILE_READ_FAIL, "Error reading file '%s'.", path_of(f));
    // A position past the end, which seek can reach, counts as nothing left rather than wrapping
    // to a huge size.
    size_t wanted = end > here ? static_cast<size_t>(end - here) : 0;
    if (wanted > kMaxStringLength) return vm_runtime_error(ERR_OUT_OF_MEMORY, "String too long for 'read()'.");
    char* buffer = static_cast<char*>(ReallocAlloc(nullptr, 0, wanted + 1));
    size_t got = std::fread(buffer, 1, wanted, f->stream);
    // A short count alone is accepted, since a text stream may deliver fewer bytes than the
    // positions suggest (line ends turned into one byte on Windows); only a stream error fails.
    if (got < wanted && std::ferror(f->stream)) {
        ReallocAlloc(buffer, wanted + 1, 0);
        return vm_runtime_error(ERR_FILE_READ_FAIL, "Error reading file '%s'.", path_of(f));
    }
    buffer[got] = '\0';
    if (got != wanted) buffer = static_cast<char*>(ReallocAlloc(buffer, wanted + 1, got + 1));
    return make_obj(take_string(buffer, got));
}

// Collects bytes up to and including the newline, so that a blank line (one byte held) differs
// from the end of the file (none held): the first gives an empty string, the second nil. A last
// line without a newline is returned like the others.
Value file_read_line(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "readLine()");
    ObjFile* f = file_of(slots);
    if (!f->stream) return vm_runtime_error(ERR_FILE_READ_FAIL, "File is not open.");
    size_t capacity = 64;
    size_t length = 0;
    char* buffer = static_cast<char*>(ReallocAlloc(nullptr, 0, capacity));
    int c;
    while ((c = std::getc(f->stream)) != EOF) {
        if (length + 1 >= capacity) {
            buffer = static_cast<char*>(ReallocAlloc(buffer, capacity, capacity * 2));
            capacity *= 2;
        }
        buffer[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (length == 0) {
        ReallocAlloc(buffer, capacity, 0);
        return NIL_VAL;
    }
    // The order matters: "ab\r\n" loses the newline and then the carriage return. The length is
    // tested again because a lone newline leaves 0.
    if (buffer[length - 1] == '\n') --length;
    if (length > 0 && buffer[length - 1] == '\r') --length;
    // The line is copied into a string, so the buffer, unlike the one in read, is still this
    // function's to release.
    Value line = text_value(buffer, length);
    ReallocAlloc(buffer, capacity, 0);
    return line;
}

// Gives fseek's own result, 0 on success and not 0 on failure, rather than the new position.
Value file_seek(int argc, Value* slots) {
    if (argc != 1 && argc != 2)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'seek()' expects 1 or 2 arguments, but got %d.", argc);
    if (argc == 2 && (!is_int(slots[1]) || !is_int(slots[2])))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Arguments for 'seek()' must be integers.");
    if (argc == 1 && !is_int(slots[1]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "First argument for 'seek()' must be an integer.");
    ObjFile* f = file_of(slots);
    if (!f->stream) return vm_runtime_error(ERR_INVALID_OPERATION, "File is not open.");
    int32_t offset = as_int(slots[1]);
    // Without 'b' in the mode only offset 0 is allowed, so a text file can be sent to its start or
    // end but not to a chosen byte.
    if (offset != 0 && !std::strchr(mode_of(f), 'b'))
        return vm_runtime_error(ERR_INVALID_OPERATION, "seek() may not have a non-zero offset if the file is opened in text mode.");
    // 1 means the current position and 2 the end; every other number means the start. Example:
    // seek(-4, 2) goes to four bytes before the end.
    int origin = SEEK_SET;
    if (argc == 2 && as_int(slots[2]) == 1) origin = SEEK_CUR;
    if (argc == 2 && as_int(slots[2]) == 2) origin = SEEK_END;
    return make_int(std::fseek(f->stream, offset, origin));
}

Value file_position(int argc, Value* slots) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'position()' expects 0 arguments.");
    ObjFile* f = file_of(slots);
    if (!f->stream) return vm_runtime_error(ERR_INVALID_OPERATION, "File is not open.");
    long here = std::ftell(f->stream);
    if (here < 0) return vm_runtime_error(ERR_FILE_READ_FAIL, "Unable to determine file position.");
    return make_int(static_cast<int32_t>(here));
}

Value file_size(int argc, Value* slots) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'size()' expects 0 arguments.");
    ObjFile* f = file_of(slots);
    if (!f->stream) return vm_runtime_error(ERR_INVALID_OPERATION, "File is not open.");
    long here = std::ftell(f->stream);
    if (here < 0) return vm_runtime_error(ERR_FILE_READ_FAIL, "Unable to determine file position.");
    if (std::fseek(f->stream, 0, SEEK_END) != 0) return vm_runtime_error(ERR_FILE_READ_FAIL, "Unable to seek to end of file.");
    long end = std::ftell(f->stream);
    // Goes back before end is checked, so a failed ftell does not leave the stream at the end.
    std::fseek(f->stream, here, SEEK_SET);
    if (end < 0) return vm_runtime_error(ERR_FILE_READ_FAIL, "Unable to determine file position.");
    return make_int(static_cast<int32_t>(end));
}

// Closing twice is allowed: the second call finds no stream and gives nil.
Value file_close(int argc, Value* slots) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'close()' expects 0 arguments but got %d.", argc);
    ObjFile* f = file_of(slots);
    if (f->stream) {
        // Closing writes what is still buffered: that can fail as a write does.
        errno = 0;
        const bool failed = std::fclose(f->stream) != 0;
        const int code = errno ? errno : EIO;
        // Cleared even when fclose failed, because the stream may not be used again after fclose,
        // whatever it returns.
        f->stream = nullptr;
        if (failed)
            return vm_runtime_error(ERR_FILE_WRITE_FAIL, "Error writing to file '%s': %s.", path_of(f), std::strerror(code));
    }
    return NIL_VAL;
}

Value file_is_eof(int argc, Value* slots) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'isEOF()' expects 0 arguments but got %d.", argc);
    ObjFile* f = file_of(slots);
    if (!f->stream) return vm_runtime_error(ERR_INVALID_OPERATION, "Cannot check EOF on a closed file.");
    // True only after a read has tried to go past the end. Standing at the end is not enough, as
    // after seek(0, 2) or a read() that took just the bytes that were left.
    return make_bool(std::feof(f->stream) != 0);
}

Value file_is_open(int argc, Value* slots) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'isOpen()' expects 0 arguments.");
    // The one file method besides close that accepts a closed file without an error.
    return make_bool(file_of(slots)->stream != nullptr);
}

// ---- bitmaps -----------------------------------------------------------------------------

ObjBitmap* bitmap_of(Value* slots) { return as<ObjBitmap>(slots[0]); }

Value bitmap_width(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "width()");
    return make_int(bitmap_of(slots)->width);
}

Value bitmap_height(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "height()");
    return make_int(bitmap_of(slots)->height);
}

Value bitmap_bpp(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "bpp()");
    return make_int(bitmap_of(slots)->bpp);
}

Value bitmap_size(int argc, Value* slots) {
    if (argc != 0) return expects_none(argc, "size()");
    return make_int(static_cast<int32_t>(bitmap_of(slots)->data_size));
}

Value bitmap_tcolor(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'tcolor()' expects 1 argument, but got %d.", argc);
    if (!is_int(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'tcolor()' must be an integer.");
    ObjBitmap* bitmap = bitmap_of(slots);
    // The bits are kept as they are: -1 becomes 0xFFFFFFFF.
    bitmap->tcolor = static_cast<uint32_t>(as_int(slots[1]));
    // Called after the new colour is stored, since it is handed only the bitmap and no colour of
    // its own.
    subsystems_bitmap_color_key(bitmap);
    return NIL_VAL;
}

}  // namespace

void register_integer_methods() {
    const TypeMethods t = TypeMethods::Integer;
    define_type_method(t, "toString", number_to_string);
    vm.int_to_string_name = copy_string("toString");
    define_type_method(t, "toByte", int_to_byte);
    define_type_method(t, "toBool", int_to_bool);
    define_type_method(t, "toUnsigned", int_to_unsigned);
    define_type_method(t, "toHex", int_to_hex);
    define_type_method(t, "toBinary", int_to_binary);
    define_type_method(t, "isEven", int_is_even);
    define_type_method(t, "isOdd", int_is_odd);
    define_type_method(t, "toFloat", int_to_float);
    define_type_method(t, "toInt", int_to_int);
}

// toString is the same function integers use, which tells the two apart by is_int; toInt is
// separate because floats can be NaN or out of range.
void register_float_methods() {
    const TypeMethods t = TypeMethods::Float;
    define_type_method(t, "toInt", float_to_int);
    define_type_method(t, "toString", number_to_string);
    define_type_method(t, "toBool", float_to_bool);
    define_type_method(t, "toFloat", float_to_float);
}

void register_nil_methods() { define_type_method(TypeMethods::Nil, "toString", nil_to_string); }

void register_instance_methods() {
    const TypeMethods t = TypeMethods::Instance;
    define_type_method(t, "methods", instance_methods);
    define_type_method(t, "properties", instance_properties);
    define_type_method(t, "hasAttribute", instance_has_attribute);
    define_type_method(t, "remove", instance_remove);
    define_type_method(t, "copy", instance_copy);
    define_type_method(t, "clone", instance_clone);
    define_type_method(t, "setProperty", instance_set_property);
}

void register_struct_methods() {
    const TypeMethods t = TypeMethods::Struct;
    define_type_method(t, "copy", struct_copy);
    define_type_method(t, "clone", struct_clone);
}

void register_file_methods() {
    const TypeMethods t = TypeMethods::File;
    define_type_method(t, "write", file_write);
    define_type_method(t, "writeLine", file_write_line);
    define_type_method(t, "read", file_read);
    define_type_method(t, "readLine", file_read_line);
    define_type_method(t, "seek", file_seek);
    define_type_method(t, "position", file_position);
    define_type_method(t, "size", file_size);
    define_type_method(t, "close", file_close);
    define_type_method(t, "isEOF", file_is_eof);
    define_type_method(t, "isOpen", file_is_open);
}

// tcolor is the only one of these that changes the bitmap; the others read a field.
void register_bitmap_methods() {
    const TypeMethods t = TypeMethods::Bitmap;
    define_type_method(t, "width", bitmap_width);
    define_type_method(t, "height", bitmap_height);
    define_type_method(t, "bpp", bitmap_bpp);
    define_type_method(t, "size", bitmap_size);
    define_type_method(t, "tcolor", bitmap_tcolor);
}
