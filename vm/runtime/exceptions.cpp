// The try-handler stack, unwinding, and the reports on standard error.
#include "runtime/interpreter.h"

#include "core/error.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

bool push_try_handler(uint8_t* handler) {
    if (vm.try_count >= kTryHandlersMax) {
        report_unhandled_exception("Too many nested try-catch blocks.");
        return false;
    }
    TryHandler& h = vm.try_handlers[vm.try_count++];
    h.frame_index = vm.frame_count - 1;
    watch_top_frame();
    h.handler = handler;
    h.stack_height = stack_height();
    return true;
}

bool pop_try_handler() {
    if (vm.try_count == 0) {
        report_unhandled_exception("No active try-catch blocks to close.");
        return false;
    }
    vm.try_count--;
    return true;
}

bool unwind_exception() {
    if (vm.try_count == 0) {
        report_unhandled_exception("Unhandled exception.");
        return false;
    }
    TryHandler handler = vm.try_handlers[vm.try_count - 1];
    Value exception = pop();
    if (handler.frame_index < 0 || handler.frame_index >= vm.frame_count) {
        push(exception);
        report_unhandled_exception("Internal error: handler frame index out of range during unwinding.");
        return false;
    }
    while (vm.frame_count - 1 > handler.frame_index) {
        CallFrame* leaving = &vm.frames[vm.frame_count - 1];
        if (event_ring.dispatch_state == DISPATCH_CALLBACK &&
            leaving->closure->function == event_ring.callback_function &&
            vm.frame_count - 1 == event_ring.callback_frame) {
            event_ring.callback_function = nullptr;
            event_ring.callback_frame = -1;
            event_ring.dispatch_state = DISPATCH_IDLE;
        }
        close_upvalues(leaving->slots);
        vm.frame_count--;
    }
    vm.stack_top = vm.stack + handler.stack_height;
    // Upvalues of the handler frame's own slots above the saved height are
    // closed too: those slots are gone.
    close_upvalues(vm.stack_top);
    vm.frames[vm.frame_count - 1].ip = handler.handler;
    push(exception);
    vm.try_count--;
    return true;
}

static const char* const kRule = "====================================================================\n";
static const char* const kTraceHeader = "\n----------------------  EXECUTION TRACE  ----------------------\n";

static void write_function_name(char* buffer, size_t size, const ObjFunction* function) {
    if (!function->name) {
        std::snprintf(buffer, size, "<main>");
    } else if (function->name->chars()[0] == '<') {
        std::snprintf(buffer, size, "%s", function->name->chars());
    } else {
        std::snprintf(buffer, size, "<%s>", function->name->chars());
    }
}

void report_unhandled_exception(const char* format, ...) {
    std::fflush(stdout);
    FILE* out = stderr;
    std::fputs("\n", out);
    std::fputs(kRule, out);
    std::fputs("  UNHANDLED EXCEPTION\n", out);
    std::fputs(kRule, out);
    std::fputs("Type       : ", out);
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fputs("\n", out);

    bool shown = false;
    if (vm.stack_top > vm.stack && is_obj_kind(ObjType::Exception, peek(0))) {
        ObjException* e = as<ObjException>(peek(0));
        std::fprintf(out, "Exception  : %s\n", e->name ? e->name->chars() : "<Exception>");
        std::fprintf(out, "Message    : %s\n", e->message ? e->message->chars() : "");
        if (e->trace && e->trace->count > 0) {
            if (is_string(e->trace->items[0])) std::fprintf(out, "Location   : %s\n", as_cstring(e->trace->items[0]));
            std::fputs(kTraceHeader, out);
            for (int32_t i = 0; i < e->trace->count; ++i) {
                Value line = e->trace->items[i];
                std::fprintf(out, " %3d. %s\n", i + 1, is_string(line) ? as_cstring(line) : "");
            }
            shown = true;
        }
    }
    if (!shown && vm.frame_count > 0) {
        const CallFrame* current = &vm.frames[vm.frame_count - 1];
        const ObjFunction* function = current->closure->function;
        int32_t offset = frame_offset(current);
        const char* file = source_file_for(const_cast<ObjFunction*>(function), offset);
        char name[128];
        write_function_name(name, sizeof name, function);
        if (file) std::fprintf(out, "File       : %s\n", file);
        std::fprintf(out, "Location   : line %d, function %s\n", line_of(function, offset), name);
        std::fputs(kTraceHeader, out);
        for (int32_t i = vm.frame_count - 1, n = 1; i >= 0; --i, ++n) {
            const CallFrame* frame = &vm.frames[i];
            const ObjFunction* f = frame->closure->function;
            int32_t at = frame_offset(frame);
            const char* source = source_file_for(const_cast<ObjFunction*>(f), at);
            write_function_name(name, sizeof name, f);
            if (source)
                std::fprintf(out, " %3d. line %-3d | %-30s | %s\n", n, line_of(f, at), source, name);
            else
                std::fprintf(out, " %3d. line %-3d | in function %s\n", n, line_of(f, at), name);
        }
    }
    std::fputs("------------------------------=====----------------------------\n", out);
    std::fputs("\n[ KIVO VM terminated execution due to a critical error ]\n", out);
    std::fputs(kRule, out);
    std::fflush(out);

    vm.stack_top = vm.stack;
    vm.frame_count = 0;
    vm.open_upvalues = nullptr;
}

void report_exit() {
    std::fflush(stdout);
    Value code = vm.stack_top > vm.stack ? peek(0) : make_int(0);
    // Anything but a number exits with 0; a float is truncated.
    int exit_code = 0;
    if (is_int(code)) exit_code = as_int(code);
    else if (is_float(code) && std::isfinite(as_float(code)) && as_float(code) > -2147483649.0 &&
             as_float(code) < 2147483648.0)
        exit_code = static_cast<int>(as_float(code));
    for (int32_t i = vm.frame_count - 1; i >= 0; --i) {
        const CallFrame* frame = &vm.frames[i];
        const ObjFunction* f = frame->closure->function;
        std::fprintf(stderr, "> Exit :[line %d] in ", line_of(f, frame_offset(frame)));
        if (f->name)
            std::fprintf(stderr, "%s() ", f->name->chars());
        else
            std::fputs("main ", stderr);
        std::fprintf(stderr, "with code %d <\n", exit_code);
    }
    std::fflush(stderr);
    vm.stack_top = vm.stack;
    vm.frame_count = 0;
    vm.open_upvalues = nullptr;
}
