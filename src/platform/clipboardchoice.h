// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class Clipboard;

// Where copies made in other programs come from, decided once at start from the kind of session.
enum class ClipboardPath {
    X11,         // an X11 session: the X server tells every client
    DataControl, // a Wayland compositor with a data-control protocol: our own connection watches it
    XWayland,    // a Wayland compositor without it: the windows run on XWayland, which is told of every copy
    ActiveOnly,  // neither: copies are seen only while the program's window is active
};

// What the start-up choice looks at.
struct SessionFacts
{
    bool waylandSession = false;
    bool dataControl = false; // the compositor offers a data-control protocol
    bool xwayland = false;    // an X display is there beside the compositor
    QString platformChosen;   // QT_QPA_PLATFORM as the user set it, empty when unset
};

ClipboardPath DecideClipboardPath(const SessionFacts& facts);

// The facts of this session, from the environment and the compositor itself.
SessionFacts ReadSessionFacts();

// Decides the path before the application object is made, and for XWayland sets QT_QPA_PLATFORM to xcb (with
// wayland as the fallback) so that the application object takes it.
ClipboardPath ChooseClipboardPathAtStart();

// After the application object is made: the clipboard of the chosen path (DataControl may still fall back to Qt's,
// then the path becomes ActiveOnly), with the choice logged once under talvon.platform.
std::unique_ptr<Clipboard> MakeClipboard(ClipboardPath& path);

// The notice for the user when copies in other windows are not seen; empty on the other paths.
QString ClipboardNotice(ClipboardPath path);
