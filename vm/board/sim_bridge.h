// SimBridge: the shared-memory block the IDE's GPIO simulator maps, and the
// little process-wide object that creates, fills and releases it.
//
// The layout, the name and the byte accessors are platform/sim_memory_layout.h.
#pragma once

#include "platform/console_control.h"
#include "platform/sim_memory_layout.h"

#include <cstdint>

// The mapped block, or null when there is none (never opened, failed, or
// released): natives then write nothing and read 0.
uint8_t* sim_view();

namespace SimBridge {

// Creates or opens the block and resets its contents; true when it is mapped.
// A second call while the block is held and carries the magic changes
// nothing. After Ctrl+C released the block, the rest of the run goes without.
bool open();

// The console control handler that open installs. Every event prints
// "[SimBridge] Cerrando limpiamente..." first. Ctrl+C with the block mapped
// releases it and the program runs on (true); Ctrl+C with nothing mapped
// leaves the event to the next handler, so it ends the program (false). The
// terminal closing or a request to end releases the block and ends it too.
bool on_console_close(kivo::ConsoleControl event);

// At every end of the program (after free_vm, whose LED finalizers still
// write into the block): version 0, the name removed, the view unmapped. The
// next open starts afresh.
void shutdown();

}  // namespace SimBridge
