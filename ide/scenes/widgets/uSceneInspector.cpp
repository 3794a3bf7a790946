// The inspector's frame: its sections in the side panel, the commit that a
// refresh runs first for a box left typed in, what follows an edit, and the
// window's members that refresh the sections.
#include "scenes/widgets/uSceneInspector.h"

#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneGamePage.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

TSceneInspector::TSceneInspector(TFormSceneEditor& form, QWidget* parent) : QWidget(parent), editor(form) {
    setObjectName("pnInspector");
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(3);
    // Never squeezed below what its rows need: the scroll area scrolls instead.
    panel->setSizeConstraint(QLayout::SetMinimumSize);
    // Foldable sections in the order of the form; each page shows its own.
    const auto sectionLayout = [&](int index, QWidget* body = nullptr) {
        return qobject_cast<QVBoxLayout*>(editor.AddSection(panel, index, body)->layout());
    };
    buildLayer(sectionLayout(TFormSceneEditor::ssLayer));
    QVBoxLayout* instance = sectionLayout(TFormSceneEditor::ssInstance);
    buildObject(instance);
    buildBehaviours(instance);
    buildTemplates();
    QVBoxLayout* room = sectionLayout(TFormSceneEditor::ssRoom);
    buildRoom(room);
    if (editor.pnBodyRoomVars) room->addWidget(editor.pnBodyRoomVars);
    editor.AddSection(panel, TFormSceneEditor::ssGame, editor.pnBodyGame);
    panel->addStretch(1);
}

TSceneTab* TSceneInspector::tabOf(const TSceneTab* filled) const {
    // Any open tab: a tab switch commits the box into the room it showed.
    return filled && editor.IndexOfTab(filled) >= 0 ? editor.TabAt(editor.IndexOfTab(filled)) : nullptr;
}

void TSceneInspector::commitTyped() {
    // A line edit typed in, a spin box with unread text, or a grid with an
    // open cell editor: its commit runs against what it was filled for.
    QWidget* focus = QApplication::focusWidget();
    if (committing || !focus || !isAncestorOf(focus)) return;
    committing = true;
    const bool was = editor.Updating;
    editor.Updating = false;
    editor.FinishFocusedEdit();
    editor.Updating = was;
    committing = false;
}

void TSceneInspector::wireEdit(QLineEdit* edit, std::function<void()> commit) {
    const auto run = [edit, commit] {
        // Only a box typed in since it was filled commits.
        if (!edit->isModified()) return;
        edit->setModified(false);
        commit();
    };
    connect(edit, &QLineEdit::editingFinished, this, [this, run] {
        if (!editor.Updating) run();
    });
    editor.RegisterFocusedEdit(edit, run);
}

void TSceneInspector::wireSpin(QSpinBox* spin, std::function<void()> commit) {
    // What was committed counts as filled: a later refresh must not write it again.
    const auto run = [spin, commit] {
        commit();
        spin->setProperty("filled", spin->value());
    };
    connect(spin, &QSpinBox::valueChanged, this, [this, run] {
        if (!editor.Updating) run();
    });
    editor.RegisterFocusedEdit(spin, [this, spin, run] {
        const bool was = editor.Updating;
        editor.Updating = true;  // the commit below reads the box once
        spin->interpretText();
        editor.Updating = was;
        if (spin->value() != spin->property("filled").toInt()) run();
    });
}

void TSceneInspector::edited(TSceneTab& tab, const QString& status, bool everything) {
    editor.SetModified(&tab, true);
    editor.UpdateHistoryButtons();
    if (everything) {
        editor.RefreshAllPanels();
        editor.RefreshLogicDialog();  // a rename may have updated its references
    } else {
        editor.RebuildSceneTree();
        editor.RepaintCanvas();
        editor.RefreshStatusLine();
    }
    if (!status.isEmpty()) editor.SetStatus(status);
}

// ---- the window's members ----

namespace {
TSceneInspector* inspectorOf(TFormSceneEditor& editor) {
    if (!editor.Inspector && editor.pnRight) {
        // Made on the first refresh, under the Room page's code button.
        auto* scroll = new QScrollArea(editor.pnRight);
        scroll->setObjectName("sbInspector");
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor.Inspector = new TSceneInspector(editor, scroll);
        scroll->setWidget(editor.Inspector);
        if (auto* layout = qobject_cast<QVBoxLayout*>(editor.pnRight->layout())) {
            layout->insertWidget(1, scroll, 1);
            // The sections take the height; the page's closing stretch gives it up.
            layout->setStretch(layout->count() - 1, 0);
        }
    }
    return editor.Inspector;
}
}  // namespace

void TFormSceneEditor::RefreshLayerSection() {
    if (TSceneInspector* i = inspectorOf(*this)) {
        i->RefreshLayer();
        i->RefreshRoom();
    }
}

void TFormSceneEditor::RefreshObjectSection() {
    if (TSceneInspector* i = inspectorOf(*this)) {
        i->FoldLayerForSelection();
        i->RefreshObject();
    }
}

void TFormSceneEditor::RefreshTemplates() {
    if (TSceneInspector* i = inspectorOf(*this)) i->RefreshTemplates();
}
