// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/state/context.h"
#include "core/state/watchlistmodel.h"
#include "fakes.h"
#include "fakeshell.h"
#include "platform/clock.h"
#include "platform/fetcher.h"
#include "platform/prompts.h"
#include "platform/settingsstore.h"
#include "testprofile.h"

// The core without a main window: a context on a throw-away profile with a settable clock, preset prompts,
// recording sound and launcher, a fake clipboard, a list and a fake shell. Every site address goes to a
// closed port on this machine. The data folder is the profile's and exists.
struct CoreHarness
{
    TestProfile profile;
    ManualClock clock;
    SettingsStore settings;
    Prompts prompts;
    RecordingSound sound;
    RecordingLauncher launcher;
    PageFetcher fetcher;
    FakeClipboard clipboard;
    WatchListModel list;
    FakeShell shell;
    AppContext ctx;

    CoreHarness();

    QString Data(const QString& name) const { return profile.DataPath() + name; }
    // Settings records as an earlier broadband run left them, written to their files and read back.
    void SeedSettings();
};
