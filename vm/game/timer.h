// The Timer module: one-shot and periodic program callbacks. Timers run on the
// platform's timer queue, whose thread only pushes an EVENT_TIMER into the
// ring; the callback runs later on the interpreter's thread.
#pragma once

#include "core/event_ring.h"
#include "core/object.h"
#include "platform/timer_queue.h"

#include <cstdint>

constexpr int kTimerSlots = 32;

struct TimerSlot {
    int32_t id;           // 0 when free
    uint8_t periodic;
    int64_t user_data;
    Value callback;       // nil when free
    TimerId handle;       // 0 when free
};

extern TimerSlot timer_slots[kTimerSlots];

// The queue the module uses: TimerQueue::process() unless a test sets another.
void set_timer_queue(TimerQueue* queue);
TimerQueue& timer_queue();
// The next id to give (tests set it to see ids wrap).
void set_next_timer_id(int32_t id);

// The interpreter thread's side of EVENT_TIMER: true when a callback started.
bool dispatch_timer_event(const VmEvent& event);
void mark_timer_roots();
// Deletes every timer from the queue (waiting for running routines) and
// frees all entries.
void timer_reset();

ObjModule* register_timer_module();
