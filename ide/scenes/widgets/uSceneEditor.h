// The Scene Editor: one window, one tab per open room. This header declares
// the whole window; its life (tabs, saving, undo, services, Play) is in
// uSceneEditor*.cpp, and the panels inside it (canvas, palette, tree,
// inspectors) fill the members of uFormSceneEditorPanels.cpp.
#pragma once

#include "scenes/editor/uSceneArrange.h"
#include "scenes/editor/uSceneAssets.h"
#include "scenes/check/uSceneCheck.h"
#include "scenes/editor/uSceneEditorSettings.h"
#include "scenes/editor/uSceneHistory.h"
#include "scenes/editor/uSceneProblems.h"
#include "scenes/editor/uSceneSelection.h"
#include "scenes/model/uSceneTypes.h"
#include "scenes/editor/uScenePaintList.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPainter;
class QTabBar;
class QToolButton;
class QFrame;
class QScrollArea;
class QVBoxLayout;
class QTimer;
class TSceneCanvasWidget;
class TScenePaletteStrip;
class TProjectNode;
class TFormSceneCode;
class TFormSceneProblems;
class TSceneTreeView;
class TSceneInspector;
class TFormSceneLogic;
class TFormSceneMachine;
class QLineEdit;
class TSceneGamePage;
class TSceneVarList;
class TFormSceneControls;
class QMenu;
class QAction;

struct TSceneTab {
    TSceneTab();
    TSceneDocument Document;
    TProjectNode* Node = nullptr;  // not owned; null for RenderScene's tab
    TSceneSelection Selection;
    TSceneRoomHistory History;
    QStringList FoldedLayers;
    QPoint PreviewCamera;
    QString PlayError;
    std::int32_t PlayErrorElement = -1;
    std::int32_t PlayErrorLine = 0;
};

// The drags of the canvas; those that change the room are taken back by Esc.
enum TSceneDragState : std::int32_t {
    sdNone = 0, sdMove = 1, sdBand = 2, sdPan = 3, sdNewShape = 4, sdResize = 5, sdLayerMove = 6,
    sdRotate = 7, sdCamera = 8, sdRouteNode = 9
};

using TSceneEditCallback = std::function<void(QString& error, TSceneDocument&)>;
using TGameEditCallback = std::function<void(QString& error, TSceneGame&)>;

class TFormSceneEditor : public QWidget {
    Q_OBJECT
public:
    explicit TFormSceneEditor(QWidget* parent = nullptr);
    ~TFormSceneEditor() override;

    // ---- tabs ----
    TSceneTab* FindTab(const TProjectNode* node) const;
    bool IsSceneOpen(const TProjectNode* node) const { return FindTab(node) != nullptr; }
    void OpenScene(TProjectNode* node);
    void ShowSceneTab(const TProjectNode* node);
    void SelectTab(int index);
    QString TabCaption(const TSceneTab& tab) const;
    void RefreshTabCaptions();
    void BringEditorToFront();
    void CloseCurrentScene();
    void CloseScene(const TProjectNode* node);
    void CloseAll();
    // Without unsaved changes the room is read again, its view kept; with
    // them a silent reload keeps the edits and says so, an asked one (the
    // shell's "reload it?" answered Yes) drops them.
    void Reload(TProjectNode* node, bool silent);
    int TabCount() const { return static_cast<int>(Tabs.size()); }
    TSceneTab* TabAt(int index) const;
    int IndexOfTab(const TSceneTab* tab) const;

    // ---- saving ----
    void SaveCurrentScene();
    bool SaveAll();
    bool QuerySaveAll();
    bool GameModified() const;
    bool GameEditable() const;
    bool SaveGameFromEditor();

    // ---- status line ----
    void SetStatus(const QString& text);
    QString StatusText() const;
    bool StatusIsFresh();

    // ---- undo ----
    void SetModified(TSceneTab* tab, bool modified);
    void PushUndo(const QString& snapshot);
    void PushUndoNow();
    void PushUndoMerged(const QString& action);
    void BeginPendingUndo();
    void CommitPendingUndo();
    void CancelDrag();
    void ApplySnapshot(const QString& snapshot);
    void Undo();
    void Redo();
    void UpdateHistoryButtons();
    static void SetButtonEnabled(QToolButton* button, bool enabled);
    void BeginGameChange();
    void EndGameChange();
    bool GameUndoRedo(bool redo);
    // The drag the canvas runs; Undo and Redo do nothing while it is set.
    void SetDragState(std::int32_t state);
    std::int32_t DragState() const { return dragState; }

    // ---- services for the rest of the IDE ----
    void ResourceChanged(TProjectNode* node);
    void ForgetAsset(std::int32_t nodeId);
    TSceneDocument* SceneOfNode(const TProjectNode* node) const;
    // The room painted as the canvas paints it, at most maxSide on a side;
    // usedScale gets the scale it was painted at.
    QImage RenderScene(const TSceneDocument* document, double scale, double* usedScale, int maxSide = 8192);
    void EditScene(QString& error, TProjectNode* node, const TSceneEditCallback& callback);
    TSceneElement* PlaceAsset(std::int32_t nodeId, int x, int y);
    void EditGame(QString& error, const TGameEditCallback& callback);
    void PlayScene(QString& error, TProjectNode* node);
    void SelectElement(std::int32_t id);
    void RefreshProblems();

    // ---- Play and Compile ----
    void btPlayClick();
    void btCompileClick();
    void PreparePlayBuild();
    void GameCompiled(bool success, std::int32_t errorCount);
    void PlayCompiled(bool success, std::int32_t line, const QString& message, const QString& file = {});
    QString PlayRoom;
    // Says so in the status line when the preview it announced has ended.
    void WatchPreview(const QString& running, const QString& roomName);
    QPointer<QTimer> PreviewWatch;
    bool CompileStarted = false;

    // ---- code dialogs and their upkeep ----
    void btOpenCodeClick();
    void btObjCodeEditClick();
    bool CanHaveObjectCode(const TSceneElement* element) const;
    void ApplyCodeDialogs();
    void UnbindDialogsOf(const TSceneDocument* document);
    void UnbindAndHideDialogs();
    void RefreshObjectCodeDialog();
    // Text entries register their commit; FinishFocusedEdit runs the one of
    // the focused widget (or of the table whose cell editor has the focus).
    void RegisterFocusedEdit(QWidget* widget, std::function<void()> commit);
    void FinishFocusedEdit();
    TFormSceneCode* CreationCodeDialog() const { return dlgCode; }
    TFormSceneCode* ObjectCodeDialog() const { return dlgObjCode; }
    // Opens the code of a place (0 the creation code, else an object's) at a line.
    void OpenCodeAt(std::int32_t elementId, std::int32_t line);

    // ---- problems ----
    const TSceneProblems& Problems() const { return problems; }
    void JumpToProblem(int index);
    void ShowProblemsWindow();
    void CreateMissingControls();
    TFormSceneProblems* ProblemsWindow() const { return problemsWindow; }
    QToolButton* ProblemsButton() const { return btProblems; }

    // ---- settings ----
    void SaveSettingsOnce();
    void LoadSettings();

    // ---- keys ----
    // 2 for a text entry (line edit, spin box, combo, table), 1 for a tree, else 0.
    static int FocusKind(const QWidget* widget);
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers, bool release, bool autoRepeat);
    bool SpaceHeld = false;

    // ---- state ----
    std::vector<std::unique_ptr<TSceneTab>> Tabs;
    TSceneTab* CurrentTab = nullptr;
    TSceneHistory History;
    TSceneAssets Assets;
    int RightPage = 0;  // 0 Object, 1 Room, 2 Game
    std::array<bool, 8> ViewFlags{};
    bool Updating = false;
    int CurrentTool = 0;
    QPoint ViewOrigin;
    QString LastProblemsSignature;
    TScenePlayError playErrorOf(const TSceneTab* tab) const;

    // ---- the panels' members (canvas, palette, tree, inspectors) ----
    void BuildPanels();
    void RefreshAllPanels();
    // Background, layers and objects of the current tab at its zoom, room
    // pixel (0, 0) at (originX, originY) of the painter.
    void PaintLayers(QPainter& painter, int originX, int originY);
    void UpdateCanvasSize();
    void RepaintCanvas();
    void ZoomTo(double zoom);
    void ZoomFit();
    void RebuildPalette();
    void FillNodeCombos();
    // cbFollow: "(free camera)" and the room's named sprites off decor layers.
    void FillFollowCombo();
    // The pointer entered a resource combo: refilled when the project changed.
    void RefreshStaleCombos();
    // The ROOM section filled from the current room.
    void RefreshRoomPanel();
    void RefreshGameTab();
    void RefreshControlsSummary();
    TSceneElement* PlaceResource(std::int32_t nodeId, int x, int y, bool select);
    // The document half of placing: the new element on the active object
    // layer, no undo step, refresh or selection (an AI edit takes those once
    // for its whole call).
    TSceneElement* NewResourceElement(std::int32_t nodeId, int x, int y);
    void ScrollIntoView(const TSceneElement* element);
    void SetActiveLayer(int index);
    void btOpenLogicClick();
    void btStatesEditClick();
    // A change of the rules or states dialog: the step goes on the tab owning the room.
    void LogicChanged(TSceneDocument* room, const QString& before);
    void RebuildSceneTree();
    // ---- the scene tree's menu ----
    void BuildTreeMenu();
    // Opens pmTree for the row under a point of the tree's viewport.
    void pmTreePopup(const QPoint& viewportPos, const QPoint& globalPos);
    void TreeMenuClick(QAction* sender);
    // The layer of the layer or object row under a viewport point, -1 elsewhere.
    int TreeLayerIndexAt(const QPoint& viewportPos) const;
    QMenu* pmTree = nullptr;
    QAction *miTreeRename = nullptr, *miTreeDuplicate = nullptr, *miTreeDelete = nullptr, *miTreeUp = nullptr,
            *miTreeDown = nullptr;
    bool TreeMenuForLayer = false;  // what the menu was last opened for
    void SyncTreeSelection();
    void FocusLayerRow(int index);
    void RefreshLayerSection();
    void RefreshObjectSection();
    void RefreshTemplates();
    void RefreshStatusLine();
    void UpdateToolButtons();
    void SyncViewMenu();
    void RefreshLogicDialog();
    void RefreshMachineDialog();
    void UnbindPanelDialogs(const TSceneDocument* document);
    // The canvas's overlay step: what the behaviours and the state machines
    // do, over the part of the canvas shown (its own coordinates).
    void PaintBehaviourOverlay(QPainter& painter, const QRectF& visible);
    void PaintStateOverlay(QPainter& painter, const QRectF& visible);
    QImage StateOverlayImage;           // the state overlay's bitmap, kept while its size holds
    TScenePaintList StateOverlayDrawn;  // what the selected object adds to it
    QImage StateOverlayBase;            // the objects not selected alone, under that
    TScenePaintList StateOverlayBaseDrawn;
    // The same, keeping its card and labels off the reserved rectangle (the
    // camera label), in canvas coordinates.
    void PaintStateOverlay(QPainter& painter, const QRectF& visible, const QRectF& reserved);
    // Canvas keys of the key map (tools, nudges, delete, clipboard); true when handled.
    bool CanvasKey(int key, Qt::KeyboardModifiers modifiers);
    // ---- canvas tools, selection and arrangement ----
    enum TSceneTool : int { stSelect = 0, stPlace, stShape, stZone, stPan, stLayerMove, stPath };
    void SetTool(int tool);
    bool IsPictureLayerActive() const;
    // The object tools (Select to Path) are on the toolbar: an object layer is active.
    bool ObjectToolsShown() const;
    // The name box of the primary object, else of the active layer, focused
    // with its text selected on the Object page (F2 and the tree's Rename).
    void FocusNameBox();
    // Refreshes what follows the selection: inspector, tree, dialogs, canvas.
    void SelectionChanged();
    void SelectAllInLayer();
    void CopySelection(bool cut);
    void PasteClipboard();
    void DuplicateSelection(int dx, int dy, bool withUndo);
    void DeleteSelection();
    void StepSelection(bool forward);
    void MoveSelectionToEdge(bool front);
    void AlignSelection(int mode);
    void MoveSelectionToLayer(TSceneLayer* layer);
    void SnapSelectionToGrid();
    void NudgeSelection(int dx, int dy, bool noSnap);
    bool NudgeLayer(int dx, int dy, bool noSnap);
    void PlaceTilemap(TProjectNode* node, int x, int y, bool centred);
    void SetPreviewCamera(int x, int y);
    // The canvas's coordinate line: shown unless a message is fresh, and never one itself.
    void ShowReadout(const QString& text);
    // The one selected route, when it is not locked.
    TSceneElement* SelectedPath() const;
    void DeleteRouteNode(TSceneElement* route, int index);
    void ReverseRoute(TSceneElement* route);
    void MirrorRoute(TSceneElement* route, bool horizontal);
    void EndPath();
    // The tool groups and the tool follow the active layer; the first step of UpdateToolButtons.
    void UpdateToolGroups();
    // Set when Pan was chosen because no layer takes objects or a picture; SetTool clears it.
    bool AutoPan = false;
    // The placement preview: the palette's resource, translucent and snapped,
    // where a Place click or a drop would put it (room pixels).
    void SetPlacementHover(bool shown, QPoint room);
    bool PlacementRect(TSceneRect& rect);
    void PaintPlacementPreview(QPainter& painter);
    void pbCanvasMouseLeave();
    bool PlacementShown = false;
    QPoint PlacementPoint;
    QString PlacementKey;
    QImage PlacementPicture;
    // The palette's current resource (-1 none) and the editor's object clipboard.
    std::int32_t PaletteResource = -1;
    TSceneClipboard Clipboard;

    // ---- the Game page, the controls dialog and the variable lists ----
    void BuildSidePages();
    // Shows page 0 Object, 1 Room or 2 Game of the side panel.
    void ShowRightPage(int page);
    void OpenControlsDialog(int index);
    void BindControlsDialog();
    void RefreshRoomVars();
    void AfterVariablesChanged();
    void edGameFpsChange();
    void btCtlResetClick();
    TSceneGamePage* pnBodyGame = nullptr;
    QWidget* pnBodyRoomVars = nullptr;
    TSceneVarList* vleRoomVars = nullptr;
    TFormSceneControls* dlgControls = nullptr;

    // ---- the side panel's pages and foldable sections ----
    enum TSceneSection : int { ssRoom = 0, ssLayer = 1, ssInstance = 2, ssGame = 3 };
    void BuildSidePanel();
    // A section's head strip and body; the body's layout is what its content fills.
    QWidget* AddSection(QVBoxLayout* panel, int index, QWidget* body = nullptr);
    void TabClick(int page);
    void SectionHeaderClick(int index);
    void ShowTabSections();
    void UpdatePageButtons();
    QToolButton *btTabObject = nullptr, *btTabRoom = nullptr, *btTabGame = nullptr;
    QScrollArea* sbProps = nullptr;
    std::array<QWidget*, 4> SectionHeads{}, SectionBodies{}, SectionChevrons{};
    std::array<bool, 4> SectionUnfolded{true, true, true, true};
    // Opens the active tile layer's map in the tile map editor.
    void btEditTilemapClick();
    // Tile maps changed on disk and the problems follow within 1.2 s.
    void tmWatchMapsTimer();
    QToolButton* btEditTilemap = nullptr;
    QTimer* tmWatchMaps = nullptr;

    // ---- widgets ----
    QTabBar* tcScenes = nullptr;
    QWidget* pnCenter = nullptr;
    QWidget* pnLeft = nullptr;
    QWidget* spLeft = nullptr;  // drags pnLeft's width
    QWidget* pnRight = nullptr;
    QWidget* spRight = nullptr;  // drags pnRight's width
    QWidget* pbCanvas = nullptr;
    QScrollArea* sbCanvas = nullptr;  // inside pbCanvas, holding the canvas
    TSceneCanvasWidget* Canvas = nullptr;
    TScenePaletteStrip* Palette = nullptr;  // inside pnAssets
    QWidget* pnAssets = nullptr;
    QFrame* pnToolbar = nullptr;
    // The object tools or, on a picture layer, the layer's Move tool, in one place.
    QWidget* pnToolSlot = nullptr;
    QToolButton *btUndo = nullptr, *btRedo = nullptr, *btPlay = nullptr, *btCompile = nullptr;
    QToolButton *btGenerate = nullptr, *btSave = nullptr, *btClose = nullptr, *btProblems = nullptr;
    QToolButton* btOpenCode = nullptr;
    QLabel* lblStatus = nullptr;
    TSceneTreeView* vstScene = nullptr;
    QLineEdit* edSceneFilter = nullptr;
    TSceneInspector* Inspector = nullptr;  // the side panel's sections, made on their first refresh
    TFormSceneLogic* LogicDialog = nullptr;  // made on first use
    TFormSceneMachine* MachineDialog = nullptr;  // made on first use

    // ---- toolbar, view menu and canvas menu ----
    void BuildToolbar();
    void btZoomInClick();
    void btZoomOutClick();
    void btGenerateClick();
    void btViewClick();
    // Opens the canvas menu at a screen point; node: the selected route's
    // node under the click, or -1.
    void pmCanvasPopup(const QPoint& globalPos, int node);
    void SyncCanvasMenu();
    QToolButton *btToolSelect = nullptr, *btToolPlace = nullptr, *btToolShape = nullptr, *btToolZone = nullptr,
                *btToolPath = nullptr, *btToolLayerMove = nullptr, *btToolPan = nullptr;
    QToolButton *btZoomOut = nullptr, *btZoomIn = nullptr, *btZoomFit = nullptr, *btZoom1To1 = nullptr;
    QToolButton *btView = nullptr, *btLogic = nullptr;
    QLabel* lblZoom = nullptr;
    QMenu *pmView = nullptr, *pmCanvas = nullptr;
    std::array<QAction*, 8> ViewItems{};
    int MenuNode = -1;  // the route node under the last right click

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWidgets();
    bool saveTab(TSceneTab& tab, QString& error);
    void storeViewState(const TSceneTab& tab);
    void removeTab(int index);
    void finishTabChange();
    bool writeGenerated(TSceneTab& tab, QString& error);
    bool rawUndoRedo(bool redo);
    void afterSnapshot();
    void logRed(const QString& text);
    void setStatusInternal(const QString& text);
    bool dockClosing();
    TSceneTab* playTab() const;
    void codeApplied(std::int32_t elementId, const QString& text);
    void clearPlayError();
    TFormSceneCode* codeDialog(bool object);
    // A dialog made: where it was left last time, else at its own first
    // place when it has one, else centred on the window.
    void placeDialog(QWidget* dialog, const QString& name, std::optional<QPoint> firstPlace = std::nullopt);
    void rebindCreationCode();
    void addLayer(std::int32_t kind);  // the tree head's + Tiles, + Image, + Objects

    TSceneProblems problems;
    std::int32_t dragState = sdNone;
    bool settingsSaved = false;
    std::unique_ptr<TSceneEditorSettings> settings;
    QString lastStatusSeen, ownReadout;
    qint64 lastStatusTime = 0;
    std::map<QWidget*, std::function<void()>> focusedEdits;
    TFormSceneCode* dlgCode = nullptr;  // children of the window
    TFormSceneCode* dlgObjCode = nullptr;
    TFormSceneProblems* problemsWindow = nullptr;
    QWidget* keyTarget = nullptr;  // the widget a previewed key is aimed at
};

// The IDE's one reference to the window (null while none exists).
extern QPointer<TFormSceneEditor> FormSceneEditor;
// The window, created when there is none.
TFormSceneEditor* EnsureSceneEditor();
// Shows it in its dock (created as needed).
TFormSceneEditor* ShowSceneEditor();

// What Play needs of the run controller; the main window answers, tests
// install their own.
namespace uScenePlayHost {
using TIsBusy = std::function<bool()>;
using TCompile = std::function<void(const QString& source, bool forPreview)>;
void Set(TIsBusy isBusy, TCompile compile);
// Whether a main window (or a test) answers.
bool Available();
bool IsBusy();
void CompileProject(const QString& source, bool forPreview);
}  // namespace uScenePlayHost
