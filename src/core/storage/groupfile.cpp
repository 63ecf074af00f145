// SPDX-License-Identifier: GPL-3.0-or-later
#include "groupfile.h"

#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "platform/textcodec.h"

#include <cmath>

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

// Auction numbers have 10 to 12 digits; this leaves room for longer ones while keeping every digit exact.
constexpr double MaxItemNumber = 1e15;
// Amounts are counted in ten-thousandths in 64 bits.
constexpr double MaxPrice = 9e14;

// Numbers are written with a blank in the place of the sign and one blank after them.
QString PaddedNumber(const QString& digits)
{
    return SignSpaced(digits) + u' ';
}

} // namespace

QString GroupFileName(int groupIndex)
{
    return QStringLiteral("GrpData") + QString::number(groupIndex) + QStringLiteral(".bin");
}

QByteArray FormatItemBlock(const ItemRecord& item)
{
    const QStringList lines = {
        PaddedNumber(NumberText(item.ItemNumber)),
        item.Title,
        PaddedNumber(FormatPlainAmount(item.Price)),
        PaddedNumber(QString::number(item.Bids)),
        FormatGeneralDate(item.EndTime.isValid() ? item.EndTime : ZeroDate()),
        item.Ticked ? QStringLiteral("True") : QStringLiteral("False"),
        item.EndState,
    };
    QByteArray block;
    for (const QString& line : lines)
        block += EncodeFileText(line) + LineEnd;
    return block;
}

QByteArray ClosingBlock()
{
    return LineEnd.repeated(7);
}

std::optional<ItemRecord> ItemFromRow(const WatchListModel& list, int row)
{
    // Without its number a row cannot be written: a 0 would end the reading of the file at this item.
    const auto number = ParseNumber(list.Text(row, WatchListModel::ItemNumber));
    if (!number || *number == 0)
        return std::nullopt;
    ItemRecord item;
    item.ItemNumber = *number;
    // A line break would split the item's seven lines.
    item.Title = list.Text(row, WatchListModel::Description);
    item.Title.replace(u'\r', u' ').replace(u'\n', u' ');
    // The other texts may be missing or unreadable (a page without an end time, a damaged file): the row is
    // kept with what is known, and an unknown end time is written as an awaiting row's, the zero date.
    item.Bids = ParseInt16(list.Text(row, WatchListModel::Bids)).value_or(0);
    item.Price = ParseCurrency(list.Text(row, WatchListModel::HighBid)).value_or(0);
    const QString ends = list.Text(row, WatchListModel::Ends);
    item.EndTime =
        ends == TextAwaitingTime || ends == TextEnded ? ZeroDate() : ParseDateTime(ends).value_or(ZeroDate());
    item.EndState = ends == TextEnded ? TextEnded : QString();
    item.Ticked = list.Checked(row);
    return item;
}

RowFromItem RowFor(const ItemRecord& item, const std::function<QString(const QDateTime&)>& formatTimeLeft)
{
    RowFromItem row;
    row.cells[WatchListModel::ItemNumber] = NumberText(item.ItemNumber);
    row.cells[WatchListModel::Description] = item.Title;
    row.cells[WatchListModel::HighBid] = FormatCurrency(item.Price);
    row.cells[WatchListModel::Bids] = QString::number(item.Bids);
    // A row saved without a known end time comes back awaiting its update, so the next tick fetches it.
    const bool endUnknown = item.EndState != TextEnded && (!item.EndTime.isValid() || IsZeroDate(item.EndTime));
    if (item.Title == TextAwaitingTitle || endUnknown) {
        row.cells[WatchListModel::TimeRemaining] = TextAwaitingTime;
        row.cells[WatchListModel::Ends] = TextAwaitingTime;
    } else {
        row.cells[WatchListModel::TimeRemaining] = formatTimeLeft(item.EndTime);
        row.cells[WatchListModel::Ends] = FormatGeneralDate(item.EndTime);
    }
    if (item.EndState == TextEnded)
        row.cells[WatchListModel::Ends] = TextEnded;
    row.checked = item.Ticked;
    return row;
}

QList<ItemRecord> ParseItemFile(const QByteArray& bytes, bool* damaged)
{
    const QString text = DecodeFileText(bytes);
    // Lines end with CR LF; a lone LF or CR ends a line as well.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));

    QList<ItemRecord> items;
    bool bad = false;
    qsizetype at = 0;
    for (; at + 7 <= lines.size(); at += 7) {
        ItemRecord item;
        // Whole, as a save writes it: a number that is written as 0 must end the list now, not at the next start.
        item.ItemNumber = RoundHalfEven(LeadingNumber(lines.at(at)));
        item.Title = lines.at(at + 1);
        // Beyond the currency's range (a damaged line) the amount is not known.
        const double price = LeadingNumber(lines.at(at + 2));
        const bool priceFits = std::isfinite(price) && std::fabs(price) < MaxPrice;
        item.Price = priceFits ? MoneyFromDouble(price) : 0;
        item.Bids = ToInt16(LeadingNumber(lines.at(at + 3))).value_or(0);
        // Read as loosely as the older program read its own files (a zero end time written as a time alone, a
        // list carried over from other regional settings). One that still does not read is not known: the zero
        // date makes the row await its update.
        const auto end = ParseDateTimeLeniently(lines.at(at + 4));
        item.EndTime = end.value_or(ZeroDate());
        item.Ticked = lines.at(at + 5) == u"True";
        item.EndState = lines.at(at + 6);
        if (item.ItemNumber == 0)
            break;
        if (!end || !priceFits || !ToInt16(LeadingNumber(lines.at(at + 3))))
            bad = true;
        // No auction has such a number: the block is damage, not an item, and the reading goes on after it.
        const double number = item.ItemNumber;
        if (!std::isfinite(number) || number < 1 || number >= MaxItemNumber || number != std::trunc(number)) {
            bad = true;
            continue;
        }
        items.append(item);
    }
    if (damaged) {
        // What the writer leaves after the items is the closing block and nothing else; other lines, or a
        // block cut short, mean the file was damaged.
        for (qsizetype i = at; i < lines.size(); ++i)
            bad = bad || !lines.at(i).trimmed().isEmpty();
        *damaged = bad;
    }
    return items;
}

QByteArray RunMarkerContent()
{
    return QByteArrayLiteral("\" ") + QByteArray::number(TALVON_VERSION_MAJOR) +
           QByteArray::number(TALVON_VERSION_MINOR) + QByteArray::number(TALVON_VERSION_PATCH) +
           QByteArrayLiteral("\"\r\n");
}
