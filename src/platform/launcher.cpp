// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher.h"

#include <QProcess>

bool Launcher::Start(const QString& program, const QString& argument)
{
    if (program.trimmed().isEmpty())
        return false;
    // An empty address starts the browser with no argument at all.
    return QProcess::startDetached(program.trimmed(), argument.isEmpty() ? QStringList() : QStringList{argument});
}
