/*
 * Takes the block name from KIVO_SIM_MEMORY when non-empty, else builds one per effective user,
 * like "/KivoEsp32SimMem-1000".
 */
#include "platform/sim_memory_layout.h"

#include <cstdlib>
#include <unistd.h>

namespace sim {

std::string memory_name() {
    if (const char* name = std::getenv("KIVO_SIM_MEMORY"); name && *name) return name;
    return "/KivoEsp32SimMem-" + std::to_string(static_cast<unsigned long>(geteuid()));
}

}  // namespace sim
