#pragma once
// The spelling library: Hunspell dictionaries (.aff/.dic pairs) and the user's own word lists, the
// error-detection options, suggestions, and the ignore and replace lists of one check.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class Hunspell;

// Error-detection option bits, as the setup dialog's check boxes show them.
namespace SpellOption {
constexpr int Always = 0x1;
constexpr int AutoSuggest = 0x2;
constexpr int IgnoreFullCaps = 0x8;
constexpr int IgnorePartialNumbers = 0x10;
constexpr int IgnorePureNumbers = 0x40;
constexpr int HyphenatedAsOne = 0x80;
constexpr int ExactCase = 0x100;
constexpr int CheckReplacements = 0x400;
} // namespace SpellOption

constexpr int kDefaultSpellOptions = 1247;

enum class WordCheck { Correct, NotFound, AutoReplace };

struct WordCheckResult {
    WordCheck Result = WordCheck::Correct;
    QString Replacement; // for AutoReplace
};

enum class DictionaryKind { Standard, Custom };

struct DictionaryAddResult {
    bool Ok = false;
    QString Error; // for a message box
};

class SpellEngine {
public:
    static constexpr int kMaxDictionaries = 10;
    // The INI file cuts values here, so a longer path would not survive a restart.
    static constexpr int kMaxPathChars = 255;
    static constexpr int kMaxSuggestionLimit = 15;
    static constexpr int kDefaultSuggestionLimit = 10;
    static constexpr int kMinPerformance = -7;
    static constexpr int kMaxPerformance = 7;
    // Hunspell looks up nothing longer; such a word is not found and gets no suggestions.
    static constexpr int kMaxLookupChars = 100;

    SpellEngine();
    ~SpellEngine();
    SpellEngine(const SpellEngine &) = delete;
    SpellEngine &operator=(const SpellEngine &) = delete;

    // Where the system's Hunspell dictionaries are installed.
    static QString SystemDictionaryDir();

    // Folder searched for a bare standard name; the system's by default.
    QString DictionaryDir = SystemDictionaryDir();
    // Folder of a custom dictionary given by a bare name.
    QString ProgramDir;

    // Adds a slot for the dictionary and loads it; false when it did not load. A slot that failed is
    // kept only with keepWhenFailed (a dictionary missing for now stays in the settings). The
    // eleventh of a kind and a value longer than kMaxPathChars are refused without a slot.
    bool OpenDictionary(DictionaryKind kind, const QString &value, bool keepWhenFailed);
    // Drops the slot; false for an index outside the slots.
    bool RemoveDictionary(DictionaryKind kind, int index);
    int DictionaryCount(DictionaryKind kind) const;
    // The value as given, its display name (the base name), whether it loaded; index from 0.
    QString DictionaryValue(DictionaryKind kind, int index) const;
    QString DictionaryName(DictionaryKind kind, int index) const;
    bool DictionaryLoaded(DictionaryKind kind, int index) const;
    // The file a custom dictionary's value names.
    QString CustomPath(int index) const;
    bool HasLoadedStandard() const;
    // The .dic file a standard value names, empty when none is found.
    QString StandardDicPath(const QString &value) const;
    // The Hunspell handle of a standard dictionary that loaded, else nullptr; for measurements.
    Hunspell *StandardHandle(int index) const;

    int Options() const { return OptionBits; }
    void SetOptions(int options) { OptionBits = options; }
    int Performance() const { return PerformanceValue; }
    // Held to kMinPerformance..kMaxPerformance; only kept and shown.
    void SetPerformance(int value);
    int SuggestionLimit() const { return Limit; }
    // Held to 1..kMaxSuggestionLimit.
    void SetSuggestionLimit(int limit);

    WordCheckResult CheckWord(const QString &word) const;
    // Suggestions of the standard dictionaries in their order, each once, at most SuggestionLimit().
    QStringList Suggest(const QString &text) const;
    // Until the engine is reset, the word passes / is replaced by the replacement (same case only).
    void IgnoreAll(const QString &word);
    void ReplaceAll(const QString &word, const QString &replacement);
    void ResetSession();
    // Appends the word to custom dictionary index and teaches it to every standard one. The word
    // passes from now on even when the file could not be written (then Ok is false).
    DictionaryAddResult AddWord(const QString &word, int customIndex);

private:
    struct Standard;
    struct Custom;
    bool Passes(const QString &form) const;

    std::vector<std::unique_ptr<Standard>> Standards;
    std::vector<std::unique_ptr<Custom>> Customs;
    int OptionBits = kDefaultSpellOptions;
    int PerformanceValue = 0;
    int Limit = kDefaultSuggestionLimit;
    QSet<QString> Ignored;
    QHash<QString, QString> Replacements;
};

// Whether the word is two or more letters, all capitals.
bool IsFullCapsWord(const QString &word);
// Letters and digits together.
bool IsPartialNumber(const QString &word);
// Digits with no letter.
bool IsPureNumber(const QString &word);
