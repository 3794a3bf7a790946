// Grid map queries on small hand-checked maps: routes and their tie-breaking,
// distance maps and their saturation, neighbours, sight lines, downhill
// steps, GridMap.hits moving sprites, and the misuse texts.
#include "query_fixture.h"

#include "game/sprite_collision.h"
#include "media/display.h"

namespace {

using Ints = std::vector<int>;
// What ints() is expected to give for a nil result. It differs from an empty list, Ints{}, which
// hits returns when nothing was touched, and -1 is never a coordinate in a route.
const Ints kNil = {-1};

// Helpers for queries on maps drawn as rows of text: a digit is its own cell value, '.' is 0 and
// '#' is 1. The tests therefore make walls by listing 1 among the solids.
class GridQueryTest : public QueryTest {
protected:
    Value path(Value m, int sx, int sy, int gx, int gy) { return method(m, "path", {I(sx), I(sy), I(gx), I(gy)}); }
    // The cells of a map, row by row.
    static Ints cells(Value m) {
        // The cells are copied out row by row, so a whole map can be compared with a literal in
        // one check: cell (x, y) is entry y * width + x.
        const GridMapData* g = grid_map_data(m);
        return Ints(g->cells, g->cells + g->cellCount);
    }
};

TEST_F(GridQueryTest, PathTakesTheFewestStepsAndTheFillOrderBreaksTies) {
    Value open = grid({"...", "...", "..."});
    EXPECT_EQ(ints(path(open, 0, 0, 2, 2)), (Ints{0, 0, 1, 0, 2, 0, 2, 1, 2, 2}));  // right before down
    EXPECT_EQ(ints(path(open, 2, 2, 0, 0)), (Ints{2, 2, 1, 2, 0, 2, 0, 1, 0, 0}));  // left before up
    // A route includes both its ends, so start and goal on one cell give that cell once, not an
    // empty list.
    EXPECT_EQ(ints(path(open, 1, 1, 1, 1)), (Ints{1, 1}));

    // The wall fills column 1 in rows 0 and 1, so the only way round is through (1,2): six steps,
    // seven cells, fourteen numbers.
    Value walled = grid({".#.", ".#.", "..."});
    method(walled, "solids", {list({I(1)})});
    EXPECT_EQ(ints(path(walled, 0, 0, 2, 0)), (Ints{0, 0, 0, 1, 0, 2, 1, 2, 2, 2, 2, 1, 2, 0}));
    EXPECT_EQ(ints(path(walled, 0, 0, 1, 0)), kNil);  // the goal is solid
    EXPECT_EQ(ints(path(walled, 1, 1, 0, 0)), kNil);  // so is the start

    // Both neighbours of (0,0) are solid. Start and goal are free, so here the search itself has
    // to run dry and answer nil.
    Value shut = grid({".#.", "##.", "..."});
    method(shut, "solids", {list({I(1)})});
    EXPECT_EQ(ints(path(shut, 0, 0, 2, 2)), kNil);

    Value ring = grid({"....."});
    method(ring, "wrapX", {TRUE_VAL});
    // Over the edge, cell 4 is one step from cell 0; without wrapping the route would list all
    // five cells.
    EXPECT_EQ(ints(path(ring, 0, 0, 4, 0)), (Ints{0, 0, 4, 0}));
    // The map's wrapY alone wraps the columns too.
    method(ring, "wrapX", {FALSE_VAL});
    // wrapX was switched off first, so this flag alone must account for the short route.
    method(ring, "wrapY", {TRUE_VAL});
    EXPECT_EQ(ints(path(ring, 0, 0, 4, 0)), (Ints{0, 0, 4, 0}));

    EXPECT_EQ(ints(path(grid({"."}), 0, 0, 0, 0)), (Ints{0, 0}));
}

TEST_F(GridQueryTest, DistanceMapsCountStepsAndSaturate) {
    Value m = grid({"9..#", "....", ".#.."});
    method(m, "solids", {list({I(1)})});
    Value d = method(m, "dMap", {I(9)});
    ASSERT_TRUE(is_grid_map(d));
    // Distances grow by one per step from the 9 at (0,0). The two solid cells stay at 255, and
    // (2,2) reads 4 because the way leads round the wall at (1,2).
    EXPECT_EQ(cells(d), (Ints{0, 1, 2, 255, 1, 2, 3, 4, 2, 255, 4, 5}));
    // The result is a map of its own: tile size and position are 0, and the solids list of the
    // source is not carried over.
    const GridMapData* g = grid_map_data(d);
    EXPECT_EQ(g->tileWidth, 0);
    EXPECT_EQ(g->x, 0.0f);
    EXPECT_EQ(g->solids, nullptr);

    // Passables given: only 0 is, so the 9 is never reached.
    EXPECT_EQ(cells(method(m, "dMap", {list({I(1)}), I(0)})), (Ints{255, 2, 1, 0, 2, 1, 2, 1, 1, 0, 1, 2}));
    // Targets need not be passable; no target at all gives 255 everywhere.
    EXPECT_EQ(cells(method(m, "dMap", {I(7)})), Ints(12, 255));
    // Neither 300 nor its low byte, 44, occurs in the map, so all 12 cells stay at 255.
    EXPECT_EQ(cells(method(m, "dMap", {I(300)})), Ints(12, 255));

    // Wrap: by the third argument (a boolean or an integer), else by the map's flags.
    Value row = grid({"3...."});
    // With wrapping, the last cell is one step from the target and the one before it two, so the
    // row rises and falls.
    EXPECT_EQ(cells(method(row, "dMap", {I(3), I(0), TRUE_VAL})), (Ints{0, 1, 2, 2, 1}));
    EXPECT_EQ(cells(method(row, "dMap", {I(3), I(0), I(1)})), (Ints{0, 1, 2, 2, 1}));
    // A string is neither a boolean nor an integer, so the map's flags decide. Both are off here
    // and the row counts straight up to 4.
    EXPECT_EQ(cells(method(row, "dMap", {I(3), I(0), str("yes")})), (Ints{0, 1, 2, 3, 4}));
    method(row, "wrapY", {TRUE_VAL});
    EXPECT_EQ(cells(method(row, "dMap", {I(3)})), (Ints{0, 1, 2, 2, 1}));
    // Giving passables without a third argument still leaves the wrapping to the map's flags.
    EXPECT_EQ(cells(method(row, "dMap", {I(3), I(0)})), (Ints{0, 1, 2, 2, 1}));

    // A corridor of 300 cells: the far end reads 254.
    Value corridor = grid({"3" + std::string(299, '.')});
    // 299 steps do not fit in a byte whose value 255 already means unreached, so counting stops at
    // 254. A cell reading 254 may be that far away or farther.
    const Ints far = cells(method(corridor, "dMap", {I(3)}));
    EXPECT_EQ(far[253], 253);
    EXPECT_EQ(far[254], 254);
    EXPECT_EQ(far[299], 254);
}

TEST_F(GridQueryTest, NearestWalksToTheClosestTargetOrGivesNil) {
    Value m = grid({"3...3"});
    // Cells 0 and 4 are both two steps away; the tie goes to the right.
    EXPECT_EQ(ints(method(m, "nearest", {I(3), I(2), I(0)})), (Ints{2, 0, 3, 0, 4, 0}));  // right first
    EXPECT_EQ(ints(method(m, "nearest", {I(3), I(1), I(0)})), (Ints{1, 0, 0, 0}));
    EXPECT_EQ(ints(method(m, "nearest", {I(3), I(4), I(0)})), (Ints{4, 0}));  // on a target
    // Only 3 is passable here, so neither the start nor its neighbours, all 0, can be walked on.
    EXPECT_EQ(ints(method(m, "nearest", {I(3), I(2), I(0), list({I(3)})})), kNil);  // nothing passable
    // No cell holds 8, so there is no target and the answer is nil, not an error.
    EXPECT_EQ(ints(method(m, "nearest", {I(8), I(2), I(0)})), kNil);

    Value walled = grid({"3#.", "##."});
    method(walled, "solids", {list({I(1)})});
    // The start at (2,1) can reach only (2,0), while the target at (0,0) is shut in by the solid
    // cells beside and below it.
    EXPECT_EQ(ints(method(walled, "nearest", {I(3), I(2), I(1)})), kNil);
    // Wrapping joins the right column to the target.
    EXPECT_EQ(ints(method(walled, "nearest", {I(3), I(2), I(1), I(0), TRUE_VAL})), (Ints{2, 1, 2, 0, 0, 0}));

    // Farther than the saturated distance there is no route, never one that stops short.
    Value corridor = grid({"3" + std::string(299, '.')});
    // This cell reads 254 in a distance map, as does cell 255, but both are truly farther away.
    // Trusting that number would give a route that ends before the target.
    EXPECT_EQ(ints(method(corridor, "nearest", {I(3), I(299), I(0)})), kNil);
    EXPECT_EQ(ints(method(corridor, "nearest", {I(3), I(255), I(0)})), kNil);
    // Cell 254 is the farthest start that works: 254 steps make 255 cells, hence 510 numbers, with
    // x running from 254 down to 0.
    const Ints edge = ints(method(corridor, "nearest", {I(3), I(254), I(0)}));
    ASSERT_EQ(edge.size(), 2u * 255);
    EXPECT_EQ(edge[0], 254);
    EXPECT_EQ(edge[edge.size() - 2], 0);
}

TEST_F(GridQueryTest, AroundListsNeighboursInItsOrder) {
    Value m = grid({"123", "456", "789"});
    // Cell values are returned, not coordinates, in the order up, down, left, right.
    EXPECT_EQ(ints(method(m, "around", {I(1), I(1)})), (Ints{2, 8, 4, 6}));
    // The diagonals follow the four straight neighbours: up-left, up-right, down-left, down-right.
    EXPECT_EQ(ints(method(m, "around", {I(1), I(1), TRUE_VAL})), (Ints{2, 8, 4, 6, 1, 3, 7, 9}));
    EXPECT_EQ(ints(method(m, "around", {I(0), I(0)})), (Ints{4, 2}));  // down, right
    // The third argument may be the integer 0 for false. With wrapping, up from (0,0) is 7 in the
    // bottom row and left is 3 in the last column.
    EXPECT_EQ(ints(method(m, "around", {I(0), I(0), I(0), TRUE_VAL})), (Ints{7, 4, 3, 2}));
    // The wrapped diagonals of (0,0) are (2,2), (1,2), (2,1) and (1,1), which hold 9, 8, 6 and 5.
    EXPECT_EQ(ints(method(m, "around", {I(0), I(0), I(1), I(1)})), (Ints{7, 4, 3, 2, 9, 8, 6, 5}));
    // Neighbours outside the map are left out, not filled in, so the list gets shorter and a
    // position in it does not tell the direction.
    EXPECT_EQ(ints(method(m, "around", {I(2), I(2), TRUE_VAL})), (Ints{6, 8, 5}));
    // The map's own wrap flags are not used.
    method(m, "wrapX", {TRUE_VAL});
    EXPECT_EQ(ints(method(m, "around", {I(0), I(0)})), (Ints{4, 2}));
    // On a single wrapped cell each of the eight neighbours is the cell itself, and repeats are
    // kept.
    EXPECT_EQ(ints(method(grid({"5"}), "around", {I(0), I(0), TRUE_VAL, TRUE_VAL})), Ints(8, 5));
}

TEST_F(GridQueryTest, SeeFollowsTheLineAndIgnoresItsEnds) {
    Value m = grid({"..1..", "1...1", "....."});
    auto see = [&](int x1, int y1, int x2, int y2, Value blocking) {
        Value r = method(m, "see", {I(x1), I(y1), I(x2), I(y2), blocking});
        // Anything but a boolean becomes -1, so a raised error can't pass for a blocked line.
        return is_bool(r) ? (is_true(r) ? 1 : 0) : -1;
    };
    EXPECT_EQ(see(0, 0, 4, 0, I(1)), 0);
    // No cell holds 2, so the 1 at (2,0) does not block: only the values given count, not the
    // map's solids.
    EXPECT_EQ(see(0, 0, 4, 0, I(2)), 1);
    EXPECT_EQ(see(0, 1, 4, 1, I(1)), 1);  // blocking values at both ends only
    EXPECT_EQ(see(1, 0, 4, 1, list({I(1)})), 0);  // through (2,0)
    EXPECT_EQ(see(0, 1, 2, 0, list({I(1)})), 1);  // by (1,0) to the blocking end
    EXPECT_EQ(see(0, 2, 4, 2, list({I(1)})), 1);
    EXPECT_EQ(see(0, 2, 4, 0, list({I(1)})), 1);  // (2,1) is free on the way up
    EXPECT_EQ(see(4, 2, 0, 0, list({I(1)})), 1);
    EXPECT_EQ(see(1, 0, 3, 0, I(1)), 0);
    // The line is one cell, which is both its ends, so even a blocking value there leaves it
    // clear.
    EXPECT_EQ(see(2, 0, 2, 0, I(1)), 1);
    const Value one = I(1);
    // The blocking values may also come in an array, which must work like the integer and the list
    // above.
    ObjArray* blocking = new_array(1, &one);
    blocking->elements[0] = I(1);
    EXPECT_EQ(see(0, 0, 4, 0, keep(make_obj(blocking))), 0);
}

TEST_F(GridQueryTest, DirPointsDownhill) {
    Value d = method(grid({"3...", "....", "....", "...."}), "dMap", {I(3)});
    // d is captured by reference, so after d is reassigned below the same lambda asks the new map.
    // A nil third argument means that the call is made with two arguments only.
    auto dir = [&](int x, int y, Value eight = NIL_VAL) {
        Value r = is_nil(eight) ? method(d, "dir", {I(x), I(y)}) : method(d, "dir", {I(x), I(y), eight});
        return is_int(r) ? as_int(r) : -1;
    };
    EXPECT_EQ(dir(2, 1), 1);  // distance 3, up and left at 2: up comes first
    EXPECT_EQ(dir(0, 3), 1);
    // Along the top row the lower distance lies to the left, which is 3.
    EXPECT_EQ(dir(3, 0), 3);
    // With eight directions the target itself, at distance 0, is up-left of (1,1) and beats the
    // straight neighbours at distance 1: the answer is 5.
    EXPECT_EQ(dir(1, 1, TRUE_VAL), 5);
    // The integer 0 counts as false, so only straight steps remain; up and left tie and up wins.
    EXPECT_EQ(dir(1, 1, I(0)), 1);
    EXPECT_EQ(dir(0, 0), 0);  // holds 0
    Value walls = grid({"3.#", "..#", "###"});
    method(walls, "solids", {list({I(1)})});
    d = method(walls, "dMap", {I(3)});
    EXPECT_EQ(dir(2, 2), 0);  // holds 255
    // On a plateau of saturated distances no neighbour is lower.
    d = method(grid({"3" + std::string(299, '.')}), "dMap", {I(3)});
    // Cell 280 and both its neighbours read 254, and equal is not lower, so the answer is 0.
    EXPECT_EQ(dir(280, 0), 0);
    // Cell 254 is the last one with a lower neighbour: 253 to its left, hence 3.
    EXPECT_EQ(dir(254, 0), 3);
}

TEST_F(GridQueryTest, MisuseRaisesTheQueriesOwnTexts) {
    Value m = grid({"...", "..."});
    Value s = sprite(0, 0, 4, 4);
    // A row is a member, its arguments and the full text. Some texts use another name than the
    // member, such as 'getNeighbors' for around and 'getDirection' for dir, so they can't be built
    // from it.
    struct Case {
        const char* member;
        std::vector<Value> args;
        const char* text;
    } cases[] = {
        {"dMap", {}, "ERR_INVALID_ARG_NUMBER: Method 'dMap' expects 1..3 args (targets [, passables, allowWrap])."},
        {"dMap", {str("a")}, "ERR_TYPE_MISMATCH: Argument 'targets' must be an int, list or array of cell values."},
        {"dMap", {I(1), make_float(1)}, "ERR_TYPE_MISMATCH: Argument 'passables' must be an int, list or array."},
        {"path", {I(0), I(0), I(1)}, "ERR_INVALID_ARG_NUMBER: Method 'path' expects 4 arguments (sx, sy, gx, gy)."},
        {"path", {I(0), I(0), I(1), make_float(1)},
         "ERR_TYPE_MISMATCH: Coordinates for 'path' must be integers (sx, sy, gx, gy)."},
        {"path", {I(0), I(0), I(3), I(0)}, "ERR_INDEX_OUT_OF_RANGE: Coordinates out of grid."},
        {"path", {I(0), I(-1), I(0), I(0)}, "ERR_INDEX_OUT_OF_RANGE: Coordinates out of grid."},
        {"nearest", {I(1), I(0)},
         "ERR_INVALID_ARG_NUMBER: Method expects 3 to 5 arguments (targets, sx, sy [, passables, allowWrap])."},
        {"nearest", {NIL_VAL, I(0), I(0)}, "ERR_TYPE_MISMATCH: Argument 'targets' must be an int, list or array."},
        {"nearest", {I(1), make_float(0), I(0)}, "ERR_TYPE_MISMATCH: Coordinates sx, sy must be integers."},
        {"nearest", {I(1), I(3), I(1)}, "ERR_INDEX_OUT_OF_RANGE: Start (3,1) out of bounds."},
        {"nearest", {I(1), I(0), I(0), TRUE_VAL}, "ERR_TYPE_MISMATCH: Argument 'passables' must be an int, list or array."},
        {"around", {I(0)},
         "ERR_INVALID_ARG_NUMBER: Method 'getNeighbors' expects 2..4 args (x, y [, use8Neighbors [, allowWrap]])."},
        {"around", {I(0), str("0")}, "ERR_TYPE_MISMATCH: Coordinates for 'getNeighbors' must be integers (x, y)."},
        {"around", {I(0), I(2)}, "ERR_INDEX_OUT_OF_RANGE: Coordinates (0,2) out of range for grid size 3x2."},
        {"around", {I(0), I(0), NIL_VAL}, "ERR_TYPE_MISMATCH: Third argument for 'getNeighbors' must be a boolean."},
        {"around", {I(0), I(0), TRUE_VAL, make_float(1)},
         "ERR_TYPE_MISMATCH: Fourth argument for 'getNeighbors' must be a boolean."},
        {"see", {I(0), I(0), I(1), I(1)}, "ERR_INVALID_ARG_NUMBER: Method 'see' expects 5 args (x1, y1, x2, y2, blocking)."},
        {"see", {I(0), I(0), I(1), NIL_VAL, I(1)},
         "ERR_TYPE_MISMATCH: Coordinates for 'see' must be integers (x1, y1, x2, y2)."},
        {"see", {I(0), I(0), I(5), I(1), I(1)}, "ERR_INDEX_OUT_OF_RANGE: Coordinates out of range for grid size 3x2."},
        {"see", {I(0), I(0), I(1), I(1), str("#")},
         "ERR_TYPE_MISMATCH: Argument 'blocking' must be an int, list or array of cell values."},
        {"dir", {I(0), I(0), I(0), I(0)},
         "ERR_INVALID_ARG_NUMBER: Method 'getDirection' expects 2..3 args (x, y [, use8Directions])."},
        {"dir", {make_float(0), I(0)}, "ERR_TYPE_MISMATCH: Coordinates for 'getDirection' must be integers (x, y)."},
        {"dir", {I(-1), I(0)}, "ERR_INDEX_OUT_OF_RANGE: Coordinates (-1,0) out of range for grid size 3x2."},
        {"dir", {I(0), I(0), str("y")}, "ERR_TYPE_MISMATCH: Third argument for 'getDirection' must be a boolean."},
        {"hits", {}, "ERR_INVALID_ARG_NUMBER: Method 'hits' expects 1 argument (sprite or list of sprites)."},
        {"hits", {s, s}, "ERR_INVALID_ARG_NUMBER: Method 'hits' expects 1 argument (sprite or list of sprites)."},
        {"hits", {m}, "ERR_TYPE_MISMATCH: Argument must be a sprite or list of sprites."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // The arguments are in a vector, so the call is laid out by hand: slots[0] is the map, the
        // arguments follow it.
        Value* slots = vm.stack_top;
        push(m);
        for (Value a : c.args) push(a);
        Value native;
        ASSERT_TRUE(table_get(&as<ObjAbstract>(m)->members, make_obj(copy_string(c.member)), &native));
        // The count passed covers the arguments only, without the receiver in slots[0].
        Value r = as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots);
        // The stack top goes back to where this case began, so the cases do not pile up on the
        // stack.
        vm.stack_top = slots;
        EXPECT_EQ(raised(r), c.text);
    }
}

class GridHitsTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        // Fixed by hand, so that nothing reading the frame time depends on the real clock.
        frame_clock.delta = 1.0f / 60.0f;
        // 3 x 10 cells of 16 pixels: a floor of 1s in row 8, one of 3s in the right column.
        map_ = grid({"...", "...", "...", "...", "...", "...", "...", "...", "113", "..."});
        // With cells of 16 pixels, row 8 covers y 128 to 144, and the landing checks below use its
        // top, 128.
        method(map_, "tSize", {I(16), I(16)});
        method(map_, "solids", {list({I(1), I(3)})});
    }
    // A falling 16 x 16 box over column 0 (or 2), from well above to well below the floor.
    Value faller(int column, uint32_t type = BODY_DYNAMIC) {
        // At y 200 the box is already past the floor, whose bottom is at 144, and does not overlap
        // it. Only a sweep from the earlier y of 20 can find the hit.
        Value v = sprite(static_cast<float>(column * 16), 200.0f, 16, 16);
        SpriteData* s = sprite_of(v);
        moved(v, s->x, 20.0f);
        // The body is fetched through sprite_get_body() because a sprite has none at first, as the
        // bare sprite in a later test shows; s->body can be used after this.
        sprite_get_body(s)->vy = 600.0f;
        s->bodyType = type;
        return v;
    }
    Value map_ = NIL_VAL;
};

TEST_F(GridHitsTest, AFastFallLandsOnTheFloorGrounded) {
    Value v = faller(0);
    EXPECT_EQ(ints(method(map_, "hits", {v})), (Ints{1}));
    SpriteData* s = sprite_of(v);
    // The bottom of the box rests 0.0005 above the floor's top at 128, not exactly on it, so y is
    // about 112.
    EXPECT_NEAR(s->y + 16.0f, 128.0f - 0.0005f, 1e-4f);
    EXPECT_FLOAT_EQ(s->x, 0.0f);
    EXPECT_EQ(s->body->onGround, 1);
    EXPECT_NEAR(s->body->vy, 0.0f, 1e-3f);
}

TEST_F(GridHitsTest, ATurnedSpriteLandsByItsTurnedCollider) {
    // 16 x 8, pivot at the top-left, turned upright: the collider's centre is
    // 4 left of and 8 below the position, and it reaches 16 below it.
    Value v = faller(0);
    SpriteData* s = sprite_of(v);
    // The turned collider is 8 wide with its centre 4 left of the position, so x 8 puts it over
    // 0..8, inside column 0.
    s->x = 8.0f;
    // The earlier x is changed as well, so the sweep stays a straight fall.
    s->prevX = 8.0f;
    sprite_set_rect_collider(s, 0, 0, 16, 8);
    s->angle = 90.0f;
    // The angle was written directly to the field, so the version is raised by hand to mark the
    // transform as changed.
    s->transformVersion++;
    EXPECT_EQ(ints(method(map_, "hits", {v})), (Ints{1}));
    EXPECT_NEAR(s->y + 16.0f, 128.0f - 0.0005f, 2e-3f);
    EXPECT_NEAR(s->x, 8.0f, 1e-3f);
    EXPECT_FLOAT_EQ(s->angle, 90.0f);
}

TEST_F(GridHitsTest, OnlyABouncyMapBounces) {
    for (bool bouncy : {false, true}) {
        SCOPED_TRACE(bouncy);
        method(map_, "bouncy", {make_bool(bouncy)});
        // Map and sprite both have full elasticity in both rounds, which leaves the bouncy flag as
        // the only difference.
        method(map_, "elasticity", {I(1)});
        Value v = faller(0);
        sprite_of(v)->body->elasticity = 1.0f;
        method(map_, "hits", {v});
        // At elasticity 1 the speed is turned round without loss: 600 down becomes 600 up.
        if (bouncy) EXPECT_NEAR(sprite_of(v)->body->vy, -600.0f, 0.01f);
        else EXPECT_NEAR(sprite_of(v)->body->vy, 0.0f, 1e-3f);
    }
}

TEST_F(GridHitsTest, AListGivesTheTilesOfAllItsDynamicSpritesInOrder) {
    // a falls over the 3 in column 2 and b over a 1, so the expected {3, 1} shows that the result
    // follows the list and not the columns.
    Value a = faller(2), b = faller(0);
    Value fixed = faller(0, BODY_STATIC), moving = faller(0, BODY_KINEMATIC), visual = faller(0, BODY_VISUAL);
    // The string in the list is skipped silently, although an argument that is neither a sprite
    // nor a list raises an error.
    EXPECT_EQ(ints(method(map_, "hits", {list({a, str("x"), fixed, moving, visual, b})})), (Ints{3, 1}));
    // These three crossed the floor just like the dynamic ones, so an unchanged y of 200 shows
    // that their body type kept them out.
    for (Value v : {fixed, moving, visual}) {
        EXPECT_FLOAT_EQ(sprite_of(v)->y, 200.0f);
        EXPECT_EQ(sprite_of(v)->body->onGround, 0);
    }
    // An empty list is valid input and gives an empty list, not nil.
    EXPECT_EQ(ints(method(map_, "hits", {list({})})), Ints{});
    // A sprite that never had a body is left alone.
    Value bare = sprite(0, 200.0f, 16, 16);
    moved(bare, 0, 20.0f);
    EXPECT_EQ(ints(method(map_, "hits", {bare})), Ints{});
    EXPECT_FLOAT_EQ(sprite_of(bare)->y, 200.0f);
}

TEST_F(GridHitsTest, PlatformsCatchFromAboveOnly) {
    // nil removes the solids list, so the 1s can act only as platforms from here on.
    method(map_, "solids", {NIL_VAL});
    method(map_, "platforms", {list({I(1)})});
    Value down = faller(0);
    EXPECT_EQ(ints(method(map_, "hits", {down})), (Ints{1, 1}));  // the swept landing and the push onto the top
    EXPECT_NEAR(sprite_of(down)->y + 16.0f, 128.0f, 0.01f);
    Value up = faller(0);
    // The box rises from y 150 to 120: its bottom goes from 166 to 136, below the platform's top
    // at 128 both times. Its vy is still the 600 downwards set by faller(), so a check of the
    // speed alone would take it for a landing.
    moved(up, 0, 150.0f);
    sprite_of(up)->y = 120.0f;  // overlapping the platform on the way up
    EXPECT_EQ(ints(method(map_, "hits", {up})), Ints{});
    EXPECT_FLOAT_EQ(sprite_of(up)->y, 120.0f);
}

}  // namespace
