// The GPIO simulator's pin rows without a window: what a row shows of its
// pin's record and PWM channel, the device rule, the cell texts, the add-pin
// check and the project's pin file (Config/kivo_sim.json).
#pragma once

#include "debugger/uSimColors.h"

#include <QString>
#include <cstdint>
#include <vector>

enum TPinDirection : std::int32_t { pdInput = 0, pdOutput = 1 };
enum TPinType : std::int32_t { ptDigital = 0, ptAdcInput = 1, ptAnalogOut = 2, ptI2C = 3 };
enum TPinPull : std::int32_t { ppNone = 0, ppPullUp = 1, ppPullDown = 2 };

inline const char* const SimFreeDevice = "-- Free --";

struct TPinRow {
    std::int32_t Gpio = 0;
    std::int32_t Direction = pdInput;
    std::int32_t PinType = ptDigital;
    std::int32_t Pull = ppNone;
    bool Level = false;
    std::int32_t AnalogValue = 0;
    QString ConnectedTo = SimFreeDevice;
    TSimColor Color = 0x808080;
    std::int8_t PwmChannel = -1;
    std::uint8_t PwmBits = 0;
    std::uint16_t PwmDuty = 0;
};

TPinRow NewPinRow(int gpio);

// The mode byte's direction, type and pull, then level, analog word and channel.
void DecodePinRecord(TPinRow& row, const std::uint8_t record[5]);
// The row's channel record (block is the whole mapping): duty, bits, and at
// 1..10 Hz a blinking digital level at nowMs.
void ApplyPwmBlink(TPinRow& row, const std::uint8_t* block, std::int64_t nowMs);
// 2^bits - 1 for a resolution byte: 0 is 8 bits, more than 16 counts as 16.
int PwmFullScale(int bits);
// Full scale of the Status bar of an ADC-input or analog-output row.
int StatusFullScale(const TPinRow& row);

TSimColor PinStateColor(bool output, int type, int channel);
// The chip colour and type a device name gives (type untouched for most).
void ApplyDeviceRule(const QString& name, TSimColor& color, std::int32_t& pinType);
bool IsFreeDevice(const QString& name);

enum TPinColumn { pcGpio = 0, pcDirection, pcType, pcPull, pcStatus, pcConnected, pcColumnCount };
QString PinColumnTitle(int column);
int PinColumnWidth(int column);
QString PinCellText(const TPinRow& row, int column);

// The "Add GPIO" answer: empty and the pin in gpio when it may be added,
// else the message to show.
QString CheckNewPin(const QString& text, const std::vector<TPinRow>& rows, int* gpio);
inline const char* const DeviceChoices[] = {"-- Free --", "Red LED", "Green LED", "Blue LED",
                                            "Pushbutton", "Switch", "Potentiometer", "Temperature",
                                            "Oscilloscope", "Phototransistor", "Signal generator",
                                            "WS2812 Strip"};

// The pin file.
struct TSimPinEntry {
    int Gpio = -1;
    QString ConnectedTo = SimFreeDevice;
};
// The entries of a file that parses to an object with "pins" (pins outside
// 0..48 left out); false with the reason otherwise, and entries untouched.
bool ReadSimPinFile(const QString& path, std::vector<TSimPinEntry>& entries, QString& error);
// Replaces the file through a temporary one, so a failure keeps the old list.
bool WriteSimPinFile(const QString& path, const std::vector<TSimPinEntry>& entries, QString& error);
// <project>/Config/kivo_sim.json, or empty without a project folder.
QString SimPinFilePath(const QString& projectFolder);
