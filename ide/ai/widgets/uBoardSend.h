// The question on the user's screen before an AI tool sends a program to a
// board or writes its firmware: non-modal, on top, No by default, and the
// accept button disabled for its first second so that a click or an Enter
// meant for another window cannot say yes.
#pragma once

#include "ai/uMcpBoards.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

class TBoardSend : public QDialog, public IBoardConfirm {
public:
    explicit TBoardSend(QWidget* parent = nullptr);

    void ShowDialog(const QString& caption, const QString& acceptCaption, const QString& message,
                    int timeoutSeconds) override;
    void HideDialog() override;
    void UpdateCountdown();
    void TimerTick();

    QLabel* MessageLabel = nullptr;
    QLabel* CountdownLabel = nullptr;
    QPushButton* AcceptButton = nullptr;
    QPushButton* NoButton = nullptr;
    QTimer Timer;
    QTimer ArmTimer;
    int SecondsLeft = 0;
    // How long the accept button stays disabled after the dialog appears (a test seam).
    static int ArmMilliseconds;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
};
