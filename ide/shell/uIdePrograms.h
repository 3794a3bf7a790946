// KivoCompiler and KivoVM for KivoIDE's builds and runs: when the settings
// name a program that is not there, the one beside the IDE or in the build
// tree's layout (compiler/KivoCompiler, vm/host/KivoVM beside ide/) takes its
// place for this run, and the log says which. The settings file keeps its
// value until the user saves the settings.
#pragma once

class TProjectManager;

namespace uIdePrograms {
void FindIdePrograms(TProjectManager& manager);
}
