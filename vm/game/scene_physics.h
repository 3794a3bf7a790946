// The physics side of a scene: one step of the scene's world over its sprites,
// and what the scene's members tell the world. The scene code calls only these.
#pragma once

#include "game/scene.h"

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
