// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, started as a user would, against the local auction site: it fetches, and a signal
// from the desktop session closes it in order with its save, also in the middle of an update pass.
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

#include "core/state/context.h"
#include "auctionsite.h"
#include "localsite.h"
#include "platform/recordfile.h"
#include "platform/settingsstore.h"
#include "core/storage/groupfile.h"
#include "core/storage/settings.h"
#include "testprofile.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray Block(const QByteArray& number, const QByteArray& title, const QByteArray& end)
{
    const bool awaiting = title == "New item awaiting update...";
    return " " + number + " \r\n" + title + "\r\n " + (awaiting ? "0" : "12.5") + " \r\n " + (awaiting ? "0" : "1") +
           " \r\n" + end + "\r\nFalse\r\n\r\n";
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void signalClosesWithSave_data();
    void signalClosesWithSave();
    void closeDuringPass();
    void startLoadsNoHeavyLibrary();
};

void TestProgram::signalClosesWithSave_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestProgram::signalClosesWithSave()
{
    QFETCH(int, signal);
    TestProfile profile;
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    site.addAuction(RunningAuction(110000000080, u"Barometer"_s, now));

    SettingsStore settings;
    PointHostsAt(settings, site);
    settings.Write(AppTavo, SectionOptions, u"COUNTRY"_s, u"US"_s);
    // One page at a time: with read-ahead the second page may be asked for while the first is still on its way.
    settings.Write(AppTavo, SectionOptions, u"READAHEAD"_s, u"1"_s);
    settings.Write(AppKestrin, SectionDefinitions, u"FileVer"_s, u"173"_s);
    const QString data = profile.DataPath();
    // The settings records a broadband first run leaves, with a faster tick and a colour to find again.
    AppContext ctx;
    ctx.settings = &settings;
    ApplyBroadbandDefaults(ctx);
    ConfigRecord& config = ctx.state.Config;
    config.SyncTime = false;
    config.ProgramSpeed = 1000; // the second awaiting row may wait for the next tick
    config.ColourScheme = 2;
    TestProfile::WriteFile(data + OptionsFileName, PackOptions(ctx.state.Options));
    TestProfile::WriteFile(data + ConfigFileName, PackConfig(config));
    TestProfile::WriteFile(data + RunMarkerFileName, RunMarkerContent());
    TestProfile::WriteFile(data + u"GrpData0.bin"_s,
                           Block("110000000081", "Ended vase", "12/30/1899").replace("\r\n\r\n", "\r\nENDED\r\n") +
                               Block("110000000080", "New item awaiting update...", "12/30/1899") +
                               Block("110000000082", "New item awaiting update...", "12/30/1899") +
                               QByteArray("\r\n").repeated(7));

    QProcess talvon;
    QProcessEnvironment env = ProgramEnvironment(profile);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    talvon.setProcessEnvironment(env);
    talvon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    talvon.start(QStringLiteral(TALVON_BINARY), {});
    QVERIFY(talvon.waitForStarted(10000));

    // The first tick runs at start and fetches the rows awaiting their update, one after the other: once the
    // second is asked for, the first has been written from its page.
    QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(u"/ws/eBayISAPI.dll?ViewItem&item=110000000082"_s) >= 1, 15000);
    QCOMPARE(::kill(static_cast<pid_t>(talvon.processId()), signal), 0);
    QVERIFY(talvon.waitForFinished(15000));
    QCOMPARE(talvon.exitStatus(), QProcess::NormalExit);
    QCOMPARE(talvon.exitCode(), 0);

    const QByteArray saved = TestProfile::ReadFile(data + u"GrpData0.bin"_s);
    QVERIFY2(saved.contains(" 110000000081 \r\nEnded vase\r\n"), saved.constData());
    QVERIFY2(saved.contains(" 110000000080 \r\nBarometer\r\n 10 \r\n 1 \r\n"), saved.constData());
    QVERIFY(saved.endsWith(QByteArray("\r\n").repeated(8)));
    QCOMPARE(UnpackConfig(ReadRecordFile(data + ConfigFileName)).ColourScheme, qint16(2));
    QVERIFY(QFile::exists(data + SoundFileName));
    QVERIFY(!QFile::exists(profile.RuntimeDir() + u"/talvon.lock"_s));
}

void TestProgram::closeDuringPass()
{
    TestProfile profile;
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    // A slow site, so that the pass has several pages on their way when the close comes.
    site.setFault(auctionsite::FaultMode::Slow);
    site.setDelayMs(300);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray group;
    QList<qint64> numbers;
    for (int i = 0; i < 20; ++i) {
        const qint64 number = 110000000300 + i;
        numbers.append(number);
        site.addAuction(RunningAuction(number, u"Lot %1"_s.arg(i), now));
        ItemRecord item;
        item.ItemNumber = static_cast<double>(number);
        item.Title = u"Old %1"_s.arg(i);
        item.Price = 500 * 100LL;
        item.Bids = 0;
        item.EndTime = now.addDays(2).toLocalTime();
        group += FormatItemBlock(item);
    }
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) {
        st.Config.UpdateActive = true;
        st.Config.SyncTime = false;
        st.Config.CheckUpdates = false;
        st.Config.ProgramSpeed = 100; // the first pass a minute's worth of ticks after start
        st.Options.UpdateMinutes = 1;
    });
    const QString data = profile.DataPath();
    TestProfile::WriteFile(data + u"GrpData0.bin"_s, group + ClosingBlock());

    QProcess talvon;
    QProcessEnvironment env = ProgramEnvironment(profile);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    talvon.setProcessEnvironment(env);
    talvon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    talvon.start(QStringLiteral(TALVON_BINARY), {});
    QVERIFY(talvon.waitForStarted(10000));

    QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(u"/ws/eBayISAPI.dll"_s) >= 6, 30000);
    QVERIFY(site.connectionsNow() > 0);
    QCOMPARE(::kill(static_cast<pid_t>(talvon.processId()), SIGTERM), 0);
    QVERIFY(talvon.waitForFinished(10000));
    QCOMPARE(talvon.exitStatus(), QProcess::NormalExit);
    QCOMPARE(talvon.exitCode(), 0);

    // Every row is saved, those the pass reached with their new values, the others as they were.
    const QByteArray saved = TestProfile::ReadFile(data + u"GrpData0.bin"_s);
    int updated = 0;
    for (int i = 0; i < numbers.size(); ++i) {
        const QByteArray head = " " + QByteArray::number(numbers.at(i)) + " \r\n";
        const bool fresh = saved.contains(head + "Lot " + QByteArray::number(i) + "\r\n");
        QVERIFY2(fresh || saved.contains(head + "Old " + QByteArray::number(i) + "\r\n"), saved.constData());
        updated += fresh ? 1 : 0;
    }
    QVERIFY(updated > 0);
    QVERIFY(updated < numbers.size());
    QVERIFY(!QFile::exists(profile.RuntimeDir() + u"/talvon.lock"_s));
}

void TestProgram::startLoadsNoHeavyLibrary()
{
    // What only some work needs is loaded when that work comes: the TLS library at the first secure page, the
    // charts with the Price History window, the sound stack with the first alert; whether there is a network is
    // read from the kernel, without GLib's networking.
    TestProfile profile;
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) {
        st.Config.UpdateActive = false;
        st.Config.SyncTime = false;
        st.Config.CheckUpdates = false;
    });
    QProcess talvon;
    QProcessEnvironment env = ProgramEnvironment(profile);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"TALVON_BENCH_EVENTS"_s, u"1"_s);
    talvon.setProcessEnvironment(env);
    talvon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    talvon.start(QStringLiteral(TALVON_BINARY), {});
    QVERIFY(talvon.waitForStarted(10000));
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += talvon.readAllStandardOutput()).contains("visible "), 15000);

    QFile maps(u"/proc/%1/maps"_s.arg(talvon.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QStringList loaded;
    for (const char* library : {"/libcrypto.so", "/libssl.so", "/libQt6Charts.so", "/libQt6Multimedia.so",
                                "/libpulse.so", "/libgio-2.0.so", "/networkinformation/"}) {
        if (mapped.contains(library))
            loaded.append(QString::fromLatin1(library));
    }
    QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(u", "_s)));
    QCOMPARE(::kill(static_cast<pid_t>(talvon.processId()), SIGTERM), 0);
    QVERIFY(talvon.waitForFinished(10000));
    QCOMPARE(talvon.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
