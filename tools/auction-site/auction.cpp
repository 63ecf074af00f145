// SPDX-License-Identifier: GPL-3.0-or-later
#include "auction.h"

#include <algorithm>
#include <cmath>

#include <QRandomGenerator>
#include <QSet>

using namespace Qt::StringLiterals;

namespace auctionsite {

namespace {

// Word lists for titles. They stay clear of the texts the item pages use as markers ("end time", "bid", currency
// symbols), and two carry accents so the non-UTF-8 layout has something to encode.
const QStringList kQualities = {u"Vintage"_s, u"Antique"_s, u"Boxed"_s,    u"Rare"_s,      u"Signed"_s,
                                u"Retro"_s,   u"Mint"_s,    u"Art Deco"_s, u"Victorian"_s, u"Hand-made"_s};
const QStringList kThings = {u"Brass Ship Lamp"_s,     u"Pocket Watch"_s,           u"Fountain Pen"_s,
                             u"50mm Prime Lens"_s,     u"Tin Toy Robot"_s,          u"Vinyl LP Record"_s,
                             u"Porcelain Teapot"_s,    u"Oak Writing Box"_s,        u"Silver Locket"_s,
                             u"Road Bicycle Frame"_s,  u"Mechanical Keyboard"_s,    u"Rangefinder Camera"_s,
                             u"Café Coffee Grinder"_s, u"Crème Brûlée Torch Set"_s, u"Chess Set"_s};
// Two of the six entries are empty, so about one title in three has no suffix.
const QStringList kExtras = {QString(),       QString(), u" - Working"_s, u" with Case"_s, u" & Original Box"_s,
                             u" (Lot of 2)"_s};

const QStringList kSellers = {u"harbourlights"_s, u"oakbarn_finds"_s, u"quill-and-ink"_s, u"tinkerbench"_s,
                              u"northwind_traders"_s};

// End offsets are in site seconds, from 3 minutes to 2 days after the site starts.
constexpr qint64 kMinEndOffsetSecs = 3 * 60;
constexpr qint64 kMaxEndOffsetSecs = 2 * 24 * 3600;
constexpr int kDurationsDays[] = {1, 3, 5, 7, 10};

// Draws again on a repeat, so numbers within one generation are distinct: ten-digit ones fall in
// 1000000000..9999999999, the others in 110000000000..199999999999.
qint64 pickNumber(QRandomGenerator& rng, bool tenDigits, QSet<qint64>& used)
{
    for (;;) {
        const qint64 n = tenDigits ? 1000000000 + qint64(rng.bounded(quint64(9000000000)))
                                   : 110000000000 + qint64(rng.bounded(quint64(90000000000)));
        if (!used.contains(n)) {
            used.insert(n);
            return n;
        }
    }
}

qint64 pickStartPrice(QRandomGenerator& rng)
{
    // Log-uniform from one to two thousand, so that some prices need digit grouping once bids arrive.
    const double dollars = std::exp(rng.generateDouble() * std::log(2000.0));
    static constexpr qint64 kCents[] = {0, 50, 99};
    // Dollars are truncated and cents come from 0, 50 or 99; a draw of 0.5 gives sqrt(2000), about
    // 44.7, so 4400, 4450 or 4499 cents.
    return qint64(dollars) * 100 + kCents[rng.bounded(3)];
}

} // namespace

QStringList GeneratedSellers()
{
    return kSellers;
}

QList<Auction> GenerateAuctions(quint64 seed, int count, const QDateTime& siteStart, double scale)
{
    // The 64-bit seed is split into two words so that the same seed always yields the same list.
    const quint32 seedWords[] = {quint32(seed), quint32(seed >> 32)};
    QRandomGenerator rng(seedWords);
    if (scale <= 0)
        scale = 1.0;
    // Site seconds become real milliseconds divided by scale: at scale 60, 3600 site seconds are
    // 60000 ms.
    const auto siteToRealMs = [scale](double siteSecs) { return qint64(std::llround(siteSecs * 1000.0 / scale)); };

    QList<Auction> auctions;
    auctions.reserve(count);
    QSet<qint64> used;
    for (int i = 0; i < count; ++i) {
        Auction a;
        // Listings 3, 10, 17 and so on get ten-digit numbers.
        a.number = pickNumber(rng, i % 7 == 3, used);
        a.title = kQualities[rng.bounded(int(kQualities.size()))] + u' ' + kThings[rng.bounded(int(kThings.size()))] +
                  kExtras[rng.bounded(int(kExtras.size()))];
        a.seller = kSellers[rng.bounded(int(kSellers.size()))];
        // Listings 5, 11, 17 and so on are fixed price and get no bids.
        a.fixedPrice = i % 6 == 5;
        a.startPriceCents = pickStartPrice(rng);
        // The step is 5% of the start price rounded down to 25 cents, at least 25: 4450 gives 222,
        // then 200 cents.
        a.bidStepCents = std::max<qint64>(25, (a.startPriceCents / 20) / 25 * 25);

        // Log-uniform between 180 and 172800 seconds; a draw of 0.5 gives 180 * sqrt(960), about
        // 5577 s.
        const double endOffset =
            kMinEndOffsetSecs * std::pow(double(kMaxEndOffsetSecs) / kMinEndOffsetSecs, rng.generateDouble());
        // The duration is at least an hour longer than the end offset, so every listing started at
        // least an hour before the site did.
        const double duration = std::max<double>(kDurationsDays[rng.bounded(5)] * 86400.0, endOffset + 3600.0);
        // Pages state end times to the second, so the listing ends on a whole second.
        a.end = QDateTime::fromSecsSinceEpoch(siteStart.addMSecs(siteToRealMs(endOffset)).toSecsSinceEpoch(), Qt::UTC);
        a.start = siteStart.addMSecs(siteToRealMs(endOffset - duration));

        if (!a.fixedPrice) {
            // About one listing in six gets no bid at all; the rest crowd towards the close, as bidders do.
            const int bids = rng.bounded(6) == 0 ? 0 : int(rng.bounded(1, 31));
            const qint64 spanMs = a.start.msecsTo(a.end);
            for (int b = 0; b < bids; ++b) {
                const double u = rng.generateDouble();
                // Three draws in ten land in the last 2% of the span; the others use a cube root,
                // which skews towards the end: u = 0.125 gives 0.5.
                const double fraction = rng.bounded(10) < 3 ? 0.98 + 0.02 * u : std::cbrt(u);
                // Using spanMs - 1 keeps every bid before the end.
                a.bidTimes.append(a.start.addMSecs(qint64(fraction * double(spanMs - 1))));
            }
            std::sort(a.bidTimes.begin(), a.bidTimes.end());
        }
        auctions.append(a);
    }
    return auctions;
}

int BidsAt(const Auction& auction, const QDateTime& now)
{
    // Bids after the end never count, and a bid exactly at the cutoff does.
    const QDateTime cutoff = std::min(now, auction.end);
    return int(std::count_if(auction.bidTimes.cbegin(), auction.bidTimes.cend(),
                             [&cutoff](const QDateTime& t) { return t <= cutoff; }));
}

qint64 PriceCentsAt(const Auction& auction, const QDateTime& now)
{
    const int bids = BidsAt(auction, now);
    // The first bid leaves the start price and each later one adds a step: 3 bids on 4450 with
    // step 200 give 4850.
    return bids == 0 ? auction.startPriceCents : auction.startPriceCents + auction.bidStepCents * (bids - 1);
}

bool HasEnded(const Auction& auction, const QDateTime& now)
{
    // An auction counts as ended from its end instant itself.
    return auction.end <= now;
}

} // namespace auctionsite
