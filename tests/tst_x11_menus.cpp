// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a real X display, driven as a person would with the mouse and the keyboard: a newer
// version is announced once, a group is added and opened from the pop-up menu, a number typed into the
// add-item window (twelve digits) joins that group, its Price History window opens, and the rows are saved into the
// group's own file.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include "core/state/context.h"
#include "auctionsite.h"
#include "localsite.h"
#include "platform/settingsstore.h"
#include "core/storage/settings.h"
#include "testprofile.h"
#include "xserver.h"

using namespace Qt::StringLiterals;

namespace {

bool Xdotool(const QStringList& arguments)
{
    return QProcess::execute(u"xdotool"_s, arguments) == 0;
}

// Right-clicks the list and picks the menu entry at this position (1 for the first) with the keyboard.
bool PickFromMenu(const QString& mainWindow, int entry)
{
    if (!Xdotool({u"mousemove"_s, u"--window"_s, mainWindow, u"200"_s, u"80"_s}) || !Xdotool({u"click"_s, u"3"_s}))
        return false;
    QTest::qWait(300); // the menu grabs the keyboard once it is mapped
    QStringList keys{u"key"_s, u"--delay"_s, u"50"_s};
    for (int i = 0; i < entry; ++i)
        keys.append(u"Down"_s);
    keys.append(u"Return"_s);
    return Xdotool(keys);
}

} // namespace

class TestMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void groupsAndTypedNumbersFromTheMenu();

private:
    std::unique_ptr<XServer> m_x;
};

void TestMenus::initTestCase()
{
    m_x = std::make_unique<XServer>();
    QVERIFY2(m_x->Use(), "Xvfb did not start");
}

void TestMenus::groupsAndTypedNumbersFromTheMenu()
{
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    site.setLatestVersion(u"1.7.5"_s);
    site.addAuction(RunningAuction(173563997304, u"Tin soldier"_s, site.now()));
    QTemporaryDir bin;
    const QString browser = WriteStandInBrowser(bin.path());
    QVERIFY(!browser.isEmpty());

    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [&browser](SharedState& st) {
        st.Options.BrowserPath = browser;
        st.Config.SyncTime = false;
        st.Config.ProgramSpeed = 1000; // the new row is fetched within a second
    });
    const QString data = profile.DataPath();

    QProcess talvon;
    QVERIFY(StartProgramOnDisplay(talvon, profile));

    // The first tick finds the newer version; OK opens the download page.
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Update Alert$"_s).isEmpty(), 20000);
    QVERIFY(PressReturn());
    QFile out(browser + u".out"_s);
    QTRY_VERIFY_WITH_TIMEOUT(out.exists() && out.size() > 0, 20000);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()), u"1|"_s + site.baseUrl().toString() + u"/talvon/download.htm|"_s);
    out.close();
    QCOMPARE(site.requestCount(u"/talvon/update.htm"_s), 1);

    QString main;
    QTRY_VERIFY_WITH_TIMEOUT(!(main = FindWindow(u"^Talvon  \\[Default Group\\]  $"_s)).isEmpty(), 20000);

    // Group Manager, Add: the suggested name is taken with Return, and OK (the default button) opens it.
    QVERIFY(PickFromMenu(main, 1));
    QString manager;
    QTRY_VERIFY_WITH_TIMEOUT(!(manager = FindWindow(u"^Talvon - Group Manager$"_s)).isEmpty(), 20000);
    QVERIFY(Xdotool({u"mousemove"_s, u"--window"_s, manager, u"72"_s, u"144"_s}));
    QVERIFY(Xdotool({u"click"_s, u"1"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Enter a name for the Group$"_s).isEmpty(), 20000);
    QVERIFY(PressReturn());
    QTRY_VERIFY_WITH_TIMEOUT(FindWindow(u"^Enter a name for the Group$"_s).isEmpty(), 20000);
    // The Add button keeps the focus, and Return would press it again: back one stop to OK.
    QVERIFY(Xdotool({u"key"_s, u"shift+Tab"_s, u"Return"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(!(main = FindWindow(u"^Talvon  \\[Group 1\\]  $"_s)).isEmpty(), 20000);
    QVERIFY(FindWindow(u"^Talvon - Group Manager$"_s).isEmpty());

    // Add Item: a typed number of twelve digits joins the open group and the tick fills it from its page.
    QVERIFY(PickFromMenu(main, 2));
    QString add;
    QTRY_VERIFY_WITH_TIMEOUT(!(add = FindWindow(u"^Enter eBay Auction Number$"_s)).isEmpty(), 20000);
    QVERIFY(Xdotool({u"windowfocus"_s, add}));
    QVERIFY(Xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"173563997304"_s}));
    QVERIFY(PressReturn());
    QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(u"/ws/eBayISAPI.dll?ViewItem&item=173563997304"_s) >= 1, 20000);
    // A copied number's page is asked for only once the typed number's row has been written.
    QProcess xclip;
    QVERIFY(CopyFromAnotherProgram(xclip, "1234567891"));
    QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(u"/ws/eBayISAPI.dll?ViewItem&item=1234567891"_s) >= 1, 20000);
    xclip.kill();
    xclip.waitForFinished(5000);

    // Price History from the keyboard on the first row: the window comes from the program's module, loaded now.
    QVERIFY(Xdotool({u"windowfocus"_s, u"--sync"_s, main}));
    QVERIFY(Xdotool({u"key"_s, u"--delay"_s, u"50"_s, u"Home"_s, u"ctrl+h"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Price History - 173563997304"_s).isEmpty(), 20000);

    QCOMPARE(::kill(static_cast<pid_t>(talvon.processId()), SIGTERM), 0);
    QVERIFY(talvon.waitForFinished(15000));
    QCOMPARE(talvon.exitCode(), 0);
    const QByteArray group = TestProfile::ReadFile(data + u"GrpData1.bin"_s);
    QVERIFY2(group.startsWith(" 173563997304 \r\nTin soldier\r\n"), group.constData());
    QCOMPARE(TestProfile::ReadFile(data + u"GrpData0.bin"_s), QByteArray("\r\n").repeated(7));
    QCOMPARE(TestProfile::ReadFile(data + u"Talvon_grp.tvd"_s).left(9), QByteArray("\x07\x00Group 1", 9));
    QCOMPARE(site.requestCount(u"/talvon/update.htm"_s), 1);
}

QTEST_GUILESS_MAIN(TestMenus)
#include "tst_x11_menus.moc"
