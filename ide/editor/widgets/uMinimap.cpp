/*
 * Draws the editor's text as a small cached bitmap and turns mouse input on it back into
 * scrolling. A text or style change sets NeedRebuild and starts a single-shot timer; the timer or
 * the next paint, whichever comes first, renders again and clears the flag. The cached bitmap
 * holds the faded text, and paintEvent draws the visible lines brighter on a copy, so scrolling
 * inside the shown range needs no rebuild. Lines count from 1, and FirstLine is the line drawn at
 * y 0.
 */
#include "editor/widgets/uMinimap.h"

#include "editor/widgets/uCodeEdit.h"

#include <QMouseEvent>
#include <QPainter>
#include <Qsci/qscilexer.h>
#include <algorithm>
#include <cmath>

namespace {
// Each line once, in order: a file of thousands of marked lines is sorted, not
// searched once for each of them.
std::vector<int> sortedOnce(std::vector<int> lines) {
    // unique drops only neighbouring duplicates, so the sort has to come first: {5, 2, 5} becomes
    // {2, 5}.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

using S = QsciScintillaBase;
QRgb blend(QRgb c, QRgb b, double fade) {
    auto mix = [&](int cc, int bb) { return int(std::nearbyint((cc - bb) * fade + bb)); };
    return qRgb(mix(qRed(c), qRed(b)), mix(qGreen(c), qGreen(b)), mix(qBlue(c), qBlue(b)));
}
}  // namespace

TCodeMinimap::TCodeMinimap(QWidget* parent) : QWidget(parent) {
    setFixedWidth(88);
    setCursor(Qt::ArrowCursor);
    refreshTimer.setSingleShot(true);
    refreshTimer.setInterval(150);
    // While hidden, the flag stays set and the first paint after showing does the work.
    connect(&refreshTimer, &QTimer::timeout, this, [this] {
        if (isVisible() && NeedRebuild) {
            rebuild();
            NeedRebuild = false;
        }
        update();
    });
}

TCodeMinimap::~TCodeMinimap() { Detach(); }

void TCodeMinimap::SetEditor(TCodeEdit* ed) {
    if (ed == editor) return;
    // Detach also sets editor to null, so it has to run before the new pointer is stored.
    Detach();
    editor = ed;
    if (!editor) return;
    changeConn = connect(editor, &S::SCN_MODIFIED, this, [this](int, int type) {
        // Style changes count as well as text: opening a block comment recolours lines whose text
        // stayed the same.
        if (type & (S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT | S::SC_MOD_CHANGESTYLE)) editorChanged();
    });
    statusConn = connect(editor, &S::SCN_UPDATEUI, this, [this](int) { editorStatusChanged(); });
    // This connection is not among those Detach cuts, so a former editor can still fire it; the
    // comparison keeps it from clearing the current one.
    connect(editor, &QObject::destroyed, this, [this](QObject* gone) {
        if (gone == editor) editor = nullptr;
    });
    FirstLine = 1;
    RebuildNow();
}

void TCodeMinimap::Detach() {
    disconnect(changeConn);
    disconnect(statusConn);
    editor = nullptr;
    refreshTimer.stop();
    NeedRebuild = true;
    update();
}

void TCodeMinimap::RebuildNow() {
    NeedRebuild = true;
    refreshTimer.stop();
    rebuild();
    NeedRebuild = false;
    update();
}

void TCodeMinimap::SetErrorLines(const std::vector<int>& lines) {
    errorLines = sortedOnce(lines);
    update();
}

void TCodeMinimap::SetBreakpointLines(const std::vector<int>& lines) {
    breakpointLines = sortedOnce(lines);
    update();
}

void TCodeMinimap::editorChanged() {
    NeedRebuild = true;
    // Starting a running timer begins its 150 ms again, so steady typing puts the timed rebuild
    // off until a pause.
    if (isVisible()) refreshTimer.start();
}

void TCodeMinimap::editorStatusChanged() {
    if (!editor) return;
    if (!isVisible()) {
        NeedRebuild = true;
        return;
    }
    const int top = editor->TopLine();
    if (top != lastTop) {
        lastTop = top;
        followTopLine();
        update();
    }
    const long caret = editor->SendScintilla(S::SCI_GETCURRENTPOS);
    if (caret != lastCaret) {
        lastCaret = caret;
        update();
    }
}

void TCodeMinimap::followTopLine() {
    const int r = rows();
    const int margin = r / 10;
    const int top = editor->TopLine();
    const int visible = editor->VisibleLines();
    if (top < FirstLine) {
        FirstLine = std::max(top - margin, 1);
    } else if (FirstLine + r >= top + visible) {
        return;
    } else {
        FirstLine = std::max(top + visible - r + margin, 1);
    }
    NeedRebuild = true;
}

void TCodeMinimap::rebuild() {
    if (!editor || width() <= 0 || height() <= 0) return;
    ++RebuildCount;
    if (bitmap.size() != size()) bitmap = QImage(size(), QImage::Format_RGB32);
    MaxColumns = width() / std::max(PixelsPerChar, 1);
    bitmap.fill(BackgroundColor);
    const int last = std::min(FirstLine + rows() - 1, editor->LineCount());
    int y = 0;
    for (int line = FirstLine; line <= last && y < height(); ++line, y += PixelsPerLine) drawLine(bitmap, line, y, 0.35);
}

// The colour of each byte comes from the style the editor gave it.
void TCodeMinimap::drawLine(QImage& target, int line, int y, double fade) {
    const QByteArray bytes = editor->LineBytes(line);
    if (bytes.isEmpty()) return;
    const long start = editor->PositionOf(line, 1);
    QsciLexer* lexer = editor->lexer();
    // Colours are looked up once per style and line; known tells which entries of styleColour are
    // filled.
    QRgb styleColour[256];
    bool known[256] = {};
    const int n = std::min<int>(int(bytes.size()), MaxColumns);
    for (int p = 0; p < n; ++p) {
        // Blanks keep the background but still take their column. A tab counts as one column, and
        // a character of several bytes as several.
        if (bytes[p] == ' ' || bytes[p] == '\t') continue;
        const int x = PixelsPerChar * p;
        if (x >= target.width()) break;
        const int style = editor->StyleAt(start + p) & 0xFF;
        if (!known[style]) {
            known[style] = true;
            styleColour[style] = lexer ? lexer->color(style).rgb() & 0xFFFFFF : 0xA0A0A0;
        }
        const QRgb c = fade < 1 ? blend(styleColour[style], BackgroundColor, fade) : styleColour[style];
        for (int yy = y; yy < std::min(y + PixelsPerLine, target.height()); ++yy) {
            auto* row = reinterpret_cast<QRgb*>(target.scanLine(yy));
            // The 32-bit format without alpha expects 0xFF in its high byte.
            for (int xx = x; xx < std::min(x + PixelsPerChar, target.width()); ++xx) row[xx] = 0xFF000000u | c;
        }
    }
}

void TCodeMinimap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!editor || editor->SendScintilla(S::SCI_GETLENGTH) == 0) {
        painter.fillRect(rect(), QColor(BackgroundColor));
        return;
    }
    if (bitmap.size() != size()) NeedRebuild = true;
    if (NeedRebuild) {
        rebuild();
        NeedRebuild = false;
    }
    if (bitmap.isNull()) return;
    // The copy shares its pixels until the first write, which detaches it, so the cached bitmap
    // keeps the faded text.
    QImage frame = bitmap;
    const int top = editor->TopLine(), visible = editor->VisibleLines();
    // Negative when the view starts above the miniature, hence the clamping to the widget below.
    const int y1 = (top - FirstLine) * PixelsPerLine;
    const int yTop = std::max(y1, 0), yBottom = std::min(height(), y1 + visible * PixelsPerLine);
    if (yTop < yBottom) {
        QPainter band(&frame);
        band.fillRect(0, yTop, width(), yBottom - yTop, QColor(BackgroundColor));
        // The painter has to let go of the image before drawLine writes to its pixels directly.
        band.end();
        const int lastLine = std::min(top + visible - 1, editor->LineCount());
        for (int line = top; line <= lastLine; ++line) {
            const int y = (line - FirstLine) * PixelsPerLine;
            if (y >= 0 && y < height()) drawLine(frame, line, y, 0.8);
        }
    }
    painter.drawImage(0, 0, frame);
    if (yTop < yBottom) {
        // The frame colour's high byte as transparency.
        QColor framePen(ViewportFrameColor);
        framePen.setAlpha(0x50);
        painter.setPen(QPen(framePen, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, yTop, width() - 1, yBottom - yTop - 1);
        painter.fillRect(1, yTop, 2, yBottom - yTop, QColor(ViewportAccentColor));
    }
    const int caretY = (editor->CaretLine() - FirstLine) * PixelsPerLine;
    if (caretY >= 0 && caretY < height()) {
        painter.fillRect(0, caretY, width(), 1, QColor(ViewportAccentColor));
        if (PixelsPerLine > 1) painter.fillRect(0, caretY + PixelsPerLine - 1, width(), 1, QColor(ViewportAccentColor));
    }
    const int bar = std::clamp(PixelsPerLine, 1, 2);
    // Error marks are drawn last and so cover a breakpoint mark on the same line.
    for (auto [list, colour] : {std::pair{&breakpointLines, BreakpointMarkColor}, std::pair{&errorLines, ErrorMarkColor}}) {
        for (int l : *list) {
            if (l < FirstLine || l >= FirstLine + rows() + 1) continue;
            const int y = (l - FirstLine) * PixelsPerLine;
            if (y >= 0 && y < height()) painter.fillRect(0, y, width(), std::min(height(), y + bar) - y, QColor(colour));
        }
    }
}

void TCodeMinimap::resizeEvent(QResizeEvent*) {
    if (editor && bitmap.size() != size()) {
        NeedRebuild = true;
        update();
    }
}

// The top line that puts the last line at the bottom: 100 lines with 40 visible give 61. The
// editor must not be null here.
int TCodeMinimap::largestTop() const {
    const int count = editor->LineCount(), visible = editor->VisibleLines();
    return count < visible ? 1 : count - visible + 1;
}

void TCodeMinimap::mousePressEvent(QMouseEvent* event) {
    if (!editor || event->button() != Qt::LeftButton) return;
    dragging = true;
    dragStartY = int(event->position().y());
    dragStartTopLine = editor->TopLine();
    const int line =
        std::min(editor->LineCount(), std::max(1, dragStartY / std::max(PixelsPerLine, 1) + FirstLine));
    editor->SetTopLine(std::min(std::max(line - editor->VisibleLines() / 2, 1), largestTop()));
    editor->SendScintilla(S::SCI_SETEMPTYSELECTION, editor->PositionOf(line, 1));
}

void TCodeMinimap::mouseMoveEvent(QMouseEvent* event) {
    if (!editor || !dragging) return;
    // Measured from where the drag began and not from the last move, so rounding does not add up:
    // 30 pixels at 2 per line are 15 lines.
    const int top = dragStartTopLine + (int(event->position().y()) - dragStartY) / std::max(PixelsPerLine, 1);
    editor->SetTopLine(std::min(std::max(top, 1), largestTop()));
}

void TCodeMinimap::mouseReleaseEvent(QMouseEvent*) { dragging = false; }

void TCodeMinimap::wheelEvent(QWheelEvent* event) {
    if (!editor) return;
    // A wheel notch is 120 units and scrolls three lines; a positive delta moves towards the
    // start.
    const int top = editor->TopLine() - (event->angleDelta().y() / 120) * 3;
    editor->SetTopLine(std::min(std::max(top, 1), largestTop()));
    event->accept();
}
