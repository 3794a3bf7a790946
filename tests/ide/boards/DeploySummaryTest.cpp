// The Deploy page's summary over the board model: the lines, their colours
// and the configuration checks' warnings, in order.
#include "../IdeTestSupport.h"
#include "boards/uESP32Board.h"
#include "boards/uESP32DeploySummary.h"

using Json = nlohmann::ordered_json;
using namespace uESP32DeploySummary;

namespace {
// The board model is driven without any window: tests write its Settings fields directly and build
// a new summary after each change.
class DeploySummaryTest : public ProjectFixture {
protected:
    // The base class has to run first, because it provides the manager used in the next line.
    void SetUp() override {
        ProjectFixture::SetUp();
        manager->MainFileName = "Main.kvo";
    }
    // A board in order: a port, a fixed flash size, the program, a saved
    // profile, the image built.
    void readyBoard() {
        // The application comes from the main file name, so Main.kvo turns up as Main.kxr in the
        // summary. The settings are filled in before SaveDeviceProfile; changing them afterwards
        // would count as unsaved and add warnings.
        board.SelectProjectApplication();
        board.Settings.cmbSelectComPort = "/dev/ttyUSB0";
        board.Settings.cmbFlashSize = "32 MB";
        board.SaveDeviceProfile();
        write("Build/Deploy/littlefs.bin");
        // The last number is the partition size the summary shows: 0x170000 is 1507328 bytes, and
        // divided by 1024 that makes the 1472 KB expected below.
        write("Build/Deploy/partitions.csv", "storage, data, littlefs, 0x290000, 0x170000,\n");
    }
    // The display and audio warnings of a board whose "tft" section is given.
    QStringList displayWarnings(const Json& tft, const QString& chip = "ESP32-S3") {
        board.Settings.ComboBox1 = chip;
        // The display settings go back to their defaults before the section is read, so that keys
        // missing from one case do not keep the values of the case before. The board keeps the
        // result, and tests read the matching summary line straight after this call.
        board.Settings.Display = TDisplaySettings();
        uESP32Display::ReadDisplaySection(board.Settings.Display, tft, chip, false);
        QStringList w;
        // Filters by the opening words of the general warnings, which this incompletely set up
        // board also causes. What does not match is kept, so an unexpected new warning shows up in
        // the lists compared.
        for (const QString& text : BuildDeploySummary(board).Warnings)
            if (!text.startsWith("No ") && !text.startsWith("Flash") && !text.startsWith("Device ID") &&
                !text.startsWith("ESP32 config") && !text.startsWith("Save the") && !text.startsWith("LittleFS") &&
                !text.startsWith("Current device") && !text.startsWith("Active ESP32"))
                w << text;
        return w;
    }
    TBoardTools board;
};

TEST_F(DeploySummaryTest, ABoardInOrderIsReadyAndItsLinesSayWhy) {
    readyBoard();
    const TDeploySummary s = BuildDeploySummary(board);
    EXPECT_EQ(s.Warnings, QStringList()) << s.Warnings.join('|').toStdString();
    EXPECT_EQ(s.WarningsText, "Configuration looks ready for deployment.");
    EXPECT_EQ(s.WarningsColour, clGood);
    // One more than the table below holds: it names fifteen lines, and the sixteenth is only
    // counted.
    ASSERT_EQ(s.Lines.size(), 16u);
    const struct {
        const char* name;
        const char* text;
        std::uint32_t colour;
    } lines[] = {{"lblSumChip", "ESP32", clPlain},
                 {"lblSumComPort", "/dev/ttyUSB0", clGood},
                 {"lblSumBaudRate", "115200", clPlain},
                 {"lblSumFlashSize", "32 MB", clPlain},
                 {"lblSumApp", "Main.kxr", clGood},
                 {"lblSumLittleFS", "Image built / 1472 KB", clGood},
                 {"lblSumDevice", "Default ESP32", clGood},
                 {"lblSumDeviceId", "ESP32D47A93E5210C", clPlain},
                 {"lblSumConfig", "Saved", clGood},
                 {"lblSumDisplay", "ILI9341  240x320  \u00B7  SPI", clPlain},
                 {"lblSumAudio", "Disabled", clDisabled},
                 {"lblSumSDCard", "Disabled", clDisabled},
                 {"lblSumWiFi", "Disabled", clDisabled},
                 {"lblSumMQTT", "Disabled", clDisabled},
                 {"lblSumNTP", "Disabled", clDisabled}};
    for (const auto& l : lines) {
        // A name without a line gives a null pointer, so the test stops here before reading
        // through it.
        const TSummaryLine* line = s.Find(l.name);
        ASSERT_NE(line, nullptr) << l.name;
        // The display line contains a middle dot outside ASCII, so the table's bytes are decoded
        // as UTF-8.
        EXPECT_EQ(line->Text, QString::fromUtf8(l.text)) << l.name;
        EXPECT_EQ(line->Colour, l.colour) << l.name;
    }

    // An edit that nobody reported still shows.
    board.Settings.edNTPServer = "time.example";
    // The summary compares the settings with the saved ones each time it is built. NTP is still
    // disabled, yet its server text counts as a change, both for the device entry and for the
    // configuration.
    const TDeploySummary changed = BuildDeploySummary(board);
    EXPECT_EQ(changed.Find("lblSumConfig")->Text, "Modified");
    EXPECT_EQ(changed.Find("lblSumDevice")->Text, "Default ESP32 (modified)");
    EXPECT_EQ(changed.Warnings, QStringList({"Current device settings have changes not saved to the device list.",
                                             "ESP32 config has unsaved changes."}));
}

TEST_F(DeploySummaryTest, ABareBoardWarnsInTheOrderOfTheChecks) {
    // The id is cleared by hand to bring out "Device ID not generated."; the ready board above has
    // one without the test setting it.
    board.Settings.EditDevID.clear();
    board.Settings.chkMQTTEnable = true;
    board.Settings.edMQTTServer.clear();
    // WiFi stays off, so MQTT earns two warnings, one for its empty server and one for the missing
    // network, while NTP gets just the network one.
    board.Settings.chkNTPEnable = true;
    const TDeploySummary s = BuildDeploySummary(board);
    EXPECT_EQ(s.Warnings, QStringList({"No COM port selected - cannot flash.",
                                       "Flash size set to Auto - requires connected device.",
                                       "No KIVO application specified.",
                                       "Save the current settings as an ESP32 project device profile.",
                                       "Device ID not generated.", "ESP32 config has unsaved changes.",
                                       "MQTT enabled but server is empty.",
                                       "MQTT is enabled but WiFi is disabled - MQTT requires network.",
                                       "NTP is enabled but WiFi is disabled - NTP requires network."}));
    // Both lines have a warning but differ in weight: without a port flashing cannot start, while
    // an automatic flash size only needs a connected device.
    EXPECT_EQ(s.Find("lblSumComPort")->Colour, clBlocking);
    EXPECT_EQ(s.Find("lblSumFlashSize")->Colour, clAttention);
    EXPECT_EQ(s.Find("lblSumApp")->Text, "(none)");
    EXPECT_EQ(s.Find("lblSumLittleFS")->Text, "No app selected");
    EXPECT_EQ(s.Find("lblSumMQTT")->Text, "Enabled (no server!)");
    EXPECT_EQ(s.WarningsColour, clWarnings);
    EXPECT_TRUE(s.WarningsText.startsWith("Warnings: No COM port selected - cannot flash.\n"));

    // A stale active board.
    manager->ActiveESP32ProfileID = "gone";
    // The active id matches no stored profile, and the device line says so instead of showing a
    // name.
    EXPECT_EQ(BuildDeploySummary(board).Find("lblSumDevice")->Text, "Missing profile");
}

TEST_F(DeploySummaryTest, DisplayChecksFollowTheBusAndTheChip) {
    Json i80 = Json::object();
    i80["bus"] = "i80";
    // All twelve pins are unset, but only eleven warnings are expected: RD is left out below
    // because an i80 display may go without it. The order is WR, the data pins, then DC and CS.
    for (const char* pin : {"wr", "rd", "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "dc", "cs"}) i80[pin] = -1;
    QStringList expected;
    for (const char* pin : {"WR", "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "DC", "CS"})
        expected << QString("Display bus is i80 but %1 is not configured.").arg(pin);
    EXPECT_EQ(displayWarnings(i80), expected);

    // A complete RGB panel. Only rgb_disp is -1, and as no warning follows, that pin is optional.
    Json rgb = {{"bus", "rgb"}, {"rgb_pclk_hz", 18000000}, {"rgb_hsync_pulse_width", 4}, {"rgb_vsync_pulse_width", 4},
                {"rgb_de", 5}, {"rgb_pclk", 6}, {"rgb_hsync", 7}, {"rgb_vsync", 8}, {"rgb_disp", -1},
                {"rgb_data", {1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}}};
    EXPECT_EQ(displayWarnings(rgb, "ESP32-S31"), QStringList());
    // Two of the sixteen entries are unset, at indexes 3 and 15. RGB data pins are counted in a
    // single warning, unlike the i80 pins, which get one each.
    rgb["rgb_data"][3] = -1;
    rgb["rgb_data"][15] = -1;
    EXPECT_EQ(displayWarnings(rgb, "ESP32-S31"),
              QStringList({"Display bus is RGB but 2 of the 16 data pins are not configured."}));
    // The same pins on another chip keep their warning and gain the one about the chip after it.
    EXPECT_EQ(displayWarnings(rgb, "ESP32-S3"),
              QStringList({"Display bus is RGB but 2 of the 16 data pins are not configured.",
                           "The RGB display bus is only supported by the ESP32-S31."}));
    // The rule holds the other way round too: on this chip a bus other than RGB is reported, even
    // with nothing else set.
    EXPECT_EQ(displayWarnings(Json{{"bus", "spi"}}, "ESP32-S31"),
              QStringList({"The ESP32-S31 only drives RGB panels: select the RGB display bus."}));

    const Json qspiPins = {{"qspi_io0", 1}, {"qspi_io1", 2}, {"qspi_io2", 3}, {"qspi_io3", 4}};
    Json sh = qspiPins;
    sh["type"] = "SH8601";
    sh["bus"] = "qspi";
    EXPECT_EQ(displayWarnings(sh), QStringList());
    // Only the bus changes, so the single warning comes from the pairing of display type and bus.
    sh["bus"] = "spi";
    EXPECT_EQ(displayWarnings(sh), QStringList({"SH8601/SH8601Z support expects the QSPI display bus."}));

    Json dsi = {{"type", "ST7703"}, {"width", 720},       {"height", 720},       {"bus", "mipi_dsi"},
                {"dsi_lane_num", 2}, {"dsi_freq_mhz", 480}, {"dsi_dpi_freq_mhz", 38}, {"aux_ldo_chan", 4},
                {"aux_ldo_mv", 3300}};
    EXPECT_EQ(displayWarnings(dsi), QStringList());
    // Reads the display settings that displayWarnings just left in the board. The auxiliary supply
    // is shown because channel and voltage are both set.
    EXPECT_EQ(BuildDeploySummary(board).Find("lblSumDisplay")->Text,
              "ST7703  720x720  -  MIPI_DSI  -  2 lanes  -  480 Mbps  -  DPI 38 MHz  -  AUX VO4 3300 mV");
    // Channel and voltage belong together: 4 with 0 mV lacks the voltage, and -1 with 3300 mV
    // lacks the channel. Each half alone gets its own warning.
    dsi["aux_ldo_mv"] = 0;
    EXPECT_EQ(displayWarnings(dsi),
              QStringList({"Auxiliary panel LDO channel is configured but voltage is not configured."}));
    dsi["aux_ldo_chan"] = -1;
    dsi["aux_ldo_mv"] = 3300;
    EXPECT_EQ(displayWarnings(dsi), QStringList({"Auxiliary panel LDO voltage is configured but channel is disabled."}));
    // With the channel at -1 the supply disappears from the line, although 3300 mV is still
    // stored.
    EXPECT_EQ(BuildDeploySummary(board).Find("lblSumDisplay")->Text,
              "ST7703  720x720  -  MIPI_DSI  -  2 lanes  -  480 Mbps  -  DPI 38 MHz");
}

TEST_F(DeploySummaryTest, AudioChecksFollowTheBackend) {
    board.Settings.chkAudioEnable = true;
    board.Settings.cmbAudioBackend = "i2s";
    board.Settings.cmbAudioSampleRate = "44100";
    // A null section leaves the display at its defaults, which raise no warning here, so only the
    // audio ones remain. The helper resets nothing in the audio settings.
    EXPECT_EQ(displayWarnings(nullptr), QStringList({"Audio I2S is enabled but BCLK is not configured.",
                                                      "Audio I2S is enabled but WS/LRCK is not configured.",
                                                      "Audio I2S is enabled but DOUT is not configured."}));
    EXPECT_EQ(BuildDeploySummary(board).Find("lblSumAudio")->Text, "i2s / 44100 Hz");
    board.Settings.cmbAudioBackend = "buzzer";
    // The three I2S pins are still unset but no longer matter; the checks look only at what the
    // chosen backend needs.
    EXPECT_EQ(displayWarnings(nullptr), QStringList({"Audio buzzer is enabled but buzzer pin is not configured."}));
    // The buzzer shares the DOUT field with I2S, and a pin written in hexadecimal counts as
    // configured.
    board.Settings.edAudioDout = "0x1F";
    EXPECT_EQ(displayWarnings(nullptr), QStringList());
}
}  // namespace
