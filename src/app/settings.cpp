/*
 * Loads and saves the program's settings through one table, kConfigKeys, whose rows tie an INI key
 * to a Config member, a default and, for texts, a length limit. Defaults, ReadSettings and
 * PutConfigKeys walk that table and switch on the row's kind, so a new setting needs a Config
 * field and a row. ReadSettings fills AppState from the INI file and then the CFG file, moving
 * ProgramDir in between; WriteSettings goes the other way and takes the fonts from Run. The
 * single-key helpers work on the INI file directly and leave state.Cfg as it was.
 */
#include "app/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "packet/packet_dir.h"
#include "platform/file_lookup.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

static const QString kSection = QStringLiteral("Ravlen");
// Changing this makes ReadSettings see stored settings as another version and discard the read
// marks, until PutConfigKeys has written the new text to the INI file.
static constexpr const char *kCurrentVersion = "1.42";
// Directories are not cut to the old 64 characters: a longer home path would otherwise be cut
// into a different directory.
static constexpr int kPathLength = IniFile::kMaxValueLength;

// Only the member pointer that matches the kind is set. The other two stay null, so code that
// walks the table must switch on Type before using one.
static constexpr ConfigKey BoolKey(const char *name, bool Config::*field, bool def) {
    ConfigKey key{name, ConfigKey::Kind::Bool};
    key.BoolDefault = def;
    key.BoolField = field;
    return key;
}

static constexpr ConfigKey IntKey(const char *name, int Config::*field, int def) {
    ConfigKey key{name, ConfigKey::Kind::Int};
    key.IntDefault = def;
    key.IntField = field;
    return key;
}

static constexpr ConfigKey TextKey(const char *name, QString Config::*field, int maxLength, const char *def) {
    ConfigKey key{name, ConfigKey::Kind::Text};
    key.MaxLength = maxLength;
    key.TextLiteral = def;
    key.TextField = field;
    return key;
}

// The empty literal is just a filler: once TextFrom names a directory, TextDefaultOf no longer
// looks at TextLiteral.
static constexpr ConfigKey TextKey(const char *name, QString Config::*field, int maxLength,
                                   ConfigKey::TextDefault from) {
    ConfigKey key = TextKey(name, field, maxLength, "");
    key.TextFrom = from;
    return key;
}

static constexpr auto kFromProgramDir = ConfigKey::TextDefault::ProgramDir;
static constexpr auto kFromRvlDir = ConfigKey::TextDefault::RvlDir;

// Row order matters. RvlDir must stay above the rows with kFromRvlDir, because ReadSettings takes
// their default from the RvlDir it has read so far; a row placed earlier would get an empty
// directory.
static const ConfigKey kConfigKeys[] = {
    TextKey("UserName", &Config::UserName, 25, ""),
    TextKey("WorkDir", &Config::WorkDir, kPathLength, kFromProgramDir),
    TextKey("QwkPath", &Config::QwkPath, kPathLength, kFromProgramDir),
    TextKey("RepPath", &Config::RepPath, kPathLength, kFromProgramDir),
    TextKey("RvlDir", &Config::RvlDir, kPathLength, kFromProgramDir),
    BoolKey("StartMaximized", &Config::StartMaximized, true),
    BoolKey("RepMaximized", &Config::RepMaximized, false),
    BoolKey("QuoteRep", &Config::QuoteRep, true),
    BoolKey("ImportRep", &Config::ImportRep, true),
    BoolKey("ReadColorized", &Config::ReadColorized, true),
    BoolKey("SwitchToFrom", &Config::SwitchToFrom, false),
    BoolKey("UseWindowPos", &Config::UseWindowPos, false),
    BoolKey("Sort", &Config::Sort, false),
    BoolKey("BeepOnPersonal", &Config::BeepOnPersonal, true),
    BoolKey("BeepOnConference", &Config::BeepOnConference, true),
    BoolKey("SpellCheckRep", &Config::SpellCheckRep, true),
    BoolKey("FidoTaglines", &Config::FidoTaglines, false),
    BoolKey("AppendExport", &Config::AppendExport, true),
    BoolKey("ReScanReplies", &Config::ReScanReplies, false),
    BoolKey("ScanNotify", &Config::ScanNotify, false),
    BoolKey("AutoANSI", &Config::AutoANSI, true),
    BoolKey("ReadMaximized", &Config::ReadMaximized, false),
    BoolKey("ANSIMaximized", &Config::ANSIMaximized, false),
    BoolKey("RenameQWK", &Config::RenameQWK, true),
    TextKey("QuotePrefix", &Config::QuotePrefix, 20, "%f%l>"),
    BoolKey("AutoSignature", &Config::AutoSignature, false),
    TextKey("SecondaryQuotePrefix", &Config::SecondaryQuotePrefix, 20, "%f%l>"),
    IntKey("EditorOffset", &Config::EditorOffset, 0),
    TextKey("ToolbarType", &Config::ToolbarType, 10, "Default"),
    IntKey("DaysToKeepQwk", &Config::DaysToKeepQwk, 0),
    BoolKey("FileOpenOnLoad", &Config::FileOpenOnLoad, true),
    BoolKey("UseToolbox", &Config::UseToolbox, true),
    BoolKey("WordWrap", &Config::WordWrap, true),
    BoolKey("SplitLongMessages", &Config::SplitLongMessages, false),
    BoolKey("ListMsgsOnOpen", &Config::ListMsgsOnOpen, true),
    TextKey("Version", &Config::Version, IniFile::kMaxValueLength, "0"),
    BoolKey("StripAnsi", &Config::StripAnsi, false),
    TextKey("StripAnsiViewer", &Config::StripAnsiViewer, 121, "RVLVIEW.EXE"),
    TextKey("ImportFromDir", &Config::ImportFromDir, kPathLength, kFromRvlDir),
    TextKey("ExportToDir", &Config::ExportToDir, kPathLength, kFromRvlDir),
    BoolKey("UseSound", &Config::UseSound, false),
    TextKey("ChangeConferenceSound", &Config::ChangeConferenceSound, 121, "none"),
    TextKey("PersonalMailSound", &Config::PersonalMailSound, 121, "none"),
    BoolKey("AutoInternet", &Config::AutoInternet, true),
    BoolKey("ShowResourceInfo", &Config::ShowResourceInfo, false),
    BoolKey("UseTagline", &Config::UseTagline, true),
    BoolKey("ConfirmationMessages", &Config::ConfirmationMessages, true),
    IntKey("ManualWrapMargin", &Config::ManualWrapMargin, 72),
    IntKey("EditorRightMargin", &Config::EditorRightMargin, 72),
    BoolKey("DisplayWelcome", &Config::DisplayWelcome, true),
    BoolKey("UseVoice", &Config::UseVoice, false),
    BoolKey("UseOldPacker", &Config::UseOldPacker, false),
    BoolKey("DoEffects", &Config::DoEffects, true),
    BoolKey("UseFileNames", &Config::UseFileNames, true),
    BoolKey("UseStatusBar", &Config::UseStatusBar, true),
    BoolKey("Debug", &Config::Debug, false),
    BoolKey("WrapText", &Config::WrapText, false),
    BoolKey("UseExternalFolderViewer", &Config::UseExternalFolderViewer, false),
    TextKey("ExternalFolderViewer", &Config::ExternalFolderViewer, 121, "RVLVIEW.EXE"),
    TextKey("LastDir", &Config::LastDir, kPathLength, "C:\\RAVLEN"),
    BoolKey("BackgroundPacker", &Config::BackgroundPacker, true),
    IntKey("CompressionRatio", &Config::CompressionRatio, 0),
    BoolKey("DoTextConversions", &Config::DoTextConversions, false),
    BoolKey("UsingNT", &Config::UsingNT, false),
    BoolKey("RemoveDeletedReplies", &Config::RemoveDeletedReplies, false),
    BoolKey("SortByThread", &Config::SortByThread, true),
    BoolKey("RebuildIndexesOnLoad", &Config::RebuildIndexesOnLoad, false),
    BoolKey("UseExternalEditor", &Config::UseExternalEditor, false),
    TextKey("ExternalEditor", &Config::ExternalEditor, 255, "RVLEDIT.EXE"),
    IntKey("SortOrder", &Config::SortOrder, 0),
    TextKey("CommSettings", &Config::CommSettings, 40, "2400,n,8,1"),
    IntKey("CommPort", &Config::CommPort, 2),
    TextKey("DownloadDir", &Config::DownloadDir, 255, kFromRvlDir),
    IntKey("HidePersonal", &Config::HidePersonal, 0),
    TextKey("LastExtractPath", &Config::LastExtractPath, 255, kFromRvlDir),
    TextKey("LastSearchString", &Config::LastSearchString, 50, ""),
    BoolKey("SearchTo", &Config::SearchTo, true),
    BoolKey("SearchFrom", &Config::SearchFrom, true),
    BoolKey("SearchSubj", &Config::SearchSubj, true),
    BoolKey("SearchBody", &Config::SearchBody, false),
    BoolKey("HideInternetHeader", &Config::HideInternetHeader, true),
    BoolKey("MsgWindowFollowsQML", &Config::MsgWindowFollowsQML, true),
    BoolKey("StopSystemForSounds", &Config::StopSystemForSounds, false),
    TextKey("InternetStyle", &Config::InternetStyle, 20, "TO:"),
    BoolKey("TrackReadWindows", &Config::TrackReadWindows, true),
    BoolKey("UsePCBoardCodes", &Config::UsePCBoardCodes, true),
    BoolKey("DisplaySubjectFirstOnQML", &Config::DisplaySubjectFirstOnQML, false),
    BoolKey("IncludeHeaderOnExport", &Config::IncludeHeaderOnExport, true),
    IntKey("TabSize", &Config::TabSize, 8),
    BoolKey("RawQuote", &Config::RawQuote, true),
    TextKey("FIDOStyle", &Config::FIDOStyle, 20, "@"),
    IntKey("TabType", &Config::TabType, 1),
    BoolKey("ShowBBSWelcome", &Config::ShowBBSWelcome, true),
    BoolKey("UseLongConferenceNames", &Config::UseLongConferenceNames, true),
    BoolKey("AllMaximized", &Config::AllMaximized, false),
    IntKey("FontSpacing", &Config::FontSpacing, 2),
    IntKey("SplitMsgPos", &Config::SplitMsgPos, 95),
    TextKey("ExternalPrintProgram", &Config::ExternalPrintProgram, 128, "notepad.exe /p"),
    IntKey("LinesToSearchForInternetAddress", &Config::LinesToSearchForInternetAddress, 10),
    TextKey("LastAttachCopyPath", &Config::LastAttachCopyPath, kPathLength, kFromRvlDir),
    BoolKey("MinimizeAttachmentWindow", &Config::MinimizeAttachmentWindow, false),
    BoolKey("RememberWindowPositions", &Config::RememberWindowPositions, true),
    BoolKey("IncludeCCList", &Config::IncludeCCList, true),
    TextKey("AutoSaveFolder", &Config::AutoSaveFolder, 128, ""),
    BoolKey("SaveToFolderOnClose", &Config::SaveToFolderOnClose, true),
    IntKey("DaysToKeepAutoSavedMessages", &Config::DaysToKeepAutoSavedMessages, 30),
    BoolKey("PackFoldersOnExit", &Config::PackFoldersOnExit, false),
    BoolKey("KeepAnsiCodes", &Config::KeepAnsiCodes, false),
};

// The span views the static table, so it stays valid after the call and the caller owns nothing.
std::span<const ConfigKey> ConfigKeys() {
    return kConfigKeys;
}

// The caller supplies rvlDir because its meaning differs: Defaults passes the program directory
// for both, while ReadSettings passes the RvlDir just read from the INI file.
static QString TextDefaultOf(const ConfigKey &key, const QString &programDir, const QString &rvlDir) {
    switch (key.TextFrom) {
    case ConfigKey::TextDefault::ProgramDir:
        return programDir;
    case ConfigKey::TextDefault::RvlDir:
        return rvlDir;
    case ConfigKey::TextDefault::Literal:
        break;
    }
    return QString::fromLatin1(key.TextLiteral);
}

static QString YesNo(bool on) {
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}

Config Config::Defaults(const QString &programDir) {
    Config cfg;
    for (const ConfigKey &key : kConfigKeys) {
        switch (key.Type) {
        case ConfigKey::Kind::Bool:
            cfg.*key.BoolField = key.BoolDefault;
            break;
        case ConfigKey::Kind::Int:
            cfg.*key.IntField = key.IntDefault;
            break;
        case ConfigKey::Kind::Text:
            // Both directories are programDir here because RvlDir itself defaults to it. The cut
            // is the same one ReadSettings makes: DownloadDir, for example, keeps at most 255
            // characters.
            cfg.*key.TextField = TextDefaultOf(key, programDir, programDir).left(key.MaxLength);
            break;
        }
    }
    return cfg;
}

// The whole text is compared, without trimming: "yes" and "YES" give true, while "Y", "1" and
// "true" give false.
bool ParseBool(const QString &text) {
    return text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

int ParseInt(const QString &text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // toInt accepts more than 16 bits, so the range needs its own test: " 40 " gives 40 and
    // "32767" is kept, but "32768" becomes 0 instead of being clamped. A rejected text gives 0,
    // not the key's default, so a TabSize of "abc" reads as 0 and not 8.
    if (!ok || value < -32768 || value > 32767)
        return 0;
    return value;
}

// Only an absolute path is created: a relative one would land wherever the program was started.
static void CreateSettingsDir(const QString &path) {
    // mkpath makes missing parents too and accepts a directory that already exists. Its result is
    // dropped, so a failure does not stop the settings from loading.
    if (!path.isEmpty() && QDir::isAbsolutePath(path))
        QDir().mkpath(path);
}

// Read marks of an older settings version are meaningless: a CONTROL.DAT marks the directory as
// one that may be cleared, then everything in it goes.
static void DiscardReadMarks(const QString &programDir) {
    const QString sav = FindFileNoCase(programDir, QStringLiteral("SAV"));
    // The isDir test keeps a plain file named SAV from being handled as the directory to clear.
    if (sav.isEmpty() || !QFileInfo(sav).isDir())
        return;
    QFile marker(PathNoCase(sav, QStringLiteral("CONTROL.DAT")));
    // WriteOnly creates the file or empties an existing one, so opening and closing it is enough
    // to leave the marker. This has to come before ClearPacketDir.
    if (marker.open(QIODevice::WriteOnly))
        marker.close();
    ClearPacketDir(sav);
}

static QString CfgPath(const RunState &run) {
    // QFileInfo splits the path for PathNoCase; a bare file name gets "." as its directory, which
    // means the current one.
    const QFileInfo info(run.CfgFile);
    return PathNoCase(info.path(), info.fileName());
}

// Resolved again on each call, so a change to Run.IniFile takes effect at the next read or write.
static QString IniPath(const AppState &state) {
    return ResolveIniName(state.Run.IniFile);
}

static LogFont *CfgFontFor(CfgData &data, int slot) {
    // The order must follow DisplayFontSlot: slot 2 is kTextFontSlot and gives TextFont, slot 6 is
    // kAnsiFontSlot and gives AnsiFont. The pointer leads into data itself, so callers can store
    // through it; slot must lie from 0 to kDisplayFontCount - 1.
    LogFont *fields[kDisplayFontCount] = {&data.EditorFont,  &data.Font2,        &data.TextFont, &data.Font3,
                                          &data.MsgListFont, &data.ConfListFont, &data.AnsiFont};
    return fields[slot];
}

bool ReadSettings(AppState &state, int captionHeight) {
    const IniFile ini(IniPath(state));
    // Directory defaults come from ProgramDir as it stands on entry; on a repeated call that may
    // be the RvlDir an earlier call moved it to.
    const QString programDir = state.ProgramDir;
    // Starting from a fresh Config makes a key absent from the INI file fall back to its table
    // default, not to what state.Cfg held before.
    Config cfg;
    for (const ConfigKey &key : kConfigKeys) {
        const QString name = QString::fromLatin1(key.Name);
        switch (key.Type) {
        case ConfigKey::Kind::Bool:
            cfg.*key.BoolField = ParseBool(ini.value(kSection, name, YesNo(key.BoolDefault)));
            break;
        case ConfigKey::Kind::Int:
            // The default travels as text through the same parser as a stored value: a missing
            // SplitMsgPos becomes "95" and then 95.
            cfg.*key.IntField = ParseInt(ini.value(kSection, name, QString::number(key.IntDefault)));
            break;
        case ConfigKey::Kind::Text:
            cfg.*key.TextField =
                ini.value(kSection, name, TextDefaultOf(key, programDir, cfg.RvlDir)).left(key.MaxLength);
            break;
        }
        // Bool and Int rows have a null TextField, so this holds for the RepPath row alone.
        // QwkPath's row comes earlier in the table and is already read; moving it below RepPath
        // would leave its directory uncreated.
        if (key.TextField == &Config::RepPath) {
            CreateSettingsDir(cfg.RepPath);
            CreateSettingsDir(cfg.QwkPath);
        }
    }
    state.Cfg = cfg;

    // A missing Version key reads as "0", so a new INI file counts as a version change too.
    // Cfg.Version keeps the text that was read.
    state.VersionChanged = cfg.Version.compare(QLatin1String(kCurrentVersion), Qt::CaseInsensitive) != 0;
    // The read marks are looked for under InitialProgramDir, since ProgramDir may already have
    // been moved to RvlDir by an earlier call.
    if (state.VersionChanged)
        DiscardReadMarks(InitialProgramDir());
    // An empty RvlDir would put the program's files at the root of the file system.
    if (!cfg.RvlDir.trimmed().isEmpty())
        state.ProgramDir = StripTrailingSeparator(cfg.RvlDir);

    // Defaults go in first so that Data holds defined values even when there is no CFG file to
    // read.
    state.Data = CfgData::Defaults(captionHeight);
    const bool read = ReadCfgFile(CfgPath(state.Run), state.Data);
    // If the CFG file was not read, every slot gets the stock font instead of the one in Data.
    for (int slot = 0; slot < kDisplayFontCount; ++slot)
        state.Run.DisplayFonts[slot] = read ? *CfgFontFor(state.Data, slot) : LogFont::StockOemFixed();
    // False does not undo the load: Cfg, ProgramDir and the display fonts have been set by now
    // either way.
    return read;
}

void PutConfigKeys(const AppState &state, IniFile &ini) {
    for (const ConfigKey &key : kConfigKeys) {
        const QString name = QString::fromLatin1(key.Name);
        switch (key.Type) {
        case ConfigKey::Kind::Bool:
            ini.setValue(kSection, name, YesNo(state.Cfg.*key.BoolField));
            break;
        case ConfigKey::Kind::Int:
            ini.setValue(kSection, name, QString::number(state.Cfg.*key.IntField));
            break;
        case ConfigKey::Kind::Text:
            // Version is written as kCurrentVersion, not as Cfg holds it, so the next ReadSettings
            // finds a match. Writing the old text back would discard the read marks again at each
            // load.
            ini.setValue(kSection, name,
                         key.TextField == &Config::Version ? QString::fromLatin1(kCurrentVersion)
                                                           : state.Cfg.*key.TextField);
            break;
        }
    }
}

QString SettingsIniPath(const AppState &state) {
    return IniPath(state);
}

QString SettingsCfgPath(const AppState &state) {
    return CfgPath(state.Run);
}

bool WriteSettings(AppState &state) {
    // Run.DisplayFonts is the copy that counts: it overwrites the fonts in Data before the file is
    // written, so a font changed only in Data would be lost.
    for (int slot = 0; slot < kDisplayFontCount; ++slot)
        *CfgFontFor(state.Data, slot) = state.Run.DisplayFonts[slot];
    const bool cfgWritten = WriteCfgFile(CfgPath(state.Run), state.Data);

    // Built anew for each save, so it starts from the file as it is now and not as ReadSettings
    // saw it. PutConfigKeys then replaces the table's keys with the values in Cfg.
    IniFile ini(IniPath(state));
    PutConfigKeys(state, ini);
    const bool iniWritten = ini.save();
    // Both files are attempted even when the first fails, so a CFG error does not cost the INI
    // changes. The result does not tell which one failed.
    return cfgWritten && iniWritten;
}

// Asks the INI file, not state.Cfg, so the two can differ. The default is the caller's def; the
// table's default is not consulted.
bool ReadBool(const AppState &state, const QString &key, bool def) {
    return ParseBool(IniFile::ReadString(IniPath(state), kSection, key, YesNo(def)));
}

int ReadInt(const AppState &state, const QString &key, int def) {
    // def goes through ParseInt as well, so it must fit 16 bits: with a missing key, a def of
    // 40000 would come back as 0.
    return ParseInt(IniFile::ReadString(IniPath(state), kSection, key, QString::number(def)));
}

QString ReadText(const AppState &state, const QString &key, int maxLength, const QString &def) {
    // The cut applies to def too, so the result is never longer than a non-negative maxLength.
    return IniFile::ReadString(IniPath(state), kSection, key, def).left(maxLength);
}

// Changes the file alone. For a key in the table the caller must set the Cfg field as well, or the
// next WriteSettings puts the old value back.
bool WriteBool(const AppState &state, const QString &key, bool value) {
    return IniFile::WriteString(IniPath(state), kSection, key, YesNo(value));
}

// value must lie from -32768 to 32767 to survive the way back: 40000 would be stored as it is and
// read as 0.
bool WriteInt(const AppState &state, const QString &key, int value) {
    return IniFile::WriteString(IniPath(state), kSection, key, QString::number(value));
}

// The text is passed on at full length; a limit applies only on reading, in ReadText or
// ReadSettings.
bool WriteText(const AppState &state, const QString &key, const QString &value) {
    return IniFile::WriteString(IniPath(state), kSection, key, value);
}

// Gives usable defaults before any file is read. Members are initialized in declaration order, and
// ProgramDir comes after Cfg, so Cfg's initializer must call InitialProgramDir itself; using
// ProgramDir there would read a string not yet constructed.
AppState::AppState()
    : Cfg(Config::Defaults(InitialProgramDir())), Data(CfgData::Defaults(kDefaultCaptionHeight)),
      SharedText(kSharedTextSize, '\0'), ProgramDir(InitialProgramDir()) {
    // ReadSettings moves ProgramDir but not this path, so the CFG file stays in the initial
    // directory unless Run.CfgFile is set to another one.
    Run.CfgFile = ProgramDir + QStringLiteral("/RAVLEN.CFG");
}
