// ISceneModelService (shell/uSceneModelService.h) answered by the scene
// model's word table, its quoting and its atomic writer: installed by the
// scenes subsystem in KivoIDE, and by the programs without KivoIDE's
// subsystems (kivo-assets, kivo-board-tool, tests) themselves.
#pragma once

void InstallSceneModelProvider();
