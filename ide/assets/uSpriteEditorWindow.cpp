#include "assets/uSpriteEditorWindow.h"

#include "shell/uIdeSubsystem.h"

namespace {
// The window's own provider, once showing the dock made it.
ISpriteEditorWindow* openedWindow(ISpriteEditorWindow* standIn) {
    if (!ShowIdeDock(kSpriteEditorDock)) return nullptr;
    ISpriteEditorWindow& window = Service<ISpriteEditorWindow>();
    return &window == standIn ? nullptr : &window;
}
}  // namespace

void ISpriteEditorWindow::OpenSprite(TProjectNode* node) {
    if (ISpriteEditorWindow* window = openedWindow(this)) window->OpenSprite(node);
}

void ISpriteEditorWindow::OpenNewSprite(TProjectNode* node) {
    if (ISpriteEditorWindow* window = openedWindow(this)) window->OpenNewSprite(node);
}
