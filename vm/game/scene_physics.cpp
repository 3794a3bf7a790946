// Placeholder until the scene physics step lands: sprites keep the positions
// the program gives them.
#include "game/scene_physics.h"

#include "core/memory.h"

void scene_world_step(SceneData* scene, bool, float) {
    for (uint16_t i = 0; i < scene->spriteCount; ++i) {
        SpriteData* s = scene_sprite(scene, i);
        if (s->body) {
            s->body->syncX = s->x;
            s->body->syncY = s->y;
        }
    }
}

void scene_remove_sprite_body(SceneData*, SpriteData*) {}

void scene_free_world(SceneData* scene) {
    if (!scene->world) return;
    world_clear(scene->world);
    ReallocAlloc(scene->world, sizeof(PhysicsWorld), 0);
    scene->world = nullptr;
}

namespace {

void hand_world_settings(SceneData* scene) {
    world_wake_all(scene->world);
    scene->world->gravityX = 0;
    scene->world->gravityY = scene->gravity;
    scene->world->sleepingOn = scene->world->sleepingWas = scene->sleeping;
}

}  // namespace

void scene_gravity_changed(SceneData* scene, float) { hand_world_settings(scene); }

void scene_sleeping_changed(SceneData* scene, bool) { hand_world_settings(scene); }
