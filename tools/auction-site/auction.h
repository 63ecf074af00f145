// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace auctionsite {

// One listing of the local auction site. Times are absolute; the pages state them in the site's own zone.
struct Auction
{
    qint64 number = 0; // 10 to 12 digits
    QString title;
    QString seller;
    qint64 startPriceCents = 0; // the starting bid, or the price of a fixed-price item
    qint64 bidStepCents = 0;
    QDateTime start;
    QDateTime end;
    bool fixedPrice = false;   // "Buy It Now" only: never takes bids
    QList<QDateTime> bidTimes; // ascending; a bid counts once its time has come

    friend bool operator==(const Auction&, const Auction&) = default;
};

// Makes `count` listings from `seed`; the same seed and start give the same listings. End times lie from a few
// minutes to two days after `siteStart` in site time, and every site interval is divided by `scale` (60: one real
// second is a site minute).
QList<Auction> GenerateAuctions(quint64 seed, int count, const QDateTime& siteStart, double scale = 1.0);

// The sellers the generator draws from.
QStringList GeneratedSellers();

// Bids placed up to `now`: none before the start, none after the end.
int BidsAt(const Auction& auction, const QDateTime& now);

// The current (or winning) price at `now`: the starting price until the first bid, then one step per further bid.
qint64 PriceCentsAt(const Auction& auction, const QDateTime& now);

bool HasEnded(const Auction& auction, const QDateTime& now);

} // namespace auctionsite
