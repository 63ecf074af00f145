// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the first run, the group load and save, and the shutdown of the main window.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QTest>
#include <QTreeView>

#include "core/state/watchlistmodel.h"
#include "harness.h"
#include "platform/recordfile.h"
#include "core/storage/groupfile.h"
#include "core/storage/groupstore.h"
#include "core/storage/settings.h"

using namespace Qt::StringLiterals;

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void firstRunDialupAndCountry();
    void firstRunAskedAgainWhenConfigMissing();
    void secondInstanceTouchesNothing();
    void closeDuringStartupSavesNothing();
    void negativePlacementIsReplaced();
    void groupName_data();
    void groupName();
    void savedRowsComeBack();
    void emptyListGuard_data();
    void emptyListGuard();
    void failedSaveIsLoggedAndKeepsOldFile();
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
    QCOMPARE(h.window->PanelText(3), u"Total: $0.00"_s);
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

void TestStartup::failedSaveIsLoggedAndKeepsOldFile()
{
    Harness h;
    h.SeedSettings();
    QVERIFY(h.window->Load());
    AppContext& ctx = h.ctx();
    // A row whose end time does not read as a date cannot be written: the save fails as a whole.
    ctx.list->AppendRow({u"110000000009"_s, u"Clock"_s, u"$5.00"_s, u"1"_s, u"soon"_s, u"not a date"_s});
    TestProfile::WriteFile(h.Data(u"GrpData0.bin"_s), "previous content");
    const QByteArray options = TestProfile::ReadFile(h.Data(OptionsFileName));
    ctx.state.Options.AlertMinutes = 99;
    h.clock.SetNow(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)));
    ctx.state.Busy = true;

    QVERIFY(!SaveGroup(ctx));
    QVERIFY(!ctx.state.Busy);
    QCOMPARE(TestProfile::ReadFile(h.Data(u"GrpData0.bin"_s)), QByteArray("previous content"));
    QCOMPARE(TestProfile::ReadFile(h.Data(OptionsFileName)), options);
    QCOMPARE(TestProfile::ReadFile(h.Data(u"ErrorLog.txt"_s)),
             QByteArray("12/13/2026 9:05:07 AM Err No: 13 Desc: Type mismatch in module: Save Data Data: \r\n"));
    // A second failure appends a second line.
    SaveGroup(ctx);
    QCOMPARE(TestProfile::ReadFile(h.Data(u"ErrorLog.txt"_s)).count("\r\n"), 2);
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
