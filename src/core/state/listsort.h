// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct AppContext;

// False while another list operation runs or the list is empty: a header click then changes nothing.
bool CanSortList(const AppContext& ctx);
// Sorts by the clicked column (0 to 5), flipping the list's order; each column sorts as people read it.
// The sort runs to its end without yielding, so no tick can change the rows in the middle of it.
void ColumnSort(AppContext& ctx, int column);
