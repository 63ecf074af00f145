// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/state/sharedstate.h"

class Clock;
class Launcher;
class Notifier;
class PageFetcher;
class Prompts;
class SettingsStore;
class Shell;
class SoundPlayer;
class WatchListModel;

// The run's shared state together with the services every routine reaches it through. Built once per
// run by the main window (and once per test); it owns none of the services.
struct AppContext
{
    SharedState state;
    Clock* clock = nullptr;
    SettingsStore* settings = nullptr;
    PageFetcher* fetcher = nullptr;
    Prompts* prompts = nullptr;
    SoundPlayer* sound = nullptr;
    Launcher* launcher = nullptr;
    // Optional: desktop notifications of alerts.
    Notifier* notifier = nullptr;
    WatchListModel* list = nullptr;
    Shell* shell = nullptr;
};
