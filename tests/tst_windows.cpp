// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's layout and header clicks, the About and country windows, every small window closed by
// the window manager and at the program's end, and the alert sound's fallback.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QCheckBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QListWidget>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <qpa/qwindowsysteminterface.h>

#include "core/state/watchlistmodel.h"
#include "ui/aboutwindow.h"
#include "ui/addauctionwindow.h"
#include "ui/clipboardwatcher.h"
#include "ui/countrywindow.h"
#include "ui/groupmanagerwindow.h"
#include "ui/optionswindow.h"
#include "ui/widgetprompts.h"
#include "harness.h"
#include "core/monitor/cycle.h"
#include "ui/qtsound.h"
#include "ui/soundmodule.h"
#include "logcapture.h"
#include "core/storage/settings.h"

using namespace Qt::StringLiterals;
using Col = WatchListModel::Column;

class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    void layoutOnResize_data();
    void layoutOnResize();
    void sortArrowLeavesCaptionsWhole();
    void firstRunShowsEveryColumnWhole();
    void headerClickSortsAndRefuses();
    void aboutWindowHoldsBackTheTick();
    void countryWindow_data();
    void countryWindow();
    void windowManagerClose_data();
    void windowManagerClose();
    void programEndClosesEveryWindow();
    void smallWindowsNameEveryControl();
    void soundFallsBackToBeep();
    void soundModuleLoadedAtFirstPlay();
};

namespace {

// A close asked for by the window manager (its close button, Alt+F4, the task bar): the event the platform
// plugin raises for WM_DELETE_WINDOW, delivered at once. False when the window has no native window to close;
// whether the window takes the close at once is the window's affair.
bool CloseFromWindowManager(QWidget* window)
{
    if (!window->windowHandle())
        return false;
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
    return true;
}

template <typename T> T* Shown()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<T*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// A loaded main window with its tick stopped and one row that a tick counts down.
void LoadWithRow(Harness& h)
{
    h.SeedSettings();
    QVERIFY(h.window->Load());
    h.window->Timer1()->stop();
    h.ctx().list->AppendRow(
        {u"110000000401"_s, u"Lot"_s, u"$1.00"_s, u"1"_s, u"old"_s, FormatGeneralDate(h.clock.Now().addSecs(7200))});
}

// Whether the timed work runs: a tick counts the row down.
bool Monitoring(Harness& h)
{
    h.ctx().list->SetText(0, Col::TimeRemaining, u"old"_s);
    Tick(h.ctx());
    return h.ctx().list->Text(0, Col::TimeRemaining) != u"old"_s;
}

} // namespace

void TestWindows::layoutOnResize_data()
{
    QTest::addColumn<QSize>("windowTwips");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("marginPixels"); // left free right of the last column
    QTest::addColumn<bool>("listResized");

    QTest::newRow("wide, no scroll bar") << QSize(12000, 6000) << u"0"_s << 2 << 0 << true;
    QTest::newRow("wide, rows need a scroll bar") << QSize(12000, 3000) << u"0"_s << 20 << 0 << true;
    QTest::newRow("screen adjustment") << QSize(12000, 3000) << u"1"_s << 20 << 100 / 15 << true;
    QTest::newRow("too low: nothing changes") << QSize(9000, 750) << u"0"_s << 2 << 0 << false;
}

void TestWindows::layoutOnResize()
{
    QFETCH(QSize, windowTwips);
    QFETCH(QString, screen);
    QFETCH(int, rows);
    QFETCH(int, marginPixels);
    QFETCH(bool, listResized);

    Harness h;
    h.SeedSettings();
    h.settings.Write(AppTavo, u"OPTIONS"_s, u"SCREEN"_s, screen);
    QVERIFY(h.window->Load());
    h.window->Timer1()->stop();
    for (int i = 0; i < rows; ++i)
        h.ctx().list->AppendRow({QString::number(110000000200LL + i), u"Lot"_s, u"$1.00"_s, u"1"_s, u"x"_s, u"x"_s});
    QTreeView* view = h.window->ListView();
    const QRect listBefore = view->geometry();
    const int descriptionBefore = view->columnWidth(Col::Description);

    h.window->resize(windowTwips / 15);
    QCoreApplication::processEvents();
    if (!listResized) {
        QCOMPARE(view->geometry(), listBefore);
        QCOMPARE(view->columnWidth(Col::Description), descriptionBefore);
        return;
    }
    // The list reaches down to the status bar: no empty band between them.
    QCOMPARE(view->geometry(), QRect(0, 0, (windowTwips.width() - 150) / 15, h.window->centralWidget()->height()));
    QCOMPARE(view->mapTo(h.window.get(), QPoint(0, view->height())).y(), h.window->statusBar()->y());
    // The columns fill the list beside its scroll bar, the last one whole: no column is pushed out of sight.
    QCOMPARE(view->verticalScrollBar()->isVisible(), rows > 10);
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    int columns = 0;
    for (int column = 0; column < Col::ColumnCount; ++column)
        columns += view->columnWidth(column);
    QVERIFY2(qAbs(view->viewport()->width() - marginPixels - columns) <= 1,
             qPrintable(u"columns %1 px in a list of %2 px"_s.arg(columns).arg(view->viewport()->width())));
}

void TestWindows::sortArrowLeavesCaptionsWhole()
{
    Harness h;
    h.SeedSettings();
    QVERIFY(h.window->Load());
    h.window->Timer1()->stop();
    QHeaderView* header = h.window->ListView()->header();
    for (int column = 0; column < Col::ColumnCount; ++column) {
        // The header's section as the style lays it out with the arrow in it: the caption keeps what is left.
        QStyleOptionHeader option;
        option.initFrom(header);
        option.state |= QStyle::State_Horizontal;
        option.rect = QRect(0, 0, header->sectionSize(column), header->height());
        option.orientation = Qt::Horizontal;
        option.section = column;
        option.text = h.ctx().list->headerData(column, Qt::Horizontal).toString();
        option.textAlignment = header->defaultAlignment();
        option.sortIndicator = QStyleOptionHeader::SortUp;
        const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        const int caption = header->fontMetrics().horizontalAdvance(option.text);
        QVERIFY2(caption <= label.width(),
                 qPrintable(u"\"%1\": %2 px for %3 px"_s.arg(option.text).arg(label.width()).arg(caption)));
    }
}

void TestWindows::firstRunShowsEveryColumnWhole()
{
    Harness h;
    h.AnswerFirstRun(Prompts::Answer::Yes, true);
    QVERIFY(h.window->Load());
    h.window->Timer1()->stop();
    QCoreApplication::processEvents();
    QTreeView* view = h.window->ListView();
    // Every column ends inside the list, the description no narrower than drawn, and the last column wide
    // enough for an end time; the width is the one stored for the next start.
    const int right = view->header()->sectionViewportPosition(Col::Ends) + view->columnWidth(Col::Ends);
    QVERIFY2(right <= view->viewport()->width(),
             qPrintable(u"columns end at %1 px, the list at %2 px"_s.arg(right).arg(view->viewport()->width())));
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    QVERIFY(view->columnWidth(Col::Description) >= WatchListModel::WidthTwips(Col::Description) / 15);
    QVERIFY(view->columnWidth(Col::Ends) > view->fontMetrics().horizontalAdvance(u"Dec-30-26 22:59:59 PDT"_s));
    QCOMPARE(UnpackConfig(ReadRecordFile(h.Data(ConfigFileName))).WindowWidth, h.window->width() * 15);

    // A stored size stays as it was, narrower or not.
    h.window->close();
    h.window.reset();
    ConfigRecord config = UnpackConfig(ReadRecordFile(h.Data(ConfigFileName)));
    config.WindowWidth = 8010;
    TestProfile::WriteFile(h.Data(ConfigFileName), PackConfig(config));
    h.MakeWindow();
    QVERIFY(h.window->Load());
    QCOMPARE(h.window->width(), 8010 / 15);
}

void TestWindows::headerClickSortsAndRefuses()
{
    Harness h;
    h.SeedSettings();
    QVERIFY(h.window->Load());
    h.window->Timer1()->stop();
    WatchListModel& list = *h.ctx().list;
    list.AppendRow({u"110000000301"_s, u"B"_s, u"$1,234.50"_s, u"10"_s, u"x"_s, u"x"_s});
    list.AppendRow({u"110000000302"_s, u"A"_s, u"$99.00"_s, u"9"_s, u"y"_s, u"y"_s});

    QHeaderView* header = h.window->ListView()->header();
    const QPoint bids(header->sectionViewportPosition(Col::Bids) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, bids);
    // The order belongs to the list: after the load's ascending sort a click sorts descending.
    QCOMPARE(h.ctx().state.SortColumn, qint16(Col::Bids));
    QCOMPARE(list.Text(0, Col::Bids), u"10"_s);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, bids);
    QCOMPARE(list.Text(0, Col::Bids), u"9"_s);

    h.ctx().state.Busy = true;
    const QPoint title(header->sectionViewportPosition(Col::Description) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(h.ctx().state.SortColumn, qint16(Col::Bids));
    QCOMPARE(list.Text(0, Col::Bids), u"9"_s);
}

void TestWindows::aboutWindowHoldsBackTheTick()
{
    Harness h;
    h.SeedSettings();
    QVERIFY(h.window->Load());
    h.window->Timer1()->stop();
    h.ctx().state.GroupName = u"Cameras"_s;
    h.ctx().list->AppendRow(
        {u"110000000401"_s, u"Lot"_s, u"$1.00"_s, u"1"_s, u"old"_s, FormatGeneralDate(h.clock.Now().addSecs(7200))});
    AboutWindow* about = h.window->ShowAboutWindow();
    QVERIFY(h.ctx().state.DialogOpen);
    QCOMPARE(about->windowTitle(), u"Talvon"_s);
    QCOMPARE(about->VersionLabel()->text(), u"Talvon v1.7.4"_s);
    QVERIFY(about->ReleasedLabel()->text().startsWith(u"Released: "_s));
    QVERIFY(about->OkButton()->isDefault());
    QVERIFY(!(about->windowFlags() & Qt::WindowCloseButtonHint));

    Tick(h.ctx());
    QCOMPARE(h.ctx().list->Text(0, Col::TimeRemaining), u"old"_s);

    about->OkButton()->click();
    QVERIFY(!h.ctx().state.DialogOpen);
    QCOMPARE(h.window->windowTitle(), u"Talvon  [Default Group]  "_s);
    // The next tick's housekeeping names the open group again and the countdown goes on.
    Tick(h.ctx());
    QCOMPARE(h.window->windowTitle(), u"Talvon  [Cameras]  "_s);
    QCOMPARE(h.ctx().list->Text(0, Col::TimeRemaining), u"0 days, 02 hrs, 00 mins"_s);
}

void TestWindows::countryWindow_data()
{
    QTest::addColumn<bool>("chooseUs");
    QTest::addColumn<QString>("stored");
    QTest::newRow("unchanged: UK") << false << u"UK"_s;
    QTest::newRow("US chosen") << true << u"US"_s;
}

void TestWindows::countryWindow()
{
    QFETCH(bool, chooseUs);
    QFETCH(QString, stored);
    Harness h;
    auto* country = new CountryWindow(h.ctx());
    QVERIFY(h.ctx().state.CountryDialogOpen);
    QCOMPARE(country->windowTitle(), u"Select your country"_s);
    QVERIFY(country->Option2()->isChecked());
    QVERIFY(!(country->windowFlags() & Qt::WindowCloseButtonHint));
    country->show();
    // Escape does not dismiss the first-run question.
    QTest::keyClick(country, Qt::Key_Escape);
    QVERIFY(country->isVisible());
    QVERIFY(h.ctx().state.CountryDialogOpen);
    if (chooseUs)
        country->Option1()->setChecked(true);
    QPointer<CountryWindow> guard(country);
    country->OkButton()->click();
    QVERIFY(!h.ctx().state.CountryDialogOpen);
    QCOMPARE(h.settings.Read(AppTavo, u"OPTIONS"_s, u"COUNTRY"_s), stored);
    // The window does not set the program's country itself.
    QVERIFY(h.ctx().state.Country.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 2000);
}

void TestWindows::windowManagerClose_data()
{
    QTest::addColumn<QString>("window");
    for (const char* window :
         {"About", "Country", "Add Item", "Group Manager", "new-group name", "Options", "input box"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

void TestWindows::windowManagerClose()
{
    QFETCH(QString, window);
    Harness h;
    LoadWithRow(h);
    SharedState& st = h.ctx().state;
    QVERIFY(Monitoring(h));
    QVERIFY(h.window->Watcher()->ViewerStarted());

    if (window == u"About"_s) {
        QPointer<AboutWindow> about = h.window->ShowAboutWindow();
        QVERIFY(st.DialogOpen);
        QVERIFY(!Monitoring(h));
        // Escape does nothing: the window and its hold stay.
        QTest::keyClick(about, Qt::Key_Escape);
        QVERIFY(about->isVisible());
        QVERIFY(st.DialogOpen);
        QVERIFY(CloseFromWindowManager(about));
        QTRY_VERIFY_WITH_TIMEOUT(about.isNull(), 2000);
        QVERIFY(!st.DialogOpen);
        QVERIFY(Monitoring(h));
        // It opens again, and holds again.
        about = h.window->ShowAboutWindow();
        QVERIFY(st.DialogOpen);
        about->OkButton()->click();
        QVERIFY(!st.DialogOpen);
    } else if (window == u"Country"_s) {
        h.window->ShowCountryWindow();
        QPointer<CountryWindow> country = Shown<CountryWindow>();
        QVERIFY(country);
        QVERIFY(st.CountryDialogOpen);
        QTest::keyClick(country, Qt::Key_Escape);
        QVERIFY(st.CountryDialogOpen);
        QVERIFY(CloseFromWindowManager(country));
        QTRY_VERIFY_WITH_TIMEOUT(country.isNull(), 2000);
        // The first-run wait ends; no country was chosen, so none is stored and the load takes the US site.
        QVERIFY(!st.CountryDialogOpen);
        QVERIFY(!h.settings.Contains(AppTavo, u"OPTIONS"_s, u"COUNTRY"_s));
    } else if (window == u"Add Item"_s) {
        h.window->AddItemCommand();
        QPointer<AddAuctionWindow> add = h.window->AddItemWindow();
        QVERIFY(add && add->isVisible());
        QVERIFY(!h.window->Watcher()->ViewerStarted());
        add->NumberBox()->setText(u"1100000004"_s);
        QVERIFY(CloseFromWindowManager(add));
        QTRY_VERIFY_WITH_TIMEOUT(add.isNull(), 2000);
        // As Cancel: the watcher watches again and nothing is added.
        QVERIFY(h.window->Watcher()->ViewerStarted());
        QCOMPARE(h.ctx().list->RowCount(), 1);
    } else if (window == u"Group Manager"_s || window == u"new-group name"_s) {
        h.window->GroupManagerCommand();
        QPointer<GroupManagerWindow> manager = h.window->GroupManager();
        QVERIFY(manager && manager->isVisible());
        QVERIFY(st.DialogOpen);
        QVERIFY(!Monitoring(h));
        if (window == u"new-group name"_s) {
            manager->findChild<QPushButton*>(u"cmdAdd"_s)->click();
            QPointer<GroupNameWindow> name = manager->NameWindow();
            QVERIFY(name && name->isVisible());
            QVERIFY(CloseFromWindowManager(name));
            QTRY_VERIFY_WITH_TIMEOUT(name.isNull(), 2000);
            // As Cancel: no group is added, and the manager goes on holding and answering.
            QCOMPARE(manager->findChild<QListWidget*>(u"lstGroups"_s)->count(), 1);
            QVERIFY(manager->isVisible());
            QVERIFY(st.DialogOpen);
            manager->findChild<QPushButton*>(u"cmdAdd"_s)->click();
            QVERIFY(manager->NameWindow() && manager->NameWindow()->isVisible());
        }
        QVERIFY(CloseFromWindowManager(manager));
        // As Close: the names are written, the window goes and the hold ends.
        QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
        QVERIFY(!st.DialogOpen);
        QVERIFY(Monitoring(h));
        QCOMPARE(h.ctx().state.Config.GroupIndex, qint16(0));
        h.window->GroupManagerCommand();
        QVERIFY(h.window->GroupManager() && h.window->GroupManager()->isVisible());
        h.window->GroupManager()->findChild<QPushButton*>(u"cmdClose"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!h.window->GroupManager(), 5000);
    } else if (window == u"Options"_s) {
        const QByteArray optionsFile = TestProfile::ReadFile(h.Data(OptionsFileName));
        h.window->OptionsCommand();
        QPointer<OptionsWindow> options = h.window->Options();
        QVERIFY(options && options->isVisible());
        options->findChild<QCheckBox*>(u"chkRemove"_s)->setChecked(true);
        QVERIFY(CloseFromWindowManager(options));
        QTRY_VERIFY_WITH_TIMEOUT(options.isNull(), 2000);
        // As Cancel: nothing is stored, and the command opens a new window.
        QVERIFY(!st.Options.RemoveEnded);
        QCOMPARE(TestProfile::ReadFile(h.Data(OptionsFileName)), optionsFile);
        QVERIFY(h.window->isEnabled());
        h.window->OptionsCommand();
        QVERIFY(h.window->Options() && h.window->Options()->isVisible());
        h.window->Options()->findChild<QPushButton*>(u"cmdExit"_s)->click();
    } else {
        // The input box of "Add Seller Items", as the desktop shows it.
        WidgetPrompts boxes(h.window.get());
        h.ctx().prompts = &boxes;
        bool closed = false;
        QTimer::singleShot(0, h.window.get(), [&closed] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->setTextValue(u"someseller"_s);
            closed = CloseFromWindowManager(box);
        });
        h.window->AddSellerCommand();
        h.ctx().prompts = &h.prompts;
        QVERIFY(closed);
        // As Cancel: nothing is asked of the site or stored.
        QVERIFY(!h.settings.Contains(AppTavo, u"OPTIONS"_s, u"LSTUSR0"_s));
        QCOMPARE(h.ctx().list->RowCount(), 1);
        QVERIFY(!st.Busy);
    }
    QVERIFY(!st.DialogOpen);
    QVERIFY(!st.CountryDialogOpen);
    QVERIFY(h.window->Watcher()->ViewerStarted());
    QVERIFY(Monitoring(h));
}

void TestWindows::programEndClosesEveryWindow()
{
    Harness h;
    LoadWithRow(h);
    QPointer<AboutWindow> about = h.window->ShowAboutWindow();
    h.window->OptionsCommand();
    QPointer<OptionsWindow> options = h.window->Options();
    h.window->AddItemCommand();
    QPointer<AddAuctionWindow> add = h.window->AddItemWindow();
    h.window->ShowCountryWindow();
    QPointer<CountryWindow> country = Shown<CountryWindow>();
    h.window->GroupManagerCommand();
    QPointer<GroupManagerWindow> manager = h.window->GroupManager();
    manager->findChild<QPushButton*>(u"cmdAdd"_s)->click();
    QPointer<GroupNameWindow> name = manager->NameWindow();
    QVERIFY(about && options && add && country && manager && name);

    h.window->close();
    QCOMPARE(h.endProcessCalls, 1);
    QTRY_VERIFY_WITH_TIMEOUT(about.isNull() && options.isNull() && add.isNull() && country.isNull() &&
                                 manager.isNull() && name.isNull(),
                             2000);
    // The shutdown holds the timed work to the end; no window lets it go. The first-run wait ends.
    QVERIFY(h.ctx().state.Closing);
    QVERIFY(h.ctx().state.DialogOpen);
    QVERIFY(!h.ctx().state.CountryDialogOpen);
    QVERIFY(!h.window->Watcher()->ViewerStarted());
}

namespace {

// The controls a screen reader lands on that carry no name of their own.
QStringList UnnamedControls(QWidget* window)
{
    QStringList unnamed;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const bool interactive = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                                 qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractItemView*>(control) ||
                                 qobject_cast<QAbstractSpinBox*>(control);
        // Parts inside a composite control (a combo box's list or text box) are named by the control.
        if (!interactive || control->parentWidget()->inherits("QComboBoxPrivateContainer") ||
            qobject_cast<QComboBox*>(control->parentWidget()) ||
            qobject_cast<QAbstractSpinBox*>(control->parentWidget()))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(window->metaObject()->className()) + u'/' + control->objectName() +
                           u" ("_s + QString::fromLatin1(control->metaObject()->className()) + u')';
    }
    return unnamed;
}

} // namespace

void TestWindows::smallWindowsNameEveryControl()
{
    Harness h;
    LoadWithRow(h);
    QStringList unnamed;
    QPointer<AboutWindow> about = h.window->ShowAboutWindow();
    unnamed += UnnamedControls(about);
    about->OkButton()->click();
    h.window->ShowCountryWindow();
    QPointer<CountryWindow> country = Shown<CountryWindow>();
    QVERIFY(country);
    unnamed += UnnamedControls(country);
    country->close();
    h.window->AddItemCommand();
    unnamed += UnnamedControls(h.window->AddItemWindow());
    h.window->AddItemWindow()->close();
    h.window->GroupManagerCommand();
    QPointer<GroupManagerWindow> manager = h.window->GroupManager();
    QVERIFY(manager);
    unnamed += UnnamedControls(manager);
    manager->findChild<QPushButton*>(u"cmdAdd"_s)->click();
    QVERIFY(manager->NameWindow());
    unnamed += UnnamedControls(manager->NameWindow());
    manager->NameWindow()->close();
    manager->findChild<QPushButton*>(u"cmdClose"_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!h.window->GroupManager(), 5000);
    h.window->OptionsCommand();
    QVERIFY(h.window->Options());
    unnamed += UnnamedControls(h.window->Options());
    h.window->Options()->findChild<QPushButton*>(u"cmdExit"_s)->click();
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
}

void TestWindows::soundFallsBackToBeep()
{
    QtSoundPlayer player;
    int beeps = 0;
    player.SetBeep([&beeps] { ++beeps; });
    player.Play(u"/nonexistent/alert.wav"_s);
    QCOMPARE(beeps, 1);
    QVERIFY(!player.LastPlayed());
    // A real wave file either starts within the time limit or falls back (no audio device here).
    QSignalSpy finished(&player, &QtSoundPlayer::Finished);
    player.Play(QCoreApplication::applicationDirPath() + u"/alert.wav"_s);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1 || beeps == 2, 5000);
    if (beeps == 2)
        QVERIFY(!player.LastPlayed());
    else
        QVERIFY(player.LastPlayed());
}

void TestWindows::soundModuleLoadedAtFirstPlay()
{
    // Missing: the alert still sounds (the beep), the reason is logged, and the next alert looks again.
    const QString missing = QDir::temp().filePath(u"no-such-folder/"_s + QString::fromLatin1(SoundModuleFile));
    ModuleSoundPlayer absent({missing});
    QStringList told;
    absent.SetFailureHandler([&told](const QString& reason) { told.append(reason); });
    LogCapture log;
    absent.Play(u"/nonexistent/alert.wav"_s);
    absent.Play(u"/nonexistent/alert.wav"_s);
    QVERIFY(!absent.Loaded());
    const QStringList warnings = log.Of("talvon.ui", QtWarningMsg);
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings.at(0).contains(u"talvon_sound.so is not in"_s), qPrintable(warnings.at(0)));
    // The user is told once, not at every alert.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.at(0).contains(u"talvon_sound.so is not in"_s), qPrintable(told.at(0)));

    // The module built beside the program, as the program finds it; nothing is loaded before the first sound.
    ModuleSoundPlayer player;
    QVERIFY(!player.Loaded());
    player.Play(u"/nonexistent/alert.wav"_s);
    QVERIFY(player.Loaded());
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
