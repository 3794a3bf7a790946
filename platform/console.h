// The console services the VM uses, over a terminal: output is UTF-8 text
// already, the title and the clearing are escape sequences, and both are
// skipped when standard output is not a terminal.
#pragma once

#include <cstdarg>

// Standard output into a pipe or file is written at every line break, as a
// terminal is, so that whoever reads it sees each line when it is printed.
// Called before anything is written to it.
void console_flush_lines();

// Sets the terminal's window title. False when standard output is not a
// terminal (nothing is written then).
bool console_set_title(const char* title);

// Clears the terminal and homes the cursor; does nothing when standard
// output is not a terminal.
void console_clear_screen();

// "\n[ ERROR ] " and the formatted message on standard error, with no line end
// of its own.
void print_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
