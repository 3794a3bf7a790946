// The code editor's intelligence on a generated 5,000-line file that imports
// 20 files, on the real editor offscreen: go to definition of a name declared
// in the last imported file (the request to the caret on the target, whose
// tab is open), and the hover over a dotted member of a typed variable
// (ShowHover to the visible hint). Median of 20 runs, as "NAME VALUE ms".
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "editor/widgets/uCodeIntelligence.h"
#include "language/uLanguageModel.h"
#include "shell/uProjectManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {
constexpr int kRuns = 20;
constexpr int kImports = 20;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timedMs(const std::function<void()>& job) {
    QElapsedTimer clock;
    clock.start();
    job();
    return double(clock.nsecsElapsed()) / 1e6;
}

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
            definition.push_back(timedMs([&] { jumped = window->EditorMouseDown(editor, point, Qt::LeftButton, Qt::ControlModifier); }));
            TCodeEditorTabData* target = window->GetActiveTab();
            if (!jumped || !target || target->ProjectNode == main || target->Editor->CaretLine() < 1) {
                std::fprintf(stderr, "go to definition did not reach the library\n");
                return 1;
            }
            window->ShowTab(main);
            intel->HideHints();
            bool shown = false;
            hover.push_back(timedMs([&] {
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
    return 0;
}
