// SPDX-License-Identifier: GPL-3.0-or-later
// The wait that lets events run, and the small window services built on it.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "harness.h"
#include "platform/clock.h"
#include "platform/pause.h"

using namespace Qt::StringLiterals;

class TestPause : public QObject
{
    Q_OBJECT

private slots:
    void zeroHandlesNothing();
    void dueTimerRunsInside();
    void nestedPauses();
    void eventsRunBetweenRows();
    void counterWrap();
    void captionAndStatus();
};

void TestPause::zeroHandlesNothing()
{
    Clock clock;
    bool ran = false;
    QTimer::singleShot(0, this, [&ran] { ran = true; });
    Pause(clock, 0);
    QVERIFY(!ran);
    Pause(clock, -5);
    QVERIFY(!ran);
    QTRY_VERIFY_WITH_TIMEOUT(ran, 1000);
}

void TestPause::dueTimerRunsInside()
{
    Clock clock;
    bool ran = false;
    QTimer::singleShot(0, this, [&ran] { ran = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    Pause(clock, 10);
    QVERIFY(ran);
    QVERIFY(elapsed.elapsed() >= 10);
}

void TestPause::nestedPauses()
{
    // A handler that itself pauses runs to its end inside the outer wait.
    Clock clock;
    int inner = 0;
    QTimer::singleShot(1, this, [&] {
        Pause(clock, 10);
        ++inner;
    });
    Pause(clock, 30);
    QCOMPARE(inner, 1);
}

void TestPause::eventsRunBetweenRows()
{
    // The walks over the rows sleep no more, but the window still answers between rows.
    Harness h;
    for (int i = 0; i < 3; ++i)
        h.ctx().list->AppendRow({QString::number(110000000000LL + i), u"Lot"_s, u"$2.00"_s, u"1"_s, u"x"_s, u"x"_s});
    int ran = 0;
    QTimer::singleShot(0, this, [&ran] { ++ran; });
    QCOMPARE(SumHighBids(h.ctx()), Money(60000));
    QCOMPARE(ran, 1);
    QTimer::singleShot(0, this, [&ran] { ++ran; });
    RunPendingEvents();
    QCOMPARE(ran, 2);
}

void TestPause::counterWrap()
{
    ManualClock clock;
    clock.SetTickBase(0xFFFFFFFFu - 3);
    QElapsedTimer elapsed;
    elapsed.start();
    Pause(clock, 20);
    // The turn that spans the wrap counts as no time, so the wait lasts at least the time asked for.
    QVERIFY(elapsed.elapsed() >= 20);
    QVERIFY(elapsed.elapsed() < 2000);
}

void TestPause::captionAndStatus()
{
    Harness h;
    h.ctx().state.CaptionPrefix = u"Talvon "_s;
    SetCaption(h.ctx(), u"Default Group"_s);
    QCOMPARE(h.window->windowTitle(), u"Talvon  [Default Group]  "_s);
    SetStatus(h.ctx(), u"Removing item..."_s);
    QCOMPARE(h.window->PanelText(1), u"Removing item..."_s);
    SetStatus(h.ctx(), QString());
    QCOMPARE(h.window->PanelText(1), QString());
}

QTEST_MAIN(TestPause)
#include "tst_pause.moc"
