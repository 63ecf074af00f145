// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimeZone>

#include "auctionsite.h"
#include "harness.h"

// A loaded main window whose sites point at an in-process local auction site. The site's clock and
// Talvon's clock are both fixed; Talvon's reads the US site's wall time (Los Angeles), as a synchronised
// clock would. Timer1 is stopped: tests drive the tick themselves.
struct SiteHarness : Harness
{
    auctionsite::AuctionSite site;
    QDateTime siteNow = QDateTime(QDate(2026, 12, 13), QTime(20, 0), QTimeZone::utc());
    QList<QPair<int, QString>> panels;

    explicit SiteHarness(qint16 updateMinutes = 5, bool updateActive = true, bool syncTime = false);

    // Moves both clocks on.
    void Advance(qint64 seconds);
    // Talvon's clock set to the site's time as seen in the zone of the chosen country.
    void SyncClocks();
    // Adds an auction to the site that ends the given number of seconds after the site's now.
    auctionsite::Auction AddAuction(qint64 number, qint64 endsInSecs, int bids = 2, bool fixedPrice = false,
                                    const QString& title = QString());
    // A row as the item update leaves it after its first fetch.
    int AddFetchedRow(qint64 number, bool ticked = false);
    int RowOf(qint64 number) const;
    QString Cell(qint64 number, int column) const;
    int ItemRequests(qint64 number) const;
    QStringList PanelTexts(int panel) const;
};
