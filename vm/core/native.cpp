#include "core/native.h"

#include "core/debug_services.h"
#include "core/media_services.h"
#include "core/memory.h"

#include <cstring>

const NativeModuleEntry native_modules[kNativeModuleCount] = {
    {"Math", register_math_module},
    {"Display", register_display_module},
    {"File", register_file_module},
    {"JSON", register_json_module},
    {"Draw", register_draw_module},
    {"Bytes", register_bytes_module},
    {"Bitmap", register_bitmap_module},
    {"Sprite", register_sprite_module},
    {"Scene", register_scene_module},
    {"GPIO", register_gpio_module},
    {"GC", register_gc_module},
    {"Http", register_http_module},
    {"MQTT", register_mqtt_module},
    {"GridMap", register_gridmap_module},
    {"Input", register_input_module},
    {"Timer", register_timer_module},
    {"I2C", register_i2c_module},
    {"Power", register_power_module},
    {"LED", register_led_module},
    {"Sound", register_sound_module},
};

int native_module_index(const char* name, size_t length) {
    for (int i = 0; i < kNativeModuleCount && native_modules[i].register_fn; ++i) {
        const char* candidate = native_modules[i].name;
        if (std::strlen(candidate) == length && std::memcmp(candidate, name, length) == 0) return i;
    }
    return -1;
}

ObjModule* register_native_module(int index) {
    if (index < 0 || index >= kNativeModuleCount || !native_modules[index].register_fn) return nullptr;
    return native_modules[index].register_fn();
}

ObjModule* use_native_module(int index) {
    if (index < 0 || index >= kNativeModuleCount) return nullptr;
    ObjModule* module = index < kModuleCacheSize ? vm.module_cache[index] : nullptr;
    if (!module) {
        bool collecting = vm.gc_enabled;
        vm.gc_enabled = false;
        Obj* old_head = vm.objects;
        module = register_native_module(index);
        freeze_objects_since(old_head);
        vm.gc_enabled = collecting;
        if (!module) return nullptr;
        if (index < kModuleCacheSize) vm.module_cache[index] = module;
    }
    table_set(&vm.modules, make_obj(module->name), make_obj(module));
    return module;
}

ObjModule* new_module(ObjString* name) {
    Value existing;
    if (table_get(&vm.modules, make_obj(name), &existing) && is_obj_kind(ObjType::Module, existing))
        return as<ObjModule>(existing);
    push(make_obj(name));
    ObjModule* module = new_module_object(name);
    push(make_obj(module));
    ObjString* file_key = copy_string("__file__", 8);
    push(make_obj(file_key));
    table_set(&module->members, make_obj(file_key), make_obj(name));
    table_set(&vm.modules, make_obj(name), make_obj(module));
    drop(3);
    return module;
}

ObjModule* empty_native_module(const char* name) {
    return new_module(copy_string(name));
}

static bool define(Table* table, const char* name, NativeFn function, bool is_property) {
    ObjNative* native = new_native(function, is_property);
    push(make_obj(native));
    ObjString* key = copy_string(name);
    push(make_obj(key));
    bool added = table_set(table, make_obj(key), make_obj(native));
    drop(2);
    return added;
}

bool define_native(Table* table, const char* name, NativeFn function) {
    return define(table, name, function, false);
}

bool define_native_property(Table* table, const char* name, NativeFn function) {
    return define(table, name, function, true);
}

void define_native_constant(Table* table, const char* name, Value value) {
    push(value);
    ObjString* key = copy_string(name);
    push(make_obj(key));
    table_set(table, make_obj(key), value);
    drop(2);
}

bool define_type_method(TypeMethods type, const char* name, NativeFn function) {
    Table* table = method_table(type);
    if (!table) return false;
    return define(table, name, function, false);
}
