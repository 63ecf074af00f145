// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

struct AppContext;

// The main window's commands that need no window of their own.

// "Remove Item": removes the first selected row, pausing after each row that is not selected; the total is
// shown again in every case. isSelected is asked for the row's selected state at the moment it is reached.
void RemoveItem(AppContext& ctx, const std::function<bool(int row)>& isSelected);

// "Update All  Items": the full update pass, unless the list is busy or empty.
void UpdateAllItems(AppContext& ctx);

// The double-click: opens the item page of the selected row's number (no value: no row selected) in the
// browser. The stored browser path is the program and the address its one argument.
void OpenItemPage(AppContext& ctx, const std::optional<QString>& itemNumberText);
