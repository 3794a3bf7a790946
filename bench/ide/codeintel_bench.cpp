// The code editor's intelligence on a generated 5,000-line file that imports
// 20 files, on the real editor offscreen. Median of 20 runs, as "NAME VALUE ms":
//   definition.5k20            go to definition of a name declared in the last
//                              imported file (the request to the caret on the
//                              target, whose tab is open)
//   hover.5k20                 the hover over a dotted member of a typed
//                              variable (ShowHover to the visible hint)
//   completion.5k20            a keystroke, then Ctrl+Space to the filled popup
//                              (the re-analysis of the edited tab included)
//   completion-keystroke.5k20  one more letter typed to the re-filtered popup
#include "editor/EditorSubsystem.h"
#include "editor/widgets/KIVOCompletionUI.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "editor/widgets/uCodeIntelligence.h"
#include "language/LanguageSubsystem.h"
#include "language/uLanguageModel.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {
constexpr int kRuns = 20;
constexpr int kImports = 20;

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// A library file: a class with a few methods and fields, and functions.
QByteArray library(int i) {
    QByteArray out;
    const QByteArray n = QByteArray::number(i);
    out += "class Lib" + n + "\n  def init()\n    this.count = 0;\n    this.name = \"lib" + n + "\";\n  end\n";
    for (int m = 0; m < 10; ++m) out += "  def method" + QByteArray::number(m) + "(a, b)\n    return a + b;\n  end\n";
    out += "end\n";
    for (int f = 0; f < 20; ++f) out += "func fn" + n + "_" + QByteArray::number(f) + "(x)\n  return x * 2;\nend\n";
    return out;
}

// The main file: 20 imports, then everyday code up to 5,000 lines.
QByteArray mainFile() {
    QByteArray out;
    for (int i = 0; i < kImports; ++i) out += "import \"lib" + QByteArray::number(i) + ".kvo\";\n";
    int lines = kImports;
    for (int f = 0; lines < 4990; ++f) {
        const QByteArray n = QByteArray::number(f);
        out += "func work" + n + "(points, bonus)\n"
               "  var total = points * 2 + bonus;\n"
               "  if (total > 100) then\n"
               "    println(\"Big round: \", total);\n"
               "  end\n"
               "  return total;\n"
               "end\n";
        lines += 7;
    }
    out += "var w = Lib" + QByteArray::number(kImports - 1) + "();\n";
    out += "w.method7(1, 2);\n";
    out += "fn" + QByteArray::number(kImports - 1) + "_19(3);\n";
    return out;
}

// A library file: classes with fields and methods, and functions.
QByteArray completionLibrary(int n) {
    QByteArray out = "// Library " + QByteArray::number(n) + "\n";
    int lines = 1;
    for (int k = 0; lines < 200; ++k) {
        const QByteArray id = QByteArray::number(n) + "_" + QByteArray::number(k);
        out += "class Thing" + id + "\n  def init(x, y)\n    this.x = x;\n    this.y = y;\n  end\n"
               "  def move(dx, dy)\n    this.x += dx;\n    this.y += dy;\n    return this;\n  end\nend\n"
               "func helper" + id + "(a, b)\n  var total = a + b;\n  if (total > 10) then\n    total = 10;\n  end\n"
               "  return total;\nend\n\n";
        lines += 20;
    }
    return out;
}

// The main file: the imports, then functions and classes of everyday code.
QByteArray completionMain(int imports) {
    QByteArray out = "use Display\nuse Sprite\n";
    for (int i = 0; i < imports; ++i) out += "import \"lib" + QByteArray::number(i) + ".kvo\";\n";
    int lines = 2 + imports;
    for (int k = 0; lines < 4990; ++k) {
        const QByteArray id = QByteArray::number(k);
        out += "class Actor" + id + "\n  def init()\n    this.sprite = Sprite.load(\"a.spr\");\n    this.speed = " + id +
               ";\n  end\n  def step(dt)\n    var s = this.sprite;\n    s.x += this.speed * dt;\n"
               "    Display.update();\n  end\nend\n"
               "func update" + id + "(t)\n  var local = t * 2;\n  var other = Thing0_0(1, 2);\n"
               "  if (local > 3) then\n    println(local);\n  end\n  return other.move(1, 1);\nend\n\n";
        lines += 21;
    }
    out += "func play()\n  var ready = 1;\n\nend\n";
    return out;
}

// Completion in the same editor, with the language model registered as
// KivoIDE registers it.
int completionFigures() {
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    TProjectManager manager;
    ProjectManager = &manager;
    manager.ClearProject();
    manager.ProjectFolder = folder.path();
    manager.ProjectName = "Bench";
    manager.EnsureRequiredFolders();
    RegisterLanguageSubsystem();
    RegisterEditorSubsystem();
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Start) s.Start();
    const std::int32_t code = manager.FindFolderByName("Code")->ID;
    auto add = [&](const QString& name, const QByteArray& text) {
        const QString path = folder.path() + "/Code/" + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) std::exit(1);
        f.close();
        return manager.AddCodeFile(path, code);
    };
    for (int i = 0; i < 20; ++i) add("lib" + QString::number(i) + ".kvo", completionLibrary(i));
    const QByteArray text = completionMain(20);
    TProjectNode* main = add("main.kvo", text);
    manager.ParseAllCodeNodes();

    auto* window = new TFormSourceCode;
    FormSourceCode = window;
    window->resize(1000, 700);
    window->show();
    window->OpenNode(main);
    TCodeEditorTabData* tab = window->FindTabByFileName(main->FullPath);
    if (!tab || !tab->CompletionView) return 1;
    TCodeEdit* editor = tab->Editor;
    const int line = editor->LineCount() - 2;   // the empty line in play()
    editor->setFocus();

    std::vector<double> open, keystroke;
    for (int run = 0; run < kRuns; ++run) {
        editor->SetCaret(line, 1);
        QTest::keyClicks(editor, "  re");   // an edit: the tab is stale when Ctrl+Space comes
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
        open.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!tab->CompletionView->IsOpen() || tab->CompletionView->List().Rows().empty()) return 1;
        clock.restart();
        QTest::keyClick(editor, 'a');
        keystroke.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (tab->CompletionView->List().Rows().front().Label != "ready") return 1;
        QTest::keyClick(editor, Qt::Key_Escape);
        // The line back as it was.
        editor->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, static_cast<unsigned long>(line - 1));
        editor->SendScintilla(QsciScintillaBase::SCI_LINEDELETE);
        editor->SendScintilla(QsciScintillaBase::SCI_NEWLINE);
        window->RefreshCodeAnalysis();
    }
    std::printf("completion.5k20 %.3f ms\n", median(open));
    std::printf("completion-keystroke.5k20 %.3f ms\n", median(keystroke));
    delete window;
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Stop) s.Stop();
    ProjectManager = nullptr;
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    TKivoLanguageModel model;
    SetLanguageModel(&model);
    {
        TProjectManager manager;
        ProjectManager = &manager;
        manager.ProjectFolder = dir.path();
        manager.ProjectName = "Bench";
        manager.EnsureRequiredFolders();
        const std::int32_t code = manager.FindFolderByName("Code")->ID;
        for (int i = 0; i < kImports; ++i) {
            const QString path = dir.path() + QString("/lib%1.kvo").arg(i);
            write(path, library(i));
            manager.AddCodeFile(path, code);
        }
        write(dir.path() + "/main.kvo", mainFile());
        TProjectNode* main = manager.AddCodeFile(dir.path() + "/main.kvo", code);
        manager.ParseAllCodeNodes();

        auto* window = new TFormSourceCode;
        FormSourceCode = window;
        window->DiskTimer.stop();
        auto owned = std::make_unique<TCodeIntelligence>();
        TCodeIntelligence* intel = owned.get();
        window->SetCodeIntelligence(std::move(owned));
        window->resize(1000, 700);
        window->show();
        window->OpenNode(manager.FindNodeByFileName(QString("lib%1.kvo").arg(kImports - 1)));
        window->OpenNode(main);
        window->RefreshCodeAnalysis();
        TCodeEdit* editor = window->GetActiveTab()->Editor;
        // The call of the library's function on the last line, the typed member on the one before.
        int last = editor->LineCount();
        while (last > 1 && editor->LineBytes(last).isEmpty()) --last;

        std::vector<double> definition, hover;
        for (int run = 0; run < kRuns; ++run) {
            window->ShowTab(main);
            // The end of the file in view, where the user clicks.
            editor->SetCaret(last - 3, 1);
            editor->SetTopLine(std::max(1, last - 20));
            const long position = editor->PositionOf(last, 5);
            const QPoint point(int(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position)) + 1,
                               int(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position)) + 2);
            bool jumped = false;
            definition.push_back(timed_ms([&] { jumped = window->EditorMouseDown(editor, point, Qt::LeftButton, Qt::ControlModifier); }));
            TCodeEditorTabData* target = window->GetActiveTab();
            if (!jumped || !target || target->ProjectNode == main || target->Editor->CaretLine() < 1) {
                std::fprintf(stderr, "go to definition did not reach the library\n");
                return 1;
            }
            window->ShowTab(main);
            intel->HideHints();
            bool shown = false;
            hover.push_back(timed_ms([&] {
                intel->ShowHover(editor, last - 1, 5, main);
                shown = intel->Hover().IsVisible();
            }));
            if (!shown) {
                std::fprintf(stderr, "no hover hint over w.method7\n");
                return 1;
            }
        }
        std::printf("definition.5k20 %.3f ms\n", median(definition));
        std::printf("hover.5k20 %.3f ms\n", median(hover));
        delete window;
        ProjectManager = nullptr;
    }
    SetLanguageModel(nullptr);
    return completionFigures();
}
