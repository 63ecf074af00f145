// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock.h"

Clock::Clock()
{
    m_elapsed.start();
}

// The local time is relabelled with the UTC spec and its milliseconds dropped: 14:03:27.850 local
// becomes 14:03:27, which then compares directly with WallTime values.
QDateTime Clock::Now() const
{
    const QDateTime local = QDateTime::currentDateTime();
    const QTime t = local.time();
    return WallTime(local.date(), QTime(t.hour(), t.minute(), t.second()));
}

QDateTime Clock::UtcNow() const
{
    return QDateTime::currentDateTimeUtc();
}

quint32 Clock::TickCount() const
{
    return static_cast<quint32>(m_elapsed.elapsed());
}

QDateTime ManualClock::Now() const
{
    return m_now;
}

QDateTime ManualClock::UtcNow() const
{
    return m_utc;
}

quint32 ManualClock::TickCount() const
{
    return m_tickBase + Clock::TickCount();
}

void ManualClock::SetNow(const QDateTime& now)
{
    const QDateTime local = WallTime(now.date(), now.time());
    // The real moment moves by as much as the local time: going from 12:00 to 12:30 moves m_utc
    // forward 30 minutes.
    m_utc = m_utc.addMSecs(m_now.msecsTo(local));
    m_now = local;
}

void ManualClock::Advance(qint64 seconds)
{
    m_now = m_now.addSecs(seconds);
    m_utc = m_utc.addSecs(seconds);
}

void ManualClock::ShiftLocal(qint64 seconds)
{
    m_now = m_now.addSecs(seconds);
}

void ManualClock::SetTickBase(quint32 base)
{
    // Unsigned wraparound stores base minus the elapsed count, so TickCount returns base right
    // away and then climbs. A base of 4294967000 wraps after about 296 ms.
    m_tickBase = base - Clock::TickCount();
}

QDateTime WallTime(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}
