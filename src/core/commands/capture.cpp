// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture.h"

#include <algorithm>

#include <QUrl>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "core/monitor/itemupdate.h"
#include "core/pages/pagereader.h"
#include "core/storage/settings.h"
#include "platform/clipboard.h"
#include "platform/prompts.h"
#include "platform/publicsuffix.h"
#include "platform/regional.h"

namespace {

// The numbers the queue takes from a capture: whole numbers of 10 to 12 digits, 1,000,000,000 excluded.
bool QueueableNumber(double n)
{
    return n > 1'000'000'000.0 && n < 999'999'999'999.0;
}

// A typed number: 10 to 12 digits and nothing else but the blanks the leading-number rule skips around them.
bool TypedNumberText(QStringView text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    const QStringView digits = text.sliced(from, to - from);
    if (digits.size() < 10 || digits.size() > 12)
        return false;
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool AllDigits(QStringView text)
{
    // Longer runs are no auction number and would only lose digits as a double.
    if (text.isEmpty() || text.size() > 15)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// An address as browsers and mail programs hand it over, read tolerantly: the scheme and the authority must be
// sound, the path is taken as it stands, and the query and fragment are only split off (sites append tracking
// queries that browsers leave partly unescaped, and a strict parse would refuse them).
struct CopiedAddress
{
    QString host;  // lower case
    int port = -1; // -1 for the scheme's own
    QString path;
    QString query;
};

int DefaultPort(QStringView scheme)
{
    return scheme == u"https" ? 443 : 80;
}

std::optional<CopiedAddress> ReadAddress(QStringView text)
{
    text = text.trimmed();
    // Mail programs write an address in one pair of angle brackets.
    if (text.startsWith(u'<') && text.endsWith(u'>'))
        text = text.sliced(1, text.size() - 2);
    if (text.isEmpty() ||
        std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace() || c == u'<' || c == u'>'; }))
        return std::nullopt;
    const qsizetype colon = text.indexOf(u"://");
    if (colon <= 0)
        return std::nullopt;
    const QString scheme = text.first(colon).toString().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    QStringView rest = text.sliced(colon + 3);

    qsizetype cut = rest.size();
    for (const QChar c : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(c);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    // Only the authority goes through the strict parse: the host and port are what decide whose address it is.
    const QUrl authority(scheme + QStringLiteral("://") + rest.first(cut).toString(), QUrl::StrictMode);
    if (!authority.isValid() || authority.host().isEmpty() || !authority.userInfo().isEmpty())
        return std::nullopt;
    rest = rest.sliced(cut);

    CopiedAddress address;
    address.host = authority.host();
    address.port = authority.port() == DefaultPort(scheme) ? -1 : authority.port();
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest = rest.first(hash);
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        address.query = rest.sliced(question + 1).toString();
        rest = rest.first(question);
    }
    address.path = rest.toString();
    return address;
}

// The value of item= in a query, taken as it stands.
QString ItemOfQuery(const QString& query)
{
    const QStringList pairs = query.split(u'&');
    for (const QString& pair : pairs) {
        if (pair.startsWith(u"item=", Qt::CaseInsensitive))
            return pair.sliced(5);
    }
    return QString();
}

} // namespace

std::optional<double> ItemNumberFromAddress(const QString& text, const QString& itemBase)
{
    const std::optional<CopiedAddress> url = ReadAddress(text);
    const QUrl base(itemBase, QUrl::StrictMode);
    if (!url || !base.isValid() || base.host().isEmpty())
        return std::nullopt;
    const int basePort = base.port() == DefaultPort(base.scheme()) ? -1 : base.port();
    if (url->port != basePort)
        return std::nullopt;

    QString basePath = base.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    const bool onBase = url->host == base.host() &&
                        (basePath.isEmpty() || url->path == basePath || url->path.startsWith(basePath + u'/'));
    // Any host under the name the site's owner registered ("www.shop.co.uk" for "cgi.shop.co.uk"); never the
    // public ending itself, so another owner's "evil.co.uk" is no host of "shop.co.uk".
    const QString domain = RegistrableDomain(base.host());
    const bool onSite = !domain.isEmpty() && (url->host == domain || url->host.endsWith(u'.' + domain));
    if (!onBase && !onSite)
        return std::nullopt;

    const QString rest = onBase ? url->path.mid(basePath.size()) : url->path;
    // The item page itself, as the program asks for it, and as old links in mails have it on other hosts.
    if (rest.compare(u"/ws/eBayISAPI.dll", Qt::CaseInsensitive) == 0) {
        const QString item = ItemOfQuery(url->query);
        if (AllDigits(item))
            return item.toDouble();
        return std::nullopt;
    }
    // The short forms browsers show.
    const QStringList parts = rest.split(u'/', Qt::SkipEmptyParts);
    if ((parts.size() == 2 || parts.size() == 3) && parts.front() == u"itm" && AllDigits(parts.back()))
        return parts.back().toDouble();
    return std::nullopt;
}

double CopiedNumber(AppContext& ctx, const QString& text)
{
    const Host host = SiteFor(ctx.state.Country) == Site::UK ? Host::ItemUk : Host::ItemUs;
    if (const auto number = ItemNumberFromAddress(text, HostBase(ctx, host)))
        return *number;
    return LeadingNumber(text);
}

bool RoomForItem(AppContext& ctx)
{
    if (ctx.list->RowCount() < ctx.state.MaxItems)
        return true;
    ShowMaximumReached(ctx);
    return false;
}

void QueueNumber(AppContext& ctx, double number)
{
    SharedState& st = ctx.state;
    if (st.PendingCount >= SharedState::PendingSlots)
        return;
    ++st.PendingCount;
    st.PendingItems[st.PendingCount - 1] = number;
}

void CaptureClipboard(AppContext& ctx)
{
    SharedState& st = ctx.state;
    if (!st.Options.ClipboardActive)
        return;
    if (!RoomForItem(ctx))
        return;
    const double n = CopiedNumber(ctx, ctx.clipboard->Text());
    if (n == st.LastClipboardNumber)
        return;

    // While other list work runs, also further down the stack, or a modal window holds the list still, the number
    // waits in the queue for a free tick.
    if (st.Busy || st.ListWork > 0 || st.DialogOpen) {
        if (st.PendingCount < SharedState::PendingSlots && QueueableNumber(n)) {
            st.LastClipboardNumber = n;
            QueueNumber(ctx, n);
            SetStatus(ctx, QStringLiteral("Item #") + NumberText(n) +
                               QStringLiteral(" added from clipboard, please wait..."));
        }
        // A number the full queue cannot take is not remembered, so copying it again later still counts.
        return;
    }
    st.LastClipboardNumber = n;

    // The first call gives a new number its row, the second fills it from the item's page.
    const ListWorkScope work(ctx);
    st.Busy = true;
    UpdateItem(ctx, n);
    UpdateItem(ctx, n);
    st.Busy = false;
    ShowTotal(ctx);
}

bool AddTypedNumber(AppContext& ctx, const QString& text)
{
    SharedState& st = ctx.state;
    const double n = LeadingNumber(text);
    if (!TypedNumberText(text) || !QueueableNumber(n)) {
        ctx.prompts->Message(TextInvalidAuctionNumber, ProgramName, Prompts::Icon::Warning);
        return false;
    }
    // Work further down the stack (a pass waiting on a fetch) holds the list as Busy does.
    if (!st.Busy && st.ListWork == 0) {
        const ListWorkScope work(ctx);
        UpdateItem(ctx, n);
    } else if (st.PendingCount < 10) {
        QueueNumber(ctx, n);
    }
    ctx.shell->StartClipboardViewer();
    return true;
}

void KeepQueuedNumbers(AppContext& ctx)
{
    SharedState& st = ctx.state;
    const int queued = qMin<int>(st.PendingCount, SharedState::PendingSlots);
    for (int i = 0; i < queued; ++i) {
        const double n = st.PendingItems[i];
        if (!QueueableNumber(n) || FindItemRow(ctx, n) >= 0)
            continue;
        if (ctx.list->RowCount() >= st.MaxItems)
            break;
        AppendAwaitingRow(ctx, n);
    }
    st.PendingCount = 0;
}
