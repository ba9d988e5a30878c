/*
 * Checks that a 128-byte QWK message header is read, written and told apart from message text.
 * Sample headers come from packet files through Block or are built in memory, then go through
 * QwkHeader::FromBytes and ToBytes or straight to the two header checks. A slot whose name ends in
 * _data fills a table, and Qt Test runs the slot of the same name without that ending once per
 * row. The tests share constants but no changing state, so none depends on another having run.
 */
#include "packet/qwk_header.h"

#include <QFile>
#include <QtTest>

namespace {

// Blocks count from 1, so block 2 starts at byte 128, right behind the file's first block. A file
// that cannot be opened or positioned gives an empty array, and a read near the end may give fewer
// than 128 bytes, so callers compare the size before they rely on the fields.
QByteArray Block(const QString &path, int block) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(qint64(block - 1) * 128))
        return {};
    return f.read(128);
}

// RAVLEN_TEST_DATA has to be a string literal set by the build, because it is joined to the path
// at compile time.
const QString kPcboard = QStringLiteral(RAVLEN_TEST_DATA "/packets/pcboard15-icyboard/messages.dat");
const QString kVision = QStringLiteral(RAVLEN_TEST_DATA "/packets/vision3/VISION3/MESSAGES.DAT");

// A header as a door writes it, two blocks long, with one field then replaced by value.
QByteArray HeaderWith(int offset, const QByteArray &value) {
    // Subject, Password and the reference number stay at their defaults, and the "as written" row
    // expects the header checks to accept them like that.
    QwkHeader h;
    h.Status = ' ';
    h.SetNumber(42);
    h.Date = "03-05-26";
    h.Time = "10:00";
    h.To = "ALL";
    h.From = "SYSOP";
    h.SetBlocks(2);
    QByteArray block = h.ToBytes();
    // A negative offset leaves the header as built. Otherwise as many bytes as value holds are
    // overwritten, so the block stays 128 bytes long while value fits inside it. A value shorter
    // than its field leaves the old tail standing, which is why the rows pad theirs: a new number
    // is written as one digit and six blanks.
    if (offset >= 0)
        block.replace(offset, value.size(), value);
    return block;
}

} // namespace

// Qt Test finds the tests through these private slots, so a new check runs only once it is
// declared here.
class TestQwkHeader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsRealHeaders_data();
    void readsRealHeaders();
    void writesFieldsAtTheirOffsets();
    void cutsLongFieldsAtTheirSize();
    void roundTripsRealHeaderByteForByte();
    void readsShortBlockWithoutOverrun();
    void tellsPrivateFromStatus_data();
    void tellsPrivateFromStatus();
    void tellsActiveFromActiveByte_data();
    void tellsActiveFromActiveByte();
    void checksBlocksField_data();
    void checksBlocksField();
    void writesTwoDigitYears_data();
    void writesTwoDigitYears();
    void formatsDateAndTime();
    void parsesDates_data();
    void parsesDates();
    void parsesTimes_data();
    void parsesTimes();
    void tellsHeadersFromText_data();
    void tellsHeadersFromText();
    void realHeadersArePlausible_data();
    void realHeadersArePlausible();
};

// The expected values are what the sample files hold. The column types must match the types passed
// to QTEST exactly, so single characters are stored as one-byte arrays and the conference as an
// int.
void TestQwkHeader::readsRealHeaders_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("block");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<qint64>("blocks");
    QTest::addColumn<int>("conference");
    QTest::addColumn<QByteArray>("netTag");
    // Left-justified number, status "%", NUL net tag.
    QTest::newRow("pcboard") << kPcboard << 2 << QByteArray("%") << qint64(5) << QByteArray("04-07-24")
                             << QByteArray("ALL") << QByteArray("SYSOP") << QByteArray("test") << qint64(2)
                             << 0 << QByteArray(1, '\0');
    // Right-justified number.
    QTest::newRow("vision3 first") << kVision << 2 << QByteArray(" ") << qint64(1) << QByteArray("03-05-26")
                                   << QByteArray("TestUser") << QByteArray("SysOp") << QByteArray("Welcome")
                                   << qint64(2) << 1 << QByteArray(" ");
    // The first message has a count of 2 that includes its header, so it fills blocks 2 and 3 and
    // the next header is block 4.
    QTest::newRow("vision3 second") << kVision << 4 << QByteArray(" ") << qint64(2) << QByteArray("03-05-26")
                                    << QByteArray("All") << QByteArray("Alice") << QByteArray("Hello world")
                                    << qint64(2) << 1 << QByteArray(" ");
}

void TestQwkHeader::readsRealHeaders() {
    QFETCH(QString, file);
    QFETCH(int, block);
    const QByteArray bytes = Block(file, block);
    // QCOMPARE leaves the function when it fails, so a missing or short sample file stops here and
    // not in a confusing field mismatch.
    QCOMPARE(bytes.size(), 128);
    const QwkHeader h = QwkHeader::FromBytes(bytes);
    QTEST(QByteArray(1, h.Status), "status");
    // A number field that cannot be read becomes -1, which no row expects.
    QTEST(ReadNumberField(h.Number).value_or(-1), "number");
    QTEST(TrimField(h.Date), "date");
    QTEST(TrimField(h.To), "to");
    QTEST(TrimField(h.From), "from");
    QTEST(TrimField(h.Subject), "subject");
    QTEST(ReadBlocksField(h.Blocks).count, "blocks");
    QVERIFY(ReadBlocksField(h.Blocks).IsValid());
    QTEST(int(h.Conference), "conference");
    // Built with an explicit length so that a NUL tag counts as one byte and differs from an empty
    // array.
    QTEST(QByteArray(1, h.NetTag), "netTag");
    QVERIFY(h.IsActive());
    // The fields keep their padding and full width after reading; TrimField above removed it only
    // for the comparisons.
    QCOMPARE(h.Number.size(), 7);
    QCOMPARE(h.To.size(), 25);
}

// Each field gets a value of its own, so a field written at the wrong place shows up as a
// mismatch. The numbers fill their fields completely, for example seven digits in bytes 1 to 7,
// which also proves that no digit is lost at either end.
void TestQwkHeader::writesFieldsAtTheirOffsets() {
    QwkHeader h;
    h.Status = '*';
    h.SetNumber(1234567);
    h.Date = "12-31-99";
    h.Time = "23:59";
    h.To = "TO NAME";
    h.From = "FROM NAME";
    h.Subject = "SUBJECT";
    h.Password = "PASSWORD";
    h.SetRefNumber(87654321);
    h.SetBlocks(123456);
    h.Active = QwkHeader::kDeleted;
    h.Conference = 0x1234;
    h.LogicalNumber = 0xABCD;
    h.NetTag = '*';
    const QByteArray b = h.ToBytes();
    QCOMPARE(b.size(), 128);
    QCOMPARE(b.mid(0, 1), QByteArray("*"));
    QCOMPARE(b.mid(1, 7), QByteArray("1234567"));
    QCOMPARE(b.mid(8, 8), QByteArray("12-31-99"));
    QCOMPARE(b.mid(16, 5), QByteArray("23:59"));
    QCOMPARE(b.mid(21, 25), QByteArray("TO NAME").leftJustified(25, ' '));
    QCOMPARE(b.mid(46, 25), QByteArray("FROM NAME").leftJustified(25, ' '));
    QCOMPARE(b.mid(71, 25), QByteArray("SUBJECT").leftJustified(25, ' '));
    QCOMPARE(b.mid(96, 12), QByteArray("PASSWORD    "));
    QCOMPARE(b.mid(108, 8), QByteArray("87654321"));
    QCOMPARE(b.mid(116, 6), QByteArray("123456"));
    // Both sides are cast to quint8 because char may be signed, and 0xE2 would then compare as
    // -30.
    QCOMPARE(quint8(b[122]), quint8(0xE2));
    // The two-byte numbers are stored low byte first, so 0x1234 becomes the bytes 34 12.
    QCOMPARE(b.mid(123, 2).toHex(), QByteArray("3412"));
    QCOMPARE(b.mid(125, 2).toHex(), QByteArray("cdab"));
    QCOMPARE(b.mid(127, 1), QByteArray("*"));

    const QwkHeader back = QwkHeader::FromBytes(b);
    QCOMPARE(back.Conference, quint16(0x1234));
    // Both bytes of 0xABCD are above 0x7F, so this also catches a read that extends the sign of a
    // char.
    QCOMPARE(back.LogicalNumber, quint16(0xABCD));
    QCOMPARE(ReadNumberField(back.RefNumber), std::optional<qint64>(87654321));
    QCOMPARE(back.ToBytes(), b);
}

// A text longer than its field must not spill into the next one. The 30 bytes of Subject are cut
// to 25, so Password at offset 96 stays blank, and the 40 bytes of To leave From at offset 46
// blank.
void TestQwkHeader::cutsLongFieldsAtTheirSize() {
    QwkHeader h;
    h.Subject = QByteArray(30, 'S');
    h.To = QByteArray(40, 'T');
    const QByteArray b = h.ToBytes();
    QCOMPARE(b.size(), 128);
    QCOMPARE(b.mid(71, 25), QByteArray(25, 'S'));
    QCOMPARE(b.mid(96, 12), QByteArray(12, ' '));
    QCOMPARE(b.mid(21, 25), QByteArray(25, 'T'));
    QCOMPARE(b.mid(46, 25), QByteArray(25, ' '));
}

// Reading must keep the raw bytes for this to hold: the left- or right-justified number, the
// padding and the NUL net tag all have to come back as the door wrote them.
void TestQwkHeader::roundTripsRealHeaderByteForByte() {
    for (const QString &file : {kPcboard, kVision}) {
        const QByteArray bytes = Block(file, 2);
        QCOMPARE(QwkHeader::FromBytes(bytes).ToBytes(), bytes);
    }
}

// Three bytes cover the status and the first two of the number field. The rest must read as
// missing, not as memory behind the array: texts are empty, the conference is 0, and the header is
// neither active nor has a valid block count.
void TestQwkHeader::readsShortBlockWithoutOverrun() {
    const QwkHeader h = QwkHeader::FromBytes(QByteArray("-12"));
    QCOMPARE(h.Status, '-');
    QCOMPARE(TrimField(h.Number), QByteArray("12"));
    QCOMPARE(TrimField(h.Subject), QByteArray());
    QCOMPARE(h.Conference, quint16(0));
    QVERIFY(!h.IsActive());
    QVERIFY(!ReadBlocksField(h.Blocks).IsValid());
}

// Blank and dash are public. The other rows are private, including NUL, so an unusual status errs
// towards private.
void TestQwkHeader::tellsPrivateFromStatus_data() {
    QTest::addColumn<char>("status");
    QTest::addColumn<bool>("isPrivate");
    QTest::newRow("blank") << ' ' << false;
    QTest::newRow("dash") << '-' << false;
    QTest::newRow("star") << '*' << true;
    QTest::newRow("plus") << '+' << true;
    QTest::newRow("percent") << '%' << true;
    QTest::newRow("NUL") << '\0' << true;
}

void TestQwkHeader::tellsPrivateFromStatus() {
    QFETCH(char, status);
    QwkHeader h;
    h.Status = status;
    // The status passes through the written block first, so this also shows that a NUL survives
    // writing and reading.
    QTEST(QwkHeader::FromBytes(h.ToBytes()).IsPrivate(), "isPrivate");
}

// 0xE1 alone counts as active here. A blank or zero byte is treated like the deleted mark 0xE2.
void TestQwkHeader::tellsActiveFromActiveByte_data() {
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("isActive");
    QTest::newRow("E1") << 0xE1 << true;
    QTest::newRow("E2") << 0xE2 << false;
    QTest::newRow("blank") << 0x20 << false;
    QTest::newRow("zero") << 0 << false;
}

void TestQwkHeader::tellsActiveFromActiveByte() {
    QFETCH(int, active);
    QByteArray b = QwkHeader().ToBytes();
    // Offset 122 is the active byte. It is set in the raw block so that values no setter would
    // write can be tried too.
    b[122] = char(active);
    QTEST(QwkHeader::FromBytes(b).IsActive(), "isActive");
}

// The count includes the header block, so 1 is a valid message without text. A field with a
// readable but unusable number keeps that number, as -1 does, while one that is not a number
// reports 0 and must be told from a real zero by its state.
void TestQwkHeader::checksBlocksField_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("count");
    using S = BlocksField::State;
    QTest::newRow("two") << QByteArray("2     ") << int(S::Valid) << qint64(2);
    QTest::newRow("right justified") << QByteArray("    12") << int(S::Valid) << qint64(12);
    QTest::newRow("header only") << QByteArray("1") << int(S::Valid) << qint64(1);
    QTest::newRow("largest") << QByteArray("999999") << int(S::Valid) << qint64(999999);
    // The length is given because a QByteArray made from a plain C string would end at the first
    // NUL.
    QTest::newRow("NUL padded") << QByteArray("3\0\0\0\0\0", 6) << int(S::Valid) << qint64(3);
    QTest::newRow("zero") << QByteArray("0     ") << int(S::Zero) << qint64(0);
    QTest::newRow("negative") << QByteArray("-1    ") << int(S::Negative) << qint64(-1);
    QTest::newRow("letters") << QByteArray("abc   ") << int(S::NotANumber) << qint64(0);
    // Digits at the start are not enough: neither this field nor the one with an inner blank may
    // be read as its leading number.
    QTest::newRow("digits then letters") << QByteArray("2x    ") << int(S::NotANumber) << qint64(0);
    QTest::newRow("inner blank") << QByteArray("1 2   ") << int(S::NotANumber) << qint64(0);
    QTest::newRow("blank") << QByteArray("      ") << int(S::NotANumber) << qint64(0);
    QTest::newRow("sign only") << QByteArray("-     ") << int(S::NotANumber) << qint64(0);
    QTest::newRow("NULs") << QByteArray(6, '\0') << int(S::NotANumber) << qint64(0);
}

void TestQwkHeader::checksBlocksField() {
    QFETCH(QByteArray, field);
    QFETCH(int, state);
    const BlocksField blocks = ReadBlocksField(field);
    // The state is compared as an int because the table stores it that way, which spares
    // registering the enum with Qt's meta types.
    QCOMPARE(int(blocks.state), state);
    QTEST(blocks.count, "count");
    // A problem text must be present exactly when the field is not valid, so both sides are
    // compared as booleans.
    QCOMPARE(blocks.problem.isEmpty(), blocks.IsValid());
}

// The result is the year modulo 100, so 1999 gives 99 and 2123 gives 23. The century is lost.
void TestQwkHeader::writesTwoDigitYears_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("twoDigits");
    QTest::newRow("2024") << 2024 << 24;
    QTest::newRow("2000") << 2000 << 0;
    QTest::newRow("2099") << 2099 << 99;
    QTest::newRow("1999") << 1999 << 99;
    QTest::newRow("1995") << 1995 << 95;
    QTest::newRow("1901") << 1901 << 1;
    QTest::newRow("1900") << 1900 << 0;
    QTest::newRow("2100 wraps") << 2100 << 0;
    QTest::newRow("2123 wraps") << 2123 << 23;
}

void TestQwkHeader::writesTwoDigitYears() {
    QFETCH(int, year);
    QTEST(TwoDigitYear(year), "twoDigits");
    // Years such as 1901 give a single digit, which must be padded to 01 or the date would no
    // longer fill its eight bytes.
    QCOMPARE(FormatHeaderDate(QDate(year, 7, 4)).size(), 8);
}

// Dates are written month first. An invalid date or time becomes blanks of the full field width,
// so the fields behind it keep their offsets.
void TestQwkHeader::formatsDateAndTime() {
    QCOMPARE(FormatHeaderDate(QDate(2024, 3, 5)), QByteArray("03-05-24"));
    QCOMPARE(FormatHeaderDate(QDate(1999, 12, 31)), QByteArray("12-31-99"));
    QCOMPARE(FormatHeaderDate(QDate(2100, 1, 2)), QByteArray("01-02-00"));
    QCOMPARE(FormatHeaderDate(QDate()), QByteArray(8, ' '));
    QCOMPARE(FormatHeaderTime(QTime(9, 5)), QByteArray("09:05"));
    // Seconds are dropped and not rounded, otherwise 23:59:58 would turn into the next day's
    // 00:00.
    QCOMPARE(FormatHeaderTime(QTime(23, 59, 58)), QByteArray("23:59"));
    QCOMPARE(FormatHeaderTime(QTime()), QByteArray(5, ' '));

    QwkHeader h;
    h.SetDate(QDate(2025, 11, 30));
    h.SetTime(QTime(7, 8));
    const QByteArray b = h.ToBytes();
    QCOMPARE(b.mid(8, 8), QByteArray("11-30-25"));
    QCOMPARE(b.mid(16, 5), QByteArray("07:08"));
    // The year 2025 survives the trip because 25 lies below the point where reading switches to
    // the 1900s.
    QCOMPARE(ParseHeaderDate(QwkHeader::FromBytes(b).Date), QDate(2025, 11, 30));
}

// Two-digit years below 80 belong to the 2000s and the others to the 1900s, so 79 is 2079 and 80
// is 1980. Years outside 1980 to 2079 therefore do not come back as written: 2100 is stored as 00
// and read as 2000.
void TestQwkHeader::parsesDates_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QDate>("date");
    QTest::newRow("2024") << QByteArray("03-05-24") << QDate(2024, 3, 5);
    QTest::newRow("2079") << QByteArray("01-01-79") << QDate(2079, 1, 1);
    QTest::newRow("1980") << QByteArray("01-01-80") << QDate(1980, 1, 1);
    QTest::newRow("1999") << QByteArray("12-31-99") << QDate(1999, 12, 31);
    // The year 2000 had a February 29 and 1900 had none, so this row also pins the century chosen
    // for 00.
    QTest::newRow("2000") << QByteArray("02-29-00") << QDate(2000, 2, 29);
    QTest::newRow("slashes") << QByteArray("01/02/03") << QDate(2003, 1, 2);
    QTest::newRow("padded") << QByteArray("  06-07-08  ") << QDate(2008, 6, 7);
    QTest::newRow("month 13") << QByteArray("13-01-24") << QDate();
    QTest::newRow("february 30") << QByteArray("02-30-24") << QDate();
    // Either separator is accepted, but both places must use the same one.
    QTest::newRow("mixed separators") << QByteArray("01-02/03") << QDate();
    QTest::newRow("single digits") << QByteArray("3-5-24") << QDate();
    QTest::newRow("letters") << QByteArray("ab-cd-ef") << QDate();
    QTest::newRow("four-digit year") << QByteArray("03-05-2024") << QDate();
    QTest::newRow("blank") << QByteArray("        ") << QDate();
}

void TestQwkHeader::parsesDates() {
    QFETCH(QByteArray, field);
    // An unreadable date gives an invalid QDate, which compares equal to the default one in the
    // table.
    QTEST(ParseHeaderDate(field), "date");
}

void TestQwkHeader::parsesTimes_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QTime>("time");
    QTest::newRow("morning") << QByteArray("10:59") << QTime(10, 59);
    // Midnight is a valid time and must not be confused with the invalid QTime() that bad input
    // gives.
    QTest::newRow("midnight") << QByteArray("00:00") << QTime(0, 0);
    QTest::newRow("hour 25") << QByteArray("25:00") << QTime();
    QTest::newRow("minute 60") << QByteArray("12:60") << QTime();
    QTest::newRow("no colon") << QByteArray("1059 ") << QTime();
    QTest::newRow("blank") << QByteArray("     ") << QTime();
}

void TestQwkHeader::parsesTimes() {
    QFETCH(QByteArray, field);
    QTEST(ParseHeaderTime(field), "time");
}

// Two checks of different strictness run on the same block. HasIndexedHeaderShape looks at the
// block alone, while IsPlausibleHeader also weighs the status, the number and whether the count
// fits into blocksLeft. In these rows a plausible block also has the indexed shape.
void TestQwkHeader::tellsHeadersFromText_data() {
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("blocksLeft"); // blocks from this one to the end of the file
    QTest::addColumn<bool>("indexed");   // an index record may point at it
    QTest::addColumn<bool>("plausible"); // a walk may resume at it

    using H = QwkHeader;
    QTest::newRow("as written") << HeaderWith(-1, {}) << 2 << true << true;
    QTest::newRow("count is the rest of the file")
        << HeaderWith(H::kBlocksOffset, "2     ") << 2 << true << true;
    // The count is 2 but one block is left. The indexed check is not told how many are left, so it
    // still accepts the header.
    QTest::newRow("count runs past the end") << HeaderWith(-1, {}) << 1 << true << false;
    for (const char status : QByteArray(" `-*+~%^!#$"))
        QTest::addRow("status '%c'", status)
            << HeaderWith(H::kStatusOffset, QByteArray(1, status)) << 2 << true << true;
    // Any status may stand where an index points; a resumed walk wants one a door writes.
    QTest::newRow("status 'x'") << HeaderWith(H::kStatusOffset, "x") << 2 << true << false;
    QTest::newRow("status NUL") << HeaderWith(H::kStatusOffset, QByteArray(1, '\0')) << 2 << true << false;
    QTest::newRow("number left-justified") << HeaderWith(H::kNumberOffset, "5      ") << 2 << true << true;
    QTest::newRow("number blank") << HeaderWith(H::kNumberOffset, "       ") << 2 << true << true;
    // The message number matters to the stricter check alone, which allows blanks but no letters.
    QTest::newRow("number with a letter") << HeaderWith(H::kNumberOffset, "   12a ") << 2 << true << false;
    QTest::newRow("date with slashes") << HeaderWith(H::kDateOffset, "03/05/26") << 2 << true << true;
    // Only the form of the date is tested here, so a month 13 passes although ParseHeaderDate
    // gives an invalid date for it.
    QTest::newRow("date no calendar day") << HeaderWith(H::kDateOffset, "13-45-26") << 2 << true << true;
    QTest::newRow("date mixed separators") << HeaderWith(H::kDateOffset, "03-05/26") << 2 << false << false;
    QTest::newRow("date with dots") << HeaderWith(H::kDateOffset, "03.05.26") << 2 << false << false;
    QTest::newRow("date with a letter") << HeaderWith(H::kDateOffset, "03-0x-26") << 2 << false << false;
    QTest::newRow("date short") << HeaderWith(H::kDateOffset, "3-5-26  ") << 2 << false << false;
    QTest::newRow("date blank") << HeaderWith(H::kDateOffset, "        ") << 2 << false << false;
    QTest::newRow("time without colon") << HeaderWith(H::kTimeOffset, "10.00") << 2 << false << false;
    QTest::newRow("time with a letter") << HeaderWith(H::kTimeOffset, "1o:00") << 2 << false << false;
    QTest::newRow("time blank") << HeaderWith(H::kTimeOffset, "     ") << 2 << false << false;
    QTest::newRow("count NUL padded")
        << HeaderWith(H::kBlocksOffset, QByteArray("2\0\0\0\0\0", 6)) << 2 << true << true;
    QTest::newRow("count 0") << HeaderWith(H::kBlocksOffset, "0     ") << 2 << false << false;
    QTest::newRow("count negative") << HeaderWith(H::kBlocksOffset, "-2    ") << 2 << false << false;
    QTest::newRow("count with a sign") << HeaderWith(H::kBlocksOffset, "+2    ") << 2 << false << false;
    QTest::newRow("count blank") << HeaderWith(H::kBlocksOffset, "      ") << 2 << false << false;
    // With 20 blocks left, even a reading of 12 would fit, so the rejection has to come from the
    // inner blank.
    QTest::newRow("count with a blank inside")
        << HeaderWith(H::kBlocksOffset, "1 2   ") << 20 << false << false;
    // The text is 121 bytes long and padded to a full block. Its date field at offset 8 reads
    // "ere, thi", which has no date separators.
    QTest::newRow("message text") << QByteArray("Hello there, this is the text of a message that goes on "
                                                "and on across the whole block until it ends somewhere near "
                                                "here.\xe3")
                                         .leftJustified(kBlockSize, ' ')
                                  << 2 << false << false;
}

void TestQwkHeader::tellsHeadersFromText() {
    QFETCH(QByteArray, block);
    QFETCH(int, blocksLeft);
    // Both checks take a bare pointer without a length, so the block must hold all 128 bytes
    // before they are called.
    QCOMPARE(block.size(), qsizetype(kBlockSize));
    QTEST(HasIndexedHeaderShape(block.constData()), "indexed");
    QTEST(IsPlausibleHeader(block.constData(), blocksLeft), "plausible");
}

void TestQwkHeader::realHeadersArePlausible_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("block");
    QTest::newRow("pcboard") << kPcboard << 2;
    QTest::newRow("vision3 first") << kVision << 2;
    QTest::newRow("vision3 second") << kVision << 4;
    QTest::newRow("qwknet") << QStringLiteral(RAVLEN_TEST_DATA
                                              "/packets/qwknet-synthetic/MULTICNF/MESSAGES.DAT")
                            << 4;
}

void TestQwkHeader::realHeadersArePlausible() {
    QFETCH(QString, path);
    QFETCH(int, block);
    const QByteArray header = Block(path, block);
    QCOMPARE(header.size(), qsizetype(kBlockSize));
    // Two blocks are left to the check, the smallest number that fits a header and one block of
    // text, so the count in the header must not exceed 2.
    QVERIFY(IsPlausibleHeader(header.constData(), 2));
    // Its text block is no header.
    QVERIFY(!HasIndexedHeaderShape(Block(path, block + 1).constData()));
}

// Supplies main with a QCoreApplication, so the tests need no display. The moc file is included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestQwkHeader)
#include "tst_qwk_header.moc"
