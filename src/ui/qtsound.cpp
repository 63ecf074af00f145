// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtsound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace {

// How long a sound may take to start, counted from setSource, before it counts as failed and the
// beep sounds instead.
constexpr int StartLimitMs = 1500;

} // namespace

QtSoundPlayer::QtSoundPlayer(QObject* parent)
    : QObject(parent)
    , m_beep([] { QApplication::beep(); })
{
}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::Fallback()
{
    // Every fallback reads as not played, counts one beep, sounds the beep only when one is set,
    // and reports Finished(false).
    m_lastPlayed = false;
    ++m_beeps;
    if (m_beep)
        m_beep();
    emit Finished(false);
}

void QtSoundPlayer::Play(const QString& path)
{
    if (!QFileInfo(path).isFile() || QMediaDevices::audioOutputs().isEmpty()) {
        Fallback();
        return;
    }
    // One effect at a time: the one before is deleted, and each handler below acts only while its
    // effect is still m_effect, so signals from a replaced one do nothing.
    delete m_effect;
    m_effect = new QSoundEffect(this);
    QSoundEffect* effect = m_effect;
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect] {
        if (effect != m_effect)
            return;
        if (effect->status() == QSoundEffect::Error) {
            m_effect = nullptr;
            effect->deleteLater();
            Fallback();
        } else if (effect->status() == QSoundEffect::Ready && !effect->isPlaying()) {
            // Loading ends in Ready; only then can play start.
            effect->play();
        }
    });
    connect(effect, &QSoundEffect::playingChanged, this, [this, effect] {
        if (effect == m_effect && effect->isPlaying()) {
            m_lastPlayed = true;
            emit Finished(true);
        }
    });
    // The timer belongs to the effect, so it goes away with a deleted effect.
    QTimer::singleShot(StartLimitMs, effect, [this, effect] {
        if (effect == m_effect && !effect->isPlaying() && !m_lastPlayed) {
            m_effect = nullptr;
            effect->deleteLater();
            Fallback();
        }
    });
    // Cleared before setSource, so a true left from the last Play cannot stop the timer's
    // fallback.
    m_lastPlayed = false;
    effect->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}
