// The Input module: 16 actions bound to key names, read from SDL's keyboard
// state (which SDL changes only while Display.update pumps events).
#pragma once

#include "core/object.h"

#include <cstdint>

constexpr int kInputActions = 16;

struct InputAction {
    uint8_t mapped;
    uint8_t current;
    uint8_t previous;
    uint8_t forced;
    int32_t scancode;   // 0 for none
};

extern InputAction input_actions[kInputActions];

// The keyboard state the refresh reads, as a seam for the tests (SDL's own
// array by default): count gets the array's length.
extern const uint8_t* (*input_keyboard_state)(int* count);

// The SDL scancode of a key name ("A", "ENTER", "LEFT", ...); 0 when unknown.
int32_t input_key_scancode(const char* name);
void input_refresh();
// Zeroes the table and marks it ready (VM teardown).
void input_reset();

ObjModule* register_input_module();
