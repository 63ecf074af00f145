// SPDX-License-Identifier: GPL-3.0-or-later
// Copies on Wayland desktops, with real compositors: the data-control clipboard against awkward senders on sway,
// the real program catching a copy while another window has the focus (sway, on Qt's wayland plugin and on
// XWayland; mutter, through XWayland), and the notice where neither works (weston). The clipboard recovers: from
// seats that go and come and a device withdrawn at start (on the tests' own compositor, as sway cannot be made to
// remove a seat), and from the compositor ending (sway ended and started again).
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>

#include <unistd.h>

#include "compositor.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/settings.h"
#include "harness.h"
#include "localsite.h"
#include "logcapture.h"
#include "platform/clipboardchoice.h"
#include "platform/datacontrolclipboard.h"
#include "platform/settingsstore.h"
#include "testprofile.h"
#include "ui/optionswindow.h"
#include "xserver.h"

using namespace Qt::StringLiterals;

namespace {

// The real program on a compositor, its messages kept for the test to read.
struct RunningProgram
{
    QProcess process;
    QByteArray output;

    bool Start(const QProcessEnvironment& env)
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, &process, [this] { output += process.readAll(); });
        process.start(QStringLiteral(TALVON_BINARY), {});
        return process.waitForStarted(10000);
    }
    QString Output() const { return QString::fromLocal8Bit(output); }
    bool Stop()
    {
        if (process.state() == QProcess::NotRunning)
            return false;
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        return process.waitForFinished(15000);
    }
    ~RunningProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// A helper program that is ended by its process id when the test is done.
struct Helper
{
    QProcess process;
    bool Start(const QString& program, const QStringList& args, const QProcessEnvironment& env)
    {
        process.setProcessEnvironment(env);
        process.start(program, args);
        return process.waitForStarted(5000);
    }
    ~Helper()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// The tests' own compositor (support/testcompositor.cpp), driven line by line, listening in a folder of its own.
struct OwnCompositor
{
    QTemporaryDir dir;
    QProcess process;

    QString Socket() const { return dir.path() + u"/wayland-t"_s; }
    bool Start(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(TEST_COMPOSITOR_BINARY), QStringList{u"wayland-t"_s} + args);
        return process.waitForStarted(5000) && ReadLine() == u"ready"_s;
    }
    QString ReadLine()
    {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(5000))
                return QString();
        }
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    QString Ask(const QString& command)
    {
        process.write((command + u'\n').toUtf8());
        return ReadLine();
    }
    // The environment of its clients, on top of the given one.
    QProcessEnvironment ClientEnvironment(QProcessEnvironment env) const
    {
        env.insert(u"WAYLAND_DISPLAY"_s, Socket());
        env.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
        env.remove(u"DISPLAY"_s);
        return env;
    }
    ~OwnCompositor()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// User and system CPU time of a process so far, in seconds, from /proc.
double CpuSeconds(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which is in parentheses and may hold blanks: utime and stime are the
    // 14th and 15th of the line, the 12th and 13th after the name.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// The name of the X window the window manager calls active, empty when a Wayland window has the focus.
QString XActiveWindowName(const QProcessEnvironment& env)
{
    QProcess active;
    active.setProcessEnvironment(env);
    active.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
    if (!active.waitForFinished(5000) || active.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(active.readAllStandardOutput()).trimmed();
}

QString ItemPage(qint64 number)
{
    return u"/ws/eBayISAPI.dll?ViewItem&item="_s + QString::number(number);
}

// A saved group of one row still awaiting its first update, which the first tick fetches.
void SeedGroup(const TestProfile& profile, qint64 number)
{
    TestProfile::WriteFile(profile.DataPath() + u"GrpData0.bin"_s,
                           " " + QByteArray::number(number) +
                               " \r\nNew item awaiting update...\r\n 0 \r\n 0 \r\n> Awaiting update...\r\nFalse\r\n\r\n"
                               "\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

} // namespace

class TestWaylandClipboard : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
    void noticeShownOnce();
    void offers_data();
    void offers();
    void compositorGoesAway();
    void seatsGoAndCome();
    void deviceWithdrawnAtStartIsNoBusyLoop();
    void compositorEndsAndAnotherStarts();
    void noticeFollowsTheClipboard();
    void swayCopyWhileAnotherWindowHasFocus_data();
    void swayCopyWhileAnotherWindowHasFocus();
    void mutterRunsTheProgramOnXWayland();
    void kwinCopyInAnotherWindow_data();
    void kwinCopyInAnotherWindow();
    void westonTellsOnceAndMonitoringRunsOn();
};

void TestWaylandClipboard::decide_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("dataControl");
    QTest::addColumn<bool>("xwayland");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<ClipboardPath>("path");

    QTest::newRow("X11 session") << false << false << true << QString() << ClipboardPath::X11;
    QTest::newRow("data-control") << true << true << true << QString() << ClipboardPath::DataControl;
    QTest::newRow("data-control, the user's platform")
        << true << true << false << u"wayland"_s << ClipboardPath::DataControl;
    QTest::newRow("no data-control, XWayland") << true << false << true << QString() << ClipboardPath::XWayland;
    QTest::newRow("no data-control, the user chose wayland")
        << true << false << true << u"wayland"_s << ClipboardPath::ActiveOnly;
    QTest::newRow("no data-control, the user chose xcb")
        << true << false << true << u"xcb"_s << ClipboardPath::XWayland;
    QTest::newRow("neither") << true << false << false << QString() << ClipboardPath::ActiveOnly;
}

void TestWaylandClipboard::decide()
{
    QFETCH(bool, wayland);
    QFETCH(bool, dataControl);
    QFETCH(bool, xwayland);
    QFETCH(QString, platform);
    QFETCH(ClipboardPath, path);
    QCOMPARE(int(DecideClipboardPath({wayland, dataControl, xwayland, platform})), int(path));
    QCOMPARE(ClipboardNotice(path).isEmpty(), path != ClipboardPath::ActiveOnly);
}

// The notice is in the status bar once, when the window is first shown, and stays beside "Active clipboard".
void TestWaylandClipboard::noticeShownOnce()
{
    Harness h;
    h.SeedSettings();
    const QString notice = ClipboardNotice(ClipboardPath::ActiveOnly);
    h.window->SetClipboardNotice(notice);
    QVERIFY(h.window->Load());
    QCOMPARE(h.window->PanelText(1), notice);
    h.window->OptionsCommand();
    QVERIFY(h.window->Options());
    const auto* label = h.window->Options()->findChild<QLabel*>(u"lblClipboardNotice"_s);
    QVERIFY(label);
    QCOMPARE(label->toolTip(), notice);
}

void TestWaylandClipboard::offers_data()
{
    QTest::addColumn<QStringList>("sender");
    QTest::addColumn<QString>("text");     // what Text() gives once Changed is raised
    QTest::addColumn<int>("minimumTicks"); // 20 ms ticks that ran while the copy was read

    QTest::newRow("UTF8_STRING only") << QStringList{u"text"_s, u"1234567890"_s, u"UTF8_STRING"_s} << u"1234567890"_s
                                      << 0;
    QTest::newRow("STRING only, read as Latin-1") << QStringList{u"text"_s, u"caf\u00e9 1234567890"_s, u"STRING"_s}
                                                  << QString::fromLatin1(u"caf\u00e9 1234567890"_s.toUtf8()) << 0;
    QTest::newRow("the best of several types")
        << QStringList{u"echo"_s,      u"text/html"_s, u"STRING"_s, u"TEXT"_s, u"text/plain;charset=utf-8"_s,
                       u"text/plain"_s}
        << u"text/plain;charset=utf-8"_s << 0;
    QTest::newRow("no text type") << QStringList{u"text"_s, u"1234567890"_s, u"image/png"_s} << QString() << 0;
    QTest::newRow("one megabyte") << QStringList{u"size"_s, u"1048576"_s, u"text/plain"_s} << QString(1048576, u'1')
                                  << 0;
    QTest::newRow("over one megabyte: refused")
        << QStringList{u"size"_s, u"4000000"_s, u"text/plain"_s} << QString() << 0;
    // The deadline is a second; the event loop turns all the while.
    QTest::newRow("a sender that never writes")
        << QStringList{u"silent"_s, u"UTF8_STRING"_s} << QString() << DataControlClipboard::ReadDeadlineMs / 20 / 2;
}

void TestWaylandClipboard::offers()
{
    QFETCH(QStringList, sender);
    QFETCH(QString, text);
    QFETCH(int, minimumTicks);
    REQUIRE_PROGRAMS(u"sway"_s, u"setpriv"_s);
    Compositor sway(Compositor::Kind::Sway);
    QVERIFY2(sway.Started(), qPrintable(sway.Log()));
    const QProcessEnvironment env = sway.ClientEnvironment(QProcessEnvironment::systemEnvironment());
    qputenv("WAYLAND_DISPLAY", sway.WaylandDisplay().toLocal8Bit());

    // What is on the clipboard before the watch begins raises nothing.
    Helper before;
    QVERIFY(before.Start(QStringLiteral(COPY_SENDER_BINARY), {u"text"_s, u"1111111111"_s, u"text/plain"_s}, env));
    QVERIFY(before.process.waitForReadyRead(5000));
    const auto clipboard = DataControlClipboard::Connect();
    QVERIFY(clipboard);
    QCOMPARE(clipboard->Protocol(), u"zwlr_data_control_manager_v1"_s);
    QSignalSpy changed(clipboard.get(), &Clipboard::Changed);
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
    tick.start(20);

    Helper copy;
    QVERIFY(copy.Start(QStringLiteral(COPY_SENDER_BINARY), sender, env));
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
    QCOMPARE(clipboard->Text().size(), text.size());
    QCOMPARE(clipboard->Text(), text);
    QVERIFY2(ticks >= minimumTicks, qPrintable(QString::number(ticks)));

    // The next copy is read as if nothing had happened.
    Helper next;
    QVERIFY(next.Start(QStringLiteral(COPY_SENDER_BINARY), {u"text"_s, u"1234567891"_s, u"UTF8_STRING"_s}, env));
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 5000);
    QCOMPARE(clipboard->Text(), u"1234567891"_s);
    QVERIFY(clipboard->Connected());
}

// The compositor ends: the clipboard says so once in the log, and the event loop goes on.
void TestWaylandClipboard::compositorGoesAway()
{
    REQUIRE_PROGRAMS(u"sway"_s, u"setpriv"_s);
    Compositor sway(Compositor::Kind::Sway);
    QVERIFY2(sway.Started(), qPrintable(sway.Log()));
    qputenv("WAYLAND_DISPLAY", sway.WaylandDisplay().toLocal8Bit());
    const auto clipboard = DataControlClipboard::Connect();
    QVERIFY(clipboard);
    LogCapture log;
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
    tick.start(20);

    sway.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!clipboard->Connected(), 5000);
    const int at = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(ticks > at + 2, 2000);
    const QStringList warnings = log.Of("talvon.platform", QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.front().contains(u"connection to the compositor ended"_s), qPrintable(warnings.front()));
}

// The seat watched goes: another is watched; the user's seat returns: it is watched again; no seat at all: the
// notice says so until one appears. A copy is caught on each.
void TestWaylandClipboard::seatsGoAndCome()
{
    OwnCompositor compositor;
    QVERIFY(compositor.Start({u"seat0"_s, u"seat1"_s}));
    qputenv("WAYLAND_DISPLAY", compositor.Socket().toLocal8Bit());
    LogCapture log;
    const auto clipboard = DataControlClipboard::Connect();
    QVERIFY(clipboard);
    QSignalSpy changed(clipboard.get(), &Clipboard::Changed);
    QSignalSpy notices(clipboard.get(), &Clipboard::NoticeChanged);
    QVERIFY(clipboard->Watching());
    QCOMPARE(compositor.Ask(u"devices"_s), u"devices seat0"_s);

    const auto copyCaught = [&](const QString& text, const QString& seat) {
        const int before = changed.count();
        QCOMPARE(compositor.Ask(u"copy "_s + text), u"copied "_s + seat);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), before + 1, 5000);
        QCOMPARE(clipboard->Text(), text);
    };
    copyCaught(u"1234567890"_s, u"seat0"_s);
    if (QTest::currentTestFailed())
        return;

    compositor.Ask(u"remove-seat seat0"_s);
    QTRY_COMPARE_WITH_TIMEOUT(compositor.Ask(u"devices"_s), u"devices seat1"_s, 5000);
    copyCaught(u"1234567891"_s, u"seat1"_s);
    if (QTest::currentTestFailed())
        return;
    compositor.Ask(u"add-seat seat0"_s);
    QTRY_COMPARE_WITH_TIMEOUT(compositor.Ask(u"devices"_s), u"devices seat0"_s, 5000);
    copyCaught(u"1234567892"_s, u"seat0"_s);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(clipboard->Notice().isEmpty());
    QCOMPARE(notices.count(), 0);

    compositor.Ask(u"remove-seat seat0"_s);
    compositor.Ask(u"remove-seat seat1"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!clipboard->Watching(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 5000);
    QVERIFY(clipboard->Connected());
    QVERIFY(!clipboard->Notice().isEmpty());
    QCOMPARE(compositor.Ask(u"devices"_s), u"devices"_s);
    compositor.Ask(u"add-seat seat2"_s);
    QTRY_VERIFY_WITH_TIMEOUT(clipboard->Watching(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 2, 5000);
    QVERIFY(clipboard->Notice().isEmpty());
    copyCaught(u"1234567893"_s, u"seat2"_s);
    // Only the wait for a seat is a warning, and the connection never ended.
    const QStringList warnings = log.Of("talvon.platform", QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.front().contains(u"no seat"_s), qPrintable(warnings.front()));
}

// The compositor withdraws the device as the program starts (its seat gone at that moment): the program waits for a
// seat, watches the one that appears without spending the processor, and catches a copy made on it.
void TestWaylandClipboard::deviceWithdrawnAtStartIsNoBusyLoop()
{
    OwnCompositor compositor;
    QVERIFY(compositor.Start({u"--finish-first-device"_s, u"seat0"_s}));
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    site.addAuction(RunningAuction(1234567890, u"Silver pocket watch"_s, site.now()));
    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) { st.Config.CheckUpdates = false; });

    QProcessEnvironment env = compositor.ClientEnvironment(ProgramEnvironment(profile));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    RunningProgram talvon;
    QVERIFY(talvon.Start(env));
    QTRY_VERIFY2_WITH_TIMEOUT(talvon.Output().contains(u"no seat whose clipboard can be watched"_s),
                              qPrintable(talvon.Output()), 20000);
    // A seat appears: the program watches it, and over the two seconds from then it uses next to no processor time
    // (a notifier left on with nobody reading would take a whole core on the first event from the compositor).
    QTest::qWait(500);
    const double before = CpuSeconds(talvon.process.processId());
    QCOMPARE(compositor.Ask(u"add-seat seat1"_s), u"added seat1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(compositor.Ask(u"devices"_s), u"devices seat1"_s, 2000);
    QTest::qWait(2000);
    const double spent = CpuSeconds(talvon.process.processId()) - before;
    QVERIFY2(before >= 0 && spent < 0.2, qPrintable(u"%1 s of processor time in 2 s"_s.arg(spent)));

    QCOMPARE(compositor.Ask(u"copy 1234567890"_s), u"copied seat1"_s);
    QTRY_VERIFY2_WITH_TIMEOUT(site.requestCount(ItemPage(1234567890)) >= 1, qPrintable(talvon.Output()), 10000);
    QVERIFY(talvon.Stop());
}

// Sway ends and another starts where it was: the program tells that copies are not seen, connects to the new one on
// its own and catches the next copy. Its windows are off screen: on Qt's wayland plugin (or XWayland) they would end
// with the compositor.
void TestWaylandClipboard::compositorEndsAndAnotherStarts()
{
    REQUIRE_PROGRAMS(u"sway"_s, u"setpriv"_s, u"wl-copy"_s);
    auto first = std::make_unique<Compositor>(Compositor::Kind::Sway);
    QVERIFY2(first->Started(), qPrintable(first->Log()));
    const QString runDir = first->RunDir();
    const QString socket = first->WaylandDisplay();

    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    site.addAuction(RunningAuction(1234567890, u"Silver pocket watch"_s, site.now()));
    site.addAuction(RunningAuction(1234567891, u"Brass lamp"_s, site.now()));
    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) { st.Config.CheckUpdates = false; });
    QProcessEnvironment env = first->ClientEnvironment(ProgramEnvironment(profile));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    RunningProgram talvon;
    QVERIFY(talvon.Start(env));
    QTRY_VERIFY2_WITH_TIMEOUT(talvon.Output().contains(u"Clipboard: the compositor's zwlr_data_control_manager_v1"_s),
                              qPrintable(talvon.Output()), 20000);
    {
        Helper copy;
        QVERIFY(copy.Start(u"wl-copy"_s, {u"--foreground"_s, u"1234567890"_s}, first->ClientEnvironment(env)));
        QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(ItemPage(1234567890)) >= 1, 10000);
    }

    first->Stop();
    QTRY_VERIFY2_WITH_TIMEOUT(talvon.Output().contains(u"connection to the compositor ended"_s),
                              qPrintable(talvon.Output()), 10000);
    Compositor second(Compositor::Kind::Sway, QString(), runDir);
    QVERIFY2(second.Started(), qPrintable(second.Log()));
    QCOMPARE(second.WaylandDisplay(), socket);
    QTRY_VERIFY2_WITH_TIMEOUT(
        talvon.Output().contains(u"Clipboard: the compositor's zwlr_data_control_manager_v1 again"_s),
        qPrintable(talvon.Output()), 15000);
    Helper copy;
    QVERIFY(copy.Start(u"wl-copy"_s, {u"--foreground"_s, u"1234567891"_s}, second.ClientEnvironment(env)));
    QTRY_VERIFY2_WITH_TIMEOUT(site.requestCount(ItemPage(1234567891)) >= 1, qPrintable(talvon.Output()), 10000);
    QCOMPARE(talvon.Output().count(u"connection to the compositor ended"_s), 1);
    QVERIFY(talvon.Stop());
}

// A notice that comes while the program runs is told in the status bar and beside "Active clipboard" at once; when
// copies are seen again, the status bar says so and "(Recommended)" is back.
void TestWaylandClipboard::noticeFollowsTheClipboard()
{
    Harness h;
    h.SeedSettings();
    QVERIFY(h.window->Load());
    h.window->OptionsCommand();
    QVERIFY(h.window->Options());
    const auto* label = h.window->Options()->findChild<QLabel*>(u"lblRecommended"_s);
    QVERIFY(label);

    const QString lost = u"Copies in other windows are not seen: the connection to the compositor ended"_s;
    h.window->ShowClipboardNotice(lost);
    QCOMPARE(h.window->PanelText(1), lost);
    QCOMPARE(label->text(), u"(not seen now)"_s);
    QCOMPARE(label->toolTip(), lost);

    h.window->ShowClipboardNotice(QString());
    QCOMPARE(h.window->PanelText(1), u"Copies in other windows are seen again"_s);
    QCOMPARE(label->text(), u"(Recommended)"_s);
    QVERIFY(label->toolTip().isEmpty());
}

void TestWaylandClipboard::swayCopyWhileAnotherWindowHasFocus_data()
{
    QTest::addColumn<QString>("platform");
    QTest::newRow("Qt's wayland plugin") << u"wayland"_s;
    QTest::newRow("XWayland") << u"xcb"_s;
}

// The program's window is up, another window has the focus, and a copy made with wl-copy fills its row; item
// addresses as browsers and mail programs copy them, on a site named as a real one is, are caught or ignored.
void TestWaylandClipboard::swayCopyWhileAnotherWindowHasFocus()
{
    QFETCH(QString, platform);
    REQUIRE_PROGRAMS(u"sway"_s, u"setpriv"_s, u"swaymsg"_s, u"xhost"_s, u"wl-copy"_s, u"weston-flower"_s);
    Compositor sway(Compositor::Kind::Sway);
    QVERIFY2(sway.Started(), qPrintable(sway.Log()));

    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    site.addAuction(RunningAuction(1234567890, u"Silver pocket watch"_s, site.now()));
    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) { st.Config.CheckUpdates = false; });
    const QList<CopiedForm> forms = CopiedAddressForms(NameItemHosts(settings, site));
    for (const CopiedForm& form : forms) {
        if (form.caught)
            site.addAuction(RunningAuction(form.number, u"Brass lamp"_s, site.now()));
    }

    QProcessEnvironment env = sway.ClientEnvironment(ThroughSiteProxy(ProgramEnvironment(profile), site));
    env.insert(u"QT_QPA_PLATFORM"_s, platform);
    RunningProgram talvon;
    QVERIFY(talvon.Start(env));
    QTRY_VERIFY2_WITH_TIMEOUT(SwayFocusedWindow(env).startsWith(u"Talvon"_s), qPrintable(talvon.Output()), 20000);
    QVERIFY2(talvon.Output().contains(u"Clipboard: the compositor's zwlr_data_control_manager_v1"_s),
             qPrintable(talvon.Output()));

    Helper other;
    QVERIFY(other.Start(u"weston-flower"_s, {}, env));
    QTRY_COMPARE_WITH_TIMEOUT(SwayFocusedWindow(env), u"Flower"_s, 10000);

    Helper copy;
    QVERIFY(copy.Start(u"wl-copy"_s, {u"--foreground"_s, u"1234567890"_s}, env));
    QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(ItemPage(1234567890)) >= 1, 10000);
    for (const CopiedForm& form : forms) {
        Helper address;
        QVERIFY(address.Start(u"wl-copy"_s, {u"--foreground"_s, form.text}, env));
        if (form.caught)
            QTRY_VERIFY2_WITH_TIMEOUT(site.requestCount(ItemPage(form.number)) >= 1, qPrintable(form.text), 10000);
        else
            QTest::qWait(300); // read before the next copy replaces it
    }
    for (const CopiedForm& form : forms)
        QVERIFY2((site.requestCount(ItemPage(form.number)) > 0) == form.caught, qPrintable(form.text));
    QCOMPARE(SwayFocusedWindow(env), u"Flower"_s);
    QVERIFY(talvon.Stop());
}

// GNOME offers no data-control: the program, started with no platform chosen, runs on XWayland, where the
// compositor hands copies to X clients. The browser it starts gets the environment it was started with: not the
// platform it chose for its own windows.
void TestWaylandClipboard::mutterRunsTheProgramOnXWayland()
{
    REQUIRE_PROGRAMS(u"mutter"_s, u"Xvfb"_s, u"Xwayland"_s, u"dbus-run-session"_s, u"wl-copy"_s, u"weston-flower"_s,
                     u"xdotool"_s);
    XServer x;
    QVERIFY(!x.Display().isEmpty());
    Compositor mutter(Compositor::Kind::Mutter, x.Display());
    QVERIFY2(mutter.Started(), qPrintable(mutter.Log()));

    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    site.addAuction(RunningAuction(1234567890, u"Silver pocket watch"_s, site.now()));
    TestProfile profile;
    SettingsStore settings;
    QTemporaryDir bin;
    const QString browser = bin.path() + u"/browser"_s;
    TestProfile::WriteFile(browser, "#!/bin/sh\nenv > \"$0.env.part\" && mv \"$0.env.part\" \"$0.env\"\n");
    QVERIFY(QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    SeedEarlierRun(profile, settings, site, [&browser](SharedState& st) {
        st.Config.CheckUpdates = false;
        st.Options.BrowserPath = browser;
    });

    const QProcessEnvironment env = mutter.ClientEnvironment(ProgramEnvironment(profile));
    RunningProgram talvon;
    QVERIFY(talvon.Start(env));
    QTRY_VERIFY_WITH_TIMEOUT(talvon.Output().contains(u"Clipboard: XWayland's"_s), 20000);
    // The program's window is up and active; then another window takes the focus from it.
    QTRY_VERIFY_WITH_TIMEOUT(XActiveWindowName(env).startsWith(u"Talvon"_s), 20000);
    Helper other;
    QVERIFY(other.Start(u"weston-flower"_s, {}, env));
    QTRY_VERIFY_WITH_TIMEOUT(!XActiveWindowName(env).startsWith(u"Talvon"_s), 10000);

    Helper copy;
    QVERIFY(copy.Start(u"wl-copy"_s, {u"--foreground"_s, u"1234567890"_s}, env));
    QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(ItemPage(1234567890)) >= 1, 15000);

    // A double-click on the row opens the browser.
    QProcess search;
    search.setProcessEnvironment(env);
    search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Talvon  "_s});
    QVERIFY(search.waitForFinished(5000));
    const QString window = QString::fromLocal8Bit(search.readAllStandardOutput()).split(u'\n').value(0).trimmed();
    QVERIFY(!window.isEmpty());
    for (const QStringList& args : {QStringList{u"windowactivate"_s, u"--sync"_s, window},
                                    QStringList{u"mousemove"_s, u"--window"_s, window, u"150"_s, u"30"_s},
                                    QStringList{u"click"_s, u"--repeat"_s, u"2"_s, u"--delay"_s, u"80"_s, u"1"_s}}) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(env);
        xdotool.start(u"xdotool"_s, args);
        QVERIFY(xdotool.waitForFinished(5000));
    }
    QFile seen(browser + u".env"_s);
    QTRY_VERIFY2_WITH_TIMEOUT(seen.exists(), qPrintable(talvon.Output()), 15000);
    QVERIFY(seen.open(QIODevice::ReadOnly));
    const QByteArray browserEnv = "\n" + seen.readAll();
    QVERIFY2(browserEnv.contains("\nWAYLAND_DISPLAY="), browserEnv.constData());
    QVERIFY2(!browserEnv.contains("\nQT_QPA_PLATFORM="), browserEnv.constData());
    QVERIFY(talvon.Stop());
}

void TestWaylandClipboard::kwinCopyInAnotherWindow_data()
{
    QTest::addColumn<QString>("platform");
    QTest::newRow("Qt's wayland plugin") << u"wayland"_s;
    QTest::newRow("XWayland") << u"xcb"_s;
}

// KDE Plasma's compositor offers the wlroots data-control too: with another window opened after the program's, a
// copy made with wl-copy fills its row, on Qt's wayland plugin and on XWayland.
void TestWaylandClipboard::kwinCopyInAnotherWindow()
{
    QFETCH(QString, platform);
    REQUIRE_PROGRAMS(u"kwin_wayland"_s, u"dbus-run-session"_s, u"Xwayland"_s, u"wl-copy"_s, u"weston-flower"_s);
    Compositor kwin(Compositor::Kind::KWin);
    QVERIFY2(kwin.Started(), qPrintable(kwin.Log()));

    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    site.addAuction(RunningAuction(1234567890, u"Silver pocket watch"_s, site.now()));
    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) { st.Config.CheckUpdates = false; });

    QProcessEnvironment env = kwin.ClientEnvironment(ProgramEnvironment(profile));
    env.insert(u"QT_QPA_PLATFORM"_s, platform);
    RunningProgram talvon;
    QVERIFY(talvon.Start(env));
    QTRY_VERIFY2_WITH_TIMEOUT(talvon.Output().contains(u"Clipboard: the compositor's zwlr_data_control_manager_v1"_s),
                              qPrintable(talvon.Output()), 20000);
    Helper other;
    QVERIFY(other.Start(u"weston-flower"_s, {}, env));
    QTest::qWait(500); // the new window is up and takes the focus

    Helper copy;
    QVERIFY(copy.Start(u"wl-copy"_s, {u"--foreground"_s, u"1234567890"_s}, env));
    QTRY_VERIFY2_WITH_TIMEOUT(site.requestCount(ItemPage(1234567890)) >= 1, qPrintable(talvon.Output()), 15000);
    QVERIFY(talvon.process.state() == QProcess::Running);
    QVERIFY(talvon.Stop());
}

// Neither data-control nor XWayland: the notice is logged once, and the tick fetches the rows as ever.
void TestWaylandClipboard::westonTellsOnceAndMonitoringRunsOn()
{
    REQUIRE_PROGRAMS(u"weston"_s);
    Compositor weston(Compositor::Kind::Weston);
    QVERIFY2(weston.Started(), qPrintable(weston.Log()));

    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    site.addAuction(RunningAuction(1234567890, u"Silver pocket watch"_s, site.now()));
    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) { st.Config.CheckUpdates = false; });
    SeedGroup(profile, 1234567890);

    RunningProgram talvon;
    QVERIFY(talvon.Start(weston.ClientEnvironment(ProgramEnvironment(profile))));
    QTRY_VERIFY2_WITH_TIMEOUT(site.requestCount(ItemPage(1234567890)) >= 1, qPrintable(talvon.Output()), 20000);
    QVERIFY(talvon.process.state() == QProcess::Running);
    const QString notice = ClipboardNotice(ClipboardPath::ActiveOnly);
    QCOMPARE(talvon.Output().count(notice), 1);
    QVERIFY(talvon.Stop());
}

QTEST_MAIN(TestWaylandClipboard)
#include "tst_wayland_clipboard.moc"
