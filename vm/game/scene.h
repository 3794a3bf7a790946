// Scenes: a grid map and a list of sprites under one camera, with the physics
// world run over them by update. A scene is an abstract object of kind Scene
// whose data is a SceneData; all scenes share one member table.
//
// The physics side (scene_physics.h) and the drawing of scenes (Draw.scene,
// grid_map_draw.cpp) read and write this record directly.
#pragma once

#include "core/object.h"
#include "game/sprite.h"
#include "physics/physics_world.h"

#include <cstdint>

enum SceneCameraMode : uint8_t { CAMERA_CLAMP = 0, CAMERA_FREE = 1, CAMERA_WRAP = 2 };

struct SceneData {
    float cameraX, cameraY;
    float smoothFactor;
    ObjAbstract* followTarget;          // a sprite, or null
    float boundsMinX, boundsMinY, boundsMaxX, boundsMaxY;
    uint8_t useBounds;
    uint8_t cameraModeX, cameraModeY;   // SceneCameraMode
    float gravity;
    uint8_t iters;
    uint8_t physics;
    uint8_t sleeping;
    uint8_t sleepAllRequest;
    float stepRate;
    float accumulator;
    float maxDelta;
    ObjAbstract* gridMap;               // a grid map, or null
    uint16_t spriteCapacity, spriteCount;
    ObjAbstract** sprites;              // sprite objects, spriteCount in use
    PhysicsWorld* world;                // null until a physics step finds a body
    int16_t cullLeft, cullTop, cullRight, cullBottom;
};

// A sprite list holds at most this many entries (its count is 16 bits).
constexpr uint16_t kSceneMaxSprites = 65535;
// At most this many fixed physics steps run in one update.
constexpr int kSceneMaxSteps = 4;

// The record of a scene value, or null for anything else.
inline SceneData* scene_of(Value value) {
    if (!is_obj_kind(ObjType::Abstract, value)) return nullptr;
    ObjAbstract* a = as<ObjAbstract>(value);
    return a->subkind == AbstractKind::Scene ? static_cast<SceneData*>(a->data) : nullptr;
}
// The record of the i-th sprite of the list (i < spriteCount).
inline SpriteData* scene_sprite(const SceneData* scene, uint16_t i) {
    return static_cast<SpriteData*>(scene->sprites[i]->data);
}

// A new scene with the creation values. Nothing holds it yet: the caller makes
// it reachable before allocating again.
ObjAbstract* new_scene_object();
// The work of Scene.update: fixed physics steps, camera follow, bounds and the
// cull rectangle, with the frame time of the frame clock.
void scene_advance(SceneData* scene);
// The physics step scene_advance runs (scene_world_step); tests put their own
// here to watch the steps.
extern void (*scene_step_fn)(SceneData* scene, bool firstStep, float dt);

ObjModule* register_scene_module();
void trace_scene(ObjAbstract* object);
