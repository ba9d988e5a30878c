/*
 * Checks words against Hunspell dictionaries and plain custom word lists, and suggests
 * corrections. OpenDictionary fills the two lists of dictionaries; CheckWord first consults the
 * session's ignored and replaced words and the options, then lets Passes search the dictionaries
 * in several spellings of case. AddWord ties the sides together: a new word goes into the
 * session's ignored set, the custom list, its file and each loaded Hunspell handle. Handles work
 * in their dictionary's own encoding, so words pass through Encode on the way in and suggestions
 * through Decode on the way out.
 */
#include "platform/spell_engine.h"

#include "platform/file_lookup.h"
#include "write/list_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

#include <hunspell/hunspell.hxx>

namespace {

constexpr char kAmericanName[] = "AMERICAN";
constexpr char kAmericanFile[] = "en_US";
constexpr QChar kTypographicApostrophe(0x2019);

bool HasDirectory(const QString &value) {
    return value.contains(QLatin1Char('/')) || value.contains(QLatin1Char('\\'));
}

QString WithSlashes(QString value) {
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return value;
}

// "dict\en_US.dic" gives "en_US". A dot at the very start is kept, so ".dic" does not become an
// empty name.
QString DisplayNameOf(const QString &value) {
    QString name = WithSlashes(value).section(QLatin1Char('/'), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name;
}

// A Hunspell word list starts with its word count.
bool StartsWithCount(const QString &dicPath) {
    QFile file(dicPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The length limit keeps a file without line breaks from being read whole. A UTF-8 byte order
    // mark before the count is skipped.
    QByteArray first = file.readLine(64).trimmed();
    if (first.startsWith("\xEF\xBB\xBF"))
        first = first.mid(3).trimmed();
    if (first.isEmpty())
        return false;
    // Digits alone are accepted: "49568" passes, "49568 words" does not.
    for (const char c : first)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The Qt name of a dictionary's SET; Hunspell's own spelling of some differs.
QByteArray EncodingName(const std::string &set) {
    QByteArray name = QByteArray::fromStdString(set).trimmed();
    // Without a SET line, Hunspell takes a dictionary to be ISO-8859-1.
    if (name.isEmpty())
        return QByteArrayLiteral("ISO-8859-1");
    if (name.compare("microsoft-cp1251", Qt::CaseInsensitive) == 0)
        return QByteArrayLiteral("windows-1251");
    return name;
}

QString Capitalised(const QString &word) {
    QString form = word.toLower();
    if (!form.isEmpty())
        form[0] = form.at(0).toUpper();
    return form;
}

} // namespace

namespace {

// What the options ask of a word, found in one pass.
struct WordTraits {
    int Letters = 0;
    bool LowerLetter = false;
    bool Digit = false;
};

// Characters that are neither letters nor digits are passed over, so "U.S." counts two letters. A
// letter that is not upper case, even one from a script without case, sets LowerLetter.
WordTraits TraitsOf(const QString &word) {
    WordTraits traits;
    for (const QChar c : word) {
        if (c.isLetter()) {
            ++traits.Letters;
            traits.LowerLetter = traits.LowerLetter || !c.isUpper();
        } else if (c.isDigit()) {
            traits.Digit = true;
        }
    }
    return traits;
}

bool FullCaps(const WordTraits &t) {
    // One capital is not enough, so "I" or "A" is still looked up when full-caps words are
    // ignored.
    return t.Letters >= 2 && !t.LowerLetter;
}

bool PartialNumber(const WordTraits &t) {
    // True for "3rd" and "B2".
    return t.Letters > 0 && t.Digit;
}

bool PureNumber(const WordTraits &t) {
    // Punctuation does not matter: "1,024" is a pure number, while a lone "-" has no digit and is
    // not.
    return t.Letters == 0 && t.Digit;
}

} // namespace

bool IsFullCapsWord(const QString &word) {
    return FullCaps(TraitsOf(word));
}

bool IsPartialNumber(const QString &word) {
    return PartialNumber(TraitsOf(word));
}

bool IsPureNumber(const QString &word) {
    return PureNumber(TraitsOf(word));
}

// A standard dictionary. A null Handle marks an entry that failed to load but was kept, so code
// that uses it tests the handle first; the encoder and decoder are set up only along with a
// handle.
struct SpellEngine::Standard {
    QString Value;
    std::unique_ptr<Hunspell> Handle;
    QByteArray Encoding;
    // Both converters keep state that changes with use, hence mutable under const methods. Two
    // threads must not use the same dictionary at once.
    mutable QStringEncoder Encoder;
    mutable QStringDecoder Decoder;

    // The word in the dictionary's own encoding; nothing when it has a character the set lacks.
    std::optional<std::string> Encode(const QString &word) const {
        // Clears the error left by an earlier word; otherwise one word that cannot be encoded
        // would make the following ones fail too.
        Encoder.resetState();
        // requiredSpace is an upper bound, so the string is cut to the bytes really written at the
        // end.
        std::string bytes(size_t(Encoder.requiredSpace(word.size())), '\0');
        char *end = Encoder.appendToBuffer(bytes.data(), word);
        if (Encoder.hasError())
            return std::nullopt;
        bytes.resize(size_t(end - bytes.data()));
        return bytes;
    }
    QString Decode(const std::string &bytes) const {
        Decoder.resetState();
        return Decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    }
};

// A custom word list held in memory, matched exactly and with case. Loaded false means the file
// was unusable; Words is then empty and AddWord will not write to it.
struct SpellEngine::Custom {
    QString Value;
    QString Path;
    bool Loaded = false;
    QSet<QString> Words;
};

SpellEngine::SpellEngine() = default;
SpellEngine::~SpellEngine() = default;

QString SpellEngine::SystemDictionaryDir() {
    return QStringLiteral("/usr/share/hunspell");
}

// Returns an empty string when no file is found. "AMERICAN" in any case looks for en_US.dic, and
// "de_DE.DIC" loses its ending and looks for de_DE.dic.
QString SpellEngine::StandardDicPath(const QString &value) const {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return {};
    // A value with a directory must name the file in full: no ending is added and the dictionary
    // directory is not searched.
    if (HasDirectory(trimmed)) {
        const QString path = WithSlashes(trimmed);
        return QFileInfo(path).isFile() ? path : QString();
    }
    QString base = trimmed.compare(QLatin1String(kAmericanName), Qt::CaseInsensitive) == 0
                       ? QString::fromLatin1(kAmericanFile)
                       : trimmed;
    if (base.endsWith(QLatin1String(".dic"), Qt::CaseInsensitive))
        base.chop(4);
    return FindFileNoCase(DictionaryDir, base + QStringLiteral(".dic"));
}

// A false return does not mean the lists are unchanged: with keepWhenFailed the failed entry
// stays, unloaded, and takes an index. Only the limits checked first refuse without adding
// anything.
bool SpellEngine::OpenDictionary(DictionaryKind kind, const QString &value, bool keepWhenFailed) {
    // Failed entries that were kept count towards the limit as well.
    if (value.size() > kMaxPathChars || DictionaryCount(kind) >= kMaxDictionaries)
        return false;
    if (kind == DictionaryKind::Custom) {
        auto custom = std::make_unique<Custom>();
        custom->Value = value;
        custom->Path = HasDirectory(value) ? WithSlashes(value) : PathNoCase(ProgramDir, value.trimmed());
        const ListFileResult read = ReadListFile(custom->Path);
        // Another program's binary dictionary holds NULs, and an Add would damage it.
        bool usable = read.Ok && !read.File.TooLarge;
        for (const QString &entry : read.File.Entries) {
            if (!usable)
                break;
            if (entry.contains(QChar(0))) {
                usable = false;
                break;
            }
            // Anything after a slash is dropped, as in Hunspell lists: "walk/S" is stored as
            // "walk".
            const QString word = entry.section(QLatin1Char('/'), 0, 0).trimmed();
            if (!word.isEmpty())
                custom->Words.insert(word);
        }
        custom->Loaded = usable;
        // Words gathered before the NUL turned up must go too, or Passes would accept them from a
        // rejected list.
        if (!usable)
            custom->Words.clear();
        if (usable || keepWhenFailed)
            Customs.push_back(std::move(custom));
        return usable;
    }

    auto standard = std::make_unique<Standard>();
    standard->Value = value;
    const QString dic = StandardDicPath(value);
    QString aff;
    if (!dic.isEmpty()) {
        const QFileInfo info(dic);
        // Only the last ending is replaced, so "en.v2.dic" pairs with "en.v2.aff" in the same
        // directory, whatever the case of its name.
        aff = FindFileNoCase(info.path(), info.completeBaseName() + QStringLiteral(".aff"));
    }
    // Hunspell marks every word wrong over a missing or broken pair, so the files are checked first.
    bool usable = !dic.isEmpty() && !aff.isEmpty() && QFileInfo(dic).size() > 0 &&
                  QFileInfo(aff).isReadable() && StartsWithCount(dic);
    if (usable) {
        standard->Handle = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                                      QFile::encodeName(dic).constData());
        standard->Encoding = EncodingName(standard->Handle->get_dict_encoding());
        standard->Encoder = QStringEncoder(standard->Encoding.constData());
        standard->Decoder = QStringDecoder(standard->Encoding.constData());
        // Qt may not know the dictionary's encoding. The handle is then dropped, since words could
        // not be handed to it in the right bytes.
        usable = standard->Encoder.isValid() && standard->Decoder.isValid();
        if (!usable)
            standard->Handle.reset();
    }
    // Passes looks through the custom lists itself; Suggest asks only the handles, so they need
    // the words as well.
    if (usable) {
        // Words the user added are known to a dictionary opened later too.
        for (const auto &custom : Customs)
            for (const QString &word : std::as_const(custom->Words))
                if (const auto encoded = standard->Encode(word))
                    standard->Handle->add(*encoded);
    }
    if (usable || keepWhenFailed)
        Standards.push_back(std::move(standard));
    return usable;
}

// The entries after the removed one move down by one, so indexes held elsewhere have to be
// refreshed. Removing a standard dictionary also destroys its Hunspell object.
bool SpellEngine::RemoveDictionary(DictionaryKind kind, int index) {
    if (index < 0 || index >= DictionaryCount(kind))
        return false;
    if (kind == DictionaryKind::Standard)
        Standards.erase(Standards.begin() + index);
    else
        Customs.erase(Customs.begin() + index);
    return true;
}

int SpellEngine::DictionaryCount(DictionaryKind kind) const {
    return int(kind == DictionaryKind::Standard ? Standards.size() : Customs.size());
}

QString SpellEngine::DictionaryValue(DictionaryKind kind, int index) const {
    if (index < 0 || index >= DictionaryCount(kind))
        return {};
    return kind == DictionaryKind::Standard ? Standards[index]->Value : Customs[index]->Value;
}

QString SpellEngine::DictionaryName(DictionaryKind kind, int index) const {
    return DisplayNameOf(DictionaryValue(kind, index));
}

bool SpellEngine::DictionaryLoaded(DictionaryKind kind, int index) const {
    if (index < 0 || index >= DictionaryCount(kind))
        return false;
    // Tells working entries from those kept after a failed open, which DictionaryCount includes.
    return kind == DictionaryKind::Standard ? Standards[index]->Handle != nullptr : Customs[index]->Loaded;
}

QString SpellEngine::CustomPath(int index) const {
    if (index < 0 || index >= DictionaryCount(DictionaryKind::Custom))
        return {};
    return Customs[index]->Path;
}

// The engine keeps ownership; the pointer is good until that dictionary is removed or the engine
// goes. Null for a bad index or an unloaded entry.
Hunspell *SpellEngine::StandardHandle(int index) const {
    if (index < 0 || index >= DictionaryCount(DictionaryKind::Standard))
        return nullptr;
    return Standards[index]->Handle.get();
}

bool SpellEngine::HasLoadedStandard() const {
    for (const auto &standard : Standards)
        if (standard->Handle)
            return true;
    return false;
}

void SpellEngine::SetPerformance(int value) {
    PerformanceValue = qBound(kMinPerformance, value, kMaxPerformance);
}

void SpellEngine::SetSuggestionLimit(int limit) {
    // The lower bound of 1 matters to Suggest, which compares with the limit only after handling a
    // suggestion.
    Limit = qBound(1, limit, kMaxSuggestionLimit);
}

// Looks up one exact form; CheckWord supplies the other spellings. One dictionary knowing the word
// is enough.
bool SpellEngine::Passes(const QString &form) const {
    for (const auto &custom : Customs)
        if (custom->Words.contains(form))
            return true;
    // The length limit guards only the Hunspell lookups, so a longer word in a custom list still
    // passes.
    if (form.size() > kMaxLookupChars)
        return false;
    for (const auto &standard : Standards) {
        if (!standard->Handle)
            continue;
        // A word the dictionary's character set cannot hold is not in it.
        const std::optional<std::string> encoded = standard->Encode(form);
        if (encoded && standard->Handle->spell(*encoded))
            return true;
    }
    return false;
}

// The order decides: an ignored word is accepted even if a replacement exists for it, and a
// replacement applies even to words the options would skip. An empty result means there is nothing
// to report.
WordCheckResult SpellEngine::CheckWord(const QString &word) const {
    if (word.isEmpty() || Ignored.contains(word))
        return {};
    if (const auto it = Replacements.constFind(word); it != Replacements.constEnd())
        return {WordCheck::AutoReplace, it.value()};
    const WordTraits traits = TraitsOf(word);
    if ((OptionBits & SpellOption::IgnoreFullCaps) && FullCaps(traits))
        return {};
    if ((OptionBits & SpellOption::IgnorePartialNumbers) && PartialNumber(traits))
        return {};
    if ((OptionBits & SpellOption::IgnorePureNumbers) && PureNumber(traits))
        return {};
    // The lookup uses a copy with plain apostrophes, while a word not found is reported as it was
    // written.
    QString form = word;
    if (form.contains(kTypographicApostrophe))
        form.replace(kTypographicApostrophe, QLatin1Char('\''));
    if (Passes(form))
        return {};
    // "PARIS" is tried as "PARIS", "paris" and "Paris", and "paris" also as "Paris", so either
    // passes when only "Paris" is listed. The comparisons spare a second lookup of the same form.
    if (!(OptionBits & SpellOption::ExactCase)) {
        const QString lower = form.toLower();
        if (lower != form && Passes(lower))
            return {};
        const QString capital = Capitalised(form);
        if (capital != form && capital != lower && Passes(capital))
            return {};
    }
    return {WordCheck::NotFound, word};
}

// Dictionaries are asked in the order they were opened, so the first fills the list first and
// later ones add only what is new, up to the limit.
QStringList SpellEngine::Suggest(const QString &text) const {
    QStringList found;
    QString form = text;
    form.replace(kTypographicApostrophe, QLatin1Char('\''));
    // Blank or overlong text gets no suggestions.
    if (form.trimmed().isEmpty() || form.size() > kMaxLookupChars)
        return found;
    for (const auto &standard : Standards) {
        if (!standard->Handle)
            continue;
        const std::optional<std::string> encoded = standard->Encode(form);
        // A dictionary that cannot write the word in its encoding is passed over, and the next is
        // tried.
        if (!encoded)
            continue;
        for (const std::string &suggestion : standard->Handle->suggest(*encoded)) {
            const QString decoded = standard->Decode(suggestion);
            if (!found.contains(decoded))
                found.append(decoded);
            if (found.size() >= Limit)
                return found;
        }
    }
    return found;
}

void SpellEngine::IgnoreAll(const QString &word) {
    // Matched exactly in CheckWord, so ignoring "Foo" leaves "foo" to be checked.
    Ignored.insert(word);
}

void SpellEngine::ReplaceAll(const QString &word, const QString &replacement) {
    // A second call for the same word overwrites the earlier replacement.
    Replacements.insert(word, replacement);
}

// Forgets the ignored words and replacements only; open dictionaries and the words added to them
// stay.
void SpellEngine::ResetSession() {
    Ignored.clear();
    Replacements.clear();
}

DictionaryAddResult SpellEngine::AddWord(const QString &word, int customIndex) {
    if (customIndex < 0 || customIndex >= DictionaryCount(DictionaryKind::Custom))
        return {false, QStringLiteral("There is no custom dictionary to add the word to.")};
    Custom &custom = *Customs[customIndex];
    // The word passes for this check whatever becomes of the file.
    Ignored.insert(word);
    // Writing to a list that could not be read might damage a file of another kind.
    if (!custom.Loaded)
        return {false, QStringLiteral("%1 could not be read, so no word is added to it.")
                           .arg(QDir::toNativeSeparators(custom.Path))};
    // From here on this form, not the word as passed in, goes to memory, the handles and the file,
    // so they agree.
    const QString entry = OneLineEntry(word);
    custom.Words.insert(entry);
    for (const auto &standard : Standards)
        if (standard->Handle)
            if (const auto encoded = standard->Encode(entry))
                standard->Handle->add(*encoded);
    // The file comes last: if writing fails, the caller gets the error, but the word remains known
    // to the open dictionaries.
    const TextWriteResult written = AppendListEntry(custom.Path, entry);
    return {written.Ok, written.Error};
}
