// Debugging from the IDE's side, against a real KivoVM through the debug
// provider the session gives the shell (median of 100 each):
//
// debug.step: from Step Over to the VM stopped at the next line and the stop
// line handed to the code editor (ShowDebugLine).
// watch.first_page.10k: from expanding a watched 10,000-element list to the
// rows of its first page filled.
#include "debugger/uDebugManager.h"
#include "debugger/uWatchDataModel.h"
#include "debugger/uWatchExpression.h"
#include "debugger/uWatchTreeManager.h"
#include "shell/IdeServices.h"
#include "shell/uCodeEditorService.h"
#include "shell/uDebuggerProtocol.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Lines 5 and 6 run in turn: every Step Over moves one line on.
const char* const Program = "var big = [];\n"                          // 1
                            "for (var k = 0; k < 10000; k++)\n"        // 2
                            "  big.append(k);\n"                       // 3
                            "end\n"                                    // 4
                            "var n = 0; while (n < 100000000)\n"        // 5
                            "  n = n + 1;\n"                           // 6
                            "end\n";                                   // 7

// Takes the code editor's place and records each stop line. The rising counter tells the waiting
// loops that a new stop has arrived, even when the line number alone would not.
class TTimedEditor : public ICodeEditorService {
public:
    void ShowDebugLine(TProjectNode*, std::int32_t line) override {
        lastLine = line;
        ++shown;
    }
    void ClearDebugLines() override {}
    int shown = 0;
    std::int32_t lastLine = 0;
};

// Runs the event loop until the condition holds, since replies from the VM are handled there. The
// condition is tested before the clock, so one that already holds returns true at once; false
// means the time ran out.
bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Sorts its own copy, so the caller's order stays. With 100 samples it returns element 50, the
// upper of the two middle values. The vector must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    QFile source(folder.filePath("main.kvo"));
    if (!source.open(QIODevice::WriteOnly)) return 1;
    source.write(Program);
    source.close();
    QProcess compiler;
    compiler.setWorkingDirectory(folder.path());
    // Both names are relative to the working directory set above, so the source is compiled as
    // plain "main.kvo", the name the breakpoint uses later.
    compiler.start(KIVO_COMPILER_BINARY, {"-i", "main.kvo", "-o", "main.kxr"});
    if (!compiler.waitForFinished(60000) || compiler.exitCode() != 0) {
        std::fprintf(stderr, "the compile failed\n");
        return 1;
    }
    // The project whose node the stop line is shown in.
    TProjectManager project;
    ProjectManager = &project;
    project.ClearProject();
    project.ProjectFolder = folder.path();
    project.ProjectName = "Bench";
    auto sources = std::make_unique<TProjectNode>();
    sources->Name = "Code";
    TProjectNode* code = project.AddRootNode(std::move(sources));
    auto main = std::make_unique<TProjectNode>();
    main->NodeType = pntCode;
    main->FilePathRelative = "main.kvo";
    main->FileName = "main.kvo";
    main->FullPath = folder.filePath("main.kvo");
    // Set before the move below, which leaves this pointer empty.
    main->Parent = code;
    code->Children.push_back(std::move(main));
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    // Kept here as well as in the service registry, because the loops below read its counters.
    auto editor = std::make_shared<TTimedEditor>();
    ProvideService<ICodeEditorService>(editor);

    TDebugManager session;
    TWatchModel model;
    TWatchTreeManager tree(model, &session);
    // Ten elements to a page, so expanding the list fetches a small part of its 10,000 elements.
    tree.PageSizeSource = [] { return 10; };
    // An error is looked for before the kind is considered, so a failed evaluation reaches the
    // error handler whatever event carries it. Events of other kinds are ignored.
    session.SetEventHandler([&](std::int32_t kind, const QByteArray& body) {
        if (body.contains("\"error\"")) {
            tree.HandleEvaluationError(body);
        } else if (kind == EVENT_VARIABLE) {
            tree.HandleEvaluationResult(body);
        } else if (kind == EVENT_PAGE) {
            tree.HandlePage(body);
        }
    });
    IDebugSessionService& provider = session;
    provider.AddBreakpoint("main.kvo", 6);
    if (!provider.StartDebugSession(KIVO_VM_BINARY, folder.filePath("main.kxr")) ||
        !WaitUntil([&] { return editor->shown > 0; })) {
        std::fprintf(stderr, "the program never stopped at its breakpoint\n");
        return 1;
    }
    // Removed once it has been hit, so that the stops that follow come from stepping and not from
    // the breakpoint.
    provider.RemoveBreakpoint("main.kvo", 6);

    std::vector<double> steps;
    for (int i = 0; i < 100; ++i) {
        const int before = editor->shown;
        const std::int32_t from = editor->lastLine;
        QElapsedTimer t;
        t.start();
        if (!provider.DebugStepOver() ||
            !WaitUntil([&] { return editor->shown > before && editor->lastLine != from; })) {
            std::fprintf(stderr, "Step Over did not stop at the next line\n");
            return 1;
        }
        steps.push_back(t.nsecsElapsed() / 1e6);
    }

    // A watch is settled when no request is on its way and none is waiting to be sent. Checking
    // one of the two could end the wait between them.
    auto answered = [&] {
        return WaitUntil([&] { return tree.OutstandingRequests() == 0 && tree.Pending().Count() == 0; });
    };
    if (!tree.AddWatch("big", uWatchExpression::Parse("big")) || !answered()) {
        std::fprintf(stderr, "the watch on big got no value\n");
        return 1;
    }
    // A plain QModelIndex is not adjusted when rows move. It can be reused in every round because
    // big is the sole watch and stays at row 0.
    const QModelIndex big = tree.index(0, 0);
    std::vector<double> pages;
    for (int i = 0; i < 100; ++i) {
        // Done before the clock starts, so each round times an expansion from the closed state.
        tree.Collapse(big);
        QElapsedTimer t;
        t.start();
        // The expected 11 rows are the 10 elements of the page and one further row.
        if (!tree.Expand(big) || !answered() || tree.rowCount(big) != 11) {
            std::fprintf(stderr, "expanding big did not fill its first page\n");
            return 1;
        }
        pages.push_back(t.nsecsElapsed() / 1e6);
    }
    provider.StopDebugSession();
    // Keeps events running for up to 5 seconds so the session can end while the editor service and
    // the project still exist. The result is not checked, as the figures are already taken.
    WaitUntil([&] { return !provider.DebugActive(); }, 5000);
    ProvideService<ICodeEditorService>(nullptr);
    uOutputWin::SetLogSink(nullptr);
    ProjectManager = nullptr;
    // Printed at the very end, so a run that fails on the way gives no figures.
    std::printf("debug.step %.2f ms\n", Median(steps));
    std::printf("watch.first_page.10k %.2f ms\n", Median(pages));
    return 0;
}
