// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The argument the session's autostart entry gives the program, so that it knows it was started with the session.
inline const QString AutostartArgument = QStringLiteral("--autostart");

// The XDG autostart entry that starts the program when the user logs in: $XDG_CONFIG_HOME/autostart/ and the
// program's desktop file name.
QString AutostartEntryPath();
// The entry is there and not switched off (Hidden=true, X-GNOME-Autostart-enabled=false), whoever wrote it.
bool AutostartEntryPresent();
// Writes the entry for the program at this path (replacing one that is there); false when it cannot be written.
bool WriteAutostartEntry(const QString& program);
// Removes the entry; true when none is left.
bool RemoveAutostartEntry();
// One argument of a desktop entry's Exec key as the desktop entry rules want it: quoted when it holds a reserved
// character, with the string escapes of a value on top.
QString DesktopExecArgument(const QString& argument);
