// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <pwd.h>
#include <unistd.h>

// A Wayland compositor of its own for one test, in a private runtime folder: sway headless, mutter nested on an X
// server, weston headless, or KDE's kwin_wayland on a virtual screen. Clients reach it by the absolute path of its
// socket in WAYLAND_DISPLAY.
class Compositor
{
public:
    enum class Kind { Sway, Mutter, Weston, KWin };

    // For mutter, xDisplay is the X server it nests in. runDir, when given, is the runtime folder (one that an
    // earlier compositor used, so that its clients find the new one where the old one was).
    explicit Compositor(Kind kind, const QString& xDisplay = QString(), const QString& runDir = QString())
        : m_kind(kind)
    {
        m_run = runDir.isEmpty() ? m_dir.path() + QStringLiteral("/run") : runDir;
        QFile::remove(m_run + QStringLiteral("/x-display"));
        QDir().mkpath(m_run);
        QFile::setPermissions(m_run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("HOME"), m_run);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_run);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_dir.path() + QStringLiteral("/log"));
        // A group of its own, so that what it starts (dbus, XWayland) ends with it.
        m_process.setChildProcessModifier([] { ::setsid(); });
        switch (kind) {
        case Kind::Sway: {
            QFile config(m_dir.path() + QStringLiteral("/config"));
            if (!config.open(QIODevice::WriteOnly))
                return;
            // XWayland's display reaches the test through a file: sway gives it only to what it starts itself. Its
            // XWayland admits only sway's user; the test's own user is let in first.
            config.write("output HEADLESS-1 resolution 1024x768\nxwayland enable\n"
                         "exec sh -c 'xhost +si:localuser:$TALVON_TEST_USER >/dev/null; "
                         "echo \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/x-display\"'\n");
            config.close();
            env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
            env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
            env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
            if (const passwd* me = ::getpwuid(::geteuid()))
                env.insert(QStringLiteral("TALVON_TEST_USER"), QString::fromLocal8Bit(me->pw_name));
            QStringList args = {QStringLiteral("-c"), config.fileName()};
            QString program = QStringLiteral("sway");
            // sway refuses to run as root: it runs as nobody, in a folder nobody owns.
            if (::geteuid() == 0) {
                const passwd* nobody = ::getpwnam("nobody");
                if (!nobody)
                    return;
                for (const QString& path : {m_dir.path(), m_run})
                    if (::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                        return;
                args = QStringList{QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                   QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                                   program} +
                       args;
                program = QStringLiteral("setpriv");
            }
            m_process.setProcessEnvironment(env);
            m_process.start(program, args);
            break;
        }
        case Kind::Mutter:
            env.insert(QStringLiteral("DISPLAY"), xDisplay);
            m_process.setProcessEnvironment(env);
            m_process.start(QStringLiteral("dbus-run-session"),
                            {QStringLiteral("--"), QStringLiteral("mutter"), QStringLiteral("--nested"),
                             QStringLiteral("--wayland")});
            break;
        case Kind::KWin: {
            // The installed program carries a file capability, with which it will not start as root; a copy has
            // none. It renders with Mesa's software OpenGL on the virtual screen. What it starts once XWayland is up
            // tells the test the X display.
            const QString kwin = m_dir.path() + QStringLiteral("/kwin_wayland");
            const QString started = m_dir.path() + QStringLiteral("/started");
            QFile script(started);
            if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")), kwin) ||
                !script.open(QIODevice::WriteOnly))
                return;
            script.write("#!/bin/sh\necho \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/x-display.part\" && "
                         "mv \"$XDG_RUNTIME_DIR/x-display.part\" \"$XDG_RUNTIME_DIR/x-display\"\n");
            script.close();
            QFile::setPermissions(started, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::setPermissions(kwin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            m_process.setProcessEnvironment(env);
            m_process.start(QStringLiteral("dbus-run-session"),
                            {QStringLiteral("--"), kwin, QStringLiteral("--virtual"), QStringLiteral("--xwayland"),
                             QStringLiteral("--socket"), QStringLiteral("wayland-0"), QStringLiteral("--no-lockscreen"),
                             QStringLiteral("--no-global-shortcuts"), started});
            break;
        }
        case Kind::Weston:
            m_process.setProcessEnvironment(env);
            m_process.start(QStringLiteral("weston"),
                            {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=wayland-0"),
                             QStringLiteral("--idle-time=0")});
            break;
        }
        if (!m_process.waitForStarted(10000))
            return;
        WaitForSocket();
    }

    ~Compositor() { Stop(); }

    // The compositor ends; its clients lose their connection.
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const auto group = static_cast<pid_t>(m_process.processId());
        ::kill(-group, SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            ::kill(-group, SIGKILL);
            m_process.waitForFinished(5000);
        }
        // Helpers that outlived the leader.
        ::kill(-group, SIGKILL);
    }

    bool Started() const { return !m_socket.isEmpty(); }
    QString WaylandDisplay() const { return m_socket; }
    // The X display of its XWayland and the authority file that opens it; empty when there is none.
    QString XDisplay() const { return m_xDisplay; }
    QString XAuthority() const { return m_xAuthority; }
    QString RunDir() const { return m_run; }
    QString Log() const
    {
        QFile log(m_dir.path() + QStringLiteral("/log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }
    // The environment a client of this compositor gets, on top of the given one.
    QProcessEnvironment ClientEnvironment(QProcessEnvironment env) const
    {
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (m_xDisplay.isEmpty()) {
            env.remove(QStringLiteral("DISPLAY"));
        } else {
            env.insert(QStringLiteral("DISPLAY"), m_xDisplay);
            if (!m_xAuthority.isEmpty())
                env.insert(QStringLiteral("XAUTHORITY"), m_xAuthority);
        }
        if (m_kind == Kind::Sway) {
            const QStringList ipc = QDir(m_run).entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            if (!ipc.isEmpty())
                env.insert(QStringLiteral("SWAYSOCK"), m_run + u'/' + ipc.front());
        }
        return env;
    }

private:
    void WaitForSocket()
    {
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QThread::msleep(50);
            const QStringList sockets = QDir(m_run)
                                            .entryList({QStringLiteral("wayland-*")}, QDir::System)
                                            .filter(QRegularExpression(QStringLiteral("^wayland-\\d+$")));
            if (sockets.isEmpty())
                continue;
            if ((m_kind == Kind::Sway || m_kind == Kind::KWin) && !ReadSwayXDisplay())
                continue;
            if (m_kind == Kind::Mutter && !ReadMutterXDisplay())
                continue;
            m_socket = m_run + u'/' + sockets.front();
            return;
        }
    }

    bool ReadSwayXDisplay()
    {
        QFile file(m_run + QStringLiteral("/x-display"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        m_xDisplay = QString::fromLocal8Bit(file.readAll()).trimmed();
        return !m_xDisplay.isEmpty();
    }

    bool ReadMutterXDisplay()
    {
        static const QRegularExpression line(QStringLiteral("Using public X11 display (:\\d+)"));
        const auto match = line.match(Log());
        const QStringList auth =
            QDir(m_run).entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
        if (!match.hasMatch() || auth.isEmpty())
            return false;
        m_xDisplay = match.captured(1);
        m_xAuthority = m_run + u'/' + auth.front();
        return true;
    }

    Kind m_kind;
    QTemporaryDir m_dir;
    QString m_run;
    QProcess m_process;
    QString m_socket;
    QString m_xDisplay;
    QString m_xAuthority;
};

// The name of the window sway has given the keyboard focus, empty when none.
inline QString SwayFocusedWindow(const QProcessEnvironment& env)
{
    QProcess tree;
    tree.setProcessEnvironment(env);
    tree.start(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (!tree.waitForFinished(5000))
        return QString();
    QList<QJsonObject> nodes = {QJsonDocument::fromJson(tree.readAllStandardOutput()).object()};
    while (!nodes.isEmpty()) {
        const QJsonObject node = nodes.takeLast();
        if (node.value(QStringLiteral("focused")).toBool() &&
            node.value(QStringLiteral("type")).toString() == QStringLiteral("con"))
            return node.value(QStringLiteral("name")).toString();
        for (const auto& key : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")}) {
            for (const QJsonValue child : node.value(key).toArray())
                nodes.append(child.toObject());
        }
    }
    return QString();
}

// Whether every program a test needs is installed. Outside CI a test may skip without them; in CI (CI set) a
// missing compositor is a failure.
inline QString MissingProgram(const QStringList& programs)
{
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return program;
    }
    return QString();
}

#define REQUIRE_PROGRAMS(...)                                                                                          \
    do {                                                                                                               \
        const QString missing = MissingProgram({__VA_ARGS__});                                                         \
        if (!missing.isEmpty()) {                                                                                      \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                QFAIL(qPrintable(missing + QStringLiteral(" is not installed")));                                      \
            QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));                                          \
        }                                                                                                              \
    } while (false)
