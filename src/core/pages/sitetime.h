// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <optional>

#include "core/pages/pagereader.h"

// The sites print their own wall-clock time (Los Angeles for the US site, London for the UK one). These turn such
// a time into a real moment, so that it can be stored and shown in the user's own zone.

// The zone of the site's clock; invalid when the system has no time-zone data for it.
QTimeZone SiteZone(Site site);
// The moment a naive wall-clock value of the site's clock stands for, in UTC. In the hour that repeats when the
// clocks go back, the zone abbreviation the site printed ("PST"/"PDT", "GMT"/"BST") chooses; without one, the
// moment nearest to near (when valid), else the earlier. A time the clocks skipped is read with the offset in force
// before the change. Without zone data the value is read in the local zone.
QDateTime SiteWallToUtc(Site site, const QDateTime& wall, QStringView abbreviation = {},
                        const QDateTime& near = QDateTime());
// The zone abbreviation the item page prints behind its end time, or no value when there is none.
std::optional<QString> ExtractEndZone(QStringView page, Site site);
