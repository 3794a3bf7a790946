// The selection of a room's objects: order, the primary element, the
// announcements, and ids whose elements are gone.
#include "scenes/editor/uSceneSelection.h"

#include <gtest/gtest.h>

namespace {
// Gives the selection four elements with ids 1 to 4, of which 2 is locked and 3 is hidden. The
// selection keeps ids rather than pointers and looks them up in the document passed to a query, so
// an id can outlive its element until it is pruned. The Changed callback counts announcements.
class SceneSelection : public ::testing::Test {
protected:
    void SetUp() override {
        doc.layers.clear();
        layer = doc.AddLayer("Things", lkEntities);
        for (int i = 1; i <= 4; ++i) {
            auto e = std::make_unique<TSceneElement>();
            e->id = i;
            layer->elements.push_back(std::move(e));
        }
        layer->elements[1]->locked = true;
        layer->elements[2]->visible = false;
        selection.Changed = [this] { ++announced; };
    }
    TSceneDocument doc;
    TSceneLayer* layer = nullptr;
    TSceneSelection selection;
    int announced = 0;
};
}  // namespace

TEST_F(SceneSelection, OrderPrimaryAndAnnouncements) {
    // Adding is silent, so a caller can add several ids without an announcement for each. The
    // second 3 keeps its first place, and 0 and -2 are not accepted as ids.
    selection.AddToSelection(3);
    selection.AddToSelection(1);
    selection.AddToSelection(3);
    selection.AddToSelection(0);
    selection.AddToSelection(-2);
    EXPECT_EQ(selection.Ids, (QList<std::int32_t>{3, 1}));
    EXPECT_EQ(announced, 0);
    // The last id in the list is the primary one.
    EXPECT_EQ(selection.PrimaryElement(doc)->id, 1);
    EXPECT_EQ(selection.SelectedElement(doc, 0)->id, 3);
    EXPECT_EQ(selection.SelectedElement(doc, 2), nullptr);
    EXPECT_EQ(selection.SelectedElement(doc, -1), nullptr);

    // MakePrimary moves 3 to the end and announces. The toggles of 1 and 4 announce too, but the
    // one of 0 does nothing, which makes three.
    selection.MakePrimary(3);
    EXPECT_EQ(selection.Ids, (QList<std::int32_t>{1, 3}));
    selection.ToggleSelection(1);
    selection.ToggleSelection(4);
    selection.ToggleSelection(0);
    EXPECT_EQ(selection.Ids, (QList<std::int32_t>{3, 4}));
    EXPECT_TRUE(selection.IsSelected(4));
    EXPECT_EQ(announced, 3);

    selection.SelectOnly(2);
    EXPECT_EQ(selection.Ids, (QList<std::int32_t>{2}));
    selection.SelectElement(0);
    EXPECT_EQ(selection.SelectionCount(), 0);
    EXPECT_EQ(selection.PrimaryElement(doc), nullptr);
    EXPECT_EQ(announced, 5);
}

TEST_F(SceneSelection, AllOfALayerAndPruning) {
    // The locked 2 and the hidden 3 are left out.
    selection.SelectAllInLayer(layer);
    EXPECT_EQ(selection.Ids, (QList<std::int32_t>{1, 4}));
    TSceneLayer* tiles = doc.AddLayer("Ground", lkTiles);
    // A tile layer or a null layer keeps the old selection and announces nothing.
    selection.SelectAllInLayer(tiles);
    selection.SelectAllInLayer(nullptr);
    EXPECT_EQ(selection.Ids, (QList<std::int32_t>{1, 4}));
    EXPECT_EQ(announced, 1);

    selection.AddToSelection(9);
    EXPECT_EQ(selection.PrimaryElement(doc), nullptr) << "a gone element is skipped";
    layer->elements.erase(layer->elements.begin());
    // Pruning drops 1, just erased, and 9, which never had an element.
    selection.PruneSelection(doc);
    EXPECT_EQ(selection.Ids, (QList<std::int32_t>{4}));
}
