// SPDX-License-Identifier: GPL-3.0-or-later
#include "sellerimport.h"

#include <QUrl>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "core/commands/capture.h"
#include "core/monitor/itemupdate.h"
#include "core/pages/pagereader.h"
#include "platform/fetcher.h"
#include "platform/pause.h"
#include "platform/placement.h"
#include "platform/prompts.h"
#include "platform/regional.h"
#include "core/storage/settings.h"

namespace {

const QString TextTryAgain = QStringLiteral("Seller update ERROR, please try again");
const QString TextInvalidUser = QStringLiteral("Seller update ERROR, invalid user ID!");

QString LastUserKey(const AppContext& ctx)
{
    // Each group keeps its own last user ID: group index 2 reads and writes LSTUSR2.
    return QStringLiteral("LSTUSR") + QString::number(ctx.state.Config.GroupIndex);
}

// A number is a duplicate when a row or a queued slot already holds it; events run after every miss, so that a
// long list keeps the window answering.
bool IsDuplicate(AppContext& ctx, double n)
{
    SharedState& st = ctx.state;
    for (int row = 0; row < ctx.list->RowCount(); ++row) {
        if (LeadingNumber(ctx.list->Text(row, WatchListModel::ItemNumber)) == n)
            return true;
        RunPendingEvents();
    }
    for (int i = 0; i < st.PendingCount && i < SharedState::PendingSlots; ++i) {
        if (st.PendingItems[i] == n)
            return true;
        RunPendingEvents();
    }
    return false;
}

} // namespace

double SellerItemNumber(QStringView page, qsizetype marker)
{
    // marker is 1-based, so marker - 1 is the index of the "i"; 5 more skips "itemZ", and up to 12
    // characters after it are read. A marker at 40 reads from index 44.
    return LeadingNumber(page.mid(marker - 1 + 5, 12));
}

QString SellerPageAddress(AppContext& ctx, const QString& userId)
{
    const Host host = SiteFor(ctx.state.Country) == Site::UK ? Host::SearchUk : Host::SearchUs;
    return HostBase(ctx, host) + QStringLiteral("/_W0QQsassZ") + QString::fromLatin1(QUrl::toPercentEncoding(userId));
}

bool FetchSellerItems(AppContext& ctx, const QString& userId)
{
    SharedState& st = ctx.state;
    // Cleared first: when the fetcher is still busy nothing is fetched, and the empty text fails
    // the length check below as a failed try.
    st.PageText.clear();
    if (!ctx.fetcher->StillExecuting())
        st.PageText = ctx.fetcher->FetchPage(SellerPageAddress(ctx, userId));
    if (st.PageText.size() < 100) {
        SetStatus(ctx, TextTryAgain);
        return false;
    }
    // Either phrase anywhere in the page rejects the ID before any number is queued.
    if (st.PageText.contains(u"User ID invalid") || st.PageText.contains(u"Invalid Seller")) {
        SetStatus(ctx, TextInvalidUser);
        return false;
    }

    // The page is scanned from a copy: a capture running in one of the pauses fetches into PageText.
    QString page = st.PageText;
    int found = 0;
    for (;;) {
        const qsizetype b = MarkerPosition(page, u"itemZ", 1);
        // With the queue full a found number is passed over, but the scan still moves on to the
        // next marker.
        if (b != 0 && st.PendingCount < SharedState::PendingSlots) {
            const double n = SellerItemNumber(page, b);
            if (!IsDuplicate(ctx, n)) {
                QueueNumber(ctx, n);
                ++found;
            }
        }
        RunPendingEvents();
        // mid(b) drops everything up to and including the marker's first character, so the next
        // search finds the following "itemZ"; a marker at 40 leaves the page from index 40 on.
        // With b at 0 the page stays whole and the loop ends.
        page = page.mid(b);
        if (b == 0 || st.PendingCount == 99)
            break;
    }
    st.PageText = page;
    // found counts only numbers newly queued, not those already listed or queued.
    SetStatus(ctx, QStringLiteral("Seller update complete, ") + QString::number(found) + QStringLiteral(" new items"));
    return true;
}

void AddSellerItems(AppContext& ctx)
{
    SharedState& st = ctx.state;
    st.CursorPos = ctx.shell->CursorPosition();
    const QString lastUser = ReadOption(ctx, LastUserKey(ctx));
    const std::optional<QString> answer = ctx.prompts->Input(
        QStringLiteral("Enter your eBay user ID here, your items for sale will added to the current group."),
        QStringLiteral("eBay user ID"), lastUser,
        // The input box is about 400 by 130 pixels; it is kept on the screen at that size.
        PlaceAtPointer(st.CursorPos, QSize(400, 130)));
    // A cancelled box or an empty ID stores nothing and fetches nothing.
    if (!answer || answer->isEmpty())
        return;
    // Stored before the fetch, so a failed update still offers this ID next time.
    WriteOption(ctx, LastUserKey(ctx), *answer);
    SetStatus(ctx, QStringLiteral("Updating seller items...please wait..."));
    ctx.shell->SetTickEnabled(false);
    // The number is not taken off the queue: with no row yet, the update only appends an awaiting
    // row, and the queue's drain later fetches its page.
    if (FetchSellerItems(ctx, *answer) && st.PendingCount > 0)
        UpdateItem(ctx, st.PendingItems[st.PendingCount - 1]);
    ctx.shell->SetTickEnabled(true);
}
