// The scene model as a subsystem of KivoIDE: what other subsystems take from
// it through the shell's services.
#pragma once

// ISceneModelService (shell/uSceneModelService.h) answered by the scene
// model's word table and atomic writer. Programs without KivoIDE's
// subsystems (kivo-assets, tests) call it themselves.
void InstallSceneModelProvider();

void RegisterScenesSubsystem();
