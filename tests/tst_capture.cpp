// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard watcher, the clipboard capture and the add-item window, against the local auction site.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/commands/capture.h"
#include "core/state/watchlistmodel.h"
#include "ui/addauctionwindow.h"
#include "ui/clipboardwatcher.h"
#include "platform/twips.h"
#include "siteharness.h"

using namespace Qt::StringLiterals;
using Col = WatchListModel::Column;

namespace {

void Copy(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    QCoreApplication::processEvents();
}

} // namespace

class TestCapture : public QObject
{
    Q_OBJECT

private slots:
    void watcherStartsAndEndsOnce();
    void watcherReportsChangesOnly();
    void watcherDoubleClickAndSize();
    void capture_data();
    void capture();
    void sameNumberCapturedOnce();
    void itemAddress_data();
    void itemAddress();
    void copiedAddressCaptured();
    void placement_data();
    void placement();
    void manualEntry_data();
    void manualEntry();
    void manualEntryWindowRestsTheWatcher();
    void twelveDigitsShownWhole();
};

void TestCapture::watcherStartsAndEndsOnce()
{
    ClipboardWatcher watcher;
    QSignalSpy spy(&watcher, &ClipboardWatcher::ClipboardChanged);

    watcher.EndClipboardViewer(); // an end without a start does nothing
    QVERIFY(!watcher.ViewerStarted());
    Copy(u"first"_s);
    QCOMPARE(spy.count(), 0);

    watcher.StartClipboardViewer();
    watcher.StartClipboardViewer(); // joins once: one event per change, not two
    QVERIFY(watcher.ViewerStarted());
    Copy(u"second"_s);
    QCOMPARE(spy.count(), 1);

    watcher.EndClipboardViewer();
    watcher.EndClipboardViewer();
    QVERIFY(!watcher.ViewerStarted());
    Copy(u"third"_s);
    QCOMPARE(spy.count(), 1);
}

void TestCapture::watcherReportsChangesOnly()
{
    Copy(u"already there"_s);
    int events = 0;
    {
        ClipboardWatcher watcher;
        connect(&watcher, &ClipboardWatcher::ClipboardChanged, this, [&events] { ++events; });
        watcher.StartClipboardViewer();
        QCoreApplication::processEvents();
        QCOMPARE(events, 0);
        Copy(u"next"_s);
        QCOMPARE(events, 1);
        // The mouse selection is not the clipboard.
        QGuiApplication::clipboard()->setText(u"highlighted"_s, QClipboard::Selection);
        QCoreApplication::processEvents();
        QCOMPARE(events, 1);
    }
    // Destroyed while started: the clipboard no longer reaches it.
    Copy(u"after"_s);
    QCOMPARE(events, 1);
}

void TestCapture::watcherDoubleClickAndSize()
{
    QWidget parent;
    auto* watcher = new ClipboardWatcher(&parent);
    parent.show();
    QSignalSpy spy(watcher, &ClipboardWatcher::ClipboardChanged);
    QTest::mouseDClick(watcher, Qt::LeftButton);
    QCOMPARE(spy.count(), 1); // while stopped too

    watcher->resize(200, 10);
    QCOMPARE(watcher->size(), QSize(32, 32));
}

void TestCapture::capture_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("dialogOpen");
    QTest::addColumn<int>("queuedBefore");
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<qint64>("rowFor"); // the number whose row must exist and be filled, 0 for none
    QTest::addColumn<int>("queuedAfter");
    QTest::addColumn<QString>("status"); // panel 1 afterwards
    QTest::addColumn<double>("lastNumber");

    const QString queued = u"Item #1234567890 added from clipboard, please wait..."_s;
    const QString full = u"!Maximum of 100 items reached, remove unwanted items"_s;
    QTest::newRow("option off") << false << false << false << 0 << 0 << u"1234567890"_s << 0LL << 0 << QString() << 0.0;
    QTest::newRow("ten digits, nothing running")
        << true << false << false << 0 << 0 << u"1234567890"_s << 1234567890LL << 0 << QString() << 1234567890.0;
    QTest::newRow("blanks inside the number") << true << false << false << 0 << 0 << u"  12 345 67890 word"_s
                                              << 1234567890LL << 0 << QString() << 1234567890.0;
    QTest::newRow("word first") << true << false << false << 0 << 0 << u"word 1234567890"_s << 0LL << 0 << QString()
                                << 0.0;
    QTest::newRow("busy: queued") << true << true << false << 0 << 0 << u"1234567890"_s << 0LL << 1 << queued
                                  << 1234567890.0;
    QTest::newRow("busy: 1,000,000,000 dropped")
        << true << true << false << 0 << 0 << u"1000000000"_s << 0LL << 0 << QString() << 0.0;
    QTest::newRow("free: 1,000,000,000 added")
        << true << false << false << 0 << 0 << u"1000000000"_s << 1000000000LL << 0 << QString() << 1e9;
    QTest::newRow("busy: queue of 100 full")
        << true << true << false << 100 << 0 << u"1234567890"_s << 0LL << 100 << QString() << 0.0;
    QTest::newRow("busy: 99 queued takes one more")
        << true << true << false << 99 << 0 << u"1234567890"_s << 0LL << 100 << queued << 1234567890.0;
    QTest::newRow("100 rows") << true << false << false << 0 << 100 << u"1234567890"_s << 0LL << 0 << full << 0.0;
    // The modal window holds the list still; the number waits for the first tick after it closes.
    QTest::newRow("About window open") << true << false << true << 0 << 0 << u"1234567890"_s << 0LL << 1 << queued
                                       << 1234567890.0;
}

void TestCapture::capture()
{
    QFETCH(bool, active);
    QFETCH(bool, busy);
    QFETCH(bool, dialogOpen);
    QFETCH(int, queuedBefore);
    QFETCH(int, rowsBefore);
    QFETCH(QString, copied);
    QFETCH(qint64, rowFor);
    QFETCH(int, queuedAfter);
    QFETCH(QString, status);
    QFETCH(double, lastNumber);

    SiteHarness h;
    AppContext& ctx = h.ctx();
    h.AddAuction(1234567890, 3600, 2, false, u"Pocket watch"_s);
    h.AddAuction(1000000000, 3600, 1, false, u"Lowest number"_s);
    QVERIFY(h.window->Watcher()->ViewerStarted()); // the default options capture
    ctx.state.Options.ClipboardActive = active;
    ctx.state.Busy = busy;
    ctx.state.DialogOpen = dialogOpen;
    ctx.state.PendingCount = qint16(queuedBefore);
    for (int i = 0; i < rowsBefore; ++i)
        ctx.list->AppendRow({QString::number(110000000000LL + i), u"Lot"_s, u"$1.00"_s, u"1"_s, u"x"_s, u"x"_s});
    h.window->SetPanelText(1, QString());

    Copy(copied);

    QCOMPARE(ctx.list->RowCount(), rowsBefore + (rowFor ? 1 : 0));
    if (rowFor) {
        QVERIFY(h.Cell(rowFor, Col::Description) != u"New item awaiting update..."_s);
        QCOMPARE(h.ItemRequests(rowFor), 1);
        QVERIFY(h.window->PanelText(3).startsWith(u"Total: "_s));
    }
    QCOMPARE(int(ctx.state.PendingCount), queuedAfter);
    if (queuedAfter > queuedBefore)
        QCOMPARE(ctx.state.PendingItems[queuedAfter - 1], 1234567890.0);
    QCOMPARE(h.window->PanelText(1), status);
    QCOMPARE(ctx.state.LastClipboardNumber, lastNumber);
    QCOMPARE(ctx.state.Busy, busy);
}

void TestCapture::sameNumberCapturedOnce()
{
    SiteHarness h;
    h.AddAuction(1234567890, 3600);
    h.AddAuction(1234567891, 3600);
    AppContext& ctx = h.ctx();

    Copy(u"1234567890"_s);
    QCOMPARE(h.ItemRequests(1234567890), 1);
    Copy(u"1234567890 "_s); // the text changed, the number did not
    QCOMPARE(h.ItemRequests(1234567890), 1);
    Copy(u"1234567891"_s);
    Copy(u"1234567890"_s);
    QCOMPARE(h.ItemRequests(1234567890), 3); // a known row is refreshed by both calls
    QCOMPARE(ctx.list->RowCount(), 2);
}

void TestCapture::itemAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<double>("number"); // 0: not an item address of the site

    const QString us = u"https://cgi.ebay.com"_s;
    const QString uk = u"https://cgi.ebay.co.uk"_s;
    const QString local = u"http://127.0.0.1:8080/uk"_s;
    const QString shop = u"http://cgi.shop.test:8080"_s;
    const QString couk = u"http://shop.co.uk"_s;
    QTest::newRow("item page") << us << u"https://cgi.ebay.com/ws/eBayISAPI.dll?ViewItem&item=1234567890"_s
                               << 1234567890.0;
    QTest::newRow("item page over http, blanks around")
        << us << u"  http://cgi.ebay.com/ws/eBayISAPI.dll?ViewItem&item=1234567890\n"_s << 1234567890.0;
    QTest::newRow("item page, item not a number")
        << us << u"https://cgi.ebay.com/ws/eBayISAPI.dll?ViewItem&item=12ab"_s << 0.0;
    QTest::newRow("item page on another host of the site, as old mails have it")
        << us << u"https://www.ebay.com/ws/eBayISAPI.dll?ViewItem&item=1234567890"_s << 1234567890.0;
    QTest::newRow("item page on another site")
        << us << u"https://www.ebay.co.uk/ws/eBayISAPI.dll?ViewItem&item=1234567890"_s << 0.0;
    QTest::newRow("item page, item further on, fragment")
        << us << u"http://cgi.ebay.com/ws/eBayISAPI.dll?ViewItem&ssPageName=x|y&item=1234567890#top"_s << 1234567890.0;
    QTest::newRow("short form") << us << u"https://www.ebay.com/itm/1234567890"_s << 1234567890.0;
    QTest::newRow("short form with words and a query")
        << us << u"https://www.ebay.com/itm/Silver-pocket-watch/1234567890?hash=item1c"_s << 1234567890.0;
    QTest::newRow("short form on the domain") << uk << u"https://ebay.co.uk/itm/123456789012"_s << 123456789012.0;
    QTest::newRow("short form on the base")
        << local << u"http://127.0.0.1:8080/uk/itm/Lamp/1234567890"_s << 1234567890.0;
    QTest::newRow("short form, other port") << local << u"http://127.0.0.1:9090/uk/itm/1234567890"_s << 0.0;
    QTest::newRow("short form beside the base's folder")
        << local << u"http://127.0.0.1:8080/ukx/itm/1234567890"_s << 0.0;
    QTest::newRow("short form, the scheme's own port written")
        << us << u"https://www.ebay.com:443/itm/1234567890"_s << 1234567890.0;
    QTest::newRow("short form, other site") << us << u"https://www.ebay.co.uk/itm/1234567890"_s << 0.0;
    QTest::newRow("look-alike host") << us << u"https://www.notebay.com/itm/1234567890"_s << 0.0;
    QTest::newRow("look-alike domain") << us << u"https://ebay.com.example.org/itm/1234567890"_s << 0.0;
    QTest::newRow("two word folders") << us << u"https://www.ebay.com/itm/a/b/1234567890"_s << 0.0;
    QTest::newRow("not the item folder") << us << u"https://www.ebay.com/usr/1234567890"_s << 0.0;
    // Tracking queries as browsers leave them, partly unescaped, and a text fragment: only the path decides.
    QTest::newRow("tracking query with | ^ and a lone %")
        << shop
        << u"http://cgi.shop.test:8080/itm/Brass-lamp/1234567890?_trkparms=amclksrc%3DITM|aid%3D1^x&amdata=enc%3AAQ|tkp%3ABk%"_s
        << 1234567890.0;
    QTest::newRow("query with braces and a backtick")
        << shop << u"http://www.shop.test:8080/itm/1234567890?var={a}&b=`c`"_s << 1234567890.0;
    QTest::newRow("text fragment") << shop << u"http://cgi.shop.test:8080/itm/1234567890#:~:text=brass|lamp"_s
                                   << 1234567890.0;
    QTest::newRow("long form on www.") << shop
                                       << u"http://www.shop.test:8080/ws/eBayISAPI.dll?ViewItem&item=1234567890"_s
                                       << 1234567890.0;
    QTest::newRow("in angle brackets") << shop << u"<http://cgi.shop.test:8080/itm/1234567890>"_s << 1234567890.0;
    QTest::newRow("angle brackets with blanks around")
        << shop << u" <https://shop.test:8080/itm/1234567890>\n"_s << 1234567890.0;
    QTest::newRow("a blank inside angle brackets") << shop << u"< http://shop.test:8080/itm/1234567890>"_s << 0.0;
    QTest::newRow("two pairs of angle brackets") << shop << u"<<http://cgi.shop.test:8080/itm/1234567890>>"_s << 0.0;
    QTest::newRow("one angle bracket") << shop << u"<http://cgi.shop.test:8080/itm/1234567890"_s << 0.0;
    QTest::newRow("look-alike of a named site") << shop << u"http://notshop.test:8080/itm/1234567890"_s << 0.0;
    QTest::newRow("site's name under another") << shop << u"http://shop.test.example:8080/itm/1234567890"_s << 0.0;
    QTest::newRow("the site's name as user") << shop << u"http://shop.test:8080@evil.test:8080/itm/1234567890"_s << 0.0;
    QTest::newRow("upper-case scheme and host")
        << shop << u"HTTP://WWW.Shop.Test:8080/itm/1234567890"_s << 1234567890.0;
    // Under a two-part country ending the site is its registered name, never the ending.
    QTest::newRow("base under .co.uk: its own host")
        << couk << u"http://www.shop.co.uk/itm/1234567890"_s << 1234567890.0;
    QTest::newRow("base under .co.uk: the base") << couk << u"http://shop.co.uk/itm/1234567890"_s << 1234567890.0;
    QTest::newRow("base under .co.uk: another owner") << couk << u"http://evil.co.uk/itm/1234567890"_s << 0.0;
    QTest::newRow("base under .co.uk: another owner's long form")
        << couk << u"http://evil.co.uk/ws/eBayISAPI.dll?ViewItem&item=1234567890"_s << 0.0;
    QTest::newRow("a sentence with an address") << us << u"see https://www.ebay.com/itm/1234567890"_s << 0.0;
    QTest::newRow("a price") << us << u"$12.50"_s << 0.0;
    QTest::newRow("a bare number") << us << u"1234567890"_s << 0.0;
    QTest::newRow("no scheme") << us << u"www.ebay.com/itm/1234567890"_s << 0.0;
}

void TestCapture::itemAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, copied);
    QFETCH(double, number);
    const std::optional<double> read = ItemNumberFromAddress(copied, base);
    QCOMPARE(read.value_or(0.0), number);
}

// Copied addresses go the way of a copied number; any other text keeps the leading-number rule.
void TestCapture::copiedAddressCaptured()
{
    SiteHarness h;
    AppContext& ctx = h.ctx();
    h.AddAuction(1234567890, 3600, 2, false, u"Pocket watch"_s);
    h.AddAuction(1234567891, 3600, 2, false, u"Brass lamp"_s);
    const QString base = h.site.baseUrl().toString();

    Copy(base + u"/itm/Pocket-watch/1234567890"_s);
    QCOMPARE(h.ItemRequests(1234567890), 1);
    QCOMPARE(h.Cell(1234567890, Col::Description), u"Pocket watch"_s);
    Copy(base + u"/ws/eBayISAPI.dll?ViewItem&item=1234567891"_s);
    QCOMPARE(h.ItemRequests(1234567891), 1);
    // Another site's address reads 0 by the leading-number rule and adds nothing.
    Copy(u"https://www.example.org/itm/1234567892"_s);
    QCOMPARE(ctx.list->RowCount(), 2);
    QCOMPARE(ctx.state.LastClipboardNumber, 0.0);
}

void TestCapture::placement_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("two-thirds of the pointer") << QPoint(300, 150) << QPoint(200, 100);
    QTest::newRow("origin") << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("kept inside the right and lower edges") << QPoint(1500, 1100) << QPoint(1024 - 214, 768 - 41);
    QTest::newRow("off the screen to the left") << QPoint(-90, 30) << QPoint(0, 20);
}

void TestCapture::placement()
{
    QFETCH(QPoint, cursor);
    QFETCH(QPoint, expected);
    QCOMPARE(PointerPlacement(cursor, QSize(214, 41), QRect(0, 0, 1024, 768)), expected);
}

void TestCapture::manualEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("dialogOpen");
    QTest::addColumn<int>("queuedBefore");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("rowAdded");
    QTest::addColumn<int>("queuedAfter");
    QTest::addColumn<bool>("passWaiting");

    QTest::newRow("ten digits") << u"1234567890"_s << false << false << 0 << true << true << 0 << false;
    QTest::newRow("1000000000 is not above the limit")
        << u"1000000000"_s << false << false << 0 << false << false << 0 << false;
    QTest::newRow("nine digits") << u"999999999"_s << false << false << 0 << false << false << 0 << false;
    QTest::newRow("eleven digits") << u"12345678901"_s << false << false << 0 << true << true << 0 << false;
    QTest::newRow("twelve digits") << u"173563997304"_s << false << false << 0 << true << true << 0 << false;
    QTest::newRow("blanks around twelve digits")
        << u"  173563997304 "_s << false << false << 0 << true << true << 0 << false;
    QTest::newRow("a blank within the digits")
        << u"17356 3997304"_s << false << false << 0 << false << false << 0 << false;
    QTest::newRow("999999999999 is not below the limit")
        << u"999999999999"_s << false << false << 0 << false << false << 0 << false;
    QTest::newRow("thirteen digits") << u"1735639973041"_s << false << false << 0 << false << false << 0 << false;
    QTest::newRow("digits and a letter") << u"1234567890x"_s << false << false << 0 << false << false << 0 << false;
    QTest::newRow("a blank and nine digits") << u" 123456789"_s << false << false << 0 << false << false << 0 << false;
    QTest::newRow("busy, 9 queued: the tenth") << u"1234567890"_s << true << false << 9 << true << false << 10 << false;
    QTest::newRow("busy, 10 queued: dropped") << u"1234567890"_s << true << false << 10 << true << false << 10 << false;
    QTest::newRow("a pass waits on a fetch: queued") << u"1234567890"_s << false << false << 0 << true << false << 1
                                                     << true;
    QTest::newRow("About window open") << u"1234567890"_s << false << true << 0 << true << false << 0 << false;
}

void TestCapture::manualEntry()
{
    QFETCH(QString, typed);
    QFETCH(bool, busy);
    QFETCH(bool, dialogOpen);
    QFETCH(int, queuedBefore);
    QFETCH(bool, accepted);
    QFETCH(bool, rowAdded);
    QFETCH(int, queuedAfter);
    QFETCH(bool, passWaiting);

    SiteHarness h;
    AppContext& ctx = h.ctx();
    h.window->AddItemCommand();
    QPointer<AddAuctionWindow> window = h.window->AddItemWindow();
    QVERIFY(window);
    ctx.state.Busy = busy;
    ctx.state.DialogOpen = dialogOpen;
    ctx.state.PendingCount = qint16(queuedBefore);
    ctx.state.ListWork = passWaiting ? 1 : 0;
    QTest::keyClicks(window->NumberBox(), typed);
    QTest::keyClick(window->NumberBox(), Qt::Key_Return); // Enter presses OK

    QCOMPARE(window.isNull() || !window->isVisible(), accepted);
    QCOMPARE(ctx.prompts->Asked().contains(u"Talvon|Invalid Auction Number, please re-enter"_s), !accepted);
    if (!accepted) {
        QCOMPARE(ctx.prompts->AskedIcons().last(), Prompts::Icon::Warning);
        QCOMPARE(window->NumberBox()->text(), typed);
        QVERIFY(!h.window->Watcher()->ViewerStarted());
        window->close();
    }
    QCOMPARE(ctx.list->RowCount(), rowAdded ? 1 : 0);
    if (rowAdded) {
        const qint64 number = typed.trimmed().toLongLong();
        QCOMPARE(h.Cell(number, Col::Ends), u"> Awaiting update..."_s);
        QCOMPARE(h.ItemRequests(number), 0); // the tick fetches it
    }
    QCOMPARE(int(ctx.state.PendingCount), queuedAfter);
    QVERIFY(h.window->Watcher()->ViewerStarted());
}

void TestCapture::manualEntryWindowRestsTheWatcher()
{
    SiteHarness h;
    AppContext& ctx = h.ctx();
    ctx.state.Options.ClipboardActive = false;
    h.window->EndClipboardViewer();

    h.window->AddItemCommand();
    QPointer<AddAuctionWindow> window = h.window->AddItemWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), u"Enter eBay Auction Number"_s);
    QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
    QTest::keyClick(window->NumberBox(), Qt::Key_Escape);
    QVERIFY(window && window->isVisible()); // Escape does nothing

    window->findChild<QPushButton*>(u"cmdCancel"_s)->click();
    QTRY_VERIFY(window.isNull());
    // Either exit starts the watcher, whatever the option says.
    QVERIFY(h.window->Watcher()->ViewerStarted());

    // Opening ends it again; the window gets no second instance while one is open.
    h.window->AddItemCommand();
    QVERIFY(!h.window->Watcher()->ViewerStarted());
    AddAuctionWindow* first = h.window->AddItemWindow();
    h.window->AddItemCommand();
    QCOMPARE(h.window->AddItemWindow(), first);
    first->close();
    QVERIFY(h.window->Watcher()->ViewerStarted());
}

void TestCapture::twelveDigitsShownWhole()
{
    SiteHarness h;
    h.window->AddItemCommand();
    QPointer<AddAuctionWindow> window = h.window->AddItemWindow();
    QVERIFY(window);
    QLineEdit* box = window->NumberBox();
    const QString typed = u"888888888888"_s;
    QTest::keyClicks(box, typed);
    // With the cursor behind the last digit, a box too narrow scrolls the first digits out of view: its left
    // edge then stands in a later digit.
    QCOMPARE(box->cursorPosition(), typed.size());
    QCOMPARE(box->cursorPositionAt(QPoint(box->contentsRect().left() + 1, box->height() / 2)), 0);
    window->close();
}

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
