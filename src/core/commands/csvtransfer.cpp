// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvtransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

#include "core/commands/capture.h"
#include "core/commands/csvreader.h"
#include "core/monitor/itemupdate.h"
#include "core/pages/sitetime.h"
#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/timeleft.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/history.h"
#include "core/storage/settings.h"
#include "core/storage/storagefiles.h"
#include "platform/prompts.h"
#include "platform/regional.h"

namespace {

using Col = WatchListModel::Column;

// A file of auction numbers is small; a larger one is read this far and the user told.
constexpr qint64 MaxImportBytes = 64 * 1024 * 1024;
// The 64 MB limit is read in at most 256 pieces of this size; the records each piece completes are
// taken before the next read, so the record list never holds more than one piece's worth.
constexpr qsizetype ImportChunkBytes = 256 * 1024;
// The dialogs' filter list: ";;" separates the choices, and the first one is shown at first.
const QString CsvFilter = QStringLiteral("CSV files (*.csv);;Text files (*.txt);;All files (*)");

// Edge blanks are quoted because a reader that trims unquoted fields would lose them; an empty
// field is written bare, as nothing between two commas.
bool NeedsQuotes(const QString& field)
{
    if (field.isEmpty())
        return false;
    return field.contains(u',') || field.contains(u'"') || field.contains(u'\r') || field.contains(u'\n') ||
           field.front().isSpace() || field.back().isSpace();
}

// A spreadsheet reads a cell that begins with one of these as a formula (or, for tab and CR, may drop them and
// then read one); a title from a seller must reach it as text.
bool LooksLikeFormula(const QString& text)
{
    // Only plain spaces are passed over, and the first other character decides: "  -5" looks like
    // a formula, "a=b" does not, and a text of spaces alone is none.
    for (const QChar c : text) {
        if (c == u' ')
            continue;
        return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r' || c == u'\n';
    }
    return false;
}

// UTF-8's byte-order mark: spreadsheets that guess the encoding otherwise show accents wrong.
const QByteArray ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool IsAuctionNumber(double n)
{
    // A whole number of 10 to 12 digits: 1000000000 and 999999999999 pass; 999999999, 12.5 and
    // 1000000000000 do not.
    return n >= 1'000'000'000.0 && n <= 999'999'999'999.0 && std::floor(n) == n;
}

// The header our own export writes, and the list's own column name.
bool IsHeader(const QString& field)
{
    // Trimmed and compared without case, so " number " is a header too.
    const QString name = field.trimmed();
    return name.compare(QStringLiteral("Number"), Qt::CaseInsensitive) == 0 ||
           name.compare(QStringLiteral("Item #"), Qt::CaseInsensitive) == 0;
}

QString PlainAmountOf(const QString& cell)
{
    // Tried first as money in the display currency, then as a bare number; a cell that is neither
    // is exported as an empty field.
    if (const auto amount = ParseCurrency(cell, DisplayCurrency()))
        return FormatPlainAmount(*amount);
    if (const auto number = ParseNumber(cell))
        return FormatPlainAmount(MoneyFromDouble(*number));
    return QString();
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed or short
    // write leaves any earlier file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// For the fields a and say "hi" the record is a,"say ""hi""" followed by CR LF.
QByteArray CsvRecord(const QStringList& fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        const QString& field = fields[i];
        if (NeedsQuotes(field)) {
            QString quoted = field;
            quoted.replace(u'"', QStringLiteral("\"\""));
            line += '"' + quoted.toUtf8() + '"';
        } else {
            line += field.toUtf8();
        }
    }
    return line + "\r\n";
}

QList<QStringList> ReadCsv(const QByteArray& bytes)
{
    // One mark is skipped; the decoder would skip one more.
    QString text = CsvFieldText(bytes);
    // Only one U+FEFF is removed: a second one behind it stays in the first field as a character,
    // as the piecewise reader also reads it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // A quote opens quoting only while the field has nothing yet, so a"b keeps its quote as text;
    // after a closing quote the field goes on unquoted.
    bool fieldStarted = false;
    const qsizetype n = text.size();
    // The field being built is always the record's last, so an empty line gives a record of one
    // empty field.
    const auto endRecord = [&] {
        record.append(field);
        records.append(record);
        record.clear();
        field.clear();
        fieldStarted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // Inside quotes commas and line breaks are text; "" is one quote and a lone quote ends
        // quoting.
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            record.append(field);
            field.clear();
            fieldStarted = false;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is one line end; a CR or an LF alone ends a record too.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endRecord();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // A last line without a line end is kept when it holds anything, a lone comma included (a,
    // gives a and an empty field); a text ending in a line break gives no extra empty record.
    if (fieldStarted || !record.isEmpty() || !field.isEmpty())
        endRecord();
    return records;
}

QString CsvText(const QString& text)
{
    return LooksLikeFormula(text) ? u'\'' + text : text;
}

QString IsoWithOffset(const QDateTime& utc)
{
    const QDateTime local = utc.toLocalTime();
    // The offset comes in seconds: -28800 gives 480 minutes, written "-08:00"; 19800 gives 330
    // minutes, written "+05:30".
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

ExportResult ExportGroup(AppContext& ctx, const QString& path)
{
    ExportResult result;
    const WatchListModel& list = *ctx.list;
    // Both files are built whole in memory, each with its byte-order mark and header, before
    // anything is written.
    QByteArray rows =
        ByteOrderMark + CsvRecord({QStringLiteral("Number"), QStringLiteral("Title"), QStringLiteral("High bid"),
                                   QStringLiteral("Bids"), QStringLiteral("Ends"), QStringLiteral("Time remaining"),
                                   QStringLiteral("Ticked"), QStringLiteral("Seconds left")});
    QByteArray samples =
        ByteOrderMark +
        CsvRecord({QStringLiteral("Number"), QStringLiteral("Site"), QStringLiteral("Time"), QStringLiteral("High bid"),
                   QStringLiteral("Bids"), QStringLiteral("Ends"), QStringLiteral("Title"), QStringLiteral("Final")});
    // Taken once, so every row's seconds left count from the same moment.
    const QDateTime now = CorrectedNow(ctx);
    // The list does not change under the export: nothing here waits.
    for (int row = 0; row < list.RowCount(); ++row) {
        const double number = LeadingNumber(list.Text(row, Col::ItemNumber));
        // The history is asked only when it exists and is enabled; otherwise the row has no
        // readings and no known end.
        const QList<HistorySample> history = ctx.history && ctx.history->Enabled()
                                                 ? ctx.history->Samples(static_cast<qint64>(number))
                                                 : QList<HistorySample>();
        // The list holds the site's wall-clock text; the last reading knows which of a repeated hour it was.
        const QDateTime known = history.isEmpty() ? QDateTime() : history.last().ends;
        QDateTime end = known;
        QString secondsLeft;
        if (const auto wall = ParseDateTime(list.Text(row, Col::Ends))) {
            const QDateTime knownWall = known.toTimeZone(SiteZone(SiteFor(ctx.state.Country)));
            // The known end is kept only when its wall-clock time in the site's zone, retagged as
            // UTC, equals the list's; otherwise the list's wall time is turned into a moment by
            // SiteEndUtc.
            if (!known.isValid() || QDateTime(knownWall.date(), knownWall.time(), QTimeZone::utc()) != *wall)
                end = SiteEndUtc(ctx, *wall);
            // Counted as the list counts its time left: both are the site's clock.
            if (const qint64 left = now.secsTo(*wall); left > 0)
                secondsLeft = QString::number(left);
        }
        // With neither a known end nor a readable Ends cell the field is empty.
        const QString ends = end.isValid() ? IsoWithOffset(end) : QString();
        // What the row means, not how it looks: the alert mark is the list's, not the seller's.
        QString title = list.Text(row, Col::Description);
        if (title.startsWith(TextAlert))
            title.remove(0, TextAlert.size());
        // Bids is written as the whole part of the cell's leading number, and Ticked as TRUE or
        // FALSE from the row's check.
        rows += CsvRecord({list.Text(row, Col::ItemNumber), CsvText(title), PlainAmountOf(list.Text(row, Col::HighBid)),
                           QString::number(static_cast<qint64>(LeadingNumber(list.Text(row, Col::Bids)))), ends,
                           CsvText(list.Text(row, Col::TimeRemaining)),
                           list.Checked(row) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), secondsLeft});
        ++result.rows;
        // Each reading of the row's auction goes to the history file in the order Samples returns
        // them; result.samples counts them over all rows.
        for (const HistorySample& s : history) {
            samples += CsvRecord({QString::number(s.number), CsvText(s.site), IsoWithOffset(s.time),
                                  FormatPlainAmount(s.highBid), QString::number(s.bids),
                                  s.ends.isValid() ? IsoWithOffset(s.ends) : QString(), CsvText(s.title),
                                  s.final ? QStringLiteral("TRUE") : QStringLiteral("FALSE")});
            ++result.samples;
        }
    }
    const QFileInfo info(path);
    // For /data/watch.csv the history goes to /data/watch-history.csv; completeBaseName drops only
    // the last suffix, so a.b.csv gives a.b-history.csv.
    result.historyPath = info.dir().filePath(info.completeBaseName() + QStringLiteral("-history.csv"));
    // The list file is written first; when the history file then fails, result.error holds that
    // error and written stays false although the list file exists.
    if (!WriteFile(path, rows, &result.error))
        return result;
    if (!WriteFile(result.historyPath, samples, &result.error))
        return result;
    result.written = true;
    return result;
}

namespace {

// What one first field holds.
enum class FieldKind { Blank, Junk, Shortened, Number };

// Digits alone are read here without a text conversion: a large file is mostly such lines.
FieldKind ReadField(const CsvFirstFields::Record& record, double* number)
{
    QByteArrayView field(record.first);
    // Only spaces and tabs are trimmed here, which keeps the digits-only path free of any text
    // conversion.
    while (!field.isEmpty() && (field.front() == ' ' || field.front() == '\t'))
        field = field.sliced(1);
    while (!field.isEmpty() && (field.back() == ' ' || field.back() == '\t'))
        field.chop(1);
    // An empty first field with fields behind it (",x") is junk, while an empty line is blank and
    // not counted; a too-long field is never blank, even when its kept bytes are all blanks.
    if (field.isEmpty() && !record.tooLong)
        return record.more ? FieldKind::Junk : FieldKind::Blank;
    // Up to 15 digits fit a qint64 and a double exactly; "0012345678901" reads as 12345678901 and
    // passes, while a 9-digit number is junk.
    if (!record.tooLong && field.size() <= 15 &&
        std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        qint64 value = 0;
        for (const char c : field)
            value = value * 10 + (c - '0');
        *number = static_cast<double>(value);
        return IsAuctionNumber(*number) ? FieldKind::Number : FieldKind::Junk;
    }
    // Too long to read exactly: only its first MaxFieldBytes bytes were kept.
    if (record.tooLong)
        return FieldKind::Junk;
    // Anything else, such as "1.97943E+11" or a number with text around it, is decoded, trimmed
    // and read by LeadingNumber.
    const QString text = CsvFieldText(field).trimmed();
    *number = LeadingNumber(text);
    if (!IsAuctionNumber(*number))
        return FieldKind::Junk;
    // A spreadsheet shows a long number in a narrow column as "1.97943E+11" and saves it so: fewer digits than
    // the number has cannot be the auction's.
    static const QRegularExpression exponent(QStringLiteral(R"(^\+?(\d*)\.?(\d*)[EeDd][+-]?\d+$)"));
    // With "1.97943E+11" the mantissa digits are "1" and "97943", six in all; if LeadingNumber
    // reads 197943000000, twelve digits, six is fewer and the field is Shortened. Leading zeros
    // are not counted, so "0.197943E+12" also has six.
    if (const QRegularExpressionMatch m = exponent.match(text); m.hasMatch()) {
        QString digits = m.captured(1) + m.captured(2);
        while (digits.startsWith(u'0'))
            digits.remove(0, 1);
        if (digits.size() < QString::number(static_cast<qint64>(*number)).size())
            return FieldKind::Shortened;
    }
    return FieldKind::Number;
}

} // namespace

ImportResult ImportNumbers(AppContext& ctx, const QString& path)
{
    ImportResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    result.read = true;
    SharedState& st = ctx.state;
    QSet<qint64> seen;
    // Once the list is full the rest is only counted, against the list as it was then.
    bool full = false;
    QSet<qint64> listedWhenFull;
    const auto fill = [&] {
        full = true;
        for (int row = 0; row < ctx.list->RowCount(); ++row)
            listedWhenFull.insert(static_cast<qint64>(LeadingNumber(ctx.list->Text(row, Col::ItemNumber))));
    };
    bool first = true;
    const auto take = [&](const CsvFirstFields::Record& record) {
        // Only the file's first record can be a header, and it is checked as decoded text before
        // ReadField would count it as junk.
        const bool header = first && !record.tooLong && IsHeader(CsvFieldText(record.first));
        first = false;
        if (header)
            return;
        double n = 0;
        switch (ReadField(record, &n)) {
        case FieldKind::Blank:
            return;
        case FieldKind::Junk:
            ++result.junk;
            return;
        case FieldKind::Shortened:
            ++result.shortened;
            return;
        case FieldKind::Number:
            break;
        }
        const qint64 number = static_cast<qint64>(n);
        // Repeats are counted before the full check, but seen gains only numbers met before the
        // list filled, so a number repeated after that is counted again as listed or over the
        // limit.
        if (seen.contains(number)) {
            ++result.duplicates;
            return;
        }
        if (full) {
            if (listedWhenFull.contains(number))
                ++result.listed;
            else
                ++result.overLimit;
            return;
        }
        seen.insert(number);
        // Already a row: counted as listed, and being in seen, any later repeat counts as a
        // duplicate.
        if (FindItemRow(ctx, n) >= 0) {
            ++result.listed;
            return;
        }
        // The limit counts the rows and the numbers already waiting to become rows.
        if (ctx.list->RowCount() + (st.Busy || st.ListWork > 0 ? st.PendingCount : 0) >= st.MaxItems) {
            ShowMaximumReached(ctx);
            ++result.overLimit;
            // From here the list is looked at once, through this snapshot, and every later number
            // is only counted.
            fill();
            return;
        }
        // As typed numbers go in: a row now when the list is free, else the queue for a free tick.
        if (!st.Busy && st.ListWork == 0) {
            // The scope marks list work for the call's length; a true result from UpdateItem, or
            // still no row for n afterwards, is taken as the number not added, and the list then
            // counts as full.
            const ListWorkScope work(ctx);
            if (UpdateItem(ctx, n) || FindItemRow(ctx, n) < 0) {
                ++result.overLimit;
                fill();
                return;
            }
        } else if (st.PendingCount < SharedState::PendingSlots) {
            QueueNumber(ctx, n);
        } else {
            ++result.overLimit;
            fill();
            return;
        }
        ++result.added;
    };

    CsvFirstFields reader;
    QList<CsvFirstFields::Record> records;
    // Allocated once without clearing; only the first got bytes of each read are passed on.
    QByteArray buffer(ImportChunkBytes, Qt::Uninitialized);
    qint64 total = 0;
    while (total < MaxImportBytes) {
        // Never asks past MaxImportBytes, so the last read may be short.
        const qint64 got = file.read(buffer.data(), qMin<qint64>(buffer.size(), MaxImportBytes - total));
        if (got <= 0)
            break;
        total += got;
        reader.Feed(QByteArrayView(buffer.constData(), got), records);
        // Records are taken in file order right after each piece and then dropped, so the header
        // check sees the file's first record.
        for (const CsvFirstFields::Record& record : std::as_const(records))
            take(record);
        records.clear();
    }
    // A file cut at the limit loses its unfinished last line rather than read half a number.
    char probe = 0;
    // At the limit, a one-byte peek tells a file of exactly 64 MB, read whole, from a larger one.
    result.cut = total >= MaxImportBytes && file.peek(&probe, 1) == 1;
    if (!result.cut) {
        reader.Finish(records);
        for (const CsvFirstFields::Record& record : std::as_const(records))
            take(record);
    }
    return result;
}

QString ImportSummary(const ImportResult& result)
{
    if (!result.read)
        return QStringLiteral("The file could not be read.");
    // added is always stated with its plural; each count after it gets its own line only when
    // nonzero.
    QString text = QString::number(result.added) + (result.added == 1 ? QStringLiteral(" auction number added.")
                                                                      : QStringLiteral(" auction numbers added."));
    if (result.listed > 0)
        text += QStringLiteral("\n") + QString::number(result.listed) + QStringLiteral(" already in the list.");
    if (result.duplicates > 0)
        text += QStringLiteral("\n") + QString::number(result.duplicates) + QStringLiteral(" repeated in the file.");
    if (result.overLimit > 0)
        text += QStringLiteral("\n") + QString::number(result.overLimit) +
                QStringLiteral(" not added: the list holds at most 100 items.");
    if (result.shortened > 0)
        text += QStringLiteral("\n") + QString::number(result.shortened) +
                (result.shortened == 1 ? QStringLiteral(" number was shortened by a spreadsheet (as 1.97943E+11) and "
                                                        "left out.")
                                       : QStringLiteral(" numbers were shortened by a spreadsheet (as 1.97943E+11) "
                                                        "and left out."));
    if (result.junk > 0)
        text += QStringLiteral("\n") + QString::number(result.junk) +
                (result.junk == 1 ? QStringLiteral(" line held no auction number.")
                                  : QStringLiteral(" lines held no auction number."));
    if (result.cut)
        text += QStringLiteral("\nThe file is larger than %1 MB: only its first %1 MB were read.")
                    .arg(MaxImportBytes / (1024 * 1024));
    return text;
}

bool ImportSucceeded(const ImportResult& result)
{
    // Numbers already listed or repeated are no fault; anything left out for another reason is.
    return result.read && !result.cut && result.junk == 0 && result.overLimit == 0 && result.shortened == 0;
}

namespace {

// The folder of the last file exported or imported, kept between runs so that the dialogs open where the user was.
const QString TransferFolderKey = QStringLiteral("CSVFOLDER");

QString TransferFolder(AppContext& ctx)
{
    const QString stored = ReadOption(ctx, TransferFolderKey);
    // A stored folder that is gone or empty falls back to the home folder.
    return !stored.isEmpty() && QFileInfo(stored).isDir() ? stored : QDir::homePath();
}

void KeepTransferFolder(AppContext& ctx, const QString& path)
{
    // Only the file's folder is stored, as an absolute path.
    WriteOption(ctx, TransferFolderKey, QFileInfo(path).absolutePath());
}

// The group's name as a file name: characters no file system takes become "_".
QString ProposedFileName(const AppContext& ctx)
{
    QString name = ctx.state.GroupName.trimmed();
    static const QRegularExpression unsafe(QStringLiteral(R"([/\\:*?"<>|\x00-\x1f])"));
    // "a/b:c" becomes "a_b_c"; control characters are replaced as well.
    name.replace(unsafe, QStringLiteral("_"));
    // A name left empty or starting with "." would give no name or a hidden file, so a fixed
    // prefix goes in front.
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(QStringLiteral("Talvon"));
    return name + QStringLiteral(".csv");
}

} // namespace

void ExportCommand(AppContext& ctx)
{
    const QString proposal = QDir(TransferFolder(ctx)).filePath(ProposedFileName(ctx));
    const auto path = ctx.prompts->SaveFile(QStringLiteral("Export"), proposal, CsvFilter);
    // No path, or an empty one, ends the command with nothing written and no folder kept.
    if (!path || path->isEmpty())
        return;
    QString target = *path;
    // A name typed without a suffix gets .csv; any other suffix is kept as typed, and the history
    // file's name is built from this final name.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".csv");
    // Kept before the export runs, so the folder is remembered even when writing fails.
    KeepTransferFolder(ctx, target);
    const ExportResult result = ExportGroup(ctx, target);
    if (!result.written) {
        ctx.prompts->Notice(QStringLiteral("The list could not be exported: ") + result.error, ProgramName,
                            Prompts::Icon::Warning);
        return;
    }
    SetStatus(ctx, QStringLiteral("Exported ") + QString::number(result.rows) + QStringLiteral(" items and ") +
                       QString::number(result.samples) + QStringLiteral(" history readings"));
}

void ImportCommand(AppContext& ctx)
{
    const auto path = ctx.prompts->OpenFile(QStringLiteral("Import"), TransferFolder(ctx), CsvFilter);
    if (!path || path->isEmpty())
        return;
    KeepTransferFolder(ctx, *path);
    const ImportResult result = ImportNumbers(ctx, *path);
    // The total is shown before the notice, so it already counts the rows the import added
    // directly.
    ShowTotal(ctx);
    // Told without waiting for an answer: the rows it added are fetched by the next tick meanwhile.
    ctx.prompts->Notice(ImportSummary(result), ProgramName,
                        ImportSucceeded(result) ? Prompts::Icon::Information : Prompts::Icon::Warning);
}
