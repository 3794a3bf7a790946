// The committed text of one file, asked of git on a worker thread. The result
// reaches its receiver on the receiver's thread by a queued call; once the
// receiver is released (its owner going away) a late result is dropped, and
// releasing never waits for git.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace uGitBaseLoader {
// Runs git in a folder: the exit status (-1 when it cannot run), both outputs.
// Called on worker threads, so it must keep no shared state.
using TGitRunner = std::function<int(const QString& folder, const QStringList& arguments, QByteArray& output,
                                     QByteArray& errors)>;
// The runner the loaders use; an empty one puts back the shell's default.
void SetGitRunner(TGitRunner runner);
TGitRunner GitRunner();
}  // namespace uGitBaseLoader

// Where a loader's results go: the receiver, until Release.
class TGitBaseReceiver {
public:
    using THandler = std::function<void(const QString& fullPath, std::int32_t generation, bool ok, const QByteArray& text)>;
    // handler runs on receiver's thread while the receiver lives.
    TGitBaseReceiver(QObject* receiver, THandler handler);
    void Release();
    // From the worker: queues the handler's call unless released.
    void Deliver(const QString& fullPath, std::int32_t generation, bool ok, const QByteArray& text);

private:
    std::mutex mutex;
    QObject* receiver;
    THandler handler;
};

class TGitBaseLoader {
public:
    // git show HEAD:./relativePath in repoRoot; the worker frees itself.
    static void Start(const QString& repoRoot, const QString& relativePath, const QString& fullPath,
                      std::int32_t generation, std::shared_ptr<TGitBaseReceiver> receiver);
    // The worker's body, also run directly by tests.
    static void Load(const QString& repoRoot, const QString& relativePath, bool& ok, QByteArray& text);
};
