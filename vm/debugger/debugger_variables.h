// Answers to the variable requests (commands 7 and 8), run on the
// interpreter thread while the program is paused.
#pragma once

#include <string>

std::string debugger_get_variable(const char* text, int length);
std::string debugger_get_variable_page(const char* text, int length);
// The reply to a variable request that arrives while the program runs.
std::string debugger_running_reply(const char* text, int length);
