// The room record of the rooms table, decoded back by the test's own reader
// and compared with the scene it came from.
#include "../IdeTestSupport.h"
#include "RoomsTableReader.h"

#include "scenes/codegen/uSceneCodeGenData.h"
#include "shell/uProjectManager.h"
#include "shell/JsonReader.h"

using namespace uSceneCodeGen;

namespace {
// Writes scenes as binary room records and reads them back as lines of text that the tests
// compare. The fixture puts small map, sprite and image files into a temporary project, because a
// record refers to assets through their project nodes. Most tests build a scene, pass it to encode
// and then look at the lines, the error, or the messages and keys it left in the fixture. Those
// two lists are replaced by each encode, so they must be checked before the next one.
class RoomRecord : public ProjectFixture {
protected:
    TProjectNode* add(const QString& relative, const QByteArray& bytes) {
        write(relative, bytes);
        // The first part of the path names the project folder: "Maps/level.map" goes under "Maps".
        // The node is created the first time and found again after that.
        const QString folderName = relative.section('/', 0, 0);
        TProjectNode* folderNode = root(folderName);
        if (!folderNode) folderNode = manager->AddFolder(folderName, -1);
        if (relative.endsWith(".map")) return manager->AddTilemapFile(path(relative), folderNode->ID);
        if (relative.endsWith(".spr")) return manager->AddSpriteFile(path(relative), folderNode->ID);
        return manager->AddImageFile(path(relative), folderNode->ID);
    }
    // The tileset's ID goes into the JSON, so this works only once SetUp has added the tileset.
    // The mode decides whether the map counts as having tiles, cell values or both.
    TProjectNode* map(const QString& name, const QByteArray& mode) {
        return add("Maps/" + name, "{\"mapWidth\": 2, \"mapHeight\": 2, \"tilesetNodeID\": " +
                                       QByteArray::number(tileset->ID) + ", \"mode\": \"" + mode + "\"}");
    }
    // The layer owns the element and the pointer is only borrowed. It stays valid while more
    // elements are added, since the vector moves its unique_ptrs and not the elements.
    static TSceneElement* put(TSceneLayer* layer, std::int32_t id, std::int32_t kind, const QString& name) {
        auto e = std::make_unique<TSceneElement>();
        e->id = id;
        e->kind = kind;
        e->name = name;
        layer->elements.push_back(std::move(e));
        return layer->elements.back().get();
    }
    // The record of one room alone in a table, as lines, with its messages
    // and keys.
    QStringList encode(const TSceneDocument& scene, QString* error = nullptr, const QStringList& common = {}) {
        TSceneWorldWriter w;
        w.PutHead();
        messages.clear();
        keys.clear();
        const bool ok = WriteRoomRecord(w, scene, messages, &keys, common);
        // The result and the error text must agree: a failed write leaves a first error, and a
        // good one leaves none.
        EXPECT_EQ(ok, w.FirstError().isEmpty());
        if (error) *error = w.FirstError();
        TTableReader r{w.SaveTo(1, w.Position())};
        r.Pos = 13;
        QStringList lines = DecodeRoom(r);
        // A failed record may stop short, so its end is checked only after success. A reader that
        // took too few or too many bytes would show up here.
        if (ok) {
            EXPECT_EQ(r.Pos, r.Value24(5)) << "the record ends where the directory starts";
        }
        return lines;
    }
    // The base class goes first because add needs the project manager. The contents are dummies:
    // the expected lines hold paths and sizes set on the elements, nothing read from the pictures.
    void SetUp() override {
        ProjectFixture::SetUp();
        tileset = add("Images/set.png", "x");
        background = add("Images/bg.png", "x");
        hero = add("Sprites/hero.spr", "{}");
    }
    TProjectNode *tileset = nullptr, *background = nullptr, *hero = nullptr;
    QStringList messages, keys;
};
}  // namespace

TEST_F(RoomRecord, RichRoomDecodesFieldByField) {
    TProjectNode* level = map("level.map", "tiles");
    TProjectNode* cells = map("cells.map", "collision");
    TProjectNode* both = map("both.map", "tiles_collision");
    TSceneDocument s;
    s.name = "Level One";
    s.FileName = path("Scenes/Level1.scn");
    s.backgroundColor = 0x402010;  // the editor's colour: 0x102040 on the screen
    s.physicsEnabled = true;
    // Both values are out of range and are clamped: 300 iterations are written as 255 and a step
    // rate of -3 as 0.
    s.iters = 300;
    s.stepRate = -3;
    s.modeX = 2;
    s.minX = -5;
    s.maxX = 700;
    s.collisionMapNodeID = both->ID;
    // Only 5 survives: 300 is too large for a cell value and "x" is not a number. The blank
    // platform list below comes out as "-".
    s.solidValues = "300, 5, x";
    s.platformValues = " ";
    s.creationCode = "  print(1)\n";
    TSceneLayer* back = s.AddLayer("Back", lkImage);
    back->imageNodeID = background->ID;
    back->offsetX = 3;
    back->offsetY = -2;
    back->wrapX = true;
    back->parallaxX = 0.5;
    TSceneLayer* ground = s.AddLayer("Ground", lkTiles);
    ground->tilemapNodeID = level->ID;
    ground->isSceneMap = true;
    // Uses the same map as Ground but still gets a grid entry of its own, with its offset of 4.
    TSceneLayer* front = s.AddLayer("Front", lkTiles);
    front->tilemapNodeID = level->ID;
    front->offsetX = 4;
    // This layer is left out of the drawing steps, yet it keeps its place in the numbering:
    // Objects is still layer 4 and Decor layer 5.
    s.AddLayer("Bad", lkTiles)->tilemapNodeID = cells->ID;
    TSceneLayer* objects = s.AddLayer("Objects", lkEntities);
    TSceneElement* h = put(objects, 7, ekSprite, "Hero");
    h->tag = "player";
    h->resourceNodeID = hero->ID;
    h->x = 10;
    h->y = 20;
    h->bodyType = btDynamic;
    h->mass = 2;
    h->useCollider = true;
    // A collider height of 0 is written as 1.
    h->colliderX = 1, h->colliderY = 2, h->colliderW = 3, h->colliderH = 0;
    // The text of a value decides its type: "3" becomes a number, "TRUE" the boolean true and "Hi"
    // stays a string. A property without a name is dropped.
    for (auto [n, v] : {std::pair{"speed", "3"}, {"label", "Hi"}, {"on", "TRUE"}, {"", "dropped"}}) h->props.Add(n, v);
    s.followId = 7;
    TSceneElement* sign = put(objects, 8, ekImage, "Sign");
    sign->resourceNodeID = background->ID;
    // The scene stores the top left corner and the record the centre, in whole numbers: 10 + 7 / 2
    // gives 13 and 5 + 4 / 2 gives 7.
    sign->x = 10, sign->y = 5, sign->w = 7, sign->h = 4;
    TSceneElement* box = put(objects, 9, ekShape, "Box");
    box->tag = "t";
    // The width of 0 is raised to 1 in the drawing step, but the zone keeps 0x8. Red sits in the
    // low byte, so 0x0000FF comes out as ff0000.
    box->x = 50, box->y = 60, box->w = 0, box->h = 8, box->shapeColor = 0x0000FF, box->shapeFilled = true;
    TSceneElement* oval = put(objects, 10, ekShape, "Oval");
    // An ellipse is drawn from its centre and radii: a 10 by 4 box at 0,0 becomes 5,2,5,2, while
    // its zone keeps the box.
    oval->shapeKind = 1, oval->x = 0, oval->y = 0, oval->w = 10, oval->h = 4, oval->shapeColor = 0x00FF00;
    TSceneElement* spawn = put(objects, 11, ekMarker, "Spawn");
    // Being invisible wins over showInGame, so the marker is missing from the drawn shapes. It is
    // still listed as a zone.
    spawn->x = 30, spawn->y = 40, spawn->visible = false, spawn->showInGame = true;
    TSceneLayer* decor = s.AddLayer("Decor", lkEntities);
    decor->isDecor = true;
    TSceneElement* tree = put(decor, 12, ekImage, "Tree");
    // Decor loses its tag, so the expected line for Tree ends its tag field empty.
    tree->tag = "dropped";
    tree->resourceNodeID = background->ID;
    tree->w = 2, tree->h = 2;
    TSceneElement* line = put(decor, 13, ekShape, "Line");
    // A line is drawn between two points, so the size is added to the start: 1 + 3 and 2 + 4 give
    // the end 4,6.
    line->shapeKind = 2, line->x = 1, line->y = 2, line->w = 3, line->h = 4;

    const QStringList expected = {
        "head 640 480 320 240 music= bg=102040 phys 500 255 0 bounds -5..700 0..240 mode 2,0 follow Hero 0.1",
        "tilesets Images/set.bmp",
        "images Images/bg.bmp",
        "grid Maps/level_tiles.gmap ts=0 off=0,0 wrap=00",
        "grid Maps/level_tiles.gmap ts=0 off=4,0 wrap=00",
        "scenemap 0",
        "collision file=Maps/both_cells.gmap solid=[5] plat=- off=0,0",
        "step 2 image=0 off=3,-2 move=0.5,1,0,0 wrap=10",
        "step 0",
        "step 1 grid=1 off=4,0 move=1,1,0,0",
        "step 3 0:ff0000:50,60,1,8:1 1:00ff00:5,2,5,2:0",
        "step 4 off=0,0 move=1,1,0,0 rows=0..1 2:ffffff:1,2,4,6:0",
        "entity Hero tag=player bits=2 Sprites/hero.spr at 10,20 16x16 angle=0 flip=00 frame=0 layer=4 body=1 "
        "collider=1,2,3,1 speed=#3 label='Hi' on=true mask=2 2",
        "entity Sign tag= bits=1 Images/bg.bmp at 13,7 7x4 angle=0 flip=00 frame=0 layer=4 body=0",
        "decor Tree tag= bits=1 Images/bg.bmp at 1,1 2x2 angle=0 flip=00 frame=0 layer=5 body=0",
        "start 0",
        "rules 0",
        "zone Box tag=t shape rect at 50,60 0x8 ff0000 filled=1",
        "zone Oval tag= shape ellipse at 0,0 10x4 00ff00 filled=0",
        "zone Spawn tag= marker rect at 30,40 16x16 ffffff filled=0",
        "zone Line tag= shape line at 1,2 3x4 ffffff filled=0",
        "templates 0",
        "owners 0",
        "machines 0",
        "code 1",
    };
    EXPECT_EQ(encode(s, nullptr, {"Sprites/hero.spr"}).join("\n"), expected.join("\n"));
    EXPECT_EQ(messages, QStringList{"Layer \"Bad\": its map has cell values and no tiles. It is left out."});
    // Creation code goes by the name the room index knows the room by.
    EXPECT_EQ(keys, (QStringList{"@data.phys", "@data.bounds", "@data.follows", "@data.gridpos", "@data.collmap",
                                 "@data.collider", "@data.code:Level1" + QString(QChar(1)) + "print(1)"}));
    // Without the list of common sprites the bits field of Hero falls from 2 to 0, so the 2 above
    // came from that list. Field 3, counted from 0, is the bits field.
    EXPECT_EQ(encode(s).filter("entity Hero").value(0).section(' ', 3, 3), "bits=0");
}

TEST_F(RoomRecord, EmptyRoomAndDefaults) {
    TSceneDocument s;
    s.useBounds = false;
    s.viewWidth = 700;  // wider than the world: the range is centred
    s.solidValues = "";
    const QStringList lines = encode(s);
    // Parts that are switched off leave no trace in the head: there is no phys, bounds or follow.
    // A room without a scene map has 255 in its place.
    EXPECT_EQ(lines, (QStringList{"head 640 480 700 240 music= bg=000000 mode 0,0", "tilesets ", "images ", "scenemap 255",
                                  "collision none", "step 0", "start 0", "rules 0", "templates 0", "owners 0",
                                  "machines 0", "code 0"}));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(keys.isEmpty());
    // With neither a name nor a file name set, the room still gets a usable index name.
    EXPECT_EQ(RoomIndexName(s), "Scene");
}

TEST_F(RoomRecord, MapsThatCannotBeUsed) {
    TProjectNode* gone = map("gone.map", "tiles");
    // Only the file goes. The node stays in the project, so the lookup succeeds and the read is
    // what fails.
    QFile::remove(path("Maps/gone.map"));
    TProjectNode* broken = add("Maps/broken.map", "{\"mode\": [");
    TProjectNode* list = add("Maps/list.map", "[1]");
    TProjectNode* cellsOnly = map("cells.map", "cellvalues_only");
    TProjectNode* tilesOnly = map("tiles.map", "tiles");
    // A node whose stored path leads out of the project reads nothing there.
    QTemporaryDir outside;
    QFile out(outside.filePath("outside.map"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("{\"mode\": \"tiles\"}");
    out.close();
    TProjectNode* escape = map("escape.map", "tiles");
    escape->FullPath = outside.filePath("outside.map");
    escape->FilePathRelative = "..\\..\\" + QFileInfo(outside.path()).fileName() + "\\outside.map";
    // The copy inside the project is removed, so the only file left is the one outside, which
    // exists and holds a usable mode. The message that it does not exist shows that it was not
    // used.
    QFile::remove(path("Maps/escape.map"));

    // A map far larger than any the asset cache takes is not read at all.
    TProjectNode* huge = map("huge.map", "tiles");
    {
        QFile f(path("Maps/huge.map"));
        ASSERT_TRUE(f.resize(JsonReader::TileMap.MaxBytes + 1));  // sparse: nothing is written
    }
    // Both start as true so that the check after the failed call proves they were reset.
    bool tiles = true, cellValues = true;
    QString reason;
    EXPECT_FALSE(ReadTileMapMode(huge->ID, tiles, cellValues, reason));
    EXPECT_EQ(reason, "its map Maps/huge.map cannot be read: the file is larger than 512 MiB");
    EXPECT_FALSE(tiles || cellValues);
    EXPECT_FALSE(ReadTileMapMode(987654, tiles, cellValues, reason));
    EXPECT_EQ(reason, "its map is not in the project");

    TSceneDocument s;
    // Layers are handled in order and the collision map after them, which fixes the order of the
    // five messages below.
    for (TProjectNode* n : {gone, broken, list, escape}) s.AddLayer(n->Name, lkTiles)->tilemapNodeID = n->ID;
    s.collisionMapNodeID = tilesOnly->ID;
    encode(s);
    ASSERT_EQ(messages.size(), 5);
    EXPECT_EQ(messages[0], "Layer \"gone.map\": its map Maps/gone.map does not exist. It is left out.");
    EXPECT_TRUE(messages[1].startsWith("Layer \"broken.map\": its map Maps/broken.map cannot be read: ")) << messages[1].toStdString();
    EXPECT_EQ(messages[2], "Layer \"list.map\": its map Maps/list.map is not valid JSON. It is left out.");
    EXPECT_TRUE(messages[3].startsWith("Layer \"escape.map\": its map ") && messages[3].endsWith(" does not exist. It is left out."))
        << messages[3].toStdString();
    EXPECT_EQ(messages[4], "Collision map: its map has tiles and no cell values. The room has no collision.");

    TSceneDocument t;
    t.collisionMapNodeID = cellsOnly->ID;
    t.collisionFromTiles = true;
    encode(t);
    EXPECT_EQ(messages, QStringList{"Collision map: it collides by tile number and its map has no tiles. The room has no collision."});

    // By tile number from a layer that has a grid: the layer is the source.
    TSceneDocument u;
    u.AddLayer("A", lkTiles)->tilemapNodeID = tilesOnly->ID;
    u.AddLayer("B", lkTiles)->tilemapNodeID = tilesOnly->ID;
    u.layers[1]->isSceneMap = true;
    u.collisionMapNodeID = tilesOnly->ID;
    u.collisionFromTiles = true;
    u.platformValues = "2;3";
    // Both layers show the collision map, and the one marked as the scene map is taken, hence
    // layer 1 and not 0. The platform list accepts semicolons, and the solid list is the default.
    EXPECT_TRUE(encode(u).contains("collision layer=1 solid=[1] plat=[2,3] off=0,0"));
    EXPECT_TRUE(keys.contains("@data.plat"));
    QString file;
    // A start value that is no layer index, so the 1 checked below must come from the call.
    std::int32_t layer = -2;
    CollisionSource(u, file, layer);
    EXPECT_EQ(file, "Maps/tiles_tiles.gmap");
    EXPECT_EQ(layer, 1);
}

TEST_F(RoomRecord, CountsThatDoNotFitFailTheRoom) {
    TSceneDocument shapes;
    TSceneLayer* l = shapes.AddLayer("Stars", lkEntities);
    // One shape more than the 255 that fit. The error names the layer, so the message can be
    // traced back to the room.
    for (int i = 0; i < 256; ++i) put(l, i + 1, ekShape, "s");
    QString error;
    encode(shapes, &error);
    EXPECT_EQ(error, "Layer \"Stars\": more than 255 drawn shapes cannot go in the table");

    TSceneDocument props;
    TSceneElement* e = put(props.AddLayer("L", lkEntities), 1, ekSprite, "e");
    for (int i = 0; i < 256; ++i) e->props.Add(QString("p%1").arg(i), "1");
    encode(props, &error);
    EXPECT_EQ(error, "an object with more than 255 properties cannot go in the table");

    TSceneDocument big;
    // The value reads as a number, so it must fit the number format. It is refused with its digits
    // written out and is not stored as text.
    put(big.AddLayer("L", lkEntities), 1, ekSprite, "e")->props.Add("big", "1e15");
    encode(big, &error);
    EXPECT_EQ(error, "the number 1000000000000000 does not fit in the table (property \"big\")");

    TSceneDocument wide;
    // 16 bits end at 65535. Unlike the iterations of a physics room, a world size is not clamped
    // but fails the room.
    wide.worldWidth = 70000;
    encode(wide, &error);
    EXPECT_EQ(error, "the value 70000 does not fit in 16 bits");
}

TEST_F(RoomRecord, BodyFieldsFollowTheBodyType) {
    // Each case changes a fresh element and gives the text expected after the body type. Only
    // fields that differ from their default and apply to that type are written: a mask with a bit
    // for each, then the values.
    const std::vector<std::pair<std::function<void(TSceneElement&)>, QString>> cases = {
        {[](TSceneElement&) {}, ""},
        {[](TSceneElement& e) { e.mass = 2; }, ""},  // VISUAL: mass does not apply
        {[](TSceneElement& e) { e.bodyType = btDynamic, e.mass = 2; }, " mask=2 2"},
        {[](TSceneElement& e) { e.bodyType = btDynamic, e.mass = 1.00001; }, ""},  // prints as 1
        {[](TSceneElement& e) { e.bodyType = btStatic, e.rotates = false, e.category = 4, e.keepInRoom = true; },
         " mask=16513 4"},
        {[](TSceneElement& e) { e.bodyType = btKinematic, e.vx = 5, e.bullet = true, e.spin = 1; }, " mask=5120 5 1"},
    };
    for (const auto& [change, tail] : cases) {
        TSceneDocument s;
        TSceneElement* e = put(s.AddLayer("L", lkEntities), 1, ekSprite, "e");
        change(*e);
        const QString entity = encode(s).filter("entity ").value(0);
        // Matching the end of the line makes an empty tail a real check: nothing may follow the
        // body type.
        EXPECT_TRUE(entity.endsWith(QString("body=%1").arg(e->bodyType) + tail)) << entity.toStdString();
    }
}

TEST_F(RoomRecord, CommonSpritesAreThoseOfEveryRoom) {
    TProjectNode* coin = add("Sprites/coin.spr", "{}");
    auto room = [&](std::initializer_list<TProjectNode*> sprites) {
        auto s = std::make_unique<TSceneDocument>();
        TSceneLayer* l = s->AddLayer("L", lkEntities);
        int id = 1;
        for (TProjectNode* n : sprites) put(l, id++, ekSprite, "e")->resourceNodeID = n->ID;
        return s;
    };
    const auto a = room({hero, coin, hero}), b = room({coin}), c = room({coin, hero});
    QStringList common;
    std::int32_t rooms = 0;
    // A count of 0 marks the first room, whose sprites fill the list in the order they appear,
    // each once. Later rooms can only take sprites away.
    IntersectRoomSprites(*a, common, rooms);
    EXPECT_EQ(common, (QStringList{"Sprites/hero.spr", "Sprites/coin.spr"}));
    FinishCommonSprites(common, rooms);
    EXPECT_TRUE(common.isEmpty()) << "one room shares nothing";
    // The count starts again at 0, otherwise the emptied list would be intersected further and
    // stay empty.
    rooms = 0;
    for (const auto* s : {a.get(), b.get(), c.get()}) IntersectRoomSprites(*s, common, rooms);
    FinishCommonSprites(common, rooms);
    // Room b has no hero, which removes it from the list, and room c cannot bring it back. Coin is
    // in all three.
    EXPECT_EQ(common, QStringList{"Sprites/coin.spr"});
}
