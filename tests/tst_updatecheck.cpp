// SPDX-License-Identifier: GPL-3.0-or-later
// The new-version check against the local auction site's version page, run by the start-up tick and the
// ticks after it.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "auctionsite.h"
#include "core/monitor/updatecheck.h"
#include "harness.h"
#include "localsite.h"
#include "core/monitor/cycle.h"
#include "core/storage/settings.h"
#include "ui/widgetprompts.h"

using namespace Qt::StringLiterals;
using auctionsite::FaultMode;

namespace {

const QString VersionPath = u"/talvon/update.htm"_s;
const QString Announce175 = u"Update Alert|Version 1.7.5 is now available for download.\nCurrent version is 1.7.4"_s;

// A main window whose hosts all point at a local site announcing the given version. Loading it runs the
// first tick, and with it the first check; Timer1 is stopped so the test drives the later ticks.
struct MakerSite : Harness
{
    auctionsite::AuctionSite site;

    explicit MakerSite(const QString& version, bool checkUpdates = true,
                       std::optional<FaultMode> pageFault = std::nullopt)
    {
        if (!site.listen(0))
            qFatal("the local auction site could not listen");
        site.setLatestVersion(version);
        if (pageFault)
            site.setPathFault(VersionPath, *pageFault);
        PointHostsAt(settings, site);
        SeedSettings();
        ctx().state.Config.CheckUpdates = checkUpdates;
        TestProfile::WriteFile(Data(ConfigFileName), PackConfig(ctx().state.Config));
        if (!window->Load())
            qFatal("the main window did not load");
        window->Timer1()->stop();
    }

    int VersionRequests() const { return site.requestCount(VersionPath); }
    QString DownloadStart()
    {
        return ctx().state.Options.BrowserPath + u' ' + site.baseUrl().toString() + u"/talvon/download.htm"_s;
    }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            Tick(ctx());
    }
};

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void firstAnswerDecides_data();
    void firstAnswerDecides();
    void optionOffAsksNothingUntilTurnedOn();
    void unreachablePageStaysDue_data();
    void unreachablePageStaysDue();
    void busyFetcherLeavesCheckDue();
    void alertShowsTwoLines();
};

void TestUpdateCheck::firstAnswerDecides_data()
{
    QTest::addColumn<QString>("announced");
    QTest::addColumn<QString>("message"); // empty: nothing is shown

    QTest::newRow("newer") << u"1.7.5"_s << Announce175;
    QTest::newRow("newest possible") << u"9.9.9"_s
                                     << u"Update Alert|Version 9.9.9 is now available for download.\n"
                                        "Current version is 1.7.4"_s;
    QTest::newRow("same") << u"1.7.4"_s << QString();
    QTest::newRow("older, leading zero") << u"0.9.9"_s << QString();
    // Three characters that do not begin with a number read as 0.
    QTest::newRow("no number") << u"none"_s << QString();
}

void TestUpdateCheck::firstAnswerDecides()
{
    QFETCH(QString, announced);
    QFETCH(QString, message);
    MakerSite h(announced);

    QCOMPARE(h.VersionRequests(), 1);
    QCOMPARE(h.ctx().state.UpdatePageUrl, h.site.baseUrl().toString() + VersionPath);
    QVERIFY(!h.ctx().state.UpdateCheckDue);
    if (message.isEmpty()) {
        QCOMPARE(h.prompts.Asked(), QStringList());
        QCOMPARE(h.launcher.started, QStringList());
    } else {
        QCOMPARE(h.prompts.Asked(), QStringList{message});
        QCOMPARE(h.prompts.AskedIcons(), QList<Prompts::Icon>{Prompts::Icon::Information});
        QCOMPARE(h.launcher.started, QStringList{h.DownloadStart()});
    }

    // The check is made: later ticks neither ask the site again nor show anything.
    h.site.setLatestVersion(u"2.0.0"_s);
    h.Ticks(3);
    QCOMPARE(h.VersionRequests(), 1);
    QCOMPARE(h.prompts.Asked().size(), message.isEmpty() ? 0 : 1);
    QCOMPARE(h.launcher.started.size(), message.isEmpty() ? 0 : 1);
}

void TestUpdateCheck::optionOffAsksNothingUntilTurnedOn()
{
    MakerSite h(u"1.7.5"_s, false);
    h.Ticks(3);
    QCOMPARE(h.VersionRequests(), 0);
    QVERIFY(h.ctx().state.UpdateCheckDue);
    QCOMPARE(h.prompts.Asked(), QStringList());

    // Ticking the option later in the run: the next tick checks.
    h.ctx().state.Config.CheckUpdates = true;
    h.Ticks(1);
    QCOMPARE(h.VersionRequests(), 1);
    QCOMPARE(h.prompts.Asked(), QStringList{Announce175});
    QCOMPARE(h.launcher.started, QStringList{h.DownloadStart()});
    QVERIFY(!h.ctx().state.UpdateCheckDue);
}

void TestUpdateCheck::unreachablePageStaysDue_data()
{
    QTest::addColumn<FaultMode>("fault");
    QTest::newRow("HTTP 500") << FaultMode::Http500;
    QTest::newRow("connection reset") << FaultMode::Reset;
    QTest::newRow("empty page") << FaultMode::EmptyBody;
}

void TestUpdateCheck::unreachablePageStaysDue()
{
    QFETCH(FaultMode, fault);
    MakerSite h(u"1.7.5"_s, true, fault);
    // The network layer may repeat a request on a reset connection, so only growth is counted.
    const int firstRequests = h.VersionRequests();
    QVERIFY(firstRequests >= 1);
    QVERIFY(h.ctx().state.UpdateCheckDue);
    // Still due, so the next tick tries again.
    h.Ticks(1);
    QVERIFY(h.VersionRequests() > firstRequests);
    QCOMPARE(h.prompts.Asked(), QStringList());

    h.site.clearFaults();
    h.Ticks(1);
    QCOMPARE(h.prompts.Asked(), QStringList{Announce175});
    QCOMPARE(h.launcher.started, QStringList{h.DownloadStart()});
    QVERIFY(!h.ctx().state.UpdateCheckDue);
}

void TestUpdateCheck::busyFetcherLeavesCheckDue()
{
    // The start-up check fails, so the check is still due when the fetcher gets busy.
    MakerSite h(u"1.7.5"_s, true, FaultMode::Http500);
    h.site.clearFaults();
    // A slow page holds the one fetcher; the check runs inside its wait, as a tick would.
    h.site.setDelayMs(300);
    h.site.setPathFault(u"/talvon/download.htm"_s, FaultMode::Slow);
    bool ran = false;
    QTimer::singleShot(0, h.window.get(), [&] {
        QVERIFY(h.fetcher.StillExecuting());
        CheckForUpdate(h.ctx());
        ran = true;
    });
    h.fetcher.FetchPage(h.site.baseUrl().toString() + u"/talvon/download.htm"_s);
    QVERIFY(ran);
    QCOMPARE(h.VersionRequests(), 1);
    QVERIFY(h.ctx().state.UpdateCheckDue);
    QCOMPARE(h.prompts.Asked(), QStringList());

    CheckForUpdate(h.ctx());
    QCOMPARE(h.prompts.Asked(), QStringList{Announce175});
}

void TestUpdateCheck::alertShowsTwoLines()
{
    MakerSite h(u"1.7.5"_s);
    QCOMPARE(h.prompts.Asked().size(), 1);
    const QString text = h.prompts.Asked().first().section(u'|', 1);

    // The program's own message box, as the user sees it: the second line stands below the first.
    int lines = 0;
    QString shown;
    QTimer::singleShot(0, h.window.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
        QVERIFY(label);
        shown = label->text();
        // Drawn as a plain label draws it (desktop styles that do not make message text selectable do), a
        // lone carriage return is a blank and the two lines run into one.
        QLabel plain(shown);
        plain.setFont(label->font());
        const int spacing = QFontMetrics(label->font()).lineSpacing();
        lines = (plain.sizeHint().height() + spacing / 2) / spacing;
        box->accept();
    });
    WidgetPrompts(nullptr).Message(text, u"Update Alert"_s, Prompts::Icon::Information);
    QCOMPARE(shown, text);
    QCOMPARE(lines, 2);
}

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
