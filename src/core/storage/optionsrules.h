// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

struct AppContext;

// The options window as plain values, and the rules of its Save: which typed numbers are refused, what goes
// into the two records and the settings store, and what is started or stopped. The window only reads its
// controls into an OptionsForm and shows what these routines give back.

// The entries of the update and alert interval lists, in minutes.
inline const QList<qint16> OptionIntervals = {1, 2, 5, 10, 15, 30, 60, 120, 240};
// The time-zone list's entries run from -12 to 12 hours.
constexpr int FirstTimeZone = -12;
constexpr int LastTimeZone = 12;

struct OptionsForm
{
    bool RemoveEnded = false;
    bool ClipboardActive = false;
    bool CheckUpdates = false;
    bool UpdateActive = false;
    bool SyncTime = false;
    // The chosen list entry in minutes; none when the list shows text that chooses no entry, and then the
    // stored interval stays.
    std::optional<qint16> UpdateMinutes;
    std::optional<qint16> AlertMinutes;
    // The special panel's boxes as they read.
    QString SnipeSeconds;
    QString MaxSnipeItems;
    QString ProgramSpeed;
    QString SyncAccuracySeconds;
    // The colour scheme 1 to 5; 0 when none is chosen (scheme 1 is stored then).
    int ColourScheme = 0;
    // An empty path keeps the stored one.
    QString BrowserPath;
    QString SamplePath;
    // "US" or "UK".
    QString Country;
    // Hours from -12 to 12; none when no entry is chosen, and then the stored value stays.
    std::optional<int> TimeZone;
    bool ScreenAdjust = false;
};

// The three boxes whose refusal stops a Save, in the order they are checked.
enum class OptionsField { MaxSnipeItems, ProgramSpeed, SnipeSeconds };

// What the window shows on opening: the records in memory and the COUNTRY, TZONE and SCREEN values.
OptionsForm LoadOptionsForm(AppContext& ctx);

// The message for a box whose text gives no 16-bit whole number of at least the field's minimum, or no
// value when the text is usable. A box that still reads as it was loaded is always usable, even when an
// older file held a value out of range: the boxes lie in the special panel, which the user may have no way
// to open.
std::optional<QString> RefusalFor(OptionsField field, const QString& typed, const QString& loaded);

// Save's first part. Refuses, with a message and without changing anything, the first box that gives no
// usable number, and returns it. Otherwise stores the form in the options and configuration records (the
// sound path stays in memory until the next group save), starts or ends the clipboard watcher, sets the tick
// counts and writes both records; a record that cannot be written keeps its old file and Save goes on.
std::optional<OptionsField> StoreOptions(AppContext& ctx, const OptionsForm& form, const OptionsForm& loaded);

// Save's last part: TZONE (kept as it is when the form chooses no time zone), SCREEN, and the list colour.
void StoreZoneAndScreen(AppContext& ctx, const OptionsForm& form);
