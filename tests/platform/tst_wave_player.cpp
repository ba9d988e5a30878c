/*
 * Builds small RIFF byte strings in memory, writes each to a temporary file and compares what
 * ReadWaveInfo reports with the expected header values. The helpers nest: a format body goes into
 * a chunk, and chunks go into the RIFF frame. Broken inputs are cut or given a false size on
 * purpose, and some of them still expect the channels and rate read before the fault. A separate
 * test swaps the process-wide player for a recorder and back.
 */
#include "platform/wave_player.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray Le32(quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray Le16(quint16 v) {
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// A negative claimedSize writes the true size; another value lets a header lie about its body. The
// pad byte after an odd body is not counted in the size: "abc" claims 3 but takes 8 + 3 + 1 = 12
// bytes.
QByteArray Chunk(const QByteArray &id, const QByteArray &body, qint64 claimedSize = -1) {
    QByteArray c = id + Le32(quint32(claimedSize < 0 ? body.size() : claimedSize)) + body;
    if (body.size() & 1)
        c.append('\0');
    return c;
}

// Gives the 16-byte PCM body. For stereo 44100 Hz at 16 bits the block is 2 * 16 / 8 = 4 bytes and
// the byte rate 176400, so 176400 data bytes last 1000 ms.
QByteArray Format(int channels, int rate, int bits) {
    const int blockAlign = channels * bits / 8;
    return Le16(1) + Le16(quint16(channels)) + Le32(quint32(rate)) + Le32(quint32(rate * blockAlign)) +
           Le16(quint16(blockAlign)) + Le16(quint16(bits));
}

// The RIFF size counts "WAVE" and the chunks but not the eight bytes before them.
QByteArray Riff(const QByteArray &chunks) {
    return "RIFF" + Le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

} // namespace

class TestWavePlayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsWaveHeaders_data();
    void readsWaveHeaders();
    void missingFileIsInvalid();
    void installedPlayerReceivesRequests();
};

void TestWavePlayer::readsWaveHeaders_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("dataBytes");
    QTest::addColumn<qint64>("durationMs");
    const QByteArray tenth(1600, '\x10'); // 0.1 s of 8 kHz mono 16-bit
    QTest::newRow("plain PCM") << Riff(Chunk("fmt ", Format(1, 8000, 16)) + Chunk("data", tenth)) << true << 1
                               << 8000 << qint64(1600) << qint64(100);
    QTest::newRow("stereo 44.1 kHz") << Riff(Chunk("fmt ", Format(2, 44100, 16)) +
                                             Chunk("data", QByteArray(176400, 0)))
                                     << true << 2 << 44100 << qint64(176400) << qint64(1000);
    // A reader that steps 11 bytes instead of 12 lands on the pad byte and misses "fmt ". At 8
    // bits, 400 bytes are 50 ms.
    QTest::newRow("odd chunk before format is skipped with its pad byte")
        << Riff(Chunk("LIST", "abc") + Chunk("fmt ", Format(1, 8000, 8)) + Chunk("data", QByteArray(400, 0)))
        << true << 1 << 8000 << qint64(400) << qint64(50);
    QTest::newRow("data longer than the file is cut to the file")
        << Riff(Chunk("fmt ", Format(1, 8000, 16)) + Chunk("data", QByteArray(800, 0), 1 << 30)) << true << 1
        << 8000 << qint64(800) << qint64(50);
    // The format does follow here, yet zero channels and rate are expected: reading must not go on
    // past data that has no format.
    QTest::newRow("data before format") << Riff(Chunk("data", tenth) + Chunk("fmt ", Format(1, 8000, 16)))
                                        << false << 0 << 0 << qint64(0) << qint64(0);
    QTest::newRow("no data chunk") << Riff(Chunk("fmt ", Format(1, 8000, 16))) << false << 1 << 8000
                                   << qint64(0) << qint64(0);
    QTest::newRow("empty data") << Riff(Chunk("fmt ", Format(1, 8000, 16)) + Chunk("data", {})) << false << 1
                                << 8000 << qint64(0) << qint64(0);
    // The duration divides by the byte rate, so a zero rate has to be refused first; the 1600
    // bytes present are then reported as 0.
    QTest::newRow("zero sample rate") << Riff(Chunk("fmt ", Format(1, 0, 16)) + Chunk("data", tenth)) << false
                                      << 1 << 0 << qint64(0) << qint64(0);
    QTest::newRow("format chunk cut short")
        << Riff(Chunk("fmt ", Format(1, 8000, 16).left(10))) << false << 0 << 0 << qint64(0) << qint64(0);
    // The explicit length 16 is needed because the zero bytes would otherwise end the string
    // early.
    QTest::newRow("not a wave file") << QByteArray("RIFF\x10\0\0\0AVI LIST", 16) << false << 0 << 0
                                     << qint64(0) << qint64(0);
    QTest::newRow("text file") << QByteArray("hello, this is no sound\r\n") << false << 0 << 0 << qint64(0)
                               << qint64(0);
    QTest::newRow("empty file") << QByteArray() << false << 0 << 0 << qint64(0) << qint64(0);
}

void TestWavePlayer::readsWaveHeaders() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(qint64, dataBytes);
    QFETCH(qint64, durationMs);
    QTemporaryDir dir;
    QFile f(dir.filePath("t.wav"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const WaveFileInfo info = ReadWaveInfo(f.fileName());
    QCOMPARE(info.valid, valid);
    QCOMPARE(info.channels, channels);
    QCOMPARE(info.sampleRate, rate);
    QCOMPARE(info.dataBytes, dataBytes);
    QCOMPARE(info.durationMs, durationMs);
}

void TestWavePlayer::missingFileIsInvalid() {
    QTemporaryDir dir;
    QVERIFY(!ReadWaveInfo(dir.filePath("none.wav")).valid);
    // A directory exists but is just as invalid as a missing file.
    QVERIFY(!ReadWaveInfo(dir.path()).valid);
}

void TestWavePlayer::installedPlayerReceivesRequests() {
    struct Recorder : WavePlayer {
        QStringList files;
        QList<int> flags;
        void Play(const QString &file, int f) override {
            files << file;
            flags << f;
        }
    } recorder;
    // The silent default accepts anything.
    CurrentWavePlayer().Play("/nowhere.wav", kSndAsync);
    SetWavePlayer(&recorder);
    CurrentWavePlayer().Play("/a.wav", kSndSync | kSndNoDefault | kSndNoStop);
    // The recorder is a local, so it is taken out before the comparisons, which return from the
    // function when they fail.
    SetWavePlayer(nullptr);
    CurrentWavePlayer().Play("/b.wav", kSndAsync);
    QCOMPARE(recorder.files, QStringList{"/a.wav"});
    // kSndSync is left out of the expected flags, so this passes only if it adds no bit of its
    // own.
    QCOMPARE(recorder.flags, QList<int>{kSndNoDefault | kSndNoStop});
}

QTEST_GUILESS_MAIN(TestWavePlayer)
#include "tst_wave_player.moc"
