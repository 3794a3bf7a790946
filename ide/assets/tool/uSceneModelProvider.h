// The scene model service for the programs that run the asset library without
// KivoIDE (kivo-assets, the tests): the one place that installs it, so that it
// turns into the scene subsystem's own provider when that library is linked.
#pragma once

void InstallSceneModelProvider();
