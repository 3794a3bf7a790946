// Draw.tilemap and Draw.gridBitmap on the headless renderer: the cached map
// texture, its copies with and without wrap, the fallback drawn tile by tile,
// and what makes the cache draw the map anew.
#include "media_test.h"

#include "game/grid_map.h"
#include "game/sprite.h"
#include "media/bitmap.h"
#include "game/grid_map_draw.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0x000000;

class MapDrawTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        ASSERT_TRUE(is_true(display_open(160, 128)));
        draw_ = use("Draw");
        grid_ = use("GridMap");
        bitmap_ = use("Bitmap");
        // Tiles of 16 x 16: red, green, blue, white.
        tileset_ = tileset("tiles.bmp", 64, 16, {kRed, kGreen, kBlue, kWhite}, 16);
    }
    Value tileset(const char* name, int w, int h, std::vector<uint32_t> colours, int tile) {
        BmpWriter bmp;
        bmp.width = w;
        bmp.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bmp.pixels.push_back(colours[static_cast<size_t>(x / tile) % colours.size()]);
        write_file(name, bmp.bytes());
        return call(bitmap_, "load", {str(name)});
    }
    // A map of W x H cells of 16 pixels whose column c holds tile c mod 3.
    Value columns_map(int w, int h) {
        Value m = call(grid_, "new", {make_int(w), make_int(h)});
        Value* mark = vm.stack_top;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
            method(m, "set", {make_int(c), make_int(r), make_int(c % 3)});
            release_to(mark);
        }
        method(m, "tSize", {make_int(16), make_int(16)});
        method(m, "tileset", {tileset_});
        return m;
    }
    Value tilemap(std::initializer_list<Value> args) {
        SDL_SetRenderDrawColor(display_state().renderer, 0, 0, 0, 255);
        SDL_RenderClear(display_state().renderer);
        return call(draw_, "tilemap", args);
    }
    // The renderer's pixel with each channel snapped to 0 or 255: the tiles
    // are pure colours that pass through RGB565.
    uint32_t at(int x, int y) {
        const uint32_t p = pixel(x, y);
        uint32_t out = 0;
        for (int shift : {0, 8, 16}) out |= ((p >> shift) & 0xFF) >= 0x80 ? 0xFFu << shift : 0;
        return out;
    }
    std::vector<uint32_t> row(int y, std::initializer_list<int> xs) {
        std::vector<uint32_t> out;
        for (int x : xs) out.push_back(at(x, y));
        return out;
    }
    static void release_to(Value* mark) { vm.stack_top = mark; }
    ObjModule* draw_ = nullptr;
    ObjModule* grid_ = nullptr;
    ObjModule* bitmap_ = nullptr;
    Value tileset_ = NIL_VAL;
};

TEST_F(MapDrawTest, CopiesWithAndWithoutWrap) {
    Value m = columns_map(10, 8);
    GridMapData* g = grid_map_data(m);
    // Offset (0, 0): the cache fills the view.
    EXPECT_TRUE(is_nil(tilemap({m})));
    ASSERT_TRUE(map_drawn_from_cache(g));
    EXPECT_EQ(row(8, {8, 24, 40, 152}), (std::vector<uint32_t>{kRed, kGreen, kBlue, kRed}));
    EXPECT_EQ(at(8, 127), kRed);
    // (-20, 0): source x 20 at view x 0; past the map's right edge nothing.
    method(m, "x", {make_int(-20)});
    tilemap({m});
    EXPECT_EQ(row(8, {0, 11, 12, 139, 140, 159}), (std::vector<uint32_t>{kGreen, kGreen, kBlue, kRed, kBlack, kBlack}));
    // (30, 0): cut at the view's right edge.
    method(m, "x", {make_int(30)});
    tilemap({m});
    EXPECT_EQ(row(8, {0, 29, 30, 46, 159}), (std::vector<uint32_t>{kBlack, kBlack, kRed, kGreen, kBlue}));
    // wrapX at (-20, 0): the map's column 0 follows at view x 140.
    method(m, "x", {make_int(-20)});
    method(m, "wrapX", {TRUE_VAL});
    tilemap({m});
    EXPECT_EQ(row(8, {0, 139, 140, 155, 156, 159}), (std::vector<uint32_t>{kGreen, kRed, kRed, kRed, kGreen, kGreen}));
    // wrapY with a map lower than the view: rows repeat below it.
    Value small = columns_map(10, 2);
    method(small, "y", {make_int(-8)});
    method(small, "wrapY", {TRUE_VAL});
    tilemap({small});
    EXPECT_EQ(at(8, 0), kRed);
    EXPECT_EQ(at(24, 100), kGreen);
    EXPECT_EQ(at(24, 127), kGreen);
    // A map far outside the view draws nothing.
    method(m, "wrapX", {FALSE_VAL});
    method(m, "x", {make_int(5000)});
    tilemap({m});
    EXPECT_EQ(at(80, 64), kBlack);
}

TEST_F(MapDrawTest, TheCacheIsRebuiltOnlyWhenItsKeyChanges) {
    Value m = columns_map(10, 8);
    GridMapData* g = grid_map_data(m);
    tilemap({m});
    void* first = g->texture;
    tilemap({m});
    EXPECT_EQ(g->texture, first);  // reused
    method(m, "set", {make_int(0), make_int(0), make_int(3)});
    tilemap({m});
    EXPECT_EQ(at(8, 8), kWhite);
    method(m, "clear", {make_int(2)});
    tilemap({m});
    EXPECT_EQ(row(8, {8, 100}), (std::vector<uint32_t>{kBlue, kBlue}));
    // A new tile size: tiles of 8 over the same tileset (0 and 1 red, 2 green).
    method(m, "tSize", {make_int(8), make_int(8)});
    tilemap({m});
    EXPECT_EQ(row(4, {4, 76, 84}), (std::vector<uint32_t>{kGreen, kGreen, kBlack}));
    method(m, "tSize", {make_int(16), make_int(16)});
    // Another tileset, and the same tileset given a colour key.
    Value other = tileset("other.bmp", 48, 16, {kWhite, kWhite, kGreen}, 16);
    method(m, "tileset", {other});
    tilemap({m});
    EXPECT_EQ(at(8, 8), kGreen);
    ASSERT_TRUE(is_obj_kind(ObjType::Bitmap, other));
    as<ObjBitmap>(other)->tcolor = kGreen;
    apply_bitmap_color_key(as<ObjBitmap>(other));
    tilemap({m});
    EXPECT_EQ(at(8, 8), kBlack);
}

TEST_F(MapDrawTest, TheCacheHoldsTheTilesetItWasDrawnWith) {
    Value m = columns_map(10, 8);
    Value other = tileset("other.bmp", 48, 16, {kWhite, kWhite, kGreen}, 16);
    method(m, "tileset", {other});
    tilemap({m});
    // The map lets go of the tileset its cache was drawn with; nothing else
    // holds it, yet the collector keeps it while the cache refers to it, so
    // no new bitmap can take its address and pass for it.
    method(m, "tileset", {tileset_});
    Obj* drawn = as_obj(other);
    release();
    keep(m);
    keep(tileset_);
    collect_garbage();
    bool alive = false;
    for (Obj* o = vm.objects; o; o = o->next) alive = alive || o == drawn;
    EXPECT_TRUE(alive);
    tilemap({m});
    EXPECT_EQ(at(8, 8), kRed);  // drawn anew with the map's own tileset
    // Once the cache was drawn anew, the old tileset goes.
    release();
    keep(m);
    keep(tileset_);
    collect_garbage();
    alive = false;
    for (Obj* o = vm.objects; o; o = o->next) alive = alive || o == drawn;
    EXPECT_FALSE(alive);
}

TEST_F(MapDrawTest, EmptyValuesAndTheTileLayoutOfANarrowTileset) {
    Value m = columns_map(10, 8);
    method(m, "set", {make_int(3), make_int(0), make_int(255)});
    // emptyTile 0 of the call hides the cells of 0 whatever the map's own.
    tilemap({m, tileset_, make_int(256)});
    EXPECT_EQ(row(8, {8, 24, 56, 72}), (std::vector<uint32_t>{kBlack, kGreen, kBlack, kGreen}));
    method(m, "tEmpty", {make_int(1)});
    tilemap({m});
    EXPECT_EQ(row(8, {8, 24}), (std::vector<uint32_t>{kRed, kBlack}));
    // 40 pixels wide with tiles of 16: two a row, tile 3 at (16, 16).
    Value narrow = tileset("narrow.bmp", 40, 32, {kRed, kGreen, kBlue}, 16);
    BmpWriter bmp;
    bmp.width = 40;
    bmp.height = 32;
    // Bottom-up rows: the first 16 written are the lower tile row.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 40; ++x) bmp.pixels.push_back(y < 16 ? (x < 16 ? kBlue : kWhite) : kRed);
    write_file("narrow.bmp", bmp.bytes());
    narrow = call(bitmap_, "load", {str("narrow.bmp")});
    Value one = call(grid_, "new", {make_int(1), make_int(1)});
    method(one, "set", {make_int(0), make_int(0), make_int(3)});
    method(one, "tSize", {make_int(16), make_int(16)});
    tilemap({one, narrow});
    EXPECT_EQ(at(8, 8), kWhite);
}

TEST_F(MapDrawTest, AMapTooLargeToCacheIsDrawnTileByTile) {
    // 1024 x 1024 cells of 16 pixels would be a 64 MiB texture.
    Value big = call(grid_, "new", {make_int(1024), make_int(1024)});
    GridMapData* g = grid_map_data(big);
    for (uint32_t i = 0; i < g->cellCount; ++i) g->cells[i] = static_cast<uint8_t>((i % 1024) % 3);
    method(big, "tSize", {make_int(16), make_int(16)});
    method(big, "tileset", {tileset_});
    method(big, "x", {make_int(-16 * 500 - 4)});
    method(big, "y", {make_int(-16 * 900)});
    tilemap({big});
    EXPECT_FALSE(map_drawn_from_cache(g));
    // View x 0 is column 500 (500 mod 3 = 2), x 12 column 501.
    EXPECT_EQ(row(8, {0, 11, 12, 28}), (std::vector<uint32_t>{kBlue, kBlue, kRed, kGreen}));
    // Wrapped, the fallback maps columns left of the map into it.
    method(big, "x", {make_int(8)});
    method(big, "wrapX", {TRUE_VAL});
    tilemap({big});
    EXPECT_EQ(row(8, {0, 8}), (std::vector<uint32_t>{(1023 % 3) == 0 ? kRed : (1023 % 3) == 1 ? kGreen : kBlue, kRed}));
}

TEST_F(MapDrawTest, TheCacheGoesWithTheRenderer) {
    Value m = columns_map(10, 8);
    tilemap({m});
    ASSERT_TRUE(map_drawn_from_cache(grid_map_data(m)));
    display("close");
    EXPECT_FALSE(map_drawn_from_cache(grid_map_data(m)));
    ASSERT_TRUE(is_true(display_open(160, 128)));
    tilemap({m});
    EXPECT_EQ(at(24, 8), kGreen);
}

TEST_F(MapDrawTest, TilemapMisuseRaises) {
    Value bare = call(grid_, "new", {make_int(2), make_int(2)});
    Value sized = columns_map(2, 2);
    Value tiny = tileset("tiny.bmp", 8, 8, {kRed}, 8);
    const std::pair<Value, const char*> cases[] = {
        {call(draw_, "tilemap", {}), "ERR_INVALID_ARG_NUMBER: draw.tilemap expects 1 to 3 arguments: (gridmap [, tileset [, emptyTile]])"},
        {call(draw_, "tilemap", {make_int(1)}), "ERR_TYPE_MISMATCH: First argument must be a GridMap."},
        {call(draw_, "tilemap", {bare}),
         "ERR_INVALID_VALUE: No tileset provided and GridMap has no tileset assigned. Set grid.tileset = bitmap first."},
        {call(draw_, "tilemap", {bare, make_int(1)}), "ERR_TYPE_MISMATCH: Second argument must be a Bitmap (tileset)."},
        {call(draw_, "tilemap", {bare, tileset_, make_float(1)}), "ERR_TYPE_MISMATCH: emptyTile must be an integer."},
        {call(draw_, "tilemap", {bare, tileset_}),
         "ERR_INVALID_VALUE: GridMap tileWidth/tileHeight not set. Use grid.tSize(width, height) first."},
        {call(draw_, "tilemap", {sized, tiny}), "ERR_INVALID_VALUE: Tileset too small (8x8) for tile size (16x16)."},
    };
    for (const auto& [result, text] : cases) EXPECT_EQ(raised(result), text);
}

TEST_F(MapDrawTest, GridBitmapStampsTheCellsOfOneValue) {
    Value m = call(grid_, "new", {make_int(3), make_int(2)});
    method(m, "set", {make_int(2), make_int(0), make_int(5)});
    method(m, "set", {make_int(0), make_int(1), make_int(5)});
    Value stamp = tileset("stamp.bmp", 4, 4, {kWhite}, 4);
    SDL_SetRenderDrawColor(display_state().renderer, 0, 0, 0, 255);
    SDL_RenderClear(display_state().renderer);
    EXPECT_TRUE(is_nil(call(draw_, "gridBitmap", {m, make_int(261), stamp, make_int(10), make_float(20.0), make_int(30),
                                                  make_int(40)})));
    EXPECT_EQ(at(71, 21), kWhite);   // cell (2, 0) at (10 + 60, 20)
    EXPECT_EQ(at(11, 61), kWhite);   // cell (0, 1) at (10, 60)
    EXPECT_EQ(at(41, 21), kBlack);   // cell (1, 0) holds 0
    EXPECT_EQ(at(75, 21), kBlack);   // the stamp keeps its own size
    Value bad = call(draw_, "gridBitmap", {m, make_int(1)});
    EXPECT_TRUE(is_error(bad));
    EXPECT_EQ(call(draw_, "gridBitmap", {m, make_float(1), stamp, make_int(0), make_int(0), make_int(1), make_int(1)}),
              make_error(ERR_TYPE_MISMATCH));
}

// Draw.scene: the map and the sprites, moved by the scene's camera, and the
// sprites outside the cull rectangle (with its margin of 16) neither drawn nor
// animated.
TEST_F(MapDrawTest, ASceneIsDrawnAsItsCameraSeesIt) {
    Value m = columns_map(20, 8);
    method(m, "x", {make_int(4)});
    Value scene = call(use("Scene"), "new");
    method(scene, "setGridMap", {m});
    Value white = tileset("white.bmp", 8, 8, {kWhite}, 8);
    ObjModule* sprites = use("Sprite");
    Value hero = call(sprites, "new", {make_int(100), make_int(60), white});  // pivot (4, 4)
    method(scene, "addSprite", {hero});
    method(scene, "setCamera", {make_float(20.9), make_float(8.5)});
    method(scene, "update");
    SDL_SetRenderDrawColor(display_state().renderer, 0, 0, 0, 255);
    SDL_RenderClear(display_state().renderer);
    EXPECT_TRUE(is_nil(call(draw_, "scene", {scene})));
    // The map at offset (4 - 20, -8): view x 0 shows map pixel 16.
    EXPECT_EQ(row(100, {0, 15, 16, 159}), (std::vector<uint32_t>{kGreen, kGreen, kBlue, kGreen}));
    // The hero at (100 - 20 - 4, 60 - 8 - 4).
    EXPECT_EQ(row(48, {75, 76, 83, 84}), (std::vector<uint32_t>{kBlue, kWhite, kWhite, kRed}));
    EXPECT_EQ(at(80, 47), kRed);
    EXPECT_EQ(at(80, 55), kWhite);
    EXPECT_EQ(at(80, 56), kRed);
}

TEST_F(MapDrawTest, SpritesBeyondTheCullMarginAreSkippedAndNotAnimated) {
    Value scene = call(use("Scene"), "new");
    Value white = tileset("white.bmp", 8, 8, {kWhite}, 8);
    ObjModule* sprites = use("Sprite");
    method(scene, "setCamera", {make_int(20), make_int(8)});
    method(scene, "update");  // cull rectangle (20, 8) to (180, 136)
    struct Case {
        int x, y;    // pivot (4, 4): the frame's left is x - 4, its top y - 4
        bool drawn;
    };
    const Case cases[] = {
        {30, 60, true},                     // in view
        {6, 60, true},   {-4, 60, false},   // right edge 10 and 20 pixels left of cullLeft
        {0, 60, true},   {-1, 60, false},   // right edge exactly 16 pixels left, and 17
        {194, 60, true}, {204, 60, false},  // left edge 10 and 20 pixels right of cullRight
        {100, 150, true}, {100, 164, false},
        {100, -6, true}, {100, -16, false},
    };
    std::vector<Value> made;
    for (const Case& c : cases) {
        Value sp = call(sprites, "new", {make_int(c.x), make_int(c.y), white});
        method(sp, "addImage", {white});
        method(scene, "addSprite", {sp});
        made.push_back(sp);
    }
    EXPECT_TRUE(is_nil(call(draw_, "scene", {scene})));
    for (size_t k = 0; k < made.size(); ++k)
        EXPECT_EQ(sprite_of(made[k])->frame, cases[k].drawn ? 1 : 0) << cases[k].x << ", " << cases[k].y;
    // A sprite in view is drawn where the camera puts it.
    EXPECT_EQ(at(30 - 20 - 4, 60 - 8 - 4), kWhite);
    EXPECT_EQ(at(30 - 20 - 5, 60 - 8 - 4), kBlack);
}

TEST_F(MapDrawTest, SceneDrawingMisuseAndMapsThatCannotBeDrawn) {
    Value scene = call(use("Scene"), "new");
    Value bare = call(grid_, "new", {make_int(4), make_int(4)});
    method(scene, "setGridMap", {bare});
    const std::pair<Value, const char*> cases[] = {
        {call(draw_, "scene", {}), "ERR_INVALID_ARG_NUMBER: draw.scene expects 1 argument: (scene)"},
        {call(draw_, "scene", {scene, scene}), "ERR_INVALID_ARG_NUMBER: draw.scene expects 1 argument: (scene)"},
        {call(draw_, "scene", {bare}), "ERR_TYPE_MISMATCH: Argument must be a Scene."},
        {call(draw_, "scene", {scene}), "ERR_INVALID_VALUE: Scene's GridMap has no tileset assigned."},
    };
    for (const auto& [result, text] : cases) EXPECT_EQ(raised(result), text);
    // Without a tile size, or with a tileset narrower than a tile, the map is
    // skipped and the sprites are still drawn.
    Value white = tileset("white.bmp", 8, 8, {kWhite}, 8);
    method(bare, "tileset", {tileset_});
    method(scene, "addSprite", {call(use("Sprite"), "new", {make_int(10), make_int(10), white})});
    method(scene, "update");
    for (int tile : {0, 128}) {
        if (tile) method(bare, "tSize", {make_int(tile), make_int(16)});
        SDL_SetRenderDrawColor(display_state().renderer, 0, 0, 0, 255);
        SDL_RenderClear(display_state().renderer);
        EXPECT_TRUE(is_nil(call(draw_, "scene", {scene}))) << tile;
        EXPECT_EQ(at(40, 40), kBlack) << tile;
        EXPECT_EQ(at(8, 8), kWhite) << tile;
    }
}

}  // namespace
