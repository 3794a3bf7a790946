// The GridMap object and module: members, misuse texts, clone, lists held by
// reference, and GMAP files written by data/make_gmaps.py.
#include "../media/media_test.h"

#include "core/memory.h"
#include "game/grid_map.h"

#include <sys/stat.h>
#include <filesystem>

namespace {

// Drives the GridMap module and its objects as a program would: arguments go in as Values through
// call() and method(), and raised() turns an error result into its whole text for an exact
// comparison. Where a member can't show a detail, such as a version counter or a copied list, the
// tests read the fields through grid_map_data().
class GridMapTest : public MediaTest {
protected:
    // The base set-up comes first, and the module is fetched anew because gtest builds a fresh
    // fixture for each test.
    void SetUp() override {
        MediaTest::SetUp();
        grid_ = use("GridMap");
    }
    // The result isn't checked here, so a refused size comes back as an error that the caller can
    // hand to raised().
    Value make(int w, int h) { return call(grid_, "new", {make_int(w), make_int(h)}); }
    Value load(const char* name) {
        // The data file is copied to where bare names are looked up: the error for a missing file
        // names path(...) too. Overwriting lets a name be loaded again.
        std::filesystem::copy_file(std::string(KIVO_GAME_DATA) + "/" + name, path(name),
                                   std::filesystem::copy_options::overwrite_existing);
        return call(grid_, "load", {str(name)});
    }
    static Value I(int v) { return make_int(v); }
    ObjModule* grid_ = nullptr;
};

TEST_F(GridMapTest, NewMakesZeroCellsAndRefusesBadSizes) {
    Value m = make(3, 2);
    ASSERT_TRUE(is_grid_map(m));
    EXPECT_TRUE(is_int_value(method(m, "width"), 3));
    EXPECT_TRUE(is_int_value(method(m, "height"), 2));
    // Counting zeros gives 3 * 2 = 6, so every cell starts at 0.
    EXPECT_EQ(method(m, "count", {I(0)}), make_int(6));
    // A new map has no tile size yet: both entries read 0 until a program sets them.
    Value size = method(m, "tSize");
    ASSERT_TRUE(is_list(size));
    EXPECT_EQ(as<ObjList>(size)->items[0], make_int(0));
    EXPECT_EQ(as<ObjList>(size)->items[1], make_int(0));

    // Cut to 16 bits, 65536 would become 0 and 70000 would become 4464, a size that looks valid;
    // the texts must therefore quote the full numbers.
    const std::pair<std::pair<int, int>, const char*> refused[] = {
        {{0, 5}, "ERR_INVALID_VALUE: Grid dimensions must be positive (got 0 x 5)."},
        {{-3, 5}, "ERR_INVALID_VALUE: Grid dimensions must be positive (got -3 x 5)."},
        // Never truncated into a 16-bit field.
        {{65536, 1}, "ERR_INVALID_VALUE: Grid dimensions too large: 65536 x 1."},
        {{1, 70000}, "ERR_INVALID_VALUE: Grid dimensions too large: 1 x 70000."},
    };
    for (const auto& [wh, text] : refused) EXPECT_EQ(raised(make(wh.first, wh.second)), text);
    EXPECT_EQ(raised(call(grid_, "new", {I(1)})),
              "ERR_INVALID_ARG_NUMBER: Function 'GridMap.new' expects 2 parameters (width:int, height:int).");
    // A whole float such as 2.0 is still refused, since the type is checked and not the value.
    EXPECT_EQ(raised(call(grid_, "new", {I(1), make_float(2.0)})),
              "ERR_TYPE_MISMATCH: Arguments for 'GridMap.new' must be integers (width, height).");
    // The limit is inclusive: 65535 is the largest number that fits in 16 bits.
    EXPECT_TRUE(is_grid_map(make(65535, 1)));
}

TEST_F(GridMapTest, ALargeMapPastTheHeapLimitIsRefusedNotFatal) {
    // The heap limit is global state, so it is saved here and put back at the end. The check
    // between is an EXPECT, which lets a failure still reach the restoring line.
    const uint64_t saved = heap_limit();
    set_heap_limit(64u << 20);
    // 65535 * 65535 is 4294836225 cells, nearly 4 GiB, against a limit of 64 MiB. Each dimension
    // is allowed by itself, so only the allocation can refuse this map.
    EXPECT_EQ(raised(make(65535, 65535)), "ERR_OUT_OF_MEMORY: Failed to allocate GridMap.");
    set_heap_limit(saved);
}

TEST_F(GridMapTest, SetGetClearAndTheirMisuse) {
    Value m = make(5, 5);
    EXPECT_TRUE(is_nil(method(m, "set", {I(2), I(3), I(200)})));
    EXPECT_EQ(method(m, "get", {I(2), I(3)}), I(200));
    // get accepts floats and drops the fraction: 2.7 becomes 2 and 3.2 becomes 3, the cell set
    // above. set refuses floats, as checked below.
    EXPECT_EQ(method(m, "get", {make_float(2.7), make_float(3.2)}), I(200));
    // One successful set has brought the version to 2; the reads did not change it.
    EXPECT_EQ(grid_map_data(m)->contentVersion, 2);
    // The value is checked before the coordinates.
    EXPECT_EQ(raised(method(m, "set", {I(9), I(9), I(256)})), "ERR_INVALID_VALUE: Tile value must be between 0 and 255 (got 256).");
    EXPECT_EQ(raised(method(m, "set", {I(5), I(0), I(1)})),
              "ERR_INDEX_OUT_OF_RANGE: Cell coordinates (5,0) out of range for grid size 5x5.");
    EXPECT_EQ(raised(method(m, "set", {I(1), I(1)})), "ERR_INVALID_ARG_NUMBER: Method 'set' expects 3 arguments (x, y, value).");
    EXPECT_EQ(raised(method(m, "set", {I(1), make_float(1), I(1)})),
              "ERR_TYPE_MISMATCH: Arguments for 'set' must be (integer, integer, byte).");
    EXPECT_EQ(raised(method(m, "get", {I(1)})), "ERR_INVALID_ARG_NUMBER: Method 'get' expects 2 arguments (x, y).");
    EXPECT_EQ(raised(method(m, "get", {str("a"), I(1)})), "ERR_TYPE_MISMATCH: Arguments for 'get' must be numbers (x, y).");
    // 3e9 is above the largest 32-bit int, 2147483647, so it can't be turned into a cell number.
    // The text for this case quotes no coordinates.
    EXPECT_EQ(raised(method(m, "get", {make_float(3e9), I(1)})),
              "ERR_INDEX_OUT_OF_RANGE: Cell coordinates out of range for grid size 5x5.");
    // NaN compares false with any bound, so a plain range test on it would not catch it; it must
    // end in the same error as a number that is too large.
    EXPECT_EQ(raised(method(m, "get", {make_float(NAN), I(1)})),
              "ERR_INDEX_OUT_OF_RANGE: Cell coordinates out of range for grid size 5x5.");

    EXPECT_TRUE(is_nil(method(m, "clear", {I(7)})));
    EXPECT_EQ(method(m, "count", {I(7)}), I(25));
    // clear counts as one change however many cells it fills, and the refused calls to set above
    // added nothing: 2 becomes 3.
    EXPECT_EQ(grid_map_data(m)->contentVersion, 3);
    EXPECT_EQ(raised(method(m, "clear", {I(-1)})), "ERR_INVALID_VALUE: Tile value must be between 0 and 255 (got -1).");
    EXPECT_EQ(raised(method(m, "clear", {})), "ERR_INVALID_ARG_NUMBER: Method 'clear' expects 1 parameter (value:integer 0..255).");
    EXPECT_EQ(raised(method(m, "clear", {str("x")})), "ERR_TYPE_MISMATCH: Argument for 'clear' must be an integer (0..255).");
}

TEST_F(GridMapTest, GetWrapsOnlyAlongWrappedAxes) {
    Value m = make(4, 3);
    // One marked cell on the right edge of row 0 and one in the bottom row, each to be reached
    // later from outside the map.
    method(m, "set", {I(3), I(0), I(9)});
    method(m, "set", {I(0), I(2), I(5)});
    EXPECT_EQ(raised(method(m, "get", {I(-1), I(0)})),
              "ERR_INDEX_OUT_OF_RANGE: Cell coordinates (-1,0) out of range for grid size 4x3.");
    EXPECT_TRUE(is_true(method(m, "wrapX", {TRUE_VAL})));
    EXPECT_EQ(method(m, "get", {I(-1), I(0)}), I(9));
    // More than one width outside still wraps: -5 + 2 * 4 = 3. The C++ remainder of -5 by 4 is -1,
    // so a bare % would not do.
    EXPECT_EQ(method(m, "get", {I(-5), I(0)}), I(9));
    EXPECT_EQ(method(m, "get", {I(7), I(0)}), I(9));
    // wrapX leaves the y axis strict, so row -1 is still an error.
    EXPECT_EQ(raised(method(m, "get", {I(0), I(-1)})),
              "ERR_INDEX_OUT_OF_RANGE: Cell coordinates (0,-1) out of range for grid size 4x3.");
    // An integer is taken as a flag, with nonzero meaning true; a float is refused, as the
    // accessor test shows.
    method(m, "wrapY", {I(2)});
    // Both axes wrap in one call: x 4 becomes 0 and y -1 becomes 2, the cell that holds 5.
    EXPECT_EQ(method(m, "get", {I(4), I(-1)}), I(5));
    // set never wraps.
    EXPECT_FALSE(raised(method(m, "set", {I(-1), I(0), I(1)})).empty());
}

TEST_F(GridMapTest, SearchesCompareTheLowByte) {
    Value m = make(3, 2);
    method(m, "set", {I(2), I(0), I(1)});
    method(m, "set", {I(0), I(1), I(1)});
    // 257 is 0x101 and its low byte is 1, so it matches the two cells holding 1. Searches do not
    // refuse values above 255 as set does.
    EXPECT_EQ(method(m, "count", {I(257)}), I(2));
    EXPECT_TRUE(is_true(method(m, "has", {I(257)})));
    EXPECT_TRUE(is_false(method(m, "has", {I(3)})));
    Value found = method(m, "find", {I(257)});
    ASSERT_TRUE(is_list(found));
    ObjList* list = as<ObjList>(found);
    ASSERT_EQ(list->count, 4);
    // The result is a flat list of x, y pairs in row order: (2,0), then (0,1).
    const int expected[] = {2, 0, 0, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list->items[i], I(expected[i]));
    // No match gives an empty list, not nil, so a caller can loop over the result without a test.
    EXPECT_EQ(as<ObjList>(method(m, "find", {I(9)}))->count, 0);
    // The first name is the member to call, the second the one its error texts use; they differ
    // for find and has.
    const std::pair<const char*, const char*> names[] = {{"count", "count"}, {"find", "findAll"}, {"has", "contains"}};
    for (const auto& [member, old] : names) {
        EXPECT_EQ(raised(method(m, member, {})), std::string("ERR_INVALID_ARG_NUMBER: Method '") + old + "' expects 1 argument (value).");
        EXPECT_EQ(raised(method(m, member, {make_float(1)})),
                  std::string("ERR_TYPE_MISMATCH: Argument for '") + old + "' must be an integer (0..255).");
    }
}

TEST_F(GridMapTest, AccessorsReadWriteAndRefuse) {
    Value m = make(2, 2);
    // Most setters answer true. The integer is stored as a float, so 12 reads back as 12.0.
    EXPECT_TRUE(is_true(method(m, "x", {I(12)})));
    EXPECT_TRUE(is_float_value(method(m, "x"), 12.0));
    EXPECT_TRUE(is_true(method(m, "y", {make_float(-2.5)})));
    EXPECT_TRUE(is_float_value(method(m, "y"), -2.5));
    // Elasticity is clamped to 0..1 without an error: 1.5 is stored as 1 and -1 as 0.
    method(m, "elasticity", {make_float(1.5)});
    EXPECT_TRUE(is_float_value(method(m, "elasticity"), 1.0));
    method(m, "elasticity", {I(-1)});
    EXPECT_TRUE(is_float_value(method(m, "elasticity"), 0.0));
    method(m, "bouncy", {TRUE_VAL});
    EXPECT_TRUE(is_true(method(m, "bouncy")));
    EXPECT_TRUE(is_int_value(method(m, "tEmpty"), 255));
    // Only the low byte is kept: 258 - 256 = 2. This setter does not raise for a number outside
    // 0..255.
    EXPECT_TRUE(is_true(method(m, "tEmpty", {I(258)})));
    EXPECT_TRUE(is_int_value(method(m, "tEmpty"), 2));
    // Unlike the setters above, tSize answers nil when it sets.
    EXPECT_TRUE(is_nil(method(m, "tSize", {I(16), I(8)})));
    EXPECT_EQ(as<ObjList>(method(m, "tSize"))->items[1], I(8));
    EXPECT_TRUE(is_nil(method(m, "tileset")));
    EXPECT_TRUE(is_nil(method(m, "solids")));

    // All these calls run while the table is built, before the first comparison. Some texts name
    // the member differently from the call, such as 'emptyTile' for tEmpty and 'getWidth' for
    // width.
    const std::pair<Value, const char*> cases[] = {
        {method(m, "x", {str("a")}), "ERR_INVALID_VALUE: In 'x', argument must be a number."},
        {method(m, "y", {I(1), I(2)}), "ERR_INVALID_ARG_NUMBER: In 'y', invalid number of arguments."},
        {method(m, "wrapX", {make_float(1)}), "ERR_TYPE_MISMATCH: In 'wrapX', argument must be a boolean."},
        {method(m, "wrapY", {I(1), I(1)}), "ERR_INVALID_ARG_NUMBER: In 'wrapY', invalid number of arguments."},
        {method(m, "bouncy", {str("yes")}), "ERR_TYPE_MISMATCH: In 'bouncy', argument must be a boolean."},
        {method(m, "elasticity", {NIL_VAL}), "ERR_TYPE_MISMATCH: In 'elasticity', argument must be a number."},
        {method(m, "tileset", {I(3)}), "ERR_TYPE_MISMATCH: In 'tileset', argument must be a Bitmap or nil."},
        {method(m, "solids", {I(3)}), "ERR_TYPE_MISMATCH: In 'solids', argument must be a list or nil."},
        {method(m, "platforms", {I(1), I(2)}), "ERR_INVALID_ARG_NUMBER: In 'platforms', invalid number of arguments."},
        {method(m, "tEmpty", {str("a")}), "ERR_TYPE_MISMATCH: In 'emptyTile', argument must be an integer (0..255)."},
        {method(m, "tEmpty", {I(1), I(2)}), "ERR_INVALID_ARG_NUMBER: In 'emptyTile', invalid number of arguments."},
        {method(m, "tSize", {I(1)}), "ERR_INVALID_ARG_NUMBER: Method 'tSize' expects 0 or 2 arguments."},
        {method(m, "tSize", {I(1), str("a")}), "ERR_TYPE_MISMATCH: Arguments for 'tSize' must be integers (width, height)."},
        {method(m, "tSize", {I(0), I(256)}), "ERR_INVALID_VALUE: Tile size must be between 1 and 255 (got 0 x 256)."},
        {method(m, "width", {I(1)}), "ERR_INVALID_ARG_NUMBER: Method 'getWidth' expects no arguments."},
        {method(m, "height", {I(1)}), "ERR_INVALID_ARG_NUMBER: Method 'getHeight' expects no arguments."},
    };
    for (const auto& [result, text] : cases) EXPECT_EQ(raised(result), text);
}

TEST_F(GridMapTest, ListsAreHeldByReferenceAndCloneCopiesThem) {
    Value m = make(4, 2);
    ObjList* solids = new_list();
    Value list = keep(make_obj(solids));
    list_append(solids, I(3));
    EXPECT_TRUE(is_true(method(m, "solids", {list})));
    method(m, "set", {I(1), I(1), I(9)});
    method(m, "tSize", {I(8), I(8)});
    method(m, "wrapX", {TRUE_VAL});
    method(m, "x", {I(40)});
    // The two extra arguments are ignored and raise nothing.
    Value copy = method(m, "clone", {I(1), I(2)});
    ASSERT_TRUE(is_grid_map(copy));
    // A later change of the program's list changes the map, not the clone.
    list_append(solids, I(9));
    // The getter hands back the very list that was given, so the value appended after the clone is
    // seen through the map.
    EXPECT_EQ(method(m, "solids"), list);
    EXPECT_EQ(grid_map_data(m)->solids->count, 2);
    GridMapData* c = grid_map_data(copy);
    ASSERT_NE(c->solids, nullptr);
    EXPECT_NE(c->solids, solids);
    // The clone has its own list with the one entry present when it was made; the later 9 is
    // missing.
    EXPECT_EQ(c->solids->count, 1);
    EXPECT_EQ(c->platforms, nullptr);
    EXPECT_EQ(method(copy, "get", {I(1), I(1)}), I(9));
    // The wrap flag was copied too: on a width of 4, x -3 becomes 1.
    EXPECT_EQ(method(copy, "get", {I(-3), I(1)}), I(9));
    EXPECT_TRUE(is_float_value(method(copy, "x"), 40.0));
    EXPECT_EQ(c->tileWidth, 8);
    // The clone's version starts afresh at 1, although the set above had raised the one of its
    // source.
    EXPECT_EQ(c->contentVersion, 1);
    EXPECT_EQ(c->texture, nullptr);
    // The copy's cells are its own.
    method(copy, "set", {I(0), I(0), I(4)});
    EXPECT_EQ(method(m, "get", {I(0), I(0)}), I(0));
}

TEST_F(GridMapTest, LoadReadsTheCellsOfAScriptWrittenFile) {
    Value m = load("pattern.gmap");
    ASSERT_TRUE(is_grid_map(m)) << raised(m);
    GridMapData* g = grid_map_data(m);
    // The five header values all differ, so a field read from the wrong place shows up.
    EXPECT_EQ(g->width, 5);
    EXPECT_EQ(g->height, 3);
    EXPECT_EQ(g->tileWidth, 16);
    EXPECT_EQ(g->tileHeight, 8);
    EXPECT_EQ(g->emptyTile, 255);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(method(m, "get", {I(c), I(r)}), I((7 * c + 3 * r) % 256)) << c << "," << r;
}

TEST_F(GridMapTest, LoadRefusesBrokenFilesBeforeAllocating) {
    // Each file breaks one thing. For huge_claim the numbers fit together: 15 bytes less a header
    // of 12 leave the 3 read, and 65535 * 65535 cells are the 4294836225 expected.
    const std::pair<const char*, const char*> cases[] = {
        {"short_cells.gmap", "ERR_INVALID_FORMAT: GMAP data truncated (read 0, expected 4)."},
        // A header claiming 4 GiB of cells in a 15-byte file costs no allocation.
        {"huge_claim.gmap", "ERR_INVALID_FORMAT: GMAP data truncated (read 3, expected 4294836225)."},
        {"bad_signature.gmap", "ERR_INVALID_FORMAT: Invalid GMAP file: bad signature."},
        {"version2.gmap", "ERR_INVALID_FORMAT: Unsupported GMAP version 2."},
        {"zero_size.gmap", "ERR_INVALID_VALUE: Invalid GMAP: zero dimensions (0 x 4)."},
        {"header_short.gmap", "ERR_INVALID_FORMAT: Invalid GMAP file: header too short."},
    };
    for (const auto& [name, text] : cases) {
        // Taken before the load, so the check below covers what a refused file leaves allocated:
        // under 4096 bytes, enough for strings and the error but not for a large cell block.
        const uint64_t before = vm.bytes_allocated;
        EXPECT_EQ(raised(load(name)), text) << name;
        EXPECT_LT(vm.bytes_allocated - before, 4096u) << name;
    }
    EXPECT_EQ(raised(call(grid_, "load", {str("missing.gmap")})), "ERR_FILE_NOT_FOUND: Cannot open file '" + path("missing.gmap") + "'.");
    // A FIFO would block the program: refused as a file that cannot be opened.
    ASSERT_EQ(mkfifo(path("pipe.gmap").c_str(), 0600), 0);
    EXPECT_EQ(raised(call(grid_, "load", {str("pipe.gmap")})), "ERR_FILE_NOT_FOUND: Cannot open file '" + path("pipe.gmap") + "'.");
    EXPECT_EQ(raised(call(grid_, "load", {I(1)})), "ERR_TYPE_MISMATCH: Argument for 'GridMap.load' must be a string (filename).");
    EXPECT_EQ(raised(call(grid_, "load", {})),
              "ERR_INVALID_ARG_NUMBER: Function 'GridMap.load' expects 1 parameter (filename:string).");
}

}  // namespace
