// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's layout and header clicks, the About and country windows, and the alert sound's fallback.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "core/state/watchlistmodel.h"
#include "ui/aboutwindow.h"
#include "ui/countrywindow.h"
#include "harness.h"
#include "core/monitor/cycle.h"
#include "ui/qtsound.h"
#include "core/storage/settings.h"

using namespace Qt::StringLiterals;
using Col = WatchListModel::Column;

class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    void layoutOnResize_data();
    void layoutOnResize();
    void headerClickSortsAndRefuses();
    void aboutWindowHoldsBackTheTick();
    void countryWindow_data();
    void countryWindow();
    void soundFallsBackToBeep();
};

void TestWindows::layoutOnResize_data()
{
    QTest::addColumn<QSize>("windowTwips");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("descriptionTwips");
    QTest::addColumn<bool>("listResized");

    QTest::newRow("wide, no scroll bar") << QSize(12000, 6000) << u"0"_s << 2 << 12000 - 4950 << true;
    QTest::newRow("wide, rows need a scroll bar") << QSize(12000, 3000) << u"0"_s << 20 << 12000 - 5200 << true;
    QTest::newRow("screen adjustment") << QSize(12000, 3000) << u"1"_s << 20 << 12000 - 5050 << true;
    QTest::newRow("too low: nothing changes") << QSize(9000, 750) << u"0"_s << 2 << -1 << false;
}

void TestWindows::layoutOnResize()
{
    QFETCH(QSize, windowTwips);
    QFETCH(QString, screen);
    QFETCH(int, rows);
    QFETCH(int, descriptionTwips);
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
    QCOMPARE(view->geometry(), QRect(0, 0, (windowTwips.width() - 150) / 15, (windowTwips.height() - 700) / 15));
    // The rule's widths are for the design columns; columns widened for this desktop's font take their
    // extra from the description, so together they fill what the design columns would.
    int others = 0;
    int designOthers = 0;
    for (int column = 0; column < Col::ColumnCount; ++column) {
        if (column != Col::Description) {
            others += view->columnWidth(column);
            designOthers += WatchListModel::WidthTwips(column) / 15;
        }
    }
    QCOMPARE(view->columnWidth(Col::Description) + others, descriptionTwips / 15 + designOthers);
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

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
