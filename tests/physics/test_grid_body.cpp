// A body against a tile grid: landing within one frame, one-way platforms,
// bounce, corners, sliding over the joins of a floor, the refusals and the
// cell budget with its roll-back.
#include "physics/grid_body.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The ids double as bit positions in the map's tile masks: id 1 sets 1u << 1 = 2 in solidTiles, id
// 2 sets 4 in platformTiles. Empty cells take id 0, which has no bit in either.
constexpr uint8_t kSolid = 1, kPlatform = 2;
constexpr float kDt = 1.0f / 60.0f;

// '#' solid (id 1), '=' platform (id 2), anything else empty (id 0); 16 x 16 cells at the origin.
struct Grid {
    // The vector owns the cells and map.tiles points into it, so the Grid must outlive the use of
    // its map. A copied Grid gets a vector of its own, but its map still points into the source's.
    std::vector<uint8_t> tiles;
    GridCollisionMap map{};
    explicit Grid(const std::vector<std::string>& rows) {
        for (const std::string& r : rows)
            for (char ch : r) tiles.push_back(ch == '#' ? kSolid : ch == '=' ? kPlatform : 0);
        // Taken after the last push_back, since a growing vector moves its storage.
        map.tiles = tiles.data();
        map.tileBytes = static_cast<uint32_t>(tiles.size());
        // The width comes from the first row, so there must be at least one row and the others
        // must be as long, or cells shift into the wrong column.
        map.columns = static_cast<uint16_t>(rows[0].size());
        map.rows = static_cast<uint16_t>(rows.size());
        map.cellWidth = map.cellHeight = 16;
        map.solidTiles[0] = 1u << kSolid;
        map.platformTiles[0] = 1u << kPlatform;
    }
};

PhysicsBody body(uint8_t shape, float x, float y, float half) {
    PhysicsBody b;
    std::memset(&b, 0, sizeof b);
    b.type = BODY_DYNAMIC;
    b.flags = BODY_ENABLED | BODY_COLLIDABLE;
    b.shape = shape;
    b.halfWidth = b.halfHeight = half;
    // For a box the radius reaches the corners: half 8 gives about 11.31.
    b.radius = shape == SHAPE_BOX ? half * std::sqrt(2.0f) : half;
    // Both poses start equal; a test that then changes x or y alone has laid out the path of the
    // move.
    b.x = b.prevX = x;
    b.y = b.prevY = y;
    b.invMass = 1.0f;
    // No angle used here equals FLT_MAX, so the zeroed cosine and sine cannot pass for a cached
    // pair.
    b.cachedAngle = FLT_MAX;
    return b;
}

struct Step {
    GridStepResult result;
    std::vector<int> tiles;
};

// Runs one move from the previous pose to the current one. The lambda captures nothing, so it
// converts to a plain function pointer, and the list of reported ids travels through the context
// pointer.
Step step(PhysicsBody& b, const Grid& g, GridStepConfig cfg = grid_step_default_config(), float dt = kDt) {
    Step s;
    body_step_against_grid(&s.result, &b, dt, &g.map, &cfg,
                           [](void* c, uint8_t t) { static_cast<std::vector<int>*>(c)->push_back(t); }, &s.tiles);
    return s;
}

// One frame as the scene step integrates it: gravity into the velocity, then the move.
Step frame(PhysicsBody& b, const Grid& g, float gravity, GridStepConfig cfg = grid_step_default_config()) {
    // Velocity comes before position: at 980 a body at rest gains 16.33 px/s and sinks 0.27 px
    // within the same frame, so a resting body must be caught anew every frame.
    b.vy += gravity * kDt;
    b.prevX = b.x;
    b.prevY = b.y;
    b.x += b.vx * kDt;
    b.y += b.vy * kDt;
    cfg.gravityVelY = gravity * kDt;
    // Twice one frame's gravity, 32.67 px/s at 980, keeps the speed gained while resting under the
    // bounce limit; 0.1 is the minimum when gravity is zero.
    cfg.bounceThreshold = std::fmax(0.1f, 2.0f * gravity * kDt);
    return step(b, g, cfg);
}

float bottom(const PhysicsBody& b) { return b.y + (b.shape == SHAPE_BOX ? b.halfHeight : b.radius); }

TEST(GridBody, AFastFallOntoAOneCellFloorStopsJustAboveItGrounded) {
    const Grid g({"...", "...", "...", "...", "...", "...", "...", "...", "###", "..."});
    for (uint8_t shape : {SHAPE_BOX, SHAPE_CIRCLE}) {
        SCOPED_TRACE(shape == SHAPE_BOX ? "box" : "circle");
        // From well above to well below the floor (top 128, 16 thick) in one frame.
        PhysicsBody b = body(shape, 24.0f, 20.0f, 8.0f);
        // The bottom goes from 28 to 208, beyond the floor's underside at 144. Neither end pose
        // overlaps the floor, so the hit has to come from the path between them.
        b.y = 200.0f;
        b.vy = 600.0f;
        const Step s = step(b, g);
        // A swept hit stops short of the face by a skin of 0.0005.
        EXPECT_NEAR(bottom(b), 128.0f - 0.0005f, 1e-4f);
        EXPECT_NEAR(b.x, 24.0f, 1e-4f);
        EXPECT_NEAR(b.vy, 0.0f, 1e-3f);
        EXPECT_TRUE(s.result.grounded);
        EXPECT_EQ(s.result.sweptCount, 1);
        EXPECT_EQ(s.tiles, std::vector<int>{kSolid});
    }
}

TEST(GridBody, PlatformsLetABodyUpThroughAndCatchItFromAbove) {
    const Grid g({"...", "...", "...", "...", "===", "...", "...", "..."});  // platform top at 64
    // The box starts wholly below the platform, top edge at 82 against an underside of 80, and
    // ends wholly above it with its bottom at 48.
    PhysicsBody up = body(SHAPE_BOX, 24.0f, 90.0f, 8.0f);
    up.y = 40.0f;
    up.vy = -3000.0f;
    Step s = step(up, g);
    EXPECT_FLOAT_EQ(up.y, 40.0f);
    EXPECT_TRUE(s.tiles.empty());
    EXPECT_FALSE(s.result.grounded);

    // Halfway through on the way up (bottom below the top by more than the
    // tolerance), it keeps going even when it turns downwards.
    PhysicsBody inside = body(SHAPE_BOX, 24.0f, 62.0f, 8.0f);
    // The bottom moves from 70 to 71, already 6 px under the platform top, so the downward motion
    // alone must not make it land.
    inside.y = 63.0f;
    inside.vy = 60.0f;
    s = step(inside, g);
    EXPECT_FLOAT_EQ(inside.y, 63.0f);
    EXPECT_TRUE(s.tiles.empty());

    PhysicsBody down = body(SHAPE_BOX, 24.0f, 30.0f, 8.0f);
    // The bottom crosses the top edge on the way down, from 38 to 108.
    down.y = 100.0f;
    down.vy = 4200.0f;
    s = step(down, g);
    EXPECT_NEAR(bottom(down), 64.0f, 0.01f);
    // The line before accepts an error to either side; this one rules out the sunken side.
    EXPECT_LE(bottom(down), 64.0f);
    EXPECT_TRUE(s.result.grounded);
    ASSERT_FALSE(s.tiles.empty());
    EXPECT_EQ(s.tiles[0], kPlatform);
    // And it rests there frame after frame.
    down.vy = 0.0f;
    for (int i = 0; i < 30; ++i) frame(down, g, 980.0f);
    EXPECT_NEAR(bottom(down), 64.0f, 0.01f);
    EXPECT_LE(bottom(down), 64.0f);
}

TEST(GridBody, RestitutionDecidesTheBounce) {
    const Grid floor({"....", "....", "....", "####"});  // top at 48
    struct Case {
        // The expected speeds show that the two restitutions are averaged: 1 and 0 give 0.5, so
        // 600 px/s comes back as 300. A maximum would return 600 and a product 0.
        float gridE, bodyE, expectVy;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, -600.0f}, {1.0f, 0.0f, -300.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gridE + c.bodyE);
        Grid g = floor;
        // The copied map still points into the cells of floor; aim it at this copy's own.
        g.map.tiles = g.tiles.data();
        g.map.restitution = c.gridE;
        PhysicsBody b = body(SHAPE_CIRCLE, 24.0f, 20.0f, 8.0f);
        b.y = 50.0f;
        b.vy = 600.0f;
        b.restitution = c.bodyE;
        GridStepConfig cfg = grid_step_default_config();
        // Far below the 600 px/s of the impact, so the threshold does not swallow the bounce.
        cfg.bounceThreshold = 1.0f;
        step(b, g, cfg, 10.0f / 600.0f);
        EXPECT_NEAR(b.vy, c.expectVy, 0.01f);
        EXPECT_LE(bottom(b), 48.0f);
    }
}

TEST(GridBody, ABoxSlidesAlongAFloorOfManyCellsWithoutCatching) {
    const Grid g({std::string(40, '.'), std::string(40, '.'), std::string(40, '#')});  // floor top at 32
    for (float start : {24.0f, 24.0f - 0.0005f}) {  // flush with the floor, and at the skin
        PhysicsBody b = body(SHAPE_BOX, 20.0f, start, 8.0f);
        b.vx = 300.0f;
        // 90 frames at 300 px/s cover 450 px and some 28 joins between cells. Gravity presses the
        // box slightly into the floor each frame, which puts the side face of the next cell in its
        // way; catching on one would cut the horizontal speed.
        for (int i = 0; i < 90; ++i) {
            const Step s = frame(b, g, 980.0f);
            ASSERT_NEAR(b.vx, 300.0f, 1e-2f) << "frame " << i;
            ASSERT_TRUE(s.result.grounded) << "frame " << i;
        }
        EXPECT_NEAR(b.x, 20.0f + 300.0f * 1.5f, 0.05f);
        EXPECT_NEAR(bottom(b), 32.0f, 0.001f);
        EXPECT_LE(bottom(b), 32.0f + 1e-4f);
    }
}

TEST(GridBody, ADiagonalMoveIntoACornerStopsOnBothFaces) {
    const Grid g({"......#", "......#", "......#", "......#", "#######"});  // wall left face at 96, floor top at 64
    PhysicsBody b = body(SHAPE_BOX, 40.0f, 20.0f, 8.0f);
    // The right edge heads from 48 to 148 and the bottom from 28 to 98. The wall is met after 48%
    // of the path, with the bottom near 61.6; the floor stops what is left of the fall.
    b.x = 140.0f;
    b.y = 90.0f;
    b.vx = 6000.0f;
    b.vy = 4200.0f;
    const Step s = step(b, g);
    EXPECT_LE(b.x + 8.0f, 96.0f + 1e-3f);
    EXPECT_LE(bottom(b), 64.0f + 1e-3f);
    // The lower limits exclude a body that was stopped or thrown back far too early.
    EXPECT_GT(b.x + 8.0f, 90.0f);
    EXPECT_GT(bottom(b), 58.0f);
    // One cell for each face, which shows that the move went on after the wall.
    EXPECT_EQ(s.tiles.size(), 2u);
    // Whatever the order of the faces, nothing of the motion into them is left.
    EXPECT_LE(b.vx, 1e-3f);
    EXPECT_LE(b.vy, 1e-3f);
}

TEST(GridBody, AResolvedOverlapPushesOutAndReportsTheCell) {
    const Grid g({"....", "....", "####"});  // top at 32
    PhysicsBody b = body(SHAPE_BOX, 24.0f, 27.0f, 8.0f);  // 3 px into the floor, not moving
    const Step s = step(b, g);
    // The tolerance is smaller than the 0.0005 skin, so an overlap must be pushed out to the face
    // itself, not to the gap a sweep leaves.
    EXPECT_NEAR(bottom(b), 32.0f, 1e-4f);
    EXPECT_EQ(s.result.staticCount, 1);
    EXPECT_EQ(s.tiles, std::vector<int>{kSolid});

    // A KINEMATIC body is told about the cell but not moved.
    PhysicsBody k = body(SHAPE_BOX, 24.0f, 27.0f, 8.0f);
    k.type = BODY_KINEMATIC;
    const Step sk = step(k, g);
    EXPECT_FLOAT_EQ(k.y, 27.0f);
    EXPECT_EQ(sk.tiles, std::vector<int>{kSolid});
}

TEST(GridBody, BadGridsBodiesAndTimesOnlySetStatus) {
    // Two by two cells, so a tileBytes of 3 is one short.
    const Grid good({"..", "##"});
    struct Case {
        const char* name;
        // Each entry spoils one thing in fresh copies of a valid map, body and time, so the status
        // can be traced to that change.
        void (*spoil)(GridCollisionMap&, PhysicsBody&, float&);
        uint16_t status;
    } cases[] = {
        {"no tiles", [](GridCollisionMap& g, PhysicsBody&, float&) { g.tiles = nullptr; }, GRID_INVALID_GRID},
        {"short tiles", [](GridCollisionMap& g, PhysicsBody&, float&) { g.tileBytes = 3; }, GRID_INVALID_GRID},
        {"zero cell", [](GridCollisionMap& g, PhysicsBody&, float&) { g.cellWidth = 0; }, GRID_INVALID_GRID},
        {"origin", [](GridCollisionMap& g, PhysicsBody&, float&) { g.originX = NAN; }, GRID_INVALID_GRID},
        {"NaN x", [](GridCollisionMap&, PhysicsBody& b, float&) { b.x = NAN; }, GRID_INVALID_BODY},
        {"inf v", [](GridCollisionMap&, PhysicsBody& b, float&) { b.vy = INFINITY; }, GRID_INVALID_BODY},
        {"mass", [](GridCollisionMap&, PhysicsBody& b, float&) { b.invMass = -1.0f; }, GRID_INVALID_BODY},
        {"type", [](GridCollisionMap&, PhysicsBody& b, float&) { b.type = 4; }, GRID_INVALID_BODY},
        {"size", [](GridCollisionMap&, PhysicsBody& b, float&) { b.halfHeight = 0.0f; }, GRID_INVALID_BODY},
        {"shape", [](GridCollisionMap&, PhysicsBody& b, float&) { b.shape = 7; }, GRID_INVALID_BODY},
        {"dt NaN", [](GridCollisionMap&, PhysicsBody&, float& dt) { dt = NAN; }, GRID_INVALID_TIME},
        {"dt < 0", [](GridCollisionMap&, PhysicsBody&, float& dt) { dt = -kDt; }, GRID_INVALID_TIME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridCollisionMap map = good.map;
        PhysicsBody b = body(SHAPE_BOX, 8.0f, 10.0f, 8.0f);  // 2 px into the floor
        // The move goes deeper into the floor, from 2 to 6 px. An accepted step would have to
        // change the body and report a cell.
        b.y = 14.0f;
        float dt = kDt;
        c.spoil(map, b, dt);
        // Taken after the spoiling and compared as bytes, because a NaN field would not compare
        // equal to itself.
        const PhysicsBody before = b;
        GridStepResult r;
        std::vector<int> tiles;
        const GridStepConfig cfg = grid_step_default_config();
        body_step_against_grid(&r, &b, dt, &map, &cfg,
                               [](void* x, uint8_t t) { static_cast<std::vector<int>*>(x)->push_back(t); }, &tiles);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0);
        EXPECT_TRUE(tiles.empty());
    }
}

TEST(GridBody, ABudgetOrBoundsFailureRollsBackToTheStartPose) {
    Grid g({"....", "....", "####"});
    g.map.wrap = 3;  // no clamping to the grid: a large body covers many cells
    struct Case {
        const char* name;
        // A half size of 200 spans 400 px, about 25 by 25 cells. 1e38 is still a finite float, but
        // divided by 16 it lies far outside the 32-bit range.
        float half, x, y;
        uint16_t status;
    } cases[] = {
        {"more cells than the budget", 200.0f, 24.0f, 24.0f, GRID_CELL_BUDGET},
        {"beyond a 32-bit cell index", 8.0f, 1e38f, 24.0f, GRID_NONFINITE_BOUNDS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsBody b = body(SHAPE_BOX, 20.0f, 10.0f, c.half);
        b.x = c.x;
        b.y = c.y;
        b.vx = 5.0f;
        b.angularVel = 1.0f;
        const Step s = step(b, g);
        // Tested as a bit, so other status bits may be set beside it.
        EXPECT_TRUE(s.result.status & c.status) << s.result.status;
        EXPECT_EQ(b.x, 20.0f);
        EXPECT_EQ(b.y, 10.0f);
        // The roll-back stops the body as well as returning it to its previous pose.
        EXPECT_EQ(b.vx, 0.0f);
        EXPECT_EQ(b.angularVel, 0.0f);
    }
    // Without the roll-back the body is left where the search gave up.
    PhysicsBody b = body(SHAPE_BOX, 20.0f, 10.0f, 200.0f);
    b.y = 24.0f;
    GridStepConfig cfg = grid_step_default_config();
    cfg.restoreOnFailure = 0;
    step(b, g, cfg);
    EXPECT_EQ(b.y, 24.0f);
}

TEST(GridBody, ConfigurationOutOfRangeIsClampedAndNoted) {
    const Grid g({"..", ".."});
    PhysicsBody b = body(SHAPE_BOX, 8.0f, 8.0f, 4.0f);
    GridStepConfig cfg = grid_step_default_config();
    // An empty grid gives status 0 with the defaults, so what follows comes from the configuration
    // alone.
    EXPECT_EQ(step(b, g, cfg).result.status, 0);
    cfg.maxCells = 0;
    EXPECT_EQ(step(b, g, cfg).result.status, GRID_CONFIG_CLAMPED);
    cfg = grid_step_default_config();
    // NaN fails every ordered comparison, so a plain check against a lower and an upper limit
    // would miss it.
    cfg.skin = NAN;
    EXPECT_EQ(step(b, g, cfg).result.status, GRID_CONFIG_CLAMPED);
}

TEST(GridBody, AWrappingGridFindsTheCellAcrossTheEdge) {
    Grid g({"#...", "....", "...."});
    g.map.wrap = 1;
    // Overlapping the right edge by 3 px: column 4 is column 0, which is solid.
    PhysicsBody b = body(SHAPE_BOX, 59.0f, 8.0f, 8.0f);
    const Step s = step(b, g);
    EXPECT_EQ(s.tiles, std::vector<int>{kSolid});
    // The grid is 64 px wide, so the right edge goes back from 67 to 64 and the centre to 56.
    EXPECT_NEAR(b.x, 56.0f, 1e-4f);
}

}  // namespace
