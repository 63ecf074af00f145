// SPDX-License-Identifier: GPL-3.0-or-later
#include "cycle.h"

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "core/monitor/updatecheck.h"
#include "core/monitor/alerts.h"
#include "core/monitor/clocksync.h"
#include "core/monitor/itemupdate.h"
#include "core/state/timeleft.h"
#include "platform/clock.h"
#include "core/storage/groupstore.h"
#include "core/storage/savewatch.h"
#include "core/storage/settings.h"

namespace {

using Col = WatchListModel::Column;

const QString TextBusy = QStringLiteral("BUSY");

void Countdown(AppContext& ctx)
{
    SharedState& st = ctx.state;
    WatchListModel& list = *ctx.list;
    for (int row = 0; row < list.RowCount(); ++row) {
        const QString ends = list.Text(row, Col::Ends);
        if (ends == TextAwaitingTime) {
            if (!st.Busy && !st.Closing) {
                ctx.shell->SetPanelText(2, TextBusy);
                st.Busy = true;
                UpdateItem(ctx, LeadingNumber(list.Text(row, Col::ItemNumber)));
                if (st.DialogOpen)
                    return;
                st.Busy = false;
            }
        } else if (ends != TextEnded) {
            if (const auto end = ParseDateTime(ends)) {
                const QString text = FormatTimeLeft(ctx, *end);
                if (list.Text(row, Col::TimeRemaining) != text)
                    list.SetText(row, Col::TimeRemaining, text);
            }
        }
    }
}

// Gives the queued numbers to the item update, oldest first, then empties the queue. The tick's drain shows
// "BUSY" for each; the update pass's does not.
void FeedQueue(AppContext& ctx, bool showBusy)
{
    SharedState& st = ctx.state;
    const int n = qMin<int>(st.PendingCount, SharedState::PendingSlots);
    for (int i = 0; i < n; ++i) {
        if (showBusy)
            ctx.shell->SetPanelText(2, TextBusy);
        SetStatus(ctx, QStringLiteral("Updating Clipboard items..."));
        UpdateItem(ctx, st.PendingItems[i]);
        PauseMs(ctx, 10);
    }
    st.PendingCount = 0;
    SetStatus(ctx, QString());
}

} // namespace

void Housekeeping(AppContext& ctx)
{
    SetCaption(ctx, ctx.state.GroupName);
    SetStatus(ctx, QString());
    CheckForUpdate(ctx);
}

void ClockStep(AppContext& ctx, const QString& status)
{
    SharedState& st = ctx.state;
    if (!st.Config.SyncTime || st.SyncAttempts <= 0)
        return;
    SetStatus(ctx, status);
    --st.SyncAttempts;
    SyncClock(ctx);
    SetStatus(ctx, QString());
}

void DrainQueue(AppContext& ctx)
{
    FeedQueue(ctx, true);
}

void Tick(AppContext& ctx)
{
    SharedState& st = ctx.state;
    --st.SnipeTicks;
    --st.UpdateTicks;
    --st.MinuteTicks;
    --st.HousekeepingTicks;

    if (st.GroupLoaded) {
        ctx.shell->SetTickEnabled(false);
        Housekeeping(ctx);
        st.GroupLoaded = false;
        ClockStep(ctx, TextSyncTick);
        ctx.shell->SetTickEnabled(true);
    }
    if (st.HousekeepingTicks < 1 && !st.DialogOpen) {
        Housekeeping(ctx);
        SetStatus(ctx, QString());
        ClockStep(ctx, TextSyncTick);
    }
    if (st.Closing) {
        ctx.shell->RequestClose();
        return;
    }
    SaveChangedList(ctx);
    if (ctx.list->RowCount() == 0 || st.DialogOpen) {
        if (st.PendingCount > 0 && !st.Busy && !st.Closing && !st.DialogOpen)
            DrainQueue(ctx);
        return;
    }

    if (st.MinuteTicks < 1 && !st.DialogOpen) {
        st.MinuteTicks = 11;
        if (st.UpdateTicks > 11 && st.Config.UpdateActive && !st.UpdatingAll)
            SetStatus(ctx, QString::number(st.UpdateTicks / 12) + QStringLiteral(" mins remaining until next update"));
    }

    Countdown(ctx);

    if (st.SnipeTicks < 1 && !st.Busy && !st.DialogOpen)
        CheckAlerts(ctx);

    if (st.UpdateTicks < 1 && !st.Busy && !st.DialogOpen) {
        ClockStep(ctx, TextSyncUpdate);
        st.UpdateTicks = UpdateTicksFor(st.Options);
        if (st.Config.UpdateActive) {
            UpdateAll(ctx);
            SaveGroup(ctx);
        } else {
            SetStatus(ctx, QStringLiteral("Automatic updates turned off"));
        }
    }

    if (st.PendingCount > 0 && !st.Busy && !st.Closing && !st.DialogOpen)
        DrainQueue(ctx);

    st.Busy = false;
    if (ctx.shell->PanelText(2) == TextBusy && !st.Closing)
        ctx.shell->SetPanelText(2, QString());
    if (st.Closing)
        ctx.shell->RequestClose();
}

void UpdateAll(AppContext& ctx)
{
    SharedState& st = ctx.state;
    WatchListModel& list = *ctx.list;
    if (list.RowCount() == 0)
        return;
    st.Busy = true;
    st.UpdatingAll = true;
    SetStatus(ctx, QStringLiteral("Updating list from internet..."));

    int r = 0;
    do {
        ++r;
        if (const int rows = list.RowCount(); rows > 0)
            ctx.shell->SetPanelText(2, QString::number(static_cast<int>(r * 100.0 / rows)) + u'%');
        if (UpdateItem(ctx, LeadingNumber(list.Text(r - 1, Col::ItemNumber)))) {
            if (st.DialogOpen || st.Closing) {
                st.UpdatingAll = false;
                return;
            }
            --r;
        }
        if (st.Closing)
            break;
    } while (r < list.RowCount() && !st.Closing);

    st.Busy = false;
    if (st.Closing) {
        st.UpdatingAll = true;
        return;
    }
    if (st.PendingCount > 0) {
        FeedQueue(ctx, false);
        PauseMs(ctx, 10);
        if (!st.DialogOpen && !st.Closing)
            ctx.shell->SetPanelText(2, QString());
    }
    SetStatus(ctx, QStringLiteral("Lasted updated ") + FormatGeneralDate(ctx.clock->Now()));
    if (!st.Closing)
        ctx.shell->SetPanelText(2, QString());
    st.UpdatingAll = false;
}

void MinuteTimer(AppContext& ctx)
{
    SharedState& st = ctx.state;
    --st.TimeoutMinutes;
    if (st.TimeoutMinutes <= 0) {
        st.TimeoutMinutes = ReadTimeoutMinutes(ctx);
        ctx.shell->SetTimer2Enabled(false);
    }
}
