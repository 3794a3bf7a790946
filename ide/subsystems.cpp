#include "subsystems.h"

#include "assets/uAssetsSubsystem.h"
#include "music/uMusicSubsystem.h"

// One line per library KivoIDE links, a library after the ones it stands on.
void RegisterIdeSubsystems() {
    RegisterAssetsSubsystem();
    RegisterMusicSubsystem();
}
