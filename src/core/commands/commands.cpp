// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "core/monitor/cycle.h"
#include "core/monitor/itemupdate.h"
#include "platform/launcher.h"
#include "platform/pause.h"

void RemoveItem(AppContext& ctx, const std::function<bool(int row)>& isSelected)
{
    SharedState& st = ctx.state;
    // Busy marks an update pass in progress, and removing a row under it is refused outright; an
    // empty list has no row to ask isSelected about.
    if (st.Busy || ctx.list->RowCount() == 0)
        return;
    // The pauses let other work remove rows; the walk re-reads the row count each time round.
    for (int row = 0; row < ctx.list->RowCount(); ++row) {
        if (isSelected(row)) {
            SetStatus(ctx, QStringLiteral("Removing item..."));
            SetStatus(ctx, QString());
            ctx.list->RemoveRow(row);
            // The shared count is kept in step with the rows by hand, and break ends the walk, so
            // at most one row goes per call.
            --st.ItemCount;
            break;
        }
        RunPendingEvents();
    }
    ShowTotal(ctx);
}

void UpdateAllItems(AppContext& ctx)
{
    if (ctx.state.Busy || ctx.list->RowCount() == 0)
        return;
    UpdateAll(ctx);
}

void OpenItemPage(AppContext& ctx, const std::optional<QString>& itemNumberText)
{
    if (ctx.list->RowCount() == 0)
        return;
    QString address;
    // No number leaves the address empty, and the browser is still started, with that empty
    // argument.
    if (itemNumberText)
        address = ItemPageAddress(ctx, *itemNumberText);
    ctx.launcher->Start(ctx.state.Options.BrowserPath, address);
}
