#include "shell/uPrompts.h"

namespace {
uPrompts::TInputHandler& input() {
    static uPrompts::TInputHandler handler;
    return handler;
}
uPrompts::TConfirmHandler& confirm() {
    static uPrompts::TConfirmHandler handler;
    return handler;
}
}  // namespace

namespace uPrompts {
bool InputQuery(const QString& title, const QString& prompt, QString& value) {
    return input() ? input()(title, prompt, value) : false;
}
bool Confirm(const QString& title, const QString& text) { return confirm() ? confirm()(title, text) : false; }
void SetInputHandler(TInputHandler handler) { input() = std::move(handler); }
void SetConfirmHandler(TConfirmHandler handler) { confirm() = std::move(handler); }
bool HasHandlers() { return bool(input()) && bool(confirm()); }
}  // namespace uPrompts
