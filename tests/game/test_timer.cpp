// The Timer module on a manual timer queue (its clock is the fake one), and
// the real timer thread under load.
#include "../media/media_test.h"

#include "game/timer.h"
#include "runtime/interpreter.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

uint64_t fake_ms() { return media_test::fake_us / 1000; }

struct Fired {
    int32_t id;
    bool periodic;
    int32_t user_data;
};

class TimerTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        set_timer_queue(&queue_);
        timer_ = use("Timer");
    }
    void TearDown() override {
        MediaTest::TearDown();
        set_timer_queue(nullptr);
        set_next_timer_id(1);
    }
    Value timer(const char* name, std::initializer_list<Value> args) { return call(timer_, name, args); }
    void advance(uint64_t ms) {
        media_test::fake_us += ms * 1000;
        queue_.run_due();
    }
    std::vector<Fired> dispatch_all() {
        std::vector<Fired> fired;
        dispatch_events(EVENT_TIMER, 3, [&](const Value* args) {
            fired.push_back({as_int(args[0]), as_bool(args[1]), as_int(args[2])});
        });
        return fired;
    }
    int live_slots() {
        int n = 0;
        for (const TimerSlot& s : timer_slots) n += s.id != 0;
        return n;
    }

    TimerQueue queue_{fake_ms};
    ObjModule* timer_ = nullptr;
};

TEST_F(TimerTest, CallbacksComeInDueOrderWithTheirArguments) {
    Value cb = closure(3);
    const int32_t a = as_int(timer("after", {make_int(30), cb, make_int(1)}));
    const int32_t b = as_int(timer("every", {make_int(10), cb, make_float(2.9)}));
    const int32_t c = as_int(timer("after", {make_int(25), cb}));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    advance(9);
    EXPECT_TRUE(dispatch_all().empty());
    advance(21);  // now 30
    const std::vector<Fired> fired = dispatch_all();
    ASSERT_EQ(fired.size(), 5u);
    const int32_t order[] = {b, b, c, a, b};   // 10, 20, 25, 30 (made first), 30
    for (size_t i = 0; i < fired.size(); ++i) EXPECT_EQ(fired[i].id, order[i]) << i;
    EXPECT_TRUE(fired[0].periodic);
    EXPECT_EQ(fired[0].user_data, 2);
    EXPECT_FALSE(fired[2].periodic);
    EXPECT_EQ(fired[2].user_data, 0);
    EXPECT_EQ(fired[3].user_data, 1);
    // The one-shots are gone; the periodic one stays until cleared.
    EXPECT_EQ(live_slots(), 1);
    EXPECT_EQ(queue_.size(), 1);
    EXPECT_TRUE(is_true(timer("clear", {make_int(b)})));
    advance(100);
    EXPECT_TRUE(dispatch_all().empty());
    EXPECT_EQ(queue_.size(), 0);
}

TEST_F(TimerTest, DelaysAndCallbackForms) {
    Value cb = closure(3);
    // 0 ms fires at once; a float is cut toward zero (2.9 waits 2 ms).
    timer("after", {make_int(0), cb});
    timer("after", {make_float(2.9), cb});
    advance(0);
    EXPECT_EQ(dispatch_all().size(), 1u);
    advance(1);
    EXPECT_TRUE(dispatch_all().empty());
    advance(1);
    EXPECT_EQ(dispatch_all().size(), 1u);

    // every with 0 ms fires once and keeps its entry until clear.
    const int32_t zero = as_int(timer("every", {make_int(0), cb}));
    advance(0);
    advance(50);
    EXPECT_EQ(dispatch_all().size(), 1u);
    EXPECT_EQ(live_slots(), 1);
    timer("clear", {make_int(zero)});

    // A string names a global function; a callback of another arity is
    // never run, yet its one-shot entry goes.
    ObjString* name = copy_string("onTimer");
    keep(make_obj(name));
    table_set(&vm.globals, make_obj(name), cb);
    timer("after", {make_int(0), make_obj(name)});
    timer("after", {make_int(0), closure(2)});
    advance(0);
    EXPECT_EQ(dispatch_all().size(), 1u);
    EXPECT_EQ(live_slots(), 0);
}

TEST_F(TimerTest, ClearedTimersNeverRun) {
    Value cb = closure(3);
    const int32_t id = as_int(timer("after", {make_int(5), cb}));
    advance(5);  // fired: its event waits in the ring
    EXPECT_TRUE(is_true(timer("clear", {make_int(id)})));
    EXPECT_TRUE(dispatch_all().empty());
    // Unknown, zero and negative ids are fine.
    EXPECT_TRUE(is_true(timer("clear", {make_int(12345)})));
    EXPECT_TRUE(is_true(timer("clear", {make_int(0)})));
    EXPECT_TRUE(is_true(timer("clear", {make_int(-4)})));
    // An event with an id no entry holds is dropped.
    VmEvent stale{};
    stale.type = EVENT_TIMER;
    stale.word1 = 999;
    EXPECT_FALSE(dispatch_timer_event(stale));
}

TEST_F(TimerTest, MisuseReturnsErrorValues) {
    Value cb = closure(3);
    struct Case {
        const char* member;
        std::vector<Value> args;
        int error;
    };
    const std::vector<Case> cases = {
        {"after", {make_int(1)}, ERR_INVALID_ARG_NUMBER},
        {"after", {make_int(1), cb, make_int(1), make_int(1)}, ERR_INVALID_ARG_NUMBER},
        {"after", {str("1"), cb}, ERR_TYPE_MISMATCH},
        {"after", {make_int(-1), cb}, ERR_TYPE_MISMATCH},
        {"after", {make_float(-1.5), cb}, ERR_TYPE_MISMATCH},
        {"after", {make_int(-20), cb}, ERR_TYPE_MISMATCH},   // refused, not a wait of weeks
        {"after", {make_int(1), make_int(5)}, ERR_TYPE_MISMATCH},
        {"every", {make_int(1), cb, str("x")}, ERR_TYPE_MISMATCH},
        {"every", {}, ERR_INVALID_ARG_NUMBER},
        {"clear", {}, ERR_INVALID_ARG_NUMBER},
        {"clear", {make_float(1.0)}, ERR_TYPE_MISMATCH},
    };
    for (const Case& c : cases) {
        Value* slots = vm.stack_top;
        push(make_obj(timer_));
        for (Value a : c.args) push(a);
        Value native = NIL_VAL;
        table_get(&timer_->members, make_obj(copy_string(c.member)), &native);
        Value result = as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots);
        vm.stack_top = slots;
        EXPECT_TRUE(is_error(result) && as_error(result) == c.error) << c.member << " case " << (&c - cases.data());
    }
    EXPECT_EQ(live_slots(), 0);
}

TEST_F(TimerTest, ThirtyTwoEntriesAndWrappingIds) {
    Value cb = closure(3);
    set_next_timer_id(2147483646);
    EXPECT_EQ(as_int(timer("after", {make_int(100), cb})), 2147483646);
    EXPECT_EQ(as_int(timer("after", {make_int(100), cb})), 2147483647);
    EXPECT_EQ(as_int(timer("after", {make_int(100), cb})), 1);
    for (int i = 3; i < kTimerSlots; ++i) EXPECT_TRUE(is_int(timer("every", {make_int(100), cb})));
    EXPECT_EQ(live_slots(), 32);
    Value full = timer("after", {make_int(1), cb});
    EXPECT_TRUE(is_error(full) && as_error(full) == ERR_INDEX_OUT_OF_RANGE);
    full = timer("every", {make_int(1), cb});
    EXPECT_TRUE(is_error(full) && as_error(full) == ERR_OUT_OF_MEMORY);
    timer("clear", {make_int(1)});
    EXPECT_TRUE(is_int(timer("after", {make_int(1), cb})));
    // Teardown's part: every timer leaves the queue, every entry is freed.
    timer_reset();
    EXPECT_EQ(live_slots(), 0);
    EXPECT_EQ(queue_.size(), 0);
}

TEST_F(TimerTest, CallbacksOfArmedTimersStayAlive) {
    // Nothing but the timer holds the closure.
    ObjFunction* f = new_function();
    push(make_obj(f));
    f->arity = 3;
    Value cb = make_obj(new_closure(f));
    push(cb);
    timer("after", {make_int(1), cb});
    drop(2);
    collect_garbage();
    advance(1);
    const std::vector<Fired> fired = dispatch_all();
    ASSERT_EQ(fired.size(), 1u);
}

// The real timer thread: many short timers created, fired and removed while
// they run. Removing one waits for its running routine, so its record may be
// freed at once (AddressSanitizer and ThreadSanitizer watch that).
struct Probe {
    std::atomic<int> runs{0};
    int payload = 0;
};

void probe_routine(void* p) {
    auto* probe = static_cast<Probe*>(p);
    probe->payload += 1;  // only ever touched by the timer thread while armed
    probe->runs.fetch_add(1);
}

TEST(TimerQueueStress, ShortTimersCreatedAndRemovedWhileTheyRun) {
    TimerQueue queue;
    constexpr int kRounds = 40, kTimers = 50;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<Probe*> probes;
        std::vector<TimerId> ids;
        for (int i = 0; i < kTimers; ++i) {
            probes.push_back(new Probe);
            ids.push_back(queue.create(probe_routine, probes.back(), static_cast<uint32_t>(i % 3), i % 2 ? 1 : 0));
            ASSERT_NE(ids.back(), 0u);
        }
        if (round % 2) std::this_thread::yield();
        for (int i = 0; i < kTimers; ++i) {
            queue.remove(ids[i]);
            EXPECT_EQ(probes[i]->payload, probes[i]->runs.load());
            delete probes[i];
        }
    }
    EXPECT_EQ(queue.size(), 0);
    queue.stop();
    // Stopped queues start their thread again.
    Probe probe;
    TimerId id = queue.create(probe_routine, &probe, 0, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (probe.runs.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(probe.runs.load(), 1);
    queue.remove(id);
}

class TimerThreadTest : public MediaTest {};

// Through the module and the event ring, on the process's timer thread.
TEST_F(TimerThreadTest, EventsOfManyTimersReachTheRing) {
    ObjModule* timer = use("Timer");
    ObjFunction* f = new_function();
    keep(make_obj(f));
    f->arity = 2;  // never run: only the events and the freed entries count
    Value cb = keep(make_obj(new_closure(f)));
    int started = 0, freed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (freed < 300 && std::chrono::steady_clock::now() < deadline) {
        while (started - freed < kTimerSlots && started < 300) {
            Value id = call(timer, "after", {make_int(started % 3), cb});
            ASSERT_TRUE(is_int(id));
            ++started;
        }
        release();
        VmEvent event;
        bool got = false;
        {
            std::lock_guard<std::mutex> guard(event_ring.lock);
            if (event_ring.head != event_ring.tail) {
                event = event_ring.slots[event_ring.tail];
                event_ring.tail = (event_ring.tail + 1) % kEventRingSize;
                got = true;
            }
        }
        if (got) {
            EXPECT_FALSE(dispatch_timer_event(event));
            ++freed;
        } else {
            std::this_thread::yield();
        }
    }
    EXPECT_EQ(freed, 300);
    // A periodic timer left running is stopped by the teardown before the ring goes.
    EXPECT_TRUE(is_int(call(timer, "every", {make_int(1), cb})));
}

}  // namespace
