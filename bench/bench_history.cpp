// SPDX-License-Identifier: GPL-3.0-or-later
// The price history's figures on the offscreen platform against the local auction site on loopback: Update All
// Items over 100 rows that are all read for the first time (a sample each, one transaction) against the same
// pass with no history, taken in turns; and the Price History window of an auction with 10,000 samples, from the
// command to a window on screen and drawn.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

#include "benchtable.h"
#include "core/commands/commands.h"
#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/history.h"
#include "platform/regional.h"
#include "siteharness.h"
#include "ui/pricehistorywindow.h"

namespace {

constexpr qint64 FirstNumber = 130000000000;
constexpr int Rounds = 15;

// Processor time of the whole process (the in-process site included), which the machine's other load does not
// stretch the way it stretches the wall clock.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QByteArray Ms(double ms)
{
    return QByteArray::number(ms, 'f', ms < 10 ? 1 : 0) + " ms";
}

void UpdateAllWithHistory()
{
    SiteHarness h(240, true, false);
    AppContext& ctx = h.ctx();
    for (int i = 0; i < 100; ++i) {
        const auctionsite::Auction a = h.AddAuction(FirstNumber + i, 3 * 3600 + 97 * i, i % 5);
        ctx.list->AppendRow({QString::number(a.number), a.title, FormatCurrency(MoneyFromDouble(10 + i)),
                             QString::number(i % 5), QString(),
                             FormatGeneralDate(h.clock.Now().addSecs(3 * 3600 + 97 * i))});
    }
    // Warm the fetcher and the page readers first.
    ctx.history = nullptr;
    UpdateAllItems(ctx);

    QTemporaryDir folder;
    QList<double> with;
    QList<double> without;
    QList<double> withCpu;
    QList<double> withoutCpu;
    int samples = 0;
    for (int round = 0; round < Rounds; ++round) {
        // A new store each round, so that every row gives its first sample. The two passes take turns at going
        // first, so that neither gains from what the other warmed.
        HistoryStore store;
        store.Open(folder.filePath(QStringLiteral("History%1.sqlite").arg(round)));
        const auto pass = [&](HistoryStore* history, QList<double>& times, QList<double>& cpu) {
            ctx.history = history;
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = CpuMs();
            UpdateAllItems(ctx);
            cpu.append(CpuMs() - cpuStart);
            times.append(timer.nsecsElapsed() / 1e6);
        };
        if (round % 2 == 0) {
            pass(&store, with, withCpu);
            pass(nullptr, without, withoutCpu);
        } else {
            pass(nullptr, without, withoutCpu);
            pass(&store, with, withCpu);
        }
        samples = 0;
        for (int i = 0; i < 100; ++i)
            samples += static_cast<int>(store.Samples(FirstNumber + i).size());
    }
    ctx.history = nullptr;
    if (samples != 100)
        std::fprintf(stderr, "bench_history: the pass kept %d samples, not 100\n", samples);
    const double a = Median(with);
    const double b = Median(without);
    TableRow("Update All Items, 100 rows, each row's first sample kept", Ms(a).constData(),
             ("the same pass without history: " + Ms(b)).constData(),
             QString::asprintf("%+.1f %%", (a / b - 1) * 100).toUtf8().constData());
    const double c = Median(withCpu);
    const double d = Median(withoutCpu);
    TableRow("the same, processor time", Ms(c).constData(), ("without history: " + Ms(d)).constData(),
             QString::asprintf("%+.1f %%", (c / d - 1) * 100).toUtf8().constData());

    // The store's own share: 100 first samples kept and written in one transaction, without the pass around them.
    QList<double> alone;
    for (int round = 0; round < Rounds; ++round) {
        HistoryStore store;
        store.Open(folder.filePath(QStringLiteral("Alone%1.sqlite").arg(round)));
        const QDateTime now = WallToUtc(h.clock.Now());
        QElapsedTimer timer;
        timer.start();
        store.BeginPass();
        for (int i = 0; i < 100; ++i) {
            HistorySample s;
            s.number = FirstNumber + i;
            s.site = QStringLiteral("US");
            s.time = now;
            s.highBid = Money(10 + i) * MoneyUnit;
            s.bids = i % 5;
            s.ends = now.addSecs(3 * 3600 + 97 * i);
            s.title = QStringLiteral("Lot");
            store.Record(s);
        }
        store.EndPass();
        alone.append(timer.nsecsElapsed() / 1e6);
    }
    TableRow("the store alone: 100 first samples in one transaction", Ms(Median(alone)).constData());
}

void OpenLongHistory()
{
    SiteHarness h(240, true, false);
    AppContext& ctx = h.ctx();
    const qint64 number = FirstNumber + 500;
    HistoryStore* store = h.window->History();
    const QDateTime start = WallToUtc(h.clock.Now()).addDays(-30);
    store->BeginPass();
    for (int i = 0; i < 10000; ++i) {
        HistorySample s;
        s.number = number;
        s.site = QStringLiteral("US");
        s.time = start.addSecs(i * 250);
        s.highBid = Money(10 + i) * MoneyUnit;
        s.bids = i + 1;
        s.ends = start.addDays(31);
        s.title = QStringLiteral("Long-running lot");
        store->Record(s);
    }
    store->EndPass();

    QList<double> times;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        auto* window = new PriceHistoryWindow(ctx, number, h.window.get());
        const double made = timer.nsecsElapsed() / 1e6;
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            std::fprintf(stderr, "bench_history: the window was never shown\n");
        const double shown = timer.nsecsElapsed() / 1e6;
        // Drawn in full, chart and table, before the time is taken.
        window->repaint();
        if (qEnvironmentVariableIsSet("BENCH_PARTS"))
            std::fprintf(stderr, "made %.1f shown %.1f painted %.1f\n", made, shown, timer.nsecsElapsed() / 1e6);
        times.append(timer.nsecsElapsed() / 1e6);
        if (window->Shown().size() != 10000)
            std::fprintf(stderr, "bench_history: the window shows %lld samples\n",
                         static_cast<long long>(window->Shown().size()));
        delete window;
    }
    TableRow("Price History window to visible, 10,000 samples", Ms(Median(times)).constData(), "target: under 200 ms");
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    UpdateAllWithHistory();
    OpenLongHistory();
    return 0;
}
