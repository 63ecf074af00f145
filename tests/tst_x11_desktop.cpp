// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a real X display, as a desktop user meets it: the list in the order of the time left,
// the window icon, every key, and the alert as a desktop notification from a real notification service (dunst)
// on a private session bus, whose click brings Talvon to the front.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include "auctionsite.h"
#include "core/state/context.h"
#include "core/storage/settings.h"
#include "localsite.h"
#include "platform/settingsstore.h"
#include "sessionbus.h"
#include "testprofile.h"
#include "xserver.h"

using namespace Qt::StringLiterals;

namespace {

bool Xdotool(const QStringList& arguments)
{
    bool ok = false;
    Output(u"xdotool"_s, arguments, &ok);
    return ok;
}

bool Keys(const QStringList& keys)
{
    return Xdotool(QStringList{u"key"_s, u"--delay"_s, u"80"_s} + keys);
}

// The notification service's window.
QString FindWindowByClass(const QString& windowClass)
{
    return Output(u"xdotool"_s, {u"search"_s, u"--class"_s, windowClass}).split(u'\n').value(0);
}

// The window icon as the window manager reads it.
bool HasIcon(const QString& window)
{
    return Output(u"xprop"_s, {u"-id"_s, window, u"_NET_WM_ICON"_s}).contains(u"Icon (16 x 16)"_s);
}

QString ItemPath(qint64 number)
{
    return u"/ws/eBayISAPI.dll?ViewItem&item="_s + QString::number(number);
}

// A group row as the program writes it for a number awaiting its first update.
QByteArray AwaitingRow(qint64 number, bool ticked)
{
    return " " + QByteArray::number(number) + " \r\nNew item awaiting update...\r\n 0 \r\n 0 \r\n12/30/1899\r\n" +
           (ticked ? "True" : "False") + "\r\n\r\n";
}

} // namespace

class TestX11Desktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keysOrderIconAndNotification();

private:
    std::unique_ptr<XServer> m_x;
    std::unique_ptr<SessionBus> m_bus;
    QTemporaryDir m_configDir;
    QProcess m_dunst;
};

void TestX11Desktop::initTestCase()
{
    m_x = std::make_unique<XServer>();
    QVERIFY2(m_x->Use(), "Xvfb did not start");

    // A session bus of our own: the test never talks to the desktop it runs on.
    m_bus = std::make_unique<SessionBus>();
    QVERIFY2(m_bus->Use(), "dbus-daemon did not start");

    // dunst with a left click that invokes the notification's default action, as a person's click does in
    // most notification services.
    const QString config = m_configDir.path() + u"/dunstrc"_s;
    TestProfile::WriteFile(config, "[global]\n    mouse_left_click = do_action, close_current\n");
    m_dunst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_dunst.start(u"dunst"_s, {u"-config"_s, config});
    QVERIFY2(m_dunst.waitForStarted(10000), "dunst did not start");
    QDBusConnection bus = QDBusConnection::connectToBus(m_bus->Address(), u"test"_s);
    QVERIFY(bus.isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(u"org.freedesktop.Notifications"_s), 10000);
}

void TestX11Desktop::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"test"_s);
    m_dunst.terminate();
    m_dunst.waitForFinished(5000);
    m_bus.reset();
}

void TestX11Desktop::keysOrderIconAndNotification()
{
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    const QDateTime now = site.now();
    // In the order people read: minutes, hours, days, and ten days after two.
    struct Lot
    {
        qint64 number;
        QString title;
        qint64 secondsLeft;
    };
    const QList<Lot> lots = {{110000000701, u"Mantel clock"_s, 2 * 86400 + 600},
                             {110000000702, u"Tin soldier"_s, 10 * 86400 + 600},
                             {110000000703, u"Brass bell"_s, 9 * 60 + 40},
                             {110000000704, u"Oak chest"_s, 3 * 3600 + 600}};
    QByteArray group;
    for (const Lot& lot : lots) {
        auctionsite::Auction auction = RunningAuction(lot.number, lot.title, now);
        auction.end = now.addSecs(lot.secondsLeft);
        site.addAuction(auction);
        group += AwaitingRow(lot.number, lot.title == u"Brass bell");
    }
    group += QByteArray("\r\n").repeated(7);

    QTemporaryDir bin;
    const QString browser = WriteStandInBrowser(bin.path());
    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [&browser](SharedState& st) {
        st.Options.BrowserPath = browser;
        st.Options.AlertMinutes = 10; // the bell's alert comes at once, its last three minutes long after
        st.Config.SyncTime = false;
        st.Config.ProgramSpeed = 1000;
    });
    const QString data = profile.DataPath();
    TestProfile::WriteFile(data + u"GrpData0.bin"_s, group);
    // The steps below take the site's request for a row's page as the sign that the row is written, which holds
    // when pages are fetched one at a time; read ahead, a page is asked for before its row's turn.
    settings.Write(AppTavo, SectionOptions, u"READAHEAD"_s, u"1"_s);

    // The site writes its times in Pacific time; the program reads them as local times without the clock
    // synchronisation, so it runs in that zone.
    qputenv("TZ", "America/Los_Angeles");
    QProcess talvon;
    QVERIFY(StartProgramOnDisplay(talvon, profile));
    qunsetenv("TZ");
    QString main;
    QTRY_VERIFY_WITH_TIMEOUT(!(main = FindWindow(u"^Talvon  \\[Default Group\\]  $"_s)).isEmpty(), 20000);
    QVERIFY(HasIcon(main));
    for (const Lot& lot : lots)
        QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(ItemPath(lot.number)) >= 1, 20000);

    // The ticked row in its alert time: a notification with its title, time left and high bid.
    QTRY_VERIFY_WITH_TIMEOUT(Output(u"dunstctl"_s, {u"count"_s, u"displayed"_s}) == u"1"_s, 30000);
    const QString notice = FindWindowByClass(u"Dunst"_s);
    QVERIFY(!notice.isEmpty());

    // The rows stand in the order of their time left: bell, chest, clock, soldier. Space on the first row
    // (Home) unticks the bell, so that its alert fetches no longer hold the list busy.
    QVERIFY(Xdotool({u"windowfocus"_s, u"--sync"_s, main}));
    QVERIFY(Keys({u"Home"_s, u"space"_s}));
    QTest::qWait(1500); // a fetch under way ends

    // Clicking the notification brings the main window to the front, here from behind the add-item window
    // that Insert opens.
    QVERIFY(Keys({u"Insert"_s}));
    QString add;
    QTRY_VERIFY_WITH_TIMEOUT(!(add = FindWindow(u"^Enter eBay Auction Number$"_s)).isEmpty(), 10000);
    QVERIFY(HasIcon(add));
    QTRY_VERIFY_WITH_TIMEOUT(StackPlace(add) < StackPlace(main), 10000);
    QVERIFY(Xdotool({u"mousemove"_s, u"--window"_s, notice, u"10"_s, u"10"_s, u"click"_s, u"1"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(StackPlace(main) < StackPlace(add), 10000);
    const QString history = Output(u"dunstctl"_s, {u"history"_s});
    QVERIFY2(history.contains(u"Brass bell"_s), qPrintable(history));
    QVERIFY2(QRegularExpression(u"Time left: >>>  0[0-9] mins, [0-9]{2} secs\\\\nHigh bid: \\$[0-9.,]+"_s)
                 .match(history)
                 .hasMatch(),
             qPrintable(history));

    // The add-item window's Cancel button (two stops on) closes it.
    QVERIFY(Xdotool({u"windowfocus"_s, u"--sync"_s, add}));
    QVERIFY(Keys({u"Tab"_s, u"Tab"_s, u"space"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(FindWindow(u"^Enter eBay Auction Number$"_s).isEmpty(), 10000);

    // Back on the bell, one step down is the chest: Return opens its page, as a double-click does, and Space
    // ticks it.
    QVERIFY(Xdotool({u"windowfocus"_s, u"--sync"_s, main}));
    QVERIFY(Keys({u"Down"_s, u"Return"_s}));
    QFile out(browser + u".out"_s);
    QTRY_VERIFY_WITH_TIMEOUT(out.exists() && out.size() > 0, 10000);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(out.readAll()).endsWith(u"item=110000000704|"_s));
    out.close();
    QVERIFY(Keys({u"space"_s}));
    // End and Delete remove the last row, the soldier; F5 then updates every row left at once.
    QVERIFY(Keys({u"End"_s, u"Delete"_s}));
    site.resetRequestCounts();
    QVERIFY(Keys({u"F5"_s}));
    for (qint64 number : {110000000701, 110000000703, 110000000704})
        QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(ItemPath(number)) >= 1, 10000);
    QCOMPARE(site.requestCount(ItemPath(110000000702)), 0);
    QTest::qWait(500); // the pass ends with its last row

    // Shift+F10 and the Menu key open the pop-up menu: its second entry is Add Item, its first Group Manager.
    QVERIFY(Xdotool({u"windowfocus"_s, u"--sync"_s, main}));
    QVERIFY(Keys({u"shift+F10"_s}));
    QTest::qWait(300); // the menu grabs the keyboard once it is mapped
    QVERIFY(Keys({u"Down"_s, u"Down"_s, u"Return"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(!(add = FindWindow(u"^Enter eBay Auction Number$"_s)).isEmpty(), 10000);
    QVERIFY(Xdotool({u"windowfocus"_s, u"--sync"_s, add}));
    QVERIFY(Keys({u"Tab"_s, u"Tab"_s, u"space"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(FindWindow(u"^Enter eBay Auction Number$"_s).isEmpty(), 10000);
    QVERIFY(Xdotool({u"windowfocus"_s, u"--sync"_s, main}));
    QVERIFY(Keys({u"Menu"_s}));
    QTest::qWait(300);
    QVERIFY(Xdotool({u"windowfocus"_s, u"--sync"_s, main}));
    QVERIFY(Keys({u"Down"_s, u"Return"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Talvon - Group Manager$"_s).isEmpty(), 10000);

    QCOMPARE(::kill(static_cast<pid_t>(talvon.processId()), SIGTERM), 0);
    QVERIFY(talvon.waitForFinished(15000));
    QCOMPARE(talvon.exitCode(), 0);
    // Saved in the list's order, the bell unticked and the chest ticked by Space, the soldier gone.
    const QStringList saved = QString::fromUtf8(TestProfile::ReadFile(data + u"GrpData0.bin"_s)).split(u"\r\n"_s);
    QStringList numbers;
    for (int line = 0; line + 6 < saved.size() && !saved.at(line).isEmpty(); line += 7)
        numbers.append(saved.at(line).trimmed() + u' ' + saved.at(line + 5));
    QCOMPARE(numbers, (QStringList{u"110000000703 False"_s, u"110000000704 True"_s, u"110000000701 False"_s}));
}

QTEST_GUILESS_MAIN(TestX11Desktop)
#include "tst_x11_desktop.moc"
