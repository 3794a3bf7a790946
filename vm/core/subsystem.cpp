/*
 * Keeps the registered descriptors in one table and answers the core's calls by walking it.
 * Marking and teardown go to each descriptor that supplies the function, while lookups and owner
 * calls stop at the first that fits, so registration order decides between two candidates.
 */
#include "core/subsystem.h"

#include <cstring>

static const Subsystem* registered[kMaxSubsystems];
static int registered_count = 0;

void register_subsystem(const Subsystem* subsystem) {
    if (!subsystem) return;
    for (int i = 0; i < registered_count; ++i)
        if (registered[i] == subsystem) return;
    if (registered_count < kMaxSubsystems) registered[registered_count++] = subsystem;
}

// Only the count is reset; old pointers stay in the array, but no loop reads past the count.
void clear_subsystems() { registered_count = 0; }

// A function that takes a module name and returns a pointer to that module's registering function,
// null when no descriptor lists the name.
ObjModule* (*subsystem_module_provider(const char* name))() {
    for (int i = 0; i < registered_count; ++i) {
        const Subsystem* s = registered[i];
        for (int m = 0; m < s->module_count; ++m)
            if (std::strcmp(s->modules[m].name, name) == 0) return s->modules[m].register_fn;
    }
    return nullptr;
}

void subsystems_mark_roots() {
    for (int i = 0; i < registered_count; ++i)
        if (registered[i]->mark_roots) registered[i]->mark_roots();
}

void subsystems_stop() {
    // Runs against registration order, as subsystems_shutdown does, whereas subsystems_reset goes
    // forward.
    for (int i = registered_count - 1; i >= 0; --i)
        if (registered[i]->stop) registered[i]->stop();
}

void subsystems_reset() {
    for (int i = 0; i < registered_count; ++i)
        if (registered[i]->reset) registered[i]->reset();
}

void subsystems_shutdown() {
    // Last registered first: a subsystem may stand on one registered before it.
    for (int i = registered_count - 1; i >= 0; --i)
        if (registered[i]->shutdown) registered[i]->shutdown();
}

bool subsystems_dispatch(const VmEvent& event) {
    for (int i = 0; i < registered_count; ++i) {
        const Subsystem* s = registered[i];
        // The first entry of this type with a dispatch function settles the result: its false is
        // returned as is, and later subsystems are not asked.
        for (int e = 0; e < s->event_count; ++e)
            if (s->events[e].type == event.type && s->events[e].dispatch) return s->events[e].dispatch(event);
    }
    return false;
}

void subsystems_trace_abstract(ObjAbstract* object) {
    const SubsystemAbstractKind* kind = subsystems_abstract_kind(object->subkind);
    if (kind && kind->trace) kind->trace(object);
}

const SubsystemAbstractKind* subsystems_abstract_kind(AbstractKind kind) {
    for (int i = 0; i < registered_count; ++i) {
        const Subsystem* s = registered[i];
        for (int k = 0; k < s->kind_count; ++k)
            if (s->kinds[k].kind == kind) return &s->kinds[k];
    }
    return nullptr;
}

void subsystems_free_bitmap(ObjBitmap* bitmap) {
    for (int i = 0; i < registered_count; ++i)
        if (registered[i]->free_bitmap) {
            registered[i]->free_bitmap(bitmap);
            // Stops at the first owner, so the native parts are not handed to a second one for
            // freeing.
            break;
        }
    // With no owner (or after it), no native part is left to point at.
    bitmap->surface = nullptr;
    bitmap->texture = nullptr;
}

void subsystems_bitmap_color_key(ObjBitmap* bitmap) {
    for (int i = 0; i < registered_count; ++i)
        if (registered[i]->bitmap_color_key) {
            registered[i]->bitmap_color_key(bitmap);
            return;
        }
}

bool subsystems_source_location(ObjFunction* function, int32_t offset, int* line, const char** file) {
    // The first descriptor with this function answers alone, even when it returns false.
    for (int i = 0; i < registered_count; ++i)
        if (registered[i]->source_location) return registered[i]->source_location(function, offset, line, file);
    return false;
}
