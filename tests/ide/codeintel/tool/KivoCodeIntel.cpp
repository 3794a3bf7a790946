// kivo_codeintel: the code editor's intelligence from the command line, for
// checks and scripts. It opens a folder as a project (its .kpr, or else every
// .kvo under it as a code file), opens one file in the real code editor
// offscreen, asks it one question and prints one JSON object:
//
//   kivo_codeintel --project DIR --definition FILE:LINE:COL
//   kivo_codeintel --project DIR --hover FILE:LINE:COL
//   kivo_codeintel --project DIR --signature FILE:LINE:COL
//   kivo_codeintel --project DIR --complete FILE:LINE:COL
//
// FILE is relative to DIR; LINE and COL are 1-based, COL counting characters.
// Nothing found still exits 0; bad arguments exit 2 with a message.
#include "editor/uCodeCompletionManager.h"
#include "editor/widgets/KIVOCompletionUI.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "editor/widgets/uCodeIntelligence.h"
#include "editor/widgets/uFormHint.h"
#include "language/uLanguageModel.h"
#include "shell/UtilsIDE.h"
#include "shell/uProjectManager.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// The state of one question, filled by main step by step: folder first, then window and tab, and
// last the place. It owns nothing: the manager lives on main's stack and the window takes over the
// intelligence object, so the pointers are good only until main deletes the window.
struct TSession {
    TProjectManager* Manager = nullptr;
    TFormSourceCode* Window = nullptr;
    TCodeIntelligence* Intel = nullptr;
    TCodeEditorTabData* Tab = nullptr;
    QString Folder;
    int Line = 0, Column = 0;   // Column in bytes of the line
};

// Characters to bytes and back, on one line of the editor.
int byteColumn(const QByteArray& line, int characters) {
    // Decodes the line, keeps the characters before the column and counts their UTF-8 bytes. For
    // "ñ = 1" and COL 3 that is "ñ ", 3 bytes, so byte column 4. A COL past the end gives the
    // column after the last byte, since left() stops at the end.
    return int(QString::fromUtf8(line).left(std::max(0, characters - 1)).toUtf8().size()) + 1;
}
int characterColumn(const QByteArray& line, int bytes) {
    // The way back: byte column 4 of "ñ = 1" keeps 3 bytes, which decode to 2 characters, so COL
    // 3. An empty line gives 1.
    return int(QString::fromUtf8(line.left(std::max(0, bytes - 1))).size()) + 1;
}

// Starting from array() makes a form without lines print as [] and not as null.
nlohmann::ordered_json linesOf(const TFormHint* form) {
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const QString& l : form->Lines()) lines.push_back(l.toStdString());
    return lines;
}

nlohmann::ordered_json definition(TSession& s) {
    s.Window->RefreshCodeAnalysis();
    const TCodeEditText text(s.Tab->Editor);
    // FindDefinition sets this to the project node of the file that holds the declaration; it is
    // checked below because a symbol can be found without one.
    TProjectNode* target = nullptr;
    const TSymbolNode* found = s.Intel->Navigator().FindDefinition(&text, s.Column, s.Line, s.Tab->ProjectNode, target);
    if (!found) return nlohmann::ordered_json::object();
    nlohmann::ordered_json out;
    if (found->Token && target) {
        QString relative = QDir(s.Folder).relativeFilePath(target->FullPath);
        // The token's column is in bytes, so the text of its line is needed to count characters.
        // It is read from disk because the declaration may lie in a file that has no tab. If the
        // file cannot be read, line stays empty and the column comes out as 1.
        QFile f(target->FullPath);
        QByteArray line;
        if (f.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = f.readAll().split('\n');
            if (found->Token->Line >= 1 && found->Token->Line <= lines.size()) line = lines[found->Token->Line - 1];
        }
        out["file"] = relative.toStdString();
        out["line"] = found->Token->Line;
        out["column"] = characterColumn(line, found->Token->Column);
    } else {
        // A symbol without a place in the project still answers with its name and kind; the three
        // keys stay present as JSON null, which sets this apart from the empty object for nothing
        // found.
        out["file"] = nullptr;
        out["line"] = nullptr;
        out["column"] = nullptr;
    }
    out["name"] = found->Name;
    out["kind"] = NodeTypeName(found->Kind);
    return out;
}

nlohmann::ordered_json hover(TSession& s) {
    s.Window->RefreshCodeAnalysis();
    s.Intel->ShowHover(s.Tab->Editor, s.Line, s.Column, s.Tab->ProjectNode);
    nlohmann::ordered_json out;
    // A hidden hint yields an empty array, whatever lines its form may still hold.
    out["lines"] = s.Intel->Hover().IsVisible() ? linesOf(s.Intel->Hover().Form()) : nlohmann::ordered_json::array();
    return out;
}

nlohmann::ordered_json signature(TSession& s) {
    s.Window->RefreshCodeAnalysis();
    // UpdateSignatureHint takes only the editor, so the place has to be passed through the caret
    // beforehand.
    s.Tab->Editor->SetCaret(s.Line, s.Column);
    s.Intel->UpdateSignatureHint(s.Tab->Editor);
    if (!s.Intel->Hint().IsVisible()) return nlohmann::ordered_json::object();
    const TSignatureHint& hint = s.Intel->Hint().Last();
    nlohmann::ordered_json out;
    out["lines"] = linesOf(s.Intel->Hint().Form());
    out["current"] = hint.CurrentLine;
    out["param"] = hint.Parameter;
    return out;
}

// The rows right after Ctrl+Space with the caret there, in display order.
nlohmann::ordered_json complete(TSession& s) {
    TKIVOCompletionView* view = s.Tab->CompletionView;
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    if (view) {
        s.Tab->Editor->SetCaret(s.Line, s.Column);
        view->Execute();
        const TKIVOCompletionList& list = view->List();
        const std::string typed = LowerAscii(list.CurrentString);
        // Rows carry no priority, so the manager's items are walked in step with them, row
        // counting the rows used so far. The name test below has to select the same items as the
        // popup's own filter, or a row would get another item's priority. With "up" typed, the
        // item "open" is skipped and "update" pairs with row 0.
        std::size_t row = 0;
        for (const auto& item : s.Tab->Completion->Items) {
            // The NoMatch row only says that nothing fits, so it ends the list instead of being
            // reported as a proposal.
            if (row >= list.Rows().size() || list.Rows()[row].NoMatch) break;
            if (!typed.empty() && LowerAscii(item->Name).find(typed) == std::string::npos) continue;
            const TCompletionRow& r = list.Rows()[row++];
            nlohmann::ordered_json entry;
            entry["name"] = r.Label;
            entry["kind"] = r.Kind;
            entry["detail"] = r.Detail;
            entry["description"] = r.Description;
            entry["priority"] = item->Priority;
            items.push_back(entry);
        }
        // Closed only after the loop, which reads the popup's own rows; the entries hold copies.
        view->Close();
    }
    nlohmann::ordered_json out;
    out["items"] = items;
    return out;
}

// Ties a flag to the function that answers it. A new question needs a row in Modes and its flag in
// the usage text in main, which is written by hand.
struct TMode {
    const char* Flag;
    nlohmann::ordered_json (*Run)(TSession&);
};
const TMode Modes[] = {
    {"--definition", definition},
    {"--hover", hover},
    {"--signature", signature},
    {"--complete", complete},
};

// Writes to stderr so that stdout carries nothing but JSON, and returns the exit code so that
// callers can end with it in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "kivo_codeintel: %s\n", message.c_str());
    return 2;
}

void openProject(TProjectManager& manager, const QString& folder) {
    manager.ClearProject();
    manager.ProjectFolder = folder;
    // Sorted by name, so of several project files the first is taken: a.kpr before b.kpr.
    const QStringList projects = QDir(folder).entryList({"*.kpr"}, QDir::Files, QDir::Name);
    if (!projects.isEmpty()) {
        manager.LoadProjectFile(projects.front());
    } else {
        // The sources as code nodes in memory: a check never writes into the folder.
        manager.ProjectName = QFileInfo(folder).fileName();
        auto root = std::make_unique<TProjectNode>();
        root->Name = root->FileName = root->FilePathRelative = "Code";
        TProjectNode* code = manager.AddRootNode(std::move(root));
        QDirIterator it(folder, {"*.kvo"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            auto node = std::make_unique<TProjectNode>();
            node->SetNodeType(pntCode);
            node->Name = node->FileName = QFileInfo(path).fileName();
            // Relative paths are stored with backslashes, sub/a.kvo as sub\a.kvo, while FullPath
            // keeps the form the file system calls need.
            node->FilePathRelative = QDir(folder).relativeFilePath(path).replace('/', '\\');
            node->FullPath = path;
            node->FileSize = QFileInfo(path).size();
            // The plain pointer is taken before the move, which leaves node empty; RegisterNode
            // needs it afterwards.
            TProjectNode* added = node.get();
            code->AddChild(std::move(node));
            manager.RegisterNode(added);
        }
    }
    manager.ParseAllCodeNodes();
}

}  // namespace

int main(int argc, char** argv) {
    // Has to precede QApplication, which chooses its platform plugin when constructed. A value
    // already in the environment is kept, so the editor can also be run on a real display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QString folder;
    const TMode* mode = nullptr;
    QString place;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--project" && i + 1 < args.size()) {
            folder = args[++i];
            continue;
        }
        const TMode* m = nullptr;
        for (const TMode& candidate : Modes)
            if (args[i] == candidate.Flag) m = &candidate;
        if (!m || i + 1 >= args.size()) return fail("unknown or incomplete argument: " + args[i].toStdString());
        // When several questions are given, the last one counts, with its own place.
        mode = m;
        place = args[++i];
    }
    if (folder.isEmpty() || !mode) return fail("usage: --project DIR (--definition|--hover|--signature|--complete) FILE:LINE:COL");
    const QFileInfo dir(folder);
    if (!dir.isDir()) return fail("no such folder: " + folder.toStdString());
    const qsizetype c2 = place.lastIndexOf(':'), c1 = c2 > 0 ? place.lastIndexOf(':', c2 - 1) : -1;
    bool okLine = false, okColumn = false;
    const int line = c1 > 0 ? place.mid(c1 + 1, c2 - c1 - 1).toInt(&okLine) : 0;
    const int column = c2 > 0 ? place.mid(c2 + 1).toInt(&okColumn) : 0;
    if (c1 <= 0 || !okLine || !okColumn || line < 1 || column < 1)
        return fail("the place must be FILE:LINE:COL with LINE and COL from 1: " + place.toStdString());

    // Declared outside the block below so that it outlives the manager and the window; the global
    // pointer is cleared only after both are gone.
    TKivoLanguageModel model;
    SetLanguageModel(&model);
    int rc = 0;
    {
        TProjectManager manager;
        ProjectManager = &manager;
        TSession s;
        s.Manager = &manager;
        s.Folder = dir.canonicalFilePath();
        try {
            openProject(manager, s.Folder);
        } catch (const std::exception& e) {
            // This return skips the clean-up at the end, so both globals, which point at objects
            // on this stack, are cleared here.
            ProjectManager = nullptr;
            SetLanguageModel(nullptr);
            return fail(std::string("cannot open the project: ") + e.what());
        }
        // Both sides are compared in canonical form, so sub/../a.kvo or a path through a symbolic
        // link still finds its node.
        const QString path = QFileInfo(s.Folder + "/" + place.left(c1)).canonicalFilePath();
        TProjectNode* node = nullptr;
        for (TProjectNode* n : manager.NodesById)
            if (TProjectNode::IsCodeFile(n) && QFileInfo(n->FullPath).canonicalFilePath() == path) node = n;
        if (!node) {
            rc = fail("not a code file of the project: " + place.left(c1).toStdString());
        } else {
            auto* window = new TFormSourceCode;
            FormSourceCode = window;
            window->DiskTimer.stop();
            auto owned = std::make_unique<TCodeIntelligence>();
            s.Intel = owned.get();
            window->SetCodeIntelligence(std::move(owned));
            window->resize(1000, 700);
            window->show();
            s.Window = window;
            window->OpenNode(node);
            s.Tab = window->FindTabByFileName(node->FullPath);
            if (!s.Tab || !s.Tab->Editor) {
                rc = fail("the editor could not open " + place.left(c1).toStdString());
            } else {
                // A line past the end becomes the last one, 900 in a file of 12 lines becoming 12.
                // This comes before the column, which is converted with the text of that very
                // line.
                s.Line = std::min(line, std::max(1, s.Tab->Editor->LineCount()));
                s.Column = byteColumn(s.Tab->Editor->LineBytes(s.Line), column);
                const std::string out = mode->Run(s).dump();
                std::printf("%s\n", out.c_str());
            }
            // Deleted while the project manager and the model are still set; the session's window,
            // tab and intelligence pointers are dead from here on.
            delete window;
        }
        ProjectManager = nullptr;
    }
    SetLanguageModel(nullptr);
    return rc;
}
