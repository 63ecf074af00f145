// SPDX-License-Identifier: GPL-3.0-or-later
#include "watchlistmodel.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

#include "platform/regional.h"

WatchListModel::WatchListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int WatchListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount();
}

int WatchListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WatchListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.cells.at(index.column());
    case Qt::CheckStateRole:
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
        SetChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    return false;
}

QVariant WatchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return Header(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags WatchListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ItemNumber)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QString WatchListModel::Header(int column)
{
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
        return QStringLiteral("NUMBER");
    case TimeRemaining:
        return QStringLiteral("STRING");
    default:
        return QString();
    }
}

int WatchListModel::WidthTwips(int column)
{
    static constexpr std::array<int, ColumnCount> widths = {1480, 3000, 910, 500, 1800, 50};
    return widths.at(column);
}

QString WatchListModel::Text(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount)
        return QString();
    return m_rows.at(row).cells.at(column);
}

void WatchListModel::SetText(int row, int column, const QString& text)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount)
        return;
    QString& cell = m_rows[row].cells[column];
    if (cell == text)
        return;
    cell = text;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole});
}

bool WatchListModel::Checked(int row) const
{
    return row >= 0 && row < RowCount() && m_rows.at(row).checked;
}

void WatchListModel::SetChecked(int row, bool checked)
{
    if (row < 0 || row >= RowCount() || m_rows.at(row).checked == checked)
        return;
    m_rows[row].checked = checked;
    const QModelIndex changed = index(row, ItemNumber);
    emit dataChanged(changed, changed, {Qt::CheckStateRole});
}

int WatchListModel::AppendRow(const std::array<QString, ColumnCount>& cells, bool checked)
{
    const int position = RowCount();
    beginInsertRows(QModelIndex(), position, position);
    m_rows.append(Row{cells, checked});
    endInsertRows();
    return position;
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
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

std::optional<double> WatchListModel::SortValue(const QString& text)
{
    if (const auto amount = ParseCurrency(text))
        return MoneyToDouble(*amount);
    return ParseNumber(text);
}

void WatchListModel::SortAgain()
{
    if (m_rows.size() < 2 || m_sortKey < 0 || m_sortKey >= ColumnCount)
        return;
    const int key = m_sortKey;
    const bool byValue = Tag(key).toUpper() == u"NUMBER";
    const bool descending = m_order == Order::Descending;

    QList<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (byValue) {
        // A cell that is not a number sorts as an empty text: before every number in ascending order.
        QList<std::optional<double>> values;
        values.reserve(m_rows.size());
        for (const Row& row : std::as_const(m_rows))
            values.append(SortValue(row.cells.at(key)));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const auto& va = values.at(descending ? b : a);
            const auto& vb = values.at(descending ? a : b);
            if (!va || !vb)
                return !va && vb;
            return *va < *vb;
        });
    } else {
        // The user's collation, without regard to case: symbols come before digits, so the rows in their last
        // hour (">>>  05 mins, ...") lead the rows with days left, as a desktop list sorts them.
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QList<QCollatorSortKey> keys;
        keys.reserve(m_rows.size());
        for (const Row& row : std::as_const(m_rows))
            keys.append(collator.sortKey(row.cells.at(key)));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return keys.at(descending ? b : a).compare(keys.at(descending ? a : b)) < 0;
        });
    }
    bool unchanged = true;
    for (int i = 0; i < order.size() && unchanged; ++i)
        unchanged = order.at(i) == i;
    if (unchanged)
        return;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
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
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
