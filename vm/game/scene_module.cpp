// The Scene object and module: the sprite list, the camera with its follow
// and bounds, and update, which runs the fixed physics steps.
#include "game/scene.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "game/grid_map.h"
#include "game/scene_physics.h"
#include "media/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Steps are called through this pointer, never directly, so a replacement sees the same firstStep
// flag and step length as the real one.
void (*scene_step_fn)(SceneData* scene, bool firstStep, float dt) = scene_world_step;

namespace {

// The world goes first, while the record that points to it is still there. The array is released
// by its capacity, the size it was allocated with, and not by spriteCount. The sprites themselves
// belong to the collector and are not freed here.
void free_scene(ObjAbstract* object) {
    auto* sc = static_cast<SceneData*>(object->data);
    if (!sc) return;
    scene_free_world(sc);
    free_array(sc->sprites, sc->spriteCapacity);
    ReallocAlloc(sc, sizeof(SceneData), 0);
    object->data = nullptr;
}

char* scene_text(ObjAbstract*) { return strdup("<scene>"); }

// The receiver is in slot 0 and the arguments start at slot 1. The cast is unchecked, so a
// function using this may only be registered in the Scene member table.
SceneData* self(Value* slots) { return static_cast<SceneData*>(as<ObjAbstract>(slots[0])->data); }

// A view width of 0 means that no separate view is set, and the full display width counts instead.
float view_width() { return display.view_width ? display.view_width : display.width; }
float view_height() { return display.view_height ? display.view_height : display.height; }

// The cull fields are 16-bit: a camera beyond their range (or not a number)
// is held at their edge instead of wrapping around.
int16_t cull_coordinate(float v) {
    // Written as a negated comparison so that NaN lands here too and becomes 0; converting it to
    // an integer would be undefined. For example -40000 gives -32768, 40000 gives 32767, and 12.9
    // is cut to 12.
    if (!(v > -32768.0f)) return v != v ? 0 : -32768;
    if (v >= 32767.0f) return 32767;
    return static_cast<int16_t>(v);
}

void keep_positions(SceneData* sc) {
    for (uint16_t i = 0; i < sc->spriteCount; ++i) {
        SpriteData* s = scene_sprite(sc, i);
        s->prevX = s->x;
        s->prevY = s->y;
    }
}

// Runs either one step as long as the frame or a number of equal steps paid from the accumulator.
// With stepRate 60 a step is about 0.0167 s: a frame of 0.04 s runs two steps and leaves about
// 0.0067 s for the next one.
void run_physics(SceneData* sc) {
    const float frame = frame_clock.delta;
    // Without a step rate each update makes exactly one step. maxDelta caps it, so a long pause
    // does not become one huge movement.
    if (sc->stepRate <= 0) {
        keep_positions(sc);
        scene_step_fn(sc, true, std::min(sc->maxDelta, frame));
        return;
    }
    const float h = std::min(sc->maxDelta, 1.0f / sc->stepRate);
    sc->accumulator += std::min(sc->maxDelta, frame);
    // Too little time for a step yet: positions and previous positions both stay as the last
    // stepped frame left them. That is why keep_positions comes only after this test.
    if (!(sc->accumulator >= h)) return;
    keep_positions(sc);
    int steps = 0;
    do {
        // Only the first step of an update carries the flag. Previous positions are saved once
        // before the loop, so they span all of its steps.
        scene_step_fn(sc, steps == 0, h);
        sc->accumulator = std::max(0.0f, sc->accumulator - h);
        ++steps;
    } while (sc->accumulator >= h && steps < kSceneMaxSteps);
    // A slow frame leaves at most one step of backlog.
    if (sc->accumulator > h) sc->accumulator = h;
}

void follow_target(SceneData* sc) {
    if (!sc->followTarget) return;
    const auto* t = static_cast<SpriteData*>(sc->followTarget->data);
    // The goal is the camera's top left corner that puts the target in the middle: with a view 320
    // wide and the target at x 500, it is 500 - 160 = 340.
    const float goalX = t->x - view_width() * 0.5f, goalY = t->y - view_height() * 0.5f;
    // A factor of 1 jumps straight to the goal. A factor of 0 matches neither branch, so the
    // camera stands still although a target is set.
    if (sc->smoothFactor >= 1) {
        sc->cameraX = goalX;
        sc->cameraY = goalY;
    } else if (sc->smoothFactor > 0) {
        // The factor is the share per frame at 60 frames per second.
        const float k = 1 - std::pow(1 - sc->smoothFactor, frame_clock.delta * 60);
        // The exponent keeps the pace independent of the frame rate. With factor 0.5 a frame of
        // 1/60 s covers 0.5 of the way, and one of 1/30 s covers 1 - 0.25 = 0.75, the same as two
        // short frames.
        sc->cameraX += (goalX - sc->cameraX) * k;
        sc->cameraY += (goalY - sc->cameraY) * k;
    }
}

// Applies to one axis. FREE falls through and returns the coordinate unchanged, as does WRAP when
// the range is empty or negative, which also avoids a division by zero in fmod.
float bounded(float c, float lo, float hi, uint8_t mode) {
    if (mode == CAMERA_CLAMP) {
        if (c < lo) return lo;
        if (c > hi) return hi;
    } else if (mode == CAMERA_WRAP) {
        const float range = hi - lo;
        if (range > 0) {
            // fmod keeps the sign of its first argument, so a camera left of the range needs one
            // more range added: with bounds 0 to 100, -30 gives -30 and then 70.
            float r = std::fmod(c - lo, range);
            if (r < 0) r += range;
            return lo + r;
        }
    }
    return c;
}

// --- members ---

#define SCENE_NO_ARGUMENTS(text) \
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, text)

bool is_sprite(Value v) { return sprite_of(v) != nullptr; }

Value sc_set_grid_map(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "setGridMap expects 1 argument.");
    if (!is_nil(slots[1]) && !is_grid_map(slots[1]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument must be a GridMap or nil.");
    // Only the pointer is stored; trace_scene keeps the map alive from then on. Bounds taken from
    // an earlier map stay until setBoundsFromGrid is called again.
    self(slots)->gridMap = is_nil(slots[1]) ? nullptr : as<ObjAbstract>(slots[1]);
    return NIL_VAL;
}

Value sc_get_grid_map(int argc, Value* slots) {
    SCENE_NO_ARGUMENTS("getGridMap expects no arguments.");
    ObjAbstract* g = self(slots)->gridMap;
    return g ? make_obj(g) : NIL_VAL;
}

// Duplicates are not refused: a sprite added twice takes two entries, and removeSprite takes out
// one at a time. False means that the list is full.
Value sc_add_sprite(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "addSprite expects 1 argument.");
    if (!is_sprite(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument must be a Sprite.");
    SceneData* sc = self(slots);
    if (sc->spriteCount == sc->spriteCapacity) {
        if (sc->spriteCapacity == kSceneMaxSprites) return FALSE_VAL;
        // Capacity runs 0, 4, 6, 9, 13 and so on. The sum is made in 32 bits because 16 would
        // overflow near the top: 50000 grows to 75000 and is then cut to 65535.
        const uint32_t grown = sc->spriteCapacity < 4 ? 4u : sc->spriteCapacity + sc->spriteCapacity / 2u;
        const uint16_t capacity = static_cast<uint16_t>(std::min<uint32_t>(grown, kSceneMaxSprites));
        // The scene and the sprite stay in their slots while this may collect.
        sc->sprites = grow_array(sc->sprites, sc->spriteCapacity, capacity);
        sc->spriteCapacity = capacity;
    }
    sc->sprites[sc->spriteCount++] = as<ObjAbstract>(slots[1]);
    return TRUE_VAL;
}

// The last entry fills the gap, so the order is not kept: taking B out of A, B, C, D leaves A, D,
// C. False means that the sprite was not in the list.
Value sc_remove_sprite(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "removeSprite expects 1 argument.");
    if (!is_sprite(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument must be a Sprite.");
    SceneData* sc = self(slots);
    ObjAbstract* sprite = as<ObjAbstract>(slots[1]);
    ObjAbstract** end = sc->sprites + sc->spriteCount;
    ObjAbstract** at = std::find(sc->sprites, end, sprite);
    if (at == end) return FALSE_VAL;
    *at = sc->sprites[--sc->spriteCount];
    if (sc->spriteCount == 0) {
        // The last sprite is gone, so the whole world is dropped instead of a single body.
        scene_free_world(sc);
    } else if (std::find(sc->sprites, sc->sprites + sc->spriteCount, sprite) == sc->sprites + sc->spriteCount) {
        // The body may go only with the sprite's last entry. If the sprite was added twice, the
        // search finds the other entry and the body stays.
        scene_remove_sprite_body(sc, static_cast<SpriteData*>(sprite->data));
    }
    return TRUE_VAL;
}

Value sc_clear_sprites(int argc, Value* slots) {
    SCENE_NO_ARGUMENTS("clearSprites expects no arguments.");
    SceneData* sc = self(slots);
    scene_free_world(sc);
    // A sleepAll still waiting was meant for the sprites being dropped and must not reach those
    // added later. The array keeps its capacity for them.
    sc->sleepAllRequest = 0;
    sc->spriteCount = 0;
    return NIL_VAL;
}

Value sc_sprite_count(int argc, Value* slots) {
    SCENE_NO_ARGUMENTS("getSpriteCount expects no arguments.");
    return make_int(self(slots)->spriteCount);
}

Value sc_set_camera(int argc, Value* slots) {
    if (argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "setCamera expects 2 arguments (x, y).");
    if (!is_number(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "x must be a number.");
    if (!is_number(slots[2])) return vm_runtime_error(ERR_TYPE_MISMATCH, "y must be a number.");
    SceneData* sc = self(slots);
    sc->cameraX = static_cast<float>(as_number(slots[1]));
    sc->cameraY = static_cast<float>(as_number(slots[2]));
    // The target is dropped, otherwise the next update could move the camera off this position
    // again. Bounds are not applied here but in scene_advance.
    sc->followTarget = nullptr;
    return NIL_VAL;
}

Value pair_list(Value a, Value b) {
    ObjList* list = new_list();
    // The new list must be reachable while the appends allocate, since a collection at that point
    // would free it.
    push(make_obj(list));
    list_append(list, a);
    list_append(list, b);
    pop();
    return make_obj(list);
}

Value sc_get_camera(int argc, Value* slots) {
    SCENE_NO_ARGUMENTS("getCamera expects no arguments.");
    SceneData* sc = self(slots);
    return pair_list(make_float(sc->cameraX), make_float(sc->cameraY));
}

Value sc_follow(int argc, Value* slots) {
    if (argc < 1 || argc > 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "follow expects 1 or 2 arguments.");
    if (!is_sprite(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "First argument must be a Sprite.");
    float smooth = 1;
    if (argc == 2) {
        if (!is_number(slots[2])) return vm_runtime_error(ERR_TYPE_MISMATCH, "smoothFactor must be a number.");
        smooth = static_cast<float>(as_number(slots[2]));
        // Limits the factor to 0 through 1. NaN fails both comparisons and becomes 0, which keeps
        // it out of the camera position.
        smooth = smooth > 1 ? 1 : smooth > 0 ? smooth : 0;
    }
    SceneData* sc = self(slots);
    sc->followTarget = as<ObjAbstract>(slots[1]);
    sc->smoothFactor = smooth;
    return NIL_VAL;
}

Value sc_unfollow(int argc, Value* slots) {
    SCENE_NO_ARGUMENTS("unfollow expects no arguments.");
    self(slots)->followTarget = nullptr;
    return NIL_VAL;
}

Value sc_set_bounds(int argc, Value* slots) {
    if (argc != 4)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "setBounds expects 4 arguments (minX, minY, maxX, maxY).");
    static const char* const kNames[] = {"minX", "minY", "maxX", "maxY"};
    // All four numbers are checked before the scene is touched, so a wrong argument leaves the old
    // bounds in force. They limit the camera's top left corner, not the right or bottom edge of
    // the view.
    float v[4];
    for (int i = 0; i < 4; ++i) {
        if (!is_number(slots[1 + i])) return vm_runtime_error(ERR_TYPE_MISMATCH, "%s must be a number.", kNames[i]);
        v[i] = static_cast<float>(as_number(slots[1 + i]));
    }
    SceneData* sc = self(slots);
    sc->boundsMinX = v[0];
    sc->boundsMinY = v[1];
    sc->boundsMaxX = v[2];
    sc->boundsMaxY = v[3];
    sc->useBounds = 1;
    return NIL_VAL;
}

// The bounds of one axis from the map's extent; a map smaller than the view
// is centred in it.
void bounds_from_extent(float origin, float extent, float view, float* lo, float* hi) {
    *lo = origin;
    *hi = extent + origin - view;
    // For a map 1000 wide in a view of 320 the camera may go from 0 to 680. For one 200 wide the
    // upper limit would be -120, so both limits become 100 - 160 = -60, which leaves 60 free on
    // either side.
    if (*lo > *hi) *lo = *hi = extent * 0.5f + origin - view * 0.5f;
}

// Takes a snapshot: a map that is moved, or a view that changes size, needs another call.
Value sc_set_bounds_from_grid(int argc, Value* slots) {
    SCENE_NO_ARGUMENTS("setBoundsFromGrid expects no arguments.");
    SceneData* sc = self(slots);
    if (!sc->gridMap) return vm_runtime_error(ERR_INVALID_VALUE, "No GridMap assigned to scene.");
    const auto* g = static_cast<GridMapData*>(sc->gridMap->data);
    const float mapW = static_cast<float>(static_cast<uint32_t>(g->width) * g->tileWidth);
    const float mapH = static_cast<float>(static_cast<uint32_t>(g->height) * g->tileHeight);
    bounds_from_extent(g->x, mapW, view_width(), &sc->boundsMinX, &sc->boundsMaxX);
    bounds_from_extent(g->y, mapH, view_height(), &sc->boundsMinY, &sc->boundsMaxY);
    sc->useBounds = 1;
    // A wrapping axis has no edge to stop at, so the camera is left free there. Modes set earlier
    // through cameraMode are overwritten on both axes.
    sc->cameraModeX = g->wrapX ? CAMERA_FREE : CAMERA_CLAMP;
    sc->cameraModeY = g->wrapY ? CAMERA_FREE : CAMERA_CLAMP;
    return NIL_VAL;
}

Value sc_clear_bounds(int argc, Value* slots) {
    SCENE_NO_ARGUMENTS("clearBounds expects no arguments.");
    // Only the switch goes off. The four limits and the camera modes keep their values.
    self(slots)->useBounds = 0;
    return NIL_VAL;
}

Value sc_camera_mode(int argc, Value* slots) {
    SceneData* sc = self(slots);
    if (argc == 0) return pair_list(make_int(sc->cameraModeX), make_int(sc->cameraModeY));
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Invalid number of arguments.");
    if (!is_list(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument must be a list [modeX, modeY].");
    const ObjList* list = as<ObjList>(slots[1]);
    if (list->count != 2) return vm_runtime_error(ERR_INVALID_VALUE, "List must contain exactly 2 elements.");
    static const char* const kType[] = {"First element must be an integer (0-2).", "Second element must be an integer (0-2)."};
    static const char* const kRange[] = {"ModeX must be 0 (CLAMP), 1 (FREE), or 2 (WRAP).",
                                         "ModeY must be 0 (CLAMP), 1 (FREE), or 2 (WRAP)."};
    // Both elements are checked before either mode is stored, so [1, 7] fails without changing
    // modeX.
    uint8_t modes[2];
    for (int i = 0; i < 2; ++i) {
        const Value v = list->items[i];
        if (!is_int(v)) return vm_runtime_error(ERR_TYPE_MISMATCH, "%s", kType[i]);
        if (as_int(v) < CAMERA_CLAMP || as_int(v) > CAMERA_WRAP) return vm_runtime_error(ERR_INVALID_VALUE, "%s", kRange[i]);
        modes[i] = static_cast<uint8_t>(as_int(v));
    }
    sc->cameraModeX = modes[0];
    sc->cameraModeY = modes[1];
    return TRUE_VAL;
}

// An accessor's argument count: 0 reads, 1 writes.
bool accessor_count(int argc, const char* name, Value* error) {
    if (argc <= 1) return true;
    *error = vm_runtime_error(ERR_INVALID_ARG_NUMBER, "%s expects 0 or 1 argument.", name);
    return false;
}

Value flag_accessor(int argc, Value* slots, const char* name, uint8_t SceneData::*field, void (*changed)(SceneData*, bool)) {
    Value error;
    if (!accessor_count(argc, name, &error)) return error;
    SceneData* sc = self(slots);
    if (argc == 0) return make_bool(sc->*field);
    if (!is_bool(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "%s must be a boolean.", name);
    // The old value is taken before the write because the hook runs afterwards: it finds the new
    // value in the scene and gets the old one as its argument.
    const bool was = sc->*field;
    sc->*field = as_bool(slots[1]);
    if (changed) changed(sc, was);
    return TRUE_VAL;
}

Value sc_physics(int argc, Value* slots) { return flag_accessor(argc, slots, "physics", &SceneData::physics, nullptr); }

void sleeping_written(SceneData* sc, bool was) {
    // Only a change from on to off with a world present is passed on; writing the same value again
    // does nothing more.
    if (was && !sc->sleeping && sc->world) scene_sleeping_changed(sc, was);
}
Value sc_sleeping(int argc, Value* slots) {
    return flag_accessor(argc, slots, "sleeping", &SceneData::sleeping, sleeping_written);
}

// A float accessor; store applies the written value and gives false when it
// leaves the field alone.
Value number_accessor(int argc, Value* slots, const char* name, float SceneData::*field, void (*store)(SceneData*, float)) {
    Value error;
    if (!accessor_count(argc, name, &error)) return error;
    SceneData* sc = self(slots);
    if (argc == 0) return make_float(sc->*field);
    if (!is_number(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "%s must be a number.", name);
    // The answer is true whatever store did with the number: maxDelta(0) keeps the old limit and
    // still returns true.
    store(sc, static_cast<float>(as_number(slots[1])));
    return TRUE_VAL;
}

Value sc_gravity(int argc, Value* slots) {
    return number_accessor(argc, slots, "gravity", &SceneData::gravity, [](SceneData* sc, float v) {
        const float old = sc->gravity;
        sc->gravity = v;
        // The field already holds the new gravity, so the old one is handed over separately.
        // Without a world, or with an equal value, there is nothing to pass on.
        if (v != old && sc->world) scene_gravity_changed(sc, old);
    });
}

Value sc_step_rate(int argc, Value* slots) {
    return number_accessor(argc, slots, "stepRate", &SceneData::stepRate, [](SceneData* sc, float v) {
        // Zero, negative numbers and NaN all become 0, which selects one step per frame in
        // run_physics.
        sc->stepRate = v > 0 ? v : 0;
        // Time saved up for the old step length would count wrongly against the new one: 0.03 s
        // left at rate 30 would be worth three steps at rate 120.
        sc->accumulator = 0;
    });
}

Value sc_max_delta(int argc, Value* slots) {
    return number_accessor(argc, slots, "maxDelta", &SceneData::maxDelta, [](SceneData* sc, float v) {
        // The limit must stay above 0. run_physics takes its step length from it, and with a
        // length of 0 the loop would run empty steps up to kSceneMaxSteps.
        if (v > 0) sc->maxDelta = v;
    });
}

Value sc_iters(int argc, Value* slots) {
    Value error;
    if (!accessor_count(argc, "iters", &error)) return error;
    SceneData* sc = self(slots);
    if (argc == 0) return make_int(sc->iters);
    if (!is_int(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "iters must be an integer.");
    const int32_t v = as_int(slots[1]);
    // Limited before it is narrowed to 8 bits: 300 becomes 255 and not 44, while 0 and negative
    // numbers become 1.
    sc->iters = static_cast<uint8_t>(v > 0 ? std::min(v, 255) : 1);
    return TRUE_VAL;
}

Value sc_sleep_all(int argc, Value* slots) {
    SCENE_NO_ARGUMENTS("sleepAll expects no arguments.");
    // Only leaves a request in the scene; no body is touched during this call.
    self(slots)->sleepAllRequest = 1;
    return NIL_VAL;
}

Value sc_update(int argc, Value* slots) {
    SCENE_NO_ARGUMENTS("update expects no arguments.");
    scene_advance(self(slots));
    return NIL_VAL;
}

Value scene_new(int argc, Value*) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Scene.new expects no arguments.");
    return make_obj(new_scene_object());
}

}  // namespace

ObjAbstract* new_scene_object() {
    ObjAbstract* object = new_abstract(AbstractKind::Scene);
    object->free_fn = free_scene;
    object->to_text_fn = scene_text;
    push(make_obj(object));
    auto* sc = static_cast<SceneData*>(ReallocAlloc(nullptr, 0, sizeof(SceneData)));
    // Zeroing is part of the creation values: no map, target, sprites or world, both camera modes
    // CLAMP, bounds off, and stepRate 0, so a new scene makes one step per frame.
    std::memset(sc, 0, sizeof *sc);
    sc->iters = 3;
    sc->physics = 1;
    sc->maxDelta = 0.05f;
    object->data = sc;
    pop();
    return object;
}

// The order matters: physics moves the sprites, the camera follows their new positions, the bounds
// correct the camera, and the cull edges come from the corrected camera. Following before the
// physics would leave the camera a frame behind.
void scene_advance(SceneData* sc) {
    // With no sprites there is nothing to put to sleep, and an old request must not catch the
    // first sprites added later.
    if (sc->sleeping && sc->sleepAllRequest && sc->spriteCount == 0) sc->sleepAllRequest = 0;
    if (sc->physics && sc->spriteCount > 0) {
        run_physics(sc);
    } else {
        // No step runs here, so previous and current positions are made equal and the sprites
        // count as not having moved. The step gravity is cleared so that no value from an earlier
        // physics step remains in the body.
        for (uint16_t i = 0; i < sc->spriteCount; ++i) {
            SpriteData* s = scene_sprite(sc, i);
            s->prevX = s->x;
            s->prevY = s->y;
            if (s->body) s->body->stepGravityAbs = s->body->stepGravity = 0;
        }
    }
    follow_target(sc);
    if (sc->useBounds) {
        sc->cameraX = bounded(sc->cameraX, sc->boundsMinX, sc->boundsMaxX, sc->cameraModeX);
        sc->cameraY = bounded(sc->cameraY, sc->boundsMinY, sc->boundsMaxY, sc->cameraModeY);
    }
    sc->cullLeft = cull_coordinate(sc->cameraX);
    sc->cullTop = cull_coordinate(sc->cameraY);
    sc->cullRight = cull_coordinate(view_width() + sc->cameraX);
    sc->cullBottom = cull_coordinate(view_height() + sc->cameraY);
}

// The target is marked apart from the list because follow accepts a sprite that was never added.
// Entries past spriteCount are leftovers of removed sprites; they are not marked and must not be
// read.
void trace_scene(ObjAbstract* object) {
    auto* sc = static_cast<SceneData*>(object->data);
    if (sc->gridMap) mark_object(sc->gridMap);
    if (sc->followTarget) mark_object(sc->followTarget);
    for (uint16_t i = 0; i < sc->spriteCount; ++i) mark_object(sc->sprites[i]);
}

ObjModule* register_scene_module() {
    ObjString* name = copy_string("Scene");
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    // Scenes share this table's slots: it is complete before the first scene.
    Table* shared = abstract_member_table(AbstractKind::Scene);
    // The table is emptied first, so registering the module again starts from a clean set of
    // members.
    free_table(shared);
    init_table(shared);
    const std::pair<const char*, NativeFn> methods[] = {
        {"setGridMap", sc_set_grid_map}, {"getGridMap", sc_get_grid_map}, {"addSprite", sc_add_sprite},
        {"removeSprite", sc_remove_sprite}, {"clearSprites", sc_clear_sprites}, {"spriteCount", sc_sprite_count},
        {"setCamera", sc_set_camera}, {"getCamera", sc_get_camera}, {"follow", sc_follow},
        {"unfollow", sc_unfollow}, {"setBounds", sc_set_bounds}, {"setBoundsFromGrid", sc_set_bounds_from_grid},
        {"clearBounds", sc_clear_bounds}, {"cameraMode", sc_camera_mode},
    };
    for (const auto& [n, fn] : methods) define_native(shared, n, fn);
    define_native_property(shared, "physics", sc_physics);
    define_native_property(shared, "gravity", sc_gravity);
    define_native_property(shared, "sleeping", sc_sleeping);
    define_native(shared, "sleepAll", sc_sleep_all);
    define_native(shared, "update", sc_update);
    define_native_property(shared, "iters", sc_iters);
    define_native_property(shared, "stepRate", sc_step_rate);
    define_native_property(shared, "maxDelta", sc_max_delta);
    define_native(&module->members, "new", scene_new);
    define_native_constant(&module->members, "CLAMP", make_int(CAMERA_CLAMP));
    define_native_constant(&module->members, "FREE", make_int(CAMERA_FREE));
    define_native_constant(&module->members, "WRAP", make_int(CAMERA_WRAP));
    // Matches the two pushes above, which keep the name and the module reachable while the members
    // are being defined.
    drop(2);
    return module;
}
