// Console control events: Ctrl+C (SIGINT), the terminal closed (SIGHUP) and a
// request to end (SIGTERM), handed to handlers on a thread of their own, so a
// handler may take locks, print and sleep as ordinary code does.
//
// Handlers run newest first until one returns true (the event is handled and
// the program goes on). When none does, the signal's default action ends the
// process, with that signal as its status.
//
// The thread that adds the first handler, and every thread it starts from then
// on, blocks the three signals (they wait for the handlers' thread): a program
// it starts must be given a mask of its own (posix_spawnattr_setsigmask).
#pragma once

namespace kivo {

enum class ConsoleControl {
    Interrupt,  // Ctrl+C
    Close,      // the terminal went away
    Terminate,  // asked to end
};

typedef bool (*ConsoleControlHandler)(ConsoleControl event);

// Adds a handler (at most 8; a handler added twice runs once). The first call
// installs the signal handlers and starts the thread. False when that fails
// or the list is full.
bool console_control_add_handler(ConsoleControlHandler handler);

// Keeps the console signals away from the calling thread, for helper threads
// that may have been started before the first handler was added.
void console_control_block_in_this_thread();

// Lets the console signals reach the calling thread again (they still go to
// the handlers), so that the programs it starts begin with none blocked: for
// a program that starts others with a library it does not control.
void console_control_allow_in_this_thread();

}  // namespace kivo
