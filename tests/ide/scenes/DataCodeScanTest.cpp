// The scan of the project's own code and of every room's code pieces that
// decides data mode and names the runtime pieces that code uses.
#include "../IdeTestSupport.h"
#include "RoomRecordSupport.h"

#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/codegen/uSceneCodeScan.h"

using namespace uSceneCodeGen;

namespace {
class DataCodeScan : public ProjectFixture {
protected:
    void code(const QString& name, const QByteArray& text) { write("Code/" + name, text); }
    QByteArray generated(const QByteArray& body) {
        return "// Level1" + GeneratedFileMarker().toUtf8() + "\n" + body;
    }
};
}  // namespace

TEST_F(DataCodeScan, DataModeNeedsSceneLoadAsAWord) {
    EXPECT_FALSE(ProjectUsesSceneLoad());
    code("main.kvo", "var x = MySceneLoader()\nvar y = SceneLoadAll\n");
    EXPECT_FALSE(ProjectUsesSceneLoad()) << "inside a longer identifier";
    code("main.kvo", "var room = SceneLoad(\"Level1\", nil)");
    EXPECT_TRUE(ProjectUsesSceneLoad());
    // An import of the room-per-file runtime keeps it out, in any letter case.
    code("other.kvo", "import \"Code/SCENE.Gen.kvo\"\n");
    EXPECT_FALSE(ProjectUsesSceneLoad());
    code("other.kvo", "// Scene.gen.kvo is not imported here\n");
    EXPECT_TRUE(ProjectUsesSceneLoad());
    // The shared runtime, Play files and generated rooms are not the user's.
    code("main.kvo", "var x = 1");
    code("SceneRuntime.gen.kvo", "SceneLoad()");
    code("_play_Level1.kvo", "SceneLoad()");
    code("Level1.gen.kvo", generated("SceneLoad()"));
    EXPECT_FALSE(ProjectUsesSceneLoad());
    // A marker past the first 1000 characters does not make a file generated.
    code("Level1.gen.kvo", QByteArray(1000, ' ') + generated("SceneLoad()"));
    EXPECT_TRUE(ProjectUsesSceneLoad());
}

TEST_F(DataCodeScan, ImportsAndMembers) {
    const std::vector<std::tuple<QString, QString, bool>> imports = {
        {"import \"level1.gen.kvo\"", "level1.gen.kvo", true},
        {"import \"code/level1.gen.kvo\"", "level1.gen.kvo", true},
        {"import \"code\\level1.gen.kvo\"", "level1.gen.kvo", true},
        {"// level1.gen.kvo", "level1.gen.kvo", false},
        {"import \"xlevel1.gen.kvo\"", "level1.gen.kvo", false},
        {"\"level1.gen.kvo", "level1.gen.kvo", false},  // at the very end
        {"level1.gen.kvo\"", "level1.gen.kvo", false},
        {"anything", "", false},
    };
    for (const auto& [text, name, found] : imports) EXPECT_EQ(ImportsFileName(text, name), found) << text.toStdString();
    EXPECT_TRUE(TextsMentionMember({"if room.grid.hitsGrid"}, "hitsGrid"));
    EXPECT_FALSE(TextsMentionMember({"hitsGrid(x)", "a.hitsGrids"}, "hitsGrid"));
    EXPECT_TRUE(TextsMentionMember({"a.hitsGrids a.hitsGrid"}, "hitsGrid"));
}

TEST_F(DataCodeScan, NamesTheCodeUses) {
    code("main.kvo", "import \"Level1.gen.kvo\"\nvar r = SceneLoad(\"A\", nil)\nSceneDraw(r)\nprint(r.worldW)\n"
                     "if r.grid.hitsGrid(1, 2) then end\n");
    code("Level1.gen.kvo", generated("SceneZone(r, \"z\")\nvar e = r.elapsed"));
    code("Level2.gen.kvo", generated("SceneCall(r)"));  // not imported
    code("notes.kvo", "hitsGrid dt");
    QStringList needed = {"SceneDraw"};
    CollectDataCodeNames(needed);
    EXPECT_EQ(needed, (QStringList{"SceneDraw", "SceneLoad", "SceneZone", "@data.field.worldW", "@data.field.dt",
                                   "@data.field.elapsed", "@data.gridcoll"}));
}

TEST_F(DataCodeScan, ARoomsOwnCodeIsPartOfTheScan) {
    // The room's own pieces name the fields and pieces, whatever the game's code names.
    TSceneDocument scene;
    scene.creationCode = "println(room.worldW)";
    TSceneLayer& layer = *scene.AddLayer("Objects", lkEntities);
    layer.elements.push_back(std::make_unique<TSceneElement>());
    TSceneElement& hero = *layer.elements.back();
    hero.code = "if (room.elapsed > 1) then spr.x = 0 end";
    auto call = std::make_unique<TSceneAction>();
    call->kind = "Call";
    call->values.Add("fn", "SceneFollowCamera");
    hero.AddState("idle")->actions.push_back(std::move(call));
    scene.AddPrefab("Shot")->element->code = "var n = room.named";
    TSceneEvent& rule = AddSceneRule(scene, "every", {{"seconds", "1"}}, {{"call", {{"fn", "SceneZone"}}}});
    rule.enabled = false;  // named all the same: the scan keeps what some mode could run
    QStringList features;
    CollectDataFeatures(scene, features);
    for (const char* key : {"@data.field.worldW", "@data.field.elapsed", "@data.field.named", "SceneFollowCamera", "SceneZone"})
        EXPECT_TRUE(features.contains(key)) << key << "\n" << features.join("\n").toStdString();
    for (const char* key : {"@data.field.worldH", "@data.field.dt"}) EXPECT_FALSE(features.contains(key)) << key;
    QStringList texts;
    RoomCodeTexts(scene, texts);
    EXPECT_EQ(texts, (QStringList{"println(room.worldW)", "if (room.elapsed > 1) then spr.x = 0 end", "SceneFollowCamera",
                                  "var n = room.named", "SceneZone"}));
}
