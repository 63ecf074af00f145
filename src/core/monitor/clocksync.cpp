// SPDX-License-Identifier: GPL-3.0-or-later
#include "clocksync.h"

#include <limits>

#include <QTimeZone>

#include "core/state/context.h"
#include "core/pages/pagereader.h"
#include "platform/clock.h"
#include "platform/fetcher.h"
#include "platform/settingsstore.h"
#include "core/storage/settings.h"
#include "platform/logging.h"

namespace {

// Positions as the page is read: "Local Time", the first "<b>" after it plus 12, then the hour two
// characters before the next ":". Returns the date start and hour positions (1-based).
struct TimePositions
{
    // 1-based start of the date text; stays 0 when "Local Time" is missing.
    qsizetype scan = 0;
    // 1-based position of the hour's first digit; 0 when "Local Time" is missing, which callers
    // take as no time on the page.
    qsizetype hour = 0;
};

TimePositions FindTime(const QString& page)
{
    TimePositions at;
    const qsizetype local = MarkerPosition(page, u"Local Time", 1);
    at.hour = local;
    if (local != 0)
        at.scan = MarkerPosition(page, u"<b>", local) + 12;
    if (at.scan != 0)
        at.hour = MarkerPosition(page, u":", at.scan) - 2;
    return at;
}

std::optional<QString> Assemble(const QString& page, const TimePositions& at)
{
    // The time is 8 characters from hour and the year 4 from hour + 9, so the page must reach
    // 1-based position hour + 12; with hour at 200 it needs at least 212 characters.
    if (at.scan < 1 || at.hour < at.scan || at.hour + 13 > page.size() + 1)
        return std::nullopt;
    // The date is everything from scan up to the hour: scan 180 and hour 200 give 20 characters.
    const QString date = page.mid(at.scan - 1, at.hour - at.scan);
    const QString year = page.mid(at.hour + 9 - 1, 4);
    const QString time = page.mid(at.hour - 1, 8);
    return date + year + u' ' + time;
}

} // namespace

std::optional<QString> ReferenceTimeText(const QString& page)
{
    const TimePositions at = FindTime(page);
    if (at.hour == 0)
        return std::nullopt;
    return Assemble(page, at);
}

std::optional<qint32> ZoneOffset(const QString& country, const QDateTime& localNow)
{
    // Only "UK" picks London; every other country uses Los Angeles.
    const QTimeZone reference(country == u"UK" ? QByteArrayLiteral("Europe/London")
                                               : QByteArrayLiteral("America/Los_Angeles"));
    const QTimeZone local = QTimeZone::systemTimeZone();
    if (!reference.isValid() || !local.isValid())
        return std::nullopt;
    // The local wall time is read in the system zone so that both offsets are taken at the same
    // instant.
    const QDateTime moment = QDateTime(localNow.date(), localNow.time(), local);
    // With the local zone at UTC+1 and Los Angeles at UTC-7 this gives -28800 seconds.
    return reference.offsetFromUtc(moment) - local.offsetFromUtc(moment);
}

namespace {

// Without a readable reference page the offset comes from the time-zone data, and is used and stored as a
// page's would be: the computer's clock is taken as right, only the zones differ.
bool UseZoneOffset(AppContext& ctx)
{
    SharedState& st = ctx.state;
    const auto offset = ZoneOffset(st.Country, ctx.clock->Now());
    if (!offset) {
        qCWarning(lcMonitor) << "no reference time and no time-zone data: the clock is used uncorrected";
        st.ClockOffset = 0;
        return false;
    }
    qCDebug(lcMonitor) << "no reference time from the page; the time zones give an offset of" << *offset << "s";
    st.ClockOffset = *offset;
    WriteOption(ctx, QStringLiteral("TIME"), QString::number(st.ClockOffset));
    return true;
}

} // namespace

bool SyncClock(AppContext& ctx)
{
    SharedState& st = ctx.state;
    // Cleared first: with the fetcher busy, the empty text has no "Local Time" and the zone offset
    // is used.
    st.PageText.clear();
    // Taken before the fetch, so the elapsed count below covers the page's transfer.
    st.SyncTickCount = ctx.clock->TickCount();
    if (!ctx.fetcher->StillExecuting()) {
        const QString address =
            HostBase(ctx, Host::Time) + (st.Country == u"UK" ? QStringLiteral("/location2.php3/Europe/London")
                                                             : QStringLiteral("/location5.php3/America/Los_Angeles"));
        st.PageText = ctx.fetcher->FetchPage(address);
    }

    const TimePositions at = FindTime(st.PageText);
    if (at.hour == 0)
        return UseZoneOffset(ctx);

    const auto text = Assemble(st.PageText, at);
    const auto reference = text ? ParseDateTime(*text) : std::nullopt;
    if (!reference)
        return UseZoneOffset(ctx);
    // A page time ten seconds ahead of the clock gives an offset of 9.
    const qint64 offset = ctx.clock->Now().secsTo(*reference) - 1;
    if (offset < std::numeric_limits<qint32>::min() || offset > std::numeric_limits<qint32>::max())
        return UseZoneOffset(ctx);
    st.ClockOffset = static_cast<qint32>(offset);

    // Unsigned subtraction keeps the count right when the tick counter wraps between the two
    // reads.
    const quint32 elapsed = ctx.clock->TickCount() - st.SyncTickCount;
    if (static_cast<qint64>(elapsed) <= static_cast<qint64>(st.Config.SyncAccuracy)) {
        WriteOption(ctx, QStringLiteral("TIME"), QString::number(st.ClockOffset));
        return true;
    }
    // Too slow a fetch: the stored TIME replaces the offset when it reads as a whole 32-bit
    // number; otherwise the offset just read stays, unstored, and false is returned either way.
    if (ctx.settings->Contains(AppTavo, SectionOptions, QStringLiteral("TIME"))) {
        if (const auto stored = ParseNumber(ReadOption(ctx, QStringLiteral("TIME")))) {
            if (const auto whole = ToInt32(*stored))
                st.ClockOffset = *whole;
        }
    }
    return false;
}
