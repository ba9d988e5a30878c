/*
 * Runs the tagline code on real files in temporary directories: the catalogue of fixed-size
 * records, the text files those records point to, the formatting of a tagline, and the lifting of
 * one out of a message. Many expected results are raw bytes, so a change of encoding, line ending
 * or field offset shows at once. RawRecord lays out catalogue bytes by hand, while Record makes
 * the decoded form that goes through the writer. A test that touches files makes its own
 * directory, so no state passes between tests.
 */
#include "support/test_files.h"
#include "write/tagline_catalogue.h"
#include "write/tagline_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One catalogue record laid out by hand, so that reading is checked against the offsets, not the writer.
QByteArray RawRecord(const QByteArray &description, const QByteArray &fileName, quint16 isDefault,
                     const QByteArray &reserved = QByteArray(8, '\0')) {
    // The zero fill supplies the NUL padding behind short texts. The description takes bytes 0 to
    // 50, the file name 51 to 306, the default flag 307 and 308, and the reserved bytes 309 to
    // 316.
    QByteArray record(TaglineFileRecord::kSize, '\0');
    // Replacing as many bytes as are put in keeps the record's length. A text longer than its
    // field would run into the next one, so callers pass at most 51 and 256 bytes.
    record.replace(0, description.size(), description);
    record.replace(51, fileName.size(), fileName);
    // Low byte first: a flag of 1 is stored as 01 00.
    record[307] = char(isDefault & 0xFF);
    record[308] = char(isDefault >> 8);
    record.replace(309, 8, reserved);
    return record;
}

TaglineFileRecord Record(const QString &description, const QString &fileName, bool isDefault = false) {
    TaglineFileRecord record;
    record.Description = description;
    record.FileName = fileName;
    record.IsDefault = isDefault;
    return record;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is no test
// itself: it fills the rows, and the slot of the same name without the ending runs once per row,
// so the two names must change together.
class TestTaglines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordRoundTripsByteExact();
    void catalogueKeepsWholeRecordsAndFirstDefault();
    void refusesTextsLongerThanTheirField_data();
    void refusesTextsLongerThanTheirField();
    void failedCatalogueWriteKeepsOldFile();
    void missingCatalogueIsMadeWithShippedTaglines();
    void unreadableCatalogueIsReportedAndLeftAlone();
    void formatsTaglineInOnePass_data();
    void formatsTaglineInOnePass();
    void randomTaglineComesFromTheDefaultFile();
    void noDefaultGivesNoRandomTagline();
    void readsTaglineFilesAsTextFiles_data();
    void readsTaglineFilesAsTextFiles();
    void appendKeepsTheFileEncoding_data();
    void appendKeepsTheFileEncoding();
    void sortsIgnoringCaseKeepingOneOfEqualLines();
    void sortRewritesFileInItsEncoding();
    void sortOfUnreadableFileFailsAndWritesNothing();
    void searchKeepsMatchingLines();
    void numberedFileTakesOnlyAFreeNameUntilAllAreTaken();
    void numberedFileIsNewAndNamedTagNumber();
    void stealsTaglineAfterDashes_data();
    void stealsTaglineAfterDashes();
};

// Compares the encoder with bytes laid out by hand before decoding them, since a matching mistake
// in encoder and decoder would pass a plain round trip.
void TestTaglines::recordRoundTripsByteExact() {
    TaglineFileRecord record =
        Record(QStringLiteral("Sayings é"), QStringLiteral("/home/u/tag lines.txt"), true);
    record.Reserved = QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    const QByteArray bytes = EncodeTaglineRecord(record);
    QCOMPARE(bytes,
             RawRecord(QStringLiteral("Sayings é").toUtf8(), "/home/u/tag lines.txt", 1, record.Reserved));
    QCOMPARE(DecodeTaglineRecord(bytes), record);

    // Through the file: reserved bytes of every record come back unchanged.
    QTemporaryDir dir;
    const QString path = dir.filePath("TAGDAT.RVL");
    const QList<TaglineFileRecord> records{record, Record("Other", "/tmp/o.txt")};
    QVERIFY(WriteTaglineCatalogue(path, records).Ok);
    QCOMPARE(QFileInfo(path).size(), 2 * TaglineFileRecord::kSize);
    const TaglineCatalogue read = ReadTaglineCatalogue(path);
    QCOMPARE(read.Status, CatalogueStatus::Ok);
    QCOMPARE(read.Records, records);
}

void TestTaglines::catalogueKeepsWholeRecordsAndFirstDefault() {
    QTemporaryDir dir;
    const QString path = dir.filePath("TAGDAT.RVL");
    // Both texts fill their fields with no NUL, so the reader has to stop at the field's end. The
    // writer is stricter and takes one byte less.
    const QByteArray noNulDescription(51, 'D');
    const QByteArray noNulFileName(256, 'f');
    // Only 100 bytes of the fourth record are there: the reader must drop it and still report Ok
    // with the three whole ones.
    QByteArray bytes = RawRecord("first", "/a", 0) + RawRecord(noNulDescription, noNulFileName, 1) +
                       RawRecord("third", "/c", 1) + RawRecord("torn", "/d", 0).left(100);
    QVERIFY(WriteAll(path, bytes));

    const TaglineCatalogue catalogue = ReadTaglineCatalogue(path);
    QCOMPARE(catalogue.Status, CatalogueStatus::Ok);
    QCOMPARE(catalogue.Records.size(), 3);
    QCOMPARE(catalogue.Records[1].Description, QString::fromLatin1(noNulDescription));
    QCOMPARE(catalogue.Records[1].FileName, QString::fromLatin1(noNulFileName));
    QCOMPARE(catalogue.Records[0].IsDefault, false);
    QCOMPARE(catalogue.Records[1].IsDefault, true);
    // The third record's flag is 1 on disk, but the second has already claimed the default, so the
    // reader clears it and one default comes back.
    QCOMPARE(catalogue.Records[2].IsDefault, false);
    QCOMPARE(DefaultTaglineFile(catalogue.Records)->Description, QString::fromLatin1(noNulDescription));
}

void TestTaglines::refusesTextsLongerThanTheirField_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("fault");
    // The slash and 254 letters make 255 bytes, the most a 256-byte field takes with room left for
    // a closing NUL.
    const QString path255 = QStringLiteral("/") + QString(254, QLatin1Char('p'));
    QTest::newRow("both at their limit")
        << QString(50, QLatin1Char('d')) << path255 << int(TaglineRecordFault::None);
    QTest::newRow("file name of 256 bytes")
        << "d" << path255 + "p" << int(TaglineRecordFault::FileNameTooLong);
    // 255 characters, 256 bytes in UTF-8.
    QTest::newRow("file name over 255 bytes, not characters")
        << "d" << QStringLiteral("/é") + QString(253, QLatin1Char('p'))
        << int(TaglineRecordFault::FileNameTooLong);
    QTest::newRow("description of 51 bytes")
        << QString(51, QLatin1Char('d')) << "/p" << int(TaglineRecordFault::DescriptionTooLong);
}

// Each row writes a good record ahead of the tested one, so a refusal must hold for the whole
// catalogue: one bad record means no file, not a file with the good record alone.
void TestTaglines::refusesTextsLongerThanTheirField() {
    QFETCH(QString, description);
    QFETCH(QString, fileName);
    QFETCH(int, fault);
    const TaglineFileRecord record = Record(description, fileName);
    QCOMPARE(int(CheckTaglineRecord(record)), fault);
    QTemporaryDir dir;
    const QString path = dir.filePath("TAGDAT.RVL");
    const TaglineWriteResult written = WriteTaglineCatalogue(path, {Record("kept", "/k"), record});
    QCOMPARE(written.Ok, fault == int(TaglineRecordFault::None));
    if (written.Ok) {
        QCOMPARE(ReadTaglineCatalogue(path).Records.at(1), record);
    } else {
        QVERIFY(EncodeTaglineRecord(record).isEmpty());
        QVERIFY(!written.Error.isEmpty());
        QVERIFY(!QFileInfo::exists(path));
    }
}

void TestTaglines::failedCatalogueWriteKeepsOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("TAGDAT.RVL");
    QVERIFY(WriteTaglineCatalogue(path, {Record("old", "/old", true)}).Ok);
    const QByteArray before = ReadAll(path);
    QVERIFY(!WriteTaglineCatalogue(path, {Record("new", "/" + QString(300, 'x'))}).Ok);
    QCOMPARE(ReadAll(path), before);
}

void TestTaglines::missingCatalogueIsMadeWithShippedTaglines() {
    QTemporaryDir dir;
    const QString home = dir.path();
    const TaglineCatalogue catalogue = OpenTaglineCatalogue(home);
    QCOMPARE(catalogue.Status, CatalogueStatus::Ok);
    QVERIFY2(catalogue.Error.isEmpty(), qPrintable(catalogue.Error));
    const QList<TaglineFileRecord> expected{
        Record("Ravlen default tagline file", home + "/TAGLINES.RVL", true)};
    QCOMPARE(catalogue.Records, expected);
    QCOMPARE(ReadTaglineCatalogue(home + "/TAGDAT.RVL").Records, expected);
    const QByteArray shipped = ReadExisting(RAVLEN_BUILD_DATA "/TAGLINES.RVL");
    // Without this check, two empty arrays would satisfy the comparison that follows.
    QVERIFY(shipped.size() > 0);
    QCOMPARE(ReadExisting(home + "/TAGLINES.RVL"), shipped);
    QVERIFY(ReadTaglines(home + "/TAGLINES.RVL").size() >= 2);

    // A catalogue that is there is read, not made again, whatever it holds.
    QVERIFY(WriteTaglineCatalogue(home + "/TAGDAT.RVL", {}).Ok);
    // An empty list is stored as zero bytes. The file still counts as present, so opening it must
    // not bring the shipped record back.
    QVERIFY(OpenTaglineCatalogue(home).Records.isEmpty());
    QCOMPARE(QFileInfo(home + "/TAGDAT.RVL").size(), 0);
}

void TestTaglines::unreadableCatalogueIsReportedAndLeftAlone() {
    QTemporaryDir dir;
    // A directory in the catalogue's place exists but cannot be read as a file, whoever runs the test.
    QVERIFY(QDir(dir.path()).mkdir("TAGDAT.RVL"));
    const TaglineCatalogue catalogue = OpenTaglineCatalogue(dir.path());
    QCOMPARE(catalogue.Status, CatalogueStatus::Unreadable);
    QVERIFY(catalogue.Records.isEmpty());
    QVERIFY(catalogue.Error.contains("TAGDAT.RVL"));
    QVERIFY(QFileInfo(dir.filePath("TAGDAT.RVL")).isDir());
    // The shipped taglines are not laid down either: creation is for a missing catalogue, not for
    // one that fails to read.
    QVERIFY(!QFileInfo::exists(dir.filePath("TAGLINES.RVL")));
    QVERIFY(RandomTagline(dir.path()).isEmpty());
}

void TestTaglines::formatsTaglineInOnePass_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("tagline");
    QTest::addColumn<QByteArray>("line");
    // U+00FE in the format comes out as the single byte FE, not as its UTF-8 pair C3 BE.
    const QString standard = QChar(0xFE) + QStringLiteral(" Ravlen %v ") + QChar(0xFE) + QStringLiteral("%t");
    QTest::newRow("default format") << standard << QByteArray("Hello")
                                    << QByteArray("\xFE Ravlen 1.42 \xFEHello");
    QTest::newRow("empty format") << QString() << QByteArray("Hello") << QByteArray();
    // Each CR LF pair in the format becomes the one byte E3, so the result stays a single line.
    QTest::newRow("line breaks") << QStringLiteral("--\r\n%t\r\n") << QByteArray("Hi")
                                 << QByteArray("--\xE3Hi\xE3");
    // The inserted tagline is not scanned again, so its own %t and %v come through as typed. The
    // expected literal is split because in one piece the 5 and 0 would be read as more digits of
    // the hex escape.
    QTest::newRow("marks inside the tagline stay") << standard << QByteArray("50%t off %v")
                                                   << QByteArray("\xFE Ravlen 1.42 \xFE"
                                                                 "50%t off %v");
    // %% is no escape: in %%t the first percent sign stays and the %t after it becomes T, giving
    // %T. A percent sign before a space, an x or the end stays too.
    QTest::newRow("other percent signs stay")
        << QStringLiteral("100% %x %%t %") << QByteArray("T") << QByteArray("100% %x %T %");
    QTest::newRow("lone CR and LF stay")
        << QStringLiteral("a\rb\nc") << QByteArray() << QByteArray("a\rb\nc");
}

void TestTaglines::formatsTaglineInOnePass() {
    QFETCH(QString, format);
    QFETCH(QByteArray, tagline);
    QFETCH(QByteArray, line);
    QCOMPARE(FormatTagline(tagline, format), line);
}

void TestTaglines::randomTaglineComesFromTheDefaultFile() {
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath("other.txt"), "Not me\r\n"));
    QVERIFY(WriteAll(dir.filePath("mine.txt"), "First one\r\n\r\nSecond one\r\n"));
    QVERIFY(
        WriteTaglineCatalogue(dir.filePath("TAGDAT.RVL"), {Record("other", dir.filePath("other.txt")),
                                                           Record("mine", dir.filePath("mine.txt"), true)})
            .Ok);
    QSet<QString> seen;
    // A fixed seed gives the same 40 draws in every run, so no unlucky series can fail the test.
    // Comparing whole sets shows that both lines turn up and that neither the blank line nor the
    // other file's text does.
    QRandomGenerator rng(7);
    for (int i = 0; i < 40; ++i)
        seen.insert(RandomTagline(dir.path(), &rng));
    QCOMPARE(seen, (QSet<QString>{"First one", "Second one"}));

    QVERIFY(QFile::remove(dir.filePath("mine.txt")));
    QVERIFY(RandomTagline(dir.path()).isEmpty());
}

// A record is not taken as the default just because it is the only one, and asking for a tagline
// leaves the catalogue's size unchanged.
void TestTaglines::noDefaultGivesNoRandomTagline() {
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath("t.txt"), "A tagline\r\n"));
    QVERIFY(WriteTaglineCatalogue(dir.filePath("TAGDAT.RVL"), {Record("t", dir.filePath("t.txt"))}).Ok);
    QVERIFY(RandomTagline(dir.path()).isEmpty());
    QCOMPARE(QFileInfo(dir.filePath("TAGDAT.RVL")).size(), TaglineFileRecord::kSize);
}

void TestTaglines::readsTaglineFilesAsTextFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9\r\n\r\nzwei\n") << QStringList{"café", "zwei"} << true;
    // A lone 82 is not valid UTF-8, so the whole file is read in the PC set, where 82 is é and FE
    // is ■. A bare CR ends a line.
    QTest::newRow("PC set") << QByteArray("caf\x82\r\n\xFE box\r") << QStringList{"café", "■ box"} << false;
    QTest::newRow("no final line end") << QByteArray("one\r\ntwo") << QStringList{"one", "two"} << true;
    QTest::newRow("empty") << QByteArray() << QStringList{} << true;
}

void TestTaglines::readsTaglineFilesAsTextFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(bool, utf8);
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath("t.txt"), bytes));
    const TaglineFileText text = ReadTaglineFile(dir.filePath("t.txt"));
    QVERIFY(text.Ok);
    QCOMPARE(text.Lines, lines);
    QCOMPARE(text.Utf8, utf8);
    // Ok tells a missing file from an empty one, which reads with Ok and no lines. ReadTaglines
    // has no such flag and gives an empty list.
    QVERIFY(!ReadTaglineFile(dir.filePath("missing.txt")).Ok);
    QVERIFY(ReadTaglines(dir.filePath("missing.txt")).isEmpty());
}

void TestTaglines::appendKeepsTheFileEncoding_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file is UTF-8")
        << false << QByteArray() << QStringLiteral("Crème €") << QByteArray("Cr\xC3\xA8me \xE2\x82\xAC\r\n");
    QTest::newRow("UTF-8 file") << true << QByteArray("\xC3\xA9t\xC3\xA9\r\n") << QStringLiteral("né")
                                << QByteArray("\xC3\xA9t\xC3\xA9\r\nn\xC3\xA9\r\n");
    // The PC set has no euro sign, so it becomes a question mark, while é has its byte 82. Bytes
    // already in the file stay.
    QTest::newRow("PC-set file, missing character as ?")
        << true << QByteArray("\x82t\x82\r\n") << QStringLiteral("né €")
        << QByteArray("\x82t\x82\r\nn\x82 ?\r\n");
    // A CR LF goes in first where the last line lacks one; otherwise the lines would join as
    // onetwo.
    QTest::newRow("no final line end")
        << true << QByteArray("one") << QStringLiteral("two") << QByteArray("one\r\ntwo\r\n");
}

void TestTaglines::appendKeepsTheFileEncoding() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QString, line);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    if (exists)
        QVERIFY(WriteAll(path, before));
    QVERIFY(AppendTagline(path, line).Ok);
    QCOMPARE(ReadExisting(path), after);
}

// Of lines that differ only in case, the first in the input is kept: Alpha stands ahead of ALPHA
// and alpha, so Alpha survives. The sort must not lose that order.
void TestTaglines::sortsIgnoringCaseKeepingOneOfEqualLines() {
    QCOMPARE(SortTaglines({"b", "A", "a", "c"}), (QStringList{"A", "b", "c"}));
    QCOMPARE(SortTaglines({"zeta", "Alpha", "ALPHA", "beta", "alpha"}),
             (QStringList{"Alpha", "beta", "zeta"}));
    QCOMPARE(SortTaglines({}), QStringList{});
}

void TestTaglines::sortRewritesFileInItsEncoding() {
    QTemporaryDir dir;
    const QString pcSet = dir.filePath("pc.txt");
    // Five lines and a blank go in and four lines come out: the blank and the later a are dropped,
    // and c gains the CR LF it lacked. The bytes 82 show that the encoding was kept.
    QVERIFY(WriteAll(pcSet, "b\r\nA\r\n\r\na\r\n\x82t\x82\r\nc"));
    QVERIFY(SortTaglineFile(pcSet).Ok);
    QCOMPARE(ReadExisting(pcSet), QByteArray("A\r\nb\r\nc\r\n\x82t\x82\r\n"));

    const QString utf8 = dir.filePath("u.txt");
    QVERIFY(WriteAll(utf8, "\xC3\xA9t\xC3\xA9\r\nb\r\n"));
    QVERIFY(SortTaglineFile(utf8).Ok);
    QCOMPARE(ReadExisting(utf8), QByteArray("b\r\n\xC3\xA9t\xC3\xA9\r\n"));
}

// Stopping at the failed read matters, since going on would write an empty list under that name.
void TestTaglines::sortOfUnreadableFileFailsAndWritesNothing() {
    QTemporaryDir dir;
    const TaglineWriteResult missing = SortTaglineFile(dir.filePath("missing.txt"));
    QVERIFY(!missing.Ok);
    QVERIFY(!missing.Error.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("missing.txt")));
    QVERIFY(QDir(dir.path()).mkdir("dir.txt"));
    QVERIFY(!SortTaglineFile(dir.filePath("dir.txt")).Ok);
    QVERIFY(QFileInfo(dir.filePath("dir.txt")).isDir());
}

void TestTaglines::searchKeepsMatchingLines() {
    const QStringList lines{"Save early", "pack OFTEN", "often saved", "nothing"};
    QCOMPARE(FilterTaglines(lines, "often"), (QStringList{"pack OFTEN", "often saved"}));
    QCOMPARE(FilterTaglines(lines, "SAVE"), (QStringList{"Save early", "often saved"}));
    QCOMPARE(FilterTaglines(lines, "zebra"), QStringList{});
    QCOMPARE(TaglinesFoundLine(0),
             QStringLiteral("----------------------- 0 items found -----------------------"));
    QCOMPARE(TaglinesFoundLine(12),
             QStringLiteral("----------------------- 12 items found -----------------------"));
}

void TestTaglines::numberedFileTakesOnlyAFreeNameUntilAllAreTaken() {
    QTemporaryDir dir;
    // Every name but TAG1234.RVL is taken, some in another case.
    for (int n = 0; n < 10000; ++n) {
        if (n == 1234)
            continue;
        // Odd numbers get lower-case names. Where the file system tells case apart, TAG1.RVL could
        // still be made beside tag1.rvl, so the code has to compare names without regard to case.
        const QString name = n % 2 ? QStringLiteral("tag%1.rvl").arg(n) : QStringLiteral("TAG%1.RVL").arg(n);
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // With one free name in 10,000, a few random tries would rarely hit it; the search has to
    // cover the whole range.
    QCOMPARE(CreateNumberedTaglineFile(dir.path()), dir.filePath("TAG1234.RVL"));
    QVERIFY(QFileInfo(dir.filePath("TAG1234.RVL")).isFile());
    QCOMPARE(QFileInfo(dir.filePath("TAG1234.RVL")).size(), 0);
    // Now every name is taken.
    QVERIFY(CreateNumberedTaglineFile(dir.path()).isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 10000);
}

void TestTaglines::numberedFileIsNewAndNamedTagNumber() {
    QTemporaryDir dir;
    QVERIFY(CreateNumberedTaglineFile(dir.filePath("no such dir")).isEmpty());
    QRandomGenerator rng(3);
    const QString made = CreateNumberedTaglineFile(dir.path(), &rng);
    QVERIFY(QFileInfo(made).isFile());
    // The number runs from 0 to 9999 without leading zeros: TAG7.RVL fits, TAG0007.RVL does not.
    QVERIFY(QRegularExpression("^TAG([0-9]|[1-9][0-9]{1,3})\\.RVL$")
                .match(QFileInfo(made).fileName())
                .hasMatch());
}

void TestTaglines::stealsTaglineAfterDashes_data() {
    QTest::addColumn<QStringList>("message");
    QTest::addColumn<QString>("stolen"); // "<none>" when nothing is stolen
    const QString box = QStringLiteral("■");
    QTest::newRow("our own tagline line")
        << QStringList{"Hi", "---", box + " Ravlen 1.42 " + box + " Hello there"} << " Hello there";
    // Blanks before the first mark are ignored and those at the end are cut, but the space after
    // the second mark stays.
    QTest::newRow("star mark first") << QStringList{"---", "  * QWK 1.0 * Ported by hand  "}
                                     << " Ported by hand";
    // With no second star, the first colon serves as the second mark; the later colon in 1:2 stays
    // part of the text.
    QTest::newRow("colon when no other mark")
        << QStringList{"---", "* Origin: A Board (1:2/3)"} << " A Board (1:2/3)";
    // A line that opens with a mark but has neither a second mark nor a colon does not end the
    // search.
    QTest::newRow("unmarked lines passed over")
        << QStringList{"---", "plain", box + " no second mark", "* Tag: found"} << " found";
    QTest::newRow("dashes trimmed") << QStringList{"  ---  ", "* x * y"} << " y";
    QTest::newRow("no dashes") << QStringList{"* a * b", "text"} << "<none>";
    QTest::newRow("dashes only as the last line") << QStringList{"* a * b", "---"} << "<none>";
    QTest::newRow("nothing marked after dashes") << QStringList{"---", "plain", "more"} << "<none>";
    QTest::newRow("mark before the dashes only") << QStringList{"* a * b", "---", "end"} << "<none>";
    QTest::newRow("more dashes are not the line") << QStringList{"----", "* a * b"} << "<none>";
}

void TestTaglines::stealsTaglineAfterDashes() {
    QFETCH(QStringList, message);
    QFETCH(QString, stolen);
    const std::optional<QString> found = StealTagline(message);
    QCOMPARE(found.value_or(QStringLiteral("<none>")), stolen);
}

QTEST_GUILESS_MAIN(TestTaglines)
#include "tst_taglines.moc"
