// SPDX-License-Identifier: GPL-3.0-or-later
#include "keepawake.h"

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/timeleft.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/settings.h"
#include "platform/power.h"

namespace {

using Col = WatchListModel::Column;

// Settings key for the keep-awake choice; it is read with "1" as the default, so a missing entry
// counts as on.
const QString KeyAwake = QStringLiteral("AWAKE");

} // namespace

std::optional<QString> KeepAwakeReason(const AppContext& ctx)
{
    const WatchListModel& list = *ctx.list;
    const QDateTime now = CorrectedNow(ctx);
    for (int row = 0; row < list.RowCount(); ++row) {
        if (!list.Checked(row))
            continue;
        const QString ends = list.Text(row, Col::Ends);
        if (ends == TextAwaitingTime || ends == TextEnded || list.Text(row, Col::TimeRemaining) == TextEnded)
            continue;
        // Reached only by ticked rows whose end is neither awaiting a time nor marked ended; an
        // unparsable end skips the row.
        const auto end = ParseDateTime(ends);
        // Within the alert time as the end-of-auction check counts it, and not yet over.
        if (!end || *end <= now || MinuteCount(now, *end) >= ctx.state.Options.AlertMinutes + 1)
            continue;
        QString title = list.Text(row, Col::Description);
        // The alert prefix is dropped so that the desktop text names the bare description.
        if (title.startsWith(TextAlert))
            title = title.mid(TextAlert.size());
        return QStringLiteral("Watching the end of the auction \"%1\" (item %2)")
            .arg(title, list.Text(row, Col::ItemNumber).trimmed());
    }
    return std::nullopt;
}

bool KeepAwakeChosen(AppContext& ctx)
{
    // Any nonzero leading number in the stored text counts as chosen.
    return LeadingNumber(ReadOption(ctx, KeyAwake, QStringLiteral("1"))) != 0;
}

void SetKeepAwakeChosen(AppContext& ctx, bool chosen)
{
    WriteOption(ctx, KeyAwake, chosen ? QStringLiteral("1") : QStringLiteral("0"));
}

void KeepAwakeStep(AppContext& ctx, SleepInhibitor& inhibitor)
{
    // Closing or a turned-off choice takes the no-reason branch without scanning the rows, so a
    // held inhibition is released.
    const std::optional<QString> reason =
        ctx.state.Closing || !KeepAwakeChosen(ctx) ? std::nullopt : KeepAwakeReason(ctx);
    if (reason)
        inhibitor.Hold(*reason);
    else if (inhibitor.Holding())
        inhibitor.Release();
}
