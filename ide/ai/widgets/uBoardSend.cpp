/*
 * Puts a yes-or-no question on screen without blocking: ShowDialog returns at once and the answer
 * goes out later through McpBoardsAnswer. Both buttons, Escape, the close button and the end of
 * the countdown lead to that call, whose second argument is true just for the countdown. One timer
 * counts the seconds down while the other enables the accept button after a delay.
 */
#include "ai/widgets/uBoardSend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

int TBoardSend::ArmMilliseconds = 1000;

TBoardSend::TBoardSend(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(14);
    // The window follows the size its message needs, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    MessageLabel = new QLabel(this);
    layout->addWidget(MessageLabel);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    AcceptButton = new QPushButton("Send it to the board", this);
    AcceptButton->setMinimumSize(170, 32);
    // Auto-default would let this button take over Enter when it has the focus.
    AcceptButton->setAutoDefault(false);
    NoButton = new QPushButton("No", this);
    NoButton->setMinimumSize(110, 32);
    NoButton->setDefault(true);
    buttons->addWidget(AcceptButton);
    buttons->addWidget(NoButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    CountdownLabel = new QLabel(this);
    CountdownLabel->setStyleSheet("color: rgb(80, 80, 80);");
    layout->addWidget(CountdownLabel);
    connect(AcceptButton, &QPushButton::clicked, this, [] { McpBoardsAnswer(true, false); });
    connect(NoButton, &QPushButton::clicked, this, [] { McpBoardsAnswer(false, false); });
    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, &TBoardSend::TimerTick);
    ArmTimer.setSingleShot(true);
    connect(&ArmTimer, &QTimer::timeout, this, [this] { AcceptButton->setEnabled(true); });
}

void TBoardSend::ShowDialog(const QString& caption, const QString& acceptCaption, const QString& message,
                            int timeoutSeconds) {
    setWindowTitle(caption);
    AcceptButton->setText(acceptCaption);
    QString text = message;
    text.replace("\r\n", "\n");
    MessageLabel->setText(text);
    SecondsLeft = timeoutSeconds;
    UpdateCountdown();
    // The same dialog can be shown again, and the previous showing may have left the button
    // enabled.
    AcceptButton->setEnabled(false);
    if (QWidget* main = parentWidget(); main && main->isMinimized()) main->showNormal();
    show();
    raise();
    activateWindow();
    NoButton->setFocus();
    QApplication::alert(this);
    ArmTimer.start(ArmMilliseconds);
    Timer.start();
}

void TBoardSend::HideDialog() {
    Timer.stop();
    ArmTimer.stop();
    if (isVisible()) hide();
}

void TBoardSend::UpdateCountdown() {
    CountdownLabel->setText(QString("Without an answer, this closes as No in %1 s.").arg(SecondsLeft));
}

void TBoardSend::TimerTick() {
    // Once the question is no longer open, the tick stops itself so that no late No is sent.
    if (!McpBoardsAsking()) {
        Timer.stop();
        return;
    }
    --SecondsLeft;
    UpdateCountdown();
    // With a timeout of 30 the label starts at 30, shows 29 after the first tick, and the
    // thirtieth tick reaches 0 and answers No.
    if (SecondsLeft < 1) McpBoardsAnswer(false, true);
}

// Escape means No.
void TBoardSend::reject() { McpBoardsAnswer(false, false); }

// The close button means No; the window is only hidden.
void TBoardSend::closeEvent(QCloseEvent* event) {
    // QDialog's own handler would call reject(), so it is left out and the answer is sent once,
    // below.
    event->ignore();
    hide();
    McpBoardsAnswer(false, false);
}
