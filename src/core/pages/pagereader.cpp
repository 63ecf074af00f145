// SPDX-License-Identifier: GPL-3.0-or-later
#include "pagereader.h"
#include "sitetime.h"

#include <limits>

#include "core/state/services.h"

namespace {

const QString TitleMarker = QStringLiteral("itemTitle\">");
// Must stay equal to the character count of TitleMarker: the title is read from this many
// characters past the marker's position.
constexpr qsizetype TitleMarkerLength = 11;

// The n characters from a 1-based position, as far as the text reaches.
QStringView Chars(QStringView page, qsizetype from, qsizetype n)
{
    // A start before the first character or past the last one, or a count of zero or less, gives
    // an empty view.
    if (from < 1 || from > page.size() || n <= 0)
        return {};
    // The count is cut to what is left: on a 10-character page, from 8 with n 5 gives characters 8
    // to 10.
    return page.mid(from - 1, qMin(n, page.size() - from + 1));
}

} // namespace

Site SiteFor(const QString& country)
{
    // Any other country text, an empty one included, counts as the US site.
    return country == u"UK" ? Site::UK : Site::US;
}

qsizetype MarkerPosition(QStringView page, QStringView text, qsizetype from)
{
    // A start below 1 searches from the first character.
    if (from < 1)
        from = 1;
    if (from > page.size() + 1)
        return 0;
    const qsizetype at = page.indexOf(text, from - 1, Qt::CaseSensitive);
    // indexOf counts from 0, so adding 1 gives the 1-based position and keeps 0 free for "not
    // found".
    return at < 0 ? 0 : at + 1;
}

void PreparePage(QString& page)
{
    // "&amp;" is replaced last, so a page text of "&amp;gt;" ends as "&gt;" and is not turned
    // further into ">".
    page.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    page.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    page.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

bool IsCommunityItem(QStringView page)
{
    return MarkerPosition(page, u"communityitem", 1) != 0;
}

bool IsValidItem(QStringView page)
{
    return MarkerPosition(page, u"Invalid Item", 1) == 0;
}

std::optional<QString> ExtractTitle(QStringView page, Site site)
{
    // Each break in the marker chain below gives this text, not an empty value; only a too-short
    // US title gives no value.
    const QString& none = TextAwaitingTitle;
    const qsizetype p1 = MarkerPosition(page, u"</script>", 1);
    if (p1 == 0)
        return none;
    // Each search starts at the previous marker's position, so the markers count only in this
    // order.
    const qsizetype p2 = MarkerPosition(page, u"<style", p1);
    if (p2 == 0)
        return none;
    const qsizetype p3 = MarkerPosition(page, TitleMarker, p2);
    if (p3 == 0)
        return none;
    // Starting 3 characters past the first title marker skips it, so the title is taken after the
    // second one.
    const qsizetype p4 = MarkerPosition(page, TitleMarker, p3 + 3);
    if (p4 == 0)
        return none;
    const qsizetype p5 = MarkerPosition(page, u"</h1>", p4);
    if (p5 == 0)
        return none;
    // The text between the end of the second marker and "</h1>": with p4 100 and p5 130,
    // characters 111 to 129.
    QString title = Chars(page, p4 + TitleMarkerLength, p5 - p4 - TitleMarkerLength).toString();
    if (site == Site::US) {
        if (title.size() < 3)
            return std::nullopt;
        // The first 3 characters of a US title are dropped; a shorter title gives no value.
        title.remove(0, 3);
    }
    // Line breaks are removed, not replaced by spaces, so words on either side of one run
    // together.
    title.remove(u'\r');
    title.remove(u'\n');
    return title;
}

std::optional<Money> ExtractPrice(QStringView page, Site site, bool& buyItNowSeen)
{
    // The three labels are tried in this order and the first one found is used.
    qsizetype pos = MarkerPosition(page, u"Current bid", 1);
    if (pos == 0)
        pos = MarkerPosition(page, u"Winning bid:", 1);
    if (pos == 0)
        pos = MarkerPosition(page, u"Starting bid", 1);
    const QString symbol = site == Site::UK ? QStringLiteral("£") : QStringLiteral("$");

    qsizetype start = 0;
    if (pos != 0) {
        const qsizetype s = MarkerPosition(page, symbol, pos);
        if (s == 0)
            return Money(0);
        // In the bid case the amount starts past the symbol; in the fixed-price case below it
        // starts at the symbol itself.
        start = s + 1;
    } else {
        const qsizetype b = MarkerPosition(page, u"Buy It Now", 1);
        if (b == 0)
            return Money(0);
        // Set as soon as the label is found, even when no amount follows and the price reads as 0.
        buyItNowSeen = true;
        const qsizetype s = MarkerPosition(page, symbol, b);
        if (s == 0)
            return Money(0);
        start = s;
    }
    const qsizetype d = MarkerPosition(page, u".", start);
    if (d == 0)
        return Money(0);
    // The text runs to two characters past the first "." from start: start 50 with "." at 52 gives
    // the 5 characters 50 to 54.
    const QStringView text = Chars(page, start, d + 3 - start);
    // The site's own symbol is accepted beside the user's, so a fixed price reads under any locale.
    const auto amount = ParseCurrency(text, symbol);
    if (!amount)
        return std::nullopt;
    return RoundToCurrency(*amount);
}

std::optional<qint16> ExtractBidCount(QStringView page)
{
    const qsizetype p = MarkerPosition(page, u"?ViewBids", 1);
    if (p == 0)
        return qint16(0);
    // "bid" is sought from 10 characters past the link's position.
    const qsizetype q = MarkerPosition(page, u"bid", p + 10);
    if (q == 0)
        return qint16(0);
    // Steps back at most 11 positions from "bid" for a '>'; the count is the text between the two,
    // so '>' at 100 and "bid" at 103 gives characters 101 to 102.
    for (qsizetype i = q; i >= q - 10; --i) {
        // A walk that reaches before the page's start gives no value.
        if (i < 1)
            return std::nullopt;
        if (page.at(i - 1) == u'>')
            return ParseInt16(Chars(page, i + 1, q - i - 1));
    }
    // No '>' within the walk reads as no bids.
    return qint16(0);
}

std::optional<QString> ExtractEndTime(QStringView page, Site site)
{
    const qsizetype head = MarkerPosition(page, u"<head>", 1);
    if (head == 0)
        return QString();
    const qsizetype e = MarkerPosition(page, u"end time", head);
    if (e == 0)
        return QString();
    // The scan position is a 16-bit value: a marker further into the page cannot be read.
    if (e + 9 > std::numeric_limits<qint16>::max())
        return std::nullopt;
    // Without a space at or after e + 8 the page is read as having no end time.
    if (MarkerPosition(page, u" ", e + 8) == 0)
        return QString();
    if (site == Site::UK)
        return Chars(page, e + 9, 19).trimmed().toString();
    if (e + 10 > std::numeric_limits<qint16>::max())
        return std::nullopt;
    // Reorders the US pieces: 2 characters from e + 15, then 3 from e + 11, then 11 from e + 18,
    // joined by '-'.
    return Chars(page, e + 15, 2).toString() + u'-' + Chars(page, e + 11, 3).toString() + u'-' +
           Chars(page, e + 18, 11).toString();
}

ItemPage ReadItemPage(QStringView page, Site site)
{
    // Each reader scans the whole page on its own; only the Buy It Now flag is written by another
    // reader (ExtractPrice).
    ItemPage item;
    item.communityItem = IsCommunityItem(page);
    item.validItem = IsValidItem(page);
    item.title = ExtractTitle(page, site);
    item.price = ExtractPrice(page, site, item.buyItNow);
    item.bids = ExtractBidCount(page);
    item.endTime = ExtractEndTime(page, site);
    item.endZone = ExtractEndZone(page, site);
    return item;
}
