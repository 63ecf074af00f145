// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QStringDecoder>
#include <QTimeZone>
#include <QtTest>

#include "auction.h"
#include "auctionsite.h"
#include "pages.h"

using namespace Qt::StringLiterals;
using namespace auctionsite;

namespace {

// The readers below follow the program's contract for these pages: plain text search, 1-based positions, fixed
// offsets. They are deliberately naive so that a page that only looks right to a browser fails here.

// Position of `what` at or after `from` (1-based), 0 when absent.
qsizetype at(const QString& text, const QString& what, qsizetype from = 1)
{
    // Converts the 1-based start to QString's 0-based index and back, and a start below 1 counts
    // as 1. Example: at("abcabc", "c", 4) searches from index 3, finds index 5 and returns 6; a
    // miss gives 0, which every caller treats as "not found".
    const qsizetype i = text.indexOf(what, std::max<qsizetype>(from, 1) - 1);
    return i < 0 ? 0 : i + 1;
}

// The n characters from `from` (1-based), as far as the text reaches.
QString chars(const QString& text, qsizetype from, qsizetype n)
{
    // Positions outside 1..size give an empty text, and mid clamps the count, so chars("abcdef",
    // 5, 10) is just "ef".
    return from < 1 || from > text.size() ? QString() : text.mid(from - 1, n);
}

// The program turns these three entities back, in this order, before it reads anything.
QString prepared(QString page)
{
    // &amp; is undone last so each entity is undone only once: "&amp;gt;" has no "&gt;" in it for
    // the first step, and ends as "&gt;", not ">". Replacing &amp; first would turn it into "&gt;"
    // and then into ">".
    page.replace(u"&gt;"_s, u">"_s);
    page.replace(u"&lt;"_s, u"<"_s);
    page.replace(u"&amp;"_s, u"&"_s);
    return page;
}

// Walks a chain of anchors, each searched from the one before: the first </script>, a <style after
// it, the first itemTitle"> after that, a second one, and the </h1> that follows. Any missing link
// gives nullopt, as on the unknown-item page, which has no title marker. The title is what lies
// between the second marker and </h1>.
std::optional<QString> readTitle(const QString& page, Layout layout)
{
    const QString marker = u"itemTitle\">"_s;
    const qsizetype p1 = at(page, u"</script>"_s);
    const qsizetype p2 = p1 ? at(page, u"<style"_s, p1) : 0;
    const qsizetype p3 = p2 ? at(page, marker, p2) : 0;
    // Searching from 3 past the first marker skips that marker's own start, so only a second,
    // distinct marker can match.
    const qsizetype p4 = p3 ? at(page, marker, p3 + 3) : 0;
    const qsizetype p5 = p4 ? at(page, u"</h1>"_s, p4) : 0;
    if (!p5)
        return std::nullopt;
    // 11 is the marker's length, so the text starts just after its '>' and stops before the '<' of
    // </h1>.
    QString title = chars(page, p4 + 11, p5 - p4 - 11);
    // US pages lose their first three characters here, so for the read to equal the listing's
    // title, as the tests require, a US page has to carry three characters ahead of it.
    if (layout == Layout::Us)
        title = title.mid(3);
    // Line breaks inside the heading disappear, which is what the line-break rows expect: "Brass
    // \r\nShip Lamp" reads as "Brass Ship Lamp".
    title.remove(u'\r');
    title.remove(u'\n');
    return title;
}

// The price text keeps its thousands separator and, only on the Buy It Now path, the currency
// symbol; buyItNow tells which path produced it.
struct PriceRead
{
    QString text; // empty when the reader gives 0
    bool buyItNow = false;
};

// The three bid markers are tried in order and the first one found anchors the search for the
// layout's currency symbol. Example: with "£1,239.00" after "Current bid" and the symbol at 100,
// start is 101, the point is at 106, and 106 + 3 - 101 = 8 characters give "1,239.00". With no
// marker at all the reader falls back to "Buy It Now". A missing symbol or point leaves the text
// empty.
PriceRead readPrice(const QString& page, Layout layout)
{
    qsizetype pos = at(page, u"Current bid"_s);
    if (!pos)
        pos = at(page, u"Winning bid:"_s);
    if (!pos)
        pos = at(page, u"Starting bid"_s);
    const QString symbol = layout == Layout::Uk ? u"£"_s : u"$"_s;
    PriceRead read;
    qsizetype start = 0;
    if (pos) {
        // A marker without a symbol after it ends the read with an empty price; it does not fall
        // back to Buy It Now.
        const qsizetype s = at(page, symbol, pos);
        if (!s)
            return read;
        start = s + 1;
    } else {
        const qsizetype b = at(page, u"Buy It Now"_s);
        if (!b)
            return read;
        read.buyItNow = true;
        // Here start is the symbol's own position, so the fixed-price text begins with it, e.g.
        // "$1,234.00".
        start = at(page, symbol, b);
        if (!start)
            return read;
    }
    // Two characters past the first point after the start are kept, so the price always ends in
    // exactly two decimals.
    const qsizetype d = at(page, u"."_s, start);
    if (d)
        read.text = chars(page, start, d + 3 - start);
    return read;
}

// nullopt when the text before "bid" is not a number, which the program treats as a failed read.
std::optional<int> readBids(const QString& page)
{
    // Finds the bid-history link, then the first lowercase "bid" from 10 characters on, which is
    // past the link's own "?ViewBids", and walks back from there to the nearest '>'. No link, no
    // "bid" or no '>' gives 0. Text between the '>' and "bid" that is not an integer gives
    // nullopt.
    const qsizetype p = at(page, u"?ViewBids"_s);
    const qsizetype q = p ? at(page, u"bid"_s, p + 10) : 0;
    if (!q)
        return 0;
    // Only the 11 positions from q back to q - 10 are tried, so a count further from its "bid"
    // reads as 0, as in the bid-count-away-from-the-link row.
    for (qsizetype i = q; i >= std::max<qsizetype>(1, q - 10); --i) {
        if (page[i - 1] == u'>') {
            bool ok = false;
            // The text runs from just after the '>' to just before "bid". For ">3 bids" that is "3
            // ", which trims to 3.
            const int n = chars(page, i + 1, q - i - 1).trimmed().toInt(&ok);
            return ok ? std::optional<int>(n) : std::nullopt;
        }
    }
    return 0;
}

// Only an "end time" after "<head>" counts, and 0 means none. readEndTime and endTimeZone share
// this anchor.
qsizetype endTimePosition(const QString& page)
{
    const qsizetype head = at(page, u"<head>"_s);
    return head ? at(page, u"end time"_s, head) : 0;
}

// Needs a space somewhere from 8 characters past the anchor on, or the read is empty. UK pages
// carry the date as "dd-Mon-yy hh:mm:ss" 9 characters in. US pages carry the month 11 characters
// in and the day at 15, and the reader rebuilds the UK order from the day, the month and 11
// characters from 18. Either way the result is, e.g., "15-Mar-07 18:30:00".
QString readEndTime(const QString& page, Layout layout)
{
    const qsizetype e = endTimePosition(page);
    if (!e || !at(page, u" "_s, e + 8))
        return QString();
    if (layout == Layout::Uk)
        return chars(page, e + 9, 19).trimmed();
    return chars(page, e + 15, 2) + u'-' + chars(page, e + 11, 3) + u'-' + chars(page, e + 18, 11);
}

// The time that follows the date the reader puts together, e.g. "PDT".
QString endTimeZone(const QString& page, Layout layout)
{
    const qsizetype e = endTimePosition(page);
    // The zone sits 29 (UK) or 30 (US) characters past the anchor, just after the date the reader
    // used.
    return chars(page, e + (layout == Layout::Uk ? 29 : 30), 3);
}

QString readReferenceTime(const QString& page)
{
    // 12 characters from the "<b>" after "Local Time" is where the date starts. The first ':'
    // after it, less 2, is where the hour starts. The reader keeps the date up to the hour, moves
    // the 4 characters 9 past the hour (the year) in front of the 8-character time, and so gives
    // "December 13, 2026 00:30:11".
    const qsizetype marker = at(page, u"Local Time"_s);
    if (!marker)
        return QString();
    const qsizetype scan = at(page, u"<b>"_s, marker) + 12;
    const qsizetype hour = at(page, u":"_s, scan) - 2;
    return chars(page, scan, hour - scan) + chars(page, hour + 9, 4) + u' ' + chars(page, hour, 8);
}

// Reads digits from the front only and stops at the first non-digit, so "1234567890QQ" gives
// 1234567890; no digits at all gives 0.
qint64 leadingNumber(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n].isDigit())
        ++n;
    return text.left(n).toLongLong();
}

// Takes up to 12 characters after each "itemZ" and keeps the leading number from them, without
// duplicates and in page order. Cutting the page at b, in 1-based terms, drops everything up to
// and including the match's 'i', so the next search cannot find the same "itemZ" again and the
// loop ends when none are left.
QList<qint64> readSellerItems(QString page)
{
    QList<qint64> found;
    while (const qsizetype b = at(page, u"itemZ"_s)) {
        const qint64 n = leadingNumber(chars(page, b + 5, 12));
        if (!found.contains(n))
            found.append(n);
        page = page.mid(b);
    }
    return found;
}

// 16 skips "Latest version:" and one more character; at most three digits are read. Per the
// version rows, "0.9.9" reads as 99, because the leading zero does not count. -1 means the marker
// is missing.
int readLatestVersion(const QString& page)
{
    const qsizetype p = at(page, u"Latest version:"_s);
    return p ? int(leadingNumber(chars(page, p + 16, 3))) : -1;
}

// The charset is everything after "charset=" in Content-Type. A header without one is read as
// UTF-8. A charset QStringDecoder does not know gives an empty text, so a wrongly declared page
// fails the checks instead of being half read.
QString decode(const QByteArray& body, const QByteArray& contentType)
{
    const qsizetype c = contentType.indexOf("charset=");
    if (c < 0)
        return QString::fromUtf8(body);
    QStringDecoder decoder(contentType.mid(c + 8).trimmed().constData());
    return decoder.isValid() ? QString(decoder(body)) : QString();
}

// Reads "dd-Mon-yy hh:mm:ss" in the zone the site states it in.
QDateTime parseEndTime(const QString& text, Layout layout)
{
    // A two-digit year parses into the 1900s, so 100 years are added: "07" becomes 2007.
    QDateTime t = QDateTime::fromString(text, u"dd-MMM-yy HH:mm:ss"_s);
    if (t.isValid() && t.date().year() < 2000)
        t = t.addYears(100);
    // Changes the zone without moving the clock reading, so "15-Mar-07 18:30:00" in Los Angeles
    // (PDT, UTC-7) becomes 16 March 2007 01:30 UTC, and it compares equal to the listing's end.
    t.setTimeZone(QTimeZone(layout == Layout::Uk ? "Europe/London" : "America/Los_Angeles"));
    return t;
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// A listing with round numbers: starts at 1,234.00, rises 2.50 a bid, three bids, ends on 16 March 2007 01:30 UTC
// (18:30 PDT the day before in Los Angeles, 01:30 GMT in London).
Auction fixtureAuction()
{
    Auction a;
    a.number = 110000000042;
    a.title = u"Crème Brûlée <Torch> & Case"_s;
    a.seller = u"tinkerbench"_s;
    a.startPriceCents = 123400;
    a.bidStepCents = 250;
    a.start = utc(2007, 3, 9, 18, 30);
    a.end = utc(2007, 3, 16, 1, 30);
    a.bidTimes = {utc(2007, 3, 10, 9, 0), utc(2007, 3, 11, 9, 0), utc(2007, 3, 12, 9, 0)};
    return a;
}

int count(const QString& text, const QString& what)
{
    return int(text.count(what));
}

// Outcome of one fetch as the tests see it. finished is false when waitMs ran out. status stays 0
// when no HTTP status came back. firstByteMs stays -1 when no data arrived. readyReads counts the
// readyRead signals, which shows how spread out an answer was. elapsedMs runs from the request to
// the end or to giving up.
struct Fetched
{
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QString text; // the body decoded through the declared charset
    qint64 elapsedMs = 0;
    qint64 firstByteMs = -1;
    int readyReads = 0;
};

} // namespace

// QtTest calls init before each test function and cleanup after it, so every test starts with a
// new site with no auctions, faults or counts, and with a new network manager.
class TestAuctionSite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void generatorIsDeterministic();
    void generatedPagesReadBack();
    void bidsRiseWithTime();
    void titlesSurviveEntityDecoding_data();
    void titlesSurviveEntityDecoding();

    void itemPageMarkers_data();
    void itemPageMarkers();
    void itemPageFixtureOptions_data();
    void itemPageFixtureOptions();
    void ukPoundNeedsTheDeclaredCharset();
    void unknownItemIsAProperPage();
    void referenceTime_data();
    void referenceTime();
    void sellerListing();
    void versionPage_data();
    void versionPage();
    void routes_data();
    void routes();
    void indexListsEveryAuction();
    void requestCountsByPathAndQuery();

    void immediateFaults_data();
    void immediateFaults();
    void faultScope();
    void hangNeverAnswers();
    void trickleSpreadsTheAnswer();
    void slowAnswersLate();
    void connectionsServedAtOnce();

private:
    QUrl url(const QString& pathAndQuery) const;
    QString itemPath(qint64 number, Layout layout = Layout::Us) const;
    Fetched fetch(const QString& pathAndQuery, int transferTimeoutMs = 0, int waitMs = 10000);

    std::unique_ptr<AuctionSite> m_site;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

void TestAuctionSite::init()
{
    m_site = std::make_unique<AuctionSite>();
    // The site listens before any request is made; the tests reach it through baseUrl.
    QVERIFY(m_site->listen());
    m_nam = std::make_unique<QNetworkAccessManager>();
    // Requests go straight to the local site even when the environment configures a proxy.
    m_nam->setProxy(QNetworkProxy::NoProxy);
}

void TestAuctionSite::cleanup()
{
    m_nam.reset();
    m_site.reset();
}

QUrl TestAuctionSite::url(const QString& pathAndQuery) const
{
    // The path and query are appended to the base address as text, so callers pass them with a
    // leading '/'.
    return QUrl(m_site->baseUrl().toString() + pathAndQuery);
}

// The same text is the key requestCount counts under, so the tests use it both to fetch and to
// count.
QString TestAuctionSite::itemPath(qint64 number, Layout layout) const
{
    return (layout == Layout::Uk ? u"/uk"_s : QString()) + u"/ws/eBayISAPI.dll?ViewItem&item="_s +
           QString::number(number);
}

// Starts the GET, times the first readyRead, and runs a local event loop until the reply finishes
// or waitMs passes. A reply still open then is aborted and returned with finished false and every
// other field at its default. The reply is owned here and deleted on return, so the lambda's
// references to f and clock do not outlive them.
Fetched TestAuctionSite::fetch(const QString& pathAndQuery, int transferTimeoutMs, int waitMs)
{
    QNetworkRequest request(url(pathAndQuery));
    // With a transfer timeout, Qt itself ends a reply that receives nothing for that long;
    // hangNeverAnswers relies on this.
    if (transferTimeoutMs > 0)
        request.setTransferTimeout(transferTimeoutMs);
    Fetched f;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QNetworkReply> reply(m_nam->get(request));
    connect(reply.get(), &QNetworkReply::readyRead, this, [&f, &clock] {
        if (f.firstByteMs < 0)
            f.firstByteMs = clock.elapsed();
        ++f.readyReads;
    });
    // Wait for the reply, never longer than waitMs.
    QEventLoop loop;
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer is tied to the loop object, so it is dropped when fetch returns and cannot stop a
    // later loop.
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    // A reply that finished already would emit no more finished signal, and exec would then wait
    // the full waitMs.
    if (!reply->isFinished())
        loop.exec();
    f.finished = reply->isFinished();
    f.elapsedMs = clock.elapsed();
    if (!f.finished) {
        reply->abort();
        return f;
    }
    f.error = reply->error();
    // The attribute is absent when no HTTP answer came, and toInt then gives 0; the reset and hang
    // checks rely on this.
    f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    f.contentType = reply->rawHeader("Content-Type");
    if (reply->isOpen()) // an aborted reply is closed
        f.body = reply->readAll();
    // An empty body decodes to an empty text, so text checks on faulty answers fail instead of
    // crashing.
    f.text = decode(f.body, f.contentType);
    return f;
}

// Same seed, count, start and scale give the same list, and another seed a different one. Then the
// generator's rules are checked on all 30 listings.
void TestAuctionSite::generatorIsDeterministic()
{
    const QDateTime start = utc(2026, 12, 13, 0, 0);
    const QList<Auction> first = GenerateAuctions(42, 30, start, 60.0);
    QCOMPARE(GenerateAuctions(42, 30, start, 60.0), first);
    QVERIFY(GenerateAuctions(43, 30, start, 60.0) != first);

    QCOMPARE(first.size(), 30);
    QSet<qint64> numbers;
    QSet<QString> sellers;
    int tenDigits = 0, fixed = 0, withBids = 0;
    for (const Auction& a : first) {
        numbers.insert(a.number);
        sellers.insert(a.seller);
        const int digits = int(QString::number(a.number).size());
        // Numbers come in both lengths, 10 and 12 digits, so the seller-listing reader is
        // exercised on both.
        QVERIFY2(digits == 10 || digits == 12, qPrintable(QString::number(a.number)));
        tenDigits += digits == 10;
        fixed += a.fixedPrice;
        withBids += !a.bidTimes.isEmpty();
        // A fixed-price listing never has bids.
        QVERIFY(!a.fixedPrice || a.bidTimes.isEmpty());
        // Scale 60: three site minutes to two site days become three seconds to 48 minutes.
        QVERIFY(a.end >= start.addSecs(3) && a.end <= start.addSecs(48 * 60));
        // Every listing started before the given time, and every bid falls inside its own listing,
        // from start up to but not including the end.
        QVERIFY(a.start < start);
        for (const QDateTime& t : a.bidTimes)
            QVERIFY(t >= a.start && t < a.end);
    }
    QCOMPARE(numbers.size(), 30);
    QVERIFY(tenDigits > 0 && tenDigits < 30);
    QVERIFY(fixed > 0);
    QVERIFY(withBids > 0);
    QVERIFY(sellers.size() > 1);
}

void TestAuctionSite::generatedPagesReadBack()
{
    // Every generated listing, on both sites, read the way the program reads it, gives back the listing.
    const QDateTime now = utc(2026, 7, 1, 12, 0);
    // The listings are 40 seeded ones, each built at the same moment in both layouts and read back
    // only through the readers above.
    for (const Auction& a : GenerateAuctions(7, 40, now)) {
        for (const Layout layout : {Layout::Us, Layout::Uk}) {
            const QString raw = BuildItemPage(a, layout, now);
            const QString page = prepared(raw);
            const QString what = QString::number(a.number) + (layout == Layout::Uk ? u" UK"_s : u" US"_s);
            // Pages are kept over 90000 characters, and the anchors readers rely on occur a fixed
            // number of times; the title marker occurs twice because readTitle takes the second.
            QVERIFY2(page.size() > 90000, qPrintable(what));
            QCOMPARE(count(page, u"communityitem"_s), 1);
            QCOMPARE(count(page, u"itemTitle\">"_s), 2);
            QCOMPARE(count(page, u"end time"_s), 1);
            QVERIFY2(endTimePosition(page) + 9 <= 32767, qPrintable(what));
            QCOMPARE(readTitle(page, layout), a.title);

            const PriceRead price = readPrice(page, layout);
            QString amount = price.text;
            amount.remove(u','); // the price text of a fixed price starts with its symbol
            amount.remove(u'$');
            amount.remove(u'£');
            // Strips separator and symbol and rounds: "1,239.00" becomes "1239.00", then 1239.0 ×
            // 100 is rounded to 123900 cents, so a floating error such as 123899.9999 cannot fail
            // the compare.
            QCOMPARE(qRound64(amount.toDouble() * 100), a.fixedPrice ? a.startPriceCents : PriceCentsAt(a, now));
            QCOMPARE(price.buyItNow, a.fixedPrice);
            const int markers =
                count(page, u"Current bid"_s) + count(page, u"Winning bid:"_s) + count(page, u"Starting bid"_s);
            QCOMPARE(markers, a.fixedPrice ? 0 : 1);
            QCOMPARE(count(page, u"?ViewBids"_s), a.fixedPrice ? 0 : 1);
            QCOMPARE(readBids(page), a.fixedPrice ? 0 : BidsAt(a, now));

            // Round trip of the end time: text on the page, parsed in the site's zone, back to the
            // listing's own instant.
            QCOMPARE(parseEndTime(readEndTime(page, layout), layout), a.end);
        }
    }
}

// The listing under test is the first one with at least five bids; the count and price are then
// sampled at 51 evenly spread times from start to end.
void TestAuctionSite::bidsRiseWithTime()
{
    const QList<Auction> auctions = GenerateAuctions(3, 30, utc(2026, 12, 13, 0, 0));
    const auto busy =
        std::find_if(auctions.cbegin(), auctions.cend(), [](const Auction& a) { return a.bidTimes.size() >= 5; });
    QVERIFY(busy != auctions.cend());
    const Auction a = *busy;

    QCOMPARE(BidsAt(a, a.start), 0);
    QCOMPARE(PriceCentsAt(a, a.start), a.startPriceCents);
    int lastBids = 0;
    qint64 lastPrice = a.startPriceCents;
    const qint64 span = a.start.msecsTo(a.end);
    for (int i = 0; i <= 50; ++i) {
        // At i = 50 this is exactly the end, and the check right after the loop shows that all
        // bids are counted by then.
        const QDateTime t = a.start.addMSecs(span * i / 50);
        QVERIFY(BidsAt(a, t) >= lastBids);
        QVERIFY(PriceCentsAt(a, t) >= lastPrice);
        lastBids = BidsAt(a, t);
        lastPrice = PriceCentsAt(a, t);
    }
    QCOMPARE(lastBids, a.bidTimes.size());
    QCOMPARE(BidsAt(a, a.end.addDays(3)), a.bidTimes.size());
    // The first bid leaves the start price unchanged and each later bid adds one step; see the
    // fixture: 3 bids give 1,234.00 + 2 × 2.50.
    QCOMPARE(lastPrice, a.startPriceCents + a.bidStepCents * (a.bidTimes.size() - 1));

    // The same rise on the served page, with the site's clock moved from early on to just before the close.
    const auto now = std::make_shared<QDateTime>(a.start.addMSecs(span / 4));
    m_site->setAuctions(auctions);
    m_site->setNow([now] { return *now; });
    const Fetched early = fetch(itemPath(a.number));
    *now = a.end.addSecs(-1);
    const Fetched late = fetch(itemPath(a.number));
    QVERIFY(early.finished && late.finished);
    // A failed read becomes -1, so the comparisons below fail rather than pass on a default.
    const int earlyBids = readBids(prepared(early.text)).value_or(-1);
    const int lateBids = readBids(prepared(late.text)).value_or(-1);
    QCOMPARE(earlyBids, BidsAt(a, a.start.addMSecs(span / 4)));
    QCOMPARE(lateBids, a.bidTimes.size());
    QVERIFY(lateBids > earlyBids);
    QVERIFY(late.text.contains(u"Current bid"_s));
}

// Titles that already hold '&', '<' or entity-like text. Each must reach the reader exactly as
// written after prepared's single pass, so the page has to encode them just once.
void TestAuctionSite::titlesSurviveEntityDecoding_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("ampersand") << u"Pots & Pans"_s;
    QTest::newRow("angle brackets") << u"<Boxed> Lamp"_s;
    QTest::newRow("entity text stays text") << u"Literal &gt; sign"_s;
    QTest::newRow("double-encoded entity text") << u"Odd &amp;lt; title"_s;
    QTest::newRow("entity right after an ampersand") << u"A &&gt; B"_s;
}

void TestAuctionSite::titlesSurviveEntityDecoding()
{
    QFETCH(QString, title);
    Auction a = fixtureAuction();
    a.title = title;
    // Building the page at the listing's start is enough, since the title does not depend on the
    // time.
    for (const Layout layout : {Layout::Us, Layout::Uk})
        QCOMPARE(readTitle(prepared(BuildItemPage(a, layout, a.start)), layout), title);
}

void TestAuctionSite::itemPageMarkers_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("fixedPrice");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("bids");
    QTest::addColumn<QString>("endTime");
    QTest::addColumn<QString>("zone");

    // Against the fixture: "running" falls after all three bids (10–12 March), so 3 bids and
    // 1,239.00. "beforeBids" is after the 18:30 start but before the first bid, so 0 bids at the
    // starting 1,234.00. "closed" is past the 16 March 01:30 end, so a winning bid.
    const QDateTime running = utc(2007, 3, 14, 12, 0);
    const QDateTime beforeBids = utc(2007, 3, 9, 20, 0);
    const QDateTime closed = utc(2007, 3, 17, 0, 0);
    const QDateTime end = fixtureAuction().end;
    // The end of 16 March 01:30 UTC shows in Los Angeles as 15 March 18:30 PDT (UTC-7) and in
    // London as 01:30 GMT, since British summer time had not begun.
    QTest::newRow("US, current bid") << Layout::Us << running << false << end << u"Current bid"_s << u"1,239.00"_s << 3
                                     << u"15-Mar-07 18:30:00"_s << u"PDT"_s;
    QTest::newRow("UK, current bid") << Layout::Uk << running << false << end << u"Current bid"_s << u"1,239.00"_s << 3
                                     << u"16-Mar-07 01:30:00"_s << u"GMT"_s;
    QTest::newRow("US, starting bid") << Layout::Us << beforeBids << false << end << u"Starting bid"_s << u"1,234.00"_s
                                      << 0 << u"15-Mar-07 18:30:00"_s << u"PDT"_s;
    QTest::newRow("UK, winning bid") << Layout::Uk << closed << false << end << u"Winning bid:"_s << u"1,239.00"_s << 3
                                     << u"16-Mar-07 01:30:00"_s << u"GMT"_s;
    QTest::newRow("US, fixed price") << Layout::Us << running << true << end << u"Buy It Now"_s << u"$1,234.00"_s << 0
                                     << u"15-Mar-07 18:30:00"_s << u"PDT"_s;
    QTest::newRow("UK, fixed price") << Layout::Uk << running << true << end << u"Buy It Now"_s << u"£1,234.00"_s << 0
                                     << u"16-Mar-07 01:30:00"_s << u"GMT"_s;
    // Winter: 1 December 02:00 UTC minus 8 hours is 30 November 18:00 PST.
    QTest::newRow("US, winter end") << Layout::Us << running << false << utc(2007, 12, 1, 2, 0) << u"Current bid"_s
                                    << u"1,239.00"_s << 3 << u"30-Nov-07 18:00:00"_s << u"PST"_s;
    // Summer: 1 July 12:00 UTC plus 1 hour is 13:00 BST.
    QTest::newRow("UK, summer end") << Layout::Uk << running << false << utc(2007, 7, 1, 12, 0) << u"Current bid"_s
                                    << u"1,239.00"_s << 3 << u"01-Jul-07 13:00:00"_s << u"BST"_s;
}

void TestAuctionSite::itemPageMarkers()
{
    QFETCH(Layout, layout);
    QFETCH(QDateTime, now);
    QFETCH(bool, fixedPrice);
    QFETCH(QDateTime, end);
    QFETCH(QString, marker);
    QFETCH(QString, price);
    QFETCH(int, bids);
    QFETCH(QString, endTime);
    QFETCH(QString, zone);

    Auction a = fixtureAuction();
    a.fixedPrice = fixedPrice;
    // Bids are dropped for the fixed-price rows, as the generator itself requires.
    if (fixedPrice)
        a.bidTimes.clear();
    a.end = end;
    m_site->setAuctions({a});
    m_site->setNow([now] { return now; });

    const Fetched f = fetch(itemPath(a.number, layout));
    QVERIFY(f.finished);
    QCOMPARE(f.status, 200);
    QVERIFY(!f.text.isEmpty());
    const QString page = prepared(f.text);

    QCOMPARE(count(page, u"communityitem"_s), 1);
    QVERIFY(!page.contains(u"Invalid Item"_s));
    QCOMPARE(readTitle(page, layout), a.title);
    // The first marker the price reader looks for must be this row's, and no other.
    for (const QString& other : {u"Current bid"_s, u"Winning bid:"_s, u"Starting bid"_s})
        QCOMPARE(page.contains(other), other == marker);
    // The price is read only after the marker check above has fixed which of the reader's branches
    // runs.
    const PriceRead read = readPrice(page, layout);
    QCOMPARE(read.text, price);
    QCOMPARE(read.buyItNow, fixedPrice);
    QCOMPARE(readBids(page), bids);
    QCOMPARE(readEndTime(page, layout), endTime);
    QCOMPARE(endTimeZone(page, layout), zone);
}

// Each option bends the page in one way a reader can trip on, and each row states what the reader
// then returns. Missing end time gives an empty end time. A fixed price shown without its symbol,
// or a price without a point, gives an empty price. A bid count away from its link reads as 0. For
// the markup title, the single pass turns "&amp;gt;" into "&gt;".
void TestAuctionSite::itemPageFixtureOptions_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<ItemPageOptions>("options");
    QTest::addColumn<bool>("fixedPrice");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("readTitle");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("bids");
    QTest::addColumn<QString>("endTime");

    const QString title = u"Brass Ship Lamp"_s;
    const QString us = u"15-Mar-07 18:30:00"_s;
    const QString uk = u"16-Mar-07 01:30:00"_s;
    ItemPageOptions lineBreak;
    lineBreak.lineBreakInTitle = true;
    QTest::newRow("line break in title, US")
        << Layout::Us << lineBreak << false << title << title << u"1,239.00"_s << 3 << us;
    QTest::newRow("line break in title, UK")
        << Layout::Uk << lineBreak << false << title << title << u"1,239.00"_s << 3 << uk;
    ItemPageOptions noEnd;
    noEnd.omitEndTime = true;
    QTest::newRow("no end time, UK") << Layout::Uk << noEnd << false << title << title << u"1,239.00"_s << 3
                                     << QString();
    ItemPageOptions noSymbol;
    noSymbol.omitCurrencySymbol = true;
    QTest::newRow("fixed price without symbol, US")
        << Layout::Us << noSymbol << true << title << title << QString() << 0 << us;
    QTest::newRow("fixed price without symbol, UK")
        << Layout::Uk << noSymbol << true << title << title << QString() << 0 << uk;
    ItemPageOptions noPoint;
    noPoint.priceWithoutPoint = true;
    QTest::newRow("price without point, UK")
        << Layout::Uk << noPoint << false << title << title << QString() << 3 << uk;
    QTest::newRow("fixed price without point, US")
        << Layout::Us << noPoint << true << title << title << QString() << 0 << us;
    ItemPageOptions farCount;
    farCount.bidCountAwayFromLink = true;
    QTest::newRow("bid count away from the link, US")
        << Layout::Us << farCount << false << title << title << u"1,239.00"_s << 0 << us;
    ItemPageOptions markup;
    markup.titleIsMarkup = true;
    QTest::newRow("entity text in the title, US")
        << Layout::Us << markup << false << u"Tom &amp;gt; Jerry"_s << u"Tom &gt; Jerry"_s << u"1,239.00"_s << 3 << us;
}

void TestAuctionSite::itemPageFixtureOptions()
{
    QFETCH(Layout, layout);
    QFETCH(ItemPageOptions, options);
    QFETCH(bool, fixedPrice);
    QFETCH(QString, title);
    QFETCH(QString, readTitle);
    QFETCH(QString, price);
    QFETCH(int, bids);
    QFETCH(QString, endTime);

    Auction a = fixtureAuction();
    a.title = title;
    a.fixedPrice = fixedPrice;
    if (fixedPrice)
        a.bidTimes.clear();
    m_site->setAuctions({a});
    // Options are kept per item number and apply to its page in both layouts.
    m_site->setItemPageOptions(a.number, options);
    const QDateTime now = utc(2007, 3, 14, 12, 0);
    m_site->setNow([now] { return now; });

    const Fetched f = fetch(itemPath(a.number, layout));
    QVERIFY(f.finished);
    const QString page = prepared(f.text);
    // The column named readTitle hides the reader function here, hence the global scope qualifier.
    QCOMPARE(::readTitle(page, layout), readTitle);
    const PriceRead read = readPrice(page, layout);
    QCOMPARE(read.text, price);
    QCOMPARE(read.buyItNow, fixedPrice);
    QCOMPARE(readBids(page), bids);
    QCOMPARE(readEndTime(page, layout), endTime);

    // The variations must really be in the page, not just defeat the reader by accident.
    if (options.lineBreakInTitle)
        QVERIFY(page.contains(u"Brass \r\nShip Lamp</h1>"_s));
    if (options.omitEndTime)
        QVERIFY(!page.contains(u"end time"_s));
    if (options.omitCurrencySymbol)
        QVERIFY(page.contains(u"1,234.00 "_s + (layout == Layout::Uk ? u"GBP"_s : u"USD"_s)));
    if (options.bidCountAwayFromLink)
        QVERIFY(page.contains(u"<b>3</b>"_s));
}

// The UK page declares a charset other than UTF-8, and only decoding through that charset gives
// the pound sign back; the US page declares UTF-8. Both must still carry the accented title.
void TestAuctionSite::ukPoundNeedsTheDeclaredCharset()
{
    const Auction a = fixtureAuction();
    m_site->setAuctions({a});
    const QDateTime now = utc(2007, 3, 14, 12, 0);
    m_site->setNow([now] { return now; });

    const Fetched uk = fetch(itemPath(a.number, Layout::Uk));
    QVERIFY(uk.finished);
    QVERIFY(uk.contentType.contains("charset="));
    QVERIFY(!uk.contentType.toLower().contains("utf-8"));
    QVERIFY(uk.text.contains(u"£1,239.00"_s));
    QVERIFY(uk.text.contains(u"Crème Brûlée"_s));
    // One byte for the pound sign: a reader that assumes UTF-8 does not find it.
    QVERIFY(uk.body.contains("\xa3"
                             "1,239.00"));
    QVERIFY(!uk.body.contains("\xc2\xa3"));
    // The same body read as UTF-8 does not give the pound sign back.
    QVERIFY(!QString::fromUtf8(uk.body).contains(u"£"_s));

    const Fetched us = fetch(itemPath(a.number, Layout::Us));
    QVERIFY(us.finished);
    QVERIFY(us.contentType.toLower().contains("charset=utf-8"));
    QVERIFY(us.text.contains(u"Crème Brûlée"_s));
}

// An item number the site does not know still gets a 200 answer with the site's page frame and an
// "Invalid Item" notice, but no title marker, so readTitle gives nullopt.
void TestAuctionSite::unknownItemIsAProperPage()
{
    m_site->setAuctions({fixtureAuction()});
    for (const Layout layout : {Layout::Us, Layout::Uk}) {
        const Fetched f = fetch(itemPath(123456789012, layout));
        QVERIFY(f.finished);
        QCOMPARE(f.status, 200);
        QVERIFY(f.text.contains(u"communityitem"_s));
        QVERIFY(f.text.contains(u"Invalid Item"_s));
        QVERIFY(!f.text.contains(u"itemTitle\">"_s));
    }
}

void TestAuctionSite::referenceTime_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("expected");

    const QString la = u"/location5.php3/America/Los_Angeles"_s;
    const QString london = u"/location2.php3/Europe/London"_s;
    // Winter in Los Angeles: 08:30:11 UTC minus 8 hours is 00:30:11 PST.
    QTest::newRow("Los Angeles, winter") << la << utc(2026, 12, 13, 8, 30, 11) << qint64(0) << true
                                         << u"December 13, 2026 00:30:11"_s;
    // 03:04:05 UTC on New Year's Day is still 19:04:05 the previous evening in Los Angeles, so the
    // year shown must come from the local date.
    QTest::newRow("Los Angeles, a year behind UTC")
        << la << utc(2027, 1, 1, 3, 4, 5) << qint64(0) << true << u"December 31, 2026 19:04:05"_s;
    // The site's clock runs 3600 s ahead: 10:00:05 UTC plus 1 hour is 11:00:05 UTC, which is
    // 12:00:05 BST in London.
    QTest::newRow("London, summer, clock an hour on")
        << london << utc(2026, 7, 1, 10, 0, 5) << qint64(3600) << true << u"July 1, 2026 12:00:05"_s;
    // With the local time hidden the page has no "Local Time", and the reader returns an empty
    // text.
    QTest::newRow("London, no Local Time") << london << utc(2026, 7, 1, 10, 0, 5) << qint64(0) << false << QString();
}

void TestAuctionSite::referenceTime()
{
    QFETCH(QString, path);
    QFETCH(QDateTime, now);
    QFETCH(qint64, offset);
    QFETCH(bool, shown);
    QFETCH(QString, expected);

    m_site->setNow([now] { return now; });
    m_site->setClockOffsetSeconds(offset);
    m_site->setLocalTimeShown(shown);
    const Fetched f = fetch(path);
    QVERIFY(f.finished);
    QCOMPARE(f.status, 200);
    const QString text = readReferenceTime(prepared(f.text));
    QCOMPARE(text, expected);
    if (!shown)
        return;
    // Parsed back in the city's zone, the text must give the site's own clock, which is now
    // shifted by the offset.
    QDateTime read = QDateTime::fromString(text, u"MMMM d, yyyy HH:mm:ss"_s);
    read.setTimeZone(QTimeZone(path.contains(u"London"_s) ? "Europe/London" : "America/Los_Angeles"));
    QCOMPARE(read, now.addSecs(offset));
}

void TestAuctionSite::sellerListing()
{
    const QDateTime now = utc(2026, 12, 13, 12, 0);
    // A listing started three days ago that ends hoursLeft from now; a negative value makes it one
    // that has already ended.
    const auto listing = [&now](qint64 number, const QString& seller, int hoursLeft) {
        Auction a;
        a.number = number;
        a.title = u"Lot "_s + QString::number(number);
        a.seller = seller;
        a.startPriceCents = 500;
        a.bidStepCents = 50;
        a.start = now.addDays(-3);
        a.end = now.addSecs(hoursLeft * 3600);
        return a;
    };
    // alice has two running listings (5 h and 1 h left) and one ended one. bob has only an ended
    // listing. carol is never asked for.
    m_site->setAuctions({listing(110000000001, u"alice"_s, 5), listing(1234567890, u"alice"_s, 1),
                         listing(110000000003, u"alice"_s, -1), listing(110000000004, u"bob"_s, -2),
                         listing(110000000005, u"carol"_s, 3)});
    m_site->setNow([now] { return now; });

    // Each check runs on both sites: no prefix, then the "/uk" one.
    for (const QString& prefix : {QString(), u"/uk"_s}) {
        const Fetched alice = fetch(prefix + u"/_W0QQsassZalice"_s);
        QVERIFY(alice.finished);
        QVERIFY(alice.text.size() >= 100);
        QVERIFY(!alice.text.contains(u"User ID invalid"_s) && !alice.text.contains(u"Invalid Seller"_s));
        // Running auctions only, the soonest first; the ten-digit number must read back whole.
        QCOMPARE(readSellerItems(alice.text), (QList<qint64>{1234567890, 110000000001}));

        const Fetched bob = fetch(prefix + u"/_W0QQsassZbob"_s);
        QVERIFY(bob.finished);
        QVERIFY(bob.text.size() >= 100);
        QVERIFY(!bob.text.contains(u"User ID invalid"_s));
        // A seller with only ended listings gets a normal page that lists nothing, not an error.
        QVERIFY(readSellerItems(bob.text).isEmpty());

        const Fetched nobody = fetch(prefix + u"/_W0QQsassZnobody_here"_s);
        QVERIFY(nobody.finished);
        QVERIFY(nobody.text.size() >= 100);
        // An unknown seller gets the site's own error text, which is worded differently on the two
        // sites.
        QVERIFY(nobody.text.contains(prefix.isEmpty() ? u"User ID invalid"_s : u"Invalid Seller"_s));
        QVERIFY(readSellerItems(nobody.text).isEmpty());
    }
}

void TestAuctionSite::versionPage_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("read");
    QTest::newRow("newer") << u"1.7.5"_s << 175;
    QTest::newRow("same") << u"1.7.4"_s << 174;
    QTest::newRow("leading zero") << u"0.9.9"_s << 99;
}

void TestAuctionSite::versionPage()
{
    QFETCH(QString, version);
    QFETCH(int, read);
    // The version is given in dotted form and read back as the number on the page.
    m_site->setLatestVersion(version);
    const Fetched f = fetch(u"/talvon/update.htm"_s);
    QVERIFY(f.finished);
    QCOMPARE(f.status, 200);
    QCOMPARE(readLatestVersion(f.text), read);
}

void TestAuctionSite::routes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contains");

    // Routes are checked by status and by a piece of text from the body. When that text is empty,
    // contains always succeeds, so only the status is checked.
    const QString n = QString::number(fixtureAuction().number);
    QTest::newRow("index") << u"/"_s << 200 << n;
    QTest::newRow("UK index") << u"/uk/"_s << 200 << n;
    QTest::newRow("item") << u"/ws/eBayISAPI.dll?ViewItem&item="_s + n << 200 << u"communityitem"_s;
    QTest::newRow("bid history") << u"/uk/ws/eBayISAPI.dll?ViewBids&item="_s + n << 200 << u"Bid history"_s;
    QTest::newRow("seller's item link") << u"/Brass-Lamp_W0QQitemZ"_s + n + u"QQcmdZViewItem"_s << 200
                                        << u"communityitem"_s;
    QTest::newRow("short item address") << u"/itm/"_s + n << 200 << u"communityitem"_s;
    QTest::newRow("short item address with words") << u"/uk/itm/Brass-Lamp/"_s + n << 200 << u"communityitem"_s;
    QTest::newRow("short item address, no number") << u"/itm/Brass-Lamp"_s << 404 << QString();
    QTest::newRow("download page") << u"/talvon/download.htm"_s << 200 << u"Download"_s;
    QTest::newRow("item page without ViewItem") << u"/ws/eBayISAPI.dll?item="_s + n << 404 << u"Not Found"_s;
    // The 'x' rows show that a '.' in a route matches only a literal point.
    QTest::newRow("dot before dll is literal") << u"/ws/eBayISAPIxdll?ViewItem&item="_s + n << 404 << QString();
    QTest::newRow("dot before htm is literal") << u"/talvon/updatexhtm"_s << 404 << QString();
    QTest::newRow("other city") << u"/location2.php3/Europe/Paris"_s << 404 << QString();
    QTest::newRow("unknown path") << u"/nothing/here"_s << 404 << QString();
}

void TestAuctionSite::routes()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, contains);
    m_site->setAuctions({fixtureAuction()});
    const Fetched f = fetch(path);
    QVERIFY(f.finished);
    QCOMPARE(f.status, status);
    QVERIFY2(f.text.contains(contains), qPrintable(contains));
}

void TestAuctionSite::indexListsEveryAuction()
{
    // The site's own clock serves as the start, so every generated listing is running when the
    // index is fetched.
    const QList<Auction> auctions = GenerateAuctions(5, 25, m_site->now());
    m_site->setAuctions(auctions);
    const Fetched f = fetch(u"/"_s);
    QVERIFY(f.finished);
    for (const Auction& a : auctions) {
        const QString number = QString::number(a.number);
        // Each listing appears in a table cell, in a US item link and in a short-address link.
        QVERIFY2(f.text.contains(u"<td>"_s + number + u"</td>"_s), qPrintable(number));
        QVERIFY2(f.text.contains(u"item="_s + number + u"\">US</a>"_s), qPrintable(number));
        QVERIFY2(f.text.contains(u"/itm/"_s + number + u"\">"_s), qPrintable(number));
        QVERIFY2(f.text.contains(u"/"_s + number + u"\">US short</a>"_s), qPrintable(number));
    }
}

void TestAuctionSite::requestCountsByPathAndQuery()
{
    const Auction a = fixtureAuction();
    m_site->setAuctions({a});
    // Counts are kept under the full path and query and also under the path alone. The Http500
    // fault shows they grow even when the answer is an error.
    QSignalSpy received(m_site.get(), &AuctionSite::requestReceived);
    m_site->setItemFault(a.number, FaultMode::Http500);
    QVERIFY(fetch(itemPath(a.number)).finished);
    QVERIFY(fetch(itemPath(a.number)).finished);
    QVERIFY(fetch(itemPath(99, Layout::Us)).finished);
    QVERIFY(fetch(u"/talvon/update.htm"_s).finished);

    QCOMPARE(m_site->requestCount(itemPath(a.number)), 2);
    QCOMPARE(m_site->requestCount(itemPath(99)), 1);
    // The path alone counts all three eBayISAPI.dll requests: two for the fixture and one for item
    // 99.
    QCOMPARE(m_site->requestCount(u"/ws/eBayISAPI.dll"_s), 3);
    QCOMPARE(m_site->requestCount(itemPath(a.number, Layout::Uk)), 0);
    QCOMPARE(m_site->requestCount(u"/talvon/update.htm"_s), 1);
    // requestReceived fires once per request, with the path and query as its first argument.
    QCOMPARE(received.size(), 4);
    QCOMPARE(received.first().first().toString(), itemPath(a.number));
    m_site->resetRequestCounts();
    QCOMPARE(m_site->requestCount(itemPath(a.number)), 0);
}

void TestAuctionSite::immediateFaults_data()
{
    QTest::addColumn<FaultMode>("mode");
    QTest::newRow("reset") << FaultMode::Reset;
    QTest::newRow("500") << FaultMode::Http500;
    QTest::newRow("empty body") << FaultMode::EmptyBody;
    QTest::newRow("huge body") << FaultMode::HugeBody;
    QTest::newRow("invalid bytes") << FaultMode::InvalidBytes;
}

// Each fault is set site-wide, and each row checks what that answer looks like to the client.
void TestAuctionSite::immediateFaults()
{
    QFETCH(FaultMode, mode);
    const Auction a = fixtureAuction();
    m_site->setAuctions({a});
    m_site->setFault(mode);

    const Fetched f = fetch(itemPath(a.number));
    QVERIFY(f.finished);
    // At least one request must have reached the site for the fault to apply to.
    QVERIFY(m_site->requestCount(itemPath(a.number)) >= 1);
    switch (mode) {
    case FaultMode::Reset:
        QVERIFY(f.error != QNetworkReply::NoError);
        QCOMPARE(f.status, 0);
        QVERIFY(f.body.isEmpty());
        break;
    case FaultMode::Http500:
        QCOMPARE(f.status, 500);
        QVERIFY(!f.text.contains(u"communityitem"_s));
        break;
    case FaultMode::EmptyBody:
        QCOMPARE(f.error, QNetworkReply::NoError);
        QCOMPARE(f.status, 200);
        QVERIFY(f.body.isEmpty());
        break;
    case FaultMode::HugeBody:
        QCOMPARE(f.status, 200);
        QCOMPARE(f.body.size(), kHugeBodySize);
        break;
    case FaultMode::InvalidBytes: {
        QCOMPARE(f.status, 200);
        QVERIFY(!f.contentType.contains("charset"));
        QVERIFY(!f.body.contains("charset="));
        // A strict UTF-8 decoder reports the bad bytes, while QString::fromUtf8, which is lenient,
        // still gives a page whose title reads correctly.
        QStringDecoder strict(QStringDecoder::Utf8);
        [[maybe_unused]] const QString lossy = strict(f.body);
        QVERIFY(strict.hasError());
        // The page around the bad bytes is intact, so a lenient decoder can still read it.
        QCOMPARE(readTitle(prepared(QString::fromUtf8(f.body)), Layout::Us), a.title);
        break;
    }
    default:
        // A mode without a case here fails the test instead of passing with no checks.
        QFAIL("row without checks");
    }

    // The fault belongs to the site's state, not to the connection: clearing it brings the page back.
    m_site->clearFaults();
    const Fetched after = fetch(itemPath(a.number));
    QVERIFY(after.finished);
    QCOMPARE(after.status, 200);
    QVERIFY(after.text.contains(u"communityitem"_s));
}

// An item fault applies to that item in both layouts and a path fault to that one path. The global
// fault set after them reaches the rest, but the item fault still decides for the first item.
// clearFaults removes all three kinds.
void TestAuctionSite::faultScope()
{
    Auction first = fixtureAuction();
    Auction second = fixtureAuction();
    second.number = 110000000043;
    m_site->setAuctions({first, second});
    const QString la = u"/location5.php3/America/Los_Angeles"_s;
    const QString london = u"/location2.php3/Europe/London"_s;

    // The Http500 fault is set for the first item and for the Los Angeles path; the second item
    // and London stay untouched.
    m_site->setItemFault(first.number, FaultMode::Http500);
    m_site->setPathFault(la, FaultMode::Http500);
    QCOMPARE(fetch(itemPath(first.number)).status, 500);
    QCOMPARE(fetch(itemPath(first.number, Layout::Uk)).status, 500);
    QCOMPARE(fetch(itemPath(second.number)).status, 200);
    QCOMPARE(fetch(la).status, 500);
    QCOMPARE(fetch(london).status, 200);

    // A global fault reaches everything, except where a narrower one says otherwise.
    m_site->setFault(FaultMode::EmptyBody);
    const Fetched secondItem = fetch(itemPath(second.number));
    QCOMPARE(secondItem.status, 200);
    QVERIFY(secondItem.body.isEmpty());
    QCOMPARE(fetch(itemPath(first.number)).status, 500);
    // London had no narrower fault of its own, so the global empty body reaches it.
    QVERIFY(fetch(london).body.isEmpty());

    m_site->clearFaults();
    QVERIFY(fetch(itemPath(first.number)).text.contains(u"communityitem"_s));
    QVERIFY(fetch(la).text.contains(u"Local Time"_s));
}

void TestAuctionSite::hangNeverAnswers()
{
    const Auction a = fixtureAuction();
    m_site->setAuctions({a});
    m_site->setItemFault(a.number, FaultMode::Hang);

    // The client gives up after 400 ms without a byte; a site that answered would finish well before.
    const Fetched hung = fetch(itemPath(a.number), 400, 5000);
    QVERIFY(hung.finished);
    QCOMPARE(m_site->requestCount(itemPath(a.number)), 1);
    // The client's timeout may come back as either of these two errors; both mean Qt gave up.
    QVERIFY(hung.error == QNetworkReply::OperationCanceledError || hung.error == QNetworkReply::TimeoutError);
    QCOMPARE(hung.status, 0);
    // No byte ever arrived, so the first-byte time keeps its -1.
    QCOMPARE(hung.firstByteMs, -1);
    QVERIFY(hung.elapsedMs >= 350); // Qt's coarse timers may fire a little early

    // The hung connection holds up nothing else.
    const Fetched other = fetch(u"/talvon/update.htm"_s);
    QVERIFY(other.finished);
    QCOMPARE(other.status, 200);
}

void TestAuctionSite::trickleSpreadsTheAnswer()
{
    // The same page is first fetched plainly, as the byte-for-byte reference for the trickled one,
    // with the clock fixed so both bodies match.
    const QString la = u"/location5.php3/America/Los_Angeles"_s;
    const QDateTime now = utc(2026, 12, 13, 8, 30, 11);
    m_site->setNow([now] { return now; });
    const Fetched plain = fetch(la);
    QVERIFY(plain.finished);

    m_site->setDelayMs(800);
    m_site->setPathFault(la, FaultMode::SlowTrickle);
    const Fetched trickled = fetch(la);
    QVERIFY(trickled.finished);
    QCOMPARE(trickled.status, 200);
    QCOMPARE(trickled.body, plain.body);
    // 700 rather than 800 leaves room for coarse timers.
    QVERIFY2(trickled.elapsedMs >= 700, qPrintable(QString::number(trickled.elapsedMs)));
    // Bytes came early and kept coming: the answer was spread out, not held back and sent at once.
    QVERIFY(trickled.firstByteMs >= 0 && trickled.firstByteMs < trickled.elapsedMs / 2);
    QVERIFY2(trickled.readyReads >= 10, qPrintable(QString::number(trickled.readyReads)));
}

// In contrast to the trickle, a Slow fault holds the answer back for the whole delay (first byte
// at 450 ms or later, allowing timer slack) and then sends the full page.
void TestAuctionSite::slowAnswersLate()
{
    const Auction a = fixtureAuction();
    m_site->setAuctions({a});
    m_site->setDelayMs(500);
    m_site->setItemFault(a.number, FaultMode::Slow);
    const Fetched f = fetch(itemPath(a.number));
    QVERIFY(f.finished);
    QCOMPARE(f.status, 200);
    QVERIFY2(f.firstByteMs >= 450, qPrintable(QString::number(f.firstByteMs)));
    QVERIFY(f.text.contains(u"communityitem"_s));
    QVERIFY(f.text.contains(u"</html>"_s));
}

void TestAuctionSite::connectionsServedAtOnce()
{
    const Auction a = fixtureAuction();
    m_site->setAuctions({a});
    m_site->setDelayMs(300);
    m_site->setFault(FaultMode::Slow);
    // Three slow answers at once, then one more after them: the most at once stays three.
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    for (int i = 0; i < 3; ++i)
        replies.emplace_back(m_nam->get(QNetworkRequest(url(itemPath(a.number)))));
    // QTRY_COMPARE keeps polling until all three slow requests are open at the site at the same
    // moment, which only happens if the site serves them side by side rather than one after
    // another.
    QTRY_COMPARE(m_site->connectionsNow(), 3);
    QTRY_VERIFY(std::all_of(replies.cbegin(), replies.cend(), [](const auto& r) { return r->isFinished(); }));
    QTRY_COMPARE(m_site->connectionsNow(), 0);
    // The fourth request runs alone, so the highest count stays three while the item-page count
    // reaches four.
    QVERIFY(fetch(itemPath(a.number)).text.contains(u"communityitem"_s));
    QCOMPARE(m_site->maxConnectionsAtOnce(), 3);
    // The stats page reports both counters as plain text in exactly this form.
    QCOMPARE(fetch(u"/stats"_s).text, u"connections at once: 3\nitem pages asked: 4\n"_s);
    m_site->resetConnectionStats();
    // Resetting brings the highest count back to zero.
    QCOMPARE(m_site->maxConnectionsAtOnce(), 0);
}

// Runs the tests with a QCoreApplication, which gives the network code an event loop but needs no
// display.
QTEST_GUILESS_MAIN(TestAuctionSite)
#include "tst_auctionsite.moc"
