#include "scenes/widgets/uSceneNodeCombos.h"

#include "scenes/uSceneFields.h"
#include "scenes/widgets/uSceneEditor.h"
#include "shell/uProjectManager.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <algorithm>

namespace uSceneNodeCombos {
namespace {
void walk(const TNodeList& nodes, std::int32_t kind, QList<TProjectNode*>& out) {
    for (const auto& n : nodes) {
        if (n->NodeType == kind) out << n.get();
        walk(n->Children, kind, out);
    }
}
}  // namespace

QList<TProjectNode*> NodesOfKind(std::int32_t kind) {
    QList<TProjectNode*> out;
    if (ProjectManager && !ProjectManager->ProjectFolder.isEmpty()) walk(ProjectManager->RootNodes, kind, out);
    return out;
}

void FillNodeCombo(QComboBox* combo, std::int32_t kind, const QString& noneText) {
    if (!combo) return;
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(noneText, -1);
    for (const TProjectNode* n : NodesOfKind(kind)) combo->addItem(n->Name, n->ID);
}

void SelectComboNode(QComboBox* combo, std::int32_t id) {
    if (!combo) return;
    const int index = std::max(0, combo->findData(id));
    if (index < combo->count()) combo->setCurrentIndex(index);
}

std::int32_t ComboNodeId(const QComboBox* combo) {
    if (!combo || combo->currentIndex() < 0) return -1;
    bool ok = false;
    const int id = combo->currentData().toInt(&ok);
    return ok ? id : -1;
}

bool ComboNodesStale(const QComboBox* combo, std::int32_t kind) {
    if (!combo) return false;
    QList<std::int32_t> ids;
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) {
        ids << combo->itemData(i).toInt();
        texts << combo->itemText(i);
    }
    return uSceneFields::ComboNodesStale(ids, texts, NodesOfKind(kind));
}
}  // namespace uSceneNodeCombos

using namespace uSceneNodeCombos;

void TFormSceneEditor::FillNodeCombos() {
    const bool was = Updating;
    Updating = true;
    const auto combo = [this](const char* name) { return pnRight ? pnRight->findChild<QComboBox*>(name) : nullptr; };
    QComboBox *music = combo("cbMusic"), *collision = combo("cbCollisionMap");
    QComboBox *tilemap = combo("cbLayerTilemap"), *image = combo("cbLayerImage"), *follow = combo("cbFollow");
    FillNodeCombo(music, pntMusic, "(no music)");
    FillNodeCombo(collision, pntTilemap, "(no collision map)");
    FillNodeCombo(tilemap, pntTilemap, "(no tilemap)");
    FillNodeCombo(image, pntImage, "(no image)");
    if (CurrentTab) {
        const TSceneDocument& doc = CurrentTab->Document;
        SelectComboNode(music, doc.musicNodeID);
        SelectComboNode(collision, doc.collisionMapNodeID);
        if (const TSceneLayer* layer = doc.ActiveLayer()) {
            SelectComboNode(tilemap, layer->tilemapNodeID);
            SelectComboNode(image, layer->imageNodeID);
        }
    }
    // cbFollow: the named sprites of the object layers that are not decor.
    if (follow) {
        const QSignalBlocker block(follow);
        follow->clear();
        follow->addItem("(free camera)", -1);
        if (CurrentTab)
            for (const auto& layer : CurrentTab->Document.layers) {
                if (layer->kind != lkEntities || layer->isDecor) continue;
                for (const auto& e : layer->elements)
                    if (e->kind == ekSprite && !e->name.trimmed().isEmpty()) follow->addItem(e->name, e->id);
            }
        SelectComboNode(follow, CurrentTab ? CurrentTab->Document.followId : -1);
    }
    Updating = was;
    // The room's variables follow the room on every full refresh.
    RefreshRoomVars();
}
