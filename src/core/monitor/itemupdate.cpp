// SPDX-License-Identifier: GPL-3.0-or-later
#include "itemupdate.h"

#include <QHash>
#include <QUrl>

#include <algorithm>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "core/monitor/reach.h"
#include "core/pages/pagereader.h"
#include "core/state/timeleft.h"
#include "platform/fetcher.h"
#include "core/storage/history.h"
#include "core/storage/settings.h"
#include "platform/logging.h"
#include "platform/notifier.h"
#include "platform/pause.h"
#include "platform/prompts.h"

namespace {

using Col = WatchListModel::Column;

// Rows in a run whose pages are not readable item pages before the user is told that the site has changed.
constexpr int UnreadablePagesToReport = 5;

const QString TextSiteChanged =
    QStringLiteral("The item pages can no longer be read: the site may have changed its layout. "
                   "The rows keep their last values.");

// Step 11: sort again when sorted by time left, show the total, and end the update.
bool Finish(AppContext& ctx, bool result)
{
    if (ctx.state.SortColumn == WatchListModel::TimeRemaining)
        ctx.list->SortAgain();
    WriteTotal(ctx, SumHighBids(ctx));
    ctx.state.ItemUpdating = false;
    return result;
}

// Rewrites the cells of a row from what was read off its page.
void RewriteCells(AppContext& ctx, int row, const ItemPage& page)
{
    WatchListModel& list = *ctx.list;
    if (page.price)
        list.SetText(row, Col::HighBid, FormatCurrency(*page.price));
    if (page.bids)
        list.SetText(row, Col::Bids, QString::number(*page.bids));
    if (page.endTime) {
        if (const auto end = ParseDateTime(*page.endTime))
            list.SetText(row, Col::TimeRemaining, FormatTimeLeft(ctx, *end));
    }
    if (!list.Text(row, Col::Description).startsWith(TextAlert) && page.title)
        list.SetText(row, Col::Description, page.buyItNow ? TextBuyItNow + *page.title : *page.title);
}

bool RowDiffers(AppContext& ctx, int row, const ItemPage& page)
{
    const auto shownPrice = ParseCurrency(ctx.list->Text(row, Col::HighBid));
    // A comparison that cannot be made counts as a change.
    if (!page.title || !page.price || !page.bids || !shownPrice)
        return true;
    return ctx.list->Text(row, Col::Description) != *page.title || *page.price != *shownPrice ||
           LeadingNumber(ctx.list->Text(row, Col::Bids)) != *page.bids;
}

// Counts the rows whose pages arrived but could not be read as item pages (no item-page marker, or no readable
// title on one): when a run has had five such pages from five rows (or from every row of a shorter list), the
// site has most likely changed, and the user is told once. One row's error page fetched again and again is not a
// changed site while the list has others. A readable item page ends the run; a page that did not arrive neither
// counts nor ends it.
void NoteItemPage(AppContext& ctx, double number, bool readable)
{
    SharedState& st = ctx.state;
    if (readable) {
        st.UnreadablePages = 0;
        st.SiteChangeReported = false;
        ctx.reach.strayRows.clear();
        ctx.reach.strayPages = 0;
        return;
    }
    ctx.reach.strayRows.insert(number);
    ++ctx.reach.strayPages;
    st.UnreadablePages = static_cast<int>(ctx.reach.strayRows.size());
    const int rowsWanted = std::clamp(ctx.list->RowCount(), 1, UnreadablePagesToReport);
    if (st.UnreadablePages < rowsWanted || ctx.reach.strayPages < UnreadablePagesToReport || st.SiteChangeReported)
        return;
    st.SiteChangeReported = true;
    qCWarning(lcMonitor) << st.UnreadablePages << "rows in a row whose pages are not readable item pages";
    // Told without waiting for an answer: this runs inside the list's work, which must go on meanwhile.
    ctx.prompts->Notice(TextSiteChanged, ProgramName, Prompts::Icon::Warning);
    if (ctx.notifier)
        ctx.notifier->ProgramNotice(QStringLiteral("Item pages can no longer be read"), TextSiteChanged);
}

bool NumberInRange(double number)
{
    return number >= 1'000'000'000.0 && number <= 999'999'999'999.0;
}

// What the update does with a row whose auction has ended, before any fetch.
enum class EndedStep { Fetch, Remove, Leave };

EndedStep EndedStepFor(AppContext& ctx, int row, ItemFetch fetch = ItemFetch::Usual)
{
    const WatchListModel& list = *ctx.list;
    const QString timeLeft = list.Text(row, Col::TimeRemaining);
    const QString ends = list.Text(row, Col::Ends);
    if (timeLeft == TextEnded && ends != TextAwaitingTime && list.Text(row, Col::Description) != TextAwaitingTitle &&
        ctx.state.Options.RemoveEnded && fetch == ItemFetch::Usual)
        return EndedStep::Remove;
    if (timeLeft == TextEnded && ends == TextEnded)
        return EndedStep::Leave;
    return EndedStep::Fetch;
}

void AnnounceAddresses(AppContext& ctx, ReadAhead& ahead, const QList<int>& rows)
{
    // One read of the site's address; each page's address is it followed by the encoded number, written as the
    // update writes it.
    const QString base = ItemPageAddress(ctx, QString());
    QStringList addresses;
    addresses.reserve(rows.size());
    for (const int row : rows) {
        const QString number = NumberText(LeadingNumber(ctx.list->Text(row, Col::ItemNumber)));
        addresses.append(base + QString::fromLatin1(QUrl::toPercentEncoding(number)));
    }
    ahead.Announce(addresses);
}

} // namespace

bool RowFetchesPage(AppContext& ctx, int row)
{
    return NumberInRange(LeadingNumber(ctx.list->Text(row, Col::ItemNumber))) &&
           EndedStepFor(ctx, row) == EndedStep::Fetch;
}

void AnnounceRows(AppContext& ctx, ReadAhead& ahead, int fromRow, const std::function<bool(int row)>& wanted, int most)
{
    // While another transfer holds the fetcher the rows fetch nothing; pages read ahead for them now would only
    // be thrown away.
    if (ahead.Limit() <= 1 || ctx.fetcher->StillExecuting())
        return;
    QList<int> rows;
    for (int row = std::max(0, fromRow); row < ctx.list->RowCount() && rows.size() != most; ++row) {
        if ((!wanted || wanted(row)) && RowFetchesPage(ctx, row))
            rows.append(row);
    }
    AnnounceAddresses(ctx, ahead, rows);
}

void AnnounceNumbers(AppContext& ctx, ReadAhead& ahead, const QList<double>& numbers)
{
    if (ahead.Limit() <= 1 || ctx.fetcher->StillExecuting())
        return;
    QHash<double, int> rowOf;
    for (int row = ctx.list->RowCount() - 1; row >= 0; --row)
        rowOf.insert(LeadingNumber(ctx.list->Text(row, Col::ItemNumber)), row);
    QList<int> rows;
    for (const double number : numbers) {
        const int row = rowOf.value(number, -1);
        if (row >= 0 && RowFetchesPage(ctx, row))
            rows.append(row);
    }
    AnnounceAddresses(ctx, ahead, rows);
}

int FindItemRow(AppContext& ctx, double number)
{
    // The row count is read anew each time: rows may go while events run between rows.
    for (int row = 0; row < ctx.list->RowCount(); ++row) {
        if (LeadingNumber(ctx.list->Text(row, Col::ItemNumber)) == number)
            return row;
        RunPendingEvents();
    }
    return -1;
}

void AppendAwaitingRow(AppContext& ctx, double number)
{
    ctx.list->AppendRow({NumberText(number), TextAwaitingTitle, QStringLiteral("0"), QStringLiteral("0"),
                         TextAwaitingTime, TextAwaitingTime});
    ++ctx.state.ItemCount;
}

QString ItemPageAddress(AppContext& ctx, const QString& numberText)
{
    const Host host = SiteFor(ctx.state.Country) == Site::UK ? Host::ItemUk : Host::ItemUs;
    // Encoded, so that a cell read back from a file can only ever be the item value of the query.
    return HostBase(ctx, host) + QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=") +
           QString::fromLatin1(QUrl::toPercentEncoding(numberText));
}

QString ItemPageAddress(AppContext& ctx, double number)
{
    return ItemPageAddress(ctx, NumberText(number));
}

bool UpdateItem(AppContext& ctx, double number, ReadAhead* ahead, ItemFetch fetch)
{
    SharedState& st = ctx.state;
    WatchListModel& list = *ctx.list;
    st.ItemUpdating = true;
    if (st.DialogOpen || st.Closing) {
        st.ItemUpdating = false;
        return false;
    }
    if (!NumberInRange(number)) {
        st.ItemUpdating = false;
        return false;
    }

    UseSiteCurrency(ctx);
    // Rows may be added, removed or sorted while this call waits, so the row is only ever used right after it
    // was found by its number.
    int row = FindItemRow(ctx, number);
    if (row < 0) {
        if (list.RowCount() >= st.MaxItems) {
            ShowMaximumReached(ctx);
            st.ItemUpdating = false;
            return false;
        }
        AppendAwaitingRow(ctx, number);
        return Finish(ctx, false);
    }

    switch (EndedStepFor(ctx, row, fetch)) {
    case EndedStep::Remove:
        list.RemoveRow(row);
        --st.ItemCount;
        return Finish(ctx, true);
    case EndedStep::Leave:
        return Finish(ctx, false);
    case EndedStep::Fetch:
        break;
    }

    st.PageText.clear();
    PageFetcher::Result fetched = PageFetcher::Result::Busy;
    const Site site = SiteFor(st.Country);
    if (!ctx.fetcher->StillExecuting()) {
        st.PageText = ctx.fetcher->FetchPage(ItemPageAddress(ctx, number), ahead);
        fetched = ctx.fetcher->LastResult();
        PreparePage(st.PageText);
    }
    ReviewReach(ctx);
    if (st.Closing) {
        st.UpdatingAll = false;
        return false;
    }
    // The country changed while the page was on its way: it is the other site's page, read by neither's rules.
    if (SiteFor(st.Country) != site) {
        qCDebug(lcMonitor) << "dropped the page of" << NumberText(number) << "fetched before the country changed";
        return Finish(ctx, false);
    }

    // One read of the page; everything below compares and writes from it.
    const ItemPage page = ReadItemPage(st.PageText, SiteFor(st.Country));
    if (!page.communityItem) {
        ++ctx.reach.pagesAsked;
        // Another transfer held the fetcher, or the system has no network: nothing was tried, nothing failed.
        if (fetched == PageFetcher::Result::Busy)
            ++ctx.reach.pagesRefused;
        if (fetched == PageFetcher::Result::Busy || fetched == PageFetcher::Result::Offline)
            return Finish(ctx, false);
        // A page arrived that is not an item page: the site may have changed. One that did not arrive is the
        // reach's to tell.
        if (fetched == PageFetcher::Result::Ok && !st.PageText.isEmpty())
            NoteItemPage(ctx, number, false);
        if (--st.FetchAttempts <= 0) {
            ctx.shell->SetTimer2Enabled(true);
            st.FetchAttempts = 3;
        }
        return Finish(ctx, false);
    }
    st.FetchAttempts = 3;
    ++ctx.reach.pagesAsked;
    ++ctx.reach.pagesRead;

    row = FindItemRow(ctx, number);
    if (row < 0) {
        qCDebug(lcMonitor) << "the row of" << NumberText(number) << "went while its page was fetched";
        return Finish(ctx, false);
    }
    if (!page.validItem) {
        list.RemoveRow(row);
        --st.ItemCount;
        NoteItemPage(ctx, number, true);
        NoteRemovedItem(ctx, number);
        return Finish(ctx, true);
    }
    // A valid page without a title means the readers no longer fit the page: the row keeps what it shows.
    const bool titleRead = page.title && *page.title != TextAwaitingTitle;
    if (titleRead) {
        if (RowDiffers(ctx, row, page))
            RewriteCells(ctx, row, page);
        if (list.Text(row, Col::TimeRemaining) == TextEnded && list.Text(row, Col::Ends) != TextEnded)
            list.SetText(row, Col::Ends, TextEnded);
        else if (page.endTime)
            list.SetText(row, Col::Ends, *page.endTime);
        RecordHistory(ctx, number, page, list.Text(row, Col::Ends) == TextEnded);
    }
    NoteItemPage(ctx, number, titleRead);
    return Finish(ctx, false);
}
