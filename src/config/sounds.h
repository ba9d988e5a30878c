#pragma once
#include <QString>
#include <QStringList>
#include <array>

class AppState;

// Event numbers; each event's wave file is key "Sound" + number in section "Sounds" of the INI file.
constexpr int snd_PersonalMessage = 100;
constexpr int snd_NewConference = 110;
constexpr int snd_FileOpen = 120;
constexpr int snd_ClosePacket = 130;
constexpr int snd_Packer = 135;
constexpr int snd_StartReply = 140;
constexpr int snd_SpellError = 150;
constexpr int snd_SaveReply = 160;
constexpr int snd_DeleteReply = 170;
constexpr int snd_OpenFolders = 180;
constexpr int snd_SaveToFolder = 190;
constexpr int snd_RubberStamp = 200;
constexpr int snd_StealTagline = 210;
constexpr int snd_EditCut = 220;
constexpr int snd_EditPaste = 230;
constexpr int snd_EditCopy = 240;
constexpr int snd_EditSelectAll = 250;
constexpr int snd_EditClearAll = 260;
constexpr int snd_EditWrap = 270;
constexpr int snd_Rot13 = 280;
constexpr int snd_ExitProgram = 290;
constexpr int snd_QuickExit = 300;
constexpr int snd_WindowTile = 310;
constexpr int snd_WindowCascade = 320;
constexpr int snd_WindowArrangeIcons = 330;
constexpr int snd_ConfigurationPanel = 340;
constexpr int snd_EditReply = 350;
constexpr int snd_OpenReadWindow = 360;
constexpr int snd_CloseReadWindow = 370;
constexpr int snd_NextMessage = 380;
constexpr int snd_StartProgram = 390;

struct SoundEvent {
    const char *name; // as the Sounds page lists it
    int number;
};
constexpr int kSoundEventCount = 31;
// The events in the order of the Sounds page list.
const std::array<SoundEvent, kSoundEventCount> &SoundEvents();

// "Sound" + event number.
QString SoundKey(int event);
// The wave file assigned to the event (empty for none), read from the INI file at every call.
QString EventSoundFile(const AppState &state, int event);

// Plays the event's wave file when event sounds are on. It waits for the sound to end while the first
// reader of a new packet is being created (openingReader) or when StopSystemForSounds is on.
void PlayEventSound(const AppState &state, int event, bool openingReader = false);

// Speaks the number of personal messages of a newly opened packet, when the voice is on.
void SayPersonalCount(const AppState &state, qint32 count);
// Speaks a number from the voice files in the program's "sound" folder.
void SayNumber(const AppState &state, qint32 count);
// The voice file names (without ".wav") that speak count; empty for a negative count.
QStringList NumberVoiceFiles(qint32 count);
// ProgramDir + "/sound/" + name + ".wav", found ignoring case, or in the data directory when the
// program directory lacks it.
QString VoiceFile(const AppState &state, const QString &name);

class IniFile;

// The wave files of the 31 events, in the order of SoundEvents(), as the Sounds page edits them.
class SoundAssignments {
public:
    // Each event's file as EventSoundFile reads it.
    static SoundAssignments Read(const AppState &state);

    int Count() const { return int(Files.size()); }
    int Number(int row) const { return SoundEvents()[size_t(row)].number; }
    QString File(int row) const { return Files[size_t(row)]; }
    void SetFile(int row, const QString &file) { Files[size_t(row)] = file; }
    // Every key "Sound" + number into section "Sounds", empty for an event without a file.
    void WriteTo(IniFile &ini) const;

private:
    std::array<QString, kSoundEventCount> Files;
};
