// SPDX-License-Identifier: GPL-3.0-or-later
#include "resume.h"

#include <algorithm>

#include "core/state/context.h"
#include "core/state/shell.h"
#include "platform/clock.h"
#include "platform/logging.h"

namespace {

// More than a few ticks, and more than a pass over a long list keeps the ticks from running, so that neither a
// late timer nor a busy moment looks like a sleep.
qint64 SleepThresholdMs(const AppContext& ctx)
{
    return std::max<qint64>(120000, 4 * qint64(std::max(ctx.shell->TickInterval(), 1)));
}

} // namespace

bool CatchUpAfterSleep(AppContext& ctx)
{
    SharedState& st = ctx.state;
    // The real moment, not the local time: a change of the clocks for daylight saving is no sleep.
    const QDateTime now = ctx.clock->UtcNow();
    const quint32 count = ctx.clock->TickCount();
    const QDateTime last = st.LastTickAt;
    const quint32 lastCount = st.LastTickCount;
    st.LastTickAt = now;
    st.LastTickCount = count;
    if (!last.isValid())
        return false;
    // The counter wraps like a system tick counter; unsigned arithmetic takes that in its stride.
    const qint64 wallMs = last.msecsTo(now);
    const qint64 runMs = qint64(quint32(count - lastCount));
    const bool slept = wallMs - runMs > SleepThresholdMs(ctx);
    if (!slept && !st.ResumeDue)
        return false;
    st.ResumeDue = false;
    if (wallMs <= 0)
        return false;

    // The check comes in this tick; ended rows are fetched for their final figures there.
    st.SnipeTicks = std::min(st.SnipeTicks, 0);
    // The pass was due this many ticks after the last one (the count is lowered already); if that moment went by
    // in the sleep it runs now, once.
    const qint64 interval = std::max(ctx.shell->TickInterval(), 1);
    if ((qint64(st.UpdateTicks) + 1) * interval <= wallMs)
        st.UpdateTicks = std::min(st.UpdateTicks, 0);
    qCInfo(lcMonitor) << "caught up after" << wallMs / 1000 << "s asleep";
    return true;
}
