// The editor's code intelligence on a generated project: a 5,000-line file
// that imports 20 files of 200 lines each, open in the real code editor
// (offscreen) with the language model in place. Each figure is the median of
// 20 runs, printed as "NAME VALUE ms".
//   completion.5k20            a keystroke, then Ctrl+Space to the filled popup
//                              (the re-analysis of the edited tab included)
//   completion-keystroke.5k20  one more letter typed to the re-filtered popup
#include "editor/EditorSubsystem.h"
#include "editor/widgets/KIVOCompletionUI.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "language/LanguageSubsystem.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kRuns = 20;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A library file: classes with fields and methods, and functions.
QByteArray libraryFile(int n) {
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
QByteArray mainFile(int imports) {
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

void print(const char* name, double ms) { std::printf("%s %.3f ms\n", name, ms); }
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    for (int i = 0; i < 20; ++i) add("lib" + QString::number(i) + ".kvo", libraryFile(i));
    const QByteArray text = mainFile(20);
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
    print("completion.5k20", median(open));
    print("completion-keystroke.5k20", median(keystroke));
    delete window;
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Stop) s.Stop();
    ProjectManager = nullptr;
    return 0;
}
