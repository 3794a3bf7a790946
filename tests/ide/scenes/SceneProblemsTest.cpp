// The problem list without its window: the Play error in front, the map
// size check, the button, and the controls the Fix button adds.
#include "SceneProblemSupport.h"
#include "scenes/editor/uSceneProblems.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/model/uSceneColor.h"

#include <gtest/gtest.h>


// Builds the problem list from small documents and hand-made problems, then checks what is derived
// from it: order, button caption and colours, signature, and the controls to add. The list goes in
// by reference and is filled again on each build, so one list can serve several builds. Level
// decides the caption counts and the colours, while the fix name of a problem feeds the missing
// controls, which are then added to the game.
TEST(SceneProblems, PlayErrorFirstAndMapSizeLast) {
    uSceneCodeGen::DiscardGameSettings();
    TSceneDocument doc;
    doc.layers.clear();
    doc.AddVariable("hp");
    doc.AddVariable("HP");
    doc.AddVariable("x")->value = "abc";
    TSceneLayer* map = doc.AddLayer("Map", lkTiles);
    map->isSceneMap = true;
    map->tilemapNodeID = 4;
    TSceneLayer* other = doc.AddLayer("Other", lkTiles);
    other->tilemapNodeID = 5;
    // Answers 800 x 100 for id 4 and 9999 x 100 for the rest. Layer Other would be far too wide,
    // yet nothing is reported for it, because only the layer marked isSceneMap is measured.
    const TSceneMapSize size = [](std::int32_t id, std::int32_t& w, std::int32_t& h) {
        w = id == 4 ? 800 : 9999;
        h = 100;
        return true;
    };
    TSceneProblems problems;
    uSceneProblems::BuildProblems(doc, nullptr, {"Play did not compile: x", 3, 7}, size, problems);
    // Four entries: the Play error, one error and one warning from the variables, and the map
    // warning. Being too large in one direction is enough: 800 exceeds 640 although 100 is below
    // 480.
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0]->Where, 5);
    EXPECT_EQ(problems[0]->Kind, splError);
    EXPECT_EQ(problems[0]->ElementId, 3);
    EXPECT_EQ(problems[0]->Line, 7);
    EXPECT_EQ(problems[1]->Kind, splError);
    EXPECT_EQ(problems[3]->Text, "Layer Map: its map is 800 x 100 px and the room 640 x 480, so part of the map is "
                                 "outside the room (Room > Size).");
    EXPECT_EQ(problems[3]->Where, 1);
    EXPECT_EQ(problems[3]->LayerIndex, 0);
    EXPECT_EQ(uSceneProblems::ButtonCaption(&doc, problems), "2 error(s), 2 warning(s)");

    // A map that cannot be read, or fits, adds nothing.
    uSceneProblems::BuildProblems(doc, nullptr, {}, [](std::int32_t, std::int32_t&, std::int32_t&) { return false; },
                                  problems);
    EXPECT_EQ(problems.size(), 2u);
    // A map exactly as wide as the room fits, so 800 against 800 leaves just the two variable
    // problems.
    doc.worldWidth = 800;
    uSceneProblems::BuildProblems(doc, nullptr, {}, size, problems);
    EXPECT_EQ(problems.size(), 2u);
}

TEST(SceneProblems, ButtonSignatureAndColours) {
    TSceneDocument doc;
    doc.name = "Level";
    TSceneProblems problems;
    std::int32_t bg = 0, fg = 0;
    EXPECT_EQ(uSceneProblems::ButtonCaption(nullptr, problems), "");
    EXPECT_EQ(uSceneProblems::Signature(nullptr, problems), "-");
    EXPECT_EQ(uSceneProblems::ButtonCaption(&doc, problems), "No problems");
    uSceneProblems::ButtonColours(problems, bg, fg);
    EXPECT_EQ(bg, 0x221C1A);
    EXPECT_EQ(fg, 0xAEA09A);
    problems.push_back(MakeSceneProblem(splWarning, "w"));
    EXPECT_EQ(uSceneProblems::ButtonCaption(&doc, problems), "1 warning(s)");
    uSceneProblems::ButtonColours(problems, bg, fg);
    EXPECT_EQ(fg, 0x3C8AC9);
    problems.push_back(MakeSceneProblem(splWarning, "v"));
    problems.insert(problems.begin(), MakeSceneProblem(splError, "e"));
    EXPECT_EQ(uSceneProblems::ButtonCaption(&doc, problems), "1 error(s), 2 warning(s)");
    uSceneProblems::ButtonColours(problems, bg, fg);
    EXPECT_EQ(bg, 0x4E54B4);
    EXPECT_EQ(fg, 0xFFFFFF);
    // The signature is the room name, then one line per problem in list order, made of the level
    // digit and the text. A changed level, text or order therefore changes it.
    EXPECT_EQ(uSceneProblems::Signature(&doc, problems), "Level\n0e\n1w\n1v\n");
    problems.resize(1);
    EXPECT_EQ(uSceneProblems::ButtonCaption(&doc, problems), "1 error(s)");
}

TEST(SceneProblems, FixAddsTheMissingControlsOnce) {
    TSceneGame game;
    game.ResetControls();
    TSceneProblems problems;
    problems.push_back(MakeSceneProblem(splWarning, "a", "fire"));
    problems.push_back(MakeSceneProblem(splWarning, "b", "FIRE"));
    problems.push_back(MakeSceneProblem(splWarning, "c", "JUMP"));  // the game has jump
    problems.push_back(MakeSceneProblem(splWarning, "d", "Up Left"));
    problems.push_back(MakeSceneProblem(splWarning, "e"));
    const QStringList missing = uSceneProblems::MissingControls(problems, game);
    // Names are compared without case and the first spelling is kept, so FIRE is dropped after
    // fire. Problem e has no fix name and adds nothing.
    EXPECT_EQ(missing, (QStringList{"fire", "Up Left"}));
    EXPECT_EQ(uSceneProblems::AddMissingControls(game, missing), "Added to Game > Controls: fire, \"Up Left\".");
    ASSERT_NE(game.FindControl("fire"), nullptr);
    EXPECT_EQ(game.FindControl("fire")->key, "SPACE");
    EXPECT_TRUE(uSceneProblems::MissingControls(problems, game).isEmpty());
    EXPECT_EQ(uSceneProblems::AddMissingControls(game, {}), "");

    // A name of a default control takes its key; a full game adds nothing more
    // and still lists every name.
    game.controls.clear();
    EXPECT_EQ(uSceneProblems::AddMissingControls(game, {"LEFT"}), "Added to Game > Controls: LEFT.");
    EXPECT_EQ(game.FindControl("left")->key, "LEFT");
    QStringList many;
    for (int i = 0; i < 20; ++i) many << QString("c%1").arg(i);
    EXPECT_TRUE(uSceneProblems::AddMissingControls(game, many).endsWith("c19."));
    // LEFT already holds one place, so 13 of the 20 new names get in before the limit of 14.
    EXPECT_EQ(game.controls.size(), 14u);
}

// The lowest byte is red: 0x4E54B4 gives red B4, green 54, blue 4E. A top byte of FF leaves those
// three as they are.
TEST(SceneProblems, ColoursAreBlueInTheHighByte) {
    EXPECT_EQ(SceneColor(0x4E54B4), QColor(0xB4, 0x54, 0x4E));
    EXPECT_EQ(SceneColor(0x3C8AC9), QColor(0xC9, 0x8A, 0x3C));
    EXPECT_EQ(SceneColor(static_cast<std::int32_t>(0xFF27201E)), QColor(0x1E, 0x20, 0x27));
}
