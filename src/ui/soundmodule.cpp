// SPDX-License-Identifier: GPL-3.0-or-later
#include "soundmodule.h"

#include <QApplication>

#include "modules.h"
#include "platform/logging.h"

ModuleSoundPlayer::ModuleSoundPlayer(QStringList paths)
    : m_paths(std::move(paths))
{
}

ModuleSoundPlayer::~ModuleSoundPlayer() = default;

void ModuleSoundPlayer::Play(const QString& path)
{
    // Nothing is kept after a failed load, so each Play tries the module again until a player is
    // made.
    if (!m_player) {
        QString error;
        const QStringList paths = m_paths.isEmpty() ? ModulePaths(QString::fromLatin1(SoundModuleFile)) : m_paths;
        const auto factory = reinterpret_cast<SoundPlayerFactory>(LoadModuleEntry(paths, SoundPlayerFactoryName, &error));
        if (!factory) {
            qCWarning(lcUi) << "the alert sound cannot be played, the beep sounds instead:" << error;
            QApplication::beep();
            // The handler hears only the first failure; the beep sounds every time.
            if (m_failed && !m_told) {
                m_told = true;
                m_failed(error);
            }
            return;
        }
        // From here on the player is owned and every Play goes straight to it.
        m_player.reset(factory());
    }
    m_player->Play(path);
}
