/*
 * Reads format and playing time from a RIFF/WAVE file by walking its chunks, without loading the
 * samples, and holds the player in use for the whole program. ReadWaveInfo needs the format chunk
 * before the data chunk, because the time is worked out from the byte rate found there. Each early
 * return leaves valid false.
 */
#include "platform/wave_player.h"

#include <QFile>
#include <QtEndian>

namespace {

// Lets callers play without checking whether a player was installed.
class SilentWavePlayer : public WavePlayer {
public:
    void Play(const QString &, int) override {}
};

WavePlayer *g_installed = nullptr;

constexpr int kRiffHeaderSize = 12;
constexpr int kChunkHeaderSize = 8;
// The last field read starts at 14 and is two bytes long, so 16 bytes cover all the offsets below.
constexpr int kFmtMinSize = 16;
constexpr int kFmtChannels = 2;
constexpr int kFmtSampleRate = 4;
constexpr int kFmtByteRate = 8;
constexpr int kFmtBitsPerSample = 14;
// No sane wave header has more chunks before its data than this.
constexpr int kMaxChunks = 64;

quint32 Le32(const char *p) {
    return qFromLittleEndian<quint32>(p);
}
quint16 Le16(const char *p) {
    return qFromLittleEndian<quint16>(p);
}

} // namespace

WavePlayer::~WavePlayer() = default;

WavePlayer &CurrentWavePlayer() {
    static SilentWavePlayer silent;
    return g_installed ? *g_installed : silent;
}

void SetWavePlayer(WavePlayer *player) {
    g_installed = player;
}

WaveFileInfo ReadWaveInfo(const QString &file) {
    WaveFileInfo info;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return info;
    const qint64 size = f.size();
    const QByteArray riff = f.read(kRiffHeaderSize);
    // Bytes 4 to 7, the size the header claims, are not looked at; the limits below come from the
    // real file size.
    if (riff.size() != kRiffHeaderSize || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return info;

    bool haveFormat = false;
    quint32 byteRate = 0;
    qint64 pos = kRiffHeaderSize;
    for (int chunk = 0; chunk < kMaxChunks && pos + kChunkHeaderSize <= size; ++chunk) {
        f.seek(pos);
        const QByteArray head = f.read(kChunkHeaderSize);
        if (head.size() != kChunkHeaderSize)
            break;
        const QByteArray id = head.left(4);
        // Held in 64 bits so that a length near 4 GB can be added to a position without overflow.
        const qint64 length = Le32(head.constData() + 4);
        const qint64 body = pos + kChunkHeaderSize;
        if (id == "fmt ") {
            if (length < kFmtMinSize || body + kFmtMinSize > size)
                return info;
            const QByteArray fmt = f.read(kFmtMinSize);
            info.channels = Le16(fmt.constData() + kFmtChannels);
            info.sampleRate = int(Le32(fmt.constData() + kFmtSampleRate));
            byteRate = Le32(fmt.constData() + kFmtByteRate);
            info.bitsPerSample = Le16(fmt.constData() + kFmtBitsPerSample);
            // A zero byte rate must not get through, as the data branch divides by it. A sample
            // rate too large for int turns negative and is refused here too.
            haveFormat = info.channels > 0 && info.sampleRate > 0 && byteRate > 0;
        } else if (id == "data") {
            if (!haveFormat)
                return info;
            info.dataBytes = qMin(length, size - body);
            // For example, 88200 bytes at 44100 bytes per second give 2000 ms.
            info.durationMs = info.dataBytes * 1000 / byteRate;
            info.valid = info.dataBytes > 0;
            return info;
        }
        // Chunks are padded to an even length.
        pos = body + length + (length & 1);
    }
    // Reached when no data chunk was found; format fields may be filled in, but valid is still
    // false.
    return info;
}
