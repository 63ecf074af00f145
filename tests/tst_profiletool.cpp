// SPDX-License-Identifier: GPL-3.0-or-later
// talvon-profile, the demo's profile writer: what it writes is read back by the program's own readers and
// loaded as the program's start loads it, asking nothing; a save of that load writes the same bytes.
#include <QProcess>
#include <QTest>

#include "core/state/services.h"
#include "core/storage/groupfile.h"
#include "core/storage/groupstore.h"
#include "core/storage/settings.h"
#include "coreharness.h"
#include "localsite.h"
#include "platform/paths.h"
#include "platform/recordfile.h"

using namespace Qt::StringLiterals;

namespace {

const QString Site = u"http://127.0.0.1:5555"_s;

// Runs the tool in the profile's environment, as the demo runs it; its exit code, or -1 when it did not end.
int RunTool(const TestProfile& profile, const QStringList& arguments, QByteArray* errors = nullptr)
{
    QProcess tool;
    tool.setProcessEnvironment(ProgramEnvironment(profile));
    tool.start(QStringLiteral(TALVON_PROFILE_BINARY), arguments);
    if (!tool.waitForFinished(30000))
        return -1;
    if (errors)
        *errors = tool.readAllStandardError();
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// One item awaiting its first update, as the group file format has it.
QByteArray AwaitingBlock(qint64 number, bool ticked)
{
    return " " + QByteArray::number(number) + " \r\nNew item awaiting update...\r\n 0 \r\n 0 \r\n12/30/1899\r\n" +
           (ticked ? "True" : "False") + "\r\n\r\n";
}

} // namespace

class TestProfileTool : public QObject
{
    Q_OBJECT

private slots:
    void seedDemoReadsBack();
    void refusesWhatItCannotWrite_data();
    void refusesWhatItCannotWrite();
};

void TestProfileTool::seedDemoReadsBack()
{
    CoreHarness h;
    const QString data = h.profile.DataPath();
    QCOMPARE(RunTool(h.profile, {u"--seed-demo"_s, data, u"--site"_s, Site + u'/', u"--ticked"_s, u"1000000002"_s,
                                 u"1000000001"_s, u"1000000003"_s}),
             0);

    // The settings store, read as the program reads it.
    QCOMPARE(h.settings.Read(AppTavo, SectionDefinitions, u"PRGPATH"_s), data);
    QCOMPARE(HostBase(h.ctx, Host::ItemUs), Site);
    QCOMPARE(HostBase(h.ctx, Host::SearchUs), Site);
    QCOMPARE(HostBase(h.ctx, Host::Time), Site);
    QCOMPARE(HostBase(h.ctx, Host::Maker), Site);
    QCOMPARE(HostBase(h.ctx, Host::ItemUk), Site + u"/uk"_s);
    QCOMPARE(HostBase(h.ctx, Host::SearchUk), Site + u"/uk"_s);
    QCOMPARE(ReadOption(h.ctx, u"COUNTRY"_s), u"US"_s);
    QCOMPARE(ReadTimeoutMinutes(h.ctx), 5);
    QCOMPARE(h.settings.Read(AppKestrin, SectionDefinitions, u"FileVer"_s), u"173"_s);

    // The records, read by the program's readers: a first broadband run's values with the demo's placement.
    ReadOptions(h.ctx);
    ReadConfig(h.ctx);
    ReadSound(h.ctx);
    AppContext defaults;
    defaults.settings = &h.settings;
    ApplyBroadbandDefaults(defaults);
    const OptionsRecord& o = h.ctx.state.Options;
    QCOMPARE(PackOptions(o), PackOptions(defaults.state.Options));
    QCOMPARE(o.UpdateMinutes, qint16(5));
    QCOMPARE(o.BrowserPath, u"xdg-open"_s);
    QVERIFY(o.ClipboardActive);
    ConfigRecord expected = defaults.state.Config;
    expected.WindowLeft = 1500;
    expected.WindowTop = 1500;
    expected.WindowWidth = 12000;
    expected.WindowHeight = 4500;
    QCOMPARE(PackConfig(h.ctx.state.Config), PackConfig(expected));
    QCOMPARE(h.ctx.state.AlertSound.SamplePath, DefaultSoundPath());
    QCOMPARE(TestProfile::ReadFile(h.Data(RunMarkerFileName)), RunMarkerContent());

    // The default group: the numbers in order, the ticked one first, each awaiting its update.
    const QByteArray group = TestProfile::ReadFile(h.Data(GroupFileName(0)));
    QCOMPARE(group, AwaitingBlock(1000000002, true) + AwaitingBlock(1000000001, false) +
                        AwaitingBlock(1000000003, false) + QByteArray("\r\n").repeated(7));
    const QList<ItemRecord> items = ParseItemFile(group);
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0).ItemNumber, 1000000002.0);
    QVERIFY(items.at(0).Ticked);
    QCOMPARE(items.at(2).Title, TextAwaitingTitle);

    // The program's start loads it without a question, and its save writes the same bytes again.
    h.ctx.state = SharedState();
    h.ctx.state.CaptionPrefix = u"Talvon "_s;
    h.ctx.state.DataPath = h.settings.Read(AppTavo, SectionDefinitions, u"PRGPATH"_s);
    LoadGroup(h.ctx);
    QVERIFY(h.prompts.Asked().isEmpty());
    QCOMPARE(h.shell.countryWindows, 0);
    QCOMPARE(h.shell.CaptionText(), u"Talvon  [Default Group]  "_s);
    QCOMPARE(h.shell.WindowPlacementTwips(), QRect(1500, 1500, 12000, 4500));
    QCOMPARE(h.ctx.state.Country, u"US"_s);
    QCOMPARE(h.list.RowCount(), 3);
    QCOMPARE(h.list.Text(1, WatchListModel::Ends), TextAwaitingTime);
    const QByteArray records[] = {TestProfile::ReadFile(h.Data(OptionsFileName)),
                                  TestProfile::ReadFile(h.Data(ConfigFileName)),
                                  TestProfile::ReadFile(h.Data(SoundFileName))};
    QVERIFY(SaveGroup(h.ctx));
    QCOMPARE(TestProfile::ReadFile(h.Data(GroupFileName(0))), group);
    QCOMPARE(TestProfile::ReadFile(h.Data(OptionsFileName)), records[0]);
    QCOMPARE(TestProfile::ReadFile(h.Data(ConfigFileName)), records[1]);
    QCOMPARE(TestProfile::ReadFile(h.Data(SoundFileName)), records[2]);
}

void TestProfileTool::refusesWhatItCannotWrite_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("says");

    QTest::newRow("no site") << QStringList{u"--seed-demo"_s, u"%DATA%"_s} << 2 << QByteArray("--site URL");
    QTest::newRow("not a number") << QStringList{u"--seed-demo"_s, u"%DATA%"_s, u"--site"_s, Site, u"12ab"_s} << 2
                                  << QByteArray("whole numbers");
    QTest::newRow("a data folder that cannot be made")
        << QStringList{u"--seed-demo"_s, u"/proc/talvon/Data"_s, u"--site"_s, Site, u"1000000001"_s} << 1
        << QByteArray("/proc/talvon/Data/");
}

void TestProfileTool::refusesWhatItCannotWrite()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, says);
    CoreHarness h;
    arguments.replaceInStrings(u"%DATA%"_s, h.profile.DataPath());
    QByteArray errors;
    QCOMPARE(RunTool(h.profile, arguments, &errors), exitCode);
    QVERIFY2(errors.contains(says), errors.constData());
}

QTEST_GUILESS_MAIN(TestProfileTool)
#include "tst_profiletool.moc"
