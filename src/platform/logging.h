// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// What the program would otherwise do silently: fetch failures, save failures, refused settings values.
// Debug output is off by default; warnings reach the terminal. Turn a category on with
// QT_LOGGING_RULES="talvon.net.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcNet)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcMonitor)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
// Which clipboard path the desktop gave, and what became of the compositor connection.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
