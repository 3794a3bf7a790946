// The physics side of a scene: one step of the scene's world over its sprites,
// and what the scene's members tell the world. The scene code calls only these.
//
// A sprite with a body record, a bodyType other than VISUAL and a collider has
// one body in the world, whose userData is the sprite object; the sprite's
// state is copied into it before each step and the results are copied back.
// Every body's sprite is in the scene's list: removing a sprite takes its body
// out at once, and a step removes the bodies of sprites it no longer finds.
#pragma once

#include "game/scene.h"

struct SpriteColliderShape;

// One physics step of dt seconds; firstStep is true for the first step of an
// update, when the bodies' per-update sums restart.
void scene_world_step(SceneData* scene, bool firstStep, float dt);
// Takes the sprite's body out of the scene's world (Scene.removeSprite).
void scene_remove_sprite_body(SceneData* scene, SpriteData* sprite);
// Frees the scene's world and its arrays, if any; world becomes null.
void scene_free_world(SceneData* scene);
// Scene.gravity was given a new value (held in scene->gravity) while the
// scene has a world: wakes the bodies and hands the world gravity and sleeping.
void scene_gravity_changed(SceneData* scene, float oldGravity);
// Scene.sleeping was switched off while the scene has a world: the same.
void scene_sleeping_changed(SceneData* scene, bool wasSleeping);

// The scene's world, made with the engine's defaults when there is none.
PhysicsWorld* scene_get_world(SceneData* scene);
// Copies the sprite (object owner) into the body named by handle. False when
// the handle is invalid, the sprite has no collider or a value to copy is not
// finite (the body is then left untouched); true when the body was updated or
// left asleep as it was.
bool sync_sprite_to_body(PhysicsWorld* world, ObjAbstract* owner, float dt, bool created, BodyHandle handle);
