// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct AppContext;

// Comma-separated values as RFC 4180 has them: UTF-8, CR LF line ends, a field quoted when it holds a comma, a
// quote, a line break or edge blanks, quotes inside doubled.
QByteArray CsvRecord(const QStringList& fields);
// The records of a CSV text; a byte-order mark is skipped, bare LF line ends are read too, and a quoted field may
// span lines. A text that ends inside a quoted field keeps what was read.
QList<QStringList> ReadCsv(const QByteArray& bytes);
// A text cell as a spreadsheet should show it: one that it would read as a formula (beginning, blanks aside, with
// "=", "+", "-", "@", a tab or a line break) gets a leading "'", which spreadsheets show as plain text. Number
// cells are written as they are.
QString CsvText(const QString& text);
// A time as ISO 8601 with its offset from UTC written out ("2026-12-13T12:00:00-08:00"), in the local zone.
QString IsoWithOffset(const QDateTime& utc);

struct ExportResult
{
    bool written = false;
    QString error;
    int rows = 0;
    int samples = 0;
    QString historyPath;
};
// Writes the open group's rows to path and the price history of those auctions to "<name>-history.csv" beside it.
ExportResult ExportGroup(AppContext& ctx, const QString& path);

struct ImportResult
{
    bool read = false;
    int added = 0;
    int junk = 0;       // lines that hold no auction number
    int duplicates = 0; // numbers seen earlier in the file
    int listed = 0;     // numbers the list already holds
    int overLimit = 0;  // numbers the row limit left out
    int shortened = 0;  // numbers a spreadsheet wrote with too few digits ("1.97943E+11")
    bool cut = false;   // the file was larger than the import reads
};
// Adds the auction numbers of a CSV or text file (the first field of each line) to the open group through the
// item update, as far as the row limit allows. A header line naming the column is not counted as junk. The file is
// read in pieces, keeping only first fields; once the list is full the rest is only counted.
ImportResult ImportNumbers(AppContext& ctx, const QString& path);
// The one report of an import.
QString ImportSummary(const ImportResult& result);
// Everything in the file was taken or was already there: the report is information, not a warning.
bool ImportSucceeded(const ImportResult& result);

// The "Export…" and "Import…" commands: ask for the file, do the work, report once.
void ExportCommand(AppContext& ctx);
void ImportCommand(AppContext& ctx);
