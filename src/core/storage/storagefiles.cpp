// SPDX-License-Identifier: GPL-3.0-or-later
#include "storagefiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "platform/logging.h"
#include "platform/prompts.h"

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
    QFile::remove(copy);
    if (QFile::copy(path, copy))
        qCWarning(lcStorage) << what << "was damaged; kept as" << copy;
    else
        qCWarning(lcStorage) << what << "was damaged and could not be copied to" << copy;
}

void NoteDamagedFile(AppContext& ctx, const QString& path)
{
    QStringList files = ctx.list->property("talvonDamagedFiles").toStringList();
    if (!files.contains(path))
        files.append(path);
    ctx.list->setProperty("talvonDamagedFiles", files);
}

void TellDamagedFiles(AppContext& ctx)
{
    const QStringList files = ctx.list->property("talvonDamagedFiles").toStringList();
    if (files.isEmpty())
        return;
    ctx.list->setProperty("talvonDamagedFiles", QStringList());
    QString text = QStringLiteral("Talvon could not read all of these files; what could be read is in use:\n");
    for (const QString& file : files)
        text += u'\n' + QFileInfo(file).fileName() + QStringLiteral(" (a copy of the file as found is kept as ") +
                QFileInfo(file).fileName() + QStringLiteral(".damaged)");
    text += QStringLiteral("\n\nFolder: ") + QFileInfo(files.first()).absolutePath();
    Prompts* prompts = ctx.prompts;
    // After the load has finished: the message waits for a person, and the program works meanwhile.
    QTimer::singleShot(0, ctx.list, [prompts, text] { prompts->Message(text, ProgramName, Prompts::Icon::Warning); });
}
