#include "shell/uEditorHub.h"

namespace {
std::unique_ptr<TEditorHub>& current() {
    static std::unique_ptr<TEditorHub> hub = std::make_unique<TEditorHub>();
    return hub;
}
}  // namespace

TEditorHub& EditorHub() { return *current(); }
void SetEditorHub(std::unique_ptr<TEditorHub> hub) { current() = hub ? std::move(hub) : std::make_unique<TEditorHub>(); }
