/*
 * Tests event sounds and spoken message counts by checking which wave files are requested and with
 * which flags, without playing anything. A test builds a Fixture, whose temporary directory and
 * INI file back an AppState, then a RecordingPlayer, which installs itself as the process-wide
 * player. It calls the sound functions with that state and compares the recorded requests with the
 * expected ones. The player must exist before the first sound call, because only requests made
 * while it is installed are captured.
 */
#include "app/settings.h"
#include "config/sounds.h"
#include "platform/wave_player.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Played {
    QString file;
    int flags;
};

// Stands in for the sound device: keeps every request.
class RecordingPlayer : public WavePlayer {
public:
    // Construction installs this object and destruction installs null, not the previous player.
    // Two recorders with overlapping lifetimes would therefore disturb each other, so keep one per
    // test.
    RecordingPlayer() { SetWavePlayer(this); }
    ~RecordingPlayer() override { SetWavePlayer(nullptr); }
    void Play(const QString &file, int flags) override { played.append({file, flags}); }
    // Drops the directories and keeps the order of the requests, so expected lists need not
    // contain the temporary path.
    QStringList Names() const {
        QStringList names;
        for (const Played &p : played)
            names << QFileInfo(p.file).fileName();
        return names;
    }
    QList<Played> played;
};

// Flags required of every file in a spoken count. Unlike event sounds, speech has no asynchronous
// case here and also carries kSndNoStop.
constexpr int kVoiceFlags = kSndSync | kSndNoDefault | kSndNoStop;

// A fresh program directory with its own INI file holding the given text.
struct Fixture {
    QTemporaryDir home;
    AppState state;

    // Run.IniFile must be set before WriteIni, which takes its path from there. Sound and voice
    // start switched on, so a test changes only the setting it is about.
    explicit Fixture(const QByteArray &ini = {}) {
        state.ProgramDir = home.path();
        state.Run.IniFile = home.filePath("RAVLEN.INI");
        state.Cfg.UseSound = true;
        state.Cfg.UseVoice = true;
        state.Cfg.StopSystemForSounds = false;
        WriteIni(ini);
    }
    // Replaces the whole file. The QFile closes on return, so the text is on disk before the next
    // sound call reads it.
    void WriteIni(const QByteArray &ini) {
        QFile f(state.Run.IniFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(ini);
    }
    // Creates missing parent directories, then a four-byte file, and returns its full path. That
    // content is enough because the recorder never opens what it is asked to play.
    QString Touch(const QString &relative) {
        const QString path = home.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("RIFF");
        return path;
    }
};

} // namespace

class TestSounds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eventSoundFollowsTheSettings_data();
    void eventSoundFollowsTheSettings();
    void eventSoundIsReadAtEveryPlay();
    void eventSoundIsCutAt255Characters();
    void personalCountIsSpoken_data();
    void personalCountIsSpoken();
    void voiceIsSilentWhenSwitchedOff();
    void voiceFilesAreFoundIgnoringCaseAndInTheDataDirectory();
    void eventTableIsComplete();
};

void TestSounds::eventSoundFollowsTheSettings_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("event");
    QTest::addColumn<bool>("useSound");
    QTest::addColumn<bool>("stopSystem");
    QTest::addColumn<bool>("openingReader");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("flags");
    // The same key under [Ravlen] is a decoy: a lookup that ignored sections would return
    // /wrong/section.wav. Sound130 is present but empty, while Sound390 is absent, which gives the
    // two silent cases separate rows.
    const QByteArray ini = "[Ravlen]\r\nSound120=/wrong/section.wav\r\n[Sounds]\r\nSound120=/snd/open.wav\r\n"
                           "Sound130=\r\nSound100=/snd/personal.wav\r\n";
    const int async = kSndAsync | kSndNoDefault;
    const int sync = kSndSync | kSndNoDefault;
    QTest::newRow("plays asynchronously") << ini << 120 << true << false << false << "/snd/open.wav" << async;
    QTest::newRow("sounds off") << ini << 120 << false << false << false << QString() << 0;
    // Both conditions that would make a sound synchronous are on here, yet UseSound being off
    // still wins.
    QTest::newRow("sounds off even while opening") << ini << 120 << false << true << true << QString() << 0;
    QTest::newRow("stop system waits") << ini << 100 << true << true << false << "/snd/personal.wav" << sync;
    QTest::newRow("first reader waits") << ini << 100 << true << false << true << "/snd/personal.wav" << sync;
    QTest::newRow("empty value is silent") << ini << 130 << true << false << false << QString() << 0;
    QTest::newRow("missing key is silent") << ini << 390 << true << false << false << QString() << 0;
    QTest::newRow("section and key ignore case")
        << QByteArray("[SOUNDS]\r\nsound360=/snd/reader.wav\r\n") << 360 << true << false << false
        << "/snd/reader.wav" << async;
    QTest::newRow("first of two keys wins")
        << QByteArray("[Sounds]\r\nSound160=/snd/one.wav\r\nSound160=/snd/two.wav\r\n") << 160 << true
        << false << false << "/snd/one.wav" << async;
    // The empty text tells the test body to delete the INI file.
    QTest::newRow("no INI file") << QByteArray() << 120 << true << false << false << QString() << 0;
}

void TestSounds::eventSoundFollowsTheSettings() {
    QFETCH(QByteArray, ini);
    QFETCH(int, event);
    QFETCH(bool, useSound);
    QFETCH(bool, stopSystem);
    QFETCH(bool, openingReader);
    QFETCH(QString, file);
    QFETCH(int, flags);
    Fixture fx(ini);
    // The Fixture has already created an empty file, so it must be removed to exercise the case
    // where none exists.
    if (ini.isEmpty())
        QFile::remove(fx.state.Run.IniFile);
    fx.state.Cfg.UseSound = useSound;
    fx.state.Cfg.StopSystemForSounds = stopSystem;
    RecordingPlayer player;
    PlayEventSound(fx.state, event, openingReader);
    // An empty expected name means that no request may be made at all. The flags column is not
    // compared for such rows, so its 0 is only filler.
    if (file.isEmpty()) {
        QCOMPARE(player.played.size(), 0);
        return;
    }
    QCOMPARE(player.played.size(), 1);
    QCOMPARE(player.played[0].file, file);
    QCOMPARE(player.played[0].flags, flags);
}

// Rewrites the INI between plays with the same AppState, so a value cached from the first play
// would fail. The third play finds an empty value and adds nothing, which leaves two names from
// three calls.
void TestSounds::eventSoundIsReadAtEveryPlay() {
    Fixture fx("[Sounds]\r\nSound160=/snd/first.wav\r\n");
    RecordingPlayer player;
    PlayEventSound(fx.state, snd_SaveReply);
    fx.WriteIni("[Sounds]\r\nSound160=/snd/second.wav\r\n");
    PlayEventSound(fx.state, snd_SaveReply);
    fx.WriteIni("[Sounds]\r\nSound160=\r\n");
    PlayEventSound(fx.state, snd_SaveReply);
    QCOMPARE(player.Names(), (QStringList{"first.wav", "second.wav"}));
    QCOMPARE(EventSoundFile(fx.state, snd_SaveReply), QString());
}

void TestSounds::eventSoundIsCutAt255Characters() {
    // The path has 1 + 300 + 4 = 305 characters. Its first 255 are the slash and 254 letters, so
    // the expected name loses its .wav ending too.
    const QString longPath = "/" + QString(300, u'a') + ".wav";
    Fixture fx("[Sounds]\r\nSound120=" + longPath.toLatin1() + "\r\n");
    RecordingPlayer player;
    PlayEventSound(fx.state, snd_FileOpen);
    QCOMPARE(player.played.size(), 1);
    QCOMPARE(player.played[0].file, longPath.left(255));
}

// Counts 0 and 1 have a complete phrase in one file. From 2 to 59 the number stands between
// u_have.wav and prsnlmsg.wav: up to 20 it is one file, above that a tens file plus a units file,
// so 45 gives 40.wav and 05.wav. A zero unit adds no file, as 50 shows. From 60 on a single file
// replaces the phrase.
void TestSounds::personalCountIsSpoken_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("files");
    const QString u = "u_have.wav";
    const QString p = "prsnlmsg.wav";
    QTest::newRow("0") << 0 << QStringList{"00.wav"};
    QTest::newRow("1") << 1 << QStringList{"1.wav"};
    QTest::newRow("2") << 2 << QStringList{u, "02.wav", p};
    QTest::newRow("7") << 7 << QStringList{u, "07.wav", p};
    QTest::newRow("9") << 9 << QStringList{u, "09.wav", p};
    QTest::newRow("10") << 10 << QStringList{u, "10.wav", p};
    QTest::newRow("19") << 19 << QStringList{u, "19.wav", p};
    QTest::newRow("20") << 20 << QStringList{u, "20.wav", p};
    QTest::newRow("21") << 21 << QStringList{u, "20.wav", "01.wav", p};
    QTest::newRow("45") << 45 << QStringList{u, "40.wav", "05.wav", p};
    QTest::newRow("50") << 50 << QStringList{u, "50.wav", p};
    QTest::newRow("59") << 59 << QStringList{u, "50.wav", "09.wav", p};
    QTest::newRow("60") << 60 << QStringList{"TOOmuch.wav"};
    QTest::newRow("500") << 500 << QStringList{"TOOmuch.wav"};
    QTest::newRow("largest count") << int(0x7FFFFFFF) << QStringList{"TOOmuch.wav"};
    QTest::newRow("negative says nothing") << -3 << QStringList{};
}

void TestSounds::personalCountIsSpoken() {
    QFETCH(int, count);
    QFETCH(QStringList, files);
    Fixture fx;
    // The voice ignores how event sounds are set.
    fx.state.Cfg.UseSound = false;
    fx.state.Cfg.StopSystemForSounds = false;
    RecordingPlayer player;
    SayPersonalCount(fx.state, count);
    QCOMPARE(player.Names(), files);
    for (const Played &p : player.played) {
        QCOMPARE(p.flags, kVoiceFlags);
        QCOMPARE(QFileInfo(p.file).path(), fx.home.filePath("sound"));
    }
}

// The same state is used before and after the switch, so the silence can only come from UseVoice.
// SayNumber speaks the bare number, without the words around it that SayPersonalCount adds.
void TestSounds::voiceIsSilentWhenSwitchedOff() {
    Fixture fx;
    fx.state.Cfg.UseVoice = false;
    RecordingPlayer player;
    SayPersonalCount(fx.state, 7);
    SayNumber(fx.state, 45);
    QCOMPARE(player.played.size(), 0);
    fx.state.Cfg.UseVoice = true;
    SayNumber(fx.state, 45);
    QCOMPARE(player.Names(), (QStringList{"40.wav", "05.wav"}));
}

// Covers one lookup outcome per spoken file for the count 7: found in the program directory under
// different case, found in the data directory, and found nowhere.
void TestSounds::voiceFilesAreFoundIgnoringCaseAndInTheDataDirectory() {
    Fixture fx;
    const QString own = fx.Touch("Sound/U_HAVE.WAV");
    QTemporaryDir data;
    QDir().mkpath(data.filePath("sound"));
    QFile shipped(data.filePath("sound/07.wav"));
    QVERIFY(shipped.open(QIODevice::WriteOnly));
    shipped.close();
    // The variable belongs to the whole process, so the saved value is written back before the
    // first QCOMPARE. A failing QCOMPARE returns from the function at once and would otherwise
    // leave later tests pointing at a deleted directory.
    const QByteArray savedData = qgetenv("RAVLEN_DATA");
    qputenv("RAVLEN_DATA", data.path().toLocal8Bit());
    RecordingPlayer player;
    SayPersonalCount(fx.state, 7);
    qputenv("RAVLEN_DATA", savedData);
    QCOMPARE(player.played.size(), 3);
    QCOMPARE(player.played[0].file, own);
    QCOMPARE(player.played[1].file, shipped.fileName());
    // Missing everywhere: the name under the program directory, which plays nothing.
    QCOMPARE(player.played[2].file, fx.home.filePath("sound/prsnlmsg.wav"));
}

void TestSounds::eventTableIsComplete() {
    const auto &events = SoundEvents();
    QSet<int> numbers;
    // The set merges repeated numbers, so two events sharing one would bring the size below
    // kSoundEventCount. The comparisons after the loop pin the table's order at the first, third
    // and last entries.
    for (const SoundEvent &e : events) {
        QVERIFY(e.name && *e.name);
        numbers.insert(e.number);
    }
    QCOMPARE(int(numbers.size()), kSoundEventCount);
    QCOMPARE(QString(events.front().name), QStringLiteral("Personal message"));
    QCOMPARE(events.front().number, 100);
    QCOMPARE(QString(events[2].name), QStringLiteral("Next message"));
    QCOMPARE(events[2].number, 380);
    QCOMPARE(QString(events.back().name), QStringLiteral("Quick Exit Ravlen"));
    QCOMPARE(events.back().number, 300);
    QCOMPARE(SoundKey(135), QStringLiteral("Sound135"));
}

// Runs the slots with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestSounds)
#include "tst_sounds.moc"
