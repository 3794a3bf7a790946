/*
 * Lets an outside driver stop the frame loop at chosen frames and log how long each frame's work
 * takes. The first call of any entry point reads the environment into one Seams record, which all
 * of them share. frame_gate_pass counts updates and blocks at a listed one until standard input
 * has a line; the log pair measures from a resume to the next work call.
 */
#include "media/frame_seams.h"

#include <SDL2/SDL.h>
#include <poll.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

struct Seams {
    std::vector<uint64_t> gates;   // ascending
    uint64_t frames = 0;
    // Index of the first gate not yet reached; gates before it are never looked at again.
    size_t next_gate = 0;
    bool input_open = true;
    FILE* log = nullptr;
    // Zero until the first resume, which keeps the first frame from being logged without a start.
    uint64_t resumed_us = 0;
};

Seams& seams() {
    static Seams s = [] {
        Seams r;
        if (const char* v = std::getenv("KIVO_FRAME_GATE")) {
            const char* p = v;
            const char* end = v + std::strlen(v);
            while (p < end) {
                uint64_t n = 0;
                auto [next, ec] = std::from_chars(p, end, n);
                if (ec != std::errc() || n == 0) break;
                // Only a rising sequence can be met by a counter, so a number not above the last
                // is dropped: 10,5,20 gives gates 10 and 20. A zero or malformed entry ends the
                // list.
                if (r.gates.empty() || n > r.gates.back()) r.gates.push_back(n);
                p = next;
                if (p < end && *p == ',') ++p;
                else break;
            }
        }
        if (const char* v = std::getenv("KIVO_FRAME_LOG"); v && *v) {
            // A line at a time, so that a reader sees the frames of a window of time.
            if ((r.log = std::fopen(v, "w"))) std::setvbuf(r.log, nullptr, _IOLBF, 0);
        }
        return r;
    }();
    return s;
}

// Reads and drops one line; false at end of input.
bool read_line() {
    char c;
    for (;;) {
        // One byte at a time, past stdio's buffer, so that lines for later gates stay where poll
        // can see them.
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n <= 0) return false;
        if (c == '\n') return true;
    }
}

}  // namespace

bool frame_gate_pass() {
    Seams& s = seams();
    ++s.frames;
    if (s.next_gate >= s.gates.size() || s.frames != s.gates[s.next_gate]) return true;
    ++s.next_gate;
    if (!s.input_open) return true;
    std::printf("frame %llu\n", static_cast<unsigned long long>(s.frames));
    std::fflush(stdout);
    for (;;) {
        SDL_Event event;
        // Events polled while held are consumed here, and the program does not see them.
        while (SDL_WasInit(SDL_INIT_VIDEO) && SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) return false;
            if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && !event.key.repeat) {
                std::printf("key %d %s\n", static_cast<int>(event.key.keysym.scancode),
                            event.type == SDL_KEYDOWN ? "down" : "up");
                std::fflush(stdout);
            }
        }
        pollfd in = {STDIN_FILENO, POLLIN, 0};
        // The 5 ms limit returns to the event queue regularly while no line has come.
        const int ready = poll(&in, 1, 5);
        if (ready > 0) {
            if (!read_line()) s.input_open = false;
            return true;
        }
        // An interrupted wait is tried again; any other failure opens this gate and all later
        // ones.
        if (ready < 0 && errno != EINTR) {
            s.input_open = false;
            return true;
        }
    }
}

void frame_log_work(uint64_t now_us) {
    Seams& s = seams();
    // The order test keeps the unsigned difference from wrapping.
    if (s.log && s.resumed_us && now_us >= s.resumed_us)
        std::fprintf(s.log, "%llu\n", static_cast<unsigned long long>(now_us - s.resumed_us));
}

void frame_log_resume(uint64_t end_us) {
    Seams& s = seams();
    if (!s.log) return;
    s.resumed_us = end_us;
}
