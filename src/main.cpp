// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <chrono>
#include <csignal>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

#include "core/monitor/reach.h"
#include "platform/autostart.h"
#include "platform/clipboard.h"
#include "platform/clipboardchoice.h"
#include "platform/launcher.h"
#include "platform/networkstatus.h"
#include "platform/notifier.h"
#include "ui/mainwindow.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP close the main window as a logout would: the shutdown sequence saves the group.
void WatchSignals(MainWindow& window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[1], &byte, 1);
        window.RequestClose();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// With TALVON_BENCH_EVENTS set, prints "visible" and the monotonic clock in nanoseconds when the main window first
// paints, so that scripts/bench can time the start of the whole process.
class FirstPaintReport : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("visible %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
            std::fflush(stdout);
            watched->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
#if defined(__GLIBC__)
    // Pages arrive in buffers of a few hundred kilobytes, made and dropped on every fetch. glibc would raise its
    // mmap threshold after the first one is freed and then carve them from the heap, which fragments and never
    // shrinks over a day's run; a fixed threshold hands each one back to the system.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    // Programs started from here (the browser) get the platform variable as it is now, not as start-up sets it.
    Launcher::KeepStartEnvironment();
    // Decided before the application object, which reads the platform to use: a Wayland compositor shows a window
    // the selection only while it has the focus, so copies come from data-control or through XWayland.
    ClipboardPath clipboardPath = ChooseClipboardPathAtStart();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Talvon"));
    QApplication::setApplicationName(QStringLiteral("Talvon"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(TALVON_VERSION_MAJOR).arg(TALVON_VERSION_MINOR).arg(TALVON_VERSION_PATCH));
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window shows the icon; the desktop file name lets Wayland shells and notifications find it too.
    QGuiApplication::setDesktopFileName(DesktopNotifier::DesktopId());
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/org.talvon.Talvon-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    const std::unique_ptr<Clipboard> clipboard = MakeClipboard(clipboardPath);
    Services services;
    services.clipboard = clipboard.get();
    MainWindow window(services);
    // A compositor's clipboard found without a seat at start says so as the other paths' notice does.
    const QString notice = ClipboardNotice(clipboardPath);
    window.SetClipboardNotice(notice.isEmpty() ? clipboard->Notice() : notice);
    QObject::connect(clipboard.get(), &Clipboard::NoticeChanged, &window,
                     [&window, source = clipboard.get()] { window.ShowClipboardNotice(source->Notice()); });
    // The one argument the program knows, given by its own autostart entry.
    window.SetAutostarted(QCoreApplication::arguments().contains(AutostartArgument));
    WatchSignals(window);
    // Without a network no fetch is tried and the status text says so; when it is back the watch goes on at once.
    NetworkStatus network;
    QObject::connect(&network, &NetworkStatus::OnlineChanged, &window,
                     [&window](bool online) { SetNetworkOnline(window.Context(), online); });
    if (!network.Online())
        SetNetworkOnline(window.Context(), false);
    if (qEnvironmentVariableIsSet("TALVON_BENCH_EVENTS"))
        window.installEventFilter(new FirstPaintReport(&window));
    if (!window.Load() || window.ShutdownDone())
        return 0;
    return QApplication::exec();
}
