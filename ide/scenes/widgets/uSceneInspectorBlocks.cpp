// The COMPONENTS block (the object's behaviours, each a header, a value grid
// and a delete button, and "+ Add behaviour..." through the picker) and the
// TEMPLATES block (the room's templates, made from a sprite, renamed, removed).
#include "scenes/editor/uSceneComponentEdits.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/editor/uSceneDialogHelpers.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneInspectorRows.h"
#include "scenes/widgets/uScenePicker.h"
#include "scenes/widgets/uSceneValueGrid.h"
#include "shell/IdeServices.h"

#include <QHeaderView>
#include <QComboBox>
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
    btPrefabAdd->setEnabled(single);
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
    btPrefabAdd = Button("btPrefabAdd", "Make template");
    btPrefabAdd->setToolTip("Turn the selected object into a reusable template");
    lblPfNew = Row(panel, "From object", {btPrefabAdd});
    panel->itemAt(panel->count() - 1)->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding));
    cbPrefabList = new QComboBox;
    cbPrefabList->setObjectName("cbPrefabList");
    btPrefabDel = Button("btPrefabDel", "Remove");
    btPrefabDel->setToolTip("Delete the selected template");
    lblPfSel = Row(panel, "Template", {cbPrefabList});
    // The remove button keeps its own width beside the stretched combo.
    panel->itemAt(panel->count() - 1)->layout()->addWidget(btPrefabDel);
    edPrefabName = Edit("edPrefabName");
    lblPfName = Row(panel, "Name", {edPrefabName});
    lblPrefabWhat = Note("lblPrefabWhat");
    panel->addWidget(lblPrefabWhat);
    lblPfNew->setObjectName("lblPfNew");
    lblPfSel->setObjectName("lblPfSel");
    lblPfName->setObjectName("lblPfName");
    wireEdit(edPrefabName, [this] { commitTemplateName(); });
    connect(btPrefabAdd, &QToolButton::clicked, this, [this] { makeTemplate(); });
    connect(btPrefabDel, &QToolButton::clicked, this, [this] { deleteTemplate(); });
    connect(cbPrefabList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (editor.Updating) return;
        commitTyped();
        templateIndex = index;
        RefreshTemplates();
    });
}

void TSceneInspector::RefreshTemplates() {
    commitTyped();
    const bool was = editor.Updating;
    editor.Updating = true;
    cbPrefabList->clear();
    edPrefabName->clear();
    lblPrefabWhat->clear();
    templateTab = editor.CurrentTab;
    const TSceneDocument* doc = templateTab ? &templateTab->Document : nullptr;
    const int count = doc ? static_cast<int>(doc->prefabs.size()) : 0;
    if (doc) {
        for (int i = 0; i < count; ++i) cbPrefabList->addItem(doc->prefabs[i]->prefabName);
        if (templateIndex >= count) templateIndex = count - 1;
        if (templateIndex < 0 && count > 0) templateIndex = 0;
        if (templateIndex >= 0) cbPrefabList->setCurrentIndex(templateIndex);
    }
    const TScenePrefab* chosen = doc && templateIndex >= 0 ? doc->prefabs[templateIndex].get() : nullptr;
    btPrefabDel->setEnabled(chosen);
    edPrefabName->setEnabled(chosen);
    if (chosen) {
        edPrefabName->setText(chosen->prefabName);
        lblPrefabWhat->setText(TemplateSummary(*chosen));
    }
    editor.Updating = was;
    LayoutObjectBody();  // the summary may have gained or lost its line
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
