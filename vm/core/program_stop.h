// Ending the running program from inside a native (the window's close
// button), as if its outermost frame returned: run() gives 0 and the host
// goes through the VM's normal teardown. No handler of the program runs.
#pragma once

// Unwinds to the outermost frame and points it at a RETURN, which the
// interpreter executes as soon as the native returns. Without frames
// (natives called by a test) it only records the request.
void stop_program();
// True after stop_program, until clear_stop_request (init_vm does not clear it).
bool stop_requested();
void clear_stop_request();
