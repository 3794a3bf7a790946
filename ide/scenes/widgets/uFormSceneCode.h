// The code dialog of the Scene Editor: a room's creation code or one
// object's code in a code editor, handed back through the editor's callback
// (which takes the undo step), with a help line that shows the diagnostic
// under the caret. Closing hides it; it stays bound.
#pragma once

#include "scenes/check/uSceneCodeCheck.h"
#include "scenes/model/uSceneTypes.h"

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TCodeEdit;
class TSynKIVOColor;
class TKIVOBeautifierAST;
class TSceneCodeIntel;

class TFormSceneCode : public QDialog {
    Q_OBJECT
public:
    using TApply = std::function<void(std::int32_t elementId, const QString& text)>;
    explicit TFormSceneCode(QWidget* parent = nullptr);
    ~TFormSceneCode() override;

    void LoadCode(TSceneDocument* document, std::int32_t elementId, const QString& name, TApply apply);
    void Apply();
    void Unbind();
    void UnbindAndApply();
    void GoToLine(int line);
    TSceneElement* TargetElement() const;
    bool HasTarget() const;
    QString TargetCode() const;
    void UpdateHelpLine();
    QString Text() const;

    TSceneDocument* Document = nullptr;
    std::int32_t ElementId = 0;
    TApply OnApply;
    QString HelpText;
    QColor HelpColour;
    // The last check's errors and warnings, in the piece's lines.
    std::vector<TSceneCodeDiagnostic> Diagnostics;
    TSceneCodeIntel* Intel() const { return intel.get(); }
    // Runs the check now (the timer's job).
    void RefreshIfDirty();

    // While the piece holds the intelligence, each time the application's
    // active window or focus changes an idle pass decides: a hint window that
    // took the activation gives it back, any other window ends the piece's
    // turn (its text applied). Busy holds the pass while a hint is raised.
    enum class TIdleStep { Nothing, TakeFocusBack, DeactivateAndApply };
    static TIdleStep IdleStepFor(bool dialogActive, bool hintActive, bool completionOpen);
    void OnIdle();
    void DeactivateAndApply();
    bool Busy = false;
    QTimer IdleTimer;

    QLabel* lblCodeTitle = nullptr;
    QLabel* lblCodeHelp = nullptr;
    TCodeEdit* edCode = nullptr;
    QPushButton* btCodeClose = nullptr;
    QTimer CheckTimer, SignatureTimer, HoverTimer;
    QPoint HoverPosition{-1, -1};  // (column, line) the mouse rests on

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void bindIntel();
    void showMarks();
    void hookIntel();
    void clearLink();
    void stopHints();
    bool completionOpen() const;
    static bool hintWindowActive();
    void takeFocusBack();
    QString helpFor(std::int32_t elementId) const;
    std::unique_ptr<TSynKIVOColor> highlighter;
    std::unique_ptr<TKIVOBeautifierAST> beautifier;
    std::unique_ptr<TSceneCodeIntel> intel;
    QString currentHelp;
    bool dirty = true;
};
