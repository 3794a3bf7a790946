// What the scene build learns from the project's code once per build: the
// names in use that keep a room's constants, as the project scanner finds
// them, and the music the rooms may name.
#include "../IdeTestSupport.h"
#include "RoomTestSupport.h"

#include "language/uProjectCodeScan.h"
#include "scenes/buildstep/uSceneBuildStep.h"
#include "scenes/codegen/uSceneCodeScan.h"

namespace {
// The tests run against a temporary project and check two sources of names. The word index reads
// the code once with Scan, answers many CollectAffixed queries from that read and takes later text
// through Update, and the project scanner serves as its reference. BuildScenes is then run whole,
// twice, and the constant lines it writes into the room files are compared. ListMusicNames is
// checked against the project tree. The helpers put files on disk and register them in the tree
// through the shared manager.
class SceneBuildNames : public ProjectFixture {
protected:
    // Writes first and registers second, so the node points at a file that exists. Tests call
    // plain write when a file should be on disk only or is already a node.
    TProjectNode* code(const QString& relative, const QByteArray& text) {
        write(relative, text);
        return manager->AddCodeFile(path(relative), root("Code")->ID);
    }
    TProjectNode* room(const QString& relative, TSceneDocument& scene) {
        QDir().mkpath(QFileInfo(path(relative)).path());
        scene.SaveToFile(path(relative));
        return manager->AddSceneFile(path(relative), root("Scenes")->ID);
    }
    // The room file's constant line of an entity, commented out or not.
    QString constantLine(const QString& file, const QString& name) const {
        for (const QByteArray& line : read(file).split('\n'))
            if (line.contains("const " + name.toUtf8() + " ")) return QString::fromUtf8(line).trimmed();
        return {};
    }
};
}  // namespace

TEST_F(SceneBuildNames, OneReadOfTheCodeFindsWhatTheScannerFinds) {
    // 9CAVE_I_NUM and xCAVE_I_NO hold the prefix inside a longer word, so they test where a word
    // begins.
    code("Code/main.kvo", "var a = CAVE_I_BAT + Cave_x1 + CAVE_\nCaveLoad(CAVE_I_BAT)\n9CAVE_I_NUM xCAVE_I_NO\n");
    code("Code/Cave.gen.kvo", "const CAVE_I_OWN = 1\n");
    write("Code/lib/extra.kvo", "CAVE_I_DISK Cave\xC3\xA9t\xC3\xA9 CaveZ\n");  // on disk only, not in the tree
    uSceneCodeGen::TCodeWordIndex words;
    words.Scan();
    // The second case spells the skipped file in another letter case, an empty Skip leaves no file
    // out, and "9" asks for words that begin with a digit.
    struct TCase {
        QString Prefix, Skip;
    } cases[] = {{"CAVE_", "Cave.gen.kvo"}, {"Cave", "cave.GEN.kvo"}, {"CAVE_", ""}, {"Scene", ""}, {"9", ""}};
    for (const TCase& c : cases) {
        // Both lists start with an entry, so a collector that cleared its list instead of adding
        // to it would show. The comparison also covers order.
        QStringList expected{"kept"}, got{"kept"};
        ProjectCodeScan::CollectAffixedIdentifiers(manager.get(), c.Prefix, "", c.Skip, expected);
        words.CollectAffixed(c.Prefix, c.Skip, got);
        EXPECT_EQ(got, expected) << c.Prefix.toStdString() << " without " << c.Skip.toStdString();
    }
    QStringList names;
    // Equal lists could both be wrong, so known names are checked as well; CAVE_I_DISK shows that
    // a file outside the tree is read.
    words.CollectAffixed("CAVE_", "Cave.gen.kvo", names);
    EXPECT_TRUE(names.contains("CAVE_I_BAT") && names.contains("CAVE_I_DISK") && names.contains("9CAVE_I_NUM") == false)
        << names.join(" ").toStdString();

    // A file written during the build counts with its new text, a new one too.
    words.Update(path("Code/main.kvo"), "CAVE_I_RAT\n");
    words.Update(path("Code/Hall.gen.kvo"), "CAVE_I_HALL\n");
    names.clear();
    words.CollectAffixed("CAVE_", "Cave.gen.kvo", names);
    EXPECT_TRUE(names.contains("CAVE_I_RAT") && names.contains("CAVE_I_HALL")) << names.join(" ").toStdString();
    EXPECT_FALSE(names.contains("CAVE_I_BAT")) << "main.kvo no longer names it";
}

TEST_F(SceneBuildNames, TheBuildKeepsTheConstantsTheProjectNamesInEveryRoom) {
    TSceneDocument cave, hall;
    cave.name = "Cave";
    AddElement(EntityLayer(cave), ekSprite, "Bat", 10, 10, 1);
    AddElement(*cave.layers.back(), ekSprite, "Rat", 20, 10, 2);
    hall.name = "Hall";
    AddElement(EntityLayer(hall), ekSprite, "Door", 10, 10, 1);
    room("Scenes/Cave.scn", cave);
    room("Scenes/Hall.scn", hall);
    // Only the bat is named. The rat's line is commented out but keeps its number 1, so numbers
    // follow the entities and not the names in use.
    code("Code/main.kvo", "import \"SceneRuntime.gen.kvo\"\nimport \"Cave.gen.kvo\"\nvar b = CAVE_I_BAT\n");
    std::int32_t rooms = 0;
    QString error;
    ASSERT_TRUE(uSceneCodeGen::BuildScenes(rooms, error)) << error.toStdString();
    EXPECT_EQ(rooms, 2);
    EXPECT_EQ(constantLine("Code/Cave.gen.kvo", "CAVE_I_BAT"), "const CAVE_I_BAT = 0");
    EXPECT_EQ(constantLine("Code/Cave.gen.kvo", "CAVE_I_RAT"), "// const CAVE_I_RAT = 1");
    EXPECT_EQ(constantLine("Code/Hall.gen.kvo", "HALL_I_DOOR"), "// const HALL_I_DOOR = 0");

    // The next build reads the code as it is then, in every room.
    write("Code/main.kvo", "import \"SceneRuntime.gen.kvo\"\nvar r = CAVE_I_RAT + HALL_I_DOOR\n");
    ASSERT_TRUE(uSceneCodeGen::BuildScenes(rooms, error)) << error.toStdString();
    EXPECT_EQ(constantLine("Code/Cave.gen.kvo", "CAVE_I_BAT"), "// const CAVE_I_BAT = 0");
    EXPECT_EQ(constantLine("Code/Cave.gen.kvo", "CAVE_I_RAT"), "const CAVE_I_RAT = 1");
    EXPECT_EQ(constantLine("Code/Hall.gen.kvo", "HALL_I_DOOR"), "const HALL_I_DOOR = 0");
}

TEST_F(SceneBuildNames, MusicNamesFollowTheProjectWithoutTheirExtension) {
    QStringList names{"stale"};
    uSceneCodeGen::ListMusicNames(names);
    EXPECT_TRUE(names.isEmpty());
    write("Music/Theme.kmu");
    // Only the last extension comes off, so "Boss Fight.v2.kmu" keeps its ".v2".
    write("Music/Boss Fight.v2.kmu");
    manager->AddMusicFile(path("Music/Theme.kmu"), root("Music")->ID);
    manager->AddMusicFile(path("Music/Boss Fight.v2.kmu"), root("Music")->ID);
    code("Code/main.kvo", "var x = 1\n");
    uSceneCodeGen::ListMusicNames(names);
    EXPECT_EQ(names, QStringList({"Theme", "Boss Fight.v2"}));
    // The list still holds two names here, so the call has to empty it. The global is put back
    // afterwards for code that runs after the test body.
    ProjectManager = nullptr;
    uSceneCodeGen::ListMusicNames(names);
    EXPECT_TRUE(names.isEmpty()) << "no project, no names";
    ProjectManager = manager.get();
}
