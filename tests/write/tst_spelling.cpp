/*
 * Checks word splitting, the dictionary settings kept in the INI file and the spell check of a
 * reply, with a plain list of paragraphs as the text and a script as the user. A typical check
 * test makes a temporary directory, opens a Speller on an INI path in it, attaches the asker and
 * then runs CheckReply. Words found in the text go to the asker, whose answers come back as edits
 * to the paragraphs. The fakes record what they were asked to do, and the tests compare those
 * records with the expected words, texts and message boxes. Open has to come before the engine is
 * inspected or a check is run, and settings are read back from the file after Close.
 */
#include "platform/ini_file.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"
#include "write/check_reply.h"
#include "write/speller.h"

#include <QTemporaryDir>
#include <QtTest>

#include <deque>

namespace {

// Paragraphs in a list; every replacement is recorded as the step it would be in an editor.
class FakeText : public SpellText {
public:
    explicit FakeText(QStringList paragraphs) : Paragraphs(std::move(paragraphs)) {}
    int ParagraphCount() const override { return int(Paragraphs.size()); }
    // An index outside the list gives an empty string here, while SelectText uses at() and needs a
    // valid index.
    QString Paragraph(int index) const override { return Paragraphs.value(index); }
    void SelectText(int paragraph, qsizetype start, qsizetype length) override {
        // The characters are copied at the moment of selection, so a wrong offset shows up as a
        // wrong word even if the paragraph is edited later.
        Selected.append(Paragraphs.at(paragraph).mid(start, length));
    }
    // Edits the stored paragraph in place, so text behind the word moves by the difference in
    // length: "teh" replaced by "thereupon" shifts the rest by 6. A caller that keeps offsets
    // across a call has to allow for this.
    bool ReplaceText(int paragraph, qsizetype start, qsizetype length, const QString &text) override {
        Paragraphs[paragraph].replace(start, length, text);
        ++Steps;
        return true;
    }
    bool SelectionInLowerHalf() const override { return LowerHalf; }

    QStringList Paragraphs;
    QStringList Selected;
    int Steps = 0;
    // Set by a test before the check; it is the only source of what SelectionInLowerHalf reports.
    bool LowerHalf = false;
};

// Answers the popup from a script: "ignore", "stop", "cancel", "replace:<text>", "all:<text>"
// (Replace All), "ignoreall".
class ScriptedAsk : public SpellerAsk {
public:
    // The word is recorded before the script is looked at, so Asked also holds words that were
    // answered by default.
    SpellAnswer AskUser(Speller &speller, const QString &word, bool atTop) override {
        Asked.append(word);
        AtTop.append(atTop);
        // A script may be shorter than the list of questions. The default answer leaves the word
        // as it is and lets the check go on, and the test also keeps front() from being called on
        // an empty deque.
        if (Script.empty())
            return {};
        const QString step = Script.front();
        Script.pop_front();
        if (step == QLatin1String("stop"))
            return {kSpellStop, {}};
        if (step == QLatin1String("cancel"))
            return {kSpellCancel, {}};
        // The engine learns the rule here, and the default answer then passes over the present
        // occurrence. Later occurrences should not reach AskUser at all.
        if (step == QLatin1String("ignoreall")) {
            speller.Engine().IgnoreAll(word);
            return {};
        }
        // 8 is the length of "replace:", so "replace:the" yields "the".
        if (step.startsWith(QLatin1String("replace:")))
            return {kSpellReplace, step.mid(8)};
        // Two effects are needed: the engine keeps the pair for later occurrences, and the
        // returned answer replaces the one being asked about. The prefix is 4 long, so "all:the"
        // yields "the".
        if (step.startsWith(QLatin1String("all:"))) {
            speller.Engine().ReplaceAll(word, step.mid(4));
            return {kSpellReplace, step.mid(4)};
        }
        // "ignore" has no branch of its own and ends here, as would any step that matches none of
        // the prefixes.
        return {};
    }
    // Counts the visit even when nothing is opened, so a test can tell a setup that was never
    // shown from one that was left without a choice.
    void ChooseDictionaries(Speller &speller) override {
        ++SetupShown;
        if (!Choose.isEmpty())
            speller.Engine().OpenDictionary(DictionaryKind::Standard, Choose, false);
    }

    // One step is taken from the front for each question, so the order must follow the order of
    // the words in the text.
    std::deque<QString> Script;
    QStringList Asked;
    // Runs parallel to Asked: entry n is the position flag passed with word n.
    QList<bool> AtTop;
    int SetupShown = 0;
    // Name of the standard dictionary to open in setup; empty means that setup opens none.
    QString Choose;
};

// Spans are offsets into the whole text, not into the part after from. For "one two three" from 4,
// the first span starts at 4 with length 3 and gives "two".
QStringList WordsOf(const QString &text, qsizetype from, bool hyphenatedAsOne) {
    QStringList words;
    for (const WordSpan &span : SpellWords(text, from, hyphenatedAsOne))
        words.append(text.mid(span.Start, span.Length));
    return words;
}

// The directory is deleted with this object. Tests declare it before their Speller, so it is
// destroyed after it and the paths stay valid throughout.
struct SpellerEnv {
    QTemporaryDir Dir;
    QString Ini() const { return Dir.filePath("RAVLEN.INI"); }
    // Supplies the section header, so callers pass keys only. The header has to name the section
    // that kSpellerSection names, because the tests read the keys back through that constant.
    void WriteIni(const QByteArray &body) const { QVERIFY(WriteAll(Ini(), "[VTSpeller]\r\n" + body)); }
};

// Text and caption must both match, which keeps the question about a missing dictionary out of the
// count.
int DoneBoxes(const ScriptedPrompter &prompter) {
    int count = 0;
    for (const ScriptedPrompter::Box &box : prompter.Boxes())
        if (box.text == QLatin1String(kSpellCheckDoneText) &&
            box.caption == QLatin1String(kSpellCheckCaption))
            ++count;
    return count;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for its
// namesake, which then runs once per row; QFETCH must use the column's exact name and type.
class TestSpelling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitsWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("hyphenatedAsOne");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("apostrophe inside")
            << "I don't know" << 0 << true << QStringList{"I", "don't", "know"};
        // An apostrophe counts as part of a word only between letters, so the leading one is
        // dropped here while "don't" stays whole.
        QTest::newRow("leading typographic apostrophe")
            << QStringLiteral("\u2019tis so") << 0 << true << QStringList{"tis", "so"};
        QTest::newRow("quoted word") << "say 'quoted' now" << 0 << true
                                     << QStringList{"say", "quoted", "now"};
        QTest::newRow("dashes alone") << "a -- b" << 0 << true << QStringList{"a", "b"};
        QTest::newRow("tab divides") << "one\ttwo" << 0 << true << QStringList{"one", "two"};
        QTest::newRow("box character divides")
            << QStringLiteral("left\u2502right") << 0 << true << QStringList{"left", "right"};
        // Without the rule for addresses, pieces such as "jd" and "example" would be reported as
        // words.
        QTest::newRow("address skipped whole")
            << "mail jd@example.co.uk today" << 0 << true << QStringList{"mail", "today"};
        // Brackets and the comma that touch the address give no words either, and splitting
        // resumes at "ok".
        QTest::newRow("address in brackets") << "(<jd@example.com>), ok" << 0 << true << QStringList{"ok"};
        QTest::newRow("hyphenated as one")
            << "a well-known fact" << 0 << true << QStringList{"a", "well-known", "fact"};
        QTest::newRow("hyphenated parts")
            << "a well-known fact" << 0 << false << QStringList{"a", "well", "known", "fact"};
        // A hyphen joins only when a word follows it directly, even with hyphenatedAsOne set.
        QTest::newRow("trailing hyphen")
            << "pre- and post-" << 0 << true << QStringList{"pre", "and", "post"};
        QTest::newRow("punctuation") << "end. (this), \"that\"!" << 0 << true
                                     << QStringList{"end", "this", "that"};
        // The combining accent U+0301 has to stay with its letter; cutting there would leave
        // "cafe" and a stray mark.
        QTest::newRow("digits and marks") << QStringLiteral("mp3 cafe\u0301") << 0 << true
                                          << QStringList{"mp3", QStringLiteral("cafe\u0301")};
        QTest::newRow("only delimiters") << "!!! ... -- '' ~~" << 0 << true << QStringList{};
        QTest::newRow("empty") << "" << 0 << true << QStringList{};
        // The literal is written in pieces because a hex escape takes in all hex digits that
        // follow: "\x01b" would be read as the single character 0x1b.
        QTest::newRow("control characters") << "a\x01"
                                               "b\x7f"
                                               "c"
                                            << 0 << true << QStringList{"a", "b", "c"};
        QTest::newRow("from a later word") << "one two three" << 4 << true << QStringList{"two", "three"};
        // Offset 8 is the "m" in "example". What follows, "mple.co.uk", holds no @, so the
        // splitter must look back before the offset to know that it is inside an address.
        QTest::newRow("from inside an address run")
            << "x jd@example.co.uk y" << 8 << true << QStringList{"y"};
    }
    void splitsWords() {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(bool, hyphenatedAsOne);
        QFETCH(QStringList, words);
        QCOMPARE(WordsOf(text, from, hyphenatedAsOne), words);
    }

    void splitsHugeTextsWhole() {
        const QString word(5000, QLatin1Char('w'));
        QCOMPARE(WordsOf(QStringLiteral("a ") + word + QStringLiteral(" b"), 0, true),
                 (QStringList{QStringLiteral("a"), word, QStringLiteral("b")}));
        QString paragraph;
        for (int i = 0; i < 20000; ++i)
            paragraph += QStringLiteral("word,");
        // Each round adds five characters, so this is 100,000 characters without a space, in which
        // the comma alone divides the words.
        QCOMPARE(SpellWords(paragraph, 0, true).size(), 20000);
    }

    // No INI file is written first, so the values come from the defaults, and Close then has to
    // store them.
    void opensWithDefaultsOnANewIni() {
        SpellerEnv env;
        Speller speller(env.Ini(), env.Dir.path());
        speller.Open();
        const SpellEngine &engine = speller.Engine();
        QCOMPARE(engine.Options(), kDefaultSpellOptions);
        QCOMPARE(engine.Performance(), 0);
        QCOMPARE(engine.SuggestionLimit(), SpellEngine::kDefaultSuggestionLimit);
        QCOMPARE(engine.DictionaryCount(DictionaryKind::Standard), 1);
        QCOMPARE(engine.DictionaryValue(DictionaryKind::Standard, 0), QStringLiteral("AMERICAN"));
        QVERIFY(engine.DictionaryLoaded(DictionaryKind::Standard, 0));
        // The personal list belongs in the directory given as the second constructor argument.
        const QString personal = env.Dir.filePath("Personal.dic");
        QCOMPARE(engine.DictionaryCount(DictionaryKind::Custom), 1);
        QCOMPARE(engine.DictionaryValue(DictionaryKind::Custom, 0), personal);
        QCOMPARE(speller.DefaultCustomDictionary, personal);
        QCOMPARE(speller.DefaultCustomIndex(), 0);
        QVERIFY(speller.Close());
        const QString section = QLatin1String(kSpellerSection);
        // Numbers are spelled out here instead of using the constants, so changing a default makes
        // this test fail until the stored text is updated as well.
        QCOMPARE(IniFile::ReadString(env.Ini(), section, "SPELL_OPTIONS", {}), QStringLiteral("1247"));
        QCOMPARE(IniFile::ReadString(env.Ini(), section, "SPELL_PERFORMANCE", {}), QStringLiteral("0"));
        QCOMPARE(IniFile::ReadString(env.Ini(), section, "SUGGESTION_LIMIT", {}), QStringLiteral("10"));
        QCOMPARE(IniFile::ReadString(env.Ini(), section, "STANDARD_DICTIONARY_1", {}),
                 QStringLiteral("AMERICAN"));
        // The fallback is "x" so that a missing key cannot pass for one that is present and empty.
        QCOMPARE(IniFile::ReadString(env.Ini(), section, "STANDARD_DICTIONARY_2", "x"), QString());
        QCOMPARE(IniFile::ReadString(env.Ini(), section, "CUSTOM_DICTIONARY_1", {}), personal);
        QCOMPARE(IniFile::ReadString(env.Ini(), section, "DefaultCustomDictionary", {}), personal);
    }

    void makesThePersonalListOnAFirstRunOnly() {
        SpellerEnv env;
        {
            Speller first(env.Ini(), env.Dir.path());
            first.Open();
            // Removing the list before Close leaves an INI file that exists but names no custom
            // dictionary. The inner scope ends the first Speller before the second one opens the
            // same file.
            QVERIFY(first.Engine().RemoveDictionary(DictionaryKind::Custom, 0));
            QVERIFY(first.Close());
        }
        Speller second(env.Ini(), env.Dir.path());
        second.Open();
        QCOMPARE(second.Engine().DictionaryCount(DictionaryKind::Custom), 0);
        // -1 means that the default custom dictionary matches none of the open slots.
        QCOMPARE(second.DefaultCustomIndex(), -1);
    }

    void keepsSlotsOfDictionariesThatDoNotOpen() {
        SpellerEnv env;
        const QString binary = env.Dir.filePath("binary.vtc");
        // The size is passed because the data contains zero bytes; without it the array would end
        // after "VTC".
        QVERIFY(WriteAll(binary, QByteArray("VTC\0\0\x01", 6)));
        // In both lists the first entry cannot be loaded and a second follows it, so dropping the
        // failed one would shift the index of the next. The default differs from its slot in case
        // only.
        env.WriteIni("STANDARD_DICTIONARY_1=nosuch_XX\r\nSTANDARD_DICTIONARY_2=AMERICAN\r\n"
                     "CUSTOM_DICTIONARY_1=" +
                     binary.toUtf8() +
                     "\r\nCUSTOM_DICTIONARY_2=a_very_long_private_word_list.dic\r\n"
                     "DefaultCustomDictionary=A_VERY_LONG_PRIVATE_WORD_LIST.DIC\r\n");
        Speller speller(env.Ini(), env.Dir.path());
        speller.Open();
        const SpellEngine &engine = speller.Engine();
        QCOMPARE(engine.DictionaryCount(DictionaryKind::Standard), 2);
        QVERIFY(!engine.DictionaryLoaded(DictionaryKind::Standard, 0));
        QVERIFY(engine.DictionaryLoaded(DictionaryKind::Standard, 1));
        QVERIFY(engine.HasLoadedStandard());
        QCOMPARE(engine.DictionaryCount(DictionaryKind::Custom), 2);
        QVERIFY(!engine.DictionaryLoaded(DictionaryKind::Custom, 0));
        // The name is matched without regard to case, and the index counts the slot that failed to
        // load: 0 is the binary file, 1 the private list.
        QCOMPARE(speller.DefaultCustomIndex(), 1);
        QVERIFY(speller.Close());
        const QString section = QLatin1String(kSpellerSection);
        QCOMPARE(IniFile::ReadString(env.Ini(), section, "STANDARD_DICTIONARY_1", {}),
                 QStringLiteral("nosuch_XX"));
        QCOMPARE(IniFile::ReadString(env.Ini(), section, "STANDARD_DICTIONARY_2", {}),
                 QStringLiteral("AMERICAN"));
        QCOMPARE(IniFile::ReadString(env.Ini(), section, "CUSTOM_DICTIONARY_1", {}), binary);
        QCOMPARE(IniFile::ReadString(env.Ini(), section, "CUSTOM_DICTIONARY_2", {}),
                 QStringLiteral("a_very_long_private_word_list.dic"));
        // The default is stored with the capitals it was read with, not with the spelling of the
        // slot it matched.
        QCOMPARE(IniFile::ReadString(env.Ini(), section, "DefaultCustomDictionary", {}),
                 QStringLiteral("A_VERY_LONG_PRIVATE_WORD_LIST.DIC"));
        // A file that could not be loaded as a word list must not be rewritten on Close.
        QCOMPARE(ReadAll(binary), QByteArray("VTC\0\0\x01", 6));
    }

    void readsNumbersLikeEveryIntegerKey_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("performance");
        QTest::addColumn<int>("limit");
        // Text that is not a number reads as 0. The suggestion limit has a lower bound of 1, so
        // its 0 is raised to 1.
        QTest::newRow("not numbers")
            << QByteArray("SPELL_OPTIONS=lots\r\nSPELL_PERFORMANCE=x\r\nSUGGESTION_LIMIT=y\r\n") << 0 << 0
            << 1;
        // Options outside their range fall to 0, while the other two are held at the nearest
        // bound: -12 becomes -7 and 40 becomes 15.
        QTest::newRow("out of range")
            << QByteArray("SPELL_OPTIONS=99999\r\nSPELL_PERFORMANCE=-12\r\nSUGGESTION_LIMIT=40\r\n") << 0
            << -7 << 15;
        // 8195 is 8192 + 2 + 1 and has to come back whole, with no bit masked off.
        QTest::newRow("unknown bits kept")
            << QByteArray("SPELL_OPTIONS=8195\r\nSPELL_PERFORMANCE=3\r\nSUGGESTION_LIMIT=5\r\n") << 8195 << 3
            << 5;
    }
    void readsNumbersLikeEveryIntegerKey() {
        QFETCH(QByteArray, body);
        QFETCH(int, options);
        QFETCH(int, performance);
        QFETCH(int, limit);
        SpellerEnv env;
        env.WriteIni(body);
        Speller speller(env.Ini(), env.Dir.path());
        speller.Open();
        QCOMPARE(speller.Engine().Options(), options);
        QCOMPARE(speller.Engine().Performance(), performance);
        QCOMPARE(speller.Engine().SuggestionLimit(), limit);
    }

    void checksTheReply_data() {
        QTest::addColumn<QStringList>("paragraphs");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("result");
        QTest::addColumn<bool>("cancelled");
        // Each of the first two paragraphs starts with one of the prefixes, so only the third is
        // checked.
        QTest::newRow("prefixes skip quotes")
            << QStringList{"Qzx> teh quote", " > knwon quote", "my teh line", ""} << "Qzx> "
            << " > " << QStringList{} << QStringList{"teh"}
            << QStringList{"Qzx> teh quote", " > knwon quote", "my teh line", ""} << false;
        // Every string starts with the empty string, so a bare prefix test would skip the whole
        // text. An empty prefix must therefore count as no prefix.
        QTest::newRow("empty prefixes skip nothing")
            << QStringList{"Qzx> teh quote", "", "knwon"} << ""
            << "" << QStringList{} << QStringList{"Qzx", "teh", "knwon"}
            << QStringList{"Qzx> teh quote", "", "knwon"} << false;
        // The replacement made before the cancel stays in place, and "abuot" is never reached.
        QTest::newRow("cancel stops as cancelled")
            << QStringList{"teh knwon", "abuot"} << ""
            << "" << QStringList{"replace:the", "cancel"} << QStringList{"teh", "knwon"}
            << QStringList{"the knwon", "abuot"} << true;
        // Stop ends the check at once like cancel, but the status is not Cancelled and the closing
        // box still appears.
        QTest::newRow("stop keeps running")
            << QStringList{"teh knwon", "abuot"} << ""
            << "" << QStringList{"stop"} << QStringList{"teh"} << QStringList{"teh knwon", "abuot"} << false;
        // One answer changes three occurrences, the last in another paragraph. "Teh" is asked
        // about separately because the rule matches case, and "ignore" leaves it alone.
        QTest::newRow("replace all, then without asking")
            << QStringList{"teh cat and teh dog", "Teh end, teh"} << ""
            << "" << QStringList{"all:the", "ignore"} << QStringList{"teh", "Teh"}
            << QStringList{"the cat and the dog", "Teh end, the"} << false;
        QTest::newRow("ignore all") << QStringList{"knwon knwon", "knwon"} << ""
                                    << "" << QStringList{"ignoreall"} << QStringList{"knwon"}
                                    << QStringList{"knwon knwon", "knwon"} << false;
        // The two answers differ so that a replacement put at the wrong occurrence would show.
        // "exmaple" is misspelt on purpose and must not be asked about.
        QTest::newRow("tab and address stay")
            << QStringList{"a\tteh jd@exmaple.co.uk teh"} << ""
            << "" << QStringList{"replace:the", "replace:them"} << QStringList{"teh", "teh"}
            << QStringList{"a\tthe jd@exmaple.co.uk them"} << false;
        // Only the part "knwon" is selected and replaced; "well-" is left untouched in front of
        // it.
        QTest::newRow("hyphenated parts alone") << QStringList{"well-knwon"} << ""
                                                << "" << QStringList{"replace:known"} << QStringList{"knwon"}
                                                << QStringList{"well-known"} << false;
    }
    void checksTheReply() {
        QFETCH(QStringList, paragraphs);
        QFETCH(QString, prefix);
        QFETCH(QString, second);
        QFETCH(QStringList, script);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, result);
        QFETCH(bool, cancelled);
        SpellerEnv env;
        // Hyphenated parts alone; capitals looked up too, so the quote's initials are asked about.
        env.WriteIni("SPELL_OPTIONS=1");
        ScriptedPrompter prompter;
        // Meant for the closing box. Rows that cancel show no such box and leave this answer
        // unused.
        prompter.Queue(PromptAnswer::Ok);
        Speller speller(env.Ini(), env.Dir.path());
        speller.Open();
        ScriptedAsk ask;
        ask.Script.assign(script.begin(), script.end());
        speller.SetAsker(&ask);
        FakeText text(paragraphs);
        int sounds = 0;
        CheckReplyOptions options;
        options.QuotePrefix = prefix;
        options.SecondQuotePrefix = second;
        // Captures a local by reference, which holds because the options are used only within this
        // function.
        options.BeforePopup = [&sounds] { ++sounds; };
        const CheckStatus status = CheckReply(speller, text, options);
        QCOMPARE(status == CheckStatus::Cancelled, cancelled);
        QCOMPARE(ask.Asked, asked);
        // Each word has to be selected before the popup asks about it, and the selection must
        // cover exactly the characters of that word.
        QCOMPARE(text.Selected, asked);
        QCOMPARE(sounds, asked.size());
        QCOMPARE(text.Paragraphs, result);
        QCOMPARE(DoneBoxes(prompter), cancelled ? 0 : 1);
        QCOMPARE(prompter.Unexpected(), 0);
    }

    void replacementsKeepTheRestOfALongParagraph() {
        SpellerEnv env;
        Speller speller(env.Ini(), env.Dir.path());
        speller.Open();
        ScriptedAsk ask;
        // The replacements differ in length from the words: the first adds 6 characters and the
        // second removes 4. "lastt" therefore moves from offset 296 to 298, and using the old
        // offset would damage the text around it.
        ask.Script = {"replace:thereupon", "replace:a", "replace:last"};
        speller.SetAsker(&ask);
        QString filler;
        // The filler is 22 characters long, so 13 rounds give 286.
        while (filler.size() < 280)
            filler += QStringLiteral("the cat sat on a mat, ");
        const QString paragraph =
            QStringLiteral("teh ") + QStringLiteral("abuot ") + filler + QStringLiteral("lastt");
        QString expected = QStringLiteral("thereupon a ") + filler + QStringLiteral("last");
        FakeText text({paragraph, QStringLiteral("knwon")});
        CheckReplyOptions options;
        options.ConfirmationMessages = false;
        ScriptedPrompter prompter;
        QCOMPARE(CheckReply(speller, text, options), CheckStatus::Running);
        QCOMPARE(ask.Asked, (QStringList{"teh", "abuot", "lastt", "knwon"}));
        QCOMPARE(text.Paragraphs.first(), expected);
        QCOMPARE(text.Paragraphs.last(), QStringLiteral("knwon"));
        // Four words were asked about but the script holds three answers; "knwon" got the default
        // one and caused no edit.
        QCOMPARE(text.Steps, 3);
        // Confirmations off: no box at all.
        QVERIFY(prompter.Boxes().empty());
    }

    void startsWhereItIsTold() {
        SpellerEnv env;
        Speller speller(env.Ini(), env.Dir.path());
        speller.Open();
        ScriptedAsk ask;
        speller.SetAsker(&ask);
        FakeText text({"teh one", "knwon teh abuot", "wrold"});
        // A selection in the lower half should send the popup to the top, hence the three true
        // values expected below.
        text.LowerHalf = true;
        CheckReplyOptions options;
        options.FromParagraph = 1;
        // "knwon " takes up 6 characters, so the check begins at "teh". The offset applies to the
        // starting paragraph only: "wrold" at offset 0 of the next one is still found.
        options.FromOffset = 6;
        options.ConfirmationMessages = false;
        ScriptedPrompter prompter;
        CheckReply(speller, text, options);
        QCOMPARE(ask.Asked, (QStringList{"teh", "abuot", "wrold"}));
        QCOMPARE(ask.AtTop, (QList<bool>{true, true, true}));
    }

    void offersSetupWithoutADictionary_data() {
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<int>("setups");
        // A dictionary is ready to be chosen, yet setup must not be shown once the user has
        // declined.
        QTest::newRow("no") << PromptAnswer::No << "AMERICAN" << QStringList{} << 0;
        QTest::newRow("yes, one opened") << PromptAnswer::Yes << "AMERICAN" << QStringList{"knwon"} << 1;
        // Setup is shown but opens nothing, so the check ends without asking about a word or
        // showing the closing box.
        QTest::newRow("yes, none opened") << PromptAnswer::Yes << "" << QStringList{} << 1;
    }
    void offersSetupWithoutADictionary() {
        QFETCH(PromptAnswer, answer);
        QFETCH(QString, choose);
        QFETCH(QStringList, asked);
        QFETCH(int, setups);
        SpellerEnv env;
        // The only standard dictionary listed cannot be opened, which leaves the engine without a
        // loaded one.
        env.WriteIni("STANDARD_DICTIONARY_1=nosuch_XX\r\n");
        Speller speller(env.Ini(), env.Dir.path());
        speller.Open();
        ScriptedAsk ask;
        ask.Choose = choose;
        speller.SetAsker(&ask);
        FakeText text({"the knwon cat"});
        ScriptedPrompter prompter;
        prompter.Queue(answer);
        // The first answer is for the question about setup, this one for the closing box, which
        // appears only in the row where a dictionary gets opened.
        prompter.Queue(PromptAnswer::Ok);
        // The status is Running in all three rows, so declining setup does not count as
        // cancelling.
        QCOMPARE(CheckReply(speller, text, {}), CheckStatus::Running);
        QVERIFY(!prompter.Boxes().empty());
        QCOMPARE(prompter.Boxes().front().text, QLatin1String(kNoDictionaryText));
        QCOMPARE(prompter.Boxes().front().caption, QStringLiteral("Spell Check"));
        QCOMPARE(prompter.Boxes().front().buttons, PromptButtons::YesNo);
        QCOMPARE(ask.SetupShown, setups);
        QCOMPARE(ask.Asked, asked);
        QCOMPARE(DoneBoxes(prompter), asked.isEmpty() ? 0 : 1);
    }

    void survivesOddTexts() {
        SpellerEnv env;
        Speller speller(env.Ini(), env.Dir.path());
        speller.Open();
        ScriptedAsk ask;
        speller.SetAsker(&ask);
        CheckReplyOptions options;
        options.ConfirmationMessages = false;
        ScriptedPrompter prompter;
        // A text without paragraphs, unlike one with a single empty paragraph, has no valid index
        // at all.
        FakeText empty({});
        QCOMPARE(CheckReply(speller, empty, options), CheckStatus::Running);
        FakeText delimiters({"!!! ... -- ~~", "\x01\x02"});
        QCOMPARE(CheckReply(speller, delimiters, options), CheckStatus::Running);
        QVERIFY(ask.Asked.isEmpty());
        QString paragraph;
        while (paragraph.size() < 100000)
            paragraph += QStringLiteral("the cat sat ");
        // The long word comes after more than 100,000 characters of correct text and has to reach
        // the asker uncut.
        FakeText big({paragraph + QString(5000, QLatin1Char('q'))});
        QCOMPARE(CheckReply(speller, big, options), CheckStatus::Running);
        QCOMPARE(ask.Asked, QStringList{QString(5000, QLatin1Char('q'))});
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSpelling)
#include "tst_spelling.moc"
