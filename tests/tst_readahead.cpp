// SPDX-License-Identifier: GPL-3.0-or-later
// An update pass that reads its pages ahead against a slow local site: rows that change under the pass, the
// limit on transfers to the site, and the order in which rows are written.
#include <QTest>

#include "core/monitor/alerts.h"
#include "core/monitor/cycle.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/settings.h"
#include "platform/regional.h"
#include "siteharness.h"

using namespace Qt::StringLiterals;
using auctionsite::FaultMode;
using Col = WatchListModel::Column;

namespace {

constexpr qint64 FirstNumber = 110000000100;

// Rows as an earlier pass left them, with titles and bids the site no longer shows. The titles sort in the
// reverse order of the numbers, and before nothing the site writes ("Item ...").
void AddStaleRows(SiteHarness& h, int count, qint64 first = FirstNumber)
{
    for (int i = 0; i < count; ++i) {
        const qint64 number = first + i;
        h.AddAuction(number, 3600 * 5 + 60 * i, i + 1);
        h.ctx().list->AppendRow({QString::number(number), u"Old %1"_s.arg(99 - i), u"$0.00"_s, u"0"_s, QString(),
                                 FormatGeneralDate(h.clock.Now().addSecs(3600 * 5 + 60 * i))});
    }
}

// Each row shows its own auction: the title names the number, and the bids are the auction's own.
void VerifyOwnPage(SiteHarness& h, qint64 number)
{
    const auto a = h.site.auction(number);
    QVERIFY(a);
    QCOMPARE(h.Cell(number, Col::Description), u"Item "_s + QString::number(number));
    QCOMPARE(h.Cell(number, Col::Bids), QString::number(a->bidTimes.size()));
}

} // namespace

class TestReadAhead : public QObject
{
    Q_OBJECT

private slots:
    void rowsChangeUnderThePass_data();
    void rowsChangeUnderThePass();
    void transfersWithinLimit_data();
    void transfersWithinLimit();
    void endCheckKeepsItsLimit();
};

void TestReadAhead::rowsChangeUnderThePass_data()
{
    QTest::addColumn<int>("readAhead");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("four ahead") << 4;
}

void TestReadAhead::rowsChangeUnderThePass()
{
    QFETCH(int, readAhead);
    SiteHarness h;
    h.settings.Write(AppTavo, SectionOptions, u"READAHEAD"_s, QString::number(readAhead));
    h.site.setFault(FaultMode::Slow);
    h.site.setDelayMs(100);
    AppContext& ctx = h.ctx();
    // Rows stay where they are after each update, so only the changes below move them.
    ctx.state.SortColumn = WatchListModel::ItemNumber;
    AddStaleRows(h, 10);
    const qint64 removed = FirstNumber + 4;
    const qint64 added = FirstNumber + 10;
    h.AddAuction(added, 3600 * 6, 3);

    // As the third row comes up, with the pages of the rows after it on their way: a row ahead goes, a new
    // one comes, and the rows not yet updated are sorted by title, which reverses them (the new one first).
    bool changed = false;
    connect(h.window.get(), &MainWindow::PanelChanged, this, [&](int panel, const QString& text) {
        if (panel != 2 || text != u"30%" || changed)
            return;
        changed = true;
        WatchListModel& list = *ctx.list;
        list.RemoveRow(h.RowOf(removed));
        list.AppendRow({QString::number(added), u"Old 50"_s, u"$0.00"_s, u"0"_s, QString(),
                        FormatGeneralDate(h.clock.Now().addSecs(3600 * 6))});
        list.SetSortKey(Col::Description);
        list.SetSortOrder(WatchListModel::Order::Ascending);
        list.SortAgain();
    });

    UpdateAll(ctx);
    QVERIFY(changed);
    QCOMPARE(ctx.list->RowCount(), 10);
    QCOMPARE(h.RowOf(removed), -1);
    for (qint64 number = FirstNumber; number <= added; ++number) {
        if (number == removed)
            continue;
        VerifyOwnPage(h, number);
        QCOMPARE(h.ItemRequests(number), 1);
    }
    // Its page may have been on its way; it is never asked for again.
    QVERIFY(h.ItemRequests(removed) <= (readAhead > 1 ? 1 : 0));
    // The removed row's transfer is cancelled and another starts in its place; the site may still count the
    // cancelled one's connection until its close reaches it.
    QVERIFY(h.site.maxConnectionsAtOnce() <= (readAhead > 1 ? readAhead + 1 : 1));
    QVERIFY(!ctx.state.Busy);
    QVERIFY(!h.fetcher.StillExecuting());
    // The pass's leftovers are cancelled with it: the site is left with no open transfer.
    QTRY_COMPARE_WITH_TIMEOUT(h.site.connectionsNow(), 0, 5000);
}

void TestReadAhead::transfersWithinLimit_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("expected");
    QTest::newRow("1") << u"1"_s << 1;
    QTest::newRow("3") << u"3"_s << 3;
    QTest::newRow("missing: 4") << QString() << 4;
    // The network manager holds at most six connections to a host; more would wait unseen, their deadline running.
    QTest::newRow("8: six") << u"8"_s << 6;
}

void TestReadAhead::transfersWithinLimit()
{
    QFETCH(QString, setting);
    QFETCH(int, expected);
    SiteHarness h;
    if (!setting.isNull())
        h.settings.Write(AppTavo, SectionOptions, u"READAHEAD"_s, setting);
    h.site.setFault(FaultMode::Slow);
    h.site.setDelayMs(150);
    AppContext& ctx = h.ctx();
    ctx.state.SortColumn = WatchListModel::ItemNumber;
    AddStaleRows(h, 9);
    QStringList written;
    connect(ctx.list, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& from, const QModelIndex& to) {
        for (int row = from.row(); row <= to.row(); ++row) {
            const QString number = ctx.list->Text(row, Col::ItemNumber);
            if (ctx.list->Text(row, Col::Description).startsWith(u"Item "_s) && !written.contains(number))
                written.append(number);
        }
    });
    h.site.resetConnectionStats();

    UpdateAll(ctx);
    QCOMPARE(h.site.maxConnectionsAtOnce(), expected);
    // Whatever arrives first, rows are written in the pass's order, each from its own page.
    QStringList order;
    for (int i = 0; i < 9; ++i) {
        order.append(QString::number(FirstNumber + i));
        VerifyOwnPage(h, FirstNumber + i);
        QCOMPARE(h.ItemRequests(FirstNumber + i), 1);
    }
    QCOMPARE(written, order);
}

void TestReadAhead::endCheckKeepsItsLimit()
{
    // Five auctions in their last minutes; the check fetches at most MaxSnipeItems of them, read ahead or not.
    SiteHarness h;
    AppContext& ctx = h.ctx();
    for (int i = 0; i < 5; ++i) {
        h.AddAuction(FirstNumber + i, 100 + 5 * i, i + 1);
        h.AddFetchedRow(FirstNumber + i);
    }
    ctx.state.Config.MaxSnipeItems = 3;
    h.site.setFault(FaultMode::Slow);
    h.site.setDelayMs(150);
    h.site.resetRequestCounts();
    h.site.resetConnectionStats();

    CheckAlerts(ctx);
    QStringList asked;
    for (int row = 0; row < ctx.list->RowCount(); ++row)
        asked.append(QString::number(h.ItemRequests(LeadingNumber(ctx.list->Text(row, Col::ItemNumber)))));
    QCOMPARE(asked, (QStringList{u"1"_s, u"1"_s, u"1"_s, u"0"_s, u"0"_s}));
    QCOMPARE(h.site.maxConnectionsAtOnce(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(h.site.connectionsNow(), 0, 5000);
}

QTEST_MAIN(TestReadAhead)
#include "tst_readahead.moc"
