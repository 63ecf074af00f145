// SPDX-License-Identifier: GPL-3.0-or-later
#include "renumber.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/storage/groupfile.h"
#include "core/storage/groupnames.h"
#include "core/storage/settings.h"
#include "core/storage/storagefiles.h"
#include "platform/pause.h"
#include "platform/logging.h"

namespace {

const QString NextSuffix = QStringLiteral(".next");
const QString JournalName = QStringLiteral("Talvon_grp.tvd.renumber");

// The journal: the removed number, the last number moved, and for each number from k to last - 1 whether a
// file moves into it ("1") or it is left without one ("0"); then "N" when a new name file is prepared.
struct Journal
{
    int k = 0;
    int last = 0;
    QByteArray moves;
    bool names = false;
};

QByteArray Pack(const Journal& j)
{
    return QByteArray::number(j.k) + ' ' + QByteArray::number(j.last) + ' ' + (j.moves.isEmpty() ? "-" : j.moves) +
           ' ' + (j.names ? 'N' : '-') + "\r\n";
}

std::optional<Journal> Unpack(const QByteArray& bytes)
{
    const QList<QByteArray> parts = bytes.trimmed().split(' ');
    if (parts.size() != 4)
        return std::nullopt;
    Journal j;
    bool okK = false;
    bool okLast = false;
    j.k = parts[0].toInt(&okK);
    j.last = parts[1].toInt(&okLast);
    j.moves = parts[2] == "-" ? QByteArray() : parts[2];
    j.names = parts[3] == "N";
    if (!okK || !okLast || j.k < 1 || j.last < j.k || j.last - j.k != j.moves.size() || j.last > 10000)
        return std::nullopt;
    return j;
}

// rename(2) replaces the target in one step; QFile::rename refuses an existing target.
bool ReplaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void FinishJournal(AppContext& ctx, const Journal& j)
{
    for (int i = j.k; i < j.last; ++i) {
        const QString target = DataFile(ctx, GroupFileName(i));
        if (j.moves.at(i - j.k) == '1') {
            // Already moved when the prepared file is gone.
            if (QFile::exists(target + NextSuffix))
                ReplaceFile(target + NextSuffix, target);
        } else {
            QFile::remove(target);
        }
        RunPendingEvents();
    }
    QFile::remove(DataFile(ctx, GroupFileName(j.last)));
    const QString names = DataFile(ctx, GroupNamesFileName);
    if (j.names && QFile::exists(names + NextSuffix))
        ReplaceFile(names + NextSuffix, names);
    QFile::remove(DataFile(ctx, JournalName));
}

void RemovePrepared(AppContext& ctx)
{
    // Matched by hand rather than with name filters, which would compile a regular expression at every start.
    const QDir folder(ctx.state.DataPath);
    const QString names = GroupNamesFileName + NextSuffix;
    for (const QString& name : folder.entryList(QDir::Files)) {
        const bool groupFile = name.startsWith(QLatin1String("GrpData"), Qt::CaseInsensitive) &&
                               name.endsWith(QLatin1String(".bin.next"), Qt::CaseInsensitive);
        if (groupFile || name.compare(names, Qt::CaseInsensitive) == 0)
            QFile::remove(folder.filePath(name));
    }
}

} // namespace

void RenumberGroupFiles(AppContext& ctx, int k, int lastGroup)
{
    if (k < 1)
        return;
    RemovePrepared(ctx);
    // The highest numbered file after k decides how far the files move; groups without a file leave gaps.
    Journal j;
    j.k = k;
    j.last = k;
    const int top = std::max({lastGroup, int(ctx.state.MaxGroups), 50}) + 1;
    for (int i = k + 1; i <= top; ++i) {
        if (QFile::exists(DataFile(ctx, GroupFileName(i))))
            j.last = i;
    }
    for (int i = k; i < j.last; ++i) {
        const QString from = DataFile(ctx, GroupFileName(i + 1));
        const bool moves = QFile::exists(from);
        j.moves.append(moves ? '1' : '0');
        // A second name for the same file: preparing copies nothing and changes nothing the program reads.
        if (moves && ::link(QFile::encodeName(from).constData(),
                            QFile::encodeName(DataFile(ctx, GroupFileName(i)) + NextSuffix).constData()) != 0) {
            qCWarning(lcStorage) << "could not prepare the renumbering of" << from;
            RemovePrepared(ctx);
            return;
        }
        RunPendingEvents();
    }
    const QString namesPath = DataFile(ctx, GroupNamesFileName);
    if (QFile::exists(namesPath)) {
        QStringList names = ReadGroupNames(namesPath);
        if (k <= names.size()) {
            names.removeAt(k - 1);
            QSaveFile next(namesPath + NextSuffix);
            if (next.open(QIODevice::WriteOnly)) {
                next.write(PackGroupNames(names));
                j.names = next.commit();
            }
        }
    }
    QSaveFile journal(DataFile(ctx, JournalName));
    if (!journal.open(QIODevice::WriteOnly) || journal.write(Pack(j)) < 0 || !journal.commit()) {
        qCWarning(lcStorage) << "could not write the renumbering journal:" << journal.errorString();
        RemovePrepared(ctx);
        return;
    }
    FinishJournal(ctx, j);
    // A deleted file's name may be taken again at once; the wait is kept for the file system.
    PauseMs(ctx, 10);
}

void RecoverGroupRenumbering(AppContext& ctx)
{
    const QString path = DataFile(ctx, JournalName);
    if (const auto bytes = ReadDataFile(path, 4096)) {
        if (const auto journal = Unpack(*bytes)) {
            qCWarning(lcStorage) << "finishing a group removal that was interrupted";
            FinishJournal(ctx, *journal);
            return;
        }
        KeepDamagedCopy(path, JournalName);
        QFile::remove(path);
    }
    RemovePrepared(ctx);
}
