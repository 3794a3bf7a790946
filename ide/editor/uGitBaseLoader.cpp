/*
 * Runs git on one detached thread per request and hands the outcome to a receiver that requester
 * and thread share. Start copies its arguments into the thread, Load asks the current runner, and
 * Deliver posts the handler. One mutex guards the runner slot, another guards the pointer and
 * handler of each receiver.
 */
#include "editor/uGitBaseLoader.h"

#include "shell/uProjectCreation.h"

#include <thread>

namespace uGitBaseLoader {
namespace {
std::mutex runnerMutex;
TGitRunner& runnerSlot() {
    static TGitRunner runner;
    return runner;
}
int defaultRunner(const QString& folder, const QStringList& arguments, QByteArray& output, QByteArray& errors) {
    return uProjectCreation::RunGit(folder, arguments, &output, &errors);
}
}  // namespace

void SetGitRunner(TGitRunner runner) {
    std::lock_guard lock(runnerMutex);
    runnerSlot() = std::move(runner);
}
TGitRunner GitRunner() {
    // The runner leaves as a copy, so git runs outside the lock and a later SetGitRunner does not
    // touch a call under way.
    std::lock_guard lock(runnerMutex);
    return runnerSlot() ? runnerSlot() : TGitRunner(defaultRunner);
}
}  // namespace uGitBaseLoader

TGitBaseReceiver::TGitBaseReceiver(QObject* receiver, THandler handler) : receiver(receiver), handler(std::move(handler)) {}

void TGitBaseReceiver::Release() {
    std::lock_guard lock(mutex);
    receiver = nullptr;
    handler = nullptr;
}

void TGitBaseReceiver::Deliver(const QString& fullPath, std::int32_t generation, bool ok, const QByteArray& text) {
    // Held while posting, so Release cannot finish between the test and the post;
    // Qt drops what is posted to an object that is deleted later.
    std::lock_guard lock(mutex);
    if (!receiver || !handler) return;
    QMetaObject::invokeMethod(
        receiver, [handler = handler, fullPath, generation, ok, text] { handler(fullPath, generation, ok, text); },
        Qt::QueuedConnection);
}

void TGitBaseLoader::Load(const QString& repoRoot, const QString& relativePath, bool& ok, QByteArray& text) {
    QByteArray errors;
    text.clear();
    // An exception that left the detached thread's function would end the program, so a throwing
    // runner counts as a failed run.
    try {
        ok = uGitBaseLoader::GitRunner()(repoRoot, {"show", "HEAD:./" + relativePath}, text, errors) == 0;
    } catch (...) {
        ok = false;
    }
    // A failed run may have written part of its output; not ok comes with empty text.
    if (!ok) text.clear();
}

void TGitBaseLoader::Start(const QString& repoRoot, const QString& relativePath, const QString& fullPath,
                           std::int32_t generation, std::shared_ptr<TGitBaseReceiver> receiver) {
    std::thread([repoRoot, relativePath, fullPath, generation, receiver = std::move(receiver)] {
        bool ok = false;
        QByteArray text;
        Load(repoRoot, relativePath, ok, text);
        receiver->Deliver(fullPath, generation, ok, text);
    }).detach();
}
