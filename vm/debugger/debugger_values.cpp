/*
 * Turns one program value into what a debugger client reads: a type word, a display text of
 * bounded length, a JSON preview of bounded depth, or a node that joins these. debug_value_node
 * takes text and type from debug_describe_value, which renders lists, arrays and maps through
 * debug_value_preview; that one calls the sequence, map and struct previews, which call it back
 * with one level less. Ownership of nodes passes upwards: a JsonTree holds an unfinished object
 * and is released once it is complete. Running out of memory travels up as null or false.
 */
#include "debugger/debugger_values.h"

#include "debugger/debugger_objects.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Measuring and writing must use the same options, because the buffer for the text is sized by the
// measure.
constexpr json_tree_options kPacked{JSON_TREE_MODE_PACKED, JSON_TREE_OPT_ESCAPE_INVALID_UTF8, 0};
constexpr int kPreviewChildren = 5;

std::string_view chars_of(const ObjString* s) { return {s->chars(), s->length}; }

std::string name_or(const ObjString* name, const char* fallback) {
    return name ? std::string(chars_of(name)) : std::string(fallback);
}

// The to-text callback's text, or "abstract".
std::string abstract_text(ObjAbstract* a) {
    // The callback hands over a C string that is released here with free, so it must come from
    // malloc. The copy is made before that, since debug_cut_text gives a view into the same
    // buffer.
    if (!a->to_text_fn) return "abstract";
    char* text = a->to_text_fn(a);
    if (!text) return "abstract";
    std::string out(debug_cut_text(text, kDebugTextMax));
    std::free(text);
    return out;
}

json_value* number_node(double d) { return json_tree_double_new(d); }

// The first five children, then the "..." marker.
json_value* sequence_preview(int depth, const Value* items, int64_t count) {
    // Room for five children and the marker: a count of 8 gives six elements, a count of 5 gives
    // five and no marker. Children are previewed at one level less, which ends the recursion even
    // for a list that holds itself.
    JsonTree a(json_tree_array_new(count > kPreviewChildren ? kPreviewChildren + 1 : static_cast<size_t>(count)));
    if (!a) return nullptr;
    for (int64_t i = 0; i < count && i < kPreviewChildren; ++i)
        if (!json_tree_array_push(a.get(), debug_value_preview(depth - 1, items[i]))) return nullptr;
    if (count > kPreviewChildren && !json_tree_array_push(a.get(), json_tree_string_new("..."))) return nullptr;
    return a.release();
}

json_value* map_preview(int depth, const Table& t) {
    JsonTree o(json_tree_object_new(kPreviewChildren + 1));
    if (!o) return nullptr;
    int shown = 0;
    // The loop walks slots, not entries. Empty slots are skipped without using up one of the five
    // places, and the members come in slot order.
    for (int32_t i = 0; i < t.capacity && shown < kPreviewChildren; ++i) {
        const Entry& e = t.entries[i];
        if (!entry_is_occupied(&e)) continue;
        if (!debug_push(o.get(), debug_map_key_text(e.key), debug_value_preview(depth - 1, e.value))) return nullptr;
        ++shown;
    }
    // The live count tells whether entries were left out: 7 live and 5 shown adds the marker, 5
    // and 5 does not.
    if (table_live_count(&t) > shown && !debug_push_string(o.get(), "...", "...")) return nullptr;
    return o.release();
}

json_value* struct_preview(int depth, ObjStruct* s) {
    JsonTree o(json_tree_object_new(kPreviewChildren + 1));
    if (!o) return nullptr;
    const ObjStructDef* def = s->def;
    for (int32_t i = 0; i < s->field_count && i < kPreviewChildren; ++i) {
        // The definition may be missing, have no names or list fewer fields than the struct holds.
        // Such a field still shows, under a question mark.
        const ObjString* name = def && i < def->field_count && def->names ? def->names[i] : nullptr;
        if (!debug_push(o.get(), name ? chars_of(name) : "?", debug_value_preview(depth - 1, s->fields()[i])))
            return nullptr;
    }
    if (s->field_count > kPreviewChildren && !debug_push_string(o.get(), "...", "...")) return nullptr;
    return o.release();
}

// Appended piece by piece: GCC 12 at -O3 warns falsely on "<" + std::string&&.
std::string bracketed(std::string_view head, std::string_view name) {
    std::string out(head);
    out += name;
    out += '>';
    return out;
}

std::string angle_text(const ObjString* name, const char* fallback) {
    return bracketed("<", name ? chars_of(name) : std::string_view(fallback));
}

std::string function_text(const ObjFunction* f) {
    return f->name ? bracketed("<function ", chars_of(f->name)) : "<function>";
}

// Takes no ownership of the node. A null node or a failed write gives the placeholder, so the
// caller still has a text to show.
std::string packed_text(json_value* node) {
    std::string out;
    if (!node || !debug_write_packed(node, &out)) return "<object>";
    return out;
}

}  // namespace

// The result is a view into the caller's text and lives no longer than that. Stepping by whole
// characters keeps a multi-byte one from being split: for "aé", which is 3 bytes, and a max of 2,
// the a is taken, then 1 + 2 exceeds 2 and the result is "a".
std::string_view debug_cut_text(std::string_view text, size_t max) {
    if (text.size() <= max) return text;
    size_t at = 0;
    while (at < text.size()) {
        const size_t n = debug_char_length(text.substr(at));
        if (at + n > max) break;
        at += n;
    }
    return text.substr(0, at);
}

size_t debug_char_length(std::string_view text) {
    const size_t n = json_tree_utf8_length(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // A length of 0 becomes 1, so the loops that step by this value move forward over bytes that
    // form no character.
    return n ? n : 1;
}

size_t debug_char_count(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at += debug_char_length(text.substr(at))) ++count;
    return count;
}

json_value* debug_string_node(std::string_view text) { return json_tree_string_new_length(text.data(), text.size()); }

// Takes over value whatever happens: on success the object owns it, on failure it is freed here. A
// null value counts as a failure, so callers can write the constructor call as the argument and
// test only this result.
bool debug_push(json_value* object, std::string_view name, json_value* value) {
    if (!value) return false;
    if (json_tree_object_push(object, name.data(), name.size(), value)) return true;
    json_tree_free(value);
    return false;
}

bool debug_push_string(json_value* object, std::string_view name, std::string_view text) {
    return debug_push(object, name, debug_string_node(text));
}

bool debug_push_integer(json_value* object, std::string_view name, int64_t value) {
    return debug_push(object, name, json_tree_integer_new(value));
}

bool debug_write_packed(json_value* node, std::string* out) {
    // The size counts the terminating NUL, so the writer has room for it inside the string.
    // SIZE_MAX means that the measure failed, and a failed allocation of the text is turned into
    // false in the same way.
    const size_t size = json_tree_measure(node, kPacked);
    if (size == SIZE_MAX) return false;
    try {
        out->assign(size, '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    json_tree_serialize(out->data(), node, kPacked);
    // The measure leaves room for a ".0" that integral doubles may not need;
    // the text itself holds no NUL (the writer escapes it).
    out->resize(std::strlen(out->c_str()));
    return true;
}

size_t debug_packed_size(json_value* node) { return json_tree_measure(node, kPacked); }

std::string debug_g6(double d) {
    // Six digits are for reading: 3.14159265 becomes 3.14159. to_chars writes no NUL, so r.ptr is
    // needed to mark the end.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string debug_g17(double d) {
    // Seventeen significant digits are enough to tell any two doubles apart, at the price of 0.1
    // showing as 0.10000000000000001. The longest form has 24 characters (sign, digits, point and
    // exponent), well within the buffer.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 17);
    return std::string(buf, r.ptr);
}

// v must be an object. The result is the word for the kind of object: an instance of a class Enemy
// is "instance" here and "Enemy" in debug_value_type_name.
const char* debug_ref_type(Value v) {
    switch (obj_type(v)) {
    case ObjType::BoundMethod: return "bound_method";
    case ObjType::Class: return "class";
    case ObjType::Closure: return "closure";
    case ObjType::Function: return "function";
    case ObjType::Instance: return "instance";
    case ObjType::Native: return "native";
    case ObjType::String: return "string";
    case ObjType::List: return "list";
    case ObjType::Map: return "map";
    case ObjType::Array: return "array";
    case ObjType::File: return "file";
    case ObjType::Bitmap: return "bitmap";
    case ObjType::Module: return "module";
    case ObjType::Upvalue: return "object";
    case ObjType::Abstract:
        if (const SubsystemAbstractKind* kind = debug_object_kind(as<ObjAbstract>(v))) return kind->debug_name;
        return "abstract";
    case ObjType::Iterator: return "iterator";
    case ObjType::Enumerator: return "enumerator";
    case ObjType::Struct: return "struct";
    case ObjType::StructDef: return "structdef";
    case ObjType::Exception: return "exception";
    case ObjType::Vector3d: return "vector3d";
    }
    return "object";
}

// Numbers, nil and booleans are sorted out first, because obj_type can be asked only of an object.
// Instances and structs answer with the name of their class or definition, so the result is
// open-ended text and not one of a fixed set of words.
std::string debug_value_type_name(Value v) {
    if (is_float(v)) return "float";
    if (is_nil(v)) return "nil";
    if (is_bool(v)) return "boolean";
    if (is_int(v)) return "integer";
    if (!is_obj(v)) return "unknown";
    switch (obj_type(v)) {
    case ObjType::Function: return "function";
    case ObjType::Instance: return name_or(as<ObjInstance>(v)->klass ? as<ObjInstance>(v)->klass->name : nullptr,
                                           "instance");
    case ObjType::String: return "string";
    case ObjType::List: return "list";
    case ObjType::Map: return "map";
    case ObjType::Array: return "array";
    case ObjType::Abstract: {
        ObjAbstract* a = as<ObjAbstract>(v);
        // A text callback wins here over the subsystem's description. debug_describe_value asks in
        // the other order, so for an object with both the two can give different type texts.
        const SubsystemAbstractKind* kind = a->to_text_fn ? nullptr : debug_object_kind(a);
        return kind ? kind->debug_name : abstract_text(a);
    }
    case ObjType::Struct: return name_or(as<ObjStruct>(v)->def ? as<ObjStruct>(v)->def->name : nullptr, "struct");
    default: return "object";
    }
}

int64_t debug_instance_field_count(const ObjInstance* instance) {
    return table_live_count(&instance->fields) +
           (instance->private_fields ? table_live_count(instance->private_fields) : 0);
}

// depth limits the previews of lists, arrays and maps; the other kinds are described without
// looking that far inside. total_items stays 0 unless a case sets it, so it is 0 for a string even
// though a string can be paged.
DebugDescription debug_describe_value(Value v, int depth) {
    DebugDescription d;
    if (is_float(v)) {
        d.text = debug_g17(as_float(v));
        d.type = "float";
        return d;
    }
    if (is_nil(v)) {
        d.text = d.type = "nil";
        return d;
    }
    if (is_bool(v)) {
        d.text = is_true(v) ? "true" : "false";
        d.type = "boolean";
        return d;
    }
    if (is_int(v)) {
        d.text = std::to_string(as_int(v));
        d.type = "integer";
        return d;
    }
    if (!is_obj(v)) {
        d.text = d.type = "unknown";
        return d;
    }
    switch (obj_type(v)) {
    case ObjType::Function:
        d.text = function_text(as<ObjFunction>(v));
        d.type = "function";
        break;
    case ObjType::Instance: {
        ObjInstance* i = as<ObjInstance>(v);
        d.text = angle_text(i->klass ? i->klass->name : nullptr, "instance");
        d.type = "instance";
        // What the instance's pages list (see debug_instance_field_count).
        d.total_items = debug_instance_field_count(i);
        break;
    }
    case ObjType::String:
        d.text = debug_cut_text(chars_of(as_string(v)), kDebugTextMax);
        d.type = "string";
        break;
    case ObjType::List:
    case ObjType::Array:
    case ObjType::Map: {
        // The display text of a container is its JSON preview, which shows at most five children
        // per level. total_items has the full count, so a client can tell that five shown elements
        // stand for, say, 40.
        JsonTree preview(debug_value_preview(depth, v));
        d.text = packed_text(preview.get());
        const ObjType kind = obj_type(v);
        d.type = kind == ObjType::List ? "list" : kind == ObjType::Array ? "array" : "map";
        d.total_items = kind == ObjType::List    ? as<ObjList>(v)->count
                        : kind == ObjType::Array ? as<ObjArray>(v)->count
                                                 : table_live_count(&as<ObjMap>(v)->table);
        break;
    }
    case ObjType::Abstract: {
        ObjAbstract* a = as<ObjAbstract>(v);
        if (const SubsystemAbstractKind* kind = debug_object_kind(a)) {
            d.type = kind->debug_name;
            d.text = "<" + d.type + ">";
            d.total_items = static_cast<int64_t>(debug_object_fields(a, ObjectView::Page).fields.size());
        } else {
            d.text = "<abstract>";
            d.type = abstract_text(a);
        }
        break;
    }
    case ObjType::Struct: {
        ObjStruct* s = as<ObjStruct>(v);
        d.text = angle_text(s->def ? s->def->name : nullptr, "struct");
        d.type = "struct";
        d.total_items = s->field_count;
        break;
    }
    default:
        d.text = "<object>";
        d.type = "object";
        break;
    }
    // A written preview can exceed the limit. debug_cut_text gives a view into d.text itself, so
    // only its size is used and the text is shortened in place.
    if (d.text.size() > kDebugTextMax) d.text.resize(debug_cut_text(d.text, kDebugTextMax).size());
    return d;
}

json_value* debug_value_preview(int depth, Value v) {
    if (is_float(v)) return number_node(as_float(v));
    if (is_nil(v)) return json_tree_null_new();
    if (is_bool(v)) return json_tree_boolean_new(is_true(v));
    if (is_int(v)) return json_tree_integer_new(as_int(v));
    if (!is_obj(v)) return json_tree_string_new("unknown");
    // Past the display limit a string cannot change the cut text.
    if (is_string(v)) return debug_string_node(debug_cut_text(chars_of(as_string(v)), kDebugTextMax + 1));
    // Strings have been answered above, so they show at any depth. Starting from 3, four nested
    // lists run through the levels 3, 2, 1 and 0, and the innermost becomes the truncated marker.
    // An instance shows its class name instead, as that needs no further descent.
    if (depth <= 0) {
        if (obj_type(v) != ObjType::Instance) return json_tree_string_new("<truncated>");
        ObjInstance* i = as<ObjInstance>(v);
        return debug_string_node(angle_text(i->klass ? i->klass->name : nullptr, "instance"));
    }
    switch (obj_type(v)) {
    case ObjType::Function: return debug_string_node(function_text(as<ObjFunction>(v)));
    case ObjType::Instance: {
        ObjInstance* i = as<ObjInstance>(v);
        return debug_string_node(angle_text(i->klass ? i->klass->name : nullptr, "instance"));
    }
    case ObjType::List: return sequence_preview(depth, as<ObjList>(v)->items, as<ObjList>(v)->count);
    case ObjType::Array: return sequence_preview(depth, as<ObjArray>(v)->elements, as<ObjArray>(v)->count);
    case ObjType::Map: return map_preview(depth, as<ObjMap>(v)->table);
    case ObjType::Struct: return struct_preview(depth, as<ObjStruct>(v));
    case ObjType::Abstract: {
        ObjAbstract* a = as<ObjAbstract>(v);
        // An abstract object without data has no fields to read, so it falls back to its text.
        if (a->data && debug_object_kind(a)) return debug_object_preview(depth, a);
        return debug_string_node(abstract_text(a));
    }
    default: return json_tree_string_new("<object>");
    }
}

// Gives the member name for a key, as JSON names can only be text. The forms are for display and
// not distinct: the integer 1 and the string "1" read the same. Objects other than strings share
// one placeholder.
std::string debug_map_key_text(Value key) {
    if (is_string(key)) return std::string(chars_of(as_string(key)));
    if (is_int(key)) return std::to_string(as_int(key));
    if (is_bool(key)) return is_true(key) ? "true" : "false";
    if (is_nil(key)) return "nil";
    if (is_float(key)) return debug_g6(as_float(key));
    return "unsupported_key_type";
}

// A value that is no object has no reference, which counts as success with nothing added. The id
// is the object's address, so equal ids within one reply mean the same object.
bool debug_push_ref_info(json_value* object, Value v) {
    if (!is_obj(v)) return true;
    char id[32];
    std::snprintf(id, sizeof id, "%p", static_cast<void*>(as_obj(v)));
    return debug_push_string(object, "ref_id", id) && debug_push_string(object, "ref_type", debug_ref_type(v));
}

json_value* debug_value_node(Value v, const char* scope, int64_t start_offset, int64_t end_offset) {
    const DebugDescription d = debug_describe_value(v, kDebugPreviewDepth);
    // Nine is the largest number of members: six common ones, the dimensions of an array and two
    // for the reference.
    JsonTree node(json_tree_object_new(9));
    if (!node) return nullptr;
    json_value* n = node.get();
    bool ok = debug_push_string(n, "value", d.text) && debug_push_string(n, "type", d.type) &&
              debug_push_string(n, "scope", scope ? scope : "unknown") &&
              debug_push_integer(n, "startOffset", start_offset) && debug_push_integer(n, "endOffset", end_offset) &&
              debug_push_integer(n, "total_items", d.total_items);
    // The kind is tested besides the text, because an abstract object's type text can come from
    // its callback and might also read "array".
    if (ok && d.type == "array" && is_obj_kind(ObjType::Array, v)) {
        const ObjArray* a = as<ObjArray>(v);
        json_value* dims = json_tree_array_new(a->dim_count);
        // The array joins the tree before it is filled, so after a failure in the loop node frees
        // it with the rest. A dimension that is no integer is written as 0.
        ok = debug_push(n, "dimensions", dims);
        for (int i = 0; ok && i < a->dim_count; ++i)
            ok = json_tree_array_push(dims, json_tree_integer_new(is_int(a->dims[i]) ? as_int(a->dims[i]) : 0));
    }
    ok = ok && debug_push_ref_info(n, v);
    return ok ? node.release() : nullptr;
}

json_value* debug_sprite_special_field_node(const ObjectField& field, const char* scope, int64_t start_offset,
                                  int64_t end_offset) {
    // These defaults stand for a form that is neither numbers nor text. Three present numbers give
    // type list and total 3, an absent field gives nil and 0, and a text counts its bytes, which
    // is 0 for a null text.
    std::string text = "nil", type = "unknown";
    int64_t total = 0;
    if (field.form == ObjectField::Form::Numbers) {
        type = "nil";
        if (!field.absent) {
            text = debug_field_numbers_text(field);
            type = "list";
            total = field.count;
        }
    } else if (field.form == ObjectField::Form::Text) {
        text = field.text ? field.text : "";
        type = "string";
        total = static_cast<int64_t>(text.size());
    }
    JsonTree node(json_tree_object_new(6));
    if (!node) return nullptr;
    json_value* n = node.get();
    const bool ok = debug_push_string(n, "value", text) && debug_push_string(n, "type", type) &&
                    debug_push_string(n, "scope", scope ? scope : "unknown") &&
                    debug_push_integer(n, "startOffset", start_offset) &&
                    debug_push_integer(n, "endOffset", end_offset) && debug_push_integer(n, "total_items", total);
    return ok ? node.release() : nullptr;
}
