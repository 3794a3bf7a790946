#include "scenes/buildstep/uSceneMainThread.h"

#include "assets/uResourceBuilder.h"
#include "shell/IdeServices.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSemaphore>
#include <QThread>
#include <exception>
#include <memory>
#include <mutex>

namespace uSceneCodeGen {
namespace {
// One call handed to the main thread. The lock keeps the worker from giving
// up while the work runs, and the main thread from running work the worker
// has given up on (its captures would be gone).
struct TMainCall {
    std::mutex Lock;
    bool Abandoned = false, Finished = false;
    std::exception_ptr Failure;
    QSemaphore Done;
};
}  // namespace

void OnMainThread(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    auto call = std::make_shared<TMainCall>();
    QMetaObject::invokeMethod(
        app,
        [call, &work] {
            std::lock_guard guard(call->Lock);
            if (call->Abandoned) return;
            try {
                work();
            } catch (...) {
                call->Failure = std::current_exception();
            }
            call->Finished = true;
            call->Done.release();
        },
        Qt::QueuedConnection);
    while (!call->Done.tryAcquire(1, 20)) {
        if (!uResourceBuilder::BuildCancelled()) continue;
        std::lock_guard guard(call->Lock);
        if (call->Finished) break;
        call->Abandoned = true;
        throw EIdeError("the build was stopped");
    }
    if (call->Failure) std::rethrow_exception(call->Failure);
}
}  // namespace uSceneCodeGen
