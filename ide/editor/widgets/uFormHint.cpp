/*
 * Draws hint text in a frameless tooltip window around a read-only text box. The order of use is
 * Clear, append the runs, fit the size, then ShowAt, because placement works from the current
 * width and height. Each resize also cuts the rounded window outline anew.
 */
#include "editor/widgets/uFormHint.h"

#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <cmath>

namespace {
const QColor Background(0x2D, 0x31, 0x3B);
const QColor Foreground(0xD6, 0xDA, 0xE2);
constexpr int Corner = 6;
}  // namespace

// These flags, with WA_ShowWithoutActivating below, let the window appear while the keyboard focus
// stays in the editor.
TFormHint::TFormHint() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName("FormHint");
    setWindowTitle("FormHint");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Background);
    pal.setColor(QPalette::Base, Background);
    pal.setColor(QPalette::Text, Foreground);
    pal.setColor(QPalette::WindowText, Foreground);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 1, 1, 1);
    // The form is sized to its text, below what the memo would ask for.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    memo = new QPlainTextEdit(this);
    memo->setObjectName("RichMemo1");
    memo->setReadOnly(true);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setTextInteractionFlags(Qt::NoTextInteraction);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No inner margin, so the text takes up just the width that the fit methods measure.
    memo->document()->setDocumentMargin(0);
    memo->setPalette(pal);
    memo->setMinimumSize(1, 1);
    memo->viewport()->setFocusPolicy(Qt::NoFocus);
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(16);
    font.setFixedPitch(true);
    memo->setFont(font);
    memo->document()->setDefaultFont(font);
    layout->addWidget(memo);
    resize(479, 24);
}

void TFormHint::Clear() { memo->clear(); }

void TFormHint::AppendStyled(const QString& text, bool bold, const QColor& colour, bool newLine) {
    // Writes through a document cursor of its own; the memo's read-only state blocks user input,
    // not this.
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::End);
    if (newLine && !memo->document()->isEmpty()) cursor.insertBlock();
    // Tested after the block is inserted, so an empty run with newLine still adds an empty row.
    if (text.isEmpty()) return;
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    cursor.insertText(text, format);
}

void TFormHint::AppendRuns(const THintRuns& runs) {
    for (const THintRun& r : runs)
        AppendStyled(QString::fromStdString(r.Text), r.Bold, QColor::fromRgb(QRgb(r.Colour)), r.NewLine);
}

QSize TFormHint::MeasureLine(const QString& text) const {
    const QFontMetrics metrics(memo->font());
    const int height = metrics.height();
    // Adds about a third to the font height: 19 gives 19 + 7 = 26, and FitToSingleLine makes the
    // window 32 high.
    return {metrics.horizontalAdvance(text), height + int(std::nearbyint(0.35 * height))};
}

void TFormHint::FitToSingleLine() {
    const QSize line = MeasureLine(memo->toPlainText());
    resize(line.width() + 14, line.height() + 6);
}

void TFormHint::FitToLines() {
    // Measures rows in bold, as a row may hold bold runs. Three rows at a font height of 19 give
    // (19 + 2) * 3 + 8 = 71 pixels.
    QFont bold = memo->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    const QStringList lines = Lines();
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    const int rows = std::max(1, int(lines.size()));
    resize(widest + 18, (metrics.height() + 2) * rows + 8);
}

// An empty document still has one block, so it is reported as 0 explicitly.
int TFormHint::LineCount() const { return memo->document()->isEmpty() ? 0 : memo->document()->blockCount(); }

QStringList TFormHint::Lines() const {
    if (memo->document()->isEmpty()) return {};
    return memo->toPlainText().split(QChar('\n'));
}

void TFormHint::ShowAt(QPoint lineTop, int lineHeight, int gap) {
    QScreen* screen = QGuiApplication::screenAt(lineTop);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(lineTop, size());
    int x = lineTop.x(), y = lineTop.y() - height() - gap;
    // With a height of 32 and a gap of 8, a line at y 300 puts the form at 260. A line at y 20
    // would give -20, above a screen starting at 0, so with a line height of 18 it goes below, to
    // 46.
    if (y < area.top()) y = lineTop.y() + lineHeight + gap;
    // QRect::right() is left + width - 1, hence the + 1. The outer max wins, so a form wider than
    // the screen keeps its left edge visible.
    x = std::max(area.left(), std::min(x, area.right() + 1 - width()));
    y = std::max(area.top(), std::min(y, area.bottom() + 1 - height()));
    move(x, y);
    // Scrolls back to the start, so the first row and column show.
    memo->moveCursor(QTextCursor::Start);
    show();
}

// Escape closes the hint and returns the focus to the active tab's editor; other keys get the
// default handling.
void TFormHint::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    hide();
    if (FormSourceCode)
        if (TCodeEditorTabData* tab = FormSourceCode->GetActiveTab(); tab && tab->Editor) tab->Editor->setFocus();
    event->accept();
}

void TFormHint::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Corner, Corner);
    // The mask does not follow the window's size by itself, so it is rebuilt on each resize.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TFormHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Background);
}
