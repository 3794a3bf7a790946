// JSON: parse text into VM values and stringify VM values into text.
//
// Both conversions walk with explicit stacks, never with the C stack, so deep
// documents cannot overflow it. Parsing bounds the depth it accepts (the values
// it makes must stay usable by the rest of the VM); stringify refuses a list or
// map that contains itself.
#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "json/json_tree.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kParseDepthMax = 1000;

Value not_processed() { return vm_runtime_error(ERR_INVALID_VALUE, "JSON object could not be processed."); }

// ---- JSON text to VM values -----------------------------------------------------

bool is_json_container(const json_value* v) { return v->type == json_object || v->type == json_array; }

// A scalar node as a VM value; strings are interned (and may collect).
Value scalar_value(const json_value* v) {
    switch (v->type) {
    case json_integer: return make_int(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->u.integer))));
    case json_double: return make_float(v->u.dbl);
    case json_string: return make_obj(copy_string(v->u.string.ptr, v->u.string.length));
    case json_boolean: return make_bool(v->u.boolean != 0);
    default: return NIL_VAL;
    }
}

Value new_container_for(const json_value* v) {
    return v->type == json_object ? make_obj(new_map()) : make_obj(new_list());
}

struct ParseFrame {
    const json_value* node;
    Value container;
    unsigned int next;
};

// Stores value under the member's name (maps) or at the end (lists). The value
// and the name are on the value stack meanwhile; the container is reachable
// from the root, which the caller holds there.
void store_member(const ParseFrame& frame, Value value) {
    push(value);
    if (frame.node->type == json_object) {
        const auto& entry = frame.node->u.object.values[frame.next];
        ObjString* name = copy_string(entry.name, entry.name_length);
        push(make_obj(name));
        table_set(&as<ObjMap>(frame.container)->table, make_obj(name), value);
        pop();
    } else {
        list_append(as<ObjList>(frame.container), value);
    }
    pop();
}

// Each new container is stored in its parent before it is filled, so only the
// root needs a stack slot however deep the document is.
Value convert_parsed(const json_value* root, bool* too_deep) {
    if (!is_json_container(root)) return scalar_value(root);
    Value result = new_container_for(root);
    push(result);
    std::vector<ParseFrame> stack{{root, result, 0}};
    while (!stack.empty()) {
        ParseFrame& top = stack.back();
        unsigned int count = top.node->type == json_object ? top.node->u.object.length : top.node->u.array.length;
        if (top.next >= count) {
            stack.pop_back();
            continue;
        }
        const json_value* child = top.node->type == json_object ? top.node->u.object.values[top.next].value
                                                                : top.node->u.array.values[top.next];
        if (!is_json_container(child)) {
            store_member(top, scalar_value(child));
            top.next++;
            continue;
        }
        if (static_cast<int>(stack.size()) >= kParseDepthMax) {
            *too_deep = true;
            break;
        }
        Value container = new_container_for(child);
        store_member(top, container);
        top.next++;
        stack.push_back({child, container, 0});
    }
    pop();
    return result;
}

Value json_parse(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "parse() expects 1 argument, got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument of parse() must be a string.");
    ObjString* text = as_string(slots[1]);
    if (text->length == 0) return vm_runtime_error(ERR_INVALID_VALUE, "Argument of parse() is an empty string.");
    json_settings settings{};
    json_value* tree = json_parse_ex(&settings, text->chars(), text->length, nullptr);
    if (!tree) return vm_runtime_error(ERR_INVALID_VALUE, "String is not valid JSON.");
    bool too_deep = false;
    Value result = convert_parsed(tree, &too_deep);
    json_value_free(tree);
    if (too_deep)
        return vm_runtime_error(ERR_INVALID_VALUE, "JSON text nests deeper than %d levels.", kParseDepthMax);
    if (is_nil(result)) return not_processed();
    return result;
}

// ---- VM values to a JSON tree -----------------------------------------------------

bool is_vm_container(Value v) { return is_list(v) || is_map(v); }

// A node for anything but a list or map; null when the value has no JSON form.
json_value* scalar_node(Value v) {
    if (is_nil(v)) return json_tree_null_new();
    if (is_bool(v)) return json_tree_boolean_new(as_bool(v));
    if (is_int(v)) return json_tree_integer_new(as_int(v));
    if (is_float(v)) {
        double d = as_float(v);
        // Whole floats in the integer range are written as integers (2.0 -> 2).
        if (d >= INT32_MIN && d <= INT32_MAX && static_cast<double>(static_cast<int32_t>(d)) == d)
            return json_tree_integer_new(static_cast<int32_t>(d));
        return json_tree_double_new(d);
    }
    if (is_string(v)) return json_tree_string_new(as_cstring(v));
    return nullptr;
}

// The member name of a map key; false for keys with no JSON name.
bool key_name(Value key, std::string* name) {
    if (is_string(key)) {
        name->assign(as_cstring(key));  // up to the first NUL
    } else if (is_nil(key)) {
        name->assign("null");
    } else if (is_bool(key)) {
        name->assign(as_bool(key) ? "true" : "false");
    } else if (is_int(key)) {
        char digits[16];
        auto end = std::to_chars(digits, digits + sizeof digits, as_int(key)).ptr;
        name->assign(digits, end);
    } else {
        return false;
    }
    return true;
}

struct BuildFrame {
    Obj* object;
    json_value* node;
    int32_t next;  // next item or slot
};

// Null when some part has no JSON form (the partial tree is freed). Nothing
// here allocates VM memory, so the values cannot move or be collected.
json_value* build_tree(Value root) {
    if (!is_vm_container(root)) return scalar_node(root);
    auto new_node_for = [](Value v) {
        return is_list(v) ? json_tree_array_new(static_cast<size_t>(as<ObjList>(v)->count))
                          : json_tree_object_new(static_cast<size_t>(table_live_count(&as<ObjMap>(v)->table)));
    };
    json_value* tree = new_node_for(root);
    if (!tree) return nullptr;
    std::vector<BuildFrame> stack{{as_obj(root), tree, 0}};
    std::unordered_set<Obj*> open{as_obj(root)};  // the containers on the current path
    std::string name;
    bool failed = false;
    while (!stack.empty() && !failed) {
        BuildFrame& top = stack.back();
        Value child;
        bool have = false;
        if (top.object->type == ObjType::List) {
            auto* list = static_cast<ObjList*>(top.object);
            if (top.next < list->count) {
                child = list->items[top.next++];
                have = true;
            }
        } else {
            Table* table = &static_cast<ObjMap*>(top.object)->table;
            while (top.next < table->capacity && !have) {
                const Entry& e = table->entries[top.next++];
                if (!entry_is_occupied(&e)) continue;
                if (!key_name(e.key, &name)) {
                    failed = true;
                    break;
                }
                child = e.value;
                have = true;
            }
            if (failed) break;
        }
        if (!have) {
            open.erase(top.object);
            stack.pop_back();
            continue;
        }
        bool container = is_vm_container(child);
        if (container && open.count(as_obj(child))) {
            failed = true;  // a list or map inside itself has no JSON form
            break;
        }
        json_value* node = container ? new_node_for(child) : scalar_node(child);
        if (!node) {
            failed = true;
            break;
        }
        json_value* pushed = top.object->type == ObjType::List ? json_tree_array_push(top.node, node)
                                                               : json_tree_object_push(top.node, name.data(), name.size(), node);
        if (!pushed) {
            json_tree_free(node);
            failed = true;
            break;
        }
        if (container) {
            open.insert(as_obj(child));
            stack.push_back({as_obj(child), node, 0});
        }
    }
    if (failed) {
        json_tree_free(tree);
        return nullptr;
    }
    return tree;
}

Value json_stringify(int argc, Value* slots) {
    if (argc != 1 && argc != 2)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "stringify() expects 1 or 2 arguments, got %d.", argc);
    json_tree_options options{JSON_TREE_MODE_SINGLE_LINE, JSON_TREE_OPT_NO_SPACE_IN_BRACKETS, 4};
    if (argc == 2) {
        if (!is_int(slots[2])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 2 of stringify() (indent) must be an integer.");
        options = {JSON_TREE_MODE_MULTILINE, JSON_TREE_OPT_NO_SPACE_IN_BRACKETS, as_int(slots[2])};
    }
    json_value* tree = build_tree(slots[1]);
    if (!tree) return vm_runtime_error(ERR_INVALID_VALUE, "Object is not serializable to JSON.");
    size_t size = json_tree_measure(tree, options);
    // A deep tree with a wide indent can measure gigabytes (the measure
    // saturates rather than wraps): refused here, where the program can catch it.
    if (!heap_has_room(size)) {
        json_tree_free(tree);
        return vm_runtime_error(ERR_OUT_OF_MEMORY,
                                "stringify(): the JSON text would take %zu bytes, more than the memory limit allows.",
                                size);
    }
    char* buffer = static_cast<char*>(ReallocAlloc(nullptr, 0, size));
    json_tree_serialize(buffer, tree, options);
    json_tree_free(tree);
    size_t length = std::strlen(buffer);
    buffer = static_cast<char*>(ReallocAlloc(buffer, size, length + 1));
    return make_obj(take_string(buffer, length));
}

}  // namespace

ObjModule* register_json_module() {
    ObjString* name = copy_string("JSON");
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    define_native(&module->members, "parse", json_parse);
    define_native(&module->members, "stringify", json_stringify);
    drop(2);
    return module;
}
