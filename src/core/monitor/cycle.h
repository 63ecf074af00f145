// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct AppContext;

// Refreshes the caption, clears the status text and runs the new-version check.
void Housekeeping(AppContext& ctx);
// One run of the main tick: countdown, fetches of new rows, end-of-auction check, automatic update
// pass, queued numbers, caption and clock.
void Tick(AppContext& ctx);
// The full update pass over every row, then the queued numbers.
void UpdateAll(AppContext& ctx);
// Feeds the queued numbers to the item update.
void DrainQueue(AppContext& ctx);
// Synchronises the clock while attempts are left, showing the given status text meanwhile.
void ClockStep(AppContext& ctx, const QString& status);
// The minute timer that runs after repeated failed fetches.
void MinuteTimer(AppContext& ctx);

inline const QString TextSyncTick = QStringLiteral("Synchronsing time...");
inline const QString TextSyncUpdate = QStringLiteral("Synchronising time...");
