/*
 * Tests the rules by which SoundEffectPlayer::Play starts, waits for, replaces or refuses a sound.
 * FakeCardPlayer overrides the steps that touch the sound card and records them, while a timer
 * plays the part of a sound reaching its end. The tests write small silent wave files, call Play
 * with a mix of flags and then compare the recorded lists. One test uses the real player, and the
 * last goes through SayPersonalCount with the fake installed as the wave player.
 */
#include "app/settings.h"
#include "config/sounds.h"
#include "platform/sound_effect_player.h"
#include "support/scripted_prompter.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

namespace {

// A mono 8 kHz 16-bit wave file of the given length.
QString WriteWave(const QTemporaryDir &dir, const QString &name, int ms) {
    // Wave files store their numbers with the low byte first, so both helpers fix the byte order
    // whatever the machine uses.
    auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    // 8000 samples a second at 2 bytes each make 16 bytes per millisecond; 50 ms give 800 bytes of
    // silence.
    const QByteArray data(16 * ms, '\0');
    // In order: PCM format, one channel, 8000 samples and 16000 bytes a second, 2 bytes per sample
    // frame, 16 bits per sample. The fields add up to the 16 bytes that the chunk header
    // announces.
    const QByteArray fmt = le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
    const QByteArray chunks = "fmt " + le32(16) + fmt + "data" + le32(quint32(data.size())) + data;
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The RIFF size counts what follows it, the 4 bytes of "WAVE" included. For 50 ms the chunks
    // take 8 + 16 + 8 + 800 = 832 bytes, so 836 is written.
    f.write("RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks);
    return f.fileName();
}

// Stands in for the sound card: a started sound ends by itself after endAfterMs of event-loop time,
// or never when endAfterMs is negative.
class FakeCardPlayer : public SoundEffectPlayer {
public:
    // Set this before Play, since StartSound reads it once for each sound.
    int endAfterMs = 30;
    QStringList started;
    QStringList stopped;
    QStringList endedByThemselves;
    int beeps = 0;

protected:
    bool StartSound(const QString &file) override {
        started << file;
        m_playing = file;
        // With this as its context object, the timer is dropped when the player is destroyed, as
        // happens when a test returns with a sound still on.
        if (endAfterMs >= 0)
            QTimer::singleShot(endAfterMs, this, [this, file] {
                // StopSound does not cancel the timer, so a late one must not end another file
                // that has since taken over.
                if (m_playing == file) {
                    endedByThemselves << file;
                    m_playing.clear();
                }
            });
        return true;
    }
    bool SoundPlaying() const override { return !m_playing.isEmpty(); }
    void StopSound() override {
        // A stop in silence is not recorded, so the list holds just the sounds that were cut off.
        if (!m_playing.isEmpty())
            stopped << m_playing;
        m_playing.clear();
    }
    void Beep() override { ++beeps; }

private:
    QString m_playing;
};

} // namespace

class TestSoundEffectPlayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void synchronousPlayWaitsForTheEnd();
    void asynchronousPlayReturnsWhileSounding();
    void newSoundStopsTheOneSounding();
    void noStopLeavesTheSoundingOneAlone();
    void noStopPlaysWhenNothingSounds();
    void unplayableFileIsSilentOrBeeps_data();
    void unplayableFileIsSilentOrBeeps();
    void synchronousPlayGivesUpWhenTheCardNeverReports();
    void realPlayerReturnsFromSynchronousPlay();
    void voiceWithoutItsFilesIsSilent();
};

void TestSoundEffectPlayer::synchronousPlayWaitsForTheEnd() {
    QTemporaryDir dir;
    const QString wave = WriteWave(dir, "open.wav", 50);
    FakeCardPlayer player;
    player.Play(wave, kSndSync | kSndNoDefault);
    QCOMPARE(player.started, QStringList{wave});
    // The sound can end itself only if its timer fires, so this shows that Play served events
    // while it waited. The fake's 30 ms decide the end here, not the 50 ms of the file.
    QCOMPARE(player.endedByThemselves, QStringList{wave});
    QVERIFY(player.stopped.isEmpty());
    QVERIFY(!player.IsPlaying());
}

void TestSoundEffectPlayer::asynchronousPlayReturnsWhileSounding() {
    QTemporaryDir dir;
    const QString wave = WriteWave(dir, "open.wav", 50);
    FakeCardPlayer player;
    // No events are served between this call and the checks, so the 30 ms timer cannot have fired
    // and the sound must still be on.
    player.Play(wave, kSndAsync | kSndNoDefault);
    QCOMPARE(player.started, QStringList{wave});
    QVERIFY(player.endedByThemselves.isEmpty());
    QVERIFY(player.IsPlaying());
    QCOMPARE(player.CurrentFile(), wave);
}

void TestSoundEffectPlayer::newSoundStopsTheOneSounding() {
    QTemporaryDir dir;
    const QString first = WriteWave(dir, "a.wav", 50);
    const QString second = WriteWave(dir, "b.wav", 50);
    FakeCardPlayer player;
    // A sound without an end is sure to be still on when the second one starts.
    player.endAfterMs = -1;
    player.Play(first, kSndAsync | kSndNoDefault);
    player.Play(second, kSndAsync | kSndNoDefault);
    QCOMPARE(player.started, (QStringList{first, second}));
    QCOMPARE(player.stopped, QStringList{first});
    QCOMPARE(player.CurrentFile(), second);
}

void TestSoundEffectPlayer::noStopLeavesTheSoundingOneAlone() {
    QTemporaryDir dir;
    const QString event = WriteWave(dir, "event.wav", 50);
    const QString voice = WriteWave(dir, "07.wav", 50);
    FakeCardPlayer player;
    player.endAfterMs = -1;
    player.Play(event, kSndAsync | kSndNoDefault);
    // The voice is dropped, not queued: though synchronous, the call returns while the event sound
    // goes on, and the voice does not appear in started.
    player.Play(voice, kSndSync | kSndNoDefault | kSndNoStop);
    QCOMPARE(player.started, QStringList{event});
    QVERIFY(player.stopped.isEmpty());
    QCOMPARE(player.CurrentFile(), event);
}

void TestSoundEffectPlayer::noStopPlaysWhenNothingSounds() {
    QTemporaryDir dir;
    const QString one = WriteWave(dir, "u_have.wav", 20);
    const QString two = WriteWave(dir, "07.wav", 20);
    FakeCardPlayer player;
    player.Play(one, kSndSync | kSndNoDefault | kSndNoStop);
    // The first call returned after its sound had ended, so kSndNoStop finds silence and lets this
    // one start.
    player.Play(two, kSndSync | kSndNoDefault | kSndNoStop);
    QCOMPARE(player.started, (QStringList{one, two}));
    QCOMPARE(player.endedByThemselves, (QStringList{one, two}));
}

// The rows pair each kind of bad file with and without kSndNoDefault. That flag alone decides
// between no beep and one; waiting or not makes no difference.
void TestSoundEffectPlayer::unplayableFileIsSilentOrBeeps_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("beeps");
    QTest::newRow("missing, no default") << "missing.wav" << QByteArray() << (kSndSync | kSndNoDefault) << 0;
    QTest::newRow("missing, default sound") << "missing.wav" << QByteArray() << kSndAsync << 1;
    QTest::newRow("not a wave, no default")
        << "text.wav" << QByteArray("hello") << (kSndAsync | kSndNoDefault) << 0;
    QTest::newRow("not a wave, default sound") << "text.wav" << QByteArray("hello") << kSndSync << 1;
}

void TestSoundEffectPlayer::unplayableFileIsSilentOrBeeps() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, flags);
    QFETCH(int, beeps);
    QTemporaryDir dir;
    // Empty content means that the file is not created at all. Otherwise the block's end closes
    // it, so the text is on disk before Play looks.
    if (!content.isEmpty()) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    FakeCardPlayer player;
    player.Play(dir.filePath(name), flags);
    QVERIFY(player.started.isEmpty());
    QCOMPARE(player.beeps, beeps);
    QVERIFY(player.CurrentFile().isEmpty());
}

void TestSoundEffectPlayer::synchronousPlayGivesUpWhenTheCardNeverReports() {
    QTemporaryDir dir;
    const QString wave = WriteWave(dir, "stuck.wav", 10);
    FakeCardPlayer player;
    player.endAfterMs = -1;
    // The fake reports this sound as playing for ever, so Play has to limit its own wait. The
    // entry in stopped shows that it then ended the sound through StopSound.
    player.Play(wave, kSndSync | kSndNoDefault);
    QCOMPARE(player.started, QStringList{wave});
    QCOMPARE(player.stopped, QStringList{wave});
    QVERIFY(!player.IsPlaying());
}

void TestSoundEffectPlayer::realPlayerReturnsFromSynchronousPlay() {
    // With or without a sound card here, a synchronous play ends and leaves nothing sounding.
    QTemporaryDir dir;
    const QString wave = WriteWave(dir, "short.wav", 30);
    SoundEffectPlayer player;
    player.Play(wave, kSndSync | kSndNoDefault);
    QVERIFY(!player.IsPlaying());
    // A missing file after a good one must leave no current file behind.
    player.Play(dir.filePath("missing.wav"), kSndSync | kSndNoDefault);
    QVERIFY(!player.IsPlaying());
    QVERIFY(player.CurrentFile().isEmpty());
}

void TestSoundEffectPlayer::voiceWithoutItsFilesIsSilent() {
    QTemporaryDir dir;
    AppState state;
    state.ProgramDir = dir.path();
    state.Run.IniFile = dir.filePath("RAVLEN.INI");
    // Voice is switched on so that the silence comes from the empty program directory and not from
    // the setting.
    state.Cfg.UseVoice = true;
    ScriptedPrompter prompter;
    FakeCardPlayer player;
    // The player is a local object, so it is taken out again before the checks, any of which may
    // return early and destroy it.
    SetWavePlayer(&player);
    for (const qint32 count : {0, 1, 7, 45, 500})
        SayPersonalCount(state, count);
    SetWavePlayer(nullptr);
    QVERIFY(player.started.isEmpty());
    QCOMPARE(player.beeps, 0);
    // Missing voice files must not bring up a message box either.
    QCOMPARE(prompter.Boxes().size(), size_t(0));
}

QTEST_MAIN(TestSoundEffectPlayer)
#include "tst_sound_effect_player.moc"
