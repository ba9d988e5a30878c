/*
 * Holds one spell-checking session: settings are loaded from the INI file into the engine, words
 * are put to the user through an asker, and the settings are written back at the end. Open must
 * come first, since Close writes only when Opened is set. Between the two, dialogs change the
 * engine and DefaultCustomDictionary directly, and Close stores whatever they hold by then. The
 * asker is a plain pointer that may be null.
 */
#include "write/speller.h"

#include "app/settings.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace {

const QString kOptionsKey = QStringLiteral("SPELL_OPTIONS");
const QString kPerformanceKey = QStringLiteral("SPELL_PERFORMANCE");
const QString kLimitKey = QStringLiteral("SUGGESTION_LIMIT");
const QString kDefaultCustomKey = QStringLiteral("DefaultCustomDictionary");
const QString kAmerican = QStringLiteral("AMERICAN");

QString StandardKey(int n) {
    return QStringLiteral("STANDARD_DICTIONARY_%1").arg(n);
}

QString CustomKey(int n) {
    return QStringLiteral("CUSTOM_DICTIONARY_%1").arg(n);
}

int ReadNumber(const IniFile &ini, const QString &key, int def) {
    // The default goes in as text, so a missing key passes through the same ParseInt as a stored
    // value.
    return ParseInt(ini.value(QLatin1String(kSpellerSection), key, QString::number(def)));
}

} // namespace

SpellerAsk::~SpellerAsk() = default;

Speller::Speller(QString iniPath, QString programDir) : Ini(std::move(iniPath)), Home(std::move(programDir)) {
    Spelling.ProgramDir = Home;
}

Speller::Speller(const AppState &state) : Speller(ResolveIniName(state.Run.IniFile), state.ProgramDir) {}

void Speller::Open() {
    const IniFile ini(Ini);
    const QString section = QLatin1String(kSpellerSection);
    Spelling.ResetSession();
    Spelling.SetOptions(ReadNumber(ini, kOptionsKey, kDefaultSpellOptions));
    Spelling.SetPerformance(ReadNumber(ini, kPerformanceKey, 0));
    Spelling.SetSuggestionLimit(ReadNumber(ini, kLimitKey, SpellEngine::kDefaultSuggestionLimit));
    DefaultCustomDictionary = ini.value(section, kDefaultCustomKey, QString());
    // Custom lists first, so the standard dictionaries learn the user's words as they open.
    // A first run has no key for the first custom dictionary: the user's own list is made for it.
    const QString absent = QStringLiteral("\x01");
    // The "\x01" default tells a missing key from one that is present but empty: an empty
    // CUSTOM_DICTIONARY_1 takes the other branch, and the personal list is not made again.
    if (ini.value(section, CustomKey(1), absent) == absent) {
        const QString personal = Home + QLatin1Char('/') + QLatin1String(kPersonalDictionaryName);
        Spelling.OpenDictionary(DictionaryKind::Custom, personal, true);
        DefaultCustomDictionary = personal;
    } else {
        for (int n = 1; n <= SpellEngine::kMaxDictionaries; ++n) {
            const QString value = ini.value(section, CustomKey(n), QString());
            if (!value.trimmed().isEmpty())
                Spelling.OpenDictionary(DictionaryKind::Custom, value, true);
        }
    }
    for (int n = 1; n <= SpellEngine::kMaxDictionaries; ++n) {
        // Only the first slot has a default. A stored empty value overrides AMERICAN and opens
        // nothing.
        const QString value = ini.value(section, StandardKey(n), n == 1 ? kAmerican : QString());
        if (!value.trimmed().isEmpty())
            Spelling.OpenDictionary(DictionaryKind::Standard, value, true);
    }
    Opened = true;
}

SpellAnswer Speller::AskUser(const QString &word, bool atTop) {
    // A default SpellAnswer carries kSpellIgnore, so a check without an asker passes over the
    // word.
    if (!Asker)
        return {};
    return Asker->AskUser(*this, word, atTop);
}

void Speller::ChooseDictionaries() {
    if (Asker)
        Asker->ChooseDictionaries(*this);
}

int Speller::DefaultCustomIndex() const {
    const int count = Spelling.DictionaryCount(DictionaryKind::Custom);
    // The -1 matches a combo box's "no current item", which is how the popup uses this result.
    if (count == 0)
        return -1;
    for (int i = 0; i < count; ++i)
        if (Spelling.DictionaryValue(DictionaryKind::Custom, i)
                .compare(DefaultCustomDictionary, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

bool Speller::Close() {
    if (!Opened)
        return true;
    // Cleared before the save, so a second Close returns true without writing, even when the first
    // save failed.
    Opened = false;
    IniFile ini(Ini);
    const QString section = QLatin1String(kSpellerSection);
    ini.setValue(section, kOptionsKey, QString::number(Spelling.Options()));
    ini.setValue(section, kPerformanceKey, QString::number(Spelling.Performance()));
    ini.setValue(section, kLimitKey, QString::number(Spelling.SuggestionLimit()));
    for (int n = 1; n <= SpellEngine::kMaxDictionaries; ++n) {
        // Keys count from 1 and engine slots from 0: STANDARD_DICTIONARY_1 holds slot 0.
        ini.setValue(section, StandardKey(n), Spelling.DictionaryValue(DictionaryKind::Standard, n - 1));
        ini.setValue(section, CustomKey(n), Spelling.DictionaryValue(DictionaryKind::Custom, n - 1));
    }
    ini.setValue(section, kDefaultCustomKey, DefaultCustomDictionary);
    // The session is reset only after its options and dictionary values have been read out above.
    Spelling.ResetSession();
    return ini.save();
}
