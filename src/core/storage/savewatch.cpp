// SPDX-License-Identifier: GPL-3.0-or-later
#include "savewatch.h"

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "platform/clock.h"

SaveWatch::SaveWatch(WatchListModel* list, const Clock* clock)
    : QObject(list)
    , m_clock(clock)
{
    const auto mark = [this] { Mark(); };
    connect(list, &QAbstractItemModel::rowsInserted, this, mark);
    connect(list, &QAbstractItemModel::rowsRemoved, this, mark);
    connect(list, &QAbstractItemModel::rowsMoved, this, mark);
    connect(list, &QAbstractItemModel::modelReset, this, mark);
    connect(list, &QAbstractItemModel::layoutChanged, this, mark);
    connect(list, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // The time left is counted down on every tick and is not kept in the file.
                const bool onlyTimeLeft = topLeft.column() == WatchListModel::TimeRemaining &&
                                          bottomRight.column() == WatchListModel::TimeRemaining;
                if (!onlyTimeLeft)
                    Mark();
            });
}

SaveWatch& SaveWatch::For(AppContext& ctx)
{
    // A watch belongs to one list: a context given another list gets a watch of its own.
    if (!ctx.saveWatch || ctx.saveWatch->parent() != ctx.list)
        ctx.saveWatch = new SaveWatch(ctx.list, ctx.clock);
    return *ctx.saveWatch;
}

void SaveWatch::Mark()
{
    if (m_changed)
        return;
    m_changed = true;
    m_changedAt = m_clock ? m_clock->TickCount() : 0;
}

bool SaveWatch::StartFailure(const QString& notice)
{
    const bool first = !m_failing;
    m_failing = true;
    m_notice = notice;
    return first;
}

QString SaveWatch::EndFailure()
{
    const QString notice = m_failing ? m_notice : QString();
    m_failing = false;
    m_notice.clear();
    return notice;
}
