// Times the Version Control window's two loads on made-up repositories: a
// refresh of 5,000 tracked files with 200 changed (to both lists filled), and
// the first page of a 10,000-commit history (to its 200 rows), with the
// longest pause of the event loop while they run. Median of several rounds.
#include "git/uSourceControl.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {
constexpr int kRounds = 7;

// Runs one git command to its end with input as its stdin. A nonzero exit or 120 seconds without
// an end stops the whole benchmark, so callers check nothing.
void git(const QString& folder, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start("git", args);
    p.waitForStarted();
    p.write(input);
    // fast-import reads its stream up to end of file, so without this close it would wait for more
    // input until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "git_bench: git %s failed\n", qPrintable(args.join(' ')));
        std::exit(1);
    }
}

// 5,000 files of one commit, made by fast-import; then 200 changed on disk.
void makeWideRepository(const QString& folder) {
    git(folder, {"init", "-q", "-b", "main"});
    // The number after data is an exact byte count: 4 for "wide", and 8 below for "content" with
    // its newline. Change a text and its count together.
    QByteArray stream = "commit refs/heads/main\ncommitter B <b@e> 1000000 +0000\ndata 4\nwide\n";
    for (int i = 0; i < 5000; ++i)
        stream += "M 100644 inline Code/dir" + QByteArray::number(i / 100) + "/file" + QByteArray::number(i) +
                  ".kvo\ndata 8\ncontent\n";
    git(folder, {"fast-import", "--quiet"}, stream + "\n");
    // fast-import writes objects and the branch but neither index nor working tree; without this
    // checkout the files would show as deleted.
    git(folder, {"checkout", "-q", "-f", "main"});
    // Steps of 25 give 5000 / 25 = 200 files, four in each directory. The new text is 8 bytes like
    // the old, so file size alone does not reveal the change.
    for (int i = 0; i < 5000; i += 25) {
        QFile f(folder + "/Code/dir" + QString::number(i / 100) + "/file" + QString::number(i) + ".kvo");
        f.open(QIODevice::WriteOnly);
        f.write("changed\n");
    }
}

void makeLongRepository(const QString& folder) {
    git(folder, {"init", "-q", "-b", "main"});
    QByteArray stream;
    for (int i = 1; i <= 10000; ++i) {
        // The padding keeps each message at the 6 bytes declared: commit 1 is "c00001", and commit
        // 10000 wraps to "c00000".
        stream += "commit refs/heads/main\nmark :" + QByteArray::number(i) + "\ncommitter B <b@e> " +
                  QByteArray::number(1000000 + i) + " +0000\ndata 6\nc" + QByteArray::number(i % 10000).rightJustified(5, '0') +
                  "\n";
        if (i > 1) stream += "from :" + QByteArray::number(i - 1) + "\n";
        stream += "\n";
    }
    git(folder, {"fast-import", "--quiet"}, stream);
}

// Runs the event loop until done holds; the longest gap between two passes
// of a 1 ms timer goes into stall.
double timedUntil(const std::function<void()>& start, const std::function<bool()>& done, double& stall) {
    // start() runs after both clocks begin, so its own blocking time counts in the result and in
    // stall. stall is only ever raised, so one variable passed to several calls collects their
    // maximum.
    QElapsedTimer clock, gap;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        stall = std::max(stall, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    });
    ticker.start(1);
    clock.start();
    gap.start();
    start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Catches a long pause in the last pass, after which done may hold before the timer ticks
        // again.
        stall = std::max(stall, double(gap.nsecsElapsed()) / 1e6);
        if (clock.elapsed() > 60000) {
            std::fprintf(stderr, "git_bench: timed out\n");
            std::exit(1);
        }
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

void openProject(TProjectManager& m, TSourceControl& control, const QString& folder) {
    m.ProjectFolder = folder;
    control.ReloadForProject();
    double ignored = 0;
    // The first load is waited out here, with its pause thrown away, so that it stays out of the
    // measured rounds.
    timedUntil([] {}, [&] { return control.View() == TSourceControl::vMain && !control.Busy(); }, ignored);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home, wide, longRepo;
    // Child processes inherit the environment, so this must precede the first git call; it keeps
    // the user's own git settings from affecting the repositories and timings.
    qputenv("HOME", home.path().toUtf8());
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    makeWideRepository(wide.path());
    makeLongRepository(longRepo.path());

    TProjectManager manager;
    ProjectManager = &manager;
    double stall = 0;
    std::vector<double> status, history;
    {
        TSourceControl control;
        openProject(manager, control, wide.path());
        const size_t tracked = control.Unstaged.Rows().size() + control.Staged.Rows().size();
        if (tracked != 5000) {
            std::fprintf(stderr, "git_bench: %zu files listed, not 5000\n", tracked);
            return 1;
        }
        for (int r = 0; r < kRounds; ++r)
            status.push_back(timedUntil([&] { control.Refresh(); }, [&] { return !control.Busy(); }, stall));
    }
    {
        TSourceControl control;
        openProject(manager, control, longRepo.path());
        for (int r = 0; r < kRounds; ++r) {
            // The count is tested as soon as ShowHistory returns, before any event is processed,
            // so later rounds rely on the former rows being gone by then.
            history.push_back(timedUntil([&] { control.ShowHistory(true); },
                                         [&] { return control.History.Count() >= 200; }, stall));
            double ignored = 0;
            // Lets work still running after the first 200 rows finish untimed, so it does not run
            // into the next round.
            timedUntil([] {}, [&] { return !control.Busy(); }, ignored);
        }
    }
    ProjectManager = nullptr;
    std::printf("git.status5000 %.1f ms\n", median(status));
    std::printf("git.history10000.page1 %.1f ms\n", median(history));
    std::printf("git.ui_stall %.1f ms\n", stall);
    return 0;
}
