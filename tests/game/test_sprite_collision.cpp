// Sprite collision queries: hits and contacts between sprites, hitsGrid with
// its tile sets and platforms, and the tile sweep's sub-steps, normals, wraps
// and limits.
#include "query_fixture.h"

#include "game/sprite_collision.h"

#include <cmath>

namespace {

using Ints = std::vector<int>;

class SpriteCollisionTest : public QueryTest {
protected:
    // The contacts of hitsGrid as [column, row, value, nx, ny] with the normal
    // rounded; {} for nil.
    static std::vector<Ints> contacts(Value v) {
        std::vector<Ints> out;
        if (is_nil(v)) return out;
        if (!is_list(v)) return {{-999}};
        for (int32_t i = 0; i < as<ObjList>(v)->count; ++i) {
            const ObjList* e = as<ObjList>(as<ObjList>(v)->items[i]);
            Ints row;
            for (int k = 0; k < e->count; ++k)
                row.push_back(k < 3 ? as_int(e->items[k]) : static_cast<int>(std::lround(as_float(e->items[k]))));
            out.push_back(row);
        }
        return out;
    }
    Value map16(const std::vector<std::string>& rows) {
        Value m = grid(rows);
        method(m, "tSize", {I(16), I(16)});
        method(m, "solids", {list({I(1)})});
        return m;
    }
    std::vector<Ints> hits_grid(Value s, Value m) { return contacts(method(s, "hitsGrid", {m})); }
};

TEST_F(SpriteCollisionTest, HitsListsOverlappingActiveOthersOrGivesNil) {
    Value a = sprite(0, 0, 16, 16), b = sprite(10, 10, 16, 16), far = sprite(40, 0, 16, 16);
    Value edge = sprite(16, 0, 16, 16);  // touching along a side is no overlap
    EXPECT_TRUE(is_list(method(a, "hits", {b})));
    EXPECT_EQ(as<ObjList>(method(a, "hits", {b}))->items[0], b);
    for (Value other : {far, edge, a}) EXPECT_TRUE(is_nil(method(a, "hits", {other})));

    Value found = method(a, "hits", {list({far, a, b, I(5), str("x"), edge})});
    ASSERT_TRUE(is_list(found));
    ASSERT_EQ(as<ObjList>(found)->count, 1);
    EXPECT_EQ(as<ObjList>(found)->items[0], b);
    EXPECT_TRUE(is_nil(method(a, "hits", {list({far, edge})})));  // nil, not an empty list
    const Value two = I(2);
    ObjArray* array = new_array(1, &two);
    keep(make_obj(array));
    array->elements[0] = far;
    array->elements[1] = b;
    EXPECT_EQ(as<ObjList>(method(a, "hits", {make_obj(array)}))->count, 1);

    sprite_of(b)->active = 0;
    EXPECT_TRUE(is_nil(method(a, "hits", {b})));
    sprite_of(b)->active = 1;
    sprite_of(a)->active = 0;
    EXPECT_TRUE(is_nil(method(a, "hits", {b})));
    EXPECT_TRUE(is_nil(method(a, "hits", {list({b})})));
}

TEST_F(SpriteCollisionTest, ContactsGiveTheNormalTowardsThisSpriteAndTheDepth) {
    Value self = ball(0, 0, 10), other = ball(15, 0, 10);
    Value c = method(self, "contacts", {other});
    ASSERT_TRUE(is_list(c));
    ASSERT_EQ(as<ObjList>(c)->count, 1);
    const ObjList* e = as<ObjList>(as<ObjList>(c)->items[0]);
    ASSERT_EQ(e->count, 4);
    EXPECT_EQ(e->items[0], other);
    EXPECT_NEAR(as_float(e->items[1]), -1.0, 1e-6);
    EXPECT_NEAR(as_float(e->items[2]), 0.0, 1e-6);
    EXPECT_NEAR(as_float(e->items[3]), 5.0, 1e-5);

    Value box = sprite(0, 20, 16, 16), below = sprite(2, 33, 16, 16);
    e = as<ObjList>(as<ObjList>(method(box, "contacts", {list({below, self})}))->items[0]);
    EXPECT_EQ(e->items[0], below);
    EXPECT_NEAR(as_float(e->items[2]), -1.0, 1e-6);  // the other is below: pushed up
    EXPECT_NEAR(as_float(e->items[3]), 3.0, 1e-5);
    EXPECT_TRUE(is_nil(method(box, "contacts", {self})));
}

TEST_F(SpriteCollisionTest, MisuseRaisesItsTexts) {
    Value s = sprite(0, 0, 16, 16), m = map16({".."});
    Value unsized = grid({".."});
    struct Case {
        const char* member;
        std::vector<Value> args;
        const char* text;
    } cases[] = {
        {"hits", {}, "ERR_INVALID_ARG_NUMBER: hits expects 1 argument (sprite or list)."},
        {"hits", {I(1)}, "ERR_TYPE_MISMATCH: hits argument must be a sprite, list, or array."},
        {"contacts", {s, s}, "ERR_INVALID_ARG_NUMBER: contacts expects 1 argument (sprite or list)."},
        {"contacts", {m}, "ERR_TYPE_MISMATCH: contacts argument must be a sprite, list, or array."},
        {"hitsGrid", {}, "ERR_INVALID_ARG_NUMBER: hitsGrid expects 1 or 2 arguments: (gridmap) or (gridmap, tiles)."},
        {"hitsGrid", {s}, "ERR_TYPE_MISMATCH: First argument must be a GridMap."},
        {"hitsGrid", {unsized}, "ERR_INVALID_VALUE: GridMap tileWidth/tileHeight not set."},
        {"hitsGrid", {m, I(300)}, "ERR_INVALID_VALUE: Tile value must be between 0 and 255."},
        {"hitsGrid", {m, I(-1)}, "ERR_INVALID_VALUE: Tile value must be between 0 and 255."},
        {"hitsGrid", {m, str("1")},
         "ERR_TYPE_MISMATCH: Second argument must be a tile value (integer) or a list of tile values."},
    };
    for (bool active : {true, false}) {  // misuse raises whether or not the sprite is active
        sprite_of(s)->active = active;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.member);
            Value* slots = vm.stack_top;
            push(s);
            for (Value a : c.args) push(a);
            Value native;
            ASSERT_TRUE(table_get(&as<ObjAbstract>(s)->members, make_obj(copy_string(c.member)), &native));
            Value r = as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots);
            vm.stack_top = slots;
            EXPECT_EQ(raised(r), c.text);
        }
    }
    EXPECT_TRUE(is_nil(method(s, "hitsGrid", {m})));
    EXPECT_TRUE(is_nil(method(s, "hitsGrid", {m, I(0)})));
}

TEST_F(SpriteCollisionTest, HitsGridGivesCellsAndNormalsThatDoNotCatchOnSeams) {
    Value m = map16({"....", "....", "#...", "####"});
    struct Case {
        const char* name;
        float x, y;
        bool circle;
        std::vector<Ints> expected;
    } cases[] = {
        {"resting on the floor", 40, 33, false, {{2, 3, 1, 0, -1}, {3, 3, 1, 0, -1}}},
        // The wall cell beside it pushes sideways; the floor under the wall
        // still pushes up, its side neighbour being solid.
        {"against the wall", 14, 33, false, {{0, 2, 1, 1, 0}, {0, 3, 1, 0, -1}, {1, 3, 1, 0, -1}}},
        {"circle resting", 40, 41, true, {{2, 3, 1, 0, -1}}},
        {"circle just clear", 40, 40, true, {}},
        {"circle centre inside", 40, 50, true, {{2, 3, 1, 0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value s = c.circle ? ball(c.x, c.y, 8) : sprite(c.x, c.y, 16, 16);
        EXPECT_EQ(hits_grid(s, m), c.expected);
    }
    // A rectangle reaching only to a tile's left edge does not touch it.
    Value beside = map16({".#"});
    EXPECT_EQ(hits_grid(sprite(0, 0, 16, 16), beside), std::vector<Ints>{});
    EXPECT_EQ(hits_grid(sprite(0.001f, 0, 16, 16), beside), std::vector<Ints>{});
    EXPECT_EQ(hits_grid(sprite(0.01f, 0, 16, 16), beside), (std::vector<Ints>{{1, 0, 1, -1, 0}}));
    // The map's origin moves its cells.
    method(beside, "x", {I(-16)});
    EXPECT_EQ(hits_grid(sprite(0, 0, 16, 16), beside), (std::vector<Ints>{{1, 0, 1, 0, 1}}));
}

TEST_F(SpriteCollisionTest, TilesPickTheSetAndPlatformsCatchFromAboveOnly) {
    Value m = map16({"13..", "....", ".==.", "...."});
    method(m, "platforms", {list({I(2)})});
    Value top = sprite(8, 0, 16, 16);
    EXPECT_EQ(contacts(method(top, "hitsGrid", {m, list({I(1), I(300), str("x")})})), (std::vector<Ints>{{0, 0, 1, 1, 0}}));
    EXPECT_EQ(contacts(method(top, "hitsGrid", {m, I(3)})), (std::vector<Ints>{{1, 0, 3, -1, 0}}));
    EXPECT_EQ(contacts(method(top, "hitsGrid", {m, list({})})), std::vector<Ints>{});

    Value up = sprite(16, 20, 16, 16);  // overlaps the platform row (32..48)
    moved(up, 16, 40);
    EXPECT_EQ(hits_grid(up, m), std::vector<Ints>{});
    Value down = sprite(16, 20, 16, 16);
    moved(down, 16, 10);
    EXPECT_EQ(hits_grid(down, m), (std::vector<Ints>{{1, 2, 2, 0, -1}}));
    // Tested against the platform set alone, the side it came from does not matter.
    EXPECT_EQ(contacts(method(up, "hitsGrid", {m, I(2)})).size(), 1u);
}

TEST_F(SpriteCollisionTest, ARotatedSpriteComesFromAboveByItsRotatedBottom) {
    Value m = map16({"....", "....", "====", "...."});  // platform tops at 32
    method(m, "platforms", {list({I(2)})});
    auto upright = [&](float prevY) {  // 16 x 8 turned upright: it reaches 8 below its centre
        Value s = sprite(24, 30, 16, 8);
        SpriteData* d = sprite_of(s);
        d->pivotX = 8;
        d->pivotY = 4;
        d->angle = 90.0f;
        d->transformVersion++;
        moved(s, 24, prevY);
        return s;
    };
    EXPECT_EQ(hits_grid(upright(27), m), std::vector<Ints>{});  // its bottom was at 35, below the top
    EXPECT_EQ(hits_grid(upright(20), m), (std::vector<Ints>{{1, 2, 2, 0, -1}}));
}

TEST_F(SpriteCollisionTest, AWrappingMapReportsCellsAcrossItsEdge) {
    Value m = map16({"#...", "#..."});
    method(m, "wrapX", {TRUE_VAL});
    EXPECT_EQ(hits_grid(sprite(56, 16, 16, 16), m), (std::vector<Ints>{{0, 1, 1, -1, 0}}));
    // Wider than the map: column 0 is met twice, at two unwrapped positions.
    Value narrow = map16({"#."});
    method(narrow, "wrapX", {TRUE_VAL});
    const std::vector<Ints> twice = hits_grid(sprite(4, 0, 40, 16), narrow);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(Ints(twice[0].begin(), twice[0].begin() + 3), (Ints{0, 0, 1}));
    EXPECT_EQ(Ints(twice[1].begin(), twice[1].begin() + 3), (Ints{0, 0, 1}));
}

TEST_F(SpriteCollisionTest, TheSweepSubStepsAFastMoveUpToItsLimit) {
    Value m = map16({std::string(10, '.') + "#" + std::string(989, '.')});  // a wall at x 160..176
    Value s = sprite(200, 0, 16, 16);
    moved(s, 100, 0);  // 100 px: 16 sub-positions of 6.25
    EXPECT_EQ(hits_grid(s, m), (std::vector<Ints>{{10, 0, 1, -1, 0}}));
    Value still = sprite(150, 0, 16, 16);
    EXPECT_EQ(hits_grid(still, m), (std::vector<Ints>{{10, 0, 1, -1, 0}}));
    // 10 000 px: 64 sub-positions of 156.25, none of which meets the wall.
    Value fast = sprite(10100, 0, 16, 16);
    moved(fast, 100, 0);
    EXPECT_EQ(hits_grid(fast, m), std::vector<Ints>{});
    // Eight contacts at most.
    Value full = map16({"##########", "##########"});
    EXPECT_EQ(hits_grid(sprite(0, 0, 160, 32), full).size(), 8u);
}

TEST_F(SpriteCollisionTest, TheCellBudgetCoversTheWholeSweep) {
    // A wall at column 8; the sprite covers 4 x 16 cells at each sub-position.
    std::vector<std::string> rows(16, std::string(8, '.') + "#.");
    Value m = map16(rows);
    Value standing = sprite(100, 0, 48, 256);
    EXPECT_EQ(hits_grid(standing, m).size(), 8u);
    // The same place reached by a 100 px move of 16 sub-positions: the budget
    // is spent after four of them, before the wall.
    Value moving = sprite(100, 0, 48, 256);
    moved(moving, 0, 0);
    EXPECT_EQ(hits_grid(moving, m), std::vector<Ints>{});
}

TEST_F(SpriteCollisionTest, HugeOrBrokenCoordinatesAndCollidersGiveNoContacts) {
    Value m = map16({"####", "####"});
    method(m, "wrapX", {TRUE_VAL});
    method(m, "wrapY", {TRUE_VAL});
    struct Case {
        const char* name;
        void (*spoil)(SpriteData*);
    } cases[] = {
        {"huge x", [](SpriteData* s) { s->x = s->prevX = 1e30f; }},
        {"NaN y", [](SpriteData* s) { s->y = NAN; }},
        {"infinite previous", [](SpriteData* s) { s->prevX = -INFINITY; }},
        {"huge rectangle", [](SpriteData* s) { s->colliderW = s->colliderH = 1 << 30; }},
        {"huge circle", [](SpriteData* s) {
             s->colliderType = COLLIDER_CIRCLE;
             s->colliderW = 1 << 30;
         }},
        {"huge rotated", [](SpriteData* s) {
             s->colliderW = 1 << 30;
             s->angle = 30.0f;
             s->transformVersion++;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value s = sprite(0, 0, 16, 16);
        c.spoil(sprite_of(s));
        EXPECT_EQ(hits_grid(s, m), std::vector<Ints>{});
    }
}

TEST_F(SpriteCollisionTest, ARotatedBoxCountsOnlyCellsItReallyTouches) {
    Value m = map16({"....", ".#..", "...."});
    auto diamond = [&](float cx, float cy) {
        Value s = sprite(cx, cy, 16, 16);
        SpriteData* d = sprite_of(s);
        d->pivotX = d->pivotY = 8;
        d->angle = 45.0f;
        d->transformVersion++;
        return s;
    };
    // The bounding box reaches the cell's corner; the square itself does not.
    EXPECT_EQ(hits_grid(diamond(5, 5), m), std::vector<Ints>{});
    EXPECT_EQ(hits_grid(diamond(10, 24), m), (std::vector<Ints>{{1, 1, 1, -1, 0}}));
}

}  // namespace
