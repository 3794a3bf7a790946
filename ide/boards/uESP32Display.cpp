/*
 * Turns the display page's box values into the "tft" JSON section and back, filling in panel
 * presets for two chips. Both directions work on one TDisplaySettings that the caller owns; the
 * only static data here is constant tables. Most values live as box text, but the twelve MIPI-DSI
 * values exist twice, as numbers in MipiValues and as text in edMipi, and the two must be
 * synchronised by hand. ReadMipiValues takes the boxes into the numbers, the presets and the
 * section builder use the numbers, and ShowMipiValues writes them back. So PrepareForDocument has
 * to run before BuildDisplaySection, or edits still in the DSI boxes are not written.
 */
#include "boards/uESP32Display.h"

#include "boards/uESP32Paths.h"
#include "shell/IdeServices.h"

using Json = nlohmann::ordered_json;

namespace uESP32Display {
namespace {
std::string u8(const QString& s) { return s.toStdString(); }
// Only the left side is trimmed, so the literal on the right must carry no outer spaces.
bool same(const QString& a, const char* b) { return a.trimmed().compare(b, Qt::CaseInsensitive) == 0; }

// A key of the type its default has, else the default.
const Json* member(const Json& o, const char* key) {
    // The result points into the object and lasts only while that object is alive and unchanged. A
    // key holding JSON null still gives a non-null pointer, so presence and type are separate
    // tests.
    const auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}
std::int64_t integer(const Json& o, const char* key, std::int64_t fallback) {
    const Json* v = member(o, key);
    // A value such as 240.0 or "240" is not an integer to the JSON library and gives the fallback;
    // nothing is converted.
    return v && v->is_number_integer() ? v->get<std::int64_t>() : fallback;
}
bool boolean(const Json& o, const char* key, bool fallback) {
    const Json* v = member(o, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}
const Json* text(const Json& o, const char* key) {
    const Json* v = member(o, key);
    return v && v->is_string() ? v : nullptr;
}
QString string(const Json& o, const char* key, const QString& fallback) {
    const Json* v = text(o, key);
    return v ? QString::fromStdString(v->get<std::string>()) : fallback;
}
QString intText(const Json& o, const char* key, std::int64_t fallback) {
    return WriteIntControl(integer(o, key, fallback));
}

const char* const kDataPinKeys[8] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
const char* const kQspiKeys[4] = {"qspi_io0", "qspi_io1", "qspi_io2", "qspi_io3"};
// Key i belongs to box i + 1 of edRgbTiming, because box 0 holds the pixel clock, which has a key
// and a unit of its own.
const char* const kRgbTimingKeys[6] = {"rgb_hsync_pulse_width", "rgb_hsync_back_porch", "rgb_hsync_front_porch",
                                       "rgb_vsync_pulse_width", "rgb_vsync_back_porch", "rgb_vsync_front_porch"};
const char* const kRgbControlKeys[5] = {"rgb_de", "rgb_pclk", "rgb_hsync", "rgb_vsync", "rgb_disp"};
// Both tables follow the order of MipiKeys. ReadDisplaySection takes the first ten entries from
// here and chooses the last two, the aux pair, by controller.
constexpr std::array<std::int32_t, 12> kMipiDefaults{2, 480, 2500, 38, 20, 50, 50, 4, 20, 20, -1, 0};
constexpr std::array<std::int32_t, 12> kSt7701Defaults{2, 500, 2500, 30, 12, 42, 42, 8, 2, 60, -1, 0};

// One row of a P4 preset: the value, and the older preset's value it replaces (0: none).
struct TPresetValue {
    std::int32_t Value, Replaces;
};
// Link covers entries 0 to 9 of MipiValues in the same order; AuxChannel and AuxMv are entries 10
// and 11. They stand apart because they are applied only when the preset is forced.
struct TP4Preset {
    const char* Controller;
    int Width, Height;  // 0: the size is left alone
    std::array<TPresetValue, 10> Link;
    std::int32_t AuxChannel, AuxMv;
    int Rst, Bl;  // -2: the pins are left alone
};
const TP4Preset kP4Presets[] = {
    {"ST7703", 720, 720,
     {{{2, 0}, {480, 1500}, {2500, 0}, {38, 80}, {20, 0}, {50, 20}, {50, 40}, {4, 0}, {20, 12}, {20, 24}}}, 4, 3300,
     27, 26},
    {"ST7701", 480, 800,
     {{{2, 0}, {500, 0}, {2500, 0}, {30, 0}, {12, 0}, {42, 0}, {42, 0}, {8, 0}, {2, 0}, {60, 0}}}, -1, 0, 27, 26},
    {"JD9365", 0, 0,
     {{{2, 0}, {480, 0}, {2500, 0}, {38, 0}, {20, 0}, {50, 0}, {50, 0}, {4, 0}, {20, 0}, {20, 0}}}, -1, 0, -2, -2},
};

// The size rule of both presets: forced, unset, or still the factory 240 x 320.
void applySize(TDisplaySettings& d, bool force, int width, int height) {
    // Both sizes are read before either is written, so the factory pair is recognised as a whole.
    // With a 720 x 720 preset and no force, 240 x 320 becomes 720 x 720, 240 x 400 stays as it is,
    // and an empty width beside 400 becomes 720 x 400.
    const std::int64_t w = ReadIntControl(d.EdTFTWidth, 0), h = ReadIntControl(d.EdTFTHeight, 0);
    const bool factory = w == 240 && h == 320;
    if (force || w < 1 || factory) d.EdTFTWidth = WriteIntControl(width);
    if (force || h < 1 || factory) d.EdTFTHeight = WriteIntControl(height);
}
}  // namespace

const QStringList& ControllerCatalogue() {
    // The first entry doubles as the replacement for an unknown controller, so reordering the list
    // changes that fallback.
    static const QStringList list{"ILI9341", "ST7789", "ST7796", "SH8601", "SH8601Z",
                                  "ST7701",  "ST7703", "JD9365", "ST7262"};
    return list;
}

const QStringList& BusTexts() {
    // DisplayBusKey and SetDisplayBus spell out these same captions; a new bus needs an entry here
    // and a branch in both, or it falls back to SPI.
    static const QStringList list{"SPI", "QSPI", "i80", "MIPI-DSI", "RGB"};
    return list;
}

const std::array<const char*, 12>& MipiKeys() {
    // Position is the only link between a key and its number: swapping two keys would store values
    // under the wrong names without any error.
    static const std::array<const char*, 12> keys{
        "dsi_lane_num",          "dsi_freq_mhz",          "dsi_ldo_mv",           "dsi_dpi_freq_mhz",
        "dsi_hsync_pulse_width", "dsi_hsync_back_porch",  "dsi_hsync_front_porch", "dsi_vsync_pulse_width",
        "dsi_vsync_back_porch",  "dsi_vsync_front_porch", "aux_ldo_chan",          "aux_ldo_mv"};
    return keys;
}

std::int64_t ReadIntControl(const QString& text, std::int64_t fallback) {
    // Empty text, "12px" and a number beyond 64 bits all give the fallback. "-1" is a valid number
    // and is returned as such, so callers that treat it as unset must test for it themselves.
    bool ok = false;
    const std::int64_t v = text.trimmed().toLongLong(&ok, 10);
    return ok ? v : fallback;
}

QString DisplayBusKey(const TDisplaySettings& d) {
    if (same(d.cbDisplayBus, "MIPI-DSI")) return "mipi_dsi";
    if (same(d.cbDisplayBus, "RGB")) return "rgb";
    if (same(d.cbDisplayBus, "i80")) return "i80";
    if (same(d.cbDisplayBus, "QSPI")) return "qspi";
    // SPI is also the answer for empty or unknown text, so callers always get one of five keys.
    return "spi";
}

void SetDisplayBus(TDisplaySettings& d, const QString& key) {
    // The DSI key and caption differ by more than case, so both are accepted here; for the other
    // buses one case-insensitive comparison covers key and caption.
    if (same(key, "mipi_dsi") || same(key, "MIPI-DSI"))
        d.cbDisplayBus = "MIPI-DSI";
    else if (same(key, "rgb"))
        d.cbDisplayBus = "RGB";
    else if (same(key, "i80"))
        d.cbDisplayBus = "i80";
    else if (same(key, "qspi"))
        d.cbDisplayBus = "QSPI";
    else
        d.cbDisplayBus = "SPI";
}

bool SelectControllerModel(TDisplaySettings& d, const QString& name) {
    // The match is exact, including case and spaces: "st7789" is refused. The refused name is not
    // kept in the settings, so a section built afterwards carries the first catalogue entry.
    if (ControllerCatalogue().contains(name)) {
        d.CbControllerModel = name;
        return true;
    }
    uOutputWin::Log(QString("Warning: the controller \"%1\" is not in the IDE catalog; check the profile.").arg(name),
                    0x00FFFF);
    d.CbControllerModel = ControllerCatalogue().first();
    return false;
}

void FillSpiHostList(TDisplaySettings& d) {
    // The host number is taken from the current text before the list is rebuilt, so the selection
    // carries over.
    const std::int32_t host = uESP32Paths::SpiHostFromText(d.CbSPIHost);
    d.CbSPIHostItems = {uESP32Paths::SpiHostToText(0), uESP32Paths::SpiHostToText(1), uESP32Paths::SpiHostToText(2)};
    SelectSpiHost(d, host);
}

void SelectSpiHost(TDisplaySettings& d, std::int32_t host) {
    const QString t = uESP32Paths::SpiHostToText(host);
    // A host outside the list is appended, which keeps the selected text among the items.
    if (!d.CbSPIHostItems.contains(t)) d.CbSPIHostItems << t;
    d.CbSPIHost = t;
}

std::int32_t ReadSpiHost(const Json* tft) {
    if (!tft || !tft->is_object()) return 2;
    // The number wins over the text. If the key is there but is no integer, the result is 2 and
    // the text is not consulted.
    if (member(*tft, "spi_host")) return static_cast<std::int32_t>(integer(*tft, "spi_host", 2));
    if (member(*tft, "spi_host_text")) return uESP32Paths::SpiHostFromText(string(*tft, "spi_host_text", "SPI3"));
    return 2;
}

void ReadMipiValues(TDisplaySettings& d) {
    for (std::size_t n = 0; n < d.MipiValues.size(); ++n) {
        // The box wins over the stored number. Text that is no number, or does not fit 32 bits,
        // leaves the old number standing. Code that changes MipiValues must therefore call
        // ShowMipiValues before the next read, or the old box text overwrites the change.
        const std::int64_t v = ReadIntControl(d.edMipi[n], d.MipiValues[n]);
        if (v >= INT32_MIN && v <= INT32_MAX) d.MipiValues[n] = static_cast<std::int32_t>(v);
    }
}

void ShowMipiValues(TDisplaySettings& d) {
    for (std::size_t n = 0; n < d.MipiValues.size(); ++n) d.edMipi[n] = WriteIntControl(d.MipiValues[n]);
}

void ApplyP4PanelDefaults(TDisplaySettings& d, const QString& chip, bool force) {
    // The chip name must match exactly. This works on MipiValues and leaves the DSI boxes alone;
    // the callers refresh them afterwards.
    if (chip != "ESP32-P4" || DisplayBusKey(d) != "mipi_dsi") return;
    const QString controller = d.CbControllerModel.trimmed();
    for (const TP4Preset& p : kP4Presets) {
        if (controller.compare(p.Controller, Qt::CaseInsensitive) != 0) continue;
        if (p.Width > 0) applySize(d, force, p.Width, p.Height);
        for (std::size_t n = 0; n < p.Link.size(); ++n) {
            std::int32_t& v = d.MipiValues[n];
            // Unforced, a value is replaced when it is 0 or still equals the older preset's value.
            // For the ST7703 pixel clock a stored 80 becomes 38, while 60 counts as a deliberate
            // choice and stays.
            if (force || v == 0 || (p.Link[n].Replaces != 0 && v == p.Link[n].Replaces)) v = p.Link[n].Value;
        }
        // Without force the aux pair is left alone, since -1 and 0 are legitimate settings there
        // and cannot be told from unset ones.
        if (force) {
            d.MipiValues[10] = p.AuxChannel;
            d.MipiValues[11] = p.AuxMv;
        }
        // A negative pin counts as unset: without force, reset pin 5 stays and -1 becomes 27.
        if (p.Rst != -2) {
            if (force || ReadIntControl(d.edTFTRst, -1) < 0) d.edTFTRst = WriteIntControl(p.Rst);
            if (force || ReadIntControl(d.edTFTBl, -1) < 0) d.edTFTBl = WriteIntControl(p.Bl);
        }
        return;
    }
}

void ApplyS31PanelDefaults(TDisplaySettings& d, const QString& chip, bool force) {
    if (chip != "ESP32-S31" || DisplayBusKey(d) != "rgb") return;
    if (same(d.CbControllerModel, "ST7262")) {
        applySize(d, force, 800, 480);
        // The order is that of edRgbTiming, clock first and in kHz. Unforced, a 0 counts as unset,
        // so a stored porch of 0 is replaced too.
        static const std::array<int, 7> timing{18000, 40, 40, 48, 23, 32, 13};
        for (std::size_t i = 0; i < timing.size(); ++i)
            if (force || ReadIntControl(d.edRgbTiming[i], 0) == 0) d.edRgbTiming[i] = WriteIntControl(timing[i]);
        static const std::array<int, 5> control{43, 40, 44, 45, 38};
        // For pins the unset mark is -1, not 0, because 0 is a valid pin number.
        for (std::size_t i = 0; i < control.size(); ++i)
            if (force || ReadIntControl(d.edRgbControl[i], -1) == -1) d.edRgbControl[i] = WriteIntControl(control[i]);
        // The index is the data line: D0 is on pin 8, D11 on 19, and D12 continues at 33.
        static const std::array<int, 16> data{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 33, 34, 35, 36};
        for (std::size_t i = 0; i < data.size(); ++i)
            if (force || ReadIntControl(d.edRgbData[i], -1) == -1) d.edRgbData[i] = WriteIntControl(data[i]);
        if (force) {
            d.chkPclkActiveNeg = true;
            d.edTFTRst = d.edTFTBl = "-1";
        }
    }
    // The RGB bus has no SPI lines.
    if (force) d.edTFTSCLK = d.EdTFTMOSI = d.EdTFTMISO = d.EdTFTDC = d.EdTFTCS = "-1";
}

void DisplayBusChanged(TDisplaySettings& d, const QString& chip) {
    // Typed DSI values are taken first, so those the preset does not cover survive the refresh
    // below. The presets are then forced and replace what was typed. The RGB branch needs no
    // refresh because it writes straight into the boxes.
    ReadMipiValues(d);
    const QString bus = DisplayBusKey(d);
    if (bus == "mipi_dsi") {
        ApplyP4PanelDefaults(d, chip, true);
        ShowMipiValues(d);
    } else if (bus == "rgb") {
        ApplyS31PanelDefaults(d, chip, true);
    }
}

void ControllerModelChanged(TDisplaySettings& d, const QString& chip) { DisplayBusChanged(d, chip); }

void PrepareForDocument(TDisplaySettings& d, const QString& chip) {
    // The order matters: boxes into numbers, gaps filled in the numbers, then numbers back into
    // the boxes. Unforced presets keep the user's own values.
    ReadMipiValues(d);
    ApplyP4PanelDefaults(d, chip, false);
    ApplyS31PanelDefaults(d, chip, false);
    ShowMipiValues(d);
}

TDisplayBusLayout DisplayBusLayout(const TDisplaySettings& d) {
    const QString bus = DisplayBusKey(d);
    TDisplayBusLayout l;
    l.Rgb = bus == "rgb";
    // BuildDisplaySection uses the same condition for writing "second_core"; change both together.
    l.SecondCore = bus != "rgb" && bus != "mipi_dsi";
    l.PinGroups = bus != "mipi_dsi";
    l.ResetPins = {"edTFTRst", "edTFTBl"};
    if (bus == "spi" || bus == "qspi") {
        const bool spi = bus == "spi";
        l.Title = spi ? "SPI Configuration" : "QSPI Configuration";
        l.WriteFrequency = "Frequency Write:";
        l.HostModeRead = true;
        l.Dma = spi ? "DMA Channel:" : "DMA:";
        l.Lock = spi ? "Enable SPI blocking:" : "Lock:";
        l.Memory = !spi;
        l.DataPins = spi ? QStringList{"EdTFTMOSI", "EdTFTMISO", "edTFTSCLK"}
                         : QStringList{"edTFTSCLK", "edQspiIO0", "edQspiIO1", "edQspiIO2", "edQspiIO3"};
        l.ControlPins = {"EdTFTCS", "EdTFTDC"};
    } else if (bus == "i80") {
        l.Title = "Bus Configuration (i80)";
        l.WriteFrequency = "Write Frequency:";
        l.I80Hint = true;
        for (int i = 0; i < 8; ++i) l.DataPins << QString("edTFTD%1").arg(i);
        l.ControlPins = {"edTFTWR", "edTFTRD", "EdTFTCS", "EdTFTDC"};
    } else if (bus == "mipi_dsi") {
        l.Title = "MIPI-DSI Configuration";
        l.Mipi = true;
    } else {
        // Only "rgb" can reach this branch, as the other four keys are handled above.
        l.Title = "RGB Configuration";
        for (int i = 0; i < 16; ++i) l.DataPins << QString("edRgbData%1").arg(i);
        l.ControlPins = {"edRgbDE", "edRgbPCLK", "edRgbHSYNC", "edRgbVSYNC", "edRgbDISP"};
    }
    return l;
}

Json BuildDisplaySection(const TDisplaySettings& d) {
    using uESP32Paths::DmaChannelFromText;
    using uESP32Paths::SpiFrequencyFromText;
    // The fallbacks below equal the defaults in ReadDisplaySection, so an empty box and a missing
    // key mean the same value. Keep the two lists in step.
    auto num = [](const QString& box, std::int64_t fallback) { return ReadIntControl(box, fallback); };
    const QString bus = DisplayBusKey(d);
    // The JSON type keeps insertion order, so the order of these assignments is the key order in
    // the file.
    Json t = Json::object();
    t["type"] = u8(d.CbControllerModel);
    t["width"] = num(d.EdTFTWidth, 240);
    t["height"] = num(d.EdTFTHeight, 320);
    t["offset_x"] = num(d.EdTFTOffsetX, 0);
    t["offset_y"] = num(d.EdTFTOffsetY, 0);
    t["offset_rotation"] = num(d.CbControllerOffsetRotation, 0);
    t["invert"] = d.cbInvert;
    t["bus"] = u8(bus);
    // Number and text are both stored. On reading, the number decides for the host, but the text
    // decides for mode, frequencies and DMA channel.
    t["spi_host"] = uESP32Paths::SpiHostFromText(d.CbSPIHost);
    t["spi_host_text"] = u8(d.CbSPIHost);
    t["spi_mode"] = uESP32Paths::SpiModeFromText(d.CbSPIMode);
    t["spi_mode_text"] = u8(d.CbSPIMode);
    t["freq_write"] = static_cast<std::int64_t>(SpiFrequencyFromText(d.CbFrequencyWrite));
    t["freq_read"] = static_cast<std::int64_t>(SpiFrequencyFromText(d.CbFrequencyRead));
    t["dma_channel"] = DmaChannelFromText(d.CbDMAChannel);
    t["freq_write_text"] = u8(d.CbFrequencyWrite);
    t["freq_read_text"] = u8(d.CbFrequencyRead);
    t["dma_channel_text"] = u8(d.CbDMAChannel);
    t["use_lock"] = d.CheckBox1;
    t["sclk"] = num(d.edTFTSCLK, 18);
    t["mosi"] = num(d.EdTFTMOSI, 23);
    t["miso"] = num(d.EdTFTMISO, 12);
    t["dc"] = num(d.EdTFTDC, 32);
    t["cs"] = num(d.EdTFTCS, 27);
    t["rst"] = num(d.edTFTRst, 5);
    t["bl"] = num(d.edTFTBl, 4);
    t["wr"] = num(d.edTFTWR, -1);
    t["rd"] = num(d.edTFTRD, -1);
    for (int i = 0; i < 8; ++i) t[kDataPinKeys[i]] = num(d.edTFTD[i], -1);

    // The bus-specific and carried keys, whatever the bus.
    for (int i = 0; i < 4; ++i) t[kQspiKeys[i]] = num(d.edQspiIO[i], -1);
    t["spi_3wire"] = d.chkSpi3Wire;
    t["memory_width"] = num(d.edMemWidth, 0);
    t["memory_height"] = num(d.edMemHeight, 0);
    t["rgb_order"] = d.chkRgbOrder;
    t["readable"] = d.chkReadable;
    t["bus_shared"] = d.chkBusShared;
    t["dummy_read_pixel"] = num(d.edDummyReadPixel, 8);
    t["dummy_read_bits"] = num(d.edDummyReadBits, 1);
    t["dlen_16bit"] = d.chkDlen16Bit;
    t["te"] = num(d.edTFTTE, -1);
    t["pen"] = num(d.edTFTPen, -1);
    // For the DSI and RGB buses the key is left out, and the reader then falls back to true.
    if (bus != "mipi_dsi" && bus != "rgb") t["second_core"] = d.chkSecondCore;
    if (bus == "rgb") {
        // These keys already exist, so only their values change and their place in the order
        // stays.
        for (const char* spiPin : {"sclk", "mosi", "miso", "dc", "cs"}) t[spiPin] = -1;
        // The box holds kHz and the file Hz: 18000 is written as 18000000. The reader divides by
        // 1000 and drops any remainder below 1 kHz.
        t["rgb_pclk_hz"] = num(d.edRgbTiming[0], 0) * 1000;
        for (int i = 0; i < 6; ++i) t[kRgbTimingKeys[i]] = num(d.edRgbTiming[i + 1], 0);
        t["rgb_pclk_active_neg"] = d.chkPclkActiveNeg;
        for (int i = 0; i < 5; ++i) t[kRgbControlKeys[i]] = num(d.edRgbControl[i], -1);
        Json data = Json::array();
        for (const QString& pin : d.edRgbData) data.push_back(num(pin, -1));
        t["rgb_data"] = data;
    }
    // Written for every bus from the numbers, not from the boxes.
    for (std::size_t n = 0; n < d.MipiValues.size(); ++n) t[MipiKeys()[n]] = d.MipiValues[n];
    return t;
}

void ReadDisplaySection(TDisplaySettings& d, const Json& tft, const QString& chip, bool hardwareProfile) {
    // Anything but an object leaves the settings untouched. From here on, most missing keys reset
    // their box to the default rather than keeping its old content.
    if (!tft.is_object()) return;
    SelectControllerModel(d, string(tft, "type", "ILI9341"));
    d.EdTFTWidth = intText(tft, "width", 240);
    d.EdTFTHeight = intText(tft, "height", 320);
    d.EdTFTOffsetX = intText(tft, "offset_x", 0);
    d.EdTFTOffsetY = intText(tft, "offset_y", 0);
    d.CbControllerOffsetRotation = intText(tft, "offset_rotation", 0);
    d.cbInvert = boolean(tft, "invert", false);
    SetDisplayBus(d, string(tft, "bus", "spi"));
    SelectSpiHost(d, ReadSpiHost(&tft));

    // Each choice prefers the text the window showed; a profile carries only the texts.
    auto choice = [&](QString& box, const char* textKey, const char* defaultText, const char* numberKey,
                      std::int64_t defaultNumber, QString (*toText)(std::int32_t)) {
        // A stored text wins even if the number beside it disagrees. Without a text, a hardware
        // profile leaves the box as it was, while a normal document has its number turned into
        // text.
        if (text(tft, textKey))
            box = string(tft, textKey, defaultText);
        else if (!hardwareProfile)
            box = toText(static_cast<std::int32_t>(integer(tft, numberKey, defaultNumber)));
    };
    choice(d.CbSPIMode, "spi_mode_text", "Mode 0", "spi_mode", 0, uESP32Paths::SpiModeToText);
    choice(d.CbFrequencyWrite, "freq_write_text", "40 Mhz", "freq_write", 40000000, uESP32Paths::SpiFrequencyToText);
    choice(d.CbFrequencyRead, "freq_read_text", "16 Mhz", "freq_read", 16000000, uESP32Paths::SpiFrequencyToText);
    choice(d.CbDMAChannel, "dma_channel_text", "Automatic", "dma_channel", 3, uESP32Paths::DmaChannelToText);

    d.CheckBox1 = boolean(tft, "use_lock", true);
    d.edTFTSCLK = intText(tft, "sclk", 18);
    d.EdTFTMOSI = intText(tft, "mosi", 23);
    d.EdTFTMISO = intText(tft, "miso", 12);
    d.EdTFTDC = intText(tft, "dc", 32);
    d.EdTFTCS = intText(tft, "cs", 27);
    d.edTFTRst = intText(tft, "rst", 5);
    d.edTFTBl = intText(tft, "bl", 4);
    d.edTFTWR = intText(tft, "wr", -1);
    d.edTFTRD = intText(tft, "rd", -1);
    for (int i = 0; i < 8; ++i) d.edTFTD[i] = intText(tft, kDataPinKeys[i], -1);

    for (int i = 0; i < 4; ++i) d.edQspiIO[i] = intText(tft, kQspiKeys[i], -1);
    d.chkSpi3Wire = boolean(tft, "spi_3wire", true);
    d.edMemWidth = intText(tft, "memory_width", 0);
    d.edMemHeight = intText(tft, "memory_height", 0);
    d.chkRgbOrder = boolean(tft, "rgb_order", false);
    d.chkReadable = boolean(tft, "readable", true);
    d.chkBusShared = boolean(tft, "bus_shared", true);
    d.edDummyReadPixel = intText(tft, "dummy_read_pixel", 8);
    d.edDummyReadBits = intText(tft, "dummy_read_bits", 1);
    d.chkDlen16Bit = boolean(tft, "dlen_16bit", false);
    d.edTFTTE = intText(tft, "te", -1);
    d.edTFTPen = intText(tft, "pen", -1);
    d.chkSecondCore = boolean(tft, "second_core", true);

    // RGB: only what is there changes.
    if (member(tft, "rgb_pclk_hz")) d.edRgbTiming[0] = WriteIntControl(integer(tft, "rgb_pclk_hz", 0) / 1000);
    for (int i = 0; i < 6; ++i)
        if (member(tft, kRgbTimingKeys[i])) d.edRgbTiming[i + 1] = intText(tft, kRgbTimingKeys[i], 0);
    if (member(tft, "rgb_pclk_active_neg")) d.chkPclkActiveNeg = boolean(tft, "rgb_pclk_active_neg", true);
    for (int i = 0; i < 5; ++i)
        if (member(tft, kRgbControlKeys[i])) d.edRgbControl[i] = intText(tft, kRgbControlKeys[i], -1);
    // A list of any other length is ignored and the old pins stay. In a list of 16, an entry that
    // is no integer becomes -1.
    if (const Json* data = member(tft, "rgb_data"); data && data->is_array() && data->size() == 16)
        for (std::size_t i = 0; i < 16; ++i)
            d.edRgbData[i] = WriteIntControl((*data)[i].is_number_integer() ? (*data)[i].get<std::int64_t>() : -1);

    // Controller and bus must already be set here, since the defaults below depend on them. An
    // ST7701 hardware profile without "dsi_freq_mhz" gets 500; otherwise a missing key gives 480.
    const bool st7701 = hardwareProfile && same(d.CbControllerModel, "ST7701");
    const auto& defaults = st7701 ? kSt7701Defaults : kMipiDefaults;
    for (std::size_t n = 0; n < 10; ++n)
        d.MipiValues[n] = static_cast<std::int32_t>(integer(tft, MipiKeys()[n], defaults[n]));
    // On the DSI bus an ST7703 without aux keys gets channel 4 at 3300; stored values, even -1 and
    // 0, are kept.
    const bool st7703 = same(d.CbControllerModel, "ST7703") && DisplayBusKey(d) == "mipi_dsi";
    d.MipiValues[10] = static_cast<std::int32_t>(integer(tft, "aux_ldo_chan", st7703 ? 4 : -1));
    d.MipiValues[11] = static_cast<std::int32_t>(integer(tft, "aux_ldo_mv", st7703 ? 3300 : 0));
    // The presets run before the boxes are refreshed, so the boxes show the final numbers and a
    // later ReadMipiValues does not undo them.
    ApplyP4PanelDefaults(d, chip, false);
    ApplyS31PanelDefaults(d, chip, false);
    ShowMipiValues(d);
}
}  // namespace uESP32Display
