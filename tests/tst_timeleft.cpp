// SPDX-License-Identifier: GPL-3.0-or-later
#include <QRegularExpression>
#include <QTest>

#include "core/state/context.h"
#include "core/state/timeleft.h"
#include "platform/clock.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a wall time on a fixed December 13 base day; dayOffset shifts the date, so offsets 18 and
// 29 give December 31 and January 11 of the next year.
QDateTime At(int h, int m, int s, int dayOffset = 0)
{
    return WallTime(QDate(2026, 12, 13).addDays(dayOffset), QTime(h, m, s));
}

// The time a text shows, in seconds: days, hours and minutes, or minutes and seconds; -1 when it is neither.
qint64 ShownSeconds(const QString& text)
{
    static const QRegularExpression longForm(u"^(\\d+) days?, (\\d\\d) hrs?, (\\d\\d) mins?$"_s);
    static const QRegularExpression shortForm(u"^>>>  (\\d\\d) mins?, (\\d\\d) secs$"_s);
    // The long form counts days, hours and minutes, so "1 day, 01 hr, 01 min" gives ((1 * 24 + 1)
    // * 60 + 1) * 60 = 90060 seconds.
    if (const auto m = longForm.match(text); m.hasMatch())
        return ((m.captured(1).toLongLong() * 24 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 60;
    if (const auto m = shortForm.match(text); m.hasMatch())
        return m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong();
    return -1;
}

} // namespace

// The time-left text and the corrected now it is counted from.
class TestTimeLeft : public QObject
{
    Q_OBJECT

private slots:
    void formatTimeLeft_data();
    void formatTimeLeft();
    void minuteCount_data();
    void minuteCount();
    void zoneAdjustments_data();
    void zoneAdjustments();
    void clockOffsetAndZoneAdd();
};

// Rows fix the text rules: up to a minute count of 59 the short form is used, from 60 the long
// form; a whole-minute gap read from a zero second shows one unit less, as 60 s gives "00 mins, 59
// secs" and 3600 s gives "00 hrs, 59 mins".
void TestTimeLeft::formatTimeLeft_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("expected");

    const QDateTime noon = At(12, 0, 0);
    auto after = [&](qint64 secs) { return noon.addSecs(secs); };
    // Rows are named "minute count, second count".
    QTest::newRow("0, 45") << noon << after(45) << u">>>  00 mins, 45 secs"_s;
    QTest::newRow("1, 60") << noon << after(60) << u">>>  00 mins, 59 secs"_s;
    QTest::newRow("1, 90") << noon << after(90) << u">>>  01 min, 30 secs"_s;
    QTest::newRow("0, 5") << noon << after(5) << u">>>  00 mins, 05 secs"_s;
    QTest::newRow("1, 1") << At(12, 0, 59) << At(12, 1, 0) << u">>>  00 mins, 01 secs"_s;
    QTest::newRow("10, 630") << noon << after(630) << u">>>  10 mins, 30 secs"_s;
    QTest::newRow("59, 3540") << noon << after(3540) << u">>>  58 mins, 59 secs"_s;
    QTest::newRow("60, 3600") << noon << after(3600) << u"0 days, 00 hrs, 59 mins"_s;
    QTest::newRow("60, 3541") << At(12, 0, 59) << At(13, 0, 0) << u"0 days, 00 hrs, 59 mins"_s;
    QTest::newRow("61, 3660") << noon << after(3660) << u"0 days, 01 hr, 01 min"_s;
    QTest::newRow("125, 7500") << noon << after(7500) << u"0 days, 02 hrs, 05 mins"_s;
    // Exactly 1440 minutes reads as 24 hours with no day, while 1501 minutes reads as one day and
    // one hour.
    QTest::newRow("1440, 86400") << noon << after(86400) << u"0 days, 24 hrs, 00 mins"_s;
    QTest::newRow("1501, 90060") << noon << after(90060) << u"1 day, 01 hr, 01 min"_s;
    QTest::newRow("2880, 172800") << noon << after(172800) << u"2 days, 00 hrs, 00 mins"_s;
    // December 31 23:00 to January 11 01:30 is 10 days, 2 h and 30 min, that is 14400 + 150 =
    // 14550 minutes.
    QTest::newRow("14550, across the year end")
        << At(23, 0, 0, 18) << At(1, 30, 0, 29) << u"10 days, 02 hrs, 30 mins"_s;
    // An end at or before now reads ENDED, even one second back inside the same minute.
    QTest::newRow("end equals now") << noon << noon << u"ENDED"_s;
    QTest::newRow("one second ago, same minute") << At(12, 0, 30) << At(12, 0, 29) << u"ENDED"_s;
    QTest::newRow("a day ago") << noon << after(-86400) << u"ENDED"_s;
    QTest::newRow("zero date") << noon << WallTime(QDate(1899, 12, 30), QTime(0, 0)) << u"ENDED"_s;
}

void TestTimeLeft::formatTimeLeft()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, end);
    QFETCH(QString, expected);
    QCOMPARE(FormatTimeLeft(now, end), expected);
}

void TestTimeLeft::minuteCount_data()
{
    QTest::addColumn<QDateTime>("a");
    QTest::addColumn<QDateTime>("b");
    QTest::addColumn<qint64>("expected");

    // MinuteCount counts minute boundaries crossed, not elapsed seconds: one second across a
    // boundary gives 1, and 59 seconds inside one minute give 0.
    QTest::newRow("one second across a boundary") << At(12, 0, 59) << At(12, 1, 0) << qint64(1);
    QTest::newRow("59 seconds inside a minute") << At(12, 1, 0) << At(12, 1, 59) << qint64(0);
    QTest::newRow("backwards across a boundary") << At(12, 1, 0) << At(12, 0, 59) << qint64(-1);
    QTest::newRow("across midnight") << At(23, 59, 30) << At(0, 0, 10, 1) << qint64(1);
    QTest::newRow("from the zero date") << WallTime(QDate(1899, 12, 30), QTime(0, 0, 30))
                                        << WallTime(QDate(1899, 12, 30), QTime(0, 2, 0)) << qint64(2);
}

void TestTimeLeft::minuteCount()
{
    QFETCH(QDateTime, a);
    QFETCH(QDateTime, b);
    QFETCH(qint64, expected);
    QCOMPARE(MinuteCount(a, b), expected);
}

void TestTimeLeft::zoneAdjustments_data()
{
    QTest::addColumn<int>("zone");
    // One row per whole-hour adjustment from -12 to +12, 25 rows in all.
    for (int zone = -12; zone <= 12; ++zone)
        QTest::addRow("%+d hours", zone) << zone;
}

void TestTimeLeft::zoneAdjustments()
{
    // The end lies 12 h 30 min 20 s ahead of the clock: every adjustment leaves some time, and the text
    // must show exactly that time less the adjustment (whole minutes in the long form).
    QFETCH(int, zone);
    ManualClock clock;
    clock.SetNow(At(12, 0, 0));
    AppContext ctx;
    ctx.clock = &clock;
    ctx.state.TimeZoneAdjust = static_cast<qint16>(zone);

    // The adjustment is added to the clock's time as whole hours.
    QCOMPARE(CorrectedNow(ctx), At(12, 0, 0).addSecs(zone * 3600));
    const QDateTime end = At(12, 0, 0).addSecs(12 * 3600 + 30 * 60 + 20);
    const QString text = FormatTimeLeft(ctx, end);
    // At zone +12 this is 30 * 60 + 20 = 1820 s, below an hour, so the short form must show all of
    // it; at zone 0 it is 45020 s, and the long form drops the 20 s.
    const qint64 left = (12 - zone) * 3600 + 30 * 60 + 20;
    const qint64 shown = ShownSeconds(text);
    QVERIFY2(shown >= 0, qPrintable(text));
    if (left >= 3600)
        QCOMPARE(shown, left - 20);
    else
        QCOMPARE(shown, left);
}

void TestTimeLeft::clockOffsetAndZoneAdd()
{
    ManualClock clock;
    clock.SetNow(At(12, 0, 0));
    AppContext ctx;
    ctx.clock = &clock;
    ctx.state.ClockOffset = -37;
    ctx.state.TimeZoneAdjust = -8;
    // 12:00:00 less 8 hours less 37 seconds gives 03:59:23, which leaves 37 s before 04:00.
    QCOMPARE(CorrectedNow(ctx), At(3, 59, 23));
    QCOMPARE(FormatTimeLeft(ctx, At(4, 0, 0)), u">>>  00 mins, 37 secs"_s);
    // With +8 the corrected now becomes 20:00:23, already past the 04:00 end.
    ctx.state.TimeZoneAdjust = 8;
    QCOMPARE(FormatTimeLeft(ctx, At(4, 0, 0)), u"ENDED"_s);
}

// The tests build no widgets, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestTimeLeft)
#include "tst_timeleft.moc"
