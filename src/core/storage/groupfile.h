// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/recordfile.h"
#include "platform/regional.h"

class WatchListModel;

// One watched item between a row of the list and the group's item file.
struct ItemRecord
{
    double ItemNumber = 0;
    QString Title;
    Money Price = 0;
    qint16 Bids = 0;
    QDateTime EndTime;
    bool Ticked = false;
    QString EndState;
};

QString GroupFileName(int groupIndex);

// A row that cannot be turned into an item (a text that is no number, amount or date): the save fails.
struct GroupWriteResult
{
    FileError error = FileError::None;
    bool conversionFailed = false;
    QString failedText;
};

// The item's seven lines (CR LF ended).
QByteArray FormatItemBlock(const ItemRecord& item);
// The row at the given position as an item, or no value when its number does not read (or is 0). Other texts
// that do not convert give zero values: an unknown end time is the zero date.
std::optional<ItemRecord> ItemFromRow(const WatchListModel& list, int row);
// The row texts and check mark for an item read from a file.
struct RowFromItem
{
    std::array<QString, 6> cells;
    bool checked = false;
};
RowFromItem RowFor(const ItemRecord& item, const std::function<QString(const QDateTime&)>& formatTimeLeft);

// Parses the item file's text: the items up to the first with number 0 or a block cut short by the end. End times
// are read leniently (ParseDateTimeLeniently); one that does not read gives the zero date. With damaged given, it tells
// whether anything but the writer's own output was met (unreadable lines, a cut block, text after the items).
QList<ItemRecord> ParseItemFile(const QByteArray& bytes, bool* damaged = nullptr);
QByteArray ClosingBlock();

// The run marker file: a quoted blank and the version digits ("\" 174\"").
QByteArray RunMarkerContent();
