/*
 * Queues events in a circular buffer under one lock. event_ring_push stores the record at head and
 * raises pending only afterwards, so a consumer that sees the flag set by that push finds the
 * record in place. Pushes that find initialised false are refused without being counted as
 * dropped.
 */
#include "core/event_ring.h"

#include <chrono>

EventRing event_ring;

void event_ring_init() {
    if (event_ring.initialised.load()) return;
    std::lock_guard<std::mutex> guard(event_ring.lock);
    event_ring.head = 0;
    event_ring.tail = 0;
    event_ring.pushed = 0;
    event_ring.taken = 0;
    event_ring.dropped = 0;
    event_ring.pending.store(0);
    event_ring.dispatch_state = DISPATCH_IDLE;
    event_ring.callback_function = nullptr;
    event_ring.callback_frame = -1;
    event_ring.initialised.store(true);
}

void event_ring_shutdown() {
    std::lock_guard<std::mutex> guard(event_ring.lock);
    event_ring.initialised.store(false);
    event_ring.pending.store(0);
    event_ring.dispatch_state = DISPATCH_IDLE;
    event_ring.callback_function = nullptr;
    event_ring.callback_frame = -1;
}

bool event_ring_push(const VmEvent& event) {
    if (!event_ring.initialised.load()) return false;
    {
        std::lock_guard<std::mutex> guard(event_ring.lock);
        int next = (event_ring.head + 1) % kEventRingSize;
        // One slot stays free so that head == tail can only mean empty: with tail 0 and head 127,
        // next wraps to 0 and the new event is dropped.
        if (next == event_ring.tail) {
            event_ring.dropped++;
            return false;
        }
        event_ring.pushed++;
        event_ring.slots[event_ring.head] = event;
        event_ring.head = next;
    }
    event_ring.pending.store(1);
    return true;
}

bool events_pending() {
    if (!event_ring.initialised.load()) return false;
    std::lock_guard<std::mutex> guard(event_ring.lock);
    return event_ring.head != event_ring.tail;
}

uint64_t event_timestamp_us() {
    // The steady clock never runs backwards, so timestamps can be subtracted, but they are not
    // wall-clock time.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}
