/*
 * Turns the fields that an object's registered kind reports into what the debugger shows: a JSON
 * preview, flat rows for a page, or one field looked up by name. Each of these paths starts in
 * debug_object_fields, which passes the kind's callback the object's data and a view naming the
 * use. The answer is one flat vector, in which a group is followed by its members; the preview
 * rebuilds the nesting, while the other paths read the entries one by one.
 */
#include "debugger/debugger_objects.h"

#include "debugger/debugger_values.h"

namespace {

// An absent list becomes JSON null, while a present one with count 0 becomes an empty array. A
// null pointer is returned only for failure.
json_value* numbers_node(const ObjectField& f) {
    if (f.absent) return json_tree_null_new();
    JsonTree list(json_tree_array_new(f.count));
    if (!list) return nullptr;
    for (int k = 0; k < f.count; ++k) {
        json_value* n = f.integers ? json_tree_integer_new(static_cast<int64_t>(f.numbers[k]))
                                   : json_tree_double_new(f.numbers[k]);
        if (!json_tree_array_push(list.get(), n)) return nullptr;
    }
    return list.release();
}

// Pushes fields[*at] (a group with its members) into object; false when memory runs out.
bool push_preview_field(json_value* object, int depth, const std::vector<ObjectField>& fields, size_t* at) {
    // The index moves on before the switch, so a group's recursion starts at its first member.
    // With a group of count 2 at index 0, the members at 1 and 2 go into it and the caller resumes
    // at 3.
    const ObjectField& f = fields[(*at)++];
    switch (f.form) {
    // Only values use up depth: members of a group are previewed at the same depth as fields
    // outside it.
    case ObjectField::Form::Value: return debug_push(object, f.name, debug_value_preview(depth - 1, f.value));
    case ObjectField::Form::Text: return debug_push_string(object, f.name, f.text ? f.text : "");
    case ObjectField::Form::Numbers: return debug_push(object, f.name, numbers_node(f));
    case ObjectField::Form::Group: {
        json_value* group = json_tree_object_new(f.count);
        if (!debug_push(object, f.name, group)) return false;
        // The size test ends a group whose count is larger than the number of fields left.
        for (int k = 0; k < f.count && *at < fields.size(); ++k)
            if (!push_preview_field(group, depth, fields, at)) return false;
        return true;
    }
    }
    return false;
}

DebugProperty page_row(const ObjectField& f) {
    // The nil row stands for absent numbers, for a group's own entry and for values that match no
    // branch below.
    DebugProperty row{f.name, "nil", "nil"};
    switch (f.form) {
    case ObjectField::Form::Text:
        row.value = f.text ? f.text : "";
        row.type = "string";
        break;
    case ObjectField::Form::Numbers:
        if (!f.absent) {
            row.value = debug_field_numbers_text(f);
            row.type = "list";
        }
        break;
    case ObjectField::Form::Group: break;
    case ObjectField::Form::Value: {
        const Value v = f.value;
        if (is_float(v)) row = {f.name, debug_g6(as_float(v)), "float"};
        else if (is_int(v)) row = {f.name, std::to_string(as_int(v)), "integer"};
        else if (is_bool(v)) row = {f.name, is_true(v) ? "true" : "false", "boolean"};
        else if (is_obj_kind(ObjType::List, v)) {
            // Appended in place: GCC 12 at -O3 warns (-Wrestrict) of "[" + text.
            std::string items = "[";
            items += std::to_string(as<ObjList>(v)->count);
            items += " items]";
            row = {f.name, items, "list"};
        }
        else if (is_obj(v)) row = {f.name, std::string("<") + debug_ref_type(v) + ">", debug_ref_type(v)};
        break;
    }
    }
    return row;
}

// Only name is folded, and only its ASCII letters, so lowered must already be lower case: "Width"
// matches "width", but a lowered of "Width" matches nothing.
bool lower_equal(std::string_view name, std::string_view lowered) {
    if (name.size() != lowered.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowered[i]) return false;
    }
    return true;
}

}  // namespace

const SubsystemAbstractKind* debug_object_kind(const ObjAbstract* object) {
    if (!object) return nullptr;
    const SubsystemAbstractKind* kind = subsystems_abstract_kind(object->subkind);
    return kind && kind->debug_name && kind->debug_fields ? kind : nullptr;
}

ObjectFields debug_object_fields(const ObjAbstract* object, ObjectView view) {
    ObjectFields out;
    const SubsystemAbstractKind* kind = debug_object_kind(object);
    // A non-null kind implies a non-null object, so data can be read here. Otherwise the result
    // stays empty, giving callers an empty preview, no rows or a failed lookup.
    if (kind && object->data) kind->debug_fields(object->data, view, &out);
    return out;
}

json_value* debug_object_preview(int depth, const ObjAbstract* object) {
    const ObjectFields f = debug_object_fields(object, ObjectView::Preview);
    JsonTree o(json_tree_object_new(f.fields.size()));
    if (!o) return nullptr;
    // No increment here: push_preview_field advances the index past everything it consumed.
    for (size_t at = 0; at < f.fields.size();)
        if (!push_preview_field(o.get(), depth, f.fields, &at)) return nullptr;
    return o.release();
}

std::vector<DebugProperty> debug_object_properties(const ObjAbstract* object) {
    std::vector<DebugProperty> rows;
    for (const ObjectField& f : debug_object_fields(object, ObjectView::Page).fields) rows.push_back(page_row(f));
    return rows;
}

// Text, number and group fields are passed over even when their name matches. The first match
// wins, and out is left untouched when there is none.
bool debug_object_member(const ObjAbstract* object, std::string_view name, Value* out) {
    for (const ObjectField& f : debug_object_fields(object, ObjectView::Member).fields)
        if (f.form == ObjectField::Form::Value && lower_equal(f.name, name)) {
            *out = f.value;
            return true;
        }
    return false;
}

// Unlike debug_object_member, this compares case exactly and accepts a field of whatever form, so
// the caller has to check form.
bool debug_object_list_field(const ObjAbstract* object, std::string_view name, ObjectField* out) {
    for (const ObjectField& f : debug_object_fields(object, ObjectView::List).fields)
        if (f.name == name) {
            *out = f;
            return true;
        }
    return false;
}

// k is not checked and must be within 0 to count - 1.
std::string debug_field_number_text(const ObjectField& f, int k) {
    return f.integers ? std::to_string(static_cast<int64_t>(f.numbers[k])) : debug_g6(f.numbers[k]);
}

// Count 0 gives "[]", and the integers 1, 2 give "[1, 2]". The absent flag is not looked at, so
// page_row tests it first.
std::string debug_field_numbers_text(const ObjectField& f) {
    std::string text(1, '[');
    for (int k = 0; k < f.count; ++k) {
        if (k) text.append(", ");
        text.append(debug_field_number_text(f, k));
    }
    text.push_back(']');
    return text;
}
