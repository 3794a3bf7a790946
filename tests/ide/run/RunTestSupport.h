// Waiting on the event loop, and a compile runner's reports as one record.
#pragma once

#include "../IdeTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Runs the event loop until done() or the time is up; done()'s last answer.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

inline QString Joined(const QStringList& lines) { return lines.join('\n'); }
