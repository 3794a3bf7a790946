// Methods of the built-in types and the core natives not written yet. Each
// function leaves this file when its real version is written.
#include "core/native.h"

void register_core_natives() {}

void register_string_methods() {}
void register_list_methods() {}
void register_map_methods() {}
void register_array_methods() {}
void register_integer_methods() {}
void register_float_methods() {}
void register_nil_methods() {}
void register_instance_methods() {}
void register_struct_methods() {}
void register_file_methods() {}
void register_bitmap_methods() {}
