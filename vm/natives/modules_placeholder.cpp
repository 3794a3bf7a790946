// Native modules of the core library not written yet: each registers with
// nothing but its "__file__" until its real version replaces it here.
#include "core/native.h"

ObjModule* register_math_module() { return empty_native_module("Math"); }
ObjModule* register_file_module() { return empty_native_module("File"); }
ObjModule* register_json_module() { return empty_native_module("JSON"); }
ObjModule* register_bytes_module() { return empty_native_module("Bytes"); }
ObjModule* register_gc_module() { return empty_native_module("GC"); }
ObjModule* register_http_module() { return empty_native_module("Http"); }
