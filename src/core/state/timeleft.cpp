// SPDX-License-Identifier: GPL-3.0-or-later
#include "timeleft.h"

#include "core/state/context.h"
#include "platform/clock.h"
#include "platform/regional.h"

namespace {

qint64 FloorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    // Rounds toward minus infinity: -61 by 60 gives -2, where plain division gives -1.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// x - 0.5 to the nearest whole number, ties to even: the whole part of a fraction.
qint64 R(double x)
{
    // 2.7 gives 2; 3.0 gives 2, since 2.5 ties to even; 3.5 gives 3.
    return static_cast<qint64>(RoundHalfEven(x - 0.5));
}

QString TwoDigits(qint64 value)
{
    // Only 0 to 9 get a leading zero; negative values are not padded.
    return value < 10 && value >= 0 ? u'0' + QString::number(value) : QString::number(value);
}

} // namespace

QDateTime CorrectedNow(const AppContext& ctx)
{
    // ClockOffset is in seconds and TimeZoneAdjust in hours.
    const qint64 shift =
        static_cast<qint64>(ctx.state.ClockOffset) + static_cast<qint64>(ctx.state.TimeZoneAdjust) * 3600;
    return ctx.clock->Now().addSecs(shift);
}

qint64 MinuteCount(const QDateTime& a, const QDateTime& b)
{
    // Counts minute boundaries passed, not whole minutes: 10:00:59 to 10:01:00 gives 1.
    return FloorDiv(b.toSecsSinceEpoch(), 60) - FloorDiv(a.toSecsSinceEpoch(), 60);
}

QString FormatTimeLeft(const QDateTime& now, const QDateTime& end)
{
    const qint64 mins = MinuteCount(now, end);
    if (mins >= 60) {
        // For 1530 minutes: 1 day, 90 left, 1 hour, 30 minutes, "1 day, 01 hr, 30 mins".
        const qint64 days = R(mins / 60.0 / 24.0);
        QString text = days == 1 ? QStringLiteral("1 day, ") : QString::number(days) + QStringLiteral(" days, ");
        const qint64 rest = mins - days * 1440;
        const qint64 hours = R(rest / 60.0);
        text += hours == 1 ? QStringLiteral("01 hr, ") : TwoDigits(hours) + QStringLiteral(" hrs, ");
        const qint64 m = rest - hours * 60;
        // A rounded-down hour can leave 60 or more minutes; these are shown as 59.
        if (m >= 60)
            text += QStringLiteral("59 mins");
        else if (m >= 2)
            text += TwoDigits(m) + QStringLiteral(" mins");
        else if (m == 1)
            text += QStringLiteral("01 min");
        else
            text += QStringLiteral("00 mins");
        return text;
    }
    const qint64 secs = now.secsTo(end);
    // Under an hour by minute count, the seconds decide; none left is "ENDED".
    if (secs <= 0)
        return QStringLiteral("ENDED");
    // 125 seconds gives 2 minutes and 5 seconds, ">>>  02 mins, 05 secs".
    const qint64 m = R(secs / 60.0);
    QString text;
    if (m == 1)
        text = QStringLiteral(">>>  01 min, ");
    else
        text = (m < 10 ? QStringLiteral(">>>  0") : QStringLiteral(">>>  ")) + QString::number(m) +
               QStringLiteral(" mins, ");
    const qint64 s = secs - m * 60;
    // A tie rounded down leaves 60 seconds (180 gives 2 minutes and 60), shown as 59.
    if (s >= 60)
        text += QStringLiteral("59 secs");
    else if (s < 10)
        text += u'0' + QString::number(s) + QStringLiteral(" secs");
    else
        text += QString::number(s) + QStringLiteral(" secs");
    return text;
}

QString FormatTimeLeft(const AppContext& ctx, const QDateTime& end)
{
    // Measures from the corrected clock, so a sync offset and the zone adjustment count.
    return FormatTimeLeft(CorrectedNow(ctx), end);
}
