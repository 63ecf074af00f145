// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a real X display as a screen reader reads it through AT-SPI, on a private session bus with
// its own accessibility bus: the status bar's panels are read by their texts, and the options window's boxes for
// the desktop have names.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include "auctionsite.h"
#include "core/state/context.h"
#include "core/storage/groupfile.h"
#include "core/storage/settings.h"
#include "localsite.h"
#include "platform/settingsstore.h"
#include "sessionbus.h"
#include "testprofile.h"
#include "xserver.h"

using namespace Qt::StringLiterals;

namespace {

const QString MainTitle = u"^Talvon  \\[Default Group\\]  $"_s;

// Prints every accessible object of the named application, one a line: role, name, description and its place on
// the screen (x,y,width,height) by tabs.
const QByteArray DumpScript = R"(import sys
import pyatspi

def walk(node, depth, out):
    if node is None or depth > 60:
        return
    try:
        try:
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            extents = "%d,%d,%d,%d" % (box.x, box.y, box.width, box.height)
        except Exception:
            extents = ""
        out.append("%s\t%s\t%s\t%s" % (node.getRoleName(), node.name, node.description, extents))
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            walk(node.getChildAtIndex(i), depth + 1, out)
        except Exception:
            pass

out = []
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and sys.argv[1].lower() in (app.name or "").lower():
        walk(app, 0, out)
print("\n".join(out))
)";

// Prints, for some seconds, the new names of the named application's objects as a screen reader hears of them:
// description and name by a tab.
const QByteArray ListenScript = R"(import sys
import pyatspi
from gi.repository import GLib

def heard(event):
    try:
        app = event.source.getApplication()
        if app is not None and sys.argv[1].lower() in (app.name or "").lower():
            print("%s\t%s" % (event.source.description, event.source.name), flush=True)
    except Exception:
        pass

pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-name")
GLib.timeout_add_seconds(int(sys.argv[2]), pyatspi.Registry.stop)
pyatspi.Registry.start()
)";

struct Accessible
{
    QString role;
    QString name;
    QString description;
    QRect place;
};

bool Xdotool(const QStringList& arguments)
{
    bool ok = false;
    Output(u"xdotool"_s, arguments, &ok);
    return ok;
}

} // namespace

class TestX11Accessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void statusPanelsAndNewBoxesRead();
    void statusBarWholeAtFirstRun();

private:
    // The program's accessible objects as the AT-SPI registry gives them.
    QList<Accessible> Tree();

    std::unique_ptr<XServer> m_x;
    std::unique_ptr<SessionBus> m_bus;
    QProcess m_launcher;
    QTemporaryDir m_dir;
};

void TestX11Accessibility::initTestCase()
{
    m_x = std::make_unique<XServer>();
    QVERIFY2(m_x->Use(), "Xvfb did not start");
    m_bus = std::make_unique<SessionBus>();
    QVERIFY2(m_bus->Use(), "dbus-daemon did not start");
    TestProfile::WriteFile(m_dir.path() + u"/dump.py"_s, DumpScript);
    TestProfile::WriteFile(m_dir.path() + u"/listen.py"_s, ListenScript);

    // The accessibility bus and its registry, as a desktop starts them for a screen reader.
    m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher.start(u"/usr/libexec/at-spi-bus-launcher"_s, {u"--launch-immediately"_s, u"--a11y=1"_s});
    QVERIFY2(m_launcher.waitForStarted(10000), "at-spi-bus-launcher did not start");
    QDBusConnection bus = QDBusConnection::connectToBus(m_bus->Address(), u"test"_s);
    QVERIFY(bus.isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(u"org.a11y.Bus"_s), 10000);
}

void TestX11Accessibility::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"test"_s);
    m_launcher.terminate();
    m_launcher.waitForFinished(5000);
    m_bus.reset();
}

QList<Accessible> TestX11Accessibility::Tree()
{
    const QString dump = Output(u"/usr/bin/python3"_s, {m_dir.path() + u"/dump.py"_s, u"talvon"_s});
    QList<Accessible> tree;
    for (const QString& line : dump.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'\t');
        const QStringList box = parts.value(3).split(u',');
        tree.append(
            {parts.value(0), parts.value(1), parts.value(2),
             box.size() == 4 ? QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt()) : QRect()});
    }
    return tree;
}

void TestX11Accessibility::statusPanelsAndNewBoxesRead()
{
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    constexpr qint64 number = 110000002801;
    site.addAuction(RunningAuction(number, u"Blue glass vase"_s, site.now()));
    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) {
        st.Config.SyncTime = false;
        st.Config.CheckUpdates = false;
        st.Options.ClipboardActive = false;
        // An update pass, with its status texts, every six seconds.
        st.Config.ProgramSpeed = 500;
        st.Options.UpdateMinutes = 1;
    });
    TestProfile::WriteFile(profile.DataPath() + GroupFileName(0),
                           " " + QByteArray::number(number) +
                               " \r\nNew item awaiting update...\r\n 0 \r\n 0 \r\n12/30/1899\r\nTrue\r\n\r\n" +
                               ClosingBlock());

    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QProcess talvon;
    QVERIFY(StartProgramOnDisplay(talvon, profile));
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = FindWindow(MainTitle)).isEmpty(), 20000);

    // Each panel is read by its text, and says what it is for.
    const auto panel = [](const QList<Accessible>& tree, const QString& what) {
        for (const Accessible& node : tree) {
            if (node.description == what)
                return node;
        }
        return Accessible{};
    };
    QList<Accessible> tree;
    QTRY_VERIFY_WITH_TIMEOUT(panel(tree = Tree(), u"Total"_s).name.startsWith(u"Total: $"_s), 30000);
    const Accessible clock = panel(tree, u"Clock"_s);
    QVERIFY2(!clock.name.isEmpty() && clock.name != u"Clock"_s, qPrintable(clock.name));
    QVERIFY(!panel(tree, u"Date"_s).name.isEmpty());
    QVERIFY(!panel(tree, u"Status"_s).role.isEmpty());
    // Every panel lies whole within the window.
    QRect frame;
    for (const Accessible& node : std::as_const(tree)) {
        if (node.role == u"frame")
            frame = node.place;
    }
    QVERIFY(frame.isValid());
    for (const QString& what : {u"Activity"_s, u"Total"_s, u"Clock"_s, u"Date"_s}) {
        const QRect place = panel(tree, what).place;
        QVERIFY2(
            place.isValid() && frame.contains(place),
            qPrintable(
                u"%1: %2,%3 %4x%5"_s.arg(what).arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())));
    }

    // A new status text reaches a listening screen reader as the panel's new name.
    QProcess listener;
    listener.start(u"/usr/bin/python3"_s, {m_dir.path() + u"/listen.py"_s, u"talvon"_s, u"15"_s});
    QVERIFY(listener.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(listener.state() == QProcess::NotRunning, 25000);
    const QString heard = QString::fromLocal8Bit(listener.readAllStandardOutput());
    QVERIFY2(heard.contains(u"Status\tUpdating list from internet..."_s) ||
                 heard.contains(u"Status\tLasted updated "_s),
             qPrintable(heard));
    // The other panels change often (the activity during the pass, the clock each minute): they are read when
    // asked for, not announced.
    for (const QString& what : {u"Activity"_s, u"Total"_s, u"Clock"_s, u"Date"_s})
        QVERIFY2(!heard.contains(what + u'\t'), qPrintable(heard));

    // The options window from the list's menu: its boxes for the desktop are read by their captions.
    QVERIFY(Xdotool({u"windowfocus"_s, u"--sync"_s, window}));
    QVERIFY(Xdotool({u"key"_s, u"--delay"_s, u"100"_s, u"shift+F10"_s, u"Down"_s, u"Down"_s, u"Down"_s, u"Down"_s,
                     u"Down"_s, u"Return"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Talvon Auction Monitor \\(OPTIONS\\)$"_s).isEmpty(), 10000);
    const QStringList boxes = {u"Start Talvon when I log in"_s, u"Start minimised at log-in"_s,
                               u"Keep computer awake during alerts"_s, u"Keep in the tray when closed"_s};
    const auto named = [](const QList<Accessible>& tree, const QString& name) {
        for (const Accessible& node : tree) {
            if (node.name == name && node.role == u"check box")
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(named(tree = Tree(), boxes.first()), 20000);
    for (const QString& box : boxes)
        QVERIFY2(named(tree, box), qPrintable(box));

    ::kill(static_cast<pid_t>(talvon.processId()), SIGTERM);
    QVERIFY(talvon.waitForFinished(15000));
}

void TestX11Accessibility::statusBarWholeAtFirstRun()
{
    TestProfile profile;
    SettingsStore settings;
    for (const QString& key : {u"ITEM_US"_s, u"ITEM_UK"_s, u"SEARCH_US"_s, u"SEARCH_UK"_s, u"TIME"_s, u"MAKER"_s})
        settings.Write(AppTavo, SectionHosts, key, u"http://127.0.0.1:9"_s);
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QProcess talvon;
    QVERIFY(StartProgramOnDisplay(talvon, profile));
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    // The connection question and the country window, answered with their defaults.
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Talvon$"_s).isEmpty(), 20000);
    QVERIFY(PressReturn());
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Select your country$"_s).isEmpty(), 20000);
    QVERIFY(PressReturn());
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(MainTitle).isEmpty(), 20000);

    // At the first run's size every panel of the status bar lies whole within the window.
    QList<Accessible> tree;
    QRect frame;
    QRect date;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            tree = Tree();
            for (const Accessible& node : std::as_const(tree)) {
                if (node.role == u"frame" && node.name.startsWith(u"Talvon  ["_s))
                    frame = node.place;
                if (node.description == u"Date"_s)
                    date = node.place;
            }
            return frame.isValid() && date.isValid();
        }(),
        30000);
    for (const Accessible& node : std::as_const(tree)) {
        if (node.role == u"label" && !node.description.isEmpty())
            QVERIFY2(frame.contains(node.place), qPrintable(u"%1: %2,%3 %4x%5 in %6,%7 %8x%9"_s.arg(node.description)
                                                                .arg(node.place.x())
                                                                .arg(node.place.y())
                                                                .arg(node.place.width())
                                                                .arg(node.place.height())
                                                                .arg(frame.x())
                                                                .arg(frame.y())
                                                                .arg(frame.width())
                                                                .arg(frame.height())));
    }
    ::kill(static_cast<pid_t>(talvon.processId()), SIGTERM);
    QVERIFY(talvon.waitForFinished(15000));
}

QTEST_GUILESS_MAIN(TestX11Accessibility)
#include "tst_x11_accessibility.moc"
