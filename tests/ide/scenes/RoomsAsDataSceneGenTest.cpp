// kivo-scenegen on a game that loads its rooms as data: the table and the
// runtime written together, or neither.
#include "../IdeTestSupport.h"
#include "RoomsTableReader.h"
#include "SceneTestSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"

namespace {
class RoomsAsDataSceneGen : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        uSceneCodeGen::DiscardGameSettings();
        write("Code/main.kvo", "import \"SceneRuntime.gen.kvo\"\nvar room = SceneLoad(\"Level1\", nil)\n");
        manager->AddCodeFile(path("Code/main.kvo"), root("Code")->ID);
        scene("Scenes/Level1.scn", R"({"version": 2, "name": "Level One"})");
        scene("Scenes/Cave.scn",
              R"({"version": 2, "name": "Cave", "variables": [{"name": "v", "type": "int", "value": "1"}]})");
    }
    void TearDown() override {
        uSceneCodeGen::DiscardGameSettings();
        ProjectFixture::TearDown();
    }
    void scene(const QString& relative, const QByteArray& json) {
        write(relative, json);
        TProjectNode* folderNode = root("Scenes");
        if (relative.count('/') > 1) {
            folderNode = manager->AddFolder(relative.section('/', 1, 1), folderNode->ID);
        }
        manager->AddSceneFile(path(relative), folderNode->ID);
        manager->SaveProjectFile("Demo.kpr");
    }
    int sceneGen(const QStringList& args, QByteArray& out) { return RunSceneGen(args, out); }
};
}  // namespace

TEST_F(RoomsAsDataSceneGen, WritesTheTableBesideTheRuntime) {
    QByteArray out;
    ASSERT_EQ(sceneGen({path("Demo.kpr")}, out), 0) << out.constData();
    EXPECT_TRUE(out.contains("      warning: as data, this room does not run its room variables yet: they only run from "
                             "Cave.gen.kvo.\n"))
        << out.constData();
    EXPECT_TRUE(out.contains("wrote Build/Flash/Scenes/World.gmap\n")) << out.constData();
    EXPECT_TRUE(out.contains("wrote Code/SceneRuntime.gen.kvo\n")) << out.constData();
    const QByteArray table = read("Build/Flash/Scenes/World.gmap");
    TTableReader r{table};
    ASSERT_EQ(r.Word(8), 2);
    const int index = r.Value24(10);
    EXPECT_EQ(r.Text(r.Word(index)), "Level1");
    EXPECT_EQ(r.Text(r.Word(index + 5)), "Cave");

    // The runtime of data mode compiles and runs on its own.
    write("Code/check.kvo", "import \"SceneRuntime.gen.kvo\"\nprintln(\"ok\")\n");
    EXPECT_EQ(RunKivoProgram(path("Code"), "check.kvo"), "ok\n");

    ASSERT_EQ(sceneGen({"--features", path("Demo.kpr")}, out), 0) << out.constData();
    EXPECT_TRUE(out.contains("\n@data.bounds\n")) << out.constData();
    EXPECT_TRUE(out.contains("\nSceneLoad\n")) << out.constData();

    // Two rooms the index would know by one name: the build fails and leaves
    // no table the runtime does not match.
    scene("Scenes/b/Level1.scn", R"({"version": 2, "name": "Other"})");
    EXPECT_EQ(sceneGen({path("Demo.kpr")}, out), 1);
    EXPECT_TRUE(out.contains("      ERROR: Level1.scn: two rooms are named \"Level1\" (Scenes/Level1.scn, Scenes/b/Level1.scn)\n"))
        << out.constData();
    EXPECT_FALSE(out.contains("wrote Build/Flash/Scenes/World.gmap")) << out.constData();
    EXPECT_FALSE(exists("Build/Flash/Scenes/World.gmap"));
}

TEST_F(RoomsAsDataSceneGen, OutsideDataModeNoTableIsWritten) {
    write("Code/main.kvo", "import \"Scene.gen.kvo\"\nvar room = SceneLoad(\"Level1\", nil)\n");
    QByteArray out;
    ASSERT_EQ(sceneGen({path("Demo.kpr")}, out), 0) << out.constData();
    EXPECT_FALSE(exists("Build/Flash/Scenes/World.gmap"));
    // The rooms are program text instead.
    EXPECT_TRUE(out.endsWith("wrote Code/Level_One.gen.kvo\nwrote Code/Cave.gen.kvo\nwrote Code/SceneRuntime.gen.kvo\n"))
        << out.constData();
}
