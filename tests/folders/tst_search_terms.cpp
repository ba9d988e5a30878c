/*
 * Drives the search-text parser, the byte matcher, the history functions and the settings
 * functions directly, with no window or event loop. Most cases run as data tables: a _data slot
 * fills the rows, and the slot of the same name runs once for each row. Text goes through
 * ParseSearchText, and its Terms are then compared or matched against a field's bytes. The history
 * cases go through real INI files in temporary folders, so no test leaves state for the next one.
 */
#include "app/settings.h"
#include "folders/search_history.h"
#include "folders/search_terms.h"
#include "platform/ini_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// QTest carries column values in QVariant, so both enums are made known to the meta-type system
// before a table can hold them.
Q_DECLARE_METATYPE(SearchMode)
Q_DECLARE_METATYPE(SearchTextProblem)

class TestSearchTerms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // In rows with a problem, the mode and the words are only placeholders: the test returns
    // before it compares them.
    void splitsTextIntoTerms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SearchTextProblem>("problem");
        QTest::addColumn<SearchMode>("mode");
        QTest::addColumn<QStringList>("words");

        const auto ok = SearchTextProblem::None;
        QTest::newRow("and") << "fred & barney" << ok << SearchMode::All << QStringList{"FRED", "BARNEY"};
        QTest::newRow("or") << "fred | barney" << ok << SearchMode::Any << QStringList{"FRED", "BARNEY"};
        QTest::newRow("and without blanks") << "a&b" << ok << SearchMode::All << QStringList{"A", "B"};
        QTest::newRow("or without blanks") << "a|b" << ok << SearchMode::Any << QStringList{"A", "B"};
        QTest::newRow("both") << "a&b|c&d" << SearchTextProblem::BothAndOr << SearchMode::Single
                              << QStringList{};
        QTest::newRow("both, one each")
            << "a&b|c" << SearchTextProblem::BothAndOr << SearchMode::Single << QStringList{};
        // Splitting leaves just one piece that is not blank, so this is no combined search. The
        // whole text stays one term, with its separator.
        QTest::newRow("one word before the separator")
            << "ABC&" << ok << SearchMode::Single << QStringList{"ABC&"};
        QTest::newRow("blank run after the separator")
            << "fred | " << ok << SearchMode::Single << QStringList{"FRED |"};
        // The pieces are "x", an empty one and "y". The empty one is dropped, and the two left
        // still make an All search.
        QTest::newRow("empty run between separators")
            << "x && y" << ok << SearchMode::All << QStringList{"X", "Y"};
        // Repeated terms are kept, so Words follows the typed pieces one for one.
        QTest::newRow("a term twice") << "fred|fred" << ok << SearchMode::Any << QStringList{"FRED", "FRED"};
        QTest::newRow("order kept") << "zed & amy & bob" << ok << SearchMode::All
                                    << QStringList{"ZED", "AMY", "BOB"};
        QTest::newRow("blanks only") << "   " << SearchTextProblem::Empty << SearchMode::Single
                                     << QStringList{};
        QTest::newRow("nothing") << "" << SearchTextProblem::Empty << SearchMode::Single << QStringList{};
        QTest::newRow("trimmed single")
            << "  bedrock  " << ok << SearchMode::Single << QStringList{"BEDROCK"};
        QTest::newRow("non-ASCII letters as typed") << QString::fromUtf8("müller") << ok << SearchMode::Single
                                                    << QStringList{QString::fromUtf8("MüLLER")};
        // 36 characters go in and 29 come out: the 26 letters and the digits 0, 1 and 2.
        QTest::newRow("cut to the control's length")
            << "abcdefghijklmnopqrstuvwxyz0123456789" << ok << SearchMode::Single
            << QStringList{"ABCDEFGHIJKLMNOPQRSTUVWXYZ012"};
    }
    void splitsTextIntoTerms() {
        QFETCH(QString, text);
        QFETCH(SearchTextProblem, problem);
        QFETCH(SearchMode, mode);
        QFETCH(QStringList, words);
        const ParsedSearchText parsed = ParseSearchText(text);
        QCOMPARE(parsed.Problem, problem);
        if (problem != SearchTextProblem::None)
            return;
        QCOMPARE(parsed.Terms.Mode, mode);
        QCOMPARE(parsed.Terms.Words, words);
        // Terms holds the byte form of Words, so both lists must have the same length.
        QCOMPARE(parsed.Terms.Terms.size(), words.size());
    }

    // The message bytes are the PC character set: the term must be too.
    void termsAreInThePcCharacterSet() {
        const ParsedSearchText parsed = ParseSearchText(QString::fromUtf8("müller & straße"));
        // In the PC character set ü is 0x81 and ß is 0xE1. The literal is broken after \xE1
        // because a hex escape takes in every hex digit that follows, and the E of STRASSE's last
        // letter would become part of it.
        QCOMPARE(parsed.Terms.Terms, (QList<QByteArray>{"M\x81LLER", "STRA\xE1"
                                                                     "E"}));
    }

    // The fields are given in upper case, as the parsed terms are. The rows differ in how many
    // terms must occur and in where a term may lie in the field.
    void matchesFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("matches");
        QTest::newRow("and: both in the field") << "fred & barney" << QByteArray("FRED BARNEY") << true;
        QTest::newRow("and: one missing") << "fred & barney" << QByteArray("FRED FLINTSTONE") << false;
        QTest::newRow("or: one is enough") << "fred | barney" << QByteArray("BARNEY RUBBLE") << true;
        QTest::newRow("or: none") << "fred | barney" << QByteArray("WILMA") << false;
        QTest::newRow("substring, not word") << "rock" << QByteArray("BEDROCKS") << true;
        // The term is the four bytes "ABC&", so a field with only "ABC" does not contain it.
        QTest::newRow("single keeps the separator") << "ABC&" << QByteArray("ABC") << false;
        QTest::newRow("empty field") << "fred" << QByteArray() << false;
    }
    void matchesFields() {
        QFETCH(QString, text);
        QFETCH(QByteArray, field);
        QFETCH(bool, matches);
        const ParsedSearchText parsed = ParseSearchText(text);
        QCOMPARE(parsed.Problem, SearchTextProblem::None);
        QCOMPARE(parsed.Terms.Matches(field), matches);
    }

    void upperCasesOnlyAsciiLetters() {
        // The braces lie just after z in ASCII, and 0x81 and 0xE3 lie above ASCII. All four must
        // come through unchanged, while the z after them still becomes Z.
        const QByteArray field("fred m\x81ller {}\xE3z");
        // The function writes into a buffer of the caller, which must have room for as many bytes
        // as the field.
        QByteArray upper(field.size(), '\0');
        UpperSearchBytes(field.constData(), field.size(), upper.data());
        QCOMPARE(upper, QByteArray("FRED M\x81LLER {}\xE3Z"));
        QCOMPARE(UpperSearchText(QString::fromUtf8("abc äz")), QString::fromUtf8("ABC äZ"));
    }

    void historyPutsNewTextFirst_data() {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("updated");
        QTest::newRow("empty history") << QStringList{} << "FRED" << QStringList{"FRED"};
        QTest::newRow("new text") << QStringList{"ONE", "TWO"} << "FRED" << QStringList{"FRED", "ONE", "TWO"};
        // Entries are compared without regard to case. The old "Fred" goes, and the new spelling
        // takes the front.
        QTest::newRow("already there in another case")
            << QStringList{"one", "Fred", "two"} << "FRED" << QStringList{"FRED", "one", "two"};
        // Of two entries that differ only in case, the earlier spelling stays: "one" is kept and
        // "ONE" goes.
        QTest::newRow("duplicates in the history go")
            << QStringList{"one", "ONE", "two"} << "X" << QStringList{"X", "one", "two"};
        // The list gets 25 entries, T1 to T25. NEW and T1 to T20 make the 21 that are kept, so the
        // last five fall off.
        QStringList twenty;
        for (int i = 1; i <= 25; ++i)
            twenty << QStringLiteral("T%1").arg(i);
        QStringList kept = QStringList{"NEW"} + twenty.mid(0, 20);
        QTest::newRow("at most 21") << twenty << "NEW" << kept;
    }
    void historyPutsNewTextFirst() {
        QFETCH(QStringList, history);
        QFETCH(QString, text);
        QFETCH(QStringList, updated);
        QCOMPARE(UpdatedSearchHistory(text, history), updated);
    }

    void historyIsReadFromTheSearchSection() {
        QTemporaryDir dir;
        const QString ini = dir.filePath("RAVLEN.INI");
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The same key stands first in another section, which must not be read. Section and key
        // names come in mixed case, and key 2 stands before key 1, so the result must follow the
        // key numbers and not the file order.
        QByteArray text =
            "[Ravlen]\r\nLastSearch1=NOT THIS\r\n[search]\r\nlastsearch2=SECOND\r\nLastSearch1=FIRST\r\n"
            "LastSearch3=\r\nLastSearch4=" +
            QByteArray(40, 'L') + "\r\n";
        for (int n = 5; n <= 22; ++n)
            text += "LastSearch" + QByteArray::number(n) + "=E" + QByteArray::number(n) + "\r\n";
        file.write(text);
        file.close();

        // The empty LastSearch3 leaves no gap, and the 40 letters of LastSearch4 are cut to
        // kSearchTextMax. Keys 21 and 22 are in the file but not in the result, since reading ends
        // at 20.
        QStringList expected{"FIRST", "SECOND", QString(kSearchTextMax, u'L')};
        for (int n = 5; n <= 20; ++n)
            expected << QStringLiteral("E%1").arg(n);
        QCOMPARE(ReadSearchHistory(ini), expected);
    }

    void historyWrittenIsReadBack() {
        QTemporaryDir dir;
        const QString ini = dir.filePath("RAVLEN.INI");
        QVERIFY(IniFile::WriteString(ini, "Ravlen", "SearchBody", "Yes"));
        QStringList list;
        for (int n = 1; n <= kSearchHistoryWritten; ++n)
            list << QStringLiteral("TEXT %1").arg(n);
        QVERIFY(WriteSearchHistory(ini, list));
        QCOMPARE(ReadSearchHistory(ini), list.mid(0, kSearchHistoryRead));
        // More entries are written than are read back, so the last one is looked up by its key.
        QCOMPARE(IniFile::ReadString(ini, "Search", "LastSearch21", ""), QString("TEXT 21"));
        QCOMPARE(IniFile::ReadString(ini, "Ravlen", "SearchBody", ""), QString("Yes"));
    }

    void criteriaGoIntoTheSettings() {
        Config config;
        // The flags stand for To, From, Subject and Body in that order. They alternate, so a
        // mix-up of two neighbours would show.
        StoreSearchCriteria(config, "FRED", {false, true, false, true});
        QCOMPARE(config.LastSearchString, QString("FRED"));
        const SearchFields fields = SearchFieldsOf(config);
        QCOMPARE(fields.To, false);
        QCOMPARE(fields.From, true);
        QCOMPARE(fields.Subject, false);
        QCOMPARE(fields.Body, true);
    }
};

QTEST_GUILESS_MAIN(TestSearchTerms)
#include "tst_search_terms.moc"
