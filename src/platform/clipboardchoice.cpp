// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboardchoice.h"

#include <QGuiApplication>

#include "clipboard.h"
#include "datacontrolclipboard.h"
#include "logging.h"

// On Wayland, data-control wins even over a platform the user chose. After that, a chosen platform
// decides by its prefix: "xcb;wayland" gives XWayland, "wayland" gives ActiveOnly. Only with no
// choice does an X display beside the compositor (DISPLAY set) give XWayland.
ClipboardPath DecideClipboardPath(const SessionFacts& facts)
{
    if (!facts.waylandSession)
        return ClipboardPath::X11;
    if (facts.dataControl)
        return ClipboardPath::DataControl;
    // A platform the user chose is kept; only an X one gets the copies.
    if (!facts.platformChosen.isEmpty())
        return facts.platformChosen.startsWith(u"xcb") ? ClipboardPath::XWayland : ClipboardPath::ActiveOnly;
    return facts.xwayland ? ClipboardPath::XWayland : ClipboardPath::ActiveOnly;
}

SessionFacts ReadSessionFacts()
{
    SessionFacts facts;
    const QString type = qEnvironmentVariable("XDG_SESSION_TYPE");
    // "wayland" decides at once and "x11" rules Wayland out even with WAYLAND_DISPLAY set. Any
    // other or empty type falls back to WAYLAND_DISPLAY: with XDG_SESSION_TYPE=tty and
    // WAYLAND_DISPLAY=wayland-0, the session counts as Wayland.
    facts.waylandSession = type == u"wayland" || (type != u"x11" && !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty());
    facts.platformChosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    facts.xwayland = !qEnvironmentVariable("DISPLAY").isEmpty();
    // The compositor is probed with a short-lived connection only in a Wayland session.
    if (facts.waylandSession)
        facts.dataControl = DataControlClipboard::Offered();
    return facts;
}

ClipboardPath ChooseClipboardPathAtStart()
{
    const SessionFacts facts = ReadSessionFacts();
    const ClipboardPath path = DecideClipboardPath(facts);
    // Should the X display not open after all, Qt goes on with its wayland plugin.
    if (path == ClipboardPath::XWayland && facts.platformChosen.isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    return path;
}

// The path is changed in place, so the caller sees the path finally used. A failed data-control
// connection, or Qt not landing on xcb, turns it into ActiveOnly, and main takes the notice from
// that.
std::unique_ptr<Clipboard> MakeClipboard(ClipboardPath& path)
{
    if (path == ClipboardPath::DataControl) {
        if (auto clipboard = DataControlClipboard::Connect()) {
            qCInfo(lcPlatform, "Clipboard: the compositor's %s, whichever window has the focus",
                   qUtf8Printable(clipboard->Protocol()));
            return clipboard;
        }
        path = ClipboardPath::ActiveOnly;
    }
    // Qt falls back from xcb when the X display cannot be opened: then copies are seen only while active.
    if (path == ClipboardPath::XWayland && QGuiApplication::platformName() != u"xcb")
        path = ClipboardPath::ActiveOnly;
    switch (path) {
    case ClipboardPath::X11:
        qCInfo(lcPlatform, "Clipboard: the X server's");
        break;
    case ClipboardPath::XWayland:
        qCInfo(lcPlatform, "Clipboard: XWayland's (the compositor offers no data-control)");
        break;
    // A DataControl path has either returned above or become ActiveOnly by now, so this branch
    // always logs the ActiveOnly notice.
    case ClipboardPath::DataControl:
    case ClipboardPath::ActiveOnly:
        qCWarning(lcPlatform, "Clipboard: %s", qUtf8Printable(ClipboardNotice(ClipboardPath::ActiveOnly)));
        break;
    }
    // Every path except a working data-control connection reads through Qt's clipboard.
    return std::make_unique<SystemClipboard>();
}

QString ClipboardNotice(ClipboardPath path)
{
    if (path != ClipboardPath::ActiveOnly)
        return QString();
    return QStringLiteral("Copies are seen only while the Talvon window is active");
}
