// SPDX-License-Identifier: GPL-3.0-or-later
#include "watchlistmodel.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

#include "core/state/services.h"
#include "platform/regional.h"

WatchListModel::WatchListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int WatchListModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows and columns; a valid parent gets 0, so views treat the
    // model as a flat table with no children.
    return parent.isValid() ? 0 : RowCount();
}

int WatchListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WatchListModel::data(const QModelIndex& index, int role) const
{
    // checkIndex turns away indexes of another model, rows or columns out of range and child
    // indexes, so the at() calls below stay in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.cells.at(index.column());
    case Qt::ToolTipRole: {
        // A tool tip guesses markup from the text; a title such as "<b>x</b>" or an image tag must show as written.
        const QString& text = row.cells.at(index.column());
        // An empty cell gives no tool tip at all rather than an empty paragraph.
        if (text.isEmpty())
            return {};
        // Once the escaped text is shown as rich text, the white-space:pre paragraph keeps its
        // runs of blanks and its line breaks as written.
        return QString(QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() +
                       QStringLiteral("</p>"));
    }
    case Qt::CheckStateRole:
        // Only the item number column carries a check box; every other column gives no check
        // state, so views draw none there.
        if (index.column() == ItemNumber)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool WatchListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    if (role == Qt::CheckStateRole && index.column() == ItemNumber) {
        // Going through SetChecked means dataChanged goes out only when the mark really changes;
        // true is returned even when the mark was already so.
        SetChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    return false;
}

QVariant WatchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal display text comes from Header; vertical headers and other roles keep
    // the base class's answers.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return Header(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags WatchListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are never editable; only the check box column adds user checking, in step with data
    // and setData.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ItemNumber)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QString WatchListModel::Header(int column)
{
    // The texts follow the Column enum's order; std::array::at throws std::out_of_range for a
    // column outside 0 to 5.
    static const std::array<QString, ColumnCount> headers = {
        QStringLiteral("Item #"), QStringLiteral("Description"),    QStringLiteral("High bid"),
        QStringLiteral("Bids"),   QStringLiteral("Time remaining"), QStringLiteral("Ends")};
    return headers.at(column);
}

QString WatchListModel::Tag(int column)
{
    switch (column) {
    case HighBid:
    case Bids:
        // Of the six columns, only the two amount and count columns are tagged NUMBER, the
        // time-left column STRING, the rest an empty text.
        return QStringLiteral("NUMBER");
    case TimeRemaining:
        return QStringLiteral("STRING");
    default:
        return QString();
    }
}

int WatchListModel::WidthTwips(int column)
{
    // One width per column, in the Column enum's order.
    static constexpr std::array<int, ColumnCount> widths = {1480, 3000, 910, 500, 1800, 50};
    return widths.at(column);
}

QString WatchListModel::Text(int row, int column) const
{
    // An out-of-range row or column gives an empty text instead of throwing.
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount)
        return QString();
    return m_rows.at(row).cells.at(column);
}

void WatchListModel::SetText(int row, int column, const QString& text)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount)
        return;
    QString& cell = m_rows[row].cells[column];
    // An unchanged text emits nothing, so repeated updates with the same values cause no repaint.
    if (cell == text)
        return;
    cell = text;
    const QModelIndex changed = index(row, column);
    // The tool tip role is named as well, because the tool tip is built from the same text.
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole});
}

bool WatchListModel::Checked(int row) const
{
    return row >= 0 && row < RowCount() && m_rows.at(row).checked;
}

void WatchListModel::SetChecked(int row, bool checked)
{
    // Out-of-range rows and an unchanged mark do nothing and emit nothing.
    if (row < 0 || row >= RowCount() || m_rows.at(row).checked == checked)
        return;
    m_rows[row].checked = checked;
    const QModelIndex changed = index(row, ItemNumber);
    emit dataChanged(changed, changed, {Qt::CheckStateRole});
}

int WatchListModel::AppendRow(const std::array<QString, ColumnCount>& cells, bool checked)
{
    // The new row's position is the old count: with 3 rows, the row goes to position 3, which is
    // returned.
    const int position = RowCount();
    beginInsertRows(QModelIndex(), position, position);
    m_rows.append(Row{cells, checked});
    endInsertRows();
    return position;
}

void WatchListModel::AppendRows(const QList<Row>& rows)
{
    // An empty list returns before beginInsertRows, whose last row would otherwise come before its
    // first.
    if (rows.isEmpty())
        return;
    const int position = RowCount();
    // With 4 rows present and 3 appended, rows 4 to 6 are announced.
    beginInsertRows(QModelIndex(), position, position + static_cast<int>(rows.size()) - 1);
    m_rows.append(rows);
    endInsertRows();
}

void WatchListModel::RemoveRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void WatchListModel::Clear()
{
    // An empty model is left alone, so views are not reset for nothing.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void WatchListModel::SetSortKey(int column)
{
    // Each setter emits SortChanged only on a real change; none of them reorders rows, which only
    // SortAgain does.
    if (m_sortKey == column)
        return;
    m_sortKey = column;
    emit SortChanged();
}

void WatchListModel::SetSortOrder(Order order)
{
    if (m_order == order)
        return;
    m_order = order;
    emit SortChanged();
}

void WatchListModel::SetSortingOn(bool on)
{
    if (m_sortingOn == on)
        return;
    m_sortingOn = on;
    emit SortChanged();
}

std::optional<double> WatchListModel::SortValue(const QString& text)
{
    // A text that reads as a currency amount sorts by that amount; otherwise it sorts as a plain
    // number, or gives none.
    if (const auto amount = ParseCurrency(text))
        return MoneyToDouble(*amount);
    return ParseNumber(text);
}

namespace {

// Where a cell stands among the others before its value counts: rows still awaiting their first update
// lead, then texts that read as no time (their time is as unknown as an awaiting row's), then the readable
// values, then ended rows.
enum class Rank { Awaiting, Unreadable, Value, Ended };

struct SortPlace
{
    // Unreadable is the default, so a time-left or end-date text that does not parse keeps this
    // rank with value 0.
    Rank rank = Rank::Unreadable;
    double value = 0;
};

// A field of the time-left text as a number. The text is built from rounded parts, so a part can come out
// negative and is then written after a "0" ("0-30 secs"); the value still adds up to the time left.
std::optional<qint64> TimeField(const QString& text)
{
    bool ok = false;
    // "0-30" drops its leading 0 and reads as -30; a text that is no number, or too large for 64
    // bits, gives none.
    const qint64 value = (text.startsWith(u"0-") ? text.mid(1) : text).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<qint64> WatchListModel::TimeLeftSeconds(const QString& text)
{
    // ">>> 2 mins, 0-30 secs" gives 2*60 - 30 = 90; ">>> 5 mins, 30 secs" gives 330.
    static const QRegularExpression lastHour(QStringLiteral("^>>>\\s*(0?-?\\d+) mins?, (0?-?\\d+) secs?$"));
    // "1 day, 2 hrs, 3 mins" gives ((24+2)*60+3)*60 = 93780; this form has no seconds, so its
    // values are whole minutes.
    static const QRegularExpression longer(QStringLiteral("^(-?\\d+) days?, (-?\\d+) hrs?, (-?\\d+) mins?$"));
    if (const auto match = lastHour.match(text); match.hasMatch()) {
        const auto minutes = TimeField(match.captured(1));
        const auto seconds = TimeField(match.captured(2));
        if (minutes && seconds)
            return *minutes * 60 + *seconds;
    } else if (const auto match = longer.match(text); match.hasMatch()) {
        const auto days = TimeField(match.captured(1));
        const auto hours = TimeField(match.captured(2));
        const auto minutes = TimeField(match.captured(3));
        if (days && hours && minutes)
            return ((*days * 24 + *hours) * 60 + *minutes) * 60;
    }
    return std::nullopt;
}

WatchListModel::SortKind WatchListModel::KindOf(int column)
{
    switch (column) {
    case ItemNumber:
    case HighBid:
    case Bids:
        // Item numbers sort by value, so 9 comes before 10.
        return SortKind::Value;
    case TimeRemaining:
        return SortKind::TimeLeft;
    case Ends:
        return SortKind::EndDate;
    default:
        return SortKind::Text;
    }
}

void WatchListModel::SortAgain()
{
    // Fewer than two rows have nothing to order; a key outside the columns is ignored.
    if (m_rows.size() < 2 || m_sortKey < 0 || m_sortKey >= ColumnCount)
        return;
    const int key = m_sortKey;
    const SortKind kind = KindOf(key);
    const bool descending = m_order == Order::Descending;

    // order holds the rows' present positions and is what gets sorted; m_rows is left untouched
    // until the end.
    QList<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (kind == SortKind::Text) {
        // The user's collation without regard to case, numbers in their natural order ("Lot 9" before "Lot 10").
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(true);
        // Each row's collation key is built once, so the comparisons do not collate the texts
        // again.
        QList<QCollatorSortKey> keys;
        keys.reserve(m_rows.size());
        for (const Row& row : std::as_const(m_rows))
            keys.append(collator.sortKey(row.cells.at(key)));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            // Descending swaps the operands instead of negating the result, so equal keys still
            // compare false and stable_sort keeps their present order.
            return keys.at(descending ? b : a).compare(keys.at(descending ? a : b)) < 0;
        });
    } else {
        QList<SortPlace> places;
        places.reserve(m_rows.size());
        for (const Row& row : std::as_const(m_rows)) {
            const QString& text = row.cells.at(key);
            SortPlace place;
            if (kind == SortKind::Value) {
                // A cell that is not a number sorts as an empty text: before every number in ascending order.
                const auto value = SortValue(text);
                // In a by-value column an awaiting text is no number and so ranks as Awaiting like
                // any other non-number.
                place = value ? SortPlace{Rank::Value, *value} : SortPlace{Rank::Awaiting, 0};
            } else if (text == TextAwaitingTime) {
                place.rank = Rank::Awaiting;
            } else if (text == TextEnded) {
                place.rank = Rank::Ended;
            } else if (kind == SortKind::TimeLeft) {
                // A time-left text that does not parse keeps the Unreadable rank.
                if (const auto seconds = TimeLeftSeconds(text))
                    place = SortPlace{Rank::Value, double(*seconds)};
            } else if (const auto end = ParseDateTime(text)) {
                // An end date sorts by its seconds since the epoch; one that does not parse stays
                // Unreadable.
                place = SortPlace{Rank::Value, double(end->toSecsSinceEpoch())};
            }
            places.append(place);
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const SortPlace& pa = places.at(descending ? b : a);
            const SortPlace& pb = places.at(descending ? a : b);
            // Rank decides first and value only within a rank. Ascending gives awaiting,
            // unreadable, the values, then ended; descending reverses this, ended rows included.
            if (pa.rank != pb.rank)
                return pa.rank < pb.rank;
            return pa.value < pb.value;
        });
    }
    // An order left as it was emits no layout signals, so views and selections are untouched.
    bool unchanged = true;
    for (int i = 0; i < order.size() && unchanged; ++i)
        unchanged = order.at(i) == i;
    if (unchanged)
        return;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the selection and the current item, are taken before the rows
    // move so that they can be mapped after.
    const QModelIndexList before = persistentIndexList();
    QList<int> newPosition(order.size());
    for (int i = 0; i < order.size(); ++i)
        newPosition[order.at(i)] = i;
    QList<Row> sorted;
    sorted.reserve(m_rows.size());
    for (int from : std::as_const(order))
        sorted.append(m_rows.at(from));
    m_rows = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(this->index(newPosition.at(index.row()), index.column()));
    changePersistentIndexList(before, after);
    // Sent only after the persistent indexes are moved, so views see them at their new rows.
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
