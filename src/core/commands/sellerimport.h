// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

struct AppContext;

// "Add Seller Items": asks for a seller's user ID and queues every item number on the seller's search page
// that is neither listed nor queued; the last queued number gets its row at once.
void AddSellerItems(AppContext& ctx);

// Reads the seller's search page and queues its new item numbers. True when the page was scanned.
bool FetchSellerItems(AppContext& ctx, const QString& userId);

// The item number a seller's page states behind the "itemZ" that starts at the 1-based position marker.
double SellerItemNumber(QStringView page, qsizetype marker);

// The search page for a user ID on the site in use. The ID is one percent-encoded path segment, so that
// whatever is typed can never reach another path, a query or a fragment.
QString SellerPageAddress(AppContext& ctx, const QString& userId);
