// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture.h"

#include <algorithm>

#include <QUrl>
#include <QUrlQuery>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "core/monitor/itemupdate.h"
#include "core/pages/pagereader.h"
#include "core/storage/settings.h"
#include "platform/clipboard.h"
#include "platform/prompts.h"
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

bool IsAddressLiteral(const QString& host)
{
    return host.contains(u':') ||
           std::all_of(host.cbegin(), host.cend(), [](QChar c) { return c == u'.' || c.isDigit(); });
}

// The base's host without its first label ("cgi.ebay.co.uk" gives "ebay.co.uk"), when that still names a site.
QString SiteDomain(const QString& host)
{
    if (IsAddressLiteral(host) || host.count(u'.') < 2)
        return QString();
    return host.mid(host.indexOf(u'.') + 1);
}

} // namespace

std::optional<double> ItemNumberFromAddress(const QString& text, const QString& itemBase)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QUrl base(itemBase, QUrl::StrictMode);
    if (!url.isValid() || !base.isValid() || base.host().isEmpty())
        return std::nullopt;
    if (url.scheme() != u"http" && url.scheme() != u"https")
        return std::nullopt;

    const QString host = url.host(); // QUrl gives hosts in lower case
    QString basePath = base.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    const bool onBase = host == base.host() && url.port() == base.port() && url.path().startsWith(basePath);
    const QString domain = SiteDomain(base.host());
    const bool onSite =
        !domain.isEmpty() && url.port() == base.port() && (host == domain || host.endsWith(u'.' + domain));

    // The item page itself, as the program asks for it.
    const QString rest = onBase ? url.path().mid(basePath.size()) : url.path();
    if (onBase && rest.compare(u"/ws/eBayISAPI.dll", Qt::CaseInsensitive) == 0) {
        const QString item = QUrlQuery(url).queryItemValue(QStringLiteral("item"));
        if (AllDigits(item))
            return item.toDouble();
        return std::nullopt;
    }
    // The short forms browsers show.
    if (onBase || onSite) {
        const QStringList parts = rest.split(u'/', Qt::SkipEmptyParts);
        if ((parts.size() == 2 || parts.size() == 3) && parts.front() == u"itm" && AllDigits(parts.back()))
            return parts.back().toDouble();
    }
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
