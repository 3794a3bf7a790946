#include "host/subsystems.h"

#include "core/subsystem.h"
#include "debugger/debugger.h"
#include "sound/sound_subsystem.h"

// One line per library KivoVM links, in the order their hooks run (a library
// after the ones it stands on). Modules that no library provides yet register
// as empty modules.
void register_linked_subsystems() {
    register_subsystem(&sound_subsystem());
    register_subsystem(&debugger_subsystem());
}
