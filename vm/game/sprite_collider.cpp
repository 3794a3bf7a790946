/*
 * Turns a sprite's integer collider fields, pivot and flips into a centre offset with half sizes,
 * the geometry from which the contact bodies and the circle sweep are set up.
 */
#include "game/sprite_collider.h"

#include <cmath>

bool sprite_collider_shape(const SpriteData* s, SpriteColliderShape* out) {
    // With width 32, colliderX 4 and colliderW 10, flipX gives 28 here and 18 once the size is
    // taken off, so the span 4..14 becomes 18..28.
    float fx = s->flipX ? float(s->width) - float(s->colliderX) : float(s->colliderX);
    float fy = s->flipY ? float(s->height) - float(s->colliderY) : float(s->colliderY);
    if (s->colliderType == COLLIDER_RECTANGLE && s->colliderW > 0 && s->colliderH > 0) {
        const float w = float(s->colliderW), h = float(s->colliderH);
        // (colliderX, colliderY) is the top-left corner, so a flip moves it by the size too.
        if (s->flipX) fx -= w;
        if (s->flipY) fy -= h;
        out->kind = SHAPE_BOX;
        out->halfWidth = w * 0.5f;
        out->halfHeight = h * 0.5f;
        out->radius = std::sqrt(out->halfWidth * out->halfWidth + out->halfHeight * out->halfHeight);
        out->offsetX = fx - float(s->pivotX) + out->halfWidth;
        out->offsetY = fy - float(s->pivotY) + out->halfHeight;
        return true;
    }
    if (s->colliderType == COLLIDER_CIRCLE && s->colliderW > 0) {
        // For a circle colliderW holds the radius, not the diameter.
        const float r = float(s->colliderW);
        out->kind = SHAPE_CIRCLE;
        out->halfWidth = out->halfHeight = out->radius = r;
        out->offsetX = fx - float(s->pivotX);
        out->offsetY = fy - float(s->pivotY);
        return true;
    }
    return false;
}
