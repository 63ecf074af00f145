// SPDX-License-Identifier: GPL-3.0-or-later
#include "storagefiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <utility>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "platform/logging.h"
#include "platform/prompts.h"

// Gives nullopt only when the file cannot be opened; otherwise at most limit bytes, and tooLong
// tells whether more were left, as with a 5000-byte file read with a limit of 4096.
std::optional<QByteArray> ReadDataFile(const QString& path, qint64 limit, bool* tooLong)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(limit);
    if (tooLong)
        *tooLong = !file.atEnd();
    return bytes;
}

void KeepDamagedCopy(const QString& path, const QString& what)
{
    const QString copy = path + QStringLiteral(".damaged");
    // QFile::copy does not overwrite an existing file, so an older copy is removed first and the
    // latest state found is the one kept.
    QFile::remove(copy);
    if (QFile::copy(path, copy))
        qCWarning(lcStorage) << what << "was damaged; kept as" << copy;
    else
        qCWarning(lcStorage) << what << "was damaged and could not be copied to" << copy;
}

void NoteDamagedFile(AppContext& ctx, const QString& path)
{
    // A file noted twice is listed once.
    if (!ctx.damagedFiles.contains(path))
        ctx.damagedFiles.append(path);
}

void TellDamagedFiles(AppContext& ctx)
{
    // The list is emptied as it is taken, so a later call shows only files noted after this one.
    const QStringList files = std::exchange(ctx.damagedFiles, {});
    if (files.isEmpty())
        return;
    QString text = QStringLiteral("Talvon could not read all of these files; what could be read is in use:\n");
    for (const QString& file : files)
        text += u'\n' + QFileInfo(file).fileName() + QStringLiteral(" (a copy of the file as found is kept as ") +
                QFileInfo(file).fileName() + QStringLiteral(".damaged)");
    text += QStringLiteral("\n\nFolder: ") + QFileInfo(files.first()).absolutePath();
    // Only the prompts pointer and the text go into the call, which runs on a later pass of the
    // event loop; Qt drops it if the list object is destroyed first.
    Prompts* prompts = ctx.prompts;
    // A notice that waits for nobody, shown once the load has finished, so that it stands above the main window.
    QTimer::singleShot(0, ctx.list, [prompts, text] { prompts->Notice(text, ProgramName, Prompts::Icon::Warning); });
}
