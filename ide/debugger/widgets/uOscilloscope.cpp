/*
 * Draws one voltage channel over a grid, either as a computed square wave or as steps through
 * stored samples; SetSignal selects the first and AddSampleAt the second. Setters store a value
 * and call Changed, and the drawing itself is left to Render. Render measures the samples first,
 * then builds the trace, then writes the texts, because the later steps read what the earlier ones
 * stored in measured and timePerDiv. Grid, time scale and measurement box are kept as layers, so
 * an ordinary poll redraws little more than the trace. Render also places the two buttons that
 * mousePressEvent tests.
 */
#include "debugger/widgets/uOscilloscope.h"

#include "debugger/uSimDevices.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

TOscilloscope::TOscilloscope(QWidget* parent) : TSimDrawnWidget(parent) {
    resize(320, 200);
    // Derived from the trace colour here, which replaces the initial value in the class.
    glow = DarkenColor(trace, 0.55);
}

void TOscilloscope::Changed() { Invalidate(); }

void TOscilloscope::RecomputeTimeBase() {
    // Without a positive frequency, or with the automatic base off, the present timePerDiv stays.
    if (autoTimeBase && frequency > 0) timePerDiv = AutoTimePerDiv(frequency, cycles, hDivisions);
}

void TOscilloscope::SetSignal(double f, double d, const QString& text) {
    // Leaving sampled mode counts as a change by itself, so the ideal wave is drawn even when
    // frequency, duty and label equal the stored ones.
    bool changed = sampled;
    sampled = false;
    if (f < 0) f = 0;
    // The comparison is with the stored value, not the last one passed in, so a slow drift in tiny
    // steps is still taken up once it adds up to more than 0.01.
    if (std::fabs(f - frequency) > 0.01) { frequency = f; changed = true; }
    d = ClampFloat(d, 0, 1);
    if (std::fabs(d - duty) > 0.0001) { duty = d; changed = true; }
    if (text != label) { label = text; changed = true; }
    if (changed) {
        RecomputeTimeBase();
        Changed();
    }
}

void TOscilloscope::AddSample(double voltage) {
    // The clock starts with the first sample, so times count from about zero. AddSampleAt writes
    // to the same buffer, so a caller that mixes the two must use the same time origin.
    if (!clock.isValid()) clock.start();
    AddSampleAt(clock.nsecsElapsed() / 1e9, voltage);
}

// Times should not run backwards: SampledTrace takes the newest sample as the right edge and stops
// at the first one later than that.
void TOscilloscope::AddSampleAt(double seconds, double voltage) {
    samples.Add(seconds, voltage);
    sampled = true;
    Changed();
}

void TOscilloscope::SetFrequency(double value) {
    if (value < 0) value = 0;
    if (std::fabs(value - frequency) < 0.01) return;
    frequency = value;
    RecomputeTimeBase();
    Changed();
}

void TOscilloscope::SetDutyRatio(double value) {
    value = ClampFloat(value, 0, 1);
    if (std::fabs(value - duty) < 0.0001) return;
    duty = value;
    Changed();
}

void TOscilloscope::SetVoltageHigh(double value) {
    if (std::fabs(value - vHigh) < 0.001) return;
    vHigh = value;
    Changed();
}

void TOscilloscope::SetVoltageLow(double value) {
    if (std::fabs(value - vLow) < 0.001) return;
    vLow = value;
    Changed();
}

void TOscilloscope::SetTimePerDiv(double value) {
    // The floor keeps the time window above zero, as PwmTrace divides by a width derived from it.
    if (value < 1e-9) value = 1e-9;
    if (std::fabs(value - timePerDiv) < 1e-12) return;
    timePerDiv = value;
    // With the automatic base on and a positive frequency, the next Render computes timePerDiv
    // again and replaces this value.
    Changed();
}

void TOscilloscope::SetAutoTimeBase(bool value) {
    if (value == autoTimeBase) return;
    autoTimeBase = value;
    RecomputeTimeBase();
    Changed();
}

void TOscilloscope::SetCyclesToShow(int value) {
    value = ClampInt(value, 1, 20);
    if (value == cycles) return;
    cycles = value;
    RecomputeTimeBase();
    Changed();
}

void TOscilloscope::SetHDivisions(int value) {
    value = ClampInt(value, 4, 20);
    if (value == hDivisions) return;
    hDivisions = value;
    // The time base depends on the division count too; Render recomputes it before drawing, so it
    // is not done here.
    Changed();
}

void TOscilloscope::SetVDivisions(int value) {
    value = ClampInt(value, 4, 16);
    if (value == vDivisions) return;
    vDivisions = value;
    Changed();
}

void TOscilloscope::SetChannelLabel(const QString& value) {
    if (value == label) return;
    label = value;
    Changed();
}

void TOscilloscope::SetShowInfo(bool value) {
    if (value == showInfo) return;
    showInfo = value;
    Changed();
}

void TOscilloscope::SetShowMeasure(bool value) {
    if (value == showMeasure) return;
    showMeasure = value;
    Changed();
}

QString TOscilloscope::InfoText() const {
    if (!label.isEmpty()) return label;
    // The measured frequency is the one the last Render stored; a label set by the caller takes
    // precedence over it.
    if (sampled && measured.Frequency > 0) return "CH1  " + FormatFrequency(measured.Frequency) + "  (sampled)";
    if (frequency > 0) return "CH1  " + FormatFrequency(frequency);
    return "CH1  No signal";
}

QString TOscilloscope::TimeBaseText() const { return FormatTime(timePerDiv) + "/div"; }

QStringList TOscilloscope::MeasureLines() const {
    const double f = sampled ? measured.Frequency : frequency;
    // Also guards the 1 / f below. Render shows no measurement box for an empty list.
    if (f <= 0) return {};
    const double d = sampled ? measured.Duty : duty;
    const QLocale locale;
    // Render sizes its box for exactly four lines, so a line added here needs a change there. Vpp
    // comes from the configured levels, not from the samples.
    return {"Freq: " + FormatFrequency(f), "T:    " + FormatTime(1 / f),
            "Duty: " + locale.toString(d * 100, 'f', 1) + "%",
            "Vpp:  " + locale.toString(vHigh - vLow, 'f', 1) + "V"};
}

void TOscilloscope::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && autoTimeBase) {
        const QPoint at = event->position().toPoint();
        // The rectangles date from the last Render and are empty when no buttons were drawn, so
        // nothing is hit then. SetCyclesToShow clamps, so a click at 1 or 20 cycles cannot go
        // further.
        if (minusButton.contains(at)) SetCyclesToShow(cycles - 1);
        else if (plusButton.contains(at)) SetCyclesToShow(cycles + 1);
    }
    QWidget::mousePressEvent(event);
}

QPolygonF TOscilloscope::PwmTrace(const QRect& plot, int yHigh, int yLow) const {
    const int left = plot.left(), right = plot.left() + plot.width();
    auto flat = [&](int y) { return QPolygonF({QPointF(left, y), QPointF(right, y)}); };
    // With no frequency there is no period to draw, so the duty alone picks the level: 0.5 and
    // above is high.
    if (frequency <= 0) return flat(duty >= 0.5 ? yHigh : yLow);
    const double window = hDivisions * timePerDiv;
    if (window <= 0) return {};
    if (duty <= 0 || duty >= 1) return flat(duty >= 1 ? yHigh : yLow);
    const double period = 1 / frequency, high = duty * period, perPixel = window / plot.width();
    // Two spare periods cover rounding and a partly visible last one; the cap holds the trace to
    // 25000 points. For 1 kHz at 0.3 ms/div over 10 divisions the window is 3 ms and n = 3 + 2 =
    // 5.
    const int n = ClampInt(RoundHalfEven(window / period) + 2, 1, 5000);
    auto X = [&](double t) { return left + RoundHalfEven(t / perPixel); };
    QPolygonF trace;
    for (int c = 0; c < n; ++c) {
        // Each edge is computed from the start of the window, so rounding errors do not add up.
        // With a 3 ms window on 258 pixels, a 1 ms period starts at left + 0, 86, 172 and 258; the
        // next, at 344, ends the loop.
        const int x0 = X(c * period), xFall = X(c * period + high), xNext = X((c + 1) * period);
        if (x0 > right) break;
        trace << QPointF(x0, yLow) << QPointF(x0, yHigh) << QPointF(xFall, yHigh) << QPointF(xFall, yLow)
              << QPointF(xNext, yLow);
    }
    return trace;
}

QPolygonF TOscilloscope::SampledTrace(const QRect& plot, int yHigh, int yLow) {
    const int left = plot.left(), right = plot.left() + plot.width();
    if (samples.Count() <= 1) return QPolygonF({QPointF(left, yLow), QPointF(right, yLow)});
    // Until a frequency has been measured, the last 0.1 s is shown.
    const double window = measured.Frequency > 0 ? cycles / measured.Frequency : 0.1;
    // Stores the scale that matches this window, which is why the method is not const: 3 cycles at
    // 1 kHz give 3 ms, or 0.3 ms for each of 10 divisions. TimeBaseText reads it afterwards.
    if (hDivisions > 0) timePerDiv = window / hDivisions;
    // The newest sample is pinned to the right edge, so the picture scrolls left as samples
    // arrive.
    const double end = samples.Newest().Time, start = end - window;
    const double range = vHigh - vLow;
    QPolygonF trace;
    int py = 0;
    for (int i = 0; i < samples.Count(); ++i) {
        const auto& s = samples.At(i);
        if (s.Time < start) continue;
        if (s.Time > end) break;
        const int x = left + RoundHalfEven(plot.width() * (s.Time - start) / window);
        // Screen y grows downwards, hence the subtraction from yLow. With levels 0 and 3.3, a
        // sample of 1.65 lands midway; an empty or inverted range puts everything on the middle
        // line. Voltages beyond the levels are held at them by the clamp.
        int y = range > 0 ? yLow - RoundHalfEven((yLow - yHigh) * (s.Voltage - vLow) / range) : (yHigh + yLow) / 2;
        y = ClampInt(y, yHigh, yLow);
        // A step: along at the old level, then up or down at the new x.
        if (!trace.isEmpty()) trace << QPointF(x, py);
        trace << QPointF(x, y);
        py = y;
    }
    if (!trace.isEmpty()) trace << QPointF(right, py);
    return trace;
}

void TOscilloscope::Render(QImage& image) {
    RecomputeTimeBase();
    QPainter p(&image);
    const int W = width(), H = height();
    const QRect plot(50, 28, W - 62, H - 74);
    // Cleared first, so a widget that is too small, or a manual time base, leaves no clickable
    // area behind.
    minusButton = plusButton = QRect();
    if (W < 82 || plot.height() < 20) {
        p.fillRect(rect(), SimQColor(background));
        // The plain fill has replaced the picture, so the next full Render must not build on the
        // areas remembered from before.
        restore.Forget();
        return;
    }
    if (autoTimeBase) {
        minusButton = QRect(plot.left() + 4, plot.bottom() + 24, 22, 16);
        plusButton = QRect(plot.left() + 30, plot.bottom() + 24, 22, 16);
    }
    // The grid, the voltage scale and the buttons change only with the
    // range or the size; the time scale with the time base, which a sampled
    // signal moves a little at every poll; the trace changes every poll.
    const double divW = static_cast<double>(plot.width()) / hDivisions, divH = static_cast<double>(plot.height()) / vDivisions;
    // Whatever the layer below draws from must be in this key or in the size, or a stale layer
    // would be reused. The colours are left out because no setter changes them.
    const std::initializer_list<double> key = {vHigh, vLow, double(hDivisions), double(vDivisions), double(autoTimeBase),
                                               double(cycles)};
    backdrop.Layer(size(), key, [&](QImage& layer) {
        QPainter q(&layer);
        q.fillRect(rect(), SimQColor(background));
        q.setPen(QPen(SimQColor(grid), 1));
        q.drawRect(plot);
        q.setPen(SimDottedPen(grid));
        for (int i = 1; i < hDivisions; ++i) {
            const int x = plot.left() + RoundHalfEven(i * divW);
            q.drawLine(x, plot.top(), x, plot.bottom());
        }
        for (int j = 1; j < vDivisions; ++j) {
            const int y = plot.top() + RoundHalfEven(j * divH);
            q.drawLine(plot.left(), y, plot.right(), y);
        }
        q.setPen(SimDottedPen(LightenColor(grid, 0.15)));
        q.drawLine(plot.left(), plot.center().y(), plot.right(), plot.center().y());
        q.drawLine(plot.center().x(), plot.top(), plot.center().x(), plot.bottom());
        q.setPen(QPen(SimQColor(0x151F15), 1));
        for (int i = 0; i < hDivisions * 5; ++i) {
            // Every fifth tick would fall on a grid line.
            if (i % 5 == 0) continue;
            const int x = plot.left() + RoundHalfEven(i * divW / 5);
            q.drawLine(x, plot.center().y() - 1, x, plot.center().y() + 1);
        }
        for (int j = 0; j < vDivisions * 5; ++j) {
            if (j % 5 == 0) continue;
            const int y = plot.top() + RoundHalfEven(j * divH / 5);
            q.drawLine(plot.center().x() - 1, y, plot.center().x() + 1, y);
        }
        // The scales sit outside the plot, where no trace is drawn.
        const QLocale locale;
        QFont small("DejaVu Sans Mono", 7);
        q.setFont(small);
        q.setPen(SimQColor(0x507050));
        // A range of zero or less falls back to 3.3, so that the labels still step downwards.
        const double range = vHigh - vLow > 0 ? vHigh - vLow : 3.3;
        for (int j = 0; j <= vDivisions; ++j) {
            // Every second line gets a label, and the last one does in any case: 8 divisions label
            // 0, 2, 4, 6 and 8, while 5 label 0, 2, 4 and 5.
            if (j % 2 != 0 && j != vDivisions) continue;
            const int y = plot.top() + RoundHalfEven(j * divH);
            q.drawText(QRect(0, y - 6, plot.left() - 6, 12), Qt::AlignRight | Qt::AlignVCenter,
                       locale.toString(vHigh - static_cast<double>(j) / vDivisions * range, 'f', 1) + "V");
        }
        if (autoTimeBase) {
            for (const auto& [r, t] : {std::pair{minusButton, QString("-")}, std::pair{plusButton, QString("+")}}) {
                q.setPen(SimQColor(grid));
                q.setBrush(SimQColor(BlendColor(background, grid, 0.5)));
                q.drawRoundedRect(r, 3, 3);
                q.setPen(SimQColor(text));
                infoText.Draw(q, r, Qt::AlignCenter, t);
            }
            smallText.Draw(q, QRect(plot.left() + 58, plot.bottom() + 24, 40, 16), Qt::AlignLeft | Qt::AlignVCenter,
                           QString::number(cycles) + "c");
        }
    });
    // The picture still holds the last render over the same backdrop: only
    // the trace and the readings drawn then are put back.
    const bool kept = restore.Begin(p, image, backdrop);
    const QRect scale(0, plot.bottom() + 4, W, 12);
    restore.Add(scale);
    p.drawImage(scale.topLeft(), timeScale.Layer(scale.size(), {timePerDiv, double(hDivisions)}, [&](QImage& layer) {
        // This layer lies over the backdrop, so it must be see-through wherever there is no text.
        layer.fill(Qt::transparent);
        QPainter q(&layer);
        q.setPen(SimQColor(0x507050));
        for (int i = 0; i <= hDivisions; ++i) {
            if (i % 2 != 0 && i != hDivisions) continue;
            const int x = plot.left() + RoundHalfEven(i * divW);
            smallText.Draw(q, QRect(x - 40, 0, 80, 12), Qt::AlignHCenter | Qt::AlignTop, FormatTime(i * timePerDiv));
        }
    }));
    // Must come before the trace and the texts, which both read measured.
    if (sampled) measured = MeasureSamples(samples, vHigh, vLow);
    // The two levels sit 12% in from the plot's edges: for a plot 126 high starting at 28, yHigh
    // is 28 + 15 = 43 and yLow is 154 - 15 = 139.
    int yHigh = plot.top() + RoundHalfEven(0.12 * plot.height());
    int yLow = plot.top() + plot.height() - RoundHalfEven(0.12 * plot.height());
    if (yHigh >= yLow) {
        yHigh = plot.top() + 2;
        yLow = plot.top() + plot.height() - 2;
    }
    p.save();
    // One pixel inside the frame, because the frame belongs to the backdrop and the wide glow
    // would paint over it.
    p.setClipRect(plot.adjusted(1, 1, -1, -1));
    const QPolygonF line = sampled ? SampledTrace(plot, yHigh, yLow) : PwmTrace(plot, yHigh, yLow);
    // The area is recorded with the glow's width of 6, which also covers the narrower trace drawn
    // on top.
    restore.AddPolyline(line, 6, plot.adjusted(1, 1, -1, -1));
    SimWidePolyline(p, line, glow, 6, false);
    SimWidePolyline(p, line, trace, 2);
    // The clip has to go before the readings, which lie outside the plot.
    p.restore();
    // The readings above the plot, where no trace reaches: drawn again only
    // when they change.
    const QString info = showInfo ? InfoText() : QString(), timeBase = showInfo ? TimeBaseText() : QString();
    if (!kept || info != shownInfo || timeBase != shownTimeBase) {
        // Over a kept picture the old text must be wiped first, or the new one would be drawn on
        // top of it.
        if (kept) restore.Put(image, backdrop, QRect(50, 1, W - 50, 22));
        p.setPen(SimQColor(trace));
        infoText.Draw(p, QRect(54, 4, plot.width(), 16), Qt::AlignLeft, info);
        p.setPen(SimQColor(text));
        plainText.Draw(p, QRect(plot.left(), 4, plot.width() - 4, 16), Qt::AlignRight, timeBase);
        shownInfo = info;
        shownTimeBase = timeBase;
    }
    const QStringList lines = MeasureLines();
    if (showMeasure && !lines.isEmpty()) {
        const int lineH = smallText.Height() + 2;
        const QRect box(plot.right() - 130, plot.top() + 6, 130, 4 * lineH + 8);
        restore.Add(box);
        p.drawImage(box.topLeft(), measureBox.Layer(box.size(), {}, [&](QImage& layer) {
            layer.fill(Qt::transparent);
            QPainter q(&layer);
            q.setPen(SimQColor(grid));
            q.setBrush(SimQColor(BlendColor(background, clSimBlack, 0.4)));
            q.drawRoundedRect(QRect(QPoint(0, 0), box.size()), 4, 4);
        }));
        p.setPen(SimQColor(text));
        for (int i = 0; i < lines.size(); ++i)
            smallText.Draw(p, QRect(box.left() + 6, plot.top() + 10 + i * lineH, 124, lineH), Qt::AlignLeft, lines[i]);
    }
    restore.End(image, backdrop);
}
