/*
 * Runs callbacks at their due times, on its own thread or inside run_due when a clock was
 * supplied. create stores the timer and pushes a heap entry; thread_main and run_due both go
 * through run_one, which pops the entry and calls the routine with lock_ released. timers_ decides
 * what is live: a heap entry whose id is no longer there is dropped when it comes up.
 */
#include "platform/timer_queue.h"

#include <algorithm>
#include <chrono>
#include <functional>

TimerQueue::TimerQueue() = default;

TimerQueue::TimerQueue(uint64_t (*now_ms)()) : now_ms_(now_ms) {}

TimerQueue::~TimerQueue() { stop(); }

TimerQueue& TimerQueue::process() {
    static TimerQueue queue;
    return queue;
}

uint64_t TimerQueue::now() {
    if (now_ms_) return now_ms_();
    auto t = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
}

void TimerQueue::push_due(uint64_t at, TimerId id) {
    heap_.push_back({at, next_order_++, id});
    // std::greater turns the library's max-heap into a min-heap, so heap_.front() is the earliest
    // entry.
    std::push_heap(heap_.begin(), heap_.end(), std::greater<Due>());
}

TimerId TimerQueue::create(TimerRoutine routine, void* parameter, uint32_t due_ms, uint32_t period_ms) {
    if (!routine) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    TimerId id = next_id_++;
    try {
        timers_.emplace(id, Timer{routine, parameter, period_ms});
        push_due(now() + due_ms, id);
        // The first create starts the thread, as does the first one after stop, which leaves
        // thread_ empty.
        if (!now_ms_ && !thread_.joinable()) {
            thread_ = std::thread(&TimerQueue::thread_main, this, generation_);
        }
    } catch (...) {
        timers_.erase(id);
        return 0;
    }
    wake_.notify_one();
    return id;
}

void TimerQueue::remove(TimerId id) {
    std::unique_lock<std::mutex> lock(lock_);
    timers_.erase(id);
    // Entries of removed timers stay in the heap until they come up; rebuild
    // when they outnumber the live ones, so cancelled long timers cost nothing.
    if (heap_.size() > 64 && heap_.size() > 4 * timers_.size()) {
        // With 10 live timers this takes more than 64 entries, with 20 more than 80. remove_if
        // breaks the heap order, so make_heap must follow.
        heap_.erase(std::remove_if(heap_.begin(), heap_.end(),
                                   [this](const Due& d) { return timers_.find(d.id) == timers_.end(); }),
                    heap_.end());
        std::make_heap(heap_.begin(), heap_.end(), std::greater<Due>());
    }
    // A routine that removes a timer would otherwise wait for itself to finish.
    if (running_thread_ == std::this_thread::get_id()) return;
    done_.wait(lock, [&] { return running_ != id; });
}

bool TimerQueue::run_one(std::unique_lock<std::mutex>& lock, uint64_t time) {
    while (!heap_.empty() && heap_.front().at <= time) {
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<Due>());
        Due due = heap_.back();
        heap_.pop_back();
        auto found = timers_.find(due.id);
        if (found == timers_.end()) continue;
        // A copy, because the entry may be erased while the routine runs unlocked. The next due
        // time counts from the planned one, so delays don't add up: due at 100 with period 10, a
        // run_due at 125 fires for 100, 110 and 120 and leaves 130.
        Timer timer = found->second;
        // A zero period fires once; the timer stays until it is removed.
        if (timer.period_ms) push_due(due.at + timer.period_ms, due.id);
        running_ = due.id;
        running_thread_ = std::this_thread::get_id();
        lock.unlock();
        timer.routine(timer.parameter);
        lock.lock();
        running_ = 0;
        running_thread_ = std::thread::id();
        done_.notify_all();
        return true;
    }
    return false;
}

int TimerQueue::run_due() {
    std::unique_lock<std::mutex> lock(lock_);
    // Read once, so a clock that moves on during the routines does not prolong this pass.
    const uint64_t time = now();
    int count = 0;
    while (run_one(lock, time)) ++count;
    return count;
}

int TimerQueue::size() {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(timers_.size());
}

void TimerQueue::thread_main(uint64_t generation) {
    std::unique_lock<std::mutex> lock(lock_);
    while (generation == generation_) {
        if (heap_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const uint64_t time = now();
        const uint64_t at = heap_.front().at;
        if (at > time) {
            // A create wakes this wait early, and the loop then looks at the front again in case
            // the new timer is due sooner.
            wake_.wait_for(lock, std::chrono::milliseconds(at - time));
            continue;
        }
        run_one(lock, time);
    }
}

void TimerQueue::stop() {
    std::thread ending;
    {
        std::lock_guard<std::mutex> guard(lock_);
        timers_.clear();
        heap_.clear();
        // Ends the old thread's loop even if a create starts a new thread before the old one has
        // noticed.
        ++generation_;
        ending = std::move(thread_);
    }
    wake_.notify_all();
    // Joined without lock_, which the ending thread needs to leave its wait. A routine that calls
    // stop is on that thread and cannot join itself, so it detaches.
    if (ending.joinable() && ending.get_id() != std::this_thread::get_id()) ending.join();
    else if (ending.joinable()) ending.detach();
}
