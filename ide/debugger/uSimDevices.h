// The devices a pin can be wired to, and what each card shows of the block,
// without a window: kinds, names, colours, heights, the labels' texts and the
// bounded read of an LED strip's pixels.
#pragma once

#include "debugger/uSimColors.h"

#include <QString>
#include <cstdint>
#include <vector>

enum TDeviceKind : int {
    dkNone = 0, dkRedLed = 1, dkGreenLed = 2, dkBlueLed = 3, dkPushButton = 4, dkSwitch = 5,
    dkPotentiometer = 6, dkTemperature = 7, dkOscilloscope = 8, dkPhototransistor = 9,
    dkSignalGenerator = 10, dkWS2812 = 11,
};

QString DeviceKindName(int kind);
int DeviceKindFromName(const QString& name);
QString DeviceCardTitle(int kind, int gpio);
TSimColor DeviceAccentColor(int kind);
int DeviceCardHeight(int kind);
// The title and border colour a card takes from its pin's mode byte.
TSimColor CardModeColor(int kind, std::uint8_t mode, std::uint8_t channel);

// Full scale of a channel's resolution byte for the cards (never 0).
int CardFullScale(int bits);

struct TPwmChannelInfo {
    bool Valid = false;       // the record's channel byte named 0..15
    int Channel = -1;
    std::uint32_t Frequency = 0;
    int Bits = 0;
    int Duty = 0;
    int FullScale = 255;
};
TPwmChannelInfo ReadPwmChannel(const std::uint8_t* block, const std::uint8_t record[5]);

// The LED card.
struct TLedCardView {
    bool IsOn = false;
    TSimColor Color = 0;
    QString Value, Second;
};
TLedCardView LedCardView(int kind, const std::uint8_t* block, const std::uint8_t record[5]);
TSimColor LedKindColor(int kind);

QString ButtonCardText(const std::uint8_t record[5]);
bool ButtonCardPressed(const std::uint8_t record[5]);
// The level a push button writes on press (or release) for a pin mode.
std::uint8_t ButtonLevel(bool pressed, std::uint8_t mode);

QString AnalogValueText(int value);    // "v / 4095"
QString TemperatureText(int value);    // "50.0 °C"
// round(x / width * 4095) clamped, 0 for a bar narrower than a pixel.
int BarClickValue(int x, int width);

// The scope card's input from a pin.
struct TScopeCardInput {
    enum Kind { NoSignal, Pwm, Sample } Kind = NoSignal;
    double Frequency = 0, Duty = 0;
    bool High = false;
    QString ChannelLabel, Value;
};
TScopeCardInput ScopeCardInput(const std::uint8_t* block, const std::uint8_t record[5]);
QString FormatFrequency(double hz);
QString FormatTime(double seconds);

// WS2812: the first active strip record on the pin, or -1.
int FindStripForPin(const std::uint8_t* block, int gpio);
// Matrix size of a layout entry ("Strip", "8 x 8", ...): (0, 0) for the strip.
void StripLayoutSize(int entry, int& columns, int& rows);
// The strip's RGB triples, never past the pixel pool whatever the record says.
std::vector<std::uint8_t> ReadStripPixels(const std::uint8_t* block, int strip);

// A control's ValueFormat applied to a value: only a format with one
// floating conversion (%f, %e, %g with flags, width, precision) is used, so a
// stray %s or %n can never read what was not passed; anything else is "%.0f".
QString FormatSimValue(const QString& format, double value);
