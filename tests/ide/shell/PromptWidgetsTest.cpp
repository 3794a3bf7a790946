/*
 * Checks what ConfirmDestructive answers through the real message box and through handlers set by
 * hand. The handlers outlive a test, so both tests end by setting them back to empty.
 */
#include "shell/uPrompts.h"
#include "shell/widgets/uPromptsWidgets.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The box is answered with its default button, as Enter would.
TEST(PromptWidgets, ADestructiveQuestionDefaultsToNo) {
    InstallPromptHandlers();
    QString seen;
    QTimer press;
    // The question blocks until its box closes, so the answer has to come from a timer inside the
    // box's own event loop. It fires again every 10 ms until the box is up.
    QObject::connect(&press, &QTimer::timeout, [&seen, &press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        press.stop();
        seen = box->defaultButton() ? box->defaultButton()->text().remove('&') : QString("none");
        box->done(box->standardButton(box->defaultButton()));
    });
    press.start(10);
    EXPECT_FALSE(uPrompts::ConfirmDestructive("Delete Local Branch", "Are you sure?"));
    EXPECT_EQ(seen.toStdString(), "No");
    uPrompts::SetConfirmDestructiveHandler({});
    uPrompts::SetConfirmHandler({});
}

TEST(PromptWidgets, WithoutItsOwnHandlerTheConfirmationAnswers) {
    QStringList asked;
    uPrompts::SetConfirmHandler([&asked](const QString& title, const QString&) {
        asked << title;
        return true;
    });
    EXPECT_TRUE(uPrompts::ConfirmDestructive("Discard changes", "?"));
    uPrompts::SetConfirmDestructiveHandler([](const QString&, const QString&) { return false; });
    EXPECT_FALSE(uPrompts::ConfirmDestructive("Discard changes", "?"));
    // One entry only: the first question fell back to the plain handler, the second went to the
    // destructive one.
    EXPECT_EQ(asked, QStringList{"Discard changes"});
    uPrompts::SetConfirmDestructiveHandler({});
    uPrompts::SetConfirmHandler({});
}

}  // namespace
