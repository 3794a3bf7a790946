/*
 * Builds small map documents and compares the exported tables byte by byte. A table has a 12-byte
 * header and then one byte per cell: name_tiles.gmap holds tile indices and name_cells.gmap cell
 * values, and the document's mode decides which are written. Other tests cover refused sizes and
 * indices, tables the scene model says no room loads, broken or misplaced documents, and the
 * clean-up of tables whose map is gone.
 */
#include "ResourceTestSupport.h"

#include <QTemporaryDir>

namespace {

using Json = nlohmann::ordered_json;

class TilemapExportTest : public ResourceFixture {
protected:
    TProjectNode* map(const QString& relative, const Json& doc) { return addDocument(pntTilemap, relative, doc); }
};

TEST_F(TilemapExportTest, DefaultMapWithoutTilesIsAllEmptyCells) {
    map("Maps/level1.map", Json::object());
    ASSERT_TRUE(build()) << logText().toStdString();
    const QByteArray t = read("Build/Flash/Maps/level1_tiles.gmap");
    // An empty document gets the default 20 x 15 cells: 12 + 300 bytes.
    ASSERT_EQ(t.size(), 312);
    // Width and height take two bytes each, low byte first (14 00 is 20, 0F 00 is 15), followed by
    // one byte each for the tile width and height, here 16.
    EXPECT_EQ(t.left(12), QByteArray("GMAP\x01\x14\x00\x0F\x00\x10\x10\x00", 12));
    // 0xFF marks a cell without a tile, so a map with no tile list is filled with it and not with
    // 0, which is a valid index.
    EXPECT_EQ(t.mid(12), QByteArray(300, '\xFF'));
    EXPECT_FALSE(exists("Build/Flash/Maps/level1_cells.gmap"));
    EXPECT_TRUE(log.contains("      + Exported: level1_tiles.gmap (312 bytes)"));
}

TEST_F(TilemapExportTest, ModesDecideTheTablesAndWhereCellsComeFrom) {
    // Both -1 and 65535 stand for an empty cell and become 0xFF. Cell values keep their low byte:
    // 258 is 0x102 and is stored as 2.
    const Json cells = {{"mapWidth", 3}, {"mapHeight", 1}, {"tiles", {-1, 65535, 7}}, {"collision", {1, 258}}};
    struct Case {
        const char* mode;
        bool tiles, cells;
    } cases[] = {{"tiles", true, false},           {"tiles_collision", true, true}, {"tiles_cellvalues", true, true},
                 {"collision", false, true},       {"cellvalues_only", false, true}, {"Tiles", true, false}};
    for (const Case& c : cases) {
        resetProject();
        Json doc = cells;
        doc["mode"] = c.mode;
        map("Maps/m.map", doc);
        ASSERT_TRUE(build()) << c.mode;
        // All cases share one file name, so the false entries also need the tables of earlier
        // cases to be cleared away: "collision" comes after modes that wrote m_tiles.gmap.
        EXPECT_EQ(exists("Build/Flash/Maps/m_tiles.gmap"), c.tiles) << c.mode;
        EXPECT_EQ(exists("Build/Flash/Maps/m_cells.gmap"), c.cells) << c.mode;
        if (c.tiles) {
            EXPECT_EQ(read("Build/Flash/Maps/m_tiles.gmap").mid(12), QByteArray("\xFF\xFF\x07", 3));
        }
        // "collision" stands in for the absent "cellValues"; the missing third cell is 0.
        if (c.cells) {
            EXPECT_EQ(read("Build/Flash/Maps/m_cells.gmap").mid(12), QByteArray("\x01\x02\x00", 3));
        }
    }
    resetProject();
    // When both lists are present "cellValues" wins. Its missing second cell becomes 0 and is not
    // filled from "collision".
    map("Maps/v.map", {{"mapWidth", 2}, {"mapHeight", 1}, {"mode", "collision"}, {"cellValues", Json::array({9})}, {"collision", {1, 1}}});
    ASSERT_TRUE(build());
    EXPECT_EQ(read("Build/Flash/Maps/v_cells.gmap").mid(12), QByteArray("\x09\x00", 2));
}

TEST_F(TilemapExportTest, TileIndicesAbove254FailTheBuild) {
    // 254 is the last usable index, since 255 is the byte of an empty cell. 300 and 256 are
    // counted as too large; 3 and -1 are not.
    map("Maps/big.map", {{"mapWidth", 4}, {"mapHeight", 1}, {"tiles", {300, 3, 256, -1}}});
    EXPECT_FALSE(build());
    EXPECT_TRUE(log.contains("      ERROR: 2 tiles have index > 254 (max found: 300). Cannot export."))
        << logText().toStdString();
    EXPECT_FALSE(exists("Build/Flash/Maps/big_tiles.gmap"));
}

TEST_F(TilemapExportTest, SizesOutsideWhatTheVmLoadsAreRefused) {
    struct Case {
        // Wide enough to hold the values that do not fit the header, such as 65536 for a side or
        // 256 for a tile.
        std::int64_t w, h, tw, th;
    } cases[] = {{0, 5, 16, 16},     {5, -1, 16, 16},   {65536, 1, 16, 16}, {5, 5, 0, 16},
                 {5, 5, 16, 256},    {65535, 65535, 16, 16}, {8192, 4096, 8, 8}};
    // The first five cases each break one number. In the last two every number is allowed by
    // itself, but the map has too many cells: 8192 x 4096 is already 33554432.
    for (const Case& c : cases) {
        resetProject();
        map("Maps/huge.map", {{"mapWidth", c.w}, {"mapHeight", c.h}, {"tileWidth", c.tw}, {"tileHeight", c.th}});
        EXPECT_FALSE(build()) << c.w << "x" << c.h;
        // Searches for part of a line, because the rest of the message depends on the case.
        EXPECT_TRUE(logHas("      ERROR: Tilemap size ")) << c.w << "x" << c.h;
        EXPECT_FALSE(exists("Build/Flash/Maps/huge_tiles.gmap"));
    }
    // The largest sides and tiles pass.
    resetProject();
    map("Maps/edge.map", {{"mapWidth", 65535}, {"mapHeight", 1}, {"tileWidth", 255}, {"tileHeight", 1}});
    ASSERT_TRUE(build());
    // 65535 and 255 fill their header fields completely, so one more would not fit.
    EXPECT_EQ(read("Build/Flash/Maps/edge_tiles.gmap").left(12), QByteArray("GMAP\x01\xFF\xFF\x01\x00\xFF\x01\x00", 12));
}

TEST_F(TilemapExportTest, TablesNoRoomLoadsAreNotWrittenAndOldCopiesGo) {
    FakeSceneCodeGen scenes;
    uResourceBuilder::SetSceneCodeGen(&scenes);
    TProjectNode* node = map("Levels/room.map", {{"mode", "tiles_collision"}, {"tiles", Json::array({300})}});
    // Outside Maps, whose export folder the step clears anyway.
    write("Build/Flash/Levels/room_tiles.gmap", "old");
    // Maps are named by node ID, written as decimal text. Listing it under tiles alone leaves the
    // cells table to be exported.
    scenes.tiles = {QString::number(node->ID)};
    // The index check runs before the skip.
    EXPECT_FALSE(build());
    // The same map without the bad index, so that the build now gets as far as the skip.
    write("Levels/room.map", R"({"mode": "tiles_collision"})");
    ASSERT_TRUE(build());
    // Skipping also deletes an older copy, or the stale table would stay among the exported files.
    EXPECT_FALSE(exists("Build/Flash/Levels/room_tiles.gmap"));
    EXPECT_TRUE(exists("Build/Flash/Levels/room_cells.gmap"));
    EXPECT_TRUE(log.contains("      - Not exported, no room loads it: room_tiles.gmap"));
    EXPECT_EQ(colourOf("      - Not exported, no room loads it: room_tiles.gmap"), uResourceBuilder::clPassedOver);
}

TEST_F(TilemapExportTest, DocumentProblemsAndPlacement) {
    // At the project root (documents added by the explorer go to their folder).
    write("level.map", "{}");
    // Built by hand because the helper puts documents into a folder node, and this one has to sit
    // at the top of the project.
    auto atRoot = std::make_unique<TProjectNode>();
    atRoot->SetNodeType(pntTilemap);
    atRoot->Name = atRoot->FileName = atRoot->FilePathRelative = "level.map";
    atRoot->FullPath = path("level.map");
    manager->AddRootNode(std::move(atRoot));
    map("Maps/skip.map", {{"saveToData", false}});
    map("Maps/empty.map", Json::object());
    // The node was added with a valid document; cutting the file to zero bytes gives a map that
    // was made but not saved. It earns a warning and the build still succeeds.
    write("Maps/empty.map", "");
    ASSERT_TRUE(build()) << logText().toStdString();
    EXPECT_TRUE(exists("Build/Flash/level_tiles.gmap"));
    EXPECT_FALSE(exists("Build/Flash/Maps/skip_tiles.gmap"));
    EXPECT_TRUE(log.contains("      - Skipping tilemap (saveToData is false): skip.map"));
    EXPECT_TRUE(log.contains("      WARNING: The map is empty (it was never saved in the Tilemap Editor). Skipping it."));

    resetProject();
    // Valid JSON, but a list where an object is needed: the build returns false instead of
    // throwing.
    map("Maps/list.map", Json::array());
    EXPECT_FALSE(build());
    EXPECT_TRUE(log.contains("      ERROR: Invalid JSON in tilemap file"));
    resetProject();
    TProjectNode* gone = map("Maps/gone.map", Json::object());
    QFile::remove(gone->FullPath);
    EXPECT_FALSE(build());
    EXPECT_TRUE(log.contains("      ERROR: Tilemap file not found: " + gone->FullPath));
    // A map that a link takes out of the project is refused by name; a file
    // put in its place is read by the next build.
    resetProject();
    TProjectNode* linked = map("Maps/linked.map", Json::object());
    QTemporaryDir away;
    const QString target = away.filePath("linked.map");
    // The copy has to be made before the original is removed, as it serves as both the link's
    // target and the later replacement.
    ASSERT_TRUE(QFile::copy(linked->FullPath, target));
    ASSERT_TRUE(QFile::remove(linked->FullPath));
    ASSERT_TRUE(QFile::link(target, linked->FullPath));
    EXPECT_FALSE(build());
    EXPECT_TRUE(log.contains("      ERROR: Maps/linked.map lies outside the project folder (a symbolic link leads out of "
                             "it): the build reads only files inside the project. Put the file itself in its place."))
        << logText().toStdString();
    // Takes away the link and leaves its target, and it has to come first because QFile::copy does
    // not overwrite an existing name.
    ASSERT_TRUE(QFile::remove(linked->FullPath));
    ASSERT_TRUE(QFile::copy(target, linked->FullPath));
    EXPECT_TRUE(build()) << logText().toStdString();
    resetProject();
    addDocument(pntTilemap, "Maps/broken.map", QByteArray("{\"mode\": "));
    // Text that breaks off in the middle cannot be parsed and throws, unlike the list above.
    EXPECT_THROW(build(), EIdeError);
}

}  // namespace

namespace {
TEST_F(TilemapExportTest, ARemovedMapTakesItsTablesAndLeavesTheImagesBesideIt) {
    // A tileset picture in the Maps folder, exported there by the image step.
    addImage("Maps/tileset.png", Filled(16, 16, qRgb(10, 200, 30)));
    TProjectNode* level = map("Maps/level1.map", {{"mapWidth", 2}, {"mapHeight", 1}, {"mode", "tiles_collision"},
                                                  {"tiles", {1, 2}}, {"collision", {0, 1}}});
    ASSERT_TRUE(build()) << logText().toStdString();
    EXPECT_TRUE(exists("Build/Flash/Maps/tileset.bmp"));
    EXPECT_TRUE(exists("Build/Flash/Maps/level1_tiles.gmap"));
    EXPECT_TRUE(exists("Build/Flash/Maps/level1_cells.gmap"));
    write("Build/Flash/Maps/notes.txt", "kept");

    // With the node gone, nothing in the project names level1 any more, so the next build cannot
    // find the old tables through its maps.
    EXPECT_TRUE(manager->DeleteNode(level->ID, false).isEmpty());
    ASSERT_TRUE(build()) << logText().toStdString();
    EXPECT_FALSE(exists("Build/Flash/Maps/level1_tiles.gmap")) << logText().toStdString();
    EXPECT_FALSE(exists("Build/Flash/Maps/level1_cells.gmap"));
    // The folder must not simply be emptied: the picture exported into it and the foreign text
    // file both have to outlast the removal of the tables.
    EXPECT_TRUE(exists("Build/Flash/Maps/tileset.bmp"));
    EXPECT_EQ(read("Build/Flash/Maps/notes.txt"), "kept");
}
}  // namespace
