/*
 * Runs git work away from the window's thread. A TGitLane owns one thread and a queue behind a
 * mutex. TGitRepositoryWorker uses one lane for changes and one per kind of read, and RunOperation
 * puts a streamed git command on the change lane. RunStreaming starts the process, feeds its
 * output through TChunker to a callback and polls a stop flag that another thread may set. Results
 * return by callback, on the worker's thread or, through PostTo, on that of a QObject.
 */
#include "git/uGitThread.h"

#include "git/uGitManager.h"
#include "shell/uProcessTree.h"

#include <QMetaObject>
#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QThread>

TGitLane::TGitLane(bool replace) : replaceWaiting(replace) {
    thread = QThread::create([this] { loop(); });
    thread->start();
}

// The flag is set under the lock, so the loop cannot miss it between testing its condition and
// going to sleep. A running job is not interrupted: wait() lasts until it returns.
TGitLane::~TGitLane() {
    {
        std::lock_guard<std::mutex> g(lock);
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    thread->wait();
    delete thread;
}

// The running job has already left the queue and is not replaced. With one job running and one
// waiting on a replacing lane, Post returns 1 and only the new job waits.
int TGitLane::Post(std::function<void()> job) {
    int replaced = 0;
    {
        std::lock_guard<std::mutex> g(lock);
        if (replaceWaiting) {
            replaced = int(jobs.size());
            jobs.clear();
        }
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
    return replaced;
}

bool TGitLane::Busy() const {
    std::lock_guard<std::mutex> g(lock);
    // loop() takes a job out and sets running under this same lock, so a job between queue and
    // start still counts as busy.
    return running || !jobs.empty();
}

void TGitLane::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> g(lock);
            wake.wait(g, [this] { return stopping || !jobs.empty(); });
            if (stopping) return;
            job = std::move(jobs.front());
            jobs.pop_front();
            running = true;
        }
        // Runs without the lock, so Post and Busy do not block for as long as the job takes.
        job();
        std::lock_guard<std::mutex> g(lock);
        running = false;
    }
}

namespace uGitThread {

void PostTo(QObject* context, std::function<void()> fn) {
    // The context must be alive during this call; Qt drops the queued function if the context is
    // destroyed before its turn.
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

namespace {
// Whole lines (git ends its progress lines with CR) go out; a piece of a line
// waits for its end, so that a secret is never cut in two by a read.
class TChunker {
public:
    explicit TChunker(const std::function<void(const QString&)>& out) : output(out) {}
    void add(const QByteArray& bytes) {
        // The decoder keeps its state between calls, so a UTF-8 character split over two reads
        // comes out whole.
        pending += decoder(bytes);
        qsizetype cut = -1;
        // Searches from the end for the last line end. "10%\r20%\r30" sends out "10%\r20%\r" and
        // keeps "30" for the next read.
        for (qsizetype i = pending.size() - 1; i >= 0; --i)
            if (pending[i] == '\n' || pending[i] == '\r') {
                cut = i;
                break;
            }
        if (cut < 0) return;
        emitText(pending.left(cut + 1));
        pending.remove(0, cut + 1);
    }
    void flush() {
        pending += decoder(QByteArray());
        emitText(pending);
        pending.clear();
    }

private:
    void emitText(const QString& text) {
        if (!text.isEmpty() && output) output(uGitManager::MaskSecrets(text));
    }
    // A reference, not a copy: the callback has to outlive the chunker.
    const std::function<void(const QString&)>& output;
    QStringDecoder decoder{QStringDecoder::Utf8};
    QString pending;
};
}  // namespace

TGitOperationResult RunStreaming(const QString& folder, const QStringList& arguments,
                                 const std::function<void(const QString& chunk)>& output,
                                 const std::atomic<bool>& stop) {
    TGitOperationResult result;
    result.Name = arguments.value(0);
    const QString git = uGitManager::GitExecutable();
    if (git.isEmpty()) {
        uGitManager::Log("Operation \"" + result.Name + "\" could not start: git was not found.",
                         uGitColours::OperationFailure, true);
        return result;
    }
    QProcess process;
    uGitManager::PrepareGitProcess(process, folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With the null device as input, a git that reads standard input gets end of file instead of
    // waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(git, arguments);
    if (!process.waitForStarted(-1)) {
        uGitManager::Log("Operation \"" + result.Name + "\" could not start: " + process.errorString(),
                         uGitColours::OperationFailure, true);
        return result;
    }
    result.Started = true;
    // Read while the process runs, because processId() gives 0 once it has ended.
    const pid_t group = static_cast<pid_t>(process.processId());
    TChunker chunks(output);
    while (process.state() != QProcess::NotRunning) {
        if (stop.load()) {
            result.Stopped = true;
            uProcessTree::EndProcessTreeAndWait(process, group, 1000);
            break;
        }
        // The 50 ms limit bounds how long a silent git keeps the loop from looking at stop again.
        if (process.waitForReadyRead(50)) chunks.add(process.readAll());
    }
    process.waitForFinished(-1);
    // Output that arrived between the last read and the end is still in the buffer; flush() then
    // sends a last line without a line end.
    chunks.add(process.readAll());
    chunks.flush();
    if (result.Stopped) {
        uGitManager::Log("Operation \"" + result.Name + "\" was stopped.", uGitColours::OperationFailure, true);
        return result;
    }
    // A crash has no usable exit code and is reported as -1.
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (result.ExitCode == 0)
        uGitManager::Log("Operation \"" + result.Name + "\" completed successfully.", uGitColours::OperationSuccess,
                         true);
    else
        uGitManager::Log("Operation \"" + result.Name + "\" finished with errors (code: " +
                             QString::number(result.ExitCode) + ").",
                         uGitColours::OperationFailure, true);
    return result;
}

}  // namespace uGitThread

TGitRepositoryWorker::TGitRepositoryWorker(QString folder) : Folder(std::move(folder)) {}

TGitRepositoryWorker::~TGitRepositoryWorker() { stopRequested = true; }

void TGitRepositoryWorker::Change(std::function<void()> job) { worker.Post(std::move(job)); }

int TGitRepositoryWorker::Read(const QString& kind, std::function<void()> job) {
    TGitLane* lane;
    {
        std::lock_guard<std::mutex> g(readersLock);
        auto& slot = readers[kind];
        if (!slot) slot = std::make_unique<TGitLane>(true);
        // The pointer stays valid after the lock is released, since lanes are not removed from the
        // map while the worker lives.
        lane = slot.get();
    }
    return lane->Post(std::move(job));
}

void TGitRepositoryWorker::RunOperation(const QStringList& arguments, bool recordHead, QObject* context,
                                        std::function<void(const TGitOperationResult&)> onEnd) {
    RunOperation([arguments](const TGitManager&) { return arguments; }, recordHead,
                 [context, onEnd](const TGitOperationResult& result) {
                     if (context && onEnd) uGitThread::PostTo(context, [onEnd, result] { onEnd(result); });
                 });
}

void TGitRepositoryWorker::RunOperation(std::function<QStringList(const TGitManager&)> prepare, bool recordHead,
                                        std::function<void(const TGitOperationResult&)> ended) {
    // Counted when posted, so OperationRunning() is already true while the operation waits behind
    // other changes.
    ++streaming;
    worker.Post([this, prepare = std::move(prepare), recordHead, ended = std::move(ended)] {
        // A stop meant for an earlier operation must not end this one.
        stopRequested = false;
        const TGitManager git(Folder);
        const QString head = recordHead ? git.GetHeadCommit() : QString();
        const QStringList arguments = prepare(git);
        TGitOperationResult result;
        // With no arguments the result keeps Started false, and ended is called all the same.
        if (!arguments.isEmpty())
            result = uGitThread::RunStreaming(
                Folder, arguments, [](const QString& chunk) { uGitManager::Log(chunk, uGitColours::White, false); },
                stopRequested);
        result.PreOperationHead = head;
        --streaming;
        if (ended) ended(result);
    });
}

bool TGitRepositoryWorker::Idle() {
    if (worker.Busy()) return false;
    std::lock_guard<std::mutex> g(readersLock);
    for (const auto& [kind, lane] : readers)
        if (lane->Busy()) return false;
    return true;
}

void TGitRepositoryWorker::StopOperation() {
    if (streaming.load() > 0) stopRequested = true;
}
