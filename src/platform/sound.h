// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Plays a wave file without waiting for its end; when the file cannot be played the system's default
// sound plays instead.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void Play(const QString& path) = 0;
};
