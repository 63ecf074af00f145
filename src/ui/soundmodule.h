// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <functional>
#include <memory>

#include "platform/sound.h"

// The alert sound plays through Qt Multimedia, which brings the sound server's client and a dozen codec libraries
// with it; it is built into a module of its own, loaded the first time a sound plays.

// Makes the player; the module exports it under SoundPlayerFactoryName.
using SoundPlayerFactory = SoundPlayer* (*)();
inline constexpr char SoundPlayerFactoryName[] = "talvon_sound_player";
inline constexpr char SoundModuleFile[] = "talvon_sound.so";

// Plays through the module's player, loading the module at the first Play. When the module cannot be loaded the
// system beep sounds instead (as for a file that cannot be played), the failure handler hears why (once, until the
// module loads), and the next Play tries the module again.
class ModuleSoundPlayer : public SoundPlayer
{
public:
    // `paths`: where to look for the module; by default where the program's modules are.
    explicit ModuleSoundPlayer(QStringList paths = {});
    ~ModuleSoundPlayer() override;

    void Play(const QString& path) override;
    void SetFailureHandler(std::function<void(const QString& reason)> handler) { m_failed = std::move(handler); }
    // Whether the module's player has been made.
    bool Loaded() const { return m_player != nullptr; }

private:
    QStringList m_paths;
    std::unique_ptr<SoundPlayer> m_player;
    std::function<void(const QString& reason)> m_failed;
    bool m_told = false;
};
