/*
 * Passes each question on to a replaceable function and supplies the answer itself when none is
 * installed. Every handler sits in a function-local static, built on first use, so one can be
 * installed even during static initialisation. The accessors return references, through which the
 * setters replace the handler and the questions call it. Nothing here locks, so installing and
 * asking need to be kept from overlapping.
 */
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
uPrompts::TConfirmHandler& confirmDestructive() {
    static uPrompts::TConfirmHandler handler;
    return handler;
}
uPrompts::TAskHandler& ask() {
    static uPrompts::TAskHandler handler;
    return handler;
}
uPrompts::TOpenFileHandler& openFile() {
    static uPrompts::TOpenFileHandler handler;
    return handler;
}
uPrompts::TColorHandler& color() {
    static uPrompts::TColorHandler handler;
    return handler;
}
}  // namespace

namespace uPrompts {
// Without a handler, value keeps its starting text.
bool InputQuery(const QString& title, const QString& prompt, QString& value) {
    return input() ? input()(title, prompt, value) : false;
}
bool Confirm(const QString& title, const QString& text) { return confirm() ? confirm()(title, text) : false; }
void SetInputHandler(TInputHandler handler) { input() = std::move(handler); }
void SetConfirmHandler(TConfirmHandler handler) { confirm() = std::move(handler); }
bool ConfirmDestructive(const QString& title, const QString& text) {
    // Falls back in two steps: to the plain confirmation, and from there to false if that has no
    // handler either.
    return confirmDestructive() ? confirmDestructive()(title, text) : Confirm(title, text);
}
void SetConfirmDestructiveHandler(TConfirmHandler handler) { confirmDestructive() = std::move(handler); }
TAnswer AskYesNoCancel(const QString& title, const QString& text) {
    return ask() ? ask()(title, text) : TAnswer::Cancel;
}
void SetAskHandler(TAskHandler handler) { ask() = std::move(handler); }
bool GetOpenFileName(const QString& title, const QString& folder, const QString& filter, QString& path) {
    return openFile() ? openFile()(title, folder, filter, path) : false;
}
void SetOpenFileHandler(TOpenFileHandler handler) { openFile() = std::move(handler); }
bool GetColor(const QString& title, QColor& colour) { return color() ? color()(title, colour) : false; }
void SetColorHandler(TColorHandler handler) { color() = std::move(handler); }
// Looks at the text and the plain Yes/No handlers only; the others may still be unset when this is
// true.
bool HasHandlers() { return bool(input()) && bool(confirm()); }
}  // namespace uPrompts
