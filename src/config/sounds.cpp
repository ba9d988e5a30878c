/*
 * Plays the wave file assigned to an event and speaks numbers by playing recorded words in turn.
 * PlayEventSound looks up one file in the INI file at each call, while SoundAssignments holds the
 * files of all events for editing and writes them back together. A spoken count goes from
 * SayPersonalCount through SayNumber to NumberVoiceFiles, which picks the words, and VoiceFile,
 * which finds them. UseSound governs the event sounds and UseVoice the speech, independently of
 * each other.
 */
#include "config/sounds.h"

#include "app/settings.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/wave_player.h"

namespace {

const QString kSoundsSection = QStringLiteral("Sounds");
// Synchronous playing makes each word end before the next begins; without it the words of one
// number would not be heard in turn.
constexpr int kVoiceFlags = kSndSync | kSndNoDefault | kSndNoStop;
// From here on the voice only says "too much".
constexpr qint32 kTooManyToCount = 60;

} // namespace

// The position in this table is the row used by SoundAssignments, while the number forms the INI
// key. Reordering the rows therefore leaves saved assignments with their events.
const std::array<SoundEvent, kSoundEventCount> &SoundEvents() {
    static const std::array<SoundEvent, kSoundEventCount> events = {{
        {"Personal message", snd_PersonalMessage},
        {"New conference", snd_NewConference},
        {"Next message", snd_NextMessage},
        {"File open", snd_FileOpen},
        {"Close packet", snd_ClosePacket},
        {"Packer / Un-packer", snd_Packer},
        {"Start reply", snd_StartReply},
        {"Spell checker error", snd_SpellError},
        {"Save reply", snd_SaveReply},
        {"Delete reply", snd_DeleteReply},
        {"Edit reply", snd_EditReply},
        {"Open folders", snd_OpenFolders},
        {"Save to folder", snd_SaveToFolder},
        {"Rubber stamp", snd_RubberStamp},
        {"Steal tagline", snd_StealTagline},
        {"Edit / Cut", snd_EditCut},
        {"Edit / Copy", snd_EditCopy},
        {"Edit / Paste", snd_EditPaste},
        {"Edit / Select All", snd_EditSelectAll},
        {"Edit / Clear All", snd_EditClearAll},
        {"Edit / Wrap functions", snd_EditWrap},
        {"Edit / ROT-13", snd_Rot13},
        {"Window / Tile", snd_WindowTile},
        {"Window / Cascade", snd_WindowCascade},
        {"Window / Arrange Icons", snd_WindowArrangeIcons},
        {"Configuration panel", snd_ConfigurationPanel},
        {"Open read window", snd_OpenReadWindow},
        {"Close read window", snd_CloseReadWindow},
        {"Exit Ravlen", snd_ExitProgram},
        {"Start Ravlen", snd_StartProgram},
        {"Quick Exit Ravlen", snd_QuickExit},
    }};
    return events;
}

QString SoundKey(int event) {
    return QStringLiteral("Sound") + QString::number(event);
}

QString EventSoundFile(const AppState &state, int event) {
    return IniFile::ReadString(ResolveIniName(state.Run.IniFile), kSoundsSection, SoundKey(event), QString());
}

void PlayEventSound(const AppState &state, int event, bool openingReader) {
    if (!state.Cfg.UseSound)
        return;
    // The file is looked up only after the switch is tested, so no INI file is read while event
    // sounds are off.
    const QString file = EventSoundFile(state, event);
    if (file.isEmpty())
        return;
    const bool wait = openingReader || state.Cfg.StopSystemForSounds;
    CurrentWavePlayer().Play(file, (wait ? kSndSync : kSndAsync) | kSndNoDefault);
}

QStringList NumberVoiceFiles(qint32 count) {
    if (count < 0)
        return {};
    if (count == 0)
        return {QStringLiteral("00")};
    if (count == 1)
        return {QStringLiteral("1")};
    if (count < 10)
        return {QStringLiteral("0") + QString::number(count)};
    if (count < 20)
        return {QString::number(count)};
    if (count < kTooManyToCount) {
        // Tens and units are separate recordings: 47 gives "40" and "07", 30 gives "30" alone. 21
        // ends in "01", which is not the "1" used for a count of one.
        const qint32 units = count % 10;
        QStringList files{QString::number(count - units)};
        if (units != 0)
            files << QStringLiteral("0") + QString::number(units);
        return files;
    }
    return {QStringLiteral("TOOmuch")};
}

QString VoiceFile(const AppState &state, const QString &name) {
    return ProgramFile(state.ProgramDir, QStringLiteral("sound/") + name + QStringLiteral(".wav"));
}

// A negative count yields no names, so nothing is played.
void SayNumber(const AppState &state, qint32 count) {
    if (!state.Cfg.UseVoice)
        return;
    for (const QString &name : NumberVoiceFiles(count))
        CurrentWavePlayer().Play(VoiceFile(state, name), kVoiceFlags);
}

void SayPersonalCount(const AppState &state, qint32 count) {
    if (!state.Cfg.UseVoice || count < 0)
        return;
    // These counts are spoken without the words around them: 0 plays only "00" and 75 only
    // "TOOmuch", while 5 plays "u_have", "05" and "prsnlmsg".
    if (count <= 1 || count >= kTooManyToCount) {
        SayNumber(state, count);
        return;
    }
    CurrentWavePlayer().Play(VoiceFile(state, QStringLiteral("u_have")), kVoiceFlags);
    SayNumber(state, count);
    CurrentWavePlayer().Play(VoiceFile(state, QStringLiteral("prsnlmsg")), kVoiceFlags);
}

SoundAssignments SoundAssignments::Read(const AppState &state) {
    SoundAssignments sounds;
    // One read of the file serves the 31 lookups.
    const IniFile ini(ResolveIniName(state.Run.IniFile));
    // A missing key reads as an empty string, the same as an event without a sound.
    for (int row = 0; row < kSoundEventCount; ++row)
        sounds.Files[size_t(row)] = ini.value(kSoundsSection, SoundKey(sounds.Number(row)), QString());
    return sounds;
}

void SoundAssignments::WriteTo(IniFile &ini) const {
    // Empty entries are written too; otherwise a sound the user took away would keep its old value
    // in the INI file.
    for (int row = 0; row < kSoundEventCount; ++row)
        ini.setValue(kSoundsSection, SoundKey(Number(row)), Files[size_t(row)]);
}
