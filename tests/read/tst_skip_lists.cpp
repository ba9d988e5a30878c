/*
 * Checks how lists of skip entries are read from files and matched against the To, From and
 * Subject fields of a message header. The tests climb in steps: text is split into entries, files
 * are loaded into SkipLists, SkipMatcher looks for entries inside a text, and MakeSkipTest joins
 * lists and flags into one test on a header block. Most tests are driven by tables whose rows each
 * state one rule. The matcher is also compared with Contains(), a slow but simple search, on
 * thousands of random texts.
 */
#include "packet/qwk_header.h"
#include "read/skip_lists.h"
#include "support/test_files.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Entries = QList<QByteArray>;

// A header block with the three fields set as a file would hold them (blank padded).
QByteArray Header(const QByteArray &to, const QByteArray &from, const QByteArray &subject) {
    // Each replace below swaps as many blanks as the text has bytes, so the block keeps its
    // length. Nothing is cut to the field's width, so callers must pass texts that fit.
    QByteArray block(kBlockSize, ' ');
    block.replace(QwkHeader::kToOffset, to.size(), to);
    block.replace(QwkHeader::kFromOffset, from.size(), from);
    block.replace(QwkHeader::kSubjectOffset, subject.size(), subject);
    return block;
}

// Folds only a to z and leaves bytes from 0x80 up as they are, the same rule the "8-bit bytes are
// not folded" row sets for the matcher.
QByteArray AsciiUpper(QByteArray text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// The plain containment test, one entry after another.
bool Contains(const Entries &entries, QByteArrayView text) {
    // Both sides are folded, so neither the case of the entry nor that of the text matters. Empty
    // entries are passed over because QByteArray finds an empty string in every text.
    const QByteArray upper = AsciiUpper(text.toByteArray());
    for (const QByteArray &e : entries)
        if (!e.isEmpty() && upper.contains(AsciiUpper(e)))
            return true;
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Entries)

class TestSkipLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsEntriesOfAFile_data();
    void readsEntriesOfAFile();
    void unreadableFilesAreEmptyLists();
    void loadsTheThreeFilesOfTheProgramDirectory();
    void matchesEntriesInsideTexts_data();
    void matchesEntriesInsideTexts();
    void manyEntriesMatchAsPlainContainmentDoes();
    void testsTheTrimmedFieldsOfAHeader_data();
    void testsTheTrimmedFieldsOfAHeader();
    void skipsNothingWhenNothingCanBeSkipped();
};

void TestSkipLists::readsEntriesOfAFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Entries>("entries");

    QTest::newRow("LF") << QByteArray("SMITH\nJONES\n") << Entries{"SMITH", "JONES"};
    QTest::newRow("CR LF") << QByteArray("SMITH\r\nJONES\r\n") << Entries{"SMITH", "JONES"};
    QTest::newRow("no final line break") << QByteArray("SMITH\r\nJONES") << Entries{"SMITH", "JONES"};
    // A line of blanks or tabs alone gives no entry, but the next row shows that blanks around
    // other text stay part of the entry.
    QTest::newRow("empty and blank lines")
        << QByteArray("\r\n  \r\n\t\nSMITH\n\n \t \nJONES\n") << Entries{"SMITH", "JONES"};
    QTest::newRow("inner blanks kept") << QByteArray(" A B \n") << Entries{" A B "};
    // Of 300 bytes the first 255 are kept. The other 45 are dropped and do not become an entry of
    // their own, so Y comes second.
    QTest::newRow("long line cut") << QByteArray(300, 'x') + "\nY" << Entries{QByteArray(255, 'x'), "Y"};
    // The two UTF-8 bytes C3 BC become the one PC byte 81. The byte order mark in the second line
    // is not at the start of the file, so it is converted like other text and ends as a question
    // mark.
    QTest::newRow("UTF-8 to PC bytes")
        << QByteArray("M\xC3\xBCller\n\xEF\xBB\xBFX\n") << Entries{"M\x81ller", "?X"};
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFSMITH\n") << Entries{"SMITH"};
    // Neither line is valid UTF-8: 81 has no lead byte before it, and C4 is not followed by a
    // continuation byte. Such a file is taken as PC bytes already.
    QTest::newRow("PC bytes kept") << QByteArray("M\x81ller\n\xC4\xCD\n") << Entries{"M\x81ller", "\xC4\xCD"};
    // The explicit lengths are needed because a literal would otherwise end at its first NUL. A
    // NUL is not a blank, so a line holding just one is still an entry.
    QTest::newRow("NUL bytes kept") << QByteArray("A\0B\n\0\n", 6)
                                    << Entries{QByteArray("A\0B", 3), QByteArray(1, '\0')};
    QTest::newRow("empty file") << QByteArray() << Entries{};
}

void TestSkipLists::readsEntriesOfAFile() {
    QFETCH(QByteArray, file);
    QFETCH(Entries, entries);
    // The same bytes must give the same entries from memory and through a file.
    QCOMPARE(SkipEntries(file), entries);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SkipFrom.Rvl"));
    QVERIFY(WriteAll(path, file));
    QCOMPARE(ReadSkipFile(path), entries);
}

void TestSkipLists::unreadableFilesAreEmptyLists() {
    QTemporaryDir dir;
    QVERIFY(ReadSkipFile(dir.filePath(QStringLiteral("missing.Rvl"))).isEmpty());
    // A directory with the list's name exists but cannot be read as a file, which must count as an
    // empty list too.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("SkipTo.Rvl")));
    QVERIFY(ReadSkipFile(dir.filePath(QStringLiteral("SkipTo.Rvl"))).isEmpty());
    SkipLists lists;
    // An entry set beforehand shows that Load() replaces the lists even when it finds nothing to
    // read.
    lists.Set({"OLD"}, {}, {});
    lists.Load(dir.path());
    QVERIFY(lists.IsEmpty());
}

void TestSkipLists::loadsTheThreeFilesOfTheProgramDirectory() {
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath(kSkipToFile), "SYSOP\r\n"));
    // Names in another spelling are found, as every fixed name is.
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("SKIPFROM.RVL")), "SMITH\n"));
    QVERIFY(WriteAll(dir.filePath(kSkipSubjFile), "FOR SALE\nWANTED"));
    SkipLists lists;
    lists.Load(dir.path());
    QCOMPARE(lists.To(), Entries{"SYSOP"});
    QCOMPARE(lists.From(), Entries{"SMITH"});
    QCOMPARE(lists.Subj(), (Entries{"FOR SALE", "WANTED"}));
    // Loading again forgets what is gone.
    QVERIFY(QFile::remove(dir.filePath(kSkipToFile)));
    // Only the To file was removed, so its list must become empty while the From list is read
    // again unchanged.
    lists.Load(dir.path());
    QVERIFY(lists.To().isEmpty());
    QCOMPARE(lists.From(), Entries{"SMITH"});
}

void TestSkipLists::matchesEntriesInsideTexts_data() {
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("matches");

    QTest::newRow("inside a name") << Entries{"SMITH"} << QByteArray("John Smith") << true;
    QTest::newRow("start of a name") << Entries{"SMITH"} << QByteArray("Smithers") << true;
    QTest::newRow("lower-case entry") << Entries{"smith"} << QByteArray("JOHN SMITH") << true;
    QTest::newRow("part of the entry only") << Entries{"SMITH"} << QByteArray("John Smit") << false;
    QTest::newRow("no entry") << Entries{"SMITH", "JONES"} << QByteArray("Mary Baker") << false;
    QTest::newRow("second entry") << Entries{"SMITH", "JONES"} << QByteArray("Tom Jones") << true;
    // After ABAB the next byte is A, not C. The search has to go on from the second AB instead of
    // starting afresh, or it misses the entry at offset 2.
    QTest::newRow("entry after a false start") << Entries{"ABABC"} << QByteArray("ABABABC") << true;
    QTest::newRow("entry inside another's path") << Entries{"SHE", "HERS"} << QByteArray("USHERS") << true;
    // BCD also lies inside ABCDE. The text follows the longer entry for three letters and then
    // breaks off, yet the shorter one must still be reported.
    QTest::newRow("suffix of a longer entry") << Entries{"ABCDE", "BCD"} << QByteArray("XBCDX") << true;
    QTest::newRow("shorter entry after a longer")
        << Entries{"FOR SALE", "SALE"} << QByteArray("Yard sale") << true;
    QTest::newRow("8-bit bytes") << Entries{"M\x81LLER"} << QByteArray("Hans M\x81ller") << true;
    // In code page 437 these two bytes are the small and capital u umlaut; they still count as
    // different.
    QTest::newRow("8-bit bytes are not folded") << Entries{"\x81"} << QByteArray("\x9A") << false;
    QTest::newRow("NUL inside an entry") << Entries{QByteArray("A\0B", 3)} << QByteArray("XA\0BX", 5) << true;
    QTest::newRow("entry longer than any field")
        << Entries{QByteArray(26, 'A')} << QByteArray(25, 'A') << false;
    QTest::newRow("empty text") << Entries{"A"} << QByteArray() << false;
    QTest::newRow("no entries") << Entries{} << QByteArray("anything") << false;
}

void TestSkipLists::matchesEntriesInsideTexts() {
    QFETCH(Entries, entries);
    QFETCH(QByteArray, text);
    QFETCH(bool, matches);
    const SkipMatcher matcher(entries, QwkHeader::kFromSize);
    QCOMPARE(matcher.Matches(text), matches);
}

// Runs the matcher and Contains() on the same random texts and demands equal answers.
void TestSkipLists::manyEntriesMatchAsPlainContainmentDoes() {
    // Few letters make entries overlap in every way; 8-bit bytes make a table too large to fill in.
    struct Case {
        const char *Name;
        int Entries;
        int Alphabet;
        // The lowest byte value used: 'a' with an alphabet of 4 gives the letters a to d.
        int First;
        int Shortest;
        int Longest;
    } cases[] = {{"few letters", 40, 4, 'a', 4, 7}, {"10,000 entries of any byte", 10000, 256, 0, 3, 25}};
    for (const Case &c : cases) {
        // The fixed seed, set anew for each case, makes every run draw the same entries and texts,
        // so a failure can be repeated. Adding or moving a draw changes all that follow.
        QRandomGenerator rng(7);
        auto text = [&](int size) {
            QByteArray t(size, Qt::Uninitialized);
            for (char &ch : t)
                ch = char(c.First + rng.bounded(c.Alphabet));
            return t;
        };
        Entries entries;
        // bounded() excludes its limit, hence the + 1: lengths 4 to 7 come from 4 + bounded(4).
        for (int i = 0; i < c.Entries; ++i)
            entries << text(c.Shortest + rng.bounded(c.Longest - c.Shortest + 1));
        const SkipMatcher matcher(entries, QwkHeader::kFromSize);
        int hits = 0;
        for (int i = 0; i < 3000; ++i) {
            // Lengths run from 0 to 25, so empty texts are tried as well.
            QByteArray t = text(rng.bounded(26));
            // Plant an entry now and then, so both answers come up often.
            if (i % 3 == 0) {
                const QByteArray &e = entries[rng.bounded(int(entries.size()))];
                // right() cuts from the front, so the entry planted at the end survives when the
                // text grows too long.
                t = (t + e).right(QwkHeader::kFromSize);
            }
            const bool expected = Contains(entries, t);
            hits += expected ? 1 : 0;
            // The text is printed in hex because it may hold any byte.
            QVERIFY2(matcher.Matches(t) == expected,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.Name),
                                                             QString::fromLatin1(t.toHex()))));
        }
        // Equal answers prove little if they are nearly all the same, so both yes and no must each
        // come up more than 100 times in 3000.
        QVERIFY2(hits > 100 && hits < 2900, c.Name);
    }
}

void TestSkipLists::testsTheTrimmedFieldsOfAHeader_data() {
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<bool>("hideOwn");
    QTest::addColumn<bool>("skipped");

    QTest::newRow("addressee") << QByteArray("The Sysop") << QByteArray("Ann") << QByteArray("Hi") << false
                               << true;
    QTest::newRow("author") << QByteArray("All") << QByteArray("John Smith") << QByteArray("Hi") << false
                            << true;
    QTest::newRow("subject") << QByteArray("All") << QByteArray("Ann") << QByteArray("Bike for sale") << false
                             << true;
    QTest::newRow("nothing listed") << QByteArray("All") << QByteArray("Ann") << QByteArray("Hi") << false
                                    << false;
    // The author's list is not tested against the addressee.
    QTest::newRow("entry of another list")
        << QByteArray("Smith") << QByteArray("Ann") << QByteArray("Hi") << false << false;
    // The padding is no part of the text: " ALL" would match a blank before ALL.
    QTest::newRow("padding trimmed") << QByteArray("ALL") << QByteArray("Ann") << QByteArray("Hi") << false
                                     << false;
    // The author has leading blanks and small letters, and the user name given below ends in a
    // blank: both are trimmed and compared without case.
    QTest::newRow("own message hidden")
        << QByteArray("All") << QByteArray("  tom user") << QByteArray("Hi") << true << true;
    QTest::newRow("own message listed")
        << QByteArray("All") << QByteArray("Tom User") << QByteArray("Hi") << false << false;
    // Own messages are found by the whole name, not by containment as list entries are.
    QTest::newRow("a longer name is another")
        << QByteArray("All") << QByteArray("Tom Users") << QByteArray("Hi") << true << false;
}

void TestSkipLists::testsTheTrimmedFieldsOfAHeader() {
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, subject);
    QFETCH(bool, hideOwn);
    QFETCH(bool, skipped);
    SkipLists lists;
    lists.Set({"SYSOP", " ALL"}, {"SMITH"}, {"FOR SALE"});
    const SkipTest test = MakeSkipTest(lists, {false, hideOwn, "Tom User "});
    // A SkipTest is false when there is nothing to test for; calling it is only meaningful after
    // this check.
    QVERIFY(test);
    QCOMPARE(test(Header(to, from, subject)), skipped);
    // NUL padding is trimmed as blanks are.
    QByteArray nul = Header(to, from, subject);
    nul.replace(' ', '\0');
    // The replacement also turns blanks inside a text into NULs, so "for sale" would no longer
    // hold FOR SALE. Only rows without inner blanks can expect the same answer.
    if (!from.contains(' ') && !to.contains(' ') && !subject.contains(' '))
        QCOMPARE(test(nul), skipped);
}

void TestSkipLists::skipsNothingWhenNothingCanBeSkipped() {
    SkipLists lists;
    lists.Set({}, {"SMITH"}, {});
    // With the first flag set no test comes back, although a list entry and the own name are both
    // given.
    QVERIFY(!MakeSkipTest(lists, {true, true, "TOM"}));
    QVERIFY(!MakeSkipTest(SkipLists{}, {false, false, "TOM"}));
    // Hiding own messages is reason enough for a test, even with empty lists. The temporary
    // SkipLists is gone after this line, so the returned test must not refer to it.
    const SkipTest own = MakeSkipTest(SkipLists{}, {false, true, "TOM"});
    QVERIFY(own);
    QVERIFY(own(Header("ALL", "Tom", "Hi")));
    QVERIFY(!own(Header("ALL", "Smith", "Hi")));
}

QTEST_GUILESS_MAIN(TestSkipLists)
#include "tst_skip_lists.moc"
