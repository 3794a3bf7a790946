#include "host/subsystems.h"

#include "board/board_subsystem.h"
#include "core/subsystem.h"

// One line per library KivoVM links, in the order their hooks run (a library
// after the ones it stands on). Modules that no library provides yet register
// as empty modules.
void register_linked_subsystems() { register_subsystem(&board_subsystem()); }
