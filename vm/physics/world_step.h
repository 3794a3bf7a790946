// One step of the world: integration, continuous collision of bullets, a
// sort-and-sweep contact search, a warm-started sequential-impulse solver
// with a two-point block solver, position correction, grounded flags, the
// impulse cache for the next step and the sleep update.
#pragma once

#include "physics/contact_tests.h"
#include "physics/physics_world.h"

// True when a sleep-all request was carried out in this step; false for an
// invalid time or parameter (the world is then left as it was) and otherwise.
bool world_step(PhysicsWorld* world, float dt, bool sleepAllNow);

// The contact search of a step on its own: bounds refreshed, the body order
// sorted by minX, sleepers touched by movers woken, and every overlapping
// pair's contact added. With force every body counts as awake. False when a
// contact could not be stored.
bool world_find_contacts(PhysicsWorld* world, bool force, bool probe);
// Stores a contact; when it cannot be stored okOut is cleared and, unless
// probe is set, the contact is resolved at once.
void world_add_contact(PhysicsWorld* world, uint16_t slotA, uint16_t slotB, const ContactManifold* manifold,
                       uint8_t kind, bool probe, bool* okOut);
// One normal and one friction impulse at point k.
void contact_solve_point(PhysicsWorld* world, PhysicsBody* a, PhysicsBody* b, ContactRecord* contact, int k);
// A KINEMATIC body that moved or turned since its previous pose, or has a
// velocity: it wakes what it touches and keeps it awake.
bool kinematic_body_moving(const PhysicsBody* body);
// Fills bias0 and bias1 of a new solid contact from the bodies' velocities.
void contact_restitution_bias(const PhysicsWorld* world, const PhysicsBody* a, const PhysicsBody* b,
                              ContactRecord* contact);
