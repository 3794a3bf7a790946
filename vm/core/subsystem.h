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

struct SubsystemAbstractKind {
    AbstractKind kind;
    // Marks what the object's native record holds (mark_value / mark_object);
    // called only when the object has data. May be null.
    void (*trace)(ObjAbstract* object);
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
void subsystems_free_bitmap(ObjBitmap* bitmap);
void subsystems_bitmap_color_key(ObjBitmap* bitmap);
bool subsystems_source_location(ObjFunction* function, int32_t offset, int* line, const char** file);
