// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QStringList>

#include "core/state/reachstate.h"
#include "core/state/sharedstate.h"

class Clipboard;
class Clock;
class HistoryStore;
class Launcher;
class Notifier;
class PageFetcher;
class Prompts;
class SaveWatch;
class SettingsStore;
class Shell;
class SoundPlayer;
class WatchListModel;

// The services a run uses, written down once. The main window takes them as given and makes any left empty;
// tests and tools pass their own. Nothing here owns what it points at.
struct Services
{
    Clock* clock = nullptr;
    SettingsStore* settings = nullptr;
    PageFetcher* fetcher = nullptr;
    Prompts* prompts = nullptr;
    SoundPlayer* sound = nullptr;
    Launcher* launcher = nullptr;
    Clipboard* clipboard = nullptr;
    // Optional: desktop notifications of alerts.
    Notifier* notifier = nullptr;
};

// The run's shared state with the services, the list and the shell every routine reaches it through. Built
// once per run by the main window (and once per test or tool).
struct AppContext : Services
{
    SharedState state;
    WatchListModel* list = nullptr;
    Shell* shell = nullptr;
    // Files found damaged while loading, named to the user once the load has finished (TellDamagedFiles).
    QStringList damagedFiles;
    // Keeps the open group's file in step with the list: made on first use (SaveWatch::For) as a child of the
    // list model, which owns it.
    QPointer<SaveWatch> saveWatch;
    // The price history store; none, or switched off, when history is not kept.
    HistoryStore* history = nullptr;
    // What the user has been told of hosts out of reach and rows the site does not know.
    ReachState reach;
};
