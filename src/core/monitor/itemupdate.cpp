// SPDX-License-Identifier: GPL-3.0-or-later
#include "itemupdate.h"

#include <QUrl>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "core/pages/pagereader.h"
#include "core/state/timeleft.h"
#include "platform/fetcher.h"
#include "core/storage/settings.h"

namespace {

using Col = WatchListModel::Column;

// Step 11: sort again when sorted by time left, show the total, and end the update.
bool Finish(AppContext& ctx, bool result)
{
    if (ctx.state.SortColumn == WatchListModel::TimeRemaining)
        ctx.list->SortAgain();
    WriteTotal(ctx, SumHighBids(ctx));
    // A fixed-price mark belongs to the page just read; left set it would land on another row's title.
    ctx.state.BuyItNowSeen = false;
    ctx.state.ItemUpdating = false;
    return result;
}

int FindRow(AppContext& ctx, const QString& numberText)
{
    const int rows = ctx.list->RowCount();
    for (int row = 0; row < rows; ++row) {
        if (ctx.list->Text(row, Col::ItemNumber).contains(numberText))
            return row;
        PauseMs(ctx, 10);
    }
    return -1;
}

void RewriteCells(AppContext& ctx, int row, Site site)
{
    SharedState& st = ctx.state;
    WatchListModel& list = *ctx.list;
    const QString& page = st.PageText;

    if (const auto price = ExtractPrice(page, site, st.BuyItNowSeen))
        list.SetText(row, Col::HighBid, FormatCurrency(*price));
    if (const auto bids = ExtractBidCount(page))
        list.SetText(row, Col::Bids, QString::number(*bids));
    if (const auto endText = ExtractEndTime(page, site)) {
        if (const auto end = ParseDateTime(*endText))
            list.SetText(row, Col::TimeRemaining, FormatTimeLeft(ctx, *end));
    }
    if (!list.Text(row, Col::Description).startsWith(TextAlert)) {
        if (const auto title = ExtractTitle(page, site)) {
            list.SetText(row, Col::Description, *title);
            if (st.BuyItNowSeen) {
                list.SetText(row, Col::Description, TextBuyItNow + *title);
                st.BuyItNowSeen = false;
            }
        }
    }
}

bool RowDiffers(AppContext& ctx, int row, Site site)
{
    const QString& page = ctx.state.PageText;
    const auto title = ExtractTitle(page, site);
    const auto price = ExtractPrice(page, site, ctx.state.BuyItNowSeen);
    const auto bids = ExtractBidCount(page);
    const auto shownPrice = ParseCurrency(ctx.list->Text(row, Col::HighBid));
    // A comparison that cannot be made counts as a change.
    if (!title || !price || !bids || !shownPrice)
        return true;
    return ctx.list->Text(row, Col::Description) != *title || *price != *shownPrice ||
           LeadingNumber(ctx.list->Text(row, Col::Bids)) != *bids;
}

} // namespace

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

bool UpdateItem(AppContext& ctx, double number)
{
    SharedState& st = ctx.state;
    WatchListModel& list = *ctx.list;
    st.ItemUpdating = true;
    if (st.DialogOpen || st.Closing) {
        st.ItemUpdating = false;
        return false;
    }
    if (number < 1'000'000'000.0 || number > 999'999'999'999.0) {
        st.ItemUpdating = false;
        return false;
    }

    const QString numberText = NumberText(number);
    const int row = FindRow(ctx, numberText);
    if (row < 0) {
        list.AppendRow({numberText, TextAwaitingTitle, QStringLiteral("0"), QStringLiteral("0"), TextAwaitingTime,
                        TextAwaitingTime});
        ++st.ItemCount;
        return Finish(ctx, false);
    }

    const QString timeLeft = list.Text(row, Col::TimeRemaining);
    const QString ends = list.Text(row, Col::Ends);
    if (timeLeft == TextEnded && ends != TextAwaitingTime && list.Text(row, Col::Description) != TextAwaitingTitle &&
        st.Options.RemoveEnded) {
        list.RemoveRow(row);
        --st.ItemCount;
        return Finish(ctx, true);
    }
    if (timeLeft == TextEnded && ends == TextEnded)
        return Finish(ctx, false);

    st.PageText.clear();
    if (!ctx.fetcher->StillExecuting()) {
        st.PageText = ctx.fetcher->FetchPage(ItemPageAddress(ctx, number));
        PreparePage(st.PageText);
    }
    if (st.Closing) {
        st.UpdatingAll = false;
        st.BuyItNowSeen = false;
        return false;
    }

    const Site site = SiteFor(st.Country);
    if (!IsCommunityItem(st.PageText)) {
        if (--st.FetchAttempts <= 0) {
            ctx.shell->SetTimer2Enabled(true);
            st.FetchAttempts = 3;
        }
        return Finish(ctx, false);
    }
    st.FetchAttempts = 3;
    if (!IsValidItem(st.PageText)) {
        list.RemoveRow(row);
        --st.ItemCount;
        return Finish(ctx, true);
    }
    if (RowDiffers(ctx, row, site))
        RewriteCells(ctx, row, site);
    if (list.Text(row, Col::TimeRemaining) == TextEnded && list.Text(row, Col::Ends) != TextEnded) {
        list.SetText(row, Col::Ends, TextEnded);
    } else if (const auto endText = ExtractEndTime(st.PageText, site)) {
        list.SetText(row, Col::Ends, *endText);
    }
    return Finish(ctx, false);
}
