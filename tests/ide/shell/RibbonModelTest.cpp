// The run states' buttons and the build target, against a device store of the
// test's own.
#include "../IdeTestSupport.h"
#include "shell/uRibbonModel.h"

namespace {
// Stands in for the stored boards. The counter belongs to the fixture because a new store is made
// per request, and a count kept inside would be lost with it.
class TFakeStore : public IESP32DeviceStore {
public:
    explicit TFakeStore(std::vector<TESP32Profile> p, int* loads) : profiles(std::move(p)), loads(loads) {}
    void Load(const QString&) override { ++*loads; }
    const std::vector<TESP32Profile>& Devices() const override { return profiles; }

private:
    std::vector<TESP32Profile> profiles;
    int* loads;
};

class RibbonModel : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // The profiles are copied when a store is made, so a test that changes them sees the
        // change in the next store.
        SetDeviceStoreFactory([this] { return std::make_unique<TFakeStore>(profiles, &loads); });
    }
    void TearDown() override {
        // The factory holds the fixture's address and must be gone before the fixture is.
        SetDeviceStoreFactory(nullptr);
        ProjectFixture::TearDown();
    }
    // Chosen for their spellings: p1 has a dash and a space to be normalised, while p3 has a port
    // and a flash size that both resolve to empty.
    std::vector<TESP32Profile> profiles = {
        {"p1", "Lamp", "ESP32-S3", "/dev/ttyUSB0", "8 MB"},
        {"p2", "", "esp32", "COM3", "4MB"},  // no name: not listed
        {"p3", "Probe", "esp32p4", "none", "32MB"},
    };
    int loads = 0;
};
}  // namespace

// The strings are indexed by state. Stop with "0101" is enabled in states 1 and 3; Compile with
// "0-10" is released in 0 and 3, left alone in 1 and pressed in 2.
TEST(RunState, ButtonsOfEveryState) {
    using B = TRunButton;
    // Enabled per state 0..3 with a project loaded; 'p' marks "only with a project".
    const struct {
        B Button;
        const char* Enabled;
        const char* Pressed;  // '-' unchanged
    } table[] = {
        {B::Compile, "p000", "0-10"},  {B::Run, "p000", "0100"},    {B::Stop, "0101", "----"},
        {B::Debug, "p000", "0001"},    {B::StepOver, "0001", "----"}, {B::StepInto, "0001", "----"},
        {B::Continue, "0001", "----"}, {B::Watch, "1101", "----"},  {B::BuildNative, "p000", "0---"},
        {B::BuildRun, "p000", "----"}, {B::Target, "1000", "----"}, {B::LineNumbers, "p000", "----"},
    };
    for (bool loaded : {true, false}) {
        for (int state = 0; state < 4; ++state) {
            TRunButtons buttons{};
            for (auto& b : buttons) b.Pressed = true;  // shows which looks a state leaves alone
            ApplyRunState(buttons, state, loaded);
            for (const auto& row : table) {
                const char e = row.Enabled[state];
                EXPECT_EQ(buttons[int(row.Button)].Enabled, e == 'p' ? loaded : e == '1')
                    << "button " << int(row.Button) << " state " << state;
                const char p = row.Pressed[state];
                // The looks were all set to pressed beforehand, so '-' expects true just as '1'
                // does.
                EXPECT_EQ(buttons[int(row.Button)].Pressed, p == '-' || p == '1')
                    << "button " << int(row.Button) << " state " << state;
            }
        }
    }
    TRunButtons buttons{};
    ApplyRunState(buttons, 0, true);
    const TRunButtons before = buttons;
    // State 7 is outside 0 to 3 and must change nothing. Had it been applied without a project,
    // Compile would now be disabled.
    ApplyRunState(buttons, 7, false);
    EXPECT_EQ(buttons[int(B::Compile)].Enabled, before[int(B::Compile)].Enabled);
}

// An empty or blank ID and "windows" in any case all select the built-in target, which is shown as
// Linux x64.
TEST_F(RibbonModel, WindowsTargets) {
    for (const char* id : {"", "   ", "windows", "Windows", "WINDOWS"}) {
        manager->TargetID = id;
        TResolvedTarget t;
        EXPECT_TRUE(ResolveBuildTarget(manager.get(), t)) << id;
        EXPECT_EQ(t.Caption, "Linux x64");
        EXPECT_TRUE(t.Chip.isEmpty());
        // Starts as true so that the false below must have been written by the call.
        bool board = true;
        const TButtonText b = TargetButtonFor(true, t, false, board);
        EXPECT_FALSE(board);
        EXPECT_EQ(b.Caption, "Target: Linux");
        EXPECT_EQ(b.Hint, "Linux VM");
        EXPECT_EQ(b.Image, 32);
        EXPECT_EQ(TargetButtonFor(true, t, true, board).Hint, "Linux x64 native executable");
    }
    // The built-in target is resolved without reading the board store.
    EXPECT_EQ(loads, 0);
}

TEST_F(RibbonModel, BoardTargets) {
    manager->TargetID = "p1";
    TResolvedTarget t;
    ASSERT_TRUE(ResolveBuildTarget(manager.get(), t));
    // Normalised from the profile: ESP32-S3 becomes esp32s3, and "8 MB" loses its space.
    EXPECT_EQ(t.Chip, "esp32s3");
    EXPECT_EQ(t.FlashSize, "8MB");
    EXPECT_EQ(t.Port, "/dev/ttyUSB0");
    bool board = false;
    TButtonText b = TargetButtonFor(true, t, false, board);
    EXPECT_TRUE(board);
    EXPECT_EQ(b.Caption, "Target: ESP32-S3");
    EXPECT_EQ(b.Hint, "Lamp (/dev/ttyUSB0)");
    EXPECT_EQ(b.Image, 18);
    EXPECT_EQ(BuildRunButtonFor(board).Caption, "Build + Flash");
    EXPECT_EQ(BuildRunButtonFor(false).Image, 13);
    // The board window's selection wins over the profile's port.
    ASSERT_TRUE(ResolveBuildTarget(manager.get(), t, [](QString& port) {
        port = "/dev/ttyACM1";
        return true;
    }));
    EXPECT_EQ(t.Port, "/dev/ttyACM1");

    manager->TargetID = "p3";
    ASSERT_TRUE(ResolveBuildTarget(manager.get(), t));
    // The port "none" counts as no port. The same t still held /dev/ttyACM1, so resolving must
    // also clear old values.
    EXPECT_TRUE(t.Port.isEmpty());
    EXPECT_TRUE(t.FlashSize.isEmpty());
    EXPECT_EQ(TargetButtonFor(true, t, false, board).Hint, "Probe");

    manager->TargetID = "gone";
    EXPECT_FALSE(ResolveBuildTarget(manager.get(), t));
    // A target that did not resolve is not treated as a board, even though its ID once named one.
    b = TargetButtonFor(false, t, false, board);
    EXPECT_FALSE(board);
    EXPECT_EQ(b.Caption, "Target: (missing)");
    EXPECT_EQ(b.Hint, "The board profile of this project is gone. Pick another target.");
    // Without a project a board target cannot resolve.
    manager->ProjectName.clear();
    manager->TargetID = "p1";
    EXPECT_FALSE(ResolveBuildTarget(manager.get(), t));
}

TEST_F(RibbonModel, TargetMenu) {
    // Matches the profile p3 despite the capital letter, as the check mark below shows.
    manager->TargetID = "P3";
    QStringList ids;
    const std::vector<TTargetMenuEntry> entries = TargetMenuEntries(manager.get(), ids);
    // The built-in target, a separator, two named boards and two closing entries; p2 has no name
    // and is left out.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].Text, "Linux x64");
    EXPECT_FALSE(entries[0].Checked);
    EXPECT_EQ(entries[1].Text, "-");
    EXPECT_EQ(entries[2].Text, "Lamp   ESP32-S3 - /dev/ttyUSB0");
    EXPECT_EQ(entries[2].Tag, 0);
    EXPECT_EQ(entries[3].Text, "Probe   esp32p4");
    EXPECT_TRUE(entries[3].Checked);
    // The tag is the position in ids, not in the profiles: Probe is the third profile but the
    // second listed board. Negative tags stand for commands.
    EXPECT_EQ(entries[3].Tag, 1);
    EXPECT_EQ(entries[5].Text, "Manage boards...");
    EXPECT_EQ(entries[5].Tag, -2);
    EXPECT_EQ(ids, (QStringList{"p1", "p3"}));

    profiles.clear();
    EXPECT_EQ(TargetMenuEntries(manager.get(), ids).size(), 3u);  // Windows, separator, manage
}

TEST_F(RibbonModel, ApplyBuildTarget) {
    EXPECT_TRUE(ApplyBuildTarget(manager.get(), "p1"));
    EXPECT_EQ(manager->TargetID, "p1");
    EXPECT_EQ(manager->ActiveESP32ProfileID, "p1");
    // The project keeps the chip as the profile spells it; the form esp32s3 appears only in the
    // resolved target.
    EXPECT_EQ(manager->ActiveESP32Chip, "ESP32-S3");  // as stored
    const int before = loads;
    // The board that is already active: no store is read.
    EXPECT_FALSE(ApplyBuildTarget(manager.get(), "p1"));
    EXPECT_EQ(loads, before);
    // The result is false although the target changes: an empty ID is stored as "windows".
    EXPECT_FALSE(ApplyBuildTarget(manager.get(), ""));
    EXPECT_EQ(manager->TargetID, "windows");
}
