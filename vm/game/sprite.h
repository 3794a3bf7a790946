// Sprites: positioned, rotatable, animated pictures with a collider and, when
// they take part in physics, a body record. A sprite is an abstract object of
// kind Sprite whose data is a SpriteData; all sprites share one member table.
#pragma once

#include "core/object.h"
#include "game/sprite_metadata.h"
#include "physics/physics_world.h"

#include <cstdint>

struct SpriteBody {
    float vx, vy;
    float forceX, forceY;
    float syncX, syncY;
    float mass;
    float invMass;
    float friction;
    float elasticity;
    uint8_t onGround;
    uint16_t handleSlot;
    uint32_t handleGeneration;
    uint32_t worldId;
    float angularVel;
    uint8_t fixedRotation;
    uint8_t bullet;
    float angularDamping;
    float torque;
    float gravityScale;
    float damping;
    uint16_t category;
    uint16_t collideWith;
    float stepGravityAbs;
    float stepGravity;
};

// bodyType holds one of the engine's BodyType values (VISUAL, DYNAMIC, STATIC, KINEMATIC).
enum SpriteCollider : int32_t { COLLIDER_RECTANGLE = 1, COLLIDER_CIRCLE = 2 };

struct SpriteData {
    float x, y;
    float prevX, prevY;
    float angle;
    float spin;
    uint32_t frameTick;
    int32_t transformVersion;
    int16_t pivotX, pivotY;
    uint16_t width, height;
    int16_t frameRate;
    uint8_t frames;
    uint8_t frame;
    int8_t dir;
    uint32_t bodyType;
    uint8_t active;
    uint8_t isCollidable;
    uint8_t loop;
    uint8_t yoyo;
    uint8_t flipX, flipY;
    uint8_t sheetFrames;
    int16_t sheetFrameHeight;
    SpriteBody* body;
    uint16_t imageCapacity, imageCount;
    ObjBitmap** images;
    int32_t colliderType;
    int32_t colliderX, colliderY;
    float boundRadius;
    int32_t colliderW;
    int32_t colliderH;
    float cosCache, sinCache;
    uint32_t cacheVersion;
    Value collisionCallback;
    float minImpulse;
};

// A sprite holds at most this many frame pictures: its frame count is 8 bits.
constexpr int kSpriteMaxFrames = 255;

// The record of a sprite value, or null for anything else.
SpriteData* sprite_of(Value value);
// A new sprite with the defaults of Sprite.new at (x, y) and no frames. Nothing
// holds it yet: the caller makes it reachable before allocating again.
ObjAbstract* new_sprite_object(float x, float y);
// Appends a frame bitmap; width, height and the centred pivot follow it.
// False (the line printed) when either is missing or the sprite is full.
bool Sprite_Add_Image(SpriteData* sprite, ObjBitmap* bitmap);
// Sets a rectangle collider and its bounding radius.
void sprite_set_rect_collider(SpriteData* s, int32_t x, int32_t y, int32_t w, int32_t h);
// The body, made with its creation values when missing.
SpriteBody* sprite_get_body(SpriteData* sprite);

// One animation step (spin and frame advance by the frame clock).
void sprite_animate(SpriteData* sprite);
void sprite_refresh_rotation(SpriteData* sprite);
// Draws an active sprite with frames after its animation step (Draw.sprite).
bool draw_sprite_value(Value value);
// The same for a sprite seen by a camera whose top-left corner is at
// (cameraX, cameraY) of the world (Draw.scene).
void draw_sprite_in_camera(SpriteData* sprite, float cameraX, float cameraY);

ObjModule* register_sprite_module();
void trace_sprite(ObjAbstract* object);
