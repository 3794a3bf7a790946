// Test seams of the frame loop besides KIVO_FRAME_STEP_MS (Display's own),
// read from the environment once:
//   KIVO_FRAME_GATE=A,B,..  at the A-th, B-th... Display.update (counted from
//                         1, after the frame is presented) the VM prints
//                         "frame A" and waits for one line on standard input,
//                         echoing each key event as "key SCANCODE down|up", so
//                         a driver can take a screenshot and press keys while
//                         nothing moves. End of input lets every gate pass;
//   KIVO_FRAME_LOG=FILE   one line a frame: the microseconds from the return of
//                         one update to the pacing wait of the next (the
//                         program's work and the present), for the frame-time
//                         benchmark.
#pragma once

#include <cstdint>

// Counts one update and holds at a gate; false when the window was closed
// while held.
bool frame_gate_pass();

// A frame's work ends before the pacing wait (now_us) and starts again where
// update returns (end_us); logged when KIVO_FRAME_LOG is set.
void frame_log_work(uint64_t now_us);
void frame_log_resume(uint64_t end_us);
