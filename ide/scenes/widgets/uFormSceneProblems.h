// The Problems window of the Scene Editor: one wrapped row per problem of
// the current room with its dot, a double click or Enter going to it, and
// the button that adds the controls the warnings ask for. It shows what the
// editor gives it; closing hides it.
#pragma once

#include "scenes/check/uSceneCheck.h"

#include <QDialog>
#include <QRect>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

class TFormSceneProblems : public QDialog {
    Q_OBJECT
public:
    explicit TFormSceneProblems(QWidget* parent = nullptr);

    using TGoTo = std::function<void(int row)>;
    void ShowProblems(const TSceneProblems& problems, const QString& roomName, TGoTo goTo);
    void ClearProblems();
    void GoToProblem(int row);
    std::function<void()> OnFix;

    // The height a row of that text takes at the list's current width.
    int MeasureRow(const QString& text) const;

    std::vector<TSceneProblemLevel> RowKinds;
    QLabel* lblProbTitle = nullptr;
    QLabel* lblProbHelp = nullptr;
    QPushButton* btProbFix = nullptr;
    QPushButton* btProbClose = nullptr;
    QListWidget* lbProblems = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void remeasure();
    TGoTo onGoToProblem;
};
