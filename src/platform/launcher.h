// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

class QProcess;

// Starts a program without waiting for it. The stored path is the program and the address its one
// argument; no shell ever sees either, so an address cannot add commands.
class Launcher
{
public:
    Launcher() = default;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;
    // A program still running is left running: the browser outlives the launcher.
    virtual ~Launcher();

    // False when the program cannot be started at all. A program that starts and then ends with an error
    // (a browser opener that finds no browser) is reported later through the failure handler.
    virtual bool Start(const QString& program, const QString& argument);

    // Notes what start-up is about to change in the program's own environment (the platform chosen for
    // XWayland). Programs started get the environment as it is then, with that change undone, so that a browser
    // is not moved to XWayland too, and without the start-up notification and activation tokens that were meant
    // for this program alone. The first call counts.
    static void KeepStartEnvironment();
    // The environment a started program gets.
    static QProcessEnvironment ChildEnvironment();

    // Told, with a text for the user that names the program, when a start fails either way.
    void SetFailureHandler(std::function<void(const QString& text)> handler) { m_onFailure = std::move(handler); }

private:
    void Fail(const QString& text);

    std::function<void(const QString& text)> m_onFailure;
    QList<QProcess*> m_running;
};
