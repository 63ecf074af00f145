// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

#include "platform/sound.h"

class QSoundEffect;

// Plays a wave file through Qt Multimedia. QSoundEffect does not report a missing audio device and may
// stay loading for ever on a broken file, so the device list is checked first and a sound that has not
// started within a short time counts as failed; the fallback is the system beep.
class QtSoundPlayer : public QObject, public SoundPlayer
{
    Q_OBJECT

public:
    explicit QtSoundPlayer(QObject* parent = nullptr);
    ~QtSoundPlayer() override;

    void Play(const QString& path) override;

    // What was done for the last Play: true when the file started, false when the beep was used.
    bool LastPlayed() const { return m_lastPlayed; }
    int BeepCount() const { return m_beeps; }
    void SetBeep(std::function<void()> beep) { m_beep = std::move(beep); }

signals:
    void Finished(bool played);

private:
    void Fallback();

    QSoundEffect* m_effect = nullptr;
    bool m_lastPlayed = false;
    int m_beeps = 0;
    std::function<void()> m_beep;
};
