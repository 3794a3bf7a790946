#include "assets/widgets/uAssetEditorsWidgets.h"

#include "assets/widgets/uTilemapEditor.h"
#include "shell/uIdeSubsystem.h"

void RegisterAssetEditorWindows() {
    TIdeSubsystem s;
    s.Name = "assets.windows";
    // Freed on close, made again by the next use.
    s.Docks.push_back({"FormTilemapEditor", "Tilemap Editor",
                       [](QWidget* parent) -> QWidget* { return new TFormTilemapEditor(parent); }, true});
    RegisterIdeSubsystem(std::move(s));
}
