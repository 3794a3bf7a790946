// The debugger client: pipe link, command ring, breakpoints, stepping and the
// pause loop. One debugger per process, in plain global state.
#include "debugger/debugger.h"

#include "core/debug_hook.h"
#include "core/event_ring.h"
#include "core/object.h"
#include "core/vm.h"
#include "debugger/debugger_marks.h"
#include "debugger/debugger_variables.h"
#include "json/json_tree.h"
#include "platform/pipe.h"
#include "runtime/launch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

struct Breakpoint {
    std::string file;
    int32_t line = 0;
    uint8_t enabled = 1;
    int32_t source_index = -1;
};

struct QueuedCommand {
    uint32_t type = 0;
    std::string text;
    bool has_text = false;
};

// Per function, the position key of every code offset, whether the loop
// must call the hook there (see DebugHookView) and the marks of its code.
struct Positions {
    std::vector<uint64_t> keys;
    std::vector<uint8_t> stops;
    unsigned generation = ~0u;   // of the breakpoints the stops were made from
    bool has_breakpoint = false;
    CodeMarks marks;
};

struct DebuggerState {
    std::atomic<bool> session_active{false};
    std::atomic<int> run_state{RUN_PAUSED};
    std::atomic<int> saved_depth{0};
    kivo::PipeConnection pipe;

    std::mutex ring_lock;
    // Wakes a paused interpreter when a command is queued, and a reader that
    // holds a frame back when a command is taken off the full ring.
    std::condition_variable ring_event;
    std::condition_variable ring_space;
    QueuedCommand ring[kDebuggerRingSize];
    int head = 0, tail = 0, count = 0;

    std::mutex event_mutex;
    std::condition_variable command_event;
    bool command_signalled = false;

    std::thread reader;
    std::atomic<bool> reader_running{false};
    // Each reader runs only while the generation it was started with is the
    // current one; one that outlived its shutdown's wait is let go.
    std::atomic<unsigned> reader_generation{0};
    std::mutex reader_exit_lock;
    std::condition_variable reader_exit;
    bool reader_exited = false;
    // A reader that outlived its shutdown's wait still reads the pipe and the
    // ring: both stay as they are until the process ends.
    std::atomic<bool> reader_abandoned{false};
    std::atomic<bool> test_stall_reader{false};
    // Set while the interpreter waits for the IDE: it then executes the
    // commands itself, and the reader only queues them.
    std::atomic<bool> interpreter_waiting{false};

    std::mutex breakpoint_lock;
    std::vector<Breakpoint> breakpoints;
    std::atomic<unsigned> breakpoint_generation{0};

    DebugInfo info;
    std::atomic<bool> info_loaded{false};

    // Interpreter thread only.
    std::vector<Breakpoint> snapshot;
    unsigned snapshot_generation = ~0u;
    ObjFunction* last_stop_function = nullptr;
    int last_stop_line = 0;
    // The functions with debug information, found once per program, and
    // what their marks were last made for.
    std::vector<ObjFunction*> debugged;
    bool debugged_found = false;
    bool marks_made = false;
    unsigned marked_generation = 0;
    bool marked_stepping = false;
    // Per source, the source that breakpoints on its base name resolve to.
    std::vector<int32_t> source_by_base;
    std::unordered_map<ObjFunction*, int32_t> function_ids;
    std::unordered_map<ObjFunction*, Positions> function_positions;

    void (*test_sink)(uint8_t, const std::string&) = nullptr;
};

// Never destroyed: a reader let go at shutdown may run until the process ends.
DebuggerState& state = *new DebuggerState;
// Created once per process and never deleted: a late thread may still take them.
std::mutex dispatch_lock;
std::mutex send_lock;
char send_buffer[kDebuggerFrameMax];

void say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void raise_poll() { event_ring.pending.store(1); }

void update_arming();

// Every change of the run state or the breakpoints sends the loop to the
// hook at the next new position, where it takes the change in.
void set_run_state(int run_state) {
    {
        std::lock_guard<std::mutex> guard(state.breakpoint_lock);
        state.run_state.store(run_state);
        debug_hook_every_position.store(true);
    }
    // A function without breakpoints runs without the hook: the loop takes
    // the change in at its next poll.
    raise_poll();
    update_arming();
}

// The hook runs while the session lives and breakpoints exist, and while a
// step is under way: a step sent to a running program stops it at the next
// new line even where no breakpoint is set.
void update_arming() {
    bool armed;
    {
        std::lock_guard<std::mutex> guard(state.breakpoint_lock);
        armed = state.session_active.load() && (!state.breakpoints.empty() || state.run_state.load() != RUN_RUNNING);
    }
    if (debug_hook_armed.exchange(armed) != armed) raise_poll();
}

void end_session(const char* message) {
    if (message) say(message);
    state.session_active.store(false);
    update_arming();
}

void signal_command() {
    {
        std::lock_guard<std::mutex> guard(state.event_mutex);
        state.command_signalled = true;
    }
    state.command_event.notify_one();
}

bool send_locked(uint8_t type, const std::string& text) {
    std::lock_guard<std::mutex> guard(send_lock);
    if (state.test_sink) {
        // The sink stands for the pipe: what the pipe refuses, it never sees.
        if (text.size() + 5 > kDebuggerFrameMax) {
            say("VM: Error: data too large for the buffer\n");
            return false;
        }
        state.test_sink(type, text);
        return true;
    }
    return debugger_send(type, text.c_str());
}


int32_t find_source(const std::string& file) {
    if (!state.info_loaded.load()) return -1;
    const std::string base = debug_base_name(file);
    for (size_t k = 0; k < state.info.sources.size(); ++k)
        if (debug_base_name(state.info.sources[k]) == base) return static_cast<int32_t>(k);
    return -1;
}

bool debugger_add_breakpoint(const char* text) {
    if (!state.session_active.load() || !text) return false;
    char file[kBreakpointFileMax];
    int line = 0;
    if (!debugger_extract_file(text, file, sizeof file)) return false;
    if (!debugger_extract_line(text, &line) || file[0] == '\0' || line <= 0) return false;
    const int32_t source = find_source(file);
    {
        std::lock_guard<std::mutex> guard(state.breakpoint_lock);
        bool found = false;
        for (Breakpoint& b : state.breakpoints)
            if (b.file == file && b.line == line) {
                b.enabled = 1;
                b.source_index = source;
                found = true;
                break;
            }
        if (!found) state.breakpoints.push_back(Breakpoint{file, line, 1, source});
        state.breakpoint_generation.fetch_add(1);
        debug_hook_every_position.store(true);
    }
    raise_poll();
    update_arming();
    return true;
}

void debugger_remove_breakpoint(const char* text) {
    if (!text || !state.session_active.load()) return;
    char file[kBreakpointFileMax];
    int line = 0;
    if (!debugger_extract_file(text, file, sizeof file)) return;
    if (!debugger_extract_line(text, &line) || file[0] == '\0' || line <= 0) return;
    {
        std::lock_guard<std::mutex> guard(state.breakpoint_lock);
        for (size_t i = 0; i < state.breakpoints.size(); ++i)
            if (state.breakpoints[i].file == file && state.breakpoints[i].line == line) {
                state.breakpoints.erase(state.breakpoints.begin() + static_cast<long>(i));
                state.breakpoint_generation.fetch_add(1);
                debug_hook_every_position.store(true);
                break;
            }
    }
    raise_poll();
    update_arming();
}

void debugger_dispatch(uint32_t type, const char* text, int length, bool on_interpreter) {
    switch (type) {
    case CMD_ADD_BREAKPOINT:
        if (text) debugger_add_breakpoint(text);
        break;
    case CMD_REMOVE_BREAKPOINT: debugger_remove_breakpoint(text); break;
    case CMD_CONTINUE: set_run_state(RUN_RUNNING); break;
    case CMD_STEP_OVER:
        state.saved_depth.store(vm.frame_count);
        set_run_state(RUN_STEP_OVER);
        break;
    case CMD_STEP_INTO: set_run_state(RUN_STEP_INTO); break;
    case CMD_STEP_OUT:
        state.saved_depth.store(vm.frame_count);
        set_run_state(RUN_STEP_OUT);
        break;
    case CMD_GET_VARIABLE:
    case CMD_GET_VARIABLE_PAGE: {
        std::string reply;
        if (!on_interpreter)
            reply = debugger_running_reply(text, length);
        else if (type == CMD_GET_VARIABLE)
            reply = debugger_get_variable(text, length);
        else if (text && length > 0)
            reply = debugger_get_variable_page(text, length);
        else
            reply = "{\"error\":{\"value\":\"missing page request parameters for path pagination\",\"type\":\"error\"}}";
        if (reply.empty() && type == CMD_GET_VARIABLE) {
            say("VM: Critical memory error while processing CMD_GET_VARIABLE with path.\n");
            reply = "{\"error\":{\"value\":\"internal memory error processing get_variable_path\",\"type\":\"error\"}}";
        } else if (reply.empty()) {
            reply = "{\"error\":{\"value\":\"internal processing error for get_variable_page_path\",\"type\":\"error\"}}";
        }
        send_locked(static_cast<uint8_t>(type), reply);
        break;
    }
    case CMD_END_DEBUGGING: end_session(nullptr); break;
    default: break;
    }
}

bool process_command(bool by_interpreter);

// While the session lives no command is lost: with the ring full the frame
// waits for room (the socket holds the following ones back). The reader then
// executes queued commands itself while the program runs, and otherwise waits
// for the paused interpreter to take them. After command 9, or once the
// reader is stopped, a command that finds the ring full is discarded.
bool enqueue_command(uint32_t type, const char* text, size_t length) {
    {
        std::unique_lock<std::mutex> guard(state.ring_lock);
        while (state.count == kDebuggerRingSize) {
            if (!state.session_active.load() || !state.reader_running.load()) return false;
            guard.unlock();
            if (!process_command(false)) {
                guard.lock();
                state.ring_space.wait_for(guard, std::chrono::milliseconds(10),
                                          [] { return state.count < kDebuggerRingSize; });
            } else {
                guard.lock();
            }
        }
        QueuedCommand& entry = state.ring[state.tail];
        entry.type = type;
        entry.has_text = text && length > 0;
        entry.text.assign(entry.has_text ? text : "", entry.has_text ? length : 0);
        state.tail = (state.tail + 1) % kDebuggerRingSize;
        state.count++;
    }
    state.ring_event.notify_all();
    signal_command();
    return true;
}

void receive_frame(const uint8_t* data, size_t n) {
    // A message over the frame limit is never acted on, not even in part.
    if (n < 5 || n > kDebuggerFrameMax) return;
    const uint32_t length = static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
                            static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24;
    if (length > n - 5) return;
    enqueue_command(data[0], reinterpret_cast<const char*>(data + 5), length);
}

// by_interpreter: the interpreter's own wait; otherwise the reader, which
// leaves the ring to a waiting interpreter.
bool process_command(bool by_interpreter) {
    std::lock_guard<std::mutex> dispatch(dispatch_lock);
    if (!state.session_active.load()) return false;
    if (!by_interpreter && state.interpreter_waiting.load()) return false;
    QueuedCommand entry;
    {
        std::lock_guard<std::mutex> guard(state.ring_lock);
        if (state.count == 0) return false;
        entry = std::move(state.ring[state.head]);
        state.ring[state.head] = QueuedCommand{};
        state.head = (state.head + 1) % kDebuggerRingSize;
        state.count--;
    }
    state.ring_space.notify_all();
    debugger_dispatch(entry.type, entry.has_text ? entry.text.c_str() : nullptr,
                      static_cast<int>(entry.text.size()), by_interpreter);
    return true;
}

void reader_thread(unsigned generation) {
    std::string message;
    bool peer_there = true;
    auto running = [generation] {
        return state.reader_running.load() && state.reader_generation.load() == generation;
    };
    while (running()) {
        {
            std::unique_lock<std::mutex> lock(state.event_mutex);
            if (!peer_there)
                state.command_event.wait_for(lock, std::chrono::milliseconds(100),
                                             [] { return state.command_signalled; });
            state.command_signalled = false;
        }
        while (running() && process_command(false)) {
        }
        if (!peer_there || !running()) continue;
        kivo::PipeResult r = state.pipe.receive(message, 100);
        if (r.ok()) {
            receive_frame(reinterpret_cast<const uint8_t*>(message.data()), message.size());
        } else if (r.status == kivo::PipeStatus::Closed) {
            peer_there = false;
            if (state.session_active.load() && running())
                end_session("VM: The IDE closed the debugger pipe; debugging ended, the program runs on.\n");
        } else if (r.status != kivo::PipeStatus::Timeout && r.status != kivo::PipeStatus::TooLarge) {
            std::printf("VM: Error starting asynchronous read (%d)\n", r.code);
            std::fflush(stdout);
            peer_there = false;
            end_session("VM: The debugger pipe failed; debugging ended, the program runs on.\n");
        }
    }
    while (state.test_stall_reader.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (state.reader_generation.load() != generation) {
        // Let go at shutdown: from here nothing reads the pipe or the ring.
        state.reader_abandoned.store(false);
        return;
    }
    std::lock_guard<std::mutex> guard(state.reader_exit_lock);
    state.reader_exited = true;
    state.reader_exit.notify_all();
}

constexpr auto kReaderStopWait = std::chrono::milliseconds(2000);

void stop_reader() {
    if (!state.reader.joinable()) return;
    state.reader_running.store(false);
    signal_command();
    state.ring_space.notify_all();
    state.pipe.shutdown();
    std::unique_lock<std::mutex> lock(state.reader_exit_lock);
    if (!state.reader_exit.wait_for(lock, kReaderStopWait, [] { return state.reader_exited; })) {
        lock.unlock();
        say("VM: Warning: Could not wait for the thread to finish\n");
        state.reader_abandoned.store(true);
        state.reader_generation.fetch_add(1);
        state.reader.detach();
        return;
    }
    lock.unlock();
    state.reader.join();
}

void wait_paused() {
    {
        std::lock_guard<std::mutex> dispatch(dispatch_lock);
        state.interpreter_waiting.store(true);
    }
    // A queued command is taken at once; the time-out only looks at the
    // session and run state again.
    while (state.session_active.load() && state.run_state.load() == RUN_PAUSED) {
        if (process_command(true)) continue;
        std::unique_lock<std::mutex> lock(state.ring_lock);
        state.ring_event.wait_for(lock, std::chrono::milliseconds(10), [] { return state.count > 0; });
    }
    std::lock_guard<std::mutex> dispatch(dispatch_lock);
    state.interpreter_waiting.store(false);
}

bool same_lines(const ObjFunction* f, const std::vector<LineEntry>& table) {
    const Chunk& chunk = f->chunk;
    if (chunk.line_count == 0 || table.size() != static_cast<size_t>(chunk.count)) return false;
    size_t at = 0;
    for (uint16_t r = 0; r < chunk.line_count; ++r)
        for (uint16_t k = 0; k < chunk.lines[r].count; ++k, ++at)
            if (at >= table.size() || table[at].line != chunk.lines[r].line) return false;
    return at == table.size();
}

bool same_code_lines(const ObjFunction* a, const ObjFunction* b) {
    if (a->chunk.count != b->chunk.count || a->chunk.line_count != b->chunk.line_count) return false;
    for (uint16_t r = 0; r < a->chunk.line_count; ++r)
        if (a->chunk.lines[r].line != b->chunk.lines[r].line || a->chunk.lines[r].count != b->chunk.lines[r].count)
            return false;
    return true;
}

std::string function_name(const ObjFunction* f) {
    return f->name ? std::string(f->name->chars(), f->name->length) : std::string("<main>");
}

// Where f stands among the program's functions of its name and lines, in
// the order the loader made them (the program file's order, which is the
// debug file's too).
size_t rank_among_twins(const ObjFunction* f) {
    std::vector<const ObjFunction*> order;
    for (Obj* list : {vm.permanent, vm.objects})
        for (Obj* o = list; o; o = o->next)
            if (o->type == ObjType::Function) order.push_back(static_cast<const ObjFunction*>(o));
    // Each list holds its newest object first.
    size_t rank = 0;
    bool seen = false;
    const std::string name = function_name(f);
    for (auto it = order.rbegin(); it != order.rend() && !seen; ++it) {
        if (*it == f) seen = true;
        else if (function_name(*it) == name && same_code_lines(*it, f)) ++rank;
    }
    return rank;
}

// A function's own record: one of its name whose line table is the
// function's, byte for byte; among records that fit equally (a class's
// init in two files laid out alike), the one at the function's place in the
// program. A name alone is shared by every class's constructor.
int32_t function_id(ObjFunction* f) {
    auto cached = state.function_ids.find(f);
    if (cached != state.function_ids.end()) return cached->second;
    const std::string name = function_name(f);
    std::vector<int32_t> exact;
    int32_t first_fit = -1;
    for (const FunctionDebug& record : state.info.functions) {
        if (record.name != name) continue;
        // A record that maps past the function's code is not this function's.
        if (record.line_table.size() > static_cast<size_t>(f->chunk.count)) continue;
        if (first_fit < 0) first_fit = record.id;
        if (same_lines(f, record.line_table)) exact.push_back(record.id);
    }
    int32_t id = -1;
    if (exact.size() == 1) {
        id = exact[0];
    } else if (exact.size() > 1) {
        const size_t rank = rank_among_twins(f);
        id = exact[rank < exact.size() ? rank : exact.size() - 1];
    } else if (f->chunk.line_count == 0) {
        // Without line runs in the program, the first record that fits is the best there is.
        id = first_fit;
    }
    state.function_ids[f] = id;
    return id;
}

// Takes in what the reader changed: the breakpoints (copied, their sources
// resolved) and whether every new position must come here.
void refresh_snapshot() {
    std::lock_guard<std::mutex> guard(state.breakpoint_lock);
    const unsigned generation = state.breakpoint_generation.load();
    if (generation != state.snapshot_generation) {
        state.snapshot = state.breakpoints;
        state.snapshot_generation = generation;
        for (Breakpoint& b : state.snapshot)
            if (b.source_index == -1) {
                const int32_t found = find_source(b.file);
                b.source_index = found >= 0 ? found : -2;
            }
    }
    const int run = state.run_state.load();
    debug_hook_every_position.store(run != RUN_RUNNING);
}

// source: the position's source as breakpoints resolve it (by base name).
// The interpreter takes the commands over before the IDE hears of a stop, so
// that a variable request sent on the event is answered paused.
void announce_stop(uint8_t type, const std::string& text) {
    {
        std::lock_guard<std::mutex> dispatch(dispatch_lock);
        state.interpreter_waiting.store(true);
    }
    send_locked(type, text);
}

// After a stop that was not waited out (the session ended), the reader
// executes the commands again.
void release_commands() {
    std::lock_guard<std::mutex> dispatch(dispatch_lock);
    state.interpreter_waiting.store(false);
}

bool check_breakpoint(ObjFunction* f, int line, const char* file, int32_t source) {
    if (!state.session_active.load() || !state.info_loaded.load() || source < 0) return false;
    for (Breakpoint& b : state.snapshot) {
        if (b.enabled && b.source_index == source && b.line == line) {
            set_run_state(RUN_PAUSED);
            state.last_stop_function = f;
            state.last_stop_line = line;
            announce_stop(EVT_BREAKPOINT_HIT, debugger_position_json(file, line));
            return true;
        }
    }
    return false;
}

constexpr uint64_t kNoPosition = kDebugNoPosition;
uint64_t position_key(int line, uint16_t file_index) {
    return static_cast<uint64_t>(static_cast<uint32_t>(line)) << 16 | file_index;
}

// What the hook needs of a function, found once: calls and returns switch
// functions all the time, and maps are too slow for that.
struct FunctionSlot {
    ObjFunction* function = nullptr;
    int32_t id = -1;
    Positions* positions = nullptr;
};
FunctionSlot function_slots[512];

void unmark_all() {
    for (auto& [f, positions] : state.function_positions) unmark_code(f, positions.marks);
    debug_hook_view.code = nullptr;
    debug_hook_view.length = 0;
    state.marks_made = false;
}

void forget_functions() {
    unmark_all();
    for (FunctionSlot& slot : function_slots) slot = FunctionSlot{};
    state.function_ids.clear();
    state.function_positions.clear();
    state.debugged.clear();
    state.debugged_found = false;
    const uint64_t last = debug_hook_view.last_key;
    debug_hook_view = DebugHookView{};
    debug_hook_view.last_key = last;
}

const FunctionSlot& function_slot(ObjFunction* f) {
    FunctionSlot& slot = function_slots[(reinterpret_cast<uintptr_t>(f) >> 4) & 511];
    if (slot.function == f) return slot;
    slot = FunctionSlot{f, function_id(f), nullptr};
    auto index = state.info.function_index.find(slot.id);
    if (slot.id >= 0 && index != state.info.function_index.end()) {
        Positions& positions = state.function_positions[f];
        if (positions.keys.empty()) {
            const std::vector<LineEntry>& table = state.info.functions[index->second].line_table;
            positions.keys.assign(static_cast<size_t>(f->chunk.count), kNoPosition);
            // Code filed under line 0 (a scope close, the implicit return) has
            // no statement of its own: it continues the position before it.
            for (size_t i = 0; i < table.size() && i < positions.keys.size(); ++i)
                if (table[i].line > 0) positions.keys[i] = position_key(table[i].line, table[i].file_index);
        }
        slot.positions = &positions;
    }
    return slot;
}

// Marks the offsets whose position holds a breakpoint of the snapshot.
void mark_stops(Positions& positions) {
    if (positions.generation == state.snapshot_generation) return;
    positions.generation = state.snapshot_generation;
    positions.stops.assign(positions.keys.size(), 0);
    positions.has_breakpoint = false;
    for (size_t i = 0; i < positions.keys.size(); ++i) {
        const uint64_t key = positions.keys[i];
        if (key == kNoPosition) continue;
        const size_t file_index = key & 0xFFFF;
        const int32_t source = file_index < state.source_by_base.size() ? state.source_by_base[file_index] : -1;
        for (const Breakpoint& b : state.snapshot)
            if (b.enabled && source >= 0 && b.source_index == source && b.line == static_cast<int>(key >> 16))
                positions.stops[i] = 1, positions.has_breakpoint = true;
    }
}

// Marks the code that can stop: a function with a breakpoint, and while a
// step is under way every function with debug information.
void update_marks() {
    const bool stepping = state.run_state.load() != RUN_RUNNING;
    if (state.marks_made && state.marked_generation == state.snapshot_generation && state.marked_stepping == stepping)
        return;
    if (!state.debugged_found) {
        for (Obj* list : {vm.permanent, vm.objects})
            for (Obj* o = list; o; o = o->next)
                if (o->type == ObjType::Function) {
                    auto* f = static_cast<ObjFunction*>(o);
                    if (function_slot(f).positions) state.debugged.push_back(f);
                }
        state.debugged_found = true;
    }
    for (ObjFunction* f : state.debugged) {
        Positions* positions = function_slot(f).positions;
        if (!positions) continue;
        mark_stops(*positions);
        if (stepping) mark_code(f, positions->keys, nullptr, positions->marks);
        else if (positions->has_breakpoint) mark_code(f, positions->keys, &positions->stops, positions->marks);
        else unmark_code(f, positions->marks);
    }
    // The stops may have moved: the view is set again below.
    debug_hook_view.code = nullptr;
    debug_hook_view.length = 0;
    state.marks_made = true;
    state.marked_generation = state.snapshot_generation;
    state.marked_stepping = stepping;
}

void hook(CallFrame* frame) {
    if (!state.session_active.load(std::memory_order_relaxed) || !state.info_loaded.load(std::memory_order_relaxed) ||
        !debug_hook_armed.load(std::memory_order_relaxed)) {
        if (state.marks_made) unmark_all();
        return;
    }
    if (debug_hook_every_position.load() || state.breakpoint_generation.load() != state.snapshot_generation)
        refresh_snapshot();
    update_marks();
    ObjFunction* f = frame->closure->function;
    if (f->debug_stamp != kDebugMarked) return;
    Positions* positions = function_slot(f).positions;
    if (debug_hook_view.code != f->chunk.code || !debug_hook_view.length) {
        debug_hook_view.code = f->chunk.code;
        debug_hook_view.length = static_cast<uint32_t>(positions->keys.size());
        debug_hook_view.keys = positions->keys.data();
        debug_hook_view.stops = positions->stops.data();
        debug_hook_view.opcodes = positions->marks.opcodes.data();
    }
    const int64_t offset = frame->ip - f->chunk.code;
    if (offset < 0 || static_cast<size_t>(offset) >= positions->keys.size()) return;
    const size_t at = static_cast<size_t>(offset);
    const uint64_t key = positions->keys[at];
    if (key == kNoPosition || key == debug_hook_view.last_key) return;
    const int32_t depth = vm.frame_count;
    // Coming back into a line from a call it made continues that line.
    const bool continued = depth < debug_hook_view.last_depth && at > 0 && positions->keys[at - 1] == key;
    debug_hook_view.last_key = key;
    debug_hook_view.last_depth = depth;
    if (!positions->stops[at] && !debug_hook_every_position.load()) return;

    const int line = static_cast<int>(key >> 16);
    const size_t file_index = key & 0xFFFF;
    const char* file = file_index < state.info.sources.size() ? state.info.sources[file_index].c_str()
                                                              : "<archivo desconocido>";
    const int32_t source = file_index < state.source_by_base.size() ? state.source_by_base[file_index] : -1;
    const bool hit = !continued && check_breakpoint(f, line, file, source);
    if (state.session_active.load() && state.run_state.load() == RUN_PAUSED) debugger_wait_continue();
    if (!hit) {
        const int run = state.run_state.load();
        const int saved = state.saved_depth.load();
        const bool stop = run == RUN_STEP_INTO || (run == RUN_STEP_OVER && vm.frame_count <= saved) ||
                          (run == RUN_STEP_OUT && vm.frame_count < saved);
        if (stop && !(f == state.last_stop_function && line == state.last_stop_line) &&
            state.session_active.load()) {
            set_run_state(RUN_PAUSED);
            state.last_stop_function = f;
            state.last_stop_line = line;
            announce_stop(EVT_STEP_STOPPED, debugger_position_json(file, line));
        }
    }
    if (state.session_active.load() && state.run_state.load() == RUN_PAUSED) debugger_wait_continue();
    if (state.interpreter_waiting.load()) release_commands();
}

bool source_location(ObjFunction* function, int32_t offset, int* line, const char** file) {
    if (!state.session_active.load() || !state.info_loaded.load() || offset < 0) return false;
    const int32_t id = function_id(function);
    return id >= 0 && state.info.lookup_location(id, static_cast<uint32_t>(offset), line, file);
}

void shutdown_at_exit() { debugger_shutdown(); }

void reset_state() {
    state.session_active.store(true);
    state.run_state.store(RUN_PAUSED);
    state.saved_depth.store(0);
    // The session starts paused: until the first wait drains the ring,
    // commands wait for the interpreter thread.
    state.interpreter_waiting.store(true);
    {
        std::lock_guard<std::mutex> guard(state.breakpoint_lock);
        state.breakpoints.clear();
        state.breakpoint_generation.fetch_add(1);
        debug_hook_every_position.store(true);
    }
    {
        std::lock_guard<std::mutex> guard(state.ring_lock);
        for (QueuedCommand& entry : state.ring) entry = QueuedCommand{};
        state.head = state.tail = state.count = 0;
    }
    state.info.clear();
    state.info_loaded.store(false);
    state.snapshot.clear();
    state.snapshot_generation = ~0u;
    state.last_stop_function = nullptr;
    state.last_stop_line = 0;
    state.source_by_base.clear();
    forget_functions();
    debug_hook_view = DebugHookView{};
    debug_hook = hook;
}

uint32_t program_compile_time(const char* path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    unsigned char raw[12] = {};
    *ok = static_cast<bool>(in.read(reinterpret_cast<char*>(raw), sizeof raw));
    return static_cast<uint32_t>(raw[8]) | static_cast<uint32_t>(raw[9]) << 8 |
           static_cast<uint32_t>(raw[10]) << 16 | static_cast<uint32_t>(raw[11]) << 24;
}

}  // namespace

std::string debugger_pipe_name() {
    const char* name = std::getenv("KIVO_DEBUG_PIPE");
    return name && *name ? name : "\\\\.\\pipe\\KIVODebugger";
}

bool debugger_session_active() { return state.session_active.load(); }
int32_t debugger_function_id(ObjFunction* f) {
    return state.info_loaded.load() && f ? function_id(f) : -1;
}
int debugger_run_state() { return state.run_state.load(); }
DebugInfo& debug_info() { return state.info; }

size_t debugger_breakpoint_count() {
    std::lock_guard<std::mutex> guard(state.breakpoint_lock);
    return state.breakpoints.size();
}

std::string debugger_position_json(const char* file, int line) {
    std::string out = "{\"file\":\"";
    char escaped[6];
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(file ? file : ""); *p; ++p)
        out.append(escaped, json_tree_escape_byte(*p, escaped));
    out += "\",\"line\":" + std::to_string(line) + "}";
    return out;
}

bool debugger_extract_file(const char* text, char* buffer, size_t size) {
    if (!text || !buffer || size == 0) return false;
    const char* key = std::strstr(text, "\"file\"");
    if (!key) return false;
    const char* colon = std::strchr(key + 6, ':');
    if (!colon) return false;
    const char* p = colon + 1;
    // Spaces, then the opening quote alone: skipping every quote would take
    // an empty value's closing quote for the opening one.
    while (*p == ' ') ++p;
    if (*p == '"') ++p;
    const char* end = std::strchr(p, '"');
    if (!end) return false;
    const size_t length = static_cast<size_t>(end - p);
    if (length >= size) return false;
    std::memcpy(buffer, p, length);
    buffer[length] = '\0';
    return true;
}

bool debugger_extract_line(const char* text, int* line) {
    if (!text || !line) return false;
    const char* key = std::strstr(text, "\"line\"");
    if (!key) return false;
    const char* colon = std::strchr(key + 6, ':');
    if (!colon) return false;
    const char* p = colon + 1;
    while (*p == ' ') ++p;
    // Out-of-range numbers saturate rather than overflow.
    long value = std::strtol(p, nullptr, 10);
    if (value > 2147483647L) value = 2147483647L;
    if (value < -2147483647L - 1) value = -2147483647L - 1;
    if (value == 0 && *p != '0') return false;
    *line = static_cast<int>(value);
    return true;
}

bool debugger_send(uint8_t type, const char* text) {
    if (!state.session_active.load() || !state.pipe.is_open()) return false;
    const size_t length = text ? std::strlen(text) : 0;
    if (length + 5 > kDebuggerFrameMax) {
        say("VM: Error: data too large for the buffer\n");
        return false;
    }
    send_buffer[0] = static_cast<char>(type);
    for (int i = 0; i < 4; ++i) send_buffer[1 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    if (length) std::memcpy(send_buffer + 5, text, length);
    // A message goes into the socket whole or not at all, so a send that timed
    // out left nothing that still reads the buffer.
    kivo::PipeResult r = state.pipe.send(std::string_view(send_buffer, length + 5), 1000);
    if (!r.ok() && r.status != kivo::PipeStatus::Timeout && r.status != kivo::PipeStatus::Closed) {
        std::printf("VM: Error starting asynchronous write (%d)\n", r.code);
        std::fflush(stdout);
    }
    return r.ok();
}

bool debugger_process_command() { return process_command(false); }

void debugger_wait_continue() {
    say("VM: Waiting for continue command from IDE...\n");
    wait_paused();
}

bool debugger_init() {
    debugger_shutdown();
    reset_state();
    const std::string name = debugger_pipe_name();
    std::printf("VM: Connecting as CLIENT to pipe: %s\n", name.c_str());
    std::fflush(stdout);
    kivo::PipeResult r = kivo::PipeConnection::connect(name, kivo::PipeMode::Message, state.pipe);
    if (!r.ok()) {
        std::printf("VM: Error connecting to pipe as client (%d)\n", r.code);
        if (!r.text.empty()) std::printf("VM: %s\n", r.text.c_str());
        std::fflush(stdout);
        state.session_active.store(false);
        return false;
    }
    say("VM: Successfully connected to the IDE\n");
    state.reader_running.store(true);
    {
        std::lock_guard<std::mutex> guard(state.reader_exit_lock);
        state.reader_exited = false;
    }
    try {
        state.reader = std::thread(reader_thread, state.reader_generation.load());
    } catch (...) {
        state.reader_running.store(false);
        say("VM: Error creating processing thread\n");
        debugger_shutdown();
        return false;
    }
    std::lock_guard<std::mutex> guard(send_lock);
    say(debugger_send(EVT_READY, "{\"status\":\"ready\"}") ? "VM: Evento READY enviado al IDE\n"
                                                           : "VM: Error al enviar evento READY\n");
    return true;
}

void debugger_shutdown() {
    // The reader goes first, also after command 9 ended the session: it
    // executes commands, and a thread left joinable ends the process.
    stop_reader();
    if (state.reader_abandoned.load()) {
        // The reader that outlived the wait keeps its pipe and ring.
        state.session_active.store(false);
        update_arming();
        return;
    }
    if (state.session_active.load() || state.pipe.is_open()) {
        {
            std::lock_guard<std::mutex> guard(state.ring_lock);
            for (QueuedCommand& entry : state.ring) entry = QueuedCommand{};
            state.head = state.tail = state.count = 0;
        }
        state.pipe.close();
        {
            std::lock_guard<std::mutex> guard(state.breakpoint_lock);
            state.breakpoints.clear();
            state.breakpoint_generation.fetch_add(1);
            debug_hook_every_position.store(true);
        }
        state.info.clear();
        state.info_loaded.store(false);
        forget_functions();
    }
    state.session_active.store(false);
    update_arming();
}

bool load_debug_info(const char* program_path) {
    if (!state.session_active.load() || !program_path) return false;
    if (state.info_loaded.load()) {
        state.info.clear();
        state.info_loaded.store(false);
    }
    std::string name = program_path;
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    name += ".kxd";
    std::printf("VM: Attempting to load JSON debug file: %s\n", name.c_str());
    std::fflush(stdout);
    if (!DebugLoader(name, state.info)) {
        say("VM: Failed to load JSON debug file\n");
        say("VM: Debugging goes on without debug information: the program will not pause.\n");
        return false;
    }
    state.info.function_ids_by_name.clear();
    for (const FunctionDebug& record : state.info.functions) state.info.function_ids_by_name[record.name] = record.id;
    forget_functions();
    state.source_by_base.assign(state.info.sources.size(), -1);
    for (size_t k = 0; k < state.info.sources.size(); ++k) {
        auto found = state.info.sources_by_base_name.find(debug_base_name(state.info.sources[k]));
        if (found != state.info.sources_by_base_name.end()) state.source_by_base[k] = found->second;
    }
    state.info_loaded.store(true);
    say("VM: JSON debug file loaded successfully\n");
    // Both stamps come from one compilation, which takes seconds at most.
    bool readable = false;
    const uint32_t compiled = program_compile_time(program_path, &readable);
    const int64_t gap = static_cast<int64_t>(compiled) - static_cast<uint32_t>(state.info.timestamp);
    if (readable && (gap < 0 || gap > 60))
        say("VM: Warning: the debug file is stale: its time stamp differs from the program's. "
            "Recompile the program; functions whose code changed are not debugged.\n");
    return true;
}

void debugger_before_launch() {
    if (!state.session_active.load()) return;
    if (state.run_state.load() == RUN_PAUSED) debugger_wait_continue();
}

void debugger_after_launch(int result) {
    if (result != LAUNCH_LOAD_FAILED && state.session_active.load()) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        send_locked(EVT_PROGRAM_ENDED,
                    result == LAUNCH_RUNTIME_ERROR ? "{\"reason\":\"error\"}" : "{\"reason\":\"normal\"}");
    }
    // Before free_vm: no command may run once the VM is gone.
    debugger_shutdown();
}

void debugger_test_begin(void (*sink)(uint8_t type, const std::string& text)) {
    debugger_shutdown();
    reset_state();
    state.test_sink = sink;
}

void debugger_test_frame(const uint8_t* data, size_t n) {
    receive_frame(data, n);
    while (process_command(true)) {
    }
}

void debugger_test_stall_reader(bool stall) { state.test_stall_reader.store(stall); }

void debugger_test_end() {
    debugger_shutdown();
    state.test_sink = nullptr;
}

const Subsystem& debugger_subsystem() {
    static const Subsystem subsystem = [] {
        Subsystem s;
        s.name = "debugger";
        s.stop = stop_reader;
        s.shutdown = shutdown_at_exit;
        s.source_location = source_location;
        return s;
    }();
    return subsystem;
}
