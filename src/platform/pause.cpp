// SPDX-License-Identifier: GPL-3.0-or-later
#include "pause.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "clock.h"

void Pause(const Clock& clock, qint32 ms)
{
    quint32 start = clock.TickCount();
    qint64 remaining = ms;
    for (;;) {
        // Block until an event arrives or the remaining time passes; the timer only wakes the loop.
        if (remaining > 0) {
            QTimer wake;
            wake.setSingleShot(true);
            wake.setTimerType(Qt::PreciseTimer);
            wake.start(static_cast<int>(qMin<qint64>(remaining, 0x7fffffff)));
            if (auto* dispatcher = QAbstractEventDispatcher::instance())
                dispatcher->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::EventLoopExec);
        }
        const quint32 now = clock.TickCount();
        // A counter that wrapped since the last reading counts this turn as no time at all.
        const qint64 elapsed = now < start ? 0 : static_cast<qint64>(now - start);
        if (elapsed >= remaining)
            return;
        remaining -= elapsed;
        start = now;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void RunPendingEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
