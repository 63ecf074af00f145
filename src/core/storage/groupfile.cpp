// SPDX-License-Identifier: GPL-3.0-or-later
#include "groupfile.h"

#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "platform/textcodec.h"

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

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
    ItemRecord item;
    const auto number = ParseNumber(list.Text(row, WatchListModel::ItemNumber));
    if (!number)
        return std::nullopt;
    item.ItemNumber = *number;
    item.Title = list.Text(row, WatchListModel::Description);
    const auto bids = ParseInt16(list.Text(row, WatchListModel::Bids));
    if (!bids)
        return std::nullopt;
    item.Bids = *bids;
    const auto price = ParseCurrency(list.Text(row, WatchListModel::HighBid));
    if (!price)
        return std::nullopt;
    item.Price = *price;
    const QString ends = list.Text(row, WatchListModel::Ends);
    if (ends == TextAwaitingTime || ends == TextEnded) {
        item.EndTime = ZeroDate();
    } else {
        const auto end = ParseDateTime(ends);
        if (!end)
            return std::nullopt;
        item.EndTime = *end;
    }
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
    if (item.Title == TextAwaitingTitle) {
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

QList<ItemRecord> ParseItemFile(const QByteArray& bytes)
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
    QDateTime lastEnd = ZeroDate();
    for (qsizetype at = 0; at + 7 <= lines.size(); at += 7) {
        ItemRecord item;
        // Whole, as a save writes it: a number that is written as 0 must end the list now, not at the next start.
        item.ItemNumber = RoundHalfEven(LeadingNumber(lines.at(at)));
        item.Title = lines.at(at + 1);
        item.Price = MoneyFromDouble(LeadingNumber(lines.at(at + 2)));
        item.Bids = ToInt16(LeadingNumber(lines.at(at + 3))).value_or(0);
        // An end time that does not read keeps the one before, as a date variable reused across items would.
        if (const auto end = ParseDateTime(lines.at(at + 4)))
            lastEnd = *end;
        item.EndTime = lastEnd;
        item.Ticked = lines.at(at + 5) == u"True";
        item.EndState = lines.at(at + 6);
        if (item.ItemNumber == 0)
            break;
        items.append(item);
    }
    return items;
}

QByteArray RunMarkerContent()
{
    return QByteArrayLiteral("\" ") + QByteArray::number(TALVON_VERSION_MAJOR) +
           QByteArray::number(TALVON_VERSION_MINOR) + QByteArray::number(TALVON_VERSION_PATCH) +
           QByteArrayLiteral("\"\r\n");
}
