// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a real X display: a number copied by another program joins the list and is filled
// from the local auction site at once, and a double-click on its row starts the browser with its page. A copied
// item address of the site is caught as its number.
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

class TestRealClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copiedNumberJoinsTheList();
    void copiedAddressForms();

private:
    std::unique_ptr<XServer> m_x;
};

void TestRealClipboard::initTestCase()
{
    m_x = std::make_unique<XServer>();
    QVERIFY2(m_x->Use(), "Xvfb did not start");
}

void TestRealClipboard::copiedNumberJoinsTheList()
{
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    site.addAuction(RunningAuction(1234567890, u"Silver pocket watch"_s, site.now()));
    site.addAuction(RunningAuction(1234567892, u"Brass lamp"_s, site.now()));
    QTemporaryDir bin;
    const QString browser = WriteStandInBrowser(bin.path());
    QVERIFY(!browser.isEmpty());

    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [&browser](SharedState& st) {
        st.Options.BrowserPath = browser;
        st.Config.CheckUpdates = false;
    });
    const QString data = profile.DataPath();

    QProcess talvon;
    QVERIFY(StartProgramOnDisplay(talvon, profile));
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = FindWindow(u"^Talvon  \\[Default Group\\]  $"_s)).isEmpty(), 20000);

    QProcess xclip;
    QVERIFY(CopyFromAnotherProgram(xclip, "1234567890"));
    const QString page = u"/ws/eBayISAPI.dll?ViewItem&item=1234567890"_s;
    QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(page) >= 1, 20000);

    // The row is the first and only one; a double-click on it starts the browser with the item page.
    QTest::qWait(200);
    QVERIFY(QProcess::execute(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, u"150"_s, u"30"_s}) == 0);
    QVERIFY(QProcess::execute(u"xdotool"_s, {u"click"_s, u"--repeat"_s, u"2"_s, u"--delay"_s, u"80"_s, u"1"_s}) == 0);
    QFile out(browser + u".out"_s);
    QTRY_VERIFY_WITH_TIMEOUT(out.exists() && out.size() > 0, 20000);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()), u"1|"_s + site.baseUrl().toString() + page + u'|');

    // A second copy: its page is asked for only once the first capture has written its row.
    QProcess second;
    QVERIFY(CopyFromAnotherProgram(second, "1234567891"));
    QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(u"/ws/eBayISAPI.dll?ViewItem&item=1234567891"_s) >= 1, 20000);
    // The address bar of a browser on the site's item page: its number is caught too.
    QProcess address;
    QVERIFY(CopyFromAnotherProgram(address, site.baseUrl().toString().toUtf8() + "/itm/Brass-lamp/1234567892"));
    QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(u"/ws/eBayISAPI.dll?ViewItem&item=1234567892"_s) >= 1, 20000);
    for (QProcess* copier : {&xclip, &second, &address}) {
        copier->kill();
        copier->waitForFinished(5000);
    }
    QCOMPARE(::kill(static_cast<pid_t>(talvon.processId()), SIGTERM), 0);
    QVERIFY(talvon.waitForFinished(15000));
    // Saved with what the page said: the row was filled, not left awaiting its update.
    const QByteArray saved = TestProfile::ReadFile(data + u"GrpData0.bin"_s);
    QVERIFY2(saved.contains(" 1234567890 \r\nSilver pocket watch\r\n"), saved.constData());
    QVERIFY2(saved.contains(" 1234567892 \r\nBrass lamp\r\n"), saved.constData());
}

// Addresses as browsers and mail programs copy them, on a site named as a real one is: each caught or ignored.
void TestRealClipboard::copiedAddressForms()
{
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    TestProfile profile;
    SettingsStore settings;
    SeedEarlierRun(profile, settings, site, [](SharedState& st) { st.Config.CheckUpdates = false; });
    const QString base = NameItemHosts(settings, site);
    const QList<CopiedForm> forms = CopiedAddressForms(base);
    for (const CopiedForm& form : forms) {
        if (form.caught)
            site.addAuction(RunningAuction(form.number, u"Brass lamp"_s, site.now()));
    }

    QProcess talvon;
    qputenv("http_proxy", site.baseUrl().toString().toUtf8());
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    const bool started = StartProgramOnDisplay(talvon, profile);
    qunsetenv("http_proxy");
    QVERIFY(started);
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow(u"^Talvon  \\[Default Group\\]  $"_s).isEmpty(), 20000);

    for (const CopiedForm& form : forms) {
        QProcess xclip;
        QVERIFY(CopyFromAnotherProgram(xclip, form.text.toUtf8()));
        const QString page = u"/ws/eBayISAPI.dll?ViewItem&item="_s + QString::number(form.number);
        if (form.caught)
            QTRY_VERIFY2_WITH_TIMEOUT(site.requestCount(page) >= 1, qPrintable(form.text), 20000);
        else
            QTest::qWait(300); // the notice is handled before the next copy replaces the text it reads
        xclip.kill();
        xclip.waitForFinished(5000);
    }
    for (const CopiedForm& form : forms) {
        const QString page = u"/ws/eBayISAPI.dll?ViewItem&item="_s + QString::number(form.number);
        QVERIFY2((site.requestCount(page) > 0) == form.caught, qPrintable(form.text));
    }
    QCOMPARE(::kill(static_cast<pid_t>(talvon.processId()), SIGTERM), 0);
    QVERIFY(talvon.waitForFinished(15000));
}

QTEST_GUILESS_MAIN(TestRealClipboard)
#include "tst_x11_clipboard.moc"
