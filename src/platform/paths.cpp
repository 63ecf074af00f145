// SPDX-License-Identifier: GPL-3.0-or-later
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString DefaultDataPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // When Qt reports no writable shared data folder, the usual per-user folder under the home
    // folder is used instead, so the result is never empty and always ends in a separator.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Talvon/Data/");
}

QString RuntimePath()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a per-user runtime folder, the system's temporary folder is used so that callers
    // still get a usable path.
    if (path.isEmpty())
        path = QDir::tempPath();
    return path;
}

QString DefaultAlertSoundPath()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {appDir + QStringLiteral("/alert.wav"),
                                    appDir + QStringLiteral("/../share/talvon/alert.wav")};
    // The first candidate that exists is used, resolved to its canonical path so that a "/../"
    // step and any links are removed.
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).canonicalFilePath();
    }
    const QString shared =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("talvon/alert.wav"));
    // When no copy is found anywhere, the path beside the executable is returned, so the caller
    // may get a path that does not exist.
    return shared.isEmpty() ? candidates.first() : shared;
}
