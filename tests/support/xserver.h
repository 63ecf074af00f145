// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QTest>

#include "localsite.h"
#include "testprofile.h"

// Helpers for the tests that run the real program on a real X display.

// A private X server on a display it picks itself, kept up between the program's two starts.
class XServer
{
public:
    XServer()
    {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        // -noreset: without it the server starts over whenever its last client leaves, and a program started
        // in that moment cannot connect.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                        QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10000))
            return;
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {
        }
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~XServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString Display() const { return m_display; }
    // Makes this server the display of the test and of the programs it starts; false when it did not start.
    bool Use() const
    {
        if (m_display.isEmpty())
            return false;
        qputenv("DISPLAY", m_display.toLocal8Bit());
        return true;
    }

private:
    QProcess m_server;
    QString m_display;
};

// The id of a visible window whose name matches, or an empty text.
inline QString FindWindow(const QString& namePattern)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern});
    search.waitForFinished(5000);
    return QString::fromLocal8Bit(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).value(0);
}

// Runs a program to its end while this process goes on answering: the auction site lives in the test, and a
// program waiting for a page would otherwise be busy when the next key comes. Its standard output, trimmed; ok
// tells whether it ended normally with the code 0.
inline QString Output(const QString& program, const QStringList& arguments, bool* ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    QDeadlineTimer deadline(10000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    if (ok)
        *ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// A window's place among the display's top-level windows, counted from the top (-1 when it is not there).
inline int StackPlace(const QString& window)
{
    // xwininfo lists the root's children from the top of the stack down, by hexadecimal id.
    const QString tree = Output(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    const QString id = QStringLiteral("0x") + QString::number(window.toULongLong(), 16);
    int place = 0;
    for (const QString& line : tree.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(QStringLiteral("0x")))
            continue;
        if (trimmed.section(u' ', 0, 0) == id)
            return place;
        ++place;
    }
    return -1;
}

inline bool PressReturn()
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}) == 0;
}

// Copies the text to the CLIPBOARD selection from another program. xclip stays up as the owner until another
// program takes the clipboard or the test ends it.
inline bool CopyFromAnotherProgram(QProcess& xclip, const QByteArray& text)
{
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")});
    if (!xclip.waitForStarted(5000))
        return false;
    xclip.write(text);
    xclip.closeWriteChannel();
    return true;
}

// Starts the real program on the test's display with the throw-away profile, in the given locale ("en_GB") or
// else in ProgramEnvironment's. Its messages go to the test's own output: a pipe nobody reads would stall the
// program once full.
inline bool StartProgramOnDisplay(QProcess& talvon, const TestProfile& profile, const QString& locale = QString())
{
    QProcessEnvironment env = ProgramEnvironment(profile);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // An X11 session, even when the tests run inside a Wayland one.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    if (!locale.isEmpty()) {
        env.insert(QStringLiteral("LANG"), locale + QStringLiteral(".UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), locale + QStringLiteral(".UTF-8"));
    }
    talvon.setProcessEnvironment(env);
    talvon.setProcessChannelMode(QProcess::ForwardedChannels);
    talvon.start(QStringLiteral(TALVON_BINARY), {});
    return talvon.waitForStarted(10000);
}
