// SPDX-License-Identifier: GPL-3.0-or-later
// The list's figures inside one process on the offscreen platform, against the local auction site on loopback:
// one countdown tick and one value sort of 100 rows, a copied number to its filled row with 100 rows in the list,
// and Update All Items with 25, 50 and 100 rows against the same page fetches made alone.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

#include "benchtable.h"
#include "core/commands/commands.h"
#include "core/monitor/cycle.h"
#include "core/monitor/itemupdate.h"
#include "core/state/listsort.h"
#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "platform/regional.h"
#include "siteharness.h"

namespace {

constexpr qint64 FirstNumber = 120000000000;

QByteArray Us(double us)
{
    return QByteArray::number(us, 'f', 1) + " us";
}

QByteArray Ms(double ms)
{
    return QByteArray::number(ms, 'f', ms < 10 ? 1 : 0) + " ms";
}

// Rows as an earlier pass left them, for auctions the site knows, added without fetching.
void FillList(SiteHarness& h, int rows)
{
    AppContext& ctx = h.ctx();
    for (int i = 0; i < rows; ++i) {
        const auctionsite::Auction a = h.AddAuction(FirstNumber + i, 3 * 3600 + 97 * i, i % 5);
        ctx.list->AppendRow({QString::number(a.number), a.title, FormatCurrency(MoneyFromDouble(10 + i)),
                             QString::number(i % 5), QString(), FormatGeneralDate(h.clock.Now().addSecs(3 * 3600 + 97 * i))});
    }
}

template <typename F> double MedianMicros(int rounds, F&& run)
{
    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.append(timer.nsecsElapsed() / 1000.0);
    }
    return Median(times);
}

void TickAndSort()
{
    SiteHarness h(240, true, false);
    AppContext& ctx = h.ctx();
    FillList(h, 100);
    ctx.state.UpdateTicks = 1000000; // no pass falls due during the figure
    const double tick = MedianMicros(200, [&] {
        h.clock.Advance(5);
        Tick(ctx);
    });
    TableRow("one countdown tick, 100 rows", Us(tick).constData());
    const double sort = MedianMicros(200, [&] { ColumnSort(ctx, WatchListModel::HighBid); });
    TableRow("value sort (high bid), 100 rows", Us(sort).constData());
}

// The list holds at most 100 rows: the copied number becomes the hundredth, after 99 already there. Its row is
// removed again after each copy, so that every copy meets the same list.
void CopiedNumber()
{
    SiteHarness h(240, true, false);
    AppContext& ctx = h.ctx();
    FillList(h, 99);
    QList<double> times;
    for (int i = 0; i < 5; ++i) {
        const qint64 number = FirstNumber + 1000 + i;
        h.AddAuction(number, 7200, 1);
        QElapsedTimer timer;
        timer.start();
        QGuiApplication::clipboard()->setText(QString::number(number), QClipboard::Clipboard);
        // The row counts as filled once its description is no longer the placeholder.
        while (timer.elapsed() < 60000) {
            const QString title = h.Cell(number, WatchListModel::Description);
            if (title != u"<no row>" && title != TextAwaitingTitle)
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        times.append(timer.nsecsElapsed() / 1e6);
        if (h.ItemRequests(number) == 0)
            std::fprintf(stderr, "bench_list: the copied number %lld was never fetched\n", number);
        if (const int row = h.RowOf(number); row >= 0)
            ctx.list->RemoveRow(row);
    }
    TableRow("copied number to filled row (the 100th row)", Ms(Median(times)).constData());
}

void UpdateAllRows(int rows)
{
    SiteHarness h(240, true, false);
    AppContext& ctx = h.ctx();
    FillList(h, rows);

    QElapsedTimer timer;
    timer.start();
    UpdateAllItems(ctx);
    const double pass = timer.nsecsElapsed() / 1e6;
    int fetched = 0;
    for (int i = 0; i < rows; ++i)
        fetched += h.ItemRequests(FirstNumber + i);

    timer.restart();
    for (int i = 0; i < rows; ++i)
        h.fetcher.FetchPage(ItemPageAddress(ctx, static_cast<double>(FirstNumber + i)));
    const double alone = timer.nsecsElapsed() / 1e6;

    const QByteArray what = "Update All Items, " + QByteArray::number(rows) + " rows";
    const QByteArray against = "the " + QByteArray::number(fetched) + " fetches alone: " + Ms(alone);
    TableRow(what.constData(), Ms(pass).constData(), against.constData(),
             (QByteArray::number(pass / alone, 'f', 1) + "x").constData());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TickAndSort();
    CopiedNumber();
    for (int rows : {25, 50, 100})
        UpdateAllRows(rows);
    return 0;
}
