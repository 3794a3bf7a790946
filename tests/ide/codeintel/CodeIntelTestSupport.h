// The code editor on a project of small sources with the real language
// model, its code intelligence installed, and the requests a user's Ctrl+click,
// typing and resting mouse make. A source's caret or mouse place is marked
// with a backtick: the place is the byte column where the mark stood.
#pragma once

#include "../editor/EditorTestSupport.h"
#include "editor/widgets/uCodeIntelligence.h"
#include "editor/widgets/uFormHint.h"
#include "language/uLanguageModel.h"

#include <QMap>
#include <QPlainTextEdit>
#include <string>

// The language model, counting the parses of each file.
class TCountingModel : public TKivoLanguageModel {
public:
    bool ParseSource(std::int32_t fileId, const QString& text, const QString& fileName, TParsedSource& out) override {
        ++Parses[QFileInfo(fileName).fileName()];
        return TKivoLanguageModel::ParseSource(fileId, text, fileName, out);
    }
    QMap<QString, int> Parses;
};

struct TMark {
    int Line = 0, Column = 0;
};

// The text without its mark, and where the mark was.
inline QByteArray StripMark(const QByteArray& marked, TMark& mark) {
    const qsizetype at = marked.indexOf('`');
    if (at < 0) return marked;
    const QByteArray before = marked.left(at);
    mark.Line = int(before.count('\n')) + 1;
    mark.Column = int(at - (before.lastIndexOf('\n') + 1)) + 1;
    return before + marked.mid(at + 1);
}

class CodeIntelFixture : public EditorFixture {
protected:
    void SetUp() override {
        SetLanguageModel(&model);
        EditorFixture::SetUp();
        auto owned = std::make_unique<TCodeIntelligence>();
        intel = owned.get();
        window->SetCodeIntelligence(std::move(owned));
    }
    void TearDown() override {
        EditorFixture::TearDown();
        SetLanguageModel(nullptr);
    }

    // Writes the files (the first one marked), parses the project and opens
    // the marked file, analysed.
    TCodeEditorTabData* project(const std::vector<std::pair<QString, QByteArray>>& files) {
        TProjectNode* first = nullptr;
        for (const auto& [name, text] : files) {
            TMark m;
            const QByteArray bytes = StripMark(text, m);
            TProjectNode* node = codeNode(name, bytes);
            if (!first) first = node;
            if (m.Line) {
                mark = m;
                first = node;
            }
        }
        manager->ParseAllCodeNodes();
        TCodeEditorTabData* tab = open(first);
        window->RefreshCodeAnalysis();
        return tab;
    }
    // One request on a project of its own, removed afterwards.
    template <class F>
    std::string within(const std::vector<std::pair<QString, QByteArray>>& files, F request) {
        TCodeEditorTabData* tab = project(files);
        const std::string got = tab && tab->Editor ? request(tab) : "no tab";
        intel->HideHints();
        window->CloseAllTabs();
        for (const auto& [name, text] : files)
            if (TProjectNode* n = manager->FindNodeByFileName(name)) manager->DeleteNode(n->ID, false);
        return got;
    }
    std::string definitionIn(const std::vector<std::pair<QString, QByteArray>>& files) {
        return within(files, [this](TCodeEditorTabData* tab) { return definition(tab); });
    }

    // The definition at the mark: "file:line:text from the column" or "-".
    std::string definition(TCodeEditorTabData* tab) {
        int line = 0, column = 0;
        std::int32_t id = -1;
        if (!intel->FindDefinition(tab->Editor, mark.Line, mark.Column, tab->ProjectNode, line, column, id)) return "-";
        TProjectNode* node = manager->FindNodeById(id);
        if (!node) return "no node";
        QFile f(node->FullPath);
        if (!f.open(QIODevice::ReadOnly)) return "unreadable";
        const QList<QByteArray> lines = f.readAll().split('\n');
        const QByteArray text = line >= 1 && line <= lines.size() ? lines[line - 1].mid(column - 1).trimmed() : "";
        return node->FileName.toStdString() + ":" + std::to_string(line) + ":" + text.left(20).toStdString();
    }
    // The hover's lines at the mark, joined by " | ", or "-" when hidden.
    std::string hover(TCodeEditorTabData* tab) {
        intel->ShowHover(tab->Editor, mark.Line, mark.Column, tab->ProjectNode);
        return shown(intel->Hover().Form(), intel->Hover().IsVisible());
    }
    // The signature hint at the mark as the caret: its lines, then "[line] param".
    std::string signature(TCodeEditorTabData* tab) {
        tab->Editor->SetCaret(mark.Line, mark.Column);
        intel->UpdateSignatureHint(tab->Editor);
        if (!intel->Hint().IsVisible()) return "-";
        const TSignatureHint& h = intel->Hint().Last();
        return shown(intel->Hint().Form(), true) + " [" + std::to_string(h.CurrentLine) + "] " + h.Parameter;
    }
    static std::string shown(const TFormHint* form, bool visible) {
        if (!form || !visible) return "-";
        return form->Lines().join(" | ").toStdString();
    }

    TCountingModel model;
    TCodeIntelligence* intel = nullptr;
    TMark mark;
};
