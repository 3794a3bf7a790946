/*
 * Drives a real TFormTilemapEditor over a project on disk, with mouse and key events on the map
 * and palette, with its buttons and with direct calls. The fixture replaces the prompts by
 * handlers that record each question and return the answer the test has set, so no dialog waits
 * for a user. Many tests begin with openPaintedMap() and then look at the document, the labels,
 * the recorded messages and the files in the project folder. Writing through EditDoc() sets cells
 * up directly, without an undo step.
 */
#include "../IdeTestSupport.h"
#include "assets/uImageEditorFinalDocument.h"
#include "assets/widgets/uTilemapEditor.h"
#include "shell/uPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

// Holds the editor under test together with the answers its prompts will get. The answers are read
// when a question is asked, so a test can change them between two steps.
class TilemapEditorTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // The handlers are installed before the form is made, so a question asked while it opens
        // is answered too.
        uPrompts::SetAskHandler([this](const QString& title, const QString& text) {
            questions << title + ": " + text;
            return answer;
        });
        uPrompts::SetInputHandler([this](const QString& title, const QString& prompt, QString& value) {
            questions << title + ": " + prompt;
            value = inputAnswer;
            // A null string stands for a cancelled prompt, while an empty or blank one counts as
            // an entry. Tests rely on that difference to reach the check of the file name.
            return !inputAnswer.isNull();
        });
        uPrompts::SetConfirmHandler([this](const QString& title, const QString& text) {
            questions << title + ": " + text;
            return confirmAnswer;
        });
        form = std::make_unique<TFormTilemapEditor>();
        form->resize(1000, 700);
        form->show();
    }
    void TearDown() override {
        // The form goes first, while the handlers can still answer it. They capture this fixture,
        // and the save-file handler also refers to a local of its test, so they must be cleared
        // before the next test runs.
        form.reset();
        uPrompts::SetAskHandler(nullptr);
        uPrompts::SetInputHandler(nullptr);
        uPrompts::SetConfirmHandler(nullptr);
        uPrompts::SetSaveFileHandler(nullptr);
        TFormTilemapEditor::SetPictureWriterForTests(nullptr);
        ProjectFixture::TearDown();
    }

    // A tileset of 4 x 2 tiles of 16 pixels, each of its own colour.
    TProjectNode* tileset(const QString& name = "tiles.png") {
        // Tile t is at column t % 4 and row t / 4 with a red of 20 * t + 10: tile 5 starts at (16,
        // 16) with red 110. A pixel thus tells which tile it came from, and none is pure black,
        // which the map would show as background.
        QImage img(64, 32, QImage::Format_ARGB32);
        for (int t = 0; t < 8; ++t) {
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) img.setPixel((t % 4) * 16 + x, (t / 4) * 16 + y, qRgb(20 * t + 10, 100, 200));
        }
        img.save(path("Images/" + name));
        return manager->AddImageFile(path("Images/" + name), root("Images")->ID);
    }
    // The text goes to disk unchecked, so a test can also list an empty or broken file in the
    // project.
    TProjectNode* mapNode(const QString& name, const QByteArray& text) {
        write("Maps/" + name, text);
        return manager->AddTilemapFile(path("Maps/" + name), root("Maps")->ID);
    }
    // An open map over the tileset with tile 1 selected.
    TProjectNode* openPaintedMap() {
        TProjectNode* img = tileset();
        // Only the tileset is named, so the map takes the default 20 x 15 cells of 16 pixels, and
        // nothing is painted yet.
        TProjectNode* node = mapNode("m.map", QByteArray("{\"tilesetNodeID\": ") + QByteArray::number(img->ID) + "}");
        form->OpenMap(node);
        form->EditDoc().selectedTile = 1;
        return node;
    }
    // Gives the middle of a cell in widget pixels at the current cell size, away from its edges:
    // with 16-pixel cells, (2, 0) gives (40, 8).
    QPoint cellCentre(int x, int y) const {
        return QPoint(x * form->CellWidth() + form->CellWidth() / 2, y * form->CellHeight() + form->CellHeight() / 2);
    }
    void click(int x, int y, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseClick(form->pbMap, b, {}, cellCentre(x, y)); }
    // A single move event jumps straight to the last cell, so the cells between get no event of
    // their own.
    void drag(QPoint from, QPoint to, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(form->pbMap, b, {}, cellCentre(from.x(), from.y()));
        QTest::mouseMove(form->pbMap, cellCentre(to.x(), to.y()));
        QTest::mouseRelease(form->pbMap, b, {}, cellCentre(to.x(), to.y()));
    }
    // Cells are stored row by row. The index is not checked, so x and y must lie on the map.
    std::uint16_t tile(int x, int y) const { return form->Doc().tiles[x + y * form->Doc().mapWidth]; }

    std::unique_ptr<TFormTilemapEditor> form;
    QStringList questions;
    // The defaults of all three answers decline, so a question the test did not plan for is not
    // agreed to by accident.
    uPrompts::TAnswer answer = uPrompts::TAnswer::Cancel;
    QString inputAnswer;
    bool confirmAnswer = false;
};

TEST_F(TilemapEditorTest, OpensAMapWithItsTilesetAndSavesWhatWasPainted) {
    TProjectNode* node = openPaintedMap();
    EXPECT_EQ(form->windowTitle(), "Tilemap Editor - m.map");
    EXPECT_EQ(form->GetMapInfo().TileCount, 8);
    EXPECT_EQ(form->cbTilesetSelect->currentText(), "tiles.png");
    // Loading the map and filling the tileset list must not count as a change, or an untouched map
    // would ask to be saved.
    EXPECT_FALSE(form->IsModified());
    EXPECT_TRUE(form->IsMapOpen(node));
    drag({0, 0}, {2, 0});  // a brush stroke paints the cells it enters
    EXPECT_EQ(tile(0, 0), 1);
    EXPECT_EQ(tile(2, 0), 1);
    EXPECT_EQ(form->btSave->text(), QString::fromUtf8("Save \u25CF"));
    EXPECT_EQ(form->lblStatus->text(), "Tool: Brush | Layer: Tiles | Selected tile: 1 *");
    form->btSaveClick();
    EXPECT_FALSE(form->IsModified());
    // Reading the file with a separate document checks what reached the disk and not the editor's
    // own copy.
    TTileMapDoc back;
    QString reason;
    ASSERT_TRUE(back.ReadMapText(read("Maps/m.map"), reason));
    EXPECT_EQ(back.tiles[0], 1);
    EXPECT_EQ(back.tiles[3], TTileMapDoc::EmptyTile);
}

TEST_F(TilemapEditorTest, UndoKeepsAHundredStrokes) {
    openPaintedMap();
    // Each click paints a different cell, from (0, 0) along the rows to (0, 5) for i = 100, so
    // each makes a step of its own.
    for (int i = 0; i < 101; ++i) click(i % 20, i / 20);
    int undone = 0;
    while (form->btUndo->isEnabled()) {
        form->btUndo->click();
        ++undone;
    }
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(form->lblStatus->text(), "Undo (0 left, 100 redo)");
    EXPECT_EQ(tile(0, 0), 1);  // the first stroke's step was dropped
    EXPECT_EQ(tile(1, 0), TTileMapDoc::EmptyTile);
    // A new stroke after the undos empties the redo steps, and its cell lies outside the 2 x 2
    // size tried next.
    click(5, 5);
    EXPECT_FALSE(form->btRedo->isEnabled());

    // Undo of a resize brings the cut cells and the size fields back.
    form->ResizeMapTo(2, 2);
    EXPECT_EQ(form->edMapWidth->value(), 2);
    // Undo restores the size in the document and must also write it back into the fields, which
    // would otherwise show a size the map no longer has.
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->edMapWidth->value(), 20);
    EXPECT_EQ(tile(5, 5), 1);
}

TEST_F(TilemapEditorTest, ToolsOnTheMap) {
    openPaintedMap();
    form->SetTool(TTileMapDoc::tlBucket);
    // Tiles 1 and 20 lie right of and below (0, 0) and shut it off from the other empty cells
    // except at a corner.
    form->EditDoc().tiles[1] = 0;
    form->EditDoc().tiles[20] = 0;
    click(0, 0);
    EXPECT_EQ(tile(0, 0), 1);
    EXPECT_EQ(tile(1, 1), TTileMapDoc::EmptyTile);  // a diagonal contact only
    EXPECT_EQ(tile(1, 0), 0);
    // This fill starts in the large empty area and reaches (1, 1) and the last cell, (19, 14),
    // from the other side.
    click(5, 5);
    EXPECT_EQ(tile(1, 1), 1);
    EXPECT_EQ(tile(19, 14), 1);
    const int steps = form->Doc().UndoCount();
    // Cleared so that the check after the click can tell whether that click set the flag.
    form->SetModified(false);
    click(0, 0);  // the same tile: a step, no change
    EXPECT_EQ(form->Doc().UndoCount(), steps + 1);
    EXPECT_FALSE(form->IsModified());

    form->SetupMap(20, 15, 16, 16, 1);
    // The new map starts without a tileset, and without one no tile index is in range, so the line
    // would paint nothing. The item data of the list is the node ID.
    form->SelectTileset(form->cbTilesetSelect->itemData(0).toInt());
    form->EditDoc().selectedTile = 2;
    form->SetTool(TTileMapDoc::tlLine);
    drag({0, 0}, {3, 1});
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 1}}) EXPECT_EQ(tile(x, y), 2) << x << "," << y;
    // The count shows that nothing was painted beside the line.
    EXPECT_EQ(std::count(form->Doc().tiles.begin(), form->Doc().tiles.end(), 2), 4);

    std::fill(form->EditDoc().tiles.begin(), form->EditDoc().tiles.end(), 3);
    form->SetTool(TTileMapDoc::tlRect);
    // Dragging from the bottom right to the top left covers the same 4 x 3 cells as the other way
    // round.
    drag({5, 5}, {2, 3}, Qt::RightButton);
    EXPECT_EQ(std::count(form->Doc().tiles.begin(), form->Doc().tiles.end(), TTileMapDoc::EmptyTile), 12);
    EXPECT_EQ(tile(2, 3), TTileMapDoc::EmptyTile);
    EXPECT_EQ(tile(6, 5), 3);

    // The right button erases whatever the tool; on the value layer too.
    form->SetMapMode(TTileMapDoc::mdTilesCellValues);
    form->cbActiveLayer->setCurrentIndex(1);
    // Setting the index in code does not emit activated(), which Qt sends only for a choice by the
    // user, so the test emits it.
    form->cbActiveLayer->activated(1);
    form->SetTool(TTileMapDoc::tlBrush);
    click(8, 8);
    EXPECT_EQ(form->Doc().cellValues[8 + 8 * 20], 1);
    click(8, 8, Qt::RightButton);
    // An erased value is 0, whereas an erased tile is EmptyTile.
    EXPECT_EQ(form->Doc().cellValues[8 + 8 * 20], 0);
}

TEST_F(TilemapEditorTest, ZoomAndTileNumbers) {
    openPaintedMap();
    form->cbShowTileNumbers->setChecked(true);
    // With the grid off and all cells showing tile 0, which is blue, yellow pixels can only come
    // from the numbers.
    form->cbShowGrid->setChecked(false);
    std::fill(form->EditDoc().tiles.begin(), form->EditDoc().tiles.end(), 0);
    // Renders the map widget afresh on each call, so it can be used again after each change of
    // zoom or tile size.
    auto yellowPixels = [this] {
        const QImage shot = form->pbMap->grab().toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) > 200 && qBlue(shot.pixel(x, y)) < 80) ++n;
        return n;
    };
    EXPECT_GT(yellowPixels(), 0);
    form->SetZoom(0.7);  // below 0.75
    EXPECT_EQ(yellowPixels(), 0);
    form->SetZoom(1.0);
    form->SetTileSize(12, 12);  // cells below 16 pixels
    // At zoom 1 a 12-pixel tile makes a 12-pixel cell, so the numbers vanish because of the cell
    // size even though the zoom is high enough.
    EXPECT_EQ(yellowPixels(), 0);

    form->SetZoom(4);
    form->btZoomIn->click();
    // The zoom stops at 4 and at 0.25, so a further click at either end changes nothing.
    EXPECT_EQ(form->lblZoom->text(), "400%");
    form->SetZoom(0.25);
    form->btZoomOut->click();
    EXPECT_EQ(form->lblZoom->text(), "25%");
    // The 120 is one notch of an ordinary wheel turned forward. With Ctrl held it zooms, here from
    // 0.25 to 0.3.
    QWheelEvent wheel(QPointF(5, 5), form->pbMap->mapToGlobal(QPointF(5, 5)), {}, {0, 120}, Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->pbMap, &wheel);
    EXPECT_DOUBLE_EQ(form->Zoom(), 0.3);
}

// The new map the editor opens with, not saved yet, is resized by its fields
// and by Resize Map as a saved one is.
TEST_F(TilemapEditorTest, SizeFieldsResizeANewMapAndASavedOne) {
    form->edMapWidth->setValue(30);
    // setValue() does not emit editingFinished(), the signal this resize waits for, so it is sent
    // by hand.
    form->edMapWidth->editingFinished();
    EXPECT_EQ(form->Doc().mapWidth, 30);
    form->edMapHeight->setValue(12);
    form->btnResizeMap->click();
    EXPECT_EQ(form->Doc().mapHeight, 12);
    EXPECT_TRUE(form->IsModified());
    // Cleared so that opening the next map asks nothing: a question would be answered with Cancel,
    // and it would spoil the count below.
    form->SetModified(false);
    openPaintedMap();
    // Column 15 lies beyond the new width of 10, so this cell would be lost.
    click(15, 0);
    form->edMapWidth->setValue(10);
    form->edMapWidth->editingFinished();  // content outside: asked, No keeps it
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].toStdString(),
              "Resize Map: The map goes from 20x15 to 10x15 tiles, and what is painted outside is deleted (Undo "
              "brings it back). Resize it?");
    EXPECT_EQ(form->Doc().mapWidth, 20);
    // After a No the field has to return to the real width and not keep the refused 10.
    EXPECT_EQ(form->edMapWidth->value(), 20);
}

TEST_F(TilemapEditorTest, CallsOfOtherParts) {
    TProjectNode* node = openPaintedMap();
    const std::vector<std::int32_t> positions{0, 5, 999999}, values{3, -7, 1};
    // Without a tile here, the -7 would erase an empty cell and not count as a change. Position
    // 999999 is off the map and is skipped.
    form->EditDoc().tiles[5] = 2;
    EXPECT_EQ(form->SetCells(true, positions, values), 2);
    EXPECT_EQ(form->SetCells(true, positions, values), 0);
    EXPECT_EQ(form->Doc().UndoCount(), 1);
    EXPECT_EQ(form->SetCells(false, {0}, {300}), 1);
    EXPECT_EQ(form->Doc().cellValues[0], 44);

    // Opening the open, modified map asks; No reads the file again.
    answer = uPrompts::TAnswer::No;
    form->OpenMap(node);
    EXPECT_EQ(questions.value(0).toStdString(),
              "Save Changes: The map \"m.map\" has unsaved changes. Do you want to save the changes?");
    // The cell held 3 before; the file still has it empty, so the map was read again and the
    // changes were dropped.
    EXPECT_EQ(tile(0, 0), TTileMapDoc::EmptyTile);
    EXPECT_FALSE(form->IsModified());

    // An empty file: an empty map of the size and tileset shown before.
    form->SetTileSize(32, 16);
    // 7 x 4 cells and a tile width of 32 differ from the defaults, so the checks below can tell
    // values carried over from defaults.
    form->ResizeMapTo(7, 4);
    // Saves without asking, so the next map opens with no question in between.
    form->SaveIfModified();
    TProjectNode* empty = mapNode("new.map", "");
    form->OpenMap(empty);
    EXPECT_EQ(form->GetMapInfo().Width, 7);
    EXPECT_EQ(form->GetTileSettings().TileWidth, 32);
    EXPECT_GE(form->GetTileSettings().TilesetID, 1);
    EXPECT_EQ(form->windowTitle(), "Tilemap Editor - new.map");

    // QuerySaveMap's three answers.
    click(0, 0);
    answer = uPrompts::TAnswer::Cancel;
    // The result tells the caller whether to go on: Yes saves first, No drops the changes, and
    // Cancel alone returns false and leaves the map modified.
    EXPECT_FALSE(form->QuerySaveMap());
    EXPECT_TRUE(form->IsModified());
    answer = uPrompts::TAnswer::Yes;
    EXPECT_TRUE(form->QuerySaveMap());
    EXPECT_FALSE(form->IsModified());
    EXPECT_FALSE(read("Maps/new.map").isEmpty());
    click(1, 0);
    answer = uPrompts::TAnswer::No;
    EXPECT_TRUE(form->QuerySaveMap());
    // No clears the flag too, so the same changes are not asked about again.
    EXPECT_FALSE(form->IsModified());
}

TEST_F(TilemapEditorTest, ABadFileKeepsTheMapThatWasOpen) {
    TProjectNode* good = openPaintedMap();
    click(0, 0);
    // The files fail at three points: in the JSON parser, at an element of a layer and at the size
    // check. In the second one the first tile is valid, so a layer filled halfway would show.
    struct Case {
        const char* file;
        const char* text;
        const char* message;
    } cases[] = {
        {"bad.map", "{\"tiles\": [1, 2", "Could not open the map \"bad.map\": [json.exception.parse_error"},
        {"half.map", "{\"mapWidth\": 2, \"mapHeight\": 1, \"tiles\": [1, \"x\"]}",
         "Could not open the map \"half.map\": element 1 of \"tiles\" is not a number"},
        {"huge.map", "{\"mapWidth\": 100000, \"mapHeight\": 100000}",
         "Could not open the map \"huge.map\": the map size 100000x100000 is out of range"},
    };
    answer = uPrompts::TAnswer::Cancel;
    for (const Case& c : cases) {
        messages.clear();
        form->SetModified(false);  // nothing to ask
        form->EditDoc().modified = true;
        TProjectNode* node = mapNode(c.file, c.text);
        // With the flag set, OpenMap() would ask, get Cancel and never reach the bad file, so no
        // message would come.
        form->SetModified(false);
        form->OpenMap(node);
        ASSERT_EQ(messages.size(), 1) << c.file;
        EXPECT_TRUE(messages[0].contains(c.message)) << messages[0].toStdString();
        // Node, cells and file name must all still belong to the earlier map; if only some did,
        // the next save could write the wrong map into a file.
        EXPECT_TRUE(form->IsMapOpen(good)) << c.file;
        EXPECT_EQ(tile(0, 0), 1) << c.file;
        EXPECT_EQ(form->FileName(), good->FullPath);
    }
}

TEST_F(TilemapEditorTest, FirstSaveGoesIntoMaps) {
    // Gives a map without a file or a node, the state in which saving has to ask for a name.
    form->SetupMap(5, 5, 16, 16, 0);
    EXPECT_TRUE(form->IsModified());
    inputAnswer = QString();  // cancelled
    EXPECT_FALSE(form->SaveMapAs());
    EXPECT_EQ(questions.value(0).toStdString(),
              "Save Map: This map has no file yet. Enter the map file name (it goes in \"Maps\"):");
    inputAnswer = "  ";
    EXPECT_FALSE(form->SaveMapAs());
    EXPECT_EQ(messages.value(0).toStdString(), "Save Map: Invalid file name.");
    // A file on disk that the project does not list is refused as well.
    write("Maps/stray.map", "keep");
    inputAnswer = "stray";
    EXPECT_FALSE(form->SaveMapAs());
    EXPECT_EQ(messages.value(1).toStdString(), "Save Map: A file with that name already exists in the folder \"Maps\".");
    EXPECT_EQ(read("Maps/stray.map"), "keep");
    // The ending .map is added when it is missing, so this name and the "level.map" tried last
    // mean the same file.
    inputAnswer = "level";
    ASSERT_TRUE(form->SaveMapAs());
    EXPECT_TRUE(exists("Maps/level.map"));
    EXPECT_EQ(form->windowTitle(), "Tilemap Editor - level.map");
    // The first save also adds the file to the project and makes it the open map.
    ASSERT_NE(form->CurrentNode(), nullptr);
    EXPECT_EQ(form->CurrentNode()->NodeType, pntTilemap);
    EXPECT_FALSE(form->IsModified());
    inputAnswer = "level.map";
    EXPECT_FALSE(form->SaveMapAs());  // now a node of the folder
}

TEST_F(TilemapEditorTest, ValueDefinitions) {
    form->lbCellValues->setCurrentRow(0);
    form->btnRemoveCellValueClick();
    EXPECT_EQ(messages.value(0).toStdString(), "Tilemap Editor: Cannot remove the Empty (0) value definition.");
    EXPECT_EQ(form->lbCellValues->count(), 6);
    // Row 2 is value 2, Water. Once it is gone Grass, value 3, moves up to that row, so rows and
    // ids no longer agree.
    form->lbCellValues->setCurrentRow(2);
    form->btnRemoveCellValueClick();
    EXPECT_EQ(form->lbCellValues->count(), 5);
    EXPECT_EQ(form->lbCellValues->item(2)->text(), "3: Grass");
    // After the removal the painting value is 0, the one definition that cannot be removed.
    EXPECT_EQ(form->lblSelectedCellValue->text(), "Painting: 0 (Empty)");
    form->edCellValueID->setValue(9);
    // An id without a definition gets a suggested name, which the Add button then takes over.
    EXPECT_EQ(form->edCellValueName->text(), "Value 9");
    form->btnAddCellValueClick();
    EXPECT_EQ(form->lbCellValues->item(5)->text(), "9: Value 9");
    EXPECT_EQ(form->lblSelectedCellValue->text(), "Painting: 9 (Value 9)");
}

TEST_F(TilemapEditorTest, ExtractTilesMakesTheNewTileset) {
    // Three separate tiles on black, and two that touch (not found).
    QImage sheet(64, 40, QImage::Format_ARGB32);
    sheet.fill(Qt::black);
    // The last two squares share the edge at x = 16 and form one 32 x 16 component, which does not
    // have the size of a tile.
    for (QPoint at : {QPoint(0, 0), QPoint(20, 2), QPoint(40, 20), QPoint(0, 20), QPoint(16, 20)}) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) sheet.setPixel(at.x() + x, at.y() + y, qRgb(200, at.x() + 1, 9));
    }
    sheet.save(path("Images/tiles.png"));
    TProjectNode* img = manager->AddImageFile(path("Images/tiles.png"), root("Images")->ID);
    // Takes the first free name, so the extraction has to go on to _001. Its content is no picture
    // and is never read as one here.
    write("Images/tiles_extracted_16x16.png", "taken");
    TProjectNode* node = mapNode("m.map", QByteArray("{\"tilesetNodeID\": ") + QByteArray::number(img->ID) + "}");
    form->OpenMap(node);
    form->btExtractTilesClick();
    ASSERT_TRUE(exists("Images/tiles_extracted_16x16_001.png")) << messages.join("\n").toStdString();
    EXPECT_EQ(form->lblStatus->text(), "Extracted 3 tiles of 16x16 to tiles_extracted_16x16_001.png");
    const QImage out(path("Images/tiles_extracted_16x16_001.png"));
    // Three tiles fit into one row, 3 x 16 = 48 pixels wide, without padding to a full row.
    EXPECT_EQ(out.size(), QSize(48, 16));
    EXPECT_EQ(form->cbTilesetSelect->currentText(), "tiles_extracted_16x16_001.png");
    EXPECT_EQ(form->GetMapInfo().TileCount, 3);
    EXPECT_TRUE(form->IsModified());

    // The picture of the map: empty cells stay transparent.
    form->SetCells(true, {1}, {2});
    QString chosen = path("level.png");
    uPrompts::SetSaveFileHandler([&](const QString& title, const QString&, const QString& filter, const QString& suffix,
                                     QString& p) {
        questions << title + " " + filter + " " + suffix;
        p = chosen;
        return true;
    });
    messages.clear();
    form->btGenerateTilesetClick();
    EXPECT_EQ(questions.value(0), "Save Generated Tileset PNG Image (*.png) png");
    EXPECT_EQ(messages.value(0).toStdString(), "Tilemap Editor: Tileset saved successfully in: " + chosen.toStdString());
    const QImage rendered(chosen);
    // The picture covers the whole map, 20 x 16 by 15 x 16 pixels, and not just the painted part.
    ASSERT_EQ(rendered.size(), QSize(320, 240));
    EXPECT_EQ(qAlpha(rendered.pixel(0, 0)), 0);
    // Cell 1 starts at x = 16 in the picture, and tile 2 starts at x = 32 in the tileset.
    EXPECT_EQ(rendered.pixel(16, 0), out.pixel(32, 0));

    // A write that fails: an error, no success message, no new node.
    TFormTilemapEditor::SetPictureWriterForTests(
        [](const QImage&, const QString& p) { throw EIdeError("Could not write " + p + ": the disk is full"); });
    messages.clear();
    form->btGenerateTilesetClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(": the disk is full"));
    // The failed extraction must leave the number of nodes as it is, or the project would list a
    // picture that was never written.
    const auto before = root("Images")->Children.size();
    messages.clear();
    form->btExtractTilesClick();
    EXPECT_EQ(root("Images")->Children.size(), before);
    EXPECT_EQ(messages.size(), 1);
}

}  // namespace

namespace {

TEST_F(TilemapEditorTest, ExtractionColourFromThePaletteAndClosing) {
    // No tileset is loaded yet, so there is no palette to pick from and the click ends in a
    // message.
    form->shBackgroundColor->click();
    EXPECT_EQ(messages.value(0).toStdString(),
              "Tilemap Editor: First, you must load a tileset to select a color from the palette.");
    openPaintedMap();
    form->shBackgroundColor->click();
    EXPECT_EQ(form->lblStatus->text(), "Click on the palette to select the tileset background color...");
    const double z = form->PaletteZoom();
    // The position is scaled by the palette zoom. Pixel (20, 20) of the sheet lies in column 1 of
    // row 1, which is 1 * 4 + 1 = 5.
    QTest::mouseClick(form->pbPalette, Qt::LeftButton, {}, QPoint(int(20 * z), int(20 * z)));  // tile 5
    EXPECT_EQ(form->ExtractionColor(), RgbToTColor(qRgb(20 * 5 + 10, 100, 200)));
    EXPECT_EQ(form->Doc().selectedTile, 1);  // the pick selected no tile
    // The pick lasts for one click; after it the palette selects tiles again and the usual status
    // text is back.
    EXPECT_TRUE(form->lblStatus->text().startsWith("Tool: Brush"));

    // Closing the window asks about a modified map; Cancel keeps it open.
    click(0, 0);
    answer = uPrompts::TAnswer::Cancel;
    // close() returns false when the window refuses the close event, as it must after Cancel.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    answer = uPrompts::TAnswer::No;
    EXPECT_TRUE(form->close());
}

}  // namespace

namespace {
// Pure black in a tileset is transparent in the game: the map shows its
// background through it, other colours as they are.
TEST_F(TilemapEditorTest, PureBlackTilesShowTheBackgroundAsInTheGame) {
    // Tile 0 is left pure black and tile 1 gets another colour, so a single map shows both cases
    // side by side.
    QImage img(32, 16, QImage::Format_ARGB32);
    img.fill(qRgb(0, 0, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x) img.setPixel(x, y, qRgb(10, 200, 30));
    img.save(path("Images/black.png"));
    TProjectNode* set = manager->AddImageFile(path("Images/black.png"), root("Images")->ID);
    TProjectNode* node = mapNode("k.map", QByteArray("{\"tilesetNodeID\": ") + QByteArray::number(set->ID) +
                                              ", \"backgroundColor\": 255}");
    form->OpenMap(node);
    form->EditDoc().backgroundColor = 0x0000FF;  // $BBGGRR: red
    form->EditDoc().tiles[0] = 0;
    form->EditDoc().tiles[1] = 1;
    // Widget positions are used as image positions below, which holds at a device pixel ratio of
    // 1. Sampling the cell centres keeps clear of the grid lines.
    const QImage shown = form->pbMap->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(cellCentre(0, 0))), QColor(255, 0, 0)) << "black lets the background through";
    EXPECT_EQ(QColor(shown.pixel(cellCentre(1, 0))), QColor(10, 200, 30));
}
}  // namespace
