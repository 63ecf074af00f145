// SPDX-License-Identifier: GPL-3.0-or-later
// A copy on a Wayland desktop while another window has the focus: sway headless, the real program on Qt's wayland
// plugin, another window focused, and wl-copy started with a new number; the figure is the time from starting
// wl-copy to the item page's request at the local site, the median of several copies.
#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include "auctionsite.h"
#include "benchtable.h"
#include "compositor.h"
#include "core/state/sharedstate.h"
#include "localsite.h"
#include "platform/settingsstore.h"
#include "testprofile.h"

namespace {

constexpr int Runs = 7;

// Runs a local event loop that checks done every 20 ms and quits as soon as it holds or when ms
// have passed, so the site's signals and the child processes are served while waiting. It returns
// done's own final answer, so a condition that turns true just at the timeout still counts.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // When done already holds, no loop is entered and the call returns at once.
    if (!done())
        loop.exec();
    return done();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const char* what = "copy on sway, another window focused, to page request";
    Compositor sway(Compositor::Kind::Sway);
    if (!sway.Started()) {
        TableRow(what, "sway did not start");
        return 1;
    }
    auctionsite::AuctionSite site;
    site.listen(0);
    for (int i = 0; i < Runs; ++i)
        site.addAuction(RunningAuction(1234567890 + i, QStringLiteral("Lot"), site.now()));
    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) { st.Config.CheckUpdates = false; });

    QProcessEnvironment env = sway.ClientEnvironment(ProgramEnvironment(profile));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    QProcess talvon;
    talvon.setProcessEnvironment(env);
    talvon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    talvon.start(QStringLiteral(TALVON_BINARY), {});
    QProcess other;
    other.setProcessEnvironment(env);
    // The steps run in order and stop at the first false one. The program's window must take the
    // focus first, shown by a title beginning with "Talvon". Only then is weston-flower started,
    // and it must take the focus in its turn, so every copy below is made while another window is
    // focused. The comma expression starts the process and yields true.
    const bool ready = WaitFor([&] { return SwayFocusedWindow(env).startsWith(QStringLiteral("Talvon")); }, 30000) &&
                       (other.start(QStringLiteral("weston-flower"), {}), true) &&
                       WaitFor([&] { return SwayFocusedWindow(env) == QStringLiteral("Flower"); }, 10000);
    QList<double> delays;
    for (int i = 0; ready && i < Runs; ++i) {
        const QString page = QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=") + QString::number(1234567890 + i);
        // Stays zero until the first request for this copy's item page; later requests for the
        // same page leave it unchanged.
        long long requested = 0;
        const auto connection =
            QObject::connect(&site, &auctionsite::AuctionSite::requestReceived, &site, [&](const QString& target) {
                if (target == page && !requested)
                    requested = MonotonicNs();
            });
        QProcess copy;
        copy.setProcessEnvironment(env);
        // Taken just before wl-copy is started, so the figure includes wl-copy's own start as well
        // as the program's reaction and its request.
        const long long started = MonotonicNs();
        // With --foreground, wl-copy keeps offering the number until it is killed below, after the
        // page request has been seen.
        copy.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QString::number(1234567890 + i)});
        if (WaitFor([&] { return requested != 0; }, 10000))
            delays.append((requested - started) / 1e6);
        // The handler holds page and requested by reference, and both end with this pass of the
        // loop, so it must not outlive it.
        QObject::disconnect(connection);
        // Let the row's fetch finish before the next copy.
        WaitFor([] { return false; }, 300);
        copy.kill();
        copy.waitForFinished(5000);
    }
    other.kill();
    other.waitForFinished(5000);
    ::kill(static_cast<pid_t>(talvon.processId()), SIGTERM);
    talvon.waitForFinished(15000);
    // One missed copy fails the whole figure rather than leaving a median over fewer copies.
    if (delays.size() != Runs) {
        TableRow(what, "not caught");
        return 1;
    }
    const double median = Median(delays);
    // The ratio is the median over the 100 ms goal: a median of 42.0 ms prints 0.42.
    TableRow(what, QByteArray(QByteArray::number(median, 'f', 1) + " ms").constData(), "100 ms goal",
             QByteArray::number(median / 100.0, 'f', 2).constData());
    return 0;
}
