/*
 * Turns the records of sprites, grid maps and scenes into named fields for a debugger view. Each
 * entry point casts the untyped data pointer to its record and hands the values to the
 * ObjectFields sink in a fixed order. The view decides which fields appear, in what order and
 * under which names, so a change to one view's list does not reach the others. Body values of a
 * sprite without a body are given as nil.
 */
#include "game/object_fields.h"

#include "game/grid_map.h"
#include "game/scene.h"
#include "game/sprite.h"

namespace {

// A value outside the four known body types still gives a text, so a damaged or new type shows up
// as "unknown" instead of a null pointer.
const char* body_type_text(uint32_t body_type) {
    switch (body_type) {
    case BODY_VISUAL: return "visual";
    case BODY_DYNAMIC: return "dynamic";
    case BODY_STATIC: return "static";
    case BODY_KINEMATIC: return "kinematic";
    default: return "unknown";
    }
}

// The length of the list tells the shapes apart: four numbers for a rectangle, three for a circle,
// none without a collider. A circle keeps its radius in colliderW, so colliderH is left out.
void collider(const SpriteData& s, ObjectFields* out) {
    if (s.colliderType == COLLIDER_RECTANGLE)
        out->numbers("collider", {double(s.colliderX), double(s.colliderY), double(s.colliderW), double(s.colliderH)}, true);
    else if (s.colliderType == COLLIDER_CIRCLE)
        out->numbers("collider", {double(s.colliderX), double(s.colliderY), double(s.colliderW)}, true);
    else
        out->numbers("collider", {}, true);
}

// Velocity and acceleration: nil without a body.
void motion(const SpriteData& s, ObjectFields* out) {
    // The zeros only fill the list when there is no body; the last argument marks the field as
    // nil. The tests on b must stay, because the arguments are evaluated before the call.
    // Acceleration is read from the body's force fields.
    const SpriteBody* b = s.body;
    out->numbers("velocity", {b ? b->vx : 0.0, b ? b->vy : 0.0}, false, !b);
    out->numbers("acceleration", {b ? b->forceX : 0.0, b ? b->forceY : 0.0}, false, !b);
}

}  // namespace

// The data must point to a SpriteData, since nothing here checks the kind.
void sprite_fields(const void* data, ObjectView view, ObjectFields* out) {
    const SpriteData& s = *static_cast<const SpriteData*>(data);
    const SpriteBody* b = s.body;
    // Gives nil without a body, so that a missing friction is not mistaken for a friction of 0.
    // Callers still write b ? ... : 0, because their argument is read before this lambda can test
    // b.
    auto physical = [&](const char* name, float v) { out->value(name, b ? make_float(v) : NIL_VAL); };
    switch (view) {
    case ObjectView::Preview: {
        out->boolean("active", s.active);
        out->number("x", s.x);
        out->number("y", s.y);
        out->number("angle", s.angle);
        out->number("spin", s.spin);
        out->integer("frame", s.frame);
        out->integer("frames", s.frames);
        out->integer("frameRate", s.frameRate);
        out->boolean("loop", s.loop);
        out->boolean("pingPong", s.yoyo);
        out->integer("dir", s.dir);
        out->integer("width", s.width);
        out->integer("height", s.height);
        out->text("bodyType", body_type_text(s.bodyType));
        out->integer("pivotX", s.pivotX);
        out->integer("pivotY", s.pivotY);
        out->boolean("isCollidable", s.isCollidable);
        const bool rectangle = s.colliderType == COLLIDER_RECTANGLE, circle = s.colliderType == COLLIDER_CIRCLE;
        // The count must match the calls that follow for the group: shape, x and y make 3, a
        // radius makes 4, width and height make 5. A field added to the group needs its count
        // raised here too.
        out->group("collider", rectangle ? 5 : circle ? 4 : 3);
        out->integer("shape", s.colliderType);
        out->integer("x", s.colliderX);
        out->integer("y", s.colliderY);
        if (rectangle) {
            out->integer("width", s.colliderW);
            out->integer("height", s.colliderH);
        } else if (circle) {
            out->integer("radius", s.colliderW);
        }
        motion(s, out);
        physical("friction", b ? b->friction : 0);
        physical("mass", b ? b->mass : 0);
        physical("elasticity", b ? b->elasticity : 0);
        out->boolean("flipX", s.flipX);
        out->boolean("flipY", s.flipY);
        break;
    }
    case ObjectView::Page:
        out->boolean("active", s.active);
        out->number("x", s.x);
        out->number("y", s.y);
        out->integer("pivotX", s.pivotX);
        out->integer("pivotY", s.pivotY);
        out->number("angle", s.angle);
        out->number("spin", s.spin);
        out->integer("frames", s.frames);
        out->integer("frame", s.frame);
        out->integer("frameRate", s.frameRate);
        out->boolean("loop", s.loop);
        // This view calls the field yoyo, where the preview and the member view say pingPong; all
        // of them read the same flag.
        out->boolean("yoyo", s.yoyo);
        out->integer("dir", s.dir);
        out->integer("width", s.width);
        out->integer("height", s.height);
        out->boolean("isCollidable", s.isCollidable);
        collider(s, out);
        out->text("bodyType", body_type_text(s.bodyType));
        motion(s, out);
        physical("friction", b ? b->friction : 0);
        physical("mass", b ? b->mass : 0);
        physical("elasticity", b ? b->elasticity : 0);
        out->boolean("flipX", s.flipX);
        out->boolean("flipY", s.flipY);
        break;
    // Velocity and acceleration are split into single x and y numbers here, where the other views
    // give pairs. The collider and the body type are not part of this view.
    case ObjectView::Member:
        out->boolean("active", s.active);
        out->boolean("loop", s.loop);
        out->boolean("pingPong", s.yoyo);
        out->boolean("isCollidable", s.isCollidable);
        out->boolean("flipX", s.flipX);
        out->boolean("flipY", s.flipY);
        out->number("x", s.x);
        out->number("y", s.y);
        out->number("angle", s.angle);
        out->number("spin", s.spin);
        out->integer("frame", s.frame);
        out->integer("frames", s.frames);
        out->integer("frameRate", s.frameRate);
        out->integer("dir", s.dir);
        out->integer("pivotX", s.pivotX);
        out->integer("pivotY", s.pivotY);
        out->integer("width", s.width);
        out->integer("height", s.height);
        physical("friction", b ? b->friction : 0);
        physical("mass", b ? b->mass : 0);
        physical("elasticity", b ? b->elasticity : 0);
        physical("velocityX", b ? b->vx : 0);
        physical("velocityY", b ? b->vy : 0);
        physical("accelerationX", b ? b->forceX : 0);
        physical("accelerationY", b ? b->forceY : 0);
        break;
    case ObjectView::List:
        collider(s, out);
        motion(s, out);
        out->text("bodyType", body_type_text(s.bodyType));
        break;
    }
}

void grid_map_fields(const void* data, ObjectView view, ObjectFields* out) {
    const GridMapData& m = *static_cast<const GridMapData*>(data);
    // Grid maps add nothing to the list view, so the sink is left untouched.
    if (view == ObjectView::List) return;
    // make_obj is given a non-const pointer, hence the cast; the list is only wrapped as a value
    // here and not changed. A map without the list gives nil.
    auto list = [](const ObjList* l) { return l ? make_obj(const_cast<ObjList*>(l)) : NIL_VAL; };
    const bool page = view == ObjectView::Page;
    out->number("x", m.x);
    out->number("y", m.y);
    out->integer("width", m.width);
    out->integer("height", m.height);
    out->integer("cellCount", m.cellCount);
    out->integer("tileWidth", m.tileWidth);
    out->integer("tileHeight", m.tileHeight);
    out->number("elasticity", m.elasticity);
    // From here some names depend on the view: the page has bouncy, solids and platforms where the
    // others have elastic, solidsList and platformsList. The values behind solids and platforms
    // are the same lists in both cases.
    out->boolean(page ? "bouncy" : "elastic", m.bouncy);
    out->boolean("wrapX", m.wrapX);
    out->boolean("wrapY", m.wrapY);
    out->integer("emptyTile", m.emptyTile);
    // The page names the tileset; the preview and the paths only say whether there is one.
    if (page) out->value("tileset", m.tileset ? make_obj(m.tileset) : NIL_VAL);
    else out->value("tileset", m.tileset ? TRUE_VAL : NIL_VAL);
    out->value(page ? "solids" : "solidsList", list(m.solids));
    out->value(page ? "platforms" : "platformsList", list(m.platforms));
}

void scene_fields(const void* data, ObjectView view, ObjectFields* out) {
    const SceneData& s = *static_cast<const SceneData*>(data);
    if (view == ObjectView::List) return;
    const bool page = view == ObjectView::Page;
    out->number("cameraX", s.cameraX);
    out->number("cameraY", s.cameraY);
    // The same field goes out under two names, as does iters further down. Code that looks a field
    // up by name has to know which view it asked for.
    out->number(page ? "follow" : "smoothFactor", s.smoothFactor);
    out->integer("cameraModeX", s.cameraModeX);
    out->integer("cameraModeY", s.cameraModeY);
    out->number("boundsMinX", s.boundsMinX);
    out->number("boundsMinY", s.boundsMinY);
    out->number("boundsMaxX", s.boundsMaxX);
    out->number("boundsMaxY", s.boundsMaxY);
    out->boolean("useBounds", s.useBounds);
    out->number("gravity", s.gravity);
    out->integer(page ? "iters" : "solverIterations", s.iters);
    // The cull edges are those stored by the last scene_advance, so a camera moved since then is
    // not yet reflected in them.
    out->integer("cullLeft", s.cullLeft);
    out->integer("cullTop", s.cullTop);
    out->integer("cullRight", s.cullRight);
    out->integer("cullBottom", s.cullBottom);
}
