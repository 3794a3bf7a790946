// The "Game controls" window: the names, keys, gamepad buttons and board
// pins of the game's controls and the gamepad settings. It writes no file:
// every change goes through the editor's callbacks, which keep the Game
// page's undo and save Game.json with the rooms.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QDialog>
#include <QRect>
#include <QString>
#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;
class TSceneGamepadPicture;

namespace uSceneControls {
constexpr int BoardCount = 4;
extern const char* const BoardLabels[BoardCount];
// Spaces removed and upper-cased; -1 for an unknown chip.
int BoardIndexFromChip(const QString& chip);
std::int32_t ControlGpio(const TSceneControl& control, int board);
void SetControlGpio(TSceneControl& control, int board, std::int32_t value);
// A button's rectangle in a picture `width` pixels wide (designed at 340).
QRect ButtonRect(int index, int width);
// The button under a point, or -1.
int PadButtonAt(int x, int y, int width);
}  // namespace uSceneControls

class TFormSceneControls : public QDialog {
    Q_OBJECT
public:
    using TCanEdit = std::function<bool()>;
    using TChange = std::function<void()>;
    using TUndoRedo = std::function<void(bool redo)>;

    explicit TFormSceneControls(QWidget* editor);
    void Bind(TCanEdit canEdit, TChange before, TChange after, TUndoRedo undoRedo, const QString& projectFolder);
    void RefreshDialog();
    void SelectControl(int index);
    int SelectedControl() const { return selected; }
    QString StatusText() const;
    bool Capturing() const { return capturing; }
    // The board rows' names of profiles ("" when none), for the notes.
    const std::array<QString, uSceneControls::BoardCount>& BoardProfiles() const { return profiles; }
    bool BoardRowVisible(int board) const;
    QLineEdit* GpioField(int board) const { return edGpio[static_cast<size_t>(board)]; }
    void AssignPadButton(const QString& name);
    void CommitFocusedGpio();

    // The game's controls live in the shared settings.
    static TSceneGame& Game();

    QListWidget* lbControls = nullptr;
    QLineEdit* edName = nullptr;
    QPushButton *btAdd = nullptr, *btRemove = nullptr, *btDefaults = nullptr, *btCapture = nullptr, *btClose = nullptr;
    QToolButton *btPadOn = nullptr, *btBus = nullptr, *btEveryBoard = nullptr;
    QComboBox* cbAddress = nullptr;
    QSpinBox* edDeadZone = nullptr;
    QLabel *lblHeader = nullptr, *lblTitle = nullptr, *lblCode = nullptr, *lblKey = nullptr, *lblPadNote = nullptr;
    QLabel *lblStatus = nullptr, *lblInfo = nullptr, *lblAddress = nullptr, *lblDeadZone = nullptr, *lblBoards = nullptr;
    QWidget* pbPad = nullptr;  // the gamepad picture

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    int S(int n) const;
    bool CanEdit() const { return canEdit && canEdit(); }
    TSceneControl* Current() const;
    void BeforeChange() {
        if (before) before();
    }
    void AfterChange();
    void SetStatus(const QString& text);
    void RefreshRight();
    void RefreshBoards();
    void LoadBoardProfiles();
    void HandleCaptureKey(int key);
    void EndCapture();
    void AddClick();
    void RemoveClick();
    void DefaultsClick();
    void CaptureClick();
    void GpioDone(int board);

    TCanEdit canEdit;
    TChange before, after;
    TUndoRedo undoRedo;
    QString folder;
    std::array<QString, uSceneControls::BoardCount> profiles;
    std::array<QLabel*, uSceneControls::BoardCount> lblBoard{}, lblNote{};
    std::array<QLineEdit*, uSceneControls::BoardCount> edGpio{};
    bool everyBoard = false, updating = false, capturing = false;
    int selected = -1;
    friend class TSceneGamepadPicture;
};
