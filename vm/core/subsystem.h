// How a subsystem library (media, game, physics, sound, debugger, board)
// plugs into the core. The core names none of them: each hands the core one
// descriptor, and the core calls what the descriptors give at its fixed points
// (module registration, marking, teardown, event dispatch, freeing and tracing
// its abstract kinds, source locations for reports).
//
// A program that runs code (KivoVM's main, a test) registers the subsystems it
// links before init_vm; KivoCompiler registers none. A module number with no
// provider registers as an empty module.
#pragma once

#include "core/event_ring.h"
#include "core/object.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

struct SubsystemModule {
    const char* name;               // as in the core's module table ("Display")
    ObjModule* (*register_fn)();
};

struct SubsystemEvent {
    uint32_t type;                  // VmEventType
    // Called on the interpreter's thread with the event already taken off the
    // ring; true when it started a callback frame (call_callback).
    bool (*dispatch)(const VmEvent& event);
};

// How the debugger shows an object of an abstract kind. Its owner lists the
// object's fields for one view at a time and the debugger formats them, so a
// new kind shows without the debugger knowing it. Listing never allocates on
// the VM's heap: a field holds an immediate or an object that already exists.
enum class ObjectView : uint8_t {
    Preview,   // the value's JSON preview, in order
    Page,      // the rows of the object's variable pages
    Member,    // what a variable path can step into (names compared ignoring ASCII case)
    List,      // what a variable path can only end on (exact names): short number lists or a text
};

struct ObjectField {
    enum class Form : uint8_t {
        Value,     // value: a number, boolean, nil or an object of the heap
        Text,      // text, a string
        Numbers,   // count numbers, integers or floats; none and absent shows nil
        Group,     // the next count fields are the members of a nested object
    };
    const char* name = nullptr;
    Form form = Form::Value;
    Value value = NIL_VAL;
    const char* text = nullptr;
    bool integers = false;
    bool absent = false;
    uint8_t count = 0;
    double numbers[4] = {};
};

struct ObjectFields {
    std::vector<ObjectField> fields;

    void value(const char* name, Value v) { fields.push_back({name, ObjectField::Form::Value, v}); }
    void number(const char* name, double d) { value(name, make_float(d)); }
    void integer(const char* name, int64_t i) {
        value(name, i >= INT32_MIN && i <= INT32_MAX ? make_int(static_cast<int32_t>(i)) : make_float(static_cast<double>(i)));
    }
    void boolean(const char* name, bool b) { value(name, make_bool(b)); }
    void text(const char* name, const char* t) {
        ObjectField f{name, ObjectField::Form::Text};
        f.text = t;
        fields.push_back(f);
    }
    // Up to four numbers; a null list (absent) shows as nil.
    void numbers(const char* name, std::initializer_list<double> list, bool integers, bool absent = false) {
        ObjectField f{name, ObjectField::Form::Numbers};
        f.integers = integers;
        f.absent = absent;
        for (double d : list)
            if (f.count < 4) f.numbers[f.count++] = d;
        fields.push_back(f);
    }
    // The next count fields pushed are the group's members.
    void group(const char* name, uint8_t count) {
        ObjectField f{name, ObjectField::Form::Group};
        f.count = count;
        fields.push_back(f);
    }
};

struct SubsystemAbstractKind {
    AbstractKind kind;
    // Marks what the object's native record holds (mark_value / mark_object);
    // called only when the object has data. May be null.
    void (*trace)(ObjAbstract* object);
    // The debugger's name of the kind ("sprite": the text "<sprite>", its type
    // and reference type) and its fields; data is the object's native record,
    // never null. Both null for a kind the debugger shows as a plain abstract.
    const char* debug_name = nullptr;
    void (*debug_fields)(const void* data, ObjectView view, ObjectFields* out) = nullptr;
};

struct Subsystem {
    const char* name = nullptr;
    const SubsystemModule* modules = nullptr;
    int module_count = 0;
    const SubsystemEvent* events = nullptr;
    int event_count = 0;
    const SubsystemAbstractKind* kinds = nullptr;
    int kind_count = 0;
    void (*mark_roots)() = nullptr;   // collector roots of the subsystem; may be null
    // At the start of free_vm, before the event ring goes: stop and join the
    // threads that push into it. May be null.
    void (*stop)() = nullptr;
    void (*reset)() = nullptr;        // at free_vm, before the objects are freed; may be null
    void (*shutdown)() = nullptr;     // once at process end (threads joined, devices closed); may be null

    // The owner of the bitmap kind: frees the native surface and texture of a
    // bitmap (the core frees the record) and applies its colour key.
    void (*free_bitmap)(ObjBitmap* bitmap) = nullptr;
    void (*bitmap_color_key)(ObjBitmap* bitmap) = nullptr;

    // The owner of debug information: the source line and file of a code
    // offset of a function; false when unknown. file stays owned by it.
    bool (*source_location)(ObjFunction* function, int32_t offset, int* line, const char** file) = nullptr;
};

// Registers a descriptor (kept by pointer: it must outlive the VM). A second
// registration of the same descriptor is ignored. At most kMaxSubsystems.
void register_subsystem(const Subsystem* subsystem);
// Forgets every registration (tests).
void clear_subsystems();

constexpr int kMaxSubsystems = 16;

// The core's side: what the descriptors give, found by the core's own fixed points.
ObjModule* (*subsystem_module_provider(const char* name))();
void subsystems_mark_roots();
void subsystems_stop();
void subsystems_reset();
void subsystems_shutdown();
// Dispatches an event taken off the ring; false when no subsystem handles its
// type or the handler started no callback.
bool subsystems_dispatch(const VmEvent& event);
void subsystems_trace_abstract(ObjAbstract* object);
// The registered entry of an abstract kind; null when none registers it.
const SubsystemAbstractKind* subsystems_abstract_kind(AbstractKind kind);
void subsystems_free_bitmap(ObjBitmap* bitmap);
void subsystems_bitmap_color_key(ObjBitmap* bitmap);
bool subsystems_source_location(ObjFunction* function, int32_t offset, int* line, const char** file);
