// The toolbar's tool groups following the active layer, and the placement
// preview: the palette's resource, translucent and snapped, where a Place
// click or a drop would put it, on the shown window.
#include "SceneCanvasSupport.h"

#include <QMimeData>
#include <QToolButton>

namespace {
// The drag carries nothing but the resource id as decimal text, so id 12 travels as "12". The
// caller owns the returned object.
QMimeData* paletteData(std::int32_t id) {
    auto* data = new QMimeData;
    data->setData(ScenePaletteMime, QByteArray::number(id));
    return data;
}

// Two steps per channel are allowed for rounding, as the painter and blended() need not round
// alike. Alpha is not compared.
bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 && std::abs(qBlue(a) - qBlue(b)) <= 2;
}

// `over` drawn at 150 of 255 onto `under`.
QRgb blended(QRgb over, QRgb under) {
    // The 105 is the rest of 255 after 150, and the 127 makes the integer division round to the
    // nearest. For 200 over 100: (30000 + 10500 + 127) / 255 = 159.
    const auto mix = [](int o, int u) { return (o * 150 + u * 105 + 127) / 255; };
    return qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)), mix(qBlue(over), qBlue(under)));
}
}  // namespace

class SceneToolGroups : public SceneCanvasTools {
protected:
    // isHidden() asks whether the button itself was hidden; isVisible() would also be false when
    // only a parent is not shown.
    bool shown(QToolButton* b) { return !b->isHidden(); }
    // Object tools and the layer Move tool as the toolbar shows them.
    QString groups() {
        // Builds one letter per button in a fixed order: five object tools, layer Move, Pan. An
        // object layer gives "ooooo-p", a tile layer "-----mp", and no layer "------p".
        QString s;
        for (QToolButton* b : {editor()->btToolSelect, editor()->btToolPlace, editor()->btToolShape,
                               editor()->btToolZone, editor()->btToolPath})
            s += shown(b) ? 'o' : '-';
        s += shown(editor()->btToolLayerMove) ? 'm' : '-';
        s += shown(editor()->btToolPan) ? 'p' : '-';
        return s;
    }
    int tool() { return editor()->CurrentTool; }
    // Empties the document directly, past the editor's own commands. The active index and the
    // selection are therefore reset by hand, and RefreshAllPanels() is what makes the tool and the
    // buttons follow.
    void noLayers() {
        doc().layers.clear();
        doc().editorLayer = -1;
        editor()->CurrentTab->Selection.SelectOnly(0);
        editor()->RefreshAllPanels();
    }
};

TEST_F(SceneToolGroups, TheToolAndTheGroupsFollowTheActiveLayer) {
    using F = TFormSceneEditor;
    EXPECT_EQ(groups(), "ooooo-p");
    // Selects the door first, so that the change to the tile layer has a selection to drop.
    // SelectionChanged() is called because the selection was set past the editor.
    editor()->CurrentTab->Selection.SelectOnly(door().id);
    editor()->SelectionChanged();
    // A tile layer: the layer Move tool, nothing selected, no INSTANCE.
    editor()->SetActiveLayer(0);
    EXPECT_EQ(tool(), F::stLayerMove);
    EXPECT_EQ(groups(), "-----mp");
    EXPECT_EQ(editor()->CurrentTab->Selection.SelectionCount(), 0);
    EXPECT_TRUE(editor()->SectionHeads[F::ssInstance]->isHidden());
    EXPECT_EQ(canvas()->cursor().shape(), Qt::SizeAllCursor);
    editor()->SetActiveLayer(1);
    EXPECT_EQ(tool(), F::stSelect);
    EXPECT_EQ(groups(), "ooooo-p");
    // A tool of the object group on a tile layer becomes Move; Pan stays Pan.
    const struct {
        int chosen, onTiles, back;
    } rows[] = {{F::stPlace, F::stLayerMove, F::stSelect}, {F::stPath, F::stLayerMove, F::stSelect},
                {F::stPan, F::stPan, F::stPan}};
    // Each pass starts and ends on object layer 1. Place turns into layer Move on the tiles and
    // comes back as Select, so the tool held before is not restored. Pan fits both kinds of layer
    // and is left alone.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.chosen);
        editor()->SetTool(r.chosen);
        editor()->SetActiveLayer(0);
        EXPECT_EQ(tool(), r.onTiles);
        // The key counts as handled although no tool changes.
        EXPECT_TRUE(key(Qt::Key_6)) << "the Path key";
        EXPECT_EQ(tool(), r.onTiles) << "no Path tool on a tile layer";
        editor()->SetActiveLayer(1);
        EXPECT_EQ(tool(), r.back);
    }
}

TEST_F(SceneToolGroups, WithoutALayerPanUntilTheNextLayerOfAnyKind) {
    using F = TFormSceneEditor;
    // Each kind of layer is added to an empty document. An object layer replaces the automatic Pan
    // with Select, the tile and image layers with layer Move.
    for (const int kind : {lkTiles, lkEntities, lkImage}) {
        SCOPED_TRACE(kind);
        editor()->SetTool(F::stShape);
        noLayers();
        EXPECT_EQ(tool(), F::stPan);
        // AutoPan marks a Pan that came from the lack of layers and not from a choice. It decides
        // whether the next layer may replace the tool.
        EXPECT_TRUE(editor()->AutoPan);
        EXPECT_EQ(groups(), "------p");
        EXPECT_EQ(canvas()->cursor().shape(), Qt::SizeAllCursor);
        doc().AddLayer("New", kind);
        editor()->SetActiveLayer(0);
        EXPECT_EQ(tool(), kind == lkEntities ? F::stSelect : F::stLayerMove);
        EXPECT_FALSE(editor()->AutoPan);
    }
    // Pan the user chose is kept when a layer comes.
    noLayers();
    // The tool is already Pan here, put there by noLayers(). Choosing it again changes only
    // AutoPan, and that is enough to keep Pan when the object layer comes.
    editor()->SetTool(F::stPan);
    EXPECT_FALSE(editor()->AutoPan);
    doc().AddLayer("New", lkEntities);
    editor()->SetActiveLayer(0);
    EXPECT_EQ(tool(), F::stPan);
}

class ScenePlacementPreview : public SceneCanvasTools {
protected:
    void SetUp() override {
        SceneCanvasTools::SetUp();
        editor()->ViewFlags[1] = false;  // no grid over the pixels looked at
        hero = sprite("hero.spr", 32, 32, qRgb(20, 200, 40));
        // Sets the picked resource directly, so these tests need no press in the assets strip.
        editor()->PaletteResource = hero->ID;
    }
    // A move with no button held, in room coordinates.
    void hover(double x, double y) { moveTo(onCanvas(x, y), {}, Qt::NoButton); }
    // Uses EXPECT and not ASSERT because a function that returns a value cannot hold an ASSERT. If
    // there is no placement, the caller gets the default rectangle.
    TSceneRect preview() {
        TSceneRect r;
        EXPECT_TRUE(editor()->PlacementRect(r));
        return r;
    }
    QImage shot() { return canvas()->grab().toImage(); }
    // Takes room coordinates and strips the alpha byte, so that the result can be compared with
    // plain values such as 0xFFD700.
    QRgb at(const QImage& image, double x, double y) {
        const QPoint p = onCanvas(x, y);
        return image.pixel(p.x(), p.y()) & 0xFFFFFF;
    }
    TProjectNode* hero = nullptr;
};

TEST_F(ScenePlacementPreview, FollowsThePointerSnappedToWhereTheClickPlaces) {
    // The room before any preview. It supplies the colours underneath for the blend and the
    // reference for the pixels that must not change.
    const QImage plain = shot();
    editor()->SetTool(TFormSceneEditor::stPlace);
    hover(100, 70);
    ASSERT_TRUE(editor()->PlacementShown);
    // Snapped by the pivot at the frame's centre: the frame from 80, 48.
    const TSceneRect r = preview();
    // The pointer at 100, 70 snaps to 96, 64. Half of the 32 px frame on each side gives 80 to 112
    // and 48 to 80; the right and bottom values lie just past the frame.
    EXPECT_EQ(r, (TSceneRect{80, 48, 112, 80}));
    const QImage seen = shot();
    EXPECT_TRUE(near(at(seen, 90, 60), blended(qRgb(20, 200, 40), at(plain, 90, 60))))
        << std::hex << at(seen, 90, 60);
    EXPECT_EQ(at(seen, 70, 60), at(plain, 70, 60)) << "nothing outside it";
    int gold = 0;
    // Counts the gold pixels among the 32 of the top edge. A solid line would give 32 and a
    // missing one 0, so the range of 12 to 31 means dots without fixing their pattern.
    for (int x = 80; x < 112; ++x) gold += at(seen, x, 48) == 0xFFD700u;
    EXPECT_GE(gold, 12) << "a dotted outline on its top edge";
    EXPECT_LT(gold, 32);
    // The click puts the sprite exactly there; over it the preview goes.
    click(onCanvas(100, 70));
    // The door is the first element, the new sprite the second. ASSERT, as the next line indexes
    // the list.
    ASSERT_EQ(objects().elements.size(), 2u);
    EXPECT_EQ(uSceneGeometry::ElementRect(SceneEditorView(*editor()), *objects().elements[1]), r);
    // Now the pointer is over the sprite just placed, and the preview stays away until it reaches
    // a free spot at 160, 120.
    hover(101, 70);
    EXPECT_FALSE(editor()->PlacementShown);
    hover(160, 120);
    EXPECT_TRUE(editor()->PlacementShown);
    // Leaving the canvas or changing the tool hides it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas(), &leave);
    EXPECT_FALSE(editor()->PlacementShown);
    hover(160, 120);
    // The tool change has to hide the preview at once, with no mouse move in between; the hover
    // after it shows that it does not come back.
    editor()->SetTool(TFormSceneEditor::stSelect);
    EXPECT_FALSE(editor()->PlacementShown);
    hover(160, 120);
    EXPECT_FALSE(editor()->PlacementShown) << "only the Place tool shows it";
}

TEST_F(ScenePlacementPreview, FollowsADragFromThePaletteAndTheDropLandsThere) {
    // The events keep only a raw pointer to the data, so it has to outlive the last of them. The
    // Place tool is never chosen in this test: a drag shows the preview without it.
    std::unique_ptr<QMimeData> data(paletteData(hero->ID));
    const QPoint p = onCanvas(150, 100);
    QDragEnterEvent enter(p, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas(), &enter);
    QDragMoveEvent over(p, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas(), &over);
    ASSERT_TRUE(editor()->PlacementShown);
    // Kept from the first drag and compared after the drop. Both use the same point p, so the
    // sprite has to land exactly where the preview was.
    const TSceneRect r = preview();
    QDragLeaveEvent gone;
    QApplication::sendEvent(canvas(), &gone);
    EXPECT_FALSE(editor()->PlacementShown);
    // After the leave, an enter event alone brings the preview back, with no move needed.
    QDragEnterEvent again(p, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas(), &again);
    EXPECT_TRUE(editor()->PlacementShown);
    QDropEvent drop(QPointF(p), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas(), &drop);
    EXPECT_FALSE(editor()->PlacementShown);
    ASSERT_EQ(objects().elements.size(), 2u);
    EXPECT_EQ(uSceneGeometry::ElementRect(SceneEditorView(*editor()), *objects().elements[1]), r);
    // A picture dragged over an image layer becomes its picture: no preview.
    TProjectNode* sky = image("sky.png", 40, 30);
    TSceneLayer* back = doc().AddLayer("Back", lkImage);
    editor()->SetActiveLayer(static_cast<int>(doc().layers.size()) - 1);
    // Makes sure that the index just set, the last one, belongs to the new layer.
    ASSERT_EQ(doc().ActiveLayer(), back);
    std::unique_ptr<QMimeData> picture(paletteData(sky->ID));
    // The picture is a valid resource to place, so a missing preview comes from the kind of layer
    // and not from an empty choice.
    editor()->PaletteResource = sky->ID;
    QDragEnterEvent enterImage(p, Qt::CopyAction, picture.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas(), &enterImage);
    QDragMoveEvent overImage(p, Qt::CopyAction, picture.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas(), &overImage);
    // The drag is still accepted: only the preview is left out, not the drop.
    EXPECT_TRUE(enterImage.isAccepted() && overImage.isAccepted());
    EXPECT_FALSE(editor()->PlacementShown);
}

TEST_F(ScenePlacementPreview, PastTwoThousandPixelsOnlyTheOutline) {
    // At 300 px wide the picture measures 2400 canvas pixels at zoom 8, past the limit, and 300 at
    // zoom 1, well below it.
    TProjectNode* wide = image("wide.png", 300, 20, qRgb(200, 10, 10));
    editor()->PaletteResource = wide->ID;
    editor()->SetTool(TFormSceneEditor::stPlace);
    editor()->ZoomTo(8);  // 2400 canvas pixels wide
    hover(150, 100);
    ASSERT_TRUE(editor()->PlacementShown);
    const TSceneRect r = preview();
    EXPECT_EQ(r.Width(), 300);
    const QImage seen = shot();
    // Read after shot(), so that a paint with the preview on has taken place.
    EXPECT_TRUE(editor()->PlacementPicture.isNull()) << "no picture made";
    EXPECT_NE(at(seen, static_cast<double>(r.Left) + 3, static_cast<double>(r.Top) + 3) & 0xFF0000u, 0xC80000u);
    // At 1:1 the picture is made once for its size and kept.
    editor()->ZoomTo(1);
    hover(150, 100);
    shot();
    // cacheKey() identifies the contents of a pixmap. The same value after another move and
    // another paint means that the picture was reused and not made again.
    const qint64 made = editor()->PlacementPicture.cacheKey();
    EXPECT_FALSE(editor()->PlacementPicture.isNull());
    EXPECT_EQ(editor()->PlacementKey, QString("%1:300:20").arg(wide->ID));
    hover(180, 120);
    shot();
    EXPECT_EQ(editor()->PlacementPicture.cacheKey(), made);
}
