// A small project opened in the real code editor, with the language model
// in place, and Ctrl+Space pressed where the caret stands.
#pragma once

#include "../editor/EditorTestSupport.h"

#include "editor/uCodeCompletionManager.h"
#include "editor/widgets/KIVOCompletionUI.h"
#include "language/LanguageSubsystem.h"
#include "shell/uIdeSubsystem.h"

#include <stdexcept>
#include <string>
#include <vector>

struct TFile {
    const char* Name;   // under Code/, or a path with its folder
    const char* Text;   // the first file holds the caret "|"
};

class CompletionTest : public LanguageEditorFixture {
protected:

    // The project's files written and parsed, the first opened with its caret.
    TCodeEditorTabData* openProject(const std::vector<TFile>& files) {
        TProjectNode* first = nullptr;
        int caretLine = 1, caretColumn = 1;
        for (const TFile& f : files) {
            QByteArray text(f.Text);
            if (!first) {
                const int at = text.indexOf('|');
                const QByteArray before = text.left(at);
                caretLine = int(before.count('\n')) + 1;
                caretColumn = int(before.size() - (before.lastIndexOf('\n') + 1)) + 1;
                text.remove(at, 1);
            }
            const QString name(f.Name);
            TProjectNode* node;
            if (name.contains('/')) {
                const QString folderName = name.section('/', 0, 0);
                TProjectNode* folder = manager->FindFolderByName(folderName);
                if (!folder) folder = manager->AddFolder(folderName, -1);
                node = manager->AddCodeFile(write(name, text), folder->ID);
            } else {
                node = codeNode(name, text);
            }
            if (!first) first = node;
        }
        manager->ParseAllCodeNodes();
        TCodeEditorTabData* tab = open(first);
        EXPECT_NE(tab, nullptr);
        if (!tab) return nullptr;
        tab->Editor->setFocus();
        tab->Editor->SetCaret(caretLine, caretColumn);
        return tab;
    }
    static void ctrlSpace(TCodeEditorTabData* tab) { QTest::keyClick(tab->Editor, Qt::Key_Space, Qt::ControlModifier); }
    static std::vector<std::string> labels(const TCodeEditorTabData* tab) {
        std::vector<std::string> out;
        for (const TCompletionRow& r : tab->CompletionView->List().Rows()) out.push_back(r.NoMatch ? "<none>" : r.Label);
        return out;
    }
    std::vector<std::string> complete(const std::vector<TFile>& files) {
        TCodeEditorTabData* tab = openProject(files);
        if (!tab) return {};
        ctrlSpace(tab);
        EXPECT_TRUE(tab->CompletionView->IsOpen());
        return labels(tab);
    }
};
