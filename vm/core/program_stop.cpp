#include "core/program_stop.h"

#include "core/opcodes.h"
#include "core/vm.h"

#include <cstdint>

static const uint8_t kStopProgram[1] = {static_cast<uint8_t>(Opcode::RETURN)};
static bool requested = false;

void stop_program() {
    requested = true;
    if (vm.frame_count <= 0) return;
    // The native's result lands above the outer frame's slots; its RETURN
    // closes every open upvalue and leaves run() with 0.
    vm.frame_count = 1;
    vm.try_count = 0;
    vm.frames[0].ip = const_cast<uint8_t*>(kStopProgram);
}

bool stop_requested() { return requested; }
void clear_stop_request() { requested = false; }
