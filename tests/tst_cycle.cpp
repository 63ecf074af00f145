// SPDX-License-Identifier: GPL-3.0-or-later
// The tick, the full update pass, the minute timer and the end-of-auction check, driven by hand with a
// settable clock against the local auction site.
#include <QTest>

#include "core/commands/capture.h"
#include "core/commands/sellerimport.h"
#include "core/state/watchlistmodel.h"
#include "core/monitor/alerts.h"
#include "core/monitor/cycle.h"
#include "core/monitor/itemupdate.h"
#include "siteharness.h"
#include "core/state/services.h"
#include "platform/regional.h"
#include "core/storage/settings.h"

using namespace Qt::StringLiterals;
using Col = WatchListModel::Column;

class TestCycle : public QObject
{
    Q_OBJECT

private slots:
    void newRowFetchedOnNextTick();
    void minuteMarks();
    void updatesTurnedOff();
    void dialogOpenFreezesCountdown();
    void queueDrainedOnce();
    void clockSynchronisedAtMostThreeTimes();
    void removalOfLastRowEndsCountdown();
    void updateAllProgress();
    void movingRowsEachFetchedOnce_data();
    void movingRowsEachFetchedOnce();
    void nestedTicksStartNoSecondPass();
    void numbersQueuedDuringFeedKept();
    void rowLimitOnEveryWayIn_data();
    void rowLimitOnEveryWayIn();
    void minuteTimerRunsDown();
    void closingTickAsksToClose();

    void alertOnceWithinAlertTime();
    void untickedFetchedBelowThreeMinutes();
    void snipeLimit();
    void updatesOffStillAlert();
    void unreadableEndSkipped();
    void removedRowDoesNotSkipNext();
    void finalFiguresWithinOneSnipeInterval_data();
    void finalFiguresWithinOneSnipeInterval();
    void finalFetchesWithinTheLimit();
};

void TestCycle::newRowFetchedOnNextTick()
{
    SiteHarness h;
    h.AddAuction(110000000020, 3600 * 6, 2, false, u"Clock"_s);
    UpdateItem(h.ctx(), 110000000020);
    QCOMPARE(h.ItemRequests(110000000020), 0);
    Tick(h.ctx());
    QCOMPARE(h.ItemRequests(110000000020), 1);
    QCOMPARE(h.Cell(110000000020, Col::Description), u"Clock"_s);
    QVERIFY(h.PanelTexts(2).contains(u"BUSY"_s));
    QCOMPARE(h.window->PanelText(2), QString());
    QVERIFY(!h.ctx().state.Busy);
}

void TestCycle::minuteMarks()
{
    SiteHarness h(5);
    h.AddAuction(110000000021, 3600 * 6);
    h.AddFetchedRow(110000000021);
    // Load set 60 ticks and the start-up ran the first tick; marks come every 11th tick.
    QCOMPARE(h.ctx().state.UpdateTicks, 59);
    QStringList marks;
    for (int tick = 2; tick <= 58; ++tick) {
        Tick(h.ctx());
        const QString status = h.window->PanelText(1);
        if (!status.isEmpty())
            marks << QString::number(tick) + u": "_s + status;
    }
    QCOMPARE(marks,
             QStringList({u"11: 4 mins remaining until next update"_s, u"22: 3 mins remaining until next update"_s,
                          u"33: 2 mins remaining until next update"_s, u"44: 1 mins remaining until next update"_s}));
}

void TestCycle::updatesTurnedOff()
{
    SiteHarness h(1, false);
    h.AddAuction(110000000022, 60, 2);
    h.AddFetchedRow(110000000022);
    h.site.resetRequestCounts();
    QCOMPARE(h.ctx().state.UpdateTicks, 11);
    for (int i = 0; i < 11; ++i)
        Tick(h.ctx());
    QCOMPARE(h.window->PanelText(1), u"Automatic updates turned off"_s);
    QCOMPARE(h.ctx().state.UpdateTicks, 12);
    // The end-of-auction check ran on every tick, but fetched nothing with automatic updates off.
    QCOMPARE(h.ItemRequests(110000000022), 0);
}

void TestCycle::dialogOpenFreezesCountdown()
{
    SiteHarness h;
    h.AddAuction(110000000023, 3600 * 3);
    h.AddFetchedRow(110000000023);
    Tick(h.ctx());
    const QString before = h.Cell(110000000023, Col::TimeRemaining);
    h.ctx().state.DialogOpen = true;
    h.Advance(600);
    Tick(h.ctx());
    QCOMPARE(h.Cell(110000000023, Col::TimeRemaining), before);
    h.ctx().state.DialogOpen = false;
    Tick(h.ctx());
    QVERIFY(h.Cell(110000000023, Col::TimeRemaining) != before);
}

void TestCycle::queueDrainedOnce()
{
    SiteHarness h;
    // Requests are counted as fetching one page at a time makes them: a page read ahead for a row that the
    // countdown then passes over (the sort moved it up) is requested again by the next tick.
    h.settings.Write(AppTavo, SectionOptions, u"READAHEAD"_s, u"1"_s);
    for (qint64 n : {110000000024, 110000000025, 110000000026})
        h.AddAuction(n, 3600 * 4);
    h.AddAuction(110000000027, 3600 * 5);
    h.AddFetchedRow(110000000027);
    SharedState& st = h.ctx().state;
    st.PendingItems[0] = 110000000024;
    st.PendingItems[1] = 110000000025;
    st.PendingItems[2] = 110000000026;
    st.PendingCount = 3;
    st.Busy = true; // an operation is under way: the tick leaves the queue alone but clears Busy at its end
    Tick(h.ctx());
    QCOMPARE(st.PendingCount, qint16(3));
    QVERIFY(!st.Busy);
    Tick(h.ctx());
    QCOMPARE(st.PendingCount, qint16(0));
    QCOMPARE(h.ctx().list->RowCount(), 4);
    for (qint64 n : {110000000024, 110000000025, 110000000026}) {
        QCOMPARE(h.Cell(n, Col::Ends), u"> Awaiting update..."_s);
        QCOMPARE(h.ItemRequests(n), 0);
    }
    // The countdowns of the next ticks fetch them, once each. The list is sorted again after every fetch,
    // so a tick may pass over a row that moved up; the next tick takes it.
    for (int tick = 0; tick < 3; ++tick)
        Tick(h.ctx());
    for (qint64 n : {110000000024, 110000000025, 110000000026}) {
        QCOMPARE(h.ItemRequests(n), 1);
        QVERIFY(h.Cell(n, Col::Description).startsWith(u"Item "_s));
    }
}

void TestCycle::clockSynchronisedAtMostThreeTimes()
{
    SiteHarness h(5, true, true);
    // The start-up's own tick synchronised once (the run marker exists); two more ticks use up the rest.
    for (int i = 0; i < 6; ++i)
        Tick(h.ctx());
    QCOMPARE(h.site.requestCount(u"/location5.php3/America/Los_Angeles"_s), 3);
    QCOMPARE(h.ctx().state.SyncAttempts, 0);
}

void TestCycle::removalOfLastRowEndsCountdown()
{
    SiteHarness h;
    h.AddAuction(110000000028, 3600 * 2);
    h.AddFetchedRow(110000000028);
    UpdateItem(h.ctx(), 110000000888); // unknown to the site: its fetch removes it
    QCOMPARE(h.ctx().list->RowCount(), 2);
    Tick(h.ctx());
    QCOMPARE(h.ctx().list->RowCount(), 1);
    QCOMPARE(h.RowOf(110000000888), -1);
    QVERIFY(!h.ctx().state.Busy);
}

void TestCycle::updateAllProgress()
{
    SiteHarness h;
    for (qint64 n = 110000000030; n < 110000000034; ++n) {
        h.AddAuction(n, 3600 * (n - 110000000029));
        h.AddFetchedRow(n);
    }
    h.panels.clear();
    h.site.resetRequestCounts();
    UpdateAll(h.ctx());
    QCOMPARE(h.PanelTexts(2), QStringList({u"25%"_s, u"50%"_s, u"75%"_s, u"100%"_s, QString()}));
    for (qint64 n = 110000000030; n < 110000000034; ++n)
        QCOMPARE(h.ItemRequests(n), 1);
    QCOMPARE(h.window->PanelText(1), u"Lasted updated "_s + FormatGeneralDate(h.clock.Now()));
    QVERIFY(!h.ctx().state.Busy);
    QVERIFY(!h.ctx().state.UpdatingAll);
}

void TestCycle::movingRowsEachFetchedOnce_data()
{
    QTest::addColumn<bool>("pass");
    QTest::newRow("update pass") << true;
    QTest::newRow("tick") << false;
}

// Sorted by time left, awaiting rows stand first and each row moves down once it is written: neither the pass
// nor the tick may pass over the row that moves up into its place, or fetch the moved one again.
void TestCycle::movingRowsEachFetchedOnce()
{
    QFETCH(bool, pass);
    SiteHarness h;
    AppContext& ctx = h.ctx();
    ctx.state.SortColumn = WatchListModel::TimeRemaining;
    ctx.list->SetSortKey(Col::TimeRemaining);
    ctx.list->SetSortOrder(WatchListModel::Order::Ascending);
    const qint64 first = 110000000040;
    for (qint64 n = first; n < first + 6; ++n) {
        h.AddAuction(n, 3600 * (first + 7 - n));
        UpdateItem(ctx, n);
    }
    QCOMPARE(ctx.list->RowCount(), 6);
    if (pass)
        UpdateAll(ctx);
    else
        Tick(ctx);
    for (qint64 n = first; n < first + 6; ++n) {
        QCOMPARE(h.ItemRequests(n), 1);
        QVERIFY(h.Cell(n, Col::Ends) != TextAwaitingTime);
    }
    QVERIFY(!ctx.state.Busy);
}

void TestCycle::nestedTicksStartNoSecondPass()
{
    SiteHarness h;
    SharedState& st = h.ctx().state;
    for (qint64 n = 110000000040; n < 110000000044; ++n) {
        h.AddAuction(n, 3600 * (n - 110000000039));
        h.AddFetchedRow(n);
    }
    h.site.resetRequestCounts();
    // Ticks that fall inside the pass's fetches, each of them due for a pass of its own.
    int nested = 0;
    bool busyHeld = true;
    connect(&h.site, &auctionsite::AuctionSite::requestReceived, this, [&] {
        if (nested++ > 8)
            return;
        st.UpdateTicks = 0;
        Tick(h.ctx());
        busyHeld = busyHeld && st.Busy;
    });
    st.UpdateTicks = 0;
    Tick(h.ctx());
    QVERIFY(nested >= 4);
    QVERIFY(busyHeld);
    for (qint64 n = 110000000040; n < 110000000044; ++n)
        QCOMPARE(h.ItemRequests(n), 1);
    QCOMPARE(st.FetchAttempts, 3);
    QVERIFY(!h.fetcher.StillExecuting());
    QVERIFY(!st.Busy);
    QVERIFY(!st.UpdatingAll);
    QCOMPARE(st.ListWork, 0);
}

void TestCycle::numbersQueuedDuringFeedKept()
{
    SiteHarness h;
    SharedState& st = h.ctx().state;
    h.AddAuction(110000000050, 3600 * 4);
    h.AddFetchedRow(110000000050);
    st.PendingItems[0] = 110000000050; // a known row: the feed fetches its page
    st.PendingItems[1] = 110000000051;
    st.PendingCount = 2;
    // While the feed waits for that page, another number joins the queue.
    connect(&h.site, &auctionsite::AuctionSite::requestReceived, this, [&] {
        if (h.RowOf(110000000052) < 0 && st.PendingCount < 3)
            QueueNumber(h.ctx(), 110000000052);
    });
    DrainQueue(h.ctx());
    QCOMPARE(st.PendingCount, qint16(0));
    QVERIFY(h.RowOf(110000000051) >= 0);
    QVERIFY(h.RowOf(110000000052) >= 0);
}

void TestCycle::rowLimitOnEveryWayIn_data()
{
    QTest::addColumn<bool>("import");
    QTest::newRow("queue feed") << false;
    QTest::newRow("seller import") << true;
}

void TestCycle::rowLimitOnEveryWayIn()
{
    QFETCH(bool, import);
    SiteHarness h;
    AppContext& ctx = h.ctx();
    h.AddAuction(110000000060, 3600);
    for (int i = 0; i < 99; ++i)
        ctx.list->AppendRow({QString::number(130000000000LL + i), u"Lot"_s, u"$1.00"_s, u"1"_s, u"x"_s, u"x"_s});
    ctx.state.ItemCount = 99;
    if (import) {
        ctx.list->AppendRow({u"130000000099"_s, u"Lot"_s, u"$1.00"_s, u"1"_s, u"x"_s, u"x"_s});
        ctx.prompts->SetNextInput(u"seller"_s);
        AddSellerItems(ctx);
    } else {
        ctx.state.PendingItems[0] = 110000000061;
        ctx.state.PendingItems[1] = 110000000062;
        ctx.state.PendingCount = 2;
        h.panels.clear();
        DrainQueue(ctx);
        QCOMPARE(ctx.state.PendingCount, qint16(0));
    }
    QCOMPARE(ctx.list->RowCount(), 100);
    QVERIFY(h.PanelTexts(1).contains(u"!Maximum of 100 items reached, remove unwanted items"_s));
    if (import) {
        // What the import queued meets the same limit when the tick feeds it.
        h.panels.clear();
        DrainQueue(ctx);
        QCOMPARE(ctx.list->RowCount(), 100);
        QVERIFY(h.PanelTexts(1).contains(u"!Maximum of 100 items reached, remove unwanted items"_s));
    }
}

void TestCycle::minuteTimerRunsDown()
{
    SiteHarness h;
    h.settings.Write(AppTavo, u"OPTIONS"_s, u"TMOUT"_s, u"2"_s);
    h.ctx().state.TimeoutMinutes = 2;
    h.window->SetTimer2Enabled(true);
    MinuteTimer(h.ctx());
    QVERIFY(h.window->Timer2()->isActive());
    MinuteTimer(h.ctx());
    QVERIFY(!h.window->Timer2()->isActive());
    QCOMPARE(h.ctx().state.TimeoutMinutes, 2);
}

void TestCycle::closingTickAsksToClose()
{
    SiteHarness h;
    h.ctx().state.Closing = true;
    Tick(h.ctx());
    QTRY_COMPARE_WITH_TIMEOUT(h.endProcessCalls, 1, 2000);
    QVERIFY(h.window->ShutdownDone());
}

void TestCycle::alertOnceWithinAlertTime()
{
    SiteHarness h;
    h.ctx().state.Options.AlertMinutes = 15;
    h.AddAuction(110000000040, 16 * 60 + 30, 1, false, u"Globe"_s);
    h.AddFetchedRow(110000000040, true);
    CheckAlerts(h.ctx());
    QVERIFY(h.sound.played.isEmpty());
    h.Advance(60); // 15 minutes and 30 seconds left: 15 minute boundaries
    CheckAlerts(h.ctx());
    QCOMPARE(h.Cell(110000000040, Col::Description), u"*ALERT*Globe"_s);
    QCOMPARE(h.sound.played, QStringList{h.ctx().state.AlertSound.SamplePath});
    h.Advance(30);
    CheckAlerts(h.ctx());
    QCOMPARE(h.sound.played.size(), 1);
    QCOMPARE(h.Cell(110000000040, Col::Description), u"*ALERT*Globe"_s);
    QVERIFY(!h.ctx().state.Busy);
}

void TestCycle::untickedFetchedBelowThreeMinutes()
{
    SiteHarness h;
    h.AddAuction(110000000041, 4 * 60 + 10);
    h.AddFetchedRow(110000000041, false);
    h.site.resetRequestCounts();
    CheckAlerts(h.ctx());
    QCOMPARE(h.ItemRequests(110000000041), 0);
    h.Advance(120); // 2 minutes 10 seconds left
    CheckAlerts(h.ctx());
    QCOMPARE(h.ItemRequests(110000000041), 1);
    QVERIFY(h.sound.played.isEmpty());
    QVERIFY(!h.Cell(110000000041, Col::Description).startsWith(u"*ALERT*"_s));
}

void TestCycle::snipeLimit()
{
    SiteHarness h;
    h.ctx().state.Config.MaxSnipeItems = 4;
    for (qint64 n = 110000000050; n < 110000000056; ++n) {
        h.AddAuction(n, 120 + (n - 110000000050) * 5);
        h.AddFetchedRow(n, false);
    }
    h.site.resetRequestCounts();
    CheckAlerts(h.ctx());
    int fetched = 0;
    for (int row = 0; row < h.ctx().list->RowCount(); ++row) {
        const qint64 n = h.ctx().list->Text(row, Col::ItemNumber).toLongLong();
        QCOMPARE(h.ItemRequests(n), row < 4 ? 1 : 0);
        fetched += h.ItemRequests(n);
    }
    QCOMPARE(fetched, 4);
}

void TestCycle::updatesOffStillAlert()
{
    SiteHarness h;
    h.ctx().state.Config.UpdateActive = false;
    h.AddAuction(110000000060, 100);
    h.AddAuction(110000000061, 200);
    h.AddFetchedRow(110000000060, true);
    h.AddFetchedRow(110000000061, false);
    h.site.resetRequestCounts();
    CheckAlerts(h.ctx());
    CheckAlerts(h.ctx());
    QVERIFY(h.Cell(110000000060, Col::Description).startsWith(u"*ALERT*"_s));
    QCOMPARE(h.sound.played.size(), 1);
    QCOMPARE(h.ItemRequests(110000000060) + h.ItemRequests(110000000061), 0);
}

void TestCycle::unreadableEndSkipped()
{
    SiteHarness h;
    h.AddAuction(110000000062, 300);
    h.AddFetchedRow(110000000062, true);
    h.ctx().list->AppendRow({u"110000000063"_s, u"Odd"_s, u"$1.00"_s, u"1"_s, u"!"_s, QString()}, true);
    h.ctx().list->SortAgain();
    QCOMPARE(h.ctx().list->Text(0, Col::ItemNumber), u"110000000063"_s);
    CheckAlerts(h.ctx());
    // The row with an empty end is passed over; the ticked row after it still alerts.
    QVERIFY(h.Cell(110000000062, Col::Description).startsWith(u"*ALERT*"_s));
    QVERIFY(!h.ctx().state.Busy);
}

void TestCycle::removedRowDoesNotSkipNext()
{
    SiteHarness h;
    h.AddAuction(110000000064, 90);
    h.AddFetchedRow(110000000064, false);
    h.AddAuction(110000000065, 100);
    h.AddFetchedRow(110000000065, false);
    // The first row's auction vanished from the site: its fetch removes it.
    auto auctions = h.site.auctions();
    auctions.removeIf([](const auctionsite::Auction& a) { return a.number == 110000000064; });
    h.site.setAuctions(auctions);
    h.site.resetRequestCounts();
    CheckAlerts(h.ctx());
    QCOMPARE(h.RowOf(110000000064), -1);
    QCOMPARE(h.ItemRequests(110000000065), 1);
}

void TestCycle::finalFiguresWithinOneSnipeInterval_data()
{
    QTest::addColumn<bool>("removeEnded");
    QTest::newRow("ended rows kept") << false;
    QTest::newRow("ended rows removed") << true;
}

void TestCycle::finalFiguresWithinOneSnipeInterval()
{
    QFETCH(bool, removeEnded);
    SiteHarness h;
    SharedState& st = h.ctx().state;
    st.Options.SnipeSeconds = 15;
    st.Options.RemoveEnded = removeEnded;
    constexpr qint64 n = 110000000070;
    auctionsite::Auction lamp = h.AddAuction(n, 62, 8, false, u"Signed Brass Ship Lamp"_s);
    h.AddFetchedRow(n, true);
    // Its last two bids come in its last seconds, after the last fetch before the end.
    lamp.bidTimes += {lamp.end.addSecs(-2), lamp.end.addSecs(-1)};
    h.site.setAuctions({lamp});
    st.UpdateTicks = 1000; // no update pass comes in these minutes

    qint64 finalAfter = -1;
    for (int tick = 0; tick < 40 && finalAfter < 0; ++tick) {
        h.Advance(5);
        Tick(h.ctx());
        if (h.Cell(n, Col::Ends) == TextEnded)
            finalAfter = lamp.end.secsTo(h.siteNow);
    }
    QVERIFY2(finalAfter >= 0 && finalAfter <= st.Options.SnipeSeconds, qPrintable(QString::number(finalAfter)));
    QCOMPARE(h.Cell(n, Col::Bids), u"10"_s);
    QCOMPARE(h.Cell(n, Col::HighBid), FormatCurrency(auctionsite::PriceCentsAt(lamp, lamp.end) * 100));
    QCOMPARE(h.Cell(n, Col::TimeRemaining), TextEnded);

    // Final: no further fetch; the update pass then ends the row as it always has.
    const int fetched = h.ItemRequests(n);
    for (int tick = 0; tick < 6; ++tick) {
        h.Advance(5);
        Tick(h.ctx());
    }
    QCOMPARE(h.ItemRequests(n), fetched);
    UpdateAll(h.ctx());
    QCOMPARE(h.RowOf(n) < 0, removeEnded);
    QCOMPARE(h.ItemRequests(n), fetched);
}

void TestCycle::finalFetchesWithinTheLimit()
{
    SiteHarness h;
    SharedState& st = h.ctx().state;
    st.Config.MaxSnipeItems = 2;
    for (qint64 n = 110000000080; n < 110000000083; ++n) {
        h.AddAuction(n, 60);
        h.AddFetchedRow(n, false);
    }
    h.Advance(65);
    for (int row = 0; row < h.ctx().list->RowCount(); ++row)
        h.ctx().list->SetText(row, Col::TimeRemaining, TextEnded); // as the countdown marks an end
    h.site.resetRequestCounts();
    CheckAlerts(h.ctx());
    int fetched = 0;
    for (qint64 n = 110000000080; n < 110000000083; ++n)
        fetched += h.ItemRequests(n);
    QCOMPARE(fetched, 2);
    // The next check takes the one left over; the final rows are not fetched again.
    CheckAlerts(h.ctx());
    for (qint64 n = 110000000080; n < 110000000083; ++n) {
        QCOMPARE(h.ItemRequests(n), 1);
        QCOMPARE(h.Cell(n, Col::Ends), TextEnded);
    }
}

QTEST_MAIN(TestCycle)
#include "tst_cycle.moc"
