// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <array>
#include <optional>

// The watch list: one row per auction of the open group, six cell texts and a check mark. It is the only
// in-memory store of the group. Rows are addressed by position in the shown order; sorting reorders them.
class WatchListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ItemNumber, Description, HighBid, Bids, TimeRemaining, Ends, ColumnCount };
    enum class Order { Ascending = 0, Descending = 1 };
    // How a column's rows are ordered: by the number in the cell, by the time left, by the end date, or by text.
    enum class SortKind { Value, TimeLeft, EndDate, Text };

    struct Row
    {
        std::array<QString, ColumnCount> cells;
        bool checked = false;
    };

    explicit WatchListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static QString Header(int column);
    // The column's tag: "NUMBER" for the amounts and counts.
    static QString Tag(int column);
    static SortKind KindOf(int column);
    // Design width in twips.
    static int WidthTwips(int column);

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    QString Text(int row, int column) const;
    void SetText(int row, int column, const QString& text);
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);
    // Appends a row at the end and gives its position.
    int AppendRow(const std::array<QString, ColumnCount>& cells, bool checked = false);
    // Appends several rows at once, told to the views as one insertion (a group's load).
    void AppendRows(const QList<Row>& rows);
    void RemoveRow(int row);
    void Clear();

    // The list's sort setting: one key and one order for the whole list.
    int SortKey() const { return m_sortKey; }
    Order SortOrder() const { return m_order; }
    bool SortingOn() const { return m_sortingOn; }
    void SetSortKey(int column);
    void SetSortOrder(Order order);
    void SetSortingOn(bool on);

    // Sorts the rows by the present key and order ("sort again"), each column as its kind says. Rows awaiting
    // their first update lead and ended rows close the time-left and end-date orders (ascending).
    void SortAgain();

    // The value a cell of a by-value column sorts by, or none when the text is not a number.
    static std::optional<double> SortValue(const QString& text);
    // The seconds a time-left text stands for, or none for a text that is not one.
    static std::optional<qint64> TimeLeftSeconds(const QString& text);

signals:
    // The sort key, the order or sorting on/off changed: the header's sort arrow follows.
    void SortChanged();

private:
    QList<Row> m_rows;
    int m_sortKey = TimeRemaining;
    Order m_order = Order::Ascending;
    bool m_sortingOn = false;
};
