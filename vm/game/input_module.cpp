/*
 * Scripts bind actions to keys and ask whether an action is down, has just gone down or has just
 * come up. A query checks its argument, brings the shared action table up to date through
 * input_refresh and then compares the action's current and previous bytes. The refresh is skipped
 * while neither the clock's millisecond nor the display's frame count has moved, unless map or set
 * made one due. Actions without a key are passed over by the refresh, so set moves their state
 * itself.
 */
#include "game/input.h"

#include "core/error.h"
#include "core/native.h"
#include "media/display.h"

#include <SDL2/SDL.h>

#include <cstring>

InputAction input_actions[kInputActions];

namespace {

const uint8_t* sdl_keyboard_state(int* count) { return SDL_GetKeyboardState(count); }

bool table_ready = false;
// A refresh is due after map and after set on a keyed action, whatever the
// clock reads (it reads 0 through the program's first millisecond).
bool refresh_due = true;
uint32_t last_refresh_tick = 0;
// Display.update changes the keyboard state: each frame refreshes once even
// when frames come faster than the clock's ticks.
uint64_t last_refresh_frame = 0;

struct KeyName {
    const char* name;
    int32_t scancode;
};

const KeyName kNamedKeys[] = {
    {"ENTER", 40}, {"ESC", 41},   {"TAB", 43},   {"SPACE", 44}, {"RIGHT", 79}, {"LEFT", 80},
    {"DOWN", 81},  {"UP", 82},    {"CTRL", 224}, {"SHIFT", 225}, {"ALT", 226},
};

// Clears the table only the first time. map and set both call this, and a second clear would drop
// the actions bound before.
void make_ready() {
    if (table_ready) return;
    std::memset(input_actions, 0, sizeof input_actions);
    table_ready = true;
}

}  // namespace

const uint8_t* (*input_keyboard_state)(int* count) = sdl_keyboard_state;

// Matching is case-sensitive, so "a" and "enter" give 0. SDL numbers the letters from 4 and the
// digits from 30 with 0 after 9: "C" is 4 + 2 = 6, "9" is 30 + 8 = 38, and "0" needs a case of its
// own.
int32_t input_key_scancode(const char* name) {
    if (name[0] && !name[1]) {
        if (name[0] >= 'A' && name[0] <= 'Z') return 4 + (name[0] - 'A');
        if (name[0] >= '1' && name[0] <= '9') return 30 + (name[0] - '1');
        if (name[0] == '0') return 39;
    }
    for (const KeyName& k : kNamedKeys)
        if (std::strcmp(k.name, name) == 0) return k.scancode;
    return 0;
}

void input_refresh() {
    if (!table_ready) return;
    const uint32_t tick = media_clock.ticks_ms();
    // Queries within one tick and frame must share a refresh. A second one would copy current into
    // previous, and justPressed would turn false between two calls.
    if (!refresh_due && tick == last_refresh_tick && display.updates == last_refresh_frame) return;
    refresh_due = false;
    last_refresh_tick = tick;
    last_refresh_frame = display.updates;
    int count = 0;
    const uint8_t* keys = input_keyboard_state(&count);
    for (InputAction& a : input_actions) {
        // An action without a key keeps the edge that set gave it; moving current to previous here
        // would end that edge before the next set.
        if (!a.mapped || !a.scancode) continue;
        a.previous = a.current;
        // A null array or a scancode past its end counts as a key that is up. The forced state can
        // still hold the action down.
        const bool down = keys && a.scancode < count && keys[a.scancode];
        a.current = (down || a.forced) ? 1 : 0;
    }
}

void input_reset() {
    std::memset(input_actions, 0, sizeof input_actions);
    table_ready = true;
    refresh_due = true;
    last_refresh_tick = 0;
    last_refresh_frame = 0;
}

namespace {

// The action id of slots[1]; false with the raised error in *error.
bool action_arg(Value v, const char* member, int* action, Value* error) {
    if (!is_int(v)) {
        *error = vm_runtime_error(ERR_TYPE_MISMATCH, "Action ID for 'Input.%s()' must be an integer.", member);
        return false;
    }
    const int32_t id = as_int(v);
    if (id < 0 || id >= kInputActions) {
        *error = vm_runtime_error(ERR_INVALID_VALUE, "Action ID for 'Input.%s()' must be between 0 and %d.", member,
                                  kInputActions - 1);
        return false;
    }
    *action = id;
    return true;
}

Value input_map(int argc, Value* slots) {
    make_ready();
    if (argc != 2)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'Input.map()' expects 2 arguments, but got %d.", argc);
    int id = 0;
    Value error;
    if (!action_arg(slots[1], "map", &id, &error)) return error;
    if (!is_string(slots[2])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Key name for 'Input.map()' must be a string.");
    const int32_t scancode = input_key_scancode(as_cstring(slots[2]));
    if (!scancode)
        return vm_runtime_error(ERR_INVALID_VALUE, "Unknown key name for 'Input.map()': %s.", as_cstring(slots[2]));
    InputAction& a = input_actions[id];
    a.scancode = scancode;
    a.mapped = 1;
    // The old key's state must not carry over. A key already held while it is bound reads as just
    // pressed after the next refresh, with previous 0 and current 1.
    a.current = a.previous = a.forced = 0;
    refresh_due = true;
    return TRUE_VAL;
}

// pressed, justPressed, released: the action, refreshed when it is mapped.
const InputAction* queried(int argc, Value* slots, const char* member, Value* error) {
    if (argc != 1) {
        *error = vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'Input.%s()' expects 1 argument, but got %d.",
                                  member, argc);
        return nullptr;
    }
    int id = 0;
    if (!action_arg(slots[1], member, &id, error)) return nullptr;
    const InputAction* a = &input_actions[id];
    // An action that is not mapped costs no refresh. The three callers test mapped again, so it
    // answers false to all of them.
    if (table_ready && a->mapped) input_refresh();
    *error = NIL_VAL;
    return a;
}

Value input_pressed(int argc, Value* slots) {
    Value error;
    const InputAction* a = queried(argc, slots, "pressed", &error);
    if (!a) return error;
    return make_bool(table_ready && a->mapped && a->current);
}

Value input_just_pressed(int argc, Value* slots) {
    Value error;
    const InputAction* a = queried(argc, slots, "justPressed", &error);
    if (!a) return error;
    return make_bool(table_ready && a->mapped && a->current && !a->previous);
}

Value input_released(int argc, Value* slots) {
    Value error;
    const InputAction* a = queried(argc, slots, "released", &error);
    if (!a) return error;
    return make_bool(table_ready && a->mapped && !a->current && a->previous);
}

Value input_update(int argc, Value*) {
    if (argc != 0)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'Input.update()' expects 0 arguments, but got %d.",
                                argc);
    input_refresh();
    return TRUE_VAL;
}

Value input_set(int argc, Value* slots) {
    make_ready();
    if (argc != 2)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'Input.set()' expects 2 arguments, but got %d.", argc);
    int id = 0;
    Value error;
    if (!action_arg(slots[1], "set", &id, &error)) return error;
    bool state = false;
    if (is_bool(slots[2])) state = as_bool(slots[2]);
    else if (is_int(slots[2])) state = as_int(slots[2]) != 0;
    else return vm_runtime_error(ERR_TYPE_MISMATCH, "State for 'Input.set()' must be a boolean.");
    InputAction& a = input_actions[id];
    a.mapped = 1;
    a.forced = state ? 1 : 0;
    // With a key, the new state waits for the refresh, which joins it with the key's. Without one
    // the edge is made here: two calls with true give previous 0, current 1 and then 1, 1, so
    // justPressed holds only until the second call.
    if (a.scancode) {
        refresh_due = true;
    } else {
        a.previous = a.current;
        a.current = a.forced;
    }
    return TRUE_VAL;
}

}  // namespace

ObjModule* register_input_module() {
    ObjModule* module = new_module(copy_string("Input"));
    Table* t = &module->members;
    define_native(t, "map", input_map);
    define_native(t, "pressed", input_pressed);
    define_native(t, "justPressed", input_just_pressed);
    define_native(t, "released", input_released);
    define_native(t, "update", input_update);
    define_native(t, "set", input_set);
    return module;
}
