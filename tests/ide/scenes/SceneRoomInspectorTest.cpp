// The ROOM section's edits: the name and its file clash, the world size
// and its bounds, the integer lists and the gravity, each one undo step.
#include "scenes/editor/uSceneRoomEdits.h"

#include "SceneInspectSupport.h"

#include <gtest/gtest.h>

namespace {
// Runs the edits behind the ROOM section against a real document, without any widgets. An edit
// takes the document, the history and the room's stacks, and reports whether something changed.
// Tests save doc.AsText() before an edit and hand it to ExpectOneUndoStep, so the text has to be
// taken before the first change. Refused or repeated values must leave the text and the undo stack
// alone.
class SceneRoomInspector : public ::testing::Test {
protected:
    // Edits made through this bundle show up in the fixture's own doc and room, so a new one can
    // be built for each call.
    TSceneEditStep step() { return {doc, history, room}; }
    TSceneDocument doc;
    TSceneRoomHistory room;
    std::int64_t now = 1000;
    // The history's clock reads now, which stands still until a test moves it. That makes merging
    // by time repeatable, with no waiting.
    TSceneHistory history{[this] { return now; }};
};
}  // namespace

TEST_F(SceneRoomInspector, NameIsRefusedWhenItWouldWriteAnotherRoomsFile) {
    const QStringList others{"Level 2", "Menu"};
    QString before = doc.AsText();
    // The names differ as text, but the space and the hyphen both become an underscore and case is
    // ignored, so both lead to level_2.gen.kvo.
    TSceneEditResult r = RenameRoom(step(), "level-2", others);
    EXPECT_FALSE(r.Applied);
    EXPECT_EQ(r.Status, "This room and \"Level 2\" would generate the same file (level_2.gen.kvo). Pick another name.");
    EXPECT_FALSE(RenameRoom(step(), "   ", others).Applied);
    // A name too long for the names of the generated code.
    r = RenameRoom(step(), QString(49, 'L'), others);
    EXPECT_FALSE(r.Applied);
    EXPECT_EQ(r.Status, "A room name can have at most 48 characters.");
    EXPECT_EQ(doc.AsText(), before);
    EXPECT_TRUE(room.UndoStack.isEmpty());
    // The spaces around the name are trimmed before it is stored. The refusals above left no step,
    // so the text saved at the top is still the right one to undo to.
    ASSERT_TRUE(RenameRoom(step(), " Level 3 ", others).Applied);
    EXPECT_EQ(doc.name, "Level 3");
    ExpectOneUndoStep(history, room, doc, before);
}

TEST_F(SceneRoomInspector, WorldSizeMovesDefaultBoundsAndMergesASpin) {
    const QString before = doc.AsText();
    // Sixteen edits, 300 apart, span 4500 from first to last. They still merge, because the pause
    // since the previous edit counts and not the time since the first.
    for (int w = 650; w <= 800; w += 10) {
        now += 300;
        ASSERT_TRUE(ChangeWorldSize(doc, history, room, w, 600, -1));
    }
    EXPECT_EQ(doc.maxX, 800);
    EXPECT_EQ(doc.maxY, 600);
    ExpectOneUndoStep(history, room, doc, before);
    now += 1500;
    ASSERT_TRUE(ChangeWorldSize(doc, history, room, 900, 600, -1));
    EXPECT_EQ(room.UndoStack.size(), 2) << "a pause starts a new step";
    EXPECT_FALSE(ChangeWorldSize(doc, history, room, 900, 600, -1));
    // maxX followed the width while the bounds were the default ones. Moving minX off its default
    // marks them as set by hand, so maxX keeps 900 when the width becomes 1000.
    doc.minX = 8;
    ChangeWorldSize(doc, history, room, 1000, 700, -1);
    EXPECT_EQ(doc.maxX, 900) << "bounds set by hand stay";
    // Sizes out of range are clamped rather than refused: 1 becomes 16 and 99999 becomes 65535.
    ChangeWorldSize(doc, history, room, 1, 99999, -1);
    EXPECT_EQ(doc.worldWidth, 16);
    EXPECT_EQ(doc.worldHeight, 65535);
}

TEST_F(SceneRoomInspector, IntegerListsKeepWholeNumbersOrTheTextAsTyped) {
    struct Case { QString typed, stored, shown, status; };
    // Commas, spaces and semicolons all separate. If at least one whole number is found, the list
    // is rewritten with ", " and the rest is dropped with a message; if none is found, the text
    // stays as typed so the user can correct it.
    const Case cases[] = {
        {"1, 2 x 7;3", "1, 2, 7, 3", "1, 2, 7, 3", "Solid values: left out \"x\": only whole numbers count."},
        {"abc", "abc", "abc",
         "Solid values: \"abc\" has no whole numbers, so nothing collides with it. Separate them with commas, spaces "
         "or semicolons: 1, 2, 3."},
        {"", "", "", ""},
        {" 4 ", "4", "4", ""},
    };
    for (const Case& c : cases) {
        QString shown, status;
        EXPECT_EQ(CheckValueList(c.typed, "Solid values", shown, status), c.stored) << c.typed.toStdString();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(status, c.status);
    }
    QString shown;
    const QString before = doc.AsText();
    // The comparison uses the tidied text: " 1 " becomes "1", which a new document already holds,
    // so no step is made. The flag picks the list, and false writes platformValues.
    EXPECT_FALSE(SetRoomValueList(step(), true, " 1 ", "Solid values", shown).Applied) << "the same list";
    ASSERT_TRUE(SetRoomValueList(step(), false, "abc", "One-way values", shown).Applied);
    EXPECT_EQ(doc.platformValues, "abc");
    ExpectOneUndoStep(history, room, doc, before);
}

TEST_F(SceneRoomInspector, GravityTakesOnlyFiniteNumbers) {
    QString shown;
    // "1e999" is too large for a double, so it is refused like the written infinities. After a
    // refusal, shown holds the typed text again.
    for (const char* text : {"inf", "-inf", "nan", "1e999", "heavy", ""}) {
        EXPECT_FALSE(SetRoomGravity(step(), text, shown).Applied) << text;
        EXPECT_EQ(shown, text);
    }
    EXPECT_EQ(doc.gravity, 500);
    EXPECT_TRUE(room.UndoStack.isEmpty());
    const QString before = doc.AsText();
    // A comma is accepted as the decimal point, and shown returns the tidy form for the box.
    ASSERT_TRUE(SetRoomGravity(step(), " 9,81 ", shown).Applied);
    EXPECT_EQ(doc.gravity, 9.81);
    EXPECT_EQ(shown, "9.81");
    ExpectOneUndoStep(history, room, doc, before);
    EXPECT_FALSE(SetRoomGravity(step(), "9.81", shown).Applied);
}

TEST_F(SceneRoomInspector, NumberGroupsWriteOnlyTheBoxThatChanged) {
    doc.snapX = 0;  // below its box's range: shown as 1
    doc.stepRate = 500;
    const QString before = doc.AsText();
    const TRoomNumbers snap = RoomNumbersShown(doc, rnSnap);
    EXPECT_EQ(snap, (TRoomNumbers{1, 16, 0, 0}));
    // The call gets the numbers that were shown and the numbers wanted, and writes where the two
    // differ. The first box is 1 in both, so the stored 0 survives; the second goes from 16 to 8
    // and is written.
    ASSERT_TRUE(ChangeRoomNumbers(doc, history, room, rnSnap, snap, {1, 8, 0, 0}, -1));
    EXPECT_EQ(doc.snapX, 0);
    EXPECT_EQ(doc.snapY, 8);
    ExpectOneUndoStep(history, room, doc, before);
    ASSERT_TRUE(ChangeRoomNumbers(doc, history, room, rnStepRate, RoomNumbersShown(doc, rnStepRate), {-5}, -1));
    EXPECT_EQ(doc.stepRate, 0) << "clamped to the box's range";
    EXPECT_FALSE(ChangeRoomNumbers(doc, history, room, rnIters, RoomNumbersShown(doc, rnIters), {3}, -1));

    // Smooth is the camera factor as a whole percent.
    doc.smooth = 1.7;
    // 1.7 would be 170 percent, so the box shows its top value, 100. Passing 100 as both shown and
    // wanted therefore leaves 1.7 stored, while 25 is written as 0.25.
    EXPECT_EQ(RoomNumbersShown(doc, rnSmooth)[0], 100);
    EXPECT_FALSE(ChangeRoomNumbers(doc, history, room, rnSmooth, {100}, {100}, -1));
    ASSERT_TRUE(ChangeRoomNumbers(doc, history, room, rnSmooth, {100}, {25}, -1));
    EXPECT_EQ(doc.smooth, 0.25);
}

TEST_F(SceneRoomInspector, ChoicesModesAndSwitches) {
    const QString before = doc.AsText();
    EXPECT_FALSE(SetRoomChoice(step(), &TSceneDocument::musicNodeID, -1)) << "no change, no step";
    ASSERT_TRUE(SetRoomChoice(step(), &TSceneDocument::musicNodeID, 12));
    ExpectOneUndoStep(history, room, doc, before);

    // A mode combo that showed nothing (a stored 5) and was not touched keeps the 5.
    doc.modeX = 5;
    // The first pair is what the combos showed, the second what they hold now. X is -1 in both and
    // stays untouched; Y went from 0 to 2.
    ASSERT_TRUE(SetCameraModes(step(), -1, 0, -1, 2));
    EXPECT_EQ(doc.modeX, 5);
    EXPECT_EQ(doc.modeY, 2);
    EXPECT_FALSE(SetCameraModes(step(), -1, 2, -1, 2));

    ToggleRoomSwitch(step(), &TSceneDocument::collisionFromTiles);
    EXPECT_EQ(SolidsCaption(doc), "Solid tiles");
    EXPECT_EQ(PlatformsCaption(doc), "One-way tiles");
    doc.name = "Level 2";
    EXPECT_EQ(GeneratedFileLine(doc), "Generates Code/Level_2.gen.kvo");
}
