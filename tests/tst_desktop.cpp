// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a desktop user meets it: columns wide enough for their texts in this desktop's font,
// the keys, the sort arrow, names for assistive technology, and alerts that reach a user who is away.
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include "core/monitor/alerts.h"
#include "core/state/services.h"
#include "core/state/timeleft.h"
#include "core/state/watchlistmodel.h"
#include "harness.h"
#include "platform/notifier.h"
#include "ui/addauctionwindow.h"

using namespace Qt::StringLiterals;

namespace {

using Col = WatchListModel;

// Stands in for the desktop notifier and records each call instead of showing anything, so
// alertReachesAnAbsentUser can compare what was sent.
class RecordingNotifier : public Notifier
{
public:
    // Each alert adds one entry to alerts holding title, time left and high bid, and its msToEnd
    // at the same index in expiries, so the two lists stay parallel.
    void AuctionAlert(const AlertNotice& notice) override
    {
        alerts.append(QStringList{notice.title, notice.timeLeft, notice.highBid});
        expiries.append(notice.msToEnd);
    }
    // Item numbers are kept in call order, and the test compares that order.
    void Withdraw(const QString& itemNumber) override { withdrawn.append(itemNumber); }
    QList<QStringList> alerts;
    QList<qint64> expiries;
    QStringList withdrawn;
};

// The texts these columns must show whole: the widest of each kind the program writes.
const QList<std::array<QString, Col::ColumnCount>> SampleRows = {
    {u"194917312345"_s, u"Brass ship's clock, working"_s, u"$1,317.00"_s, u"142"_s, u">>>  06 mins, 30 secs"_s,
     u"14-Dec-26 18:30:00"_s},
    {u"999999999999"_s, u"Lot 10 spoons"_s, u"$9,999.99"_s, u"9"_s, u"10 days, 23 hrs, 59 mins"_s,
     u"24-Dec-26 18:30:00"_s},
    {u"1234567890"_s, TextAwaitingTitle, u"0"_s, u"0"_s, TextAwaitingTime, TextAwaitingTime},
};

} // namespace

// Tests of the main window as a desktop user meets it: column widths at two font sizes, keys and
// the menu's shortcuts, the sort arrow, names for assistive technology, and alerts through a
// recording notifier. Open gives most tests the same shown, active window with three sample rows.
class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void columnsFitTheirTexts_data();
    void columnsFitTheirTexts();
    void keys_data();
    void keys();
    void menuShowsTheKeys();
    void sortArrowFollowsTheList();
    void everyControlHasAName();
    void alertReachesAnAbsentUser();

private:
    // A loaded main window with the sample rows, shown and active.
    void Open(Harness& h, RecordingNotifier* notifier = nullptr);
};

// The notifier is handed over before the settings are seeded and the window loads. The rows come
// from SampleRows in their given order, so row 1 is always the 999999999999 row that keys()
// selects.
void TestDesktop::Open(Harness& h, RecordingNotifier* notifier)
{
    if (notifier)
        h.window->SetNotifier(notifier);
    h.SeedSettings();
    QVERIFY(h.window->Load());
    // Stopping the tick after Load means no timed work runs between here and the test's checks;
    // Busy is cleared because a busy window refuses actions such as a sort.
    h.window->Timer1()->stop();
    h.ctx().state.Busy = false;
    h.ctx().list->Clear();
    for (const auto& cells : SampleRows)
        h.ctx().list->AppendRow(cells);
    h.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
}

void TestDesktop::columnsFitTheirTexts_data()
{
    // 0 keeps the desktop's own font; any other value sets that point size for the whole
    // application.
    QTest::addColumn<int>("pointSize");
    QTest::newRow("desktop default") << 0;
    QTest::newRow("large print") << 14;
}

void TestDesktop::columnsFitTheirTexts()
{
    QFETCH(int, pointSize);
    // The application font is put back after the inner block, once the Harness is gone, so later
    // tests see the desktop's font again.
    const QFont before = QApplication::font();
    if (pointSize > 0) {
        QFont font = before;
        font.setPointSize(pointSize);
        QApplication::setFont(font);
    }
    {
        Harness h;
        Open(h);
        QTreeView* view = h.window->ListView();
        // What the list's own delegate needs for the widest cell of each column, check box included.
        for (int column : {Col::ItemNumber, Col::HighBid, Col::Bids, Col::TimeRemaining, Col::Ends})
            QVERIFY2(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column) <= view->columnWidth(column),
                     qPrintable(Col::Header(column)));
        // The description takes what is left of a first run's window, and follows it when it grows. In large
        // print little is left, but the numbers still show whole.
        h.window->resize(h.window->FittingWindowWidthTwips() / 15, h.window->height());
        // The window was first sized from FittingWindowWidthTwips divided by 15, at 15 twips a
        // pixel. The column widths added here must fit the view only at the default font, where
        // the description must also stay wider than 150 pixels.
        int used = 0;
        for (int column = 0; column < Col::ColumnCount; ++column)
            used += view->columnWidth(column);
        if (pointSize == 0) {
            QVERIFY(view->columnWidth(Col::Description) > 150);
            QVERIFY(used <= view->width());
        }
        const int description = view->columnWidth(Col::Description);
        // At the default font the description takes all 150 added pixels, for example 200 becomes
        // 350; in large print it only has to grow.
        h.window->resize(h.window->width() + 150, h.window->height());
        if (pointSize == 0)
            QCOMPARE(view->columnWidth(Col::Description), description + 150);
        else
            QVERIFY(view->columnWidth(Col::Description) > description);
    }
    QApplication::setFont(before);
}

void TestDesktop::keys_data()
{
    // Each row gives a key, its modifiers and a word that picks the branch of checks; keypad Enter
    // carries KeypadModifier, as a real keypad press does.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expect");
    QTest::newRow("Delete removes the selected row") << int(Qt::Key_Delete) << 0 << u"removed"_s;
    QTest::newRow("Insert asks for a number") << int(Qt::Key_Insert) << 0 << u"add window"_s;
    QTest::newRow("F5 updates every row") << int(Qt::Key_F5) << 0 << u"update all"_s;
    QTest::newRow("Return opens the page") << int(Qt::Key_Return) << 0 << u"page"_s;
    QTest::newRow("Enter opens the page") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << u"page"_s;
    QTest::newRow("Space ticks the row") << int(Qt::Key_Space) << 0 << u"ticked"_s;
    QTest::newRow("Menu key shows the menu") << int(Qt::Key_Menu) << 0 << u"menu"_s;
    QTest::newRow("Shift+F10 shows the menu") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << u"menu"_s;
}

void TestDesktop::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expect);
    Harness h;
    Open(h);
    QTreeView* view = h.window->ListView();
    view->setFocus();
    // Row 1 is the 999999999999 sample, so each branch below can name what it expects from that
    // row.
    view->setCurrentIndex(h.ctx().list->index(1, Col::Description));
    // Counts triggers of the update action; only F5 may fire it, as checked after the branches.
    QSignalSpy update(h.window->findChild<QAction*>(u"mnuUpdate"_s), &QAction::triggered);

    QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QMenu* menu = h.window->PopupMenu();
    if (expect == u"removed") {
        // Deleting row 1 leaves two rows, and the 1234567890 row that was row 2 moves up to row 1.
        QCOMPARE(h.ctx().list->RowCount(), 2);
        QCOMPARE(h.ctx().list->Text(1, Col::ItemNumber), SampleRows.at(2).at(0));
    } else if (expect == u"add window") {
        QTRY_VERIFY_WITH_TIMEOUT(h.window->AddItemWindow() && h.window->AddItemWindow()->isVisible(), 5000);
    } else if (expect == u"update all") {
        QCOMPARE(update.size(), 1);
    } else if (expect == u"page") {
        QCOMPARE(h.launcher.started.size(), 1);
        QVERIFY(h.launcher.started.first().endsWith(u"item=999999999999"_s));
    } else if (expect == u"ticked") {
        // Space ticks only the current row, and a second press unticks it.
        QVERIFY(h.ctx().list->Checked(1));
        QVERIFY(!h.ctx().list->Checked(0));
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(!h.ctx().list->Checked(1));
    } else if (expect == u"menu") {
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        // At the selected row, not wherever the mouse pointer happens to be.
        const QRect row = view->visualRect(h.ctx().list->index(1, Col::Description));
        // Shift+F10 and the Menu key place the menu at the selected row's bottom-left corner,
        // mapped from the viewport to the screen.
        QCOMPARE(menu->pos(), view->viewport()->mapToGlobal(row.bottomLeft()));
        menu->hide();
    }
    if (expect != u"update all")
        QCOMPARE(update.size(), 0);
    // Every key but the menu keys must leave the popup hidden, so none of them opens it as a side
    // effect.
    if (expect != u"menu")
        QVERIFY(!menu->isVisible());
}

void TestDesktop::menuShowsTheKeys()
{
    Harness h;
    const QList<std::pair<QString, QKeySequence>> keys = {{u"mnuAdd"_s, QKeySequence(Qt::Key_Insert)},
                                                          {u"mnuREMOVE"_s, QKeySequence(Qt::Key_Delete)},
                                                          {u"mnuUpdate"_s, QKeySequence(Qt::Key_F5)}};
    for (const auto& [name, key] : keys) {
        // Each action must carry its shortcut and show it in the menu. It must also be one of the
        // window's own actions, so the key works while the popup is closed.
        QAction* action = h.window->PopupMenu()->findChild<QAction*>(name);
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->shortcut(), key);
        QVERIFY(action->isShortcutVisibleInContextMenu());
        QVERIFY(h.window->actions().contains(action));
    }
}

void TestDesktop::sortArrowFollowsTheList()
{
    Harness h;
    Open(h);
    QHeaderView* header = h.window->ListView()->header();
    QVERIFY(header->isSortIndicatorShown());
    // The start sorts by time left, ascending.
    QCOMPARE(header->sortIndicatorSection(), int(Col::TimeRemaining));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // The click lands in the middle of the column's header section; processEvents lets the click's
    // handling finish before the indicator is read.
    const auto click = [header](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
        QCoreApplication::processEvents();
    };
    click(Col::HighBid);
    QCOMPARE(header->sortIndicatorSection(), int(Col::HighBid));
    // A first click on High Bid sorts descending, so the $9,999.99 row comes first.
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(h.ctx().list->Text(0, Col::HighBid), u"$9,999.99"_s);

    // A refused sort leaves the arrow where the list is.
    h.ctx().state.Busy = true;
    click(Col::Bids);
    QCOMPARE(header->sortIndicatorSection(), int(Col::HighBid));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

// Panel1 to Panel5 are found by object name, so a missing panel fails QVERIFY(control) before its
// name is asked for; separators in the popup are the only actions allowed to have no text.
void TestDesktop::everyControlHasAName()
{
    Harness h;
    Open(h);
    QList<QWidget*> controls = {h.window->ListView(), h.window->ListView()->header(), h.window->statusBar(),
                                h.window->PopupMenu()};
    for (int panel = 1; panel <= 5; ++panel)
        controls.append(h.window->findChild<QWidget*>(u"Panel%1"_s.arg(panel)));
    for (QWidget* control : std::as_const(controls)) {
        QVERIFY(control);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(accessible && !accessible->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
    }
    for (QAction* action : h.window->PopupMenu()->actions())
        QVERIFY(action->isSeparator() || !action->text().isEmpty());
}

void TestDesktop::alertReachesAnAbsentUser()
{
    RecordingNotifier notifier;
    Harness h;
    Open(h, &notifier);
    int attention = 0;
    h.window->SetAttentionRequest([&attention] { ++attention; });
    WatchListModel& list = *h.ctx().list;
    list.Clear();
    const auto addRow = [&](const QString& number, const QString& title, int minutesLeft, bool ticked) {
        // The end is minutesLeft minutes and 30 seconds away, for 4 that is 270 seconds, which
        // FormatTimeLeft shows as ">>>  04 mins, 30 secs".
        const QDateTime end = h.clock.Now().addSecs(minutesLeft * 60 + 30);
        list.AppendRow({number, title, u"$1,317.00"_s, u"3"_s, FormatTimeLeft(h.ctx(), end), FormatGeneralDate(end)},
                       ticked);
    };
    // With a 5 minute alert time both 4 minute rows fall inside it, yet only the ticked one is
    // alerted.
    h.ctx().state.Options.AlertMinutes = 5;
    h.ctx().state.Config.UpdateActive = false;
    addRow(u"1000000001"_s, u"Brass clock"_s, 4, true);
    addRow(u"1000000002"_s, u"Not ticked"_s, 4, false);

    CheckAlerts(h.ctx());
    QCOMPARE(notifier.alerts.size(), 1);
    QCOMPARE(notifier.alerts.first(), (QStringList{u"Brass clock"_s, u">>>  04 mins, 30 secs"_s, u"$1,317.00"_s}));
    // 270 seconds is 270000 ms, the time until this row's auction ends.
    QCOMPARE(notifier.expiries.first(), (4 * 60 + 30) * 1000); // stale once the auction has ended
    QCOMPARE(attention, 0); // the window is in front: the sound and the notification are enough
    CheckAlerts(h.ctx());
    QCOMPARE(notifier.alerts.size(), 1); // one alert per row

    // Once minimized the window is not in front, so the new 2 minute row raises an attention
    // request; the sound has then played once for each of the two alerts.
    h.window->showMinimized();
    addRow(u"1000000003"_s, u"Tin soldier"_s, 2, true);
    CheckAlerts(h.ctx());
    QCOMPARE(notifier.alerts.size(), 2);
    QCOMPARE(attention, 1);
    QCOMPARE(h.sound.played.size(), 2);

    // A row that goes, and a row whose auction ends, take their notices back.
    const auto rowOf = [&list](const QString& number) {
        // Gives -1 when no row holds the number.
        for (int row = 0; row < list.RowCount(); ++row) {
            if (list.Text(row, Col::ItemNumber) == number)
                return row;
        }
        return -1;
    };
    // Cleared so that only the two withdrawals below are counted, in the order they happen.
    notifier.withdrawn.clear();
    list.RemoveRow(rowOf(u"1000000003"_s));
    QCOMPARE(notifier.withdrawn, QStringList{u"1000000003"_s});
    // Removing a row withdraws its notice at once, while an ended auction is withdrawn at the next
    // CheckAlerts.
    list.SetText(rowOf(u"1000000001"_s), Col::TimeRemaining, TextEnded); // as the countdown marks an end
    CheckAlerts(h.ctx());
    QCOMPARE(notifier.withdrawn, (QStringList{u"1000000003"_s, u"1000000001"_s}));
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
