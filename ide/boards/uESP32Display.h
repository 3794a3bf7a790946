// The display page of the board tools without its window: the values of its
// boxes (by the boxes' names), the bus and controller rules, the chip presets
// and the "tft" section of the board configuration built from and read into
// them.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

struct TDisplaySettings {
    QString CbControllerModel = "ILI9341";
    QString EdTFTWidth = "240", EdTFTHeight = "320", EdTFTOffsetX = "0", EdTFTOffsetY = "0";
    QString CbControllerOffsetRotation = "0";
    bool cbInvert = false;
    QString cbDisplayBus = "SPI";

    // SPI bus: the texts as shown (a stored text may lie outside the lists).
    QStringList CbSPIHostItems{"SPI1", "SPI2", "SPI3"};
    QString CbSPIHost = "SPI3", CbSPIMode = "Mode 0", CbFrequencyWrite = "40 Mhz", CbFrequencyRead = "16 Mhz",
            CbDMAChannel = "Automatic";
    bool CheckBox1 = true;  // SPI blocking ("use_lock")

    QString edTFTSCLK = "18", EdTFTMOSI = "23", EdTFTMISO = "12", EdTFTDC = "32", EdTFTCS = "27", edTFTRst = "5",
            edTFTBl = "4";
    QString edTFTWR = "-1", edTFTRD = "-1";
    std::array<QString, 8> edTFTD{"-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1"};
    std::array<QString, 4> edQspiIO{"-1", "-1", "-1", "-1"};
    QString edMemWidth = "0", edMemHeight = "0";
    bool chkSecondCore = true;

    // Carried values: no bus shows them; they keep their keys between reading and writing.
    bool chkSpi3Wire = true, chkRgbOrder = false, chkReadable = true, chkBusShared = true, chkDlen16Bit = false;
    QString edDummyReadPixel = "8", edDummyReadBits = "1", edTFTTE = "-1", edTFTPen = "-1";

    // RGB: the pixel clock in kHz, then the six timings; DE, PCLK, HSYNC, VSYNC, DISP; D0 to D15.
    std::array<QString, 7> edRgbTiming{"0", "0", "0", "0", "0", "0", "0"};
    bool chkPclkActiveNeg = true;
    std::array<QString, 5> edRgbControl{"-1", "-1", "-1", "-1", "-1"};
    std::array<QString, 16> edRgbData{"-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1",
                                      "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1"};

    // MIPI-DSI: the twelve values the documents move, and the boxes mirroring them.
    std::array<std::int32_t, 12> MipiValues{2, 480, 2500, 38, 20, 50, 50, 4, 20, 20, -1, 0};
    std::array<QString, 12> edMipi{"2", "480", "2500", "38", "20", "50", "50", "4", "20", "20", "-1", "0"};
};

// What the page shows for a bus: captions (empty: hidden) and the pin boxes of each group.
struct TDisplayBusLayout {
    QString Title;            // Label78
    QString WriteFrequency;   // Label58
    bool HostModeRead = false;
    QString Dma, Lock;        // Label60, Label61
    bool I80Hint = false, Memory = false, Mipi = false, Rgb = false, SecondCore = false, PinGroups = false;
    QStringList DataPins, ControlPins, ResetPins;  // box names, in order
};

namespace uESP32Display {
const QStringList& ControllerCatalogue();
const QStringList& BusTexts();  // "SPI", "QSPI", "i80", "MIPI-DSI", "RGB"
// The twelve MIPI-DSI keys in the order of MipiValues.
const std::array<const char*, 12>& MipiKeys();

// A box's trimmed text as a whole number, else the fallback.
std::int64_t ReadIntControl(const QString& text, std::int64_t fallback);
inline QString WriteIntControl(std::int64_t value) { return QString::number(value); }

QString DisplayBusKey(const TDisplaySettings& d);
void SetDisplayBus(TDisplaySettings& d, const QString& key);
// False (the warning logged, the first controller selected) for a name the catalogue lacks.
bool SelectControllerModel(TDisplaySettings& d, const QString& name);
void FillSpiHostList(TDisplaySettings& d);
void SelectSpiHost(TDisplaySettings& d, std::int32_t host);
std::int32_t ReadSpiHost(const nlohmann::ordered_json* tft);

void ReadMipiValues(TDisplaySettings& d);
void ShowMipiValues(TDisplaySettings& d);
// The chip presets: the ESP32-P4 MIPI-DSI panels and the ESP32-S31 RGB panel.
// Unforced, they fill only what is unset.
void ApplyP4PanelDefaults(TDisplaySettings& d, const QString& chip, bool force);
void ApplyS31PanelDefaults(TDisplaySettings& d, const QString& chip, bool force);
// The page's change events.
void DisplayBusChanged(TDisplaySettings& d, const QString& chip);
void ControllerModelChanged(TDisplaySettings& d, const QString& chip);
// Before a document is built: the DSI boxes taken, unset values filled, shown again.
void PrepareForDocument(TDisplaySettings& d, const QString& chip);

TDisplayBusLayout DisplayBusLayout(const TDisplaySettings& d);

// The "tft" section in its key order.
nlohmann::ordered_json BuildDisplaySection(const TDisplaySettings& d);
// Reads a "tft" object; hardwareProfile: the choices come only from their
// texts and an ST7701 panel takes its own DSI defaults.
void ReadDisplaySection(TDisplaySettings& d, const nlohmann::ordered_json& tft, const QString& chip,
                        bool hardwareProfile);
}  // namespace uESP32Display
