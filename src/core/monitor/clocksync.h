// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

struct AppContext;

// The reference time a time page states, as "date year time" text, or no value when it has none.
std::optional<QString> ReferenceTimeText(const QString& page);

// Seconds from the local zone to the reference city's zone (Los Angeles, or London for "UK") at the given local
// wall time, from the system's time-zone data; no value without that data.
std::optional<qint32> ZoneOffset(const QString& country, const QDateTime& localNow);

// Sets ClockOffset from the reference-time page of the chosen site's city. True when an offset was
// computed within the accuracy limit and stored as TIME.
bool SyncClock(AppContext& ctx);
