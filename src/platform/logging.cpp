// SPDX-License-Identifier: GPL-3.0-or-later
#include "logging.h"

// Defines the program's six logging categories under "talvon.", each showing info, warning and
// critical messages by default while debug output stays off.
Q_LOGGING_CATEGORY(lcNet, "talvon.net", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "talvon.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "talvon.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMonitor, "talvon.monitor", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "talvon.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "talvon.platform", QtInfoMsg)
