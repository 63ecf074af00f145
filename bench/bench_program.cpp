// SPDX-License-Identifier: GPL-3.0-or-later
// The real program as a user starts and ends it, on the X display in DISPLAY: start to the first paint of the window
// with an empty group and with 100 rows, against a bare Qt window, the resident memory 10 s after the start with
// 100 rows against the bare window's, both again against a plain list window of the program's shape, and SIGTERM to
// exit with 100 rows. Each figure is the median of several runs. TALVON_BENCH_AGAINST names another build of the
// program to time in the same rounds.
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include "auctionsite.h"
#include "benchtable.h"
#include "core/state/sharedstate.h"
#include "core/storage/groupfile.h"
#include "localsite.h"
#include "platform/settingsstore.h"
#include "testprofile.h"

namespace {

constexpr int Runs = 5;
// Memory is read this long after the start, when the start's own passing work is over.
constexpr long long MemoryAfterNs = 10'000'000'000LL;

// Waits with events running (the local site answers meanwhile) until the process prints "visible <ns>".
long long WaitVisible(QProcess& process)
{
    long long visible = -1;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith("visible ")) {
                visible = line.mid(8).toLongLong();
                loop.quit();
            }
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return visible;
}

void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Milliseconds from SIGTERM to the end of the process, or a negative value when it does not end in time.
double Terminate(QProcess& process)
{
    const long long sent = MonotonicNs();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    const long long ended = MonotonicNs();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return (ended - sent) / 1e6;
}

// Waits with events running until `ns` after `started`.
void SettleUntil(long long started, long long ns)
{
    const long long left = started + ns - MonotonicNs();
    if (left > 0)
        Settle(static_cast<int>(left / 1'000'000));
}

// The resident set of a running process in megabytes, or a negative value when it cannot be read.
double ResidentMb(const QProcess& process)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// A yardstick's start to its first paint.
double YardstickStart(const QString& binary)
{
    QProcess bare;
    bare.setProcessChannelMode(QProcess::SeparateChannels);
    const long long started = MonotonicNs();
    bare.start(binary, {});
    const long long visible = WaitVisible(bare);
    bare.waitForFinished(10000);
    return visible < 0 ? -1 : (visible - started) / 1e6;
}

// A yardstick's resident memory at the same moment the program's is read.
double YardstickMemory(const QString& binary)
{
    QProcess bare;
    bare.setProcessChannelMode(QProcess::SeparateChannels);
    const long long started = MonotonicNs();
    bare.start(binary, {QStringLiteral("--stay")});
    double mb = -1;
    if (WaitVisible(bare) >= 0) {
        SettleUntil(started, MemoryAfterNs);
        mb = ResidentMb(bare);
    }
    bare.terminate();
    if (!bare.waitForFinished(10000)) {
        bare.kill();
        bare.waitForFinished(5000);
    }
    return mb;
}

struct ProgramRun
{
    double startMs = -1;
    double memoryMb = -1;
    double exitMs = -1;
};

// One start of `binary` on a fresh profile holding `rows` items in the default group.
// With `memory`, it runs until its memory is read.
ProgramRun RunProgram(const QString& binary, auctionsite::AuctionSite& site, int rows, bool memory)
{
    TestProfile profile;
    SettingsStore settings;
    // No pass, synchronisation or version check at start: the figure is the start itself.
    SeedEarlierRun(profile, settings, site, [](SharedState& st) {
        st.Config.UpdateActive = false;
        st.Config.SyncTime = false;
        st.Config.CheckUpdates = false;
    });
    QByteArray group;
    const QDateTime end = QDateTime::currentDateTime().addDays(2);
    for (int i = 0; i < rows; ++i) {
        ItemRecord item;
        item.ItemNumber = 110000000000.0 + i;
        item.Title = QStringLiteral("Lot %1 of the bench group").arg(i);
        item.Price = (1000 + 25 * i) * 100LL;
        item.Bids = static_cast<qint16>(i % 7);
        item.EndTime = QDateTime(end.date(), end.time().addSecs(-60 * i), Qt::UTC);
        group += FormatItemBlock(item);
    }
    if (rows > 0)
        TestProfile::WriteFile(profile.DataPath() + GroupFileName(0), group + ClosingBlock());

    QProcess talvon;
    QProcessEnvironment env = ProgramEnvironment(profile);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("TALVON_BENCH_EVENTS"), QStringLiteral("1"));
    talvon.setProcessEnvironment(env);
    talvon.setProcessChannelMode(QProcess::SeparateChannels);
    const long long started = MonotonicNs();
    talvon.start(binary, {});
    ProgramRun run;
    const long long visible = WaitVisible(talvon);
    if (visible < 0) {
        std::fprintf(stderr, "bench_program: the program did not report a visible window\n%s\n",
                     talvon.readAllStandardError().constData());
        talvon.kill();
        talvon.waitForFinished(5000);
        return run;
    }
    run.startMs = (visible - started) / 1e6;
    Settle(1000);
    if (memory) {
        SettleUntil(started, MemoryAfterNs);
        run.memoryMb = ResidentMb(talvon);
    }
    run.exitMs = Terminate(talvon);
    return run;
}

QByteArray Ms(double ms)
{
    return ms < 0 ? QByteArray("failed") : QByteArray::number(ms, 'f', 0) + " ms";
}

QByteArray Mb(double mb)
{
    return mb < 0 ? QByteArray("failed") : QByteArray::number(mb, 'f', 1) + " MB";
}

QByteArray Ratio(double a, double b)
{
    return a < 0 || b <= 0 ? QByteArray() : QByteArray::number(a / b, 'f', 2) + "x";
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    auctionsite::AuctionSite site;
    if (!site.listen(0)) {
        std::fprintf(stderr, "bench_program: the local auction site could not listen\n");
        return 1;
    }

    // Interleaved, so that load from elsewhere on the machine falls on all alike.
    const QString bareWindow = QStringLiteral(BARE_WINDOW_BINARY);
    const QString listWindow = QStringLiteral(LIST_WINDOW_BINARY);
    const QString program = QStringLiteral(TALVON_BINARY);
    // Another build of the program (an earlier commit's, say) timed in the same rounds.
    const QString other = qEnvironmentVariable("TALVON_BENCH_AGAINST");
    QList<double> bare, bareMemory, list, listMemory, empty, full, memory, exits, otherEmpty, otherFull, otherMemory;
    for (int i = 0; i < Runs; ++i) {
        bare.append(YardstickStart(bareWindow));
        bareMemory.append(YardstickMemory(bareWindow));
        list.append(YardstickStart(listWindow));
        listMemory.append(YardstickMemory(listWindow));
        const ProgramRun e = RunProgram(program, site, 0, false);
        empty.append(e.startMs);
        const ProgramRun f = RunProgram(program, site, 100, true);
        full.append(f.startMs);
        memory.append(f.memoryMb);
        exits.append(f.exitMs);
        if (!other.isEmpty()) {
            otherEmpty.append(RunProgram(other, site, 0, false).startMs);
            const ProgramRun o = RunProgram(other, site, 100, true);
            otherFull.append(o.startMs);
            otherMemory.append(o.memoryMb);
        }
    }
    const double b = Median(bare);
    const double e = Median(empty);
    const double f = Median(full);
    const double bm = Median(bareMemory);
    const double l = Median(list);
    const double lm = Median(listMemory);
    const double m = Median(memory);
    TableRow("start to visible window, empty group", Ms(e).constData(), ("bare Qt window: " + Ms(b)).constData(),
             Ratio(e, b).constData());
    TableRow("start to visible window, 100 rows", Ms(f).constData(), ("bare Qt window: " + Ms(b)).constData(),
             Ratio(f, b).constData());
    TableRow("resident memory 10 s after start, 100 rows", Mb(m).constData(), ("bare Qt window: " + Mb(bm)).constData(),
             Ratio(m, bm).constData());
    TableRow("start to visible window, 100 rows", Ms(f).constData(),
             ("plain list window (Qt Widgets alone, 100 rows): " + Ms(l)).constData(), Ratio(f, l).constData());
    TableRow("resident memory 10 s after start, 100 rows", Mb(m).constData(),
             ("plain list window (Qt Widgets alone, 100 rows): " + Mb(lm)).constData(), Ratio(m, lm).constData());
    TableRow("SIGTERM to exit, 100 rows", Ms(Median(exits)).constData());
    if (!other.isEmpty()) {
        const QByteArray against = "TALVON_BENCH_AGAINST: ";
        TableRow("start to visible window, empty group", Ms(e).constData(),
                 (against + Ms(Median(otherEmpty))).constData(), Ratio(e, Median(otherEmpty)).constData());
        TableRow("start to visible window, 100 rows", Ms(f).constData(), (against + Ms(Median(otherFull))).constData(),
                 Ratio(f, Median(otherFull)).constData());
        TableRow("resident memory 10 s after start, 100 rows", Mb(m).constData(),
                 (against + Mb(Median(otherMemory))).constData(), Ratio(m, Median(otherMemory)).constData());
    }
    return 0;
}
