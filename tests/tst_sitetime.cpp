// SPDX-License-Identifier: GPL-3.0-or-later
// The site's wall-clock times become real moments: a user far from the site's zone gets readings and end times at
// the moment they happened, shown and exported in the user's own zone, and the hour that repeats when the clocks go
// back is told apart. CTest runs this program twice: in New York on the US site and in Tokyo on the UK site.
#include <QLineSeries>
#include <QTableView>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <ctime>

#include "auctionsite.h"
#include "core/commands/csvtransfer.h"
#include "core/monitor/clocksync.h"
#include "core/monitor/cycle.h"
#include "core/monitor/itemupdate.h"
#include "core/pages/pagereader.h"
#include "core/pages/sitetime.h"
#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/history.h"
#include "pages.h"
#include "siteharness.h"
#include "ui/pricehistorywindow.h"

using namespace Qt::StringLiterals;

namespace {

QDateTime Utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

QDateTime Wall(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// The user's computer clock as Clock gives it: the moment in the user's zone, naive.
QDateTime UserWall(const QDateTime& moment)
{
    const QDateTime local = moment.toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

bool InTokyo()
{
    return qgetenv("TZ") == "Asia/Tokyo";
}

enum class Offset { ZoneData, ReferencePage };

} // namespace

Q_DECLARE_METATYPE(Offset)

class TestSiteTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wallToMoment_data();
    void wallToMoment();
    void zoneBehindTheEndTime();
    void storeHoldsRealMoments_data();
    void storeHoldsRealMoments();
    void repeatedHourToldApart_data();
    void repeatedHourToldApart();
    void pageReadForTheSiteItCameFrom();
    void ticksOnTheUsersClock_data();
    void ticksOnTheUsersClock();

private:
    // The user's clock set to the site's moment (less the computer's error), and the offset found as chosen.
    static void SetUserClock(SiteHarness& h, Offset offset, qint64 clockError)
    {
        h.clock.SetNow(UserWall(h.siteNow).addSecs(clockError));
        if (offset == Offset::ZoneData) {
            const auto zones = ZoneOffset(h.ctx().state.Country, h.clock.Now());
            QVERIFY(zones);
            h.ctx().state.ClockOffset = *zones;
        } else {
            QVERIFY(SyncClock(h.ctx()));
        }
    }

    QString m_country;
};

void TestSiteTime::initTestCase()
{
    // Run by hand without a zone: the New York user.
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", "America/New_York");
        tzset();
    }
    m_country = InTokyo() ? u"UK"_s : u"US"_s;
    QVERIFY(SiteZone(Site::US).isValid() && SiteZone(Site::UK).isValid());
    // The user is not in the site's zone, or the test would show nothing.
    QVERIFY(QDateTime(QDate(2026, 12, 13), QTime(12, 0)).offsetFromUtc() !=
            SiteZone(SiteFor(m_country)).offsetFromUtc(Utc(2026, 12, 13, 12, 0)));
}

void TestSiteTime::wallToMoment_data()
{
    QTest::addColumn<int>("site");
    QTest::addColumn<QDateTime>("wall");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("near");
    QTest::addColumn<QDateTime>("moment");
    const int us = int(Site::US);
    const int uk = int(Site::UK);
    QTest::newRow("US winter") << us << Wall(2026, 12, 13, 4, 7) << u"PST"_s << QDateTime() << Utc(2026, 12, 13, 12, 7);
    QTest::newRow("US summer, no zone") << us << Wall(2026, 7, 1, 9, 0) << QString() << QDateTime()
                                        << Utc(2026, 7, 1, 16, 0);
    QTest::newRow("UK winter") << uk << Wall(2026, 12, 13, 4, 7) << u"GMT"_s << QDateTime() << Utc(2026, 12, 13, 4, 7);
    QTest::newRow("UK summer") << uk << Wall(2026, 7, 1, 9, 0) << u"BST"_s << QDateTime() << Utc(2026, 7, 1, 8, 0);
    // The clocks go back at 2:00 on 1 November (US) and 25 October (UK): 1:30 happens twice.
    QTest::newRow("US repeated hour, PDT")
        << us << Wall(2026, 11, 1, 1, 30) << u"PDT"_s << QDateTime() << Utc(2026, 11, 1, 8, 30);
    QTest::newRow("US repeated hour, PST")
        << us << Wall(2026, 11, 1, 1, 30) << u"PST"_s << QDateTime() << Utc(2026, 11, 1, 9, 30);
    QTest::newRow("US repeated hour, nearest")
        << us << Wall(2026, 11, 1, 1, 30) << QString() << Utc(2026, 11, 1, 9, 28) << Utc(2026, 11, 1, 9, 30);
    QTest::newRow("US repeated hour, nothing known: earlier")
        << us << Wall(2026, 11, 1, 1, 30) << QString() << QDateTime() << Utc(2026, 11, 1, 8, 30);
    QTest::newRow("UK repeated hour, BST")
        << uk << Wall(2026, 10, 25, 1, 30) << u"BST"_s << QDateTime() << Utc(2026, 10, 25, 0, 30);
    QTest::newRow("UK repeated hour, GMT")
        << uk << Wall(2026, 10, 25, 1, 30) << u"GMT"_s << QDateTime() << Utc(2026, 10, 25, 1, 30);
    QTest::newRow("UK repeated hour, zone beats nearness")
        << uk << Wall(2026, 10, 25, 1, 30) << u"GMT"_s << Utc(2026, 10, 25, 0, 30) << Utc(2026, 10, 25, 1, 30);
    // A wall time the clocks skipped (2:30 on 8 March in Los Angeles) is read with the winter offset.
    QTest::newRow("US skipped hour") << us << Wall(2026, 3, 8, 2, 30) << QString() << QDateTime()
                                     << Utc(2026, 3, 8, 10, 30);
}

void TestSiteTime::wallToMoment()
{
    QFETCH(int, site);
    QFETCH(QDateTime, wall);
    QFETCH(QString, zone);
    QFETCH(QDateTime, near);
    QFETCH(QDateTime, moment);
    QCOMPARE(SiteWallToUtc(Site(site), wall, zone, near), moment);
}

void TestSiteTime::zoneBehindTheEndTime()
{
    auctionsite::Auction a;
    a.number = 110000000401;
    a.title = u"Carriage clock"_s;
    a.seller = u"seller"_s;
    a.startPriceCents = 1000;
    a.bidStepCents = 250;
    a.start = Utc(2026, 10, 20, 0, 0);
    for (const QDateTime& end :
         {Utc(2026, 10, 25, 0, 30), Utc(2026, 10, 25, 1, 30), Utc(2026, 11, 1, 8, 30), Utc(2026, 11, 1, 9, 30)}) {
        a.end = end;
        for (const auto layout : {auctionsite::Layout::Us, auctionsite::Layout::Uk}) {
            const Site site = layout == auctionsite::Layout::Uk ? Site::UK : Site::US;
            QString page = auctionsite::BuildItemPage(a, layout, a.start);
            PreparePage(page);
            const ItemPage read = ReadItemPage(page, site);
            QVERIFY(read.endTime && read.endZone);
            QCOMPARE(*read.endZone, auctionsite::FormatEndTime(end, layout).section(u' ', -1));
            const auto wall = ParseDateTime(*read.endTime);
            QVERIFY(wall);
            QCOMPARE(SiteWallToUtc(site, *wall, *read.endZone), end);
        }
    }
    // No zone behind the time, or letters that run on into a word: none read.
    QVERIFY(!ExtractEndZone(u"<head>end time: 15-Mar-07 18:30:00</head>", Site::UK));
    QVERIFY(!ExtractEndZone(u"<head>end time: 15-Mar-07 18:30:00 GMTX1</head>", Site::UK));
    QCOMPARE(ExtractEndZone(u"<head>end time:  Mar-15-07 18:30:00 PDT</head>", Site::US).value_or(QString()), u"PDT"_s);
    QVERIFY(!ExtractEndZone(u"no head", Site::US));
}

void TestSiteTime::storeHoldsRealMoments_data()
{
    QTest::addColumn<Offset>("offset");
    QTest::addColumn<qint64>("clockError");
    QTest::newRow("offset from the zone data") << Offset::ZoneData << qint64(0);
    QTest::newRow("offset from a reference page, clock 95 s slow") << Offset::ReferencePage << qint64(-95);
}

void TestSiteTime::storeHoldsRealMoments()
{
    QFETCH(Offset, offset);
    QFETCH(qint64, clockError);
    SiteHarness h;
    h.ctx().state.Country = m_country;
    SetUserClock(h, offset, clockError);
    const qint64 number = 110000000402;
    const auctionsite::Auction a = h.AddAuction(number, 5 * 3600 + 17, 2, false, u"Mantel clock"_s);
    h.AddFetchedRow(number);

    const QList<HistorySample> samples = h.window->History()->Samples(number);
    QCOMPARE(samples.size(), 1);
    const HistorySample& s = samples[0];
    QCOMPARE(s.site, m_country);
    QVERIFY2(qAbs(s.time.secsTo(h.siteNow)) <= 3, qPrintable(s.time.toString(Qt::ISODate)));
    QCOMPARE(s.ends, a.end);

    // The window shows both in the user's zone, and marks now at the real moment.
    PriceHistoryWindow window(h.ctx(), number, nullptr);
    QCOMPARE(window.Table()->model()->index(0, 0).data().toString(), FormatGeneralDate(UserWall(s.time)));
    QCOMPARE(window.Table()->model()->index(0, 3).data().toString(), FormatGeneralDate(UserWall(a.end)));
    QCOMPARE(window.EndMarker()->points().value(0).x(), qreal(a.end.toMSecsSinceEpoch()));
    QVERIFY(qAbs(window.NowMarker()->points().value(0).x() - qreal(h.siteNow.toMSecsSinceEpoch())) <= 3000);

    // The export writes the same moments with the user's offset.
    const QString path = h.profile.DataPath() + u"moments.csv"_s;
    const ExportResult result = ExportGroup(h.ctx(), path);
    QVERIFY2(result.written, qPrintable(result.error));
    const QList<QStringList> rows = ReadCsv(TestProfile::ReadFile(path));
    QCOMPARE(rows.size(), 2);
    const QString userOffset = InTokyo() ? u"+09:00"_s : u"-05:00"_s;
    QCOMPARE(rows[1][4], UserWall(a.end).toString(u"yyyy-MM-ddTHH:mm:ss"_s) + userOffset);
    QCOMPARE(QDateTime::fromString(rows[1][4], Qt::ISODate), a.end);
    const QList<QStringList> readings = ReadCsv(TestProfile::ReadFile(result.historyPath));
    QCOMPARE(readings.size(), 2);
    QVERIFY(readings[1][2].endsWith(userOffset));
    QCOMPARE(QDateTime::fromString(readings[1][2], Qt::ISODate), s.time);
    QCOMPARE(QDateTime::fromString(readings[1][5], Qt::ISODate), a.end);
}

void TestSiteTime::repeatedHourToldApart_data()
{
    storeHoldsRealMoments_data();
}

void TestSiteTime::repeatedHourToldApart()
{
    QFETCH(Offset, offset);
    QFETCH(qint64, clockError);
    SiteHarness h;
    h.ctx().state.Country = m_country;
    // Half an hour into the site's first 1:00-2:00 of the night the clocks go back.
    h.siteNow = m_country == u"UK" ? Utc(2026, 10, 25, 0, 30) : Utc(2026, 11, 1, 8, 30);
    SetUserClock(h, offset, clockError);
    const qint64 number = 110000000403;
    // It ends twenty minutes into the second of the two hours.
    auctionsite::Auction a = h.AddAuction(number, 3600 + 1200, 2);
    h.AddFetchedRow(number);

    // An hour later the site's clock reads the same again; a bid came in between.
    a.bidTimes.append(h.siteNow.addSecs(600));
    h.site.setAuctions({a});
    h.siteNow = h.siteNow.addSecs(3600 - 60);
    SetUserClock(h, offset, clockError);
    UpdateAll(h.ctx());

    const QList<HistorySample> samples = h.window->History()->Samples(number);
    QCOMPARE(samples.size(), 2);
    QVERIFY(qAbs(samples[0].time.secsTo(h.siteNow.addSecs(-3600 + 60))) <= 3);
    QVERIFY(qAbs(samples[1].time.secsTo(h.siteNow)) <= 3);
    // The page's zone name says which of the two hours the end stands in.
    QCOMPARE(samples[0].ends, a.end);
    QCOMPARE(samples[1].ends, a.end);
}

void TestSiteTime::pageReadForTheSiteItCameFrom()
{
    SiteHarness h;
    h.ctx().state.Country = u"US"_s;
    h.SyncClocks();
    const qint64 number = 110000000404;
    h.AddAuction(number, 3600, 2, false, u"Barometer"_s);
    UpdateItem(h.ctx(), double(number));

    // The country changes while the US page is on its way: that page is not read as a UK one, nor filed as one.
    h.site.setDelayMs(400);
    h.site.setItemFault(number, auctionsite::FaultMode::Slow);
    QTimer::singleShot(100, h.window.get(), [&h] { h.ctx().state.Country = u"UK"_s; });
    UpdateItem(h.ctx(), double(number));
    QCOMPARE(h.ctx().state.Country, u"UK"_s);
    QCOMPARE(h.Cell(number, WatchListModel::Description), TextAwaitingTitle);
    QCOMPARE(h.window->History()->Samples(number).size(), 0);

    // The next fetch asks the UK site and reads its page by its rules.
    h.site.setItemFault(number, auctionsite::FaultMode::None);
    UpdateItem(h.ctx(), double(number));
    QCOMPARE(h.Cell(number, WatchListModel::Description), u"Barometer"_s);
    QVERIFY(h.Cell(number, WatchListModel::HighBid).startsWith(u"£"_s));
    const QList<HistorySample> samples = h.window->History()->Samples(number);
    QCOMPARE(samples.size(), 1);
    QCOMPARE(samples[0].site, u"UK"_s);
}

void TestSiteTime::ticksOnTheUsersClock_data()
{
    QTest::addColumn<qint64>("span");
    for (const qint64 span :
         {qint64(45), qint64(300), qint64(5400), qint64(7 * 3600), qint64(3 * 86400), qint64(40 * 86400)})
        QTest::addRow("%lld s", static_cast<long long>(span)) << span;
}

void TestSiteTime::ticksOnTheUsersClock()
{
    QFETCH(qint64, span);
    const QDateTime first = Utc(2026, 12, 13, 20, 7).addSecs(13);
    const QDateTime last = first.addSecs(span);
    const TimeTicks ticks = RoundTicks(first, last);
    QVERIFY(ticks.from < first && ticks.to > last);
    QVERIFY(ticks.count >= 2 && ticks.count <= 9);
    QCOMPARE(ticks.from.secsTo(ticks.to), (ticks.count - 1) * ticks.step);
    // Round where the user reads the axis: whole steps of the local clock, days from local midnight.
    const QDateTime local = ticks.from.toLocalTime();
    const qint64 secondOfDay = local.time().msecsSinceStartOfDay() / 1000;
    if (ticks.step <= 86400)
        QCOMPARE(secondOfDay % ticks.step, 0);
    else
        QCOMPARE(secondOfDay, 0);
}

QTEST_MAIN(TestSiteTime)
#include "tst_sitetime.moc"
