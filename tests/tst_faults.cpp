// SPDX-License-Identifier: GPL-3.0-or-later
// The item update against a misbehaving site: no crash, rows unchanged, the next good page updates them; and a
// failed transfer in the middle of a pass's read-ahead ends as it does when pages are fetched one at a time.
#include <QRegularExpression>
#include <QTest>

#include "core/monitor/cycle.h"
#include "core/state/watchlistmodel.h"
#include "core/monitor/itemupdate.h"
#include "core/storage/settings.h"
#include "siteharness.h"

using namespace Qt::StringLiterals;
using auctionsite::FaultMode;
using Col = WatchListModel::Column;

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void faultyPage_data();
    void faultyPage();
    void faultInReadAhead_data();
    void faultInReadAhead();
};

namespace {

// What a pass over seven rows leaves when the fourth one's page fails in the given way: every cell of every row
// in its order, the failed-fetch count and Timer2, and how often each other page was asked for.
QStringList PassOverFault(FaultMode mode, int readAhead)
{
    SiteHarness h;
    h.settings.Write(AppTavo, SectionOptions, u"READAHEAD"_s, QString::number(readAhead));
    h.fetcher.SetTimeoutMs(600);
    QList<qint64> numbers;
    for (int i = 0; i < 7; ++i) {
        const qint64 number = 110000000200 + i;
        numbers.append(number);
        h.AddAuction(number, 3600 * 3 + 600 * i, i + 1, false, u"Lot %1"_s.arg(i));
        h.AddFetchedRow(number);
    }
    // Every auction gets another bid, which a good page shows.
    auto auctions = h.site.auctions();
    for (auto& a : auctions)
        a.bidTimes.append(h.siteNow.addSecs(-1));
    h.site.setAuctions(auctions);
    // The other pages take a while, so that several are on their way when the fault comes.
    h.site.setFault(FaultMode::Slow);
    h.site.setDelayMs(150);
    h.site.setItemFault(numbers.at(3), mode);
    h.site.resetRequestCounts();

    UpdateAll(h.ctx());
    QStringList state;
    const WatchListModel& list = *h.ctx().list;
    for (int row = 0; row < list.RowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < WatchListModel::ColumnCount; ++column)
            cells.append(list.Text(row, column));
        state.append(cells.join(u'|'));
    }
    state.append(u"attempts %1, timer2 %2"_s.arg(h.ctx().state.FetchAttempts).arg(h.window->Timer2()->isActive()));
    for (qint64 number : numbers) {
        if (number != numbers.at(3))
            state.append(u"%1 asked %2"_s.arg(number).arg(h.ItemRequests(number)));
    }
    if (h.fetcher.StillExecuting() || h.ctx().state.Busy)
        state.append(u"left busy"_s);
    return state;
}

} // namespace

void TestFaults::faultyPage_data()
{
    QTest::addColumn<FaultMode>("mode");
    QTest::addColumn<bool>("readable");
    QTest::newRow("hang") << FaultMode::Hang << false;
    QTest::newRow("reset") << FaultMode::Reset << false;
    QTest::newRow("HTTP 500") << FaultMode::Http500 << false;
    QTest::newRow("empty body") << FaultMode::EmptyBody << false;
    QTest::newRow("20 MB body") << FaultMode::HugeBody << false;
    // Stray bytes around intact markers: read as Windows-1252, the page still reads.
    QTest::newRow("invalid bytes") << FaultMode::InvalidBytes << true;
    QTest::newRow("slow trickle") << FaultMode::SlowTrickle << true;
}

void TestFaults::faultyPage()
{
    QFETCH(FaultMode, mode);
    QFETCH(bool, readable);
    SiteHarness h;
    h.fetcher.SetTimeoutMs(600);
    h.site.setDelayMs(300);
    h.AddAuction(110000000070, 3600 * 3, 1, false, u"Mantel clock"_s);
    h.AddFetchedRow(110000000070);
    QCOMPARE(h.Cell(110000000070, Col::Bids), u"1"_s);

    // A second bid arrives; a good page would show it.
    auto auctions = h.site.auctions();
    auctions.first().bidTimes.append(h.siteNow.addSecs(-1));
    h.site.setAuctions(auctions);
    h.site.setItemFault(110000000070, mode);

    // The window keeps handling its timers while the fetch waits.
    int ticks = 0;
    QTimer pulse;
    connect(&pulse, &QTimer::timeout, this, [&ticks] { ++ticks; });
    pulse.start(20);
    QVERIFY(!UpdateItem(h.ctx(), 110000000070));
    pulse.stop();
    if (mode == FaultMode::Hang || mode == FaultMode::SlowTrickle)
        QVERIFY(ticks >= 5);
    QCOMPARE(h.Cell(110000000070, Col::Bids), readable ? u"2"_s : u"1"_s);
    QCOMPARE(h.Cell(110000000070, Col::Description), u"Mantel clock"_s);
    QCOMPARE(h.ctx().state.FetchAttempts, readable ? 3 : 2);
    QVERIFY(!h.fetcher.StillExecuting());

    h.site.clearFaults();
    UpdateItem(h.ctx(), 110000000070);
    QCOMPARE(h.Cell(110000000070, Col::Bids), u"2"_s);
    QCOMPARE(h.Cell(110000000070, Col::HighBid), u"$12.50"_s);
    QCOMPARE(h.ctx().state.FetchAttempts, 3);
}

void TestFaults::faultInReadAhead_data()
{
    QTest::addColumn<FaultMode>("mode");
    QTest::newRow("hang") << FaultMode::Hang;
    QTest::newRow("reset") << FaultMode::Reset;
    QTest::newRow("HTTP 500") << FaultMode::Http500;
    QTest::newRow("not found") << FaultMode::NotFound;
    QTest::newRow("slow trickle") << FaultMode::SlowTrickle;
    QTest::newRow("20 MB body") << FaultMode::HugeBody;
}

void TestFaults::faultInReadAhead()
{
    QFETCH(FaultMode, mode);
    const QStringList alone = PassOverFault(mode, 1);
    const QStringList ahead = PassOverFault(mode, 4);
    QCOMPARE(ahead, alone);
    // The pass did its work: the last row, after the fault, shows its new bid.
    static const QRegularExpression lastRow(u"^110000000206\\|Lot 6\\|[^|]*\\|8\\|"_s,
                                            QRegularExpression::MultilineOption);
    QVERIFY2(alone.join(u'\n').contains(lastRow), qPrintable(alone.join(u'\n')));
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
