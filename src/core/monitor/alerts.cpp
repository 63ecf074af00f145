// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts.h"

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "core/monitor/itemupdate.h"
#include "core/state/timeleft.h"
#include "platform/notifier.h"
#include "platform/sound.h"
#include "core/storage/settings.h"

void CheckAlerts(AppContext& ctx)
{
    using Col = WatchListModel::Column;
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
    do {
        ++r;
        const int row = r - 1;
        if (row >= list.RowCount())
            break;
        const QString ends = list.Text(row, Col::Ends);
        if (ends == TextAwaitingTime)
            continue;
        if (list.Text(row, Col::TimeRemaining) == TextEnded) {
            const double number = LeadingNumber(list.Text(row, Col::ItemNumber));
            if (ctx.notifier)
                ctx.notifier->Withdraw(NumberText(number));
            // The last bids come in the last seconds: one more fetch, at the first check after the end, brings
            // the final price and bids within a snipe interval rather than at the next update pass. It counts
            // against the check's limit and ends the row as a pass would.
            if (ends == TextEnded || list.Text(row, Col::Description) == TextAwaitingTitle)
                continue;
            ++count;
            if (count <= st.Config.MaxSnipeItems && st.Config.UpdateActive && !st.Closing) {
                ctx.shell->SetPanelText(2, QStringLiteral("BUSY"));
                if (UpdateItem(ctx, number, ItemFetch::Final))
                    --r;
                ctx.shell->SetPanelText(2, QString());
            }
            continue;
        }
        // A row whose end does not read is passed over, so ticked rows after it still alert.
        const auto end = ParseDateTime(ends);
        if (!end)
            continue;
        const qint64 left = MinuteCount(CorrectedNow(ctx), *end);
        if (left >= st.Options.AlertMinutes + 1)
            continue;
        const QString description = list.Text(row, Col::Description);
        const bool ticked = list.Checked(row);
        if (ticked && !description.startsWith(TextAlert) && description != TextAwaitingTitle) {
            list.SetText(row, Col::Description, TextAlert + description);
            ctx.sound->Play(st.AlertSound.SamplePath);
            if (ctx.notifier)
                ctx.notifier->AuctionAlert({NumberText(LeadingNumber(list.Text(row, Col::ItemNumber))), description,
                                            list.Text(row, Col::TimeRemaining), list.Text(row, Col::HighBid),
                                            CorrectedNow(ctx).msecsTo(*end)});
        } else if (description != TextAwaitingTitle && (ticked || left < 3)) {
            ++count;
            if (count <= st.Config.MaxSnipeItems && st.Config.UpdateActive && !st.Closing) {
                ctx.shell->SetPanelText(2, QStringLiteral("BUSY"));
                if (UpdateItem(ctx, LeadingNumber(list.Text(row, Col::ItemNumber))))
                    --r;
                ctx.shell->SetPanelText(2, QString());
            }
        }
    } while (r < list.RowCount() && !st.DialogOpen);
    st.Busy = false;
}
