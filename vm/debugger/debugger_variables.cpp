/*
 * Answers a client's request to read a variable of the paused program, as one value node or as one
 * page of its items. The request is parsed, resolve_base looks up its first path element as a
 * variable, and the other elements are followed in turn, replacing the current value with what
 * they lead to. The end value goes to debug_value_node or into a Page, which is filled once and
 * can be written several times with shorter texts. Request and path point into the parsed JSON, so
 * that tree must outlive them. Collection is held off while values are read.
 */
#include "debugger/debugger_variables.h"

#include "core/vm.h"
#include "debugger/debugger.h"
#include "debugger/debugger_objects.h"
#include "debugger/debugger_values.h"

#include <json-parser/json.h>

#include <climits>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// page_reply compares this with the packed length of a page, not counting the NUL.
constexpr size_t kReplyMax = kDebuggerFrameMax - 5;

// A string the walk makes up (a byte of a string): a record in this
// file's memory, never on the VM's heap, so no request allocates there.
struct ScratchString {
    // The header stands first, so the address of the record can be wrapped as an object value,
    // with the characters in bytes after it.
    ObjString header;
    char bytes[8];
};
// One shared record: a call of scratch_string overwrites the result of the one before, so a value
// made there must be used up before the next is made.
ScratchString scratch;

Value scratch_string(const char* bytes, size_t n) {
    // n may be at most 4, the size of copy; the callers here pass 1. The detour through copy
    // matters for a path such as s[2][0], where the second step reads from the scratch string that
    // the first one made.
    char copy[4];
    std::memcpy(copy, bytes, n);  // bytes may be the scratch's own
    scratch.header.type = ObjType::String;
    scratch.header.marked = 0;
    scratch.header.next = nullptr;
    scratch.header.length = static_cast<uint32_t>(n);
    scratch.header.hash = 0;
    std::memcpy(scratch.bytes, copy, n);
    scratch.bytes[n] = '\0';
    return make_obj(&scratch);
}

// Requests describe the heap as it stands: no collection may move under them.
struct CollectionHeld {
    // The initializer reads the flag before the constructor body clears it. The destructor puts
    // that value back rather than true, so holds can nest and a collector that was already off
    // stays off.
    bool saved = vm.gc_enabled;
    CollectionHeld() { vm.gc_enabled = false; }
    ~CollectionHeld() { vm.gc_enabled = saved; }
};

// Owns the parsed tree, so the early error returns need no cleanup of their own. After a failed
// parse root is null and nothing is freed.
struct Parsed {
    json_value* root = nullptr;
    ~Parsed() {
        if (root) json_value_free(root);
    }
};

// The view carries its length, so a NUL inside the JSON string does not cut a name short. Nothing
// is copied.
std::string_view text_of(const json_value* v) { return {v->u.string.ptr, v->u.string.length}; }

const json_value* first_member(const json_value* object, std::string_view name) {
    // Null and other JSON types are accepted and simply have no members. Of duplicate names the
    // first counts.
    if (!object || object->type != json_object) return nullptr;
    for (unsigned i = 0; i < object->u.object.length; ++i)
        if (std::string_view(object->u.object.values[i].name, object->u.object.values[i].name_length) == name)
            return object->u.object.values[i].value;
    return nullptr;
}

const json_value* last_member(const json_value* object, std::string_view name) {
    // The argument must already be known to be an object. The loop does not stop at a match, so if
    // a request has two path members the later one is used.
    const json_value* found = nullptr;
    for (unsigned i = 0; i < object->u.object.length; ++i)
        if (std::string_view(object->u.object.values[i].name, object->u.object.values[i].name_length) == name)
            found = object->u.object.values[i].value;
    return found;
}

// The first of an element's members named member or index, with its name.
const json_value* step_member(const json_value* element, bool* is_member) {
    // The order in the JSON text decides when an element has both: with "index" written before
    // "member" it is an index step. With neither, null is returned and is_member is left as it
    // was.
    for (unsigned i = 0; i < element->u.object.length; ++i) {
        const std::string_view name(element->u.object.values[i].name, element->u.object.values[i].name_length);
        if (name == "member" || name == "index") {
            *is_member = name == "member";
            return element->u.object.values[i].value;
        }
    }
    return nullptr;
}

// Errors made through this struct carry the request id once it is known, so that a client can
// match them to its request. A default Request makes errors without one.
struct Request {
    bool has_id = false;
    int64_t id = 0;
    std::string_view expression;
    const json_value* path = nullptr;
    std::string error(std::string_view message, std::string_view type = "error",
                      const std::string_view* key = nullptr) const {
        return debug_error_reply(key, message, type, has_id, id);
    }
};

std::string lower(std::string_view s) {
    std::string out(s);
    // Folds only A to Z, whatever the locale; the bytes of multi-byte characters pass through
    // unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// ---- the base variable ------------------------------------------------------

// What a for-each loop's iterator stands for: its current element.
Value iterator_element(const ObjIterator* it) {
    // The position is an element index for strings, lists and arrays, but a slot number for maps.
    // Outside the range, or on an empty slot, the result is nil.
    const int32_t at = it->position;
    const Obj* o = it->object;
    switch (o->type) {
    case ObjType::String: {
        const ObjString* s = static_cast<const ObjString*>(o);
        return at >= 0 && static_cast<uint32_t>(at) < s->length ? scratch_string(s->chars() + at, 1) : NIL_VAL;
    }
    case ObjType::List: {
        const ObjList* l = static_cast<const ObjList*>(o);
        return at >= 0 && at < l->count ? l->items[at] : NIL_VAL;
    }
    case ObjType::Array: {
        const ObjArray* a = static_cast<const ObjArray*>(o);
        return at >= 0 && at < a->count ? a->elements[at] : NIL_VAL;
    }
    case ObjType::Map: {
        const Table& t = static_cast<const ObjMap*>(o)->table;
        if (at < 0 || at >= t.capacity || !entry_is_occupied(&t.entries[at])) return NIL_VAL;
        return t.entries[at].value;
    }
    default: return NIL_VAL;
    }
}

bool find_local(std::string_view name, DebugVariable* out) {
    // Only the innermost frame is searched, so the locals of a calling function are not found. The
    // function's id leads to an index and that to its list of locals; a gap in this chain means
    // that there is no local to report.
    DebugInfo& info = debug_info();
    if (vm.frame_count <= 0 || !vm.frames || !info.loaded) return false;
    const CallFrame* frame = &vm.frames[vm.frame_count - 1];
    if (!frame->closure || !frame->closure->function) return false;
    ObjFunction* f = frame->closure->function;
    const auto index = info.function_index.find(debugger_function_id(f));
    if (index == info.function_index.end() || index->second >= info.locals.size()) return false;
    // The instruction offset picks the right one when a name is used again in another block. Both
    // ends of a range count: with 4 to 20, the offsets 4 and 20 match. The first match in the list
    // decides.
    const int64_t offset = frame->ip - f->chunk.code;
    for (const LocalVarDebug& local : info.locals[index->second]) {
        if (local.name != name || local.start_offset > offset || offset > local.end_offset) continue;
        // A slot above the stack top holds nothing live.
        if (local.slot_index < 0 || frame->slots + local.slot_index >= vm.stack_top) return false;
        // An iterator in the slot is reported as its current element, so the client sees the
        // loop's value and not the machinery. For a string that element is a scratch value.
        Value v = frame->slots[local.slot_index];
        if (is_obj_kind(ObjType::Iterator, v)) v = iterator_element(as<ObjIterator>(v));
        *out = DebugVariable{v, "local", local.start_offset, local.end_offset};
        return true;
    }
    return false;
}

// The receiver sits in a method's slot 0, which the debug information does
// not list; in a function or the script that slot holds the called closure.
bool find_receiver(std::string_view name, DebugVariable* out) {
    if (name != "this" || vm.frame_count <= 0 || !vm.frames) return false;
    const CallFrame* frame = &vm.frames[vm.frame_count - 1];
    // If the frame's base is not below the stack top, slot 0 holds no live value and must not be
    // read.
    if (!frame->closure || !frame->closure->function || frame->slots >= vm.stack_top) return false;
    // The range reported for the receiver is the whole function, from offset 0 to the code count.
    if (!is_obj_kind(ObjType::Instance, frame->slots[0])) return false;
    *out = DebugVariable{frame->slots[0], "local", 0, frame->closure->function->chunk.count};
    return true;
}

std::optional<std::string> resolve_base(const Request& r, std::string* name, DebugVariable* base,
                                        bool* not_found = nullptr) {
    // The path must be a non-empty array, which both callers check beforehand. Success is nullopt;
    // otherwise the result is the finished error reply, ready to be returned.
    const json_value* first = r.path->u.array.values[0];
    if (first->type != json_object) return r.error("first 'path' element is not an object");
    const json_value* id = first_member(first, "id");
    if (!id || id->type != json_string) return r.error("missing or invalid 'id' in first 'path' element");
    *name = std::string(text_of(id));
    // not_found separates a well-formed request for an unknown name from a malformed one, because
    // variable_reply can answer the two under different keys. The name is set before the lookup,
    // so the caller can use it after a miss as well.
    if (!debug_find_variable(*name, base)) {
        if (not_found) *not_found = true;
        return r.error("base variable '" + *name + "' not found");
    }
    return std::nullopt;
}

// ---- one step ----------------------------------------------------------------

std::string index_text(const json_value* x) {
    // For error messages: the integer 3 gives 3, a string gives its text in quotes, and other JSON
    // types give N/A.
    if (x && x->type == json_integer) return std::to_string(x->u.integer);
    if (x && x->type == json_string) return "\"" + std::string(text_of(x)) + "\"";
    return "N/A";
}

// On success v is replaced by the member's value and the result is nullopt; on an error v is
// unchanged. Names are matched exactly, except on abstract objects, where the case of ASCII
// letters is ignored.
std::optional<std::string> member_step(const Request& r, const json_value* m, Value* v) {
    if (m->type != json_string) return r.error("'member' field in path is not a string");
    const std::string name(text_of(m));
    const std::string type = debug_value_type_name(*v);
    if (!is_obj(*v)) return r.error("cannot access member of non-object type '" + type + "' for member '" + name + "'");
    const std::string not_found = "member '" + name + "' not found in object of type '" + type + "'";
    Value found = NIL_VAL;
    switch (obj_type(*v)) {
    case ObjType::Instance: {
        // Private fields are the instance's fields too.
        const ObjInstance* i = as<ObjInstance>(*v);
        // The public table is asked first, so a public field hides a private one of the same name.
        if (table_get_by_name(&i->fields, name, &found) ||
            (i->private_fields && table_get_by_name(i->private_fields, name, &found)))
            break;
        return r.error(not_found);
    }
    case ObjType::Struct: {
        ObjStruct* s = as<ObjStruct>(*v);
        const ObjStructDef* def = s->def;
        int32_t at = -1;
        for (int32_t k = 0; def && def->names && k < def->field_count && at < 0; ++k)
            if (def->names[k] && std::string_view(def->names[k]->chars(), def->names[k]->length) == name) at = k;
        // The definition gives the position but the struct has the storage, so the position is
        // checked against the struct's own count before it is used.
        if (at < 0 || at >= s->field_count) return r.error(not_found);
        found = s->fields()[at];
        break;
    }
    case ObjType::Map:
        if (!table_get_by_name(&as<ObjMap>(*v)->table, name, &found)) return r.error(not_found);
        break;
    case ObjType::Abstract:
        if (!debug_abstract_member_value(name, *v, &found)) return r.error(not_found);
        break;
    default: return r.error("object type '" + type + "' does not support member access for '" + name + "'");
    }
    *v = found;
    return std::nullopt;
}

// Keeps the contract of member_step: v changes only on success. In strings, lists and arrays an
// index starts at 0, and a negative one is refused rather than counted from the end.
std::optional<std::string> index_step(const Request& r, const json_value* x, Value* v) {
    const std::string type = debug_value_type_name(*v);
    const std::string shown = index_text(x);
    if (!is_obj(*v)) return r.error("cannot apply index [" + shown + "] to non-object type '" + type + "'");
    const bool numeric = x && x->type == json_integer;
    const int64_t i = numeric ? x->u.integer : 0;
    auto bounds = [&](int64_t n, const char* what) {
        return r.error("index " + std::to_string(i) + " out of bounds for " + what + std::to_string(n));
    };
    switch (obj_type(*v)) {
    case ObjType::String: {
        // By bytes, as the program's own s[k] and the string's pages count them.
        if (!numeric) return r.error("string index must be numeric");
        const std::string_view s(as_string(*v)->chars(), as_string(*v)->length);
        if (i < 0 || static_cast<uint64_t>(i) >= s.size())
            return bounds(static_cast<int64_t>(s.size()), "string of length ");
        *v = scratch_string(s.data() + i, 1);
        return std::nullopt;
    }
    case ObjType::List: {
        const ObjList* l = as<ObjList>(*v);
        if (!numeric) return r.error("list index must be numeric");
        if (i < 0 || i >= l->count) return bounds(l->count, "list of size ");
        *v = l->items[i];
        return std::nullopt;
    }
    case ObjType::Array: {
        const ObjArray* a = as<ObjArray>(*v);
        if (!numeric) return r.error("array index must be numeric");
        if (i < 0 || i >= a->count) return r.error("index " + std::to_string(i) + " out of bounds for array with " +
                                                   std::to_string(a->count) + " items");
        *v = a->elements[i];
        return std::nullopt;
    }
    case ObjType::Map: {
        const Table* t = &as<ObjMap>(*v)->table;
        if (!x) return r.error("map key from JSON is missing");
        Value found = NIL_VAL;
        if (numeric) {
            // Integer keys are 32 bits wide, so the range is tested before the cast: 4294967296
            // would otherwise become 0 and could find a different entry.
            const bool hit = i >= INT32_MIN && i <= INT32_MAX && t->count > 0 &&
                             table_get(t, make_int(static_cast<int32_t>(i)), &found);
            if (!hit) return r.error("key " + std::to_string(i) + " not found in map");
        } else if (x->type == json_string) {
            // The key is compared by content with the strings in the table, so no string object
            // has to be made for the lookup.
            if (!table_get_by_name(t, text_of(x), &found))
                return r.error("key \"" + std::string(text_of(x)) + "\" not found in map");
        } else {
            // A number with a fraction, a boolean or null in the JSON ends here.
            return r.error("map key from JSON must be numeric or string");
        }
        *v = found;
        return std::nullopt;
    }
    default: return r.error("object type '" + type + "' does not support index access for index [" + shown + "]");
    }
}

std::optional<std::string> path_step(const Request& r, size_t position, Value* v) {
    // Handles exactly one element and leaves advancing to the caller. Position 0 is the variable
    // itself, so a bad element right after it is reported as index 1.
    const json_value* element = r.path->u.array.values[position];
    if (element->type != json_object)
        return r.error("path element at index " + std::to_string(position) + " is not an object");
    bool is_member = false;
    const json_value* key = step_member(element, &is_member);
    if (!key) return r.error("path element at index " + std::to_string(position) + " lacks 'member' or 'index' key");
    return is_member ? member_step(r, key, v) : index_step(r, key, v);
}

const json_value* integer_index(const json_value* element) {
    // Null for anything but an integer index is what makes array_multi_index stop gathering.
    if (element->type != json_object) return nullptr;
    const json_value* x = first_member(element, "index");
    return x && x->type == json_integer ? x : nullptr;
}

// Row-major indexing by as many path elements as the array has dimensions.
bool array_multi_index(const ObjArray* a, const json_value* path, size_t* position, Value* out) {
    // out and position change only on success. On false the caller goes on to index_step, which
    // takes the same element as a flat index: on a 2 by 3 array, the single index 4 gives element
    // 4.
    const size_t dims = a->dim_count;
    if (dims == 0) return false;
    std::vector<int64_t> idx;
    // Gathers the run of integer indices that starts at the current element, 16 at most, so an
    // array with more dimensions than that gets false.
    for (size_t p = *position; p < path->u.array.length && idx.size() < 16; ++p) {
        const json_value* x = integer_index(path->u.array.values[p]);
        if (!x) break;
        idx.push_back(x->u.integer);
    }
    // Surplus indices do no harm: the first dims of them are used here, and later steps apply the
    // rest to the element found.
    if (idx.size() < dims) return false;
    int64_t linear = 0;
    // With dimensions 2 and 3 and indices 1 and 2, linear goes from 0 * 2 + 1 = 1 to 1 * 3 + 2 =
    // 5, so the result is element 5 and position moves on by 2.
    for (size_t d = 0; d < dims; ++d) {
        // A dimension that is no positive integer counts as 0, which no index can satisfy.
        const int64_t size = is_int(a->dims[d]) && as_int(a->dims[d]) > 0 ? as_int(a->dims[d]) : 0;
        if (idx[d] < 0 || idx[d] >= size) return false;
        // linear < count <= INT32_MAX before each step, size and idx[d] < 2^31: no overflow.
        linear = linear * size + idx[d];
        if (linear >= a->count) return false;
    }
    *out = a->elements[linear];
    *position += dims;
    return true;
}

bool is_array(Value v) { return is_obj_kind(ObjType::Array, v); }

// A path's last element naming a list field of the native object v.
std::optional<ObjectField> list_member(Value v, const json_value* element) {
    // An empty result is not an error. The caller goes on with path_step, which checks the element
    // again and reports what is wrong with it.
    if (element->type != json_object || !is_obj_kind(ObjType::Abstract, v)) return std::nullopt;
    bool is_member = false;
    const json_value* m = step_member(element, &is_member);
    // The name is passed on without folding, so case matters for these fields, while it does not
    // for the ordinary members of an abstract object.
    ObjectField field;
    if (!m || !is_member || m->type != json_string ||
        !debug_object_list_field(as<ObjAbstract>(v), text_of(m), &field))
        return std::nullopt;
    return field;
}

// A null root counts as a failed write, so a caller can pass a tree whose building may have failed
// and test one result.
bool write_reply(json_value* root, std::string* out) { return root && debug_write_packed(root, out); }

// {"request_id": id, key: node}; null when memory runs out (node is freed).
json_value* keyed_reply(const Request& r, std::string_view key, json_value* node) {
    // Takes over node on each way out. Before the last line it is freed by hand; there debug_push
    // does that itself when it fails.
    JsonTree root(json_tree_object_new(2));
    if (!root || !node) {
        json_tree_free(node);
        return nullptr;
    }
    if (r.has_id && !debug_push_integer(root.get(), "request_id", r.id)) {
        json_tree_free(node);
        return nullptr;
    }
    return debug_push(root.get(), key, node) ? root.release() : nullptr;
}

// ---- pages -------------------------------------------------------------------

// One member of an item: a text (cut to the page's allowance) or a number.
struct ItemField {
    const char* name;
    std::string text;
    int64_t number = 0;
    bool is_text = true;
};
using PageItem = std::vector<ItemField>;

// The data of one page, independent of how far its texts will be cut. The items stay here at their
// display length, so page_node can run again with a smaller allowance without describing the
// values a second time.
struct Page {
    std::string type;
    const char* scope = "unknown";
    int64_t page = 0;
    // Must be at least 1, because page_bounds divides by it.
    int64_t size = kDebugPageSizeDefault;
    int64_t total = 0;
    bool out_of_range = false;
    bool with_ref = false;  // the special member pages have no reference info
    Value value = NIL_VAL;
    std::vector<PageItem> items;
};

ItemField text_field(const char* name, std::string text) { return ItemField{name, std::move(text)}; }
ItemField number_field(const char* name, int64_t n) { return ItemField{name, {}, n, false}; }

void push_ref_fields(PageItem* item, Value v) {
    // The counterpart of debug_push_ref_info for page items: the two members are recorded as texts
    // instead of being written into a JSON object at once.
    if (!is_obj(v)) return;
    char id[32];
    std::snprintf(id, sizeof id, "%p", static_cast<void*>(as_obj(v)));
    item->push_back(text_field("ref_id", id));
    item->push_back(text_field("ref_type", debug_ref_type(v)));
}

json_value* page_node(const Page& p, size_t allowance) {
    // allowance limits the bytes of each text inside the items; the page's own members are not
    // cut. Ten is the most members a page can have: five common ones, three for an array's
    // dimensions and reference, the error and the items.
    JsonTree node(json_tree_object_new(10));
    json_value* n = node.get();
    if (!n) return nullptr;
    bool ok = debug_push_string(n, "type", p.type) && debug_push_string(n, "scope", p.scope) &&
              debug_push_integer(n, "page_index", p.page) && debug_push_integer(n, "page_size", p.size) &&
              debug_push_integer(n, "total_items", p.total);
    if (ok && p.with_ref && is_array(p.value)) {
        const ObjArray* a = as<ObjArray>(p.value);
        json_value* dims = json_tree_array_new(a->dim_count);
        ok = debug_push(n, "dimensions", dims);
        for (int i = 0; ok && i < a->dim_count; ++i)
            ok = json_tree_array_push(dims, json_tree_integer_new(is_int(a->dims[i]) ? as_int(a->dims[i]) : 0));
    }
    if (ok && p.with_ref) ok = debug_push_ref_info(n, p.value);
    // A page past the end is still an ordinary page reply, with the true total and no items, so a
    // client can correct its page number.
    if (ok && p.out_of_range) ok = debug_push_string(n, "error", "page_out_of_range");
    json_value* items = json_tree_array_new(p.items.size());
    ok = ok && debug_push(n, "items", items);
    for (const PageItem& item : p.items) {
        // The object is attached to the list before it is filled, so a later failure cleans it up
        // together with the tree. It is freed by hand only while it is not attached.
        json_value* o = json_tree_object_new(item.size());
        if (!ok || !json_tree_array_push(items, o)) {
            json_tree_free(o);
            return nullptr;
        }
        for (const ItemField& f : item)
            ok = ok && (f.is_text ? debug_push_string(o, f.name, debug_cut_text(f.text, allowance))
                                  : debug_push_integer(o, f.name, f.number));
    }
    return ok ? node.release() : nullptr;
}

// The reply text; when the page's full texts would not fit a frame, its
// texts are cut to the longest allowance that fits. Empty when memory ran out.
std::string page_reply(const Request& r, const Page& p, bool* made) {
    std::string out;
    *made = false;
    // Each trial builds a whole new tree from the same Page; nothing but the cut of the item texts
    // differs.
    auto build = [&](size_t allowance) { return JsonTree(keyed_reply(r, r.expression, page_node(p, allowance))); };
    JsonTree root = build(kDebugTextMax);
    if (!root) return out;
    // The measured size includes the NUL, hence the subtraction. As the measure can be slightly
    // above the real length, a page may be cut a little sooner than strictly needed.
    if (debug_packed_size(root.get()) - 1 > kReplyMax) {
        // The search relies on the packed size not growing when the allowance shrinks, and hi
        // starts at the allowance just found too long. The first trial is 511: if it fits, lo
        // becomes 511, otherwise hi does. About ten trials bring the two next to each other.
        size_t lo = 0, hi = kDebugTextMax;  // the longest allowance that fits lies in [lo, hi)
        while (lo + 1 < hi) {
            const size_t mid = (lo + hi) / 2;
            JsonTree trial = build(mid);
            if (!trial) return out;
            (debug_packed_size(trial.get()) - 1 <= kReplyMax ? lo : hi) = mid;
        }
        // The trial trees were dropped as the search went on, so the chosen one is built once more
        // for the reply.
        root = build(lo);
        if (!root) return out;
    }
    *made = debug_write_packed(root.get(), &out);
    return out;
}

// Items of a value in [first, end): sequences directly, tables by counting
// live entries.
void collect_items(Page& p, int64_t first, int64_t end) {
    // v must be an object, and first and end must come from page_bounds. Then end does not exceed
    // the number of items, and lists, arrays and structs can be indexed without a further check.
    const Value v = p.value;
    auto described = [](PageItem* item, const char* value_name, const char* type_name, Value x, int depth) {
        DebugDescription d = debug_describe_value(x, depth);
        item->push_back(text_field(value_name, std::move(d.text)));
        item->push_back(text_field(type_name, std::move(d.type)));
    };
    switch (obj_type(v)) {
    case ObjType::List:
    case ObjType::Array: {
        const Value* values = obj_type(v) == ObjType::List ? as<ObjList>(v)->items : as<ObjArray>(v)->elements;
        for (int64_t i = first; i < end; ++i) {
            PageItem item{number_field("index", i)};
            described(&item, "value", "type", values[i], kDebugPreviewDepth);
            push_ref_fields(&item, values[i]);
            p.items.push_back(std::move(item));
        }
        break;
    }
    case ObjType::Map: {
        const Table& t = as<ObjMap>(v)->table;
        // live counts occupied slots and serves as the item's index. For first 2 and end 4 the
        // loop passes the live entries 0 and 1, takes 2 and 3, and stops when live reaches 4.
        // Successive pages fit together as long as the table does not change between the requests.
        int64_t live = 0;
        for (int32_t k = 0; k < t.capacity && live < end; ++k) {
            const Entry& e = t.entries[k];
            if (!entry_is_occupied(&e)) continue;
            if (live >= first) {
                PageItem item{number_field("index", live)};
                described(&item, "key", "key_type", e.key, kDebugMapPageDepth);
                described(&item, "value", "value_type", e.value, kDebugMapPageDepth);
                // The reference info belongs to the value; the key is shown by its text and type
                // alone.
                push_ref_fields(&item, e.value);
                p.items.push_back(std::move(item));
            }
            ++live;
        }
        break;
    }
    case ObjType::String: {
        const std::string_view s(as_string(v)->chars(), as_string(v)->length);
        // One item per byte: a two-byte character gives two items, each a stray byte that the JSON
        // writer escapes.
        for (int64_t i = first; i < end && static_cast<uint64_t>(i) < s.size(); ++i)
            p.items.push_back({number_field("index", i), text_field("value", std::string(1, s[i])),
                               text_field("type", "char")});
        break;
    }
    case ObjType::Instance: {
        const ObjInstance* instance = as<ObjInstance>(v);
        int64_t live = 0;
        // live runs on from the public table into the private one. With 3 public and 2 private
        // fields, first 2 and end 4 give the last public field and the first private one, with the
        // indexes 2 and 3. Without a private table the pointer is null and the inner loop does not
        // start.
        for (const Table* t : {&instance->fields, static_cast<const Table*>(instance->private_fields)}) {
            for (int32_t k = 0; t && k < t->capacity && live < end; ++k) {
                const Entry& e = t->entries[k];
                if (!entry_is_occupied(&e)) continue;
                if (live >= first) {
                    PageItem item{text_field("property", is_string(e.key) ? std::string(as_string(e.key)->chars(),
                                                                                        as_string(e.key)->length)
                                                                          : "unknown_key")};
                    described(&item, "value", "type", e.value, kDebugPreviewDepth);
                    item.push_back(number_field("index", live));
                    push_ref_fields(&item, e.value);
                    p.items.push_back(std::move(item));
                }
                ++live;
            }
        }
        break;
    }
    case ObjType::Struct: {
        ObjStruct* s = as<ObjStruct>(v);
        const ObjStructDef* def = s->def;
        for (int64_t i = first; i < end; ++i) {
            const ObjString* name = def && def->names && i < def->field_count ? def->names[i] : nullptr;
            PageItem item{text_field("property", name ? std::string(name->chars(), name->length) : "unknown_field")};
            described(&item, "value", "type", s->fields()[i], kDebugPreviewDepth);
            item.push_back(number_field("index", i));
            push_ref_fields(&item, s->fields()[i]);
            p.items.push_back(std::move(item));
        }
        break;
    }
    default: break;
    }
}

void add_properties(Page& p, const std::vector<DebugProperty>& rows, int64_t first, int64_t end) {
    // The rows describe the whole object, and only the wanted range is copied. The index is
    // therefore the row's place in the object, not in the page.
    for (int64_t i = first; i < end && i < static_cast<int64_t>(rows.size()); ++i)
        p.items.push_back({text_field("property", rows[i].property), text_field("value", rows[i].value),
                           text_field("type", rows[i].type), number_field("index", i)});
}

// first and end of page p of size s over total items; false past the end.
// A negative page, or one whose first item lies beyond any value, is out of range.
bool page_bounds(int64_t page, int64_t size, int64_t total, int64_t* first, int64_t* end) {
    *first = *end = 0;
    // The division tests the product in advance, so page * size cannot overflow. size must be at
    // least 1.
    if (page < 0 || page > INT64_MAX / size) return false;
    *first = page * size;
    // With 120 items in pages of 50, page 2 runs from 100 to 120, while page 3 would start at 150
    // and is out of range. A value without items is exempt: a page of it is valid and empty. The
    // caller must look at the result before using first and end.
    if (total > 0 && *first >= total) return false;
    *end = *first < total ? std::min(total, *first + size) : *first;
    return true;
}

// Fills the page of value v; false for a value without pages.
bool debug_build_page(Page& p) {
    // v must be an object of a kind that has pages; page_request_reply makes sure of the first
    // before it calls this.
    const Value v = p.value;
    p.with_ref = true;
    std::vector<DebugProperty> rows;
    switch (obj_type(v)) {
    case ObjType::List: p.total = as<ObjList>(v)->count; break;
    case ObjType::Array: p.total = as<ObjArray>(v)->count; break;
    case ObjType::Map: p.total = table_live_count(&as<ObjMap>(v)->table); break;
    case ObjType::String:
        p.total = static_cast<int64_t>(as_string(v)->length);
        break;
    case ObjType::Instance: p.total = debug_instance_field_count(as<ObjInstance>(v)); break;
    case ObjType::Struct: p.total = as<ObjStruct>(v)->field_count; break;
    case ObjType::Abstract:
        // The rows of an abstract object are made at once, because their number is the total. If
        // there are none the object has nothing to page, and the caller turns the false into an
        // error reply.
        rows = debug_object_properties(as<ObjAbstract>(v));
        if (rows.empty()) return false;
        p.total = static_cast<int64_t>(rows.size());
        break;
    default: return false;
    }
    const ObjType kind = obj_type(v);
    // debug_value_type_name would give the class or definition name for these two kinds, while a
    // page's type is the general word.
    p.type = kind == ObjType::Instance ? "instance" : kind == ObjType::Struct ? "struct" : debug_value_type_name(v);
    int64_t first, end;
    p.out_of_range = !page_bounds(p.page, p.size, p.total, &first, &end);
    // Out of range is an answer too, so the result is true and the items stay empty.
    if (p.out_of_range) return true;
    if (kind == ObjType::Abstract)
        add_properties(p, rows, first, end);
    else
        collect_items(p, first, end);
    return true;
}

void debug_sprite_special_field_page(Page& p, const ObjectField& field) {
    // with_ref stays false here, since p.value is nil and there is no object to refer to. Absent
    // and empty number fields both give type nil and a total of 0; a field of another form gives
    // unknown and no items.
    std::vector<std::string> parts;
    p.type = "unknown";
    if (field.form == ObjectField::Form::Numbers) {
        for (int k = 0; !field.absent && k < field.count; ++k) parts.push_back(debug_field_number_text(field, k));
        p.type = parts.empty() ? "nil" : "list";
    }
    const char* item_type = field.integers ? "integer" : "float";
    p.total = static_cast<int64_t>(parts.size());
    int64_t first, end;
    p.out_of_range = !page_bounds(p.page, p.size, p.total, &first, &end);
    for (int64_t i = first; !p.out_of_range && i < end; ++i)
        p.items.push_back({number_field("index", i), text_field("value", parts[i]), text_field("type", item_type)});
}

// The value node of the variable name; null without a session or debug
// information, when no variable has that name, or when memory runs out.
json_value* variable_value_node(std::string_view name) {
    DebugVariable var;
    // Debug information is required even for a global, although debug_find_variable can find a
    // global without it.
    if (!debugger_session_active() || !debug_info().loaded || !debug_find_variable(name, &var)) return nullptr;
    return debug_value_node(var.value, var.scope, var.start_offset, var.end_offset);
}

// ---- the two requests ----------------------------------------------------------

std::string variable_reply(const char* text, int length) {
    // Makes the errors that arise before the request id can be read; those made through r further
    // down carry the id.
    const Request none;
    if (!text || length <= 0) return none.error("invalid request - missing data");
    // Declared before r, so it is destroyed after it: the expression and path in r point into this
    // tree.
    Parsed parsed;
    parsed.root = json_parse(text, static_cast<size_t>(length));
    if (!parsed.root) return none.error("malformed JSON request");
    if (parsed.root->type != json_object) return none.error("JSON root is not an object");
    Request r;
    const json_value* id = first_member(parsed.root, "request_id");
    // An id of -1 counts as no id, and the reply then has no request_id member.
    if (id && id->type == json_integer && id->u.integer != -1) {
        r.has_id = true;
        r.id = id->u.integer;
    }
    const json_value* expression = last_member(parsed.root, "expression");
    const json_value* path = last_member(parsed.root, "path");
    if (!expression || expression->type != json_string) return r.error("missing or invalid 'expression' field");
    if (!path || path->type != json_array) return r.error("missing or invalid 'path' field");
    if (path->u.array.length == 0) return r.error("'path' array is empty");
    r.expression = text_of(expression);
    r.path = path;

    std::string name;
    DebugVariable base;
    bool not_found = false;
    if (auto error = resolve_base(r, &name, &base, &not_found)) {
        // The one error keyed by the expression: a single name not found.
        const std::string_view key = r.expression;
        // Only a path of one element qualifies. With more elements the same failure goes out under
        // the ordinary error key.
        if (path->u.array.length == 1 && not_found)
            return r.error("base variable '" + name + "' not found", "variable_not_found", &key);
        return *error;
    }
    Value v = base.value;
    const size_t count = path->u.array.length;
    // The loop head does not advance i, because the steps differ in length: array_multi_index
    // moves i past the indices it used, and path_step takes one element.
    for (size_t i = 1; i < count;) {
        // Tried before the single step, since index_step would take the first of several indices
        // as a flat one. When this declines, i and v are as before and the other cases follow.
        if (is_array(v) && integer_index(path->u.array.values[i]) &&
            array_multi_index(as<ObjArray>(v), path, &i, &v))
            continue;
        // A list field yields a JSON node and not a program value, so no further step could start
        // from it. That is why it is looked for only at the last element.
        if (i + 1 == count) {
            if (auto field = list_member(v, path->u.array.values[i])) {
                std::string out;
                JsonTree root(keyed_reply(
                    r, r.expression, debug_sprite_special_field_node(*field, base.scope, base.start_offset, base.end_offset)));
                return write_reply(root.get(), &out) ? out : r.error("failed to build final root object");
            }
        }
        if (auto error = path_step(r, i, &v)) return *error;
        ++i;
    }
    std::string out;
    if (count == 1) {
        // One element: the variable's own node, as debug_variable_node gives it.
        JsonTree root(keyed_reply(r, name, variable_value_node(name)));
        // The base was found above, so null here means that the session or the debug information
        // is missing or that memory ran out. The client gets the not-found reply in these cases as
        // well.
        if (!root) {
            const std::string_view key = r.expression;
            return r.error("base variable '" + name + "' not found", "variable_not_found", &key);
        }
        return write_reply(root.get(), &out) ? out : std::string();
    }
    // Scope and offsets are those of the base variable, since a member or element has none of its
    // own.
    JsonTree root(keyed_reply(r, r.expression, debug_value_node(v, base.scope, base.start_offset, base.end_offset)));
    if (!root) return r.error("failed to build final root object");
    return write_reply(root.get(), &out) ? out : std::string();
}

std::string page_request_reply(const char* text, int length) {
    const Request none;
    // The session is tested before the text is looked at, so without one even a malformed request
    // gets this answer.
    if (!debugger_session_active()) return none.error("debugger not active");
    if (!text || length <= 0) return none.error("invalid page request (path) - missing data");
    Parsed parsed;
    parsed.root = json_parse(text, static_cast<size_t>(length));
    if (!parsed.root) return none.error("malformed JSON for page request (path)");
    if (parsed.root->type != json_object) return none.error("JSON root for page request (path) is not an object");
    Request r;
    const json_value *expression = nullptr, *path = nullptr, *page = nullptr, *size = nullptr;
    // One pass in which a later duplicate replaces an earlier one, the id included, and unknown
    // names are passed over. An id of -1 is kept here like any other.
    for (unsigned i = 0; i < parsed.root->u.object.length; ++i) {
        const json_object_entry& e = parsed.root->u.object.values[i];
        const std::string_view key(e.name, e.name_length);
        if (key == "request_id" && e.value->type == json_integer) {
            r.has_id = true;
            r.id = e.value->u.integer;
        } else if (key == "expression") {
            expression = e.value;
        } else if (key == "path") {
            path = e.value;
        } else if (key == "page") {
            page = e.value;
        } else if (key == "size") {
            size = e.value;
        }
    }
    if (!expression || expression->type != json_string || !path || path->type != json_array ||
        path->u.array.length == 0 || !page || page->type != json_integer)
        return r.error("missing or invalid 'expression', 'path', or 'page' field");
    r.expression = text_of(expression);
    r.path = path;
    Page p;
    p.page = page->u.integer;
    // A missing, non-integer or non-positive size falls back to the default, and one above the
    // maximum is reduced to it. This keeps a client's 0 away from the division in page_bounds.
    p.size = size && size->type == json_integer && size->u.integer >= 1 ? size->u.integer : kDebugPageSizeDefault;
    if (p.size > kDebugPageSizeMax) p.size = kDebugPageSizeMax;

    std::string name;
    DebugVariable base;
    if (auto error = resolve_base(r, &name, &base)) return *error;
    p.scope = base.scope;
    Value v = base.value;
    const size_t count = path->u.array.length;
    for (size_t i = 1; i < count;) {
        if (i + 1 == count) {
            // The numbers of a list field become the items of the page. Whether this or the array
            // case comes first makes no difference, since one needs an abstract object and the
            // other an array.
            if (auto field = list_member(v, path->u.array.values[i])) {
                debug_sprite_special_field_page(p, *field);
                bool made = false;
                std::string out = page_reply(r, p, &made);
                return made ? out : r.error("out_of_memory", "error", &r.expression);
            }
        }
        if (is_array(v) && integer_index(path->u.array.values[i]) &&
            array_multi_index(as<ObjArray>(v), path, &i, &v))
            continue;
        if (auto error = path_step(r, i, &v)) return *error;
        ++i;
    }
    // These are the kinds that debug_build_page can fill. The error carries the type of the value
    // that was found, so the client learns what stands at the path.
    if (!is_obj(v) || !(obj_type(v) == ObjType::Instance || obj_type(v) == ObjType::String ||
                        obj_type(v) == ObjType::List || obj_type(v) == ObjType::Map ||
                        obj_type(v) == ObjType::Array || obj_type(v) == ObjType::Abstract ||
                        obj_type(v) == ObjType::Struct))
        return r.error("not_a_collection_at_path", debug_value_type_name(v));
    p.value = v;
    // Among the kinds let through above, only an abstract object without rows leads to this error.
    if (!debug_build_page(p)) return r.error("internal_error_generating_page_object");
    bool made = false;
    std::string out = page_reply(r, p, &made);
    return made ? out : r.error("memory allocation for final response failed");
}

}  // namespace

bool table_get_by_name(const Table* table, std::string_view name, Value* out) {
    // Scans the slots and compares text, so the cost grows with the capacity, but no string object
    // is needed for the name. Keys that are not strings are passed over, and out is written only
    // on a match.
    for (int32_t i = 0; i < table->capacity; ++i) {
        const Entry& e = table->entries[i];
        if (!entry_is_occupied(&e) || !is_string(e.key)) continue;
        const ObjString* key = as_string(e.key);
        if (std::string_view(key->chars(), key->length) == name) {
            *out = e.value;
            return true;
        }
    }
    return false;
}

bool debug_find_variable(std::string_view name, DebugVariable* out) {
    // The order makes a local hide a global of the same name, and the receiver is tried only when
    // no local matches. A global has no live range, so its offsets are 0.
    if (find_local(name, out) || find_receiver(name, out)) return true;
    Value v;
    if (!table_get_by_name(&vm.globals, name, &v)) return false;
    *out = DebugVariable{v, "global", 0, 0};
    return true;
}

json_value* debug_variable_node(const char* name) {
    // This is an entry point of its own and does not pass through the request functions, so it
    // needs its own hold.
    CollectionHeld held;
    const std::string_view n = name ? name : "";
    JsonTree node(variable_value_node(n));
    // The root is made only when there is a node to put in it. debug_push takes over the released
    // node in success and failure alike, so nothing is left to free here.
    JsonTree root(node ? json_tree_object_new(1) : nullptr);
    if (!root || !debug_push(root.get(), n.empty() ? "unknown_var" : n, node.release())) return nullptr;
    return root.release();
}

bool debug_abstract_member_value(std::string_view name, Value object, Value* out) {
    if (!is_obj_kind(ObjType::Abstract, object)) return false;
    // debug_object_member expects a folded name, so PosX and posx in a path lead to the same
    // lookup.
    return debug_object_member(as<ObjAbstract>(object), lower(name), out);
}

std::string debug_error_reply(const std::string_view* key, std::string_view message, std::string_view type,
                              bool has_id, int64_t id) {
    // The root has at most two members, the id and the keyed node. When memory runs out the result
    // is an empty string, which a caller can tell from a reply, as that is at least a JSON object.
    JsonTree root(json_tree_object_new(2));
    json_value* node = json_tree_object_new(3);
    if (!root || !node) {
        json_tree_free(node);
        return {};
    }
    bool ok = !has_id || debug_push_integer(root.get(), "request_id", id);
    std::string_view k = key ? *key : "error";
    // With an id present, this key would give the root two members of the same name, so the node
    // goes under error instead. Without an id there is no clash and the key is kept.
    if (k == "request_id" && has_id) k = "error";
    ok = ok && debug_push(root.get(), k, node);
    if (!ok) {
        if (!node->parent) json_tree_free(node);
        return {};
    }
    // The node now belongs to root, so a failure from here on is cleaned up with it. An empty
    // message is replaced, so the client does not get a blank value.
    ok = debug_push_string(node, "value", message.empty() ? "unknown error" : message) &&
         debug_push_string(node, "type", type) && debug_push_string(node, "scope", "unknown");
    std::string out;
    return ok && debug_write_packed(root.get(), &out) ? out : std::string();
}

std::string debugger_get_variable(const char* text, int length) {
    // The hold spans the whole request, because values found by one step are used by the next and
    // by the writing of the reply.
    CollectionHeld held;
    return variable_reply(text, length);
}

std::string debugger_get_variable_page(const char* text, int length) {
    CollectionHeld held;
    return page_request_reply(text, length);
}

std::string debugger_running_reply(const char* text, int length) {
    // Only the request id is read: the program's state is not, while it runs.
    bool has_id = false;
    int64_t id = 0;
    // Missing or malformed text is no error of its own: the reply stays the same and only lacks
    // the id. As in variable_reply, an id of -1 means none.
    if (text && length > 0) {
        Parsed parsed;
        parsed.root = json_parse(text, static_cast<size_t>(length));
        if (parsed.root && parsed.root->type == json_object) {
            const json_value* v = first_member(parsed.root, "request_id");
            if (v && v->type == json_integer && v->u.integer != -1) {
                has_id = true;
                id = v->u.integer;
            }
        }
    }
    return debug_error_reply(nullptr, "the program is running: variables can be read only while it is paused",
                             "error", has_id, id);
}
