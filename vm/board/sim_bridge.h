// SimBridge: the shared-memory block the IDE's GPIO simulator maps, and the
// little process-wide object that creates, fills and releases it.
//
// The layout, the name and the byte accessors are platform/sim_memory_layout.h.
#pragma once

#include "platform/sim_memory_layout.h"

#include <cstdint>

// The mapped block, or null when there is none (never opened, failed, or
// released): natives then write nothing and read 0.
uint8_t* sim_view();

// Creates or opens the block and resets its contents; true when it is mapped.
// A second call while the block is held and carries the magic changes
// nothing. After Ctrl+C released the block, the rest of the run goes without.
bool sim_bridge_open();
// At every end of the program (after free_vm, whose LED finalizers still
// write into the block): version 0, the name removed, the view unmapped. The
// next open starts afresh.
void sim_bridge_shutdown();
