// SPDX-License-Identifier: GPL-3.0-or-later
// Crash safety with the real program on a real X display: SIGKILL at random moments of the closing save, of the
// save after an update pass and of the group manager's writes (names and renumbered item files). Afterwards every
// data file reads as a whole old or new version and the program starts with the list intact. The random moments
// come from one seed, printed; set TALVON_KILL_SEED to repeat a run. Also a start on damaged files.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "core/state/context.h"
#include "core/storage/groupfile.h"
#include "core/storage/groupnames.h"
#include "core/storage/renumber.h"
#include "core/storage/settings.h"
#include "localsite.h"
#include "platform/clock.h"
#include "platform/recordfile.h"
#include "platform/settingsstore.h"
#include "testprofile.h"
#include "xserver.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int KillsPerKind = 3;
const QString MainTitle = u"^Talvon  \\[Default Group\\]  $"_s;

const QStringList OldNames = {u"One"_s, u"Two"_s, u"Three"_s, u"Four"_s, u"Five"_s};
const QStringList NewNames = {u"One"_s, u"Three"_s, u"Four"_s, u"Five"_s};

QByteArray GroupContent(int n)
{
    return " 11000000000" + QByteArray::number(n) + " \r\nGroup item " + QByteArray::number(n) +
           "\r\n 1 \r\n 1 \r\n12/20/2030 10:00:00 AM\r\nFalse\r\n\r\n" + ClosingBlock();
}

// The group manager removing group 2 of five (group 3 never saved) and then writing its names on leaving, in a
// process of its own that waits for "go" so the parent can kill it at a chosen moment.
int RemoveGroupChild(const QString& dataPath)
{
    Clock clock;
    AppContext ctx;
    ctx.clock = &clock;
    ctx.state.DataPath = dataPath;
    ctx.state.MaxGroups = 50;
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    RenumberGroupFiles(ctx, 2);
    WriteGroupNames(ctx, NewNames, 10);
    std::cout << "done" << std::endl;
    return 0;
}

void Spin(qint64 micros)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() < micros * 1000) {
    }
}

bool Stop(QProcess& talvon)
{
    ::kill(static_cast<pid_t>(talvon.processId()), SIGTERM);
    return talvon.waitForFinished(15000) && talvon.exitStatus() == QProcess::NormalExit && talvon.exitCode() == 0;
}

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closingSave();
    void saveAfterUpdatePass();
    void groupManagerWrites();
    void startOnDamagedFiles();
    void failedClosingSaveIsShown();

private:
    // A profile of an earlier run with rows of the site's auctions; the item numbers in the list.
    QList<qint64> Prepare(const TestProfile& profile, SettingsStore& settings, int rows, qint16 programSpeed,
                          qint16 updateMinutes);
    // Every data file is a whole version and the list holds exactly these numbers; then the real program starts
    // with that list and saves it again on SIGTERM.
    void CheckIntact(const TestProfile& profile, const QList<qint64>& numbers);
    void StartAndWait(QProcess& talvon, const TestProfile& profile);

    std::unique_ptr<XServer> m_x;
    auctionsite::AuctionSite m_site;
    QRandomGenerator m_random;
};

void TestCrash::initTestCase()
{
    // The program runs in an English locale (see ProgramEnvironment); its dates are read here the same way.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_x = std::make_unique<XServer>();
    QVERIFY2(m_x->Use(), "Xvfb did not start");
    QVERIFY(m_site.listen(0));
    bool given = false;
    quint32 seed = qEnvironmentVariable("TALVON_KILL_SEED").toUInt(&given);
    if (!given)
        seed = QRandomGenerator::global()->generate();
    m_random.seed(seed);
    qInfo("kill moments from seed %u (TALVON_KILL_SEED=%u repeats them)", seed, seed);
}

QList<qint64> TestCrash::Prepare(const TestProfile& profile, SettingsStore& settings, int rows, qint16 programSpeed,
                                 qint16 updateMinutes)
{
    SeedEarlierRun(profile, settings, m_site, [&](SharedState& st) {
        st.Config.SyncTime = false;
        st.Config.CheckUpdates = false;
        st.Config.ProgramSpeed = programSpeed;
        st.Options.UpdateMinutes = updateMinutes;
        st.Options.ClipboardActive = false;
    });
    const QDateTime now = QDateTime::currentDateTime();
    QList<qint64> numbers;
    QByteArray file;
    for (int i = 0; i < rows; ++i) {
        const qint64 number = 120000000000 + i;
        if (!m_site.auction(number))
            m_site.addAuction(RunningAuction(number, u"Crash test item %1"_s.arg(i), now));
        numbers.append(number);
        file += " " + QByteArray::number(number) + " \r\nCrash test item " + QByteArray::number(i) +
                "\r\n 10 \r\n 1 \r\n" + now.addDays(2).toString(u"M/d/yyyy h:mm:ss AP"_s).toLatin1() +
                "\r\nFalse\r\n\r\n";
    }
    TestProfile::WriteFile(profile.DataPath() + GroupFileName(0), file + ClosingBlock());
    return numbers;
}

void TestCrash::StartAndWait(QProcess& talvon, const TestProfile& profile)
{
    QVERIFY(StartProgramOnDisplay(talvon, profile));
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(MainTitle).isEmpty(), 20000);
}

void TestCrash::CheckIntact(const TestProfile& profile, const QList<qint64>& numbers)
{
    const QString data = profile.DataPath();
    const auto listed = [&data] {
        bool damaged = true;
        QList<qint64> found;
        for (const ItemRecord& item : ParseItemFile(TestProfile::ReadFile(data + GroupFileName(0)), &damaged))
            found.append(static_cast<qint64>(item.ItemNumber));
        std::sort(found.begin(), found.end());
        return damaged ? QList<qint64>() : found;
    };
    QCOMPARE(listed(), numbers);
    bool damaged = true;
    CheckOptions(ReadRecordFile(data + OptionsFileName), &damaged);
    QVERIFY(!damaged);
    CheckConfig(ReadRecordFile(data + ConfigFileName), 50, &damaged);
    QVERIFY(!damaged);
    CheckSound(ReadRecordFile(data + SoundFileName), &damaged);
    QVERIFY(!damaged);

    QProcess talvon;
    StartAndWait(talvon, profile);
    QVERIFY(Stop(talvon));
    QCOMPARE(listed(), numbers);
}

void TestCrash::closingSave()
{
    for (int kill = 0; kill < KillsPerKind; ++kill) {
        TestProfile profile;
        SettingsStore settings;
        const QList<qint64> numbers = Prepare(profile, settings, 60, 5000, 240);
        QProcess talvon;
        StartAndWait(talvon, profile);
        const auto delay = static_cast<qint64>(m_random.bounded(15000));
        ::kill(static_cast<pid_t>(talvon.processId()), SIGTERM);
        Spin(delay);
        ::kill(static_cast<pid_t>(talvon.processId()), SIGKILL);
        QVERIFY(talvon.waitForFinished(10000));
        qInfo("closing save: killed %lld us after SIGTERM", delay);
        CheckIntact(profile, numbers);
    }
}

void TestCrash::saveAfterUpdatePass()
{
    for (int kill = 0; kill < KillsPerKind; ++kill) {
        TestProfile profile;
        SettingsStore settings;
        // A tick of 100 ms and a one-minute interval: an update pass and its save every 1.2 seconds.
        const QList<qint64> numbers = Prepare(profile, settings, 30, 100, 1);
        const QString data = profile.DataPath();
        QProcess talvon;
        StartAndWait(talvon, profile);
        // The save writes each file unnamed and links it into the folder when whole: the group file's arrival
        // starts the save's writes of the settings records, where the kill falls.
        QFileSystemWatcher watcher({data});
        bool saving = false;
        connect(&watcher, &QFileSystemWatcher::directoryChanged, this, [&saving] { saving = true; });
        QTRY_VERIFY_WITH_TIMEOUT(saving, 30000);
        const auto delay = static_cast<qint64>(m_random.bounded(3000));
        Spin(delay);
        ::kill(static_cast<pid_t>(talvon.processId()), SIGKILL);
        QVERIFY(talvon.waitForFinished(10000));
        qInfo("save after an update pass: killed %lld us after its group file was linked in", delay);
        CheckIntact(profile, numbers);
    }
}

void TestCrash::groupManagerWrites()
{
    qint64 length = 0;
    // The first run is not killed: it gives the length of the writes, the range of the kill moments.
    for (int kill = 0; kill <= 2 * KillsPerKind; ++kill) {
        TestProfile profile;
        SettingsStore settings;
        Prepare(profile, settings, 3, 5000, 240);
        const QString data = profile.DataPath();
        for (int n : {1, 2, 4, 5})
            TestProfile::WriteFile(data + GroupFileName(n), GroupContent(n));
        TestProfile::WriteFile(data + GroupNamesFileName, PackGroupNames(OldNames));

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--remove-group"_s, data});
        QVERIFY(child.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || (child.waitForReadyRead(100) && child.canReadLine()), 10000);
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        QElapsedTimer timer;
        timer.start();
        child.write("go\n");
        child.waitForBytesWritten(1000);
        if (kill == 0) {
            QVERIFY(child.waitForFinished(10000));
            length = timer.nsecsElapsed() / 1000;
            qInfo("group manager writes take %lld us", length);
        } else {
            // Most of the length is the pauses after deletes; the renames and links come in its first milliseconds.
            const qint64 range = kill % 2 ? qMin<qint64>(length, 4000) : length;
            const auto delay = static_cast<qint64>(m_random.bounded(static_cast<quint32>(qMax<qint64>(range, 1))));
            Spin(delay - timer.nsecsElapsed() / 1000);
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            const QDir folder(data);
            qInfo("group manager writes: killed %lld us after go, leaving %lld prepared files%s", delay,
                  static_cast<long long>(folder.entryList({u"*.next"_s}, QDir::Files).size()),
                  folder.exists(u"Talvon_grp.tvd.renumber"_s) ? " and the journal" : "");
        }

        // The real program finishes or undoes the removal at its start.
        QProcess talvon;
        StartAndWait(talvon, profile);
        QVERIFY(Stop(talvon));
        const QStringList names = ReadGroupNames(data + GroupNamesFileName);
        const auto file = [&data](int n) { return TestProfile::ReadFile(data + GroupFileName(n)); };
        if (names == OldNames) {
            QCOMPARE(file(1), GroupContent(1));
            QCOMPARE(file(2), GroupContent(2));
            QVERIFY(!QFile::exists(data + GroupFileName(3)));
            QCOMPARE(file(4), GroupContent(4));
            QCOMPARE(file(5), GroupContent(5));
            qInfo("  old set");
        } else {
            QCOMPARE(names, NewNames);
            QCOMPARE(file(1), GroupContent(1));
            QVERIFY(!QFile::exists(data + GroupFileName(2)));
            QCOMPARE(file(3), GroupContent(4));
            QCOMPARE(file(4), GroupContent(5));
            QVERIFY(!QFile::exists(data + GroupFileName(5)));
            qInfo("  new set");
        }
        QVERIFY(QDir(data).entryList({u"*.next"_s, u"*.renumber"_s}, QDir::Files).isEmpty());
    }
}

void TestCrash::startOnDamagedFiles()
{
    TestProfile profile;
    SettingsStore settings;
    const QList<qint64> numbers = Prepare(profile, settings, 5, 5000, 240);
    const QString data = profile.DataPath();
    // A placement of millions of pixels and a group file with bytes after its end.
    ConfigRecord config = UnpackConfig(ReadRecordFile(data + ConfigFileName));
    config.WindowWidth = 45000000;
    config.WindowHeight = 30000000;
    const QByteArray cfg = PackConfig(config);
    TestProfile::WriteFile(data + ConfigFileName, cfg);
    const QByteArray group = TestProfile::ReadFile(data + GroupFileName(0)) + "\x01\x02 garbage \xff\r\n";
    TestProfile::WriteFile(data + GroupFileName(0), group);

    QProcess talvon;
    StartAndWait(talvon, profile);
    // The message naming the group file; Return closes it.
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Talvon$"_s).isEmpty(), 20000);
    QVERIFY(PressReturn());
    QTRY_VERIFY_WITH_TIMEOUT(FindWindow(u"^Talvon$"_s).isEmpty(), 10000);
    QVERIFY(Stop(talvon));

    QCOMPARE(TestProfile::ReadFile(data + ConfigFileName + u".damaged"_s), cfg);
    QCOMPARE(TestProfile::ReadFile(data + GroupFileName(0) + u".damaged"_s), group);
    const ConfigRecord saved = UnpackConfig(ReadRecordFile(data + ConfigFileName));
    QVERIFY(saved.WindowWidth <= 1280 * 15 && saved.WindowHeight <= 1024 * 15);
    CheckIntact(profile, numbers);
}

void TestCrash::failedClosingSaveIsShown()
{
    TestProfile profile;
    SettingsStore settings;
    Prepare(profile, settings, 3, 5000, 240);
    const QString data = profile.DataPath();
    QProcess talvon;
    StartAndWait(talvon, profile);
    // The group file's place is taken by a folder: the closing save cannot replace it.
    const QByteArray before = TestProfile::ReadFile(data + GroupFileName(0));
    QVERIFY(QFile::rename(data + GroupFileName(0), data + u"kept.bin"_s));
    QVERIFY(QDir().mkpath(data + GroupFileName(0) + u"/x"_s));
    ::kill(static_cast<pid_t>(talvon.processId()), SIGTERM);
    // The message names the file; the program ends once it is answered.
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Talvon$"_s).isEmpty(), 20000);
    QVERIFY(PressReturn());
    QVERIFY(talvon.waitForFinished(15000));
    QCOMPARE(talvon.exitCode(), 0);
    QVERIFY(TestProfile::ReadFile(data + u"ErrorLog.txt"_s).contains(" in module: Save Data Data: \r\n"));
    QCOMPARE(TestProfile::ReadFile(data + u"kept.bin"_s), before);
}

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--remove-group") == 0) {
        QCoreApplication app(argc, argv);
        return RemoveGroupChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestCrash test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_crash.moc"
