// The small borderless window of the code editor's signature and hover
// hints: coloured, bold or regular runs of text, one line per row, sized to
// its text. It is never activated: the editor keeps the keyboard focus, a
// click on it changes nothing, and it stays out of the task bar.
#pragma once

#include "editor/uHintRuns.h"

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;

class TFormHint : public QWidget {
    Q_OBJECT
public:
    TFormHint();

    void Clear();
    // One run at the end; newLine starts a row first unless the memo is empty.
    void AppendStyled(const QString& text, bool bold, const QColor& colour, bool newLine);
    void AppendRuns(const THintRuns& runs);
    // The width of a text and the row height of a one-line hint.
    QSize MeasureLine(const QString& text) const;
    void FitToSingleLine();
    void FitToLines();
    // Shows the form gap pixels above a text line whose cell starts at
    // lineTop (screen coordinates), or below the line when the screen has
    // no room above, kept inside the screen's available area.
    void ShowAt(QPoint lineTop, int lineHeight, int gap);

    QPlainTextEdit* Memo() const { return memo; }
    int LineCount() const;
    QStringList Lines() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit* memo = nullptr;
};
