// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvtransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTimeZone>

#include <cmath>

#include "core/commands/capture.h"
#include "core/monitor/itemupdate.h"
#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/history.h"
#include "core/storage/storagefiles.h"
#include "platform/prompts.h"
#include "platform/regional.h"

namespace {

using Col = WatchListModel::Column;

constexpr qint64 MaxImportBytes = 8 * 1024 * 1024;
const QString CsvFilter = QStringLiteral("CSV files (*.csv);;Text files (*.txt);;All files (*)");

bool NeedsQuotes(const QString& field)
{
    if (field.isEmpty())
        return false;
    return field.contains(u',') || field.contains(u'"') || field.contains(u'\r') || field.contains(u'\n') ||
           field.front().isSpace() || field.back().isSpace();
}

bool IsAuctionNumber(double n)
{
    return n >= 1'000'000'000.0 && n <= 999'999'999'999.0 && std::floor(n) == n;
}

// The header our own export writes, and the list's own column name.
bool IsHeader(const QString& field)
{
    const QString name = field.trimmed();
    return name.compare(QStringLiteral("Number"), Qt::CaseInsensitive) == 0 ||
           name.compare(QStringLiteral("Item #"), Qt::CaseInsensitive) == 0;
}

QString PlainAmountOf(const QString& cell)
{
    if (const auto amount = ParseCurrency(cell, DisplayCurrency()))
        return FormatPlainAmount(*amount);
    if (const auto number = ParseNumber(cell))
        return FormatPlainAmount(MoneyFromDouble(*number));
    return QString();
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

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
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    const qsizetype n = text.size();
    const auto endRecord = [&] {
        record.append(field);
        records.append(record);
        record.clear();
        field.clear();
        fieldStarted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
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
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endRecord();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (fieldStarted || !record.isEmpty() || !field.isEmpty())
        endRecord();
    return records;
}

QString IsoWithOffset(const QDateTime& utc)
{
    const QDateTime local = utc.toLocalTime();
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
    QByteArray rows = CsvRecord({QStringLiteral("Number"), QStringLiteral("Title"), QStringLiteral("High bid"),
                                 QStringLiteral("Bids"), QStringLiteral("Ends"), QStringLiteral("Time remaining"),
                                 QStringLiteral("Ticked")});
    QByteArray samples =
        CsvRecord({QStringLiteral("Number"), QStringLiteral("Site"), QStringLiteral("Time"), QStringLiteral("High bid"),
                   QStringLiteral("Bids"), QStringLiteral("Ends"), QStringLiteral("Title"), QStringLiteral("Final")});
    // The list does not change under the export: nothing here waits.
    for (int row = 0; row < list.RowCount(); ++row) {
        const double number = LeadingNumber(list.Text(row, Col::ItemNumber));
        const QList<HistorySample> history = ctx.history && ctx.history->Enabled()
                                                 ? ctx.history->Samples(static_cast<qint64>(number))
                                                 : QList<HistorySample>();
        QString ends;
        if (const auto end = ParseDateTime(list.Text(row, Col::Ends)))
            ends = IsoWithOffset(WallToUtc(end->addSecs(-static_cast<qint64>(ctx.state.TimeZoneAdjust) * 3600)));
        else if (!history.isEmpty() && history.last().ends.isValid())
            ends = IsoWithOffset(history.last().ends);
        rows += CsvRecord({list.Text(row, Col::ItemNumber), list.Text(row, Col::Description),
                           PlainAmountOf(list.Text(row, Col::HighBid)),
                           QString::number(static_cast<qint64>(LeadingNumber(list.Text(row, Col::Bids)))), ends,
                           list.Text(row, Col::TimeRemaining),
                           list.Checked(row) ? QStringLiteral("TRUE") : QStringLiteral("FALSE")});
        ++result.rows;
        for (const HistorySample& s : history) {
            samples +=
                CsvRecord({QString::number(s.number), s.site, IsoWithOffset(s.time), FormatPlainAmount(s.highBid),
                           QString::number(s.bids), s.ends.isValid() ? IsoWithOffset(s.ends) : QString(), s.title,
                           s.final ? QStringLiteral("TRUE") : QStringLiteral("FALSE")});
            ++result.samples;
        }
    }
    const QFileInfo info(path);
    result.historyPath = info.dir().filePath(info.completeBaseName() + QStringLiteral("-history.csv"));
    if (!WriteFile(path, rows, &result.error))
        return result;
    if (!WriteFile(result.historyPath, samples, &result.error))
        return result;
    result.written = true;
    return result;
}

ImportResult ImportNumbers(AppContext& ctx, const QString& path)
{
    ImportResult result;
    const auto bytes = ReadDataFile(path, MaxImportBytes);
    if (!bytes)
        return result;
    result.read = true;
    SharedState& st = ctx.state;
    const QList<QStringList> records = ReadCsv(*bytes);
    QSet<qint64> seen;
    bool first = true;
    for (const QStringList& record : records) {
        const QString field = record.value(0).trimmed();
        const bool header = first && IsHeader(field);
        first = false;
        if (header || (record.size() == 1 && field.isEmpty()))
            continue;
        const double n = LeadingNumber(field);
        if (!IsAuctionNumber(n)) {
            ++result.junk;
            continue;
        }
        const qint64 number = static_cast<qint64>(n);
        if (seen.contains(number)) {
            ++result.duplicates;
            continue;
        }
        seen.insert(number);
        if (FindItemRow(ctx, n) >= 0) {
            ++result.listed;
            continue;
        }
        // The limit counts the rows and the numbers already waiting to become rows.
        if (ctx.list->RowCount() + (st.Busy || st.ListWork > 0 ? st.PendingCount : 0) >= st.MaxItems) {
            ShowMaximumReached(ctx);
            ++result.overLimit;
            continue;
        }
        // As typed numbers go in: a row now when the list is free, else the queue for a free tick.
        if (!st.Busy && st.ListWork == 0) {
            const ListWorkScope work(ctx);
            if (UpdateItem(ctx, n) || FindItemRow(ctx, n) < 0) {
                ++result.overLimit;
                continue;
            }
        } else if (st.PendingCount < SharedState::PendingSlots) {
            QueueNumber(ctx, n);
        } else {
            ++result.overLimit;
            continue;
        }
        ++result.added;
    }
    return result;
}

QString ImportSummary(const ImportResult& result)
{
    if (!result.read)
        return QStringLiteral("The file could not be read.");
    QString text = QString::number(result.added) + (result.added == 1 ? QStringLiteral(" auction number added.")
                                                                      : QStringLiteral(" auction numbers added."));
    if (result.listed > 0)
        text += QStringLiteral("\n") + QString::number(result.listed) + QStringLiteral(" already in the list.");
    if (result.duplicates > 0)
        text += QStringLiteral("\n") + QString::number(result.duplicates) + QStringLiteral(" repeated in the file.");
    if (result.overLimit > 0)
        text += QStringLiteral("\n") + QString::number(result.overLimit) +
                QStringLiteral(" not added: the list holds at most 100 items.");
    if (result.junk > 0)
        text += QStringLiteral("\n") + QString::number(result.junk) +
                (result.junk == 1 ? QStringLiteral(" line held no auction number.")
                                  : QStringLiteral(" lines held no auction number."));
    return text;
}

void ExportCommand(AppContext& ctx)
{
    const auto path = ctx.prompts->SaveFile(QStringLiteral("Export"), QDir::homePath(), CsvFilter);
    if (!path || path->isEmpty())
        return;
    QString target = *path;
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".csv");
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
    const auto path = ctx.prompts->OpenFile(QStringLiteral("Import"), QDir::homePath(), CsvFilter);
    if (!path || path->isEmpty())
        return;
    const ImportResult result = ImportNumbers(ctx, *path);
    ShowTotal(ctx);
    // Told without waiting for an answer: the rows it added are fetched by the next tick meanwhile.
    ctx.prompts->Notice(ImportSummary(result), ProgramName,
                        result.read && result.junk == 0 && result.overLimit == 0 ? Prompts::Icon::Information
                                                                                 : Prompts::Icon::Warning);
}
