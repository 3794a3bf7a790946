// The event ring under a producer thread, and dispatch into program callbacks.
#include "chunk_builder.h"

#include "core/subsystem.h"

#include <thread>

namespace {

// Kept at file level because a dispatch function receives nothing but the event. It holds a name,
// not a function, so assigning another closure to that global changes which code later events
// reach.
Value callback_name = NIL_VAL;

// Every pin has the callback named by callback_name, except pin 999.
bool dispatch_pin(const VmEvent& event) {
    // Returning false does not put the event back: it still counts as taken, and the events behind
    // it go on.
    if (event.word1 == 999) return false;
    Value args[2] = {make_int(static_cast<int32_t>(event.word1)), make_int(static_cast<int32_t>(event.word2))};
    return call_callback(args, 2, callback_name);
}

// The subsystem is registered by address and points to this table, so both are static objects that
// outlive every test. event_count has to match the number of entries.
const SubsystemEvent pin_events[] = {{EVENT_GPIO, dispatch_pin}};
const Subsystem pins{.name = "test pins", .events = pin_events, .event_count = 1};

class EventsTest : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        register_subsystem(&pins);
        callback_name = str("on_pin");
    }
    void TearDown() override {
        InterpTest::TearDown();
        clear_subsystems();
    }

    // on_pin(pin, level): spins a short loop (whose LOOP polls the ring), then
    // log[n] = pin; n = n + 1.
    static Fn callback() {
        // The two parameters take slots 1 and 2, which makes the loop counter below slot 3.
        Fn cb("on_pin", 2);
        cb.i(0);   // slot 3
        int top = cb.here();
        cb.local(3).i(3).op(O::LES);
        int out = cb.jump(O::JUMP_IF_FALSE_POP);
        // SETLOCAL8 leaves the stored value on the stack, hence the POP; without it the stack
        // would grow with each pass.
        cb.local(3).op(O::INC).op(O::SETLOCAL8, 3).op(O::POP).loop_to(top).land(out);
        // The store comes after the loop on purpose. If polling in that loop started the callback
        // for pin 1 inside the one for pin 0, the inner call would write log[0] = 1 and the order
        // check would fail.
        cb.get("log").get("n").local(1).op(O::STORE_INDEX).op(O::POP);
        cb.get("n").op(O::INC).named(O::SETGLOBAL, "n").op(O::POP).ret_nil();
        return cb;
    }

    // Spins until n reaches want (or a generous bound), so events are polled.
    static void wait_for(Fn& s, int want) {
        // The counter is slot 1 only if the script has nothing else on its stack here, so call
        // this after the globals are defined. Reaching the bound ends the script normally, and the
        // test then fails on n instead of hanging.
        s.i(0);   // slot 1: the bound
        int top = s.here();
        s.get("n").i(want).op(O::LES);
        int done = s.jump(O::JUMP_IF_FALSE_POP);
        s.local(1).op(O::INC).op(O::SETLOCAL8, 1).op(O::POP);
        s.local(1).i(1000000).op(O::LES);
        int bound = s.jump(O::JUMP_IF_FALSE_POP);
        s.loop_to(top).land(done).land(bound);
    }

    static VmEvent gpio(uint32_t pin) { return VmEvent{EVENT_GPIO, event_timestamp_us(), pin, 1}; }
};

}  // namespace

TEST_F(EventsTest, FullRingDropsTheRestAndDispatchesInOrder) {
    std::thread producer([] {
        for (uint32_t pin = 0; pin < 200; ++pin) event_ring_push(gpio(pin));
    });
    // Joining before the script starts makes the numbers exact: nothing is taken during the 200
    // pushes, so 127 events fit and 200 - 127 = 73 are dropped. The ring keeps the oldest, pins 0
    // to 126.
    producer.join();
    EXPECT_EQ(event_ring.pushed, 127u);
    EXPECT_EQ(event_ring.dropped, 73u);

    Fn cb = callback();
    Fn s;
    // The array has room for all 200 pins, so an event delivered beyond the 127th would show up in
    // log[127] rather than raise an index error.
    s.i(200).op(O::BUILD_ARRAY, 1).def("log").i(0).def("n").closure(cb).def("on_pin");
    wait_for(s, 127);
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    ASSERT_EQ(global("n"), make_int(127));
    ObjArray* log = as<ObjArray>(global("log"));
    for (int i = 0; i < 127; ++i) ASSERT_EQ(log->elements[i], make_int(i)) << "at " << i;
    EXPECT_EQ(log->elements[127], make_int(0));
    EXPECT_EQ(event_ring.taken, 127u);
    EXPECT_FALSE(events_pending());
    EXPECT_EQ(event_ring.dispatch_state, DISPATCH_IDLE);
}

TEST_F(EventsTest, UnusableEventsAreConsumedWithoutEffect) {
    event_ring_push(VmEvent{9, 0, 0, 0});   // unknown type
    event_ring_push(gpio(999));              // no interrupt record
    // Queued last, so its arrival proves that the two events before it did not block the ring.
    event_ring_push(gpio(5));
    Fn cb = callback();
    Fn s;
    s.i(4).op(O::BUILD_ARRAY, 1).def("log").i(0).def("n").closure(cb).def("on_pin");
    wait_for(s, 1);
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global("n"), make_int(1));
    EXPECT_EQ(as<ObjArray>(global("log"))->elements[0], make_int(5));
    EXPECT_FALSE(events_pending());
    EXPECT_EQ(event_ring.taken, 3u);
}

TEST_F(EventsTest, ErrorInsideACallbackResetsTheDispatchState) {
    // The callback raises; the main program's handler catches it and later
    // events are dispatched again.
    Fn bad("on_pin", 2);
    bad.get("undefined_name").op(O::RETURN);
    Fn cb = callback();
    event_ring_push(gpio(1));
    Fn s;
    s.i(4).op(O::BUILD_ARRAY, 1).def("log").i(0).def("n").closure(bad).def("on_pin");
    s.try_catch([](Fn& f) {
        // The counter lives on top of the stack, not in a slot, and DUPTOP saves it from the
        // comparison. The 1000 passes give the interpreter ample chances to poll and run the
        // failing callback inside this try.
        f.i(0);
        int top = f.here();
        f.op(O::INC).op(O::DUPTOP).i(1000).op(O::LES);
        int out = f.jump(O::JUMP_IF_FALSE_POP);
        f.loop_to(top).land(out).op(O::POP);
    });
    s.closure(cb).named(O::SETGLOBAL, "on_pin").op(O::POP);
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global_text("err"), "Undefined variable 'undefined_name'.");
    // The error leaves the callback without a normal return, so both the state and the remembered
    // function must be reset on the error path as well.
    EXPECT_EQ(event_ring.dispatch_state, DISPATCH_IDLE);
    EXPECT_EQ(event_ring.callback_function, nullptr);
}
