// The undo check of the inspector and tree edits: exactly one step, whose
// undo gives the text before back byte for byte and whose redo the text
// after, twice over.
#pragma once

#include "scenes/editor/uSceneHistory.h"

#include <gtest/gtest.h>

inline void ExpectOneUndoStep(TSceneHistory& history, TSceneRoomHistory& room, TSceneDocument& doc,
                              const QString& before) {
    const QString after = doc.AsText();
    ASSERT_EQ(room.UndoStack.size(), 1);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(history.Undo(room, doc));
        EXPECT_EQ(doc.AsText(), before);
        ASSERT_TRUE(history.Redo(room, doc));
        EXPECT_EQ(doc.AsText(), after);
    }
}
