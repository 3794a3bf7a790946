/*
 * Defines the debug hook's shared state, which starts disarmed with no function installed.
 */
#include "core/debug_hook.h"

std::atomic<bool> debug_hook_armed{false};
void (*debug_hook)(CallFrame* frame) = nullptr;
DebugHookView debug_hook_view;
std::atomic<bool> debug_hook_every_position{true};
const uint8_t kDebugEnterProgram[1] = {kDebugEnterCode};
