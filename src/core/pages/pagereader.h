// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

#include "platform/regional.h"

// Reading an item page by fixed markers and character offsets, no markup parsing. Pure functions over
// the prepared page text. A reader that cannot complete gives no value; the caller then skips its step.

enum class Site { US, UK };
Site SiteFor(const QString& country);

// 1-based position of text at or after from (1-based); 0 when it does not occur.
qsizetype MarkerPosition(QStringView page, QStringView text, qsizetype from);

// Replaces "&gt;", then "&lt;", then "&amp;", each over the whole text, in that order.
void PreparePage(QString& page);

bool IsCommunityItem(QStringView page);
// False when the page says "Invalid Item".
bool IsValidItem(QStringView page);
// The title, or "New item awaiting update..." when the markers are not there.
std::optional<QString> ExtractTitle(QStringView page, Site site);
// The price, 0 when no price is found. buyItNowSeen is set when the page offers a fixed price.
std::optional<Money> ExtractPrice(QStringView page, Site site, bool& buyItNowSeen);
std::optional<qint16> ExtractBidCount(QStringView page);
// The end time as day-first text ("15-Mar-07 18:30:00"), or an empty text when the page has none.
std::optional<QString> ExtractEndTime(QStringView page, Site site);

// Everything one update reads from a page, in one pass over the readers.
struct ItemPage
{
    bool communityItem = false;
    bool validItem = false;
    std::optional<QString> title;
    std::optional<Money> price;
    std::optional<qint16> bids;
    std::optional<QString> endTime;
    // The zone abbreviation printed behind the end time ("PST", "BST"), when there is one.
    std::optional<QString> endZone;
    bool buyItNow = false;
};
ItemPage ReadItemPage(QStringView page, Site site);
