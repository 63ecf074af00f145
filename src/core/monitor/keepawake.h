// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

struct AppContext;
class SleepInhibitor;

// Why the computer must stay awake now: the first ticked row, in list order, within its alert time whose auction
// has not ended, named in a text for the desktop; none when no row is so.
std::optional<QString> KeepAwakeReason(const AppContext& ctx);

// Whether the user wants the computer kept awake during alerts (on unless turned off in the options).
bool KeepAwakeChosen(AppContext& ctx);
void SetKeepAwakeChosen(AppContext& ctx, bool chosen);

// Holds the inhibition while there is a reason and the user wants it, and gives it back otherwise (also while the
// program closes).
void KeepAwakeStep(AppContext& ctx, SleepInhibitor& inhibitor);
