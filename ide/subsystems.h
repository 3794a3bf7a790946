// KivoIDE's composition: every subsystem the program links hands the shell
// its descriptor here, before the main window exists.
#pragma once

void RegisterIdeSubsystems();
