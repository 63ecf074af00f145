// SPDX-License-Identifier: GPL-3.0-or-later
#include "cycle.h"

#include <QSet>

#include <algorithm>
#include <optional>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "core/monitor/updatecheck.h"
#include "core/monitor/alerts.h"
#include "core/monitor/clocksync.h"
#include "core/monitor/itemupdate.h"
#include "core/monitor/reach.h"
#include "core/monitor/resume.h"
#include "core/state/timeleft.h"
#include "platform/clock.h"
#include "platform/fetcher.h"
#include "platform/pause.h"
#include "core/storage/groupstore.h"
#include "core/storage/history.h"
#include "core/storage/settings.h"

namespace {

using Col = WatchListModel::Column;

// No list operation is under way, here or further down the stack: a tick that runs inside another operation's
// wait starts no fetch, check, pass or drain of its own.
bool ListFree(const SharedState& st)
{
    return !st.Busy && st.ListWork == 0;
}

const QString TextBusy = QStringLiteral("BUSY");

void Countdown(AppContext& ctx)
{
    SharedState& st = ctx.state;
    WatchListModel& list = *ctx.list;
    // The rows still awaiting their first update are read ahead from the first one fetched.
    std::optional<ReadAhead> ahead;
    // Rows already fetched in this tick, by number: a filled row moves when the list is sorted by time left, so
    // after each fetch the walk goes on from the first row still awaiting, or from the same place if that is
    // further down, and the row moved into the filled one's place is not passed over.
    QSet<double> fetched;
    const auto awaiting = [&list, &fetched](int row) {
        return list.Text(row, Col::Ends) == TextAwaitingTime &&
               !fetched.contains(LeadingNumber(list.Text(row, Col::ItemNumber)));
    };
    for (int row = 0; row < list.RowCount(); ++row) {
        const QString ends = list.Text(row, Col::Ends);
        if (ends == TextAwaitingTime) {
            if (ListFree(st) && !st.Closing && awaiting(row)) {
                ctx.shell->SetPanelText(2, TextBusy);
                st.Busy = true;
                const ListWorkScope work(ctx);
                if (!ahead)
                    ahead.emplace(*ctx.fetcher, ReadAheadSetting(ctx));
                AnnounceRows(ctx, *ahead, row, awaiting);
                const double number = LeadingNumber(list.Text(row, Col::ItemNumber));
                fetched.insert(number);
                UpdateItem(ctx, number, &*ahead);
                if (st.DialogOpen)
                    return;
                st.Busy = false;
                int next = 0;
                while (next < list.RowCount() && !awaiting(next))
                    ++next;
                row = std::min(row, next) - 1;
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

// Gives the queued numbers to the item update, oldest first. A number leaves the queue as it is fed, so numbers
// queued meanwhile are fed in the same run, and what a modal window or the close interrupts stays queued for
// a later tick. The tick's drain shows "BUSY" for each; the update pass's does not.
void FeedQueue(AppContext& ctx, bool showBusy)
{
    SharedState& st = ctx.state;
    const ListWorkScope work(ctx);
    ReadAhead ahead(*ctx.fetcher, ReadAheadSetting(ctx));
    while (st.PendingCount > 0 && !st.DialogOpen && !st.Closing) {
        const int count = qMin<int>(st.PendingCount, SharedState::PendingSlots);
        // Queued numbers that already have a row fetch their page; new ones only get a row.
        AnnounceNumbers(ctx, ahead, QList<double>(st.PendingItems.begin(), st.PendingItems.begin() + count));
        const double number = st.PendingItems[0];
        std::copy(st.PendingItems.begin() + 1, st.PendingItems.begin() + count, st.PendingItems.begin());
        st.PendingItems[count - 1] = 0;
        st.PendingCount = static_cast<qint16>(count - 1);
        if (showBusy)
            ctx.shell->SetPanelText(2, TextBusy);
        SetStatus(ctx, QStringLiteral("Updating Clipboard items..."));
        UpdateItem(ctx, number, &ahead);
        RunPendingEvents();
    }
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
    CatchUpAfterSleep(ctx);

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
    // The clock and version pages of the steps above are told of too, and a long outage is noticed in time.
    ReviewReach(ctx);
    SaveChangedList(ctx);
    if (ctx.list->RowCount() == 0 || st.DialogOpen) {
        if (st.PendingCount > 0 && ListFree(st) && !st.Closing && !st.DialogOpen)
            DrainQueue(ctx);
        return;
    }

    if (st.MinuteTicks < 1 && !st.DialogOpen) {
        st.MinuteTicks = 11;
        if (st.UpdateTicks > 11 && st.Config.UpdateActive && !st.UpdatingAll)
            SetStatus(ctx, QString::number(st.UpdateTicks / 12) + QStringLiteral(" mins remaining until next update"));
    }

    Countdown(ctx);

    if (st.SnipeTicks < 1 && ListFree(st) && !st.DialogOpen)
        CheckAlerts(ctx);

    if (st.UpdateTicks < 1 && ListFree(st) && !st.DialogOpen) {
        ClockStep(ctx, TextSyncUpdate);
        st.UpdateTicks = UpdateTicksFor(st.Options);
        if (st.Config.UpdateActive) {
            UpdateAll(ctx);
            SaveGroup(ctx);
        } else {
            SetStatus(ctx, QStringLiteral("Automatic updates turned off"));
        }
    }

    if (st.PendingCount > 0 && ListFree(st) && !st.Closing && !st.DialogOpen)
        DrainQueue(ctx);
    if (ListFree(st))
        NameRemovedItems(ctx);

    // Busy left set by this tick's own work is cleared; Busy of an operation that this tick interrupted stays.
    if (st.ListWork == 0)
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
    // One pass at a time, and none inside another list operation's wait.
    if (list.RowCount() == 0 || st.ListWork > 0)
        return;
    const ListWorkScope work(ctx);
    const HistoryPass history(ctx);
    const qint64 askedBefore = ctx.reach.pagesAsked;
    const qint64 readBefore = ctx.reach.pagesRead;
    const qint64 refusedBefore = ctx.reach.pagesRefused;
    // This pass is the one that was missed.
    ctx.reach.passMissed = false;
    st.Busy = true;
    st.UpdatingAll = true;
    SetStatus(ctx, QStringLiteral("Updating list from internet..."));

    {
        // The pages of the rows still to come are read ahead; rows added, removed or moved meanwhile are
        // announced anew before each row, and what is left when the pass ends is cancelled.
        ReadAhead ahead(*ctx.fetcher, ReadAheadSetting(ctx));
        // Each row once, found by its number: a written row moves when the list is sorted by time left, so a
        // walk by position would pass over the row that moved up into its place and meet the moved one again.
        QSet<double> done;
        const auto pending = [&](int row) { return !done.contains(LeadingNumber(list.Text(row, Col::ItemNumber))); };
        for (;;) {
            int row = 0;
            while (row < list.RowCount() && !pending(row))
                ++row;
            if (row >= list.RowCount())
                break;
            const double number = LeadingNumber(list.Text(row, Col::ItemNumber));
            AnnounceRows(ctx, ahead, row, pending);
            done.insert(number);
            if (const int rows = list.RowCount(); rows > 0)
                ctx.shell->SetPanelText(2, QString::number(static_cast<int>(done.size() * 100.0 / rows)) + u'%');
            if (UpdateItem(ctx, number, &ahead) && (st.DialogOpen || st.Closing)) {
                st.UpdatingAll = false;
                return;
            }
            if (st.Closing)
                break;
        }
    }

    st.Busy = false;
    if (st.Closing) {
        st.UpdatingAll = true;
        return;
    }
    if (st.PendingCount > 0) {
        FeedQueue(ctx, false);
        RunPendingEvents();
        if (!st.DialogOpen && !st.Closing)
            ctx.shell->SetPanelText(2, QString());
    }
    // A pass that asked the site for pages and could read none updated nothing: the reason stands instead, and
    // the pass is due again. One whose every page waited for another transfer runs at the next tick; one the site
    // or the network failed runs when an item host answers again or the network is back, whatever the system
    // said of the network meanwhile (just after a wake it says "online" before it is).
    const qint64 asked = ctx.reach.pagesAsked - askedBefore;
    const bool readNothing = asked > 0 && ctx.reach.pagesRead == readBefore;
    if (readNothing && ctx.reach.pagesRefused - refusedBefore == asked)
        st.UpdateTicks = std::min(st.UpdateTicks, 1);
    else
        ctx.reach.passMissed = readNothing;
    if (readNothing)
        SetStatus(ctx, QString());
    else
        SetStatus(ctx, QStringLiteral("Lasted updated ") + FormatGeneralDate(ctx.clock->Now()));
    // A single number the site did not know is named in the status line, where the end of the pass would hide
    // it; several are listed in a notice.
    if (ctx.reach.removed.size() == 1)
        SetStatus(ctx, RemovedItemText(ctx.reach.removed.first()));
    NameRemovedItems(ctx);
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
