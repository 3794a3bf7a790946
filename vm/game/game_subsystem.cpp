/*
 * Describes the game library to the VM core as one Subsystem record: tables of modules, event
 * handlers and object kinds, plus hooks for marking, stopping and resetting. The core gets the
 * record through game_subsystem, whose first call builds it and installs the map drawing hooks.
 */
#include "game/game.h"

#include "game/collision_events.h"
#include "game/grid_map.h"
#include "game/grid_map_draw.h"
#include "game/input.h"
#include "game/object_fields.h"
#include "game/scene.h"
#include "game/sprite.h"
#include "game/timer.h"

namespace {

const SubsystemModule kModules[] = {
    {"Input", register_input_module},
    {"Timer", register_timer_module},
    {"Sprite", register_sprite_module},
    {"GridMap", register_grid_map_module},
    {"Scene", register_scene_module},
};

const SubsystemAbstractKind kKinds[] = {
    {AbstractKind::Sprite, trace_sprite, "sprite", sprite_fields},
    {AbstractKind::GridMap, trace_grid_map, "gridmap", grid_map_fields},
    {AbstractKind::Scene, trace_scene, "scene", scene_fields},
};

const SubsystemEvent kEvents[] = {
    {EVENT_TIMER, dispatch_timer_event},
    {EVENT_COLLISION, dispatch_collision_event},
};

// Sprites named by waiting collision records may have no other reference, so the collector must
// reach them from here.
void game_mark_roots() {
    mark_timer_roots();
    mark_collision_roots();
}

void game_reset() {
    input_reset();
    collision_events_reset();
}

Subsystem make_game_subsystem() {
    // Draw's map and scene natives draw the records of this library.
    install_map_drawing();
    Subsystem s;
    s.name = "game";
    s.modules = kModules;
    s.module_count = static_cast<int>(sizeof kModules / sizeof kModules[0]);
    s.events = kEvents;
    s.event_count = static_cast<int>(sizeof kEvents / sizeof kEvents[0]);
    s.kinds = kKinds;
    s.kind_count = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);
    s.mark_roots = game_mark_roots;
    // The timer thread pushes into the ring: it stops before the ring goes.
    s.stop = timer_reset;
    s.reset = game_reset;
    return s;
}

}  // namespace

const Subsystem& game_subsystem() {
    // The static is built once, on the first call, and its pointers stay valid because the tables
    // it names are static too.
    static const Subsystem subsystem = make_game_subsystem();
    return subsystem;
}
