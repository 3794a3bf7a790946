/*
 * Runs a tabbed editor for sprite files that cut frames from a sheet image, and registers it with
 * the IDE as a document type, a dock, a command and a project listener. The controls are shared by
 * the tabs: switching saves the tab being left, then loads the document of the next one into them.
 * User edits go to the current tab's document, from which frames, strip, preview, inspector and
 * warnings are rebuilt. The updating flag separates values filled in by code from edits by the
 * user. IDE callers reach the window through a service that can outlive it.
 */
#include "assets/widgets/uSpriteEditor.h"

#include "assets/uActors.h"
#include "assets/uSpriteCatalog.h"
#include "assets/widgets/uAssetEditorControls.h"
#include "assets/widgets/ImageGridComponent.h"
#include "assets/widgets/uSpritePreview.h"
#include "assets/widgets/uSpriteStrip.h"
#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"
#include "shell/UtilsIDE.h"
#include "shell/uEditorHub.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"
#include "shell/widgets/uIDEThemeWidgets.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <QTimer>

namespace {
// TColor has red in its low byte, the reverse of the RGB integers kept in the documents.
// RGBValueToTColor and TColorToRGBValue convert wherever the two meet.
constexpr TColor clRed = 0x3030FF;    // RGB FF3030
constexpr TColor clAmber = 0xB3DEF5;  // RGB F5DEB3

// Empty when there is no project manager, so callers can pass it on without testing the pointer
// first.
QString projectFolder() { return ProjectManager ? ProjectManager->ProjectFolder : QString(); }

// A file that cannot be opened gives the same empty array as an empty file. For saveTabFile this
// means that a failed read differs from any non-empty text and leads on to a write.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The window's provider of ISpriteEditorWindow: answers as a closed window
// once the window is gone.
class TWindowProvider : public ISpriteEditorWindow {
public:
    explicit TWindowProvider(TFormSpriteEditor* w) : window(w) {}
    bool IsNodeOpen(TProjectNode* node) override { return window && window->IsNodeOpen(node); }
    bool IsSpriteOpen(std::int32_t id) override { return window && window->IsSpriteOpen(id); }
    bool IsSpriteModified(std::int32_t id) override { return window && window->IsSpriteModified(id); }
    void ListSpritesOfImage(std::int32_t id, QList<TProjectNode*>& list) override {
        if (window) window->ListSpritesOfImage(id, list);
    }
    // Opening shows the window, its dock brought to the front.
    void OpenSprite(TProjectNode* node) override {
        ShowIdeDock(kSpriteEditorDock);
        if (window) window->OpenSprite(node);
    }
    void OpenNewSprite(TProjectNode* node) override {
        ShowIdeDock(kSpriteEditorDock);
        if (window) window->OpenNewSprite(node);
    }
    void ShowSpriteTab(TProjectNode* node) override {
        ShowIdeDock(kSpriteEditorDock);
        if (window) window->ShowSpriteTab(node);
    }
    void CloseSprite(std::int32_t id) override {
        if (window) window->CloseSprite(id);
    }
    void CloseAll() override {
        if (window) window->CloseAll();
    }
    void NodeRenamed(TProjectNode* node) override {
        if (window) window->NodeRenamed(node);
    }
    void ProjectFilesChanged() override {
        if (window) window->ProjectFilesChanged();
    }
    // With no window there is no tab that could hold unsaved work, so both save questions answer
    // true and the close or build that asked can go on.
    bool SaveAll() override { return !window || window->SaveAll(); }
    bool QuerySaveAll() override { return !window || window->QuerySaveAll(); }

private:
    // A QPointer turns null when the widget is destroyed. The service slot shares ownership of
    // this provider, so it may still be called after that, and the null tests above depend on it.
    QPointer<TFormSpriteEditor> window;
};
}  // namespace

// A rate of zero or less falls back to 67 ms, which is also what 15 fps gives (66.67 rounded). In
// the default rounding mode halves go to the even number: 16 fps is 62.5 and becomes 62.
int TFormSpriteEditor::FrameIntervalMs(int fps) { return fps <= 0 ? 67 : int(std::nearbyint(1000.0 / fps)); }

TFormSpriteEditor::TFormSpriteEditor(QWidget* parent) : QWidget(parent) {
    setObjectName(kSpriteEditorDock);
    setWindowTitle("Sprite Manager");
    // The controls must exist before the loop below looks for buttons, and before the service is
    // published, because a caller may use the window from that moment on.
    buildControls();
    // The IDE's toggle look on every button, pressed while checked; Save in the accent.
    for (QToolButton* b : findChildren<QToolButton*>()) {
        uIDETheme::StyleToggleButton(b, b->isChecked());
        // The button is also the context object of the connection, so the handler goes away with
        // it. Buttons made later by poolButton are not reached here; RefreshActorUI sets their
        // look.
        if (b->isCheckable()) connect(b, &QToolButton::toggled, b, [b](bool on) { uIDETheme::StyleToggleButton(b, on); });
    }
    // Comes after the loop, which has given btnSave the toggle look like the others.
    uIDETheme::StyleButton(btnSave, 1);
    provider = std::make_shared<TWindowProvider>(this);
    ProvideService<ISpriteEditorWindow>(provider);
    showEmptyState(true);
    RefreshCommandState();
}

TFormSpriteEditor::~TFormSpriteEditor() {
    // Withdraws the service only if the slot still holds this window's provider. If another window
    // has published its own in the meantime, that one stays in place.
    if (uIdeServices::Slot<ISpriteEditorWindow>() == provider) ProvideService<ISpriteEditorWindow>(nullptr);
}

// Connects the controls to the document. Most handlers ask for the current tab when they run
// instead of capturing it, because tabs come and go while the controls stay. Handlers that also
// fire when code fills a control test updating, or compare with the document, before they record
// an edit.
void TFormSpriteEditor::buildControls() {
    buildLayout();

    // Commands.
    connect(btnSave, &QToolButton::clicked, this, [this] {
        // SaveCurrentTab also returns true when there was nothing to write, so the node still
        // receives the zoom, offset and preview settings that are not part of the document. With
        // no tab both calls do nothing.
        if (SaveCurrentTab()) SyncNodeMetadata(GetCurrentTabData());
    });
    connect(btnClose, &QToolButton::clicked, this, &TFormSpriteEditor::CloseCurrentTab);
    connect(btnNewSprite, &QToolButton::clicked, this, &TFormSpriteEditor::NewSprite);
    connect(btnUndo, &QToolButton::clicked, this, &TFormSpriteEditor::Undo);
    connect(btnRedo, &QToolButton::clicked, this, &TFormSpriteEditor::Redo);
    connect(btnCutAll, &QToolButton::clicked, this, &TFormSpriteEditor::CutAll);
    connect(btZoomIn, &QToolButton::clicked, this, [this] {
        if (auto* t = GetCurrentTabData()) SetZoom(t->View->ZoomFactor * 1.2);
    });
    connect(btZoomOut, &QToolButton::clicked, this, [this] {
        if (auto* t = GetCurrentTabData()) SetZoom(t->View->ZoomFactor / 1.2);
    });
    connect(btnZoom100, &QToolButton::clicked, this, [this] { SetZoom(1); });
    connect(btnZoomFit, &QToolButton::clicked, this, &TFormSpriteEditor::ZoomToFit);
    connect(PageControl1, &QTabBar::currentChanged, this, [this](int index) {
        // The tab bar emits this signal for addTab, removeTab and setCurrentIndex too. Those calls
        // run with updating set, so that ActivateTab is not entered while the tab list and the bar
        // are out of step.
        if (!updating) ActivateTab(index);
    });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling
    // the list does not reload the sheet.
    connect(cbImageSelect1, QOverload<int>::of(&QComboBox::activated), this, &TFormSpriteEditor::ImageSelected);
    connect(cbSelectMode, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        auto* t = GetCurrentTabData();
        if (updating || !t || (text != "Grid" && text != "Auto")) return;
        // The values 0 for Grid and 1 for Auto are cast straight to TEditMode, so the two
        // numberings must agree. The mode belongs to the tab and not to the document: changing it
        // makes no undo step and does not set Modified.
        t->SelectMode = text == "Auto" ? 1 : 0;
        t->View->Cutter.EditMode = TEditMode(t->SelectMode);
        t->View->update();
        RefreshCommandState();
    });
    auto gridChanged = [this] {
        auto* t = GetCurrentTabData();
        if (!t) return;
        // The view takes the grid even while updating is set. During a fill it may therefore get a
        // mix of old and new fields, or clamped ones, which applyDocToControls replaces afterwards
        // with the document's own numbers.
        t->View->SetGrid(edGridW->value(), edGridH->value(), edPadX->value(), edPadY->value());
        if (updating) return;
        // The four fields share this handler, so each value is compared with the document to find
        // the one that moved. Going from 32 to 48 in the width records a "gridw" change and leaves
        // the height and padding alone.
        if (edGridW->value() != t->Doc.State.GridWidth) change("gridw", [this](auto& s) { s.GridWidth = edGridW->value(); });
        if (edGridH->value() != t->Doc.State.GridHeight) change("gridh", [this](auto& s) { s.GridHeight = edGridH->value(); });
        if (edPadX->value() != t->Doc.State.GridPadX || edPadY->value() != t->Doc.State.GridPadY)
            change("gridpad", [this](auto& s) {
                s.GridPadX = edPadX->value();
                s.GridPadY = edPadY->value();
            });
    };
    for (QSpinBox* s : {edGridW, edGridH, edPadX, edPadY}) connect(s, &QSpinBox::valueChanged, this, gridChanged);
    // The offset follows every change of its fields.
    auto panChanged = [this] {
        auto* t = GetCurrentTabData();
        if (!t) return;
        // The offset is not in TSpriteDocState, so it makes no undo step and does not mark the
        // sprite modified.
        t->PanX = t->View->Cutter.PanXGrid = edPanX->value();
        t->PanY = t->View->Cutter.PanYGrid = edPanY->value();
        t->View->update();
    };
    connect(edPanX, &QSpinBox::valueChanged, this, panChanged);
    connect(edPanY, &QSpinBox::valueChanged, this, panChanged);
    connect(edFps, &QSpinBox::valueChanged, this, [this](int fps) {
        // The speed is set during a fill as well; only the edit of the document is kept for the
        // user's own changes.
        AnimationPreview->SetAnimSpeed(FrameIntervalMs(fps));
        auto* t = GetCurrentTabData();
        if (!updating && t && fps != t->Doc.State.Fps) change("fps", [fps](auto& s) { s.Fps = fps; });
    });
    connect(edCellSize, &QSpinBox::valueChanged, this, [this] {
        // The cell size only affects how the preview is drawn. SaveCurrentTab keeps it in the tab
        // and SyncNodeMetadata hands it to the project node.
        if (!updating) rebuildPreview();
    });
    // The values are 0 for centre, 1 for top and 2 for bottom. The member is set before
    // rebuildPreview because the preview style is read from it and not from the document.
    auto alignTo = [this](int value) {
        alignment = value;
        rebuildPreview();
        auto* t = GetCurrentTabData();
        if (!updating && t && value != t->Doc.State.Alignment) change("align", [value](auto& s) { s.Alignment = value; });
    };
    connect(rbAlignTop, &QRadioButton::clicked, this, [alignTo] { alignTo(1); });
    connect(rbAlignCenter, &QRadioButton::clicked, this, [alignTo] { alignTo(0); });
    connect(rbAlignBottom, &QRadioButton::clicked, this, [alignTo] { alignTo(2); });
    connect(cbClearBackground, &QCheckBox::clicked, this, [this](bool on) {
        auto* t = GetCurrentTabData();
        if (!t) return;
        // The view is told directly, while the preview reads the check box itself, so it is enough
        // to rebuild it after the change.
        t->View->TransparentBackground = on;
        if (!updating) change("transparent", [on](auto& s) { s.IsTransparent = on; });
        if (!updating) rebuildPreview();
    });
    auto playback = [this] {
        auto* t = GetCurrentTabData();
        if (updating || !t || (chkLoop->isChecked() == t->Doc.State.Loop && chkYoYo->isChecked() == t->Doc.State.Yoyo))
            return;
        // Both flags go into one change, so a single undo step covers them.
        change("playback", [this](auto& s) {
            s.Loop = chkLoop->isChecked();
            s.Yoyo = chkYoYo->isChecked();
        });
    };
    connect(chkLoop, &QCheckBox::clicked, this, playback);
    connect(chkYoYo, &QCheckBox::clicked, this, playback);
    connect(chkTrim, &QCheckBox::clicked, this, [this](bool on) {
        auto* t = GetCurrentTabData();
        if (updating || !t || on == t->Doc.State.Trim) return;
        change("trim", [on](auto& s) { s.Trim = on; });
        // The inspector shows either "trimmed" or the bytes a trim would save, and has to switch
        // between the two texts.
        RefreshInspector();
    });
    connect(chkOnion, &QCheckBox::clicked, this, [this](bool on) {
        auto* t = GetCurrentTabData();
        if (!t) return;
        // The onion skin is a way of viewing and not part of the sprite, so nothing is recorded.
        // When it is switched on without a usable image, the message below explains why nothing
        // appears.
        const QImage ghost = on ? uSpriteFrames::MakeOnionBitmap(t->Frames, std::uint32_t(t->Doc.State.BackgroundColor)) : QImage();
        t->View->SetOnionBitmap(ghost);
        t->View->SetShowOnion(on);
        if (on && ghost.isNull()) uOutputWin::Log("Onion skin: cut at least one frame first.", clAmber);
    });
    connect(edActor, &QLineEdit::textChanged, this, [this](const QString& text) {
        auto* t = GetCurrentTabData();
        if (updating || !t || text == t->Doc.State.Actor) return;
        change("actor", [text](auto& s) { s.Actor = text; });
        // Runs for each typed character: the pose buttons, the ghost and the placeholder of the
        // pose field all depend on the actor's name.
        RefreshActorUI();
    });
    connect(edPose, &QLineEdit::textChanged, this, [this](const QString& text) {
        auto* t = GetCurrentTabData();
        if (updating || !t || text == t->Doc.State.Pose) return;
        change("pose", [text](auto& s) { s.Pose = text; });
        RefreshActorUI();
    });
    connect(btnSetY, &QToolButton::clicked, this, &TFormSpriteEditor::SetPivotToGhostFloor);
    connectInspector();
    connect(btnActorPicker, &QToolButton::clicked, this, [this] {
        ActorPickerMenu()->exec(btnActorPicker->mapToGlobal(QPoint(0, btnActorPicker->height())));
    });
    // The preview calls back for what it cannot know from its own document: the ghost of another
    // pose, and content bounds taken over the poses of the same actor.
    AnimationPreview->OnDrawGhost = [this](QPainter& p, const uSpriteFrames::TPadGeometry& g) { drawGhost(p, g); };
    AnimationPreview->OnFitBounds = [this](TCutRect& bounds) { return FitColliderBounds(bounds); };
    connect(btBackgroundColor, &QToolButton::clicked, this, [this] {
        // Picks nothing by itself. The colour comes back through the view's OnColorPicked, which
        // createTab connects to setBackgroundColor.
        if (auto* t = GetCurrentTabData()) t->View->SelectingColor = true;
    });
    connect(shBackgroundColor, &QToolButton::clicked, this, [this] {
        // QRgb carries alpha in its top byte while swatchRgb has 24 bits, so the alpha is added
        // here and masked off again after the dialog.
        QColor colour = QColor::fromRgb(QRgb(0xFF000000u | swatchRgb));
        if (!GetCurrentTabData() || !uPrompts::GetColor("Background colour", colour)) return;
        const std::uint32_t rgb = colour.rgb() & 0xFFFFFFu;
        showSwatch(rgb);
        change({}, [rgb](auto& s) { s.BackgroundColor = std::int32_t(rgb); });
        rebuildPreview();
    });
    // A colour typed as $RRGGBB (or #RRGGBB); other text puts the current one back.
    connect(edBackgroundColor, &QLineEdit::editingFinished, this, [this] {
        QString text = edBackgroundColor->text().trimmed();
        if (text.startsWith('$') || text.startsWith('#')) text.remove(0, 1);
        bool ok = false;
        const std::uint32_t rgb = text.toUInt(&ok, 16);
        // Six digits are required: "$FF8000" gives FF8000, while "F80" parses as hex but is
        // refused and the old text returns. editingFinished can fire for Enter and again when the
        // focus leaves; the comparison with swatchRgb keeps the second one from adding another
        // undo step.
        if (!ok || text.size() != 6 || !GetCurrentTabData() || rgb == swatchRgb) return showSwatch(swatchRgb);
        showSwatch(rgb);
        change({}, [rgb](auto& s) { s.BackgroundColor = std::int32_t(rgb); });
        rebuildPreview();
    });
    connect(btPlay, &QToolButton::clicked, this, [this] {
        rebuildPreview();
        AnimationPreview->SetAnimStatic(false);
        // The click itself toggles a checkable button, so pressing Play during playback would
        // release it. This keeps it down while the animation runs.
        btPlay->setChecked(true);
    });
    connect(btStop, &QToolButton::clicked, this, [this] {
        AnimationPreview->SetAnimStatic(true);
        btPlay->setChecked(false);
        Strip->update();
    });
    connect(btNextFrame, &QToolButton::clicked, this, [this] { stepFrame(1); });
    connect(btPrevFrame, &QToolButton::clicked, this, [this] { stepFrame(-1); });
    AnimationPreview->OnPositionChanged = [this] { updateSelectionInfo(); };
    AnimationPreview->OnPadChanged = [this] {
        // The preview works on the document through its Doc pointer and has made the change
        // already. What is left is to mark the tab and refresh the texts.
        if (auto* t = GetCurrentTabData()) t->Doc.Modified = true;
        RefreshCommandState();
        RefreshInspector();
    };
    Strip->OnDoubleClick = [this] { OpenSheetImage(); };
    Strip->OnPick = [this](int index) {
        // Playback stops first, so that the picked frame stays in view instead of being passed by
        // the animation.
        AnimationPreview->SetAnimStatic(true);
        btPlay->setChecked(false);
        // The strip counts frames from 0 and the preview from 1: picking strip index 2 shows
        // position 3.
        AnimationPreview->SetAnimPosition(index + 1);
        updateSelectionInfo();
    };
    Strip->OnMove = [this](int from, int to) {
        auto* t = GetCurrentTabData();
        if (!t) return;
        // The undo step is taken before the move because it must hold the old order. If the move
        // is refused, the step is dropped again, so that Undo does not offer a step that changes
        // nothing.
        t->Doc.BeginChange({});
        if (t->Doc.MoveRegion(from, to)) framesChanged(t, to);
        else t->Doc.DiscardLastUndo();
    };
    Strip->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Strip, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        auto* t = GetCurrentTabData();
        if (!t) return;
        // The marks are read once, when the menu opens. Duplicate works on that copy, whereas
        // DeleteMarkedFrames reads the strip again when it runs.
        const std::vector<int> marked = Strip->MarkedIndices();
        QMenu menu(this);
        QAction* dup = menu.addAction("Duplicate frame", this, [this, t, marked] {
            t->Doc.BeginChange({});
            const int k = t->Doc.DuplicateRegion(marked.front());
            if (k < 0) t->Doc.DiscardLastUndo();
            else framesChanged(t, k);
        });
        // Duplicate takes marked.front(), so it needs exactly one mark; the disabled state is what
        // keeps the action off an empty list.
        dup->setEnabled(marked.size() == 1);
        QAction* del = menu.addAction(marked.size() > 1 ? QString("Delete %1 frames").arg(marked.size()) : "Delete frame",
                                      this, &TFormSpriteEditor::DeleteMarkedFrames);
        del->setEnabled(!marked.empty());
        menu.addSeparator();
        QAction* rev = menu.addAction("Reverse order", this, [this, t] {
            t->Doc.BeginChange({});
            t->Doc.ReverseRegions();
            framesChanged(t, 0);
        });
        rev->setEnabled(t->Doc.RegionCount() > 1);
        QAction* all = menu.addAction("Select all", this, [this] {
            // Changes only the marks of the strip, not the document, so there is no undo step.
            Strip->Marks.assign(Strip->Marks.size(), true);
            Strip->update();
        });
        all->setEnabled(t->Doc.RegionCount() > 0);
        menu.exec(Strip->mapToGlobal(at));
    });
    // Keys reach the window from every child (number fields included).
    qApp->installEventFilter(this);
}

// ---------------------------------------------------------------------------
// Tabs.

TSpriteEditorTabData* TFormSpriteEditor::GetCurrentTabData() const {
    // Null when no tab is active, which is the case while active is -1. The methods that use the
    // result have to allow for that.
    return active >= 0 && active < int(tabs.size()) ? tabs[std::size_t(active)].get() : nullptr;
}

// Compares node pointers, not IDs. That is why OpenSprite first exchanges its argument for the
// project's own node of the same ID.
int TFormSpriteEditor::indexOfNode(const TProjectNode* node) const {
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]->Node == node) return int(i);
    return -1;
}

// The null test keeps a missing node from matching a tab whose Node is null.
bool TFormSpriteEditor::IsNodeOpen(TProjectNode* node) const { return node && indexOfNode(node) >= 0; }

bool TFormSpriteEditor::IsSpriteOpen(std::int32_t id) const {
    for (const auto& t : tabs)
        if (t->Node && t->Node->ID == id) return true;
    return false;
}

bool TFormSpriteEditor::IsSpriteModified(std::int32_t id) const {
    for (const auto& t : tabs)
        if (t->Node && t->Node->ID == id) return t->Doc.Modified;
    return false;
}

// Looks at the documents in memory, so an image chosen in a tab but not yet saved counts too.
void TFormSpriteEditor::ListSpritesOfImage(std::int32_t imageId, QList<TProjectNode*>& list) const {
    for (const auto& t : tabs)
        if (t->Doc.State.ImageNodeID == imageId) list << t->Node;
}

// Makes the page, the view and the tab entry but does not activate or load them; the caller does
// that with ActivateTab. The scroll area takes ownership of the view and the page stack of the
// scroll area, so the tab record holds plain pointers to both.
TSpriteEditorTabData* TFormSpriteEditor::createTab(TProjectNode* node) {
    auto tab = std::make_unique<TSpriteEditorTabData>();
    tab->Node = node;
    tab->File = node->FullPath;
    tab->Name = node->Name;
    tab->Scroll = new QScrollArea(pages);
    tab->Scroll->setAlignment(Qt::AlignCenter);
    tab->Scroll->setStyleSheet("background: rgb(39, 41, 46);");
    tab->View = new TImageGrid;
    tab->Scroll->setWidget(tab->View);
    tab->Scroll->viewport()->installEventFilter(this);
    // Taken before the move into the vector. The record lives on the heap, so its address stays
    // the same when the vector grows or shifts; the preview and the strip rely on this, as they
    // keep pointers into it.
    TSpriteEditorTabData* raw = tab.get();
    // The callbacks carry no tab and act on the current one, which is the tab whose view is on
    // show and can be clicked.
    tab->View->OnCellSelected = [this](const QImage& bitmap) { cellSelected(bitmap); };
    tab->View->OnCellsSelected = [this](const TCutRectArray& cells) { addCutRegions(cells, "Marquee"); };
    tab->View->OnColorPicked = [this](std::uint32_t colour) { setBackgroundColor(colour); };
    pages->addWidget(tab->Scroll);
    tabs.push_back(std::move(tab));
    // Adding the first tab to a QTabBar makes it current and emits currentChanged. The flag holds
    // that back, so loading happens once, in the caller's ActivateTab.
    updating = true;
    PageControl1->addTab(QFileInfo(node->FullPath.isEmpty() ? node->Name : node->FullPath).fileName());
    updating = false;
    return raw;
}

// Brings the node's tab to the front, creating it when there is none. The new tab is activated at
// once because activation is what reads the file and sets ReadFailed.
void TFormSpriteEditor::OpenSprite(TProjectNode* node) {
    if (!node) {
        uOutputWin::Log("Node not found.", 0);
        return;
    }
    if (ProjectManager) {
        if (TProjectNode* fresh = ProjectManager->FindNodeById(node->ID)) node = fresh;
    }
    int index = indexOfNode(node);
    if (index < 0) {
        createTab(node);
        index = int(tabs.size()) - 1;
        ActivateTab(index);
        // A file that cannot be read stays closed: a save of the empty tab
        // would replace it.
        if (tabs[std::size_t(index)]->ReadFailed) removeTab(index);
        return;
    }
    ActivateTab(index);
}

// Unlike OpenSprite this does not create a tab: a node that is not open is an error here.
void TFormSpriteEditor::ShowSpriteTab(TProjectNode* node) {
    const int index = indexOfNode(node);
    if (index < 0) {
        uDialogs::ShowMessage("Sprite Manager", "Tab not found for the selected node.", TMsgDlgType::mtError);
        return;
    }
    ActivateTab(index);
}

void TFormSpriteEditor::OpenNewSprite(TProjectNode* node) { openWithSettingsOf(node, false); }

// Opens the node and gives it the image and background of the tab that was current. With
// withLabels it also takes over the actor, pivot and collider, but not the pose name, which has to
// differ from one pose to the next.
void TFormSpriteEditor::openWithSettingsOf(TProjectNode* node, bool withLabels) {
    TSpriteEditorTabData* source = GetCurrentTabData();
    // Copied by value before OpenSprite, since opening switches tabs and the current document is
    // then another one.
    const TSpriteDocState from = source ? source->Doc.State : TSpriteDocState();
    OpenSprite(node);
    TSpriteEditorTabData* t = GetCurrentTabData();
    // There is nothing to copy when no tab was open before, when none is open now, or when the
    // source itself is still in front.
    if (!source || !t || t == source) return;
    TSpriteDocState& s = t->Doc.State;
    if (from.ImageNodeID > 0 && ProjectManager) {
        const TProjectNode* image = ProjectManager->FindNodeById(from.ImageNodeID);
        if (image && image->NodeType == pntImage) {
            s.ImageNodeID = image->ID;
            s.ImageRelativePath = image->FilePathRelative;
            // loadSheet reads the relative path from the state, so the path is set first.
            loadSheet(t);
        }
    }
    s.BackgroundColor = from.BackgroundColor;
    s.IsTransparent = from.IsTransparent;
    if (withLabels) {
        s.Actor = from.Actor;
        s.HasPivot = from.HasPivot;
        s.PivotX = from.PivotX;
        s.PivotY = from.PivotY;
        s.ColliderType = from.ColliderType;
        s.ColliderX = from.ColliderX;
        s.ColliderY = from.ColliderY;
        s.ColliderW = from.ColliderW;
        s.ColliderH = from.ColliderH;
        s.ColliderR = from.ColliderR;
    }
    // The settings were written straight into the state, without an undo step. Marking the
    // document makes the next save write them even if the user edits nothing.
    t->Doc.Modified = true;
    applyDocToControls(t);
}

// Switches tabs in a fixed order: save the tab being left, move active, show the page, load the
// new tab. A tab that is already active and loaded is left as it is, so clicking it does not read
// the file again.
void TFormSpriteEditor::ActivateTab(int index) {
    if (index < 0 || index >= int(tabs.size())) return;
    if (index == active && tabs[std::size_t(index)]->Loaded) return;
    // Has to run before active changes, because SaveCurrentTab takes the shared controls' values
    // for the current tab. Its result is not needed here: a failed save sets SaveFailed, and
    // loadTabIntoControls then keeps that tab's document in memory.
    if (active >= 0 && active != index) SaveCurrentTab();
    active = index;
    updating = true;
    PageControl1->setCurrentIndex(index);
    updating = false;
    TSpriteEditorTabData* t = tabs[std::size_t(index)].get();
    pages->setCurrentWidget(t->Scroll);
    showEmptyState(false);
    loadTabIntoControls(t);
    for (const QString& line : CollectWarnings(t)) uOutputWin::Log("Warning [" + t->Name + "]: " + line, clAmber);
}

// Only shows the colour and remembers it for the preview; storing it in the document is up to the
// caller. The text has six digits: 0x00FF80 becomes "$00FF80".
void TFormSpriteEditor::showSwatch(std::uint32_t rgb) {
    swatchRgb = rgb;
    uAssetEditorControls::SetSwatch(shBackgroundColor, RGBValueToTColor(rgb));
    edBackgroundColor->setText(QString::asprintf("$%.6X", rgb));
}

// With false it only brings back the tab bar, since the page itself is chosen by ActivateTab.
void TFormSpriteEditor::showEmptyState(bool empty) {
    if (empty) pages->setCurrentWidget(pnBackgroundTab);
    PageControl1->setVisible(!empty);
}

// Drops a tab without saving or asking; callers that care have asked before. The record is moved
// out of the vector first but lives until the method ends, so the pointers to it can be cleared
// and its page removed meanwhile.
void TFormSpriteEditor::removeTab(int index) {
    if (index < 0 || index >= int(tabs.size())) return;
    std::unique_ptr<TSpriteEditorTabData> tab = std::move(tabs[std::size_t(index)]);
    tabs.erase(tabs.begin() + index);
    pages->removeWidget(tab->Scroll);
    // Deferred deletion lets an event that is still being handled inside the view finish first.
    // The view goes with its scroll area.
    tab->Scroll->deleteLater();
    updating = true;
    PageControl1->removeTab(index);
    updating = false;
    if (active == index) {
        // Without an active tab the ActivateTab call below has nothing to save. The preview and
        // the strip point into the record that is about to be freed, so both are cleared here.
        active = -1;
        AnimationPreview->Doc = nullptr;
        Strip->SetFrames(nullptr);
    } else if (active > index) {
        // Later tabs move down by one. With tab 3 active and tab 1 removed, the same tab is now
        // number 2 and needs no reload.
        --active;
    }
    if (tabs.empty()) {
        showEmptyState(true);
        AnimationPreview->SetPicture({}, 0, nullptr, {});
        RefreshCommandState();
        RefreshInspector();
    } else if (active < 0) {
        // The tab that moved into the gap is shown, or the new last one: removing index 4 of five
        // tabs gives min(4, 3), which is tab 3.
        ActivateTab(std::min(index, int(tabs.size()) - 1));
    }
}

// Closes without a question, so unsaved edits are lost. An ID that no tab has is ignored.
void TFormSpriteEditor::CloseSprite(std::int32_t id) {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i]->Node && tabs[i]->Node->ID == id) {
            removeTab(int(i));
            return;
        }
    }
}

void TFormSpriteEditor::CloseAll() {
    while (!tabs.empty()) {
        active = -1;
        removeTab(int(tabs.size()) - 1);
    }
}

// Also called for moved nodes, since a move changes the path as well. Later saves go to the new
// path.
void TFormSpriteEditor::NodeRenamed(TProjectNode* node) {
    const int index = indexOfNode(node);
    if (index < 0) return;
    TSpriteEditorTabData* t = tabs[std::size_t(index)].get();
    t->File = node->FullPath;
    t->Name = node->Name;
    PageControl1->setTabText(index, node->Name);
    if (index == active) {
        // A loaded tab is only shown again from its document. Going through loadTabIntoControls
        // could read the file and replace unsaved edits.
        if (t->Loaded) applyDocToControls(t);
        else loadTabIntoControls(t);
    }
}

void TFormSpriteEditor::CloseCurrentTab() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t) return;
    if (t->Doc.Modified) {
        const uPrompts::TAnswer answer = uPrompts::AskYesNoCancel(
            "Unsaved changes", "There are unsaved changes in the sprite \"" + t->Name + "\". Do you want to save before closing?");
        // Cancel and a failed save both leave the tab open. The answer No goes straight on to
        // removeTab, which discards the edits.
        if (answer == uPrompts::TAnswer::Cancel) return;
        if (answer == uPrompts::TAnswer::Yes) {
            if (!SaveCurrentTab()) return;
            SyncNodeMetadata(t);
        }
    }
    removeTab(active);
}

// Writes a tab from its document alone, without reading the shared controls, which show the values
// of the active tab. True means nothing is left to write, including the cases of no tab, no
// changes and no file path.
bool TFormSpriteEditor::SaveTab(TSpriteEditorTabData* t) {
    if (!t || !t->Doc.Modified) return true;
    if (t->File.isEmpty()) return true;
    if (!saveTabFile(t)) return false;
    SyncNodeMetadata(t);
    t->Doc.Modified = false;
    RefreshCommandState();
    return true;
}

bool TFormSpriteEditor::SaveAll() {
    bool saved = true;
    // SaveTab stands on the left of the && so that it runs for the remaining tabs after one has
    // failed. Written the other way round, the first failure would skip them.
    for (auto& t : tabs) saved = SaveTab(t.get()) && saved;
    return saved;
}

// Returns whether closing may go on. Yes saves the modified tabs and stops at the first failure;
// No returns true and leaves the documents marked as modified; Cancel returns false.
bool TFormSpriteEditor::QuerySaveAll() {
    QStringList names;
    std::vector<TSpriteEditorTabData*> modified;
    for (auto& t : tabs) {
        if (t->Doc.Modified) {
            names << t->Name;
            modified.push_back(t.get());
        }
    }
    if (modified.empty()) return true;
    const uPrompts::TAnswer answer = uPrompts::AskYesNoCancel("Unsaved changes", AskSaveChangesText("sprites", names));
    if (answer == uPrompts::TAnswer::Cancel) return false;
    if (answer == uPrompts::TAnswer::No) return true;
    for (TSpriteEditorTabData* t : modified) {
        // The active tab goes through SaveCurrentTab, which first collects its zoom, offset and
        // preview position from the controls. The others had theirs collected when they were left.
        const bool ok = t == GetCurrentTabData() ? SaveCurrentTab() : SaveTab(t);
        if (!ok) {
            uDialogs::ShowMessage("Unsaved changes",
                                  "Could not save the sprite \"" + t->Name + "\" (the reason is in Output).\r\n\r\n"
                                  "Nothing has been closed.",
                                  TMsgDlgType::mtError);
            return false;
        }
        // SaveTab updates the node itself and SaveCurrentTab does not, hence this extra call for
        // the active tab.
        if (t == GetCurrentTabData()) SyncNodeMetadata(t);
    }
    return true;
}

void TFormSpriteEditor::closeEvent(QCloseEvent* event) {
    // Closing the window throws away its tabs: ask first, as the project's close does.
    if (!QuerySaveAll()) {
        event->ignore();
        return;
    }
    event->accept();
}

// ---------------------------------------------------------------------------
// Files.

bool TFormSpriteEditor::loadTabFile(TSpriteEditorTabData* t) {
    QString error;
    if (!t->Doc.LoadFromFile(t->File, error)) {
        uOutputWin::Log(error, clRed);
        return false;
    }
    // The stamp records the state of the file as read; saveTabFile compares it to notice that
    // something else has written the file since.
    t->Stamp = uProjectManager::GetFileStamp(t->File);
    t->SaveFailed = false;
    TSpriteDocState& s = t->Doc.State;
    // The path is looked up again from the image's ID, so an image that was renamed or moved
    // inside the project is still found.
    s.ImageRelativePath.clear();
    if (s.ImageNodeID > 0) {
        const TProjectNode* image = ProjectManager ? ProjectManager->FindNodeById(s.ImageNodeID) : nullptr;
        if (image && image->NodeType == pntImage) {
            s.ImageRelativePath = image->FilePathRelative;
        } else {
            uOutputWin::Log("Warning: The image associated with the sprite was removed from the project.", clRed);
            // From here on -1 means that there is no image. The tests elsewhere ask for an ID
            // above zero.
            s.ImageNodeID = -1;
        }
    }
    return true;
}

// Writes the document and brings up to date what was derived from the old file. It leaves Modified
// alone; the callers clear it on success.
bool TFormSpriteEditor::saveTabFile(TSpriteEditorTabData* t) {
    const QByteArray text = t->Doc.ToText();
    const bool exists = QFileInfo::exists(t->File);
    // Nothing to write when the file already holds this text.
    if (exists && fileBytes(t->File) == text) {
        // The stamp is renewed even without a write, so a file that was touched but holds the same
        // text causes no warning later. The catalogue and the actors need no refresh, as the
        // content is the same.
        t->Stamp = uProjectManager::GetFileStamp(t->File);
        t->SaveFailed = false;
        return true;
    }
    // An empty stamp means this tab has neither read nor written the file, so there is nothing to
    // compare. A different stamp only leads to a message: the tab's document still replaces the
    // file.
    if (exists && !t->Stamp.isEmpty() && uProjectManager::GetFileStamp(t->File) != t->Stamp) {
        uOutputWin::Log("Sprite " + ProjectPaths::Shown(t->File) + " was changed on disk since it was read: "
                        "the unsaved changes of its tab are written over it.",
                        clAmber);
    }
    QString error;
    if (!t->Doc.SaveToFile(t->File, error)) {
        uOutputWin::Log("Error saving sprite: " + error, clRed);
        uDialogs::ShowMessage("Error saving sprite", error, TMsgDlgType::mtError);
        // Tells loadTabIntoControls not to read the older file over the document when the tab is
        // activated again. A later successful save clears it.
        t->SaveFailed = true;
        return false;
    }
    t->Stamp = uProjectManager::GetFileStamp(t->File);
    t->SaveFailed = false;
    SpriteCatalog::Invalidate(t->File);
    // The ghost may come from this file. Clearing the key makes loadGhostFrame read it again.
    ghostDocKey.clear();
    uActors::GenerateActors(false);
    return true;
}

// First moves the view settings from the shared controls into the tab, then writes the file if the
// document was modified. The first part also happens for an unmodified tab, because the next tab
// will overwrite the controls.
bool TFormSpriteEditor::SaveCurrentTab() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t) return true;
    if (t->Node && t->Doc.State.ImageNodeID > 0) TProjectNode::SetImageNodeID(t->Node, t->Doc.State.ImageNodeID);
    t->Zoom = t->View->ZoomFactor;
    t->PanX = edPanX->value();
    t->PanY = edPanY->value();
    t->CheckerSize = edCellSize->value();
    t->SelectMode = cbSelectMode->currentText() == "Auto" ? 1 : 0;
    t->PreviewStopped = AnimationPreview->AnimStatic();
    t->PreviewPosition = AnimationPreview->AnimPosition();
    // The controls' values reached the document when the user edited them: a
    // value the fields would clamp stays as the file has it.
    if (t->View->ImageWidth() > 0 && t->Doc.Modified) {
        // The sheet size is stored with the regions so that CollectWarnings can tell when the
        // image has since changed size. An unmodified document keeps its old numbers, otherwise a
        // mere tab switch would alter it.
        t->Doc.State.SourceWidth = t->View->ImageWidth();
        t->Doc.State.SourceHeight = t->View->ImageHeight();
    }
    // An unmodified tab writes nothing: a file another program changed stays.
    if (!t->Doc.Modified || t->File.isEmpty()) return true;
    const bool ok = saveTabFile(t);
    if (ok) t->Doc.Modified = false;
    RefreshCommandState();
    return ok;
}

// Copies the tab's settings to the project node, without writing the sprite file. The node is
// looked up by ID again, and one that is gone or is not a sprite is left alone.
void TFormSpriteEditor::SyncNodeMetadata(TSpriteEditorTabData* t) {
    if (!t || !t->Node || !ProjectManager) return;
    TProjectNode* node = ProjectManager->FindNodeById(t->Node->ID);
    if (!node || node->NodeType != pntSprite) return;
    // Keeps the last known size when the file does not exist yet, as for a new sprite that has not
    // been saved.
    if (QFileInfo(t->File).isFile()) t->FileSize = QFileInfo(t->File).size();
    node->FileSize = t->FileSize;
    const TSpriteDocState& s = t->Doc.State;
    node->SpriteAlignment = s.Alignment;
    node->ZoomFactor = t->Zoom;
    // The document stores RGB and the node a TColor, so red and blue change places: FF8000 becomes
    // 0x0080FF.
    node->BackgroundColor = std::int32_t(RGBValueToTColor(std::uint32_t(s.BackgroundColor)));
    node->GridWidth = s.GridWidth;
    node->GridHeight = s.GridHeight;
    node->PanX = t->PanX;
    node->PanY = t->PanY;
    node->IsTransparent = s.IsTransparent;
    node->FPS = s.Fps;
    node->CellSize = t->CheckerSize;
    if (t->SelectMode == 0 || t->SelectMode == 1) node->EditMode = t->SelectMode;
    node->AnimationStatic = t->PreviewStopped;
    node->AnimationPosition = t->PreviewPosition;
    TProjectNode::SetImageNodeID(node, s.ImageNodeID);
    // Rebuilt from scratch in document order, so frames that were deleted or moved leave nothing
    // behind. Only position and size are copied.
    node->Regions.clear();
    for (const TSpriteRegionRec& r : s.Regions) node->Regions.emplace_back(r.X, r.Y, r.Width, r.Height);
}

// Loads the image that the state's relative path names into the tab's view. A path that is empty
// or is not an ordinary file returns without a message, and the view keeps what it had; only a
// file that fails to load is reported.
void TFormSpriteEditor::loadSheet(TSpriteEditorTabData* t) {
    const QString path = ProjectPaths::ResolveInside(projectFolder(), t->Doc.State.ImageRelativePath);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    QString error;
    if (!t->View->LoadFromFile(path, error)) {
        uDialogs::ShowMessage("Sprite Manager", "Error loading the image:" + error, TMsgDlgType::mtError);
    }
}

// Cuts the frames again from the sheet in the view, so it has to run after loadSheet and after a
// change to the regions. BuildFrameBitmaps counts the regions that lie outside the sheet in its
// last argument.
void TFormSpriteEditor::rebuildFrames(TSpriteEditorTabData* t) {
    int outside = 0;
    t->Frames = uSpriteFrames::BuildFrameBitmaps(t->Doc, t->View->Cutter.Sheet(), outside);
    if (outside > 0) {
        uOutputWin::Log(QString("Warning: %1 frame(s) of \"%2\" fall outside the source image.").arg(outside).arg(t->Name), clRed);
    }
    // The onion image is made from the frames and would otherwise still show the old ones.
    if (chkOnion->isChecked()) t->View->SetOnionBitmap(uSpriteFrames::MakeOnionBitmap(t->Frames, std::uint32_t(t->Doc.State.BackgroundColor)));
    // The strip keeps a pointer to the list of frames, so only the current tab may hand over its
    // own.
    if (t == GetCurrentTabData()) Strip->SetFrames(&t->Frames);
}

// Reads the tab's file where that is allowed and fills the shared controls from it. The sheet has
// to be loaded before applyDocToControls, which cuts frames from it, and the preview position is
// set last, once the new picture is in place.
void TFormSpriteEditor::loadTabIntoControls(TSpriteEditorTabData* t) {
    // Noted before the file is read, since it is needed at the end to work out the Modified flag.
    const bool modifiedBefore = t->Doc.Modified;
    updating = true;
    // A tab whose save failed keeps its document: the file is the old copy.
    // Only a new sprite's file is missing or empty; anything else there (a
    // FIFO, a device, a file too large) is read, so that the reader refuses it.
    const QFileInfo file(t->File);
    if (!t->SaveFailed && file.exists() && !(file.isFile() && file.size() == 0)) t->ReadFailed = !loadTabFile(t);
    if (t->Node) {
        t->FileSize = t->Node->FileSize;
        // A document without an image takes the one its node names, provided that node still is an
        // image. When the document does name one, the document wins and the node is brought in
        // line.
        if (t->Doc.State.ImageNodeID < 1 && !t->SaveFailed) {
            t->Doc.State.ImageNodeID = TProjectNode::GetImageNodeID(t->Node);
            if (t->Doc.State.ImageNodeID > 0 && ProjectManager) {
                const TProjectNode* image = ProjectManager->FindNodeById(t->Doc.State.ImageNodeID);
                if (image && image->NodeType == pntImage) t->Doc.State.ImageRelativePath = image->FilePathRelative;
                else t->Doc.State.ImageNodeID = -1;
            }
        } else if (t->Doc.State.ImageNodeID > 0) {
            TProjectNode::SetImageNodeID(t->Node, t->Doc.State.ImageNodeID);
        }
    }
    edPanX->setValue(t->PanX);
    edPanY->setValue(t->PanY);
    edCellSize->setValue(t->CheckerSize);
    cbSelectMode->setCurrentText(t->SelectMode == 1 ? "Auto" : "Grid");
    t->View->ZoomFactor = t->Zoom;
    t->View->Cutter.PanXGrid = t->PanX;
    t->View->Cutter.PanYGrid = t->PanY;
    t->View->Cutter.EditMode = TEditMode(t->SelectMode);
    AnimationPreview->SetAnimStatic(t->PreviewStopped);
    btPlay->setChecked(!t->PreviewStopped);
    loadSheet(t);
    // Cleared here because applyDocToControls sets and clears the flag for itself.
    updating = false;
    applyDocToControls(t);
    AnimationPreview->SetAnimPosition(t->PreviewPosition);
    edZoom2->setText(QString::asprintf("%.0f%%", t->Zoom * 100));
    t->Loaded = true;
    // Filling the controls must not make a clean sprite look edited: if it was unmodified before,
    // the result is false. If it was modified and its save had failed, it stays true. If it was
    // modified otherwise, the value left by the load decides.
    t->Doc.Modified = modifiedBefore && t->SaveFailed ? true : t->Doc.Modified && modifiedBefore;
    refreshImageList();
    RefreshCommandState();
}

// Shows a document in the controls, the view, the strip and the preview; used after loading, undo,
// redo and a rename. Frames are rebuilt first because an undo may have changed the regions or the
// background.
void TFormSpriteEditor::applyDocToControls(TSpriteEditorTabData* t) {
    rebuildFrames(t);
    updating = true;
    const TSpriteDocState& s = t->Doc.State;
    // Keeps the 24 colour bits, since the stored value is signed and the swatch expects plain RGB.
    showSwatch(std::uint32_t(s.BackgroundColor) & 0xFFFFFFu);
    edGridW->setValue(s.GridWidth);
    edGridH->setValue(s.GridHeight);
    edPadX->setValue(s.GridPadX);
    edPadY->setValue(s.GridPadY);
    cbClearBackground->setChecked(s.IsTransparent);
    chkLoop->setChecked(s.Loop);
    chkYoYo->setChecked(s.Yoyo);
    chkTrim->setChecked(s.Trim);
    edFps->setValue(s.Fps);
    edActor->setText(s.Actor);
    edPose->setText(s.Pose);
    // A file may hold another number; anything except 1 or 2 is shown as centred. The document
    // keeps its own value until the user picks an alignment.
    alignment = s.Alignment == 1 || s.Alignment == 2 ? s.Alignment : 0;
    (alignment == 1 ? rbAlignTop : alignment == 2 ? rbAlignBottom : rbAlignCenter)->setChecked(true);
    // The view takes the document's own values, clamped or not.
    t->View->SetGrid(s.GridWidth, s.GridHeight, s.GridPadX, s.GridPadY);
    t->View->TransparentBackground = s.IsTransparent;
    t->View->ApplyZoom();
    t->View->update();
    AnimationPreview->SetAnimSpeed(FrameIntervalMs(s.Fps));
    // The preview works on the document itself, so this pointer has to follow the active tab.
    AnimationPreview->Doc = &t->Doc;
    // Cleared, not restored, so a caller cannot rely on the flag still being set after this
    // method.
    updating = false;
    // Runs after the fields are filled, because the preview takes its style from the controls and
    // not from the document.
    rebuildPreview();
    updateSelectionInfo();
    RefreshCommandState();
    RefreshInspector();
}

// Builds the animation picture from the current tab's frames. With no tab or no frames the preview
// is given an empty picture.
void TFormSpriteEditor::rebuildPreview() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t || t->Frames.empty()) {
        AnimationPreview->SetPicture({}, 0, nullptr, {});
        return;
    }
    uSpriteFrames::TPreviewStyle style;
    style.Alignment = alignment;
    style.SwatchRgb = swatchRgb;
    style.RemoveBackground = cbClearBackground->isChecked();
    style.CellSize = edCellSize->value();
    AnimationPreview->SetPicture(uSpriteFrames::BuildPreviewPicture(t->Frames, style), int(t->Frames.size()), &t->Frames, style);
}

// The common end of edits to the list of frames. The caller has already taken the undo step and
// changed the regions; here the bitmaps, marks, preview and texts follow. An index outside the
// list, such as -1, leaves no frame marked.
void TFormSpriteEditor::framesChanged(TSpriteEditorTabData* t, int current) {
    // Comes first, because the strip and the preview both draw from the rebuilt bitmaps.
    rebuildFrames(t);
    Strip->MarkOnly(current >= 0 && current < t->Doc.RegionCount() ? current : -1);
    t->Doc.Modified = true;
    rebuildPreview();
    if (current >= 0 && current < t->Doc.RegionCount()) AnimationPreview->SetAnimPosition(current + 1);
    updateSelectionInfo();
    RefreshCommandState();
    RefreshInspector();
}

void TFormSpriteEditor::stepFrame(int delta) {
    const int n = AnimationPreview->SpriteCount(), p = AnimationPreview->AnimPosition();
    // Past the last frame comes the first, before the first the last.
    AnimationPreview->SetAnimPosition(delta > 0 ? (p >= n ? 1 : p + 1) : (p <= 1 ? n : p - 1));
    updateSelectionInfo();
}

void TFormSpriteEditor::DeleteMarkedFrames() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t) return;
    const std::vector<int> marked = Strip->MarkedIndices();
    if (marked.empty()) return;
    t->Doc.BeginChange({});
    // Selects the frame that moved into the first gap. Deleting indices 1 and 2 of four leaves two
    // frames, and min(1, 1) selects the former last one. Deleting them all gives min(0, -1), so
    // nothing is selected.
    if (t->Doc.DeleteRegions(marked) > 0) framesChanged(t, std::min(marked.front(), t->Doc.RegionCount() - 1));
    else t->Doc.DiscardLastUndo();
}

// The usual way for a control to edit the document: take the undo step, apply the edit, mark it
// modified. It does nothing while controls are being filled, which keeps loading a sprite from
// recording edits. Callers refresh the preview or inspector themselves when the edit shows there.
void TFormSpriteEditor::change(const QString& key, const std::function<void(TSpriteDocState&)>& edit) {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (updating || !t) return;
    // Must come before the edit, because the undo step has to hold the state as it was.
    t->Doc.BeginChange(key);
    edit(t->Doc.State);
    t->Doc.Modified = true;
    RefreshCommandState();
}

// ---------------------------------------------------------------------------
// Commands.

void TFormSpriteEditor::OpenSheetImage() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t) return;
    const std::int32_t id = t->Doc.State.ImageNodeID;
    if (id <= 0) {
        uOutputWin::Log("This sprite has no source image assigned yet.", clRed);
        return;
    }
    TProjectNode* image = ProjectManager ? ProjectManager->FindNodeById(id) : nullptr;
    if (!image || image->NodeType != pntImage) {
        uOutputWin::Log("The source image of this sprite is no longer in the project.", clRed);
        return;
    }
    // The image opens in whichever editor the hub has for it, not in this window.
    EditorHub().OpenNode(image);
}

void TFormSpriteEditor::Undo() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    // The state was replaced as a whole, so the controls, frames and preview are filled again from
    // it.
    if (t && t->Doc.Undo()) applyDocToControls(t);
}

void TFormSpriteEditor::Redo() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (t && t->Doc.Redo()) applyDocToControls(t);
}

void TFormSpriteEditor::SetZoom(double factor) {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t) return;
    // Buttons, keys, wheel and fit all pass through this clamp, so they may ask for any factor.
    // The zoom stays between 25% and 3200%.
    factor = std::clamp(factor, 0.25, 32.0);
    t->View->ZoomFactor = factor;
    // The tab keeps its own copy because that is what the node receives and what the view gets
    // back at the next load.
    t->Zoom = factor;
    t->View->ApplyZoom();
    t->View->update();
    edZoom2->setText(QString::asprintf("%.0f%%", factor * 100));
}

void TFormSpriteEditor::ZoomToFit() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t || t->View->ImageWidth() <= 0 || t->View->ImageHeight() <= 0) return;
    const QSize area = t->Scroll->viewport()->size();
    // The smaller ratio makes both sides fit, with 8 pixels left over. A 512 x 256 sheet in a 520
    // x 400 area gives min(512/512, 392/256), so 100%. SetZoom's limits still apply, so a very
    // large sheet can remain bigger than the area.
    SetZoom(std::min(double(area.width() - 8) / t->View->ImageWidth(), double(area.height() - 8) / t->View->ImageHeight()));
}

void TFormSpriteEditor::CutAll() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t) return;
    if (t->View->ImageWidth() == 0) {
        uOutputWin::Log("Cut All: this sprite has no source image yet.", clRed);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TSheetCutter& cutter = t->View->Cutter;
    const TCutRectArray rects = cutter.CutAll();
    // Put back before a message or a rebuild, so that the wait cursor covers only the search.
    QApplication::restoreOverrideCursor();
    if (rects.empty()) {
        uOutputWin::Log(cutter.NothingFoundText(), clRed);
        return;
    }
    addCutRegions(rects, cutter.EditMode == emAuto ? "Detect all" : "Cut sheet");
}

// Receives cells from Cut All and from the marquee. AddCutRegions returns how many were added and
// fills the text and colour of the log line, which is written even when none were. The last frame
// added becomes the selected one.
void TFormSpriteEditor::addCutRegions(const TCutRectArray& rects, const QString& label) {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t || rects.empty()) return;
    QString line;
    TColor colour = 0;
    if (AddCutRegions(t->Doc, rects, label, line, colour) > 0) framesChanged(t, t->Doc.RegionCount() - 1);
    uOutputWin::Log(line, colour);
    RefreshCommandState();
}

// Adds the one cell the user clicked. The bitmap is appended directly instead of cutting all
// frames again, so AddRegion and push_back have to stay together: frame i must belong to region i.
void TFormSpriteEditor::cellSelected(const QImage& bitmap) {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t || bitmap.isNull()) return;
    // The number of regions makes the key differ from one click to the next: "addregion3", then
    // "addregion4".
    t->Doc.BeginChange("addregion" + QString::number(t->Doc.RegionCount()));
    // The cutter knows where the cell lies on the sheet, while the size is taken from the bitmap
    // itself.
    const TSelectedRegion& r = t->View->Cutter.SelectedRegion;
    t->Doc.AddRegion(r.X, r.Y, bitmap.width(), bitmap.height());
    t->Frames.push_back(bitmap);
    pnInfoSelection->setText(QString("%1 x %2").arg(bitmap.width()).arg(bitmap.height()));
    Strip->SetFrames(&t->Frames);
    t->Doc.Modified = true;
    if (chkOnion->isChecked()) t->View->SetOnionBitmap(uSpriteFrames::MakeOnionBitmap(t->Frames, std::uint32_t(t->Doc.State.BackgroundColor)));
    RefreshCommandState();
}

void TFormSpriteEditor::setBackgroundColor(std::uint32_t colour) {
    // The view hands over a TColor; the swatch and the document want RGB.
    const std::uint32_t rgb = TColorToRGBValue(colour);
    showSwatch(rgb);
    TSpriteEditorTabData* t = GetCurrentTabData();
    // Picking the colour that is already set makes no undo step.
    if (updating || !t || std::int32_t(rgb) == t->Doc.State.BackgroundColor) return;
    change({}, [rgb](auto& s) { s.BackgroundColor = std::int32_t(rgb); });
    rebuildPreview();
}

void TFormSpriteEditor::refreshImageList() {
    if (!ProjectManager) return;
    QList<QPair<QString, std::int32_t>> images;
    // Walks the whole tree, because images may lie in nested folders.
    std::function<void(const TProjectNode*)> walk = [&](const TProjectNode* n) {
        if (n->NodeType == pntImage) images << qMakePair(n->Name, n->ID);
        for (const auto& c : n->Children) walk(c.get());
    };
    for (const auto& r : ProjectManager->RootNodes) walk(r.get());
    // Signals stay off during the refill, so that no handler sees the list half built.
    cbImageSelect1->blockSignals(true);
    cbImageSelect1->clear();
    // The node's ID travels with the entry, so two images of the same name can be told apart in
    // ImageSelected.
    for (const auto& [name, id] : images) cbImageSelect1->addItem(name, id);
    // Starts with nothing selected. An image that is not in the list also ends up so, since
    // findData returns -1 for it.
    cbImageSelect1->setCurrentIndex(-1);
    if (TSpriteEditorTabData* t = GetCurrentTabData(); t && t->Doc.State.ImageNodeID > 0)
        cbImageSelect1->setCurrentIndex(cbImageSelect1->findData(t->Doc.State.ImageNodeID));
    cbImageSelect1->blockSignals(false);
}

// Gives the current sprite another sheet: state first, then the image, then the frames that are
// cut from it.
void TFormSpriteEditor::ImageSelected(int comboIndex) {
    if (comboIndex < 0 || !ProjectManager) return;
    const TProjectNode* image = ProjectManager->FindNodeById(cbImageSelect1->itemData(comboIndex).toInt());
    if (!image || image->NodeType != pntImage) {
        uDialogs::ShowMessage("Sprite Manager", "Image node not found.", TMsgDlgType::mtError);
        return;
    }
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t) return;
    const std::int32_t oldId = t->Doc.State.ImageNodeID;
    t->Doc.State.ImageRelativePath = image->FilePathRelative;
    t->Doc.State.ImageNodeID = image->ID;
    loadSheet(t);
    // Only a different image brings its own background colour and a new zoom. Choosing the same
    // one again reloads it and keeps the colour and zoom the user has set.
    if (oldId != image->ID && t->View->ImageWidth() > 0) {
        showSwatch(TColorToRGBValue(t->View->Cutter.BackgroundColor));
        t->Doc.State.BackgroundColor = std::int32_t(swatchRgb);
    }
    // The choice is part of the sprite: it is saved (there is no undo step).
    t->Doc.Modified = true;
    if (t->Node) TProjectNode::SetImageNodeID(t->Node, image->ID);
    rebuildFrames(t);
    rebuildPreview();
    SyncNodeMetadata(t);
    if (oldId != image->ID) ZoomToFit();
    updateSelectionInfo();
    RefreshCommandState();
}

// Creates the project node for a new sprite, or returns null with the reason in error. The caller
// must have checked that ProjectManager exists.
TProjectNode* TFormSpriteEditor::createSpriteNode(const QString& name, QString& error) {
    TProjectNode* folder = nullptr;
    for (const auto& r : ProjectManager->RootNodes)
        if (r->NodeType == pntFolder && r->Name == "Sprites") folder = r.get();
    if (!folder) {
        error = "\"Sprites\" group not found.";
        return nullptr;
    }
    // An extension typed by the user is replaced, so "hero" and "hero.spr" both become "hero.spr".
    const QString fileName = QFileInfo(name).completeBaseName() + ".spr";
    const QString path = ProjectManager->ResolveProjectPath(ProjectPaths::JoinStored(folder->FilePathRelative, fileName));
    // A sprite on disk but not in the project is never overwritten by the first save.
    if (path.isEmpty() || TProjectManager::FolderHasFile(fileName, folder) || QFileInfo::exists(path)) {
        error = "The sprite already exists in the selected project folder.";
        return nullptr;
    }
    // The group can exist in the project while its folder is missing on disk.
    if (!QFileInfo(QFileInfo(path).path()).isDir()) {
        error = "The destination folder does not exist:" + QFileInfo(path).path();
        return nullptr;
    }
    TProjectNode* node = nullptr;
    try {
        // An exception from the project manager ends in the same way as a null result: the node
        // stays null and the general message below is returned.
        node = ProjectManager->AddSpriteFile(path, folder->ID);
    } catch (const EIdeError&) {
    }
    if (!node) error = "Error creating the sprite node.";
    return node;
}

void TFormSpriteEditor::NewSprite() {
    if (!ProjectManager) return;
    QString name;
    // Cancelling ends quietly, whereas an empty or invalid name is reported.
    if (!uPrompts::InputQuery("New Sprite", "Enter the name of the new sprite:", name)) return;
    if (name.isEmpty() || !IsValidFileName(name)) {
        uDialogs::ShowMessage("New Sprite", "Invalid sprite name.", TMsgDlgType::mtError);
        return;
    }
    QString error;
    TProjectNode* node = createSpriteNode(name, error);
    if (!node) {
        uDialogs::ShowMessage("New Sprite", error, TMsgDlgType::mtError);
        return;
    }
    // The new sprite starts with the image and background of the tab that was open, so several
    // sprites can be cut from one sheet in a row.
    OpenNewSprite(node);
}

// ---------------------------------------------------------------------------
// Texts.

void TFormSpriteEditor::RefreshCommandState() {
    // Everything below must also work without a tab: the buttons are then disabled and the texts
    // cleared. It is called after nearly every edit, so it only reads the document.
    TSpriteEditorTabData* t = GetCurrentTabData();
    btnUndo->setEnabled(t && t->Doc.CanUndo());
    btnRedo->setEnabled(t && t->Doc.CanRedo());
    btnCutAll->setEnabled(t && t->View->ImageWidth() > 0);
    btnCutAll->setToolTip(t && t->SelectMode == 1 ? "Auto mode: find every sprite in the sheet at once"
                                                  : "Grid mode: cut every grid cell that is not empty");
    updateSheetInfo();
    const QStringList warnings = t ? CollectWarnings(t) : QStringList();
    // The label shows the first warning and the number of others: three warnings end in "(+2
    // more)". The full list is in the tooltip.
    lblWarnings->setText(warnings.isEmpty()         ? QString()
                         : warnings.size() == 1 ? QString::fromUtf8("\u26A0 ") + warnings[0]
                                                : QString::fromUtf8("\u26A0 %1   (+%2 more)").arg(warnings[0]).arg(warnings.size() - 1));
    lblWarnings->setToolTip(warnings.join('\n'));
    const bool modified = t && t->Doc.Modified;
    const QString caption = modified ? QString::fromUtf8("Save \u25CF") : "Save";
    if (btnSave->text() != caption) btnSave->setText(caption);
    btnSave->setToolTip(modified ? "Save sprite - unsaved changes" : "Save sprite - no changes");
}

// Shows the number of frames, the size of the largest one and the memory they need on the board.
// The line is cleared when the document has no largest size to give.
void TFormSpriteEditor::updateSheetInfo() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    std::int32_t w = 0, h = 0;
    if (!t || !t->Doc.GetMaxRegionSize(w, h)) {
        lblSheetInfo->clear();
        lblSheetInfo->setToolTip({});
        return;
    }
    const int n = t->Doc.RegionCount();
    bool padded = false;
    // One frame that differs from the largest size is enough to show the note about padding.
    for (const auto& r : t->Doc.State.Regions) padded = padded || r.Width != w || r.Height != h;
    // Two bytes per pixel of the container for each frame: four frames of 32 x 32 give 32 * 32 * 2
    // * 4 = 8192 bytes, shown as 8.0 KB. Starting from a double avoids integer overflow with large
    // sheets.
    QString text = QString::fromUtf8("%1 frames  \u00B7  %2x%3  \u00B7  ~%4 KB on board (16 bpp)")
                       .arg(n).arg(w).arg(h).arg(double(w) * h * 2 * n / 1024, 0, 'f', 1);
    if (padded) text += "   [frames of different sizes: padded]";
    lblSheetInfo->setText(text);
    lblSheetInfo->setToolTip(QString("The build puts every frame in a %1x%2 container (the largest region) \nand exports "
                                     "%3 BMP files. On board each frame costs %1x%2 x 2 bytes.")
                                 .arg(w).arg(h).arg(n));
}

void TFormSpriteEditor::updateSelectionInfo() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t) {
        pnInfoSelection->clear();
        return;
    }
    const int p = AnimationPreview->AnimPosition();
    // The preview counts from 1 and the strip from 0.
    Strip->SetCurrent(p - 1);
    // A position outside the regions falls through to the texts for a sheet without frames, or for
    // no sheet at all.
    if (p >= 1 && p <= t->Doc.RegionCount()) {
        const TSpriteRegionRec r = t->Doc.GetRegion(p - 1);
        pnInfoSelection->setText(QString("%1/%2  %3x%4  @%5,%6").arg(p).arg(t->Doc.RegionCount()).arg(r.Width).arg(r.Height).arg(r.X).arg(r.Y));
    } else if (t->View->ImageWidth() > 0) {
        pnInfoSelection->setText(QString("sheet %1 x %2, no frames yet").arg(t->View->ImageWidth()).arg(t->View->ImageHeight()));
    } else {
        pnInfoSelection->setText("no sheet yet");
    }
}

// Gathers what the user should know about a sprite without changing it. RefreshCommandState shows
// the list and ActivateTab writes it to the log.
QStringList TFormSpriteEditor::CollectWarnings(const TSpriteEditorTabData* t) const {
    QStringList lines;
    const TSpriteDoc& d = t->Doc;
    const int w = t->View->ImageWidth(), h = t->View->ImageHeight();
    if (d.RegionCount() > 0) {
        if (d.SourceSizeChanged(w, h)) {
            lines << QString("The source image is now %1x%2 but the frames were cut on a %3x%4 one: every region may be "
                             "pointing somewhere else.")
                         .arg(w).arg(h).arg(d.State.SourceWidth).arg(d.State.SourceHeight);
        }
        if (const int outside = d.CountRegionsOutside(w, h); outside >= 1)
            lines << QString("%1 frame(s) fall outside the source image (drawn grey).").arg(outside);
    }
    if (!TrimLabel(d.State.Actor).isEmpty()) {
        TActorGroupArray groups;
        // Reads the catalogue directly and not GetActorGroupsLive, so labels typed but not yet
        // saved are not taken into account here.
        SpriteCatalog::GetActorGroups(groups);
        int g = -1, p = -1;
        if (t->Node && uActors::FindPose(groups, t->Node->ID, {}, g, p)) {
            const TActorGroup& group = groups[std::size_t(g)];
            if (!group.Problem.isEmpty()) lines << "Actor: " + group.Problem;
            const TActorPose& pose = group.Poses[std::size_t(p)];
            if (!pose.Problem.isEmpty()) lines << "Pose: " + pose.Problem;
        }
    } else if (!TrimLabel(d.State.Pose).isEmpty()) {
        // A pose only has meaning within an actor, so a label left behind without one is pointed
        // out.
        lines << "The pose \"" + TrimLabel(d.State.Pose) + "\" does nothing: this sprite has no actor.";
    }
    std::int32_t mw = 0, mh = 0;
    if (d.RegionCount() > 0 && d.EstimateTrimSavings(2) >= 1 && d.GetMaxRegionSize(mw, mh)) {
        lines << QString("Frames are not all %1x%2: padding wastes ~%3 KB of the exported sprite.")
                     .arg(mw).arg(mh).arg(double(d.EstimateTrimSavings(2)) / 1024, 0, 'f', 1);
    }
    return lines;
}

// ---------------------------------------------------------------------------
// Keys and the wheel.

bool TFormSpriteEditor::eventFilter(QObject* watched, QEvent* event) {
    // The dock that holds the window frees it when closed: ask first.
    if (event->type() == QEvent::Close && watched != this) {
        // The filter sees events of the whole application, so it acts only on the dock that
        // contains this window. Returning true stops the close before the dock can free the window
        // and its tabs.
        auto* holder = qobject_cast<QDockWidget*>(watched);
        if (holder && holder->isAncestorOf(this) && !QuerySaveAll()) {
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        TSpriteEditorTabData* t = GetCurrentTabData();
        // Only Ctrl with the wheel over the current sheet zooms. Returning true keeps the scroll
        // area from scrolling as well.
        if (t && watched == t->Scroll->viewport() && (wheel->modifiers() & Qt::ControlModifier)) {
            SetZoom(wheel->angleDelta().y() > 0 ? t->View->ZoomFactor * 1.2 : t->View->ZoomFactor / 1.2);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // A child's key is offered to the window before the child sees it. isAncestorOf stops at
        // window borders, so keys typed in a dialog or a popup menu are not taken.
        if (w && w != this && isAncestorOf(w)) {
            // Tells keyPressEvent which widget the key was meant for, and is cleared right after,
            // so that a direct key event goes by the focus widget again.
            keyTarget = w;
            keyPressEvent(static_cast<QKeyEvent*>(event));
            keyTarget = nullptr;
            // Accepted means that a command ran. Otherwise the event continues to the child, which
            // is how typing reaches the fields.
            if (event->isAccepted()) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormSpriteEditor::keyPressEvent(QKeyEvent* event) {
    // A key event arrives accepted. Ignoring it first lets the early returns below mean "not
    // mine", which eventFilter relies on; it is accepted again only after a command.
    event->ignore();
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t) return;
    const int key = event->key();
    // Tested before the check for fields, so these shortcuts also work while a field has the
    // focus: Ctrl+Z there undoes the last sprite edit, not the last typed text.
    if (event->modifiers() & Qt::ControlModifier) {
        if (key == Qt::Key_0) SetZoom(1);
        else if (key == Qt::Key_9) ZoomToFit();
        else if (key == Qt::Key_S) btnSave->click();
        else if (key == Qt::Key_Y) Redo();
        else if (key == Qt::Key_Z) Undo();
        else return;
        event->accept();
        return;
    }
    // Typing in a field keeps its keys.
    QWidget* focus = keyTarget ? keyTarget.data() : QApplication::focusWidget();
    // Arrows, Delete, Space, plus and minus all have a meaning inside a field, so they are left to
    // it.
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QComboBox*>(focus) || qobject_cast<QAbstractSpinBox*>(focus))
        return;
    if (key == Qt::Key_Space) {
        (AnimationPreview->AnimStatic() ? btPlay : btStop)->click();
    } else if (key == Qt::Key_Left) {
        stepFrame(-1);
    } else if (key == Qt::Key_Right) {
        stepFrame(1);
    } else if (key == Qt::Key_Delete) {
        DeleteMarkedFrames();
    } else if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
        SetZoom(t->View->ZoomFactor * 1.2);
    } else if (key == Qt::Key_Minus) {
        SetZoom(t->View->ZoomFactor / 1.2);
    } else {
        return;
    }
    event->accept();
}

// ---------------------------------------------------------------------------
// Registration.

namespace {
// Passes the hub's requests on to the window. The service is looked up at each call, because the
// window is freed and made anew as its dock closes and opens.
class TSpriteDocumentEditor : public IDocumentEditor {
public:
    bool IsOpen(TProjectNode* node) override { return Service<ISpriteEditorWindow>().IsNodeOpen(node); }
    void Open(TProjectNode* node) override { Service<ISpriteEditorWindow>().OpenSprite(node); }
    // Asked by ID, while IsOpen compares the node itself.
    bool IsModified(TProjectNode* node) override { return node && Service<ISpriteEditorWindow>().IsSpriteModified(node->ID); }
    bool SaveAll() override { return Service<ISpriteEditorWindow>().SaveAll(); }
    bool MayCloseAll() override { return Service<ISpriteEditorWindow>().QuerySaveAll(); }
    void Close(TProjectNode* node) override {
        if (node) Service<ISpriteEditorWindow>().CloseSprite(node->ID);
    }
    void CloseAll() override { Service<ISpriteEditorWindow>().CloseAll(); }
    void Reload(TProjectNode* node, bool) override {
        if (!node || !Service<ISpriteEditorWindow>().IsNodeOpen(node)) return;
        // Closing first drops the tab with its unsaved edits and undo history; opening then reads
        // the file afresh. A sprite that is not open needs nothing.
        Service<ISpriteEditorWindow>().CloseSprite(node->ID);
        Service<ISpriteEditorWindow>().OpenSprite(node);
    }
};

class TSpriteListener : public IProjectListener {
public:
    // A false answer, from Cancel or a failed save, keeps the project open.
    bool ProjectMayClose() override { return Service<ISpriteEditorWindow>().QuerySaveAll(); }
    void ProjectClosed() override { Service<ISpriteEditorWindow>().CloseAll(); }
    // The open sprite's list of images follows the project's files.
    void NodeAdded(TProjectNode*) override { Service<ISpriteEditorWindow>().ProjectFilesChanged(); }
    void NodeRenamed(TProjectNode* node, const QString&) override {
        Service<ISpriteEditorWindow>().NodeRenamed(node);
        // The list of images shows node names, and the renamed node may be an image instead of a
        // sprite.
        Service<ISpriteEditorWindow>().ProjectFilesChanged();
    }
    // The same work as a rename: the tab takes the node's new path.
    void NodeMoved(TProjectNode* node) override { Service<ISpriteEditorWindow>().NodeRenamed(node); }
    void NodeRemoved(TProjectNode* node) override {
        // The tab must go now, while the node still exists, because the tab holds a plain pointer
        // to it.
        Service<ISpriteEditorWindow>().CloseSprite(node->ID);
        // Once the node is gone from the project.
        QTimer::singleShot(0, qApp, [] { Service<ISpriteEditorWindow>().ProjectFilesChanged(); });
    }
};

}  // namespace

void RegisterSpriteEditorWindow() {
    TIdeSubsystem s;
    s.Name = "assets.sprites";
    // Ties sprite nodes and the "spr" extension to the adapter above.
    s.Documents.push_back({"sprite", {pntSprite}, {"spr"}, std::make_shared<TSpriteDocumentEditor>()});
    TDockEntry dock;
    dock.Name = kSpriteEditorDock;
    dock.Title = "Sprite Manager";
    dock.Create = [](QWidget* parent) -> QWidget* { return new TFormSpriteEditor(parent); };
    // Closing the dock destroys the window. This is why the provider holds a QPointer and the
    // destructor withdraws the service.
    dock.FreeOnClose = true;
    s.Docks.push_back(dock);
    TCommand show;
    show.Id = uCommandIds::Sprites;
    show.Run = [] { ShowIdeDock(kSpriteEditorDock); };
    s.Commands.push_back(show);
    s.Listener = std::make_shared<TSpriteListener>();
    // Comes last, because it moves the filled record away.
    RegisterIdeSubsystem(std::move(s));
}

// ---------------------------------------------------------------------------
// The actor bar, the ghost pose and new poses.

void TFormSpriteEditor::GetActorGroupsLive(TActorGroupArray& groups) const {
    // Starts from the sprites in the catalogue and lays the open tabs over them, so that the actor
    // bar follows the typing before anything is saved.
    TActorSpriteArray sprites;
    SpriteCatalog::GetActorSprites(sprites);
    // The labels being edited count over the saved ones.
    for (const auto& t : tabs) {
        if (!t->Node) continue;
        auto it = std::find_if(sprites.begin(), sprites.end(), [&](const TActorSprite& a) { return a.NodeID == t->Node->ID; });
        if (it != sprites.end()) {
            it->Actor = t->Doc.State.Actor;
            it->Pose = t->Doc.State.Pose;
        } else {
            // An open sprite that the catalogue does not list, for instance one that had no actor
            // when it was saved, is added with the labels from its tab.
            sprites.push_back({t->Node->ID, t->Node->FilePathRelative, t->Doc.State.Actor, t->Doc.State.Pose});
        }
    }
    uActors::BuildActorGroups(groups, std::move(sprites));
}

bool TFormSpriteEditor::GetActorGroupOfTab(const TSpriteEditorTabData* t, TActorGroup& group, int& poseIndex) const {
    // Both results are reset first, so a false return leaves an empty group and index -1. The
    // group is copied out because the list it comes from is local.
    group = {};
    poseIndex = -1;
    if (!t || !t->Node || TrimLabel(t->Doc.State.Actor).isEmpty()) return false;
    TActorGroupArray groups;
    GetActorGroupsLive(groups);
    int g = -1;
    if (!uActors::FindPose(groups, t->Node->ID, {}, g, poseIndex)) return false;
    group = groups[std::size_t(g)];
    return true;
}

namespace {
// Returns button i of the pool and creates the missing ones up to it: asking for index 2 with one
// button present makes two more. Buttons are reused and not deleted, since a refresh may be
// started by a click on one of them.
QToolButton* poolButton(std::vector<QToolButton*>& pool, std::size_t i, QWidget* parent, const QString& prefix) {
    while (pool.size() <= i) {
        auto* b = new QToolButton(parent);
        b->setObjectName(prefix + QString::number(pool.size()));
        b->setCheckable(true);
        pool.push_back(b);
    }
    return pool[i];
}
// Nine pixels per character plus 26, held between 64 and 190: 3 characters give 53 and so 64, 10
// give 116, and 20 give 206 and so 190.
int captionWidth(const QString& caption) { return std::max(64, std::min(190, 9 * int(caption.size()) + 26)); }
}  // namespace

// Fills the actor bar, the pose and ghost buttons and the ghost itself for the current tab. It can
// be reached from the actor and pose fields while the user types, and also from RefreshInspector.
void TFormSpriteEditor::RefreshActorUI() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    // Saved and restored instead of simply cleared, because a caller may have set the flag for its
    // own fill.
    const bool wasUpdating = updating;
    updating = true;
    edActor->setEnabled(t);
    edPose->setEnabled(t);
    btnActorPicker->setEnabled(t);
    if (t) {
        // Setting the text moves the cursor to the end, so it is done only when it differs;
        // otherwise typing in the middle of a name would jump.
        if (edActor->text() != t->Doc.State.Actor) edActor->setText(t->Doc.State.Actor);
        if (edPose->text() != t->Doc.State.Pose) edPose->setText(t->Doc.State.Pose);
        // An empty pose field shows in grey the name derived from the actor and the file.
        edPose->setPlaceholderText(TrimLabel(t->Doc.State.Actor).isEmpty()
                                       ? QString()
                                       : uActors::DerivePoseName(t->Doc.State.Actor, t->Node ? t->Node->FilePathRelative : t->File));
    } else {
        edActor->clear();
        edPose->clear();
        edPose->setPlaceholderText({});
    }
    updating = wasUpdating;
    TActorGroup group;
    int current = -1;
    const bool has = GetActorGroupOfTab(t, group, current);
    std::size_t shown = 0;
    if (has) {
        lblActorName->setText(group.Name);
        for (const TActorPose& pose : group.Poses) {
            QToolButton* b = poolButton(PoseButtons, shown, pnActorBar, "btnActorPose");
            b->setText(pose.Name);
            b->setProperty("nodeId", pose.NodeID);
            // Takes the part after the last backslash. Without one lastIndexOf gives -1, and
            // mid(0) returns the whole text.
            const QString file = pose.RelativePath.mid(pose.RelativePath.lastIndexOf('\\') + 1);
            b->setToolTip(pose.Problem.isEmpty() ? file : file + " - " + pose.Problem);
            b->setChecked(int(shown) == current);
            uIDETheme::StyleToggleButton(b, int(shown) == current);
            b->setFixedSize(captionWidth(pose.Name), 30);
            // Removes the handler from the previous refresh. Without this a reused button would
            // act for its earlier poses as well.
            b->disconnect();
            connect(b, &QToolButton::clicked, this, [this, id = pose.NodeID] {
                TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(id) : nullptr;
                TSpriteEditorTabData* cur = GetCurrentTabData();
                // Clicking the pose that is already open has toggled its button, so the refresh
                // sets the checks right again. The same happens if the node is gone.
                if (node && node->NodeType == pntSprite && (!cur || cur->Node != node)) OpenSprite(node);
                else RefreshActorUI();
            });
            b->show();
            ++shown;
        }
    }
    // Buttons beyond the present number stay in the pool, hidden, for a larger actor later.
    for (std::size_t i = shown; i < PoseButtons.size(); ++i) PoseButtons[i]->hide();
    updateGhost(t, has ? &group : nullptr);
    std::size_t ghosts = 0;
    // A ghost needs a second pose. The current one is left out below, as a sprite cannot be its
    // own ghost.
    if (has && group.Poses.size() > 1) {
        auto addGhost = [&](const QString& caption, std::int32_t id, const QString& hint) {
            QToolButton* b = poolButton(GhostButtons, ghosts++, pnActorBar, "btnGhostPose");
            b->setText(caption);
            b->setToolTip(hint);
            b->setFixedSize(captionWidth(caption), 30);
            b->disconnect();
            connect(b, &QToolButton::clicked, this, [this, id] {
                // The choice belongs to the window and not to a tab, so it remains when the user
                // moves between poses of the actor; -1 means none.
                GhostNodeId = id;
                RefreshActorUI();
            });
            b->show();
            return b;
        };
        QToolButton* none = addGhost("none", -1, "No ghost over the preview");
        bool pressed = false;
        for (std::size_t i = 0; i < group.Poses.size(); ++i) {
            if (int(i) == current) continue;
            const TActorPose& pose = group.Poses[i];
            QToolButton* b = addGhost(pose.Name, pose.NodeID,
                                      "Show the first frame of \"" + pose.Name + "\" over the preview, with both pivots on the same point");
            b->setChecked(pose.NodeID == GhostNodeId);
            b->setStyleSheet(pose.NodeID == GhostNodeId ? "background: rgb(143, 59, 134); color: white;" : QString());
            pressed = pressed || pose.NodeID == GhostNodeId;
        }
        // "none" is also shown as pressed when the chosen ghost is the current sprite or belongs
        // to another actor.
        none->setChecked(!pressed);
        none->setStyleSheet(!pressed ? "background: rgb(143, 59, 134); color: white;" : QString());
    }
    for (std::size_t i = ghosts; i < GhostButtons.size(); ++i) GhostButtons[i]->hide();
    lblGhostCaption->setVisible(ghosts > 0);
    pnActorBar->setVisible(has);
    if (has) LayoutActorBar();
}

// Loads the first frame of a pose that is not open in a tab. It keeps two results: the document,
// under the key of the sprite file, and the frame, under the key of the sheet. Repeated refreshes
// then read nothing while both keys stay the same.
bool TFormSpriteEditor::loadGhostFrame(const TProjectNode* node) {
    QString path = node->FullPath;
    // The full path may be empty or out of date; the path relative to the project folder is tried
    // then.
    if (path.isEmpty() || !QFileInfo::exists(path)) path = ProjectPaths::ResolveInside(projectFolder(), node->FilePathRelative);
    const QString key = uSpriteFrames::GhostStampKey(path);
    if (key != ghostDocKey) {
        ghostFrame = {};
        // The key is emptied before loading and set only on success, so a file that could not be
        // read is tried again at the next call.
        ghostDocKey.clear();
        ghostFrameKey.clear();
        QString error;
        if (!ghostDoc.LoadFromFile(path, error)) return false;
        ghostDocKey = key;
    }
    if (ghostDoc.RegionCount() > 0) {
        const QString sheetPath = ProjectPaths::ResolveInside(projectFolder(), ghostDoc.State.ImageRelativePath);
        const QString sheetKey = uSpriteFrames::GhostStampKey(sheetPath);
        if (ghostFrame.isNull() || sheetKey != ghostFrameKey) {
            ghostFrame = {};
            ghostFrameKey = sheetKey;
            const QImage sheet = uSpriteFrames::LoadSheet(projectFolder(), ghostDoc);
            // A region that lies outside the sheet leaves the frame null, and the method then
            // returns false.
            if (uSpriteFrames::RegionInsideSheet(ghostDoc.State.Regions[0], sheet)) {
                const TSpriteRegionRec& r = ghostDoc.State.Regions[0];
                ghostFrame = sheet.copy(r.X, r.Y, r.Width, r.Height);
            }
        }
    }
    return !ghostFrame.isNull();
}

// Works out anew which ghost is shown and stores what drawGhost needs. It starts from "no ghost",
// so any condition that fails simply leaves it off.
void TFormSpriteEditor::updateGhost(const TSpriteEditorTabData* t, const TActorGroup* group) {
    const bool was = GhostActive;
    GhostActive = false;
    GhostPoseName.clear();
    if (group && t && t->Node && GhostNodeId >= 0 && GhostNodeId != t->Node->ID) {
        for (const TActorPose& pose : group->Poses) {
            if (pose.NodeID != GhostNodeId) continue;
            const TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(pose.NodeID) : nullptr;
            if (!node || node->NodeType != pntSprite) break;
            const TSpriteDoc* doc = nullptr;
            QImage frame;
            // An open tab's unsaved frames and pivot count over the file.
            const int open = indexOfNode(node);
            // An open tab without frames gives no ghost; its file is not used instead, because the
            // tab is the newer state.
            if (open >= 0 && !tabs[std::size_t(open)]->Frames.empty()) {
                doc = &tabs[std::size_t(open)]->Doc;
                frame = tabs[std::size_t(open)]->Frames.front();
            } else if (open < 0 && loadGhostFrame(node)) {
                doc = &ghostDoc;
                frame = ghostFrame;
            }
            std::int32_t w = 0, h = 0, px = 0, py = 0, dx = 0, dy = 0;
            // The size, pivot and offset of frame 0 are needed together, since the silhouette is
            // smaller than the container when the frames differ in size.
            if (doc && !frame.isNull() && doc->GetMaxRegionSize(w, h) && doc->GetPivot(px, py) && doc->GetFrameOffset(0, dx, dy)) {
                ghostSize = QSize(w, h);
                ghostPivot = QPoint(px, py);
                ghostOffset = QPoint(dx, dy);
                ghostSilhouette = uSpriteFrames::MakeGhostSilhouette(frame, doc->State.IsTransparent,
                                                                     std::uint32_t(doc->State.BackgroundColor));
                GhostPoseName = pose.Name;
                GhostActive = true;
            }
            break;
        }
    }
    if (!GhostActive) ghostSilhouette = {};
    updateFrameBottomText();
    // Also repaints when a ghost has just gone, so that the old one is wiped.
    if (was || GhostActive) AnimationPreview->update();
}

// Draws the other pose so that both pivots meet in one point. With the pivot here at (16, 32) and
// the ghost's at (20, 40), dx is -4 and dy -8, so the ghost's container starts at (-4, -8). If it
// is 40 high, its floor lies at 32.
void TFormSpriteEditor::drawGhost(QPainter& p, const uSpriteFrames::TPadGeometry& g) {
    TSpriteEditorTabData* t = GetCurrentTabData();
    std::int32_t px = 0, py = 0;
    if (!GhostActive || !t || !t->Doc.GetPivot(px, py)) return;
    const int dx = px - ghostPivot.x(), dy = py - ghostPivot.y();
    // This QRect constructor takes the bottom right pixel as part of the rectangle, so one is
    // subtracted from the exclusive end.
    const QRect target(g.SpriteToPad(dx + ghostOffset.x(), dy + ghostOffset.y()),
                       g.SpriteToPad(dx + ghostOffset.x() + ghostSilhouette.width(), dy + ghostOffset.y() + ghostSilhouette.height()) -
                           QPoint(1, 1));
    if (!target.isEmpty()) p.drawImage(target, ghostSilhouette);
    p.setPen(QPen(QColor(255, 122, 217), 2));
    // The line marks the bottom of the ghost's container, not of its visible pixels, and extends
    // 14 pixels beyond it on both sides.
    const int floor = g.SpriteToPad(0, dy + ghostSize.height()).y();
    p.drawLine(g.SpriteToPad(dx, 0).x() - 14, floor, g.SpriteToPad(dx + ghostSize.width(), 0).x() + 14, floor);
}

// Finds the box of visible content for a collider that suits the poses of the actor together. The
// helper below returns the bounds and pivot of one other pose, or false when that pose has nothing
// to contribute.
bool TFormSpriteEditor::FitColliderBounds(TCutRect& bounds) const {
    const TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t) return false;
    // One collider for every pose of the actor: an open tab's unsaved pose counts over its file.
    auto poseContent = [this](std::int32_t nodeId, TCutRect& other, QPoint& pivot) {
        const TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(nodeId) : nullptr;
        if (!node) return false;
        const int open = indexOfNode(node);
        if (open >= 0) {
            const TSpriteEditorTabData& tab = *tabs[std::size_t(open)];
            std::int32_t px = 0, py = 0;
            // Bounds are of no use without the pivot they are measured against, so a pose without
            // one is left out.
            if (!tab.Doc.GetPivot(px, py)) return false;
            pivot = {px, py};
            return uSpriteFrames::ContentBounds(tab.Doc, tab.Frames, other);
        }
        QString path = node->FullPath;
        if (path.isEmpty() || !QFileInfo::exists(path)) path = ProjectPaths::ResolveInside(projectFolder(), node->FilePathRelative);
        return uSpriteFrames::PoseFileContent(projectFolder(), path, other, pivot);
    };
    // A tab without a node passes -1.
    return uSpriteFrames::ActorContentBounds(t->Doc, t->Frames, t->Node ? t->Node->ID : -1, poseContent, bounds);
}

bool TFormSpriteEditor::GetFrameBottomDelta(int& delta, int& suggestedPivotY) const {
    TSpriteEditorTabData* t = GetCurrentTabData();
    std::int32_t w = 0, h = 0, px = 0, py = 0;
    // Without an active ghost there is nothing to compare with, and the numbers stored for the
    // ghost are not valid then.
    if (!GhostActive || !t || !t->Doc.GetMaxRegionSize(w, h) || !t->Doc.GetPivot(px, py)) return false;
    uSpriteFrames::FrameBottomDelta(h, py, ghostSize.height(), ghostPivot.y(), delta, suggestedPivotY);
    return true;
}

// Shows how the frame's bottom lies against the ghost's. A positive delta reads as "below" and a
// negative one as "above"; without a ghost the whole row is hidden.
void TFormSpriteEditor::updateFrameBottomText() {
    int delta = 0, suggested = 0;
    if (!GetFrameBottomDelta(delta, suggested)) {
        ShowAlignmentRow(false);
        return;
    }
    if (delta == 0) {
        lblFrameBottom->setText("Frame bottom matches \"" + GhostPoseName + "\".");
        lblFrameBottom->setStyleSheet("color: rgb(125, 255, 138); font-size: 13px;");
    } else {
        lblFrameBottom->setText(QString("Frame bottom is %1 px %2 \"%3\".")
                                    .arg(std::abs(delta)).arg(delta > 0 ? "below" : "above").arg(GhostPoseName));
        lblFrameBottom->setStyleSheet("color: rgb(255, 179, 138); font-size: 13px;");
    }
    btnSetY->setText("Set Y to " + QString::number(suggested));
    ShowAlignmentRow(true);
    // Comes after the row is shown, so that the button stays hidden when the bottoms already
    // match.
    btnSetY->setVisible(delta != 0);
}

void TFormSpriteEditor::SetPivotToGhostFloor() {
    TSpriteEditorTabData* t = GetCurrentTabData();
    int delta = 0, suggested = 0;
    std::int32_t px = 0, py = 0;
    if (!t || !GetFrameBottomDelta(delta, suggested) || delta == 0 || !t->Doc.GetPivot(px, py)) return;
    AnimationPreview->PreferCollider = false;
    t->Doc.BeginChange({});
    // Until now the pivot may have been the default that GetPivot supplies. From here on it is
    // stored: X keeps the value it had and only Y moves.
    t->Doc.State.HasPivot = true;
    t->Doc.State.PivotX = px;
    t->Doc.State.PivotY = suggested;
    t->Doc.Modified = true;
    RefreshCommandState();
    updateFrameBottomText();
    AnimationPreview->update();
}

QMenu* TFormSpriteEditor::ActorPickerMenu() {
    // One menu object is reused and filled anew at each opening, so its entries match the present
    // labels.
    if (!pickerMenu) pickerMenu = new QMenu(this);
    pickerMenu->clear();
    TSpriteEditorTabData* t = GetCurrentTabData();
    // A single & in a menu text marks the shortcut letter and would not be shown: "A&B" has to be
    // passed as "A&&B".
    auto escaped = [](QString text) { return text.replace("&", "&&"); };
    if (t && !TrimLabel(t->Doc.State.Actor).isEmpty()) {
        const QString actor = TrimLabel(t->Doc.State.Actor);
        pickerMenu->addAction("New pose of " + escaped(actor) + "...", this, [this, actor] {
            QString name = actor;
            if (!uPrompts::InputQuery("New pose of " + actor, "Name of the new sprite:", name)) return;
            if (name.isEmpty() || !IsValidFileName(name)) {
                uDialogs::ShowMessage("New pose", "Invalid sprite name.", TMsgDlgType::mtError);
                return;
            }
            NewPoseSprite(name);
        });
        pickerMenu->addSeparator();
    }
    TActorGroupArray groups;
    GetActorGroupsLive(groups);
    for (const TActorGroup& g : groups) {
        // Goes through the field, so its textChanged handler records the change and refreshes the
        // bar as if the name had been typed.
        pickerMenu->addAction(escaped(g.Name), this, [this, name = g.Name] { edActor->setText(name); });
    }
    if (groups.empty()) pickerMenu->addAction("(no actors in this project yet)")->setEnabled(false);
    return pickerMenu;
}

void TFormSpriteEditor::NewPoseSprite(const QString& name) {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t || TrimLabel(t->Doc.State.Actor).isEmpty() || !ProjectManager) return;
    QString error;
    TProjectNode* node = createSpriteNode(name, error);
    if (!node) {
        // Compares with the exact text set in createSpriteNode; the two strings have to be changed
        // together.
        if (error == "The sprite already exists in the selected project folder.") error = "The sprite already exists in the Sprites folder.";
        uDialogs::ShowMessage("New pose", error, TMsgDlgType::mtError);
        return;
    }
    // The new pose shares the actor, pivot and collider of the current one; see
    // openWithSettingsOf.
    openWithSettingsOf(node, true);
}

// ---------------------------------------------------------------------------
// The pivot and collider inspector.

void TFormSpriteEditor::connectInspector() {
    // Shared by both pivot fields. Without frames there is no container for a pivot, so the edit
    // is ignored.
    auto pivotEdited = [this] {
        TSpriteEditorTabData* t = GetCurrentTabData();
        if (updating || !t || t->Doc.RegionCount() == 0) return;
        AnimationPreview->PreferCollider = false;
        const int x = edPivotX->value(), y = edPivotY->value();
        const TSpriteDocState& s = t->Doc.State;
        // Equal numbers count as unchanged only when the pivot is already stored. Otherwise the
        // edit turns the default pivot into a stored one.
        if (s.HasPivot && s.PivotX == x && s.PivotY == y) return;
        change("pivot", [x, y](auto& st) {
            st.HasPivot = true;
            st.PivotX = x;
            st.PivotY = y;
        });
        RefreshInspector();
        AnimationPreview->update();
    };
    for (QSpinBox* e : {edPivotX, edPivotY}) connect(e, QOverload<int>::of(&QSpinBox::valueChanged), this, pivotEdited);
    auto colliderEdited = [this] {
        TSpriteEditorTabData* t = GetCurrentTabData();
        if (updating || !t || t->Doc.RegionCount() == 0) return;
        AnimationPreview->PreferCollider = true;
        std::int32_t type = 0, x = 0, y = 0, w = 0, h = 0, r = 0;
        // Gives the collider as it is in effect, default included, which is what the fields show;
        // comparing with the raw state could take an untouched default for an edit.
        t->Doc.GetCollider(type, x, y, w, h, r);
        const int v[5] = {edColX->value(), edColY->value(), edColW->value(), edColH->value(), edColR->value()};
        if (v[0] == x && v[1] == y && v[2] == w && v[3] == h && v[4] == r) return;
        change("collider", [v](auto& st) {
            // Editing a number of the default collider turns it into a rectangle. The five values
            // are stored together, so those not touched keep what was shown.
            if (st.ColliderType == 0) st.ColliderType = 1;
            st.ColliderX = v[0];
            st.ColliderY = v[1];
            st.ColliderW = v[2];
            st.ColliderH = v[3];
            st.ColliderR = v[4];
        });
        RefreshInspector();
        AnimationPreview->update();
    };
    for (QSpinBox* e : {edColX, edColY, edColW, edColH, edColR})
        connect(e, QOverload<int>::of(&QSpinBox::valueChanged), this, colliderEdited);
    const std::pair<QToolButton*, int> pivots[] = {{btnPivotCenter, 0}, {btnPivotFeet, 1}, {btnPivotCorner, 2}};
    for (const auto& [b, tag] : pivots) {
        // The tag is captured by an initialiser because C++17 does not allow a structured binding
        // to be captured by name.
        connect(b, &QToolButton::clicked, this, [this, tag = tag] {
            TSpriteEditorTabData* t = GetCurrentTabData();
            if (!t) return;
            AnimationPreview->PreferCollider = false;
            // The preset changes the document itself, so only the refreshes remain to be done
            // here.
            uSpriteFrames::PivotPreset(t->Doc, tag);
            RefreshCommandState();
            RefreshInspector();
            AnimationPreview->update();
        });
    }
    const std::pair<QToolButton*, int> colliders[] = {{btnColRect, 1}, {btnColCircle, 2}, {btnColWhole, 0}};
    for (const auto& [b, tag] : colliders) {
        connect(b, &QToolButton::clicked, this, [this, tag = tag] { ColliderButton(tag); });
    }
    connect(btnColFit, &QToolButton::clicked, this, [this] {
        TSpriteEditorTabData* t = GetCurrentTabData();
        if (!t) return;
        AnimationPreview->PreferCollider = true;
        // Fit keeps the present shape; for the default collider it makes a rectangle.
        fitCollider(t->Doc.State.ColliderType == 0 ? 1 : t->Doc.State.ColliderType);
    });
}

// The tags are 0 for the whole sprite, 1 for a rectangle and 2 for a circle, the same numbers as
// ColliderType.
void TFormSpriteEditor::ColliderButton(int tag) {
    TSpriteEditorTabData* t = GetCurrentTabData();
    if (!t) return;
    AnimationPreview->PreferCollider = true;
    const int type = t->Doc.State.ColliderType;
    // The default collider counts as a rectangle, so Rect does nothing for it either. To store a
    // fitted rectangle from there the user presses Fit.
    if (tag == type || (tag == 1 && type == 0)) {
        RefreshInspector();  // a checkable button must not stay toggled by the click
        return;
    }
    if (tag == 0) {
        // Only the type is reset; the numbers of the former collider stay in the state.
        change({}, [](auto& s) { s.ColliderType = 0; });
        RefreshInspector();
        AnimationPreview->update();
        return;
    }
    fitCollider(tag);
}

// Needs an open tab, which both callers have checked. Whether content was found is passed on, so
// the preset also runs when there are no bounds.
void TFormSpriteEditor::fitCollider(int type) {
    TSpriteEditorTabData* t = GetCurrentTabData();
    TCutRect bounds;
    const bool found = FitColliderBounds(bounds);
    uSpriteFrames::ColliderPreset(t->Doc, type, found, bounds);
    RefreshCommandState();
    RefreshInspector();
    AnimationPreview->update();
}

// Fills the pivot and collider fields from the document. It is called from the handlers of those
// same fields, so updating is set to keep setValue from being taken for a new edit, and is then
// put back as it was.
void TFormSpriteEditor::RefreshInspector() {
    const bool wasUpdating = updating;
    updating = true;
    TSpriteEditorTabData* t = GetCurrentTabData();
    // Without frames the fields show zeros and are disabled.
    const bool f = t && t->Doc.RegionCount() > 0;
    bool rect = false, circle = false, isDefault = false, noPivot = false;
    std::int32_t px = 0, py = 0, type = 0, x = 0, y = 0, w = 0, h = 0, r = 0;
    QString trim;
    if (f) {
        t->Doc.GetPivot(px, py);
        t->Doc.GetCollider(type, x, y, w, h, r);
        rect = type == 1;
        circle = type == 2;
        // Here type is the collider in effect, while the state tells whether it was chosen. A
        // default collider can therefore show as a rectangle and still carry the tag for defaults.
        isDefault = t->Doc.State.ColliderType == 0;
        noPivot = !t->Doc.State.HasPivot;
        if (t->Doc.State.Trim) {
            trim = "trimmed";
        } else {
            const std::int64_t saving = uSpriteFrames::TrimSavingBytes(t->Doc, t->Frames);
            // Savings of up to 1024 bytes are not worth a text: 1024 shows nothing, 1536 shows
            // "would save ~1.5 KB".
            if (saving >= 1025) trim = QString::asprintf("would save ~%.1f KB", double(saving) / 1024.0);
        }
    }
    edPivotX->setValue(px);
    edPivotY->setValue(py);
    edColX->setValue(x);
    edColY->setValue(y);
    edColW->setValue(w);
    edColH->setValue(h);
    edColR->setValue(r);
    lblTrimSaving->setText(trim);
    for (QWidget* c : std::initializer_list<QWidget*>{edPivotX, edPivotY, btnPivotCenter, btnPivotFeet, btnPivotCorner,
                                                      btnColRect, btnColCircle, edColX, edColY, btnColFit})
        c->setEnabled(f);
    // Width and height apply to a rectangle and the radius to a circle; the other fields keep
    // their values but cannot be edited.
    edColW->setEnabled(f && rect);
    edColH->setEnabled(f && rect);
    edColR->setEnabled(f && circle);
    btnColWhole->setEnabled(f && !isDefault);
    lblPivotTag->setVisible(f && noPivot);
    lblColliderTag->setVisible(f && isDefault);
    btnColRect->setChecked(f && rect);
    btnColCircle->setChecked(f && circle);
    updating = wasUpdating;
    // The ghost and the text about the frame's bottom depend on the pivot, so they are refreshed
    // with it. The flag has been restored by then.
    RefreshActorUI();
}
