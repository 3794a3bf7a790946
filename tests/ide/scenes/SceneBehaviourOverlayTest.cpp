// What the behaviour overlay sketches for each kind, and that no value
// gives unbounded geometry.
#include "scenes/editor/uSceneBehaviourSketch.h"

#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/editor/uSceneOverlays.h"

#include <gtest/gtest.h>

namespace {
// Fixture with a small catalogue of behaviours and a sprite, the hero, at 100, 100. Tests give the
// hero one behaviour at a time and look at the shapes that come out.
class SceneBehaviourOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        uSceneComponents::TCatalogue c;
        for (const char* id : {"patrol", "sine", "path", "follow", "spawner", "offscreen", "linear"}) {
            TSceneComponentDef def;
            def.Id = id;
            def.Caption = id;
            c.behaviours.push_back(def);
        }
        // The catalogue is shared by the whole program, so TearDown takes this one away again for
        // later tests.
        uSceneComponents::SetCatalogueForTests(c);
        doc.layers.clear();
        layer = doc.AddLayer("Things", lkEntities);
        // Needs `layer`, which the line before has set.
        hero = add("hero", ekSprite, 100, 100);
    }
    void TearDown() override { uSceneComponents::SetCatalogueForTests(std::nullopt); }
    TSceneElement* add(const QString& name, std::int32_t kind, double x, double y) {
        auto e = std::make_unique<TSceneElement>();
        e->id = doc.NewElementId();
        e->name = name;
        e->kind = kind;
        e->x = x;
        e->y = y;
        layer->elements.push_back(std::move(e));
        return layer->elements.back().get();
    }
    // Replaces the hero's components with a single one, so shapes from an earlier call never mix
    // in. Values not given are left out, which is how the defaults are tested.
    TSceneSketches sketch(const QString& kind, std::initializer_list<std::pair<QString, QString>> values = {}) {
        hero->components.clear();
        TSceneComponent* c = hero->AddComponent(kind);
        for (const auto& [k, v] : values) c->values.Add(k, v);
        TSceneSketches out;
        // The shift of 48 tells mapped points from room points: the hero at 100 shows at 148. The
        // scale is 1, so lengths stay the same.
        SketchRoomBehaviours(doc, [](double x, double y) { return QPointF(x + 48, y + 48); }, 1.0,
                             QRectF(0, 0, 1600, 1000), out);
        return out;
    }
    // Only the labels, in the order they were sketched.
    static QStringList texts(const TSceneSketches& s) {
        QStringList out;
        for (const auto& k : s)
            if (k.Kind == sskText) out << k.Text;
        return out;
    }
    TSceneDocument doc;
    TSceneLayer* layer = nullptr;
    TSceneElement* hero = nullptr;
};
}  // namespace

TEST_F(SceneBehaviourOverlay, SpansFollowTheirAxis) {
    // The range goes both ways from the hero: 100 - 10 + 48 = 138 and 100 + 10 + 48 = 158. The
    // axis is given in upper case.
    TSceneSketches s = sketch("patrol", {{"axis", "Y"}, {"range", "10"}});
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].A, QPointF(148, 138));
    EXPECT_EQ(s[0].B, QPointF(148, 158));
    s = sketch("patrol");
    EXPECT_EQ(s[0].A, QPointF(100, 148)) << "horizontal, 48 each way";
    s = sketch("sine");
    EXPECT_EQ(s[0].Pen, sspDotted);
    EXPECT_EQ(s[0].A.x(), s[0].B.x()) << "a wave without an axis is vertical";
    s = sketch("patrol", {{"range", "1e300"}});
    EXPECT_EQ(s[0].A.x(), 100 - SceneOverlayCoordLimit + 48) << "clamped before it is mapped";
    // A range that is no number counts as 0, so the span shrinks to a point.
    s = sketch("patrol", {{"range", "nan"}});
    EXPECT_EQ(s[0].A, s[0].B);
}

TEST_F(SceneBehaviourOverlay, RoutesTargetsSpawnersAndMotion) {
    // No object has the tag "r" yet, so a label takes the place of the route.
    EXPECT_EQ(texts(sketch("path", {{"route", "r"}})), QStringList{"route?"});
    TSceneElement* a = add("a", ekMarker, 0, 0);
    a->tag = "r";
    TSceneElement* b = add("b", ekMarker, 50, 0);
    b->tag = "r";
    // Counted with two points as the base for the check below; the closing line comes only with
    // the third.
    const int two = static_cast<int>(sketch("path", {{"route", "r"}}).size());
    add("c", ekMarker, 50, 50)->tag = "r";
    const TSceneSketches three = sketch("path", {{"route", "r"}});
    EXPECT_EQ(texts(three), QStringList({"1", "2", "3"}));
    EXPECT_EQ(static_cast<int>(three.size()), two + 4) << "a point, its number, its line and the closing line";

    EXPECT_EQ(texts(sketch("follow", {{"target", "nobody"}})), QStringList{"target?"});
    // The marker is called "a", so targets are found whatever the case of the name. The ring comes
    // last.
    TSceneSketches follow = sketch("follow", {{"target", "A"}, {"stop", "40"}});
    ASSERT_EQ(follow.size(), 3u);
    EXPECT_EQ(follow[2].Radius, 40);
    follow = sketch("follow", {{"target", "A"}, {"stop", "1e9"}});
    EXPECT_EQ(follow.size(), 2u) << "a stop ring enclosing the view is left out";

    // The area "a" exists, so only the missing template is reported; below it is the other way
    // round.
    EXPECT_EQ(texts(sketch("spawner", {{"area", "a"}})), QStringList{"template?"});
    doc.AddPrefab("Bat");
    EXPECT_EQ(texts(sketch("spawner", {{"area", "zz"}, {"prefab", "Bat"}})), QStringList({"zone?", "Bat"}));

    // Without a speed there is no motion to show.
    EXPECT_TRUE(sketch("linear").empty());
    EXPECT_EQ(sketch("linear", {{"vx", "60"}}).size(), 2u);
    const TSceneSketches off = sketch("offscreen", {{"margin", "inf"}});
    ASSERT_EQ(off.size(), 1u);
    // With a margin of 0 the outline starts at the room's corner, 0, 0, moved by 48.
    EXPECT_EQ(off[0].A, QPointF(48, 48)) << "inf counts as 0";

    // Set up by hand because `sketch` makes a new component on each call, which would lose the
    // switch.
    hero->components.clear();
    hero->AddComponent("linear")->values.Add("vx", "60");
    hero->components[0]->enabled = false;
    TSceneSketches none;
    SketchRoomBehaviours(doc, [](double x, double y) { return QPointF(x, y); }, 1, QRectF(0, 0, 100, 100), none);
    EXPECT_TRUE(none.empty()) << "switched off";
    // Switched on again, so that the hidden layer is the only reason left for an empty result.
    hero->components[0]->enabled = true;
    layer->visible = false;
    SketchRoomBehaviours(doc, [](double x, double y) { return QPointF(x, y); }, 1, QRectF(0, 0, 100, 100), none);
    EXPECT_TRUE(none.empty()) << "a hidden layer";
}
