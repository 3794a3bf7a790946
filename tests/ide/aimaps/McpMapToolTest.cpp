// The tile map tools on the real Tilemap Editor (offscreen): each change is
// the editor's, one Undo step, saved at once; refusals change nothing.
#include "../airesources/AssetToolSupport.h"

#include "assets/uTileMapDoc.h"
#include "assets/widgets/uTilemapEditor.h"

namespace {

// The tools work on a real editor, which each test can question next to the file on disk. Most
// tests start from level(), which makes the map through create_map and not by hand.
class McpMapToolTest : public AssetToolFixture {
protected:
    void SetUp() override {
        AssetToolFixture::SetUp();
        editor = std::make_unique<TFormTilemapEditor>();
        // A tileset of 4 x 2 tiles of 16 pixels, each of its own colour.
        QImage img(64, 32, QImage::Format_ARGB32);
        // Tile t sits at column t % 4 and row t / 4, and its red is 20 * t + 10. Tile 5, for
        // example, fills x 16 to 31 and y 16 to 31 with a red of 110. The eight tiles are numbered
        // 0 to 7, which is the range the refusals quote.
        for (int t = 0; t < 8; ++t)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) img.setPixel((t % 4) * 16 + x, (t / 4) * 16 + y, qRgb(20 * t + 10, 100, 200));
        QDir().mkpath(path("Images"));
        img.save(path("Images/Tiles.bmp"), "BMP");
        manager->AddImageFile(path("Images/Tiles.bmp"), root("Images")->ID);
    }
    void TearDown() override {
        // The editor goes before the base fixture takes the project down, since it may still have
        // a map of that project open.
        editor.reset();
        AssetToolFixture::TearDown();
    }
    // A saved map of the tileset, open in the editor.
    void level(int width = 20, int height = 15, const char* mode = "tiles_values") {
        McpJson args{{"name", "Level"}, {"width", width}, {"height", height}, {"tileset", "Tiles.bmp"}, {"mode", mode}};
        const McpJson r = call("create_map", args);
        // A failed ASSERT only returns from this helper, not from the test that called it.
        ASSERT_FALSE(isError(r)) << text(r).toStdString();
    }
    // Loads the file into a fresh document, so the value is what was saved and not what the editor
    // holds. Cells are stored row by row: in a map 20 wide, cell (2, 1) is index 2 + 1 * 20 = 22.
    std::uint16_t tileOnDisk(int x, int y) {
        TTileMapDoc doc;
        bool readOk = false;
        QString reason;
        // Both the return value and readOk must be true before the cells can be used.
        EXPECT_TRUE(doc.LoadMapFile(path("Maps/Level.map"), readOk, reason) && readOk) << reason.toStdString();
        return doc.tiles[static_cast<size_t>(x + y * doc.mapWidth)];
    }

    std::unique_ptr<TFormTilemapEditor> editor;
};

}  // namespace

TEST_F(McpMapToolTest, CreateMapMakesAnEmptySavedMap) {
    // With only a name given, the call has to fill in the defaults that the lines below list: 20 x
    // 15 cells of 16 pixels, which makes 320 x 240.
    const McpJson r = call("create_map", McpJson{{"name", "Level2.map"}});
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    const QStringList lines = text(r).split('\n');
    EXPECT_EQ(lines[0], "Created Maps/Level2.map, added it to the project and saved it. It is open in the Tilemap "
                        "Editor, empty:");
    EXPECT_TRUE(lines.contains("Size: 20 x 15 cells of 16 x 16 pixels (320 x 240 pixels)."));
    EXPECT_TRUE(lines.contains("Mode: tiles only (\"tiles\")."));
    EXPECT_TRUE(lines.contains("It has no tileset yet: give it one with map_set_settings before drawing tiles."));
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(editor->CurrentNode(), manager->FindNodeByRelativePath("Maps/Level2.map"));

    // discard is an argument of map_set_settings, but create_map refuses it like an unknown one.
    EXPECT_EQ(text(call("create_map", McpJson{{"name", "Level3"}, {"discard", true}})),
              "\"discard\" is not a setting of a map. The settings are: width, height, tile_width, tile_height, "
              "tileset and mode.");
    EXPECT_EQ(text(call("create_map", McpJson{{"name", "2Level"}})),
              "\"2Level\" is not a valid name for a new map. Use letters, digits and _ only, starting with a letter "
              "and with no folders: for example \"Level2\".");
    // 1e20 does not fit in an int, so it has to be refused by its range before it is converted.
    EXPECT_EQ(text(call("create_map", McpJson{{"name", "Level3"}, {"width", 1e20}})),
              "width must be a whole number between 1 and 256.");
    // Two of the refused calls named Level3, and neither may leave a file behind.
    EXPECT_FALSE(exists("Maps/Level3.map"));
}

TEST_F(McpMapToolTest, SetCellsIsOneUndoStepAndSaved) {
    level();
    // The rect fills 3 x 2 = 6 cells with tile 5, and then the cell list empties (1, 1). That cell
    // was empty before and is empty after, so the answer counts 5 changed cells and not 6 or 7.
    McpJson r = call("map_set_cells", McpJson::parse(R"({"map":"Level","rects":[[0,0,3,2,5]],"cells":[[1,1,null]]})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    QStringList lines = text(r).split('\n');
    EXPECT_EQ(lines[0], "Changed 5 cells of Maps/Level.map (tiles) in the Tilemap Editor, and saved the map. The user "
                        "can undo it there with its Undo button.");
    EXPECT_EQ(lines[1], "The rows that changed are now (row number and its 20 cells, \".\" is an empty cell):");
    // The list of rows starts at lines[2], after the summary and its heading.
    EXPECT_EQ(lines[2], "  0: 5 5 5 . . . . . . . . . . . . . . . . .");
    EXPECT_EQ(lines[3], "  1: 5 . 5 . . . . . . . . . . . . . . . . .");
    EXPECT_EQ(tileOnDisk(2, 1), 5);
    // 0xFFFF is how the document stores an empty cell, which the call writes as null.
    EXPECT_EQ(tileOnDisk(1, 1), 0xFFFF);
    EXPECT_FALSE(editor->IsModified());
    // One Undo must take back the rect and the cell together, so tile 0 is empty again afterwards.
    editor->Undo();
    EXPECT_EQ(editor->Doc().tiles[0], 0xFFFF);

    // The same cells again: nothing changes and nothing is saved.
    call("map_set_cells", McpJson::parse(R"({"map":"Level","rects":[[0,0,3,2,5]],"cells":[[1,1,null]]})"));
    // The Undo above emptied the cells, so the first of these two calls really changes them. Only
    // this second one finds every cell as asked.
    r = call("map_set_cells", McpJson::parse(R"({"map":"Level","rects":[[0,0,3,2,5]],"cells":[[1,1,null]]})"));
    EXPECT_FALSE(isError(r));
    EXPECT_EQ(text(r), "Nothing changed in Maps/Level.map: those cells already had those values.");

    r = call("map_set_cells", McpJson::parse(R"({"map":"Level","layer":"values","cells":[[0,0,7]]})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    // The heading for values does not explain \".\", because this layer has a number in every
    // cell.
    EXPECT_EQ(text(r).split('\n')[1], "The rows that changed are now (row number and its 20 cell values):");
}

TEST_F(McpMapToolTest, TheUsersUnsavedChangesOfTheSameMapAreSavedWithTheCall) {
    level();
    // Index 19 is cell (19, 0), the last of the first row. The tool call writes (0, 0), so the two
    // edits do not overlap and both can be looked for on disk.
    editor->EditDoc().tiles[19] = 2;
    // The cell was written straight into the document, so the editor has to be told that it has
    // changes.
    editor->SetModified(true);
    const McpJson r = call("map_set_cells", McpJson::parse(R"({"map":"Level","cells":[[0,0,1]]})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    EXPECT_EQ(text(r).split('\n')[1], "The map had changes of the user that were not saved: they have been saved with "
                                      "yours.");
    EXPECT_EQ(tileOnDisk(19, 0), 2);
    EXPECT_EQ(tileOnDisk(0, 0), 1);
}

TEST_F(McpMapToolTest, RefusalsChangeNothing) {
    // 200 x 100 is exactly 20000 cells, so the whole map is the largest rect one call may ask for.
    level(200, 100);
    const QByteArray before = read("Maps/Level.map");
    McpJson many = McpJson::array();
    // One entry over the limit. The entries are texts and not cells, so the expected message comes
    // out only if the count is checked before the entries are read.
    for (int i = 0; i < 20001; ++i) many.push_back("not even read");
    // Where a call has two rects, the first is good and the second is at fault, which shows that
    // nothing is applied before everything is checked. In the first case the rect starts at row 1
    // and is 100 high, one row too many; in the second, 1 + 20000 cells pass the limit by one.
    const struct {
        McpJson args;
        const char* message;
    } cases[] = {
        {McpJson::parse(R"({"map":"Level","rects":[[0,0,1,1,1],[0,1,200,100,1]]})"),
         "rects[1] does not fit in the map, which has columns 0 to 199 and rows 0 to 99."},
        {McpJson::parse(R"({"map":"Level","rects":[[0,0,1,1,1],[0,0,200,100,1]]})"),
         "That is more than 20000 cells in one call: do it in several."},
        {McpJson{{"map", "Level"}, {"cells", many}}, "That is more than 20000 cells in one call: do it in several."},
        {McpJson::parse(R"({"map":"Level","cells":[[0.5,0,1]]})"), "cells[0]: x and y must be whole numbers."},
        {McpJson::parse(R"({"map":"Level","cells":[[3,10,5.5]]})"), "cells[0]: the value must be a whole number."},
        {McpJson::parse(R"({"map":"Level","cells":[[3,10,8]]})"),
         "cells[0]: 8 is not a tile of the tileset of the map, which has tiles 0 to 7 (-1 empties the cell)."},
        {McpJson::parse(R"({"map":"Level","layer":"values","cells":[[3,10,256]]})"),
         "cells[0]: a cell value goes from 0 to 255."},
        {McpJson::parse(R"({"map":"Level","layer":"values","cells":[[3,10,null]]})"),
         "cells[0]: a cell value goes from 0 to 255."},
        {McpJson::parse(R"({"map":"Level","cells":[[1e20,0,1]]})"),
         "cells[0] is outside the map, which has columns 0 to 199 and rows 0 to 99."},
        {McpJson::parse(R"({"map":"Level","rects":[[0,0,1e6,1,1]]})"),
         "rects[0] does not fit in the map, which has columns 0 to 199 and rows 0 to 99."},
        {McpJson::parse(R"({"map":"Level","cells":[[200,0,1]]})"),
         "cells[0] is outside the map, which has columns 0 to 199 and rows 0 to 99."},
        {McpJson::parse(R"({"map":"Level","cells":[],"rects":null})"), "Nothing to change: cells and rects are empty."},
        {McpJson::parse(R"({"map":"Level"})"),
         "Give cells ([[x, y, value], ...]) or rects ([[x, y, width, height, value], ...])."},
        {McpJson::parse(R"({"map":"Level","layer":"walls","cells":[]})"),
         "layer must be \"tiles\" (the tile each cell draws) or \"values\" (the cell values the game reads for "
         "collisions)."},
        {McpJson::parse(R"({"cells":[]})"),
         "map is missing: give the name of the tilemap, such as \"Level1.map\" or \"Maps/Level1.map\"."},
    };
    for (const auto& c : cases) {
        const McpJson r = call("map_set_cells", c.args);
        // The arguments are cut to 200 characters in the message, since one case carries 20001
        // entries.
        EXPECT_TRUE(isError(r)) << c.args.dump().substr(0, 200);
        EXPECT_EQ(text(r), c.message) << c.args.dump().substr(0, 200);
    }
    // One comparison after the loop covers all the cases: the file must be the same byte for byte.
    EXPECT_EQ(read("Maps/Level.map"), before);
    EXPECT_FALSE(editor->IsModified());
    // The rule is the sum: 1 asked cell and a rect of 101 x 100 is well within it.
    const McpJson r = call("map_set_cells", McpJson::parse(R"({"map":"Level","rects":[[0,0,1,1,1],[0,0,101,100,2]]})"));
    EXPECT_FALSE(isError(r)) << text(r).toStdString();
    // 10101 cells were asked for, but the single cell at (0, 0) lies inside the second rect and
    // ends as tile 2 with the rest. The count is of cells that changed: 101 x 100 = 10100.
    EXPECT_TRUE(text(r).startsWith("Changed 10100 cells of Maps/Level.map (tiles)")) << text(r).toStdString();
    // 20000 cells are too many to list.
    EXPECT_FALSE(text(r).contains("Rows"));
}

TEST_F(McpMapToolTest, SettingsListWhatTheyWouldLose) {
    level();
    // (19, 14) is the bottom right cell of a 20 x 15 map, so making the map any narrower or lower
    // would lose it.
    ASSERT_FALSE(isError(call("map_set_cells", McpJson::parse(R"({"map":"Level","cells":[[19,14,3]]})"))));
    const QByteArray before = read("Maps/Level.map");
    // The width is already 20, so this is answered as no change and not as a save.
    McpJson r = call("map_set_settings", McpJson::parse(R"({"map":"Level","width":20})"));
    EXPECT_TRUE(text(r).startsWith("Nothing to change in Maps/Level.map"));
    // Columns 10 to 19 would go, and with them the painted cell. The call must say so and stop,
    // because discard was not given.
    r = call("map_set_settings", McpJson::parse(R"({"map":"Level","width":10})"));
    EXPECT_EQ(text(r), "Maps/Level.map: making it 10 x 15 deletes what is painted outside. Give \"discard\": true to "
                       "do it anyway. Nothing was changed.");
    EXPECT_EQ(read("Maps/Level.map"), before);
    r = call("map_set_settings", McpJson::parse(R"({"map":"Level","width":10,"discard":true})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    EXPECT_TRUE(text(r).startsWith("Changed the settings of Maps/Level.map in the Tilemap Editor, and saved the map. "
                                   "It is now:\n"));
    EXPECT_TRUE(text(r).contains("Size: 10 x 15 cells of 16 x 16 pixels"));
    EXPECT_TRUE(text(r).endsWith("What was painted there is gone; the Undo button of the Tilemap Editor brings the "
                                 "cells back.\n"));
    EXPECT_EQ(text(call("map_set_settings", McpJson::parse(R"({"map":"Level","name":"x"})"))),
              "\"name\" is not a setting of a map. The settings are: width, height, tile_width, tile_height, tileset "
              "and mode.");
}

TEST_F(McpMapToolTest, ANewMapWithoutNodeWithChangesIsNeverDecidedAbout) {
    level();
    editor->CloseMap();
    // Closed and then marked as changed, the editor is in the state of a map that has changes but
    // no node in the project.
    editor->SetModified(true);  // a new map of the user's, never saved
    // The children are counted as well as the file looked for, since a node could be added without
    // its file.
    const int nodes = static_cast<int>(root("Maps")->Children.size());
    const QString refusal = "The Tilemap Editor has a new map with changes that are not saved: the user saves or "
                            "closes it first. Nothing was changed.";
    EXPECT_EQ(text(call("create_map", McpJson{{"name", "Other"}})), refusal);
    EXPECT_EQ(static_cast<int>(root("Maps")->Children.size()), nodes);
    EXPECT_FALSE(exists("Maps/Other.map"));
    // Level is a saved map of the project, yet it is refused too: opening it would push out the
    // user's unsaved map.
    EXPECT_EQ(text(call("map_set_cells", McpJson::parse(R"({"map":"Level","cells":[[0,0,1]]})"))), refusal);
    // The unsaved changes must still be there after both refusals.
    EXPECT_TRUE(editor->IsModified());
}
