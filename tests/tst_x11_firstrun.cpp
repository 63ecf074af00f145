// SPDX-License-Identifier: GPL-3.0-or-later
// The first run of the real program on a real X display, answered as a person would with the keyboard:
// the connection question, the country window, then the main window; a SIGTERM saves, and the next start
// asks nothing.
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

#include "localsite.h"
#include "platform/recordfile.h"
#include "platform/settingsstore.h"
#include "core/storage/settings.h"
#include "testprofile.h"
#include "xserver.h"

using namespace Qt::StringLiterals;

class TestFirstRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstRunThenRestart();

private:
    std::unique_ptr<XServer> m_x;
};

void TestFirstRun::initTestCase()
{
    m_x = std::make_unique<XServer>();
    QVERIFY2(m_x->Use(), "Xvfb did not start");
}

void TestFirstRun::firstRunThenRestart()
{
    TestProfile profile;
    // No site answers: every address goes to a closed port on this machine.
    SettingsStore settings;
    for (const QString& key : {u"ITEM_US"_s, u"ITEM_UK"_s, u"SEARCH_US"_s, u"SEARCH_UK"_s, u"TIME"_s, u"MAKER"_s})
        settings.Write(AppTavo, SectionHosts, key, u"http://127.0.0.1:9"_s);

    QProcess talvon;
    QVERIFY(StartProgramOnDisplay(talvon, profile));

    // The connection question; Return answers with its default button, Yes.
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Talvon$"_s).isEmpty(), 20000);
    QVERIFY(PressReturn());
    // The country window; Return confirms the proposed UK.
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Select your country$"_s).isEmpty(), 20000);
    QVERIFY(PressReturn());
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Talvon  \\[Default Group\\]  $"_s).isEmpty(), 20000);

    const QString data = profile.DataPath();
    QCOMPARE(settings.Read(AppTavo, SectionOptions, u"COUNTRY"_s), u"UK"_s);
    QCOMPARE(UnpackOptions(ReadRecordFile(data + OptionsFileName)).UpdateMinutes, qint16(5));
    QCOMPARE(UnpackConfig(ReadRecordFile(data + ConfigFileName)).MaxSnipeItems, qint16(8));

    QCOMPARE(::kill(static_cast<pid_t>(talvon.processId()), SIGTERM), 0);
    QVERIFY(talvon.waitForFinished(15000));
    QCOMPARE(talvon.exitCode(), 0);
    QCOMPARE(TestProfile::ReadFile(data + u"GrpData0.bin"_s), QByteArray("\r\n").repeated(7));
    for (const QString& name : {OptionsFileName, ConfigFileName, SoundFileName})
        QVERIFY2(QFile::exists(data + name), qPrintable(name));

    // The next start asks nothing and shows the same (empty) group.
    TestProfile::WriteFile(data + u"GrpData0.bin"_s,
                           " 110000000001 \r\nWalnut box\r\n 12.5 \r\n 2 \r\n12/20/2030 10:00:00 AM\r\nTrue\r\n\r\n"
                           "\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    talvon.start(QStringLiteral(TALVON_BINARY), {});
    QVERIFY(talvon.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Talvon  \\[Default Group\\]  $"_s).isEmpty(), 20000);
    QVERIFY(FindWindow(u"^Talvon$"_s).isEmpty());
    QVERIFY(FindWindow(u"^Select your country$"_s).isEmpty());
    QCOMPARE(::kill(static_cast<pid_t>(talvon.processId()), SIGTERM), 0);
    QVERIFY(talvon.waitForFinished(15000));
    QVERIFY(TestProfile::ReadFile(data + u"GrpData0.bin"_s).startsWith(" 110000000001 \r\nWalnut box\r\n 12.5 \r\n"));
}

QTEST_GUILESS_MAIN(TestFirstRun)
#include "tst_x11_firstrun.moc"
