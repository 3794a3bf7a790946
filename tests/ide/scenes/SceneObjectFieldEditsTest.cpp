// The INSTANCE section's size, angle, frame, shape and switch edits without
// a window: the ranges, the axis a pair writes, merged steps, and which
// edits change nothing.
#include "scenes/editor/uSceneObjectFields.h"

#include "SceneInspectSupport.h"

#include <gtest/gtest.h>

namespace {
class SceneObjectFieldEdits : public ::testing::Test {
protected:
    void SetUp() override {
        doc.layers.clear();
        doc.AddLayer("Things", lkEntities);
        auto e = std::make_unique<TSceneElement>();
        e->id = doc.NewElementId();
        e->kind = ekShape;
        e->w = 0;  // as a hand-edited room may have it
        e->h = 20;
        doc.layers[0]->elements.push_back(std::move(e));
        id = doc.layers[0]->elements[0]->id;
    }
    TSceneElement& box() { return *doc.FindElement(id); }
    TSceneEditStep step() { return {doc, history, room}; }

    std::int64_t now = 0;
    TSceneHistory history{[this] { return now; }};
    TSceneRoomHistory room;
    TSceneDocument doc;
    std::int32_t id = 0;
};
}  // namespace

TEST_F(SceneObjectFieldEdits, APairWritesOnlyTheAxisWhoseBoxChangedWithinItsRange) {
    struct Case {
        const char* what;
        int boxW, boxH;  // the refresh showed 1 x 20
        int w, h;
    };
    const Case cases[] = {
        {"height typed: the stored width 0 stays", 1, 33, 0, 33},
        {"width typed", 5, 20, 5, 20},
        {"past the largest", 70000, 20, 65535, 20},
        {"below the smallest", 1, -3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        room = {};
        const QString before = doc.AsText();
        EXPECT_TRUE(SetObjectSize(doc, history, room, id, 1, 20, c.boxW, c.boxH));
        EXPECT_EQ(box().w, c.w);
        EXPECT_EQ(box().h, c.h);
        ExpectOneUndoStep(history, room, doc, before);
        history.ForgetMerge();
    }
    // Nothing typed: nothing written.
    EXPECT_FALSE(SetObjectSize(doc, history, room, id, box().w, box().h, box().w, box().h));
}

TEST_F(SceneObjectFieldEdits, TypingWithoutAPauseIsOneStep) {
    const QString before = doc.AsText();
    EXPECT_TRUE(SetObjectAngle(doc, history, room, id, 10));
    now += 400;
    EXPECT_TRUE(SetObjectAngle(doc, history, room, id, 20));
    EXPECT_EQ(box().angle, 20);
    ExpectOneUndoStep(history, room, doc, before);
    EXPECT_TRUE(SetObjectAngle(doc, history, room, id, 999));
    EXPECT_EQ(box().angle, SceneAngleMax);
}

TEST_F(SceneObjectFieldEdits, AFrameIsPulledBackOnlyWhenTheFrameCountIsKnown) {
    int shown = 0;
    EXPECT_TRUE(SetObjectFrame(doc, history, room, id, 9, 0, shown));
    EXPECT_EQ(box().frame, 9);
    EXPECT_EQ(shown, 9);
    EXPECT_TRUE(SetObjectFrame(doc, history, room, id, 9, 4, shown));
    EXPECT_EQ(box().frame, 3);
    EXPECT_EQ(shown, 3);
    EXPECT_FALSE(SetObjectFrame(doc, history, room, id, 5, 4, shown));  // pulled back to the frame it has
    EXPECT_EQ(shown, 3);
}

TEST_F(SceneObjectFieldEdits, ShapeKindColourAndSwitches) {
    EXPECT_FALSE(SetObjectShapeKind(step(), id, -1));  // a negative index is Rect, the kind it has
    EXPECT_TRUE(SetObjectShapeKind(step(), id, 7));
    EXPECT_EQ(box().shapeKind, 2);
    EXPECT_TRUE(SetObjectShapeColour(step(), id, 0x7F0000FF));
    EXPECT_EQ(box().shapeColor, 0x0000FF);
    EXPECT_FALSE(SetObjectShapeColour(step(), id, 0x0000FF));
    EXPECT_EQ(room.UndoStack.size(), 2);

    // "Fixed rotation" is on while the object does not turn.
    EXPECT_FALSE(ObjectSwitchOn(box(), sosRotates));
    EXPECT_TRUE(ToggleObjectSwitch(step(), id, sosRotates));
    EXPECT_FALSE(box().rotates);
    EXPECT_TRUE(ObjectSwitchOn(box(), sosRotates));
    EXPECT_FALSE(ToggleObjectSwitch(step(), id + 100, sosFlipX));
    EXPECT_EQ(room.UndoStack.size(), 3);
}
