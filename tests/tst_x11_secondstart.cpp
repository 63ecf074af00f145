// SPDX-License-Identifier: GPL-3.0-or-later
// The real program started twice on a real X display: the second start says "Talvon is already running!",
// brings the first one's window to the front and ends; the first runs on.
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

#include "auctionsite.h"
#include "core/state/context.h"
#include "localsite.h"
#include "platform/settingsstore.h"
#include "testprofile.h"
#include "xserver.h"

using namespace Qt::StringLiterals;

namespace {

bool Xdotool(const QStringList& arguments)
{
    return QProcess::execute(u"xdotool"_s, arguments) == 0;
}

} // namespace

class TestSecondStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondStartRaisesTheFirstWindow();

private:
    std::unique_ptr<XServer> m_x;
};

void TestSecondStart::initTestCase()
{
    m_x = std::make_unique<XServer>();
    QVERIFY2(m_x->Use(), "Xvfb did not start");
}

void TestSecondStart::secondStartRaisesTheFirstWindow()
{
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) {
        st.Config.SyncTime = false;
        st.Config.CheckUpdates = false;
    });

    QProcess first;
    QVERIFY(StartProgramOnDisplay(first, profile));
    QString main;
    QTRY_VERIFY_WITH_TIMEOUT(!(main = FindWindow(u"^Talvon  \\[Default Group\\]  $"_s)).isEmpty(), 20000);

    // Another window of the program covers the main window: the add-item window that Insert opens.
    QVERIFY(Xdotool({u"windowfocus"_s, u"--sync"_s, main}));
    QVERIFY(Xdotool({u"key"_s, u"Insert"_s}));
    QString add;
    QTRY_VERIFY_WITH_TIMEOUT(!(add = FindWindow(u"^Enter eBay Auction Number$"_s)).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(StackPlace(add) < StackPlace(main), 10000);

    QProcess second;
    QVERIFY(StartProgramOnDisplay(second, profile));
    // The first window comes to the front, and the second start's message stands over it.
    QTRY_VERIFY_WITH_TIMEOUT(StackPlace(main) < StackPlace(add), 20000);
    QString message;
    QTRY_VERIFY_WITH_TIMEOUT(!(message = FindWindow(u"^Talvon$"_s)).isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(StackPlace(message) < StackPlace(main), 10000);
    QVERIFY(Xdotool({u"windowfocus"_s, u"--sync"_s, message}));
    QVERIFY(PressReturn());
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 15000);
    QCOMPARE(second.exitCode(), 0);

    // The first runs on.
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(::kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
    QVERIFY(first.waitForFinished(15000));
    QCOMPARE(first.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestSecondStart)
#include "tst_x11_secondstart.moc"
