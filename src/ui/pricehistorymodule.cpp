// SPDX-License-Identifier: GPL-3.0-or-later
// The entry point of the Price History module: the program resolves it by name when the window first opens.
#include "pricehistory.h"
#include "pricehistorywindow.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT QWidget* talvon_price_history_window(AppContext& ctx, qint64 number, QWidget* parent)
{
    return new PriceHistoryWindow(ctx, number, parent);
}

// Keeps the name and the type the program looks for in step with this definition.
static_assert(std::is_same_v<decltype(&talvon_price_history_window), PriceHistoryFactory>);
