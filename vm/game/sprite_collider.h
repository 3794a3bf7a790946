// The physics shape of a sprite's collider, as bodies and grid sweeps see it.
#pragma once

#include "game/sprite.h"

struct SpriteColliderShape {
    ShapeKind kind;
    float halfWidth, halfHeight;
    float radius;            // bounding radius: half diagonal of a box, the circle's radius
    float offsetX, offsetY;  // collider centre from the pivot, in unrotated sprite coordinates
};

// False when the sprite has no usable collider (no rectangle of positive size,
// no circle of positive radius). Flips mirror the collider inside the frame.
bool sprite_collider_shape(const SpriteData* sprite, SpriteColliderShape* out);
