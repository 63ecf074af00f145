// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct AppContext;

// The end-of-auction check: marks a ticked row within the alert time with "*ALERT*" and plays the alert
// sound once, and fetches rows in their last minutes again ("snipe mode"), and a row whose end has passed once
// more for its final values, at most MaxSnipeItems a pass.
void CheckAlerts(AppContext& ctx);

// A row whose alert stands (its title marked) had its high bid changed: its notice follows the figures.
void AlertFiguresChanged(AppContext& ctx, int row);
