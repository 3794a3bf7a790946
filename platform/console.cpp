#include "platform/console.h"

#include <cstdio>
#include <unistd.h>

namespace {

bool stdout_is_terminal() { return isatty(fileno(stdout)) == 1; }

}  // namespace

void console_flush_lines() {
    if (!stdout_is_terminal()) std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

bool console_set_title(const char* title) {
    if (!stdout_is_terminal()) return false;
    // Control bytes would end the sequence early or start another one.
    std::fputs("\x1b]0;", stdout);
    for (const char* p = title; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != 0x7f) std::fputc(c, stdout);
    }
    std::fputs("\a", stdout);
    std::fflush(stdout);
    return true;
}

void console_clear_screen() {
    if (!stdout_is_terminal()) return;
    std::fputs("\x1b[H\x1b[2J", stdout);
    std::fflush(stdout);
}

void print_error(const char* format, ...) {
    // What was printed before the error must come out before it.
    std::fflush(stdout);
    std::fputs("\n[ ERROR ] ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
