// SPDX-License-Identifier: GPL-3.0-or-later
// The item update against the running local auction site.
#include <QFile>
#include <QTest>

#include "core/state/watchlistmodel.h"
#include "core/monitor/itemupdate.h"
#include "core/storage/groupstore.h"
#include "siteharness.h"

using namespace Qt::StringLiterals;
using Col = WatchListModel::Column;

// Each slot builds a fresh SiteHarness, drives UpdateItem against the local auction site, and
// checks what the update leaves behind: the watch list cells, the counters in ctx().state and the
// window's panels and timers.
class TestItemUpdate : public QObject
{
    Q_OBJECT

private slots:
    void addThenFill();
    void numberRange_data();
    void numberRange();
    void numberInsideLongerRow();
    void rowFoundAgainAfterFetch_data();
    void rowFoundAgainAfterFetch();
    void failedPagesStartTimer2();
    void invalidItemRemoved_data();
    void invalidItemRemoved();
    void siteChangeReportedOnce();
    void removeEnded_data();
    void removeEnded();
    void alertTitleKept();
    void buyItNowMarkStaysOnItsRow();
    void busyFetcherGivesEmptyPage();
    void resortsByTimeLeftOnly();
    void ukSite();
    void amountsInSiteCurrency_data();
    void amountsInSiteCurrency();
};

void TestItemUpdate::addThenFill()
{
    SiteHarness h;
    h.AddAuction(110000000001, 2 * 3600 + 125, 3, false, u"Brass carriage clock"_s);
    AppContext& ctx = h.ctx();

    // The first call on a number not in the list only adds a placeholder row and returns false.
    // ItemRequests stays 0, so adding a row and fetching its page happen on separate calls.
    QVERIFY(!UpdateItem(ctx, 110000000001));
    QCOMPARE(ctx.list->RowCount(), 1);
    QCOMPARE(ctx.state.ItemCount, qint16(1));
    QCOMPARE(h.Cell(110000000001, Col::Description), u"New item awaiting update..."_s);
    QCOMPARE(h.Cell(110000000001, Col::HighBid), u"0"_s);
    QCOMPARE(h.Cell(110000000001, Col::Bids), u"0"_s);
    QCOMPARE(h.Cell(110000000001, Col::TimeRemaining), u"> Awaiting update..."_s);
    QCOMPARE(h.Cell(110000000001, Col::Ends), u"> Awaiting update..."_s);
    QCOMPARE(h.ItemRequests(110000000001), 0);
    // Panel 3 holds the total of the high bids. The placeholder's "0" gives $0.00.
    QCOMPARE(h.window->PanelText(3), u"Total: $0.00"_s);

    // The second call on the same number makes exactly one request and fills every column from the
    // page.
    QVERIFY(!UpdateItem(ctx, 110000000001));
    QCOMPARE(h.ItemRequests(110000000001), 1);
    QCOMPARE(h.Cell(110000000001, Col::Description), u"Brass carriage clock"_s);
    QCOMPARE(h.Cell(110000000001, Col::HighBid), u"$15.00"_s);
    QCOMPARE(h.Cell(110000000001, Col::Bids), u"3"_s);
    // The auction has 2 * 3600 + 125 = 7325 seconds left, which is 2 h 2 min 5 s. The seconds are
    // dropped from this display, giving "02 hrs, 02 mins".
    QCOMPARE(h.Cell(110000000001, Col::TimeRemaining), u"0 days, 02 hrs, 02 mins"_s);
    QCOMPARE(h.Cell(110000000001, Col::Ends), u"13-Dec-26 14:02:05"_s); // 20:02:05 UTC in Los Angeles
    QCOMPARE(h.window->PanelText(3), u"Total: $15.00"_s);
    QVERIFY(!ctx.state.ItemUpdating);
    // FetchAttempts is back at 3 after a page that reads. failedPagesStartTimer2 shows it falling
    // by one per failed page.
    QCOMPARE(ctx.state.FetchAttempts, 3);
}

void TestItemUpdate::numberRange_data()
{
    // The four rows sit on each side of both limits. Numbers from 1,000,000,000 to 999,999,999,999
    // (ten to twelve digits) get a row; one below or one above gets none.
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("999,999,999") << 999999999.0 << false;
    QTest::newRow("1,000,000,000") << 1000000000.0 << true;
    QTest::newRow("999,999,999,999") << 999999999999.0 << true;
    QTest::newRow("1,000,000,000,000") << 1000000000000.0 << false;
}

void TestItemUpdate::numberRange()
{
    QFETCH(double, number);
    QFETCH(bool, accepted);
    SiteHarness h;
    // The panel is preset so the test can tell whether the update touched the total. It must
    // change only when a row was added.
    h.window->SetPanelText(3, u"unchanged"_s);
    QVERIFY(!UpdateItem(h.ctx(), number));
    QCOMPARE(h.ctx().list->RowCount(), accepted ? 1 : 0);
    QCOMPARE(h.window->PanelText(3) == u"unchanged", !accepted);
    // ItemUpdating is cleared on both the accepted and the rejected path.
    QVERIFY(!h.ctx().state.ItemUpdating);
}

void TestItemUpdate::numberInsideLongerRow()
{
    SiteHarness h;
    h.AddAuction(1234567890, 3 * 3600, 1, false, u"Ten digit lot"_s);
    h.ctx().list->AppendRow({u"551234567890"_s, u"Other lot"_s, u"$3.00"_s, u"1"_s, u"x"_s, u"x"_s});
    // ItemCount is set by hand to match the row appended straight to the model.
    h.ctx().state.ItemCount = 1;
    // The longer row number merely holds the ten digits: the number gets a row of its own.
    h.AddFetchedRow(1234567890);
    // Two rows afterwards show that the fetched page went to a new row and the longer number's row
    // kept its own title.
    QCOMPARE(h.ctx().list->RowCount(), 2);
    QCOMPARE(h.Cell(1234567890, Col::Description), u"Ten digit lot"_s);
    QCOMPARE(h.Cell(551234567890, Col::Description), u"Other lot"_s);
}

void TestItemUpdate::rowFoundAgainAfterFetch_data()
{
    // When known is true, the site has the item and its page fills its row. When false, the page
    // marks the item invalid, so UpdateItem returns true and removes the row.
    QTest::addColumn<bool>("known");
    QTest::newRow("page written to its own row") << true;
    QTest::newRow("Invalid Item removes its own row") << false;
}

void TestItemUpdate::rowFoundAgainAfterFetch()
{
    QFETCH(bool, known);
    SiteHarness h;
    WatchListModel& list = *h.ctx().list;
    h.ctx().state.SortColumn = Col::ItemNumber; // no re-sort by the update itself
    if (known)
        h.AddAuction(110000000102, 3600 * 3, 3, false, u"Wanted lot"_s);
    // The neighbour's cells are kept in an array so every column can be compared after the update.
    const std::array<QString, WatchListModel::ColumnCount> other{
        u"110000000103"_s, u"Neighbour"_s, u"$5.00"_s, u"1"_s, u"x"_s, u"x"_s};
    list.AppendRow({u"110000000101"_s, u"First"_s, u"$1.00"_s, u"1"_s, u"x"_s, u"x"_s});
    list.AppendRow({u"110000000102"_s, u"Old title"_s, u"$1.00"_s, u"1"_s, u"x"_s, u"x"_s});
    list.AppendRow(other);
    h.ctx().state.ItemCount = 3;
    // While the page loads, other work removes the first row, so every row behind it moves up.
    connect(&h.site, &auctionsite::AuctionSite::requestReceived, this, [&] {
        if (const int row = h.RowOf(110000000101); row >= 0)
            list.RemoveRow(row);
    });
    QCOMPARE(UpdateItem(h.ctx(), 110000000102), !known);
    QCOMPARE(h.RowOf(110000000102) >= 0, known);
    if (known)
        QCOMPARE(h.Cell(110000000102, Col::Description), u"Wanted lot"_s);
    // The neighbour, now at index 1, must be unchanged in every column. This proves the write or
    // the removal hit the wanted row and not the one now at its old index.
    const int row = h.RowOf(110000000103);
    QVERIFY(row >= 0);
    for (int column = 0; column < WatchListModel::ColumnCount; ++column)
        QCOMPARE(list.Text(row, column), other[column]);
}

void TestItemUpdate::failedPagesStartTimer2()
{
    SiteHarness h;
    h.AddAuction(110000000002, 3600 * 5);
    h.AddFetchedRow(110000000002);
    AppContext& ctx = h.ctx();
    const QString title = h.Cell(110000000002, Col::Description);

    h.site.setItemFault(110000000002, auctionsite::FaultMode::Http500);
    // FetchAttempts starts at 3 and each failed page lowers it by one, so two 500 responses leave
    // it at 1.
    UpdateItem(ctx, 110000000002);
    UpdateItem(ctx, 110000000002);
    QCOMPARE(ctx.state.FetchAttempts, 1);
    // A proper page in between starts the count again.
    h.site.clearFaults();
    // One page that reads sets the count back to 3.
    UpdateItem(ctx, 110000000002);
    QCOMPARE(ctx.state.FetchAttempts, 3);
    h.site.setItemFault(110000000002, auctionsite::FaultMode::EmptyBody);
    UpdateItem(ctx, 110000000002);
    UpdateItem(ctx, 110000000002);
    QVERIFY(!h.window->Timer2()->isActive());
    // The third empty page in a row takes the count to zero. Timer2 starts, the count returns to
    // 3, and the row keeps its last description.
    UpdateItem(ctx, 110000000002);
    QVERIFY(h.window->Timer2()->isActive());
    QCOMPARE(ctx.state.FetchAttempts, 3);
    QCOMPARE(h.Cell(110000000002, Col::Description), title);
}

void TestItemUpdate::invalidItemRemoved_data()
{
    QTest::addColumn<bool>("notFound");
    QTest::newRow("sent with 200") << false;
    QTest::newRow("sent with 404") << true;
}

void TestItemUpdate::invalidItemRemoved()
{
    QFETCH(bool, notFound);
    SiteHarness h;
    h.AddAuction(110000000003, 3600);
    h.AddFetchedRow(110000000003);
    if (notFound)
        h.site.setItemFault(110000000777, auctionsite::FaultMode::NotFound);
    // The first call only adds a placeholder row, so ItemCount goes from 1 to 2.
    UpdateItem(h.ctx(), 110000000777); // a number the site does not know
    QCOMPARE(h.ctx().state.ItemCount, qint16(2));
    // The second call fetches the page. With either status the item is reported invalid, so its
    // row is removed, ItemCount drops back to 1, and the call returns true.
    QVERIFY(UpdateItem(h.ctx(), 110000000777));
    QCOMPARE(h.RowOf(110000000777), -1);
    QCOMPARE(h.ctx().list->RowCount(), 1);
    QCOMPARE(h.ctx().state.ItemCount, qint16(1));
}

void TestItemUpdate::siteChangeReportedOnce()
{
    SiteHarness h;
    const qint64 first = 110000000201;
    for (qint64 n = first; n < first + 7; ++n) {
        h.AddAuction(n, 3600 * 3, 2, false, u"Lot "_s + QString::number(n));
        h.AddFetchedRow(n);
    }
    // This counts how often the exact layout-change message was put to the prompt helper.
    const auto countReports = [&h] {
        return h.prompts.Asked().count(u"Talvon|The item pages can no longer be read: the site may have changed its "
                                       "layout. The rows keep their last values."_s);
    };
    auctionsite::ItemPageOptions redesigned;
    redesigned.titleWithoutMarker = true;
    for (qint64 n = first; n < first + 7; ++n)
        h.site.setItemPageOptions(n, redesigned);
    const QString price = h.Cell(first, Col::HighBid);
    const QString ends = h.Cell(first, Col::Ends);

    // Four unreadable pages in a row raise no report.
    for (qint64 n = first; n < first + 4; ++n)
        UpdateItem(h.ctx(), n);
    QCOMPARE(countReports(), 0);
    // The fifth unreadable page in a row raises the report once. The sixth and seventh do not
    // repeat it.
    UpdateItem(h.ctx(), first + 4);
    QCOMPARE(countReports(), 1);
    UpdateItem(h.ctx(), first + 5);
    UpdateItem(h.ctx(), first + 6);
    QCOMPARE(countReports(), 1);
    // The rows keep what they showed.
    QCOMPARE(h.Cell(first, Col::Description), u"Lot "_s + QString::number(first));
    QCOMPARE(h.Cell(first, Col::HighBid), price);
    QCOMPARE(h.Cell(first, Col::Ends), ends);

    // A page that reads ends the run; a new run of five is reported again.
    h.site.setItemPageOptions(first, {});
    UpdateItem(h.ctx(), first);
    // Pages first + 1 through first + 5 are five unreadable pages after a readable one, exactly
    // enough for a second report.
    for (qint64 n = first + 1; n < first + 6; ++n)
        UpdateItem(h.ctx(), n);
    QCOMPARE(countReports(), 2);
}

void TestItemUpdate::removeEnded_data()
{
    QTest::addColumn<bool>("removeEnded");
    QTest::newRow("removal wanted") << true;
    QTest::newRow("removal not wanted") << false;
}

void TestItemUpdate::removeEnded()
{
    QFETCH(bool, removeEnded);
    SiteHarness h;
    // The auction runs 90 seconds and the clock is then moved 120 seconds, so it has ended by the
    // time of the update.
    h.AddAuction(110000000004, 90, 4);
    h.AddFetchedRow(110000000004);
    h.Advance(120);
    const int row = h.RowOf(110000000004);
    h.ctx().list->SetText(row, Col::TimeRemaining, u"ENDED"_s); // as the countdown leaves it
    h.ctx().state.Options.RemoveEnded = removeEnded;
    // Counts are reset so that only requests made by the update below are counted.
    h.site.resetRequestCounts();

    // With RemoveEnded set, a row showing ENDED is dropped without a fetch and the call returns
    // true. Without it, the page is fetched once and both time columns read ENDED.
    QCOMPARE(UpdateItem(h.ctx(), 110000000004), removeEnded);
    if (removeEnded) {
        QCOMPARE(h.RowOf(110000000004), -1);
        QCOMPARE(h.ItemRequests(110000000004), 0);
        return;
    }
    QCOMPARE(h.ItemRequests(110000000004), 1);
    QCOMPARE(h.Cell(110000000004, Col::Ends), u"ENDED"_s);
    QCOMPARE(h.Cell(110000000004, Col::TimeRemaining), u"ENDED"_s);
    // Final: not fetched again.
    UpdateItem(h.ctx(), 110000000004);
    // The request count is still 1 after the second call.
    QCOMPARE(h.ItemRequests(110000000004), 1);
}

void TestItemUpdate::alertTitleKept()
{
    SiteHarness h;
    h.AddAuction(110000000005, 600, 1, false, u"Pocket watch"_s);
    h.AddFetchedRow(110000000005, true);
    const int row = h.RowOf(110000000005);
    // The description is given the *ALERT* prefix. The update must keep this title even though the
    // site has renamed the item.
    h.ctx().list->SetText(row, Col::Description, u"*ALERT*Pocket watch"_s);
    // Two minutes on, a second bid has come in and the seller renamed the item.
    h.Advance(120);
    auto auctions = h.site.auctions();
    for (auto& a : auctions) {
        if (a.number == 110000000005) {
            // A bid five seconds before the site's now raises the bid count from 1 to 2.
            a.bidTimes.append(h.siteNow.addSecs(-5));
            a.title = u"Renamed"_s;
        }
    }
    h.site.setAuctions(auctions);
    UpdateItem(h.ctx(), 110000000005);
    QCOMPARE(h.Cell(110000000005, Col::Description), u"*ALERT*Pocket watch"_s);
    QCOMPARE(h.Cell(110000000005, Col::Bids), u"2"_s);
    QCOMPARE(h.Cell(110000000005, Col::HighBid), u"$12.50"_s);
    // The 600-second auction, advanced 120 seconds, has 480 seconds = 8 min 0 s left. Close to the
    // end, the display shows seconds and carries a ">>>" prefix.
    QCOMPARE(h.Cell(110000000005, Col::TimeRemaining), u">>>  08 mins, 00 secs"_s);
}

void TestItemUpdate::buyItNowMarkStaysOnItsRow()
{
    SiteHarness h;
    h.AddAuction(110000000006, 3600 * 3, 0, true, u"Fixed price lamp"_s);
    h.AddAuction(110000000007, 3600 * 4, 1, false, u"Auction vase"_s);
    h.AddFetchedRow(110000000006);
    // A fixed-price item's description gets the "Buy It Now-" prefix.
    QCOMPARE(h.Cell(110000000006, Col::Description), u"Buy It Now-Fixed price lamp"_s);
    QCOMPARE(h.Cell(110000000006, Col::HighBid), u"$19.99"_s);
    // Nothing changed on the fixed-price page: the mark it raised must not reach the next title written.
    UpdateItem(h.ctx(), 110000000006);
    h.AddFetchedRow(110000000007);
    // The next row written, for an ordinary auction, must carry no prefix.
    QCOMPARE(h.Cell(110000000007, Col::Description), u"Auction vase"_s);
}

void TestItemUpdate::busyFetcherGivesEmptyPage()
{
    SiteHarness h;
    h.AddAuction(110000000008, 3600 * 3);
    h.AddAuction(110000000009, 3600 * 3);
    h.AddFetchedRow(110000000008);
    h.site.setItemFault(110000000009, auctionsite::FaultMode::Hang);
    // The 500 ms timeout bounds the hanging transfer, so FetchPage below returns.
    h.fetcher.SetTimeoutMs(500);
    h.site.resetRequestCounts();
    const QString before = h.Cell(110000000008, Col::HighBid);
    bool inner = false;
    // While a transfer hangs, an update of another row finds the fetcher busy.
    QTimer::singleShot(50, h.window.get(), [&] {
        QVERIFY(h.fetcher.StillExecuting());
        UpdateItem(h.ctx(), 110000000008);
        inner = true;
    });
    QVERIFY(
        h.fetcher.FetchPage(h.site.baseUrl().toString() + u"/ws/eBayISAPI.dll?ViewItem&item=110000000009"_s).isEmpty());
    QVERIFY(inner);
    // The nested update made no request and left the row's price as it was.
    QCOMPARE(h.ItemRequests(110000000008), 0);
    // Refused because another transfer ran, not failed: the count of failed pages stays.
    QCOMPARE(h.ctx().state.FetchAttempts, 3);
    QCOMPARE(h.Cell(110000000008, Col::HighBid), before);
}

void TestItemUpdate::resortsByTimeLeftOnly()
{
    SiteHarness h;
    h.AddAuction(110000000010, 3600 * 5, 9);
    h.AddAuction(110000000011, 3600 * 2, 1);
    h.AddFetchedRow(110000000010);
    h.AddFetchedRow(110000000011);
    // Sorted by time left: the sooner one first.
    QCOMPARE(h.ctx().list->Text(0, Col::ItemNumber), u"110000000011"_s);

    // The sort is switched to bids, descending, so the row with 9 bids leads.
    h.ctx().state.SortColumn = Col::Bids;
    h.ctx().list->SetSortKey(Col::Bids);
    h.ctx().list->SetSortOrder(WatchListModel::Order::Descending);
    h.ctx().list->SortAgain();
    QCOMPARE(h.ctx().list->Text(0, Col::ItemNumber), u"110000000010"_s);
    // Setting the leading row's bids to 0 means a re-sort by bids after the update would put the
    // other row, with 1 bid, first. It stays second because the update does not re-sort by this
    // column.
    h.ctx().list->SetText(0, Col::Bids, u"0"_s);
    UpdateItem(h.ctx(), 110000000011);
    QCOMPARE(h.ctx().list->Text(0, Col::ItemNumber), u"110000000010"_s);
}

void TestItemUpdate::ukSite()
{
    SiteHarness h;
    h.ctx().state.Country = u"UK"_s;
    // SyncClocks runs after Country changes and before any auction is created.
    h.SyncClocks();
    h.AddAuction(110000000012, 3600 + 65, 2, false, u"Tea set"_s);
    h.AddFetchedRow(110000000012);
    QCOMPARE(h.Cell(110000000012, Col::Description), u"Tea set"_s);
    QCOMPARE(h.Cell(110000000012, Col::HighBid), u"£12.50"_s); // the site's currency in the user's number format
    QCOMPARE(h.Cell(110000000012, Col::Ends), u"13-Dec-26 21:01:05"_s);
    // 3600 + 65 seconds is 1 h 1 min 5 s. Single units are shown as "hr" and "min".
    QCOMPARE(h.Cell(110000000012, Col::TimeRemaining), u"0 days, 01 hr, 01 min"_s);
}

void TestItemUpdate::amountsInSiteCurrency_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("bid");
    // Each row expects 101250 cents, that is 1012.50. The amount carries the site's currency
    // symbol and follows the user's number format; the German row groups with a dot, uses a
    // decimal comma, and puts a no-break space before the symbol.
    QTest::newRow("US user, US site") << u"en_US"_s << u"US"_s << u"$1,012.50"_s;
    QTest::newRow("UK user, US site") << u"en_GB"_s << u"US"_s << u"$1,012.50"_s;
    QTest::newRow("US user, UK site") << u"en_US"_s << u"UK"_s << u"£1,012.50"_s;
    QTest::newRow("German user, US site") << u"de_DE"_s << u"US"_s << u"1.012,50\u00A0$"_s;
}

void TestItemUpdate::amountsInSiteCurrency()
{
    QFETCH(QString, locale);
    QFETCH(QString, country);
    QFETCH(QString, bid);
    SiteHarness h;
    // The default locale changes for the whole process. The scope guard restores en_US on every
    // exit, including the early return of a failed QCOMPARE.
    QLocale::setDefault(QLocale(locale));
    const auto restoreLocale =
        qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
    h.ctx().state.Country = country;
    h.SyncClocks();
    h.AddAuction(110000000013, 3600 * 3, 0, false, u"Long case clock"_s);
    auto auctions = h.site.auctions();
    // The start price is 1012.50 with one bid, and the expected high bid equals that start price.
    auctions.first().startPriceCents = 101250;
    auctions.first().bidTimes.append(h.siteNow.addSecs(-60));
    h.site.setAuctions(auctions);
    h.AddFetchedRow(110000000013);
    QCOMPARE(h.Cell(110000000013, Col::HighBid), bid);
    QCOMPARE(h.window->PanelText(3), u"Total: "_s + bid);
    // The group file keeps the plain amount, whatever the user's or the site's currency.
    QVERIFY(SaveGroup(h.ctx()));
    QFile file(h.Data(u"GrpData0.bin"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The group file holds the number, title, amount and bids, each ended by CRLF, with blanks
    // around the numbers. The amount is written as "1012.5", with no symbol or grouping, whatever
    // the locale.
    QVERIFY(file.readAll().startsWith(" 110000000013 \r\nLong case clock\r\n 1012.5 \r\n 1 \r\n"));
}

// QTEST_MAIN is used rather than the GUI-less form because the harness creates a window.
QTEST_MAIN(TestItemUpdate)
#include "tst_itemupdate.moc"
