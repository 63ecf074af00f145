// SPDX-License-Identifier: GPL-3.0-or-later
// Reading title, price, bids and end time out of item pages made by the local auction site's builders.
#include <QTest>
#include <QTimeZone>

#include "core/pages/pagereader.h"
#include "pages.h"

using namespace Qt::StringLiterals;
using auctionsite::Auction;
using auctionsite::ItemPageOptions;
using auctionsite::Layout;

namespace {

// A fixed site clock, so bid times, end times and the expected end text are the same on every run.
const QDateTime SiteNow(QDate(2026, 12, 13), QTime(18, 0), QTimeZone::utc());

// Not fixed price: 999.00 start with each bid adding 111.75; fixed price: 7.25. Bids fall one
// minute apart from the start, and the end is 2 h 2 min 5 s after the site clock.
Auction MakeAuction(bool fixedPrice, int bids, const QString& title = u"Brass carriage clock"_s)
{
    Auction a;
    a.number = 110000000001;
    a.title = title;
    a.seller = u"clockmaker"_s;
    a.startPriceCents = fixedPrice ? 725 : 99900;
    a.bidStepCents = 11175; // 999.00 then 1,110.75 then 1,222.50 ...
    a.start = SiteNow.addDays(-3);
    a.end = SiteNow.addSecs(2 * 3600 + 125);
    a.fixedPrice = fixedPrice;
    for (int i = 0; i < bids; ++i)
        a.bidTimes.append(a.start.addSecs(60 * (i + 1)));
    return a;
}

// The end time as the reader gives it: the site's own zone, day first.
QString ExpectedEnd(const Auction& a, Layout layout)
{
    // The UK layout is read in London time and every other layout in Los Angeles time, formatted
    // with the C locale so month names stay in English.
    const QTimeZone zone(layout == Layout::Uk ? "Europe/London" : "America/Los_Angeles");
    return QLocale::c().toString(a.end.toTimeZone(zone), u"dd-MMM-yy hh:mm:ss"_s);
}

} // namespace

class TestPageReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void readers_data();
    void readers();
    void entityPassesInOrder();
    void titleMarkerOnlyOnce();
    void shortUsTitleFails();
    void invalidItemPage();
    void endTimeBeyondScanRange();
    void positions();
};

void TestPageReader::readers_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("site");
    QTest::addColumn<QString>("title");
    // Prices are in ten-thousandths of the currency unit, cents times 100: 999.00 is 9990000.
    QTest::addColumn<qint64>("price"); // ten-thousandths
    QTest::addColumn<bool>("buyItNow");
    QTest::addColumn<int>("bids");
    QTest::addColumn<QString>("endTime");

    const Auction withBids = MakeAuction(false, 3);
    // Three bids make the current price 999.00 + 2 × 111.75 = 1,222.50, which is 12225000.
    QTest::newRow("US, current bid") << BuildItemPage(withBids, Layout::Us, SiteNow) << int(Site::US) << withBids.title
                                     << qint64(12225000) << false << 3 << ExpectedEnd(withBids, Layout::Us);
    QTest::newRow("UK, current bid in pounds")
        << BuildItemPage(withBids, Layout::Uk, SiteNow) << int(Site::UK) << withBids.title << qint64(12225000) << false
        << 3 << ExpectedEnd(withBids, Layout::Uk);
    const Auction noBids = MakeAuction(false, 0);
    QTest::newRow("US, starting bid, 0 bids")
        << BuildItemPage(noBids, Layout::Us, SiteNow) << int(Site::US) << noBids.title << qint64(9990000) << false << 0
        << ExpectedEnd(noBids, Layout::Us);
    const Auction twelve = MakeAuction(false, 12);
    // Twelve bids: 99900 + 11 × 11175 = 222825 cents, times 100.
    QTest::newRow("12 bids") << BuildItemPage(twelve, Layout::Us, SiteNow) << int(Site::US) << twelve.title
                             << qint64(99900 + 11 * 11175) * 100 << false << 12 << ExpectedEnd(twelve, Layout::Us);
    const Auction fixed = MakeAuction(true, 0);
    // Fixed price 725 cents gives 72500.
    QTest::newRow("US, fixed price with symbol")
        << BuildItemPage(fixed, Layout::Us, SiteNow) << int(Site::US) << fixed.title << qint64(72500) << true << 0
        << ExpectedEnd(fixed, Layout::Us);
    QTest::newRow("UK, fixed price under a dollar locale")
        << BuildItemPage(fixed, Layout::Uk, SiteNow) << int(Site::UK) << fixed.title << qint64(72500) << true << 0
        << ExpectedEnd(fixed, Layout::Uk);
    ItemPageOptions noSymbol;
    noSymbol.omitCurrencySymbol = true;
    // Without the currency symbol the fixed price cannot be read and comes out as 0, yet the page
    // is still valid.
    QTest::newRow("fixed price without symbol")
        << BuildItemPage(fixed, Layout::Us, SiteNow, noSymbol) << int(Site::US) << fixed.title << qint64(0) << true << 0
        << ExpectedEnd(fixed, Layout::Us);
    ItemPageOptions noPoint;
    noPoint.priceWithoutPoint = true;
    QTest::newRow("price without a point")
        << BuildItemPage(withBids, Layout::Us, SiteNow, noPoint) << int(Site::US) << withBids.title << qint64(0)
        << false << 3 << ExpectedEnd(withBids, Layout::Us);
    ItemPageOptions farBid;
    farBid.bidCountAwayFromLink = true;
    // The bid count is not found when '>' is too far before 'bid', so 0 is expected while the
    // price is still read.
    QTest::newRow("'>' too far before 'bid'")
        << BuildItemPage(twelve, Layout::Us, SiteNow, farBid) << int(Site::US) << twelve.title
        << qint64(99900 + 11 * 11175) * 100 << false << 0 << ExpectedEnd(twelve, Layout::Us);
    ItemPageOptions lineBreak;
    lineBreak.lineBreakInTitle = true;
    QTest::newRow("title with a line break, US")
        << BuildItemPage(withBids, Layout::Us, SiteNow, lineBreak) << int(Site::US) << withBids.title
        << qint64(12225000) << false << 3 << ExpectedEnd(withBids, Layout::Us);
    ItemPageOptions noEnd;
    noEnd.omitEndTime = true;
    // A missing end time gives an empty string rather than no value.
    QTest::newRow("end time missing") << BuildItemPage(withBids, Layout::Uk, SiteNow, noEnd) << int(Site::UK)
                                      << withBids.title << qint64(12225000) << false << 3 << QString();
    const Auction shortTitle = MakeAuction(false, 1, u"Pen"_s);
    // A three-letter US title is read in full; shortUsTitleFails shows a two-letter one is not.
    QTest::newRow("short US title") << BuildItemPage(shortTitle, Layout::Us, SiteNow) << int(Site::US) << u"Pen"_s
                                    << qint64(9990000) << false << 1 << ExpectedEnd(shortTitle, Layout::Us);
}

void TestPageReader::readers()
{
    QFETCH(QString, page);
    QFETCH(int, site);
    QFETCH(QString, title);
    QFETCH(qint64, price);
    QFETCH(bool, buyItNow);
    QFETCH(int, bids);
    QFETCH(QString, endTime);

    // Entities must be decoded before any reader runs, since the markers are searched in the
    // prepared text.
    PreparePage(page);
    const ItemPage item = ReadItemPage(page, static_cast<Site>(site));
    QVERIFY(item.communityItem);
    QVERIFY(item.validItem);
    QCOMPARE(item.title.value_or(u"<failed>"_s), title);
    QVERIFY(item.price.has_value());
    QCOMPARE(*item.price, price);
    QCOMPARE(item.buyItNow, buyItNow);
    QCOMPARE(item.bids.value_or(-1), bids);
    QCOMPARE(item.endTime.value_or(u"<failed>"_s), endTime);
}

void TestPageReader::entityPassesInOrder()
{
    // Each entity is decoded in a single pass in a fixed order, so &amp;gt; becomes &gt; and is
    // not decoded again into >.
    QString page = u"a &amp;gt; b &gt; c &lt; d &amp; e &amp;lt;"_s;
    PreparePage(page);
    QCOMPARE(page, u"a &gt; b > c < d & e &lt;"_s);

    // The title markup is decoded only once: three levels of escaping in the title leave two after
    // PreparePage.
    Auction a = MakeAuction(false, 2, u"Tom &amp;amp;gt; Jerry"_s);
    ItemPageOptions markup;
    markup.titleIsMarkup = true;
    QString built = BuildItemPage(a, Layout::Uk, SiteNow, markup);
    PreparePage(built);
    QCOMPARE(ExtractTitle(built, Site::UK).value_or(QString()), u"Tom &amp;gt; Jerry"_s);
}

void TestPageReader::titleMarkerOnlyOnce()
{
    // The title marker appears only once, so no title is read and the placeholder title is given
    // instead.
    const QString page = u"<html><head></head><script>x</script><style>y</style>"
                         "<h1 class=\"itemTitle\">Only once</h1>communityitem"_s;
    QCOMPARE(ExtractTitle(page, Site::UK).value_or(QString()), u"New item awaiting update..."_s);
}

void TestPageReader::shortUsTitleFails()
{
    // The same page gives no title for the US site but the two-letter title for the UK site.
    const QString page = u"</script><style>.itemTitle\">x</style><h1 class=\"itemTitle\">ab</h1>"_s;
    QVERIFY(!ExtractTitle(page, Site::US).has_value());
    QCOMPARE(ExtractTitle(page, Site::UK).value_or(QString()), u"ab"_s);
}

void TestPageReader::invalidItemPage()
{
    // An invalid item page still carries the community marker, while an empty page does not.
    QString page = BuildInvalidItemPage(110000000099, Layout::Us);
    PreparePage(page);
    QVERIFY(IsCommunityItem(page));
    QVERIFY(!IsValidItem(page));
    QVERIFY(!IsCommunityItem(QString()));
}

void TestPageReader::endTimeBeyondScanRange()
{
    // The scan position is 16 bits: an "end time" further in than that cannot be read.
    const QString near = u"<head>end time:  Mar-15-07 18:30:00 PDT"_s;
    QCOMPARE(ExtractEndTime(near, Site::US).value_or(QString()), u"15-Mar-07 18:30:00"_s);
    // 32800 filler characters push the marker beyond 32767, the largest 16-bit position.
    const QString far = u"<head>"_s + QString(32800, u'x') + u"end time:  Mar-15-07 18:30:00 PDT"_s;
    QVERIFY(!ExtractEndTime(far, Site::US).has_value());
    // A marker with nothing readable after it, or an ended page, gives an empty string rather than
    // no value.
    QCOMPARE(ExtractEndTime(u"<head>end time:"_s, Site::UK).value_or(u"x"_s), QString());
    QCOMPARE(ExtractEndTime(u"<head>ended"_s, Site::UK).value_or(u"x"_s), QString());
}

void TestPageReader::positions()
{
    // Positions count from 1 and the search starts at the given position inclusive: from 2 the
    // next match is at 4. No match, a case difference or a start past the end gives 0.
    QCOMPARE(MarkerPosition(u"abcabc", u"abc", 1), 1);
    QCOMPARE(MarkerPosition(u"abcabc", u"abc", 2), 4);
    QCOMPARE(MarkerPosition(u"abcabc", u"abc", 5), 0);
    QCOMPARE(MarkerPosition(u"abcabc", u"ABC", 1), 0);
    QCOMPARE(MarkerPosition(u"abc", u"c", 99), 0);
}

QTEST_MAIN(TestPageReader)
#include "tst_pagereader.moc"
