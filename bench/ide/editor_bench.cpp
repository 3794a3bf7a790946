// The code editor on a generated 10,000-line source and a 1 MB one: styling
// from scratch, one keystroke, opening, a minimap rebuild and paint, the
// Beautifier, the git gutter's diff, Enter with a baseline and a conflict
// block, a search keystroke, drawing 1,000 diagnostics and the analysis of a
// tab in a 20-file project. Median of several rounds, each as "NAME VALUE ms".
#include "editor/KIVOBeautifierAST.h"
#include "editor/uTextDiff.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "editor/widgets/uMinimap.h"
#include "editor/widgets/uSynKIVOColor.h"
#include "language/ErrorManagerCode.h"
#include "language/uLanguageModel.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {
using S = QsciScintillaBase;
constexpr int kRounds = 7;

// Ten lines of everyday code, repeated: functions, loops, strings, comments.
QByteArray source(int lines) {
    // %1 becomes the number of the block, so each function in one generated text has its own name:
    // line index 21 is the second line of block 2 and declares score_2. 10,000 lines give score_0
    // to score_999.
    static const char* const block[] = {
        "// The score of one round, and what the screen shows of it.",
        "func score_%1(points, bonus)",
        "    var total = points * 2 + bonus[0];",
        "    if (total > 100) then",
        "        println(\"Big round: \", total, ' points');",
        "    else",
        "        Display.text(10, 20, \"small\" + str(total));",
        "    end",
        "    /* a short note */ return Math.min(total, 999);",
        "end",
    };
    QByteArray out;
    // The replacement works on a temporary QByteArray, so the shared block keeps its %1 for the
    // next pass.
    for (int i = 0; i < lines; ++i) out += QByteArray(block[i % 10]).replace("%1", QByteArray::number(i / 10)) + "\n";
    return out;
}

void print(const char* name, double ms) { std::printf("%s %.3f ms\n", name, ms); }
}  // namespace

int main(int argc, char** argv) {
    // Set just when the variable is empty, so the bench can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray tenK = source(10000);
    QByteArray oneMb;
    while (oneMb.size() < 1024 * 1024) oneMb += tenK;
    // 1024 * 1024 divides evenly by 64, so nothing is subtracted and the text is cut at exactly
    // 1,048,576 bytes.
    oneMb.truncate(1024 * 1024 - (1024 * 1024) % 64);
    // The cut can fall inside a line. Going back to the last newline drops the partial line, so
    // the text ends on a whole one.
    oneMb = oneMb.left(oneMb.lastIndexOf('\n') + 1);

    std::vector<double> highlight, keystroke, open, minimap, format;
    for (int round = 0; round < kRounds; ++round) {
        {
            // A new editor in each round, because a document that is already styled would not show
            // the cost of styling from scratch. Loading stays outside the clock.
            TCodeEdit editor;
            TSynKIVOColor lexer;
            editor.SetHighlighter(&lexer);
            editor.LoadBytes(tenK, "\n");
            // From 0 to -1 means the whole document, and the call returns when the styling is
            // done.
            highlight.push_back(timed_ms([&] { editor.SendScintilla(S::SCI_COLOURISE, 0L, -1L); }));
        }
        {
            TCodeEdit editor;
            TSynKIVOColor lexer;
            editor.SetHighlighter(&lexer);
            editor.LoadBytes(tenK, "\n");
            editor.resize(900, 700);
            editor.show();
            // The file is styled in full beforehand, so the timed part pays just for what the
            // keystroke makes stale.
            editor.SendScintilla(S::SCI_COLOURISE, 0L, -1L);
            editor.SetCaret(5003, 9);
            // Lets the first show and paint finish before the clock starts.
            QApplication::processEvents();
            keystroke.push_back(timed_ms([&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
                QApplication::sendEvent(&editor, &press);
                const int last = editor.TopLine() + editor.VisibleLines();
                // An edit moves Scintilla's end-of-styling mark back, and restyling normally waits
                // for the next paint. Asking for it here, from that mark to the bottom of the
                // view, brings this work into the measured time.
                editor.SendScintilla(S::SCI_COLOURISE, editor.SendScintilla(S::SCI_GETENDSTYLED),
                                     editor.SendScintilla(S::SCI_GETLINEENDPOSITION, long(last)));
            }));
        }
        {
            QTemporaryDir folder;
            TProjectManager manager;
            // The manager lives for this round alone, so the global is set back to null before the
            // block ends.
            ProjectManager = &manager;
            manager.ClearProject();
            manager.ProjectFolder = folder.path();
            manager.ProjectName = "Bench";
            manager.EnsureRequiredFolders();
            const QString path = folder.filePath("Code/big.kvo");
            QDir().mkpath(folder.filePath("Code"));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(oneMb) != oneMb.size()) return 1;
            f.close();
            TProjectNode* node = manager.AddCodeFile(path, manager.FindFolderByName("Code")->ID);
            auto window = std::make_unique<TFormSourceCode>();
            window->resize(1000, 800);
            window->show();
            QApplication::processEvents();
            open.push_back(timed_ms([&] {
                window->OpenNode(node);
                TCodeEdit* e = window->GetActiveTab()->Editor;
                // Styles just the first screen, which is what has to be ready before the user sees
                // the file. The rest of the 1 MB is not part of this figure.
                e->SendScintilla(S::SCI_COLOURISE, 0L,
                                 e->SendScintilla(S::SCI_GETLINEENDPOSITION, long(e->VisibleLines())));
            }));
            // The window is destroyed while the project it shows is still there.
            window.reset();
            ProjectManager = nullptr;
        }
        {
            QWidget host;
            auto* editor = new TCodeEdit(&host);
            TSynKIVOColor lexer;
            editor->SetHighlighter(&lexer);
            editor->LoadBytes(tenK, "\n");
            // The editor takes 800 pixels and the minimap the 88 to its right, which together give
            // the host's width of 888.
            editor->setGeometry(0, 0, 800, 1000);
            auto* map = new TCodeMinimap(&host);
            map->setGeometry(800, 0, 88, 1000);
            host.resize(888, 1000);
            host.show();
            map->SetEditor(editor);
            editor->SendScintilla(S::SCI_COLOURISE, 0L, -1L);
            editor->SetTopLine(5000);
            editor->SetCaret(5010, 1);
            QApplication::processEvents();
            // Has the size of the minimap, so render draws all of it straight into memory without
            // waiting for a paint event.
            QImage target(88, 1000, QImage::Format_RGB32);
            minimap.push_back(timed_ms([&] {
                map->RebuildNow();
                map->render(&target);
            }));
            // The host deletes its children in the order they were added, so the editor would go
            // before the minimap. The link between them is ended first.
            map->Detach();
        }
        {
            TKIVOBeautifierAST beautifier;
            // Split outside the clock, so the figure covers formatting alone. The range passed
            // below starts at 1 and includes the last line.
            const std::vector<std::string> lines = SplitTextLines(tenK.toStdString());
            std::vector<std::string> out;
            format.push_back(timed_ms([&] {
                // Each kind of failure ends the process with its own code: 2 for the formatter, 3
                // for the diff and 4 for the search.
                if (!beautifier.FormatLines(lines, out, 1, int(lines.size()))) std::exit(2);
            }));
        }
    }
    // The git gutter's diff: ten scattered one-line edits, and two unrelated
    // texts where the search gives up at its edit limit.
    std::vector<double> diffSmall, diffCap;
    {
        QStringList base, edited, other;
        // The text ends in a newline, so the split gives 10,001 entries, the last one empty.
        for (const QByteArray& l : tenK.split('\n')) base << QString::fromUtf8(l);
        edited = base;
        // The edits fall at indexes 13, 1010 and so on up to 8986, far enough apart to be separate
        // changes and all within the list.
        for (int i = 0; i < 10; ++i) edited[i * 997 + 13] += " // changed";
        for (int i = 0; i < base.size(); ++i) other << QString("unrelated line %1").arg(i);
        for (int round = 0; round < kRounds; ++round) {
            // Times the diff together with turning it into one mark for each line, while the
            // capped case below times the diff alone.
            diffSmall.push_back(timed_ms([&] {
                const auto marks = uTextDiff::BuildLineMarks(uTextDiff::DiffLines(base, edited), int(edited.size()));
                if (marks.size() != size_t(edited.size())) std::exit(3);
            }));
            diffCap.push_back(timed_ms([&] {
                if (uTextDiff::DiffLines(base, other).empty()) std::exit(3);
            }));
        }
    }
    // The window on a project: the 10,000-line file beside 19 others, and the 1 MB one.
    std::vector<double> enterGit, find, marks, analysis;
    {
        TKivoLanguageModel model;
        // The model is a local object, so it is unregistered below before it goes out of scope.
        SetLanguageModel(&model);
        QTemporaryDir folder;
        TProjectManager manager;
        ProjectManager = &manager;
        manager.ClearProject();
        manager.ProjectFolder = folder.path();
        manager.ProjectName = "Bench";
        manager.EnsureRequiredFolders();
        QDir().mkpath(folder.filePath("Code"));
        const std::int32_t code = manager.FindFolderByName("Code")->ID;
        auto add = [&](const QString& name, const QByteArray& text) {
            QFile f(folder.filePath("Code/" + name));
            if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) std::exit(1);
            f.close();
            return manager.AddCodeFile(f.fileName(), code);
        };
        // A conflict block in the middle of the big file.
        QByteArray withConflict = tenK;
        // Steps from the halfway byte to the start of the next line, so the conflict markers stand
        // at the beginning of their lines and no code line is split.
        const qsizetype middle = withConflict.indexOf("\n", withConflict.size() / 2) + 1;
        withConflict.insert(middle, "<<<<<<< HEAD\nx = 1;\n=======\nx = 2;\n>>>>>>> theirs\n");
        TProjectNode* big = add("big.kvo", withConflict);
        for (int i = 0; i < 19; ++i) add(QString("lib%1.kvo").arg(i), source(500));
        TProjectNode* huge = add("huge.kvo", oneMb);
        // Runs after all the files are added, so the analysis of the big file can draw on the
        // others.
        manager.ParseAllCodeNodes();
        auto window = std::make_unique<TFormSourceCode>();
        window->resize(1000, 800);
        window->show();
        window->OpenNode(huge);
        // Opened last, so it is the active tab that the next lines take. The huge file stays open
        // behind it for the search.
        window->OpenNode(big);
        QApplication::processEvents();
        TCodeEditorTabData* tab = window->GetActiveTab();
        TCodeEdit* e = tab->Editor;
        // The baseline as the loader leaves it: the file at HEAD.
        tab->GitBaseLines.clear();
        // The baseline contains the conflict block too, so the lines added by the Enter rounds are
        // the only difference from it.
        for (const QByteArray& l : withConflict.split('\n')) tab->GitBaseLines << QString::fromUtf8(l);
        tab->GitBaseState = 2;
        e->ShowGitView(true);
        for (int round = 0; round < kRounds; ++round) {
            e->SetCaret(2000 + round, 1);
            // sendEvent returns after the key has been handled, so the figure holds the work done
            // directly on the key and not what a timer puts off.
            enterGit.push_back(timed_ms([&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
                QApplication::sendEvent(e, &press);
            }));
        }
        for (int round = 0; round < kRounds; ++round) {
            // Marked stale in every round, because a refresh clears the need for the next one and
            // later rounds would have nothing to measure.
            tab->ASTDirty = true;
            analysis.push_back(timed_ms([&] { window->RefreshCodeAnalysis(); }));
        }
        // 1,000 diagnostics over the file's lines.
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        const std::string file = big->FullPath.toStdString();
        for (int i = 0; i < 1000; ++i)
            ErrorManager().AddError(big->ID, file, i % 2 ? etWarning : etSyntaxError, 1 + i * 10, 1, 1 + i * 10, 6,
                                    "bench " + std::to_string(i), dsSemantic);
        for (int round = 0; round < kRounds; ++round) marks.push_back(timed_ms([&] { window->UpdateDiagnosticMarks(tab); }));
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        // A letter typed into the search field over the 1 MB file.
        window->OpenNode(huge);
        window->BCBFindClick();
        for (int round = 0; round < kRounds; ++round) {
            // Puts the field back to "tota" outside the clock. setText leaves the cursor at the
            // end, so the typed l completes "total" in every round.
            window->edtSearchText->setText("tota");
            find.push_back(timed_ms([&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, "l");
                QApplication::sendEvent(window->edtSearchText, &press);
            }));
        }
        // Confirms that the search word occurs in the file, so the timed searches had matches to
        // find.
        if (window->CountMatches("total") == 0) std::exit(4);
        // The window goes first, then the two globals are cleared, all before the local project
        // and language model are destroyed.
        window.reset();
        ProjectManager = nullptr;
        SetLanguageModel(nullptr);
    }
    print("editor.diff_10k_small", median(diffSmall));
    print("editor.diff_10k_cap", median(diffCap));
    print("editor.highlight_10k", median(highlight));
    print("editor.keystroke_10k", median(keystroke));
    print("editor.open_1mb", median(open));
    print("editor.minimap_10k", median(minimap));
    print("editor.format_10k", median(format));
    print("editor.enter_git_10k", median(enterGit));
    print("editor.find_1mb", median(find));
    print("editor.marks_1000", median(marks));
    print("editor.analysis_10k", median(analysis));
    return 0;
}
