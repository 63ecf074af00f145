// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QElapsedTimer>

// Local wall-clock time and a 32-bit millisecond tick counter. Wall-clock values are held as naive
// date-times (Qt::UTC spec, no zone arithmetic) so that end times read from pages and "now" compare
// the way the user's clock reads, whatever daylight saving does.
class Clock
{
public:
    Clock();
    virtual ~Clock() = default;

    // Local date and time, to the second.
    virtual QDateTime Now() const;
    // The real moment, in UTC: unlike the local time, it does not jump when the clocks change for daylight saving,
    // so the time that passed between two readings is measured by it.
    virtual QDateTime UtcNow() const;
    // Milliseconds since an arbitrary start; wraps at 2^32 like a system tick counter.
    virtual quint32 TickCount() const;

private:
    QElapsedTimer m_elapsed;
};

// A clock for tests: "now" is set by hand; the tick counter runs in real time from a settable base,
// so waits still end and a wrap of the counter can be staged. Setting or advancing the local time moves the real
// moment by as much; ShiftLocal moves the local time alone, as a change of the clocks does.
class ManualClock : public Clock
{
public:
    QDateTime Now() const override;
    QDateTime UtcNow() const override;
    quint32 TickCount() const override;

    void SetNow(const QDateTime& now);
    void Advance(qint64 seconds);
    void ShiftLocal(qint64 seconds);
    void SetTickBase(quint32 base);

private:
    QDateTime m_now = QDateTime(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
    QDateTime m_utc = m_now;
    quint32 m_tickBase = 0;
};

// Naive wall-clock value for a date and time (no zone).
QDateTime WallTime(QDate date, QTime time);
