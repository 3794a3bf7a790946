// The scene build runs on the resource build's worker; whatever changes the
// project tree or reaches a window runs on the main thread instead, and the
// worker waits for it.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>

namespace uSceneCodeGen {
// Runs work there and waits; what it throws is thrown again here, never
// into the event loop.
template <class F>
void OnMainThread(F&& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
}
}  // namespace uSceneCodeGen
