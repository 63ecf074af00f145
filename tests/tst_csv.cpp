// SPDX-License-Identifier: GPL-3.0-or-later
// The list out to CSV and auction numbers in from CSV or text: awkward titles come back as they went, and an
// import adds what it may, through the item update, and says once what it left out.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include "core/commands/csvreader.h"
#include "core/commands/csvtransfer.h"
#include "core/monitor/itemupdate.h"
#include "core/pages/sitetime.h"
#include "core/state/services.h"
#include "core/storage/history.h"
#include "coreharness.h"

using namespace Qt::StringLiterals;

class TestCsv : public QObject
{
    Q_OBJECT

private slots:
    void readerFollowsTheRules_data();
    void readerFollowsTheRules();
    void exportComesBackIdentical();
    void exportKeepsFormulasAsText();
    void importAddsWhatItMay();
    void importTellsWhatItLeftOut();
    void dialogsRememberTheFolder();
};

// In the later-field row, a quote not at a field's start is plain text. A lone CR ends a record.
// Text after a closing quote is added to the field, so "x""\ny"z reads as x"\nyz. A blank line
// gives one empty field, and a final unmatched quote gives an empty last field.
void TestCsv::readerFollowsTheRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::newRow("one number a line, LF")
        << QByteArray("1234567890\n2345678901\n") << QList<QStringList>{{u"1234567890"_s}, {u"2345678901"_s}};
    QTest::newRow("byte-order mark, no final line end")
        << QByteArray("\xEF\xBB\xBFNumber,Title\r\n1234567890,Vase")
        << QList<QStringList>{{u"Number"_s, u"Title"_s}, {u"1234567890"_s, u"Vase"_s}};
    QTest::newRow("quoted comma, quote and line break")
        << QByteArray("1,\"a, b\",\"say \"\"hi\"\"\",\"x\r\ny\"\r\n")
        << QList<QStringList>{{u"1"_s, u"a, b"_s, u"say \"hi\""_s, u"x\r\ny"_s}};
    QTest::newRow("empty fields") << QByteArray(",,\r\n") << QList<QStringList>{{QString(), QString(), QString()}};
    QTest::newRow("quote inside a later field, CR alone, blank line")
        << QByteArray("1,ab\"c\r2,\"x\"\"\ny\"z\n\n\"q\"r,\"")
        << QList<QStringList>{{u"1"_s, u"ab\"c"_s}, {u"2"_s, u"x\"\nyz"_s}, {QString()}, {u"qr"_s, QString()}};
    // Only a byte-order mark at the very start is skipped. Anywhere else it is read as the
    // character U+FEFF.
    QTest::newRow("a byte-order mark inside is text") << QByteArray("a\n\xEF\xBB\xBF"
                                                                    "b\n")
                                                      << QList<QStringList>{{u"a"_s}, {QChar(0xFEFF) + u"b"_s}};
    QTest::newRow("one byte-order mark is skipped, not two")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << QList<QStringList>{{QChar(0xFEFF) + u"x"_s}};
    // The stray byte is decoded as QString::fromUtf8 decodes it, and the comma after it still
    // splits the fields.
    QTest::newRow("a character cut by a comma")
        << QByteArray("ab\xED,c\n") << QList<QStringList>{{QString::fromUtf8("ab\xED"), u"c"_s}};
    // An incomplete byte-order mark is not skipped; its bytes are read as text.
    QTest::newRow("part of a byte-order mark is text")
        << QByteArray("\xEF\xBBx\n") << QList<QStringList>{{QString::fromUtf8("\xEF\xBBx")}};
}

void TestCsv::readerFollowsTheRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, records);
    QCOMPARE(ReadCsv(bytes), records);

    // The import's reader keeps the first fields alone, alike whether the text comes whole or a byte at a time.
    QStringList firsts;
    for (const QStringList& record : std::as_const(records))
        firsts.append(record.value(0));
    // The bytes are fed whole, then one byte per Feed call. The one-byte run makes CsvFirstFields
    // carry quotes, byte-order marks and multi-byte characters across calls. Finish flushes a last
    // record that has no line end.
    for (const qsizetype piece : {bytes.size(), qsizetype(1)}) {
        CsvFirstFields reader;
        QList<CsvFirstFields::Record> read;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            reader.Feed(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)), read);
        reader.Finish(read);
        QStringList got;
        for (const CsvFirstFields::Record& record : std::as_const(read))
            got.append(CsvFieldText(record.first));
        QCOMPARE(got, firsts);
        // "more" is true only when the record has fields beyond the first.
        for (qsizetype i = 0; i < read.size(); ++i)
            QCOMPARE(read[i].more, records[i].size() > 1);
    }
}

void TestCsv::exportComesBackIdentical()
{
    CoreHarness h;
    UseSiteCurrency(h.ctx);
    const QStringList titles = {u"Lamp, brass"_s, u"The \"Captain\" clock"_s, u"Two\r\nlines\nand one"_s,
                                u"Ωμέγα 日本 Zürich — кошка"_s, u"  edge blanks  "_s};
    for (int i = 0; i < titles.size(); ++i) {
        const double number = 110000000700.0 + i;
        AppendAwaitingRow(h.ctx, number);
        h.list.SetText(i, WatchListModel::Description, titles[i]);
        // From the exported figures, Money(1234500) writes as 123.45 and each MoneyUnit adds 1.00,
        // so row 1 shows 124.45.
        h.list.SetText(i, WatchListModel::HighBid, FormatCurrency(Money(1234500) + i * MoneyUnit));
        h.list.SetText(i, WatchListModel::Bids, QString::number(i + 1));
        h.list.SetText(i, WatchListModel::TimeRemaining, u"2d 3h 4m"_s);
        h.list.SetText(i, WatchListModel::Ends, u"15-Dec-26 18:30:00"_s);
        // Ticked rows alternate and are exported as TRUE or FALSE.
        h.list.SetChecked(i, i % 2 == 0);
    }
    // Three history samples for 110000000701 are recorded ten minutes apart. The export writes
    // them to a second file beside the list.
    HistoryStore store;
    QVERIFY(store.Open(h.Data(HistoryFileName)));
    h.ctx.history = &store;
    const QDateTime t(QDate(2026, 12, 13), QTime(12, 0), QTimeZone::utc());
    for (int bids = 1; bids <= 3; ++bids) {
        HistorySample s;
        s.number = 110000000701;
        s.site = u"US"_s;
        s.time = t.addSecs(bids * 600);
        s.highBid = Money(100000) * bids;
        s.bids = bids;
        s.ends = t.addDays(2);
        s.title = titles[1];
        QVERIFY(store.Record(s));
    }

    const QString path = h.profile.DataPath() + u"watch list.csv"_s;
    const ExportResult result = ExportGroup(h.ctx, path);
    QVERIFY2(result.written, qPrintable(result.error));
    // The history file takes the export's name with "-history" before the extension.
    QCOMPARE(result.historyPath, h.profile.DataPath() + u"watch list-history.csv"_s);

    const QByteArray bytes = TestProfile::ReadFile(path);
    // The file opens with a UTF-8 byte-order mark and the header row, and lines end in CRLF.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBFNumber,Title,High bid,Bids,Ends,Time remaining,Ticked,Seconds left\r\n"));
    QVERIFY(bytes.contains("\r\n110000000700,\"Lamp, brass\",123.45,1,"));
    QVERIFY(bytes.contains(",\"The \"\"Captain\"\" clock\",124.45,2,"));
    const QList<QStringList> rows = ReadCsv(bytes);
    QCOMPARE(rows.size(), titles.size() + 1);
    static const QRegularExpression iso(uR"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$)"_s);
    for (int i = 0; i < titles.size(); ++i) {
        const QStringList& row = rows[i + 1];
        QCOMPARE(row.size(), 8);
        QCOMPARE(row[0], NumberText(110000000700.0 + i));
        QCOMPARE(row[1], titles[i]);
        QCOMPARE(row[2], FormatPlainAmount(Money(1234500) + i * MoneyUnit));
        QCOMPARE(row[3], QString::number(i + 1));
        QVERIFY2(iso.match(row[4]).hasMatch(), qPrintable(row[4]));
        // The Ends text is the US site's wall time. It is exported as ISO 8601 with an offset, and
        // must equal that time converted by SiteWallToUtc.
        QCOMPARE(QDateTime::fromString(row[4], Qt::ISODate),
                 SiteWallToUtc(Site::US, QDateTime(QDate(2026, 12, 15), QTime(18, 30), Qt::UTC)));
        QCOMPARE(row[5], u"2d 3h 4m"_s);
        QCOMPARE(row[6], i % 2 == 0 ? u"TRUE"_s : u"FALSE"_s);
        // From the harness's clock, 13 Dec 12:00, to the end on 15 Dec 18:30, both on the site's clock.
        QCOMPARE(row[7], QString::number(2 * 86400 + 6 * 3600 + 1800));
    }

    const QList<QStringList> samples = ReadCsv(TestProfile::ReadFile(result.historyPath));
    QCOMPARE(samples.size(), 4);
    QCOMPARE(samples[0], (QStringList{u"Number"_s, u"Site"_s, u"Time"_s, u"High bid"_s, u"Bids"_s, u"Ends"_s,
                                      u"Title"_s, u"Final"_s}));
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(samples[i][0], u"110000000701"_s);
        QCOMPARE(QDateTime::fromString(samples[i][2], Qt::ISODate), t.addSecs(i * 600));
        QVERIFY(iso.match(samples[i][2]).hasMatch());
        // Money(100000) times bids exports as 10, 20 and 30.
        QCOMPARE(samples[i][3], QString::number(10 * i));
        QCOMPARE(samples[i][4], QString::number(i));
        QCOMPARE(samples[i][6], titles[1]);
    }
    // The store is destroyed before the harness, so the context's pointer is cleared to leave
    // nothing pointing at it.
    h.ctx.history = nullptr;
}

void TestCsv::exportKeepsFormulasAsText()
{
    CoreHarness h;
    UseSiteCurrency(h.ctx);
    // Titles come from sellers: a spreadsheet must show each as written, never run it.
    const QStringList formulas = {u"=HYPERLINK(\"http://example.invalid/x\",\"win\")"_s,
                                  u"+44 20 7946 0000"_s,
                                  u"-50% off"_s,
                                  u"@SUM(1+1)"_s,
                                  u"\tTabbed"_s,
                                  u"\rReturn"_s,
                                  u"  =1+1"_s};
    // Titles that only contain "=", "%" or "-" further in are written unchanged. Only a leading
    // formula character gets the quote prefix, and the list includes a title whose "=" follows
    // blanks.
    const QStringList plain = {u"Crème brûlée dish — Ωμέγα"_s, u"Vase 50% off"_s, u"Lamp = bright"_s};
    const QStringList titles = formulas + plain;
    for (int i = 0; i < titles.size(); ++i) {
        AppendAwaitingRow(h.ctx, 110000000600.0 + i);
        // The alert mark is the list's own and stays out of the file.
        h.list.SetText(i, WatchListModel::Description, (i == 0 ? TextAlert : QString()) + titles[i]);
        h.list.SetText(i, WatchListModel::HighBid, FormatCurrency(Money(50000 + i * 10000)));
        h.list.SetText(i, WatchListModel::Bids, QString::number(i));
        // Odd rows are ended, and their seconds-left cell (row[7]) is empty.
        h.list.SetText(i, WatchListModel::Ends, i % 2 ? TextEnded : u"15-Dec-26 18:30:00"_s);
        h.list.SetText(i, WatchListModel::TimeRemaining, i % 2 ? TextEnded : u"-1 days"_s);
    }
    HistoryStore store;
    QVERIFY(store.Open(h.Data(HistoryFileName)));
    h.ctx.history = &store;
    HistorySample s;
    s.number = 110000000600;
    s.site = u"US"_s;
    s.time = QDateTime(QDate(2026, 12, 13), QTime(12, 0), QTimeZone::utc());
    s.highBid = 10000;
    s.bids = 1;
    s.title = formulas[0];
    QVERIFY(store.Record(s));

    const QString path = h.profile.DataPath() + u"titles.csv"_s;
    const ExportResult result = ExportGroup(h.ctx, path);
    QVERIFY2(result.written, qPrintable(result.error));
    h.ctx.history = nullptr;
    const QByteArray bytes = TestProfile::ReadFile(path);
    const QByteArray history = TestProfile::ReadFile(result.historyPath);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF") && history.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> rows = ReadCsv(bytes);
    QCOMPARE(rows.size(), titles.size() + 1);
    for (int i = 0; i < titles.size(); ++i) {
        const QStringList& row = rows[i + 1];
        // Formula titles come back with one leading apostrophe; plain titles come back unchanged.
        QCOMPARE(row[1], i < formulas.size() ? u'\'' + titles[i] : titles[i]);
        // The number cells stay numbers.
        QCOMPARE(row[2], FormatPlainAmount(Money(50000 + i * 10000)));
        QCOMPARE(row[3], QString::number(i));
        QCOMPARE(row[7].isEmpty(), i % 2 == 1);
        for (const QString& cell : row)
            QVERIFY2(cell.isEmpty() || !QStringLiteral("=+-@\t\r").contains(cell.front()), qPrintable(cell));
    }
    const QList<QStringList> readings = ReadCsv(history);
    QCOMPARE(readings.size(), 2);
    // Titles in the history file get the same prefix.
    QCOMPARE(readings[1][6], u'\'' + formulas[0]);

    // The file goes back in as the same numbers, in the same order.
    CoreHarness again;
    again.prompts.SetNextFile(path);
    ImportCommand(again.ctx);
    QCOMPARE(again.list.RowCount(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(again.list.Text(i, WatchListModel::ItemNumber), NumberText(110000000600.0 + i));
    // The Information icon shows the import left nothing out.
    QCOMPARE(again.prompts.AskedIcons().last(), Prompts::Icon::Information);
}

// The list starts with 800 and 801. The file gives 110 new numbers, 900 to 1009. One line repeats
// 900 and one repeats 905, and 801 is already listed. Only 100 − 2 = 98 fit, so 900 to 997 are
// added and 12 are left over.
void TestCsv::importAddsWhatItMay()
{
    CoreHarness h;
    AppendAwaitingRow(h.ctx, 110000000800.0);
    AppendAwaitingRow(h.ctx, 110000000801.0);
    QByteArray file = "Number,Title\r\n"
                      "110000000801,already listed\r\n"
                      "hello there\r\n"
                      "12345\r\n"
                      "\r\n"
                      "\"110000000900\",\"with, comma\"\r\n"
                      "110000000900\r\n"
                      "\"not a number\r\nover two lines\",x\r\n";
    for (int i = 1; i < 110; ++i)
        file += QByteArray::number(110000000900LL + i) + "\n";
    file += "110000000905\n";
    const QString path = h.profile.DataPath() + u"numbers.csv"_s;
    TestProfile::WriteFile(path, file);

    h.prompts.SetNextFile(path);
    ImportCommand(h.ctx);
    QCOMPARE(h.list.RowCount(), 100);
    QCOMPARE(h.list.Text(2, WatchListModel::ItemNumber), u"110000000900"_s);
    QCOMPARE(h.list.Text(2, WatchListModel::Description), TextAwaitingTitle);
    // Rows 0 and 1 hold the earlier numbers, so row 99 holds 900 + 97 = 997.
    QCOMPARE(h.list.Text(99, WatchListModel::ItemNumber), u"110000000997"_s);
    // Reported once, in one message that counts every kind of line left out.
    QCOMPARE(h.prompts.Asked().size(), 2);
    const QString message = h.prompts.Asked().last();
    QVERIFY2(message.contains(u"98 auction numbers added."_s), qPrintable(message));
    QVERIFY2(message.contains(u"1 already in the list."_s), qPrintable(message));
    QVERIFY2(message.contains(u"2 repeated in the file."_s), qPrintable(message));
    QVERIFY2(message.contains(u"12 not added: the list holds at most 100 items."_s), qPrintable(message));
    QVERIFY2(message.contains(u"3 lines held no auction number."_s), qPrintable(message));
    QCOMPARE(h.shell.PanelText(1), u"!Maximum of 100 items reached, remove unwanted items"_s);

    // While a list operation runs the numbers wait in the queue, as a typed number would.
    CoreHarness busy;
    busy.ctx.state.Busy = true;
    TestProfile::WriteFile(path, "110000000950\n110000000951\n");
    // While busy, the numbers are queued rather than listed, and each still counts as added.
    const ImportResult queued = ImportNumbers(busy.ctx, path);
    QCOMPARE(queued.added, 2);
    QCOMPARE(busy.list.RowCount(), 0);
    QCOMPARE(busy.ctx.state.PendingCount, qint16(2));
    QCOMPARE(busy.ctx.state.PendingItems[1], 110000000951.0);
}

void TestCsv::importTellsWhatItLeftOut()
{
    // Numbers a spreadsheet shortened for a narrow column are told apart; one written in full is taken.
    CoreHarness h;
    const QString path = h.profile.DataPath() + u"shortened.csv"_s;
    // "1.97943E+11" and "2.5E+11" lack digits and are counted as shortened. "1.10000000901E+11"
    // carries all twelve digits and is taken as 110000000901. The Warning icon shows something was
    // left out.
    TestProfile::WriteFile(path, "Item #\r\n1.97943E+11\r\n2.5E+11,x\r\n1.10000000901E+11\r\n110000000902\r\n");
    h.prompts.SetNextFile(path);
    ImportCommand(h.ctx);
    QCOMPARE(h.list.RowCount(), 2);
    QCOMPARE(h.list.Text(0, WatchListModel::ItemNumber), u"110000000901"_s);
    QString message = h.prompts.Asked().last();
    QVERIFY2(message.contains(u"2 auction numbers added."_s), qPrintable(message));
    QVERIFY2(message.contains(u"2 numbers were shortened by a spreadsheet"_s), qPrintable(message));
    QVERIFY2(!message.contains(u"no auction number"_s), qPrintable(message));
    QCOMPARE(h.prompts.AskedIcons().last(), Prompts::Icon::Warning);

    // What a spreadsheet in a decimal-comma locale saves: fields apart by ";", amounts with a comma, a shortened
    // number with a comma too. The full number is taken; the shortened one adds nothing.
    CoreHarness german;
    // Here the fields are split by ";". 110000000911 is taken and "1,97943E+11" adds nothing.
    TestProfile::WriteFile(path, "\xEF\xBB\xBF" "Artikel;Titel;Gebot\r\n110000000911;\"Lampe, gro\xC3\x9F\";12,50\r\n"
                                 "1,97943E+11;Tisch;3\r\n");
    german.prompts.SetNextFile(path);
    ImportCommand(german.ctx);
    QCOMPARE(german.list.RowCount(), 1);
    QCOMPARE(german.list.Text(0, WatchListModel::ItemNumber), u"110000000911"_s);
    message = german.prompts.Asked().last();
    QVERIFY2(message.contains(u"1 auction number added."_s), qPrintable(message));

    // A file past the size the import reads is read that far and said to be cut; the half line at the cut is
    // dropped, not read as a number.
    CoreHarness big;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("110000000903\n");
        // Sparse: the long rest costs no disk.
        QVERIFY(file.resize(64 * 1024 * 1024 - 6));
        QVERIFY(file.seek(file.size()));
        file.write("\n110000000904\n");
    }
    big.prompts.SetNextFile(path);
    ImportCommand(big.ctx);
    QCOMPARE(big.list.RowCount(), 1);
    message = big.prompts.Asked().last();
    QVERIFY2(message.contains(u"1 auction number added."_s), qPrintable(message));
    QVERIFY2(message.contains(u"The file is larger than 64 MB: only its first 64 MB were read."_s),
             qPrintable(message));
    QVERIFY2(message.contains(u"1 line held no auction number."_s), qPrintable(message));
    QCOMPARE(big.prompts.AskedIcons().last(), Prompts::Icon::Warning);
}

// ":" and "/" in the group name become "_", giving "Cameras_ 35_120 mm.csv". The export adds
// ".csv" to a chosen path that has none.
void TestCsv::dialogsRememberTheFolder()
{
    CoreHarness h;
    h.ctx.state.GroupName = u"Cameras: 35/120 mm"_s;
    AppendAwaitingRow(h.ctx, 110000000990.0);
    // Export proposes the group's name, made fit for a file name, in the home folder the first time.
    const QString path = h.profile.DataPath() + u"cameras"_s;
    h.prompts.SetNextFile(path);
    ExportCommand(h.ctx);
    QCOMPARE(h.prompts.Asked().last(), u"Export|"_s + QDir(QDir::homePath()).filePath(u"Cameras_ 35_120 mm.csv"_s));
    QVERIFY(QFile::exists(path + u".csv"_s));
    // Both dialogs then open where the last file was.
    const QString folder = QFileInfo(path).absolutePath();
    // A cancelled dialog (nullopt) still records the folder it opened in, which is what is
    // checked.
    h.prompts.SetNextFile(std::nullopt);
    ImportCommand(h.ctx);
    QCOMPARE(h.prompts.Asked().last(), u"Import|"_s + folder);
    h.prompts.SetNextFile(std::nullopt);
    ExportCommand(h.ctx);
    QCOMPARE(h.prompts.Asked().last(), u"Export|"_s + QDir(folder).filePath(u"Cameras_ 35_120 mm.csv"_s));
}

// The CSV tests need no GUI application, only the event loop of a core one.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
