// The two questions the window-free commands ask: a line of text and a
// Yes/No confirmation. The widgets install QInputDialog and QMessageBox; tests
// install their own answers. Without a handler every question is cancelled,
// so nothing ever blocks and nothing is done unasked.
#pragma once

#include <QColor>
#include <QString>
#include <functional>

namespace uPrompts {
using TInputHandler = std::function<bool(const QString& title, const QString& prompt, QString& value)>;
using TConfirmHandler = std::function<bool(const QString& title, const QString& text)>;

// false when cancelled; value holds the starting text and then the answer.
bool InputQuery(const QString& title, const QString& prompt, QString& value);
// true for Yes.
bool Confirm(const QString& title, const QString& text);
void SetInputHandler(TInputHandler handler);
void SetConfirmHandler(TConfirmHandler handler);
// A warning before something that cannot be undone: Yes and No with No the
// default, so Enter or closing the box does nothing. Without its own handler
// the plain confirmation's answers it.
bool ConfirmDestructive(const QString& title, const QString& text);
void SetConfirmDestructiveHandler(TConfirmHandler handler);

// A Yes/No/Cancel question (the unsaved-changes boxes); Cancel without a handler.
enum class TAnswer { Yes, No, Cancel };
using TAskHandler = std::function<TAnswer(const QString& title, const QString& text)>;
TAnswer AskYesNoCancel(const QString& title, const QString& text);
void SetAskHandler(TAskHandler handler);

// An open-file dialog starting in folder, with a Qt name filter ("KVO Files
// (*.kvo)"); false when cancelled, else path holds the chosen file.
using TOpenFileHandler =
    std::function<bool(const QString& title, const QString& folder, const QString& filter, QString& path)>;
bool GetOpenFileName(const QString& title, const QString& folder, const QString& filter, QString& path);
void SetOpenFileHandler(TOpenFileHandler handler);
// A colour dialog starting at colour; false when cancelled, else colour holds
// the choice. Without a handler it is cancelled.
using TColorHandler = std::function<bool(const QString& title, QColor& colour)>;
bool GetColor(const QString& title, QColor& colour);
void SetColorHandler(TColorHandler handler);
bool HasHandlers();
}  // namespace uPrompts
