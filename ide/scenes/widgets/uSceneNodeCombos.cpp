/*
 * Fills the side panel's combos with project nodes, selects the ones the current room and layer
 * refer to, and reads a node id back out of a combo. The functions that fill, select, read and
 * compare accept a null combo. The TFormSceneEditor methods find the combos by object name and run
 * fill, then select, with Updating held true throughout. RefreshStaleCombos compares before it
 * refills, so items that still match the project are left alone.
 */
#include "scenes/widgets/uSceneNodeCombos.h"

#include "scenes/editor/uSceneFields.h"
#include "scenes/editor/uSceneRoomEdits.h"
#include "scenes/widgets/uSceneEditor.h"
#include "shell/uProjectManager.h"

#include <QComboBox>
#include <QEvent>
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

// The pointers are borrowed from the project's tree and hold only as long as their nodes do.
// Without a project or a project folder the list is empty.
QList<TProjectNode*> NodesOfKind(std::int32_t kind) {
    QList<TProjectNode*> out;
    if (ProjectManager && !ProjectManager->ProjectFolder.isEmpty()) walk(ProjectManager->RootNodes, kind, out);
    return out;
}

void FillNodeCombo(QComboBox* combo, std::int32_t kind, const QString& noneText) {
    if (!combo) return;
    // clear() and the first addItem() change the current index, which would reach the change
    // handlers as if the user had chosen.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(noneText, -1);
    for (const TProjectNode* n : NodesOfKind(kind)) combo->addItem(n->Name, n->ID);
}

void SelectComboNode(QComboBox* combo, std::int32_t id) {
    if (!combo) return;
    // findData gives -1 for an id that is not listed, and max turns that into item 0. In a combo
    // without items the check below then fails and nothing is selected.
    const int index = std::max(0, combo->findData(id));
    if (index < combo->count()) combo->setCurrentIndex(index);
}

std::int32_t ComboNodeId(const QComboBox* combo) {
    if (!combo || combo->currentIndex() < 0) return -1;
    bool ok = false;
    // An item without data, such as those MakeCombo adds, has no number to convert: ok is false
    // and the result is -1.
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
namespace {
class TEnterWatch : public QObject {
public:
    TEnterWatch(QObject* parent, std::function<void()> action) : QObject(parent), action(std::move(action)) {}
    // Returning false lets the combo handle the event itself as well.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Enter) action();
        return false;
    }

private:
    std::function<void()> action;
};
}  // namespace

QComboBox* MakeCombo(const char* name, const QStringList& items) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->addItems(items);
    return combo;
}

void OnPointerEnter(QComboBox* combo, std::function<void()> action) {
    // The combo is the filter's parent and deletes it. A second call adds a second filter beside
    // the first.
    combo->installEventFilter(new TEnterWatch(combo, std::move(action)));
}
}  // namespace uSceneNodeCombos

using namespace uSceneNodeCombos;

namespace {
QComboBox* comboNamed(QWidget* panel, const char* name) {
    return panel ? panel->findChild<QComboBox*>(name) : nullptr;
}

struct TResourceCombo {
    const char* Name;
    std::int32_t Kind;
    const char* None;
};
constexpr TResourceCombo ResourceCombos[] = {
    {"cbMusic", pntMusic, "(no music)"},
    {"cbCollisionMap", pntTilemap, "(no collision map)"},
    {"cbLayerTilemap", pntTilemap, "(no tilemap)"},
    {"cbLayerImage", pntImage, "(no image)"},
};
}  // namespace

void TFormSceneEditor::FillNodeCombos() {
    // The old value is put back at the end, so a caller that already holds Updating keeps it.
    // SelectComboNode blocks no signals; the flag is what marks its changes as made by code.
    const bool was = Updating;
    Updating = true;
    for (const TResourceCombo& c : ResourceCombos) FillNodeCombo(comboNamed(pnRight, c.Name), c.Kind, c.None);
    if (CurrentTab) {
        const TSceneDocument& doc = CurrentTab->Document;
        SelectComboNode(comboNamed(pnRight, "cbMusic"), doc.musicNodeID);
        SelectComboNode(comboNamed(pnRight, "cbCollisionMap"), doc.collisionMapNodeID);
        if (const TSceneLayer* layer = doc.ActiveLayer()) {
            SelectComboNode(comboNamed(pnRight, "cbLayerTilemap"), layer->tilemapNodeID);
            SelectComboNode(comboNamed(pnRight, "cbLayerImage"), layer->imageNodeID);
        }
    }
    FillFollowCombo();
    Updating = was;
    // The room's variables follow the room on every full refresh.
    RefreshRoomVars();
}

void TFormSceneEditor::FillFollowCombo() {
    QComboBox* follow = comboNamed(pnRight, "cbFollow");
    if (!follow) return;
    const bool was = Updating;
    Updating = true;
    {
        const QSignalBlocker block(follow);
        follow->clear();
        follow->addItem("(free camera)", -1);
        if (CurrentTab)
            for (const auto& [id, name] : FollowTargets(CurrentTab->Document)) follow->addItem(name, id);
    }
    SelectComboNode(follow, CurrentTab ? CurrentTab->Document.followId : -1);
    Updating = was;
}

void TFormSceneEditor::RefreshStaleCombos() {
    if (Updating) return;
    // One stale combo refills them all, so the search stops at the first.
    for (const TResourceCombo& c : ResourceCombos)
        if (QComboBox* combo = comboNamed(pnRight, c.Name); combo && ComboNodesStale(combo, c.Kind)) {
            FillNodeCombos();
            return;
        }
}
