// SPDX-License-Identifier: GPL-3.0-or-later
#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString EntryName = QStringLiteral("org.talvon.Talvon.desktop");

} // namespace

QString AutostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/") +
           EntryName;
}

bool AutostartEntryPresent()
{
    QFile entry(AutostartEntryPath());
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    // A desktop that switches an entry off without removing it marks it hidden, or (GNOME's session settings)
    // disabled; the entry rules allow blanks around the "=" of a hand-edited line.
    for (const QByteArray& line : entry.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // GLib, which reads the entries for GNOME's session, also takes 1 and 0 for true and false.
        const bool yes = value == "true" || value == "1";
        const bool no = value == "false" || value == "0";
        if ((key == "Hidden" && yes) || (key == "X-GNOME-Autostart-enabled" && no))
            return false;
    }
    return true;
}

QString DesktopExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    QString quoted;
    for (const QChar c : argument) {
        needsQuotes = needsQuotes || reserved.contains(c);
        // Within quotes these four take a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    QString value = needsQuotes ? u'"' + quoted + u'"' : argument;
    // A percent sign would read as a field code.
    value.replace(u'%', QStringLiteral("%%"));
    // The key's value is a string: its own escapes come on top of the quoting.
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\n', QStringLiteral("\\n"));
    value.replace(u'\t', QStringLiteral("\\t"));
    return value;
}

bool WriteAutostartEntry(const QString& program)
{
    const QString path = AutostartEntryPath();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Talvon\n"
                                         "Comment=Watch online auctions count down and be alerted before they end\n"
                                         "Exec=%1 %2\n"
                                         "Icon=org.talvon.Talvon\n"
                                         "Terminal=false\n")
                              .arg(DesktopExecArgument(program), AutostartArgument);
    file.write(entry.toUtf8());
    return file.commit();
}

bool RemoveAutostartEntry()
{
    const QString path = AutostartEntryPath();
    return !QFile::exists(path) || QFile::remove(path);
}
