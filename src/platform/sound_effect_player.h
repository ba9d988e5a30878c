#pragma once
#include "platform/wave_player.h"

#include <QObject>
#include <QPointer>
#include <QSoundEffect>

// Plays wave files through QSoundEffect. A synchronous play turns a local event loop until the sound ends,
// or, should the device never report its end, until the file's own length and some slack have passed.
class SoundEffectPlayer : public QObject, public WavePlayer {
    Q_OBJECT
public:
    explicit SoundEffectPlayer(QObject *parent = nullptr);
    ~SoundEffectPlayer() override;

    void Play(const QString &file, int flags) override;

    bool IsPlaying() const { return SoundPlaying(); }
    // The file of the sound started last; empty once it was stopped or when nothing could be started.
    QString CurrentFile() const { return m_file; }
    void Stop();

protected:
    // The device side, apart so a test can stand in for a sound card. StartSound returns false when there
    // is no audio output to play on.
    virtual bool StartSound(const QString &file);
    virtual bool SoundPlaying() const;
    virtual void StopSound();
    // The system's default sound, for a file that cannot be played without kSndNoDefault.
    virtual void Beep();

private:
    void WaitUntilDone(qint64 durationMs);

    QPointer<QSoundEffect> m_effect;
    QString m_file;
    qint64 m_loadingSince = 0;
    qint64 m_durationMs = 0;
};
