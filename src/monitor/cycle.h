// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct AppContext;

// Refreshes the caption, clears the status text and runs the new-version check.
void Housekeeping(AppContext& ctx);
// One run of the main tick: countdown, fetches of new rows, end-of-auction check, automatic update
// pass, queued numbers, caption and clock.
void Tick(AppContext& ctx);
