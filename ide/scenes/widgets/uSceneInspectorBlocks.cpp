// The COMPONENTS block (the object's behaviours, each a header, a value grid
// and a delete button, and "+ Add behaviour..." through the picker) and the
// TEMPLATES block (the room's templates, made from a sprite, renamed, removed).
#include "scenes/uSceneComponentEdits.h"
#include "scenes/uSceneComponents.h"
#include "scenes/uSceneDialogHelpers.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneInspectorRows.h"
#include "scenes/widgets/uScenePicker.h"
#include "scenes/widgets/uSceneValueGrid.h"
#include "shell/IdeServices.h"

#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>

using namespace uSceneInspectorRows;

void TSceneInspector::buildBehaviours(QVBoxLayout* panel) {
    Head(panel, "COMPONENTS");
    btAddBehaviour = Button("btAddBehaviour", "+ Add behaviour...");
    btAddBehaviour->setToolTip("Attach a behaviour to the object");
    panel->addWidget(btAddBehaviour, 0, Qt::AlignLeft);
    lblBehavioursHint = Note("lblBehavioursHint");
    panel->addWidget(lblBehavioursHint);
    buildBehaviourBlocks();
    panel->addWidget(pnObjBlocks);
    connect(btAddBehaviour, &QToolButton::clicked, this, [this] { addBehaviour(); });
}

void TSceneInspector::RefreshBehaviours() {
    const bool was = editor.Updating;
    editor.Updating = true;
    const TSceneDocument* doc = objectTab ? &objectTab->Document : nullptr;
    const TSceneElement* e = doc ? doc->FindElement(objectId) : nullptr;
    const bool single = e && objectIds.size() == 1;
    lblBehavioursHint->setText(doc ? BehavioursHint(*doc, objectTab->Selection) : QString());
    // Four blocks at most; a fifth behaviour is kept but not shown.
    const int count = single ? std::min(static_cast<int>(e->components.size()), 4) : 0;
    const SceneDialogHelpers::TSceneChoiceSources sources =
        count > 0 ? SceneDialogHelpers::TSceneChoiceSources::FromProject() : SceneDialogHelpers::TSceneChoiceSources();
    for (int b = 0; b < static_cast<int>(vleComps.size()); ++b) {
        const bool on = b < count;
        pnComp[b]->setVisible(on);
        if (!on) continue;
        const TSceneComponent& c = *e->components[b];
        QString caption, hint;
        BehaviourHeader(*doc, *e, c, caption, hint);
        lblCompHeads[b]->setText(caption);
        pnComp[b]->setToolTip(hint);
        TSceneComponentDef def;
        const SceneDialogHelpers::TSceneValueRows rows =
            uSceneComponents::FindBehaviourDef(c.kind, def)
                ? SceneDialogHelpers::FillValueGrid(doc, def.Fields, &c.values, sources)
                : SceneDialogHelpers::TSceneValueRows();
        vleComps[b]->Fill(rows);
    }
    blocksShown = count;
    btAddBehaviour->setEnabled(single);
    btPrefabAdd->setEnabled(single && e->kind != ekPath);
    editor.Updating = was;
    LayoutObjectBody();
}

void TSceneInspector::addBehaviour() {
    TSceneTab* tab = tabOf(objectTab);
    if (!tab || objectIds.size() != 1) return;
    const std::int32_t id = objectId;
    const TSceneDocument* asked = &tab->Document;
    SceneDialogHelpers::TPickItems items;
    SceneDialogHelpers::BehaviourPickerItems(asked, asked->FindElement(id), items);
    QString kind;
    if (!uScenePicker::PickFromList("Add behaviour", items, kind, this)) return;
    // The picker ran the event loop: the room may have changed or closed.
    tab = editor.CurrentTab;
    if (!tab || &tab->Document != asked || !tab->Document.FindElement(id)) return;
    const TSceneEditResult r = AddBehaviourTo({tab->Document, editor.History, tab->History}, id, kind);
    if (r.Applied) edited(*tab, r.Status, true);
}

void TSceneInspector::deleteBehaviour(int block) {
    TSceneTab* tab = tabOf(objectTab);
    if (tab && DeleteBehaviourAt({tab->Document, editor.History, tab->History}, objectId, block))
        edited(*tab, {}, true);
}

void TSceneInspector::commitBehaviour(int block) {
    TSceneTab* tab = tabOf(objectTab);
    if (!tab || block >= blocksShown) return;
    if (CommitBehaviourValues({tab->Document, editor.History, tab->History}, objectId, block,
                              vleComps[block]->Values()))
        edited(*tab, {}, false);
}

// ---- TEMPLATES ----

void TSceneInspector::buildTemplates() {
    auto* panel = qobject_cast<QVBoxLayout*>(grpPrefabRows->layout());
    lbPrefabs = new QListWidget;
    lbPrefabs->setObjectName("lbPrefabs");
    lbPrefabs->setFixedHeight(90);
    panel->addWidget(lbPrefabs);
    edPrefabName = Edit("edPrefabName");
    Row(panel, "Name", {edPrefabName});
    btPrefabAdd = Button("btPrefabAdd", "Make template");
    btPrefabDel = Button("btPrefabDel", "Remove");
    Buttons(panel, {btPrefabAdd, btPrefabDel});
    wireEdit(edPrefabName, [this] { commitTemplateName(); });
    connect(btPrefabAdd, &QToolButton::clicked, this, [this] { makeTemplate(); });
    connect(btPrefabDel, &QToolButton::clicked, this, [this] { deleteTemplate(); });
    connect(lbPrefabs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (editor.Updating) return;
        commitTyped();
        templateIndex = row;
        RefreshTemplates();
    });
}

void TSceneInspector::RefreshTemplates() {
    commitTyped();
    const bool was = editor.Updating;
    editor.Updating = true;
    templateTab = editor.CurrentTab;
    const TSceneDocument* doc = templateTab ? &templateTab->Document : nullptr;
    const int count = doc ? static_cast<int>(doc->prefabs.size()) : 0;
    lbPrefabs->clear();
    for (int i = 0; i < count; ++i)
        lbPrefabs->addItem(doc->prefabs[i]->prefabName + "   " + TemplateSummary(*doc->prefabs[i]));
    if (templateIndex >= count || (templateIndex < 0 && count > 0)) templateIndex = count - 1;
    lbPrefabs->setCurrentRow(templateIndex);
    edPrefabName->setText(templateIndex >= 0 ? doc->prefabs[templateIndex]->prefabName : QString());
    edPrefabName->setEnabled(templateIndex >= 0);
    btPrefabDel->setEnabled(templateIndex >= 0);
    editor.Updating = was;
}

void TSceneInspector::makeTemplate() {
    TSceneTab* tab = tabOf(objectTab);
    if (!tab) return;
    TSceneEditResult r;
    const int index = MakeTemplateFrom({tab->Document, editor.History, tab->History}, objectId, r);
    if (index < 0) {
        if (!r.Status.isEmpty()) uDialogs::ShowMessage("Scene Editor", r.Status, TMsgDlgType::mtInformation);
        return;
    }
    templateIndex = index;
    edited(*tab, r.Status, true);
}

void TSceneInspector::deleteTemplate() {
    TSceneTab* tab = tabOf(templateTab);
    if (tab && DeleteTemplateAt({tab->Document, editor.History, tab->History}, templateIndex)) edited(*tab, {}, true);
}

void TSceneInspector::commitTemplateName() {
    TSceneTab* tab = tabOf(templateTab);
    if (!tab) return;
    const TSceneEditResult r =
        RenameTemplateAt({tab->Document, editor.History, tab->History}, templateIndex, edPrefabName->text());
    if (r.Applied) {
        edited(*tab, r.Status, true);
        return;
    }
    if (r.Status.isEmpty()) return;
    if (templateIndex >= 0 && templateIndex < static_cast<int>(tab->Document.prefabs.size()))
        edPrefabName->setText(tab->Document.prefabs[templateIndex]->prefabName);
    uDialogs::ShowMessage("Scene Editor", r.Status, TMsgDlgType::mtInformation);
}
