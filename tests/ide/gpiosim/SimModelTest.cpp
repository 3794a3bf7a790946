// The simulator's window-free rules: pin rows, the device rule, the cell
// texts, the pin file, the cards' texts and the controls' arithmetic.
#include "../FullDisk.h"
#include "debugger/uKivoSimPins.h"
#include "debugger/uKnobMath.h"
#include "debugger/uScopeSamples.h"
#include "debugger/uSignalSource.h"
#include "debugger/uSimColors.h"
#include "debugger/uSimDevices.h"
#include "debugger/uWS2812Layout.h"
#include "platform/sim_memory_layout.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

namespace {

using Block = std::array<std::uint8_t, sim::kSize>;

// Writes one PWM channel record into the block. The values are cut to the width of their fields:
// one byte for bits and pin, two for the duty.
void SetChannel(Block& b, int c, std::uint32_t hz, int bits, int duty, int pin) {
    const std::size_t at = sim::channel_at(c);
    sim::put32(b.data(), at, hz);
    sim::put8(b.data(), at + sim::kChanResolution, static_cast<std::uint8_t>(bits));
    sim::put16(b.data(), at + sim::kChanDuty, static_cast<std::uint16_t>(duty));
    sim::put8(b.data(), at + sim::kChanPin, static_cast<std::uint8_t>(pin));
}

// Returns the path so that the call can stand inside the read being tested; the file is closed by
// then. It uses EXPECT because ASSERT needs a function that returns void.
QString WriteText(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

}  // namespace

TEST(GpioSim, ModeByteGivesDirectionTypePull) {
    // The expected result for each mode byte. 18 acts like 2; 3 and 4 set direction and type but
    // leave the pull alone; 0 and 7 are unknown and change none of the three.
    struct Case { std::uint8_t mode; int dir, type, pull; };
    // The row starts as output/I2C/pull-down so that "unchanged" shows.
    const Case cases[] = {{1, pdInput, ptDigital, ppNone},    {2, pdOutput, ptDigital, ppNone},
                          {18, pdOutput, ptDigital, ppNone},  {3, pdOutput, ptAnalogOut, ppPullDown},
                          {4, pdOutput, ptAnalogOut, ppPullDown}, {5, pdInput, ptDigital, ppPullUp},
                          {9, pdInput, ptDigital, ppPullDown}, {0, pdOutput, ptI2C, ppPullDown},
                          {7, pdOutput, ptI2C, ppPullDown}};
    for (const Case& c : cases) {
        TPinRow row = NewPinRow(4);
        row.Direction = pdOutput;
        row.PinType = ptI2C;
        row.Pull = ppPullDown;
        // The five bytes are mode, level, value low, value high and channel. A level of 7 counts
        // as high because it is not zero, 0x34 and 0x12 give 0x1234, and 0xFF means no channel,
        // which the row holds as -1.
        const std::uint8_t record[5] = {c.mode, 7, 0x34, 0x12, 0xFF};
        DecodePinRecord(row, record);
        EXPECT_EQ(row.Direction, c.dir) << int(c.mode);
        EXPECT_EQ(row.PinType, c.type) << int(c.mode);
        EXPECT_EQ(row.Pull, c.pull) << int(c.mode);
        EXPECT_TRUE(row.Level);
        EXPECT_EQ(row.AnalogValue, 0x1234);
        EXPECT_EQ(row.PwmChannel, -1);
    }
}

TEST(GpioSim, DeviceRuleInOrder) {
    struct Case { const char* name; TSimColor color; int type; };
    // A type of ptI2C in this table means that the rule left the type alone. Case matters for one
    // name: "MyPushbutton2" matches by a part of it while "pushbutton" does not, although "green
    // led" and "SWITCH" match in any spelling.
    const Case cases[] = {{"Red LED", 0xFF0000, ptI2C},        {"green led", 0x00FF00, ptI2C},
                          {"Blue LED", 0x57C2FF, ptI2C},       {"MyPushbutton2", 0xFFFF00, ptDigital},
                          {"pushbutton", 0x808080, ptI2C},     {"SWITCH", 0xFFFF00, ptDigital},
                          {"Potentiometer", 0xFF00FF, ptAdcInput}, {"Temperature", 0xFF00FF, ptAdcInput},
                          {"Signal generator", 0x00FF00, ptAdcInput}, {"Oscilloscope", 0xFFFF00, ptI2C},
                          {"WS2812 Strip", 0xFF00FF, ptI2C},   {"Phototransistor", 0x808080, ptI2C},
                          {"-- Free --", 0x808080, ptI2C}};
    for (const Case& c : cases) {
        // 1 is none of the expected colours, so each name is shown to set one, be it the grey
        // default.
        TSimColor color = 1;
        std::int32_t type = ptI2C;
        ApplyDeviceRule(c.name, color, type);
        EXPECT_EQ(color, c.color) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    // "Pushbutton" on the list is "PushButton" by kind: both give a card.
    EXPECT_EQ(DeviceKindFromName("Pushbutton"), dkPushButton);
    EXPECT_EQ(DeviceKindFromName("Signal generator"), dkSignalGenerator);
    EXPECT_EQ(DeviceKindFromName("-- Free --"), dkNone);
    // An unknown name gives the same kind as a free pin, and so no card.
    EXPECT_EQ(DeviceKindFromName("Toaster"), dkNone);
}

// The arguments are level, type and channel, and the order of the rules counts. A channel of 0 or
// above wins over type and level; then come analog output and ADC input, and the level decides
// only for a digital pin.
TEST(GpioSim, PinStateColor) {
    EXPECT_EQ(PinStateColor(false, ptDigital, 0), 0xFFDC28u);
    EXPECT_EQ(PinStateColor(true, ptAnalogOut, 127), 0xFFDC28u);
    EXPECT_EQ(PinStateColor(true, ptAnalogOut, -1), 0x50DC50u);
    EXPECT_EQ(PinStateColor(false, ptAdcInput, -1), 0xB450FFu);
    EXPECT_EQ(PinStateColor(true, ptDigital, -1), 0xFFA028u);
    EXPECT_EQ(PinStateColor(false, ptDigital, -1), 0x50A0FFu);
}

TEST(GpioSim, PwmBlink) {
    Block b{};
    TPinRow row = NewPinRow(4);
    row.PwmChannel = 0;
    SetChannel(b, 0, 1, 8, 127, 4);   // 1 Hz, duty 127/255: on for round(1000*127/255) = 498 ms
    // The last argument is the time in milliseconds. 10,000 is ten whole periods, so the phase is
    // 100, inside the 498 ms of "on"; at 600 below it is past them.
    ApplyPwmBlink(row, b.data(), 10'000 + 100);
    EXPECT_TRUE(row.Level);
    EXPECT_EQ(row.PinType, ptDigital);
    // The value is the raw duty, whether the blink is on or off at that moment.
    EXPECT_EQ(row.AnalogValue, 127);
    ApplyPwmBlink(row, b.data(), 10'000 + 600);
    EXPECT_FALSE(row.Level);

    TPinRow fast = NewPinRow(4);
    fast.PinType = ptAnalogOut;
    fast.PwmChannel = 0;
    // At 11 Hz the pin is no longer blinked: it stays an analog output and its status cell shows
    // the duty as a number.
    SetChannel(b, 0, 11, 8, 128, 4);
    ApplyPwmBlink(fast, b.data(), 0);
    EXPECT_EQ(fast.PinType, ptAnalogOut);
    EXPECT_EQ(PinCellText(fast, pcStatus), "128");

    // 0 bits: scaled against 255, full duty is always on.
    TPinRow zero = NewPinRow(4);
    zero.PwmChannel = 0;
    SetChannel(b, 0, 2, 0, 255, 4);
    // The first, middle and last millisecond of the 500 ms period at 2 Hz. At 499 a full duty
    // rounded down would show as a gap.
    for (int t : {0, 250, 499}) {
        ApplyPwmBlink(zero, b.data(), t);
        EXPECT_TRUE(zero.Level) << t;
    }
    EXPECT_EQ(PwmFullScale(0), 255);

    // A new row has no channel. Bits and duty left over from an earlier one must be cleared, or
    // the row would go on showing them.
    TPinRow none = NewPinRow(4);
    none.PwmBits = 8;
    none.PwmDuty = 9;
    ApplyPwmBlink(none, b.data(), 0);
    EXPECT_EQ(none.PwmBits, 0);
    EXPECT_EQ(none.PwmDuty, 0);
}

TEST(GpioSim, ResolutionAboveSixteenBitsCountsAsSixteen) {
    // 65535 is 2^16 - 1. The resolution is a byte from the block and can be as high as 255, and
    // shifting a 32-bit integer that far is undefined in C++, so it has to be limited before the
    // shift.
    for (int bits : {17, 31, 32, 200, 255}) EXPECT_EQ(PwmFullScale(bits), 65535) << bits;
    EXPECT_EQ(PwmFullScale(16), 65535);
    EXPECT_EQ(PwmFullScale(1), 1);
    Block b{};
    TPinRow row = NewPinRow(4);
    row.PwmChannel = 0;
    SetChannel(b, 0, 1, 200, 65535, 4);
    // 999 is the last millisecond of the period at 1 Hz, where anything short of a full duty could
    // be off.
    ApplyPwmBlink(row, b.data(), 999);
    EXPECT_TRUE(row.Level);
    EXPECT_EQ(StatusFullScale(row), 65535);
}

TEST(GpioSim, CellTexts) {
    TPinRow row = NewPinRow(13);
    EXPECT_EQ(PinCellText(row, pcGpio), "GP13");
    // The six leading blanks belong to the texts of direction and digital level; the other texts
    // have none.
    EXPECT_EQ(PinCellText(row, pcDirection), "      INPUT");
    EXPECT_EQ(PinCellText(row, pcType), "DIGITAL");
    EXPECT_EQ(PinCellText(row, pcPull), "NONE");
    EXPECT_EQ(PinCellText(row, pcStatus), "      LOW");
    EXPECT_EQ(PinCellText(row, pcConnected), "-- Free --");
    row.Direction = pdOutput;
    row.Level = true;
    row.Pull = ppPullDown;
    EXPECT_EQ(PinCellText(row, pcDirection), "      OUTPUT");
    EXPECT_EQ(PinCellText(row, pcStatus), "      HIGH");
    EXPECT_EQ(PinCellText(row, pcPull), "PULLDOWN");
    row.PinType = ptAnalogOut;
    row.AnalogValue = 77;
    EXPECT_EQ(PinCellText(row, pcType), "DAC_OUT");
    EXPECT_EQ(PinCellText(row, pcStatus), "77");
    // The channel turns DAC_OUT into a PWM text, but only for an analog output: with ADC input and
    // I2C below the channel is still 3 and does not show.
    row.PwmChannel = 3;
    EXPECT_EQ(PinCellText(row, pcType), "PWM Ch.3");
    row.PinType = ptAdcInput;
    EXPECT_EQ(PinCellText(row, pcType), "ADC_IN");
    row.PinType = ptI2C;
    row.Pull = ppPullUp;
    EXPECT_EQ(PinCellText(row, pcType), "I2C");
    EXPECT_EQ(PinCellText(row, pcPull), "PULLUP");
}

TEST(GpioSim, AddPinMessages) {
    std::vector<TPinRow> rows = {NewPinRow(13)};
    // The result is the message to show, empty when the pin can be added. The number is written
    // only in that case, so -1 has to survive all four refusals.
    int gpio = -1;
    EXPECT_EQ(CheckNewPin("abc", rows, &gpio), "Error: \"abc\" is not a valid number.");
    // 49 and -1 are the first numbers outside the range at either end; 48 below is the last one
    // inside.
    EXPECT_EQ(CheckNewPin("49", rows, &gpio), "Error: GPIO must be between 0 and 48");
    EXPECT_EQ(CheckNewPin("-1", rows, &gpio), "Error: GPIO must be between 0 and 48");
    EXPECT_EQ(CheckNewPin("13", rows, &gpio), "GPIO 13 already exists in the list.");
    EXPECT_EQ(gpio, -1);
    EXPECT_EQ(CheckNewPin("48", rows, &gpio), "");
    EXPECT_EQ(gpio, 48);
}

TEST(GpioSim, PinFile) {
    QTemporaryDir dir;
    const QString path = SimPinFilePath(dir.path());
    EXPECT_TRUE(path.endsWith("/Config/kivo_sim.json"));
    // Without a project folder there is no path, rather than one at the root of the disk.
    EXPECT_TRUE(SimPinFilePath("").isEmpty());
    QString error;
    // The third name has a letter outside ASCII, to show that the encoding survives the round
    // trip.
    const std::vector<TSimPinEntry> saved = {{13, "Red LED"}, {4, "-- Free --"}, {2, QString::fromUtf8("Señal")}};
    // The temporary folder is still empty here, so the write has to create Config as well.
    ASSERT_TRUE(WriteSimPinFile(path, saved, error)) << error.toStdString();
    std::vector<TSimPinEntry> loaded;
    ASSERT_TRUE(ReadSimPinFile(path, loaded, error));
    ASSERT_EQ(loaded.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded[i].Gpio, saved[i].Gpio);
        EXPECT_EQ(loaded[i].ConnectedTo, saved[i].ConnectedTo);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.filePath("Config")).entryList(QDir::Files), QStringList{"kivo_sim.json"});
    // A full disk: false with the reason, the old pins whole.
    {
        // The full disk lasts for this scope only, so the reads and writes after it work as usual.
        TFullDisk full;
        EXPECT_FALSE(WriteSimPinFile(path, {{5, "Other"}}, error));
    }
    EXPECT_TRUE(error.endsWith(": File too large")) << error.toStdString();
    ASSERT_TRUE(ReadSimPinFile(path, loaded, error));
    EXPECT_EQ(loaded.size(), 3u);
    // Hidden files are listed too, so a temporary file left by the failed write would show
    // whatever its name.
    EXPECT_EQ(QDir(dir.filePath("Config")).entryList(QDir::Files | QDir::Hidden), QStringList{"kivo_sim.json"});

    struct Case { const char* text; bool ok; std::size_t rows; };
    // A bad entry and a bad file are different things: GPIO 60 or a missing GPIO drops that entry
    // and the read still succeeds, while a missing "pins" list, an array at the top or broken JSON
    // fails the whole read.
    const Case cases[] = {{R"({"pins":[{"gpio":60,"connectedTo":"Red LED"},{"gpio":5}]})", true, 1},
                          {R"({"pins":[{"connectedTo":"Red LED"}]})", true, 0},
                          {R"({"other":[]})", false, 99},
                          {R"([1,2])", false, 99},
                          {R"({"pins": [ {"gpio": 1,)", false, 99}};
    for (const Case& c : cases) {
        // Starts with 99 entries, so a failed read shows that it left the caller's list alone and
        // a good one that it replaced the list instead of adding to it.
        std::vector<TSimPinEntry> entries(99);
        const bool ok = ReadSimPinFile(WriteText(dir, "case.json", c.text), entries, error);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(entries.size(), c.rows) << c.text;
        if (!ok) {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    std::vector<TSimPinEntry> entries;
    ReadSimPinFile(WriteText(dir, "d.json", R"({"pins":[{"gpio":5}]})"), entries, error);
    ASSERT_EQ(entries.size(), 1u);
    // An entry without a device name is kept and read as a free pin.
    EXPECT_EQ(entries[0].ConnectedTo, "-- Free --");
}

TEST(GpioSim, ColourHelpersRoundHalfToEven) {
    // 0 + 5 * 0.5 = 2.5 -> 2; 0 + 7 * 0.5 = 3.5 -> 4.
    EXPECT_EQ(BlendColor(SimRgb(0, 0, 0), SimRgb(5, 7, 1), 0.5), SimRgb(2, 4, 0));
    // A factor outside 0 to 1 is held at the nearer end, so a blend never goes beyond its two
    // colours.
    EXPECT_EQ(BlendColor(SimRgb(10, 10, 10), SimRgb(20, 20, 20), 2), SimRgb(20, 20, 20));
    EXPECT_EQ(BlendColor(SimRgb(10, 10, 10), SimRgb(20, 20, 20), -1), SimRgb(10, 10, 10));
    // Goes half the way to 255: 1 + 254 * 0.5 = 128 and 3 + 252 * 0.5 = 129, while 255 has nowhere
    // left to go.
    EXPECT_EQ(LightenColor(SimRgb(1, 3, 255), 0.5), SimRgb(128, 129, 255));
    // 2.5 goes to 2, 3.5 to 4 and 127.5 to 128, each to the even neighbour.
    EXPECT_EQ(DarkenColor(SimRgb(5, 7, 255), 0.5), SimRgb(2, 4, 128));
    EXPECT_EQ(ScaleColor(SimRgb(255, 0x50, 0x28), 0.2), SimRgb(51, 16, 8));
    EXPECT_EQ(ClampInt(5, 0, 3), 3);
    EXPECT_DOUBLE_EQ(ClampFloat(-1, 0, 1), 0);
}

TEST(DeviceCards, KindsTitlesColours) {
    EXPECT_EQ(DeviceCardTitle(dkSwitch, 5), QString::fromUtf8("Switch  \u00B7  GP5"));
    EXPECT_EQ(DeviceCardTitle(dkRedLed, 13), QString::fromUtf8("Red LED  \u00B7  GP13"));
    // 12 is past the last kind and gets a general name instead of an index out of range.
    EXPECT_EQ(DeviceKindName(12), "Device");
    EXPECT_EQ(DeviceAccentColor(dkWS2812), 0xFF40FFu);
    EXPECT_EQ(DeviceAccentColor(0), 0x9AA0AEu);
    // Indexed by the kind's number from 0 to 11, so a change in the order of the kinds has to be
    // made here as well.
    const int heights[] = {100, 100, 100, 100, 110, 110, 180, 120, 264, 140, 300, 280};
    for (int k = 0; k <= 11; ++k) EXPECT_EQ(DeviceCardHeight(k), heights[k]) << k;
    EXPECT_EQ(CardModeColor(dkRedLed, 1, 0xFF), 0x50A0FFu);
    // The kind counts before the mode: 9 is a digital input with pull-down, yet a potentiometer is
    // shown in the ADC colour.
    EXPECT_EQ(CardModeColor(dkPotentiometer, 9, 0xFF), 0xB450FFu);
    EXPECT_EQ(CardModeColor(dkRedLed, 2, 0xFF), 0xFFA028u);
    // In mode 3 the channel byte decides: 0 is a real channel and gives the PWM colour, 0xFF is
    // none and gives that of an analog output.
    EXPECT_EQ(CardModeColor(dkRedLed, 3, 0), 0xFFDC28u);
    EXPECT_EQ(CardModeColor(dkRedLed, 3, 0xFF), 0x50DC50u);
    EXPECT_EQ(CardModeColor(dkRedLed, 4, 0xFF), 0x50DC50u);
    // A mode without a colour of its own falls back to the accent colour of the kind.
    EXPECT_EQ(CardModeColor(dkWS2812, 0, 0xFF), 0xFF40FFu);
}

TEST(DeviceCards, LedButtonTemperatureTexts) {
    QLocale::setDefault(QLocale::c());
    Block b{};
    const std::uint8_t pwm[5] = {3, 0, 0, 0, 0};
    SetChannel(b, 0, 5000, 8, 0, 4);
    TLedCardView v = LedCardView(dkRedLed, b.data(), pwm);
    // A pin on a PWM channel counts as on even at duty 0. Its colour then is the floor of 20, so
    // the LED is dim and not black.
    EXPECT_TRUE(v.IsOn);
    EXPECT_EQ(v.Color, SimRgb(20, 0, 0));
    EXPECT_EQ(v.Value, "Duty: 0 / 255  (0%)");
    EXPECT_EQ(v.Second, "PWM Ch.0 | 5000Hz | 8bit");
    SetChannel(b, 0, 1000, 8, 128, 4);
    v = LedCardView(dkGreenLed, b.data(), pwm);
    EXPECT_EQ(v.Value, "Duty: 128 / 255  (50%)");
    // The duty is spread over the 235 steps above the floor: 128 / 255 * 235 = 117.96, rounded to
    // 118, and 138 with the 20 added.
    EXPECT_EQ(v.Color, SimRgb(0, RoundHalfEven(128 / 255.0 * 235) + 20, 0));
    // Mode 3 with channel 0xFF: there is no record to read a duty from, so the card shows the LED
    // as off and says why.
    const std::uint8_t noChannel[5] = {3, 0, 0, 0, 0xFF};
    v = LedCardView(dkRedLed, b.data(), noChannel);
    EXPECT_FALSE(v.IsOn);
    EXPECT_EQ(v.Value, "OFF (no channel)");
    const std::uint8_t high[5] = {2, 1, 0, 0, 0xFF};
    v = LedCardView(dkBlueLed, b.data(), high);
    EXPECT_TRUE(v.IsOn);
    EXPECT_EQ(v.Color, 0x0060FFu);
    EXPECT_EQ(v.Value, "ON (HIGH)");
    EXPECT_EQ(v.Second, "Digital");

    // With a pull-up the button is read the other way round: the pin rests high and a press pulls
    // it low. ButtonLevel below must follow the same rule, or a pressed button would be labelled
    // as released.
    const std::uint8_t pullUpReleased[5] = {5, 1, 0, 0, 0xFF};
    const std::uint8_t pullUpPressed[5] = {5, 0, 0, 0, 0xFF};
    const std::uint8_t plainHigh[5] = {1, 1, 0, 0, 0xFF};
    EXPECT_EQ(ButtonCardText(pullUpReleased), "Released (HIGH)");
    EXPECT_EQ(ButtonCardText(pullUpPressed), "PRESSED (LOW)");
    EXPECT_EQ(ButtonCardText(plainHigh), "PRESSED (HIGH)");
    EXPECT_EQ(ButtonLevel(true, 5), 0);
    EXPECT_EQ(ButtonLevel(false, 5), 1);
    EXPECT_EQ(ButtonLevel(true, 1), 1);

    EXPECT_EQ(TemperatureText(4095), QString::fromUtf8("100.0 \u00B0C"));
    EXPECT_EQ(TemperatureText(0), QString::fromUtf8("0.0 \u00B0C"));
    EXPECT_EQ(BarClickValue(50, 100), 2048);   // 2047.5 to even
    // A click beyond the right end is held at the maximum.
    EXPECT_EQ(BarClickValue(150, 100), 4095);
    // A bar without width gives 0 instead of a division by zero.
    EXPECT_EQ(BarClickValue(10, 0), 0);
}

TEST(DeviceCards, StripPixelsStayInsideThePool) {
    Block b{};
    // Each pool byte holds the low byte of its own index, so the first pixel byte tells where the
    // read began: offset 6000 must give 112.
    for (std::size_t i = 0; i < sim::kPoolSize; ++i) b[sim::kPoolBase + i] = static_cast<std::uint8_t>(i);
    const std::size_t at = sim::strip_at(2);
    b[at + sim::kStripActive] = 1;
    b[at + sim::kStripPin] = 5;
    EXPECT_EQ(FindStripForPin(b.data(), 5), 2);
    EXPECT_EQ(FindStripForPin(b.data(), 6), -1);
    struct Case { int count, offset; std::size_t leds; };
    // The pool has 6144 bytes. 65535 LEDs are cut to 1024 although the pool could hold more,
    // offset 6000 leaves 144 bytes for 48 LEDs, and 6141 leaves just three, one LED. An offset at
    // the end or past it gives nothing.
    const Case cases[] = {{64, 0, 64}, {65535, 0, 1024}, {1024, 6000, 48}, {10, 6144, 0}, {10, 65535, 0},
                          {3, 6141, 1}};
    for (const Case& c : cases) {
        sim::put16(b.data(), at + sim::kStripCount, static_cast<std::uint16_t>(c.count));
        sim::put16(b.data(), at + sim::kStripOffset, static_cast<std::uint16_t>(c.offset));
        const auto pixels = ReadStripPixels(b.data(), 2);
        EXPECT_EQ(pixels.size(), c.leds * 3) << c.count << " at " << c.offset;
        // Two of the cases have no pixels, so there is no first byte to look at.
        if (!pixels.empty()) {
            EXPECT_EQ(pixels[0], static_cast<std::uint8_t>(c.offset));
        }
    }
}

TEST(Potentiometer, AnglesAndDrag) {
    TKnobScale k;
    // The scale runs clockwise from 225 degrees over the top to 135, a sweep of 270. 90 degrees
    // lies 225 past the start, and 225 / 270 is 83.333%.
    EXPECT_NEAR(k.AngleToValue(90), 83.333, 1e-3);
    // 180 lies in the 90 degrees left open at the bottom, between 135 and 225.
    EXPECT_FALSE(k.OnScale(180));
    EXPECT_TRUE(k.OnScale(90));
    EXPECT_DOUBLE_EQ(k.ValueToAngle(0), 225);
    EXPECT_DOUBLE_EQ(k.ValueToAngle(100), 135);
    // Past the end: the near half of the dead zone snaps to the maximum.
    EXPECT_DOUBLE_EQ(k.DragValue(100, 20), 100);
    // 60 degrees past the end is beyond the middle of the dead zone at 45, so the knob jumps to
    // the minimum.
    EXPECT_DOUBLE_EQ(k.DragValue(100, 60), 0);
    EXPECT_DOUBLE_EQ(k.DragValue(0, -20), 0);
    TKnobScale flat;
    flat.MaxValue = flat.MinValue;
    // A range without width puts the knob at its start instead of dividing by zero.
    EXPECT_DOUBLE_EQ(flat.ValueToAngle(50), 225);
    TKnobScale full;
    full.AngleMin = full.AngleMax = 0;
    // Equal end angles mean a full turn, not an empty scale.
    EXPECT_DOUBLE_EQ(full.Sweep(), 360);
    // Angles count clockwise from the top, with y growing downwards: right is 90, below is 180,
    // left is 270.
    EXPECT_DOUBLE_EQ(PointAngle(10, 0, 0, 0), 90);
    EXPECT_DOUBLE_EQ(PointAngle(0, 10, 0, 0), 180);
    EXPECT_DOUBLE_EQ(PointAngle(-10, 0, 0, 0), 270);
    EXPECT_DOUBLE_EQ(NormalizeAngle(-90), 270);
}

TEST(SignalGenerator, CsvFormat) {
    TSignalSource s;
    // Comma and semicolon both separate fields, and blanks around them are dropped. Lines that do
    // not give exactly two numbers are skipped without spoiling the rest; "3000;1,5" is one of
    // them, as it splits into three fields.
    s.ParseCSV("# comment\n\n 0 , 0 \n500;3.3\n1000,0\nxyz,1\n2000,1,2\n3000;1,5\n4000\n", QLocale::c());
    const std::vector<std::pair<double, double>> want = {{0, 0}, {500, 3.3}, {1000, 0}};
    EXPECT_EQ(s.Points(), want);
    EXPECT_TRUE(s.CsvLoaded());
    // A decimal comma: fields are split at the comma before the semicolon.
    TSignalSource german;
    german.ParseCSV("0;0,5\n100;1,5\n", QLocale(QLocale::German));
    EXPECT_TRUE(german.Points().empty());
    EXPECT_FALSE(german.CsvLoaded());
    TSignalSource missing;
    // A file that cannot be opened is reported by the return value.
    EXPECT_FALSE(missing.LoadCSV("/nonexistent/x.csv", QLocale::c()));
}

TEST(SignalGenerator, CsvTicksAndStop) {
    TSignalSource s;
    s.SetMode(smCSV);
    s.ParseCSV("0,0\n1000,3.3\n", QLocale::c());
    s.LoopEnabled = false;
    ASSERT_TRUE(s.Tick());
    // One tick is 50 ms: 3.3 * 50 / 1000 = 0.165 V, and 0.165 / 3.3 * 4095 = 204.75, rounded to
    // 205.
    EXPECT_NEAR(s.Voltage(), 0.165, 1e-9);
    EXPECT_EQ(s.AdcValue(), 205);
    // The 20th tick lands exactly on the last point at 1000 ms and still counts as running.
    for (int i = 2; i <= 20; ++i) EXPECT_TRUE(s.Tick()) << i;
    EXPECT_NEAR(s.Voltage(), 3.3, 1e-9);
    EXPECT_FALSE(s.Tick());   // the 21st holds and stops
    EXPECT_NEAR(s.Voltage(), 3.3, 1e-9);
    EXPECT_EQ(s.AdcValue(), 4095);
}

TEST(SignalGenerator, LoopingWrapsEvenATableShorterThanATick) {
    TSignalSource s;
    s.SetMode(smCSV);
    // Taking the table's 20 ms off the clock once would leave 30 after the first tick, still
    // outside; the wrap has to bring it all the way back.
    s.ParseCSV("0,0\n20,2\n", QLocale::c());
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(s.Tick());
        EXPECT_LE(s.CsvClock(), 20.0);
    }
    // 50 ms on a 20 ms table: the clock stays within the table.
    TSignalSource hold;
    hold.SetMode(smCSV);
    // One point at time 0 makes a table of no length. Wrapping must neither divide by it nor loop
    // for ever, and the voltage just holds.
    hold.ParseCSV("0,1.5\n", QLocale::c());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(hold.Tick());
    EXPECT_DOUBLE_EQ(hold.Voltage(), 1.5);
}

TEST(SignalGenerator, RandomAndClamps) {
    TSignalSource s;
    // Start at the opposite ends, so that the first tick already moves both towards real values.
    int low = 4095, high = 0;
    for (int i = 0; i < 400; ++i) {
        s.Tick();
        low = std::min(low, s.AdcValue());
        high = std::max(high, s.AdcValue());
    }
    // The limits are loose, since the signal is random: within 400 ticks it has to come near both
    // ends of the range.
    EXPECT_LT(low, 400);
    EXPECT_GT(high, 3700);
    // The history keeps 128 values however many ticks have run.
    EXPECT_EQ(s.History().size(), 128u);
    s.SetVoltageMax(1);
    // Minimum and maximum are equal now, so there is no range to scale by; the ADC value must be 0
    // and not the result of a division by zero.
    s.SetVoltageMin(1);
    for (int i = 0; i < 20; ++i) {
        s.Tick();
        EXPECT_EQ(s.AdcValue(), 0);
    }
    // The interval is held between 10 and 5000 ms.
    s.SetIntervalMS(5);
    EXPECT_EQ(s.IntervalMS(), 10);
    s.SetIntervalMS(10000);
    EXPECT_EQ(s.IntervalMS(), 5000);
    // Half a millivolt away from the present 1 V is not taken as a change, and the setter says so
    // by returning false.
    EXPECT_FALSE(s.SetVoltageMin(1.0005));
}

TEST(Oscilloscope, FormattersAndTimeBase) {
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(FormatFrequency(1000), "1.00 kHz");
    EXPECT_EQ(FormatFrequency(2.5e6), "2.50 MHz");
    EXPECT_EQ(FormatFrequency(5), "5.0 Hz");
    EXPECT_EQ(FormatFrequency(0), "0 Hz");
    EXPECT_EQ(FormatTime(0.001), "1.00 ms");
    EXPECT_EQ(FormatTime(0.0003), QString::fromUtf8("300.00 \u00B5s"));
    EXPECT_EQ(FormatTime(2), "2.00 s");
    EXPECT_EQ(FormatTime(0), "0");
    // Three periods of 1 ms spread over ten divisions give 0.3 ms for each.
    EXPECT_DOUBLE_EQ(AutoTimePerDiv(1000, 3, 10), 0.0003);
    // Twenty periods of a million seconds over four divisions would be 5,000,000 s; the result is
    // held at 10.
    EXPECT_DOUBLE_EQ(AutoTimePerDiv(1e-6, 20, 4), 10);
}

TEST(Oscilloscope, MeasuresSampledSquareWave) {
    TScopeSamples s;
    for (int i = 0; i < 2; ++i) s.Add(i * 0.01, i % 2 ? 3.3 : 0);
    EXPECT_DOUBLE_EQ(MeasureSamples(s, 3.3, 0).Frequency, 0);   // fewer than 3
    TScopeSamples square;
    for (int i = 0; i < 100; ++i) square.Add(i * 0.01, (i / 5) % 2 ? 3.3 : 0);   // toggles every 50 ms
    // Five samples low and five high, 10 ms apart, make a period of 100 ms: 10 Hz at half duty.
    const TScopeMeasure m = MeasureSamples(square, 3.3, 0);
    EXPECT_NEAR(m.Frequency, 10, 1e-6);
    EXPECT_NEAR(m.Duty, 0.5, 1e-6);
    // The ring keeps the newest 4096.
    TScopeSamples ring;
    for (int i = 0; i < 5000; ++i) ring.Add(i, i);
    EXPECT_EQ(ring.Count(), 4096);
    // Of 5000 samples the first 904 have been overwritten, so index 0 is the oldest one kept and
    // not the first one added.
    EXPECT_DOUBLE_EQ(ring.At(0).Time, 904);
    EXPECT_DOUBLE_EQ(ring.Newest().Time, 4999);
}

TEST(WS2812Display, LayoutAndWiring) {
    // Seven LEDs fit side by side in this area, so the eighth starts a second row.
    TWS2812Layout strip = ComputeWS2812Layout(8, lmStrip, 0, 0, 4, 300, 60);
    EXPECT_EQ(strip.Columns, 7);
    EXPECT_EQ(strip.Rows, 2);
    TWS2812Layout m = ComputeWS2812Layout(64, lmMatrix, 8, 8, 4, 300, 200);
    int c = -1, r = -1;
    // In the horizontal serpentine every other row runs backwards: LED 8 is the first of row 1 and
    // sits at the right end in column 7, and LED 15 at the left end in column 0.
    ASSERT_TRUE(WS2812LedCell(m, wmSerpentineH, 8, c, r));
    EXPECT_EQ(c, 7);
    EXPECT_EQ(r, 1);
    ASSERT_TRUE(WS2812LedCell(m, wmSerpentineH, 15, c, r));
    EXPECT_EQ(c, 0);
    // In the vertical serpentine column 1 runs from the bottom up: LED 8 would be in row 7, so LED
    // 9 is in row 6.
    ASSERT_TRUE(WS2812LedCell(m, wmSerpentineV, 9, c, r));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 6);
    for (TWS2812WiringMode w : {wmSequential, wmSerpentineH, wmSerpentineV}) {
        int shown = 0;
        // Asks for far more LEDs than the matrix has. Each wiring must accept exactly 64 and
        // refuse the indices beyond them.
        for (int i = 0; i < 300; ++i) shown += WS2812LedCell(m, w, i, c, r) ? 1 : 0;
        EXPECT_EQ(shown, 64) << int(w);
    }
    // Brightness is not applied in proportion: 128 of 255 gives 187, not 128. At full brightness
    // the value stays as it is.
    EXPECT_EQ(WS2812Scale(255, 128), 187);
    EXPECT_EQ(WS2812Scale(200, 255), 200);
    // Off is a matter of a small threshold and not of pure black: a faint 1, 1, 2 still counts as
    // off, while 3, 3, 3 does not.
    EXPECT_TRUE(WS2812IsOff(1, 1, 2));
    EXPECT_FALSE(WS2812IsOff(3, 3, 3));
}
