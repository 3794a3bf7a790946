/*
 * Turns the simulator's block and a pin's record into what the cards show: texts, colours, levels
 * and pixel bytes. Byte 0 of a record selects the mode, byte 1 holds the level and byte 4 the PWM
 * channel. The LED and scope cards both read PWM through ReadPwmChannel and test Valid before they
 * use its numbers. The functions keep no state between calls, so a card's view is only as fresh as
 * the block and record passed in.
 */
#include "debugger/uSimDevices.h"

#include "debugger/uKivoSimPins.h"
#include "platform/sim_memory_layout.h"

#include <QLocale>
#include <algorithm>
#include <cstring>

namespace {
struct TKindInfo {
    const char* Name;
    TSimColor Accent;
    int Height;
};
// Indexed by TDeviceKind, so the rows must stay in the enum's order. Row 0 also stands in for
// unknown kinds. DeviceKindFromName searches these same names, so changing one changes what it
// accepts.
const TKindInfo Kinds[] = {
    {"Device", 0x9AA0AE, 100},          {"Red LED", 0xFFA028, 100},      {"Green LED", 0xFFA028, 100},
    {"Blue LED", 0xFFA028, 100},        {"PushButton", 0x50A0FF, 110},   {"Switch", 0x50A0FF, 110},
    {"Potentiometer", 0xB450FF, 180},   {"Temperature", 0xB450FF, 120},  {"Oscilloscope", 0xFFDC28, 264},
    {"Phototransistor", 0xB450FF, 140}, {"Signal Generator", 0x50DC50, 300}, {"WS2812 Strip", 0xFF40FF, 280},
};
// A kind outside 1..11 falls back to row 0 instead of indexing past the table. A twelfth kind
// needs a row, a wider bound here and a longer loop in DeviceKindFromName.
const TKindInfo& Info(int kind) { return Kinds[kind >= 1 && kind <= 11 ? kind : 0]; }
}  // namespace

QString DeviceKindName(int kind) { return Info(kind).Name; }

int DeviceKindFromName(const QString& name) {
    // Starts at 1, so "Device" is never matched and gives dkNone, as an unknown name does.
    for (int kind = 1; kind <= 11; ++kind)
        if (name.compare(Kinds[kind].Name, Qt::CaseInsensitive) == 0) return kind;
    return dkNone;
}

QString DeviceCardTitle(int kind, int gpio) {
    return DeviceKindName(kind) + QString::fromUtf8("  \u00B7  GP") + QString::number(gpio);
}

TSimColor DeviceAccentColor(int kind) { return Info(kind).Accent; }

int DeviceCardHeight(int kind) { return Info(kind).Height; }

TSimColor CardModeColor(int kind, std::uint8_t mode, std::uint8_t channel) {
    switch (mode) {
    case 1:
    case 5:
    case 9:
        // For these three modes the kind decides: purple for the potentiometer, temperature and
        // phototransistor cards, blue for any other.
        return kind == dkPotentiometer || kind == dkTemperature || kind == dkPhototransistor ? 0xB450FF : 0x50A0FF;
    case 2:
    case 18: return 0xFFA028;
    // The channel byte is passed on as signed, so 0xFF arrives as -1, the same reading
    // ReadPwmChannel gives it.
    case 3: return PinStateColor(true, ptAnalogOut, static_cast<std::int8_t>(channel));
    case 4: return 0x50DC50;
    default: return DeviceAccentColor(kind);
    }
}

int CardFullScale(int bits) { return PwmFullScale(bits); }

TPwmChannelInfo ReadPwmChannel(const std::uint8_t* block, const std::uint8_t record[5]) {
    TPwmChannelInfo info;
    const int channel = static_cast<std::int8_t>(record[4]);
    // Bytes from 0x80 up have become negative by now, so one range test refuses them and the
    // channels that are too high before an offset is built from the number. The caller then gets
    // the defaults, with Valid false.
    if (!block || channel < 0 || channel >= sim::kChannels) return info;
    const std::size_t at = sim::channel_at(channel);
    info.Valid = true;
    info.Channel = channel;
    info.Frequency = sim::get32(block, at + sim::kChanFrequency);
    info.Bits = sim::get8(block, at + sim::kChanResolution);
    info.Duty = sim::get16(block, at + sim::kChanDuty);
    info.FullScale = CardFullScale(info.Bits);
    return info;
}

TSimColor LedKindColor(int kind) {
    return kind == dkGreenLed ? 0x00FF00 : kind == dkBlueLed ? 0x0060FF : 0xFF0000;
}

TLedCardView LedCardView(int kind, const std::uint8_t* block, const std::uint8_t record[5]) {
    TLedCardView view;
    if (record[0] == 3) {
        const TPwmChannelInfo pwm = ReadPwmChannel(block, record);
        if (!pwm.Valid) {
            view.Value = "OFF (no channel)";
            view.Color = LedKindColor(kind);
            return view;
        }
        // The cast keeps the fraction that integer division would drop. FullScale is the divisor,
        // so this relies on CardFullScale never giving 0.
        const double ratio = static_cast<double>(pwm.Duty) / pwm.FullScale;
        const int level = ClampInt(RoundHalfEven(ratio * 255), 0, 255);
        // Maps 0..255 onto 20..255, so that even zero duty keeps a faint glow: level 128 gives
        // round(117.96) + 20 = 138.
        const int intensity = RoundHalfEven(level / 255.0 * 235) + 20;
        view.Color = kind == dkGreenLed ? SimRgb(0, intensity, 0)
                     : kind == dkBlueLed ? SimRgb(0, 0, intensity) : SimRgb(intensity, 0, 0);
        // In PWM mode the LED counts as on at any duty, 0 included; the brightness is carried by
        // Color alone.
        view.IsOn = true;
        view.Value = QString::asprintf("Duty: %d / %d  (%d%%)", pwm.Duty, pwm.FullScale, RoundHalfEven(ratio * 100));
        view.Second = QString::asprintf("PWM Ch.%d | %uHz | %dbit", pwm.Channel, pwm.Frequency, pwm.Bits);
        return view;
    }
    // The full colour is set even when the level is low, so a caller has to look at IsOn to tell
    // the two apart.
    view.Color = LedKindColor(kind);
    view.IsOn = record[1] != 0;
    view.Value = view.IsOn ? "ON (HIGH)" : "OFF (LOW)";
    view.Second = "Digital";
    return view;
}

// Mode 5 is inverted: a low level means pressed. ButtonLevel must use the same rule, or a press
// would be shown as a release.
bool ButtonCardPressed(const std::uint8_t record[5]) { return record[0] == 5 ? record[1] == 0 : record[1] != 0; }

QString ButtonCardText(const std::uint8_t record[5]) {
    const QString level = record[1] != 0 ? "(HIGH)" : "(LOW)";
    return (ButtonCardPressed(record) ? "PRESSED " : "Released ") + level;
}

std::uint8_t ButtonLevel(bool pressed, std::uint8_t mode) {
    const bool pullUp = mode == 5;
    // Pressed gives 0 in mode 5 and 1 in any other mode; released gives the opposite.
    return pressed != pullUp ? 1 : 0;
}

QString AnalogValueText(int value) { return QString::number(value) + " / 4095"; }

QString TemperatureText(int value) {
    // QLocale chooses the decimal separator, so the text varies with the user's locale. 4095
    // stands for 100.0 degrees and 2048 for 50.0.
    return QLocale().toString(value / 4095.0 * 100, 'f', 1) + QString::fromUtf8(" \u00B0C");
}

int BarClickValue(int x, int width) {
    if (width < 1) return 0;
    // A click at 50 on a bar 100 wide gives 2047.5, which rounds to the even 2048. Positions left
    // or right of the bar clamp to 0 and 4095.
    return ClampInt(RoundHalfEven(static_cast<double>(x) / width * 4095), 0, 4095);
}

QString FormatFrequency(double hz) {
    const QLocale locale;
    if (hz <= 0) return "0 Hz";
    if (hz >= 1e6) return locale.toString(hz / 1e6, 'f', 2) + " MHz";
    if (hz >= 1e3) return locale.toString(hz / 1e3, 'f', 2) + " kHz";
    return locale.toString(hz, 'f', 1) + " Hz";
}

QString FormatTime(double seconds) {
    const QLocale locale;
    if (seconds <= 0) return "0";
    if (seconds >= 1) return locale.toString(seconds, 'f', 2) + " s";
    if (seconds >= 0.001) return locale.toString(seconds * 1e3, 'f', 2) + " ms";
    // Anything under a millisecond ends up here: 0.00025 s is shown as 250.00 µs.
    return locale.toString(seconds * 1e6, 'f', 2) + QString::fromUtf8(" \u00B5s");
}

TScopeCardInput ScopeCardInput(const std::uint8_t* block, const std::uint8_t record[5]) {
    TScopeCardInput in;
    const std::uint8_t mode = record[0];
    if (mode == 3) {
        const TPwmChannelInfo pwm = ReadPwmChannel(block, record);
        if (!pwm.Valid) {
            // Kind is left at NoSignal, so PWM mode without a usable channel gives no trace input,
            // only its own texts.
            in.ChannelLabel = "CH1  No channel";
            in.Value = "No channel";
            return in;
        }
        const double duty = static_cast<double>(pwm.Duty) / pwm.FullScale;
        in.Kind = TScopeCardInput::Pwm;
        in.Frequency = pwm.Frequency;
        in.Duty = duty;
        in.ChannelLabel = QString("CH1  PWM Ch.%1 | %2 | %3bit | Duty %4%")
                              .arg(pwm.Channel).arg(FormatFrequency(pwm.Frequency)).arg(pwm.Bits)
                              .arg(RoundHalfEven(duty * 100));
        in.Value = QString::asprintf("Duty: %d / %d", pwm.Duty, pwm.FullScale);
        return in;
    }
    if (mode == 2 || mode == 18) {
        in.Kind = TScopeCardInput::Sample;
        in.High = record[1] != 0;
        in.ChannelLabel = "CH1  Digital Output";
        in.Value = in.High ? "HIGH" : "LOW";
        return in;
    }
    // Modes other than 2, 3 and 18 end here with Kind still NoSignal, whatever level the record
    // holds.
    in.ChannelLabel = "CH1  No signal";
    in.Value = "No signal";
    return in;
}

int FindStripForPin(const std::uint8_t* block, int gpio) {
    if (!block) return -1;
    for (int i = 0; i < sim::kStrips; ++i) {
        const std::size_t at = sim::strip_at(i);
        // The active byte must be exactly 1; any other nonzero value is passed over.
        if (sim::get8(block, at + sim::kStripActive) == 1 && sim::get8(block, at + sim::kStripPin) == gpio) return i;
    }
    return -1;
}

void StripLayoutSize(int entry, int& columns, int& rows) {
    static const int sizes[][2] = {{0, 0}, {8, 8}, {16, 16}, {32, 8}, {8, 32}, {4, 4}};
    // Entries outside 0..5 are treated as entry 0, which gives (0, 0).
    const int e = entry >= 0 && entry <= 5 ? entry : 0;
    columns = sizes[e][0];
    rows = sizes[e][1];
}

std::vector<std::uint8_t> ReadStripPixels(const std::uint8_t* block, int strip) {
    std::vector<std::uint8_t> pixels;
    if (!block || strip < 0 || strip >= sim::kStrips) return pixels;
    const std::size_t at = sim::strip_at(strip);
    const std::size_t count = sim::get16(block, at + sim::kStripCount);
    const std::size_t offset = sim::get16(block, at + sim::kStripOffset);
    // A torn read or a foreign writer can give any count and offset.
    if (offset >= sim::kPoolSize) return pixels;
    // The smallest of three limits wins: the recorded count, 1024, and the whole triples left in
    // the pool, so 8 remaining bytes allow 2 LEDs. The subtraction cannot wrap because offset was
    // checked just above.
    const std::size_t n = std::min({count, std::size_t{1024}, (sim::kPoolSize - offset) / 3});
    pixels.resize(n * 3);
    for (std::size_t i = 0; i < n * 3; ++i) pixels[i] = sim::get8(block, sim::kPoolBase + offset + i);
    return pixels;
}

// Scans the whole format before it reaches asprintf, since a conversion that does not match the
// one double passed would be undefined behaviour.
QString FormatSimValue(const QString& format, double value) {
    const QByteArray f = format.toUtf8();
    int conversions = 0;
    bool safe = f.size() < 64;
    for (int i = 0; safe && i < f.size(); ++i) {
        if (f[i] != '%') continue;
        // "%%" prints a percent sign and takes no argument, so both characters are skipped:
        // "%.1f%%" counts as one conversion.
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        // j walks over flags, width and precision to the conversion letter; in "%05.2f" it stops
        // at the f. A '*' or a length modifier is not walked over, so it stands where the letter
        // should be and the format is refused.
        int j = i + 1;
        while (j < f.size() && std::strchr("-+ #0", f[j])) ++j;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
        if (j < f.size() && f[j] == '.') {
            ++j;
            while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
        }
        if (j >= f.size() || !std::strchr("feEgG", f[j])) safe = false;
        ++conversions;
        i = j;
    }
    // A format without any conversion is refused too, as its text would not show the value.
    if (!safe || conversions != 1) return QString::asprintf("%.0f", value);
    return QString::asprintf(f.constData(), value);
}
