// The scene subsystem's registration in KivoIDE: the scene model's service,
// the scene step of the resource build and the note on a main file that
// loads no room. Tools reach the service without it
// (codegen/uSceneModelProvider.h).
#pragma once

void RegisterScenesSubsystem();
