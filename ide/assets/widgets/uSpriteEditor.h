// The sprite editor window ("Sprite Manager"): one tab per open sprite with
// its document, sheet view and frame bitmaps, and one set of controls that
// belong to the current tab: the top bar, the cutting and animation options,
// the frame strip, the preview with its pivot and collider pad, and the
// actor and pose labels. It provides ISpriteEditorWindow while it exists.
#pragma once

#include "assets/uActors.h"
#include "assets/uSpriteDoc.h"
#include "assets/uSpriteEditorWindow.h"
#include "assets/uSpriteFrames.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QMenu;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabBar;
class QStackedWidget;
class QToolButton;
class QTimer;
class TImageGrid;
class TProjectNode;
class TFrameStrip;
class TSpritePreview;

struct TSpriteEditorTabData {
    TProjectNode* Node = nullptr;
    QString File;
    QString Name;
    QScrollArea* Scroll = nullptr;
    TImageGrid* View = nullptr;
    std::int64_t FileSize = 0;
    TSpriteDoc Doc;
    bool Loaded = false;
    bool ReadFailed = false;  // its file is there but could not be read
    TFrameBitmaps Frames;
    double Zoom = 1.0;
    std::int32_t PanX = 0, PanY = 0;
    std::int32_t CheckerSize = 16;
    std::int32_t SelectMode = 0;
    bool PreviewStopped = true;
    std::int32_t PreviewPosition = 1;
    // The file's stamp when the tab last read or wrote it: a file changed
    // since is never overwritten unasked.
    QString Stamp;
    // The last save failed: the document in memory is the only copy.
    bool SaveFailed = false;
};

class TFormSpriteEditor : public QWidget {
    Q_OBJECT
public:
    explicit TFormSpriteEditor(QWidget* parent = nullptr);
    ~TFormSpriteEditor() override;

    static int FrameIntervalMs(int fps);

    // The IDE's operations (ISpriteEditorWindow).
    bool IsNodeOpen(TProjectNode* node) const;
    bool IsSpriteOpen(std::int32_t nodeId) const;
    bool IsSpriteModified(std::int32_t nodeId) const;
    void ListSpritesOfImage(std::int32_t imageNodeId, QList<TProjectNode*>& list) const;
    void OpenSprite(TProjectNode* node);
    void OpenNewSprite(TProjectNode* node);
    void ShowSpriteTab(TProjectNode* node);
    void CloseSprite(std::int32_t nodeId);
    void CloseAll();
    void NodeRenamed(TProjectNode* node);
    void ProjectFilesChanged() { refreshImageList(); }
    bool SaveAll();
    bool QuerySaveAll();

    // The window's own commands.
    TSpriteEditorTabData* GetCurrentTabData() const;
    int TabCount() const { return int(tabs.size()); }
    bool SaveCurrentTab();
    bool SaveTab(TSpriteEditorTabData* tab);
    void SyncNodeMetadata(TSpriteEditorTabData* tab);
    void ActivateTab(int index);
    void CloseCurrentTab();
    void NewSprite();
    void CutAll();
    void Undo();
    void Redo();
    void SetZoom(double factor);
    void ZoomToFit();
    void ImageSelected(int comboIndex);
    void RefreshCommandState();
    QStringList CollectWarnings(const TSpriteEditorTabData* tab) const;
    void DeleteMarkedFrames();

    // Controls, for the layout and the tests.
    QToolButton *btnSave, *btnUndo, *btnRedo, *btnCutAll, *btnNewSprite, *btnClose, *btZoomIn, *btZoomOut,
        *btnZoom100, *btnZoomFit, *btPlay, *btStop, *btBackgroundColor, *shBackgroundColor;
    QLabel *lblSheetInfo, *lblWarnings, *pnInfoSelection, *edZoom2, *pnBackgroundTab;
    // The status pane at the bottom, the inspector column and the options column.
    QWidget *pnStatus = nullptr, *pnInspector = nullptr, *pnOptions = nullptr;
    QScrollArea* sbInspector = nullptr;
    QLineEdit* edBackgroundColor;
    QToolButton *btPrevFrame, *btNextFrame;
    void LayoutStatusPane();
    void LayoutActorBar();
    QComboBox *cbImageSelect1, *cbSelectMode;
    QSpinBox *edGridW, *edGridH, *edPadX, *edPadY, *edPanX, *edPanY, *edFps, *edCellSize;
    QRadioButton *rbAlignTop, *rbAlignCenter, *rbAlignBottom;
    QCheckBox *cbClearBackground, *chkLoop, *chkYoYo, *chkTrim, *chkOnion;
    QLineEdit *edActor, *edPose;
    QTabBar* PageControl1;
    // The pivot and collider inspector and the trim note.
    QSpinBox *edPivotX, *edPivotY, *edColX, *edColY, *edColW, *edColH, *edColR;
    QToolButton *btnPivotCenter, *btnPivotFeet, *btnPivotCorner, *btnColRect, *btnColCircle, *btnColWhole, *btnColFit;
    QLabel *lblPivotTag, *lblColliderTag, *lblTrimSaving;
    void RefreshInspector();
    // The strip's double-click: the sheet in the image editor.
    void OpenSheetImage();
    void ColliderButton(int tag);
    // The actor bar and the ghost pose.
    QWidget* pnActorBar;
    QLabel *actorCaption, *lblActorName, *lblGhostCaption, *lblFrameBottom;
    QToolButton *btnSetY, *btnActorPicker;
    std::vector<QToolButton*> PoseButtons, GhostButtons;
    std::int32_t GhostNodeId = -1;
    bool GhostActive = false;
    QString GhostPoseName;
    void RefreshActorUI();
    void GetActorGroupsLive(TActorGroupArray& groups) const;
    bool GetActorGroupOfTab(const TSpriteEditorTabData* tab, TActorGroup& group, int& poseIndex) const;
    bool GetFrameBottomDelta(int& delta, int& suggestedPivotY) const;
    // The content the collider presets fit: every pose of the actor on this pivot.
    bool FitColliderBounds(TCutRect& bounds) const;
    void SetPivotToGhostFloor();
    void NewPoseSprite(const QString& name);
    QMenu* ActorPickerMenu();
    TFrameStrip* Strip;
    TSpritePreview* AnimationPreview;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSpriteEditorTabData* createTab(TProjectNode* node);
    int indexOfNode(const TProjectNode* node) const;
    void removeTab(int index);
    void loadTabIntoControls(TSpriteEditorTabData* tab);
    void applyDocToControls(TSpriteEditorTabData* tab);
    bool loadTabFile(TSpriteEditorTabData* tab);
    bool saveTabFile(TSpriteEditorTabData* tab);
    void loadSheet(TSpriteEditorTabData* tab);
    void rebuildFrames(TSpriteEditorTabData* tab);
    void rebuildPreview();
    void framesChanged(TSpriteEditorTabData* tab, int current);
    void refreshImageList();
    void updateSheetInfo();
    void updateSelectionInfo();
    void change(const QString& key, const std::function<void(TSpriteDocState&)>& edit);
    void addCutRegions(const TCutRectArray& rects, const QString& label);
    void cellSelected(const QImage& bitmap);
    void setBackgroundColor(std::uint32_t colour);
    void showEmptyState(bool empty);
    void stepFrame(int delta);
    void buildControls();
    void buildLayout();
    void buildInspectorContent(QWidget* content);
    void placeInspectorContent();
    // The ghost alignment row pushes the sections below it 40 pixels down.
    void ShowAlignmentRow(bool shown);
    void showSwatch(std::uint32_t rgb);

    void connectInspector();
    void fitCollider(int type);
    void updateGhost(const TSpriteEditorTabData* tab, const TActorGroup* group);
    bool loadGhostFrame(const TProjectNode* node);
    void drawGhost(QPainter& painter, const uSpriteFrames::TPadGeometry& g);
    void updateFrameBottomText();
    TProjectNode* createSpriteNode(const QString& fileName, QString& error);
    void openWithSettingsOf(TProjectNode* node, bool withLabels);

    // The ghost pose: its padded size, pivot, first frame's offset and silhouette,
    // and the last ghost read from disk with the stamp keys of its file and sheet.
    QSize ghostSize;
    QPoint ghostPivot, ghostOffset;
    QImage ghostSilhouette;
    TSpriteDoc ghostDoc;
    QString ghostDocKey, ghostFrameKey;
    QImage ghostFrame;
    QMenu* pickerMenu = nullptr;
    // The inspector's controls at their places without the alignment row; those
    // from movingFrom on move down while it is shown.
    std::vector<std::pair<QWidget*, QRect>> inspectorPlaces;
    int movingFrom = 0, inspectorBaseHeight = 0, inspectorContentHeight = 0;
    bool alignRowShown = false;

    std::vector<std::unique_ptr<TSpriteEditorTabData>> tabs;  // in tab order
    QStackedWidget* pages = nullptr;
    int active = -1;
    bool updating = false;
    QPointer<QWidget> keyTarget;  // the child a key went to
    std::int32_t alignment = 0;
    std::uint32_t swatchRgb = 0;
    std::shared_ptr<ISpriteEditorWindow> provider;
};

// The dock's contents and the window's registration (document kind, dock,
// ribbon command, project listener).
void RegisterSpriteEditorWindow();
