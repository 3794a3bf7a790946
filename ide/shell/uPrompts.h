// The two questions the window-free commands ask: a line of text and a
// Yes/No confirmation. The widgets install QInputDialog and QMessageBox; tests
// install their own answers. Without a handler every question is cancelled,
// so nothing ever blocks and nothing is done unasked.
#pragma once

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
bool HasHandlers();
}  // namespace uPrompts
