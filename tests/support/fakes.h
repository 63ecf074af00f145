// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include "platform/launcher.h"
#include "platform/power.h"
#include "platform/sound.h"

// Records what would have been played instead of making a noise.
class RecordingSound : public SoundPlayer
{
public:
    void Play(const QString& path) override { played.append(path); }
    QStringList played;
};

// Records the programs that would have been started.
class RecordingLauncher : public Launcher
{
public:
    bool Start(const QString& program, const QString& argument) override
    {
        started.append(program + u' ' + argument);
        return startForReal ? Launcher::Start(program, argument) : true;
    }
    QStringList started;
    // Set: the program is also started, for tests of what a failing browser shows.
    bool startForReal = false;
};

// Records the sleep inhibitions asked for and given back, so that no test keeps the machine it runs on awake.
class RecordingInhibitor : public SleepInhibitor
{
public:
    void Hold(const QString& reason) override
    {
        // Asked again only for another reason, as the desktop's inhibitor does.
        if (holding && reasons.last() == reason)
            return;
        holding = true;
        reasons.append(reason);
    }
    void Release() override
    {
        holding = false;
        ++releases;
    }
    bool Holding() const override { return holding; }
    void ReleaseBeforeExit() override
    {
        Release();
        releasedBeforeExit = true;
    }
    QStringList reasons;
    int releases = 0;
    bool holding = false;
    bool releasedBeforeExit = false;
};
