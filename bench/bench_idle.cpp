// SPDX-License-Identifier: GPL-3.0-or-later
// Processor time Talvon spends between update passes with 100 rows at the default tick: the countdown
// only (no row awaits a fetch, no row is in its last minutes, no pass is due). The idle window is a minute, or the
// seconds in the first argument or in TALVON_BENCH_IDLE_SECONDS for a quick run.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

#include "core/state/watchlistmodel.h"
#include "benchtable.h"
#include "harness.h"
#include "core/monitor/cycle.h"
#include "platform/regional.h"

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int idleSeconds = 60;
    if (argc > 1)
        idleSeconds = std::atoi(argv[1]);
    else if (qEnvironmentVariableIsSet("TALVON_BENCH_IDLE_SECONDS"))
        idleSeconds = qEnvironmentVariableIntValue("TALVON_BENCH_IDLE_SECONDS");
    Harness h;
    h.SeedSettings(240, true, false);
    h.window->Load();
    h.window->Timer1()->stop();
    AppContext& ctx = h.ctx();
    for (int i = 0; i < 100; ++i) {
        const QDateTime end = h.clock.Now().addSecs(3600 * 3 + i * 97);
        ctx.list->AppendRow({QString::number(110000000100LL + i), QStringLiteral("Lot %1").arg(i),
                             FormatCurrency(MoneyFromDouble(10 + i)), QStringLiteral("3"), QString(),
                             FormatGeneralDate(end)});
    }
    ctx.state.UpdateTicks = 1000000;

    // Cost of one tick, driven directly while the clock moves a tick's worth each time.
    const int ticks = 500;
    const double before = CpuSeconds();
    for (int i = 0; i < ticks; ++i) {
        h.clock.Advance(5);
        Tick(ctx);
    }
    const double perTick = (CpuSeconds() - before) / ticks;
    TableRow("one countdown tick, 100 rows (processor time)",
             (QByteArray::number(perTick * 1e6, 'f', 1) + " us").constData(), "a 5 s tick",
             (QByteArray::number(perTick / 5.0 * 100, 'f', 4) + " % of a core").constData());

    // The real timers for a while: the tick, the status bar's clock and everything else that wakes. The
    // window's first paint (fonts, layout) comes first and is left out of the figure.
    h.window->Timer1()->start();
    QTimer::singleShot(2000, &app, &QCoreApplication::quit);
    QApplication::exec();
    QElapsedTimer wall;
    wall.start();
    const double idleBefore = CpuSeconds();
    QTimer::singleShot(idleSeconds * 1000, &app, &QCoreApplication::quit);
    QApplication::exec();
    const double idle = CpuSeconds() - idleBefore;
    const QByteArray what = "idle processor, 100 rows, " + QByteArray::number(wall.elapsed() / 1000.0, 'f', 0) + " s";
    TableRow(what.constData(),
             (QByteArray::number(idle / (wall.elapsed() / 1000.0) * 100, 'f', 3) + " % of a core").constData());
    return 0;
}
