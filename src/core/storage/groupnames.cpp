// SPDX-License-Identifier: GPL-3.0-or-later
#include "groupnames.h"

#include <QFile>
#include <QSaveFile>

#include "core/state/context.h"
#include "core/state/services.h"
#include "platform/logging.h"
#include "platform/pause.h"
#include "platform/textcodec.h"
#include "core/storage/groupfile.h"
#include "core/storage/settings.h"
#include "core/storage/storagefiles.h"

// Reads the record's text field; ReadGroupNames also passes a last record shorter than
// RecordLength here.
QString GroupNameFromRecord(const QByteArray& record)
{
    RecordReader reader(record);
    return reader.Text();
}

// k counts from 1, so the default group 0 has no record to read; no value comes back when
// ReadRecordNumber gives no record for k.
std::optional<QString> ReadGroupName(const QString& path, int k)
{
    const auto record = ReadRecordNumber(path, k);
    if (!record)
        return std::nullopt;
    return GroupNameFromRecord(*record);
}

QStringList ReadGroupNames(const QString& path)
{
    // A missing file gives an empty list without a warning; only a file that exists but cannot be
    // opened is logged.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists())
            qCWarning(lcStorage) << "group names: cannot read" << path << file.errorString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    QStringList names;
    // A last record cut short still names a group, as it does for the caption.
    for (qsizetype offset = 0; offset < bytes.size(); offset += RecordLength)
        names.append(GroupNameFromRecord(bytes.mid(offset, RecordLength)));
    return names;
}

// Each character's UTF-8 length is added in turn, and the scan stops before the first one that
// would pass MaxGroupNameBytes. A surrogate pair is measured and kept as one unit, so it is never
// split. For example, with 126 bytes of room, 125 ASCII letters followed by "é" (2 bytes) make
// 127, so only the 125 letters are kept.
QString FitGroupName(const QString& name)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < name.size()) {
        const qsizetype width = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const qsizetype charBytes = EncodeFileText(name.mid(i, width)).size();
        if (bytes + charBytes > MaxGroupNameBytes)
            break;
        bytes += charBytes;
        i += width;
    }
    return name.left(i);
}

// FitGroupName keeps each record's data within RecordLength, so the zero padding never has a
// negative length and every name takes exactly one record.
QByteArray PackGroupNames(const QStringList& names)
{
    QByteArray out;
    for (const QString& name : names) {
        RecordWriter record;
        record.Text(FitGroupName(name));
        out += record.Data();
        out += QByteArray(RecordLength - record.Data().size(), '\0');
    }
    return out;
}

FileError WriteGroupNames(AppContext& ctx, const QStringList& names, int pauseMs)
{
    const QString path = DataFile(ctx, GroupNamesFileName);
    // No names means no file; a failed delete is only logged, and None is still returned.
    if (names.isEmpty()) {
        QFile file(path);
        if (file.exists() && !file.remove())
            qCWarning(lcStorage) << "group names: cannot delete" << path << file.errorString();
        PauseMs(ctx, pauseMs);
        return FileError::None;
    }
    // The old file stays until the new one is whole, so a failed write never leaves the groups unnamed.
    QSaveFile file(path);
    PauseMs(ctx, pauseMs);
    // cancelWriting drops the temporary file, so a later commit cannot replace the old file with a
    // partial one.
    const auto fail = [&file, &path](FileError error) {
        qCWarning(lcStorage) << "group names not written to" << path << file.errorString();
        file.cancelWriting();
        return error;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(FileError::OpenFailed);
    for (const QString& name : names) {
        // Records are written one at a time so that pending events run between them.
        const QByteArray record = PackGroupNames({name});
        if (file.write(record) != record.size())
            return fail(FileError::WriteFailed);
        RunPendingEvents();
    }
    // commit puts the new file in place of the old one only after every record was written.
    if (!file.commit()) {
        qCWarning(lcStorage) << "group names not written to" << path << file.errorString();
        return FileError::WriteFailed;
    }
    return FileError::None;
}
