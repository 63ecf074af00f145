// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts.h"

#include <optional>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "core/monitor/itemupdate.h"
#include "core/state/timeleft.h"
#include "platform/fetcher.h"
#include "platform/notifier.h"
#include "platform/sound.h"
#include "core/storage/settings.h"

namespace {

using Col = WatchListModel::Column;

// What the check does with a row: nothing, raise its alert, fetch it (within the pass's limit), or, for a row
// whose auction has ended, withdraw its notice and fetch its final values once or leave it.
enum class CheckStep { None, Alert, Fetch, Ended, Final };

CheckStep CheckStepFor(AppContext& ctx, int row)
{
    const WatchListModel& list = *ctx.list;
    const QString ends = list.Text(row, Col::Ends);
    if (ends == TextAwaitingTime)
        return CheckStep::None;
    if (list.Text(row, Col::TimeRemaining) == TextEnded) {
        // The last bids come in the last seconds: one more fetch, at the first check after the end, brings the
        // final price and bids within a snipe interval rather than at the next update pass. It counts against
        // the check's limit and ends the row as a pass would.
        if (ends == TextEnded || list.Text(row, Col::Description) == TextAwaitingTitle)
            return CheckStep::Ended;
        return CheckStep::Final;
    }
    // A row whose end does not read is passed over, so ticked rows after it still alert.
    const auto end = ParseDateTime(ends);
    if (!end)
        return CheckStep::None;
    const qint64 left = MinuteCount(CorrectedNow(ctx), *end);
    if (left >= ctx.state.Options.AlertMinutes + 1)
        return CheckStep::None;
    const QString description = list.Text(row, Col::Description);
    const bool ticked = list.Checked(row);
    if (ticked && !description.startsWith(TextAlert) && description != TextAwaitingTitle)
        return CheckStep::Alert;
    if (description != TextAwaitingTitle && (ticked || left < 3))
        return CheckStep::Fetch;
    return CheckStep::None;
}

} // namespace

void CheckAlerts(AppContext& ctx)
{
    SharedState& st = ctx.state;
    WatchListModel& list = *ctx.list;

    const ListWorkScope work(ctx);
    st.Busy = true;
    st.SnipeTicks = SnipeTicksFor(st.Options);
    int count = 0;
    int r = 0;
    // An empty list ends the check at once, leaving Busy for the tick to clear.
    if (list.RowCount() == 0)
        return;
    // The rows the check will fetch, within what is left of its limit, are read ahead from the first fetch on.
    std::optional<ReadAhead> ahead;
    const auto fetched = [&ctx](int row) {
        const CheckStep step = CheckStepFor(ctx, row);
        return step == CheckStep::Fetch || step == CheckStep::Final;
    };
    do {
        ++r;
        const int row = r - 1;
        if (row >= list.RowCount())
            break;
        const CheckStep step = CheckStepFor(ctx, row);
        if (step == CheckStep::None)
            continue;
        if ((step == CheckStep::Ended || step == CheckStep::Final) && ctx.notifier)
            ctx.notifier->Withdraw(NumberText(LeadingNumber(list.Text(row, Col::ItemNumber))));
        if (step == CheckStep::Ended)
            continue;
        const QString description = list.Text(row, Col::Description);
        if (step == CheckStep::Alert) {
            list.SetText(row, Col::Description, TextAlert + description);
            ctx.sound->Play(st.AlertSound.SamplePath);
            if (ctx.notifier) {
                const auto end = ParseDateTime(list.Text(row, Col::Ends));
                ctx.notifier->AuctionAlert({NumberText(LeadingNumber(list.Text(row, Col::ItemNumber))), description,
                                            list.Text(row, Col::TimeRemaining), list.Text(row, Col::HighBid),
                                            end ? CorrectedNow(ctx).msecsTo(*end) : 0});
            }
        } else {
            ++count;
            if (count <= st.Config.MaxSnipeItems && st.Config.UpdateActive && !st.Closing) {
                ctx.shell->SetPanelText(2, QStringLiteral("BUSY"));
                if (!ahead)
                    ahead.emplace(*ctx.fetcher, ReadAheadSetting(ctx));
                AnnounceRows(ctx, *ahead, row, fetched, st.Config.MaxSnipeItems - count + 1);
                const ItemFetch fetch = step == CheckStep::Final ? ItemFetch::Final : ItemFetch::Usual;
                if (UpdateItem(ctx, LeadingNumber(list.Text(row, Col::ItemNumber)), &*ahead, fetch))
                    --r;
                ctx.shell->SetPanelText(2, QString());
            }
        }
    } while (r < list.RowCount() && !st.DialogOpen);
    st.Busy = false;
}

void AlertFiguresChanged(AppContext& ctx, int row)
{
    const WatchListModel& list = *ctx.list;
    if (!ctx.notifier || row < 0 || row >= list.RowCount())
        return;
    const QString description = list.Text(row, Col::Description);
    if (!description.startsWith(TextAlert) || list.Text(row, Col::TimeRemaining) == TextEnded)
        return;
    const auto end = ParseDateTime(list.Text(row, Col::Ends));
    ctx.notifier->AlertChanged({NumberText(LeadingNumber(list.Text(row, Col::ItemNumber))),
                                description.mid(TextAlert.size()), list.Text(row, Col::TimeRemaining),
                                list.Text(row, Col::HighBid), end ? CorrectedNow(ctx).msecsTo(*end) : 0});
}
