// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a real X display with the desktop's services on private buses: a stand-in for the desktop
// portal and for the tray's watcher on the session bus, and one for logind on a system bus of its own. A ticked
// auction within its alert time keeps the computer awake until it ends; the tray's item names the next ticked
// auction and ends the program from its menu, the list saved.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "auctionsite.h"
#include "core/state/context.h"
#include "core/storage/groupfile.h"
#include "core/storage/settings.h"
#include "localsite.h"
#include "platform/settingsstore.h"
#include "portalstandin.h"
#include "sessionbus.h"
#include "testprofile.h"
#include "xserver.h"

using namespace Qt::StringLiterals;

namespace {

const QString MainTitle = u"^Talvon  \\[Default Group\\]  $"_s;

// logind's Inhibit: hands out the writing end of a pipe; the inhibition ends when every copy of it is closed.
class LogindManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    ~LogindManager() override
    {
        if (m_readEnd >= 0)
            ::close(m_readEnd);
    }
    QStringList calls;
    // True once the program closed its descriptor.
    bool Released()
    {
        if (m_readEnd < 0)
            return false;
        char byte;
        return ::read(m_readEnd, &byte, 1) == 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        calls.append(QStringList{what, who, why, mode}.join(u'|'));
        int ends[2];
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
            return {};
        if (m_readEnd >= 0)
            ::close(m_readEnd);
        m_readEnd = ends[0];
        QDBusUnixFileDescriptor given(ends[1]); // a copy of its own
        ::close(ends[1]);
        return given;
    }

private:
    int m_readEnd = -1;
};

// The tray's watcher: a host is there, and items register with it.
class TrayWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
    Q_PROPERTY(int ProtocolVersion READ Protocol)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ Items)

public:
    QStringList items;
    bool HostRegistered() const { return true; }
    int Protocol() const { return 0; }
    QStringList Items() const { return items; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) { items.append(service); }
    void RegisterStatusNotifierHost(const QString&) {}
};

// Asks a window to close as a window manager's close box does: WM_DELETE_WINDOW in a WM_PROTOCOLS message.
const QByteArray CloseScript = R"(import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class Message(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", Message), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
)";

bool Xdotool(const QStringList& arguments)
{
    bool ok = false;
    Output(u"xdotool"_s, arguments, &ok);
    return ok;
}

// The auctions that are to end during a test end this many seconds after it starts the program: soon enough for a
// short test, late enough for the program's first pass to see them running.
constexpr int EndsIn = 8;

auctionsite::Auction EndingIn(qint64 number, const QString& title, const QDateTime& now, int seconds)
{
    auctionsite::Auction auction = RunningAuction(number, title, now);
    auction.end = now.addSecs(seconds);
    return auction;
}

QByteArray AwaitingRow(qint64 number, bool ticked)
{
    return " " + QByteArray::number(number) + " \r\nNew item awaiting update...\r\n 0 \r\n 0 \r\n12/30/1899\r\n" +
           (ticked ? "True" : "False") + "\r\n\r\n";
}

// The tray item's tool tip title, read as a host reads it.
QString ItemToolTip(QDBusConnection& bus, const QString& service)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, u"/StatusNotifierItem"_s,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.kde.StatusNotifierItem"_s << u"ToolTip"_s;
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    const QDBusArgument tip = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    QString icon, title, text;
    tip.beginStructure();
    tip >> icon;
    tip.beginArray();
    while (!tip.atEnd()) {
        int width = 0, height = 0;
        QByteArray pixels;
        tip.beginStructure();
        tip >> width >> height >> pixels;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    return title;
}

// The tray item's icon as a host would draw it: its name (Qt may name a file it wrote) and its pixels.
QByteArray ItemIcon(QDBusConnection& bus, const QString& service)
{
    QByteArray icon;
    for (const QString& property : {u"IconName"_s, u"IconPixmap"_s}) {
        QDBusMessage get = QDBusMessage::createMethodCall(service, u"/StatusNotifierItem"_s,
                                                          u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << u"org.kde.StatusNotifierItem"_s << property;
        const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
        if (value.canConvert<QDBusArgument>()) {
            const QDBusArgument pixmaps = value.value<QDBusArgument>();
            pixmaps.beginArray();
            while (!pixmaps.atEnd()) {
                int width = 0, height = 0;
                QByteArray pixels;
                pixmaps.beginStructure();
                pixmaps >> width >> height >> pixels;
                pixmaps.endStructure();
                icon += pixels;
            }
            pixmaps.endArray();
        } else {
            const QString name = value.toString();
            icon += name.toUtf8();
            // A file's name may stay while its content changes.
            if (name.startsWith(u'/'))
                icon += TestProfile::ReadFile(name);
        }
    }
    return icon;
}

// The id of the menu entry with this label in a dbusmenu layout (id, properties, children), or -1.
int FindMenuItem(const QDBusArgument& node, const QString& label)
{
    int id = -1;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    int found = properties.value(u"label"_s).toString().remove(u'_') == label ? id : -1;
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        if (found < 0)
            found = FindMenuItem(child.variant().value<QDBusArgument>(), label);
    }
    node.endArray();
    node.endStructure();
    return found;
}

} // namespace

class TestX11Session : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void awakeThroughThePortalUntilTheEnd();
    void awakeThroughLogindWithoutAPortal();
    void trayItemFollowsTheListAndExits();

private:
    bool Start(QProcess& talvon, const TestProfile& profile);
    // A profile whose group holds the given rows, with ticks of a second and an alert time of ten minutes.
    void Seed(TestProfile& profile, const auctionsite::AuctionSite& site, const QByteArray& rows);

    std::unique_ptr<XServer> m_x;
    std::unique_ptr<SessionBus> m_session;
    std::unique_ptr<SessionBus> m_system;
    std::unique_ptr<PortalInhibit> m_portal;
    LogindManager m_logind;
    TrayWatcher m_watcher;
};

void TestX11Session::initTestCase()
{
    m_x = std::make_unique<XServer>();
    QVERIFY2(m_x->Use(), "Xvfb did not start");
    // Buses of our own: the test never talks to the desktop or the machine it runs on.
    m_session = std::make_unique<SessionBus>();
    QVERIFY2(m_session->Use(), "dbus-daemon did not start");
    m_system = std::make_unique<SessionBus>();
    QVERIFY2(!m_system->Address().isEmpty(), "dbus-daemon did not start");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_system->Address().toLocal8Bit());

    QDBusConnection session = QDBusConnection::connectToBus(m_session->Address(), u"session"_s);
    QVERIFY(session.isConnected());
    m_portal = std::make_unique<PortalInhibit>(session);
    QVERIFY(
        session.registerObject(u"/org/freedesktop/portal/desktop"_s, m_portal.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(session.registerObject(u"/StatusNotifierWatcher"_s, &m_watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    QVERIFY(session.registerService(u"org.kde.StatusNotifierWatcher"_s));

    QDBusConnection system = QDBusConnection::connectToBus(m_system->Address(), u"system"_s);
    QVERIFY(system.isConnected());
    QVERIFY(system.registerObject(u"/org/freedesktop/login1"_s, &m_logind, QDBusConnection::ExportAllSlots));
    QVERIFY(system.registerService(u"org.freedesktop.login1"_s));
}

void TestX11Session::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"session"_s);
    QDBusConnection::disconnectFromBus(u"system"_s);
    m_session.reset();
    m_system.reset();
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

bool TestX11Session::Start(QProcess& talvon, const TestProfile& profile)
{
    // The site writes its times in Pacific time; the program reads them as local times, so it runs in that zone.
    qputenv("TZ", "America/Los_Angeles");
    const bool started = StartProgramOnDisplay(talvon, profile);
    qunsetenv("TZ");
    return started;
}

void TestX11Session::Seed(TestProfile& profile, const auctionsite::AuctionSite& site, const QByteArray& rows)
{
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) {
        st.Config.SyncTime = false;
        st.Config.CheckUpdates = false;
        st.Config.ProgramSpeed = 1000;
        st.Options.UpdateMinutes = 60;
        st.Options.SnipeSeconds = 5;
        st.Options.AlertMinutes = 10;
        st.Options.ClipboardActive = false;
    });
    TestProfile::WriteFile(profile.DataPath() + GroupFileName(0), rows + ClosingBlock());
}

void TestX11Session::awakeThroughThePortalUntilTheEnd()
{
    QDBusConnection session(u"session"_s);
    QVERIFY(session.registerService(u"org.freedesktop.portal.Desktop"_s));
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    constexpr qint64 ending = 110000002401, later = 110000002402;
    site.addAuction(EndingIn(ending, u"Carved walnut box"_s, site.now(), EndsIn));
    // Within the alert time too, but not ticked at first.
    site.addAuction(EndingIn(later, u"Tin soldier"_s, site.now(), 9 * 60));
    TestProfile profile;
    Seed(profile, site, AwaitingRow(ending, true) + AwaitingRow(later, false));

    QProcess talvon;
    QVERIFY(Start(talvon, profile));
    // One inhibition, for suspend, naming the auction within its alert time; given back when it ends.
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->flags.size(), 1, 20000);
    QVERIFY(m_portal->flags.first() & 4);
    QVERIFY2(m_portal->reasons.first().contains(u"Carved walnut box"_s), qPrintable(m_portal->reasons.first()));
    QCOMPARE(m_portal->request.closes, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->request.closes, 1, 20000);
    QCOMPARE(m_portal->flags.size(), 1);
    QVERIFY(m_logind.calls.isEmpty());

    // The other row, first now that the ended one sorts last, ticked and unticked from the keyboard: held while
    // it is ticked.
    const QString window = FindWindow(MainTitle);
    QVERIFY(!window.isEmpty());
    QVERIFY(Xdotool({u"windowfocus"_s, u"--sync"_s, window}));
    QVERIFY(Xdotool({u"key"_s, u"--delay"_s, u"100"_s, u"Home"_s, u"space"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->flags.size(), 2, 10000);
    QVERIFY2(m_portal->reasons.last().contains(u"Tin soldier"_s), qPrintable(m_portal->reasons.last()));
    QVERIFY(Xdotool({u"key"_s, u"space"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->request.closes, 2, 10000);
    QCOMPARE(m_portal->flags.size(), 2);
    talvon.terminate();
    QVERIFY(talvon.waitForFinished(15000));
    QVERIFY(session.unregisterService(u"org.freedesktop.portal.Desktop"_s));
}

void TestX11Session::awakeThroughLogindWithoutAPortal()
{
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    constexpr qint64 ending = 110000002501;
    site.addAuction(EndingIn(ending, u"Pewter jug"_s, site.now(), EndsIn));
    TestProfile profile;
    Seed(profile, site, AwaitingRow(ending, true));

    QProcess talvon;
    QVERIFY(Start(talvon, profile));
    QTRY_COMPARE_WITH_TIMEOUT(m_logind.calls.size(), 1, 20000);
    const QStringList call = m_logind.calls.first().split(u'|');
    QCOMPARE(call.value(0), u"sleep:idle"_s);
    QCOMPARE(call.value(1), u"Talvon"_s);
    QVERIFY2(call.value(2).contains(u"Pewter jug"_s), qPrintable(call.value(2)));
    QCOMPARE(call.value(3), u"block"_s);
    QVERIFY(!m_logind.Released());
    QTRY_VERIFY_WITH_TIMEOUT(m_logind.Released(), 20000);
    QCOMPARE(m_logind.calls.size(), 1);
    talvon.terminate();
    QVERIFY(talvon.waitForFinished(15000));
}

void TestX11Session::trayItemFollowsTheListAndExits()
{
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    constexpr qint64 soon = 110000002601, later = 110000002602;
    site.addAuction(EndingIn(soon, u"Enamel brooch"_s, site.now(), EndsIn));
    site.addAuction(RunningAuction(later, u"Oak stool"_s, site.now()));
    TestProfile profile;
    Seed(profile, site, AwaitingRow(soon, true) + AwaitingRow(later, true));
    SettingsStore settings;
    settings.Write(AppTavo, SectionOptions, u"TRAY"_s, u"1"_s);
    m_watcher.items.clear();

    QProcess talvon;
    QVERIFY(Start(talvon, profile));
    QTRY_COMPARE_WITH_TIMEOUT(m_watcher.items.size(), 1, 20000);
    const QString item = m_watcher.items.first();
    QDBusConnection session(u"session"_s);
    // The next ticked auction to end, then the one after it once it has ended.
    QTRY_VERIFY_WITH_TIMEOUT(ItemToolTip(session, item).startsWith(u"Enamel brooch \u2014 >>>"_s), 20000);
    // The icon shows the alert while a ticked auction is within its alert time, and not after.
    const QByteArray alertIcon = ItemIcon(session, item);
    QVERIFY(!alertIcon.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(ItemToolTip(session, item).startsWith(u"Oak stool \u2014 "_s), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(ItemIcon(session, item) != alertIcon, 10000);

    // Chosen so, the window's close box leaves the program running in the tray.
    const QString window = FindWindow(MainTitle);
    QVERIFY(!window.isEmpty());
    QTemporaryDir scripts;
    TestProfile::WriteFile(scripts.path() + u"/close.py"_s, CloseScript);
    bool sent = false;
    Output(u"/usr/bin/python3"_s, {scripts.path() + u"/close.py"_s, window}, &sent);
    QVERIFY(sent);
    QTRY_VERIFY_WITH_TIMEOUT(FindWindow(MainTitle).isEmpty(), 10000);
    QVERIFY(!talvon.waitForFinished(500)); // it does not end
    QVERIFY(!ItemToolTip(session, item).isEmpty());

    // Exit from the item's menu ends the program as closing its window does: the list is saved.
    QDBusMessage getMenu =
        QDBusMessage::createMethodCall(item, u"/StatusNotifierItem"_s, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    getMenu << u"org.kde.StatusNotifierItem"_s << u"Menu"_s;
    const QDBusMessage menuReply = session.call(getMenu, QDBus::Block, 2000);
    QCOMPARE(menuReply.type(), QDBusMessage::ReplyMessage);
    const QString menuPath =
        qvariant_cast<QDBusObjectPath>(menuReply.arguments().first().value<QDBusVariant>().variant()).path();
    QVERIFY(!menuPath.isEmpty());
    QDBusMessage layout = QDBusMessage::createMethodCall(item, menuPath, u"com.canonical.dbusmenu"_s, u"GetLayout"_s);
    layout << 0 << -1 << QStringList();
    const QDBusMessage layoutReply = session.call(layout, QDBus::Block, 2000);
    QCOMPARE(layoutReply.type(), QDBusMessage::ReplyMessage);
    const int exitId = FindMenuItem(layoutReply.arguments().value(1).value<QDBusArgument>(), u"Exit"_s);
    QVERIFY(exitId > 0);
    const QString groupPath = profile.DataPath() + GroupFileName(0);
    QFile::remove(groupPath);
    QDBusMessage click = QDBusMessage::createMethodCall(item, menuPath, u"com.canonical.dbusmenu"_s, u"Event"_s);
    click << exitId << u"clicked"_s << QVariant::fromValue(QDBusVariant(0)) << uint(0);
    session.call(click, QDBus::Block, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(talvon.state() == QProcess::NotRunning, 15000);
    QCOMPARE(talvon.exitStatus(), QProcess::NormalExit);
    QCOMPARE(talvon.exitCode(), 0);
    const QByteArray saved = TestProfile::ReadFile(groupPath);
    QVERIFY(saved.contains("Enamel brooch"));
    QVERIFY(saved.contains("Oak stool"));
}

QTEST_GUILESS_MAIN(TestX11Session)
#include "tst_x11_session.moc"
