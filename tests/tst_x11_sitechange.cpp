// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a real X display against a local site whose item pages no longer carry the title where the
// readers look: one message box says so, and the rows keep what they had.
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

#include "core/state/sharedstate.h"
#include "localsite.h"
#include "platform/settingsstore.h"
#include "testprofile.h"
#include "xserver.h"

using namespace Qt::StringLiterals;

class TestSiteChange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unreadablePagesReportedOnce();

private:
    std::unique_ptr<XServer> m_x;
};

void TestSiteChange::initTestCase()
{
    m_x = std::make_unique<XServer>();
    QVERIFY2(m_x->Use(), "Xvfb did not start");
}

void TestSiteChange::unreadablePagesReportedOnce()
{
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    auctionsite::ItemPageOptions redesigned;
    redesigned.titleWithoutMarker = true;
    QByteArray group;
    for (qint64 n = 110000000301; n <= 110000000305; ++n) {
        site.addAuction(RunningAuction(n, u"Lot "_s + QString::number(n), site.now()));
        site.setItemPageOptions(n, redesigned);
        // Rows awaiting their first update: the first tick fetches each of them.
        group += " " + QByteArray::number(n) +
                 " \r\nNew item awaiting update...\r\n 0 \r\n 0 \r\n12/30/1899\r\nFalse\r\n\r\n";
    }
    group += QByteArray("\r\n").repeated(7);

    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) {
        st.Config.SyncTime = false;
        st.Config.ProgramSpeed = 1000;
    });
    TestProfile::WriteFile(profile.DataPath() + u"GrpData0.bin"_s, group);

    QProcess talvon;
    QVERIFY(StartProgramOnDisplay(talvon, profile));
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Talvon  \\[Default Group\\]  $"_s).isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Talvon$"_s).isEmpty(), 20000);
    for (qint64 n = 110000000301; n <= 110000000305; ++n)
        QVERIFY(site.requestCount(u"/ws/eBayISAPI.dll?ViewItem&item="_s + QString::number(n)) >= 1);
    QVERIFY(PressReturn());
    QTRY_VERIFY_WITH_TIMEOUT(FindWindow(u"^Talvon$"_s).isEmpty(), 20000);

    // The following ticks fetch the rows again, still without a title; no second box comes.
    const int before = site.requestCount(u"/ws/eBayISAPI.dll"_s);
    QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(u"/ws/eBayISAPI.dll"_s) >= before + 5, 20000);
    QVERIFY(FindWindow(u"^Talvon$"_s).isEmpty());

    QCOMPARE(::kill(static_cast<pid_t>(talvon.processId()), SIGTERM), 0);
    QVERIFY(talvon.waitForFinished(15000));
    QCOMPARE(talvon.exitCode(), 0);
    QCOMPARE(TestProfile::ReadFile(profile.DataPath() + u"GrpData0.bin"_s), group);
}

QTEST_GUILESS_MAIN(TestSiteChange)
#include "tst_x11_sitechange.moc"
