// SPDX-License-Identifier: GPL-3.0-or-later
#include "listsort.h"

#include "core/state/context.h"
#include "core/state/watchlistmodel.h"

bool CanSortList(const AppContext& ctx)
{
    const SharedState& st = ctx.state;
    // The list must be set; the row count is read only when no guarding flag is up.
    return !st.Busy && !st.DialogOpen && !st.UpdatingAll && !st.ItemUpdating && ctx.list->RowCount() > 0;
}

void ColumnSort(AppContext& ctx, int column)
{
    if (!CanSortList(ctx))
        return;
    WatchListModel& list = *ctx.list;
    // Sorting is switched off while order and key change, then on again and run once.
    list.SetSortingOn(false);
    ctx.state.SortColumn = static_cast<qint16>(column);
    // The order flips on every call, also when a different column is clicked.
    list.SetSortOrder(list.SortOrder() == WatchListModel::Order::Ascending ? WatchListModel::Order::Descending
                                                                           : WatchListModel::Order::Ascending);
    list.SetSortKey(column);
    list.SetSortingOn(true);
    list.SortAgain();
}
