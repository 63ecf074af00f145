// SPDX-License-Identifier: GPL-3.0-or-later
// The item update against a misbehaving site: no crash, rows unchanged, the next good page updates them.
#include <QTest>

#include "core/state/watchlistmodel.h"
#include "core/monitor/itemupdate.h"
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
};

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

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
