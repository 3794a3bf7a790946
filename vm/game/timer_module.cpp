/*
 * Gives programs one-shot and repeating callbacks out of a fixed table of entries. Starting a
 * timer checks the arguments, claims an entry and arms the queue with that entry's address; on
 * expiry the queue's thread posts only the id, and dispatch_timer_event later looks the entry up
 * by that id and calls the callback. The table has no lock, so an entry has to leave the queue
 * before its fields are cleared.
 */
#include "game/timer.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "runtime/interpreter.h"

#include <cmath>

TimerSlot timer_slots[kTimerSlots];

namespace {

TimerQueue* queue_override = nullptr;
int32_t next_id = 1;

void free_slot(TimerSlot& slot) {
    slot.id = 0;
    slot.periodic = 0;
    slot.user_data = 0;
    slot.callback = NIL_VAL;
    slot.handle = 0;
}

// On the timer thread: only the entry's id is read, and only while the entry
// is armed (removing a timer waits for this routine to finish).
void timer_queue_callback(void* parameter) {
    const TimerSlot* slot = static_cast<const TimerSlot*>(parameter);
    VmEvent event{};
    event.type = EVENT_TIMER;
    event.timestamp_us = event_timestamp_us();
    event.word1 = static_cast<uint64_t>(static_cast<uint32_t>(slot->id));
    event_ring_push(event);
}

// The entry counts as taken once its id is set, before it has a callback or a handle, so a caller
// that then fails to arm it must free it again. Ids go from 2147483647 back to 1, which keeps 0 as
// the mark of a free entry.
TimerSlot* timer_slot_alloc() {
    for (TimerSlot& slot : timer_slots) {
        if (slot.id != 0) continue;
        free_slot(slot);
        slot.id = next_id;
        next_id = next_id == 2147483647 ? 1 : next_id + 1;
        return &slot;
    }
    return nullptr;
}

// Floats are cut toward zero: 2.9 gives 2 and -0.5 gives 0. NaN, infinities and magnitudes above
// 9.0e18 are refused before the cast, which is undefined for values an int64_t cannot hold.
bool number_arg(Value v, int64_t* out) {
    if (is_int(v)) {
        *out = as_int(v);
        return true;
    }
    if (!is_float(v)) return false;
    double d = std::trunc(as_float(v));
    if (!std::isfinite(d) || d > 9.0e18 || d < -9.0e18) return false;
    *out = static_cast<int64_t>(d);
    return true;
}

bool is_callback(Value v) {
    return is_string(v) || is_obj_kind(ObjType::Closure, v) || is_obj_kind(ObjType::BoundMethod, v);
}

Value start_timer(int argc, Value* slots, bool periodic) {
    if (argc != 2 && argc != 3) return make_error(ERR_INVALID_ARG_NUMBER);
    int64_t ms = 0;
    // A negative delay would become a wait of weeks as an unsigned number.
    if (!number_arg(slots[1], &ms) || ms < 0 || ms > 0xFFFFFFFFll) return make_error(ERR_TYPE_MISMATCH);
    if (!is_callback(slots[2])) return make_error(ERR_TYPE_MISMATCH);
    int64_t user_data = 0;
    if (argc == 3 && !number_arg(slots[3], &user_data)) return make_error(ERR_TYPE_MISMATCH);
    const Value full = make_error(periodic ? ERR_OUT_OF_MEMORY : ERR_INDEX_OUT_OF_RANGE);
    TimerSlot* slot = timer_slot_alloc();
    if (!slot) return full;
    // Filled in before the queue is armed, because with a delay of 0 the timer thread may read the
    // entry before create returns.
    slot->user_data = user_data;
    slot->callback = slots[2];
    slot->periodic = periodic ? 1 : 0;
    const uint32_t due = static_cast<uint32_t>(ms);
    slot->handle = timer_queue().create(timer_queue_callback, slot, due, periodic ? due : 0);
    if (!slot->handle) {
        free_slot(*slot);
        return full;
    }
    return make_int(slot->id);
}

Value timer_after(int argc, Value* slots) { return start_timer(argc, slots, false); }
Value timer_every(int argc, Value* slots) { return start_timer(argc, slots, true); }

// Removal comes first because it waits for a running routine, which still reads the id. Free
// entries pass through unharmed, as their handle is 0; timer_reset counts on that.
void delete_slot(TimerSlot& slot) {
    if (slot.handle) timer_queue().remove(slot.handle);
    free_slot(slot);
}

Value timer_clear(int argc, Value* slots) {
    if (argc != 1) return make_error(ERR_INVALID_ARG_NUMBER);
    if (!is_int(slots[1])) return make_error(ERR_TYPE_MISMATCH);
    const int32_t id = as_int(slots[1]);
    // Free entries hold id 0, so 0 must not reach the search below. An unknown or already finished
    // id also answers true.
    if (id <= 0) return TRUE_VAL;
    for (TimerSlot& slot : timer_slots)
        if (slot.id == id) {
            delete_slot(slot);
            break;
        }
    return TRUE_VAL;
}

}  // namespace

void set_timer_queue(TimerQueue* queue) { queue_override = queue; }
TimerQueue& timer_queue() { return queue_override ? *queue_override : TimerQueue::process(); }
void set_next_timer_id(int32_t id) { next_id = id; }

bool dispatch_timer_event(const VmEvent& event) {
    const int64_t id = static_cast<int32_t>(static_cast<uint32_t>(event.word1));
    if (id <= 0) return false;
    TimerSlot* slot = nullptr;
    for (TimerSlot& s : timer_slots)
        if (s.id == id) {
            slot = &s;
            break;
        }
    // Cleared meanwhile: its late events are dropped here.
    if (!slot) return false;
    bool started = false;
    if (is_callback(slot->callback)) {
        const Value args[3] = {make_int(slot->id), make_bool(slot->periodic != 0),
                               make_int(static_cast<int32_t>(static_cast<uint32_t>(slot->user_data)))};
        started = call_callback(args, 3, slot->callback);
    }
    // A one-shot entry is released after its event even when no callback started.
    if (!slot->periodic) delete_slot(*slot);
    return started;
}

// A callback may be held by nothing but this table, so the collector has to be shown it here.
void mark_timer_roots() {
    for (const TimerSlot& slot : timer_slots)
        if (slot.id != 0) mark_value(slot.callback);
}

void timer_reset() {
    for (TimerSlot& slot : timer_slots) delete_slot(slot);
    timer_queue().stop();
}

ObjModule* register_timer_module() {
    ObjModule* module = new_module(copy_string("Timer"));
    define_native(&module->members, "after", timer_after);
    define_native(&module->members, "every", timer_every);
    define_native(&module->members, "clear", timer_clear);
    return module;
}
