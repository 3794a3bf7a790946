// Timers served by one thread of ours: a min-heap of due times under one lock
// and a condition variable. A routine runs on the timer thread (or, for a
// manual queue, on the thread that calls run_due) and must only hand its work
// on (the VM's routines push an event into the event ring).
//
// Removing a timer waits until a routine of it that is running has finished,
// so its parameter may be freed as soon as remove returns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

using TimerRoutine = void (*)(void* parameter);
using TimerId = uint64_t;   // 0 is no timer

class TimerQueue {
public:
    // A threaded queue on the steady clock.
    TimerQueue();
    // A manual queue: no thread; now_ms is its clock and run_due fires what is due.
    explicit TimerQueue(uint64_t (*now_ms)());
    ~TimerQueue();
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    // First run due_ms from now, then every period_ms (0: once). 0 on failure.
    TimerId create(TimerRoutine routine, void* parameter, uint32_t due_ms, uint32_t period_ms);
    // Cancels the timer; waits for its running routine unless called from it.
    void remove(TimerId id);
    // Removes every timer and ends the thread; a later create starts it again.
    void stop();
    // Manual queues: runs every routine due by now_ms(), in due order. The count run.
    int run_due();
    int size();

    // The queue every VM timer uses.
    static TimerQueue& process();

private:
    struct Timer {
        TimerRoutine routine;
        void* parameter;
        uint32_t period_ms;
    };
    struct Due {
        uint64_t at;
        uint64_t order;  // creation order breaks ties
        TimerId id;
        bool operator>(const Due& other) const { return at != other.at ? at > other.at : order > other.order; }
    };

    uint64_t now();
    void push_due(uint64_t at, TimerId id);
    // With the lock held: runs the earliest timer due by time; false when none is.
    bool run_one(std::unique_lock<std::mutex>& lock, uint64_t time);
    void thread_main(uint64_t generation);

    uint64_t (*now_ms_)() = nullptr;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::unordered_map<TimerId, Timer> timers_;
    std::vector<Due> heap_;
    TimerId next_id_ = 1;
    uint64_t next_order_ = 0;
    TimerId running_ = 0;
    std::thread::id running_thread_;
    std::thread thread_;
    uint64_t generation_ = 0;   // a thread runs while its generation is current
};
