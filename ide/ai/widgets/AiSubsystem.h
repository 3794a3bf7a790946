// The AI link's registration: KivoIDE calls it once at start-up, before the
// main window exists.
#pragma once

void RegisterAiSubsystem();
