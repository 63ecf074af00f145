// SPDX-License-Identifier: GPL-3.0-or-later
// Clock synchronisation from the local auction site's reference-time pages.
#include <ctime>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "core/monitor/clocksync.h"
#include "siteharness.h"
#include "core/storage/settings.h"

using namespace Qt::StringLiterals;

// Each slot builds its own SiteHarness, so no clock, setting or fault carries from one row to the
// next. Qt Test runs initTestCase before every other slot whatever the declared order, so every
// test here sees the New York zone.
class TestClockSync : public QObject
{
    Q_OBJECT

private slots:
    void cityByCountry_data();
    void cityByCountry();
    void slowAnswerRefused_data();
    void slowAnswerRefused();
    void zeroLimitRefusesEverything();
    void initTestCase();
    void zonesWithoutPage_data();
    void zonesWithoutPage();
    void unreadableTimeUsesZones();
};

// Each row names a country and the reference-time page SyncClock is expected to request for it.
void TestClockSync::cityByCountry_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("path");
    QTest::newRow("UK reads London") << u"UK"_s << u"/location2.php3/Europe/London"_s;
    QTest::newRow("US reads Los Angeles") << u"US"_s << u"/location5.php3/America/Los_Angeles"_s;
}

void TestClockSync::cityByCountry()
{
    QFETCH(QString, country);
    QFETCH(QString, path);
    SiteHarness h;
    h.ctx().state.Country = country;
    h.SyncClocks();
    // The reference time is one hour ahead of the local clock.
    h.clock.Advance(-3600);
    // Clearing the counts drops any request made while the harness synced, so the count of one
    // below belongs to SyncClock alone.
    h.site.resetRequestCounts();
    QVERIFY(SyncClock(h.ctx()));
    QCOMPARE(h.site.requestCount(path), 1);
    // The local clock was moved back 3600 seconds and the recorded offset is 3599. The same number
    // is stored as text under OPTIONS/TIME.
    QCOMPARE(h.ctx().state.ClockOffset, 3599);
    QCOMPARE(h.settings.Read(AppTavo, u"OPTIONS"_s, u"TIME"_s), u"3599"_s);
}

// A refused answer leaves what was there before. With a stored TIME of -120 the offset reverts to
// it. Without one, the 3599 just measured stays in state but is never written.
void TestClockSync::slowAnswerRefused_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("stored TIME is used") << true << -120;
    QTest::newRow("no TIME: the new offset stays, unstored") << false << 3599;
}

void TestClockSync::slowAnswerRefused()
{
    QFETCH(bool, stored);
    QFETCH(int, expected);
    SiteHarness h;
    h.clock.Advance(-3600);
    if (stored)
        h.settings.Write(AppTavo, u"OPTIONS"_s, u"TIME"_s, u"-120"_s);
    // The page is delayed 400 ms against a SyncAccuracy of 150, so the answer comes too late to be
    // used and SyncClock returns false.
    h.ctx().state.Config.SyncAccuracy = 150;
    h.site.setDelayMs(400);
    h.site.setPathFault(u"/location5.php3/America/Los_Angeles"_s, auctionsite::FaultMode::Slow);
    QVERIFY(!SyncClock(h.ctx()));
    QCOMPARE(h.ctx().state.ClockOffset, expected);
    QCOMPARE(h.settings.Read(AppTavo, u"OPTIONS"_s, u"TIME"_s), stored ? u"-120"_s : QString());
}

// With a limit of 0, even a 20 ms delay is too slow. The TIME key is then never created, not
// merely left empty.
void TestClockSync::zeroLimitRefusesEverything()
{
    SiteHarness h;
    h.ctx().state.Config.SyncAccuracy = 0;
    h.site.setDelayMs(20);
    h.site.setPathFault(u"/location5.php3/America/Los_Angeles"_s, auctionsite::FaultMode::Slow);
    QVERIFY(!SyncClock(h.ctx()));
    QVERIFY(!h.settings.Contains(AppTavo, u"OPTIONS"_s, u"TIME"_s));
}

void TestClockSync::initTestCase()
{
    // A user in New York: three hours ahead of Los Angeles and five behind London, all year round in December.
    qputenv("TZ", "America/New_York");
    // tzset makes the C runtime reread TZ. Without it, local-time conversions could keep the zone
    // the process started with.
    tzset();
}

// When no reference time can be read, the offset comes from the zones: the site's zone minus the
// local one. Los Angeles is 3 h behind New York, giving -3 × 3600 = -10800. London is 5 h ahead,
// giving 5 × 3600 = 18000.
void TestClockSync::zonesWithoutPage_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<auctionsite::FaultMode>("fault");
    QTest::addColumn<bool>("localTimeShown");
    QTest::addColumn<int>("expected");
    // The three US rows reach the zones by different ways. The page may lack the Local Time cell,
    // the fetch may answer HTTP 500, or the connection may be reset.
    QTest::newRow("US, no Local Time") << u"US"_s << auctionsite::FaultMode::None << false << -10800;
    QTest::newRow("US, failed fetch") << u"US"_s << auctionsite::FaultMode::Http500 << true << -10800;
    QTest::newRow("US, no answer") << u"US"_s << auctionsite::FaultMode::Reset << true << -10800;
    QTest::newRow("UK, no Local Time") << u"UK"_s << auctionsite::FaultMode::None << false << 18000;
}

void TestClockSync::zonesWithoutPage()
{
    QFETCH(QString, country);
    QFETCH(auctionsite::FaultMode, fault);
    QFETCH(bool, localTimeShown);
    QFETCH(int, expected);
    SiteHarness h;
    h.ctx().state.Country = country;
    // A starting offset of 500 shows that the zone result replaces the old value rather than
    // leaving it.
    h.ctx().state.ClockOffset = 500;
    h.site.setLocalTimeShown(localTimeShown);
    h.site.setFault(fault);
    QVERIFY(SyncClock(h.ctx()));
    QCOMPARE(h.ctx().state.ClockOffset, expected);
    QCOMPARE(h.settings.Read(AppTavo, u"OPTIONS"_s, u"TIME"_s), QString::number(expected));

    // The page, once readable, wins over the zones.
    h.site.clearFaults();
    h.site.setLocalTimeShown(true);
    h.SyncClocks();
    h.clock.Advance(-3600);
    QVERIFY(SyncClock(h.ctx()));
    QCOMPARE(h.ctx().state.ClockOffset, 3599);
}

void TestClockSync::unreadableTimeUsesZones()
{
    // Without the "Local Time" marker there is no text. With it, "December 13, 00:30:11 2026" is
    // reordered to "December 13, 2026 00:30:11".
    QVERIFY(!ReferenceTimeText(u"no marker"_s).has_value());
    QCOMPARE(
        ReferenceTimeText(u"<th>Local Time</th><td><b>Today is December 13, 00:30:11 2026</b>"_s).value_or(QString()),
        u"December 13, 2026 00:30:11"_s);
    // A page with "Local Time" whose time does not read as a date: the zones give the offset.
    SiteHarness h;
    h.ctx().state.ClockOffset = 42;
    // A one-off local server answers any request with a 200 page that carries the marker but a
    // time no date parser accepts.
    QTcpServer odd;
    QVERIFY(odd.listen(QHostAddress::LocalHost));
    connect(&odd, &QTcpServer::newConnection, &odd, [&odd] {
        QTcpSocket* socket = odd.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            // The request is read and discarded. Content-Length is taken from the body so the
            // client reads it whole. disconnectFromHost closes only after the written data has
            // gone out.
            socket->readAll();
            const QByteArray body = "<th>Local Time</th><td><b>Today is Blursday 99, 25:61:00 20XX</b>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    });
    // Pointing the TIME host entry at the local server makes SyncClock fetch from it instead of
    // the auction site.
    h.settings.Write(AppTavo, SectionHosts, u"TIME"_s, u"http://127.0.0.1:"_s + QString::number(odd.serverPort()));
    QVERIFY(SyncClock(h.ctx()));
    // The unreadable time falls back to the zones, so the US default of -10800 is both used and
    // stored.
    QCOMPARE(h.ctx().state.ClockOffset, -10800);
    QCOMPARE(h.settings.Read(AppTavo, u"OPTIONS"_s, u"TIME"_s), u"-10800"_s);
}

QTEST_MAIN(TestClockSync)
#include "tst_clocksync.moc"
