// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct AppContext;

// Brings the program from its files into a working state: settings, first-run questions, window
// placement, group name, the open group's rows, total, colour, sort and tick interval.
void LoadGroup(AppContext& ctx);
// Writes the open group's rows, the window placement and the three settings records. Returns false
// (after logging) when a step failed.
bool SaveGroup(AppContext& ctx);

// The list colour for a ColourScheme value 1 to 5, or an invalid colour for any other value.
#include <QColor>
QColor SchemeColour(int scheme);

// Saves the list once a change has waited nearly a minute, so that no change stays only in memory for longer
// than a minute whatever the update settings; while saves fail, keeps the status line saying so. Called by
// every tick.
void SaveChangedList(AppContext& ctx);
