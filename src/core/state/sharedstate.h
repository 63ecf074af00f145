// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QPoint>
#include <QString>

#include <array>

#include "platform/regional.h"

// The settings records held in memory and written whole to their files.
struct OptionsRecord
{
    qint16 UpdateMinutes = 0;
    qint16 SnipeSeconds = 0;
    qint16 AlertMinutes = 0;
    bool RemoveEnded = false;
    QString BrowserPath;
    QString SoundPath;
    bool ClipboardActive = false;
};

struct ConfigRecord
{
    qint16 GroupIndex = 0;
    bool CheckUpdates = false;
    bool SyncTime = false;
    qint32 SyncAccuracy = 0;
    qint16 ProgramSpeed = 0;
    bool UpdateActive = false;
    qint16 MaxSnipeItems = 0;
    qint16 ColourScheme = 0;
    qint32 WindowLeft = 0;
    qint32 WindowTop = 0;
    qint32 WindowWidth = 0;
    qint32 WindowHeight = 0;
};

struct SoundRecord
{
    QString SamplePath;
    QString SpareText;
    std::array<char, 20> SpareBytes{};
};

// The program's run-time values: flags that guard work, tick and attempt counters, the queue of numbers
// waiting to be added, limits, the sort column, clock values, the page being read, paths and names and
// the settings records. One instance per run; every routine reaches it through the application context.
struct SharedState
{
    // Flags that guard work.
    bool Busy = false;
    bool DialogOpen = false;
    bool Closing = false;
    bool UpdatingAll = false;
    bool ItemUpdating = false;
    bool StartingUp = false;
    bool GroupLoaded = false;
    bool UpdateCheckDue = false;
    bool CountryDialogOpen = false;
    // List operations under way (the tick's fetches, update passes, checks, captures). Busy is a plain flag
    // that a tick clears at its end; it does so only when none of these is waiting further down the stack.
    int ListWork = 0;
    // An update pass is under way; a second one does not start inside it.
    bool PassRunning = false;

    // Tick and attempt counters.
    qint32 SnipeTicks = 0;
    qint32 UpdateTicks = 0;
    qint32 MinuteTicks = 0;
    qint32 HousekeepingTicks = 0;
    qint32 TimeoutMinutes = 0;
    int SyncAttempts = 0;
    int FetchAttempts = 0;
    qint16 ItemCount = 0;
    // Rows in a run whose pages arrived but read as no item (no marker, or no title), and whether that run was
    // reported.
    int UnreadablePages = 0;
    bool SiteChangeReported = false;

    // Numbers caught while the list was busy; slot 1 is the oldest (index 0 here).
    static constexpr int PendingSlots = 100;
    std::array<double, PendingSlots> PendingItems{};
    qint16 PendingCount = 0;

    // Limits and fixed texts.
    qint16 MaxItems = 100;
    qint16 MaxGroups = 0;
    qint16 GroupCount = 0;
    QString CaptionPrefix;

    qint16 SortColumn = 0;

    // Clock values.
    qint32 ClockOffset = 0;
    qint16 TimeZoneAdjust = 0;
    quint32 SyncTickCount = 0;
    // When the last tick began, by the real (UTC) time and by the tick counter, which stands still while the computer
    // sleeps; and whether the session said that it woke. Together they tell a tick that comes after a sleep.
    QDateTime LastTickAt;
    quint32 LastTickCount = 0;
    bool ResumeDue = false;

    // The page being read.
    QString PageText;
    QString UpdatePageUrl;

    // Paths, names and choices.
    QString DataPath;
    QString GroupName;
    QString Country;
    double LastClipboardNumber = 0;
    QPoint CursorPos;

    // Settings records.
    OptionsRecord Options;
    ConfigRecord Config;
    SoundRecord AlertSound;
};
