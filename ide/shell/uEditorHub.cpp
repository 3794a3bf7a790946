#include "shell/uEditorHub.h"

#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <algorithm>
#include <vector>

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

// The editor of the node's kind, by its type, else by its file's kind.
IDocumentEditor* editorFor(const TProjectNode* node) {
    if (!node) return nullptr;
    const TDocumentKind* kind = FindDocumentKind(node->NodeType);
    if (!kind && !node->FileName.isEmpty()) kind = FindDocumentKindForFile(node->FileName);
    return kind ? kind->Editor.get() : nullptr;
}

// Every registered editor once, in registration order.
std::vector<IDocumentEditor*> allEditors() {
    std::vector<IDocumentEditor*> editors;
    for (const TIdeSubsystem& s : IdeSubsystems()) {
        for (const TDocumentKind& d : s.Documents) {
            IDocumentEditor* e = d.Editor.get();
            if (e && std::find(editors.begin(), editors.end(), e) == editors.end()) editors.push_back(e);
        }
    }
    return editors;
}
}  // namespace

bool TEditorHub::ConfirmCloseEditors() {
    for (IDocumentEditor* e : allEditors()) {
        if (!e->MayCloseAll()) return false;
    }
    return true;
}

void TEditorHub::CloseAllEditors() {
    for (IDocumentEditor* e : allEditors()) e->CloseAll();
}

bool TEditorHub::SaveAllEditors() {
    bool saved = true;
    // Every editor saves, also after one failed.
    for (IDocumentEditor* e : allEditors()) saved = e->SaveAll() && saved;
    return saved;
}

bool TEditorHub::IsNodeOpen(TProjectNode* node) {
    IDocumentEditor* e = editorFor(node);
    return e && e->IsOpen(node);
}

void TEditorHub::OpenNode(TProjectNode* node) {
    // A file whose path leads out of the project (a link to elsewhere) has no
    // path here: its editor would show an empty document and save it nowhere.
    if (node && node->NodeType != pntFolder && node->FullPath.isEmpty() && !node->FilePathRelative.isEmpty()) {
        uDialogs::ShowMessage("Open", ProjectPaths::Shown(node->FilePathRelative) +
                                          " lies outside the project (a link that points out of it), so it has not "
                                          "been opened.",
                              TMsgDlgType::mtError);
        return;
    }
    if (IDocumentEditor* e = editorFor(node)) {
        e->Open(node);
        return;
    }
    const QString editor = node ? editorOf(*node) : QString();
    if (!editor.isEmpty()) notBuiltYet(node->FileName, editor);
}

void TEditorHub::CloseNodeEditor(TProjectNode* node) {
    if (IDocumentEditor* e = editorFor(node)) e->Close(node);
}


void TEditorHub::ReloadNode(TProjectNode* node, bool silent) {
    if (IDocumentEditor* e = editorFor(node)) e->Reload(node, silent);
}
