// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Default data folder: the per-user application data folder followed by "/Data/"
// (the program's own folder is not writable on Linux). Ends in a separator.
QString DefaultDataPath();
// Per-user folder for run-time files such as the single-instance lock.
QString RuntimePath();
// The alert wave file installed with the program (beside the executable or in the shared data folder).
QString DefaultAlertSoundPath();
