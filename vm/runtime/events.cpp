// Taking events from the ring on the interpreter's thread and starting the
// program's callbacks for them, one event per poll.
#include "runtime/interpreter.h"

#include "core/subsystem.h"

void poll_events() {
    {
        // Cleared under the lock: a push after this point sets the flag again,
        // so no event is left behind with the flag down.
        std::lock_guard<std::mutex> guard(event_ring.lock);
        if (!event_ring.initialised.load() || event_ring.head == event_ring.tail) {
            event_ring.pending.store(0);
            return;
        }
    }
    event_ring.dispatch_state = DISPATCH_RUNNING;
    dispatch_events();
}

static uint32_t tail_type(int* tail) {
    std::lock_guard<std::mutex> guard(event_ring.lock);
    *tail = event_ring.tail;
    if (event_ring.head == event_ring.tail) return 0;
    return event_ring.slots[event_ring.tail].type;
}

// Removes the tail event when it is still the one at position tail.
static bool take_tail(int tail, VmEvent* out) {
    std::lock_guard<std::mutex> guard(event_ring.lock);
    if (event_ring.head == event_ring.tail || event_ring.tail != tail) return false;
    if (out) *out = event_ring.slots[tail];
    event_ring.taken++;
    event_ring.tail = (tail + 1) % kEventRingSize;
    return true;
}

void dispatch_events() {
    if (!events_pending()) {
        event_ring.dispatch_state = DISPATCH_IDLE;
        return;
    }
    int tail = 0;
    bool started = false;
    VmEvent event;
    // The event leaves the ring before its handler runs, so an event that no
    // subsystem handles (or whose callback is gone) is dropped, not polled for ever.
    if (tail_type(&tail) != 0 && take_tail(tail, &event)) started = subsystems_dispatch(event);
    if (started) {
        event_ring.dispatch_state = DISPATCH_CALLBACK;
        return;
    }
    event_ring.callback_function = nullptr;
    event_ring.callback_frame = -1;
    event_ring.dispatch_state = DISPATCH_IDLE;
}
