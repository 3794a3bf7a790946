#include "shell/uEditorHub.h"

#include "music/uMusicTemplates.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

namespace {
std::unique_ptr<TEditorHub>& current() {
    static std::unique_ptr<TEditorHub> hub = std::make_unique<TEditorHub>();
    return hub;
}
}  // namespace

TEditorHub& EditorHub() { return *current(); }
void SetEditorHub(std::unique_ptr<TEditorHub> hub) { current() = hub ? std::move(hub) : std::make_unique<TEditorHub>(); }

namespace {
// The wording of the ribbon's commands that come later.
void notBuiltYet(const QString& what, const QString& editor) {
    uOutputWin::Log("\"" + what + "\": the " + editor + " editor is not built yet.", 0x808080);
}

QString editorOf(const TProjectNode& node) {
    switch (node.NodeType) {
    case pntCode:
    case pntText: return "code";
    case pntImage: return "image";
    case pntSprite: return "sprite";
    case pntTilemap: return "tile map";
    case pntMusic: return "music";
    case pntScene: return "scene";
    default: return {};
    }
}
}  // namespace

void TEditorHub::OpenNode(TProjectNode* node) {
    const QString editor = node ? editorOf(*node) : QString();
    if (!editor.isEmpty()) notBuiltYet(node->FileName, editor);
}

QString TEditorHub::MusicTemplateText(int choice) { return uMusicTemplates::MusicTemplateText(choice); }

void TEditorHub::ImportImage(TProjectNode* folder) {
    (void)folder;
    notBuiltYet("Import Image", "image");
}

void TEditorHub::NewImage() { notBuiltYet("New Image", "image"); }
