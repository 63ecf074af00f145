// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

struct AppContext;

// The handler of the clipboard watcher's change event: reads the clipboard's text as an auction number
// and adds it to the list at once, or queues it while another list operation runs.
void CaptureClipboard(AppContext& ctx);

// The auction number that a copied item-page address of the site whose item base is given names: the item-page path
// with item=N, or the short forms /itm/N and /itm/<words>/N, on the base or on any host under the base's registrable
// domain (same port). One pair of angle brackets may stand around it; its query and fragment decide nothing.
// Nothing for any other text.
std::optional<double> ItemNumberFromAddress(const QString& text, const QString& itemBase);

// What a copied text gives: the number of an item-page address of the chosen site, else its leading number.
double CopiedNumber(AppContext& ctx, const QString& text);

// The OK of the add-item window: false (after the message) when the text is not an auction number of 10
// to 12 digits (blanks around them allowed) above 1,000,000,000 and below 999,999,999,999; otherwise the
// number is added, queued or dropped and the clipboard watcher starts again.
bool AddTypedNumber(AppContext& ctx, const QString& text);

// "!Maximum of 100 items reached, remove unwanted items" when the list is full; true when a row may be added.
bool RoomForItem(AppContext& ctx);

// Puts a number into the next slot of the pending queue.
void QueueNumber(AppContext& ctx, double number);

inline const QString TextInvalidAuctionNumber = QStringLiteral("Invalid Auction Number, please re-enter");

// At close: every queued number not yet in the list gets its awaiting row, as far as the row limit allows, so that
// the closing save keeps it and the next start fetches it. The queue is then empty.
void KeepQueuedNumbers(AppContext& ctx);
