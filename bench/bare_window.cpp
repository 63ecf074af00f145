// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the program's start: a bare Qt Widgets window that prints "visible" and the monotonic clock in
// nanoseconds at its first paint, as the program does with TALVON_BENCH_EVENTS set, and then quits; with --stay it
// stays open until it is ended, so that its memory can be read.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

class BareWindow : public QWidget
{
public:
    explicit BareWindow(bool stay)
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
        return QWidget::event(event);
    }

private:
    bool m_stay = false;
    bool m_reported = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    BareWindow window(QCoreApplication::arguments().contains(QStringLiteral("--stay")));
    window.resize(640, 400);
    window.setWindowTitle(QStringLiteral("bare window"));
    window.show();
    return QApplication::exec();
}
