// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct AppContext;

// The item-page address for an auction number on the chosen site.
QString ItemPageAddress(AppContext& ctx, double number);
QString ItemPageAddress(AppContext& ctx, const QString& numberText);

// Position of the row whose "Item #" is the whole number (not a longer number holding it), or -1. Events run
// between the rows.
int FindItemRow(AppContext& ctx, double number);

// A new row for the number that waits for its first update (the next tick fetches it).
void AppendAwaitingRow(AppContext& ctx, double number);
// How a row is fetched: as usual, or for its final values right after its end, when an ended row is fetched
// even where the update pass would remove it unfetched (the pass still removes it afterwards).
enum class ItemFetch { Usual, Final };

// The one routine that changes rows from the site: adds a row for a new number, otherwise fetches the
// number's page and rewrites or removes its row. True when the call removed the row.
bool UpdateItem(AppContext& ctx, double number, ItemFetch fetch = ItemFetch::Usual);
