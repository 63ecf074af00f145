// SPDX-License-Identifier: GPL-3.0-or-later
// The entry point of the sound module: the program resolves it by name when the first sound plays.
#include "qtsound.h"
#include "soundmodule.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT SoundPlayer* talvon_sound_player()
{
    return new QtSoundPlayer;
}

// Keeps the name and the type the program looks for in step with this definition.
static_assert(std::is_same_v<decltype(&talvon_sound_player), SoundPlayerFactory>);
