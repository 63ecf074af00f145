// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

struct AppContext;

// Local now plus ClockOffset seconds plus TimeZoneAdjust hours.
QDateTime CorrectedNow(const AppContext& ctx);
// Minute boundaries between a and b (seconds dropped from each); negative when b is earlier.
qint64 MinuteCount(const QDateTime& a, const QDateTime& b);
// The time-left text for an end time, given the corrected now.
QString FormatTimeLeft(const QDateTime& now, const QDateTime& end);
QString FormatTimeLeft(const AppContext& ctx, const QDateTime& end);
