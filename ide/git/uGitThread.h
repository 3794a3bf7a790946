// Git work off the UI thread. Per repository, the operations that change it
// run one at a time in the order given, on one worker; reads run beside them,
// one lane per kind, where a newer request replaces one still waiting. The
// long operations (fetch, pull, push, merge, remote branch deletion) stream
// git's output to the log as it comes and can be stopped.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QObject;
class QThread;
class TGitManager;

// Jobs run one after another on a thread of their own.
class TGitLane {
public:
    // replaceWaiting: at most one job waits; a newer one takes its place.
    explicit TGitLane(bool replaceWaiting = false);
    // Drops what waits and waits for the running job.
    ~TGitLane();
    TGitLane(const TGitLane&) = delete;
    TGitLane& operator=(const TGitLane&) = delete;

    // The number of waiting jobs the new one replaced (0 or 1).
    int Post(std::function<void()> job);
    // A job is running or waiting.
    bool Busy() const;

private:
    void loop();
    const bool replaceWaiting;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool running = false;
    bool stopping = false;
    QThread* thread = nullptr;
};

// How a streamed operation ended.
struct TGitOperationResult {
    QString Name;              // git's command word ("pull")
    int ExitCode = -1;
    bool Started = false;
    bool Stopped = false;
    QString PreOperationHead;  // recorded when the operation started, when asked
    bool Succeeded() const { return Started && !Stopped && ExitCode == 0; }
};

namespace uGitThread {
// Runs git with the arguments in folder, its merged output handed to output
// in pieces as it comes (UTF-8 decoded across reads, secrets masked, whole
// lines where git ends them), and returns how it ended. Checks stop between
// reads and then ends git's process group. Logs the final line.
TGitOperationResult RunStreaming(const QString& folder, const QStringList& arguments,
                                 const std::function<void(const QString& chunk)>& output,
                                 const std::atomic<bool>& stop);
// Hands fn to the thread of context, later; dropped when context is gone.
void PostTo(QObject* context, std::function<void()> fn);
}  // namespace uGitThread

// The worker and readers of one repository.
class TGitRepositoryWorker {
public:
    explicit TGitRepositoryWorker(QString folder);
    ~TGitRepositoryWorker();

    const QString Folder;

    // An operation that changes the repository, in order.
    void Change(std::function<void()> job);
    // A read of a kind ("status", "history", ...), beside the changes; the
    // number of waiting reads of the kind it replaced.
    int Read(const QString& kind, std::function<void()> job);

    // A streamed operation on the worker; onEnd runs on context's thread
    // (context outlives this worker).
    // recordHead: the HEAD before it starts goes into the result.
    void RunOperation(const QStringList& arguments, bool recordHead, QObject* context,
                      std::function<void(const TGitOperationResult&)> onEnd);
    // The same with the arguments made on the worker at the operation's turn
    // (an empty list runs nothing); ended runs on the worker.
    void RunOperation(std::function<QStringList(const TGitManager&)> prepare, bool recordHead,
                      std::function<void(const TGitOperationResult&)> ended);
    // Ends the running streamed operation (a no-op when none runs).
    void StopOperation();
    bool OperationRunning() const { return streaming.load() > 0; }
    bool ChangesBusy() const { return worker.Busy(); }
    // Nothing runs or waits on any lane.
    bool Idle();

private:
    // The lanes go first (last declared), while the flags their jobs use live.
    std::atomic<bool> stopRequested{false};
    std::atomic<int> streaming{0};
    std::mutex readersLock;
    std::map<QString, std::unique_ptr<TGitLane>> readers;
    TGitLane worker;
};
