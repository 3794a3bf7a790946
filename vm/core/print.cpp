// print_value. Lists, maps and structs are walked with an explicit stack, so a
// deeply nested value cannot overflow the C stack, and a collection met again
// inside itself prints as [...], {...} or Name{...} instead of looping.
#include "core/object.h"

#include <unordered_set>
#include <vector>

namespace {

// A null function and one without a name both print as <main>, so a bound method whose method is
// null comes out as "<main> Bound Method".
void print_function_name(FILE* out, ObjFunction* function) {
    if (function && function->name)
        std::fprintf(out, "<fn %s>", function->name->chars());
    else
        std::fputs("<main>", out);
}

// Writes by length, not up to a terminator, so a zero byte inside a string is printed too; a null
// string prints nothing.
void print_chars(FILE* out, ObjString* s) {
    if (s) std::fwrite(s->chars(), 1, s->length, out);
}

// enter and step cast whatever is neither List nor Map to ObjStruct in their default branches, so
// a type added here needs a case in both.
bool is_container(Value v) {
    if (!is_obj(v)) return false;
    ObjType t = obj_type(v);
    return t == ObjType::List || t == ObjType::Map || t == ObjType::Struct;
}

// Everything that prints without looking into other values' contents.
void print_leaf(FILE* out, Value value) {
    if (is_true(value)) { std::fputs("true", out); return; }
    if (is_false(value)) { std::fputs("false", out); return; }
    if (is_nil(value)) { std::fputs("nil", out); return; }
    if (is_int(value)) { std::fprintf(out, "%d", as_int(value)); return; }
    if (is_error(value)) { std::fprintf(out, "Error %d", as_error(value)); return; }
    if (is_float(value)) {
        char buffer[32];
        int n = format_double(as_float(value), buffer);
        std::fwrite(buffer, 1, static_cast<size_t>(n), out);
        return;
    }
    if (!is_obj(value)) return;
    Obj* o = as_obj(value);
    switch (o->type) {
    case ObjType::BoundMethod: {
        ObjClosure* m = static_cast<ObjBoundMethod*>(o)->method;
        print_function_name(out, m ? m->function : nullptr);
        std::fputs(" Bound Method", out);
        break;
    }
    case ObjType::Class:
        print_chars(out, static_cast<ObjClass*>(o)->name);
        std::fputs(" Class", out);
        break;
    case ObjType::Closure: print_function_name(out, static_cast<ObjClosure*>(o)->function); break;
    case ObjType::Function: print_function_name(out, static_cast<ObjFunction*>(o)); break;
    case ObjType::Instance: {
        ObjClass* k = static_cast<ObjInstance*>(o)->klass;
        if (k) print_chars(out, k->name);
        std::fputs(" instance", out);
        break;
    }
    case ObjType::Native: std::fputs("<native fn>", out); break;
    case ObjType::String: print_chars(out, static_cast<ObjString*>(o)); break;
    case ObjType::Array: {
        ObjArray* a = static_cast<ObjArray*>(o);
        std::fputs("Array <", out);
        // Only the dimensions are shown, each followed by a star: 2 and 3 give "Array <2*3*>".
        for (int i = 0; i < a->dim_count; ++i) {
            print_leaf(out, a->dims[i]);
            std::fputc('*', out);
        }
        std::fputc('>', out);
        break;
    }
    case ObjType::File: std::fprintf(out, "<file %s>", static_cast<ObjFile*>(o)->path ? static_cast<ObjFile*>(o)->path : ""); break;
    case ObjType::Bitmap: std::fputs("<Obj Bitmap>", out); break;
    case ObjType::Module: print_chars(out, static_cast<ObjModule*>(o)->name); break;
    case ObjType::Upvalue: std::fputs("upvalue", out); break;
    case ObjType::Abstract: std::fputs("<Obj Abstract>", out); break;
    case ObjType::Iterator: std::fputs("<Obj Iterator>", out); break;
    case ObjType::Enumerator: std::fputs("<enum>", out); break;
    case ObjType::StructDef:
        std::fputs("<struct ", out);
        print_chars(out, static_cast<ObjStructDef*>(o)->name);
        std::fputc('>', out);
        break;
    case ObjType::Exception: {
        ObjException* e = static_cast<ObjException*>(o);
        print_chars(out, e->name);
        std::fputs(": ", out);
        print_chars(out, e->message);
        break;
    }
    case ObjType::List:
    case ObjType::Map:
    case ObjType::Struct:
    case ObjType::Vector3d:
        break;
    }
}

// Where the walk stands in one open collection. All progress lives here, since step returns after
// each element and comes back once nested collections are done.
struct Frame {
    Obj* object;
    int32_t index;      // next item, slot or field
    bool value_next;    // map: the key of slot index-1 is printed, its value is due
    bool first;
};

// stack_ and open_ hold the same objects between steps: enter adds to both, leave removes from
// both. stack_ gives the order in which to resume, open_ a quick test for an object already on the
// path.
class Printer {
public:
    explicit Printer(FILE* out) : out_(out) {}

    void print(Value value) {
        enter(value);
        while (!stack_.empty()) step();
    }

private:
    // May push onto stack_, which can move every frame in it. Callers therefore finish changing
    // their Frame before calling and don't touch the reference afterwards.
    void enter(Value value) {
        if (!is_container(value)) {
            print_leaf(out_, value);
            return;
        }
        Obj* o = as_obj(value);
        // insert fails when the object is still open further out. With a = [1, a] the output is
        // [1, [...]]; the inner meeting pushes no frame, so nothing is closed twice.
        bool again = !open_.insert(o).second;
        switch (o->type) {
        case ObjType::List: std::fputs(again ? "[...]" : "[", out_); break;
        case ObjType::Map: std::fputs(again ? "{...}" : "{", out_); break;
        default: {
            ObjStructDef* def = static_cast<ObjStruct*>(o)->def;
            if (def) print_chars(out_, def->name);
            std::fputs(again ? "{...}" : "{", out_);
            break;
        }
        }
        if (!again) stack_.push_back(Frame{o, 0, false, true});
    }

    void leave() {
        Obj* o = stack_.back().object;
        std::fputc(o->type == ObjType::List ? ']' : '}', out_);
        // Once closed, the object may print in full again: a list [1] held twice by another gives
        // [[1], [1]], not [...].
        open_.erase(o);
        stack_.pop_back();
    }

    void separator(Frame& f) {
        if (!f.first) std::fputs(", ", out_);
        f.first = false;
    }

    // Prints at most one element of the innermost open collection.
    void step() {
        Frame& f = stack_.back();
        switch (f.object->type) {
        case ObjType::List: {
            ObjList* list = static_cast<ObjList*>(f.object);
            if (f.index >= list->count) { leave(); return; }
            separator(f);
            Value item = list->items[f.index++];
            enter(item);
            return;
        }
        case ObjType::Map: {
            Table& t = static_cast<ObjMap*>(f.object)->table;
            // A map entry takes two steps. For a key in slot 3 the first prints it, leaves index
            // at 4 and sets value_next; the second reads the value from slot 4 - 1 = 3.
            if (f.value_next) {
                f.value_next = false;
                std::fputs(": ", out_);
                Value v = t.entries[f.index - 1].value;
                enter(v);
                return;
            }
            while (f.index < t.capacity && is_empty(t.entries[f.index].key)) ++f.index;
            if (f.index >= t.capacity) { leave(); return; }
            separator(f);
            Value key = t.entries[f.index++].key;
            // Set before enter: if the key is itself a collection, its frame runs to the end
            // first, and this one must then go on with the value.
            f.value_next = true;
            enter(key);
            return;
        }
        default: {
            ObjStruct* s = static_cast<ObjStruct*>(f.object);
            if (f.index >= s->field_count) { leave(); return; }
            separator(f);
            ObjStructDef* def = s->def;
            int32_t i = f.index++;
            // A field without a known name, as when the definition is null or lists fewer fields,
            // still prints its colon and value.
            if (def && def->names && i < def->field_count && def->names[i]) print_chars(out_, def->names[i]);
            std::fputs(": ", out_);
            enter(s->fields()[i]);
            return;
        }
        }
    }

    FILE* out_;
    std::vector<Frame> stack_;
    std::unordered_set<Obj*> open_;
};

}  // namespace

void fprint_value(FILE* out, Value value) {
    // A plain value needs neither the stack nor the set, so no Printer is built for it.
    if (!is_container(value)) {
        print_leaf(out, value);
        return;
    }
    Printer(out).print(value);
}

void print_value(Value value) { fprint_value(stdout, value); }

void print_object(Value value) { fprint_value(stdout, value); }
