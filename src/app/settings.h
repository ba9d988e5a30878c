#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <span>

#include "app/cfg_data.h"
#include "app/reply_draft.h"
#include "platform/log_font.h"

// The "Ravlen" section of the INI file, one field per key, named as the key.
// Bool keys are written "Yes"/"No", Int keys as decimal text, Text keys as they are.
struct Config {
    QString UserName;
    QString WorkDir;
    QString QwkPath;
    QString RepPath;
    QString RvlDir;
    bool StartMaximized = false;
    bool RepMaximized = false;
    bool QuoteRep = false;
    bool ImportRep = false;
    bool ReadColorized = false;
    bool SwitchToFrom = false;
    bool UseWindowPos = false;
    bool Sort = false;
    bool BeepOnPersonal = false;
    bool BeepOnConference = false;
    bool SpellCheckRep = false;
    bool FidoTaglines = false;
    bool AppendExport = false;
    bool ReScanReplies = false;
    bool ScanNotify = false;
    bool AutoANSI = false;
    bool ReadMaximized = false;
    bool ANSIMaximized = false;
    bool RenameQWK = false;
    QString QuotePrefix;
    bool AutoSignature = false;
    QString SecondaryQuotePrefix;
    int EditorOffset = 0;
    QString ToolbarType;
    int DaysToKeepQwk = 0;
    bool FileOpenOnLoad = false;
    bool UseToolbox = false;
    bool WordWrap = false;
    bool SplitLongMessages = false;
    bool ListMsgsOnOpen = false;
    QString Version;
    bool StripAnsi = false;
    QString StripAnsiViewer;
    QString ImportFromDir;
    QString ExportToDir;
    bool UseSound = false;
    QString ChangeConferenceSound;
    QString PersonalMailSound;
    bool AutoInternet = false;
    bool ShowResourceInfo = false;
    bool UseTagline = false;
    bool ConfirmationMessages = false;
    int ManualWrapMargin = 0;
    int EditorRightMargin = 0;
    bool DisplayWelcome = false;
    bool UseVoice = false;
    bool UseOldPacker = false;
    bool DoEffects = false;
    bool UseFileNames = false;
    bool UseStatusBar = false;
    bool Debug = false;
    bool WrapText = false;
    bool UseExternalFolderViewer = false;
    QString ExternalFolderViewer;
    QString LastDir;
    bool BackgroundPacker = false;
    int CompressionRatio = 0;
    bool DoTextConversions = false;
    bool UsingNT = false;
    bool RemoveDeletedReplies = false;
    bool SortByThread = false;
    bool RebuildIndexesOnLoad = false;
    bool UseExternalEditor = false;
    QString ExternalEditor;
    int SortOrder = 0;
    QString CommSettings;
    int CommPort = 0;
    QString DownloadDir;
    int HidePersonal = 0;
    QString LastExtractPath;
    QString LastSearchString;
    bool SearchTo = false;
    bool SearchFrom = false;
    bool SearchSubj = false;
    bool SearchBody = false;
    bool HideInternetHeader = false;
    bool MsgWindowFollowsQML = false;
    bool StopSystemForSounds = false;
    QString InternetStyle;
    bool TrackReadWindows = false;
    bool UsePCBoardCodes = false;
    bool DisplaySubjectFirstOnQML = false;
    bool IncludeHeaderOnExport = false;
    int TabSize = 0;
    bool RawQuote = false;
    QString FIDOStyle;
    int TabType = 0;
    bool ShowBBSWelcome = false;
    bool UseLongConferenceNames = false;
    bool AllMaximized = false;
    int FontSpacing = 0;
    int SplitMsgPos = 0;
    QString ExternalPrintProgram;
    int LinesToSearchForInternetAddress = 0;
    QString LastAttachCopyPath;
    bool MinimizeAttachmentWindow = false;
    bool RememberWindowPositions = false;
    bool IncludeCCList = false;
    QString AutoSaveFolder;
    bool SaveToFolderOnClose = false;
    int DaysToKeepAutoSavedMessages = 0;
    bool PackFoldersOnExit = false;
    bool KeepAnsiCodes = false;

    // Every key at its default; the directory keys, and those that follow RvlDir, default to programDir.
    static Config Defaults(const QString &programDir);

    bool operator==(const Config &) const = default;
};

// One INI key of Config: its name, its kind, its default and where its value lives.
struct ConfigKey {
    enum class Kind { Bool, Int, Text };
    enum class TextDefault { Literal, ProgramDir, RvlDir };

    const char *Name;
    Kind Type;
    bool BoolDefault = false;
    int IntDefault = 0;
    int MaxLength = 0;
    const char *TextLiteral = "";
    TextDefault TextFrom = TextDefault::Literal;
    bool Config::*BoolField = nullptr;
    int Config::*IntField = nullptr;
    QString Config::*TextField = nullptr;
};

// The keys in the order they are read and written.
std::span<const ConfigKey> ConfigKeys();

// The slots of RunState::DisplayFonts.
enum DisplayFontSlot {
    kEditorFontSlot,
    kFont2Slot,
    kTextFontSlot,
    kFont3Slot,
    kMsgListFontSlot,
    kConfListFontSlot,
    kAnsiFontSlot,
    kDisplayFontCount
};

// State of one run of the program, shared by the windows.
struct RunState {
    QString BbsName;
    QString BbsCity;
    QString BbsPhone;
    QString BbsSysop;
    QString TempPath;
    QString SerialField;
    QString PacketUserName;
    QString PacketPath;
    QString ControlName;
    QString DoorName;
    bool PacketOpen = false;
    int ReplyCount = 0;
    QString WorkPath;
    QString QwkDir;
    QString RepDir;
    QString PackCmd;
    QString UnpackCmd;
    ReplyDraft CurrentMessage; // the message the reader shows, as a reply would start from it
    LogFont DisplayFonts[kDisplayFontCount] = {LogFont::StockOemFixed(), LogFont::StockOemFixed(),
                                               LogFont::StockOemFixed(), LogFont::StockOemFixed(),
                                               LogFont::StockOemFixed(), LogFont::StockOemFixed(),
                                               LogFont::StockOemFixed()};
    LogFont ListFont = LogFont::StockOemFixed(); // dialog lists
    QObject *MainWindow = nullptr;
    QString BbsId;
    QString ReplyFile; // path of the reply file
    bool ReplyFileOpen = false;
    int CurConf = 0;
    QString NdxFile;      // path of the index file being read or written
    QString MessagesFile; // path of MESSAGES.DAT of the open packet
    int LastConfIndex = 0;
    QString ControlFile; // path of CONTROL.DAT while it is read
    QString IniFile = QStringLiteral("RAVLEN.INI");
    QString CfgFile;
    bool HasWelcome = false;
    bool HasNews = false;
    bool HasSessionLog = false;
    bool HasNewFiles = false;
    bool HasGoodbye = false;
    bool HasBulletins = false;
    bool Closing = false;
    bool CloseConfList = false;
    bool ShowAllConfs = false; // the conference list shows conferences without messages too
    int InsertMode = 1;
    int CharHeight = 0;
    int CharWidth = 0;
    int MaxConfNameLen = 0;
};

// The records that live for the whole run, created once at start-up.
class AppState {
public:
    static constexpr int kSharedTextSize = 65535;

    AppState();

    RunState Run;
    Config Cfg;
    CfgData Data;
    QByteArray SharedText; // hands long texts between windows
    QString ProgramDir;    // the writable home of the program's files
    bool VersionChanged = false;
    bool DemoPacketPending = false;
    bool AppClosing = false;
    QStringList PacketTextFiles;
};

constexpr int kDefaultCaptionHeight = 20;

// The INI section into Cfg (which then moves ProgramDir to RvlDir), then the CFG file into Data
// and the display fonts. Returns whether the CFG file was read.
bool ReadSettings(AppState &state, int captionHeight = kDefaultCaptionHeight);
// The display fonts into Data, the CFG file, then every INI key. False when either file failed.
bool WriteSettings(AppState &state);

class IniFile;
// Every key of the "Ravlen" section into ini, unsaved, so other sections can go in the same save.
void PutConfigKeys(const AppState &state, IniFile &ini);
// The files WriteSettings writes.
QString SettingsIniPath(const AppState &state);
QString SettingsCfgPath(const AppState &state);

// Single keys of the "Ravlen" section of the INI file.
bool ReadBool(const AppState &state, const QString &key, bool def);
int ReadInt(const AppState &state, const QString &key, int def);
QString ReadText(const AppState &state, const QString &key, int maxLength, const QString &def);
bool WriteBool(const AppState &state, const QString &key, bool value);
bool WriteInt(const AppState &state, const QString &key, int value);
bool WriteText(const AppState &state, const QString &key, const QString &value);

// How INI text becomes a value: "Yes" in any case is on, anything else off; an Int is a whole
// signed 16-bit decimal number, anything else 0.
bool ParseBool(const QString &text);
int ParseInt(const QString &text);
