/*
 * Draws a small status chip over its parent and keeps it in step with the MCP server.
 * InstallMcpChip creates it and registers two hooks: one shows or hides the chip as the server
 * starts or stops, the other shows the client's name on activity. A repeating timer then returns
 * the text to idle once no call is running. Event filters on the parent and its window keep the
 * chip at the right edge.
 */
#include "ai/widgets/uMcpIndicator.h"

#include "ai/uMcpServer.h"
#include "ai/uMcpTools.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

// Read again at each activity, so a new value applies from the next one.
int McpChipActivityMs = 10000;

namespace {
// Becomes null by itself when the parent deletes the chip, which the hooks check for.
QPointer<TMcpChip> chip;
}

TMcpChip::TMcpChip(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the background with this attribute, so paintEvent must fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip("An AI assistant (Claude, Codex) can read this IDE, edit the code, and build, run and debug the project "
               "(MCP). Click to open Settings.");
    QFont f = font();
    f.setBold(true);
    setFont(f);
    // It repeats so that a tick during a long call is followed by another look.
    timer.setSingleShot(false);
    connect(&timer, &QTimer::timeout, this, &TMcpChip::timerTick);
    if (parent) {
        parent->installEventFilter(this);
        // Moving the top-level window gives its child widgets no Move event, so the window is
        // watched too.
        if (parent->window() != parent) parent->window()->installEventFilter(this);
    }
    hide();
}

// Sizes are given for 96 dpi: scale(8) is 8 there and 12 at 144 dpi.
int TMcpChip::scale(int n) const { return n * logicalDpiX() / 96; }

void TMcpChip::ShowActive() {
    setText(McpClientLogTag() != "[AI]" ? "AI: " + McpClientName(false) : QString("AI: active"));
    // Each activity starts the waiting time afresh.
    timer.stop();
    timer.setInterval(McpChipActivityMs);
    timer.start();
}

void TMcpChip::ShowIdle() {
    timer.stop();
    setText("AI: on");
}

// With 10000 ms and a single call of 25 seconds, the ticks at 10 and 20 seconds keep the name and
// the one at 30 goes idle.
void TMcpChip::timerTick() {
    // A long call keeps the client's name: look again later.
    if (McpActiveCalls() <= 0) ShowIdle();
}

void TMcpChip::setText(const QString& value) {
    if (value == text) return;
    text = value;
    UpdateSize();
    update();
}

void TMcpChip::UpdateSize() {
    QWidget* p = parentWidget();
    if (!p) return;
    QFontMetrics metrics(font());
    // The 34 is the 24 at which paintEvent starts the text plus 10 of space after it.
    const int w = metrics.horizontalAdvance(text) + scale(34);
    const int h = metrics.height() + scale(2);
    // The ribbon's right end, or the screen's when the window is wider than
    // the screen (its panels' least widths add up to more): the chip stays
    // where the user can see it.
    int right = p->width();
    if (QScreen* screen = p->screen(); screen && p->isVisible()) {
        // topRight() is the last pixel inside, so 1 is added to get the edge. For a parent 2200
        // wide starting at the left of a 1920 screen, right becomes 1920.
        const int screenRight = p->mapFromGlobal(screen->availableGeometry().topRight()).x() + 1;
        if (screenRight > w && screenRight < right) right = screenRight;
    }
    setGeometry(right - w - scale(8), scale(2), w, h);
}

bool TMcpChip::eventFilter(QObject* watched, QEvent* event) {
    const bool ours = watched == parentWidget() || (parentWidget() && watched == parentWidget()->window());
    if (ours && (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
        UpdateSize();
    return QWidget::eventFilter(watched, event);
}

void TMcpChip::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing the button outside the chip cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick();
}

void TMcpChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect();
    // The parent's colour shows at the rounded corners and makes them look cut out.
    p.fillRect(r, parentWidget() ? parentWidget()->palette().window() : palette().window());
    p.setPen(QColor(60, 66, 80));
    p.setBrush(QColor(45, 49, 59));
    p.drawRoundedRect(r.adjusted(0, 0, -1, -1), scale(5), scale(5));
    const int d = scale(8);
    const int y = (r.bottom() - d) / 2;
    p.setPen(QColor(95, 184, 114));
    p.setBrush(QColor(95, 184, 114));
    p.drawEllipse(QRect(scale(10), y, d, d));
    p.setPen(QColor(214, 218, 226));
    p.setFont(font());
    QFontMetrics metrics(font());
    // drawText takes the baseline, hence the ascent added to the top of the centred line.
    p.drawText(scale(24), (r.bottom() - metrics.height()) / 2 + metrics.ascent(), text);
}

void InstallMcpChip(QWidget* parent, std::function<void()> onClick) {
    if (chip || !parent) return;
    chip = new TMcpChip(parent);
    chip->OnClick = std::move(onClick);
    McpOnStateChanged = McpChipStateChanged;
    McpOnActivity = McpChipActivity;
    // The server may already be running, in which case no change would be reported.
    McpChipStateChanged();
}

void McpChipStateChanged() {
    if (!chip) return;
    if (McpServerRunning()) {
        chip->UpdateSize();
        chip->show();
        chip->raise();
    } else {
        chip->hide();
        // Stops the timer and resets the text, so the next start does not show the old client's
        // name.
        chip->ShowIdle();
    }
}

void McpChipActivity() {
    if (chip && McpServerRunning()) chip->ShowActive();
}

TMcpChip* McpChip() { return chip; }
