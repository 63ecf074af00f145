// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "core/state/services.h"
#include "core/state/timeleft.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/groupfile.h"
#include "platform/clock.h"

using namespace Qt::StringLiterals;

namespace {

using Cells = std::array<QString, WatchListModel::ColumnCount>;

// Builds expected end times through WallTime, the same way for every table row. Hour, minute and
// second default to 0, so At(2026, 12, 16) is midnight of that day.
QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return WallTime(QDate(y, mo, d), QTime(h, mi, s));
}

// One item's seven lines as the file holds them.
QByteArray Block(const QByteArray& number, const QByteArray& title, const QByteArray& price, const QByteArray& bids,
                 const QByteArray& end, const QByteArray& ticked, const QByteArray& state = {})
{
    // Every field, the last included, is followed by CRLF. An item with no end state therefore
    // still has an empty seventh line, and chopped(2) is how the tables drop just that final line
    // end.
    return number + "\r\n" + title + "\r\n" + price + "\r\n" + bids + "\r\n" + end + "\r\n" + ticked + "\r\n" + state +
           "\r\n";
}

// An item in one line, so a table row can list the items it expects.
QString Describe(const ItemRecord& item)
{
    // Prints the item number with no decimals and the price through FormatPlainAmount, so 12.5
    // stays "12.5". The zero end time shows as 1899-12-30 00:00:00. An empty end state leaves the
    // line ending in '|', as the expected strings do.
    return QString::number(item.ItemNumber, 'f', 0) + u'|' + item.Title + u'|' + FormatPlainAmount(item.Price) + u'|' +
           QString::number(item.Bids) + u'|' + item.EndTime.toString(u"yyyy-MM-dd hh:mm:ss"_s) + u'|' +
           (item.Ticked ? u"ticked"_s : u"unticked"_s) + u'|' + item.EndState;
}

// Keeps the parser's order. An empty list gives an empty QStringList, which is what the "empty
// file" row expects.
QStringList DescribeAll(const QList<ItemRecord>& items)
{
    QStringList out;
    for (const ItemRecord& item : items)
        out.append(Describe(item));
    return out;
}

} // namespace

// The group item file: a row becomes seven lines and seven lines become a row again.
class TestGroupFile : public QObject
{
    Q_OBJECT

private slots:
    // Tests change the default locale with QLocale::setDefault. Saving it here and restoring it in
    // cleanup keeps one row's locale from changing how the next test parses numbers and dates.
    void init() { m_locale = QLocale(); }
    void cleanup() { QLocale::setDefault(m_locale); }

    void rowsRoundTrip_data();
    void rowsRoundTrip();
    void rowsThatDoNotConvert_data();
    void rowsThatDoNotConvert();
    void readingEdgeFiles_data();
    void readingEdgeFiles();
    void endTimeLines_data();
    void endTimeLines();
    void fileNamesAndMarker();

private:
    // The default locale as it was before the current test function ran.
    QLocale m_locale;
};

// Each locale gives the high bid in its own currency form and the end-time line a save writes for
// it. For example, en_US writes month first with a 12-hour clock, and de_DE writes day first with
// dots.
void TestGroupFile::rowsRoundTrip_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("price");      // the live row's "High bid" as the locale shows it
    QTest::addColumn<QByteArray>("liveEnd"); // line 5 of the live row

    QTest::newRow("en_US") << u"en_US"_s << u"$1,234.50"_s << QByteArray("12/15/2026 6:30:00 PM");
    QTest::newRow("en_GB") << u"en_GB"_s << u"£1,234.50"_s << QByteArray("15/12/2026 18:30:00");
    QTest::newRow("de_DE") << u"de_DE"_s << u"1.234,50\u00A0€"_s << QByteArray("15.12.2026 18:30:00");
}

void TestGroupFile::rowsRoundTrip()
{
    QFETCH(QString, locale);
    QFETCH(QString, price);
    QFETCH(QByteArray, liveEnd);
    QLocale::setDefault(QLocale(locale));
    // Fixed, so the time-left text computed on reading back does not depend on when the test runs.
    const QDateTime now = At(2026, 12, 13, 12, 0, 0);
    const auto timeLeft = [&now](const QDateTime& end) { return FormatTimeLeft(now, end); };

    WatchListModel list;
    // A live row as the item update writes it (end time in the page's form), one awaiting its first
    // update and one ended.
    list.AppendRow(
        Cells{u"1234567890"_s, u"Vintage lamp"_s, price, u"7"_s, u"2 days, 06 hrs, 30 mins"_s, u"15-Dec-26 18:30:00"_s},
        true);
    // A row that has never been updated holds 0 and the awaiting texts. Its end is unknown, so it
    // is saved with the zero date.
    list.AppendRow(Cells{u"987654321012"_s, TextAwaitingTitle, u"0"_s, u"0"_s, TextAwaitingTime, TextAwaitingTime});
    // Per the expected file, FormatCurrency(125000) is saved as " 12.5 ". The ended row's end is
    // also saved as the zero date, with ENDED as its seventh line.
    list.AppendRow(Cells{u"5555555555"_s, u"Old clock"_s, FormatCurrency(125000), u"0"_s, TextEnded, TextEnded});

    QByteArray file;
    for (int row = 0; row < list.RowCount(); ++row) {
        const auto item = ItemFromRow(list, row);
        // On failure, prints the item number of the row that ItemFromRow refused.
        QVERIFY2(item, qPrintable(list.Text(row, WatchListModel::ItemNumber)));
        file += FormatItemBlock(*item);
    }
    file += ClosingBlock();

    // Both the awaiting and the ended row write this zero date. In contrast, the live row's end is
    // rewritten from the page form "15-Dec-26 18:30:00" into the locale's own date form.
    const QByteArray zero = FormatGeneralDate(ZeroDate()).toUtf8();
    // Numbers are written with a blank on each side, and the price loses its currency sign and
    // grouping: "$1,234.50" becomes " 1234.5 ". Ticked rows write "True" and others "False". Seven
    // empty lines close the file.
    const QByteArray expected = Block(" 1234567890 ", "Vintage lamp", " 1234.5 ", " 7 ", liveEnd, "True") +
                                Block(" 987654321012 ", "New item awaiting update...", " 0 ", " 0 ", zero, "False") +
                                Block(" 5555555555 ", "Old clock", " 12.5 ", " 0 ", zero, "False", "ENDED") +
                                QByteArray("\r\n").repeated(7);
    QCOMPARE(file, expected);

    WatchListModel back;
    for (const ItemRecord& item : ParseItemFile(file)) {
        // RowFor turns each parsed item back into cells, using timeLeft to fill the time-remaining
        // column from the fixed now.
        const RowFromItem row = RowFor(item, timeLeft);
        back.AppendRow(row.cells, row.checked);
    }
    QCOMPARE(back.RowCount(), 3);

    // The live row's end cell comes back in the locale form it was saved in, not the page form it
    // started with. That is why the second save below is compared with the file rather than with
    // the first rows.
    const Cells live{u"1234567890"_s,           u"Vintage lamp"_s, price, u"7"_s, u"2 days, 06 hrs, 30 mins"_s,
                     QString::fromUtf8(liveEnd)};
    // The awaiting row's price comes back as FormatCurrency(0), not as the bare "0" it started
    // with.
    const Cells awaiting{u"987654321012"_s, TextAwaitingTitle, FormatCurrency(0), u"0"_s,
                         TextAwaitingTime,  TextAwaitingTime};
    const Cells ended{u"5555555555"_s, u"Old clock"_s, FormatCurrency(125000), u"0"_s, TextEnded, TextEnded};
    const std::array<Cells, 3> rows{live, awaiting, ended};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < WatchListModel::ColumnCount; ++column)
            QCOMPARE(back.Text(row, column), rows.at(row).at(column));
    }
    // The tick survives only through the literal "True" written for the first row.
    QCOMPARE(back.Checked(0), true);
    QCOMPARE(back.Checked(1), false);
    QCOMPARE(back.Checked(2), false);

    // A second save of the rows read back writes the same file.
    QByteArray again;
    // Saving the rows read back must give the same bytes. Once through the file, the format is
    // stable.
    for (int row = 0; row < back.RowCount(); ++row)
        again += FormatItemBlock(*ItemFromRow(back, row));
    QCOMPARE(again + ClosingBlock(), file);
}

// Each row overwrites one cell of an otherwise readable row and expects either the item Describe
// gives or, if empty, no item at all.
void TestGroupFile::rowsThatDoNotConvert_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("item"); // empty: the row cannot be written at all

    // The untouched row: "$5.00" is read as 5, and the end "15-Dec-26 18:30:00" as 2026-12-15
    // 18:30:00.
    const QString whole = u"1234567890|Lamp|5|1|2026-12-15 18:30:00|unticked|"_s;
    QTest::newRow("number is a word") << int(WatchListModel::ItemNumber) << u"lamp"_s << QString();
    // A number of 0 is refused because the reader stops at an item numbered 0, as readingEdgeFiles
    // shows. Writing one would hide every later item.
    QTest::newRow("number is 0, which would end the file") << int(WatchListModel::ItemNumber) << u"0"_s << QString();
    QTest::newRow("bids is a word") << int(WatchListModel::Bids) << u"many"_s
                                    << u"1234567890|Lamp|5|0|2026-12-15 18:30:00|unticked|"_s;
    // 40000 is above 32767, the largest signed 16-bit value, so the bid count is saved as 0.
    QTest::newRow("bids beyond 16 bits") << int(WatchListModel::Bids) << u"40000"_s
                                         << u"1234567890|Lamp|5|0|2026-12-15 18:30:00|unticked|"_s;
    QTest::newRow("price is a word") << int(WatchListModel::HighBid) << u"n/a"_s
                                     << u"1234567890|Lamp|0|1|2026-12-15 18:30:00|unticked|"_s;
    QTest::newRow("end is no date") << int(WatchListModel::Ends) << u"soon"_s
                                    << u"1234567890|Lamp|5|1|1899-12-30 00:00:00|unticked|"_s;
    QTest::newRow("end is empty, as a page without an end time leaves it")
        << int(WatchListModel::Ends) << QString() << u"1234567890|Lamp|5|1|1899-12-30 00:00:00|unticked|"_s;
    // CR and LF each become a blank, which gives two blanks in "Lamp  shade". The title therefore
    // stays on one of the seven lines.
    QTest::newRow("title with line breaks stays one line")
        << int(WatchListModel::Description) << u"Lamp\r\nshade"_s
        << u"1234567890|Lamp  shade|5|1|2026-12-15 18:30:00|unticked|"_s;
    QTest::newRow("readable row") << int(WatchListModel::Description) << u"Lamp"_s << whole;
}

void TestGroupFile::rowsThatDoNotConvert()
{
    // Only a row without a number is left out; other unreadable texts are written as zero values (an unknown end
    // as the zero date), so that one bad row never stops a save.
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, item);
    // Fixes en_US so "$5.00" and the end text read the same on any machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    WatchListModel list;
    list.AppendRow(Cells{u"1234567890"_s, u"Lamp"_s, u"$5.00"_s, u"1"_s, u"x"_s, u"15-Dec-26 18:30:00"_s});
    // Overwrites the one cell under test. The "x" in the time-remaining column does not reach the
    // saved item.
    list.SetText(0, column, text);
    const auto written = ItemFromRow(list, 0);
    QCOMPARE(written ? Describe(*written) : QString(), item);
    if (!written)
        return;
    // Read back, a row whose end was unknown awaits its update, so the next tick fetches its end time.
    const RowFromItem back =
        RowFor(ParseItemFile(FormatItemBlock(*written)).value(0), [](const QDateTime&) { return u"left"_s; });
    const bool unknownEnd = IsZeroDate(written->EndTime);
    // A known end is shown back in the en_US date form; only the zero date turns into the awaiting
    // text.
    QCOMPARE(back.cells[WatchListModel::Ends], unknownEnd ? TextAwaitingTime : u"12/15/2026 6:30:00 PM"_s);
    QCOMPARE(back.cells[WatchListModel::TimeRemaining], unknownEnd ? TextAwaitingTime : u"left"_s);
    // The title read back equals the saved one, so the joined line-break title also survives a
    // round trip.
    QCOMPARE(back.cells[WatchListModel::Description], written->Title);
}

void TestGroupFile::readingEdgeFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("items");

    // Seven empty lines form the closing block a save appends.
    const QByteArray end = QByteArray("\r\n").repeated(7);
    const QByteArray a = Block(" 1111111111 ", "First", " 12.5 ", " 3 ", "12/15/2026 6:30:00 PM", "True");
    // An end line with a date alone reads as midnight, as bRead shows.
    const QByteArray b = Block(" 2222222222 ", "Second", " 0 ", " 0 ", "12/16/2026", "False");
    const QString aRead = u"1111111111|First|12.5|3|2026-12-15 18:30:00|ticked|"_s;
    const QString bRead = u"2222222222|Second|0|0|2026-12-16 00:00:00|unticked|"_s;

    QTest::newRow("empty file") << QByteArray() << QStringList();
    // The closing block alone holds no items.
    QTest::newRow("only the closing block") << end << QStringList();
    QTest::newRow("two items and the closing block") << a + b + end << QStringList{aRead, bRead};
    // Without a closing block, reading simply stops at the end of the data and keeps both items.
    QTest::newRow("no closing block") << a + b << QStringList{aRead, bRead};
    // An item numbered 0 ends the reading, so b, which comes after it, is lost even though it is
    // well formed.
    QTest::newRow("number 0 in the middle stops")
        << a + Block(" 0 ", "Zero", " 1 ", " 1 ", "12/15/2026", "True") + b + end << QStringList{aRead};
    // ".12" rounds to 0 and so ends the reading just as a written 0 does.
    QTest::newRow("number below one half stops, as a save writes it as 0")
        << a + Block(" .12 ", "Fraction", " 1 ", " 1 ", "12/15/2026", "True") + b + end << QStringList{aRead};
    QTest::newRow("number that is no number stops")
        << a + Block("lamp", "Word", " 1 ", " 1 ", "12/15/2026", "True") + b << QStringList{aRead};
    // b keeps only its number, title, price and bid lines. An item cut short of its end line is
    // dropped.
    QTest::newRow("block cut short by the end") << a + b.left(b.indexOf("12/16")) << QStringList{aRead};
    // With the final CRLF removed, b's empty seventh line no longer exists and b is dropped. In
    // the next row, by contrast, a seventh line with text still counts without its line end.
    QTest::newRow("empty last line without its line end") << a + b.chopped(2) << QStringList{aRead};
    QTest::newRow("last line without its line end")
        << a + Block(" 3333333333 ", "Gone", " 8 ", " 1 ", "12/30/1899", "False", "ENDED").chopped(2)
        << QStringList{aRead, u"3333333333|Gone|8|1|1899-12-30 00:00:00|unticked|ENDED"_s};
    // Only the exact text "True" ticks a row; the case and trailing blanks are not forgiven.
    QTest::newRow("lower-case true is unticked")
        << Block(" 1111111111 ", "First", " 12.5 ", " 3 ", "12/15/2026 6:30:00 PM", "true")
        << QStringList{u"1111111111|First|12.5|3|2026-12-15 18:30:00|unticked|"_s};
    QTest::newRow("True with a blank is unticked")
        << Block(" 1111111111 ", "First", " 12.5 ", " 3 ", "12/15/2026 6:30:00 PM", "True ")
        << QStringList{u"1111111111|First|12.5|3|2026-12-15 18:30:00|unticked|"_s};
    // An unreadable end gives the zero date, not the end time of the item read before it.
    QTest::newRow("end time that does not read is unknown, not the one before")
        << a + Block(" 2222222222 ", "Second", " 0 ", " 0 ", "someday", "False")
        << QStringList{aRead, u"2222222222|Second|0|0|1899-12-30 00:00:00|unticked|"_s};
    QTest::newRow("first end time that does not read is zero")
        << Block(" 2222222222 ", "Second", " 0 ", " 0 ", "", "False")
        << QStringList{u"2222222222|Second|0|0|1899-12-30 00:00:00|unticked|"_s};
    // Price and bid lines that are not numbers both read as 0.
    QTest::newRow("price and bids without numbers are zero")
        << Block(" 2222222222 ", "Second", "n/a", "none", "12/16/2026", "False") << QStringList{bRead};
    // 2.5 bids round to the even 2, and 0.123456 rounds to 0.1235.
    QTest::newRow("bids half to even, price to 4 decimals")
        << Block(" 2222222222 ", "Second", " 0.123456 ", " 2.5 ", "12/16/2026", "False")
        << QStringList{u"2222222222|Second|0.1235|2|2026-12-16 00:00:00|unticked|"_s};
    QTest::newRow("ended item") << Block(" 3333333333 ", "Gone", " 8 ", " 1 ", "12/30/1899", "False", "ENDED")
                                << QStringList{u"3333333333|Gone|8|1|1899-12-30 00:00:00|unticked|ENDED"_s};
    // A title that is not valid UTF-8 is read in a single-byte code page, giving the text in the
    // expected string. A valid UTF-8 title, as in the next row, reads as UTF-8.
    QTest::newRow("older code page title")
        << Block(" 4444444444 ", "Caf\xe9 \x80 sign", " 1 ", " 1 ", "12/16/2026", "False")
        << QStringList{u"4444444444|Café € sign|1|1|2026-12-16 00:00:00|unticked|"_s};
    QTest::newRow("UTF-8 title") << Block(" 4444444444 ", "Café", " 1 ", " 1 ", "12/16/2026", "False")
                                 << QStringList{u"4444444444|Café|1|1|2026-12-16 00:00:00|unticked|"_s};
}

void TestGroupFile::readingEdgeFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, items);
    // With en_US, "12/15/2026" reads month first, as every expected string here assumes.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(DescribeAll(ParseItemFile(file)), items);
}

void TestGroupFile::endTimeLines_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QDateTime>("expected"); // invalid: the line does not read, the file counts as damaged

    // The zero end time every awaiting row holds. An invalid `none` marks a line that must not
    // read.
    const QDateTime zero = ZeroDate();
    const QDateTime none;
    const QDateTime utc(QDate(2026, 12, 13), QTime(18, 30, 5), Qt::UTC);
    // The UTC time converted to this machine's zone, so the zone-suffixed row holds in any time
    // zone.
    const QDateTime local = utc.toLocalTime();

    // The zero end time of a row awaiting its update, as the older program wrote it in each locale's general
    // date, and as lists moved between regional settings hold it.
    QTest::newRow("en_US zero, 12-hour time alone") << u"en_US"_s << QByteArray("12:00:00 AM") << zero;
    QTest::newRow("en_US zero, 24-hour time alone") << u"en_US"_s << QByteArray("00:00:00") << zero;
    QTest::newRow("en_US zero, one-digit hour") << u"en_US"_s << QByteArray("0:00:00") << zero;
    QTest::newRow("en_US zero, date and 24-hour time") << u"en_US"_s << QByteArray("12/30/1899 00:00:00") << zero;
    QTest::newRow("en_US zero, as written today") << u"en_US"_s << QByteArray("12/30/1899") << zero;
    QTest::newRow("en_GB zero, time alone") << u"en_GB"_s << QByteArray("00:00:00") << zero;
    QTest::newRow("en_GB zero, one-digit hour") << u"en_GB"_s << QByteArray("0:00:00") << zero;
    QTest::newRow("en_GB zero, 12-hour time alone") << u"en_GB"_s << QByteArray("12:00:00 AM") << zero;
    QTest::newRow("en_GB zero, en_US date") << u"en_GB"_s << QByteArray("12/30/1899 12:00:00 AM") << zero;
    QTest::newRow("en_GB zero, as written today") << u"en_GB"_s << QByteArray("30/12/1899") << zero;
    QTest::newRow("de_DE zero, time alone") << u"de_DE"_s << QByteArray("00:00:00") << zero;
    QTest::newRow("de_DE zero, without seconds") << u"de_DE"_s << QByteArray("0:00") << zero;
    QTest::newRow("de_DE zero, date and time") << u"de_DE"_s << QByteArray("30.12.1899 00:00:00") << zero;
    QTest::newRow("de_DE zero, en_US date") << u"de_DE"_s << QByteArray("12/30/1899") << zero;

    // Real end times in the forms the older conversion took.
    QTest::newRow("time alone is on the zero date") << u"en_US"_s << QByteArray("6:30 PM") << At(1899, 12, 30, 18, 30);
    QTest::newRow("en_US 24-hour time") << u"en_US"_s << QByteArray("12/13/2026 18:30:05")
                                        << At(2026, 12, 13, 18, 30, 5);
    QTest::newRow("en_US without seconds")
        << u"en_US"_s << QByteArray("12/13/2026 6:30 PM") << At(2026, 12, 13, 18, 30);
    QTest::newRow("en_US time before the date")
        << u"en_US"_s << QByteArray("6:30:05 PM 12/13/2026") << At(2026, 12, 13, 18, 30, 5);
    // In en_US, a first field above 12 can only be a day, so the date reads day first.
    QTest::newRow("en_US day above 12 goes first")
        << u"en_US"_s << QByteArray("13/12/2026 18:30:05") << At(2026, 12, 13, 18, 30, 5);
    // An ambiguous date follows the locale's order: en_US reads 12/11 as December 11, en_GB reads
    // it as 12 November.
    QTest::newRow("en_US order first") << u"en_US"_s << QByteArray("12/11/2026") << At(2026, 12, 11);
    QTest::newRow("en_GB order first") << u"en_GB"_s << QByteArray("12/11/2026") << At(2026, 11, 12);
    QTest::newRow("en_GB 12-hour time") << u"en_GB"_s << QByteArray("13/12/2026 6:30:05 pm")
                                        << At(2026, 12, 13, 18, 30, 5);
    QTest::newRow("en_GB two-digit year") << u"en_GB"_s << QByteArray("13/12/26 18:30") << At(2026, 12, 13, 18, 30);
    QTest::newRow("en_GB month name") << u"en_GB"_s << QByteArray("13 Dec 2026 18:30") << At(2026, 12, 13, 18, 30);
    QTest::newRow("de_DE without seconds") << u"de_DE"_s << QByteArray("13.12.2026 18:30") << At(2026, 12, 13, 18, 30);
    QTest::newRow("de_DE month name") << u"de_DE"_s << QByteArray("13. Dezember 2026 18:30:05")
                                      << At(2026, 12, 13, 18, 30, 5);
    QTest::newRow("de_DE date alone is midnight") << u"de_DE"_s << QByteArray("13.12.2026") << At(2026, 12, 13);
    QTest::newRow("ISO without seconds") << u"de_DE"_s << QByteArray("2026-12-13 18:30") << At(2026, 12, 13, 18, 30);
    QTest::newRow("ISO with T") << u"en_GB"_s << QByteArray("2026-12-13T18:30:05") << At(2026, 12, 13, 18, 30, 5);
    // The Z time is shifted to local time; the expected value holds that local date and time.
    QTest::newRow("ISO with a zone, in local time")
        << u"en_US"_s << QByteArray("2026-12-13T18:30:05Z") << QDateTime(local.date(), local.time(), Qt::UTC);

    // As before: these do not read.
    QTest::newRow("ENDED") << u"en_US"_s << QByteArray("ENDED") << none;
    QTest::newRow("empty") << u"en_GB"_s << QByteArray() << none;
    QTest::newRow("word") << u"de_DE"_s << QByteArray("someday") << none;
    // Trailing text after a date makes the whole line unreadable, not just the part after the
    // date.
    QTest::newRow("date with a word after it") << u"en_US"_s << QByteArray("12/30/1899 junk") << none;
    QTest::newRow("day and month both above 12") << u"en_GB"_s << QByteArray("13/13/2026") << none;
    QTest::newRow("hour 24") << u"en_GB"_s << QByteArray("24:00:00") << none;
    QTest::newRow("13 PM") << u"en_US"_s << QByteArray("13:00:00 PM") << none;
    QTest::newRow("two times") << u"en_US"_s << QByteArray("12:00:00 AM 6:00:00") << none;
    // Without a year, the line does not read.
    QTest::newRow("month and day alone") << u"en_US"_s << QByteArray("12/30") << none;
    QTest::newRow("AM without a time") << u"en_US"_s << QByteArray("12/30/1899 AM") << none;
}

void TestGroupFile::endTimeLines()
{
    // Line 5 of a file from the older program, or from other regional settings, reads as that program read it;
    // only a line that is no date names the file as damaged and leaves the row awaiting its update.
    QFETCH(QString, locale);
    QFETCH(QByteArray, line);
    QFETCH(QDateTime, expected);
    QLocale::setDefault(QLocale(locale));

    // ParseItemFile sets this when an end-time line does not read.
    bool damaged = false;
    const QList<ItemRecord> items =
        ParseItemFile(Block(" 1111111111 ", "Lamp", " 5 ", " 1 ", line, "True") + ClosingBlock(), &damaged);
    // An unreadable end still yields the item rather than dropping it.
    QCOMPARE(items.size(), 1);
    QCOMPARE(damaged, !expected.isValid());
    // An unreadable line leaves the end at the zero date, so the row waits for its next update.
    const QDateTime end = expected.isValid() ? expected : ZeroDate();
    QCOMPARE(items.first().EndTime, end);
    const RowFromItem row = RowFor(items.first(), [](const QDateTime&) { return u"left"_s; });
    // The Ends cell shows the awaiting text exactly when the end is the zero date. The "6:30 PM"
    // row is on that day but not midnight, so its cell keeps a date.
    QCOMPARE(row.cells[WatchListModel::Ends] == TextAwaitingTime, IsZeroDate(end));
}

void TestGroupFile::fileNamesAndMarker()
{
    // The group index is put between "GrpData" and ".bin" without padding.
    QCOMPARE(GroupFileName(0), u"GrpData0.bin"_s);
    QCOMPARE(GroupFileName(7), u"GrpData7.bin"_s);
    // The marker is " 174" in double quotes followed by CRLF.
    QCOMPARE(RunMarkerContent(), QByteArray("\" 174\"\r\n"));
    QCOMPARE(ClosingBlock(), QByteArray("\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
}

// Runs without a GUI application, since nothing here needs a window.
QTEST_GUILESS_MAIN(TestGroupFile)
#include "tst_groupfile.moc"
