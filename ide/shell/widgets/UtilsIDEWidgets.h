// The shared routines of the IDE that touch windows.
#pragma once

#include "shell/UtilsIDE.h"

#include <QMessageBox>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// "Unsaved changes" with Yes, No and Cancel; returns the button pressed.
QMessageBox::StandardButton AskSaveChanges(const QString& kindNoun, const QStringList& names,
                                           QWidget* parent = nullptr);
// Appends text in the colour ($BBGGRR) at the end of the memo, after a line
// break when newLine is set, and leaves the caret at the end.
void AppendColoredText(QPlainTextEdit* memo, const QString& text, TColor colour, bool newLine);
// The tabs' visual style needs no switching off here: Qt draws them in the
// IDE's own palette. Kept so that callers stay as they are.
void ClearWindowTheme(QWidget* control);
// Fits a floating window into its screen's work area when it is first shown,
// and for half a second after it closes gives the focus back to the IDE.
void KeepFormOnScreen(QWidget* form);
void FitFormToWorkArea(QWidget* control);
// Places a window that is about to show with its frame centred on its
// owner's (the window manager honours a place the program gave); nothing
// without an owner.
void CentreOnOwner(QWidget* window, const QWidget* owner);
// An edit of the settings dialog's look: no border, dark field; password hides the text.
QLineEdit* SettingsEdit(QWidget* parent, bool password = false);
