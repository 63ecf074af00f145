// SPDX-License-Identifier: GPL-3.0-or-later
#include "cycle.h"

#include "app/context.h"
#include "app/services.h"
#include "app/shell.h"
#include "app/watchlistmodel.h"

void Housekeeping(AppContext& ctx)
{
    SetCaption(ctx, ctx.state.GroupName);
    SetStatus(ctx, QString());
}

// Each call counts all four tick counters down by one, and nothing here sets them back. A freshly
// loaded group gets one housekeeping pass with the tick switched off around it, and clearing
// GroupLoaded keeps that to one pass per load.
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
        ctx.shell->SetTickEnabled(true);
    }
    if (st.HousekeepingTicks < 1 && !st.DialogOpen) {
        Housekeeping(ctx);
        SetStatus(ctx, QString());
    }
    if (st.Closing) {
        ctx.shell->RequestClose();
        return;
    }
    // With an empty list or an open dialog, the rest is skipped, so Busy and the BUSY panel text
    // stay as they were.
    if (ctx.list->RowCount() == 0 || st.DialogOpen)
        return;

    st.Busy = false;
    if (ctx.shell->PanelText(2) == u"BUSY" && !st.Closing)
        ctx.shell->SetPanelText(2, QString());
    if (st.Closing)
        ctx.shell->RequestClose();
}
