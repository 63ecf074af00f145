// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <functional>

struct AppContext;
class ReadAhead;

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
// number's page and rewrites or removes its row. True when the call removed the row. A pass gives its
// read-ahead, so that a page it announced is taken from there.
bool UpdateItem(AppContext& ctx, double number, ReadAhead* ahead = nullptr, ItemFetch fetch = ItemFetch::Usual);

// Whether the item update of this row fetches its page: not for an ended row, which it removes or leaves.
bool RowFetchesPage(AppContext& ctx, int row);
// Tells a pass's read-ahead the pages it will fetch: of the rows from `fromRow` on that `wanted` picks and whose
// update fetches, at most `most`. Nothing runs in between, so the rows stand still while they are read.
void AnnounceRows(AppContext& ctx, ReadAhead& ahead, int fromRow, const std::function<bool(int row)>& wanted = {},
                  int most = -1);
// The same for numbers to be updated in this order; numbers without a row fetch nothing.
void AnnounceNumbers(AppContext& ctx, ReadAhead& ahead, const QList<double>& numbers);
