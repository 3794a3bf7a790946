// The drawn controls offscreen: their mouse rules, setter clamps and, where a
// picture shows the fault, the cached image read back.
#include "GpioSimSupport.h"

#include "debugger/uSimDevices.h"
#include "debugger/widgets/uLedIndicator.h"
#include "debugger/widgets/uOscilloscope.h"
#include "debugger/widgets/uPhotoTransistor.h"
#include "debugger/widgets/uPotentiometer.h"
#include "debugger/widgets/uPushButton.h"
#include "debugger/widgets/uSignalGenerator.h"
#include "debugger/widgets/uWS2812Display.h"

#include <QBackingStore>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <QLocale>
#include <QPainter>
#include <QPolygonF>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

void Wheel(QWidget* w, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// A table rising from 0 V to 3.3 V over a second, in dir.
QString RampCsv(const QTemporaryDir& dir) {
    QFile csv(dir.filePath("ramp.csv"));
    if (csv.open(QIODevice::WriteOnly)) csv.write("0,0\n1000,3.3\n");
    return csv.fileName();
}

// The brightest red among a picture's pixels.
int MaxRed(const QImage& image) {
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) best = std::max(best, image.pixelColor(x, y).red());
    return best;
}

}  // namespace

TEST(PushButton, MouseRules) {
    TPushButton b;
    b.resize(60, 32);
    QSignalSpy press(&b, &TPushButton::OnPress), release(&b, &TPushButton::OnRelease), toggle(&b, &TPushButton::OnToggle);
    const QPointF in(30, 16), out(200, 16);
    SendMouse(&b, QEvent::MouseButtonPress, in, Qt::LeftButton);
    EXPECT_TRUE(b.IsDown());
    SendMouse(&b, QEvent::MouseButtonRelease, in, Qt::LeftButton);
    EXPECT_FALSE(b.IsDown());
    EXPECT_EQ(press.count(), 1);
    EXPECT_EQ(release.count(), 1);
    EXPECT_EQ(toggle.count(), 0);   // momentary

    b.SetButtonMode(bmToggle);
    struct Step { QPointF releaseAt; bool backInside; bool toggled; int releases; };
    const Step steps[] = {{out, false, false, 1}, {in, true, true, 2}};   // dragged out, then dragged back
    for (const Step& s : steps) {
        SendMouse(&b, QEvent::MouseButtonPress, in, Qt::LeftButton);
        EXPECT_TRUE(b.IsPressed());
        SendMouse(&b, QEvent::MouseMove, out, Qt::LeftButton);
        EXPECT_FALSE(b.IsPressed());   // springs up outside
        if (s.backInside) SendMouse(&b, QEvent::MouseMove, in, Qt::LeftButton);
        SendMouse(&b, QEvent::MouseButtonRelease, s.releaseAt, Qt::LeftButton);
        EXPECT_EQ(b.Toggled(), s.toggled);
        EXPECT_EQ(release.count(), s.releases);
    }
    // A toggled button shows down, and up while held.
    EXPECT_TRUE(b.IsDown());
    SendMouse(&b, QEvent::MouseButtonPress, in, Qt::LeftButton);
    EXPECT_FALSE(b.IsDown());
    SendMouse(&b, QEvent::MouseButtonRelease, in, Qt::LeftButton);
    EXPECT_FALSE(b.Toggled());
    b.SetToggled(true);
    b.SetButtonMode(bmMomentary);
    EXPECT_FALSE(b.Toggled());
    const int presses = press.count();
    SendMouse(&b, QEvent::MouseButtonPress, in, Qt::RightButton);
    SendMouse(&b, QEvent::MouseButtonRelease, in, Qt::RightButton);
    EXPECT_EQ(press.count(), presses);
    EXPECT_FALSE(b.IsDown());
    b.SetBorderWidth(99);
    b.SetBevelSize(-3);
    b.SetCornerRadius(80);
    EXPECT_EQ(b.BorderWidth(), 20);
    EXPECT_EQ(b.BevelSize(), 0);
    EXPECT_EQ(b.CornerRadius(), 50);
    b.Picture();
}

TEST(Potentiometer, MouseAndWheel) {
    TPotentiometer k;
    k.resize(80, 80);
    QSignalSpy changed(&k, &TPotentiometer::OnChange);
    SendMouse(&k, QEvent::MouseButtonPress, {40, 79}, Qt::LeftButton);   // straight down: dead zone
    EXPECT_DOUBLE_EQ(k.Position(), 0);
    EXPECT_EQ(changed.count(), 0);
    SendMouse(&k, QEvent::MouseButtonRelease, {40, 79}, Qt::LeftButton);
    SendMouse(&k, QEvent::MouseButtonPress, {79, 40}, Qt::LeftButton);   // 90 degrees
    EXPECT_NEAR(k.Position(), 83.333, 1e-3);
    // Dragging past the end snaps to the maximum while the knob's angle plus
    // the move stays in the near half of the dead zone, to the minimum beyond.
    SendMouse(&k, QEvent::MouseMove, {60, 75}, Qt::LeftButton);     // ~150 degrees
    EXPECT_DOUBLE_EQ(k.Position(), 100);
    SendMouse(&k, QEvent::MouseMove, {45, 79}, Qt::LeftButton);     // ~173 degrees: 135 + 23
    EXPECT_DOUBLE_EQ(k.Position(), 100);
    SendMouse(&k, QEvent::MouseMove, {8, 62}, Qt::LeftButton);      // ~235 degrees: 135 + 62, the far half
    EXPECT_DOUBLE_EQ(k.Position(), 0);
    SendMouse(&k, QEvent::MouseButtonRelease, {30, 77}, Qt::LeftButton);
    Wheel(&k, 120);
    EXPECT_DOUBLE_EQ(k.Position(), 1);
    Wheel(&k, 120, Qt::ShiftModifier);
    EXPECT_NEAR(k.Position(), 1.1, 1e-12);
    Wheel(&k, -120);
    EXPECT_NEAR(k.Position(), 0.1, 1e-12);
    k.SetMaxValue(0);
    EXPECT_DOUBLE_EQ(k.Position(), 0);
    EXPECT_DOUBLE_EQ(k.Scale().ValueToAngle(k.Position()), 225);
    k.SetTickCount(1);
    k.SetIndicatorWidth(9);
    EXPECT_EQ(k.TickCount(), 2);
    EXPECT_EQ(k.IndicatorWidth(), 6);
    // A stray conversion in the format cannot read what was not passed.
    k.SetValueFormat("%s%n");
    k.Picture();
    EXPECT_EQ(FormatSimValue("%s%n", 3.7), "4");
    EXPECT_EQ(FormatSimValue("%.2f V", 3.14159), "3.14 V");
}

TEST(PhotoTransistor, DragWheelAndRays) {
    TPhotoTransistor p;
    p.resize(64, 80);
    EXPECT_DOUBLE_EQ(p.DragStep(false), 51.1875);
    SendMouse(&p, QEvent::MouseButtonPress, {30, 80}, Qt::LeftButton);
    SendMouse(&p, QEvent::MouseMove, {30, 0}, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(p.Position(), 4095);
    SendMouse(&p, QEvent::MouseButtonRelease, {30, 0}, Qt::LeftButton);
    p.SetPosition(0);
    SendMouse(&p, QEvent::MouseButtonPress, {30, 80}, Qt::LeftButton);
    SendMouse(&p, QEvent::MouseMove, {30, 0}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_NEAR(p.Position(), 409.5, 1e-9);
    SendMouse(&p, QEvent::MouseButtonRelease, {30, 0}, Qt::LeftButton);
    struct Case { double position; bool rays, glow; };
    const Case cases[] = {{0, false, false}, {1000, false, true}, {1023, false, true}, {1024, true, true}};
    for (const Case& c : cases) {
        p.SetPosition(c.position);
        EXPECT_EQ(p.DrawsRays(), c.rays) << c.position;
        EXPECT_EQ(p.DrawsGlow(), c.glow) << c.position;
    }
    // Rays light pixels above the lens that the dark sensor leaves alone.
    p.SetPosition(0);
    const QImage dark = p.Picture().copy();
    p.SetPosition(4095);
    EXPECT_NE(dark, p.Picture());
    p.SetMaxValue(0);
    EXPECT_DOUBLE_EQ(p.Level(), 0);
}

TEST(LedIndicator, GeometryAndGlow) {
    TLedIndicator led;
    led.resize(24, 24);
    EXPECT_EQ(led.BezelRadius(), 7);
    EXPECT_EQ(led.LensRadius(), 5);
    led.SetLedColor(0xFF0000);
    const int onRed = MaxRed(led.Picture());
    led.SetIsOn(false);
    EXPECT_LT(MaxRed(led.Picture()), onRed);
    EXPECT_NE(led.ShownColor(), 0xFF0000u);
    led.SetIsOn(true);
    EXPECT_EQ(MaxRed(led.Picture()), onRed);
    TLedIndicator tiny;
    tiny.resize(13, 13);
    const QImage image = tiny.Picture();
    const QColor background = image.pixelColor(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixelColor(x, y), background);
    tiny.SetGlowSize(40);
    EXPECT_EQ(tiny.GlowSize(), 12);
}

TEST(SignalGenerator, WidgetRunsStopsAndClamps) {
    QLocale::setDefault(QLocale::c());
    QTemporaryDir dir;
    const QString ramp = RampCsv(dir);
    TSignalGenerator g;
    QSignalSpy values(&g, &TSignalGenerator::OnValueChanged);
    ASSERT_TRUE(g.LoadCSV(ramp));
    g.SetMode(smCSV);
    g.SetLoopEnabled(false);
    g.Start();
    EXPECT_TRUE(g.Running());
    EXPECT_TRUE(g.Timer().isActive());
    g.Timer().stop();   // ticks by hand from here
    g.Tick();
    EXPECT_EQ(g.AdcValue(), 205);
    for (int i = 2; i <= 20; ++i) g.Tick();
    EXPECT_TRUE(g.Running());
    g.Tick();
    EXPECT_FALSE(g.Running());
    EXPECT_EQ(values.count(), 21);
    EXPECT_DOUBLE_EQ(g.Voltage(), 3.3);
    g.SetIntervalMS(5);
    EXPECT_EQ(g.Timer().interval(), 10);
    g.SetIntervalMS(10000);
    EXPECT_EQ(g.Timer().interval(), 5000);
    g.Picture();
}

// A stamped text blends to the pixels the text drawn straight gives, over a
// trace and at a fraction of a pixel, in every placement.
TEST(SimText, StampedTextMatchesTheTextDrawnStraight) {
    TSimText direct(QFont("DejaVu Sans Mono", 7, QFont::Bold)), stamped(direct.Font());
    auto picture = [](auto draw) {
        QImage image(120, 30, QImage::Format_RGB32);
        image.fill(QColor(0x18, 0x0C, 0x0C));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x80, 0xFF, 0x40), 2));
        p.drawLine(0, 4, 120, 26);
        draw(p);
        return image;
    };
    const struct { QRectF box; int alignment; QString text; } cases[] = {
        {{6, 5, 108, 12}, Qt::AlignLeft, "CSV (empty)"},
        {{6, 5, 108, 12}, Qt::AlignRight, QString::fromUtf8("\u25CF RUN")},
        {{6.5, 13.25, 100, 12}, Qt::AlignLeft, "1.25V"},
        {{0, 0, 120, 30}, Qt::AlignCenter, "0.0-3.3V"}};
    for (const auto& c : cases) {
        const QImage expected = picture([&](QPainter& p) {
            p.setPen(QColor(0xA0, 0xD0, 0x80));
            direct.Draw(p, c.box, c.alignment, c.text);
        });
        // Blending the stamp rounds once more: a level at most, nowhere else.
        for (int twice = 0; twice < 2; ++twice) {
            const QImage got = picture([&](QPainter& p) { stamped.DrawStamped(p, c.box, c.alignment, c.text, 0xA0D080); });
            int worst = 0;
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x) {
                    const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                }
            EXPECT_LE(worst, 1) << qPrintable(c.text);
        }
    }
    EXPECT_EQ(stamped.StampCount(), 4);
}

// The generator's texts are stamps kept between renders: one that rendered
// after every change shows what a fresh one shows in the same state.
TEST(SignalGenerator, ItsTextsFollowTheirValues) {
    QLocale::setDefault(QLocale::c());
    QTemporaryDir dir;
    const QString ramp = RampCsv(dir);
    auto make = [&](TSignalGenerator& g) {
        g.resize(220, 90);
        ASSERT_TRUE(g.LoadCSV(ramp));
        g.SetMode(smCSV);
        g.Start();
        g.Timer().stop();
    };
    TSignalGenerator kept;
    make(kept);
    QImage last = kept.Picture().copy();
    const QRect voltageText(0, 90 - 18, 60, 18);
    auto fresh = [&](int ticks, auto change) {
        TSignalGenerator g;
        make(g);
        for (int i = 0; i < ticks; ++i) g.Tick();
        change(g);
        return g.Picture().copy();
    };
    for (int i = 1; i <= 3; ++i) {
        kept.Tick();
        const QImage now = kept.Picture().copy();
        EXPECT_NE(now.copy(voltageText), last.copy(voltageText)) << "tick " << i;
        EXPECT_EQ(now, fresh(i, [](TSignalGenerator&) {})) << "tick " << i;
        last = now;
    }
    kept.Stop();
    EXPECT_EQ(kept.Picture(), fresh(3, [](TSignalGenerator& g) { g.Stop(); }));
    kept.SetVoltageMax(2.5);
    EXPECT_EQ(kept.Picture(), fresh(3, [](TSignalGenerator& g) { g.Stop(); g.SetVoltageMax(2.5); }));
    kept.ClearCSV();
    EXPECT_EQ(kept.Picture(), fresh(3, [](TSignalGenerator& g) { g.Stop(); g.SetVoltageMax(2.5); g.ClearCSV(); }));
}

TEST(Oscilloscope, TimeBaseMeasureAndButtons) {
    QLocale::setDefault(QLocale::c());
    TOscilloscope s;
    s.resize(320, 200);
    s.SetSignal(1000, 0.25, "");
    EXPECT_DOUBLE_EQ(s.TimePerDiv(), 0.0003);
    s.Picture();
    EXPECT_EQ(s.TimeBaseText(), QString::fromUtf8("300.00 \u00B5s/div"));
    EXPECT_EQ(s.MeasureLines(), (QStringList{"Freq: 1.00 kHz", "T:    1.00 ms", "Duty: 25.0%", "Vpp:  3.3V"}));
    EXPECT_EQ(s.InfoText(), "CH1  1.00 kHz");
    s.SetCyclesToShow(25);
    s.SetHDivisions(2);
    s.SetVDivisions(30);
    EXPECT_EQ(s.CyclesToShow(), 20);
    EXPECT_EQ(s.HDivisions(), 4);
    EXPECT_EQ(s.VDivisions(), 16);
    s.SetCyclesToShow(1);
    s.Picture();
    SendMouse(&s, QEvent::MouseButtonPress, s.MinusButton().center(), Qt::LeftButton);
    EXPECT_EQ(s.CyclesToShow(), 1);
    s.Picture();
    SendMouse(&s, QEvent::MouseButtonPress, s.PlusButton().center(), Qt::LeftButton);
    EXPECT_EQ(s.CyclesToShow(), 2);

    TOscilloscope sampled;
    sampled.resize(320, 200);
    sampled.AddSampleAt(0, 0);
    sampled.AddSampleAt(0.01, 3.3);
    sampled.Picture();
    EXPECT_DOUBLE_EQ(sampled.Measured().Frequency, 0);
    EXPECT_EQ(sampled.InfoText(), "CH1  No signal");
    TOscilloscope square;
    square.resize(320, 200);
    for (int i = 0; i < 100; ++i) square.AddSampleAt(i * 0.01, (i / 5) % 2 ? 3.3 : 0);
    square.Picture();
    EXPECT_NEAR(square.Measured().Frequency, 10, 1e-6);
    EXPECT_NEAR(square.Measured().Duty, 0.5, 1e-6);
    EXPECT_EQ(square.InfoText(), "CH1  10.0 Hz  (sampled)");

    // Duty 1 draws the trace along the high level only.
    TOscilloscope flat;
    flat.resize(320, 200);
    flat.SetSignal(1000, 1, "x");
    const QImage image = flat.Picture();
    const int plotH = 200 - 74, yHigh = 28 + static_cast<int>(std::nearbyint(0.12 * plotH));
    const int yLow = 28 + plotH - static_cast<int>(std::nearbyint(0.12 * plotH));
    // Left of the measure box.
    EXPECT_GT(image.pixelColor(100, yHigh).green(), 200);
    EXPECT_LT(image.pixelColor(100, yLow).green(), 120);
}

// A scope in a window is drawn straight into the window's backing store: the
// window shows what the scope's own picture holds, also after the scope was
// hidden while its signal changed (nothing of the old trace or of what the
// window drew in its place stays), and grab() gets the same picture.
TEST(Oscilloscope, WindowShowsWhatItsPictureHolds) {
    QLocale::setDefault(QLocale::c());
    // The picture a scope of its own draws for the signal.
    auto expected = [](double frequency, double duty) {
        TOscilloscope alone;
        alone.resize(320, 200);
        alone.SetSignal(frequency, duty, "");
        return alone.Picture().copy();
    };
    QWidget top;
    top.resize(400, 260);
    auto* s = new TOscilloscope(&top);
    s->setGeometry(7, 9, 320, 200);
    s->SetSignal(1000, 0.25, "");
    top.show();
    // Window updates are delivered on a short timer of the platform's.
    auto shown = [&] {
        QTest::qWait(50);
        const auto* store = static_cast<QImage*>(top.backingStore()->paintDevice());
        return store->copy(QRect(s->pos(), s->size())).convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(shown(), expected(1000, 0.25));
    const QImage::Format format = static_cast<QImage*>(top.backingStore()->paintDevice())->format();
    ASSERT_TRUE(format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) << format;
    s->SetSignal(2000, 0.5, "");
    EXPECT_EQ(shown(), expected(2000, 0.5));
    s->hide();
    QTest::qWait(50);
    s->SetSignal(500, 0.75, "");
    s->show();
    EXPECT_EQ(shown(), expected(500, 0.75));
    EXPECT_EQ(s->grab().toImage().convertToFormat(QImage::Format_RGB32), expected(500, 0.75));
}

// Traces are written straight into the controls' opaque pictures; the
// painter's own lines (on an image with alpha) are the reference.
TEST(Oscilloscope, DirectTraceMatchesThePainter) {
    const QPolygonF line({{10, 80}, {10, 20}, {60, 20}, {60, 80}, {61, 10}, {120, 75}, {122, 5}, {122, 5}, {190, 60},
                          {150, 95}, {5, 50}});
    struct Case { int width; bool smooth; QRect clip; };
    const Case cases[] = {{2, true, {}}, {4, false, {}}, {6, false, {}}, {2, true, {30, 15, 100, 50}}, {6, false, {-5, 40, 300, 300}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.smooth ? " smooth" : " steps"));
        QImage direct(200, 100, QImage::Format_RGB32), painted(200, 100, QImage::Format_ARGB32_Premultiplied);
        for (QImage* image : {&direct, &painted}) {
            image->fill(QColor(0x18, 0x0C, 0x0C));
            QPainter p(image);
            if (!c.clip.isNull()) p.setClipRect(c.clip);
            SimWidePolyline(p, line, 0x40FF40, c.width, c.smooth);
        }
        // The same band: a lit pixel of either has a lit one of the other
        // beside it (a rounding tie may move a step by one pixel).
        auto lit = [](const QImage& image, int x, int y) {
            return image.rect().contains(x, y) && QColor(image.pixel(x, y)).green() > 0x80;
        };
        auto near = [&](const QImage& image, int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (lit(image, x + dx, y + dy)) return true;
            return false;
        };
        int count = 0, reference = 0, stray = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                if (!c.clip.isNull() && !c.clip.contains(x, y)) {
                    ASSERT_EQ(QColor(direct.pixel(x, y)).green(), 0x0C) << x << "," << y;
                }
                count += lit(direct, x, y);
                reference += lit(painted, x, y);
                stray += (lit(direct, x, y) && !near(painted, x, y)) + (lit(painted, x, y) && !near(direct, x, y));
            }
        EXPECT_GT(count, 100);
        EXPECT_NEAR(count, reference, reference / 20);   // as wide
        EXPECT_EQ(stray, 0);
    }
}

// A render that puts back only what the last one drew gives the picture a
// fresh render gives.
TEST(Oscilloscope, RedrawOverTheLastPictureEqualsAFreshOne) {
    QLocale::setDefault(QLocale::c());
    TOscilloscope again, fresh;
    for (TOscilloscope* s : {&again, &fresh}) s->resize(320, 200);
    again.SetSignal(1000, 0.25, "PWM Ch.0 | Duty 25%");
    again.Picture();
    again.SetSignal(500, 0.6, "PWM Ch.0 | Duty 60%");   // trace, readings and time scale all move
    fresh.SetSignal(500, 0.6, "PWM Ch.0 | Duty 60%");
    EXPECT_EQ(again.Picture(), fresh.Picture());
    again.SetSignal(0, 0, "");   // the measure box goes; the time base stays
    TOscilloscope other;
    other.resize(320, 200);
    other.SetSignal(500, 0.6, "");
    other.SetSignal(0, 0, "");
    EXPECT_EQ(again.Picture(), other.Picture());
}

TEST(WS2812Display, PixelsLayoutAndOff) {
    TWS2812Display d;
    d.resize(300, 60);
    EXPECT_EQ(d.Layout().Columns, 7);
    EXPECT_EQ(d.Layout().Rows, 2);
    std::vector<std::uint8_t> rgb(300 * 3, 0);
    rgb[0] = 1; rgb[1] = 1; rgb[2] = 2;   // LED 0: counts as off
    rgb[3] = 255;                          // LED 1: red
    d.resize(300, 300);
    d.SetLayoutMode(lmMatrix);
    d.SetMatrixCols(8);
    d.SetMatrixRows(8);
    d.SetPixels(rgb.data(), 300, 128);
    EXPECT_EQ(d.LedCount(), 300);
    int x, y, drawn = 0;
    for (int i = 0; i < 300; ++i) drawn += d.LedCenter(i, x, y) ? 1 : 0;
    EXPECT_EQ(drawn, 64);
    const QImage image = d.Picture();
    ASSERT_TRUE(d.LedCenter(1, x, y));
    EXPECT_EQ(image.pixelColor(x, y).red(), 187);   // 255 at brightness 128
    ASSERT_TRUE(d.LedCenter(0, x, y));
    EXPECT_LT(image.pixelColor(x, y).red(), 60);
    // Fewer pixels clear the rest; none at all changes nothing.
    d.SetPixels(rgb.data() + 3, 2, 255);
    EXPECT_EQ(d.LedCount(), 2);
    EXPECT_EQ(d.Pixel(0), 0xFF0000u);
    EXPECT_EQ(d.Pixel(2), 0u);
    d.SetPixels(rgb.data(), 0, 10);
    EXPECT_EQ(d.LedCount(), 2);
    EXPECT_EQ(d.Brightness(), 255);
}
