// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the first run, the group load and save, and the shutdown of the main window.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include "core/monitor/cycle.h"
#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/groupfile.h"
#include "core/storage/groupstore.h"
#include "core/storage/savewatch.h"
#include "core/storage/settings.h"
#include "harness.h"
#include "platform/instancelock.h"
#include "platform/recordfile.h"

using namespace Qt::StringLiterals;

// The error log's entries of the saves; the harness's sites are closed, and the log names them too.
static QByteArray SaveLog(const Harness& h)
{
    QByteArray out;
    for (const QByteArray& line : TestProfile::ReadFile(h.Data(QStringLiteral("ErrorLog.txt"))).split('\n')) {
        if (line.contains(" in module: Save Data "))
            out += line + '\n';
    }
    return out;
}

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void firstRunDialupAndCountry();
    void firstRunAskedAgainWhenConfigMissing();
    void secondInstanceTouchesNothing();
    void secondStartShowsTheRunningWindow();
    void closeDuringStartupSavesNothing();
    void negativePlacementIsReplaced();
    void groupName_data();
    void groupName();
    void savedRowsComeBack();
    void loadedAmountsInSiteCurrency();
    void queuedNumbersSurviveTheClose();
    void emptyListGuard_data();
    void emptyListGuard();
    void unreadableRowDoesNotStopTheSave();
    void failedSaveIsShownOncePerRun();
    void changesReachTheDiskWithinAMinute_data();
    void changesReachTheDiskWithinAMinute();
    void absurdPlacementFitsTheScreen_data();
    void absurdPlacementFitsTheScreen();
    void zeroSettingsGetDefaults();
    void storedPathUsedUnchanged();
};

void TestStartup::firstRunDialupAndCountry()
{
    Harness h;
    h.AnswerFirstRun(Prompts::Answer::No, false);
    QVERIFY(h.window->Load());
    AppContext& ctx = h.ctx();

    QVERIFY(h.prompts.Asked().contains(u"Talvon|Do you have a BROADBAND connection?"_s));
    QCOMPARE(h.settings.Read(AppTavo, u"OPTIONS"_s, u"TMOUT"_s), u"10"_s);
    QCOMPARE(ctx.state.Options.UpdateMinutes, qint16(15));
    QCOMPARE(ctx.state.Config.MaxSnipeItems, qint16(4));
    QCOMPARE(ctx.state.UpdateTicks, 15 * 12 - 1); // the first tick ran at once
    // Confirming the country window without a change stores "UK".
    QCOMPARE(h.settings.Read(AppTavo, u"OPTIONS"_s, u"COUNTRY"_s), u"UK"_s);
    QCOMPARE(ctx.state.Country, u"UK"_s);
    for (const QString& name : {OptionsFileName, ConfigFileName, SoundFileName, RunMarkerFileName})
        QVERIFY2(QFile::exists(h.Data(name)), qPrintable(name));
    QCOMPARE(TestProfile::ReadFile(h.Data(RunMarkerFileName)), QByteArray("\" 174\"\r\n"));
    QCOMPARE(h.settings.Read(AppKestrin, u"DEFINITIONS"_s, u"FileVer"_s), u"173"_s);
    QCOMPARE(h.settings.Read(AppTavo, u"DEFINITIONS"_s, u"PRGPATH"_s), h.profile.DataPath());

    QCOMPARE(ctx.list->RowCount(), 0);
    QCOMPARE(h.window->PanelText(3), u"Total: £0.00"_s); // the UK site's currency
    QCOMPARE(h.window->windowTitle(), u"Talvon  [Default Group]  "_s);
    QVERIFY(h.window->isVisible());
    QVERIFY(h.window->isEnabled());
    QVERIFY(h.window->Timer1()->isActive());
    QVERIFY(!h.window->Timer2()->isActive());
    QCOMPARE(h.window->Timer1()->interval(), 5000);
    QCOMPARE(h.window->ListBackground(), QColor(0xFF, 0xFF, 0xC0));
    QVERIFY(!ctx.state.StartingUp);
    QVERIFY(ctx.state.UpdateCheckDue);
    QCOMPARE(ctx.state.SortColumn, qint16(WatchListModel::TimeRemaining));
    for (int column = 0; column < WatchListModel::ColumnCount; ++column)
        QCOMPARE(ctx.list->headerData(column, Qt::Horizontal).toString(), WatchListModel::Header(column));

    // The shutdown saves the empty group as seven empty lines and writes the settings files again.
    QFile::remove(h.Data(OptionsFileName));
    h.window->close();
    QCOMPARE(h.endProcessCalls, 1);
    QVERIFY(ctx.state.Closing && ctx.state.DialogOpen);
    QCOMPARE(TestProfile::ReadFile(h.Data(u"GrpData0.bin"_s)), QByteArray("\r\n").repeated(7));
    QVERIFY(QFile::exists(h.Data(OptionsFileName)));
}

void TestStartup::firstRunAskedAgainWhenConfigMissing()
{
    Harness h;
    h.SeedSettings();
    QFile::remove(h.Data(ConfigFileName));
    OptionsRecord changed = h.ctx().state.Options;
    changed.AlertMinutes = 60;
    TestProfile::WriteFile(h.Data(OptionsFileName), PackOptions(changed));
    h.AnswerFirstRun(Prompts::Answer::Yes, true);
    QVERIFY(h.window->Load());

    QCOMPARE(h.prompts.Asked().count(u"Talvon|Do you have a BROADBAND connection?"_s), 1);
    // Both records are written anew with the broadband defaults.
    QCOMPARE(UnpackOptions(ReadRecordFile(h.Data(OptionsFileName))).AlertMinutes, qint16(15));
    QCOMPARE(UnpackConfig(ReadRecordFile(h.Data(ConfigFileName))).MaxSnipeItems, qint16(8));
    QCOMPARE(h.ctx().state.Country, u"US"_s);
}

void TestStartup::secondStartShowsTheRunningWindow()
{
    Harness h;
    h.SeedSettings();
    QVERIFY(h.window->Load());
    h.window->Timer1()->stop();
    h.window->showMinimized();
    QVERIFY(h.window->isMinimized());

    // A second start finds the lock taken and asks the running window to come back.
    InstanceLock second(h.profile.RuntimeDir() + u"/talvon.lock"_s);
    QVERIFY(!second.TryAcquire());
    QVERIFY(second.AskRunningToShow());
    QTRY_VERIFY(!h.window->isMinimized());
    QVERIFY(h.window->isVisible());

    // Once the first has ended, nobody answers, and the next start takes the lock.
    h.window->close();
    h.window.reset();
    QVERIFY(!second.AskRunningToShow());
    QVERIFY(second.TryAcquire());
}

void TestStartup::secondInstanceTouchesNothing()
{
    Harness h;
    QLockFile other(h.profile.RuntimeDir() + u"/talvon.lock"_s);
    QVERIFY(other.tryLock(0));
    // The harness's own site addresses are all the settings store holds.
    const auto storeContents = [&h] {
        QStringList contents;
        QDirIterator it(h.profile.ConfigHome(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            contents.append(path + u'\n' + QString::fromUtf8(TestProfile::ReadFile(path)));
        }
        return contents;
    };
    const QStringList before = storeContents();

    QVERIFY(!h.window->Load());
    QCOMPARE(h.prompts.Asked(), QStringList{u"Talvon|Talvon is already running!"_s});
    QCOMPARE(h.endProcessCalls, 1);
    QCOMPARE(storeContents(), before);
    QVERIFY(!QDir(h.profile.DataPath()).exists());
}

void TestStartup::closeDuringStartupSavesNothing()
{
    Harness h;
    h.prompts.SetNextAnswer(Prompts::Answer::Yes);
    // The window is closed while the country window is still open.
    QTimer::singleShot(20, h.window.get(), [&h] { h.window->close(); });
    QVERIFY(!h.window->Load());

    QCOMPARE(h.endProcessCalls, 1);
    QVERIFY(h.ctx().state.StartingUp);
    QVERIFY(!QFile::exists(h.Data(OptionsFileName)));
    QVERIFY(!QFile::exists(h.Data(ConfigFileName)));
    QVERIFY(!QFile::exists(h.Data(u"GrpData0.bin"_s)));
}

void TestStartup::negativePlacementIsReplaced()
{
    Harness h;
    h.SeedSettings();
    ConfigRecord config = UnpackConfig(ReadRecordFile(h.Data(ConfigFileName)));
    config.WindowLeft = -4500;
    config.WindowTop = -15;
    config.WindowWidth = 9000;
    config.WindowHeight = 4500;
    TestProfile::WriteFile(h.Data(ConfigFileName), PackConfig(config));
    QVERIFY(h.window->Load());

    QCOMPARE(h.ctx().state.Config.WindowLeft, 1000);
    QCOMPARE(h.ctx().state.Config.WindowTop, 3000);
    QCOMPARE(h.window->pos(), QPoint(1000 / 15, 3000 / 15));
    QCOMPARE(h.window->size(), QSize(600, 300));
}

void TestStartup::groupName_data()
{
    QTest::addColumn<int>("groupIndex");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("groupName");

    const QString thirty = u"Thirty characters long name 30"_s.left(30);
    QTest::newRow("default group") << 0 << QStringList{u"One"_s} << u"Default Group"_s << u"Default Group"_s;
    QTest::newRow("30 characters cut to 20")
        << 2 << QStringList{u"One"_s, thirty} << thirty.left(20) << thirty.left(20);
    QTest::newRow("name file missing") << 3 << QStringList{} << u"Default Group"_s << u"Default Group"_s;
    QTest::newRow("index beyond the records")
        << 5 << QStringList{u"One"_s, u"Two"_s} << u"Default Group"_s << u"Default Group"_s;
}

void TestStartup::groupName()
{
    QFETCH(int, groupIndex);
    QFETCH(QStringList, names);
    QFETCH(QString, caption);
    QFETCH(QString, groupName);

    Harness h;
    h.SeedSettings();
    ConfigRecord config = UnpackConfig(ReadRecordFile(h.Data(ConfigFileName)));
    config.GroupIndex = static_cast<qint16>(groupIndex);
    TestProfile::WriteFile(h.Data(ConfigFileName), PackConfig(config));
    QByteArray nameFile;
    for (const QString& name : names) {
        RecordWriter record;
        record.Text(name);
        nameFile += record.Data() + QByteArray(RecordLength - record.Data().size(), '\0');
    }
    if (!names.isEmpty())
        TestProfile::WriteFile(h.Data(GroupNamesFileName), nameFile);
    // The rows come from the open group's own file whatever its name.
    TestProfile::WriteFile(h.Data(GroupFileName(groupIndex)),
                           " 110000000001 \r\nLamp\r\n 3.5 \r\n 2 \r\n12/20/2026 10:00:00 AM\r\nFalse\r\n\r\n"
                           "\r\n\r\n\r\n\r\n\r\n\r\n\r\n");

    // Load without the first tick's housekeeping, which rewrites the caption from the group name.
    h.ctx().state.DataPath = h.profile.DataPath();
    h.ctx().state.CaptionPrefix = u"Talvon "_s;
    LoadGroup(h.ctx());
    QCOMPARE(h.window->windowTitle(), u"Talvon  ["_s + caption + u"]  "_s);
    QCOMPARE(h.ctx().state.GroupName, groupName);
    QCOMPARE(h.ctx().list->RowCount(), 1);
    QCOMPARE(h.ctx().state.ItemCount, qint16(1));
    QCOMPARE(h.window->PanelText(3), u"Total: $3.50"_s);
}

void TestStartup::savedRowsComeBack()
{
    Harness h;
    h.SeedSettings();
    h.clock.SetNow(QDateTime(QDate(2026, 12, 13), QTime(12, 0)));
    const QByteArray file = " 110000000002 \r\nLive lamp\r\n 1234.5 \r\n 7 \r\n12/13/2026 1:30:00 PM\r\nTrue\r\n\r\n"
                            " 110000000003 \r\nNew item awaiting update...\r\n 0 \r\n 0 \r\n12/30/1899\r\nFalse\r\n\r\n"
                            " 110000000001 \r\nOld vase\r\n 12.5 \r\n 0 \r\n12/30/1899\r\nFalse\r\nENDED\r\n"
                            "\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    TestProfile::WriteFile(h.Data(u"GrpData0.bin"_s), file);
    QVERIFY(h.window->Load());
    const WatchListModel& list = *h.ctx().list;
    QCOMPARE(list.RowCount(), 3);
    QCOMPARE(h.ctx().state.ItemCount, qint16(3));
    // Sorted by the time-left text, ascending: awaiting, then live, then ended.
    QCOMPARE(list.Text(0, WatchListModel::TimeRemaining), u"> Awaiting update..."_s);
    QCOMPARE(list.Text(0, WatchListModel::Ends), u"> Awaiting update..."_s);
    QCOMPARE(list.Text(1, WatchListModel::ItemNumber), u"110000000002"_s);
    QCOMPARE(list.Text(1, WatchListModel::TimeRemaining), u"0 days, 01 hr, 30 mins"_s);
    QCOMPARE(list.Text(1, WatchListModel::HighBid), u"$1,234.50"_s);
    QVERIFY(list.Checked(1));
    QCOMPARE(list.Text(2, WatchListModel::TimeRemaining), u"ENDED"_s);
    QCOMPARE(list.Text(2, WatchListModel::Ends), u"ENDED"_s);
    QCOMPARE(h.window->PanelText(3), u"Total: $1,234.50"_s);

    h.window->close();
    const QByteArray saved = TestProfile::ReadFile(h.Data(u"GrpData0.bin"_s));
    // Written in the order of the rows on screen.
    QCOMPARE(saved,
             QByteArray(" 110000000003 \r\nNew item awaiting update...\r\n 0 \r\n 0 \r\n12/30/1899\r\nFalse\r\n\r\n"
                        " 110000000002 \r\nLive lamp\r\n 1234.5 \r\n 7 \r\n12/13/2026 1:30:00 PM\r\nTrue\r\n\r\n"
                        " 110000000001 \r\nOld vase\r\n 12.5 \r\n 0 \r\n12/30/1899\r\nFalse\r\nENDED\r\n"
                        "\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
}

void TestStartup::loadedAmountsInSiteCurrency()
{
    // The site is known before the rows are read, so the first sight of the list is already in its currency.
    Harness h;
    h.SeedSettings();
    h.settings.Write(AppTavo, SectionOptions, u"COUNTRY"_s, u"UK"_s);
    TestProfile::WriteFile(h.Data(u"GrpData0.bin"_s),
                           " 110000000002 \r\nLive lamp\r\n 1234.5 \r\n 7 \r\n12/13/2026 1:30:00 PM\r\nTrue\r\n\r\n"
                           "\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    QVERIFY(h.window->Load());
    QCOMPARE(h.ctx().list->Text(0, WatchListModel::HighBid), u"£1,234.50"_s);
    QCOMPARE(h.window->PanelText(3), u"Total: £1,234.50"_s);
}

void TestStartup::queuedNumbersSurviveTheClose()
{
    // Numbers caught while the list was busy are still waiting when the user logs out: the closing save keeps
    // them as rows awaiting their first update, once each.
    Harness h;
    h.SeedSettings();
    TestProfile::WriteFile(h.Data(u"GrpData0.bin"_s),
                           " 110000000002 \r\nLive lamp\r\n 1234.5 \r\n 7 \r\n12/13/2026 1:30:00 PM\r\nTrue\r\n\r\n"
                           "\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    QVERIFY(h.window->Load());
    SharedState& st = h.ctx().state;
    st.PendingItems[0] = 110000000007;
    st.PendingItems[1] = 110000000002; // already a row
    st.PendingItems[2] = 110000000008;
    st.PendingCount = 3;
    h.window->close();
    const QByteArray saved = TestProfile::ReadFile(h.Data(u"GrpData0.bin"_s));
    QCOMPARE(saved.count(" 110000000002 \r\n"), 1);
    for (const char* number : {" 110000000007 \r\n", " 110000000008 \r\n"})
        QVERIFY2(saved.contains(QByteArray(number) + "New item awaiting update...\r\n 0 \r\n 0 \r\n12/30/1899\r\n"),
                 number);
    QCOMPARE(st.PendingCount, qint16(0));
}

void TestStartup::emptyListGuard_data()
{
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<bool>("written");
    QTest::newRow("count 0 writes the empty group") << 0 << true;
    QTest::newRow("count 2 writes nothing") << 2 << false;
}

void TestStartup::emptyListGuard()
{
    QFETCH(int, itemCount);
    QFETCH(bool, written);
    Harness h;
    h.SeedSettings();
    QVERIFY(h.window->Load());
    QFile::remove(h.Data(OptionsFileName));
    QFile::remove(h.Data(u"GrpData0.bin"_s));
    h.ctx().state.ItemCount = static_cast<qint16>(itemCount);
    h.ctx().state.Busy = true;
    SaveGroup(h.ctx());
    QCOMPARE(QFile::exists(h.Data(u"GrpData0.bin"_s)), written);
    QCOMPARE(QFile::exists(h.Data(OptionsFileName)), written);
    QCOMPARE(h.ctx().state.Busy, !written);
}

void TestStartup::unreadableRowDoesNotStopTheSave()
{
    Harness h;
    h.SeedSettings();
    QVERIFY(h.window->Load());
    AppContext& ctx = h.ctx();
    // A page without an end time leaves the "Ends" cell empty; a row without a number cannot be written at all.
    ctx.list->AppendRow({u"110000000001"_s, u"Lamp"_s, u"$5.00"_s, u"1"_s, u"x"_s, u"12/20/2030 10:00:00 AM"_s});
    ctx.list->AppendRow({u"110000000009"_s, u"Clock"_s, u"$7.00"_s, u"2"_s, u"x"_s, QString()});
    ctx.list->AppendRow({u"lamp"_s, u"No number"_s, u"$1.00"_s, u"1"_s, u"x"_s, QString()});
    ctx.list->AppendRow({u"110000000002"_s, u"Vase"_s, u"$9.00"_s, u"0"_s, u"x"_s, u"12/21/2030 10:00:00 AM"_s});
    ctx.state.Options.AlertMinutes = 30;
    ctx.state.Busy = true;

    QVERIFY(SaveGroup(ctx));
    QVERIFY(!ctx.state.Busy);
    const QByteArray zero = FormatGeneralDate(ZeroDate()).toUtf8();
    QCOMPARE(TestProfile::ReadFile(h.Data(u"GrpData0.bin"_s)),
             " 110000000001 \r\nLamp\r\n 5 \r\n 1 \r\n12/20/2030 10:00:00 AM\r\nFalse\r\n\r\n"
             " 110000000009 \r\nClock\r\n 7 \r\n 2 \r\n" +
                 zero +
                 "\r\nFalse\r\n\r\n"
                 " 110000000002 \r\nVase\r\n 9 \r\n 0 \r\n12/21/2030 10:00:00 AM\r\nFalse\r\n\r\n" +
                 ClosingBlock());
    // The settings records are written too, and nothing was reported.
    QCOMPARE(UnpackOptions(ReadRecordFile(h.Data(OptionsFileName))).AlertMinutes, qint16(30));
    QVERIFY(SaveLog(h).isEmpty());
    QVERIFY(h.prompts.Asked().isEmpty());

    // The closing save writes them as well, and at the next start the row whose end was unknown awaits its
    // update, so the first tick fetches its end time.
    h.window->close();
    QCOMPARE(TestProfile::ReadFile(h.Data(u"GrpData0.bin"_s)).count("\r\nFalse\r\n"), 3);
    h.MakeWindow();
    QVERIFY(h.window->Load());
    const WatchListModel& list = *h.ctx().list;
    QCOMPARE(list.RowCount(), 3);
    QCOMPARE(list.Text(0, WatchListModel::ItemNumber), u"110000000009"_s);
    QCOMPARE(list.Text(0, WatchListModel::Description), u"Clock"_s);
    QCOMPARE(list.Text(0, WatchListModel::Ends), TextAwaitingTime);
}

void TestStartup::failedSaveIsShownOncePerRun()
{
    Harness h;
    h.SeedSettings();
    QVERIFY(h.window->Load());
    AppContext& ctx = h.ctx();
    ctx.list->AppendRow({u"110000000001"_s, u"Lamp"_s, u"$5.00"_s, u"1"_s, u"x"_s, u"12/20/2030 10:00:00 AM"_s});
    const QByteArray before = TestProfile::ReadFile(h.Data(u"GrpData0.bin"_s));
    // A folder where the group file should be: the new file cannot take its place.
    QFile::remove(h.Data(u"GrpData0.bin"_s));
    QVERIFY(QDir().mkpath(h.Data(u"GrpData0.bin/x"_s)));
    h.clock.SetNow(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)));

    ctx.state.Busy = true;
    QVERIFY(!SaveGroup(ctx));
    QVERIFY(!ctx.state.Busy);
    QVERIFY(h.window->PanelText(1).startsWith(u"!List NOT saved: GrpData0.bin: "_s));
    const QByteArray log = SaveLog(h);
    QVERIFY2(log.startsWith("12/13/2026 9:05:07 AM Err No: ") && log.endsWith(" in module: Save Data Data: \r\n"),
             log.constData());
    // A notice titled with the program, naming file and reason; the context's save watch holds the failing run.
    QTRY_COMPARE_WITH_TIMEOUT(h.prompts.Asked().size(), 1, 5000);
    QVERIFY(ctx.saveWatch && ctx.saveWatch->Failing());
    QVERIFY(h.prompts.Asked().at(0).startsWith(u"Talvon|Talvon could not save your list to the file\n"_s +
                                               h.Data(u"GrpData0.bin"_s) + u"\n\nReason: "_s));
    QCOMPARE(h.prompts.AskedIcons().at(0), Prompts::Icon::Critical);

    // Further failures of the same run are logged but not shown again; every tick still says the list is not
    // saved.
    QVERIFY(!SaveGroup(ctx));
    Tick(h.ctx());
    QVERIFY(h.window->PanelText(1).startsWith(u"!List NOT saved"_s));
    QTest::qWait(50);
    QCOMPARE(h.prompts.Asked().size(), 1);
    QCOMPARE(SaveLog(h).count("\r\n"), 2);

    // The next save that succeeds ends the run; a later failure is a new run and is shown again.
    QVERIFY(QDir(h.Data(u"GrpData0.bin"_s)).removeRecursively());
    QVERIFY(SaveGroup(ctx));
    // The closed item host of the harness is what stands now.
    QVERIFY(!h.window->PanelText(1).startsWith(u"!List NOT saved"_s));
    QVERIFY(!ctx.saveWatch->Failing());
    QVERIFY(TestProfile::ReadFile(h.Data(u"GrpData0.bin"_s)).startsWith(" 110000000001 \r\nLamp\r\n"));
    QVERIFY(before != TestProfile::ReadFile(h.Data(u"GrpData0.bin"_s)));
    QFile::remove(h.Data(OptionsFileName));
    QVERIFY(QDir().mkpath(h.Data(OptionsFileName + u"/x"_s)));
    QVERIFY(!SaveGroup(ctx));
    QTRY_COMPARE_WITH_TIMEOUT(h.prompts.Asked().size(), 2, 5000);
    QVERIFY(h.prompts.Asked().at(1).contains(h.Data(OptionsFileName)));
}

void TestStartup::changesReachTheDiskWithinAMinute_data()
{
    QTest::addColumn<bool>("updateActive");
    QTest::addColumn<int>("updateMinutes");
    QTest::newRow("automatic updates off") << false << 5;
    QTest::newRow("updates every four hours") << true << 240;
}

void TestStartup::changesReachTheDiskWithinAMinute()
{
    QFETCH(bool, updateActive);
    QFETCH(int, updateMinutes);
    Harness h;
    h.SeedSettings(static_cast<qint16>(updateMinutes), updateActive);
    TestProfile::WriteFile(h.Data(u"GrpData0.bin"_s),
                           " 110000000001 \r\nLamp\r\n 5 \r\n 1 \r\n12/20/2030 10:00:00 AM\r\nFalse\r\n\r\n" +
                               ClosingBlock());
    QVERIFY(h.window->Load());
    AppContext& ctx = h.ctx();
    const auto saved = [&h] { return TestProfile::ReadFile(h.Data(u"GrpData0.bin"_s)); };
    const auto later = [&h](quint32 ms) { h.clock.SetTickBase(h.clock.TickCount() + ms); };

    // Ticks that only count the time down change nothing worth a save.
    const QByteArray start = saved();
    later(120000);
    Tick(h.ctx());
    QCOMPARE(saved(), start);

    // A captured row: not written at the next tick, but by the tick after which a minute would have passed.
    ctx.list->AppendRow({u"110000000002"_s, u"Vase"_s, u"$9.00"_s, u"0"_s, u"x"_s, u"12/21/2030 10:00:00 AM"_s});
    Tick(h.ctx());
    QCOMPARE(saved(), start);
    later(55000);
    Tick(h.ctx());
    QVERIFY(saved().contains("Vase"));

    // A removed row, and a row whose check mark changed, in the same way.
    ctx.list->RemoveRow(0);
    ctx.list->SetChecked(0, true);
    later(55000);
    Tick(h.ctx());
    QVERIFY(!saved().contains("Vase") || !saved().contains("Lamp"));
    QCOMPARE(saved().count("True"), 1);
}

void TestStartup::absurdPlacementFitsTheScreen_data()
{
    QTest::addColumn<QRect>("stored"); // twips
    QTest::addColumn<bool>("damaged");
    QTest::newRow("millions of pixels") << QRect(1000, 3000, 30000000, 45000000) << true;
    QTest::newRow("far off the screen") << QRect(9000000, 8000000, 9000, 4000) << true;
    QTest::newRow("wider than the screen") << QRect(1000, 1000, 150000, 4000) << false;
    QTest::newRow("on another monitor, now gone") << QRect(40000, 3000, 9000, 4000) << false;
    QTest::newRow("too small to use") << QRect(1000, 3000, 15, 15) << false;
}

void TestStartup::absurdPlacementFitsTheScreen()
{
    QFETCH(QRect, stored);
    QFETCH(bool, damaged);
    Harness h;
    h.SeedSettings();
    ConfigRecord config = UnpackConfig(ReadRecordFile(h.Data(ConfigFileName)));
    config.WindowLeft = stored.left();
    config.WindowTop = stored.top();
    config.WindowWidth = stored.width();
    config.WindowHeight = stored.height();
    TestProfile::WriteFile(h.Data(ConfigFileName), PackConfig(config));
    QVERIFY(h.window->Load());

    const QRect screen = h.window->screen()->availableGeometry();
    const QRect window(h.window->pos(), h.window->size());
    QVERIFY2(screen.contains(window),
             qPrintable(u"%1,%2 %3x%4"_s.arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())));
    QVERIFY(window.width() >= 200 && window.height() >= 100);
    const ConfigRecord& held = h.ctx().state.Config;
    QCOMPARE(QRect(held.WindowLeft / 15, held.WindowTop / 15, held.WindowWidth / 15, held.WindowHeight / 15), window);
    QCOMPARE(QFile::exists(h.Data(ConfigFileName + u".damaged"_s)), damaged);
}

void TestStartup::zeroSettingsGetDefaults()
{
    Harness h;
    h.SeedSettings();
    // Files that exist but hold no complete record.
    TestProfile::WriteFile(h.Data(OptionsFileName), QByteArray());
    TestProfile::WriteFile(h.Data(ConfigFileName), QByteArray(4, '\0'));
    QVERIFY(h.window->Load());
    QVERIFY(h.prompts.Asked().isEmpty());
    QCOMPARE(h.window->Timer1()->interval(), 5000);
    QCOMPARE(h.ctx().state.Options.UpdateMinutes, qint16(5));
    QCOMPARE(h.ctx().state.UpdateTicks, 5 * 12 - 1);
}

void TestStartup::storedPathUsedUnchanged()
{
    Harness h;
    h.SeedSettings();
    // A stored data path without a trailing separator: file names are appended to it directly.
    const QString stored = h.profile.Root() + u"/elsewhere/Data"_s;
    QDir().mkpath(h.profile.Root() + u"/elsewhere"_s);
    h.settings.Write(AppTavo, u"DEFINITIONS"_s, u"PRGPATH"_s, stored);
    h.settings.Write(AppTavo, u"OPTIONS"_s, u"TMOUT"_s, u"7.5"_s);
    h.prompts.SetNextAnswer(Prompts::Answer::Yes);
    h.AnswerFirstRun(Prompts::Answer::Yes, true);
    QVERIFY(h.window->Load());
    QCOMPARE(h.ctx().state.DataPath, stored);
    QCOMPARE(h.ctx().state.TimeoutMinutes, 8);
    QVERIFY(QFile::exists(stored + OptionsFileName));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
