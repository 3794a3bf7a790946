/*
 * Registers both editor windows as docks of one subsystem, each with a factory that builds its
 * form only when called.
 */
#include "assets/widgets/uAssetEditorsWidgets.h"

#include "assets/widgets/uImageEditorFinal.h"
#include "assets/widgets/uTilemapEditor.h"
#include "shell/uIdeSubsystem.h"

// The subsystem is moved into the registry, so both docks must be added before that call.
void RegisterAssetEditorWindows() {
    TIdeSubsystem s;
    s.Name = "assets.windows";
    // Freed on close, made again by the next use.
    s.Docks.push_back({"FormTilemapEditor", "Tilemap Editor",
                       [](QWidget* parent) -> QWidget* { return new TFormTilemapEditor(parent); }, true});
    s.Docks.push_back({"FormImageEditorFinal", "Image Editor",
                       [](QWidget* parent) -> QWidget* { return new TFormImageEditorFinal(parent); }, true});
    RegisterIdeSubsystem(std::move(s));
}
