// The "@data" keys of the data-mode feature scan.
#include "../IdeTestSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"

using namespace uSceneCodeGen;

namespace {
// Scans one scene that a test fills step by step. The keys come back in the order in which the
// scan finds them, so the expected lists check order as well as content.
class DataFeatureScan : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        DiscardGameSettings();
        write("Scenes/Game.json", R"({"version": 1, "variables": [{"name": "score", "type": "int", "value": "0"}]})");
        // With the bounds off, an untouched scene gives the bare "@data" key and nothing else, the
        // base line the tests build on.
        scene.useBounds = false;
    }
    void TearDown() override {
        DiscardGameSettings();
        ProjectFixture::TearDown();
    }
    // Appends a rule to the scene; each pair is an action kind and its one value. The value goes
    // under "fn" for a call and under "variable" for other kinds, even those given an empty one.
    // The scene owns the rule, and the returned pointer lets a test change it afterwards.
    TSceneEvent* rule(const QString& kind, std::initializer_list<std::pair<QString, QString>> actions) {
        auto e = std::make_unique<TSceneEvent>();
        e->kind = kind;
        for (const auto& [actionKind, fn] : actions) {
            auto a = std::make_unique<TSceneAction>();
            a->kind = actionKind;
            a->values.Add(actionKind == "call" ? "fn" : "variable", fn);
            e->actions.push_back(std::move(a));
        }
        scene.events.push_back(std::move(e));
        return scene.events.back().get();
    }
    // Starts from an empty list each time, so a second call describes the whole scene as it is
    // then, not the difference.
    QStringList scan() {
        QStringList features;
        CollectDataFeatures(scene, features);
        return features;
    }
    TSceneDocument scene;
};
}  // namespace

TEST_F(DataFeatureScan, RulesAndActions) {
    EXPECT_EQ(scan(), QStringList{"@data"});
    rule("START", {});
    rule("every", {{"call", " my jump "}})->enabled = false;
    EXPECT_EQ(scan(), QStringList{"@data"}) << "a start without actions and a disabled rule add nothing";
    // Names are trimmed, so " Jump " gives "@data.call:Jump". The call to "end", a word that
    // closes blocks in Kivo, gives no call key, and two setvar actions share one key.
    rule("Every", {{"call", " Jump "}, {"call", "jump"}, {"call", "end"}, {"setvar", "roomvar"}, {"setvar", "game.score"}});
    rule("Start", {{"loselife", ""}});
    // Leaves no trace in the expected list: neither a key for leave nor one for newgame.
    rule("leave", {{"newgame", ""}});
    // Function names keep their letter case: jump and Jump are two functions.
    EXPECT_EQ(scan(), (QStringList{"@data", "@data.rules", "@data.rule.every", "@data.act.call", "@data.call:Jump",
                                   "@data.call:jump", "@data.act.setvar", "@data.start", "@data.act.loselife"}));
}

TEST_F(DataFeatureScan, LayersAndBodies) {
    write("Images/bg.png", "x");
    TProjectNode* image = manager->AddImageFile(path("Images/bg.png"), root("Images")->ID);
    TSceneLayer* back = scene.AddLayer("Back", lkImage);
    back->imageNodeID = image->ID;
    back->wrapY = true;
    back->scrollSpeedX = 0.00005;
    TSceneLayer* gone = scene.AddLayer("Gone", lkImage);
    gone->imageNodeID = 4242;
    gone->scrollSpeedX = 3;
    TSceneLayer* objects = scene.AddLayer("Objects", lkEntities);
    for (int i = 0; i < 3; ++i) objects->elements.push_back(std::make_unique<TSceneElement>());
    objects->elements[0]->kind = ekImage;
    objects->elements[0]->resourceNodeID = image->ID;
    objects->elements[0]->bodyType = btDynamic;
    objects->elements[0]->mass = 3;
    // The scan skips this element, so "@data.keep" is missing from the list although keepInRoom is
    // set.
    objects->elements[1]->visible = false;  // hidden: no body keys
    objects->elements[1]->keepInRoom = true;
    objects->elements[2]->kind = ekMarker;
    objects->elements[2]->showInGame = true;
    TSceneLayer* decor = scene.AddLayer("Decor", lkEntities);
    decor->isDecor = true;
    decor->scrollSpeedY = -1;
    decor->elements.push_back(std::make_unique<TSceneElement>());
    decor->elements[0]->kind = ekImage;
    EXPECT_EQ(scan(), (QStringList{"@data", "@data.image", "@data.imgwrap", "@data.imgent", "@data.mass",
                                   "@data.shapes", "@data.decorimg", "@data.decor", "@data.scroll"}));
    // The mask itself does not look at visibility: the hidden element still reports keepInRoom, as
    // bit 14. Leaving out hidden elements is the scan's part.
    EXPECT_EQ(BodyFieldMask(scene, *objects->elements[1]), 1 << 14);
    QStringList keys = {"@data.x"};
    AddDataKey(keys, "@DATA.X");
    AddDataKey(keys, "@data.code:A" + QString(QChar(1)) + "x");
    AddDataKey(keys, "@data.code:a" + QString(QChar(1)) + "x");
    // Four keys are offered and three stay: letter case keeps one of the two pairs apart and not
    // the other. QChar(1) separates the room's name from its code.
    EXPECT_EQ(keys.size(), 3);
}
