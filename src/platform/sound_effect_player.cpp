#include "platform/sound_effect_player.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDateTime>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>
#include <QUrl>

namespace {

// Allowance for the device to open and drain before a synchronous play stops waiting for it.
constexpr qint64 kSyncSlackMs = 2000;
constexpr int kSyncPollMs = 10;

} // namespace

SoundEffectPlayer::SoundEffectPlayer(QObject *parent) : QObject(parent) {}

SoundEffectPlayer::~SoundEffectPlayer() {
    StopSound();
}

void SoundEffectPlayer::Stop() {
    StopSound();
    m_file.clear();
}

void SoundEffectPlayer::Play(const QString &file, int flags) {
    if ((flags & kSndNoStop) && SoundPlaying())
        return;
    Stop();
    const WaveFileInfo info = ReadWaveInfo(file);
    if (!info.valid) {
        if (!(flags & kSndNoDefault))
            Beep();
        return;
    }
    m_durationMs = info.durationMs;
    if (!StartSound(file))
        return;
    m_file = file;
    if (!(flags & kSndAsync))
        WaitUntilDone(info.durationMs);
}

void SoundEffectPlayer::WaitUntilDone(qint64 durationMs) {
    QEventLoop loop;
    QTimer poll;
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + durationMs + kSyncSlackMs;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!SoundPlaying() || QDateTime::currentMSecsSinceEpoch() >= deadline)
            loop.quit();
    });
    poll.start(kSyncPollMs);
    // A click during the wait is kept for later: it could close a window that is being made.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    Stop();
}

bool SoundEffectPlayer::StartSound(const QString &file) {
    if (QMediaDevices::audioOutputs().isEmpty())
        return false;
    m_effect = new QSoundEffect(this);
    m_effect->setSource(QUrl::fromLocalFile(file));
    m_effect->play();
    m_loadingSince = QDateTime::currentMSecsSinceEpoch();
    return true;
}

bool SoundEffectPlayer::SoundPlaying() const {
    if (!m_effect || m_effect->status() == QSoundEffect::Error)
        return false;
    if (m_effect->isPlaying())
        return true;
    // A sound still loading is about to play, unless loading takes longer than the sound itself would.
    return m_effect->status() == QSoundEffect::Loading &&
           QDateTime::currentMSecsSinceEpoch() - m_loadingSince < m_durationMs + kSyncSlackMs;
}

void SoundEffectPlayer::StopSound() {
    if (m_effect) {
        m_effect->stop();
        m_effect->deleteLater();
    }
    m_effect = nullptr;
}

void SoundEffectPlayer::Beep() {
    QApplication::beep();
}
