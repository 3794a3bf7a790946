#include "host/subsystems.h"

#include "board/board_subsystem.h"
#include "board/mqtt/mqtt_module.h"
#include "core/subsystem.h"
#include "debugger/debugger.h"
#include "game/game.h"
#include "media/media.h"
#include "sound/sound_subsystem.h"

// One line per library KivoVM links, in the order their hooks run (a library
// after the ones it stands on). Modules that no library provides yet register
// as empty modules.
void register_linked_subsystems() {
    register_subsystem(&media_subsystem());
    register_subsystem(&game_subsystem());
    register_subsystem(&sound_subsystem());
    register_subsystem(&mqtt_subsystem());
    register_subsystem(&board_subsystem());
    register_subsystem(&debugger_subsystem());
}
