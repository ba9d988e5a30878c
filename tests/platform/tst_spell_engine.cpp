/*
 * Tests SpellEngine against the system's English dictionary, a small Latin-1 dictionary from the
 * test data and files written on the spot. Dictionaries are opened as Standard or Custom, each
 * kind numbered from 0 in its own list; CheckWord and Suggest then work with what is loaded. The
 * tests cover the options that let words pass, character sets, refused files, limits and the exact
 * bytes AddWord leaves in a list. Each test builds its own engine where it needs one, so ignored
 * words and settings do not carry over.
 */
#include "platform/spell_engine.h"
#include "support/test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// RAVLEN_TEST_DATA must be a string literal, because the compiler joins it with the rest of the
// path.
QString LatinDic() {
    return QStringLiteral(RAVLEN_TEST_DATA "/spelling/latin1.dic");
}

bool EnglishInstalled() {
    return QFile::exists(SpellEngine::SystemDictionaryDir() + QStringLiteral("/en_US.dic"));
}

} // namespace

class TestSpellEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot first and skips the other tests if it fails.
    void initTestCase() {
        // The system's dictionary is part of the build's dependencies; without it nothing here is real.
        QVERIFY2(EnglishInstalled(), "hunspell-en-us is not installed");
    }

    void findsWordsAndSuggestsOnEnglish() {
        SpellEngine engine;
        QVERIFY(engine.OpenDictionary(DictionaryKind::Standard, QStringLiteral("AMERICAN"), false));
        // The name reported is the one used for opening, although the word list itself is a system
        // file with another name.
        QCOMPARE(engine.DictionaryName(DictionaryKind::Standard, 0), QStringLiteral("AMERICAN"));
        QCOMPARE(engine.CheckWord(QStringLiteral("knwon")).Result, WordCheck::NotFound);
        // A word that was not found comes back unchanged as its own replacement.
        QCOMPARE(engine.CheckWord(QStringLiteral("knwon")).Replacement, QStringLiteral("knwon"));
        QCOMPARE(engine.CheckWord(QStringLiteral("known")).Result, WordCheck::Correct);
        const QStringList suggestions = engine.Suggest(QStringLiteral("knwon"));
        QVERIFY(!suggestions.isEmpty());
        QCOMPARE(suggestions.first(), QStringLiteral("known"));
        QVERIFY(suggestions.size() <= engine.SuggestionLimit());
        // The limit cuts the list from the end, so with 1 the best guess, "known", is what
        // remains.
        engine.SetSuggestionLimit(1);
        QCOMPARE(engine.Suggest(QStringLiteral("knwon")), QStringList{QStringLiteral("known")});
        // Both apostrophes are one.
        QCOMPARE(engine.CheckWord(QStringLiteral("don\u2019t")).Result, WordCheck::Correct);
        QCOMPARE(engine.CheckWord(QStringLiteral("don't")).Result, WordCheck::Correct);
    }

    void optionsDecideWhatPasses_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("passes");
        // Each row adds at most one option to this base, so a change in the outcome can be traced
        // to that option.
        const int base = SpellOption::Always | SpellOption::AutoSuggest;
        QTest::newRow("paris, any case") << "paris" << base << true;
        // The dictionary has the capitalised name, so the lower-case form passes in the row above
        // and fails once case must match.
        QTest::newRow("paris, exact case") << "paris" << (base | SpellOption::ExactCase) << false;
        QTest::newRow("Paris, exact case") << "Paris" << (base | SpellOption::ExactCase) << true;
        QTest::newRow("QWK, full caps ignored") << "QWK" << (base | SpellOption::IgnoreFullCaps) << true;
        QTest::newRow("QWK, looked up") << "QWK" << base << false;
        QTest::newRow("Q is one letter") << "QX" << (base | SpellOption::IgnoreFullCaps) << true;
        // One small letter is enough to lose the full-capitals exemption, and the word is then
        // looked up and not found.
        QTest::newRow("QWk is not all caps") << "QWk" << (base | SpellOption::IgnoreFullCaps) << false;
        QTest::newRow("mp3, partial numbers ignored")
            << "mp3" << (base | SpellOption::IgnorePartialNumbers) << true;
        QTest::newRow("mp3, looked up") << "mp3" << base << false;
        // Letters among the digits make this a partial number, so ignoring pure numbers does not
        // excuse it.
        QTest::newRow("zq9x7, pure numbers only")
            << "zq9x7" << (base | SpellOption::IgnorePureNumbers) << false;
    }
    void optionsDecideWhatPasses() {
        QFETCH(QString, word);
        QFETCH(int, options);
        QFETCH(bool, passes);
        SpellEngine engine;
        QVERIFY(engine.OpenDictionary(DictionaryKind::Standard, QStringLiteral("en_US"), false));
        engine.SetOptions(options);
        // Any result but Correct counts as not passing, so the rows need not say which other
        // result they expect.
        QCOMPARE(engine.CheckWord(word).Result == WordCheck::Correct, passes);
    }

    void numberKinds_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("fullCaps");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<bool>("pure");
        QTest::newRow("capitals") << "QWK" << true << false << false;
        // A single capital does not count as a full-capitals word, while two do, as "QX" shows in
        // the option rows.
        QTest::newRow("one capital") << "Q" << false << false << false;
        // The kinds can overlap: the digit does not spoil the capitals, and it makes the word a
        // partial number as well.
        QTest::newRow("capitals and digit") << "QWK2" << true << true << false;
        QTest::newRow("digits") << "1994" << false << false << true;
        // The hyphen does not stop a word from being a pure number.
        QTest::newRow("digits with hyphen") << "555-1234" << false << false << true;
        QTest::newRow("lower") << "mp3" << false << true << false;
        // Capitals outside A to Z count too.
        QTest::newRow("accented capitals") << "ÉTÉ" << true << false << false;
    }
    void numberKinds() {
        QFETCH(QString, word);
        QFETCH(bool, fullCaps);
        QFETCH(bool, partial);
        QFETCH(bool, pure);
        QCOMPARE(IsFullCapsWord(word), fullCaps);
        QCOMPARE(IsPartialNumber(word), partial);
        QCOMPARE(IsPureNumber(word), pure);
    }

    void checksInTheDictionarysOwnCharacterSet() {
        SpellEngine engine;
        QVERIFY(engine.OpenDictionary(DictionaryKind::Standard, LatinDic(), false));
        // For a dictionary opened by path, the name is the file name without its folder and
        // ending.
        QCOMPARE(engine.DictionaryName(DictionaryKind::Standard, 0), QStringLiteral("latin1"));
        QCOMPARE(engine.CheckWord(QStringLiteral("café")).Result, WordCheck::Correct);
        QCOMPARE(engine.CheckWord(QStringLiteral("known")).Result, WordCheck::Correct);
        // Omega is not in the set; it must never be looked up as "?".
        QCOMPARE(engine.CheckWord(QStringLiteral("Ωmega")).Result, WordCheck::NotFound);
        QCOMPARE(engine.CheckWord(QStringLiteral("ωmega")).Result, WordCheck::NotFound);
        // A word that cannot be written in the dictionary's set gets no suggestions at all.
        QVERIFY(engine.Suggest(QStringLiteral("Ωmega")).isEmpty());
        // Suggestions have to be turned back from the dictionary's set, or the accented letter
        // would come out wrong.
        QVERIFY(engine.Suggest(QStringLiteral("cafe")).contains(QStringLiteral("café")));
    }

    void findsBareNamesIgnoringCase() {
        QTemporaryDir dir;
        // The two copies differ from each other in case, and "latin1" matches neither exactly, so
        // both the word list and its affix file must be found by ignoring case.
        QVERIFY(QFile::copy(LatinDic(), dir.filePath("Latin1.DIC")));
        QVERIFY(
            QFile::copy(QStringLiteral(RAVLEN_TEST_DATA "/spelling/latin1.aff"), dir.filePath("LATIN1.aff")));
        SpellEngine engine;
        engine.DictionaryDir = dir.path();
        QVERIFY(engine.OpenDictionary(DictionaryKind::Standard, QStringLiteral("latin1"), false));
        // Opening the same file again under another spelling is accepted and takes the next place,
        // 1, where the value stays as it was given.
        QVERIFY(engine.OpenDictionary(DictionaryKind::Standard, QStringLiteral("LATIN1.dic"), false));
        QCOMPARE(engine.DictionaryValue(DictionaryKind::Standard, 1), QStringLiteral("LATIN1.dic"));
        QCOMPARE(engine.CheckWord(QStringLiteral("café")).Result, WordCheck::Correct);
        // AMERICAN is looked for in this folder too, where it is not.
        QVERIFY(!engine.OpenDictionary(DictionaryKind::Standard, QStringLiteral("AMERICAN"), false));
    }

    void refusesBrokenDictionaries_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("dic");
        QTest::addColumn<bool>("withAff");
        QTest::addColumn<QByteArray>("aff");
        QTest::newRow("no aff") << "standard" << QByteArray("1\nword\n") << false << QByteArray();
        // The affix file is good in this row and in the next two, so the word list alone is the
        // reason for refusal.
        QTest::newRow("empty dic") << "standard" << QByteArray() << true << QByteArray("SET UTF-8\n");
        // The first line of a Hunspell word list must be the number of words.
        QTest::newRow("no count") << "standard" << QByteArray("word\nother\n") << true
                                  << QByteArray("SET UTF-8\n");
        QTest::newRow("missing dic") << "standard" << QByteArray("<none>") << true
                                     << QByteArray("SET UTF-8\n");
        QTest::newRow("set Qt cannot convert")
            << "standard" << QByteArray("1\nword\n") << true << QByteArray("SET X-NO-SUCH-SET\n");
        // The length is given because the text holds a zero byte, at which a plain literal would
        // end. Eleven counts 3 letters, 3 control bytes, 4 letters and the literal's closing zero.
        QTest::newRow("custom with NULs")
            << "custom" << QByteArray("VTC\0\x01\x02word", 11) << false << QByteArray();
        QTest::newRow("custom too large") << "custom" << QByteArray("<large>") << false << QByteArray();
    }
    void refusesBrokenDictionaries() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, dic);
        QFETCH(bool, withAff);
        QFETCH(QByteArray, aff);
        QTemporaryDir dir;
        const QString path = dir.filePath("broken.dic");
        if (dic == "<large>") {
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly));
            // resize makes a file of 17825792 bytes without the test having to build that much
            // data.
            QVERIFY(big.resize(17 * 1024 * 1024));
        } else if (dic != "<none>") {
            QVERIFY(WriteAll(path, dic));
        }
        if (withAff)
            QVERIFY(WriteAll(dir.filePath("broken.aff"), aff));
        const DictionaryKind which = kind == "custom" ? DictionaryKind::Custom : DictionaryKind::Standard;
        // Kept so that the end of the test can show that a refused AddWord left the file as it
        // was.
        const QByteArray before = ReadAll(path);
        SpellEngine engine;
        QVERIFY(!engine.OpenDictionary(which, path, false));
        QCOMPARE(engine.DictionaryCount(which), 0);
        // At start-up it keeps its place in the settings.
        QVERIFY(!engine.OpenDictionary(which, path, true));
        // The count includes dictionaries that failed to load. With true as the last argument the
        // call still returns false, but the entry is kept with its path, so a place in the list
        // does not mean the dictionary is usable.
        QCOMPARE(engine.DictionaryCount(which), 1);
        QCOMPARE(engine.DictionaryValue(which, 0), path);
        QVERIFY(!engine.DictionaryLoaded(which, 0));
        QVERIFY(!engine.HasLoadedStandard());
        if (which == DictionaryKind::Custom) {
            // An entry that is not loaded must refuse new words, or a line of text would be added
            // to a file that is no word list.
            QVERIFY(!engine.AddWord(QStringLiteral("word"), 0).Ok);
            QCOMPARE(ReadAll(path), before);
        }
    }

    void limitsTheNumberAndLengthOfDictionaries() {
        QTemporaryDir dir;
        SpellEngine engine;
        engine.ProgramDir = dir.path();
        // None of these files exists. A custom list may be missing when it is opened, so every one
        // of them still takes a place.
        for (int i = 1; i <= SpellEngine::kMaxDictionaries; ++i)
            QVERIFY(
                engine.OpenDictionary(DictionaryKind::Custom, QStringLiteral("list%1.dic").arg(i), false));
        // The last argument does not help against the limits: a list too many or a path too long
        // gets no place, unlike a broken file.
        QVERIFY(!engine.OpenDictionary(DictionaryKind::Custom, QStringLiteral("list11.dic"), true));
        QCOMPARE(engine.DictionaryCount(DictionaryKind::Custom), SpellEngine::kMaxDictionaries);
        // The last part alone has 300 characters, so the path is too long wherever the temporary
        // directory lies.
        const QString longPath = dir.path() + QLatin1Char('/') + QString(300, QLatin1Char('x'));
        QVERIFY(!engine.OpenDictionary(DictionaryKind::Standard, longPath, true));
        QCOMPARE(engine.DictionaryCount(DictionaryKind::Standard), 0);
        QVERIFY(engine.RemoveDictionary(DictionaryKind::Custom, 0));
        // By now one list has been removed, so place 9 must be past the end.
        QVERIFY(!engine.RemoveDictionary(DictionaryKind::Custom, 9));
        // Removing place 0 moves the later lists down by one, so places noted earlier no longer
        // fit.
        QCOMPARE(engine.DictionaryValue(DictionaryKind::Custom, 0), QStringLiteral("list2.dic"));
        // A bare name of a custom list is resolved against ProgramDir.
        QCOMPARE(engine.CustomPath(0), dir.filePath("list2.dic"));
        QCOMPARE(engine.DictionaryName(DictionaryKind::Custom, 0), QStringLiteral("list2"));
    }

    void addAppendsOneLineAndLasts() {
        QTemporaryDir dir;
        const QString list = dir.filePath("mine.dic");
        // The last line has no line end, and two words carry a slash with flags. The added word
        // must get a line of its own and the old bytes must stay.
        const QByteArray before("alpha/XY\r\nravlen\r\nbeta/Z");
        QVERIFY(WriteAll(list, before));
        {
            SpellEngine engine;
            QVERIFY(engine.OpenDictionary(DictionaryKind::Custom, list, false));
            QVERIFY(engine.OpenDictionary(DictionaryKind::Standard, QStringLiteral("AMERICAN"), false));
            engine.SetOptions(kDefaultSpellOptions);
            QCOMPARE(engine.CheckWord(QStringLiteral("beta")).Result, WordCheck::Correct);
            // The list holds "ravlen" in small letters, and the capitalised form passes as well.
            QCOMPARE(engine.CheckWord(QStringLiteral("Ravlen")).Result, WordCheck::Correct);
            QCOMPARE(engine.CheckWord(QStringLiteral("Zorpling")).Result, WordCheck::NotFound);
            const DictionaryAddResult added = engine.AddWord(QStringLiteral("Zorpling"), 0);
            QVERIFY2(added.Ok, qPrintable(added.Error));
            QCOMPARE(engine.CheckWord(QStringLiteral("Zorpling")).Result, WordCheck::Correct);
            // Hunspell learnt it too, so its forms pass.
            QCOMPARE(engine.CheckWord(QStringLiteral("ZORPLING")).Result, WordCheck::Correct);
        }
        // The first line end closes the open "beta/Z" line and the second closes the new word.
        // Without the first, the file would end in "beta/ZZorpling".
        QCOMPARE(ReadAll(list), before + "\r\nZorpling\r\n");
        // A new engine with the custom list alone shows that the word comes from the file and not
        // from the memory of the engine before.
        SpellEngine next;
        QVERIFY(next.OpenDictionary(DictionaryKind::Custom, list, false));
        QCOMPARE(next.CheckWord(QStringLiteral("Zorpling")).Result, WordCheck::Correct);
        QCOMPARE(next.CheckWord(QStringLiteral("alpha")).Result, WordCheck::Correct);
        // What follows the slash is not part of the word, so the line as a whole does not match.
        QCOMPARE(next.CheckWord(QStringLiteral("alpha/XY")).Result, WordCheck::NotFound);
    }

    void addKeepsAPcSetListInItsSet() {
        QTemporaryDir dir;
        const QString list = dir.filePath("pc.dic");
        // The byte 0x82 is an accented e in the PC character set. It is not valid UTF-8 on its
        // own, so the list has to be read in that set.
        const QByteArray before("caf\x82\r\n");
        QVERIFY(WriteAll(list, before));
        SpellEngine engine;
        QVERIFY(engine.OpenDictionary(DictionaryKind::Custom, list, false));
        QCOMPARE(engine.CheckWord(QStringLiteral("café")).Result, WordCheck::Correct);
        QVERIFY(engine.AddWord(QStringLiteral("né€"), 0).Ok);
        // The accented e is written as 0x82 like the one already there. The euro sign has no place
        // in the set and becomes a question mark.
        QCOMPARE(ReadAll(list), before + "n\x82?\r\n");
        // A missing list is created by its first word.
        QVERIFY(engine.OpenDictionary(DictionaryKind::Custom, dir.filePath("new.dic"), false));
        // Opening alone must not create the file; the first AddWord does that.
        QVERIFY(!QFile::exists(dir.filePath("new.dic")));
        // Place 1 is the second custom list, as the PC list still holds place 0.
        QVERIFY(engine.AddWord(QStringLiteral("neuword"), 1).Ok);
        QCOMPARE(ReadAll(dir.filePath("new.dic")), QByteArray("neuword\r\n"));
    }

    void ignoreAndReplaceLastOneSession() {
        SpellEngine engine;
        QVERIFY(engine.OpenDictionary(DictionaryKind::Standard, QStringLiteral("AMERICAN"), false));
        engine.IgnoreAll(QStringLiteral("knwon"));
        engine.ReplaceAll(QStringLiteral("teh"), QStringLiteral("the"));
        QCOMPARE(engine.CheckWord(QStringLiteral("knwon")).Result, WordCheck::Correct);
        const WordCheckResult replaced = engine.CheckWord(QStringLiteral("teh"));
        // A word set for replacement has a result of its own, so a caller can put in the new text
        // without asking.
        QCOMPARE(replaced.Result, WordCheck::AutoReplace);
        QCOMPARE(replaced.Replacement, QStringLiteral("the"));
        // ReplaceAll matches the exact case, so "Teh" is not covered by "teh".
        QCOMPARE(engine.CheckWord(QStringLiteral("Teh")).Result, WordCheck::NotFound);
        // This forgets both the ignored word and the replacement but keeps the dictionary open, so
        // the two words are looked up again and not found.
        engine.ResetSession();
        QCOMPARE(engine.CheckWord(QStringLiteral("knwon")).Result, WordCheck::NotFound);
        QCOMPARE(engine.CheckWord(QStringLiteral("teh")).Result, WordCheck::NotFound);
    }

    void holdsSettingsInRange() {
        SpellEngine engine;
        // Values out of range are moved to the nearest end instead of being refused: 0 becomes 1,
        // and 99 becomes the maximum.
        engine.SetSuggestionLimit(0);
        QCOMPARE(engine.SuggestionLimit(), 1);
        engine.SetSuggestionLimit(99);
        QCOMPARE(engine.SuggestionLimit(), SpellEngine::kMaxSuggestionLimit);
        // Performance runs from -7 to 7, so -20 and 9 end up at those two ends.
        engine.SetPerformance(-20);
        QCOMPARE(engine.Performance(), -7);
        engine.SetPerformance(9);
        QCOMPARE(engine.Performance(), 7);
    }

    void survivesHugeAndOddWords() {
        SpellEngine engine;
        QVERIFY(engine.OpenDictionary(DictionaryKind::Standard, QStringLiteral("AMERICAN"), false));
        const QString huge(5000, QLatin1Char('a'));
        QCOMPARE(engine.CheckWord(huge).Result, WordCheck::NotFound);
        // Even a word of 5000 letters comes back whole as its replacement, so nothing of the
        // user's text is cut.
        QCOMPARE(engine.CheckWord(huge).Replacement, huge);
        QVERIFY(engine.Suggest(huge).isEmpty());
        // An empty word has nothing to look up and passes as correct.
        QCOMPARE(engine.CheckWord(QString()).Result, WordCheck::Correct);
        QVERIFY(engine.Suggest(QStringLiteral("  ")).isEmpty());
        // The literal is split because "\x01b" would be read as one hexadecimal escape and swallow
        // the letter b.
        QCOMPARE(engine
                     .CheckWord(QStringLiteral("a\x01"
                                               "b"))
                     .Result,
                 WordCheck::NotFound);
    }
};

// The engine tests need no windows, so a main without a GUI is enough.
QTEST_GUILESS_MAIN(TestSpellEngine)
#include "tst_spell_engine.moc"
