// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages.h"

#include <algorithm>
#include <cstdlib>

#include <QRandomGenerator>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace auctionsite {

namespace {

// Item pages are padded to about this many characters, like the site's real pages.
constexpr qsizetype kItemPageSize = 100 * 1024;

// Short month names, indexed by QDate::month() - 1, for the end-time stamps.
const char* const kMonthsShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Full month names for the clock line of the time page.
const char* const kMonthsLong[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Description words. None ends in "end" or begins with "time", none holds "bid": the readers search the whole
// page for those.
const QStringList kWords = {
    u"the"_s,        u"piece"_s,      u"shows"_s,    u"light"_s,   u"wear"_s,      u"from"_s,     u"careful"_s,
    u"use"_s,        u"over"_s,       u"many"_s,     u"years"_s,   u"and"_s,       u"comes"_s,    u"a"_s,
    u"smoke-free"_s, u"home"_s,       u"original"_s, u"finish"_s,  u"is"_s,        u"bright"_s,   u"with"_s,
    u"no"_s,         u"chips"_s,      u"or"_s,       u"cracks"_s,  u"please"_s,    u"see"_s,      u"photos"_s,
    u"for"_s,        u"condition"_s,  u"all"_s,      u"parts"_s,   u"work"_s,      u"as"_s,       u"they"_s,
    u"should"_s,     u"packed"_s,     u"care"_s,     u"shipped"_s, u"within"_s,    u"two"_s,      u"working"_s,
    u"days"_s,       u"of"_s,         u"payment"_s,  u"colour"_s,  u"may"_s,       u"vary"_s,     u"slightly"_s,
    u"between"_s,    u"screens"_s,    u"measures"_s, u"about"_s,   u"inches"_s,    u"across"_s,   u"weighs"_s,
    u"ounces"_s,     u"cleaned"_s,    u"tested"_s,   u"stored"_s,  u"dry"_s,       u"cupboard"_s, u"drawer"_s,
    u"box"_s,        u"collection"_s, u"estate"_s,   u"genuine"_s, u"item"_s,      u"not"_s,      u"reproduction"_s,
    u"questions"_s,  u"welcome"_s,    u"combined"_s, u"postage"_s, u"available"_s, u"on"_s,       u"request"_s,
    u"thanks"_s,     u"looking"_s};

// Split at '|' into 34 names. navigation numbers them from 1 in this order in its ?cat= links.
const QStringList kCategories =
    QStringLiteral("Antiques|Art|Baby|Books|Business & Industrial|Cameras & Photo|Cell Phones|Clothing & Shoes|"
                   "Coins & Paper Money|Collectibles|Computers|Consumer Electronics|Crafts|Dolls & Bears|"
                   "DVDs & Movies|Entertainment Memorabilia|Gift Cards|Health & Beauty|Home & Garden|"
                   "Jewelry & Watches|Music|Musical Instruments|Pet Supplies|Pottery & Glass|Real Estate|Services|"
                   "Sporting Goods|Sports Memorabilia|Stamps|Tickets|Toys & Hobbies|Travel|Video Games|"
                   "Everything Else")
        .split(u'|');

// Head script of the item page: plain code that uses none of the readers' markers (no currency sign, no
// "end time", no closing script tag).
const auto kHeadScript = QLatin1String(R"JS(var vi = window.vi || {};
(function (w, d) {
    'use strict';
    function onReady(fn) {
        if (d.readyState !== 'loading') { fn(); } else { d.addEventListener('DOMContentLoaded', fn); }
    }
    function byId(id) { return d.getElementById(id); }
    function toggle(el) { if (el) { el.style.display = el.style.display === 'none' ? '' : 'none'; } }
    function pad(n) { return n < 10 ? '0' + n : String(n); }
    function countdown(el, secs) {
        if (!el) { return; }
        var left = secs;
        var tick = function () {
            if (left <= 0) { el.textContent = 'Ended'; return; }
            var h = Math.floor(left / 3600), m = Math.floor((left % 3600) / 60), s = left % 60;
            el.textContent = h + 'h ' + pad(m) + 'm ' + pad(s) + 's';
            left -= 1;
            w.setTimeout(tick, 1000);
        };
        tick();
    }
    vi.track = function (what) {
        var img = new Image();
        img.src = '/t.gif?e=' + encodeURIComponent(what) + '&r=' + Math.random();
    };
    vi.countdown = countdown;
    onReady(function () {
        var links = d.querySelectorAll('a[data-track]');
        for (var i = 0; i < links.length; i++) {
            links[i].addEventListener('click', function (ev) {
                vi.track(ev.currentTarget.getAttribute('data-track'));
            });
        }
        var more = byId('vi-desc-more');
        if (more) { more.addEventListener('click', function () { toggle(byId('vi-desc-rest')); }); }
        var left = byId('vi-left');
        if (left) { countdown(left, parseInt(left.getAttribute('data-secs'), 10)); }
    });
})(window, document);
)JS");

// One panel module of the trailing script; repeated with numbers to give the page its bulk.
const auto kModuleScript = QLatin1String(R"JS(vi.modules = vi.modules || [];
vi.modules.push({ name: 'panel%1', weight: %1, init: function (root) {
    var nodes = root.querySelectorAll('.panel-%1 li');
    for (var i = 0; i < nodes.length; i++) { nodes[i].className += ' ready'; }
    return nodes.length;
} });
)JS");

// The stylesheet that openPage puts into the head of every site page it opens.
const auto kStyle =
    QLatin1String(R"CSS(body { margin: 0; font: 13px/1.4 Verdana, Arial, sans-serif; color: #333; background: #fff; }
a { color: #0654ba; text-decoration: none; }
a:hover { text-decoration: underline; }
.gh-w { border-bottom: 1px solid #ccc; padding: 6px 12px; background: #f7f7f7; }
.gh-w ul { list-style: none; margin: 0; padding: 0; }
.gh-w li { display: inline; margin-right: 10px; }
.gh-cat { columns: 4; font-size: 11px; }
#CentralArea { max-width: 980px; margin: 0 auto; padding: 10px 12px; }
.vi-hdr { font-size: 11px; color: #777; margin-bottom: 4px; }
.vi-hdr .itemTitle { font-weight: normal; }
h1.itemTitle { font-size: 20px; font-weight: bold; margin: 4px 0 12px 0; }
.vi-summary { border-collapse: collapse; margin-bottom: 16px; }
.vi-summary th { text-align: right; font-weight: normal; color: #555; padding: 3px 8px 3px 0; vertical-align: top; }
.vi-summary td { padding: 3px 0; }
.vi-price { font-size: 18px; font-weight: bold; }
.vi-end { color: #555; font-size: 12px; }
.vi-ended { color: #c00; font-weight: bold; margin: 6px 0; }
.vi-btn { display: inline-block; padding: 5px 14px; border: 1px solid #999; border-radius: 3px; background: #eee; }
.vi-desc { border-top: 1px solid #ddd; padding-top: 10px; }
.vi-desc p { margin: 0 0 10px 0; }
.vi-ship table { border-collapse: collapse; }
.vi-ship td, .vi-ship th { border: 1px solid #ddd; padding: 4px 8px; }
.gf { border-top: 1px solid #ccc; margin-top: 24px; padding: 10px 12px; font-size: 11px; color: #777; }
.gf a { color: #777; margin-right: 8px; }
)CSS");

// National settings chosen by siteInfo. The page builders take prefix, symbol, currency code,
// location, zone and language from here, and the other differences between layouts come from
// explicit layout checks.
struct SiteInfo
{
    QString prefix;       // path prefix of the national site
    QString symbol;       // what stands before a price
    QString currencyCode; // what follows a price written without symbol
    // Text of the "Item location" row on the item page.
    QString location;
    // Zone id used to convert times and to choose between BST/GMT and PDT/PST.
    QString zoneName;
    // Value of the html lang attribute.
    QString lang;
};

// Uk gets the "/uk" prefix, the pound sign and the London zone. Any other layout gets the US
// values with an empty prefix, so its paths start right at "/".
SiteInfo siteInfo(Layout layout)
{
    if (layout == Layout::Uk)
        return {u"/uk"_s, u"£"_s, u"GBP"_s, u"Bristol, United Kingdom"_s, u"Europe/London"_s, u"en-GB"_s};
    return {QString(), u"US $"_s, u"USD"_s, u"Portland, Oregon, United States"_s, u"America/Los_Angeles"_s, u"en-US"_s};
}

QString numberText(qint64 n)
{
    return QString::number(n);
}

// Pads with zeros to at least two digits: 5 gives "05" and 12 stays "12". Longer numbers are not
// cut.
QString two(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// Picks 8 to 16 words from kWords (bounded excludes its upper limit), capitalises the first word
// and ends with a point. kWords holds no empty word, so word[0] always exists.
QString sentence(QRandomGenerator& rng)
{
    const int count = int(rng.bounded(8, 17));
    QString s;
    for (int i = 0; i < count; ++i) {
        QString word = kWords[rng.bounded(int(kWords.size()))];
        if (i == 0)
            word[0] = word[0].toUpper();
        else
            s += u' ';
        s += word;
    }
    return s + u'.';
}

// Wraps 3 to 6 sentences in one paragraph that ends with CRLF, like all markup built here.
QString paragraph(QRandomGenerator& rng)
{
    QString p = u"<p>"_s;
    const int count = int(rng.bounded(3, 7));
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            p += u' ';
        p += sentence(rng);
    }
    return p + u"</p>\r\n"_s;
}

// Opens a site page with the doctype, the layout's language and charset, the head script if asked
// for, the stylesheet and the opening body tag. The charset named here comes from PageCharset,
// which matches the encoding that EncodePage uses for the bytes.
QString openPage(Layout layout, const QString& title, bool withScript)
{
    QString html = u"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html lang=\""_s +
                   siteInfo(layout).lang +
                   u"\">\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset="_s +
                   QString::fromLatin1(PageCharset(layout)) + u"\">\r\n<title>"_s + title + u"</title>\r\n"_s;
    if (withScript)
        html += u"<script type=\"text/javascript\">\r\n"_s + kHeadScript + u"</script>\r\n"_s;
    html += u"<style type=\"text/css\">\r\n"_s + kStyle + u"</style>\r\n</head>\r\n<body>\r\n"_s;
    return html;
}

// Builds the header bar: four links to the prefix root, a search form, and one link per category.
// Under Uk every link starts with "/uk/".
QString navigation(Layout layout)
{
    const QString prefix = siteInfo(layout).prefix;
    QString nav = u"<div id=\"gh\" class=\"gh-w\">\r\n<ul>\r\n"_s;
    nav += u"<li><a href=\""_s + prefix + u"/\" data-track=\"home\">Home</a></li>\r\n"_s;
    nav += u"<li><a href=\""_s + prefix + u"/\" data-track=\"account\">My account</a></li>\r\n"_s;
    nav += u"<li><a href=\""_s + prefix + u"/\" data-track=\"sell\">Sell</a></li>\r\n"_s;
    nav += u"<li><a href=\""_s + prefix + u"/\" data-track=\"help\">Help</a></li>\r\n</ul>\r\n"_s;
    nav += u"<form action=\""_s + prefix + u"/\" method=\"get\"><input type=\"text\" name=\"q\" size=\"40\">"_s +
           u" <input type=\"submit\" value=\"Search\"></form>\r\n<ul class=\"gh-cat\">\r\n"_s;
    // Category links use i + 1, so "Antiques" is ?cat=1 and "Everything Else" is ?cat=34. Names
    // such as "Art & Craft" style entries have their '&' escaped to "&amp;" by EscapeText.
    for (qsizetype i = 0; i < kCategories.size(); ++i) {
        nav += u"<li><a href=\""_s + prefix + u"/?cat="_s + QString::number(i + 1) + u"\">"_s +
               EscapeText(kCategories[i]) + u"</a></li>\r\n"_s;
    }
    return nav + u"</ul>\r\n</div>\r\n"_s;
}

// Six links to the prefix root, then the notice paragraph.
QString footer(Layout layout)
{
    const QString prefix = siteInfo(layout).prefix;
    QString f = u"<div id=\"gf\" class=\"gf\">\r\n"_s;
    for (const auto& label : {u"About the site"_s, u"Announcements"_s, u"Safety centre"_s, u"Policies"_s, u"Site map"_s,
                              u"Help and contact"_s}) {
        f += u"<a href=\""_s + prefix + u"/\">"_s + label + u"</a>\r\n"_s;
    }
    return f + u"<p>Copyright 1995-2026 Auction Site test pages. All rights reserved. Use of this web site constitutes "
               "acceptance of its user agreement and privacy policy.</p>\r\n</div>\r\n"_s;
}

QString closePage()
{
    return u"</body>\r\n</html>\r\n"_s;
}

// Keeps ASCII letters and digits, turns each run of other characters into one '-', and drops
// trailing dashes. For example, "Old Brass Lamp (1920s)" gives "Old-Brass-Lamp-1920s". A title
// with nothing to keep gives "item".
QString slug(const QString& title)
{
    QString s;
    for (const QChar c : title) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            s += c;
        else if (!s.endsWith(u'-'))
            s += u'-';
    }
    while (s.endsWith(u'-'))
        s.chop(1);
    return s.isEmpty() ? u"item"_s : s;
}

// The '&' is already written as "&amp;" because the result goes straight into href attributes.
QString itemHref(const Auction& auction, Layout layout)
{
    return siteInfo(layout).prefix + u"/ws/eBayISAPI.dll?ViewItem&amp;item="_s + numberText(auction.number);
}

// The short address a browser shows for an item: /itm/<title words>/<number>.
QString shortItemHref(const Auction& auction, Layout layout)
{
    return siteInfo(layout).prefix + u"/itm/"_s + slug(auction.title) + u'/' + numberText(auction.number);
}

// Only the daylight question goes to the zone data. The abbreviations are fixed strings chosen by
// layout, not names read from the zone.
QString zoneAbbreviation(const QDateTime& when, Layout layout)
{
    const QTimeZone zone(siteInfo(layout).zoneName.toLatin1());
    const bool summer = zone.isDaylightTime(when);
    if (layout == Layout::Uk)
        return summer ? u"BST"_s : u"GMT"_s;
    return summer ? u"PDT"_s : u"PST"_s;
}

} // namespace

// Replaces only '&', '<' and '>'. Quotes pass through unchanged.
QString EscapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'<')
            out += u"&lt;"_s;
        else if (c == u'>')
            out += u"&gt;"_s;
        else
            out += c;
    }
    return out;
}

QByteArray PageCharset(Layout layout)
{
    // Qt 6.4's own decoders know ISO-8859-1 by name but not windows-1252, and the two agree on the pound sign.
    return layout == Layout::Uk ? QByteArrayLiteral("ISO-8859-1") : QByteArrayLiteral("UTF-8");
}

// Uk pages become Latin-1 bytes, which matches the ISO-8859-1 that PageCharset names, so the pound
// sign is one byte. US pages become UTF-8.
QByteArray EncodePage(const QString& page, Layout layout)
{
    return layout == Layout::Uk ? page.toLatin1() : page.toUtf8();
}

// Converts the instant into the layout's zone. The UK form is dd-Mon-yy HH:mm:ss followed by BST
// or GMT. The US form puts the month first, Mon-dd-yy, followed by PDT or PST. The year is cut to
// two digits.
QString FormatEndTime(const QDateTime& when, Layout layout)
{
    const QDateTime local = when.toTimeZone(QTimeZone(siteInfo(layout).zoneName.toLatin1()));
    const QDate d = local.date();
    const QString month = QString::fromLatin1(kMonthsShort[d.month() - 1]);
    const QString yy = two(d.year() % 100);
    const QString clock = local.time().toString(u"HH:mm:ss"_s);
    const QString zone = zoneAbbreviation(when, layout);
    if (layout == Layout::Uk)
        return two(d.day()) + u'-' + month + u'-' + yy + u' ' + clock + u' ' + zone;
    return month + u'-' + two(d.day()) + u'-' + yy + u' ' + clock + u' ' + zone;
}

// Splits off the sign and works on the absolute value. Commas go in from the right every three
// digits, so earlier inserts do not move later positions. For example, 123456789 gives "1234567",
// then "1234,567", then "1,234,567", and finally "1,234,567.89". -5 gives "-0.05".
QString FormatPrice(qint64 cents)
{
    const bool negative = cents < 0;
    const qint64 abs = negative ? -cents : cents;
    QString whole = QString::number(abs / 100);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? u"-"_s : QString()) + whole + u'.' + two(int(abs % 100));
}

// Zero or less gives "Ended". For example, 90061 gives "1d 01h 01m", 3725 gives "1h 02m 05s", and
// 65 gives "1m 05s". The seconds are dropped once days appear.
QString FormatTimeLeft(qint64 seconds)
{
    if (seconds <= 0)
        return u"Ended"_s;
    const qint64 days = seconds / 86400;
    const int hours = int(seconds % 86400 / 3600);
    const int minutes = int(seconds % 3600 / 60);
    const int secs = int(seconds % 60);
    if (days > 0)
        return QString::number(days) + u"d "_s + two(hours) + u"h "_s + two(minutes) + u'm';
    if (hours > 0)
        return QString::number(hours) + u"h "_s + two(minutes) + u"m "_s + two(secs) + u's';
    return QString::number(minutes) + u"m "_s + two(secs) + u's';
}

// Builds the page from pieces. top runs up to the price text, rest runs from the end of the price
// span to the end of the summary table, and tail holds postage, the footer and 60 script modules.
// Description paragraphs are then added until the total reaches kItemPageSize. Each flag in
// options changes one marker or format.
QString BuildItemPage(const Auction& auction, Layout layout, const QDateTime& now, const ItemPageOptions& options)
{
    const SiteInfo site = siteInfo(layout);
    const QString number = numberText(auction.number);
    const bool ended = HasEnded(auction, now);
    // Fixed-price listings show no bids and their start price. Auctions show the bid count and
    // price reached at now.
    const int bids = auction.fixedPrice ? 0 : BidsAt(auction, now);
    const qint64 priceCents = auction.fixedPrice ? auction.startPriceCents : PriceCentsAt(auction, now);

    QString title = options.titleIsMarkup ? auction.title : EscapeText(auction.title);
    // Adds CRLF after the first blank, or at the middle if there is none, so "Old lamp" becomes
    // "Old \r\nlamp". This happens after escaping.
    if (options.lineBreakInTitle) {
        const qsizetype blank = title.indexOf(u' ');
        title.insert(blank < 0 ? title.size() / 2 : blank + 1, u"\r\n"_s);
    }

    QString price = FormatPrice(priceCents);
    // Cuts at the point, so "1,234.50" becomes "1,234". Then either the code follows the number
    // ("1,234 GBP") or the symbol comes before it.
    if (options.priceWithoutPoint)
        price.truncate(price.indexOf(u'.'));
    price = options.omitCurrencySymbol ? QString(price + u' ' + site.currencyCode) : QString(site.symbol + price);

    // The checks run in order. A fixed price comes first, then zero bids, which give "Starting
    // bid:" even after the end. An ended auction with bids gives "Winning bid:", and anything else
    // gives "Current bid:".
    QString priceLabel;
    if (auction.fixedPrice)
        priceLabel = u"Buy It Now price:"_s;
    else if (bids == 0)
        priceLabel = u"Starting bid:"_s;
    else if (ended)
        priceLabel = u"Winning bid:"_s;
    else
        priceLabel = u"Current bid:"_s;

    // top stays outside the replacement of '.' below, so the title, navigation and head script
    // keep their points even with priceWithoutPoint.
    QString top = openPage(layout, u"Item "_s + number + u" | Auction Site"_s, true);
    top += navigation(layout);
    // The class of the main div is the item marker, and withoutItemMarker swaps "communityitem"
    // for "vi-main".
    top += options.withoutItemMarker ? u"<div id=\"CentralArea\" class=\"vi-main\">\r\n"_s
                                     : u"<div id=\"CentralArea\" class=\"communityitem\">\r\n"_s;
    // The first title marker: the small header above the real title.
    top += u"<div class=\"vi-hdr\"><span class=\"itemTitle\">Item number: "_s + number + u"</span> | <a href=\""_s +
           site.prefix + u"/?cat=1\">Back to list</a></div>\r\n"_s;
    if (ended)
        top += u"<div class=\"vi-ended\">This listing has closed.</div>\r\n"_s;
    // The US site starts the heading with a line break and a blank, which its reader drops.
    top += (options.titleWithoutMarker ? u"<h1 class=\"it-ttl\">"_s : u"<h1 class=\"itemTitle\">"_s) +
           (layout == Layout::Us ? u"\r\n "_s : QString()) + title + u"</h1>\r\n"_s;
    top += u"<table class=\"vi-summary\" cellpadding=\"0\" cellspacing=\"0\">\r\n<tr><th>"_s + priceLabel +
           u"</th><td><span id=\"prcIsum\" class=\"vi-price\">"_s + price;

    QString rest = u"</span></td></tr>\r\n"_s;
    if (auction.fixedPrice) {
        rest += u"<tr><th></th><td><a class=\"vi-btn\" href=\""_s + itemHref(auction, layout) +
                u"\" data-track=\"bin\">Buy It Now</a></td></tr>\r\n"_s;
    } else {
        const QString count = QString::number(bids);
        const QString noun = bids == 1 ? u"bid"_s : u"bids"_s;
        // With bidCountAwayFromLink the count is bold and two non-breaking spaces stand before the
        // noun, "<b>3</b>&nbsp;&nbsp;bids" in place of "3 bids".
        const QString linkText = options.bidCountAwayFromLink ? QString(u"<b>"_s + count + u"</b>&nbsp;&nbsp;"_s + noun)
                                                              : QString(count + u' ' + noun);
        rest += u"<tr><th>History:</th><td><a href=\""_s + site.prefix + u"/ws/eBayISAPI.dll?ViewBids&amp;item="_s +
                number + u"\">"_s + linkText + u"</a></td></tr>\r\n"_s;
    }
    // data-secs is held at 0 or more for the countdown script. The visible text uses the raw
    // value, which FormatTimeLeft shows as "Ended" once it is not positive.
    const qint64 secondsLeft = now.secsTo(auction.end);
    rest += u"<tr><th>Time left:</th><td><span id=\"vi-left\" data-secs=\""_s +
            QString::number(std::max<qint64>(0, secondsLeft)) + u"\">"_s + FormatTimeLeft(secondsLeft) +
            u"</span></td></tr>\r\n"_s;
    if (!options.omitEndTime) {
        const QString label = auction.fixedPrice ? u"Listing end time:"_s : u"Auction end time:"_s;
        // The US reader counts on two blanks after the colon, the UK reader on one.
        const QString gap = layout == Layout::Us ? u"  "_s : u" "_s;
        rest += u"<tr><td colspan=\"2\" class=\"vi-end\">"_s + label + gap + FormatEndTime(auction.end, layout) +
                u"</td></tr>\r\n"_s;
    }
    rest += u"<tr><th>Seller:</th><td><a href=\""_s + site.prefix + u"/_W0QQsassZ"_s + EscapeText(auction.seller) +
            u"\">"_s + EscapeText(auction.seller) + u"</a></td></tr>\r\n"_s;
    rest += u"<tr><th>Item location:</th><td>"_s + site.location + u"</td></tr>\r\n</table>\r\n"_s;

    // Folds the high 32 bits of the number into the low ones as the seed, so an item's description
    // sentences come out in the same order every time.
    QRandomGenerator rng(quint32(auction.number ^ (auction.number >> 32)));
    QString tail =
        u"<div class=\"vi-ship\">\r\n<h2>Postage and payment</h2>\r\n<table>\r\n"_s +
        u"<tr><th>Service</th><th>Delivery</th></tr>\r\n"_s +
        u"<tr><td>Standard postage</td><td>3 to 5 working days</td></tr>\r\n"_s +
        u"<tr><td>Express postage</td><td>1 to 2 working days</td></tr>\r\n</table>\r\n</div>\r\n</div>\r\n"_s +
        footer(layout) + u"<script type=\"text/javascript\">\r\n"_s;
    // arg fills every %1 in the module text, giving the panels panel1 to panel60.
    for (int i = 1; i <= 60; ++i)
        tail += QString(kModuleScript).arg(i);
    tail += u"</script>\r\n"_s + closePage();

    QString description = u"<div id=\"vi-desc\" class=\"vi-desc\">\r\n<h2>Item description</h2>\r\n"_s;
    // Lengths are counted in QChars, not bytes. The loop stops at the first paragraph that brings
    // the total to 102400 or more, and the closing div then goes just past that. With
    // priceWithoutPoint, each '.' in after grows to five characters, which makes the page longer
    // still.
    while (top.size() + rest.size() + description.size() + tail.size() < kItemPageSize)
        description += paragraph(rng);
    description += u"</div>\r\n"_s;

    QString after = rest + description + tail;
    if (options.priceWithoutPoint)
        after.replace(u'.', u"&#46;"_s); // a browser still shows points; a plain-text search finds none
    return top + after;
}

// Uses no head script, and the number is shown as it was asked for.
QString BuildInvalidItemPage(qint64 number, Layout layout)
{
    return openPage(layout, u"Invalid Item | Auction Site"_s, false) + navigation(layout) +
           u"<div id=\"CentralArea\" class=\"communityitem\">\r\n<h2>Invalid Item</h2>\r\n"_s +
           u"<p>The item number "_s + numberText(number) +
           u" you asked for could not be found. It may have been removed, or the number may be wrong. "
           "Check the number and try again.</p>\r\n</div>\r\n"_s +
           footer(layout) + closePage();
}

// Lists bids newest first. Bid i costs startPriceCents plus (i - 1) steps, and its time is
// bidTimes[i - 1]. For example, with a 1000-cent start, a 250-cent step and 3 bids, the rows read
// 15.00, 12.50 and 10.00. A fixed-price listing gives an empty table.
QString BuildBidHistoryPage(const Auction& auction, Layout layout, const QDateTime& now)
{
    const SiteInfo site = siteInfo(layout);
    QString html = openPage(layout, u"Bid history for item "_s + numberText(auction.number), false) +
                   navigation(layout) + u"<div id=\"CentralArea\">\r\n<h2>Bid history</h2>\r\n<p>Item: <a href=\""_s +
                   itemHref(auction, layout) + u"\">"_s + EscapeText(auction.title) + u"</a></p>\r\n"_s +
                   u"<table class=\"vi-summary\">\r\n<tr><th>Amount</th><th>Time</th></tr>\r\n"_s;
    const int bids = auction.fixedPrice ? 0 : BidsAt(auction, now);
    for (int i = bids; i >= 1; --i) {
        const qint64 cents = auction.startPriceCents + auction.bidStepCents * (i - 1);
        html += u"<tr><td>"_s + site.symbol + FormatPrice(cents) + u"</td><td>"_s +
                FormatEndTime(auction.bidTimes[i - 1], layout) + u"</td></tr>\r\n"_s;
    }
    return html + u"</table>\r\n</div>\r\n"_s + footer(layout) + closePage();
}

// Builds a world-clock page for London or Los Angeles. now is converted to the city's zone for the
// date and the clock.
QString BuildTimePage(City city, const QDateTime& now, bool withLocalTime)
{
    const bool london = city == City::London;
    const QTimeZone zone(london ? QByteArrayLiteral("Europe/London") : QByteArrayLiteral("America/Los_Angeles"));
    const QDateTime local = now.toTimeZone(zone);
    const QDate d = local.date();
    const QString place = london ? u"London, England, United Kingdom"_s : u"Los Angeles, California, U.S.A."_s;
    // offsetFromUtc includes daylight time, and the division truncates toward zero. -28800 seconds
    // gives "UTC-8", and 0 gives "UTC+0".
    const int offsetHours = zone.offsetFromUtc(now) / 3600;
    const QString utc = u"UTC"_s + (offsetHours >= 0 ? u"+"_s : u"-"_s) + QString::number(std::abs(offsetHours));

    // "Today is " is the nine characters the reader skips behind "<b>"; the only colons after it are the clock's.
    const QString clock = u"<b>Today is "_s + QString::fromLatin1(kMonthsLong[d.month() - 1]) + u' ' +
                          QString::number(d.day()) + u", "_s + local.time().toString(u"HH:mm:ss"_s) + u' ' +
                          QString::number(d.year()) + u"</b>"_s;

    return u"<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n"_s +
           u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\r\n<title>Time in "_s + place +
           u"</title>\r\n<style type=\"text/css\">body { font-family: Arial, sans-serif; } "_s +
           u".tad-clock th { text-align: left; padding-right: 12px; }</style>\r\n</head>\r\n<body>\r\n"_s +
           u"<div class=\"tad-nav\"><a href=\"/\">World clock</a> | <a href=\"/\">Time zones</a> | "_s +
           u"<a href=\"/\">Calendar</a></div>\r\n<h1>Time in "_s + place + u"</h1>\r\n"_s +
           u"<table class=\"tad-clock\" border=\"0\">\r\n<tr><th>"_s +
           (withLocalTime ? u"Local Time"_s : u"Current time"_s) + u"</th><td>"_s + clock + u"</td></tr>\r\n"_s +
           u"<tr><th>Time zone</th><td>"_s + QString::fromLatin1(zone.id()) + u" ("_s + utc + u")</td></tr>\r\n"_s +
           u"<tr><th>Daylight saving time</th><td>"_s +
           (zone.isDaylightTime(now) ? u"in effect"_s : u"not in effect"_s) + u"</td></tr>\r\n</table>\r\n"_s +
           u"<p class=\"tad-note\">Times are shown in 24-hour format. Reload the page to refresh the clock.</p>\r\n"_s +
           u"</body>\r\n</html>\r\n"_s;
}

// One row per auction with the count above the table. Each row shows the price, the bids ("Buy It
// Now" for a fixed price) and the time left, all worked out at now.
QString BuildSellerPage(const QString& seller, const QList<Auction>& auctions, Layout layout, const QDateTime& now)
{
    const SiteInfo site = siteInfo(layout);
    QString html = openPage(layout, u"Items for sale by "_s + EscapeText(seller) + u" | Auction Site"_s, false) +
                   navigation(layout) + u"<div id=\"CentralArea\">\r\n<h1>Items for sale by "_s + EscapeText(seller) +
                   u"</h1>\r\n<p class=\"lv-count\">"_s + QString::number(auctions.size()) +
                   u" items found</p>\r\n<table class=\"lv\">\r\n"_s +
                   u"<tr><th></th><th>Item title</th><th>Price</th><th>Bids</th><th>Time left</th></tr>\r\n"_s;
    for (const Auction& a : auctions) {
        // Each item is linked twice, from its picture and from its title, so the number appears twice.
        const QString href =
            site.prefix + u"/"_s + slug(a.title) + u"_W0QQitemZ"_s + numberText(a.number) + u"QQcmdZViewItem"_s;
        html += u"<tr class=\"lv-row\"><td class=\"lv-pic\"><a href=\""_s + href + u"\">[picture]</a></td>"_s +
                u"<td class=\"lv-ttl\"><a href=\""_s + href + u"\">"_s + EscapeText(a.title) + u"</a></td>"_s +
                u"<td class=\"lv-prc\">"_s + site.symbol +
                FormatPrice(a.fixedPrice ? a.startPriceCents : PriceCentsAt(a, now)) +
                u"</td><td class=\"lv-bids\">"_s + (a.fixedPrice ? u"Buy It Now"_s : QString::number(BidsAt(a, now))) +
                u"</td><td class=\"lv-time\">"_s + FormatTimeLeft(now.secsTo(a.end)) + u"</td></tr>\r\n"_s;
    }
    return html + u"</table>\r\n</div>\r\n"_s + footer(layout) + closePage();
}

QString BuildUnknownSellerPage(const QString& seller, Layout layout)
{
    // The two national sites word the refusal differently.
    const QString heading = layout == Layout::Uk ? u"Invalid Seller"_s : u"User ID invalid"_s;
    return openPage(layout, u"Seller search | Auction Site"_s, false) + navigation(layout) +
           u"<div id=\"CentralArea\">\r\n<h2>"_s + heading + u"</h2>\r\n<p>There is no member with the user ID \""_s +
           EscapeText(seller) +
           u"\". Check the spelling and try again, or search for items by keyword instead.</p>\r\n</div>\r\n"_s +
           footer(layout) + closePage();
}

// Keeps only the digits, so "1.2.3" gives "123" behind "Latest version: ". The full version,
// escaped, follows in the next paragraph.
QString BuildVersionPage(const QString& version)
{
    QString digits;
    for (const QChar c : version) {
        if (c.isDigit())
            digits += c;
    }
    // The program reads three characters one blank behind the colon.
    return u"<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n"_s +
           u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\r\n"_s +
           u"<title>Talvon updates</title>\r\n</head>\r\n<body>\r\n<h1>Talvon</h1>\r\n"_s + u"<p>Latest version: "_s +
           digits + u"</p>\r\n<p>Talvon "_s + EscapeText(version) +
           u" is the current release. <a href=\"/talvon/download.htm\">Download it here</a>.</p>\r\n"_s +
           u"</body>\r\n</html>\r\n"_s;
}

QString BuildDownloadPage(const QString& version)
{
    return u"<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n"_s +
           u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\r\n"_s +
           u"<title>Download Talvon</title>\r\n</head>\r\n<body>\r\n<h1>Download Talvon "_s + EscapeText(version) +
           u"</h1>\r\n<p>This local site has no installer to offer; the page exists so that the update notice has "
           "somewhere to lead.</p>\r\n</body>\r\n</html>\r\n"_s;
}

// Always uses the US layout, but shows the site time in both zones. It links each item in four
// forms: US long, UK long, US short with the title words, and /itm/ followed by the number alone.
QString BuildIndexPage(const QList<Auction>& auctions, const QDateTime& now)
{
    QString html = openPage(Layout::Us, u"Auction Site | All auctions"_s, false) + navigation(Layout::Us) +
                   u"<div id=\"CentralArea\">\r\n<h1>All auctions</h1>\r\n<p>Site time: "_s +
                   FormatEndTime(now, Layout::Us) + u" / "_s + FormatEndTime(now, Layout::Uk) + u"</p>\r\n"_s +
                   u"<table class=\"vi-summary\" border=\"1\">\r\n"_s +
                   u"<tr><th>Number</th><th>Title</th><th>Seller</th><th>Price</th><th>Bids</th><th>Time left</th>"_s +
                   u"<th>Ends (US)</th><th>Pages</th></tr>\r\n"_s;
    for (const Auction& a : auctions) {
        // The seller's user ID is what "Add Seller Items" asks for.
        html += u"<tr><td>"_s + numberText(a.number) + u"</td><td>"_s + EscapeText(a.title) + u"</td><td>"_s +
                EscapeText(a.seller) + u"</td><td>"_s +
                FormatPrice(a.fixedPrice ? a.startPriceCents : PriceCentsAt(a, now)) + u"</td><td>"_s +
                (a.fixedPrice ? u"fixed price"_s : QString::number(BidsAt(a, now))) + u"</td><td>"_s +
                FormatTimeLeft(now.secsTo(a.end)) + u"</td><td>"_s + FormatEndTime(a.end, Layout::Us) +
                u"</td><td><a href=\""_s + itemHref(a, Layout::Us) + u"\">US</a> <a href=\""_s +
                itemHref(a, Layout::Uk) + u"\">UK</a> <a href=\""_s + shortItemHref(a, Layout::Us) +
                u"\">US short</a> <a href=\"/itm/"_s + numberText(a.number) + u"\">US number</a></td></tr>\r\n"_s;
    }
    return html + u"</table>\r\n</div>\r\n"_s + footer(Layout::Us) + closePage();
}

// The asked-for path is escaped before it is put into the page.
QString BuildNotFoundPage(const QString& path)
{
    return u"<!DOCTYPE html>\r\n<html><head><title>404 Not Found</title></head>\r\n<body>\r\n"_s +
           u"<h1>Not Found</h1>\r\n<p>The page "_s + EscapeText(path) +
           u" does not exist on this site.</p>\r\n</body>\r\n</html>\r\n"_s;
}

} // namespace auctionsite
