#pragma once
// The speller of the reply editor: the spelling engine opened on the "VTSpeller" settings, the
// popup that asks the user about a word, and the settings written back when the check ends.
#include "platform/spell_engine.h"

#include <QString>

class AppState;
class Speller;

inline constexpr char kSpellerSection[] = "VTSpeller";
inline constexpr char kStandardLoadError[] = "There was an error loading the standard dictionary!";
inline constexpr char kCustomLoadError[] = "There was an error loading the custom dictionary!";
inline constexpr char kPersonalDictionaryName[] = "Personal.dic";
constexpr int kSpellerHelpContext = 1089;

// What the popup returned: ignore (0), stop and store (1), cancel (2) or replace (6).
constexpr int kSpellIgnore = 0;
constexpr int kSpellStop = 1;
constexpr int kSpellCancel = 2;
constexpr int kSpellReplace = 6;

struct SpellAnswer {
    int Result = kSpellIgnore;
    QString Replacement; // for kSpellReplace
};

// The windows the speller needs; the program shows its dialogs, tests answer here.
class SpellerAsk {
public:
    virtual ~SpellerAsk();
    // The popup over a word not found; atTop puts it at the top of the screen.
    virtual SpellAnswer AskUser(Speller &speller, const QString &word, bool atTop) = 0;
    // The setup dialog, offered when no standard dictionary opened.
    virtual void ChooseDictionaries(Speller &speller) = 0;
};

class Speller {
public:
    // On the INI file iniPath; bare custom names live in programDir.
    Speller(QString iniPath, QString programDir);
    // On ResolveIniName(state.Run.IniFile) and state.ProgramDir.
    explicit Speller(const AppState &state);

    // Reads the settings and opens every dictionary they name; one that does not load keeps its slot.
    void Open();
    WordCheckResult CheckWord(const QString &word) const { return Spelling.CheckWord(word); }
    // The asker's answer; ignore when there is none.
    SpellAnswer AskUser(const QString &word, bool atTop);
    void ChooseDictionaries();
    // Writes every key back; false when the INI file could not be written.
    bool Close();

    void SetAsker(SpellerAsk *ask) { Asker = ask; }
    SpellEngine &Engine() { return Spelling; }
    const SpellEngine &Engine() const { return Spelling; }
    bool IsOpen() const { return Opened; }

    // The custom dictionary "&Add" adds to, kept whole.
    QString DefaultCustomDictionary;
    // The slot of DefaultCustomDictionary (ignoring case), else 0; -1 with no custom dictionary.
    int DefaultCustomIndex() const;

    const QString &IniPath() const { return Ini; }
    const QString &ProgramDir() const { return Home; }

private:
    QString Ini;
    QString Home;
    SpellEngine Spelling;
    SpellerAsk *Asker = nullptr;
    bool Opened = false;
};
