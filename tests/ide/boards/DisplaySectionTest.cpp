// The display settings and the "tft" section of the board configuration:
// keys and order, the text choices, the chip presets and the reader's rules.
#include "../IdeTestSupport.h"
#include "boards/uESP32Board.h"
#include "boards/uESP32Display.h"
#include "shell/UtilsIDE.h"

using Json = nlohmann::ordered_json;
using namespace uESP32Display;

namespace {
// Returns the keys in iteration order. With ordered_json that is the order in which they were
// inserted, so the tests can check key positions; plain nlohmann::json would hand them back
// sorted.
std::vector<std::string> keys(const Json& o) {
    std::vector<std::string> k;
    for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
    return k;
}

// Starts from default-built settings, so whatever the JSON does not mention shows the struct's own
// default in the result. The last argument switches the reader to the hardware profile rules;
// malformed JSON throws from parse before anything is read.
TDisplaySettings readFresh(const char* tft, const QString& chip = "ESP32-S3", bool profile = false) {
    TDisplaySettings d;
    ReadDisplaySection(d, Json::parse(tft), chip, profile);
    return d;
}

class DisplaySectionTest : public ProjectFixture {};
}  // namespace

TEST_F(DisplaySectionTest, ANewBoardWritesEveryKeyInOrderWithItsDefault) {
    TBoardTools board;
    board.SetDefaultConfig();
    const Json tft = board.BuildConfigDocument()["tft"];
    // Comparing vectors checks presence and order together: a key that moved fails just like one
    // that is missing. A new key has to be added here and in the text below, at the same position.
    const std::vector<std::string> expected{
        "type", "width", "height", "offset_x", "offset_y", "offset_rotation", "invert", "bus", "spi_host",
        "spi_host_text", "spi_mode", "spi_mode_text", "freq_write", "freq_read", "dma_channel", "freq_write_text",
        "freq_read_text", "dma_channel_text", "use_lock", "sclk", "mosi", "miso", "dc", "cs", "rst", "bl", "wr", "rd",
        "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "qspi_io0", "qspi_io1", "qspi_io2", "qspi_io3", "spi_3wire",
        "memory_width", "memory_height", "rgb_order", "readable", "bus_shared", "dummy_read_pixel", "dummy_read_bits",
        "dlen_16bit", "te", "pen", "second_core", "dsi_lane_num", "dsi_freq_mhz", "dsi_ldo_mv", "dsi_dpi_freq_mhz",
        "dsi_hsync_pulse_width", "dsi_hsync_back_porch", "dsi_hsync_front_porch", "dsi_vsync_pulse_width",
        "dsi_vsync_back_porch", "dsi_vsync_front_porch", "aux_ldo_chan", "aux_ldo_mv"};
    EXPECT_EQ(keys(tft), expected);
    // The compact text also pins the value types, such as unquoted numbers and -1 for a pin that
    // is not set. Numbers and their text companions must agree: spi_host 2 goes with "SPI3", and
    // dma_channel 3 with "Automatic".
    EXPECT_EQ(CompactJson(tft),
              "{\"type\":\"ILI9341\",\"width\":240,\"height\":320,\"offset_x\":0,\"offset_y\":0,\"offset_rotation\":0,"
              "\"invert\":false,\"bus\":\"spi\",\"spi_host\":2,\"spi_host_text\":\"SPI3\",\"spi_mode\":0,"
              "\"spi_mode_text\":\"Mode 0\",\"freq_write\":40000000,\"freq_read\":16000000,\"dma_channel\":3,"
              "\"freq_write_text\":\"40 Mhz\",\"freq_read_text\":\"16 Mhz\",\"dma_channel_text\":\"Automatic\","
              "\"use_lock\":true,\"sclk\":18,\"mosi\":23,\"miso\":12,\"dc\":32,\"cs\":27,\"rst\":5,\"bl\":4,\"wr\":-1,"
              "\"rd\":-1,\"d0\":-1,\"d1\":-1,\"d2\":-1,\"d3\":-1,\"d4\":-1,\"d5\":-1,\"d6\":-1,\"d7\":-1,"
              "\"qspi_io0\":-1,\"qspi_io1\":-1,\"qspi_io2\":-1,\"qspi_io3\":-1,\"spi_3wire\":true,\"memory_width\":0,"
              "\"memory_height\":0,\"rgb_order\":false,\"readable\":true,\"bus_shared\":true,\"dummy_read_pixel\":8,"
              "\"dummy_read_bits\":1,\"dlen_16bit\":false,\"te\":-1,\"pen\":-1,\"second_core\":true,"
              "\"dsi_lane_num\":2,\"dsi_freq_mhz\":480,\"dsi_ldo_mv\":2500,\"dsi_dpi_freq_mhz\":38,"
              "\"dsi_hsync_pulse_width\":20,\"dsi_hsync_back_porch\":50,\"dsi_hsync_front_porch\":50,"
              "\"dsi_vsync_pulse_width\":4,\"dsi_vsync_back_porch\":20,\"dsi_vsync_front_porch\":20,"
              "\"aux_ldo_chan\":-1,\"aux_ldo_mv\":0}");
    // Read back, the section is a fixed point.
    TBoardTools again;
    // A second board reads the document and writes it again, so a value that the reader drops or
    // converts with loss would show up as a difference from the first text.
    again.ApplyConfigDocument(board.BuildConfigDocument());
    EXPECT_EQ(CompactJson(again.BuildConfigDocument()["tft"]), CompactJson(tft));
}

TEST_F(DisplaySectionTest, TheBusDecidesTheSecondCoreAndTheRgbKeys) {
    TDisplaySettings d;
    SetDisplayBus(d, "mipi_dsi");
    // On this bus the key is left out altogether, not written as false. That matters because the
    // reader takes a missing "second_core" as checked.
    EXPECT_FALSE(BuildDisplaySection(d).contains("second_core"));
    EXPECT_FALSE(BuildDisplaySection(d).contains("rgb_pclk_hz"));

    SetDisplayBus(d, "RGB");
    // The box holds kHz and the section holds Hz, so "16000" has to come out as 16000 * 1000 =
    // 16000000.
    d.edRgbTiming[0] = "16000";
    const Json rgb = BuildDisplaySection(d);
    EXPECT_FALSE(rgb.contains("second_core"));
    EXPECT_EQ(rgb["rgb_pclk_hz"], 16000000);
    // The RGB section writes -1 for the serial pins although the settings still hold their
    // defaults. Reset and backlight are not blanked and keep 5 and 4.
    for (const char* pin : {"sclk", "mosi", "miso", "dc", "cs"}) EXPECT_EQ(rgb[pin], -1) << pin;
    EXPECT_EQ(rgb["rst"], 5);
    EXPECT_EQ(rgb["bl"], 4);
    EXPECT_EQ(rgb["rgb_pclk_active_neg"], true);
    EXPECT_EQ(rgb["rgb_data"].size(), 16u);
    const std::vector<std::string> k = keys(rgb);
    // Gives the index of a key, or the size of the list when the key is absent.
    const auto at = [&](const char* key) { return std::find(k.begin(), k.end(), key) - k.begin(); };
    // The RGB keys form one block from rgb_pclk_hz to rgb_data, between "pen" and "dsi_lane_num".
    // That is the place "second_core" takes on the buses that write it.
    EXPECT_EQ(at("rgb_pclk_hz"), at("pen") + 1);
    EXPECT_EQ(at("dsi_lane_num"), at("rgb_data") + 1);
    EXPECT_EQ(at("sclk"), at("use_lock") + 1);  // in place

    // The bus box's text: trimmed, any case; anything else is SPI.
    const struct {
        const char* text;
        const char* key;
    } buses[] = {{" mipi-dsi ", "mipi_dsi"}, {"rgb", "rgb"}, {"I80", "i80"}, {"qspi", "qspi"}, {"parallel", "spi"}};
    for (const auto& b : buses) {
        // The box text is assigned directly, without SetDisplayBus, so the trimming and the case
        // folding must happen inside DisplayBusKey itself.
        d.cbDisplayBus = b.text;
        EXPECT_EQ(DisplayBusKey(d), b.key) << b.text;
    }
}

TEST_F(DisplaySectionTest, ReadingFollowsTheTextsTheKeysAndTheirFallbacks) {
    // A missing "second_core" reads as checked; the text companion wins over the number.
    TDisplaySettings d = readFresh(R"({"bus":"spi","second_core":false})");
    EXPECT_FALSE(d.chkSecondCore);
    // The two frequency keys contradict each other on purpose: 27 MHz as text against 80 MHz as a
    // number. This section also has no "second_core", and the flag comes back as true.
    d = readFresh(R"({"bus":"spi","freq_write_text":"27 Mhz","freq_write":80000000})");
    EXPECT_TRUE(d.chkSecondCore);
    EXPECT_EQ(d.CbFrequencyWrite, "27 Mhz");
    // With no text companion, the number is turned into the list's text: 10000000 becomes "10
    // Mhz". In the same way DMA channel 0 reads as "Disable" and SPI mode 2 as "Mode 2".
    EXPECT_EQ(readFresh(R"({"freq_read":10000000,"dma_channel":0,"spi_mode":2})").CbFrequencyRead, "10 Mhz");
    EXPECT_EQ(readFresh(R"({"dma_channel":0})").CbDMAChannel, "Disable");
    EXPECT_EQ(readFresh(R"({"spi_mode":2})").CbSPIMode, "Mode 2");
    // A text outside the list stays as it is.
    EXPECT_EQ(readFresh(R"({"spi_mode_text":"Mode 9"})").CbSPIMode, "Mode 9");

    // The host works the other way round from the frequencies: a usable number beats the text, so
    // 0 with "SPI2" gives "SPI1". "VSPI" and "FSPI" are accepted as other names for SPI3 and SPI2.
    // A number out of range, such as 7, or no key at all gives "SPI3".
    const struct {
        const char* tft;
        const char* host;
    } hosts[] = {{R"({"spi_host_text":"VSPI"})", "SPI3"},
                 {R"({"spi_host":7})", "SPI3"},
                 {R"({"spi_host":0,"spi_host_text":"SPI2"})", "SPI1"},
                 {R"({"spi_host_text":"FSPI"})", "SPI2"},
                 {R"({})", "SPI3"}};
    for (const auto& h : hosts) EXPECT_EQ(readFresh(h.tft).CbSPIHost, h.host) << h.tft;

    // Keys of another type fall back to the defaults.
    d = readFresh(R"({"width":"800","invert":1,"sclk":null,"bus":5})");
    EXPECT_EQ(d.EdTFTWidth, "240");
    EXPECT_FALSE(d.cbInvert);
    EXPECT_EQ(d.edTFTSCLK, "18");
    EXPECT_EQ(DisplayBusKey(d), "spi");

    // RGB: only what is there changes; a data array of 15 is ignored; kHz truncated.
    d = TDisplaySettings();
    // A mark that differs from the default "-1", to tell an untouched array from one that was
    // reset or partly filled.
    d.edRgbData[3] = "7";
    ReadDisplaySection(d, Json::parse(R"({"bus":"rgb","rgb_pclk_hz":999,"rgb_data":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]})"),
                       "ESP32-S3", false);
    // 999 Hz divided by 1000 as integers gives 0 kHz. The clock is still taken from this section
    // even though its data array is refused.
    EXPECT_EQ(d.edRgbTiming[0], "0");
    EXPECT_EQ(d.edRgbData[0], "-1");
    // Entry 3 would be "4" if the fifteen values had been copied as far as they go; the array
    // counts as a whole or not at all.
    EXPECT_EQ(d.edRgbData[3], "7");
    // This reads into the same settings again, so the "7" must also survive a section without
    // "rgb_data". 16500123 Hz is cut to 16500 kHz, and a polarity that is not a boolean leaves the
    // flag checked.
    ReadDisplaySection(d, Json::parse(R"({"bus":"rgb","rgb_pclk_hz":16500123,"rgb_pclk_active_neg":"x"})"),
                       "ESP32-S3", false);
    EXPECT_EQ(d.edRgbTiming[0], "16500");
    EXPECT_TRUE(d.chkPclkActiveNeg);
    EXPECT_EQ(d.edRgbData[3], "7");

    // Carried values survive a round trip.
    const Json carried = Json::parse(
        R"({"spi_3wire":false,"rgb_order":true,"readable":false,"bus_shared":false,"dlen_16bit":true,
            "dummy_read_pixel":3,"dummy_read_bits":0,"te":21,"pen":22,"memory_width":320,"memory_height":480})");
    TDisplaySettings c;
    // Each value in this section differs from the default a new board writes, for example
    // dummy_read_pixel 3 against 8. A key that the reader or the builder forgot would therefore
    // come back as its default and fail below.
    ReadDisplaySection(c, carried, "ESP32-S3", false);
    const Json back = BuildDisplaySection(c);
    for (auto it = carried.begin(); it != carried.end(); ++it) EXPECT_EQ(back[it.key()], *it) << it.key();
}

TEST_F(DisplaySectionTest, AnUnknownControllerWarnsAndTakesTheFirstOfTheCatalogue) {
    const TDisplaySettings d = readFresh(R"({"type":"GC9A01"})");
    EXPECT_EQ(d.CbControllerModel, "ILI9341");
    // Comparing the whole list also proves that the warning is logged once and that nothing else
    // is logged with it.
    EXPECT_EQ(log, QStringList{"Warning: the controller \"GC9A01\" is not in the IDE catalog; check the profile."});
    // The replacement is what gets saved: after a read and a build, the unknown name is gone from
    // the section.
    EXPECT_EQ(BuildDisplaySection(d)["type"], "ILI9341");
}

TEST_F(DisplaySectionTest, TheAuxiliaryLdoDependsOnTheControllerAndBus) {
    TDisplaySettings d = readFresh(R"({"type":"ST7703","bus":"mipi_dsi"})");
    // MipiValues follows the order of the MIPI keys in the section, from dsi_lane_num at 0 to
    // dsi_vsync_front_porch at 9. Slots 10 and 11 are aux_ldo_chan and aux_ldo_mv.
    EXPECT_EQ(d.MipiValues[10], 4);
    EXPECT_EQ(d.MipiValues[11], 3300);
    // The edit box texts mirror the numbers, so a default filled in by the reader has to reach
    // both.
    EXPECT_EQ(d.edMipi[11], "3300");
    d = readFresh(R"({"type":"ST7703","bus":"spi"})");
    // The controller alone is not enough: on SPI the same ST7703 gets -1 and 0. Keys present in
    // the section win over the ST7703 values, as the last case shows with 2 and 1800.
    EXPECT_EQ(d.MipiValues[10], -1);
    EXPECT_EQ(d.MipiValues[11], 0);
    d = readFresh(R"({"type":"ST7703","bus":"mipi_dsi","aux_ldo_chan":2,"aux_ldo_mv":1800})");
    EXPECT_EQ(d.MipiValues[10], 2);
    EXPECT_EQ(d.MipiValues[11], 1800);
}

TEST_F(DisplaySectionTest, TheP4PresetsFillUnsetValuesAndReplaceOlderOnes) {
    // Forced, the ST7703 row replaces everything, including the LDO pair and the reset pin.
    // Unforced, the row with 1500 and 80 is still replaced, as an older preset, while the row that
    // differs from the preset just by 600 is kept. Zeros are filled, but 7 and 7 in the LDO slots
    // stay unless forced. JD9365 gets timings without size or reset, and ILI9341 has no preset.
    // The name matches in any case.
    const struct {
        const char* controller;
        bool force;
        std::array<std::int32_t, 12> before, after;
        const char* width;
        const char* height;
        const char* rst;
    } cases[] = {
        {"ST7703", true, {1, 600, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}, {2, 480, 2500, 38, 20, 50, 50, 4, 20, 20, 4, 3300},
         "720", "720", "27"},
        {"ST7703", false, {2, 1500, 0, 80, 20, 20, 40, 4, 12, 24, 0, 0}, {2, 480, 2500, 38, 20, 50, 50, 4, 20, 20, 0, 0},
         "720", "720", "5"},
        {"ST7703", false, {2, 600, 2500, 38, 20, 50, 50, 4, 20, 20, -1, 0}, {2, 600, 2500, 38, 20, 50, 50, 4, 20, 20, -1, 0},
         "720", "720", "5"},
        {"st7701", false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7}, {2, 500, 2500, 30, 12, 42, 42, 8, 2, 60, 7, 7}, "480", "800",
         "5"},
        {"ST7701", true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7}, {2, 500, 2500, 30, 12, 42, 42, 8, 2, 60, -1, 0}, "480", "800",
         "27"},
        {"JD9365", true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7}, {2, 480, 2500, 38, 20, 50, 50, 4, 20, 20, -1, 0}, "240", "320",
         "5"},
        {"ILI9341", true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7}, "240", "320", "5"},
    };
    for (const auto& c : cases) {
        TDisplaySettings d;
        SetDisplayBus(d, "mipi_dsi");
        d.CbControllerModel = c.controller;
        // Size and reset start at their defaults of 240 x 320 and 5, so those values in the table
        // mean that the preset left them alone.
        d.MipiValues = c.before;
        ApplyP4PanelDefaults(d, "ESP32-P4", c.force);
        EXPECT_EQ(d.MipiValues, c.after) << c.controller << " force " << c.force;
        EXPECT_EQ(d.EdTFTWidth, c.width) << c.controller;
        EXPECT_EQ(d.EdTFTHeight, c.height) << c.controller;
        EXPECT_EQ(d.edTFTRst, c.rst) << c.controller;
    }
    // Another chip or bus: nothing changes; a panel size of its own stays.
    TDisplaySettings d;
    SetDisplayBus(d, "mipi_dsi");
    d.CbControllerModel = "ST7703";
    // A zero counts as unset, so it would be filled if the preset applied. The S3 call must leave
    // it at 0 even when forced, and the unforced P4 call further down then turns it into 480.
    d.MipiValues[1] = 0;
    ApplyP4PanelDefaults(d, "ESP32-S3", true);
    EXPECT_EQ(d.MipiValues[1], 0);
    // A size other than the default 240 x 320 is taken as the user's own, so the preset fills the
    // timings and leaves 800 x 480 in place of its 720 x 720.
    d.EdTFTWidth = "800";
    d.EdTFTHeight = "480";
    ApplyP4PanelDefaults(d, "ESP32-P4", false);
    EXPECT_EQ(d.EdTFTWidth, "800");
    EXPECT_EQ(d.MipiValues[1], 480);
}

TEST_F(DisplaySectionTest, TheS31PresetSetsTheSt7262Panel) {
    TBoardTools board;
    board.Settings.ComboBox1 = "ESP32-S31";
    TDisplaySettings& d = board.Settings.Display;
    d.CbControllerModel = "ST7262";
    d.cbDisplayBus = "RGB";
    // Cleared beforehand because the flag is checked by default; otherwise the check below would
    // pass without the preset doing anything.
    d.chkPclkActiveNeg = false;
    // The bus text was assigned directly, so this call is what brings in the preset. It replaces
    // pins that were already set, as reset and backlight going to -1 shows.
    DisplayBusChanged(d, "ESP32-S31");
    EXPECT_EQ(d.EdTFTWidth, "800");
    EXPECT_EQ(d.EdTFTHeight, "480");
    EXPECT_TRUE(d.chkPclkActiveNeg);
    const Json tft = board.BuildConfigDocument()["tft"];
    EXPECT_EQ(tft["rgb_pclk_hz"], 18000000);
    EXPECT_EQ(CompactJson(tft["rgb_data"]), "[8,9,10,11,12,13,14,15,16,17,18,19,33,34,35,36]");
    // On a plain RGB bus reset and backlight keep 5 and 4; here the preset clears them along with
    // the serial pins.
    for (const char* pin : {"rst", "bl", "sclk", "mosi", "miso", "dc", "cs"}) EXPECT_EQ(tft[pin], -1) << pin;
    const struct {
        const char* key;
        int value;
    } values[] = {{"rgb_hsync_pulse_width", 40}, {"rgb_hsync_back_porch", 40}, {"rgb_hsync_front_porch", 48},
                  {"rgb_vsync_pulse_width", 23}, {"rgb_vsync_back_porch", 32}, {"rgb_vsync_front_porch", 13},
                  {"rgb_de", 43},               {"rgb_pclk", 40},            {"rgb_hsync", 44},
                  {"rgb_vsync", 45},            {"rgb_disp", 38}};
    for (const auto& v : values) EXPECT_EQ(tft[v.key], v.value) << v.key;

    // Unforced, a value of its own stays and only the unset ones are filled.
    TDisplaySettings own;
    own.cbDisplayBus = "RGB";
    own.CbControllerModel = "ST7262";
    own.edRgbTiming[0] = "16000";
    own.edRgbControl[0] = "5";
    // Slot 0 of each array has a value and stays, while slot 1 is filled: 40 for the hsync pulse
    // width and 40 for the pixel clock pin. Reset and SCLK keep 5 and 18, because their defaults
    // count as set.
    ApplyS31PanelDefaults(own, "ESP32-S31", false);
    EXPECT_EQ(own.edRgbTiming[0], "16000");
    EXPECT_EQ(own.edRgbTiming[1], "40");
    EXPECT_EQ(own.edRgbControl[0], "5");
    EXPECT_EQ(own.edRgbControl[1], "40");
    EXPECT_EQ(own.edTFTRst, "5");
    EXPECT_EQ(own.edTFTSCLK, "18");
}

TEST_F(DisplaySectionTest, AHardwareProfileReadsOnlyTheTextsAndItsSt7701Defaults) {
    TBoardTools board;
    // Differs both from the default "40 Mhz" and from the profile's 80000000, so the check can
    // tell an ignored number from a reset to the default.
    board.Settings.Display.CbFrequencyWrite = "20 Mhz";
    board.ApplyHardwareProfile(
        Json::parse(R"({"target_chip":"ESP32-P4","tft":{"type":"ST7701","bus":"mipi_dsi","freq_write":80000000}})"),
        {});
    EXPECT_EQ(board.Settings.Display.CbFrequencyWrite, "20 Mhz");
    // Reading a profile takes the ST7701's own link values, 500 and 30. The same controller in a
    // stored configuration, below, gets the general 480 instead, so the two ways of reading must
    // not be merged.
    EXPECT_EQ(board.Settings.Display.MipiValues[1], 500);
    EXPECT_EQ(board.Settings.Display.MipiValues[3], 30);

    TBoardTools stored;
    stored.ApplyConfigDocument(Json::parse(R"({"chip_type":"ESP32-P4","tft":{"type":"ST7701","bus":"mipi_dsi"}})"));
    EXPECT_EQ(stored.Settings.Display.MipiValues[1], 480);
    // The profile leaves out the four numeric choices.
    const Json profile = board.BuildHardwareProfileDocument();
    // Leaving these numbers out matches the reading side, which ignores them in a profile; the
    // text companions carry the choice alone.
    for (const char* key : {"spi_mode", "freq_write", "freq_read", "dma_channel"})
        EXPECT_FALSE(profile["tft"].contains(key)) << key;
    EXPECT_EQ(profile["tft"]["freq_write_text"], "20 Mhz");
}

TEST_F(DisplaySectionTest, TheLayoutShowsWhatTheBusUses) {
    // An empty write or DMA text marks a bus that has no such setting. The last column joins the
    // data pins and the control pins with a bar, so "|" for MIPI-DSI means that both lists are
    // empty.
    const struct {
        const char* bus;
        const char* title;
        const char* write;
        const char* dma;
        bool hostModeRead, memory, mipi, rgb, secondCore;
        const char* pins;
    } cases[] = {
        {"SPI", "SPI Configuration", "Frequency Write:", "DMA Channel:", true, false, false, false, true,
         "EdTFTMOSI EdTFTMISO edTFTSCLK|EdTFTCS EdTFTDC"},
        {"QSPI", "QSPI Configuration", "Frequency Write:", "DMA:", true, true, false, false, true,
         "edTFTSCLK edQspiIO0 edQspiIO1 edQspiIO2 edQspiIO3|EdTFTCS EdTFTDC"},
        {"i80", "Bus Configuration (i80)", "Write Frequency:", "", false, false, false, false, true,
         "edTFTD0 edTFTD1 edTFTD2 edTFTD3 edTFTD4 edTFTD5 edTFTD6 edTFTD7|edTFTWR edTFTRD EdTFTCS EdTFTDC"},
        {"MIPI-DSI", "MIPI-DSI Configuration", "", "", false, false, true, false, false, "|"},
        {"RGB", "RGB Configuration", "", "", false, false, false, true, false,
         "edRgbData0 edRgbData1 edRgbData2 edRgbData3 edRgbData4 edRgbData5 edRgbData6 edRgbData7 edRgbData8 "
         "edRgbData9 edRgbData10 edRgbData11 edRgbData12 edRgbData13 edRgbData14 edRgbData15|edRgbDE edRgbPCLK "
         "edRgbHSYNC edRgbVSYNC edRgbDISP"},
    };
    for (const auto& c : cases) {
        TDisplaySettings d;
        d.cbDisplayBus = c.bus;
        const TDisplayBusLayout l = DisplayBusLayout(d);
        EXPECT_EQ(l.Title, c.title);
        EXPECT_EQ(l.WriteFrequency, c.write) << c.bus;
        EXPECT_EQ(l.Dma, c.dma) << c.bus;
        EXPECT_EQ(l.HostModeRead, c.hostModeRead) << c.bus;
        EXPECT_EQ(l.Memory, c.memory) << c.bus;
        EXPECT_EQ(l.Mipi, c.mipi) << c.bus;
        EXPECT_EQ(l.Rgb, c.rgb) << c.bus;
        EXPECT_EQ(l.SecondCore, c.secondCore) << c.bus;
        // The pin names are compared exactly, including the mix of "Ed" and "ed" at the start, so
        // a name in another case fails here.
        EXPECT_EQ(l.DataPins.join(' ') + "|" + l.ControlPins.join(' '), c.pins) << c.bus;
        // Reset and backlight are expected on all five buses, MIPI-DSI included, where no other
        // pin is listed.
        EXPECT_EQ(l.ResetPins, (QStringList{"edTFTRst", "edTFTBl"}));
    }
}
