// The Game page of the side panel: the frame rate, the game variables and a
// summary of the game controls from which the controls dialog opens.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;
class TFormSceneEditor;
class TSceneVarList;

// Control, key, pad button and pins of each control; a click opens the
// controls dialog on the control clicked.
class TSceneControlsSummary : public QWidget {
public:
    TSceneControlsSummary(TFormSceneEditor& editor, QWidget* parent);
    int S(int n) const;
    // The box height for the current controls.
    int BoxHeight() const;
    // A control's row, -1 for none (header and the rows area), -2 the footer.
    int RowAt(int y) const;
    // The Pins column of one control: the text and whether it is amber.
    static QString PinsText(int control, bool* amber);
    int HoverRow = -1;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TFormSceneEditor& editor;
};

class TSceneGamePage : public QWidget {
public:
    TSceneGamePage(TFormSceneEditor& editor, QWidget* parent);
    QLabel* lblGameInfo = nullptr;
    QSpinBox* edGameFps = nullptr;
    TSceneVarList* Vars = nullptr;
    TSceneControlsSummary* Summary = nullptr;
    QPushButton *btCtlCapture = nullptr, *btCtlReset = nullptr;
    QLabel* lblCtlInfo = nullptr;
};
