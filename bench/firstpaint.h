// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>

// A yardstick window: prints "visible" and the monotonic clock in nanoseconds at its first paint, as the program
// does with TALVON_BENCH_EVENTS set, and then quits; told to stay, it stays open until it is ended, so that its
// memory can be read.
template <typename Window>
class FirstPaintWindow : public Window
{
public:
    explicit FirstPaintWindow(bool stay)
        : m_stay(stay)
    {
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("visible %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
            std::fflush(stdout);
            if (!m_stay)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return Window::event(event);
    }

private:
    bool m_stay = false;
    bool m_reported = false;
};
