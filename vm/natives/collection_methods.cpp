// Methods of lists, maps and arrays, and the copy routines they share with
// instances and structs.
#include "natives/collection_methods.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"

#include <cstring>
#include <utility>
#include <vector>

// ---- copies ---------------------------------------------------------------------

namespace {

// Deep and shallow copies run through the same routines: copy_root starts one, copy_object makes
// an empty object of the same kind, and fill_copy puts in the values, calling back through copied
// for nested containers. This record is the state one deep copy shares across that recursion. A
// shallow copy passes a null pointer instead, which is how the routines tell the two apart.
struct DeepCopy {
    // Every copy made so far, so that a collection started while filling one
    // keeps the others: one stack slot, however deep the structure.
    ObjList* keep;
    // Source and copy of every object being filled, outermost first; a source
    // met again on this path is a loop and gets the copy already made.
    std::vector<std::pair<Obj*, Obj*>> path;
    // Once set it stays set, and each level above returns without storing anything more.
    bool too_deep = false;
};

// The kinds a deep copy duplicates. Strings, numbers and other values are shared, so a kind added
// here also needs a case in empty_copy and in fill_copy.
bool copied_deeply(Value v) {
    if (!is_obj(v)) return false;
    switch (obj_type(v)) {
    case ObjType::Map:
    case ObjType::List:
    case ObjType::Instance:
    case ObjType::Struct:
    case ObjType::Array: return true;
    default: return false;
    }
}

Obj* copy_object(Obj* source, DeepCopy* deep);

// The value a copy holds in place of v: v itself, or its deep copy. Null
// object when the copy was refused (deep->too_deep).
Value copied(Value v, DeepCopy* deep) {
    if (!deep || !copied_deeply(v)) return v;
    Obj* copy = copy_object(as_obj(v), deep);
    // Nil is also an ordinary value, so callers test too_deep rather than the result to learn of a
    // refusal.
    return copy ? make_obj(copy) : NIL_VAL;
}

// Makes the object without its contents, so that it can be registered before filling starts and a
// loop can point back at it.
Obj* empty_copy(Obj* source) {
    switch (source->type) {
    case ObjType::List: return new_list();
    case ObjType::Map: return new_map();
    case ObjType::Instance: return new_instance(static_cast<ObjInstance*>(source)->klass);
    case ObjType::Struct: return new_struct(static_cast<ObjStruct*>(source)->def);
    case ObjType::Array: {
        auto* a = static_cast<ObjArray*>(source);
        // A released array has no dimensions; its copy is empty too.
        return a->dim_count ? new_array(a->dim_count, a->dims) : new_array_object();
    }
    default: return nullptr;
    }
}

// Sets every occupied slot of from into to, in slot order.
bool copy_table(const Table* from, Table* to, DeepCopy* deep) {
    for (int32_t i = 0; i < from->capacity; ++i) {
        const Entry* e = &from->entries[i];
        if (!entry_is_occupied(e)) continue;
        // Keys are shared even in a deep copy; the value alone goes through copied.
        Value key = e->key;
        Value value = copied(e->value, deep);
        // Tested before the store, so the nil that stands for a refused copy never enters the
        // table.
        if (deep && deep->too_deep) return false;
        table_set(to, key, value);
    }
    return true;
}

// Copies the contents of source into copy, which must come from empty_copy on the same source
// because the casts rely on equal kinds. Returns false when a nested copy was refused, leaving
// copy partly filled.
bool fill_copy(Obj* source, Obj* copy, DeepCopy* deep) {
    // A shallow copy has no record and so can't be refused.
    auto refused = [&] { return deep && deep->too_deep; };
    switch (source->type) {
    case ObjType::List: {
        auto* from = static_cast<ObjList*>(source);
        auto* to = static_cast<ObjList*>(copy);
        for (int32_t i = 0; i < from->count; ++i) {
            Value v = copied(from->items[i], deep);
            if (refused()) return false;
            // Until this append, a nested copy is reachable through the keep list and not through
            // its new owner.
            list_append(to, v);
        }
        return true;
    }
    case ObjType::Map:
        return copy_table(&static_cast<ObjMap*>(source)->table, &static_cast<ObjMap*>(copy)->table, deep);
    case ObjType::Instance: {
        auto* from = static_cast<ObjInstance*>(source);
        auto* to = static_cast<ObjInstance*>(copy);
        // Public fields go first. The private table of the copy is asked for only when the source
        // has one, and a refusal in the public fields skips it.
        return copy_table(&from->fields, &to->fields, deep) &&
               (!from->private_fields || copy_table(from->private_fields, private_field_table(to), deep));
    }
    case ObjType::Struct: {
        auto* from = static_cast<ObjStruct*>(source);
        auto* to = static_cast<ObjStruct*>(copy);
        // The smaller count bounds the loop, so neither field block is overrun if the two differ.
        int32_t n = from->field_count < to->field_count ? from->field_count : to->field_count;
        for (int32_t i = 0; i < n; ++i) {
            Value v = copied(from->fields()[i], deep);
            if (refused()) return false;
            to->fields()[i] = v;
        }
        return true;
    }
    case ObjType::Array: {
        auto* from = static_cast<ObjArray*>(source);
        auto* to = static_cast<ObjArray*>(copy);
        // A released array yields a copy made by new_array_object, and taking the smaller count
        // keeps the loop inside both element blocks.
        int32_t n = from->count < to->count ? from->count : to->count;
        for (int32_t i = 0; i < n; ++i) {
            Value v = copied(from->elements[i], deep);
            if (refused()) return false;
            to->elements[i] = v;
        }
        return true;
    }
    default: return true;
    }
}

// Returns the copy, the copy already under way when source closes a loop, or null when the nesting
// is too deep. For a list that contains itself, the inner visit finds the list on the path and
// returns the outer copy, so the copy contains itself too.
Obj* copy_object(Obj* source, DeepCopy* deep) {
    if (deep) {
        // Looked up before the depth test, so a loop that closes at the deepest level still
        // resolves instead of being refused.
        for (const auto& [from, to] : deep->path)
            if (from == source) return to;
        // The path holds the objects around this one. The root sees size 0 and the 1000th level
        // sees 999, so both pass; the 1001st sees 1000 and is refused.
        if (static_cast<int>(deep->path.size()) >= kMaxCopyDepth) {
            deep->too_deep = true;
            return nullptr;
        }
    }
    Obj* copy = empty_copy(source);
    // A kind without a case in empty_copy is shared, not copied.
    if (!copy) return source;
    bool filled;
    if (deep) {
        // Registered before filling, because filling allocates and a collection could otherwise
        // free the copy while it is still unreachable.
        list_append(deep->keep, make_obj(copy));
        deep->path.emplace_back(source, copy);
        filled = fill_copy(source, copy, deep);
        // Taken off the path once filled, so a later meeting is no loop: in a list holding the
        // same inner list twice, the second visit makes a second copy. The keep list still holds
        // the first.
        deep->path.pop_back();
    } else {
        // With no keep list, the stack protects the one object being built. Its values need no
        // protection of their own, since the source holds them.
        push(make_obj(copy));
        filled = fill_copy(source, copy, nullptr);
        // Runs whatever fill_copy answered, to leave the stack as it was found.
        pop();
    }
    return filled ? copy : nullptr;
}

// Entry point of the copy functions below. The result is off the stack when this returns, so the
// caller must make it reachable before allocating again. Null comes back from a deep copy only.
Obj* copy_root(Obj* source, bool shallow) {
    if (shallow) return copy_object(source, nullptr);
    DeepCopy deep;
    deep.keep = new_list();
    // The path is a C++ vector the collector doesn't look into, so the stack slot of this list is
    // what keeps the unfinished copies alive.
    push(make_obj(deep.keep));
    Obj* copy = copy_object(source, &deep);
    // Drops the keep list, and with it whatever a refused copy had built.
    pop();
    return copy;
}

}  // namespace

ObjList* copy_list(ObjList* list, bool shallow) { return static_cast<ObjList*>(copy_root(list, shallow)); }
ObjMap* copy_map(ObjMap* map, bool shallow) { return static_cast<ObjMap*>(copy_root(map, shallow)); }
ObjArray* copy_array(ObjArray* array, bool shallow) { return static_cast<ObjArray*>(copy_root(array, shallow)); }
ObjInstance* copy_instance(ObjInstance* instance, bool shallow) {
    return static_cast<ObjInstance*>(copy_root(instance, shallow));
}
ObjStruct* copy_struct(ObjStruct* s, bool shallow) { return static_cast<ObjStruct*>(copy_root(s, shallow)); }

// Turns the null of a refused deep copy into a runtime error; method is the name shown in the
// message.
Value clone_result(Obj* copy, const char* method) {
    if (!copy)
        return vm_runtime_error(ERR_RECURSION_DEPTH_EXCEEDED, "Structure too deeply nested for '%s'.", method);
    return make_obj(copy);
}

// ---- lists --------------------------------------------------------------------------

namespace {

// Slot 0 holds the receiver and the arguments start at slot 1; argc counts the arguments alone.
// The cast checks nothing, so the receiver must already be a list.
ObjList* list_of(Value* slots) { return as<ObjList>(slots[0]); }

Value no_arguments(int argc, const char* method) {
    return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method '%s' takes no arguments, but got %d.", method, argc);
}

Value list_copy(int argc, Value* slots) {
    if (argc != 0) return no_arguments(argc, "copy()");
    // A shallow copy is never refused, so the result needs no null test, unlike the one in clone.
    return make_obj(copy_list(list_of(slots), true));
}

Value list_clone(int argc, Value* slots) {
    if (argc != 0) return no_arguments(argc, "clone()");
    return clone_result(copy_list(list_of(slots), false), "clone()");
}

Value list_reverse(int argc, Value* slots) {
    if (argc != 0) return no_arguments(argc, "reverse()");
    ObjList* list = list_of(slots);
    // Swaps in place from both ends until the indexes meet. With 3 items, 0 and 2 change places
    // and the middle one stays; an empty list starts with j at -1 and does nothing.
    for (int32_t i = 0, j = list->count - 1; i < j; ++i, --j) std::swap(list->items[i], list->items[j]);
    return TRUE_VAL;
}

Value list_append_method(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'append()' takes 1 argument, but got %d.", argc);
    // Tested here because list_of casts the slot without looking at it.
    if (!is_list(slots[0])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Internal error: 'append()' must be called on a list.");
    list_append(list_of(slots), slots[1]);
    return NIL_VAL;
}

Value list_insert(int argc, Value* slots) {
    if (argc != 2)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'insert()' takes 2 arguments (index, value), but got %d.", argc);
    if (!is_int(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Index argument for 'insert()' must be an integer.");
    ObjList* list = list_of(slots);
    int32_t index = as_int(slots[1]);
    // An index equal to the count is allowed and inserts at the end.
    if (index < 0 || index > list->count)
        return vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "Index passed to 'insert()' is out of bounds.");
    // Appending first makes room and raises the count. It may also move the storage, so
    // list->items has to be read after it.
    list_append(list, slots[2]);
    // Inserting 9 at index 1 of 1, 2, 3: the append gives 1, 2, 3, 9 with count 4, then 4 - 1 - 1
    // = 2 values move up to give 1, 2, 2, 3, and the store below makes it 1, 9, 2, 3. The ranges
    // overlap, hence memmove. At the end of the list nothing moves.
    std::memmove(list->items + index + 1, list->items + index, sizeof(Value) * static_cast<size_t>(list->count - 1 - index));
    list->items[index] = slots[2];
    return NIL_VAL;
}

Value list_pop(int argc, Value* slots) {
    if (argc > 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'pop()' takes 0 or 1 arguments, but got %d.", argc);
    ObjList* list = list_of(slots);
    if (list->count == 0) return vm_runtime_error(ERR_EMPTY_LIST, "Method 'pop()' called on an empty list.");
    // Without an argument the last item goes, and the shift below then moves zero values.
    int32_t index = list->count - 1;
    if (argc == 1) {
        if (!is_int(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Index argument for 'pop()' must be an integer.");
        index = as_int(slots[1]);
        if (index < 0 || index >= list->count)
            return vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "Index passed to 'pop()' is out of bounds for the list.");
    }
    // Read out before the shift overwrites its place.
    Value item = list->items[index];
    // The count is still the old one here: taking index 0 of 3 items moves 3 - 1 - 0 = 2 values
    // down.
    std::memmove(list->items + index, list->items + index + 1, sizeof(Value) * static_cast<size_t>(list->count - 1 - index));
    list->count--;
    return item;
}

// Floats with different bits never match: 0.0 and -0.0 differ, a NaN finds itself.
bool same_item(Value item, Value value) {
    if (item == value) return true;
    if (is_float(item) && is_float(value)) return false;
    // Two floats never get this far, but an integer against a float does, as do strings.
    return values_equal(item, value);
}

// Scans from the front and gives the first match, or -1. Both remove and contains use it, so they
// agree on what counts as equal.
int32_t index_of(ObjList* list, Value value) {
    for (int32_t i = 0; i < list->count; ++i)
        if (same_item(list->items[i], value)) return i;
    return -1;
}

Value list_remove(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'remove()' takes 1 argument, but got %d.", argc);
    ObjList* list = list_of(slots);
    int32_t index = index_of(list, slots[1]);
    // A value that isn't found is an answer, not an error, and leaves the list as it was.
    if (index < 0) return FALSE_VAL;
    // Closes the gap over the first match; later equal items stay in the list.
    std::memmove(list->items + index, list->items + index + 1, sizeof(Value) * static_cast<size_t>(list->count - 1 - index));
    list->count--;
    return TRUE_VAL;
}

Value list_contains(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'contains()' takes 1 argument, but got %d.", argc);
    return make_bool(index_of(list_of(slots), slots[1]) >= 0);
}

// Integers and floats may be mixed, because a 32-bit integer converts to a double exactly.
int compare_numbers(Value a, Value b) {
    double x = as_number(a);
    double y = as_number(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Compares bytes over the shorter length, then lets the shorter string come first: "ab" and "abc"
// agree on 2 bytes, so "ab" sorts before "abc".
int compare_strings(Value a, Value b) {
    ObjString* x = as_string(a);
    ObjString* y = as_string(b);
    uint32_t n = x->length < y->length ? x->length : y->length;
    int c = std::memcmp(x->chars(), y->chars(), n);  // memcmp compares bytes unsigned
    if (c != 0) return c < 0 ? -1 : 1;
    return x->length < y->length ? -1 : x->length > y->length ? 1 : 0;
}

// Answers negative, zero or positive. It runs while the sort holds a raw pointer into the list's
// storage, so a comparator must not change the list or allocate.
typedef int (*Comparator)(Value, Value);

// Puts the median of the first, middle and last items at the end as pivot, gathers items not above
// it at the front, and returns the pivot's final index. Needs lo < hi. For 3, 1, 2 the three swaps
// give 1, 2, 3, the pivot 2 goes last as 1, 3, 2, and the final swap restores 1, 2, 3 and returns
// 1.
int32_t partition(Value* a, int32_t lo, int32_t hi, Comparator cmp) {
    // Written this way so that the sum of two large indexes can't overflow.
    int32_t mid = lo + (hi - lo) / 2;
    if (cmp(a[lo], a[mid]) > 0) std::swap(a[lo], a[mid]);
    if (cmp(a[lo], a[hi]) > 0) std::swap(a[lo], a[hi]);
    if (cmp(a[mid], a[hi]) > 0) std::swap(a[mid], a[hi]);
    std::swap(a[mid], a[hi]);
    Value pivot = a[hi];
    // Items from lo to i are at or below the pivot; those from i + 1 to j - 1 are above it.
    int32_t i = lo - 1;
    for (int32_t j = lo; j < hi; ++j) {
        if (cmp(a[j], pivot) <= 0) {
            ++i;
            std::swap(a[i], a[j]);
        }
    }
    // The first item above the pivot changes places with it, which puts the pivot between the two
    // groups.
    std::swap(a[i + 1], a[hi]);
    return i + 1;
}

// Recurses into the smaller side only, so the depth stays logarithmic; the
// partitions, and so the result, are the same in either order.
void quicksort(Value* a, int32_t lo, int32_t hi, Comparator cmp) {
    while (lo < hi) {
        int32_t p = partition(a, lo, hi, cmp);
        // The shorter side is recursed into, and the loop goes on with the longer one. The pivot
        // at p belongs to neither, so the range shrinks on each turn.
        if (p - lo < hi - p) {
            quicksort(a, lo, p - 1, cmp);
            lo = p + 1;
        } else {
            quicksort(a, p + 1, hi, cmp);
            hi = p - 1;
        }
    }
}

Value list_sort(int argc, Value* slots) {
    if (argc != 0) return no_arguments(argc, "sort()");
    ObjList* list = list_of(slots);
    // Comes before the type test, so a list with a single item of any kind is accepted.
    if (list->count < 2) return TRUE_VAL;
    bool numbers = true;
    bool strings = true;
    for (int32_t i = 0; i < list->count; ++i) {
        // Both flags start true and are cleared by the first item that doesn't fit. Integers and
        // floats both count as numbers.
        numbers = numbers && is_number(list->items[i]);
        strings = strings && is_string(list->items[i]);
    }
    // Refused before the first swap, so the list keeps its order on error.
    if (!numbers && !strings)
        return vm_runtime_error(ERR_TYPE_MISMATCH,
                                "Method 'sort()' requires a homogeneous list of numbers or a homogeneous list of strings.");
    quicksort(list->items, 0, list->count - 1, numbers ? compare_numbers : compare_strings);
    return TRUE_VAL;
}

Value list_clear(int argc, Value* slots) {
    if (argc != 0) return no_arguments(argc, "clear()");
    // Resets the count alone; the item storage stays with the list.
    list_of(slots)->count = 0;
    return NIL_VAL;
}

// ---- maps --------------------------------------------------------------------------

Table* table_of(Value* slots) { return &as<ObjMap>(slots[0])->table; }

Value map_insert(int argc, Value* slots) {
    if (argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'insert()' takes 2 arguments, but got %d.", argc);
    if (!is_hashable(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Map key for 'insert()' must be an immutable type.");
    table_set(table_of(slots), slots[1], slots[2]);
    return NIL_VAL;
}

Value map_size(int argc, Value* slots) {
    if (argc != 0) return no_arguments(argc, "size()");
    return make_int(table_live_count(table_of(slots)));
}

enum class MapPart { Keys, Values, Items };

// Builds the result of keys, values and items by walking the slots in order, so for an unchanged
// map the three lists line up position by position.
Value map_list(Value* slots, MapPart part) {
    ObjList* list = new_list();
    // Appending allocates, so the new list must be on the stack while it grows.
    push(make_obj(list));
    // Re-read on every turn: nothing changes the map, but the slot array is
    // only reached through it.
    for (int32_t i = 0; i < table_of(slots)->capacity; ++i) {
        Entry* e = &table_of(slots)->entries[i];
        if (!entry_is_occupied(e)) continue;
        Value key = e->key;
        Value value = e->value;
        if (part == MapPart::Keys) {
            list_append(list, key);
        } else if (part == MapPart::Values) {
            list_append(list, value);
        } else {
            ObjList* pair = new_list();
            // The empty pair is put into the list before it is filled: from then on the list on
            // the stack keeps it alive through the next two appends.
            list_append(list, make_obj(pair));
            list_append(pair, key);
            list_append(pair, value);
        }
    }
    pop();
    return make_obj(list);
}

Value map_keys(int argc, Value* slots) {
    if (argc != 0) return no_arguments(argc, "keys()");
    return map_list(slots, MapPart::Keys);
}
Value map_values(int argc, Value* slots) {
    if (argc != 0) return no_arguments(argc, "values()");
    return map_list(slots, MapPart::Values);
}
Value map_items(int argc, Value* slots) {
    if (argc != 0) return no_arguments(argc, "items()");
    return map_list(slots, MapPart::Items);
}

Value map_get(int argc, Value* slots) {
    if (argc != 1 && argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'get()' takes 1 or 2 arguments, but got %d.", argc);
    if (!is_hashable(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "A map key can't be a list or a map.");
    Value value;
    // A key that is present with a nil value gives nil, not the default.
    if (table_get(table_of(slots), slots[1], &value)) return value;
    return argc == 2 ? slots[2] : NIL_VAL;
}

Value map_remove(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'remove()' takes 1 argument, but got %d.", argc);
    if (!is_hashable(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'remove()' must be a hashable key type.");
    return make_bool(table_delete(table_of(slots), slots[1]));
}

Value map_contains(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'contains()' takes 1 argument, but got %d.", argc);
    if (!is_hashable(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "A map key can't be a list or a map.");
    Table* table = table_of(slots);
    // A map with no live entries answers without a lookup.
    if (table_live_count(table) == 0) return FALSE_VAL;
    Value ignored;
    return make_bool(table_get(table, slots[1], &ignored));
}

Value map_copy(int argc, Value* slots) {
    if (argc != 0) return no_arguments(argc, "copy()");
    return make_obj(copy_map(as<ObjMap>(slots[0]), true));
}

Value map_clone(int argc, Value* slots) {
    if (argc != 0) return no_arguments(argc, "clone()");
    return clone_result(copy_map(as<ObjMap>(slots[0]), false), "clone()");
}

Value map_clear(int argc, Value* slots) {
    if (argc != 0) return no_arguments(argc, "clear()");
    free_table(table_of(slots));
    return NIL_VAL;
}

Value map_pop(int argc, Value* slots) {
    if (argc != 1 && argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'pop()' takes 1 or 2 arguments, but got %d.", argc);
    if (!is_hashable(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Map key for 'pop()' must be a hashable type.");
    Table* table = table_of(slots);
    Value value;
    // The value is fetched before the entry is deleted, since it is the result. A missing key
    // falls through to the default, or to an error when none was given; get answers nil in that
    // case.
    if (table->count > 0 && table_get(table, slots[1], &value)) {
        table_delete(table, slots[1]);
        return value;
    }
    if (argc == 2) return slots[2];
    return vm_runtime_error(ERR_KEY_NOT_FOUND, "Key not found in map for 'pop()'.");
}

// ---- arrays ----------------------------------------------------------------------------

ObjArray* array_of(Value* slots) { return as<ObjArray>(slots[0]); }

Value expects(int argc, int wanted, const char* method) {
    return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method '%s' expects %d argument%s, but got %d.", method, wanted,
                            wanted == 1 ? "" : "s", argc);
}

Value array_array(int argc, Value* slots) {
    if (argc != 1) return expects(argc, 1, "array");
    // Answers the receiver itself, not a copy.
    return slots[0];
}

Value array_numdim(int argc, Value* slots) {
    if (argc != 0) return expects(argc, 0, "numdim");
    // A released array has no dimensions and gives 0 here, and an empty list from dim.
    return make_int(array_of(slots)->dim_count);
}

Value array_dim(int argc, Value* slots) {
    if (argc != 0) return expects(argc, 0, "dim");
    ObjList* list = new_list();
    push(make_obj(list));
    // The dimensions are stored as values, so they go into the list as they are. The array is read
    // through its slot on each turn because the append may allocate.
    for (int i = 0; i < array_of(slots)->dim_count; ++i) list_append(list, array_of(slots)->dims[i]);
    pop();
    return make_obj(list);
}

Value array_fill(int argc, Value* slots) {
    if (argc != 1) return expects(argc, 1, "fill");
    ObjArray* array = array_of(slots);
    // Elements share the one value: filling with a list makes every element refer to the same
    // list.
    for (int32_t i = 0; i < array->count; ++i) array->elements[i] = slots[1];
    return NIL_VAL;
}

Value array_size(int argc, Value* slots) {
    if (argc != 0) return expects(argc, 0, "size");
    return make_int(array_of(slots)->count);
}

Value array_copy(int argc, Value* slots) {
    if (argc != 0) return expects(argc, 0, "copy()");
    return make_obj(copy_array(array_of(slots), true));
}

Value array_clone(int argc, Value* slots) {
    if (argc != 0) return expects(argc, 0, "clone()");
    return clone_result(copy_array(array_of(slots), false), "clone()");
}

}  // namespace

void register_list_methods() {
    const TypeMethods t = TypeMethods::List;
    define_type_method(t, "copy", list_copy);
    define_type_method(t, "clone", list_clone);
    define_type_method(t, "reverse", list_reverse);
    define_type_method(t, "append", list_append_method);
    // The VM also holds this name as a string object; it must be spelled as in the registration
    // above.
    vm.list_append_name = copy_string("append");
    define_type_method(t, "insert", list_insert);
    define_type_method(t, "pop", list_pop);
    define_type_method(t, "remove", list_remove);
    define_type_method(t, "contains", list_contains);
    // Lists use the size method of strings, which answers for both kinds.
    define_type_method(t, "size", string_size);
    define_type_method(t, "sort", list_sort);
    define_type_method(t, "clear", list_clear);
}

void register_map_methods() {
    const TypeMethods t = TypeMethods::Map;
    define_type_method(t, "insert", map_insert);
    define_type_method(t, "size", map_size);
    define_type_method(t, "keys", map_keys);
    define_type_method(t, "values", map_values);
    define_type_method(t, "items", map_items);
    define_type_method(t, "get", map_get);
    define_type_method(t, "remove", map_remove);
    // Held by the VM like the append name, and tied to the registration above in the same way.
    vm.map_remove_name = copy_string("remove");
    define_type_method(t, "contains", map_contains);
    define_type_method(t, "copy", map_copy);
    define_type_method(t, "clone", map_clone);
    define_type_method(t, "clear", map_clear);
    define_type_method(t, "pop", map_pop);
}

void register_array_methods() {
    const TypeMethods t = TypeMethods::Array;
    define_type_method(t, "array", array_array);
    define_type_method(t, "numdim", array_numdim);
    define_type_method(t, "dim", array_dim);
    define_type_method(t, "fill", array_fill);
    define_type_method(t, "size", array_size);
    define_type_method(t, "copy", array_copy);
    define_type_method(t, "clone", array_clone);
}
