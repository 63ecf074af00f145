// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "auction.h"

namespace auctionsite {

// The two national sites. They differ in currency, in the zone and order of the end time, in the markup around
// the title and in the declared character set.
enum class Layout { Us, Uk };

// The two reference-time cities.
enum class City { London, LosAngeles };

// Variations of an item page for test fixtures; the defaults give the page the site serves.
struct ItemPageOptions
{
    bool lineBreakInTitle = false;     // CR LF after the title's first blank
    bool titleIsMarkup = false;        // the title goes in verbatim instead of escaped, for entity fixtures
    bool omitEndTime = false;          // no "end time" anywhere
    bool omitCurrencySymbol = false;   // "7.25 USD" instead of "US $7.25"
    bool priceWithoutPoint = false;    // "1,234" with no "." anywhere behind it
    bool bidCountAwayFromLink = false; // the last ">" before "bids" stands more than 10 characters away
    bool titleWithoutMarker = false;   // the heading no longer carries the title marker, as after a redesign
    bool withoutItemMarker = false;    // no item-page marker anywhere, as a redesigned or consent page

    friend bool operator==(const ItemPageOptions&, const ItemPageOptions&) = default;
};

// The item page of `auction` as it looks at `now`: title, current/winning/starting or fixed price, bid link and end
// time, in ordinary markup of about 100 KB.
QString BuildItemPage(const Auction& auction, Layout layout, const QDateTime& now, const ItemPageOptions& options = {});

// The answer for an auction number the site does not know: a proper page that says "Invalid Item".
QString BuildInvalidItemPage(qint64 number, Layout layout);

// The bid history an item page links to.
QString BuildBidHistoryPage(const Auction& auction, Layout layout, const QDateTime& now);

// The reference-time page of `city` at `now`. Without `withLocalTime` the clock is labelled so that a reader finds
// no "Local Time".
QString BuildTimePage(City city, const QDateTime& now, bool withLocalTime = true);

// The listing of a seller's running auctions (the caller picks them); every item appears as "itemZ" and its number.
QString BuildSellerPage(const QString& seller, const QList<Auction>& auctions, Layout layout, const QDateTime& now);
QString BuildUnknownSellerPage(const QString& seller, Layout layout);

// The maker's version page announces `version` ("1.7.5") as its digits one after another ("175").
QString BuildVersionPage(const QString& version);
QString BuildDownloadPage(const QString& version);

// The home page: every auction with its number, title, price, bids and time left, for a person to copy from.
QString BuildIndexPage(const QList<Auction>& auctions, const QDateTime& now);

QString BuildNotFoundPage(const QString& path);

// The character set each layout declares, and the page turned into bytes in it.
QByteArray PageCharset(Layout layout);
QByteArray EncodePage(const QString& page, Layout layout);

// "Mar-15-07 18:30:00 PDT" (US, Los Angeles time) or "15-Mar-07 18:30:00 GMT" (UK, London time).
QString FormatEndTime(const QDateTime& when, Layout layout);

// Two decimals with a point, thousands grouped by commas: "1,234.50".
QString FormatPrice(qint64 cents);

// "2d 03h 15m", "45m 10s", or "Ended" when nothing is left.
QString FormatTimeLeft(qint64 seconds);

// Escapes "&", "<" and ">" only: these are the entities the program turns back, so a title survives the trip.
QString EscapeText(const QString& text);

} // namespace auctionsite
