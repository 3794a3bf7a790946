// The INSTANCE body's lower part at fixed pixel steps: the four behaviour
// blocks (head strip with its fold chevron, grid), then the STATES, CODE and
// TEMPLATES groups; the physics block shown for sprites and images only; and
// the object action bar below the side panel's scroll box.
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneFoldChevron.h"
#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneInspectorRows.h"
#include "scenes/widgets/uSceneValueGrid.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

using namespace uSceneInspectorRows;

namespace {
// Literal pixel steps, not scaled.
constexpr int BlockHeadStep = 26, BlockHeadHeight = 24, BlockGridStep = 136, BlockGridHeight = 130,
              FoldedBlockStep = 6, GroupGap = 10, TemplateGap = 6, BodyBottom = 8, GroupLeft = 8, InfoTop = 24;

// Relays the lower part's width changes and the INSTANCE head's showing.
class TWatch : public QObject {
public:
    // The parent given to QObject owns the watch and deletes it, so the callback may use widgets
    // that live as long as that parent. Installing the filter is left to the caller.
    TWatch(QObject* parent, std::function<void(QObject*, QEvent::Type)> seen) : QObject(parent), seen(std::move(seen)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The callback runs before the watched widget handles the event. Returning false lets the
        // event go on to it.
        seen(watched, event->type());
        return false;
    }

private:
    std::function<void(QObject*, QEvent::Type)> seen;
};

QLabel* sepLabel(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->move(GroupLeft, 3);
    label->adjustSize();
    return label;
}

// A head, an optional button at its right and an information line below.
QWidget* infoGroup(const char* name, QWidget* parent, QLabel* sep, QToolButton* button, QLabel* info) {
    auto* group = new QWidget(parent);
    group->setObjectName(name);
    // The heading is parented before the information line, and placeGroup relies on that: it takes
    // the first direct QLabel child as the heading. setParent hides a widget, hence the show call.
    // The button may be null, as it is for TEMPLATES.
    for (QWidget* w : {static_cast<QWidget*>(sep), static_cast<QWidget*>(button), static_cast<QWidget*>(info)})
        if (w) {
            w->setParent(group);
            w->show();
        }
    return group;
}
}  // namespace

void TSceneInspector::buildBehaviourBlocks() {
    pnObjBlocks = new QWidget;
    pnObjBlocks->setObjectName("pnObjBlocks");
    pnObjBlocks->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (int b = 0; b < 4; ++b) {
        auto* head = new TSceneFoldHead([this, b] { CompHeadClick(b); }, pnObjBlocks);
        head->setAutoFillBackground(true);
        QPalette strip = head->palette();
        strip.setColor(QPalette::Window, QColor(0x2B, 0x30, 0x3C));
        strip.setColor(QPalette::WindowText, QColor(0xD6, 0xDA, 0xE2));
        head->setPalette(strip);
        head->setObjectName(QString("pnComp%1").arg(b));
        head->setProperty("tag", b);
        auto* chevron = new TSceneFoldChevron(CompUnfolded[b], head);
        chevron->setObjectName(QString("pbCompChev%1").arg(b));
        chevron->setProperty("tag", b);
        chevron->move(6, 6);
        auto* caption = new QLabel(head);
        caption->setObjectName(QString("lblCompName%1").arg(b));
        caption->setProperty("tag", b);
        caption->move(24, 4);
        QToolButton* del = Button("", "x");
        del->setParent(head);
        del->show();
        del->setObjectName(QString("btCompDel%1").arg(b));
        del->setToolTip("Detach this behaviour");
        del->setProperty("tag", b);
        del->setFixedSize(std::max(22, del->minimumSizeHint().width()), 20);
        auto* grid = new TSceneValueGrid("Setting", "Value", pnObjBlocks);
        grid->setObjectName(QString("vleComp%1").arg(b));
        grid->setProperty("tag", b);
        // Head and grid start hidden, and LayoutObjectBody gives a block no space while its head
        // is hidden. The lists filled below are indexed by block number, so each pass has to add
        // exactly one entry to each.
        head->hide();
        grid->hide();
        pnComp[b] = head;
        pbCompChev[b] = chevron;
        lblCompHeads.push_back(caption);
        btCompDels.push_back(del);
        vleComps.push_back(grid);
        connect(del, &QToolButton::clicked, this, [this, b] { deleteBehaviour(b); });
        connect(grid, &TSceneValueGrid::Edited, this, [this, b] {
            if (!editor.Updating) commitBehaviour(b);
        });
        // Registering the grid lets a cell editor that is still open be committed when the editor
        // finishes the focused edit.
        editor.RegisterFocusedEdit(grid, [grid] { grid->CommitOpenEditor(); });
    }

    lblStatesInfo = Note("lblStatesInfo");
    btStatesEdit = Button("btStatesEdit", "Edit states...");
    grpStates = infoGroup("grpStates", pnObjBlocks, sepLabel("lblSepStates", "STATES", nullptr), btStatesEdit,
                          lblStatesInfo);
    connect(btStatesEdit, &QToolButton::clicked, this, [this] { editor.btStatesEditClick(); });
    lblObjCodeInfo = Note("lblObjCodeInfo");
    btObjCodeEdit = Button("btObjCodeEdit", "Edit code...");
    btObjCodeEdit->setToolTip("The code this object runs once, when it is created");
    grpObjCode = infoGroup("grpObjCode", pnObjBlocks, sepLabel("lblSepObjCode", "CODE", nullptr), btObjCodeEdit,
                           lblObjCodeInfo);
    connect(btObjCodeEdit, &QToolButton::clicked, this, [this] { editor.btObjCodeEditClick(); });
    lblPrefabInfo = Note("lblPrefabInfo");
    lblPrefabInfo->setText(
        "A template is an object with no position. Spawners and the \"create\" action make copies of it.");
    grpPrefabHead = infoGroup("grpPrefabHead", pnObjBlocks, sepLabel("lblSepPrefabs", "TEMPLATES", nullptr), nullptr,
                              lblPrefabInfo);
    grpPrefabRows = new QWidget(pnObjBlocks);
    grpPrefabRows->setObjectName("grpPrefabRows");
    auto* rows = new QVBoxLayout(grpPrefabRows);
    rows->setContentsMargins(GroupLeft, 0, GroupLeft, 0);

    auto* watch = new TWatch(pnObjBlocks, [this](QObject*, QEvent::Type type) {
        // LayoutObjectBody ends by setting the panel's height, which can cause another resize
        // event. Comparing widths stops that from running the layout again, and storing the width
        // before the call makes the nested event compare equal.
        if (type == QEvent::Resize && pnObjBlocks->width() != blocksLastWidth) {
            blocksLastWidth = pnObjBlocks->width();
            LayoutObjectBody();
        }
    });
    // Installed last, because the layout it triggers uses all the blocks and groups made above.
    pnObjBlocks->installEventFilter(watch);
}

void TSceneInspector::CompHeadClick(int block) {
    if (block < 0 || block > 3) return;
    CompUnfolded[block] = !CompUnfolded[block];
    LayoutObjectBody();
    // The layout moves the parts but need not repaint the chevron, whose direction depends on the
    // flag just flipped.
    pbCompChev[block]->update();
}

namespace {
// The information line takes the width of its parent less its left twice
// and the height its wrapped text needs, at least one line.
int fitInfo(QLabel* info, QLabel* sep, int width) {
    // A group 300 wide leaves 300 - 16 = 284 for the text. Below 56 the text keeps 40 and may be
    // cut off. QRect's bottom is the last row inside, so a text 30 high at 24 has bottom 53 and
    // the result is 54.
    const int w = std::max(40, width - 2 * GroupLeft);
    info->setGeometry(GroupLeft, InfoTop, w, std::max(info->heightForWidth(w), sep->sizeHint().height()));
    return info->geometry().bottom() + 1;
}

int placeGroup(QWidget* group, QLabel* info, int y, int width) {
    auto* sep = group->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    if (auto* button = group->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        button->adjustSize();
        // A button 90 wide in a group of 300 goes to x 202. In a narrow group it stops at the left
        // margin instead of leaving the group.
        button->move(std::max(GroupLeft, width - GroupLeft - button->width()), 0);
    }
    const int bottom = fitInfo(info, sep, width);
    group->setGeometry(0, y, width, bottom);
    return y + bottom;
}
}  // namespace

// Places everything by hand from top to bottom, with y as the next free row. An unfolded block
// takes 26 + 136 = 162 and a folded one 26 + 6 = 32, so one of each ends at 194, and STATES starts
// at 204 after the group gap. Call it again after a head is shown or hidden or a text changes its
// height.
void TSceneInspector::LayoutObjectBody() {
    if (!pnObjBlocks) return;
    const int width = std::max(pnObjBlocks->width(), 1);
    int y = 0;  // BlocksTop: the lower part moves with the physics block above it
    for (int b = 0; b < 4; ++b) {
        // isHidden tells whether the head itself was hidden, not whether it can be seen. With
        // isVisible, a folded or covered section would count all its blocks as absent and the
        // panel would come out too short.
        if (pnComp[b]->isHidden()) {
            vleComps[b]->hide();
            continue;
        }
        pnComp[b]->setGeometry(0, y, width, BlockHeadHeight);
        // At width 300 with a button 22 wide the caption gets 246 and ends at 270, four pixels
        // before the button at 274.
        lblCompHeads[b]->resize(std::max(10, width - 24 - btCompDels[b]->width() - 8), 16);
        btCompDels[b]->move(width - btCompDels[b]->width() - 4, 2);
        y += BlockHeadStep;
        vleComps[b]->setVisible(CompUnfolded[b]);
        if (CompUnfolded[b]) {
            vleComps[b]->setGeometry(0, y, width, BlockGridHeight);
            y += BlockGridStep;
        } else {
            y += FoldedBlockStep;
        }
    }
    y += GroupGap;
    y = placeGroup(grpStates, lblStatesInfo, y, width) + GroupGap;
    y = placeGroup(grpObjCode, lblObjCodeInfo, y, width) + GroupGap;
    y = placeGroup(grpPrefabHead, lblPrefabInfo, y, width) + TemplateGap;
    // The summary wraps: the rows take the height their width needs.
    const int rowsHeight = grpPrefabRows->hasHeightForWidth() ? grpPrefabRows->heightForWidth(width)
                                                              : grpPrefabRows->sizeHint().height();
    grpPrefabRows->setGeometry(0, y, width, rowsHeight);
    // The panel has no layout of its own to work out a size from its children, so the height has
    // to be set here.
    pnObjBlocks->setFixedHeight(grpPrefabRows->geometry().bottom() + 1 + BodyBottom);
}

// Hiding is done before the comparison, so the panel is hidden even when physicsShown already says
// so. Showing happens only on a change.
void TSceneInspector::ShowPhysicsBlock(bool show) {
    // The rows below are in the same column and move up or down by its height.
    if (!show) pnPhysics->hide();
    if (show == physicsShown) return;
    physicsShown = show;
    if (show) pnPhysics->show();
}

void TSceneInspector::buildObjectActions() {
    auto* right = editor.pnRight ? qobject_cast<QVBoxLayout*>(editor.pnRight->layout()) : nullptr;
    QWidget* head = editor.SectionHeads[TFormSceneEditor::ssInstance];
    // Without the side panel's column or the INSTANCE head no bar is made, and its pointers are
    // not set here.
    if (!right || !head) return;
    pnObjActions = new QWidget(editor.pnRight);
    pnObjActions->setObjectName("pnObjActions");
    auto* row = new QHBoxLayout(pnObjActions);
    row->setContentsMargins(0, 4, 0, 0);
    btObjDuplicate = Button("btObjDuplicate", "Duplicate");
    btObjDuplicate->setToolTip("Duplicate (Ctrl+D)");
    btObjDelete = Button("btObjDelete", "Delete");
    btObjDelete->setToolTip("Delete (Del)");
    for (QToolButton* b : {btObjDuplicate, btObjDelete}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(b);
    }
    right->addWidget(pnObjActions);
    // The scroll box takes the height: the page's closing stretch gives it up.
    for (int i = 0; i < right->count(); ++i)
        if (right->itemAt(i)->spacerItem()) right->setStretch(i, 0);
    connect(btObjDuplicate, &QToolButton::clicked, this, [this] {
        if (editor.Updating || !editor.CurrentTab) return;
        editor.FinishFocusedEdit();  // a name typed goes with the copies
        // Finishing the edit runs commit code that may change the current tab, so the pointer is
        // tested again before it is read.
        if (editor.CurrentTab)
            editor.DuplicateSelection(editor.CurrentTab->Document.snapX, editor.CurrentTab->Document.snapY, true);
    });
    connect(btObjDelete, &QToolButton::clicked, this, [this] {
        if (editor.Updating || !editor.CurrentTab) return;
        editor.FinishFocusedEdit();
        editor.DeleteSelection();
    });
    // The bar is shown exactly when the page shows the INSTANCE head.
    auto* watch = new TWatch(pnObjActions, [this, head](QObject*, QEvent::Type type) {
        // These two events concern the head's own showing and hiding, and isVisibleTo ignores
        // hidden ancestors as well. The bar therefore follows the head even while the whole side
        // panel is out of sight.
        if (type == QEvent::ShowToParent || type == QEvent::HideToParent)
            pnObjActions->setVisible(head->isVisibleTo(head->parentWidget()));
    });
    head->installEventFilter(watch);
    // The watch reports only later changes, so the starting state is set once here.
    pnObjActions->setVisible(head->isVisibleTo(head->parentWidget()));
}
