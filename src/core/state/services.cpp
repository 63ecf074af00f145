// SPDX-License-Identifier: GPL-3.0-or-later
#include "services.h"

#include <QFile>

#include "core/state/context.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "platform/clock.h"
#include "platform/pause.h"
#include "platform/textcodec.h"

void SetCaption(AppContext& ctx, const QString& text)
{
    // With a prefix "P" and text "G" the caption is "P [G]  ", two trailing spaces included.
    ctx.shell->SetCaptionText(ctx.state.CaptionPrefix + QStringLiteral(" [") + text + QStringLiteral("]  "));
}

void SetStatus(AppContext& ctx, const QString& text)
{
    // A host out of reach is said for as long as it lasts: clearing the status text brings that back.
    ctx.shell->SetPanelText(1, text.isEmpty() ? ctx.reach.standing : text);
}

void PauseMs(AppContext& ctx, qint32 ms)
{
    Pause(*ctx.clock, ms);
}

ListWorkScope::ListWorkScope(AppContext& ctx)
    : m_ctx(ctx)
{
    // Nested scopes each add one; the destructor takes it off again on every way out of the scope.
    ++m_ctx.state.ListWork;
}

ListWorkScope::~ListWorkScope()
{
    --m_ctx.state.ListWork;
}

void LogError(AppContext& ctx, qint32 number, const QString& description, const QString& module, const QString& data)
{
    const QString line = FormatGeneralDate(ctx.clock->Now()) + QStringLiteral(" Err No: ") + QString::number(number) +
                         QStringLiteral(" Desc: ") + description + QStringLiteral(" in module: ") + module +
                         QStringLiteral(" Data: ") + data + QStringLiteral("\r\n");
    // DataPath is joined without a separator, so it must end with one.
    QFile log(ctx.state.DataPath + QStringLiteral("ErrorLog.txt"));
    // The file is opened for appending; when it cannot be opened the entry is dropped without a
    // message.
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(EncodeFileText(line));
}

void ShowMaximumReached(AppContext& ctx)
{
    // The number comes from MaxItems, so the text follows the limit in force.
    SetStatus(ctx, QStringLiteral("!Maximum of ") + QString::number(ctx.state.MaxItems) +
                       QStringLiteral(" items reached, remove unwanted items"));
}

Money SumHighBids(AppContext& ctx)
{
    Money total = 0;
    // RowCount is read again on each pass, since rows can go while events run below.
    for (int row = 0; row < ctx.list->RowCount(); ++row) {
        if (LeadingNumber(ctx.list->Text(row, WatchListModel::Bids)) > 0) {
            // A cell that does not read as an amount adds nothing.
            if (const auto price = ParseCurrency(ctx.list->Text(row, WatchListModel::HighBid)))
                total += *price;
        }
        RunPendingEvents();
    }
    return total;
}

void UseSiteCurrency(AppContext& ctx)
{
    // Any country text other than "UK" gives dollars.
    SetDisplayCurrency(ctx.state.Country == u"UK" ? QStringLiteral("£") : QStringLiteral("$"));
}

void RefreshAmounts(AppContext& ctx)
{
    UseSiteCurrency(ctx);
    WatchListModel& list = *ctx.list;
    for (int row = 0; row < list.RowCount(); ++row) {
        const QString text = list.Text(row, WatchListModel::HighBid);
        // A plain number ("0" of a new row) is no amount shown in a currency.
        if (ParseNumber(text))
            continue;
        // Only cells whose text would change are rewritten.
        if (const auto amount = ParseCurrency(text); amount && FormatCurrency(*amount) != text)
            list.SetText(row, WatchListModel::HighBid, FormatCurrency(*amount));
    }
}

void WriteTotal(AppContext& ctx, Money total)
{
    if (ctx.state.Closing)
        return;
    UseSiteCurrency(ctx);
    ctx.shell->SetPanelText(3, QStringLiteral("Total: ") + FormatCurrency(total));
}

void ShowTotal(AppContext& ctx)
{
    // The list is redrawn before the sum, which lets events run between rows.
    ctx.shell->RefreshList();
    WriteTotal(ctx, SumHighBids(ctx));
}
