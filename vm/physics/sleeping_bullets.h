// Sleeping islands of resting bodies, and continuous collision for bullets.
#pragma once

#include "physics/physics_world.h"

// After the solver (h = the step time), or with h = 0 and sleepAll for a
// request to put every island to sleep.
void world_update_sleep(PhysicsWorld* world, float h, bool sleepAll);
// After integration: bullets stop at their first impacts (at most two).
// False when a contact could not be stored.
bool world_solve_bullets(PhysicsWorld* world, float h);
