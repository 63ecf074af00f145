// SPDX-License-Identifier: GPL-3.0-or-later
// The pop-up menu and its commands, the double-click, and the seller import against the local auction site.
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "core/state/watchlistmodel.h"
#include "ui/addauctionwindow.h"
#include "core/commands/sellerimport.h"
#include "ui/optionswindow.h"
#include "localsite.h"
#include "platform/launcher.h"
#include "siteharness.h"
#include "ui/groupmanagerwindow.h"
#include "core/storage/settings.h"

using namespace Qt::StringLiterals;
using Col = WatchListModel::Column;

namespace {

// The prompt as the prompts service records it, with title and message joined by '|'.
// Asked().last() is compared against this.
const QString SellerPrompt =
    u"eBay user ID|Enter your eBay user ID here, your items for sale will added to the current group."_s;

// Looks up the menu action by its object name among the popup menu's children. An unknown name
// gives null, so each test depends on names such as mnuAdd staying as they are.
QAction* MenuItem(MainWindow& window, const QString& name)
{
    return window.PopupMenu()->findChild<QAction*>(name);
}

// ClearAndSelect with Rows leaves exactly this one row selected, as a click on it would.
void Select(SiteHarness& h, int row)
{
    QTreeView* view = h.window->ListView();
    view->selectionModel()->select(view->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Counts seller-page requests on both the US and UK paths, so a check holds whichever country is
// set.
int SellerRequests(SiteHarness& h)
{
    return h.site.requestCount(u"/_W0QQsassZseller"_s) + h.site.requestCount(u"/uk/_W0QQsassZseller"_s);
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void menuOpensOnRightButtonOnly();
    void addItemGuards();
    void groupManagerFromMenu();
    void optionsFromMenu();
    void removeItem_data();
    void removeItem();
    void updateAllGuards();
    void doubleClickOpensItemPage_data();
    void doubleClickOpensItemPage();
    void launcherPassesOneArgument();
    void launcherPassesTheStartEnvironment();
    void failingBrowserNamedInStatus_data();
    void failingBrowserNamedInStatus();
    void sellerCancelledChangesNothing();
    void sellerProposesGroupsOwnId();
    void sellerPageRefused_data();
    void sellerPageRefused();
    void sellerQueuesNewNumbersOnce();
    void sellerStopsAt99();
    void sellerIdIsOnePathSegment();
};

// Captions are compared in menu order, with "-" standing for each separator. The double blank in
// "Update All  Items" is part of the caption itself.
void TestCommands::menuOpensOnRightButtonOnly()
{
    SiteHarness h;
    QStringList captions;
    for (QAction* action : h.window->PopupMenu()->actions())
        captions.append(action->isSeparator() ? u"-"_s : action->text());
    QCOMPARE(captions, (QStringList{u"Group Manager"_s, u"Add Item"_s, u"Remove Item"_s, u"-"_s, u"Update All  Items"_s,
                                    u"Options"_s, u"Add Seller Items"_s, u"-"_s, u"Price History"_s, u"Export…"_s,
                                    u"Import…"_s}));

    h.window->show();
    QWidget* viewport = h.window->ListView()->viewport();
    // A left-button release must not open the menu; only a right-button release does. QTRY allows
    // for the menu appearing once events are processed. The menu is hidden at the end so no popup
    // is left open.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!h.window->PopupMenu()->isVisible());
    QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(20, 20));
    QTRY_VERIFY_WITH_TIMEOUT(h.window->PopupMenu()->isVisible(), 2000);
    h.window->PopupMenu()->hide();
}

// Three guards are checked in turn. Busy blocks the window. A full list of 100 rows blocks it with
// a message on panel 1. Removing one row lets it open.
void TestCommands::addItemGuards()
{
    SiteHarness h;
    AppContext& ctx = h.ctx();
    ctx.state.Busy = true;
    MenuItem(*h.window, u"mnuAdd"_s)->trigger();
    QVERIFY(!h.window->AddItemWindow());

    ctx.state.Busy = false;
    // The list is filled straight through AppendRow, with six columns per row, so no page is
    // fetched to reach 100 items.
    for (int i = 0; i < 100; ++i)
        ctx.list->AppendRow({QString::number(110000000000LL + i), u"Lot"_s, u"$1.00"_s, u"1"_s, u"x"_s, u"x"_s});
    MenuItem(*h.window, u"mnuAdd"_s)->trigger();
    QVERIFY(!h.window->AddItemWindow());
    QCOMPARE(h.window->PanelText(1), u"!Maximum of 100 items reached, remove unwanted items"_s);

    ctx.list->RemoveRow(0);
    MenuItem(*h.window, u"mnuAdd"_s)->trigger();
    QVERIFY(h.window->AddItemWindow() && h.window->AddItemWindow()->isVisible());
    h.window->AddItemWindow()->close();
}

void TestCommands::groupManagerFromMenu()
{
    SiteHarness h;
    AppContext& ctx = h.ctx();
    ctx.state.Busy = true;
    MenuItem(*h.window, u"mnuGroups"_s)->trigger();
    QVERIFY(!h.window->GroupManager());

    ctx.state.Busy = false;
    MenuItem(*h.window, u"mnuGroups"_s)->trigger();
    // QPointer turns null if the window is deleted, so the check after closing the main window
    // cannot read a freed object.
    QPointer<GroupManagerWindow> manager = h.window->GroupManager();
    QVERIFY(manager && manager->isVisible());
    QVERIFY(ctx.state.DialogOpen);
    QVERIFY(!ctx.state.Busy);
    MenuItem(*h.window, u"mnuGroups"_s)->trigger();
    // A second trigger brings back the window already open instead of making another.
    QCOMPARE(h.window->GroupManager(), manager.data());

    // The program's end closes it with the rest.
    h.window->close();
    QTRY_VERIFY(manager.isNull() || !manager->isVisible());
    // Closing the main window runs the end-of-program path exactly once, and that also closes the
    // group manager.
    QCOMPARE(h.endProcessCalls, 1);
}

void TestCommands::optionsFromMenu()
{
    SiteHarness h;
    AppContext& ctx = h.ctx();
    ctx.state.Busy = true; // no guard: it opens while the list is busy too
    MenuItem(*h.window, u"mnuOpt"_s)->trigger();
    QPointer<OptionsWindow> options = h.window->Options();
    QVERIFY(options && options->isVisible());
    QVERIFY(!ctx.state.DialogOpen); // the update cycle goes on
    MenuItem(*h.window, u"mnuOpt"_s)->trigger();
    // As with the group manager, the open options window is reused.
    QCOMPARE(h.window->Options(), options.data());

    h.window->close();
    QTRY_VERIFY(options.isNull() || !options->isVisible());
}

// Each fetched row here adds $10.00 to the total. Two rows left give "Total: $20.00", and none
// give "Total: $0.00".
void TestCommands::removeItem_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<bool>("totalShown");

    QTest::newRow("selected row removed") << 3 << 1 << false << 2 << true;
    QTest::newRow("last row removed") << 3 << 2 << false << 2 << true;
    QTest::newRow("nothing selected: total only") << 3 << -1 << false << 3 << true;
    QTest::newRow("busy: nothing") << 3 << 1 << true << 3 << false;
    QTest::newRow("empty list: nothing") << 0 << -1 << false << 0 << false;
}

void TestCommands::removeItem()
{
    QFETCH(int, rows);
    QFETCH(int, selected);
    QFETCH(bool, busy);
    QFETCH(int, rowsAfter);
    QFETCH(bool, totalShown);

    SiteHarness h;
    AppContext& ctx = h.ctx();
    for (int i = 0; i < rows; ++i) {
        h.AddAuction(110000000001 + i, 3600, 1);
        h.AddFetchedRow(110000000001 + i);
    }
    // The number is read before the command runs, because the row it came from is gone afterwards.
    const QString removedNumber = selected >= 0 ? ctx.list->Text(selected, Col::ItemNumber) : QString();
    if (selected >= 0)
        Select(h, selected);
    ctx.state.Busy = busy;
    const qint16 countBefore = ctx.state.ItemCount;
    // Panel 3 is set to "stale" so the check can tell whether the command rewrote the total.
    // Clearing the panel log keeps only what the command writes to panel 1.
    h.window->SetPanelText(3, u"stale"_s);
    h.panels.clear();

    MenuItem(*h.window, u"mnuREMOVE"_s)->trigger();

    QCOMPARE(ctx.list->RowCount(), rowsAfter);
    // ItemCount must drop by exactly the number of rows removed: one, or none when the command was
    // refused.
    QCOMPARE(int(ctx.state.ItemCount), countBefore - (rows - rowsAfter));
    if (rows != rowsAfter) {
        QCOMPARE(h.RowOf(removedNumber.toLongLong()), -1);
        // The status shows "Removing item..." and is then cleared, in that order.
        QCOMPARE(h.PanelTexts(1), (QStringList{u"Removing item..."_s, QString()}));
    }
    QCOMPARE(h.window->PanelText(3) != u"stale"_s, totalShown);
    if (totalShown)
        QCOMPARE(h.window->PanelText(3),
                 u"Total: $"_s + (rowsAfter ? QString::number(rowsAfter * 10) + u".00"_s : u"0.00"_s));
}

void TestCommands::updateAllGuards()
{
    SiteHarness h;
    AppContext& ctx = h.ctx();
    // With an empty list, Update All sends no item request at all.
    MenuItem(*h.window, u"mnuUpdate"_s)->trigger(); // empty list
    QCOMPARE(h.site.requestCount(u"/ws/eBayISAPI.dll"_s), 0);

    h.AddAuction(110000000001, 3600);
    h.AddAuction(110000000002, 3600);
    h.AddFetchedRow(110000000001);
    h.AddFetchedRow(110000000002);
    ctx.state.Busy = true;
    MenuItem(*h.window, u"mnuUpdate"_s)->trigger();
    // Request counts are per item page; the two numbers are checked together while the list is
    // busy.
    QCOMPARE(h.ItemRequests(110000000001) + h.ItemRequests(110000000002), 2);

    ctx.state.Busy = false;
    MenuItem(*h.window, u"mnuUpdate"_s)->trigger();
    QCOMPARE(h.ItemRequests(110000000001), 2);
    QCOMPARE(h.ItemRequests(110000000002), 2);
}

// "started" is the browser path, a space, then the address. The "US/" and "UK/" prefixes are
// placeholders for the local sites' addresses. Any country other than UK uses the US site. With no
// row selected, the address is empty and only the trailing space remains.
void TestCommands::doubleClickOpensItemPage_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("browser");
    QTest::addColumn<bool>("selectRow");
    QTest::addColumn<QString>("started");

    const QString us = u"/ws/eBayISAPI.dll?ViewItem&item=110000000002"_s;
    QTest::newRow("US") << u"US"_s << u"xdg-open"_s << true << u"xdg-open US"_s + us;
    QTest::newRow("UK") << u"UK"_s << u"xdg-open"_s << true << u"xdg-open UK"_s + us;
    QTest::newRow("any other value is the US site") << u"DE"_s << u"xdg-open"_s << true << u"xdg-open US"_s + us;
    QTest::newRow("browser path with blanks, unquoted")
        << u"US"_s << u"/opt/my browser/run"_s << true << u"/opt/my browser/run US"_s + us;
    QTest::newRow("no row selected: no address") << u"US"_s << u"xdg-open"_s << false << u"xdg-open "_s;
}

void TestCommands::doubleClickOpensItemPage()
{
    QFETCH(QString, country);
    QFETCH(QString, browser);
    QFETCH(bool, selectRow);
    QFETCH(QString, started);

    SiteHarness h;
    AppContext& ctx = h.ctx();
    ctx.list->AppendRow({u"110000000001"_s, u"A"_s, u"$1.00"_s, u"1"_s, u"x"_s, u"x"_s});
    ctx.list->AppendRow({u"110000000002"_s, u"B"_s, u"$1.00"_s, u"1"_s, u"x"_s, u"x"_s});
    ctx.state.Country = country;
    ctx.state.Options.BrowserPath = browser;
    if (selectRow)
        Select(h, 1);
    h.window->show();

    QWidget* viewport = h.window->ListView()->viewport();
    // The double-click lands on the centre of row 1, column 1, so the press also selects that row.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, h.window->ListView()->visualRect(ctx.list->index(1, 1)).center());
    if (!selectRow) {
        // The press of the double-click selects the row under the pointer; test the command itself here.
        h.launcher.started.clear();
        h.window->ListView()->selectionModel()->clear();
        h.window->OpenSelectedItem();
    }
    // The local sites' addresses are known only at run time, so the placeholders are replaced
    // here.
    started.replace(u"US/"_s, h.site.baseUrl().toString() + u'/')
        .replace(u"UK/"_s, h.site.ukBaseUrl().toString() + u'/');
    QCOMPARE(h.launcher.started, QStringList{started});

    // An empty list starts nothing.
    h.launcher.started.clear();
    // After Clear there is no row to open, and OpenSelectedItem starts no program.
    ctx.list->Clear();
    h.window->OpenSelectedItem();
    QVERIFY(h.launcher.started.isEmpty());
}

void TestCommands::launcherPassesOneArgument()
{
    QTemporaryDir dir;
    const QString script = WriteStandInBrowser(dir.path());

    Launcher launcher;
    QVERIFY(launcher.Start(script, u"http://127.0.0.1/ws/eBayISAPI.dll?ViewItem&item=1; rm -rf x"_s));
    QFile out(script + u".out"_s);
    QTRY_VERIFY_WITH_TIMEOUT(out.exists() && out.size() > 0, 5000);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("1|http://127.0.0.1/ws/eBayISAPI.dll?ViewItem&item=1; rm -rf x|"));
    out.close();
    out.remove();

    // An empty address is passed as no argument at all, giving "0|".
    QVERIFY(launcher.Start(script, QString()));
    QTRY_VERIFY_WITH_TIMEOUT(out.exists() && out.size() > 0, 5000);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("0|"));
}

// The platform that start-up sets for its own windows (XWayland) does not reach the programs it starts.
void TestCommands::launcherPassesTheStartEnvironment()
{
    QTemporaryDir dir;
    const QString script = dir.path() + u"/browser"_s;
    // The script writes its whole environment to "<script>.env", which the test then searches.
    TestProfile::WriteFile(script, "#!/bin/sh\nenv > \"$0.env\"\n");
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Both the value and whether the variable was set are kept, since unset and set-but-empty
    // differ when restoring.
    const QByteArray before = qgetenv("QT_QPA_PLATFORM");
    const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    // As the desktop started the program: start-up tokens meant for it alone, and no platform chosen.
    qputenv("DESKTOP_STARTUP_ID", "talvon-test-startup_TIME1234");
    qputenv("XDG_ACTIVATION_TOKEN", "talvon-test-token");
    qunsetenv("QT_QPA_PLATFORM");
    // KeepStartEnvironment is called while the tokens are set and no platform is chosen. The
    // changes that follow show what a started program still sees and what it does not.
    Launcher::KeepStartEnvironment();
    // Start-up then chooses XWayland, Qt uses the tokens up, and the program changes nothing else that a child
    // should not see.
    qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    qunsetenv("DESKTOP_STARTUP_ID");
    qputenv("TALVON_TEST_AFTER_START", "current");
    Launcher launcher;
    const bool startedAfterUse = launcher.Start(script, u"http://127.0.0.1/"_s);
    QFile out(script + u".env"_s);
    QTRY_VERIFY_WITH_TIMEOUT(out.exists() && out.size() > 0, 5000);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray env = out.readAll();
    out.close();
    QFile::remove(out.fileName());
    // A token still standing (a platform that did not use it) is not handed on either.
    qputenv("DESKTOP_STARTUP_ID", "talvon-test-startup_TIME1234");
    const bool startedUnused = launcher.Start(script, QString());
    QTRY_VERIFY_WITH_TIMEOUT(out.exists() && out.size() > 0, 5000);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray envUnused = out.readAll();

    // The environment is restored before any QVERIFY, because a failing check returns from the
    // slot and would otherwise leave these variables changed for later tests.
    qunsetenv("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("TALVON_TEST_AFTER_START");
    if (wasSet)
        qputenv("QT_QPA_PLATFORM", before);
    else
        qunsetenv("QT_QPA_PLATFORM");
    QVERIFY(startedAfterUse && startedUnused);
    // Both runs must see the variable added after start-up, but not the platform choice or either
    // start-up token.
    for (const QByteArray& seen : {env, envUnused}) {
        QVERIFY2(seen.contains("TALVON_TEST_AFTER_START=current\n"), seen.constData());
        QVERIFY2(!seen.contains("QT_QPA_PLATFORM="), seen.constData());
        QVERIFY2(!seen.contains("DESKTOP_STARTUP_ID="), seen.constData());
        QVERIFY2(!seen.contains("XDG_ACTIVATION_TOKEN="), seen.constData());
    }
}

void TestCommands::failingBrowserNamedInStatus_data()
{
    // The status is a template, and %1 is filled with the browser's path when compared.
    QTest::addColumn<QByteArray>("script"); // empty: no program at that path
    QTest::addColumn<QString>("status");

    QTest::newRow("cannot be started") << QByteArray() << u"Could not start the browser \"%1\""_s;
    // An opener that finds no browser complains on the terminal and ends with an error.
    QTest::newRow("ends with an error") << QByteArray("#!/bin/sh\necho 'no browser' >&2\nexit 3\n")
                                        << u"The browser \"%1\" failed (exit code 3)"_s;
    QTest::newRow("opens the page") << QByteArray("#!/bin/sh\nexit 0\n") << QString();
}

void TestCommands::failingBrowserNamedInStatus()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, status);

    QTemporaryDir dir;
    // The blank in the file name checks that the path is named in the status exactly as set.
    const QString browser = dir.path() + u"/my browser"_s;
    if (!script.isEmpty()) {
        TestProfile::WriteFile(browser, script);
        QVERIFY(QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    SiteHarness h;
    AppContext& ctx = h.ctx();
    // With startForReal the program is really run, so its failure to start or its exit code can
    // reach panel 1.
    h.launcher.startForReal = true;
    ctx.list->AppendRow({u"110000000001"_s, u"A"_s, u"$1.00"_s, u"1"_s, u"x"_s, u"x"_s});
    ctx.state.Options.BrowserPath = browser;
    Select(h, 0);
    h.window->SetPanelText(1, QString());
    // Return on the list opens the selected item, the same as a double-click.
    QTest::keyClick(h.window->ListView(), Qt::Key_Return);
    QCOMPARE(h.launcher.started.size(), 1);
    if (status.isEmpty()) {
        // Success writes nothing to wait for, so a fixed wait lets the program end before panel 1
        // is checked.
        QTest::qWait(300); // the program has ended
        QCOMPARE(h.window->PanelText(1), QString());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(h.window->PanelText(1), status.arg(browser), 5000);
    }
}

// Both a cancelled prompt (nullopt) and an empty answer end the command with nothing changed. The
// status stays the same, no LSTUSR0 is stored, no seller page is requested and nothing is queued.
void TestCommands::sellerCancelledChangesNothing()
{
    SiteHarness h;
    AppContext& ctx = h.ctx();
    h.AddAuction(110000000001, 3600);
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>(QString())}) {
        h.window->SetPanelText(1, u"before"_s);
        ctx.prompts->SetNextInput(answer);
        MenuItem(*h.window, u"mnuAddSeller"_s)->trigger();
        QCOMPARE(ctx.prompts->Asked().last(), SellerPrompt);
        QCOMPARE(h.window->PanelText(1), u"before"_s);
        QVERIFY(!h.settings.Contains(AppTavo, SectionOptions, u"LSTUSR0"_s));
    }
    QCOMPARE(SellerRequests(h), 0);
    QCOMPARE(ctx.state.PendingCount, qint16(0));
}

// The last seller ID is stored per group under LSTUSR plus the group index. With GroupIndex 2, the
// default offered is the value of LSTUSR2, "another".
void TestCommands::sellerProposesGroupsOwnId()
{
    SiteHarness h;
    AppContext& ctx = h.ctx();
    ctx.prompts->SetNextInput(u"seller"_s);
    AddSellerItems(ctx);
    QCOMPARE(h.settings.Read(AppTavo, SectionOptions, u"LSTUSR0"_s), u"seller"_s);

    ctx.prompts->SetNextInput(std::nullopt);
    AddSellerItems(ctx);
    QCOMPARE(ctx.prompts->LastInputDefault(), u"seller"_s);

    ctx.state.Config.GroupIndex = 2;
    h.settings.Write(AppTavo, SectionOptions, u"LSTUSR2"_s, u"another"_s);
    ctx.prompts->SetNextInput(std::nullopt);
    AddSellerItems(ctx);
    QCOMPARE(ctx.prompts->LastInputDefault(), u"another"_s);
    QVERIFY(h.window->Timer1()->isActive()); // the tick runs again after an import
}

// US and UK each use their own wording for an unknown user but give the same status. An empty page
// body gives the retry message instead.
void TestCommands::sellerPageRefused_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("emptyPage");
    QTest::addColumn<QString>("status");

    QTest::newRow("US: User ID invalid") << u"US"_s << u"nobody"_s << false
                                         << u"Seller update ERROR, invalid user ID!"_s;
    QTest::newRow("UK: Invalid Seller") << u"UK"_s << u"nobody"_s << false
                                        << u"Seller update ERROR, invalid user ID!"_s;
    QTest::newRow("short page") << u"US"_s << u"seller"_s << true << u"Seller update ERROR, please try again"_s;
}

void TestCommands::sellerPageRefused()
{
    QFETCH(QString, country);
    QFETCH(QString, user);
    QFETCH(bool, emptyPage);
    QFETCH(QString, status);

    SiteHarness h;
    AppContext& ctx = h.ctx();
    h.AddAuction(110000000001, 3600);
    ctx.state.Country = country;
    // The empty-body fault is set on the US path only, which matches this row's country.
    if (emptyPage)
        h.site.setPathFault(u"/_W0QQsassZseller"_s, auctionsite::FaultMode::EmptyBody);
    QVERIFY(!FetchSellerItems(ctx, user));
    QCOMPARE(h.window->PanelText(1), status);
    QCOMPARE(ctx.state.PendingCount, qint16(0));
}

// Of the three numbers on the seller's page, 001 is listed and 002 is queued, so only 003 is new.
// It appears on the page twice but is queued once, taking PendingCount from 1 to 2.
void TestCommands::sellerQueuesNewNumbersOnce()
{
    SiteHarness h;
    AppContext& ctx = h.ctx();
    h.AddAuction(110000000001, 3600); // listed already
    h.AddAuction(110000000002, 7200); // queued already
    h.AddAuction(110000000003, 9000); // new: its number is on the page twice
    h.AddFetchedRow(110000000001);
    ctx.state.PendingCount = 1;
    ctx.state.PendingItems[0] = 110000000002.0;
    h.panels.clear();

    ctx.prompts->SetNextInput(u"seller"_s);
    MenuItem(*h.window, u"mnuAddSeller"_s)->trigger();

    // The first status announces the fetch and the last one counts only the new number.
    QCOMPARE(h.PanelTexts(1).first(), u"Updating seller items...please wait..."_s);
    QCOMPARE(h.PanelTexts(1).last(), u"Seller update complete, 1 new items"_s);
    QCOMPARE(ctx.state.PendingCount, qint16(2));
    QCOMPARE(ctx.state.PendingItems[1], 110000000003.0);
    // The last queued number gets its row at once, awaiting its update; it stays queued.
    QCOMPARE(h.Cell(110000000003, Col::Ends), u"> Awaiting update..."_s);
    // One page request is made for the whole import.
    QCOMPARE(SellerRequests(h), 1);
    QVERIFY(h.window->Timer1()->isActive());
}

void TestCommands::sellerStopsAt99()
{
    SiteHarness h;
    AppContext& ctx = h.ctx();
    h.AddAuction(110000000001, 3600);
    h.AddAuction(110000000002, 7200);
    // The 98 queued numbers are not on the seller's page, so none of them counts as a repeat.
    for (int i = 0; i < 98; ++i)
        ctx.state.PendingItems[i] = 120000000000.0 + i;

    ctx.state.PendingCount = 98;
    QVERIFY(FetchSellerItems(ctx, u"seller"_s));
    QCOMPARE(ctx.state.PendingCount, qint16(99));
    QCOMPARE(h.window->PanelText(1), u"Seller update complete, 1 new items"_s);

    // With 99 queued one more is taken, then every further marker is passed over.
    ctx.state.PendingCount = 99;
    ctx.state.PendingItems[98] = 120000000098.0;
    QVERIFY(FetchSellerItems(ctx, u"seller"_s));
    QCOMPARE(ctx.state.PendingCount, qint16(100));
    QCOMPARE(h.window->PanelText(1), u"Seller update complete, 1 new items"_s);
}

// The seller ID is percent-encoded so it stays one path segment: "/" becomes %2F, "?" %3F and "#"
// %23, while "." is kept. The local site knows no such seller, so the fetch returns false.
void TestCommands::sellerIdIsOnePathSegment()
{
    SiteHarness h;
    AppContext& ctx = h.ctx();
    QStringList targets;
    connect(&h.site, &auctionsite::AuctionSite::requestReceived, this,
            [&targets](const QString& target) { targets.append(target); });
    QVERIFY(!FetchSellerItems(ctx, u"a/../b?c#d"_s));
    QCOMPARE(targets, QStringList{u"/_W0QQsassZa%2F..%2Fb%3Fc%23d"_s});
    // SellerPageAddress builds the same encoded address on the site's base URL.
    QCOMPARE(SellerPageAddress(ctx, u"a/../b?c#d"_s), h.site.baseUrl().toString() + u"/_W0QQsassZa%2F..%2Fb%3Fc%23d"_s);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
