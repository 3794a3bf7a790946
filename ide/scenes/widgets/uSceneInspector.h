// The side panel's inspector sections: LAYER, INSTANCE with its properties,
// COMPONENTS, TEMPLATES and the ROOM fields of the room's name, size, lists
// and gravity. Each section remembers what it was filled for (tab, object
// id, layer index and name, the values shown), so a commit applies to that
// and to nothing else, and a refresh first commits a box being typed in.
#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class TFormSceneEditor;
class TSceneValueGrid;
class TSceneElement;
struct TSceneTab;
struct TSceneEditStep;

class TSceneInspector : public QWidget {
    Q_OBJECT
public:
    TSceneInspector(TFormSceneEditor& editor, QWidget* parent);

    void RefreshLayer();
    void RefreshObject();
    void RefreshBehaviours();
    void RefreshTemplates();
    void RefreshRoom();

    // ---- LAYER ----
    QLineEdit* edLayerName = nullptr;
    QSpinBox *edLayerOffX = nullptr, *edLayerOffY = nullptr, *edLayerOpacity = nullptr;
    QLabel* lblLayerHelp = nullptr;
    QLabel *lblLyName = nullptr, *lblLyMap = nullptr, *lblLyTileset = nullptr, *lblLyTilesetName = nullptr;
    QLabel *lblLyPar = nullptr, *lblLyOff = nullptr, *lblLyScroll = nullptr, *lblLyWrap = nullptr,
           *lblLyOpacity = nullptr;
    QComboBox *cbLayerTilemap = nullptr, *cbLayerImage = nullptr;
    QSpinBox *edParallaxX = nullptr, *edParallaxY = nullptr, *edScrollX = nullptr, *edScrollY = nullptr;
    QToolButton *btWrapX = nullptr, *btWrapY = nullptr, *btSceneMap = nullptr, *btDecor = nullptr;
    // The help line again, after the room's size, screen or bounds changed.
    void RefreshLayerHelp();
    // LAYER folds while objects are selected and opens when none is.
    void FoldLayerForSelection();
    // ---- INSTANCE ----
    QLabel *lblObjKind = nullptr, *lblObPos = nullptr, *lblStatesInfo = nullptr, *lblObjCodeInfo = nullptr;
    QLineEdit *edObjName = nullptr, *edObjTag = nullptr;
    QSpinBox *edObjX = nullptr, *edObjY = nullptr;
    QComboBox* cbObjBody = nullptr;
    // mass, friction, elasticity, gravity scale, damping, angular damping, vx, vy, spin, angular velocity
    std::array<QLineEdit*, 10> edObjNumbers{};
    QLineEdit *edObjGroup = nullptr, *edObjPasses = nullptr;
    QTableWidget* vleProps = nullptr;
    QToolButton *btPropAdd = nullptr, *btPropDel = nullptr;
    QWidget* pnBodyObj = nullptr;
    QToolButton* btStatesEdit = nullptr;
    QSpinBox *edObjW = nullptr, *edObjH = nullptr, *edObjAngle = nullptr, *edObjFrame = nullptr;
    QLabel *lblObSize = nullptr, *lblObShape = nullptr, *lblObColInfo = nullptr, *lblObColSrc = nullptr;
    QComboBox* cbShapeKind = nullptr;
    QToolButton* shShapeColor = nullptr;  // the swatch: a click opens the colour dialog
    QToolButton* btObjColFromSprite = nullptr;
    QToolButton *btFlipX = nullptr, *btFlipY = nullptr, *btObjRotates = nullptr, *btObjBullet = nullptr,
                *btObjKeep = nullptr, *btShapeFilled = nullptr, *btZoneShow = nullptr;
    QToolButton* btObjCodeEdit = nullptr;
    // The rows from the angle down to the collider lines: sprites and images only.
    QWidget* pnPhysics = nullptr;
    void ShowPhysicsBlock(bool show);
    // The behaviour blocks and the STATES, CODE and TEMPLATES groups below
    // them, placed at fixed pixel steps from BlocksTop.
    QWidget* pnObjBlocks = nullptr;
    std::array<QWidget*, 4> pnComp{}, pbCompChev{};
    std::array<bool, 4> CompUnfolded{true, true, true, true};
    QWidget *grpStates = nullptr, *grpObjCode = nullptr, *grpPrefabHead = nullptr, *grpPrefabRows = nullptr;
    QLabel* lblPrefabInfo = nullptr;
    void LayoutObjectBody();
    void CompHeadClick(int block);
    // Below the side panel's scroll box: shown with the INSTANCE head.
    QWidget* pnObjActions = nullptr;
    QToolButton *btObjDuplicate = nullptr, *btObjDelete = nullptr;
    // ---- COMPONENTS ----
    QToolButton* btAddBehaviour = nullptr;
    QLabel* lblBehavioursHint = nullptr;
    std::vector<QLabel*> lblCompHeads;
    std::vector<TSceneValueGrid*> vleComps;
    std::vector<QToolButton*> btCompDels;
    // ---- TEMPLATES ----
    QLabel *lblPfNew = nullptr, *lblPfSel = nullptr, *lblPfName = nullptr, *lblPrefabWhat = nullptr;
    QComboBox* cbPrefabList = nullptr;
    QLineEdit* edPrefabName = nullptr;
    QToolButton *btPrefabAdd = nullptr, *btPrefabDel = nullptr;
    // ---- ROOM ----
    QLineEdit *edSceneName = nullptr, *edSolids = nullptr, *edPlatforms = nullptr, *edGravity = nullptr;
    QSpinBox *edWorldW = nullptr, *edWorldH = nullptr;
    QToolButton* btOpenLogic = nullptr;
    QSpinBox *edTileW = nullptr, *edTileH = nullptr, *edSnapX = nullptr, *edSnapY = nullptr, *edViewW = nullptr,
             *edViewH = nullptr;
    QSpinBox *edBoundsMinX = nullptr, *edBoundsMinY = nullptr, *edBoundsMaxX = nullptr, *edBoundsMaxY = nullptr;
    QSpinBox *edIters = nullptr, *edStepRate = nullptr, *edSmooth = nullptr;
    QToolButton* shBgColor = nullptr;  // the swatch; a click opens the colour dialog
    QComboBox *cbMusic = nullptr, *cbCollisionMap = nullptr, *cbCamModeX = nullptr, *cbCamModeY = nullptr,
              *cbFollow = nullptr;
    QToolButton *btCollTiles = nullptr, *btUseBounds = nullptr, *btPhysics = nullptr, *btGenEnabled = nullptr;
    QLabel *lblScSolids = nullptr, *lblScPlat = nullptr, *lblGenInfo = nullptr;

private:
    void buildLayer(QVBoxLayout* panel);
    void buildObject(QVBoxLayout* panel);
    void buildBehaviours(QVBoxLayout* panel);
    void buildTemplates();  // into the lower part, below the behaviour blocks
    void buildRoom(QVBoxLayout* panel);
    void buildBehaviourBlocks();
    void buildObjectFields(QVBoxLayout* body);
    void buildPhysicsBlock(QVBoxLayout* body);
    void buildObjectActions();
    QToolButton* objectSwitch(const char* name, const QString& caption, const QString& hint, int which);
    void refreshObjectFields(const TSceneElement* element, int count);
    void ShowColliderInfo(const TSceneElement* element, bool showable);
    // Connected once: Enter or leaving the box runs the commit, and so does
    // the window's FinishFocusedEdit (save, undo, tab switch, closing).
    void wireEdit(QLineEdit* edit, std::function<void()> commit);
    void wireSpin(QSpinBox* spin, std::function<void()> commit);

    // The tab a section was filled for while it is open.
    TSceneTab* tabOf(const TSceneTab* filled) const;
    // The box's commit when it was left typed in; run before any refill.
    void commitTyped();
    // After an edit: the status text (when any), the panels that follow it.
    void edited(TSceneTab& tab, const QString& status, bool everything);

    void commitLayerName();
    void commitLayerOffset();
    void commitLayerOpacity();
    void commitObjText(bool tag);
    void commitObjPos();
    void commitObjBody();
    void commitObjNumber(int field);
    void commitObjGroups(bool passes);
    void commitObjSize();
    void commitObjAngle();
    void commitObjFrame();
    void commitShapeKind();
    void pickShapeColour();
    void toggleObjectSwitch(int which);
    void colliderFromSprite();
    void commitProps();
    void addProperty();
    void deleteProperty();
    void addBehaviour();
    void deleteBehaviour(int block);
    void commitBehaviour(int block);
    void makeTemplate();
    void deleteTemplate();
    void commitTemplateName();
    void commitRoomName();
    void commitWorld();
    void commitValueList(bool solids);
    void commitGravity();
    void commitRoomNumbers(int group);
    void commitRoomChoice(QComboBox* combo);
    void commitCamModes();
    void pickBackground();
    void toggleRoom(QToolButton* button);
    void refillBounds();
    void commitLayerPair(int pair);
    void commitLayerMap(bool image);
    void toggleLayer(int which);
    void buildRoomNumbers(QVBoxLayout* panel);
    void buildRoomCamera(QVBoxLayout* panel);
    void buildLayerPicture(QVBoxLayout* panel);

    TFormSceneEditor& editor;
    // What each section was filled for.
    const TSceneTab *layerTab = nullptr, *objectTab = nullptr, *roomTab = nullptr, *templateTab = nullptr;
    int layerIndex = -1;
    QString layerName;
    QPoint layerOffsetShown;
    std::int32_t objectId = 0;
    QPoint objectPosShown;
    QSize objectSizeShown;
    bool physicsShown = true;
    int blocksLastWidth = -1;
    int templateIndex = -1;
    QSize worldShown;
    std::array<std::array<int, 4>, 8> roomNumbersShown{};  // per number group of the section
    QPoint camModesShown;
    std::array<std::array<int, 2>, 2> layerPairsShown{};  // parallax, scroll
    bool selectionWasEmpty = true;
    QList<std::int32_t> objectIds;  // the selection the section was filled for, primary last
    int blocksShown = 0;
    bool committing = false;
};
