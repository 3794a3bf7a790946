#include "physics_fixture.h"

#include <cmath>

namespace {

using Contacts = PhysicsTest;

struct Expect {
    float nx, ny, depth;
    int points;
};

void expect_manifold(const ContactManifold& m, Expect e) {
    EXPECT_NEAR(m.normalX, e.nx, 1e-5f);
    EXPECT_NEAR(m.normalY, e.ny, 1e-5f);
    EXPECT_NEAR(m.depth, e.depth, 1e-4f);
    EXPECT_EQ(m.pointCount, e.points);
}

TEST_F(Contacts, CircleAgainstCircle) {
    PhysicsBody& a = body(add(circle_def(BODY_DYNAMIC, 0, 0, 5)));
    PhysicsBody& b = body(add(circle_def(BODY_DYNAMIC, 10, 0, 5)));
    ContactManifold m;
    EXPECT_FALSE(collide_bodies(&a, &b, &m));   // touching is not overlapping
    b.x = 9.99f;
    ASSERT_TRUE(collide_bodies(&a, &b, &m));
    expect_manifold(m, {1, 0, 0.01f, 1});
    EXPECT_NEAR(m.point0X, 5.0f - 0.005f, 1e-4f);   // the middle of the overlap
    EXPECT_EQ(m.point1X, m.point0X);
    b.x = 0;
    b.y = 0;
    ASSERT_TRUE(collide_bodies(&a, &b, &m));
    expect_manifold(m, {1, 0, 10, 1});
    EXPECT_EQ(m.point0X, 0.0f);
    // Diagonal, with the second body first: the normal turns with the order.
    b.x = 6;
    b.y = 6;
    ASSERT_TRUE(collide_bodies(&b, &a, &m));
    float s = std::sqrt(0.5f);
    expect_manifold(m, {-s, -s, 10 - std::sqrt(72.0f), 1});
}

TEST_F(Contacts, CircleAgainstBox) {
    PhysicsBody& box = body(add(box_def(BODY_STATIC, 0, 0, 10, 5)));
    PhysicsBody& c = body(add(circle_def(BODY_DYNAMIC, 0, -7, 3)));
    ContactManifold m;
    // Above the top face: the normal points from the circle into the box.
    ASSERT_TRUE(collide_bodies(&c, &box, &m));
    expect_manifold(m, {0, 1, 1, 1});
    EXPECT_NEAR(m.point0Y, -5.0f, 1e-5f);
    // Box first: the normal is turned round.
    ASSERT_TRUE(collide_bodies(&box, &c, &m));
    expect_manifold(m, {0, -1, 1, 1});
    // The centre inside, nearer the right face: pushed out through it.
    c.x = 8;
    c.y = 1;
    ASSERT_TRUE(collide_bodies(&c, &box, &m));
    expect_manifold(m, {-1, 0, 3 + 2, 1});
    EXPECT_NEAR(m.point0X, 10.0f, 1e-5f);
    // Past a corner, out of reach along the diagonal.
    c.x = 12.5f;
    c.y = -7.5f;
    EXPECT_FALSE(collide_bodies(&c, &box, &m));
    c.x = 12;
    c.y = -7;
    ASSERT_TRUE(collide_bodies(&c, &box, &m));
    float s = std::sqrt(0.5f);
    expect_manifold(m, {-s, s, 3 - std::sqrt(8.0f), 1});
    // A rotated box: the normal is turned back into world coordinates.
    box.angle = 1.5707964f;   // now 10 tall and 20 high
    c.x = 0;
    c.y = -12;
    ASSERT_TRUE(collide_bodies(&c, &box, &m));
    expect_manifold(m, {0, 1, 1, 1});
}

TEST_F(Contacts, UnrotatedBoxes) {
    PhysicsBody& a = body(add(box_def(BODY_DYNAMIC, 0, 0, 5, 5)));
    PhysicsBody& b = body(add(box_def(BODY_DYNAMIC, 8, 7, 5, 5)));
    ContactManifold m;
    // Overlap 2 on x and 3 on y: the normal is along x, with two points.
    ASSERT_TRUE(collide_bodies(&a, &b, &m));
    expect_manifold(m, {1, 0, 2, 2});
    EXPECT_FLOAT_EQ(m.point0X, 4.0f);
    EXPECT_FLOAT_EQ(m.point0Y, 2.0f);
    EXPECT_FLOAT_EQ(m.point1Y, 5.0f);
    ASSERT_TRUE(collide_bodies(&b, &a, &m));
    expect_manifold(m, {-1, 0, 2, 2});
    // Resting on top: normal along y.
    b.x = 1;
    b.y = 9.5f;
    ASSERT_TRUE(collide_bodies(&a, &b, &m));
    expect_manifold(m, {0, 1, 0.5f, 2});
    EXPECT_FLOAT_EQ(m.point0X, -4.0f);
    EXPECT_FLOAT_EQ(m.point1X, 5.0f);
    b.y = 10;
    EXPECT_FALSE(collide_bodies(&a, &b, &m));
}

TEST_F(Contacts, RotatedBoxes) {
    PhysicsBody& a = body(add(box_def(BODY_STATIC, 0, 0, 20, 5)));
    BodyDef d = box_def(BODY_DYNAMIC, 0, -9, 3, 3);
    d.angle = 0.78539819f;   // a diamond standing on its corner
    PhysicsBody& b = body(add(d));
    ContactManifold m;
    ASSERT_TRUE(collide_bodies(&a, &b, &m));
    // The corner sinks 3 sqrt 2 - 4 into the top face: one point.
    expect_manifold(m, {0, -1, 3 * std::sqrt(2.0f) - 4, 1});
    EXPECT_NEAR(m.point0X, 0.0f, 1e-4f);
    EXPECT_NEAR(m.point0Y, -5.0f + (3 * std::sqrt(2.0f) - 4) / 2, 1e-4f);
    // Lying flat but turned by a whole half turn: clipped to two points.
    b.angle = 3.1415927f;
    b.y = -7.5f;
    ASSERT_TRUE(collide_bodies(&a, &b, &m));
    expect_manifold(m, {0, -1, 0.5f, 2});
    EXPECT_NEAR(std::fabs(m.point0X - m.point1X), 6.0f, 1e-4f);
    EXPECT_NEAR(m.point0Y, -4.75f, 1e-4f);   // midway between the faces
    // Edge to edge with an overlap of 1e-6 or less: no contact.
    b.y = -8.0f;
    EXPECT_FALSE(collide_bodies(&a, &b, &m));
    EXPECT_FALSE(collide_bodies(&a, &b, nullptr));
}

// The axis-aligned test uses each body's box at its current pose: a bullet's
// cached bounds span its whole swept motion and would give a contact with
// anything along its path.
TEST_F(Contacts, BulletBoxIsTestedAtItsCurrentPose) {
    BodyDef d = box_def(BODY_DYNAMIC, 100, 0, 2, 2);
    d.flags |= BODY_BULLET;
    PhysicsBody& bullet = body(add(d));
    PhysicsBody& wall = body(add(box_def(BODY_STATIC, 50, 0, 2, 10)));
    bullet.prevX = 0;
    body_update_bounds(&bullet, true);
    EXPECT_LE(bullet.minX, wall.maxX);
    EXPECT_FALSE(collide_bodies(&bullet, &wall, nullptr));
    EXPECT_FALSE(collide_bodies(&wall, &bullet, nullptr));
}

TEST_F(Contacts, TimeOfImpactOfCircles) {
    PhysicsBody& a = body(add(circle_def(BODY_DYNAMIC, 100, 0, 5)));
    PhysicsBody& b = body(add(circle_def(BODY_STATIC, 50, 0, 5)));
    a.prevX = 0;
    ToiResult r;
    ASSERT_TRUE(time_of_impact(&a, &b, &r));
    EXPECT_NEAR(r.fraction, 0.4f, 1e-5f);
    EXPECT_NEAR(r.normalX, 1.0f, 1e-5f);
    EXPECT_NEAR(r.pointX, 45.0f, 1e-4f);
    // Passing by above.
    a.prevY = a.y = -11;
    EXPECT_FALSE(time_of_impact(&a, &b, &r));
    EXPECT_EQ(r.fraction, 1.0f);
    // Already overlapping at the start.
    a.prevX = 52;
    a.prevY = 0;
    ASSERT_TRUE(time_of_impact(&a, &b, &r));
    EXPECT_EQ(r.fraction, 0.0f);
    EXPECT_NEAR(r.normalX, -1.0f, 1e-5f);
}

TEST_F(Contacts, TimeOfImpactOfCircleAndBox) {
    PhysicsBody& c = body(add(circle_def(BODY_DYNAMIC, 0, 100, 5)));
    PhysicsBody& box = body(add(box_def(BODY_STATIC, 0, 50, 20, 5)));
    c.prevY = 0;
    ToiResult r;
    ASSERT_TRUE(time_of_impact(&c, &box, &r));
    EXPECT_NEAR(r.fraction, 0.4f, 1e-5f);   // centre reaches 45 - 5
    EXPECT_NEAR(r.normalY, 1.0f, 1e-5f);
    EXPECT_NEAR(r.pointY, 45.0f, 1e-4f);
    ASSERT_TRUE(time_of_impact(&box, &c, &r));
    EXPECT_NEAR(r.normalY, -1.0f, 1e-5f);
    // A corner: the circle passes the box's corner diagonally.
    c.prevX = -30;
    c.prevY = 20;
    c.x = -10;
    c.y = 60;
    ASSERT_TRUE(time_of_impact(&c, &box, &r));
    EXPECT_GT(r.fraction, 0.0f);
    EXPECT_LT(r.fraction, 1.0f);
    float hx = -30 + 20 * r.fraction, hy = 20 + 40 * r.fraction;
    EXPECT_NEAR(std::hypot(hx + 20, hy - 45), 5.0f, 1e-3f);
}

TEST_F(Contacts, TimeOfImpactOfBoxes) {
    PhysicsBody& a = body(add(box_def(BODY_DYNAMIC, 100, 0, 5, 5)));
    PhysicsBody& b = body(add(box_def(BODY_STATIC, 50, 2, 2, 10)));
    a.prevX = 0;
    ToiResult r;
    ASSERT_TRUE(time_of_impact(&a, &b, &r));
    EXPECT_NEAR(r.fraction, 0.43f, 1e-5f);   // right face 43 + 5 meets 48
    EXPECT_NEAR(r.normalX, 1.0f, 1e-5f);
    EXPECT_NEAR(r.pointX, 48.0f, 1e-4f);
    a.prevY = a.y = -20;
    EXPECT_FALSE(time_of_impact(&a, &b, &r));
}

TEST_F(Contacts, RotatingBoxInContinuousCollisionIsItsBoundingCircle) {
    PhysicsBody& a = body(add(box_def(BODY_DYNAMIC, 100, 0, 3, 4)));
    PhysicsBody& b = body(add(circle_def(BODY_STATIC, 50, 0, 5)));
    a.prevX = 0;
    a.prevAngle = -0.5f;
    ToiResult r;
    ASSERT_TRUE(time_of_impact(&a, &b, &r));
    // A circle of radius 5 (the half diagonal) meets the other at 40.
    EXPECT_NEAR(r.fraction, 0.4f, 1e-5f);
    // Box against a rotating box: the circle against the box test.
    PhysicsBody& wall = body(add(box_def(BODY_STATIC, 50, 0, 2, 20)));
    ASSERT_TRUE(time_of_impact(&a, &wall, &r));
    EXPECT_NEAR(r.fraction, 0.43f, 1e-5f);
}

}  // namespace
