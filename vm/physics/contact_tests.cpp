/*
 * Answers two questions about a pair of bodies: whether they overlap at their current pose, and
 * when during the step from previous to current pose they first meet. Both entry points turn
 * bodies into plain world-space records, then pick a routine by the pair of shapes, circle or box.
 * Normals run from the first body to the second, so a box-circle pair is computed as circle-box
 * and its normal flipped afterwards. The overlap test accepts a null manifold and then gives only
 * yes or no, while the step test needs a result to write into. No state is kept between calls.
 */
#include "physics/contact_tests.h"

#include <cmath>

namespace {

struct Vec {
    float x, y;
};

inline Vec add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec mul(Vec a, float k) { return {a.x * k, a.y * k}; }
inline float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
// Zero counts as positive, so a centre lying exactly on a box's axis still gets a usable direction
// instead of a zero normal.
inline float signp(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// A shape placed in the world: centre and axes.
struct Placed {
    Vec c, u, v;
    float hw, hh, r;
};

// The shape's offset is stored in body space, so it is turned with the body before being added to
// the position. The pose is a parameter so that the sweep code can also place a body at its
// previous pose.
Placed place(const PhysicsBody* b, float angle, float x, float y) {
    float c, s;
    body_rotation(b, angle, &c, &s);
    Placed p;
    p.u = {c, s};
    p.v = {-s, c};
    p.c = {x + (c * b->offsetX - s * b->offsetY), y + (s * b->offsetX + c * b->offsetY)};
    p.hw = b->halfWidth;
    p.hh = b->halfHeight;
    p.r = b->radius;
    return p;
}

Placed place_now(const PhysicsBody* b) { return place(b, b->angle, b->x, b->y); }

// Both point slots receive the same position, so a reader of point1 finds a valid place even
// though pointCount is 1.
void one_point(ContactManifold* m, Vec n, Vec p, float depth) {
    m->normalX = n.x;
    m->normalY = n.y;
    m->point0X = m->point1X = p.x;
    m->point0Y = m->point1Y = p.y;
    m->depth = depth;
    m->pointCount = 1;
}

bool circle_circle(const Placed& a, const Placed& b, ContactManifold* m) {
    Vec d = sub(b.c, a.c);
    float s = a.r + b.r;
    float d2 = dot(d, d);
    // Shapes that only touch do not count as overlapping here.
    if (d2 >= s * s) return false;
    if (!m) return true;
    // With coincident centres there is no direction to normalise and the division by len would
    // blow up, so a fixed x normal is used with the full radius sum as depth.
    if (d2 <= 1e-12f) {
        one_point(m, {1.0f, 0.0f}, a.c, s);
        return true;
    }
    float len = std::sqrt(d2);
    Vec n = mul(d, 1.0f / len);
    float depth = s - len;
    // The point sits in the middle of the overlap. Radii 1 and 1 with centres 1.5 apart give depth
    // 0.5 and a point 0.75 from a, halfway between the surfaces at 0.5 and 1.
    one_point(m, n, add(a.c, mul(n, a.r - depth * 0.5f)), depth);
    return true;
}

// Works in the box's own axes: the circle's centre is clamped to the box to find the nearest
// point, and the distance to that point is compared with the radius. The normal points from the
// circle into the box.
bool circle_box(const Placed& a, const Placed& b, ContactManifold* m) {
    Vec rel = sub(a.c, b.c);
    float lx = dot(rel, b.u), ly = dot(rel, b.v);
    float qx = std::fmin(std::fmax(lx, -b.hw), b.hw);
    float qy = std::fmin(std::fmax(ly, -b.hh), b.hh);
    float dx = qx - lx, dy = qy - ly;
    float d2 = dx * dx + dy * dy;
    if (d2 >= a.r * a.r) return false;
    if (!m) return true;
    auto world = [&](float px, float py) { return add(b.c, add(mul(b.u, px), mul(b.v, py))); };
    auto worldDir = [&](float nx, float ny) { return add(mul(b.u, nx), mul(b.v, ny)); };
    if (d2 > 1e-12f) {
        float dist = std::sqrt(d2);
        one_point(m, worldDir(dx / dist, dy / dist), world(qx, qy), a.r - dist);
        return true;
    }
    // The centre is inside the box, so clamping left it unchanged and gives no direction. The
    // nearest face is used instead, and the depth is the radius plus the distance to that face:
    // half width 2, lx 1.5 and radius 1 give 0.5 + 1 = 1.5.
    float px = b.hw - std::fabs(lx), py = b.hh - std::fabs(ly);
    if (py > px) {
        float sx = signp(lx);
        one_point(m, worldDir(-sx, 0.0f), world(b.hw * sx, ly), a.r + px);
    } else {
        float sy = signp(ly);
        one_point(m, worldDir(0.0f, -sy), world(lx, b.hh * sy), a.r + py);
    }
    return true;
}

void two_points(ContactManifold* m, Vec n, Vec p0, Vec p1, float depth) {
    m->normalX = n.x;
    m->normalY = n.y;
    m->point0X = p0.x;
    m->point0Y = p0.y;
    Vec d = sub(p1, p0);
    // Points that coincide collapse into one, so pointCount 2 means two distinct places.
    if (dot(d, d) > 1e-12f) {
        m->point1X = p1.x;
        m->point1Y = p1.y;
        m->pointCount = 2;
    } else {
        m->point1X = p0.x;
        m->point1Y = p0.y;
        m->pointCount = 1;
    }
    m->depth = depth;
}

// Both boxes unrotated. Their own boxes at the current pose, not the cached
// bounds: a bullet's cached bounds span its whole motion.
bool box_box_aligned(const PhysicsBody* a, const PhysicsBody* b, ContactManifold* m) {
    BodyBounds A = body_shape_bounds(a, a->angle, a->x, a->y);
    BodyBounds B = body_shape_bounds(b, b->angle, b->x, b->y);
    if (!(A.minX < B.maxX && A.maxX > B.minX && A.minY < B.maxY && A.maxY > B.minY)) return false;
    if (!m) return true;
    // Each axis has two ways out, one per side, and the smaller one is the overlap. A spanning 0
    // to 4 and B spanning 3 to 5 give min(1, 5) = 1, a normal of +x and a contact line at x = 3.5.
    float ox = std::fmin(A.maxX - B.minX, B.maxX - A.minX);
    float oy = std::fmin(A.maxY - B.minY, B.maxY - A.minY);
    if (ox < oy) {
        bool right = B.maxX - A.minX >= A.maxX - B.minX;
        float px = right ? (A.maxX + B.minX) * 0.5f : (A.minX + B.maxX) * 0.5f;
        two_points(m, {right ? 1.0f : -1.0f, 0.0f}, {px, std::fmax(A.minY, B.minY)}, {px, std::fmin(A.maxY, B.maxY)}, ox);
    } else {
        bool down = B.maxY - A.minY >= A.maxY - B.minY;
        float py = down ? (A.maxY + B.minY) * 0.5f : (A.minY + B.maxY) * 0.5f;
        two_points(m, {0.0f, down ? 1.0f : -1.0f}, {std::fmax(A.minX, B.minX), py}, {std::fmin(A.maxX, B.maxX), py}, oy);
    }
    return true;
}

// Half the length of the box's shadow on the axis, which must be a unit vector for the result to
// be a distance.
float projected(const Placed& p, Vec axis) {
    return std::fabs(dot(axis, p.u)) * p.hw + std::fabs(dot(axis, p.v)) * p.hh;
}

// Separating axis test over the face directions of both boxes. The axis of least overlap gives the
// normal and the reference face; the facing side of the other box is then clipped to that face to
// find up to two contact points.
bool box_box(const PhysicsBody* ba, const PhysicsBody* bb, ContactManifold* m) {
    if (ba->angle == 0.0f && bb->angle == 0.0f) return box_box_aligned(ba, bb, m);
    Placed a = place_now(ba), b = place_now(bb);
    Vec d = sub(b.c, a.c);
    const Vec axes[4] = {a.u, a.v, b.u, b.v};
    int best = -1;
    float bestOverlap = 0.0f;
    for (int i = 0; i < 4; i++) {
        float overlap = projected(a, axes[i]) + projected(b, axes[i]) - std::fabs(dot(axes[i], d));
        // Written as a negated comparison so that a NaN overlap is also rejected.
        if (!(overlap > 1e-6f)) return false;
        // The strict comparison lets the earlier axis win a tie, so a's faces are preferred as
        // reference over b's.
        if (best < 0 || overlap < bestOverlap) {
            best = i;
            bestOverlap = overlap;
        }
    }
    if (!m) return true;
    Vec n = axes[best];
    // An axis has no preferred sign, so it is turned to point from a to b.
    if (dot(n, d) < 0.0f) n = mul(n, -1.0f);

    const Placed& ref = best < 2 ? a : b;
    const Placed& inc = best < 2 ? b : a;
    Vec cn = best < 2 ? n : mul(n, -1.0f);   // clipping normal, out of the reference face
    bool alongU = (best % 2) == 0;
    float refHalf = alongU ? ref.hw : ref.hh;
    Vec side = alongU ? ref.v : ref.u;
    float sideHalf = alongU ? ref.hh : ref.hw;
    Vec faceC = add(ref.c, mul(cn, refHalf));

    // The incident face is the one most nearly facing the reference face: first the axis best
    // aligned with cn, then the sign that points against it.
    bool incU = !(std::fabs(dot(inc.v, cn)) > std::fabs(dot(inc.u, cn)));
    Vec faceAxis = incU ? inc.u : inc.v;
    float faceHalf = incU ? inc.hw : inc.hh;
    Vec edgeAxis = incU ? inc.v : inc.u;
    float edgeHalf = incU ? inc.hh : inc.hw;
    Vec faceN = dot(faceAxis, cn) > 0.0f ? mul(faceAxis, -1.0f) : faceAxis;
    Vec incC = add(inc.c, mul(faceN, faceHalf));
    Vec e0 = sub(incC, mul(edgeAxis, edgeHalf));
    Vec e1 = add(incC, mul(edgeAxis, edgeHalf));

    // Positions of the incident edge's ends along the reference face, measured from its middle.
    // The kept part of the edge lies between -sideHalf and sideHalf.
    float s0 = dot(sub(e0, faceC), side), s1 = dot(sub(e1, faceC), side);
    float t0, t1;
    bool any = true;
    if (std::fabs(s1 - s0) > 1e-6f) {
        // Edge parameters at the two side limits. With s0 = -3, s1 = 1 and sideHalf = 2 they are
        // 0.25 and 1.25, which clamp to the range 0.25 to 1.
        float ta = (-sideHalf - s0) / (s1 - s0), tb = (sideHalf - s0) / (s1 - s0);
        t0 = std::fmin(ta, tb);
        t1 = std::fmax(ta, tb);
        t0 = std::fmin(std::fmax(t0, 0.0f), 1.0f);
        t1 = std::fmin(std::fmax(t1, 0.0f), 1.0f);
    } else {
        // The edge runs almost straight along cn, so dividing by s1 - s0 is not possible; it is
        // kept whole or dropped whole.
        t0 = 0.0f;
        t1 = 1.0f;
        any = std::fabs(s0) <= sideHalf + 1e-6f;
    }
    Vec pts[2];
    int count = 0;
    if (any && t0 <= t1 + 1e-6f) {
        const float ts[2] = {t0, t1};
        for (float t : ts) {
            Vec p = add(e0, mul(sub(e1, e0), t));
            float sep = dot(sub(p, faceC), cn);
            // Ends in front of the reference face are dropped. The others move half their depth
            // back towards the face, so the point lies midway between the two surfaces.
            if (sep <= 1e-6f) pts[count++] = sub(p, mul(cn, sep * 0.5f));
        }
    }
    // The boxes do overlap, so a point is still owed when clipping leaves none; the midpoint of
    // the centres stands in.
    if (count == 0) {
        pts[0] = mul(add(a.c, b.c), 0.5f);
        count = 1;
    }
    m->normalX = n.x;
    m->normalY = n.y;
    m->point0X = pts[0].x;
    m->point0Y = pts[0].y;
    // With one point, count - 1 is 0 and point1 repeats point0.
    m->point1X = pts[count - 1].x;
    m->point1Y = pts[count - 1].y;
    m->depth = bestOverlap;
    m->pointCount = static_cast<uint8_t>(count);
    return true;
}

void negate_normal(ContactManifold* m) {
    m->normalX = -m->normalX;
    m->normalY = -m->normalY;
}

// ---- time of impact ----

// A shape over the step: start and end centres, axes of the current pose.
struct Swept {
    uint8_t shape;
    Vec c0, c1;
    Vec u, v;
    float hw, hh, r;
    bool rotates;
};

// Later code assumes fixed axes over the step, so a box that turns, or a circle that turns about
// an off-centre origin, is replaced by a circle that contains it at every angle. Half sizes 3 and
// 4 with an offset of length 2 give a radius of 5 + 2 = 7.
Swept sweep_of(const PhysicsBody* b) {
    Swept s;
    s.rotates = std::fabs(b->angle - b->prevAngle) > 1e-5f;
    float off2 = b->offsetX * b->offsetX + b->offsetY * b->offsetY;
    if (s.rotates && (b->shape == SHAPE_BOX || off2 > 1e-6f)) {
        // Its bounding circle around the origin.
        float base = b->shape == SHAPE_BOX
                         ? std::sqrt(b->halfWidth * b->halfWidth + b->halfHeight * b->halfHeight)
                         : b->radius;
        s.shape = SHAPE_CIRCLE;
        s.r = base + std::sqrt(off2);
        s.c0 = {b->prevX, b->prevY};
        s.c1 = {b->x, b->y};
        s.u = {1.0f, 0.0f};
        s.v = {0.0f, 1.0f};
        s.hw = s.hh = 0.0f;
        return s;
    }
    Placed p0 = place(b, b->prevAngle, b->prevX, b->prevY);
    Placed p1 = place_now(b);
    s.shape = b->shape;
    s.c0 = p0.c;
    s.c1 = p1.c;
    s.u = p1.u;
    s.v = p1.v;
    s.hw = b->halfWidth;
    s.hh = b->halfHeight;
    s.r = b->radius;
    return s;
}

void set_hit(ToiResult* r, float t, Vec n, Vec p) {
    r->hit = 1;
    r->fraction = t;
    r->normalX = n.x;
    r->normalY = n.y;
    r->pointX = p.x;
    r->pointY = p.y;
}

Vec unit_or_x(Vec d) {
    float d2 = dot(d, d);
    if (d2 <= 1e-12f) return {1.0f, 0.0f};
    return mul(d, 1.0f / std::sqrt(d2));
}

// Smallest root of |p + t d|^2 = r^2, or false.
bool first_root(Vec p, Vec d, float r, float* t) {
    float a = dot(d, d);
    // With almost no relative motion there is no meaningful crossing time, and the division below
    // needs a nonzero a.
    if (a <= 1e-6f) return false;
    float b = 2.0f * dot(p, d);
    float c = dot(p, p) - r * r;
    float disc = b * b - 4.0f * a * c;
    // The path misses the circle. Otherwise the smaller root is the entry: p = (-5, 0), d = (10,
    // 0) and r = 1 give a discriminant of 400 and t = (100 - 20) / 200 = 0.4.
    if (disc < 0.0f) return false;
    *t = (-b - std::sqrt(disc)) / (2.0f * a);
    return true;
}

// Treats a as standing still and moves b by the relative displacement, which reduces the pair to a
// point against a circle of the summed radii. Circles already overlapping report fraction 0.
bool toi_circle_circle(const Swept& a, const Swept& b, ToiResult* res) {
    Vec da = sub(a.c1, a.c0), db = sub(b.c1, b.c0);
    Vec d0 = sub(b.c0, a.c0);
    Vec dv = sub(db, da);
    float s = a.r + b.r;
    if (dot(d0, d0) < s * s) {
        Vec n = unit_or_x(d0);
        set_hit(res, 0.0f, n, add(a.c0, mul(n, a.r)));
        return true;
    }
    float t;
    if (!first_root(d0, dv, s, &t) || t < 0.0f || t > 1.0f) return false;
    Vec ca = add(a.c0, mul(da, t)), cb = add(b.c0, mul(db, t));
    Vec n = unit_or_x(sub(cb, ca));
    set_hit(res, t, n, add(ca, mul(n, a.r)));
    return true;
}

// Follows the circle's centre in the box's frame, with the box's own travel taken out. The centre
// hits when it reaches the box grown by the radius: four shifted faces joined by a rounded corner
// at each end.
bool toi_circle_box(const Swept& a, const Swept& b, ToiResult* res) {
    if (b.rotates) return false;
    auto local = [&](Vec p) { return Vec{dot(p, b.u), dot(p, b.v)}; };
    Vec p0 = local(sub(a.c0, b.c0));
    Vec p1 = local(sub(a.c1, b.c1));
    Vec d = sub(p1, p0);
    float r = a.r;
    auto toWorld = [&](Vec n) { return add(mul(b.u, n.x), mul(b.v, n.y)); };

    Vec q = {std::fmin(std::fmax(p0.x, -b.hw), b.hw), std::fmin(std::fmax(p0.y, -b.hh), b.hh)};
    Vec gap = sub(q, p0);
    if (dot(gap, gap) < r * r) {
        // A centre inside the box has no gap to take a direction from, so the normal points
        // towards the box's centre.
        Vec n = dot(gap, gap) > 1e-12f ? unit_or_x(gap) : unit_or_x(mul(p0, -1.0f));
        Vec nw = toWorld(n);
        set_hit(res, 0.0f, nw, add(a.c0, mul(nw, r)));
        return true;
    }
    // Any value above 1 means no hit yet; consider then keeps the earliest candidate within the
    // step.
    float best = 2.0f;
    Vec bestN = {1.0f, 0.0f};
    auto consider = [&](float t, Vec n) {
        if (t >= 0.0f && t <= 1.0f && t < best) {
            best = t;
            bestN = n;
        }
    };
    if (d.x > 1e-6f) {
        // Time for the centre to reach the left face pushed out by r. With half width 2, r = 1,
        // p0.x = -8 and d.x = 10, t = 5 / 10 = 0.5. It counts only if the centre is then level
        // with the face itself, since the corners cover the rest.
        float t = (-b.hw - r - p0.x) / d.x;
        if (std::fabs(p0.y + d.y * t) <= b.hh) consider(t, {1.0f, 0.0f});
    } else if (d.x < -1e-6f) {
        float t = (b.hw + r - p0.x) / d.x;
        if (std::fabs(p0.y + d.y * t) <= b.hh) consider(t, {-1.0f, 0.0f});
    }
    if (d.y > 1e-6f) {
        float t = (-b.hh - r - p0.y) / d.y;
        if (std::fabs(p0.x + d.x * t) <= b.hw) consider(t, {0.0f, 1.0f});
    } else if (d.y < -1e-6f) {
        float t = (b.hh + r - p0.y) / d.y;
        if (std::fabs(p0.x + d.x * t) <= b.hw) consider(t, {0.0f, -1.0f});
    }
    for (int i = 0; i < 4; i++) {
        // Bit 0 of i picks the x side and bit 1 the y side.
        Vec corner = {(i & 1) ? b.hw : -b.hw, (i & 2) ? b.hh : -b.hh};
        float t;
        if (!first_root(sub(p0, corner), d, r, &t) || t < 0.0f || t > 1.0f) continue;
        Vec hit = add(p0, mul(d, t));
        // Only the quarter of the corner circle outside both faces belongs to the grown box; hits
        // elsewhere on that circle are ignored.
        if ((hit.x - corner.x) * signp(corner.x) < -1e-6f || (hit.y - corner.y) * signp(corner.y) < -1e-6f) continue;
        consider(t, unit_or_x(sub(corner, hit)));
    }
    if (best > 1.0f) return false;
    Vec nw = toWorld(bestN);
    Vec centre = add(a.c0, mul(sub(a.c1, a.c0), best));
    set_hit(res, best, nw, add(centre, mul(nw, r)));
    return true;
}

float swept_projected(const Swept& s, Vec axis) {
    return std::fabs(dot(axis, s.u)) * s.hw + std::fabs(dot(axis, s.v)) * s.hh;
}

// Separating axis test over time. Each axis yields the interval in which the shadows overlap, and
// the boxes meet while all intervals overlap, so the latest entry is the moment of impact and its
// axis the normal.
bool toi_box_box(const Swept& a, const Swept& b, ToiResult* res) {
    if (a.rotates || b.rotates) return false;
    Vec da = sub(a.c1, a.c0), db = sub(b.c1, b.c0);
    Vec rel = sub(db, da);
    Vec q0 = sub(b.c0, a.c0);
    const Vec axes[4] = {a.u, a.v, b.u, b.v};
    float tIn = 0.0f, tOut = 1.0f;
    int entering = 0;
    float enterTime = 0.0f, enterRate = 0.0f;
    bool entered = false;
    int shallowest = 0;
    float shallowOverlap = 0.0f;
    for (int i = 0; i < 4; i++) {
        Vec ax = axes[i];
        float r = dot(ax, rel);
        float U = swept_projected(a, ax) + swept_projected(b, ax);
        float q = dot(ax, q0);
        float overlap = U - std::fabs(q);
        if (i == 0 || overlap < shallowOverlap) {
            shallowest = i;
            shallowOverlap = overlap;
        }
        if (std::fabs(r) <= 1e-6f) {
            // No relative motion along this axis, so a gap at the start lasts the whole step.
            if (U < std::fabs(q)) return false;
            continue;
        }
        // Solves |q + r t| = U. With U = 2, q = 5 and r = -6 the times are 7/6 and 0.5, put in
        // order below since the sign of r decides which comes first.
        float t0 = (-U - q) / r, t1 = (U - q) / r;
        if (t0 > t1) {
            float tmp = t0;
            t0 = t1;
            t1 = tmp;
        }
        if (t0 > 0.0f) {
            // When two axes are entered at practically the same time, as in a corner hit, the one
            // closing faster supplies the normal.
            if (!entered || t0 > enterTime + 1e-6f ||
                (std::fabs(t0 - enterTime) <= 1e-6f && std::fabs(r) > enterRate)) {
                entering = i;
                enterTime = t0;
                enterRate = std::fabs(r);
                entered = true;
            }
        }
        tIn = std::fmax(tIn, t0);
        tOut = std::fmin(tOut, t1);
        if (tIn > tOut) return false;
    }
    if (tOut < 0.0f || tIn > 1.0f) return false;
    // Touching or overlapping from the start, no axis is entered: the normal
    // is the axis of least overlap, as for the overlap test. (The first axis
    // would stop a box sliding along a floor it rests on.)
    if (!entered) entering = shallowest;
    float t = tIn;
    Vec ca = add(a.c0, mul(da, t)), cb = add(b.c0, mul(db, t));
    Vec n = axes[entering];
    if (dot(n, sub(cb, ca)) < 0.0f) n = mul(n, -1.0f);
    // Midway between the two surfaces along the normal; across it, in the
    // middle of where the two boxes overlap (not between their centres, which
    // for a long floor lies far from the body that touches it).
    float along = (dot(n, ca) + swept_projected(a, n) + dot(n, cb) - swept_projected(b, n)) * 0.5f;
    Vec tg = {-n.y, n.x};
    float ta = dot(tg, ca), tb = dot(tg, cb);
    float ra = swept_projected(a, tg), rb = swept_projected(b, tg);
    float lo = std::fmax(ta - ra, tb - rb), hi = std::fmin(ta + ra, tb + rb);
    // For a spanning 9 to 11 and a floor spanning -50 to 50 this gives 10, right at a. If the
    // spans miss each other slightly through rounding, the middle of the centres is used.
    float across = lo <= hi ? (lo + hi) * 0.5f : (ta + tb) * 0.5f;
    set_hit(res, t, n, add(mul(n, along), mul(tg, across)));
    return true;
}

}  // namespace

// The manifold is written only when the result is true; after false it still holds whatever it
// held before.
bool collide_bodies(const PhysicsBody* a, const PhysicsBody* b, ContactManifold* m) {
    if (a->shape == SHAPE_CIRCLE && b->shape == SHAPE_CIRCLE) return circle_circle(place_now(a), place_now(b), m);
    if (a->shape == SHAPE_BOX && b->shape == SHAPE_BOX) return box_box(a, b, m);
    if (a->shape == SHAPE_CIRCLE && b->shape == SHAPE_BOX) return circle_box(place_now(a), place_now(b), m);
    if (a->shape == SHAPE_BOX && b->shape == SHAPE_CIRCLE) {
        if (!circle_box(place_now(b), place_now(a), m)) return false;
        if (m) negate_normal(m);
        return true;
    }
    return false;
}

// The result is reset first, so a miss reads as hit 0 and fraction 1, the full step. The choice of
// routine uses the swept shape rather than the body's own, because a turning box arrives here as a
// circle.
bool time_of_impact(const PhysicsBody* a, const PhysicsBody* b, ToiResult* res) {
    res->hit = 0;
    res->fraction = 1.0f;
    res->normalX = res->normalY = 0.0f;
    res->pointX = res->pointY = 0.0f;
    Swept sa = sweep_of(a), sb = sweep_of(b);
    if (sa.shape == SHAPE_CIRCLE && sb.shape == SHAPE_CIRCLE) return toi_circle_circle(sa, sb, res);
    if (sa.shape == SHAPE_CIRCLE && sb.shape == SHAPE_BOX) return toi_circle_box(sa, sb, res);
    if (sa.shape == SHAPE_BOX && sb.shape == SHAPE_CIRCLE) {
        if (!toi_circle_box(sb, sa, res)) return false;
        res->normalX = -res->normalX;
        res->normalY = -res->normalY;
        return true;
    }
    if (sa.shape == SHAPE_BOX && sb.shape == SHAPE_BOX) return toi_box_box(sa, sb, res);
    return false;
}
