// Events from other threads (timers, GPIO, MQTT) and from the physics step:
// a fixed ring of 128 records under one lock. Producers only push; the
// interpreter's thread takes them at safe points and dispatches one at a time.
#pragma once

#include "core/object.h"

#include <atomic>
#include <cstdint>
#include <mutex>

enum VmEventType : uint32_t {
    EVENT_MQTT = 1,
    EVENT_TIMER = 2,
    EVENT_GPIO = 3,
    EVENT_COLLISION = 4,
};

struct VmEvent {
    uint32_t type;
    uint64_t timestamp_us;
    // Word 1 carries a pointer for MQTT messages, so it is pointer-sized here.
    uint64_t word1;
    uint32_t word2;
};

static_assert(sizeof(VmEvent::word1) >= sizeof(void*), "an MQTT record pointer must fit payload word 1");

constexpr int kEventRingSize = 128;   // holds at most 127

enum DispatchState : int {
    DISPATCH_IDLE = 0,
    DISPATCH_RUNNING = 1,    // dispatch_events is deciding
    DISPATCH_CALLBACK = 2,   // a callback's frame is running
};

struct EventRing {
    VmEvent slots[kEventRingSize];
    int head;
    int tail;
    uint32_t pushed;
    uint32_t taken;
    uint32_t dropped;
    std::mutex lock;
    std::atomic<bool> initialised;
    std::atomic<int> pending;          // set after every push, cleared by the interpreter
    int dispatch_state;                // main thread only
    ObjFunction* callback_function;    // main thread only
    // Index of the callback's frame: a recursive call of the same function
    // inside the callback must not be taken for the callback's own return.
    int32_t callback_frame;            // main thread only
};

extern EventRing event_ring;

// Once per process: a second call keeps the ring as it is.
void event_ring_init();
void event_ring_shutdown();
bool event_ring_push(const VmEvent& event);
bool events_pending();
uint64_t event_timestamp_us();
