// The window and a real KivoVM program sharing one block: inputs the window
// writes reach the program, outputs the program makes reach the rows and cards.
#include "GpioSimSupport.h"

#include "debugger/uSimDevices.h"
#include "debugger/widgets/uDeviceCards.h"
#include "debugger/widgets/uLedIndicator.h"
#include "debugger/widgets/uOscilloscope.h"
#include "debugger/widgets/uPhotoTransistor.h"
#include "debugger/widgets/uPotentiometer.h"
#include "debugger/widgets/uPushButton.h"
#include "debugger/widgets/uSignalGenerator.h"
#include "debugger/widgets/uWS2812Display.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>

namespace {

// Echoes what it reads into the analog words of pins 40 (levels) and 41
// (the analog input) and prints every change, until pin 33 reads 7. The echo
// is of the very reads printed, so a line is out before the test sees its echo.
const char* const InputsProgram = R"(use GPIO
GPIO.pinmode(15, GPIO.PULLUP);
GPIO.pinmode(16, GPIO.INPUT);
GPIO.pinmode(17, GPIO.INPUT);
var last = "";
var n = 0;
while (GPIO.aread(33) != 7 and n < 12000)
  var a = GPIO.read(15);
  var b = GPIO.read(16);
  var c = GPIO.read(17);
  var v = GPIO.aread(34);
  var now = a.toString() + " " + b.toString() + " " + c.toString() + " " + v.toString();
  if (now != last) then
    println(now);
    last = now;
  end
  GPIO.awrite(40, a + 2 * b + 4 * c);
  GPIO.awrite(41, v);
  pause(3);
  n = n + 1;
end
)";

// Pin 2 copies pin 32's analog word, so the test sets its level by writing there. Pin 13 is high
// for the first 100 of every 200 clock ticks, a square wave of half duty. Pins 4, 12 and 25 carry
// PWM at duty 128. Pin 33 reading 7 ends the loop, and the cap on n ends it without that signal.
const char* const OutputsProgram = R"(use GPIO
GPIO.pinmode(2, GPIO.OUTPUT);
GPIO.frequency(4, 1000);
GPIO.awrite(4, 128);
GPIO.frequency(12, 1);
GPIO.awrite(12, 128);
GPIO.frequency(25, 1000);
GPIO.awrite(25, 128);
GPIO.pinmode(13, GPIO.OUTPUT);
var n = 0;
while (GPIO.aread(33) != 7 and n < 12000)
  GPIO.write(2, GPIO.aread(32) == 1);
  GPIO.write(13, (clock() % 200) < 100);
  pause(3);
  n = n + 1;
end
)";

}  // namespace

// Drives one input at a time and waits for its echo before touching the next. Pin 40 packs the
// three levels as a + 2b + 4c, so 5 means pins 15 and 17 are high and 16 is low.
TEST_F(GpioSimFixture, InputsReachTheProgram) {
    QLocale::setDefault(QLocale::c());
    // A fatal assertion inside a helper only returns from that helper; the wrapper makes the test
    // stop here too.
    ASSERT_NO_FATAL_FAILURE(compile(InputsProgram));
    wire(15, "Pushbutton");
    wire(16, "Switch");
    window->AddPinRow(17);
    wire(34, "Potentiometer");
    ASSERT_NO_FATAL_FAILURE(start());
    // Pin 17 is the last one the program configures, so seeing its mode means pins 15 and 16 are
    // set up as well.
    ASSERT_TRUE(connectedWithMode(17, 1));
    // The pull-up gives 1 on pin 15 with nothing pressed. This wait also guarantees that the
    // resting line is printed before the first press.
    ASSERT_TRUE(waitFor([&] { return echo(40) == 1; }));

    auto* button = dynamic_cast<TButtonDeviceCard*>(window->FindCard(15))->Button;
    const QPoint mid = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, {}, mid);
    // The program samples the pin once per pass, so a release sent before this echo could hide the
    // press and lose its printed line.
    EXPECT_TRUE(waitFor([&] { return echo(40) == 0; }));
    QTest::mouseRelease(button, Qt::LeftButton, {}, mid);
    EXPECT_TRUE(waitFor([&] { return echo(40) == 1; }));

    auto* toggle = dynamic_cast<TButtonDeviceCard*>(window->FindCard(16))->Button;
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    // Unlike the push button, the switch keeps its level after the click: 1 + 2 = 3, until a
    // second click brings it back to 1.
    EXPECT_TRUE(waitFor([&] { return echo(40) == 3; }));
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    EXPECT_TRUE(waitFor([&] { return echo(40) == 1; }));

    // The Status cell of an input row flips its level.
    ASSERT_TRUE(waitFor([&] { return window->Rows()[static_cast<std::size_t>(rowOf(17))].Direction == pdInput; }));
    // visualRect answers in viewport coordinates, which is why the click goes to the viewport and
    // not to the tree view itself.
    QTreeView* list = window->VSTPinList;
    const QRect status = list->visualRect(list->model()->index(rowOf(17), pcStatus));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, status.center());
    EXPECT_TRUE(waitFor([&] { return echo(40) == 5; }));

    auto* pot = dynamic_cast<TPotDeviceCard*>(window->FindCard(34));
    // A click at 3 o'clock on a 0..360 knob: position 25 of 100.
    QTest::mouseClick(pot->Knob, Qt::LeftButton, {}, QPoint(pot->Knob->width() - 1, pot->Knob->height() / 2));
    EXPECT_DOUBLE_EQ(pot->Knob->Position(), 25);
    EXPECT_TRUE(waitFor([&] { return echo(41) == 1024; }));   // round(0.25 * 4095)
    EXPECT_EQ(pot->ValueLabel->text(), "1024 / 4095");

    // The spin edit over the Status cell of the ADC row.
    const QRect adc = list->visualRect(list->model()->index(rowOf(34), pcStatus));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, adc.center());
    ASSERT_TRUE(window->AnalogEditor->isVisible());
    window->AnalogEditor->setValue(1234);
    // Return commits the typed value and closes the editor; the value then has to reach the
    // program like one set on the card.
    QTest::keyClick(window->AnalogEditor, Qt::Key_Return);
    EXPECT_FALSE(window->AnalogEditor->isVisible());
    EXPECT_TRUE(waitFor([&] { return echo(41) == 1234; }));

    const int x = pot->Bar->width() / 3;
    // The expected value is worked out from the bar's real width, which the layout decides. With a
    // width of 300, x is 100 and the result is 100 / 300 * 4095 = 1365.
    const int expected = static_cast<int>(std::nearbyint(static_cast<double>(x) / pot->Bar->width() * 4095));
    QTest::mouseClick(pot->Bar, Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_TRUE(waitFor([&] { return echo(41) == expected; }));
    EXPECT_EQ(pot->Bar->value(), expected);

    // Re-choosing replaces the card: a light sensor dragged 10 pixels up.
    window->ChooseDevice(rowOf(34), "Phototransistor");
    // Cards exist for pins 15, 16 and 34; pin 17 has just a row. The replaced card is gone from
    // the window, so pot is not used from here on.
    ASSERT_EQ(window->Cards().size(), 3u);
    auto* photo = dynamic_cast<TPhotoDeviceCard*>(window->FindCard(34));
    ASSERT_NE(photo, nullptr);
    // The move must carry the held left button to count as a drag, which SendMouse sets. Going
    // from y 50 to y 40 is 10 pixels up.
    SendMouse(photo->Sensor, QEvent::MouseButtonPress, {30, 50}, Qt::LeftButton);
    SendMouse(photo->Sensor, QEvent::MouseMove, {30, 40}, Qt::LeftButton);
    SendMouse(photo->Sensor, QEvent::MouseButtonRelease, {30, 40}, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return echo(41) == 512; }));   // round(10 * 4095 / 80)
    shot("inputs.png");

    // Sent only after the last echo has been checked, since 7 ends the loop and later input would
    // not be read.
    signal(33, 7);
    const QStringList lines = ProgramLines(finish());
    // The program prints only when the combined reading changes, so the list holds one line per
    // step in order. A level that flickered or a step that passed through an intermediate value
    // would add a line and fail the comparison.
    const QStringList want = {"1 0 0 0", "0 0 0 0", "1 0 0 0", "1 1 0 0", "1 0 0 0", "1 0 1 0",
                              "1 0 1 1024", "1 0 1 1234", QString("1 0 1 %1").arg(expected), "1 0 1 512"};
    EXPECT_EQ(lines, want) << lines.join(" | ").toStdString();
}

TEST_F(GpioSimFixture, OutputsReachRowsAndCards) {
    // The scope texts checked below contain decimals such as "1.00 kHz"; the C locale fixes the
    // decimal point whatever the machine's settings.
    QLocale::setDefault(QLocale::c());
    ASSERT_NO_FATAL_FAILURE(compile(OutputsProgram));
    wire(2, "Red LED");
    wire(4, "Red LED");
    window->AddPinRow(12);
    wire(13, "Oscilloscope");
    wire(25, "Oscilloscope");
    ASSERT_NO_FATAL_FAILURE(start());
    // Setting pin 13's mode is the program's last setup step, so the PWM pins 4, 12 and 25 are
    // already running once it shows.
    ASSERT_TRUE(connectedWithMode(13, 2));
    EXPECT_EQ(window->StatusText(), "Status: CONNECTED TO VM");

    auto* led = dynamic_cast<TLedDeviceCard*>(window->FindCard(2));
    // An output pin colours the LED card in its own accent, on the tinted panel.
    EXPECT_TRUE(waitFor([&] { return led->BackgroundColor() == TSimColor(0x332008); }));
    EXPECT_EQ(led->BorderColor(), TSimColor(0xFFA028));
    signal(32, 1);
    EXPECT_TRUE(waitFor([&] { return led->Led->IsOn() && led->ValueLabel->text() == "ON (HIGH)"; }));
    signal(32, 0);
    EXPECT_TRUE(waitFor([&] { return !led->Led->IsOn() && led->ValueLabel->text() == "OFF (LOW)"; }));

    auto* pwm = dynamic_cast<TLedDeviceCard*>(window->FindCard(4));
    // 128 / 255 is 50.2 percent, shown as 50.
    EXPECT_TRUE(waitFor([&] { return pwm->ValueLabel->text() == "Duty: 128 / 255  (50%)"; }));
    EXPECT_EQ(pwm->SecondLabel->text(), "PWM Ch.0 | 1000Hz | 8bit");
    EXPECT_TRUE(pwm->Led->IsOn());
    EXPECT_EQ(PinCellText(window->Rows()[static_cast<std::size_t>(rowOf(4))], pcType), "PWM Ch.0");

    // The 1 Hz channel blinks its row: both levels within a little more than a second.
    bool high = false, low = false;
    // The wait serves as a sampler: each poll records the level seen, and it ends early once both
    // have occurred. The row is looked up afresh each time rather than held across polls. Three
    // seconds cover about three periods at 1 Hz.
    waitFor([&] {
        const TPinRow& row = window->Rows()[static_cast<std::size_t>(rowOf(12))];
        EXPECT_EQ(row.PinType, ptDigital);
        (row.Level ? high : low) = true;
        return high && low;
    }, 3000);
    EXPECT_TRUE(high && low);

    auto* toggled = dynamic_cast<TScopeDeviceCard*>(window->FindCard(13));
    // Lets the event loop run while the scope collects samples; two seconds hold about ten periods
    // of the 200 ms wave.
    QTest::qWait(2000);
    toggled->Scope->Picture();
    // One period of 200 ms gives 5 Hz, with 100 ms high for a duty of 0.5. The tolerances leave
    // room for the program's pause and the window's polling.
    EXPECT_NEAR(toggled->Scope->Measured().Frequency, 5, 0.8);
    EXPECT_NEAR(toggled->Scope->Measured().Duty, 0.5, 0.15);
    auto* channel = dynamic_cast<TScopeDeviceCard*>(window->FindCard(25));
    channel->Scope->Picture();
    const QStringList box = channel->Scope->MeasureLines();
    ASSERT_EQ(box.size(), 4);
    EXPECT_EQ(box[0], "Freq: 1.00 kHz");
    EXPECT_EQ(box[1], "T:    1.00 ms");
    EXPECT_EQ(channel->Scope->InfoText(), "CH1  PWM Ch.2 | 1.00 kHz | 8bit | Duty 50%");

    shot("outputs.png");

    // The VM's end, then a second run on a new block.
    signal(33, 7);
    // The output is not needed here; the call waits for the process to end, which must happen
    // before the same QProcess can be started again.
    finish();
    EXPECT_TRUE(waitFor([&] { return window->StatusText() == "Status: VM CLOSED (Disconnecting...)"; }));
    EXPECT_FALSE(window->Connected());
    ASSERT_NO_FATAL_FAILURE(start());
    // signal() writes through the block without checking it, so the connection must be back first.
    // The 7 left by the first run must not carry over either, or the new loop would end at once.
    EXPECT_TRUE(waitFor([&] { return window->Connected() && window->StatusText() == "Status: CONNECTED TO VM"; }));
    signal(32, 1);
    EXPECT_TRUE(waitFor([&] { return led->Led->IsOn(); }));
    signal(33, 7);
    finish();
}

// The program ends in two stages: any nonzero value on pin 33 closes the strip, and 7 then ends
// the process. The counter n is shared by both loops.
TEST_F(GpioSimFixture, StripPixelsLayoutAndClose) {
    ASSERT_NO_FATAL_FAILURE(compile(R"(use GPIO
use LED
var s = LED.new(5, 64);
s.fill(0, 0, 40);
s.setPixel(8, 255, 0, 0);
s.setPixel(63, 0, 255, 0);
s.show();
var n = 0;
while (GPIO.aread(33) == 0 and n < 12000)
  pause(3);
  n = n + 1;
end
s.close();
while (GPIO.aread(33) != 7 and n < 12000)
  pause(3);
  n = n + 1;
end
)"));
    wire(5, "WS2812 Strip");
    auto* card = dynamic_cast<TWS2812DeviceCard*>(window->FindCard(5));
    // Layout and wiring are chosen before the program starts, so the card has to carry them over
    // to the strip once it appears.
    card->LayoutBox->setCurrentIndex(1);   // "8 x 8"
    card->WiringBox->setCurrentIndex(1);   // serpentine rows
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([&] { return window->Connected() && card->Display->LedCount() == 64; }));
    TWS2812Display* d = card->Display;
    // Pixels read as 0xRRGGBB: the fill of (0, 0, 40) becomes 0x000028, and LEDs 8 and 63 were
    // overwritten with red and green.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(d->Pixel(i), i == 8 ? 0xFF0000u : i == 63 ? 0x00FF00u : 0x000028u) << i;
    const std::size_t at = sim::strip_at(card->StripIndex);
    EXPECT_EQ(sim::get8(block(), at + sim::kStripMatrixWidth), 8);
    EXPECT_EQ(sim::get8(block(), at + sim::kStripMatrixHeight), 8);
    // Zero once the display holds the pixels: the frame from show() has been taken.
    EXPECT_EQ(sim::get8(block(), at + sim::kStripChanged), 0);
    EXPECT_EQ(card->ValueLabel->text(), "64 LEDs | 8x8 | Bright: 255");
    // Row one holds LEDs 0 to 7 and serpentine wiring runs the next row backwards, so LED 8 lies
    // directly below LED 7. With every row running the same way it would lie below LED 0.
    int x7, y7, x8, y8;
    ASSERT_TRUE(d->LedCenter(7, x7, y7));
    ASSERT_TRUE(d->LedCenter(8, x8, y8));
    EXPECT_EQ(x8, x7);   // LED 8 at the right end of the second row
    EXPECT_GT(y8, y7);
    const QColor lit = d->Picture().pixelColor(x8, y8);
    EXPECT_GT(lit.red(), 200);
    EXPECT_LT(lit.green(), 60);

    shot("strip.png");
    // A 1 leaves the first loop but not the second, so the program stays alive after closing the
    // strip. The text therefore comes from the strip's end and not from a lost connection.
    signal(33, 1);
    EXPECT_TRUE(waitFor([&] { return card->ValueLabel->text() == "No active strip"; }));
    signal(33, 7);
    finish();
}

TEST_F(GpioSimFixture, CardsConnectedWhileTheProgramRunsDriveAndShowTheLiveBlock) {
    QLocale::setDefault(QLocale::c());
    ASSERT_NO_FATAL_FAILURE(compile(R"(use GPIO
use LED
GPIO.pinmode(15, GPIO.PULLUP);
var s = LED.new(5, 8);
s.fill(0, 0, 40);
s.setPixel(2, 255, 0, 0);
s.show();
var last = -1;
var n = 0;
while (GPIO.aread(33) != 7 and n < 12000)
  var now = GPIO.read(15);
  if (now != last) then
    println(now);
    last = now;
  end
  GPIO.awrite(40, now + 2);
  pause(3);
  n = n + 1;
end
)"));
    ASSERT_NO_FATAL_FAILURE(start());
    // The program echoes the level plus 2, giving 2 or 3, so a real echo cannot be confused with
    // an untouched 0 or with the -1 for no block.
    ASSERT_TRUE(waitFor([&] { return window->Connected() && echo(40) == 3; }));
    // Nothing was wired before the start: both cards come now.
    wire(15, "Pushbutton");
    wire(5, "WS2812 Strip");
    auto* button = dynamic_cast<TButtonDeviceCard*>(window->FindCard(15));
    auto* strip = dynamic_cast<TWS2812DeviceCard*>(window->FindCard(5));
    ASSERT_TRUE(button && strip);
    // The strip the program showed before the card came, from its next poll.
    EXPECT_TRUE(waitFor([&] { return strip->Display->Pixel(2) == 0xFF0000u; }, 5000))
        << strip->ValueLabel->text().toStdString();
    EXPECT_EQ(strip->ValueLabel->text(), "8 LEDs | Strip | Bright: 255");
    EXPECT_EQ(strip->Display->Pixel(0), 0x000028u);
    // A card made again after the show() the first one took draws it too.
    window->ChooseDevice(rowOf(5), "WS2812 Strip");
    // The old pointer belongs to the replaced card, so the new one has to be looked up.
    strip = dynamic_cast<TWS2812DeviceCard*>(window->FindCard(5));
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(waitFor([&] { return strip->Display->Pixel(2) == 0xFF0000u; }, 5000))
        << strip->ValueLabel->text().toStdString();
    const auto rowText = [&] {
        return window->VSTPinList->model()->index(rowOf(15), pcStatus).data().toString().trimmed();
    };
    // A pull-up input at rest: the card and the row say the same level.
    EXPECT_TRUE(waitFor([&] { return button->ValueLabel->text() == "Released (HIGH)" && rowText() == "HIGH"; }, 5000))
        << button->ValueLabel->text().toStdString() << " / " << rowText().toStdString();

    const QPoint mid = button->Button->rect().center();
    QTest::mousePress(button->Button, Qt::LeftButton, {}, mid);
    // At once, before the next poll: the card and the row agree.
    EXPECT_EQ(button->ValueLabel->text(), "PRESSED (LOW)");
    EXPECT_EQ(rowText(), "LOW");
    // 0 + 2: the press has reached the program. The check after it makes sure that later polls
    // leave the card and row as the click set them.
    EXPECT_TRUE(waitFor([&] { return echo(40) == 2; }));
    EXPECT_TRUE(waitFor([&] { return button->ValueLabel->text() == "PRESSED (LOW)" && rowText() == "LOW"; }, 5000))
        << button->ValueLabel->text().toStdString() << " / " << rowText().toStdString();
    QTest::mouseRelease(button->Button, Qt::LeftButton, {}, mid);
    EXPECT_TRUE(waitFor([&] { return echo(40) == 3; }));
    EXPECT_TRUE(waitFor([&] { return button->ValueLabel->text() == "Released (HIGH)" && rowText() == "HIGH"; }, 5000));

    signal(33, 7);
    // Just three lines: wiring the button to the running program left the pin high, as another
    // level would have been printed.
    EXPECT_EQ(ProgramLines(finish()), (QStringList{"1", "0", "1"}));
}

// This program needs no stop signal; it ends by itself after five changed readings, or when n
// reaches its cap.
TEST_F(GpioSimFixture, SignalGeneratorFeedsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(compile(R"(use GPIO
GPIO.pinmode(34, GPIO.INPUT);
var seen = 0;
var last = 0;
var n = 0;
while (seen < 5 and n < 20000)
  var v = GPIO.aread(34);
  if (v != last) then
    println(v);
    last = v;
    seen = seen + 1;
  end
  pause(2);
  n = n + 1;
end
)"));
    QFile csv(folder.filePath("ramp.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("# ramp\n0,0\n1000,3.3\n");
    csv.close();
    QLocale::setDefault(QLocale::c());
    wire(34, "Signal generator");
    auto* card = dynamic_cast<TSigGenDeviceCard*>(window->FindCard(34));
    ASSERT_TRUE(card->Generator->LoadCSV(csv.fileName()));
    card->ModeBox->setCurrentIndex(1);
    EXPECT_EQ(card->Generator->Mode(), smCSV);
    ASSERT_NO_FATAL_FAILURE(start());
    // Play comes only after the program has set up the pin, so that the start of the ramp is not
    // over before anything reads it.
    ASSERT_TRUE(connectedWithMode(34, 1));
    QTest::mouseClick(card->PlayButton, Qt::LeftButton);
    EXPECT_TRUE(card->Generator->Running());
    EXPECT_EQ(card->PlayButton->text(), QString::fromUtf8("\u25A0 Stop"));
    const QStringList lines = ProgramLines(finish());
    shot("generator.png");
    // Must stop the test on a wrong count, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 5) << lines.join(" | ").toStdString();
    // round(0.05 * 4095) = round(204.75): the first nonzero reading is one twentieth of the way up
    // the ramp, with 3.3 as full scale.
    EXPECT_EQ(lines[0], "205");
    // A rising ramp gives strictly growing values; a repeat or a restart from zero would break the
    // order.
    for (int i = 1; i < 5; ++i) EXPECT_GT(lines[i].toInt(), lines[i - 1].toInt()) << lines.join(" ").toStdString();
}
