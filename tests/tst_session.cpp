// SPDX-License-Identifier: GPL-3.0-or-later
// Talvon living with the desktop all day: the computer kept awake while a ticked auction is within its alert time,
// the catch-up after a sleep, the tray's tool tip, the autostart entry and its options, the status bar as a screen
// reader reads it, and the window's placement when it is maximised or at the screen's edge.
#include <QAccessible>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

#include "core/monitor/cycle.h"
#include "core/monitor/keepawake.h"
#include "core/monitor/resume.h"
#include "core/state/services.h"
#include "core/state/timeleft.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/groupstore.h"
#include "core/storage/settings.h"
#include "harness.h"
#include "logcapture.h"
#include "platform/autostart.h"
#include "platform/notifier.h"
#include "platform/power.h"
#include "portalstandin.h"
#include "sessionbus.h"
#include "siteharness.h"
#include "ui/desktoppresence.h"
#include "ui/optionswindow.h"

using namespace Qt::StringLiterals;

namespace {

using Col = WatchListModel;

// A row as the item update leaves it, ending at the given wall time.
std::array<QString, Col::ColumnCount> Row(qint64 number, const QString& title, const QDateTime& end)
{
    return {QString::number(number),
            title,
            u"$12.00"_s,
            u"3"_s,
            u"x"_s,
            QLocale(QLocale::English).toString(end, u"dd-MMM-yy HH:mm:ss"_s)};
}

// Keeps the alerts' changed figures.
class ChangeRecorder : public Notifier
{
public:
    void AuctionAlert(const AlertNotice&) override {}
    void AlertChanged(const AlertNotice& notice) override { changed.append(notice.title + u'|' + notice.highBid); }
    QStringList changed;
};

// Runs a program to its end; its exit code, or -1.
int Run(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keepAwakeWhileAnAlertMatters_data();
    void keepAwakeWhileAnAlertMatters();
    void keepAwakeNamesTheAuctionStillWatched();
    void catchUpAfterSleep_data();
    void catchUpAfterSleep();
    void clockChangeIsNoSleep();
    void trayToolTipFollowsTheList();
    void trayCommandsWaitForTheWindow_data();
    void trayCommandsWaitForTheWindow();
    void autostartEntryStartsTheProgram_data();
    void autostartEntryStartsTheProgram();
    void autostartBoxFollowsTheEntry();
    void autostartEntrySwitchedOffElsewhere_data();
    void autostartEntrySwitchedOffElsewhere();
    void newBoxesStoredAndNamed();
    void statusPanelsReadByTheirText();
    void placementKept_data();
    void placementKept();
    void statusBarWholeAtFirstRunSize();
    void alertNoticeFollowsTheRow();
    void startsMinimisedOnlyWhenChosen_data();
    void startsMinimisedOnlyWhenChosen();
    void portalHoldFollowsItsReasonAndRefusal();
    void withoutPortalOrLogindToldOnce();

private:
    // A loaded window with its tick stopped and an empty list.
    void Open(Harness& h);

    std::unique_ptr<SessionBus> m_sessionBus;
    std::unique_ptr<SessionBus> m_systemBus;
};

void TestSession::initTestCase()
{
    // Both buses of this process are private ones: the session bus has no portal, and on the system bus the test
    // speaks for logind when it wants to.
    m_sessionBus = std::make_unique<SessionBus>();
    QVERIFY2(m_sessionBus->Use(), "dbus-daemon did not start");
    m_systemBus = std::make_unique<SessionBus>();
    QVERIFY2(!m_systemBus->Address().isEmpty(), "dbus-daemon did not start");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemBus->Address().toLocal8Bit());
}

void TestSession::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"logind"_s);
    m_systemBus.reset();
    m_sessionBus.reset();
}

void TestSession::Open(Harness& h)
{
    h.SeedSettings();
    QVERIFY(h.window->Load());
    h.window->Timer1()->stop();
    h.ctx().state.Busy = false;
    h.ctx().list->Clear();
}

void TestSession::keepAwakeWhileAnAlertMatters_data()
{
    QTest::addColumn<QString>("release");
    QTest::newRow("the auction ends") << u"ended"_s;
    QTest::newRow("the row is unticked") << u"unticked"_s;
    QTest::newRow("the row is removed") << u"removed"_s;
    QTest::newRow("another group opens") << u"group"_s;
    QTest::newRow("the option is turned off") << u"option"_s;
    QTest::newRow("the program closes") << u"closing"_s;
}

void TestSession::keepAwakeWhileAnAlertMatters()
{
    QFETCH(QString, release);
    Harness h;
    Open(h);
    WatchListModel& list = *h.ctx().list;
    const QDateTime now = h.clock.Now();
    QCOMPARE(h.ctx().state.Options.AlertMinutes, 15);
    // Ticked and twenty minutes from its end; an unticked row and an awaiting one never count.
    list.AppendRow(Row(110000002001, u"Brass ship's lamp"_s, now.addSecs(20 * 60)), true);
    list.AppendRow(Row(110000002002, u"Unticked vase"_s, now.addSecs(5 * 60)), false);
    list.AppendRow({u"110000002003"_s, TextAwaitingTitle, u"0"_s, u"0"_s, TextAwaitingTime, TextAwaitingTime}, true);
    DesktopPresence* presence = h.window->Presence();
    presence->Refresh();
    QVERIFY(!h.inhibitor.holding);
    QVERIFY(KeepAwakeChosen(h.ctx())); // on unless turned off

    // Within the alert time: one hold, naming the auction, however often the list is looked at.
    h.clock.Advance(6 * 60);
    Tick(h.ctx());
    QTRY_VERIFY(h.inhibitor.holding);
    presence->Refresh();
    Tick(h.ctx());
    QCOMPARE(h.inhibitor.reasons.size(), 1);
    QVERIFY2(h.inhibitor.reasons.first().contains(u"\"Brass ship's lamp\""_s), qPrintable(h.inhibitor.reasons.first()));
    QCOMPARE(h.inhibitor.releases, 0);

    // The list keeps its rows in the order of the time left.
    int lamp = 0;
    while (list.Text(lamp, Col::ItemNumber) != u"110000002001"_s)
        ++lamp;
    if (release == u"ended") {
        h.clock.Advance(15 * 60);
        list.SetText(lamp, Col::TimeRemaining, FormatTimeLeft(h.ctx(), h.clock.Now()));
    } else if (release == u"unticked") {
        list.SetChecked(lamp, false);
    } else if (release == u"removed") {
        list.RemoveRow(lamp);
    } else if (release == u"group") {
        list.Clear();
    } else if (release == u"option") {
        SetKeepAwakeChosen(h.ctx(), false);
        h.window->Presence()->Refresh(); // as the next tick does
    } else if (release == u"closing") {
        h.window->close();
        QVERIFY(h.inhibitor.releasedBeforeExit);
    }
    QTRY_VERIFY(!h.inhibitor.holding);
    QCOMPARE(h.inhibitor.releases, 1);
    QCOMPARE(h.inhibitor.reasons.size(), 1);
}

void TestSession::keepAwakeNamesTheAuctionStillWatched()
{
    Harness h;
    Open(h);
    WatchListModel& list = *h.ctx().list;
    const QDateTime now = h.clock.Now();
    list.AppendRow(Row(110000002011, u"Brass ship's lamp"_s, now.addSecs(5 * 60)), true);
    list.AppendRow(Row(110000002012, u"Copper kettle"_s, now.addSecs(12 * 60)), true);
    h.window->Presence()->Refresh();
    QTRY_VERIFY(h.inhibitor.holding);
    QVERIFY(h.inhibitor.reasons.last().contains(u"Brass ship's lamp"_s));

    // The lamp's auction ends; the kettle's keeps the computer awake, and the desktop is told its name.
    h.clock.Advance(6 * 60);
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.Text(row, Col::ItemNumber) == u"110000002011"_s)
            list.SetText(row, Col::TimeRemaining, FormatTimeLeft(h.ctx(), h.clock.Now()));
    }
    h.window->Presence()->Refresh();
    QCOMPARE(h.inhibitor.reasons.size(), 2);
    QVERIFY2(h.inhibitor.reasons.last().contains(u"Copper kettle"_s), qPrintable(h.inhibitor.reasons.last()));
    QVERIFY(h.inhibitor.holding);
    QCOMPARE(h.inhibitor.releases, 0);
}

void TestSession::catchUpAfterSleep_data()
{
    QTest::addColumn<bool>("logindSaysSo");
    QTest::newRow("the clock moved on by hours") << false;
    QTest::newRow("logind says the computer woke") << true;
}

void TestSession::catchUpAfterSleep()
{
    QFETCH(bool, logindSaysSo);
    SiteHarness h(5);
    SharedState& st = h.ctx().state;
    // Ticked, ending within the sleep; unticked, ending within it; running on for a day.
    constexpr qint64 ticked = 110000002101, unticked = 110000002102, later = 110000002103;
    h.AddAuction(ticked, 40 * 60, 3, false, u"Ticked clock"_s);
    h.AddAuction(unticked, 90 * 60, 4, false, u"Unticked chair"_s);
    h.AddAuction(later, 24 * 3600, 1, false, u"Later lamp"_s);
    for (qint64 n : {ticked, unticked, later})
        h.AddFetchedRow(n, n == ticked);
    h.Advance(5);
    Tick(h.ctx());
    QCOMPARE(st.UpdateTicks > 12, true); // the pass is minutes away
    h.site.resetRequestCounts();
    h.panels.clear();

    // Three hours asleep, between two ticks.
    h.Advance(3 * 3600);
    if (logindSaysSo) {
        // The tick comes at once, before the timer's next one.
        h.window->Timer1()->start(5000);
        QDBusConnection logind = QDBusConnection::connectToBus(m_systemBus->Address(), u"logind"_s);
        QVERIFY(logind.registerService(u"org.freedesktop.login1"_s));
        QDBusMessage signal = QDBusMessage::createSignal(u"/org/freedesktop/login1"_s,
                                                         u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s);
        signal << false;
        QVERIFY(logind.send(signal));
        QTRY_VERIFY_WITH_TIMEOUT(h.PanelTexts(1).join(u'|').contains(u"Lasted updated "_s), 4000);
        h.window->Timer1()->stop();
        logind.unregisterService(u"org.freedesktop.login1"_s);
    } else {
        Tick(h.ctx());
    }

    // Rows that ended in the sleep have their final figures, the others their time left counted anew, and the
    // missed update pass ran: every row fetched once.
    for (qint64 n : {ticked, unticked}) {
        QCOMPARE(h.Cell(n, Col::Ends), TextEnded);
        QCOMPARE(h.ItemRequests(n), 1);
    }
    QCOMPARE(h.Cell(later, Col::TimeRemaining), FormatTimeLeft(h.ctx(), *ParseDateTime(h.Cell(later, Col::Ends))));
    QCOMPARE(h.ItemRequests(later), 1);
    QCOMPARE(h.PanelTexts(1).filter(u"Lasted updated "_s).size(), 1);

    // Once: the ticks after it are ordinary ones.
    for (int i = 0; i < 3; ++i) {
        h.Advance(5);
        Tick(h.ctx());
    }
    QCOMPARE(h.PanelTexts(1).filter(u"Lasted updated "_s).size(), 1);
    QCOMPARE(h.ItemRequests(later), 1);
    QVERIFY(st.UpdateTicks > 12);
}

void TestSession::clockChangeIsNoSleep()
{
    Harness h;
    Open(h);
    const SharedState& st = h.ctx().state;
    QVERIFY(!CatchUpAfterSleep(h.ctx()));
    const int snipeTicks = st.SnipeTicks, updateTicks = st.UpdateTicks;
    // The clocks go forward, and back: the local time jumps an hour between two ticks, the real time does not.
    for (qint64 shift : {3600, -3600}) {
        h.clock.ShiftLocal(shift);
        QVERIFY(!CatchUpAfterSleep(h.ctx()));
        QCOMPARE(st.SnipeTicks, snipeTicks);
        QCOMPARE(st.UpdateTicks, updateTicks);
    }
    // Hours of real time between two ticks are a sleep.
    h.clock.Advance(3 * 3600);
    QVERIFY(CatchUpAfterSleep(h.ctx()));
}

void TestSession::trayToolTipFollowsTheList()
{
    Harness h;
    Open(h);
    WatchListModel& list = *h.ctx().list;
    DesktopPresence* presence = h.window->Presence();
    const QDateTime now = h.clock.Now();
    presence->Refresh();
    QCOMPARE(presence->ToolTip(), u"No ticked auction"_s);

    list.AppendRow(Row(110000002201, u"Far lamp"_s, now.addSecs(3 * 3600)), true);
    list.AppendRow(Row(110000002202, u"Near vase"_s, now.addSecs(3600)), false);
    Tick(h.ctx());
    const auto cell = [&list](const QString& title) {
        for (int row = 0; row < list.RowCount(); ++row) {
            if (list.Text(row, Col::Description).endsWith(title))
                return list.Text(row, Col::TimeRemaining);
        }
        return QString();
    };
    QTRY_COMPARE(presence->ToolTip(), u"Far lamp \u2014 "_s + cell(u"Far lamp"_s));
    QVERIFY(cell(u"Far lamp"_s).contains(u"hrs"_s));
    QVERIFY(!presence->AlertShown());

    // The sooner auction, once ticked, is the one named; within the alert time the icon says so.
    for (int row = 0; row < list.RowCount(); ++row)
        list.SetChecked(row, true);
    QTRY_VERIFY(presence->ToolTip().startsWith(u"Near vase \u2014 "_s));
    h.clock.Advance(50 * 60);
    Tick(h.ctx());
    QTRY_VERIFY(presence->AlertShown());
    QTRY_COMPARE(presence->ToolTip(), u"Near vase \u2014 "_s + cell(u"Near vase"_s).trimmed());
    QVERIFY(cell(u"Near vase"_s).startsWith(u">>>"_s));
    // Its title carries the alert mark in the list; the tool tip names the auction alone.
    QVERIFY(list.Text(0, Col::Description).startsWith(TextAlert) ||
            list.Text(1, Col::Description).startsWith(TextAlert));
    QCOMPARE(presence->TrayToolTip(), presence->ToolTip());

    // A seller's title that looks like markup reaches the tray escaped, to be read as written.
    list.AppendRow(Row(110000002203, u"Jug <b>&</b> bowl"_s, h.clock.Now().addSecs(60)), true);
    QTRY_VERIFY(presence->ToolTip().startsWith(u"Jug <b>&</b> bowl \u2014 "_s));
    QVERIFY2(presence->TrayToolTip().startsWith(u"<qt>Jug &lt;b&gt;&amp;&lt;/b&gt; bowl \u2014 "_s),
             qPrintable(presence->TrayToolTip()));
}

void TestSession::trayCommandsWaitForTheWindow_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("the window is starting") << u"starting"_s;
    QTest::newRow("the about window is open") << u"dialog"_s;
    QTest::newRow("a modal window is up") << u"modal"_s;
}

void TestSession::trayCommandsWaitForTheWindow()
{
    QFETCH(QString, state);
    SiteHarness h(5);
    SharedState& st = h.ctx().state;
    constexpr qint64 number = 110000002301;
    h.AddAuction(number, 3 * 3600, 2, false, u"Glass float"_s);
    h.AddFetchedRow(number, true);
    h.site.resetRequestCounts();
    h.panels.clear();
    QMenu* menu = h.window->Presence()->TrayMenu();
    QVERIFY(menu);
    auto* show = menu->findChild<QAction*>(u"mnuTrayShow"_s);
    auto* update = menu->findChild<QAction*>(u"mnuTrayUpdate"_s);
    auto* exit = menu->findChild<QAction*>(u"mnuTrayExit"_s);
    QVERIFY(show && update && exit);

    QDialog modal(h.window.get());
    if (state == u"starting") {
        // A start that is to stay minimised, before it has ended.
        st.StartingUp = true;
        h.window->showMinimized();
    } else if (state == u"dialog") {
        st.DialogOpen = true;
    } else {
        modal.setModal(true);
        modal.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &modal);
    }
    emit menu->aboutToShow(); // as a tray host asks before it shows the menu
    QVERIFY(!update->isEnabled());
    QCOMPARE(show->isEnabled(), state != u"starting");
    QCOMPARE(exit->isEnabled(), state != u"modal");
    // A command that comes all the same (a host that showed the menu earlier) is let go.
    update->trigger();
    if (state == u"starting")
        show->trigger();
    QTest::qWait(0);
    QCOMPARE(h.ItemRequests(number), 0);
    QVERIFY(h.PanelTexts(1).filter(u"Lasted updated "_s).isEmpty());
    if (state == u"starting")
        QVERIFY(h.window->isMinimized());

    // Once the window is free, the tray's Update All runs the pass.
    st.StartingUp = false;
    st.DialogOpen = false;
    modal.close();
    emit menu->aboutToShow();
    QVERIFY(update->isEnabled() && show->isEnabled() && exit->isEnabled());
    update->trigger();
    QTRY_COMPARE(h.ItemRequests(number), 1);
    QTRY_COMPARE(h.PanelTexts(1).filter(u"Lasted updated "_s).size(), 1);
}

void TestSession::autostartEntryStartsTheProgram_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << u"talvon"_s;
    QTest::newRow("blanks") << u"Talvon Monitor"_s;
    QTest::newRow("quotes, dollar, back-quote") << u"it's \"$HOME\" `x`"_s;
    QTest::newRow("backslash") << u"a\\b"_s;
    // GLib looks for the program before it reads "%%" as a percent sign, so such a name is only validated.
    QTest::newRow("percent") << u"100%"_s;
}

void TestSession::autostartEntryStartsTheProgram()
{
    QFETCH(QString, name);
    TestProfile profile;
    qputenv("XDG_CONFIG_HOME", profile.ConfigHome().toLocal8Bit());
    QCOMPARE(AutostartEntryPath(), profile.ConfigHome() + u"/autostart/org.talvon.Talvon.desktop"_s);

    // A stand-in for the program, in a folder with a blank in its name, that writes down how it was started.
    QTemporaryDir folder(QDir::tempPath() + u"/talvon bin XXXXXX"_s);
    const QString program = folder.path() + u'/' + name;
    const QString record = folder.path() + u"/started"_s;
    TestProfile::WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"" + record.toLocal8Bit() + "\"\n");
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QVERIFY(!AutostartEntryPresent());
    QVERIFY(WriteAutostartEntry(program));
    QVERIFY(AutostartEntryPresent());
    QString report;
    QCOMPARE(Run(u"desktop-file-validate"_s, {AutostartEntryPath()}, &report), 0);
    QVERIFY2(report.trimmed().isEmpty() || !report.contains(u"error"_s), qPrintable(report));

    if (name.contains(u'%')) {
        QVERIFY(QString::fromUtf8(TestProfile::ReadFile(AutostartEntryPath())).contains(u"100%%\""_s));
        QVERIFY(RemoveAutostartEntry());
        qunsetenv("XDG_CONFIG_HOME");
        return;
    }
    // A desktop's launcher reads the Exec line back into the program's own path and the one argument.
    QCOMPARE(Run(u"gio"_s, {u"launch"_s, AutostartEntryPath()}, &report), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromLocal8Bit(TestProfile::ReadFile(record)),
                              program + u'\n' + AutostartArgument + u'\n', 10000);

    QVERIFY(RemoveAutostartEntry());
    QVERIFY(!AutostartEntryPresent());
    QVERIFY(RemoveAutostartEntry()); // none there is no failure
    qunsetenv("XDG_CONFIG_HOME");
}

void TestSession::autostartBoxFollowsTheEntry()
{
    Harness h;
    qputenv("XDG_CONFIG_HOME", h.profile.ConfigHome().toLocal8Bit());
    Open(h);
    const auto openOptions = [&h]() -> OptionsWindow* {
        h.window->OptionsCommand();
        OptionsWindow* options = h.window->Options();
        return options;
    };
    const auto box = [](OptionsWindow* options) { return options->findChild<QCheckBox*>(u"chkAutostart"_s); };
    const auto save = [&h](OptionsWindow* options) {
        options->findChild<QPushButton*>(u"cmdOK"_s)->click();
        QTRY_VERIFY(!h.window->Options());
    };

    OptionsWindow* options = openOptions();
    QVERIFY(options);
    QVERIFY(!box(options)->isChecked()); // off by default
    box(options)->setChecked(true);
    save(options);
    QVERIFY(AutostartEntryPresent());
    QVERIFY(QString::fromUtf8(TestProfile::ReadFile(AutostartEntryPath()))
                .contains(u"\nExec="_s + DesktopExecArgument(QCoreApplication::applicationFilePath()) + u' ' +
                          AutostartArgument + u'\n'));

    // The box shows the entry as it is on disk, also when it went by other means.
    options = openOptions();
    QVERIFY(box(options)->isChecked());
    options->close();
    QTRY_VERIFY(!h.window->Options());
    QVERIFY(QFile::remove(AutostartEntryPath()));
    options = openOptions();
    QVERIFY(!box(options)->isChecked());
    box(options)->setChecked(true);
    save(options);
    QVERIFY(AutostartEntryPresent());
    options = openOptions();
    box(options)->setChecked(false);
    save(options);
    QVERIFY(!QFile::exists(AutostartEntryPath()));

    // A folder that cannot be made (a file stands in its place) is said, not passed over.
    QVERIFY(QDir(QFileInfo(AutostartEntryPath()).path()).removeRecursively());
    QFile blocker(QFileInfo(AutostartEntryPath()).path());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    options = openOptions();
    box(options)->setChecked(true);
    save(options);
    QVERIFY(!AutostartEntryPresent());
    QCOMPARE(h.window->PanelText(1), u"!The log-in start could not be written: "_s + AutostartEntryPath());
    qunsetenv("XDG_CONFIG_HOME");
}

// Desktops and hand edits switch an entry off without removing it; the box must not claim it still starts Talvon.
void TestSession::autostartEntrySwitchedOffElsewhere_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("present");
    QTest::newRow("hidden") << QByteArray("Hidden=true") << false;
    QTest::newRow("hidden, blanks around =") << QByteArray("Hidden = true") << false;
    QTest::newRow("GNOME's switch off") << QByteArray("X-GNOME-Autostart-enabled=false") << false;
    QTest::newRow("GNOME's switch off, blanks") << QByteArray("X-GNOME-Autostart-enabled = false") << false;
    QTest::newRow("hidden as GLib also writes it") << QByteArray("Hidden=1") << false;
    QTest::newRow("GNOME's switch off as 0") << QByteArray("X-GNOME-Autostart-enabled=0") << false;
    QTest::newRow("not hidden") << QByteArray("Hidden=false") << true;
    QTest::newRow("GNOME's switch on") << QByteArray("X-GNOME-Autostart-enabled=true") << true;
}

void TestSession::autostartEntrySwitchedOffElsewhere()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, present);
    TestProfile profile;
    qputenv("XDG_CONFIG_HOME", profile.ConfigHome().toLocal8Bit());
    QVERIFY(WriteAutostartEntry(QCoreApplication::applicationFilePath()));
    QFile entry(AutostartEntryPath());
    QVERIFY(entry.open(QIODevice::Append));
    entry.write(line + '\n');
    entry.close();
    QCOMPARE(AutostartEntryPresent(), present);
    qunsetenv("XDG_CONFIG_HOME");
}

void TestSession::newBoxesStoredAndNamed()
{
    Harness h;
    qputenv("XDG_CONFIG_HOME", h.profile.ConfigHome().toLocal8Bit());
    Open(h);
    h.window->OptionsCommand();
    OptionsWindow* options = h.window->Options();
    QVERIFY(options);
    const QStringList names = {u"chkAutostart"_s, u"chkStartMinimised"_s, u"chkKeepAwake"_s, u"chkTray"_s};
    const QList<bool> defaults = {false, false, true, false};
    for (int i = 0; i < names.size(); ++i) {
        auto* box = options->findChild<QCheckBox*>(names[i]);
        QVERIFY2(box, qPrintable(names[i]));
        QCOMPARE(box->isChecked(), defaults[i]);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        QVERIFY(accessible && !accessible->text(QAccessible::Name).isEmpty());
        // Each box stands in the larger view, whole, and out of the small one.
        const QRect place(box->mapTo(options, QPoint(0, 0)), box->size());
        QVERIFY2(place.bottom() < OptionsWindow::ClientHeight(OptionsWindow::LargeHeight), qPrintable(names[i]));
        QVERIFY2(place.top() >= OptionsWindow::ClientHeight(OptionsWindow::SmallHeight), qPrintable(names[i]));
        QVERIFY(place.right() < options->width());
        // Its caption whole within its frame.
        QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(names[i]));
        QWidget* frame = box->parentWidget();
        QVERIFY2(box->geometry().right() < frame->width(), qPrintable(names[i]));
    }
    // Starting minimised is a choice for a start at log-in only.
    QVERIFY(!options->findChild<QCheckBox*>(u"chkStartMinimised"_s)->isEnabled());
    options->findChild<QCheckBox*>(u"chkKeepAwake"_s)->setChecked(false);
    options->findChild<QCheckBox*>(u"chkTray"_s)->setChecked(true);
    options->findChild<QPushButton*>(u"cmdOK"_s)->click();
    QTRY_VERIFY(!h.window->Options());
    QCOMPARE(h.settings.Read(AppTavo, SectionOptions, u"AWAKE"_s), u"0"_s);
    QCOMPARE(h.settings.Read(AppTavo, SectionOptions, u"TRAY"_s), u"1"_s);
    QCOMPARE(h.settings.Read(AppTavo, SectionOptions, u"STARTMIN"_s), u"0"_s);
    QVERIFY(!KeepAwakeChosen(h.ctx()));
    QVERIFY(TrayKeepChosen(h.ctx()));
    // Without a tray the window manager's close still ends the program.
    QVERIFY(!h.window->Presence()->Tray());
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(h.window->windowHandle());
    QTRY_COMPARE(h.endProcessCalls, 1);
    qunsetenv("XDG_CONFIG_HOME");
}

void TestSession::statusPanelsReadByTheirText()
{
    Harness h;
    Open(h);
    SetStatus(h.ctx(), u"Item #110000002301 added from clipboard, please wait..."_s);
    WriteTotal(h.ctx(), 2475 * MoneyUnit);
    QWidget* status = h.window->findChild<QWidget*>(u"Panel1"_s);
    QWidget* total = h.window->findChild<QWidget*>(u"Panel3"_s);
    const auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    QCOMPARE(name(status), u"Item #110000002301 added from clipboard, please wait..."_s);
    QVERIFY2(name(total).startsWith(u"Total: "_s) && name(total).contains(u"2,475.00"_s), qPrintable(name(total)));
    QVERIFY(!name(h.window->findChild<QWidget*>(u"Panel4"_s)).isEmpty());
    QVERIFY(!name(h.window->findChild<QWidget*>(u"Panel5"_s)).isEmpty());
    // Empty, a panel still says what it is for (the harness's closed hosts leave a reach text standing: forget it).
    h.ctx().reach.standing.clear();
    SetStatus(h.ctx(), QString());
    QCOMPARE(name(status), u"Status"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Description), u"Status"_s);
}

void TestSession::placementKept_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("maximised") << u"maximised"_s;
    QTest::newRow("at the screen's top-left corner") << u"corner"_s;
    QTest::newRow("minimised") << u"minimised"_s;
}

void TestSession::placementKept()
{
    QFETCH(QString, state);
    Harness h;
    Open(h);
    const QRect normal(QPoint(state == u"corner" ? 0 : 90, state == u"corner" ? 0 : 120), QSize(700, 300));
    h.window->resize(normal.size());
    h.window->move(normal.topLeft());
    QTRY_COMPARE(QRect(h.window->pos(), h.window->size()), normal);
    const QRect before = h.window->WindowPlacementTwips();
    if (state == u"maximised")
        h.window->showMaximized();
    else if (state == u"minimised")
        h.window->showMinimized();
    QCoreApplication::processEvents();
    h.ctx().state.Config.WindowLeft = 1234;
    SaveGroup(h.ctx());
    const ConfigRecord& saved = h.ctx().state.Config;
    if (state == u"minimised") {
        QCOMPARE(saved.WindowLeft, 1234);
        return;
    }
    QCOMPARE(QRect(saved.WindowLeft, saved.WindowTop, saved.WindowWidth, saved.WindowHeight), before);

    // The next start: maximised again over the same normal placement, or where it was.
    h.window->close();
    h.MakeWindow();
    QVERIFY(h.window->Load());
    QCOMPARE(h.window->isMaximized(), state == u"maximised");
    if (state == u"maximised")
        QCOMPARE(h.window->normalGeometry().size(), normal.size());
    else
        QCOMPARE(QRect(h.window->pos(), h.window->size()), normal);
}

void TestSession::statusBarWholeAtFirstRunSize()
{
    Harness h;
    h.window->SetClipboardNotice(u"Copies in other windows are seen only while Talvon is the active window, because "
                                 "this desktop lets no other program watch the clipboard"_s);
    h.AnswerFirstRun(Prompts::Answer::Yes, true);
    QVERIFY(h.window->Load());
    QCoreApplication::processEvents();
    QStatusBar* bar = h.window->statusBar();
    // A long status text takes the room the other panels leave; it does not widen the window.
    QCOMPARE(h.window->width() * 15, h.ctx().state.Config.WindowWidth);
    for (int panel = 2; panel <= 5; ++panel) {
        auto* label = h.window->findChild<QWidget*>(u"Panel%1"_s.arg(panel));
        const QRect place(label->mapTo(bar, QPoint(0, 0)), label->size());
        QVERIFY2(place.right() < bar->width(), qPrintable(label->objectName()));
        QVERIFY2(label->width() >= label->sizeHint().width() || panel == 2 || panel == 3,
                 qPrintable(label->objectName()));
    }
    // The list meets the bar.
    QTreeView* view = h.window->ListView();
    QCOMPARE(view->mapTo(h.window.get(), QPoint(0, view->height())).y(), bar->y());
}

void TestSession::alertNoticeFollowsTheRow()
{
    Harness h;
    ChangeRecorder notices;
    h.window->SetNotifier(&notices);
    Open(h);
    WatchListModel& list = *h.ctx().list;
    const QDateTime now = h.clock.Now();
    list.AppendRow(Row(110000002701, TextAlert + u"Gilt mirror"_s, now.addSecs(8 * 60)), true);
    list.AppendRow(Row(110000002702, u"Plain mirror"_s, now.addSecs(9 * 60)), true);
    const auto rowOf = [&list](const QString& number) {
        for (int row = 0; row < list.RowCount(); ++row) {
            if (list.Text(row, Col::ItemNumber) == number)
                return row;
        }
        return -1;
    };
    // Raised at $459.99, the row climbs: the notice follows its high bid; a row without an alert has no notice.
    list.SetText(rowOf(u"110000002701"_s), Col::HighBid, u"$528.24"_s);
    list.SetText(rowOf(u"110000002701"_s), Col::Bids, u"9"_s);
    list.SetText(rowOf(u"110000002702"_s), Col::HighBid, u"$40.00"_s);
    QCOMPARE(notices.changed, QStringList{u"Gilt mirror|$528.24"_s});
}

void TestSession::startsMinimisedOnlyWhenChosen_data()
{
    QTest::addColumn<bool>("autostarted");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("minimised");
    QTest::newRow("at log-in, chosen") << true << u"1"_s << true;
    QTest::newRow("at log-in, not chosen") << true << u"0"_s << false;
    QTest::newRow("started by hand, chosen") << false << u"1"_s << false;
}

void TestSession::startsMinimisedOnlyWhenChosen()
{
    QFETCH(bool, autostarted);
    QFETCH(QString, chosen);
    QFETCH(bool, minimised);
    Harness h;
    h.settings.Write(AppTavo, SectionOptions, u"STARTMIN"_s, chosen);
    h.window->SetAutostarted(autostarted);
    Open(h);
    QCOMPARE(h.window->isMinimized(), minimised);
    QVERIFY(h.window->isVisible() || minimised);
}

void TestSession::portalHoldFollowsItsReasonAndRefusal()
{
    QDBusConnection bus = QDBusConnection::connectToBus(m_sessionBus->Address(), u"portal"_s);
    PortalInhibit portal(bus);
    QVERIFY(bus.registerObject(u"/org/freedesktop/portal/desktop"_s, &portal, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(u"org.freedesktop.portal.Desktop"_s));
    {
        DesktopSleepInhibitor inhibitor;
        QSignalSpy answered(&inhibitor, &DesktopSleepInhibitor::Answered);
        inhibitor.Hold(u"Watching \"Brass lamp\""_s);
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(inhibitor.Way(), u"portal"_s);
        inhibitor.Hold(u"Watching \"Brass lamp\""_s);
        // The lamp's auction ended while another keeps the hold: it is asked for anew under the other's name, and
        // the old one given back only once the new one holds.
        inhibitor.Hold(u"Watching \"Tin soldier\""_s);
        QTRY_COMPARE(portal.request.closes, 1);
        QCOMPARE(portal.reasons, (QStringList{u"Watching \"Brass lamp\""_s, u"Watching \"Tin soldier\""_s}));
        QCOMPARE(portal.log.size(), 3);
        const QString first = portal.log.at(0).section(u' ', 1, 1);
        QVERIFY2(portal.log.at(1).startsWith(u"inhibit "_s) && portal.log.at(2) == u"close "_s + first,
                 qPrintable(portal.log.join(u'\n')));
        inhibitor.Release();
        QTRY_COMPARE(portal.request.closes, 2);
        QCOMPARE(portal.log.last(), u"close "_s + portal.log.at(1).section(u' ', 1, 1));

        // A portal that says no holds nothing: logind is asked instead (there is none here).
        portal.refuse = true;
        inhibitor.Hold(u"Watching \"Pewter jug\""_s);
        QTRY_VERIFY(answered.size() > 2 && answered.last().value(0).toString().isEmpty());
        QCOMPARE(portal.reasons.size(), 3);
        QVERIFY(inhibitor.Way().isEmpty());
        inhibitor.Release();
    }
    bus.unregisterService(u"org.freedesktop.portal.Desktop"_s);
    QDBusConnection::disconnectFromBus(u"portal"_s);
}

void TestSession::withoutPortalOrLogindToldOnce()
{
    LogCapture log;
    DesktopSleepInhibitor inhibitor;
    QSignalSpy answered(&inhibitor, &DesktopSleepInhibitor::Answered);
    for (int i = 0; i < 2; ++i) {
        inhibitor.Hold(u"Watching the end of the auction"_s);
        QTRY_COMPARE(answered.size(), i + 1);
        QCOMPARE(answered.last().value(0).toString(), QString()); // none granted
        inhibitor.Release();
    }
    QCOMPARE(log.Of("talvon.platform", QtInfoMsg).filter(u"may sleep during an alert"_s).size(), 1);
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"
