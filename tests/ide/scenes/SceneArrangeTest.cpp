// Arranging selected objects without a window: the clipboard, order in the
// layer, align and distribute, other layers, the grid, and the elements that
// placing makes. `beforeChange` stands for the undo step: it must come once
// before a change and never without one.
#include "scenes/editor/uSceneArrange.h"

#include <gtest/gtest.h>

using namespace uSceneArrange;

namespace {
// Fixture for the tests below: a document with one object layer, a view on that document, and a
// count of how often `beforeChange` was called.
class SceneArrangement : public ::testing::Test {
protected:
    void SetUp() override {
        // With no layers left over, `layer` is the only one at the start of each test, so orders
        // and indexes begin from the objects a test adds.
        doc.layers.clear();
        // The paste test gives its second document id 8; pasting into the same room shifts the
        // copy, pasting into another does not.
        doc.NodeId = 7;
        layer = doc.AddLayer("Things", lkEntities);
        view.Document = &doc;
    }
    // The layer owns the new element and the caller gets a plain pointer. It stays valid while the
    // vector grows, because the vector holds unique_ptrs, but not once the element is deleted.
    TSceneElement* add(const QString& name, double x, double y, int w = 10, int h = 10,
                       std::int32_t kind = ekShape, TSceneLayer* into = nullptr) {
        auto e = std::make_unique<TSceneElement>();
        // The id comes from the document even when `into` names another layer, so ids differ
        // across all layers of the room.
        e->id = doc.NewElementId();
        e->name = name, e->kind = kind, e->x = x, e->y = y, e->w = w, e->h = h;
        TSceneLayer* l = into ? into : layer;
        l->elements.push_back(std::move(e));
        return l->elements.back().get();
    }
    // Names from index 0, the bottom of the layer, to the last index, the top.
    QStringList order(const TSceneLayer* l = nullptr) const {
        QStringList names;
        for (const auto& e : (l ? l : layer)->elements) names << e->name;
        return names;
    }
    // The callback holds `this` and adds one per call, so `steps` is the number of undo steps
    // since the test began.
    TSceneBeforeChange counting() {
        return [this] { ++steps; };
    }
    TSceneDocument doc;
    TSceneView view;
    TSceneLayer* layer = nullptr;
    int steps = 0;
};
}  // namespace

TEST_F(SceneArrangement, CutAndPasteInTheSameRoomAndAnother) {
    TSceneElement* coin = add("coin", 32, 48);
    add("gem", 0, 0);
    TSceneClipboard clipboard;
    // 999 belongs to no object; it is skipped and not counted.
    EXPECT_EQ(CopyToClipboard(doc, {coin->id, 999}, clipboard), 1);
    // `coin` must not be read after this line, since its element has left the layer. The pastes
    // below work from the clipboard alone.
    EXPECT_EQ(DeleteSelection(doc, {coin->id}), 1);
    QList<std::int32_t> pasted = PasteClipboard(doc, *layer, clipboard);
    ASSERT_EQ(pasted.size(), 1);
    const TSceneElement* back = doc.FindElement(pasted[0]);
    EXPECT_EQ(back->name, "coin") << "the cut one is gone, so the name is free";
    EXPECT_EQ(back->x, 32 + 16);
    EXPECT_EQ(back->y, 48 + 16);
    const QList<std::int32_t> again = PasteClipboard(doc, *layer, clipboard);
    // The first paste has taken the name "coin" again, so this one gets a number.
    EXPECT_EQ(doc.FindElement(again[0])->name, "coin2");
    // 32 + 16 = 48, not 64: the shift is counted from the copied position and does not add up from
    // paste to paste.
    EXPECT_EQ(doc.FindElement(again[0])->x, 48) << "both pastes land at the same place";

    TSceneDocument other;
    other.layers.clear();
    other.NodeId = 8;
    TSceneLayer* target = other.AddLayer("Things", lkEntities);
    // An object already called "coin" shows that names are checked against the document pasted
    // into, not the one copied from.
    auto existing = std::make_unique<TSceneElement>();
    existing->id = other.NewElementId();
    existing->name = "coin";
    target->elements.push_back(std::move(existing));
    const QList<std::int32_t> there = PasteClipboard(other, *target, clipboard);
    EXPECT_EQ(other.FindElement(there[0])->name, "coin2");
    EXPECT_EQ(other.FindElement(there[0])->x, 32) << "another room keeps the position";
    // The paste needs an id of the target document; keeping the copied one could clash with an
    // object already there.
    EXPECT_NE(there[0], target->elements[0]->id);

    // Duplicates go into the element's own layer, moved and renamed.
    TSceneLayer* second = doc.AddLayer("More", lkEntities);
    TSceneElement* tree = add("tree", 5, 5, 10, 10, ekShape, second);
    const QList<std::int32_t> copies = DuplicateSelection(doc, {tree->id, 12345}, 16, 0);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(order(second), (QStringList{"tree", "tree2"}));
    EXPECT_EQ(doc.FindElement(copies[0])->x, 21);
}

TEST_F(SceneArrangement, StepForwardBackAndToTheEdges) {
    for (const char* n : {"a", "b", "c", "d", "e"}) add(n, 0, 0);
    // Looks up by the current order, so the same index can mean another object after each move.
    const auto id = [this](int i) { return layer->elements[i]->id; };
    // Nothing is above e, and d is held up by e, which is selected too.
    EXPECT_FALSE(StepSelection(doc, {id(3), id(4)}, true, counting()));
    EXPECT_EQ(steps, 0) << "the top two cannot go up: no undo step";
    // b and c rise by one place and d drops below both; they do not swap with each other.
    EXPECT_TRUE(StepSelection(doc, {id(1), id(2)}, true, counting()));
    EXPECT_EQ(order(), (QStringList{"a", "d", "b", "c", "e"})) << "a run moves as a block";
    EXPECT_EQ(steps, 1);
    // The order is now a d b c e, so this selects a and b. a is at the bottom already, while b
    // changes places with d.
    EXPECT_TRUE(StepSelection(doc, {id(0), id(2)}, false, counting()));
    EXPECT_EQ(order(), (QStringList{"a", "b", "d", "c", "e"})) << "the bottom one stays";
    EXPECT_FALSE(StepSelection(doc, {id(0), id(1)}, false, counting()));

    // Objects 2 and 4 to the back: at 0 and 1 in their old order.
    const std::int32_t second = id(1), fourth = id(3);
    // `second` is b and `fourth` is c, given in reverse. They land as b, c because the layer's
    // order counts, not the selection's.
    EXPECT_TRUE(MoveSelectionToEdge(doc, {fourth, second}, false, counting()));
    EXPECT_EQ(order(), (QStringList{"b", "c", "a", "d", "e"}));
    // From b c a d e this takes b and a to the top, again in their old order.
    EXPECT_TRUE(MoveSelectionToEdge(doc, {id(0), id(2)}, true, counting()));
    EXPECT_EQ(order(), (QStringList{"c", "d", "e", "b", "a"}));
    // Four calls changed the order; the two that returned false up to here added no step.
    EXPECT_EQ(steps, 4);
    EXPECT_FALSE(MoveSelectionToEdge(doc, {}, true, counting()));
}

TEST_F(SceneArrangement, AlignAndDistribute) {
    TSceneElement* a = add("a", 0, 0);
    TSceneElement* b = add("b", 20, 30);
    // At -50 it would be the leftmost edge, so a and b would both go there if locked objects
    // counted.
    TSceneElement* locked = add("locked", -50, 0);
    locked->locked = true;
    QString message;
    EXPECT_TRUE(AlignSelection(view, doc, {a->id, b->id, locked->id}, amLeft, counting(), message));
    EXPECT_EQ(b->x, 0) << "the locked one takes no part";
    EXPECT_EQ(locked->x, -50);
    EXPECT_EQ(steps, 1);
    // No object would move, so the result is false and `beforeChange` is not called.
    EXPECT_FALSE(AlignSelection(view, doc, {a->id, b->id}, amLeft, counting(), message)) << "already aligned";
    EXPECT_EQ(steps, 1);
    // Without the locked object only one is left, which is too few.
    EXPECT_FALSE(AlignSelection(view, doc, {a->id, locked->id}, amLeft, counting(), message));
    EXPECT_EQ(message, "Align needs at least two objects.");
    EXPECT_FALSE(AlignSelection(view, doc, {a->id, b->id}, amDistributeH, counting(), message));
    EXPECT_EQ(message, "Distribute needs at least three objects.");

    // A mode and the positions expected of a and b after it.
    struct Case {
        int mode;
        double ax, ay, bx, by;
    } cases[] = {
        {amHCenter, 5, 0, 0, 30}, {amRight, 10, 0, 0, 30}, {amTop, 0, 0, 0, 0},
        {amVCenter, 0, 15, 0, 15}, {amBottom, 0, 30, 0, 30},
    };
    // amLeft is missing from the table because both objects start at x 0 and nothing would move.
    for (const Case& c : cases) {
        // Each round starts afresh, as the one before moved them. Together they span x 0 to 20 and
        // y 0 to 40: centring puts the 10 wide a at 10 - 5 = 5, and the bottom edge puts its y at
        // 40 - 10 = 30.
        a->x = 0, a->y = 0, a->w = 10, b->x = 0, b->y = 30, b->w = 20;
        // An empty callback is allowed: the change is made without an undo step.
        ASSERT_TRUE(AlignSelection(view, doc, {a->id, b->id}, c.mode, {}, message)) << c.mode;
        EXPECT_EQ(a->x, c.ax) << c.mode;
        EXPECT_EQ(a->y, c.ay) << c.mode;
        EXPECT_EQ(b->x, c.bx) << c.mode;
        EXPECT_EQ(b->y, c.by) << c.mode;
    }

    // Centres 0, 10, 100 (given out of order): the middle one goes to 50.
    TSceneElement* p = add("p", 95, 0);
    TSceneElement* q = add("q", -5, 0);
    TSceneElement* r = add("r", 5, 0);
    // The objects are ordered by position and the outer two stay. A centre of 50 less half the
    // width of 10 gives r an x of 45.
    EXPECT_TRUE(AlignSelection(view, doc, {p->id, q->id, r->id}, amDistributeH, {}, message));
    EXPECT_EQ(q->x, -5);
    EXPECT_EQ(r->x, 45);
    EXPECT_EQ(p->x, 95);
}

TEST_F(SceneArrangement, OtherLayersTheGridAndNudgeSteps) {
    TSceneElement* a = add("a", 3, 5);
    TSceneLayer* other = doc.AddLayer("Other", lkEntities);
    TSceneLayer* tiles = doc.AddLayer("Ground", lkTiles);
    TSceneElement* b = add("b", 0, 0, 10, 10, ekShape, other);
    // b is in that layer already, so only a counts as moved, and it goes on top.
    EXPECT_EQ(MoveSelectionToLayer(doc, {a->id, b->id}, *other, counting()), 1);
    EXPECT_EQ(order(other), (QStringList{"b", "a"}));
    EXPECT_EQ(MoveSelectionToLayer(doc, {a->id, b->id}, *other, counting()), 0);
    EXPECT_EQ(MoveSelectionToLayer(doc, {a->id}, *tiles, counting()), 0) << "only object layers take objects";
    EXPECT_EQ(steps, 1);

    // A snap of 0 snaps with 1; a sprite snaps by its pivot (its centre here).
    doc.snapX = 0, doc.snapY = 8;
    a->x = 3.4;
    TSceneElement* sprite = add("s", 13, 13, 10, 10, ekSprite);
    // For a, y 5 is nearer to 8 than to 0. The sprite's y is its pivot, 5 below the top of its
    // frame; that top is at 8, on the grid, so y stays 13. Snapping y itself would give 16.
    EXPECT_TRUE(SnapSelectionToGrid(view, doc, {a->id, sprite->id}, counting()));
    EXPECT_EQ(a->x, 3);
    EXPECT_EQ(a->y, 8);
    EXPECT_EQ(sprite->x, 13);
    EXPECT_EQ(sprite->y, 5 + 8);
    view.SnapToGrid = false;
    doc.snapX = 0;
    // a stands at 3, 8 from the snap before, so true here does not mean that it moved.
    EXPECT_TRUE(SnapSelectionToGrid(view, doc, {a->id}, {})) << "whatever the toggle";

    EXPECT_EQ(NudgeStep(view, false), (TScenePoint{1, 1}));
    view.SnapToGrid = true;
    doc.snapX = 16;
    // With the toggle on a nudge goes one grid cell, which differs by axis; the flag in the next
    // check brings it back to one pixel.
    EXPECT_EQ(NudgeStep(view, false), (TScenePoint{16, 8}));
    EXPECT_EQ(NudgeStep(view, true), (TScenePoint{1, 1}));
    TSceneLayer* picture = doc.AddLayer("Sky", lkImage);
    EXPECT_EQ(LayerStep(view, *picture, false), (TScenePoint{16, 8}));
    EXPECT_EQ(LayerStep(view, *tiles, false), (TScenePoint{1, 1})) << "no map loaded";
    // The offset is added as given, with no snapping: 3 + 16 = 19 is off the 16 grid.
    NudgeSelection(doc, {a->id}, 16, -8);
    EXPECT_EQ(a->x, 19);
}

TEST_F(SceneArrangement, PlacingTakesFromTheLatestInstanceButNotOnDecor) {
    // Node 42, a sprite, its file name, its size of 32 x 32 and the point 37, 21 where it is
    // dropped.
    TScenePlaceRequest request{42, true, "Player.spr", 32, 32, 37, 21};
    auto first = NewPlacedElement(view, doc, *layer, request);
    EXPECT_EQ(first->name, "player");
    EXPECT_EQ(first->kind, ekSprite);
    // A centred pivot at 32, 16 puts the corner of the 32 x 32 frame at 16, 0.
    EXPECT_EQ(first->x, 32) << "frame corner on the grid: 16 + 16k";
    EXPECT_EQ(first->y, 16);
    EXPECT_EQ(first->colliderW, 32);
    // Tag, body type, mass and component are expected on the next instance; angle and frame are
    // set only to show that they are not taken over.
    first->tag = "hero", first->bodyType = btDynamic, first->mass = 3, first->angle = 30, first->frame = 2;
    first->AddComponent("Platformer");
    // A placed element is not in the document until it is added here, and the next placement can
    // only copy from it once it is. `first` is null from now on.
    layer->elements.push_back(std::move(first));

    auto second = NewPlacedElement(view, doc, *layer, request);
    EXPECT_EQ(second->name, "player2");
    EXPECT_EQ(second->tag, "hero");
    EXPECT_EQ(second->bodyType, btDynamic);
    EXPECT_EQ(second->mass, 3);
    ASSERT_EQ(second->components.size(), 1u);
    EXPECT_EQ(second->components[0]->kind, "Platformer");
    EXPECT_EQ(second->angle, 0) << "angle and frame are the instance's own";
    EXPECT_EQ(second->frame, 0);

    TSceneLayer* decor = doc.AddLayer("Decor", lkEntities);
    decor->isDecor = true;
    // The same request as before, so the decor layer alone explains the missing tag and
    // components.
    auto onDecor = NewPlacedElement(view, doc, *decor, request);
    EXPECT_TRUE(onDecor->tag.isEmpty());
    EXPECT_TRUE(onDecor->components.empty());

    // An image's x and y are its corner, so 37, 21 goes straight to the grid point 32, 16 with no
    // pivot added.
    TScenePlaceRequest image{43, false, "sky.png", 20, 10, 37, 21};
    auto picture = NewPlacedElement(view, doc, *layer, image);
    EXPECT_EQ(picture->kind, ekImage);
    EXPECT_EQ(picture->tag, "") << "another node takes nothing";
    EXPECT_EQ(picture->x, 32);
    EXPECT_EQ(picture->y, 16);

    EXPECT_EQ(TilemapOffset(37, 21, 16, 16), (TScenePoint{32, 16}));
    // A tile size of 0 or less cannot be divided by, so the point comes back unchanged.
    EXPECT_EQ(TilemapOffset(37, 21, 0, -1), (TScenePoint{37, 21}));
}
