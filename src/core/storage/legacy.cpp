// SPDX-License-Identifier: GPL-3.0-or-later
#include "legacy.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <optional>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/storage/groupfile.h"
#include "core/storage/settings.h"
#include "core/storage/storagefiles.h"
#include "platform/pause.h"
#include "platform/logging.h"
#include "platform/recordfile.h"
#include "platform/textcodec.h"

namespace {

// The highest number an older version gave an item file.
constexpr int LastLegacyNumber = 99;

QString LegacyFileName(int number)
{
    if (number == 0)
        return QStringLiteral("Talvon_auc.tvd");
    return QStringLiteral("Talvon_auc") + QString::number(number) + QStringLiteral(".tvd");
}

// Only blanks are taken off; a tab or other white space belongs to the stored title.
QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

// An OLE Automation date: whole days since the zero date, the fraction the time of day. Before the zero date
// the fraction still counts forward from the start of its day. Values outside the years 100 to 9999 are no date.
std::optional<QDateTime> DateFromAutomation(double value)
{
    constexpr double FirstDay = -657434.0; // 1 January 100
    constexpr double EndDay = 2958466.0;   // the day after 31 December 9999
    if (!std::isfinite(value) || value < FirstDay || value >= EndDay)
        return std::nullopt;
    const double days = std::trunc(value);
    const auto seconds = static_cast<qint64>(std::llround(std::fabs(value - days) * 86400.0));
    return ZeroDate().addDays(static_cast<qint64>(days)).addSecs(seconds);
}

} // namespace

std::optional<ItemRecord> ReadLegacyRecord(const QByteArray& record)
{
    RecordReader reader(record);
    ItemRecord item;
    item.ItemNumber = qFromLittleEndian<double>(reader.Bytes(8).constData());
    const auto titleLength = static_cast<quint16>(reader.Int16());
    item.Title = TrimBlanks(DecodeFileText(reader.Bytes(titleLength)));
    item.Price = qFromLittleEndian<qint64>(reader.Bytes(8).constData());
    item.Bids = reader.Int16();
    const double end = qFromLittleEndian<double>(reader.Bytes(8).constData());
    item.Ticked = reader.Bool();
    const auto stateLength = static_cast<quint16>(reader.Int16());
    item.EndState = DecodeFileText(reader.Bytes(stateLength));
    // Fields past the record, or past the end of a last record cut short, were never written whole.
    if (32 + titleLength + stateLength > RecordLength || reader.RanPastEnd())
        return std::nullopt;
    const auto endTime = DateFromAutomation(end);
    if (!endTime)
        return std::nullopt;
    item.EndTime = *endTime;
    return item;
}

namespace {

// Writes the legacy file of this number as the group item file of the same number and deletes it. A record that
// does not read is left out and the others converted; the file is then kept as "<name>.damaged" instead of being
// deleted. A failed write keeps the group file that was there and the legacy file; false then ends the conversion.
bool ConvertFile(AppContext& ctx, int number)
{
    const QString path = DataFile(ctx, LegacyFileName(number));
    // A hundred records take 12,800 bytes; more than this is no item file of an older version.
    constexpr qint64 MaxLegacyBytes = qint64(RecordLength) * 1000;
    bool tooLong = false;
    const auto bytes = ReadDataFile(path, MaxLegacyBytes, &tooLong);
    if (!bytes)
        return false;

    QSaveFile group(DataFile(ctx, GroupFileName(number)));
    if (!group.open(QIODevice::WriteOnly))
        return false;
    bool damaged = tooLong;
    for (qsizetype at = 0; at < bytes->size(); at += RecordLength) {
        if (const auto item = ReadLegacyRecord(bytes->mid(at, RecordLength)))
            group.write(FormatItemBlock(*item));
        else
            damaged = true;
    }
    group.write(ClosingBlock());
    if (!group.commit())
        return false;
    if (!damaged)
        return QFile::remove(path);
    const QString kept = path + QStringLiteral(".damaged");
    QFile::remove(kept);
    qCWarning(lcStorage) << LegacyFileName(number) << "was damaged; its readable items were converted and it is kept as"
                         << kept;
    NoteDamagedFile(ctx, path);
    return QFile::rename(path, kept);
}

} // namespace

void ConvertLegacyItems(AppContext& ctx)
{
    for (int number = 0; number <= LastLegacyNumber; ++number) {
        if (QFile::exists(DataFile(ctx, LegacyFileName(number))) && !ConvertFile(ctx, number))
            return;
        RunPendingEvents();
    }
}
