// A project in a temporary folder, the code editor window on it, and the
// answers, messages and log lines of the test.
#pragma once

#include "../IdeTestSupport.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "language/LanguageSubsystem.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QTabWidget>
#include <QtTest/QTest>
#include <deque>
#include <stdexcept>

class EditorFixture : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // The texts alone, and the log's colours too.
        uDialogs::SetMessageHandler([this](const QString&, const QString& text, TMsgDlgType) { messages << text; });
        uOutputWin::SetLogSink([this](const QString& text, TColor colour) {
            log << text;
            logColours.push_back(colour);
        });
        uPrompts::SetInputHandler([this](const QString&, const QString&, QString& value) {
            if (inputs.empty()) return false;
            value = inputs.front();
            inputs.pop_front();
            return true;
        });
        uPrompts::SetAskHandler([this](const QString& title, const QString& text) {
            asked << title + ": " + text;
            if (answers.empty()) return uPrompts::TAnswer::Cancel;
            const auto a = answers.front();
            answers.pop_front();
            return a;
        });
        uPrompts::SetOpenFileHandler([this](const QString&, const QString&, const QString&, QString& path) {
            if (openPath.isEmpty()) return false;
            path = openPath;
            return true;
        });
        QDir().mkpath(path("Code"));
        window = new TFormSourceCode;
        FormSourceCode = window;
        window->DiskTimer.stop();   // the tests tick it themselves
        window->resize(900, 600);
        window->show();
    }
    void TearDown() override {
        delete FormSourceCode.data();
        uPrompts::SetInputHandler(nullptr);
        uPrompts::SetAskHandler(nullptr);
        uPrompts::SetOpenFileHandler(nullptr);
        ProjectFixture::TearDown();
    }

    // A code node for a file under Code.
    TProjectNode* codeNode(const QString& name, const QByteArray& bytes = "x = 1\n") {
        const QString p = write("Code/" + name, bytes);
        return manager->AddCodeFile(p, manager->FindFolderByName("Code")->ID);
    }
    TCodeEditorTabData* open(TProjectNode* node) {
        window->OpenNode(node);
        return window->FindTabByFileName(node->FullPath);
    }
    void typeAt(TCodeEdit* editor, int line, int column, const QString& text) {
        editor->setFocus();
        editor->SetCaret(line, column);
        QTest::keyClicks(editor, text);
    }
    void settle() { QApplication::processEvents(); }

    TFormSourceCode* window = nullptr;
    QStringList asked;
    std::vector<TColor> logColours;
    std::deque<QString> inputs;
    std::deque<uPrompts::TAnswer> answers;
    QString openPath;
};

// A subsystem the test registered, by its name (the test program's own
// composition registers others before it).
inline const TIdeSubsystem& RegisteredSubsystem(const QString& name) {
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Name == name) return s;
    throw std::logic_error(name.toStdString() + " is not registered");
}

// The editor with the real language model registered and started.
class LanguageEditorFixture : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        RegisterLanguageSubsystem();
        RegisteredSubsystem("language").Start();
    }
    void TearDown() override {
        RegisteredSubsystem("language").Stop();
        UnregisterIdeSubsystem("language");
        EditorFixture::TearDown();
    }
};
