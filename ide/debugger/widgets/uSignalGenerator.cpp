/*
 * Drives a signal source from a timer and draws its recent history as a trace with labels. Each
 * tick advances the source, emits OnValueChanged and then either redraws or, when paced, waits for
 * PaintPending to ask for the paint. The source owns the mode, interval, voltages and samples;
 * this class adds the running state and the picture.
 */
#include "debugger/widgets/uSignalGenerator.h"

#include <QLocale>
#include <QPainter>
#include <QPolygonF>

TSignalGenerator::TSignalGenerator(QWidget* parent) : TSimDrawnWidget(parent) {
    resize(200, 80);
    timer.setInterval(source.IntervalMS());
    connect(&timer, &QTimer::timeout, this, &TSignalGenerator::Tick);
    glow = DarkenColor(trace, 0.55);
}

void TSignalGenerator::SetMode(TSignalMode mode) {
    if (mode == source.Mode()) return;
    source.SetMode(mode);
    Invalidate();
}

void TSignalGenerator::Start() {
    if (running) return;
    // A table plays from its beginning at each start.
    if (source.Mode() == smCSV) source.RewindCsv();
    running = true;
    // Read again because Source() hands out the source for direct changes, which do not reach the
    // timer.
    timer.setInterval(source.IntervalMS());
    timer.start();
    Invalidate();
}

void TSignalGenerator::Stop() {
    if (!running) return;
    running = false;
    timer.stop();
    Invalidate();
}

void TSignalGenerator::SetIntervalMS(int ms) {
    source.SetIntervalMS(ms);
    // Takes the interval back from the source, not ms, so that the timer uses the value the source
    // holds.
    timer.setInterval(source.IntervalMS());
}

void TSignalGenerator::SetVoltageMin(double v) {
    if (source.SetVoltageMin(v)) Invalidate();
}

void TSignalGenerator::SetVoltageMax(double v) {
    if (source.SetVoltageMax(v)) Invalidate();
}

bool TSignalGenerator::LoadCSV(const QString& fileName) {
    const bool ok = source.LoadCSV(fileName, QLocale());
    // Redraws on failure as well, since the mode label depends on whether a table is loaded.
    Invalidate();
    return ok;
}

void TSignalGenerator::ClearCSV() {
    source.ClearCSV();
    Invalidate();
}

void TSignalGenerator::Tick() {
    // A false result ends the run. The timer is stopped before the signal, so a listener already
    // sees Running() as false, and the last tick is still reported.
    if (!source.Tick()) {
        running = false;
        timer.stop();
    }
    emit OnValueChanged();
    if (pacedPaint) {
        MarkStale();
        paintPending = true;
    } else {
        Invalidate();
    }
}

bool TSignalGenerator::PaintPending() {
    // Several ticks between two calls lead to a single paint; the result tells whether one was
    // requested.
    if (!paintPending) return false;
    paintPending = false;
    update();
    return true;
}

void TSignalGenerator::Render(QImage& image) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int W = width(), H = height();
    // The fixed parts live in a layer of their own. It must cover every pixel, because
    // RenderCoversAll tells the base class not to fill the picture first.
    p.drawImage(0, 0, backdrop.Layer(size(), {}, [&](QImage& layer) {
        QPainter q(&layer);
        q.setRenderHint(QPainter::Antialiasing);
        q.fillRect(rect(), SimQColor(background));
        q.setPen(SimDottedPen(grid));
        for (int k = 1; k <= 3; ++k) {
            const int y = 4 + RoundHalfEven((H - 8) * k / 4.0);
            q.drawLine(4, y, W - 4, y);
        }
        q.setPen(QPen(SimQColor(BlendColor(grid, trace, 0.15)), 1));
        q.drawLine(4, H / 2, W - 4, H / 2);
        q.setPen(QPen(SimQColor(border), 1));
        q.setBrush(Qt::NoBrush);
        q.drawRoundedRect(QRectF(0.5, 0.5, W - 1, H - 1), 4, 4);
    }));
    source.History(history);
    const int pw = W - 8, ph = H - 8;
    // Two samples are the minimum, as the spacing divides by n - 1.
    if (history.size() >= 2 && pw >= 10 && ph >= 10) {
        const double span = source.Span();
        const std::size_t n = history.size();
        // Hides the colour member of the same name, hence this->trace below. The minimum voltage
        // lies at the bottom and the maximum at the top: in a control 80 high, ph is 72 and a
        // voltage halfway lands at y = 40.
        QPolygonF trace;
        trace.reserve(static_cast<int>(n));
        for (std::size_t j = 0; j < n; ++j)
            trace.append(QPointF(4 + RoundHalfEven(pw * static_cast<double>(j) / (n - 1)),
                                 4 + RoundHalfEven(ph * (1 - ClampFloat((history[j] - source.VoltageMin()) / span, 0, 1)))));
        // Whole-pixel points and even widths let SimWidePolyline write straight into the image.
        // The glow goes first so that the thin line lies on top.
        SimWidePolyline(p, trace, glow, 4, false);   // a soft band: edges need no smoothing
        SimWidePolyline(p, trace, this->trace, 2);
    }
    // The texts lie over the trace, which moves under them at every tick:
    // each is a stamp drawn once and blended from then on.
    const QLocale locale;
    const int textH = boldText.Height();
    const QString mode = source.Mode() == smRandom ? "RND" : source.CsvLoaded() ? "CSV" : "CSV (empty)";
    boldText.DrawStamped(p, QRect(6, 5, W - 12, textH), Qt::AlignLeft, mode, BlendColor(text, trace, 0.5));
    boldText.DrawStamped(p, QRect(6, 5, W - 12, textH), Qt::AlignRight,
                         running ? QString::fromUtf8("\u25CF RUN") : QString::fromUtf8("\u25A0 STOP"),
                         running ? trace : BlendColor(text, clSimBlack, 0.3));
    plainText.DrawStamped(p, QRect(6, H - 5 - textH, W - 12, textH), Qt::AlignLeft,
                          locale.toString(source.Voltage(), 'f', 2) + "V", text);
    plainText.DrawStamped(p, QRect(6, H - 5 - textH, W - 12, textH), Qt::AlignRight,
                          locale.toString(source.VoltageMin(), 'f', 1) + "-" + locale.toString(source.VoltageMax(), 'f', 1) + "V",
                          BlendColor(text, clSimBlack, 0.3));
}
