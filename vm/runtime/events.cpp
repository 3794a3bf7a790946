// Taking events from the ring on the interpreter's thread and starting the
// program's callbacks for them, one event per poll.
#include "runtime/interpreter.h"

#include "core/debug_services.h"
#include "core/media_services.h"

bool (*gpio_callback_lookup)(int pin, Value* callback) = interrupt_callback_for_pin;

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

static bool dispatch_gpio_event(int tail) {
    VmEvent event;
    {
        std::lock_guard<std::mutex> guard(event_ring.lock);
        if (event_ring.head == event_ring.tail || event_ring.tail != tail ||
            event_ring.slots[tail].type != EVENT_GPIO)
            return false;
    }
    if (!take_tail(tail, &event)) return false;
    Value callback;
    if (!gpio_callback_lookup(static_cast<int>(event.word1), &callback)) return false;
    bool callable = is_string(callback) || is_obj_kind(ObjType::Closure, callback) ||
                    is_obj_kind(ObjType::BoundMethod, callback);
    if (!callable) return false;
    Value args[2] = {make_int(static_cast<int32_t>(event.word1)), make_int(static_cast<int32_t>(event.word2))};
    return call_callback(args, 2, callback);
}

void dispatch_events() {
    if (!events_pending()) {
        event_ring.dispatch_state = DISPATCH_IDLE;
        return;
    }
    int tail = 0;
    uint32_t type = tail_type(&tail);
    bool started = false;
    switch (type) {
    case EVENT_MQTT: started = dispatch_mqtt_event(); break;
    case EVENT_TIMER: started = dispatch_timer_event(); break;
    case EVENT_COLLISION: started = dispatch_collision_event(); break;
    case EVENT_GPIO: started = dispatch_gpio_event(tail); break;
    default: take_tail(tail, nullptr); break;
    }
    // A handler that left its event in place (none is built for its type)
    // would have the ring polled for it forever: drop it.
    if (!started && type != 0) take_tail(tail, nullptr);
    if (started) {
        event_ring.dispatch_state = DISPATCH_CALLBACK;
        return;
    }
    event_ring.callback_function = nullptr;
    event_ring.callback_frame = -1;
    event_ring.dispatch_state = DISPATCH_IDLE;
}
