// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a real X display, left alone as it runs unattended. Group files from the older program, whose
// awaiting rows carry their zero end time as a time alone, open without a notice and fill at once. And a notice of
// ours that nobody answers (damaged files at start, a failed save, unreadable item pages) stops nothing: a ticked
// row still fills, alerts and is saved while the notice stands. Desktop notifications go to a recording service
// on a private session bus.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

#include "auctionsite.h"
#include "core/state/context.h"
#include "core/storage/groupfile.h"
#include "localsite.h"
#include "platform/settingsstore.h"
#include "sessionbus.h"
#include "testprofile.h"
#include "xserver.h"

using namespace Qt::StringLiterals;

namespace {

const QString MainTitle = u"^Talvon  \\[Default Group\\]  $"_s;
// Our notices carry the program's name alone as their title.
const QString NoticeTitle = u"^Talvon$"_s;

// The notification service: keeps the heading of every notification asked for.
class NotificationRecorder : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList summaries;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&, const QStringList&,
                const QVariantMap&, int)
    {
        summaries.append(summary);
        return uint(summaries.size());
    }
};

QByteArray AwaitingRow(qint64 number, const QByteArray& endLine, bool ticked)
{
    return " " + QByteArray::number(number) + " \r\nNew item awaiting update...\r\n 0 \r\n 0 \r\n" + endLine + "\r\n" +
           (ticked ? "True" : "False") + "\r\n\r\n";
}

// An auction five minutes from its end: inside the alert time of ten minutes.
auctionsite::Auction EndingSoon(qint64 number, const QString& title, const QDateTime& now)
{
    auctionsite::Auction auction = RunningAuction(number, title, now);
    auction.end = now.addSecs(300);
    return auction;
}

// Every visible window whose name matches.
QStringList FindWindows(const QString& namePattern)
{
    QProcess search;
    search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, namePattern});
    search.waitForFinished(5000);
    return QString::fromLocal8Bit(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

bool Stop(QProcess& talvon)
{
    ::kill(static_cast<pid_t>(talvon.processId()), SIGTERM);
    return talvon.waitForFinished(15000) && talvon.exitStatus() == QProcess::NormalExit && talvon.exitCode() == 0;
}

} // namespace

class TestX11Notices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void olderGroupFilesOpenCleanly_data();
    void olderGroupFilesOpenCleanly();
    void noticesLeaveTheWatchRunning_data();
    void noticesLeaveTheWatchRunning();

private:
    bool Start(QProcess& talvon, const TestProfile& profile, const QString& locale = QString());

    std::unique_ptr<XServer> m_x;
    std::unique_ptr<SessionBus> m_bus;
    NotificationRecorder m_notifications;
};

void TestX11Notices::initTestCase()
{
    m_x = std::make_unique<XServer>();
    QVERIFY2(m_x->Use(), "Xvfb did not start");

    // A session bus of our own: the test never talks to the desktop it runs on.
    m_bus = std::make_unique<SessionBus>();
    QVERIFY2(m_bus->Use(), "dbus-daemon did not start");
    QDBusConnection bus = QDBusConnection::connectToBus(m_bus->Address(), u"test"_s);
    QVERIFY(bus.isConnected());
    QVERIFY(bus.registerObject(u"/org/freedesktop/Notifications"_s, &m_notifications, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(u"org.freedesktop.Notifications"_s));
}

void TestX11Notices::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"test"_s);
    m_bus.reset();
}

bool TestX11Notices::Start(QProcess& talvon, const TestProfile& profile, const QString& locale)
{
    m_notifications.summaries.clear();
    // The site writes its times in Pacific time; without the clock synchronisation the program reads them as
    // local times, so it runs in that zone.
    qputenv("TZ", "America/Los_Angeles");
    const bool started = StartProgramOnDisplay(talvon, profile, locale);
    qunsetenv("TZ");
    return started;
}

void TestX11Notices::olderGroupFilesOpenCleanly_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArrayList>("endLines");

    QTest::newRow("en_US") << u"en_US"_s << QByteArrayList{"12:00:00 AM", "00:00:00", "0:00:00"};
    QTest::newRow("en_GB") << u"en_GB"_s << QByteArrayList{"00:00:00", "0:00:00", "12:00:00 AM"};
}

void TestX11Notices::olderGroupFilesOpenCleanly()
{
    QFETCH(QString, locale);
    QFETCH(QByteArrayList, endLines);

    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    QByteArray group;
    QStringList titles;
    for (int i = 0; i < endLines.size(); ++i) {
        const qint64 number = 110000001701 + i;
        titles.append(u"Older list lot %1"_s.arg(i + 1));
        site.addAuction(EndingSoon(number, titles.last(), site.now()));
        group += AwaitingRow(number, endLines.at(i), true);
    }
    group += ClosingBlock();

    TestProfile profile;
    SettingsStore settings;
    // Ticks of ten seconds: the first runs at the start. Every tick checks the alerts.
    SeedEarlierRun(profile, settings, site, [](SharedState& st) {
        st.Config.SyncTime = false;
        st.Config.CheckUpdates = false;
        st.Config.ProgramSpeed = 10000;
        st.Options.SnipeSeconds = 5;
        st.Options.AlertMinutes = 10;
        st.Options.ClipboardActive = false;
    });
    const QString data = profile.DataPath();
    TestProfile::WriteFile(data + GroupFileName(0), group);

    QProcess talvon;
    QVERIFY(Start(talvon, profile, locale));
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(MainTitle).isEmpty(), 20000);
    // Every row is filled and alerts by the second tick, before a third could come.
    for (const QString& title : std::as_const(titles))
        QTRY_VERIFY_WITH_TIMEOUT(m_notifications.summaries.contains(title), 19000);
    QVERIFY(FindWindow(NoticeTitle).isEmpty());
    QVERIFY(!QFile::exists(data + GroupFileName(0) + u".damaged"_s));
    QVERIFY(Stop(talvon));

    // The closing save holds the filled rows with their real end times, in the user's general date.
    QLocale::setDefault(QLocale(locale));
    bool damaged = true;
    const QList<ItemRecord> saved = ParseItemFile(TestProfile::ReadFile(data + GroupFileName(0)), &damaged);
    QVERIFY(!damaged);
    QCOMPARE(saved.size(), titles.size());
    for (const ItemRecord& item : saved) {
        QVERIFY2(item.Title.startsWith(u"*ALERT*"_s) && titles.contains(item.Title.mid(7)), qPrintable(item.Title));
        QVERIFY(!IsZeroDate(item.EndTime));
    }
    QVERIFY(!QFile::exists(data + GroupFileName(0) + u".damaged"_s));
}

void TestX11Notices::noticesLeaveTheWatchRunning_data()
{
    QTest::addColumn<QString>("notice");
    QTest::newRow("damaged file at start") << u"damaged"_s;
    QTest::newRow("failed save") << u"save"_s;
    QTest::newRow("site change") << u"site"_s;
}

void TestX11Notices::noticesLeaveTheWatchRunning()
{
    QFETCH(QString, notice);

    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    // The ticked row's page is held back until the notice stands.
    const qint64 watched = 110000001801;
    site.addAuction(EndingSoon(watched, u"Watched lamp"_s, site.now()));
    site.setItemFault(watched, auctionsite::FaultMode::Http500);
    QByteArray group = AwaitingRow(watched, "12/30/1899", true);
    if (notice == u"site") {
        // Five pages in a row without a readable title make the site-change notice.
        auctionsite::ItemPageOptions redesigned;
        redesigned.titleWithoutMarker = true;
        for (qint64 n = 110000001811; n <= 110000001815; ++n) {
            site.addAuction(RunningAuction(n, u"Lot "_s + QString::number(n), site.now()));
            site.setItemPageOptions(n, redesigned);
            group += AwaitingRow(n, "12/30/1899", false);
        }
    }
    group += ClosingBlock();
    if (notice == u"damaged")
        group += "\x01\x02 garbage \xff\r\n";

    TestProfile profile;
    SettingsStore settings;
    // Short ticks: an update pass and its save every twelve ticks (three seconds), the alert check on every tick.
    SeedEarlierRun(profile, settings, site, [](SharedState& st) {
        st.Config.SyncTime = false;
        st.Config.CheckUpdates = false;
        st.Config.ProgramSpeed = 250;
        st.Options.UpdateMinutes = 1;
        st.Options.SnipeSeconds = 5;
        st.Options.AlertMinutes = 10;
        st.Options.ClipboardActive = false;
    });
    const QString data = profile.DataPath();
    const QString groupPath = data + GroupFileName(0);
    TestProfile::WriteFile(groupPath, group);

    QProcess talvon;
    QVERIFY(Start(talvon, profile));
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(MainTitle).isEmpty(), 20000);
    if (notice == u"save") {
        // A folder takes the group file's place: the next save cannot replace it.
        QVERIFY(QFile::rename(groupPath, data + u"kept.bin"_s));
        QVERIFY(QDir().mkpath(groupPath + u"/x"_s));
    }
    QString shown;
    QTRY_VERIFY_WITH_TIMEOUT(!(shown = FindWindow(NoticeTitle)).isEmpty(), 20000);
    if (notice == u"save") {
        QTRY_VERIFY_WITH_TIMEOUT(m_notifications.summaries.contains(u"List not saved"_s), 10000);
        QVERIFY(QDir(groupPath).removeRecursively());
    } else if (notice == u"site") {
        QTRY_VERIFY_WITH_TIMEOUT(m_notifications.summaries.contains(u"Item pages can no longer be read"_s), 10000);
    }

    // Nobody answers. The row fills once its page comes, alerts, and the next save holds it.
    site.clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(m_notifications.summaries.contains(u"Watched lamp"_s), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(TestProfile::ReadFile(groupPath).contains("\r\n*ALERT*Watched lamp\r\n"), 20000);
    QVERIFY(FindWindows(NoticeTitle).contains(shown));
    QVERIFY(Stop(talvon));
}

QTEST_GUILESS_MAIN(TestX11Notices)
#include "tst_x11_notices.moc"
