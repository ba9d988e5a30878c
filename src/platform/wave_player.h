#pragma once
#include <QString>

// Plays a wave file by path. Flags combine: synchronous (0) or kSndAsync; kSndNoDefault plays nothing
// (instead of a default sound) when the file cannot be played; kSndNoStop leaves a sound that is already
// playing alone and returns at once.
constexpr int kSndSync = 0;
constexpr int kSndAsync = 1;
constexpr int kSndNoDefault = 2;
constexpr int kSndNoStop = 0x10;

class WavePlayer {
public:
    virtual ~WavePlayer();
    virtual void Play(const QString &file, int flags) = 0;
};

// What the header of a RIFF/WAVE file says; valid only when the format and data chunks are there and the
// data fits in the file (a longer data size is cut to what the file holds).
struct WaveFileInfo {
    bool valid = false;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 dataBytes = 0;
    qint64 durationMs = 0;
};
WaveFileInfo ReadWaveInfo(const QString &file);

// The player in use: a silent one until the program or a test installs another.
WavePlayer &CurrentWavePlayer();
// Installs a player the caller keeps alive; nullptr goes back to the silent one.
void SetWavePlayer(WavePlayer *player);
