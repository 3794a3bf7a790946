// Closing the real main window (offscreen) with the code editor holding an
// unsaved tab: the unsaved-changes question comes once per close.
#include "editor/EditorSubsystem.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "shell/uEditorHub.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"
#include "shell/widgets/uMainIDEForm.h"
#include "shell/widgets/uMainServices.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Each test gets a project on disk with one code file, opened as a tab in the main form and edited
// by one keystroke, so it starts with exactly one unsaved tab. Questions from the form end up in
// asked and take their replies from answers.
class QuitWithAnUnsavedTab : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid() && project.isValid());
        QDir(project.path()).mkpath("Demo/Code");
        QFile kpr(demo() + "/Demo.kpr");
        ASSERT_TRUE(kpr.open(QIODevice::WriteOnly));
        kpr.write(R"({"projectname":"Demo","nodes":[]})");
        kpr.close();
        QFile code(demo() + "/Code/main.kvo");
        ASSERT_TRUE(code.open(QIODevice::WriteOnly));
        code.write("println(1);\n");
        code.close();
        // The question is recorded before its answer is looked up, so it is counted even when the
        // queue is empty. An empty queue answers Cancel, which makes an unplanned question show up
        // as a refused close.
        uPrompts::SetAskHandler([this](const QString& title, const QString& text) {
            asked << title + ": " + text;
            if (answers.empty()) return uPrompts::TAnswer::Cancel;
            const uPrompts::TAnswer a = answers.front();
            answers.pop_front();
            return a;
        });
        RegisterEditorSubsystem();
        form = std::make_unique<TMainIDEForm>(program.path());
        ASSERT_TRUE(MainServices().OpenProject(demo()));
        TProjectNode* node = ProjectManager->AddCodeFile(demo() + "/Code/main.kvo",
                                                         ProjectManager->FindFolderByName("Code")->ID);
        ASSERT_NE(node, nullptr);
        EditorHub().OpenNode(node);
        // A null form or a missing tab has to stop the setup here, since the next line
        // dereferences both.
        ASSERT_TRUE(FormSourceCode && FormSourceCode->GetActiveTab());
        TCodeEdit* editor = FormSourceCode->GetActiveTab()->Editor;
        editor->setFocus();
        QTest::keyClicks(editor, "x");
        ASSERT_TRUE(FormSourceCode->NodeHasUnsavedChanges(node));
    }
    // The form goes first, while the editor is still registered and questions can still be
    // answered. The handler captures this, so it must be cleared before the fixture is destroyed.
    void TearDown() override {
        form.reset();
        UnregisterIdeSubsystem("editor");
        uPrompts::SetAskHandler(nullptr);
    }
    QString demo() const { return project.path() + "/Demo"; }
    // The event is sent straight to the form and handled before sendEvent returns. A QCloseEvent
    // starts out accepted, so false means the form refused it. Unlike QWidget::close, this neither
    // hides nor deletes the form, and a test can call it again.
    bool close() {
        QCloseEvent event;
        QCoreApplication::sendEvent(form.get(), &event);
        return event.isAccepted();
    }
    QByteArray onDisk() const {
        QFile f(demo() + "/Code/main.kvo");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir program, project;
    std::unique_ptr<TMainIDEForm> form;
    QStringList asked;
    std::deque<uPrompts::TAnswer> answers;
};

}  // namespace

TEST_F(QuitWithAnUnsavedTab, AsksOnceAndNoLeavesTheFileAsItWas) {
    // Cancel keeps everything; the next close asks again, once.
    answers = {uPrompts::TAnswer::Cancel};
    EXPECT_FALSE(close());
    EXPECT_EQ(asked.size(), 1) << asked.join('\n').toStdString();
    EXPECT_TRUE(form->IsProjectLoaded());

    asked.clear();
    // Two answers are queued though one question is expected. A second question would then get its
    // No and be caught by the count below, instead of failing earlier as a cancelled close.
    answers = {uPrompts::TAnswer::No, uPrompts::TAnswer::No};
    EXPECT_TRUE(close());
    ASSERT_EQ(asked.size(), 1) << asked.join('\n').toStdString();
    EXPECT_TRUE(asked[0].startsWith("Unsaved changes: ")) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains("main.kvo")) << asked[0].toStdString();
    EXPECT_EQ(onDisk(), "println(1);\n");
}
