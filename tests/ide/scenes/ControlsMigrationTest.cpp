// The game's controls built from the old rooms' own lists: what is kept,
// what is renumbered, and every message word for word.
#include "../IdeTestSupport.h"
#include "SceneTestSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneMigrate.h"

namespace {
// One control as a case writes it down. A row that leaves out esp32 gets -1, and the messages then
// name no GPIO for it: "key SPACE" against "key UP, ESP32 GPIO 4".
struct TControlRow {
    const char* name;
    std::int32_t id;
    const char* key;
    std::int32_t esp32 = -1;
};

// Builds a room that holds exactly these rows, in this order. The list is cleared first, so the
// result does not depend on what a new document starts with. The caller owns the room.
std::unique_ptr<TSceneDocument> roomWith(std::initializer_list<TControlRow> rows) {
    auto scene = std::make_unique<TSceneDocument>();
    scene->controls.clear();
    for (const TControlRow& r : rows) {
        auto c = std::make_unique<TSceneControl>();
        c->name = r.name;
        c->id = r.id;
        c->key = r.key;
        c->gpioEsp32 = r.esp32;
        scene->controls.push_back(std::move(c));
    }
    return scene;
}

// Writes each control as "name=id" in list order, so comparing with an expected list checks names,
// numbers and order in one go.
QStringList controlsOf(const TSceneGame& game) {
    QStringList out;
    for (const auto& c : game.controls) out << c->name + "=" + QString::number(c->id);
    return out;
}
}  // namespace

TEST(ControlsMigration, MergesTheRoomsListsAndExplainsEachConflict) {
    struct Case {
        const char* what;
        // Shared pointers, because the cases are filled from braced lists, which copy their
        // elements, and a unique_ptr cannot be copied.
        std::vector<std::shared_ptr<TSceneDocument>> rooms;
        QStringList controls, messages;
    };
    std::vector<std::shared_ptr<TSceneDocument>> fourteen;
    {
        // A room with the ids 0 to 13, so no number is left for the room after it. Both controls
        // of that second room also ask for a taken number, 3 and 2.
        auto full = std::make_shared<TSceneDocument>();
        full->controls.clear();
        for (int i = 0; i < 14; ++i) {
            full->controls.push_back(std::make_unique<TSceneControl>());
            full->controls.back()->name = "c" + QString::number(i);
            full->controls.back()->id = i;
        }
        fourteen = {full, std::shared_ptr<TSceneDocument>(roomWith({{"late", 3, "X"}, {"free", 2, "Y"}}))};
    }
    // A control keeps its number if that is free and within 0 to 13, otherwise it gets the lowest
    // free one. With a=0 and b=3 in place, c asks for 3, finds 0 taken too and becomes 1. Numbers
    // out of range (14, 15, 40, -1) are replaced the same way and get the same "already had"
    // message. A name that comes again, in any letter case, adds no second control: the first one
    // stays, and a message appears only if key or pins differ.
    const Case cases[] = {
        {"same name, key and pins",
         {std::shared_ptr<TSceneDocument>(roomWith({{"jump", 0, "SPACE", 4}})),
          std::shared_ptr<TSceneDocument>(roomWith({{"Jump", 5, "SPACE", 4}}))},
         {"jump=0"},
         {}},
        {"keys ignore case",
         {std::shared_ptr<TSceneDocument>(roomWith({{"fire", 1, "A"}})),
          std::shared_ptr<TSceneDocument>(roomWith({{"fire", 1, "a"}}))},
         {"fire=1"},
         {}},
        {"another key",
         {std::shared_ptr<TSceneDocument>(roomWith({{"jump", 0, "SPACE"}})),
          std::shared_ptr<TSceneDocument>(roomWith({{"jump", 0, "UP", 4}}))},
         {"jump=0"},
         {"Control \"jump\" has key SPACE in R0 and key UP, ESP32 GPIO 4 in R1: the game keeps the first."}},
        {"a number taken twice",
         {std::shared_ptr<TSceneDocument>(roomWith({{"a", 0, "A"}, {"b", 3, "B"}})),
          std::shared_ptr<TSceneDocument>(roomWith({{"c", 3, "C"}}))},
         {"a=0", "b=3", "c=1"},
         {"Control \"c\" of R1 was action 3, which another control already had: it is 1 now. Game code that reads "
          "Input.pressed(3) for it has to change."}},
        {"all fourteen taken",
         fourteen,
         {},
         {"Control \"late\" of R1 does not fit: the VM takes 14 controls.",
          "Control \"free\" of R1 does not fit: the VM takes 14 controls."}},
        {"numbers the VM does not take",
         {std::shared_ptr<TSceneDocument>(roomWith({{"p", 14, "P"}, {"q", 15, "Q"}, {"r", 40, "R"}, {"s", -1, "S"}}))},
         {"p=0", "q=1", "r=2", "s=3"},
         {"Control \"p\" of R0 was action 14, which another control already had: it is 0 now. Game code that reads "
          "Input.pressed(14) for it has to change.",
          "Control \"q\" of R0 was action 15, which another control already had: it is 1 now. Game code that reads "
          "Input.pressed(15) for it has to change.",
          "Control \"r\" of R0 was action 40, which another control already had: it is 2 now. Game code that reads "
          "Input.pressed(40) for it has to change.",
          "Control \"s\" of R0 was action -1, which another control already had: it is 3 now. Game code that reads "
          "Input.pressed(-1) for it has to change."}},
    };
    for (const Case& c : cases) {
        uSceneCodeGen::TLegacyRooms rooms;
        // The position in the case gives the room its name, R0 or R1, which the expected messages
        // quote. The merge gets plain pointers; the case keeps the rooms alive.
        for (size_t i = 0; i < c.rooms.size(); ++i) rooms.emplace_back("R" + QString::number(i), c.rooms[i].get());
        // Game and messages are new for each case, so numbers taken in one case cannot push
        // controls aside in the next.
        TSceneGame game;
        QStringList messages;
        uSceneCodeGen::MergeLegacyControls(game, rooms, messages);
        QStringList controls = controlsOf(game);
        // This case leaves its expected list empty and is checked by count and by the two refused
        // names instead of by fourteen written-out entries.
        if (QString(c.what) == "all fourteen taken") {
            EXPECT_EQ(controls.size(), 14) << c.what;
            EXPECT_FALSE(controls.join(",").contains("late") || controls.join(",").contains("free")) << c.what;
        } else {
            EXPECT_EQ(controls, c.controls) << c.what;
        }
        EXPECT_EQ(messages, c.messages) << c.what;
    }
}

namespace {
// Runs the migration through a real project on disk and records the colour of each log line next
// to its text. Entry i of log and entry i of colours belong to the same line.
class ControlsMigrationProject : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // Game settings outlive a single test, so they are dropped here and again in TearDown.
        // Otherwise GameSettings() could answer with the controls of an earlier project.
        uSceneCodeGen::DiscardGameSettings();
        uOutputWin::SetLogSink([this](const QString& text, TColor colour) {
            log << text;
            colours.push_back(colour);
        });
    }
    void TearDown() override {
        uSceneCodeGen::DiscardGameSettings();
        ProjectFixture::TearDown();
    }
    // Writes the file before the project learns of it, then hangs it under the Scenes root. The
    // text is not checked, so a test can add a broken room.
    void scene(const QString& relative, const QByteArray& json) {
        write(relative, json);
        manager->AddSceneFile(path(relative), root("Scenes")->ID);
    }
    std::vector<TColor> colours;
};
}  // namespace

// Both rooms want action 2. One comes first and keeps jump=2; fire gets the lowest free number, 0.
TEST_F(ControlsMigrationProject, AGameWithoutControlsTakesTheRoomsAndLogsWhatChanged) {
    scene("Scenes/One.scn", R"({"version": 2, "controls": [{"name": "jump", "id": 2, "key": "UP"}]})");
    scene("Scenes/Two.scn", R"({"version": 2, "controls": [{"name": "fire", "id": 2, "key": "X"}]})");
    // JSON that stops after the colon. The room is part of the project but cannot be parsed, and
    // the migration has to go on with the others.
    scene("Scenes/Bad.scn", "{\"controls\": ");
    // Game.json exists but has no "controls" entry, which is what makes the game take over the
    // rooms' lists. It has to be on disk before GameSettings() is called below.
    write("Scenes/Game.json", R"({"version": 1, "fps": 30})");
    const TSceneGame& game = uSceneCodeGen::GameSettings();
    EXPECT_EQ(controlsOf(game), QStringList({"jump=2", "fire=0"}));
    // Has to be an ASSERT: the checks below index log[0] and log[1], which must not happen on a
    // shorter list.
    ASSERT_EQ(log.size(), 2) << log.join("\n").toStdString();
    // Rooms are read first, then merged.
    EXPECT_TRUE(log[0].startsWith("Scene editor: Bad could not be read, so its controls are not in the game: "))
        << log[0].toStdString();
    EXPECT_EQ(log[1], "Scene editor: Control \"fire\" of Two was action 2, which another control already had: it is 0 "
                      "now. Game code that reads Input.pressed(2) for it has to change.");
    EXPECT_EQ(colours, std::vector<TColor>({0x30B0F0, 0x30B0F0}));
}

TEST_F(ControlsMigrationProject, WithoutRoomsTheGameHasTheDefaultControls) {
    QStringList messages;
    TSceneGame game;
    // False means that there was nothing to take over. The local game only receives the result of
    // this call; the defaults are checked on the project's own settings below.
    EXPECT_FALSE(uSceneCodeGen::MigrateLegacyControls(game, messages));
    EXPECT_EQ(uSceneCodeGen::GameSettings().controls.size(), 5u);
    EXPECT_TRUE(log.isEmpty());
}
