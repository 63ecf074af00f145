// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "platform/regional.h"

struct AppContext;

// Caption: CaptionPrefix, " [", the text, "]  ".
void SetCaption(AppContext& ctx, const QString& text);
// Writes the status text into panel 1 at once; an empty text shows the standing reach text, if any.
void SetStatus(AppContext& ctx, const QString& text);
// Waits while handling events (see Pause).
void PauseMs(AppContext& ctx, qint32 ms);
// Marks a list operation as under way for its lifetime (see SharedState::ListWork).
class ListWorkScope
{
public:
    explicit ListWorkScope(AppContext& ctx);
    ~ListWorkScope();
    ListWorkScope(const ListWorkScope&) = delete;
    ListWorkScope& operator=(const ListWorkScope&) = delete;

private:
    AppContext& m_ctx;
};
// Appends one entry to "ErrorLog.txt" in the data folder; a log that cannot be written is passed over.
void LogError(AppContext& ctx, qint32 number, const QString& description, const QString& module, const QString& data);

// "!Maximum of 100 items reached, remove unwanted items" in the status text: the one message of the row limit.
void ShowMaximumReached(AppContext& ctx);

// Sum of the "High bid" cells of the rows whose "Bids" is above 0, letting events run after each row;
// rows removed meanwhile shorten the walk.
Money SumHighBids(AppContext& ctx);
// Amounts are shown in the chosen site's currency (dollars for the US site, pounds for the UK one) with the
// user's digit grouping and decimal mark.
void UseSiteCurrency(AppContext& ctx);
// Rewrites the "High bid" cells that show an amount in another currency format, after a change of site.
void RefreshAmounts(AppContext& ctx);
// Writes "Total: " and the sum into panel 3 unless the program is closing.
void WriteTotal(AppContext& ctx, Money total);
// Redraws the list, sums the high bids and shows the total.
void ShowTotal(AppContext& ctx);

// The program's name, the title of its message boxes.
inline const QString ProgramName = QStringLiteral("Talvon");

// Texts the system writes into cells and tests for.
inline const QString TextAwaitingTitle = QStringLiteral("New item awaiting update...");
inline const QString TextAwaitingTime = QStringLiteral("> Awaiting update...");
inline const QString TextEnded = QStringLiteral("ENDED");
inline const QString TextAlert = QStringLiteral("*ALERT*");
inline const QString TextBuyItNow = QStringLiteral("Buy It Now-");
