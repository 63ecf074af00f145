// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "core/state/context.h"
#include "core/state/listsort.h"
#include "core/state/services.h"
#include "core/state/timeleft.h"
#include "core/state/watchlistmodel.h"
#include "platform/clock.h"

using namespace Qt::StringLiterals;

namespace {

using Col = WatchListModel;
using Cells = std::array<QString, WatchListModel::ColumnCount>;
using Order = WatchListModel::Order;

// Row i has the item number 100000000i and the given text in one column; the others vary by row so that
// a cell that moved without its row would show.
Cells RowCells(int i, int column, const QString& text)
{
    const QString n = QString::number(i);
    Cells cells{u"100000000"_s + n,
                u"Title "_s + n,
                u"$"_s + n + u".00"_s,
                n,
                n + u" days, 00 hrs, 00 mins"_s,
                u"1"_s + n + u"-Dec-26 18:30:00"_s};
    cells[column] = text;
    return cells;
}

QList<int> RowIds(const WatchListModel& list)
{
    QList<int> ids;
    for (int row = 0; row < list.RowCount(); ++row)
        ids.append(list.Text(row, Col::ItemNumber).right(1).toInt());
    return ids;
}

// A list and a context around it; the list starts unsorted with the given order.
struct Fixture
{
    ManualClock clock;
    WatchListModel list;
    QAbstractItemModelTester tester{&list, QAbstractItemModelTester::FailureReportingMode::QtTest};
    AppContext ctx;
    QList<Cells> rows;

    Fixture(int column, const QStringList& texts)
    {
        ctx.clock = &clock;
        ctx.list = &list;
        for (int i = 0; i < texts.size(); ++i) {
            rows.append(RowCells(i, column, texts.at(i)));
            list.AppendRow(rows.last(), i % 2 == 1);
        }
    }

    // Every row still shows the texts and the check mark it had before.
    void VerifyRowsIntact() const
    {
        QCOMPARE(list.RowCount(), rows.size());
        for (int row = 0; row < list.RowCount(); ++row) {
            const int id = list.Text(row, Col::ItemNumber).right(1).toInt();
            for (int column = 0; column < Col::ColumnCount; ++column)
                QCOMPARE(list.Text(row, column), rows.at(id).at(column));
            QCOMPARE(list.Checked(row), id % 2 == 1);
        }
    }
};

} // namespace

// The watch list model and the sort by a header click.
class TestWatchList : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void cleanup() { QLocale::setDefault(m_locale); }

    void modelChanges();
    void columns();
    void columnSort_data();
    void columnSort();
    void orderBelongsToTheList();
    void refusedSort_data();
    void refusedSort();
    void sortAgainKeepsKeyAndOrder();
    void timeLeftTextsOrderAsTheTimeLeft();
    void sumOfHighBids();

private:
    QLocale m_locale;
};

void TestWatchList::modelChanges()
{
    WatchListModel list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

    for (int i : {3, 1, 2})
        list.AppendRow(RowCells(i, Col::Bids, QString::number(i * 10)));
    QCOMPARE(list.rowCount(), 3);
    QCOMPARE(list.columnCount(), int(Col::ColumnCount));
    QCOMPARE(list.data(list.index(1, Col::Bids)).toString(), u"10"_s);
    QCOMPARE(list.data(list.index(1, Col::ItemNumber), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!list.data(list.index(1, Col::Bids), Qt::CheckStateRole).isValid());
    QVERIFY(list.flags(list.index(0, Col::ItemNumber)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(list.flags(list.index(0, Col::Description)) & Qt::ItemIsUserCheckable));

    // The user ticks a row through the view.
    QVERIFY(list.setData(list.index(2, Col::ItemNumber), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(list.Checked(2));
    QVERIFY(!list.setData(list.index(2, Col::Description), u"edited"_s, Qt::EditRole));
    QCOMPARE(list.Text(2, Col::Description), u"Title 2"_s);

    changed.clear();
    list.SetText(0, Col::TimeRemaining, TextEnded);
    QCOMPARE(changed.size(), 1);
    list.SetText(0, Col::TimeRemaining, TextEnded); // unchanged text: no signal
    QCOMPARE(changed.size(), 1);
    list.SetText(7, Col::Description, u"no such row"_s);
    QCOMPARE(list.Text(7, Col::Description), QString());

    // A persistent index (the view's selection) follows its row through a sort.
    const QPersistentModelIndex selected = list.index(0, Col::Description);
    list.SetSortKey(Col::Bids);
    list.SetSortOrder(Order::Ascending);
    list.SortAgain();
    QCOMPARE(RowIds(list), (QList<int>{1, 2, 3}));
    QCOMPARE(selected.row(), 2);
    QCOMPARE(selected.data().toString(), u"Title 3"_s);

    list.RemoveRow(1);
    QCOMPARE(RowIds(list), (QList<int>{1, 3}));
    list.RemoveRow(5);
    QCOMPARE(list.RowCount(), 2);
    list.Clear();
    QCOMPARE(list.RowCount(), 0);
    QVERIFY(!selected.isValid());
}

void TestWatchList::columns()
{
    const QStringList headers = {u"Item #"_s, u"Description"_s,    u"High bid"_s,
                                 u"Bids"_s,   u"Time remaining"_s, u"Ends"_s};
    const QList<int> widths = {1480, 3000, 910, 500, 1800, 50};
    WatchListModel list;
    for (int column = 0; column < Col::ColumnCount; ++column) {
        QCOMPARE(list.headerData(column, Qt::Horizontal).toString(), headers.at(column));
        QCOMPARE(WatchListModel::WidthTwips(column), widths.at(column));
    }
    QCOMPARE(WatchListModel::Tag(Col::HighBid), u"NUMBER"_s);
    QCOMPARE(WatchListModel::Tag(Col::Bids), u"NUMBER"_s);
    QCOMPARE(WatchListModel::Tag(Col::TimeRemaining), u"STRING"_s);
    QCOMPARE(WatchListModel::Tag(Col::Description), QString());
}

void TestWatchList::columnSort_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("orderBefore"); // the list's order before the click; the click flips it
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("expected"); // row ids in the new order

    const int asc = int(Order::Descending); // a click from descending sorts ascending
    const int desc = int(Order::Ascending);
    QTest::newRow("prices by amount, ascending")
        << int(Col::HighBid) << asc << QStringList{u"$1,234.50"_s, u"$99.00"_s, u"$5.00"_s, u"$100.00"_s}
        << QList<int>{2, 1, 3, 0};
    QTest::newRow("prices by amount, descending")
        << int(Col::HighBid) << desc << QStringList{u"$99.00"_s, u"$1,234.50"_s, u"$5.00"_s} << QList<int>{1, 0, 2};
    QTest::newRow("new row's 0 price among amounts")
        << int(Col::HighBid) << asc << QStringList{u"$0.50"_s, u"0"_s, u"$12.00"_s} << QList<int>{1, 0, 2};
    QTest::newRow("bids, 9 before 10") << int(Col::Bids) << asc << QStringList{u"10"_s, u"9"_s, u"100"_s, u"0"_s}
                                       << QList<int>{3, 1, 0, 2};
    QTest::newRow("non-number first ascending")
        << int(Col::HighBid) << asc << QStringList{u"$7.00"_s, u"n/a"_s, u"$3.00"_s, u""_s} << QList<int>{1, 3, 2, 0};
    QTest::newRow("non-number last descending")
        << int(Col::HighBid) << desc << QStringList{u"$7.00"_s, u"n/a"_s, u"$3.00"_s, u""_s} << QList<int>{0, 2, 1, 3};
    QTest::newRow("bids with a non-number, descending")
        << int(Col::Bids) << desc << QStringList{u"2"_s, u"?"_s, u"11"_s} << QList<int>{2, 0, 1};
    // Time left as it reads: awaiting rows first, then the last minutes, hours, days; ended rows last.
    QTest::newRow("time remaining by time left")
        << int(Col::TimeRemaining) << asc
        << QStringList{u"2 days, 00 hrs, 00 mins"_s, u"10 days, 00 hrs, 00 mins"_s, TextEnded,
                       u"1 day, 00 hrs, 00 mins"_s,  u">>>  06 mins, 30 secs"_s,    TextAwaitingTime,
                       u"0 days, 05 hrs, 10 mins"_s, u">>>  01 min, 05 secs"_s}
        << QList<int>{5, 7, 4, 6, 3, 0, 1, 2};
    QTest::newRow("time remaining, descending")
        << int(Col::TimeRemaining) << desc
        << QStringList{TextAwaitingTime, u">>>  10 mins, 00 secs"_s, TextEnded, u"0 days, 01 hr, 00 mins"_s}
        << QList<int>{2, 3, 1, 0};
    // A rounded part can come out negative; the text still stands for its time left.
    QTest::newRow("time remaining with negative parts")
        << int(Col::TimeRemaining) << asc
        << QStringList{u"1 day, -10 hrs, 30 mins"_s, u"0 days, 14 hrs, 00 mins"_s, u">>>  02 mins, 0-30 secs"_s,
                       u">>>  01 min, 20 secs"_s}
        << QList<int>{3, 2, 1, 0};
    QTest::newRow("ends by date") << int(Col::Ends) << asc
                                  << QStringList{u"02-Jan-27 10:00:00"_s, TextEnded, u"30-Dec-26 23:59:59"_s,
                                                 TextAwaitingTime, u"Jan 01 2027 08:00:00"_s}
                                  << QList<int>{3, 2, 4, 0, 1};
    QTest::newRow("description, numbers in natural order")
        << int(Col::Description) << asc << QStringList{u"Lot 10 spoons"_s, u"lot 9 spoons"_s, u"Anvil"_s, u"Lot 100"_s}
        << QList<int>{2, 1, 0, 3};
    QTest::newRow("description by text, descending")
        << int(Col::Description) << desc << QStringList{u"banjo"_s, u"Clock"_s, u"anvil"_s} << QList<int>{1, 0, 2};
    QTest::newRow("item number by value")
        << int(Col::ItemNumber) << asc << QStringList{u"20000000000"_s, u"9999999991"_s, u"100000000002"_s}
        << QList<int>{1, 0, 2};
}

void TestWatchList::columnSort()
{
    QFETCH(int, column);
    QFETCH(int, orderBefore);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, expected);
    Fixture f(column, texts);
    f.list.SetSortOrder(Order(orderBefore));

    ColumnSort(f.ctx, column);

    QCOMPARE(f.ctx.state.SortColumn, qint16(column));
    QCOMPARE(f.list.SortKey(), column);
    QCOMPARE(int(f.list.SortOrder()), 1 - orderBefore);
    QVERIFY(f.list.SortingOn());
    QCOMPARE(RowIds(f.list), expected);
    f.VerifyRowsIntact();
}

void TestWatchList::orderBelongsToTheList()
{
    // Prices rise with the bids here, so both keys give the same ascending order.
    Fixture f(Col::Bids, {u"9"_s, u"10"_s, u"1"_s});
    f.list.SetText(0, Col::HighBid, u"$90.00"_s);
    f.list.SetText(1, Col::HighBid, u"$1,000.00"_s);
    f.list.SetText(2, Col::HighBid, u"$10.00"_s);
    f.rows[0][Col::HighBid] = u"$90.00"_s;
    f.rows[1][Col::HighBid] = u"$1,000.00"_s;
    f.rows[2][Col::HighBid] = u"$10.00"_s;
    f.list.SetSortOrder(Order::Descending);

    ColumnSort(f.ctx, Col::Bids);
    QCOMPARE(f.list.SortOrder(), Order::Ascending);
    QCOMPARE(RowIds(f.list), (QList<int>{2, 0, 1}));

    ColumnSort(f.ctx, Col::HighBid); // another header: the list's order flips
    QCOMPARE(f.list.SortOrder(), Order::Descending);
    QCOMPARE(f.ctx.state.SortColumn, qint16(Col::HighBid));
    QCOMPARE(RowIds(f.list), (QList<int>{1, 0, 2}));

    ColumnSort(f.ctx, Col::HighBid); // the same header again
    QCOMPARE(f.list.SortOrder(), Order::Ascending);
    QCOMPARE(RowIds(f.list), (QList<int>{2, 0, 1}));
    f.VerifyRowsIntact();
}

void TestWatchList::refusedSort_data()
{
    QTest::addColumn<QString>("flag");
    QTest::newRow("Busy") << u"Busy"_s;
    QTest::newRow("DialogOpen") << u"DialogOpen"_s;
    QTest::newRow("UpdatingAll") << u"UpdatingAll"_s;
    QTest::newRow("ItemUpdating") << u"ItemUpdating"_s;
    QTest::newRow("empty list") << u"empty"_s;
}

void TestWatchList::refusedSort()
{
    QFETCH(QString, flag);
    Fixture f(Col::Bids, flag == u"empty" ? QStringList() : QStringList{u"5"_s, u"1"_s, u"3"_s});
    SharedState& st = f.ctx.state;
    st.SortColumn = 4;
    f.list.SetSortKey(Col::TimeRemaining);
    f.list.SetSortOrder(Order::Descending);
    st.Busy = flag == u"Busy";
    st.DialogOpen = flag == u"DialogOpen";
    st.UpdatingAll = flag == u"UpdatingAll";
    st.ItemUpdating = flag == u"ItemUpdating";
    const QList<int> before = RowIds(f.list);

    QVERIFY(!CanSortList(f.ctx));
    ColumnSort(f.ctx, Col::Bids);

    QCOMPARE(st.SortColumn, qint16(4));
    QCOMPARE(f.list.SortKey(), int(Col::TimeRemaining));
    QCOMPARE(f.list.SortOrder(), Order::Descending);
    QCOMPARE(RowIds(f.list), before);
}

void TestWatchList::sortAgainKeepsKeyAndOrder()
{
    // After an update rewrites a cell, sorting again puts the row in place without changing key or order.
    Fixture f(Col::TimeRemaining,
              {u"0 days, 02 hrs, 00 mins"_s, u">>>  30 mins, 00 secs"_s, u"3 days, 00 hrs, 00 mins"_s});
    f.list.SetSortOrder(Order::Descending);
    ColumnSort(f.ctx, Col::TimeRemaining);
    QCOMPARE(RowIds(f.list), (QList<int>{1, 0, 2}));
    f.list.SetText(2, Col::TimeRemaining, u">>>  04 mins, 10 secs"_s);
    f.list.SortAgain();
    QCOMPARE(RowIds(f.list), (QList<int>{2, 1, 0}));
    QCOMPARE(f.list.SortOrder(), Order::Ascending);
    QCOMPARE(f.list.SortKey(), int(Col::TimeRemaining));
}

void TestWatchList::timeLeftTextsOrderAsTheTimeLeft()
{
    // Every text the countdown writes, from seconds to weeks left, reads back as the real time left to the
    // minute. At a whole hour the text reads one minute short ("00 hrs, 59 mins" for 60 minutes), so a row
    // there may sort a few seconds early, never more.
    const QDateTime now(QDate(2026, 12, 13), QTime(6, 0, 0));
    qint64 previous = 0;
    for (qint64 secs = 1; secs < 20 * 86400; secs += secs < 7200 ? 7 : 113) {
        const QString text = FormatTimeLeft(now, now.addSecs(secs));
        const auto read = WatchListModel::TimeLeftSeconds(text);
        QVERIFY2(read, qPrintable(text));
        QVERIFY2(*read >= previous - 60, qPrintable(text));
        QVERIFY2(qAbs(*read - secs) < 120, qPrintable(text));
        previous = *read;
    }
    QVERIFY(!WatchListModel::TimeLeftSeconds(TextEnded));
    QVERIFY(!WatchListModel::TimeLeftSeconds(TextAwaitingTime));
}

void TestWatchList::sumOfHighBids()
{
    // Only rows with at least one bid count; a starting price (0 bids) and a new row ("0") add nothing.
    Fixture f(Col::Bids, {u"2"_s, u"0"_s, u"1"_s, u"0"_s, u"x"_s});
    f.list.SetText(0, Col::HighBid, u"$1,234.50"_s);
    f.list.SetText(1, Col::HighBid, u"$40.00"_s);
    f.list.SetText(2, Col::HighBid, u"$0.25"_s);
    f.list.SetText(3, Col::HighBid, u"0"_s);
    f.list.SetText(4, Col::HighBid, u"$7.00"_s);
    QCOMPARE(SumHighBids(f.ctx), Money(12347500));

    Fixture empty(Col::Bids, {});
    QCOMPARE(SumHighBids(empty.ctx), Money(0));
}

QTEST_GUILESS_MAIN(TestWatchList)
#include "tst_watchlist.moc"
