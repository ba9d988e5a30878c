/*
 * Checks how CfgData, a settings record of fixed size, maps to and from bytes and how it is read
 * from and written to a file. The tests build records by hand or from seeded random bytes, pass
 * them through FromBytes, ToBytes, ReadCfgFile or WriteCfgFile, and compare the result at literal
 * offsets, so a shifted field shows up as a byte difference. The offsets and sizes written here
 * are the file format: changing one breaks the reading of settings already stored. Texts are held
 * in fields of fixed size and end at a zero byte, which several tests probe at the field borders.
 * The tests share no state; those that need files work in their own temporary directory.
 */
#include "app/cfg_data.h"
#include "support/test_files.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

// The text fields of the record: offset and size.
static const QList<QPair<int, int>> kTextFields = {{2, 65},    {67, 65},    {132, 65},  {369, 256},
                                                   {625, 256}, {881, 2401}, {3550, 256}};

// Low byte first, negatives in two's complement: 300 (0x012C) gives 2C 01 and -2 gives FE FF. Bits
// above the lowest 16 are dropped. It is built by hand so that the expected bytes do not depend on
// the code under test.
static QByteArray Int16Bytes(int value) {
    QByteArray bytes(2, '\0');
    bytes[0] = char(value & 0xFF);
    bytes[1] = char((value >> 8) & 0xFF);
    return bytes;
}

// Four 16-bit numbers in the order given, 8 bytes in all, which is the distance between
// neighbouring rectangles such as 325 and 333.
static QByteArray RectBytes(int a, int b, int c, int d) {
    return Int16Bytes(a) + Int16Bytes(b) + Int16Bytes(c) + Int16Bytes(d);
}

// The same seed gives the same record, so a failing row can be repeated. The terminator falls at 0
// to size - 1 within each text field; without one, ToBytes would put a zero over the field's last
// byte and the record could not come back unchanged.
static QByteArray RandomRecord(quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray record(CfgData::kRecordSize, '\0');
    for (char &c : record)
        c = char(random.bounded(256));
    // Each text ends somewhere inside its field; what follows the terminator is random too.
    for (const auto &[offset, size] : kTextFields)
        record[offset + int(random.bounded(size))] = '\0';
    return record;
}

// Names one member of CfgData so that a data row can carry it; SetField turns it into an
// assignment. The values follow the order of the offsets in the record. A new one needs a case in
// SetField and a row in fieldsSitAtTheirOffsets_data.
enum class Field {
    PackCommand,
    UnpackCommand,
    OldText,
    EditorFont,
    PacketListOption,
    ArchiverOption,
    EditorRect,
    ConfListRect,
    MsgListRect,
    ReaderRect,
    TextColours,
    ReaderBackColour,
    QuoteHeader,
    Signature,
    LongText,
    TextFont,
    PacketListOption2,
    FrameRect,
    Font2,
    Font3,
    MsgListFont,
    ConfListFont,
    TaglineFormat,
    TextStyle,
    AnsiFont,
    AnsiRect,
    AttachRect
};
// Lets QTest::addColumn and QFETCH carry a Field, which Qt stores by its meta type.
Q_DECLARE_METATYPE(Field)

static LogFont NamedFont(const char *face) {
    // Only the face and the height are set here; the rest comes from the stock font. The expected
    // bytes come from LogFont::ToBytes too, so the rows using this check where a font sits in the
    // record, not the layout inside it.
    LogFont font = LogFont::StockOemFixed();
    font.SetFaceName(QString::fromLatin1(face));
    font.lfHeight = -15;
    return font;
}

// Gives the field a value whose bytes the test knows.
static void SetField(CfgData &d, Field field) {
    switch (field) {
    case Field::PackCommand:
        d.PackCommand = "zip -9 %1 @%2";
        break;
    case Field::UnpackCommand:
        d.UnpackCommand = "unzip -o %1";
        break;
    case Field::OldText:
        d.OldText = "obsolete";
        break;
    case Field::EditorFont:
        d.EditorFont = NamedFont("Editor");
        break;
    case Field::PacketListOption:
        // Two different bytes, so a swapped byte order would be noticed: the record must hold 34
        // 12.
        d.PacketListOption = 0x1234;
        break;
    case Field::ArchiverOption:
        d.ArchiverOption = -2;
        break;
    case Field::EditorRect:
        d.EditorRect = {1, 2, 3, 4};
        break;
    case Field::ConfListRect:
        d.ConfListRect = {5, 6, 7, 8};
        break;
    case Field::MsgListRect:
        // The negative coordinate and the values above 255 make both bytes of a number count: -1
        // is stored as FF FF and 640 as 80 02.
        d.MsgListRect = {-1, 300, 640, 480};
        break;
    case Field::ReaderRect:
        d.ReaderRect = {9, 10, 11, 12};
        break;
    case Field::TextColours:
        d.TextColours = {0x00112233, 0x00445566};
        break;
    case Field::ReaderBackColour:
        d.ReaderBackColour = 0x00C0C0C0;
        break;
    case Field::QuoteHeader:
        d.QuoteHeader = "In a message to %t, %f wrote:";
        break;
    case Field::Signature:
        d.Signature = "-- Ann";
        break;
    case Field::LongText:
        d.LongText = "long text";
        break;
    case Field::TextFont:
        d.TextFont = NamedFont("Text");
        break;
    case Field::PacketListOption2:
        d.PacketListOption2 = 7;
        break;
    case Field::FrameRect:
        d.FrameRect = {20, 30, 820, 630};
        break;
    case Field::Font2:
        d.Font2 = NamedFont("Two");
        break;
    case Field::Font3:
        d.Font3 = NamedFont("Three");
        break;
    case Field::MsgListFont:
        d.MsgListFont = NamedFont("List");
        break;
    case Field::ConfListFont:
        d.ConfListFont = NamedFont("Conf");
        break;
    case Field::TaglineFormat:
        d.TaglineFormat = "... %t";
        break;
    case Field::TextStyle:
        d.TextStyle = {0x00010203, 0x00040506};
        break;
    case Field::AnsiFont:
        d.AnsiFont = NamedFont("Ansi");
        break;
    case Field::AnsiRect:
        d.AnsiRect = {13, 14, 15, 16};
        break;
    case Field::AttachRect:
        d.AttachRect = {17, 18, 19, 20};
        break;
    }
}

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class TestCfgData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void randomRecordRoundTripsByteExact_data();
    void randomRecordRoundTripsByteExact();
    void fieldsSitAtTheirOffsets_data();
    void fieldsSitAtTheirOffsets();
    void defaults_data();
    void defaults();
    void shortFileKeepsTheDefaults();
    void oldTextMovesToLongText();
    void textWithoutTerminatorEndsAtItsField();
    void longTextIsCutSoTheTerminatorFits();
    void fileRoundTripAndFailures();
};

void TestCfgData::randomRecordRoundTripsByteExact_data() {
    QTest::addColumn<QByteArray>("record");
    for (quint32 seed : {1u, 7u, 42u, 2024u, 65535u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << RandomRecord(seed);
}

// Holds also for the bytes behind a text's terminator and for those between the named fields:
// whatever was read must be written again. Starting from the defaults makes a part that FromBytes
// failed to take over visible as a difference.
void TestCfgData::randomRecordRoundTripsByteExact() {
    QFETCH(QByteArray, record);
    CfgData data = CfgData::Defaults(18);
    QVERIFY(CfgData::FromBytes(record, data));
    QCOMPARE(data.ToBytes(), record);
    // A copy writes the same bytes, and changing one field changes only that field.
    CfgData copy = data;
    copy.PacketListOption2 = 0x0102;
    QByteArray expected = record;
    // 0x0102 is stored as 02 01 at 3332 and 3333; all other bytes must still equal the random
    // record.
    expected.replace(3332, 2, Int16Bytes(0x0102));
    QCOMPARE(copy.ToBytes(), expected);
}

void TestCfgData::fieldsSitAtTheirOffsets_data() {
    QTest::addColumn<Field>("field");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    // The length of 14 is 13 characters plus the literal's own zero byte, so the terminator is
    // compared as well. The other text rows count the same way.
    QTest::newRow("PackCommand") << Field::PackCommand << 2 << QByteArray("zip -9 %1 @%2", 14);
    QTest::newRow("UnpackCommand") << Field::UnpackCommand << 67 << QByteArray("unzip -o %1", 12);
    QTest::newRow("OldText") << Field::OldText << 132 << QByteArray("obsolete", 9);
    QTest::newRow("EditorFont") << Field::EditorFont << 197 << NamedFont("Editor").ToBytes();
    QTest::newRow("PacketListOption") << Field::PacketListOption << 247 << QByteArray("\x34\x12", 2);
    QTest::newRow("ArchiverOption") << Field::ArchiverOption << 323 << QByteArray("\xfe\xff", 2);
    QTest::newRow("EditorRect") << Field::EditorRect << 325 << RectBytes(1, 2, 3, 4);
    QTest::newRow("ConfListRect") << Field::ConfListRect << 333 << RectBytes(5, 6, 7, 8);
    QTest::newRow("MsgListRect") << Field::MsgListRect << 341 << RectBytes(-1, 300, 640, 480);
    QTest::newRow("ReaderRect") << Field::ReaderRect << 349 << RectBytes(9, 10, 11, 12);
    QTest::newRow("TextColours") << Field::TextColours << 357
                                 << QByteArray("\x33\x22\x11\x00\x66\x55\x44\x00", 8);
    QTest::newRow("ReaderBackColour") << Field::ReaderBackColour << 365 << QByteArray("\xc0\xc0\xc0\x00", 4);
    QTest::newRow("QuoteHeader") << Field::QuoteHeader << 369
                                 << QByteArray("In a message to %t, %f wrote:", 30);
    QTest::newRow("Signature") << Field::Signature << 625 << QByteArray("-- Ann", 7);
    QTest::newRow("LongText") << Field::LongText << 881 << QByteArray("long text", 10);
    QTest::newRow("TextFont") << Field::TextFont << 3282 << NamedFont("Text").ToBytes();
    QTest::newRow("PacketListOption2") << Field::PacketListOption2 << 3332 << QByteArray("\x07\x00", 2);
    QTest::newRow("FrameRect") << Field::FrameRect << 3334 << RectBytes(20, 30, 820, 630);
    QTest::newRow("Font2") << Field::Font2 << 3350 << NamedFont("Two").ToBytes();
    QTest::newRow("Font3") << Field::Font3 << 3400 << NamedFont("Three").ToBytes();
    QTest::newRow("MsgListFont") << Field::MsgListFont << 3450 << NamedFont("List").ToBytes();
    QTest::newRow("ConfListFont") << Field::ConfListFont << 3500 << NamedFont("Conf").ToBytes();
    QTest::newRow("TaglineFormat") << Field::TaglineFormat << 3550 << QByteArray("... %t", 7);
    QTest::newRow("TextStyle") << Field::TextStyle << 3806
                               << QByteArray("\x03\x02\x01\x00\x06\x05\x04\x00", 8);
    QTest::newRow("AnsiFont") << Field::AnsiFont << 3814 << NamedFont("Ansi").ToBytes();
    QTest::newRow("AnsiRect") << Field::AnsiRect << 3864 << RectBytes(13, 14, 15, 16);
    QTest::newRow("AttachRect") << Field::AttachRect << 3872 << RectBytes(17, 18, 19, 20);
}

// Sets a single field in an otherwise zero record and looks for its bytes at the expected offset.
// The all-zero start is checked first because the later comparison relies on it: any stray byte
// then stands out.
void TestCfgData::fieldsSitAtTheirOffsets() {
    QFETCH(Field, field);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    CfgData data;
    const QByteArray empty = data.ToBytes();
    QCOMPARE(empty, QByteArray(CfgData::kRecordSize, '\0'));
    SetField(data, field);
    const QByteArray record = data.ToBytes();
    QCOMPARE(record.size(), CfgData::kRecordSize);
    QCOMPARE(record.mid(offset, bytes.size()), bytes);
    // Nothing else moved.
    QByteArray rest = record;
    // Blanking the field's own bytes must give the empty record again; a value written to a second
    // place or past its end would remain.
    rest.replace(offset, bytes.size(), QByteArray(bytes.size(), '\0'));
    QCOMPARE(rest, empty);
    // And reading the record gives the value back.
    CfgData back;
    // FromBytes leaves OldText where it is, so that row comes back like the others; the move to
    // LongText happens in ReadCfgFile.
    CfgData::FromBytes(record, back);
    CfgData expected;
    SetField(expected, field);
    QCOMPARE(back.ToBytes(), expected.ToBytes());
}

void TestCfgData::defaults_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    const int c = 18;
    // With 18 passed to Defaults, this is 28, 28, 518, 418: both corners are shifted by the
    // argument.
    const QByteArray child = RectBytes(c + 10, c + 10, c + 500, c + 400);
    const QByteArray stock = LogFont::StockOemFixed().ToBytes();
    QTest::newRow("reserved start") << 0 << QByteArray(2, '\0');
    QTest::newRow("no commands yet") << 2 << QByteArray(195, '\0');
    // Unlike the other fonts checked below, this one starts as 50 zero bytes and not as the stock
    // font.
    QTest::newRow("EditorFont all zero") << 197 << QByteArray(50, '\0');
    QTest::newRow("ArchiverOption 0") << 323 << QByteArray(2, '\0');
    QTest::newRow("EditorRect") << 325 << child;
    // Here the argument is added to the last number alone, giving 10, 10, 500, 418; FrameRect
    // below does not use it at all.
    QTest::newRow("ConfListRect") << 333 << RectBytes(10, 10, 500, 400 + c);
    QTest::newRow("MsgListRect") << 341 << child;
    QTest::newRow("ReaderRect") << 349 << child;
    QTest::newRow("ReaderBackColour white") << 365 << QByteArray("\xff\xff\xff\x00", 4);
    // One row spans three adjoining fields: 256 + 256 + 2401 = 2913 bytes, from 369 up to TextFont
    // at 3282.
    QTest::newRow("QuoteHeader, Signature, LongText empty") << 369 << QByteArray(2913, '\0');
    QTest::newRow("TextFont") << 3282 << stock;
    QTest::newRow("FrameRect") << 3334 << RectBytes(10, 10, 500, 400);
    QTest::newRow("Font2") << 3350 << stock;
    QTest::newRow("Font3") << 3400 << stock;
    QTest::newRow("MsgListFont") << 3450 << stock;
    QTest::newRow("ConfListFont") << 3500 << stock;
    // 15 characters and two zero bytes, the written one and the literal's own, so the byte after
    // the terminator is checked too.
    QTest::newRow("TaglineFormat") << 3550 << QByteArray("\xfe Ravlen %v \xfe%t\0", 17);
    QTest::newRow("TextStyle") << 3806 << QByteArray("\xff\xff\xff\x00\x00\x00\x00\x00", 8);
    QTest::newRow("AnsiFont") << 3814 << stock;
    QTest::newRow("AttachRect") << 3872 << child;
}

void TestCfgData::defaults() {
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CfgData::Defaults(18).ToBytes().mid(offset, bytes.size()), bytes);
}

void TestCfgData::shortFileKeepsTheDefaults() {
    QTemporaryDir dir;
    const QString path = dir.filePath("RAVLEN.CFG");
    QByteArray record(CfgData::kRecordSize, '\0');
    // The seven characters are copied without a terminator; the zero-filled record supplies it.
    std::memcpy(record.data() + 2, "pack %1", 7);
    std::memcpy(record.data() + 67, "unpack %1", 9);
    // The file ends inside UnpackCommand: its first three characters are all that was stored.
    QVERIFY(WriteAll(path, record.left(70)));
    // The defaults must be in place before the read, since ReadCfgFile keeps the caller's values
    // for what the file does not reach. "unp" fills bytes 67 to 69 and ends at the default's zero
    // in byte 70.
    CfgData data = CfgData::Defaults(18);
    QVERIFY(ReadCfgFile(path, data));
    QCOMPARE(data.PackCommand, QStringLiteral("pack %1"));
    QCOMPARE(data.UnpackCommand, QStringLiteral("unp"));
    QCOMPARE(data.ToBytes().mid(70), CfgData::Defaults(18).ToBytes().mid(70));
    QCOMPARE(data.FrameRect, (Rect16{10, 10, 500, 400}));
    // FromBytes itself refuses a record that is too short; accepting a short file is up to
    // ReadCfgFile.
    QVERIFY(!CfgData::FromBytes(record.left(70), data));
}

// A non-empty OldText replaces LongText on reading and is then emptied, so the next write stores
// the text in its new place and a later read does not move it again.
void TestCfgData::oldTextMovesToLongText() {
    QTemporaryDir dir;
    const QString path = dir.filePath("RAVLEN.CFG");
    QByteArray record = CfgData::Defaults(18).ToBytes();
    std::memcpy(record.data() + 132, "my old sig", 11);
    std::memcpy(record.data() + 881, "replaced long text", 19);
    QVERIFY(WriteAll(path, record));
    CfgData data = CfgData::Defaults(18);
    QVERIFY(ReadCfgFile(path, data));
    QCOMPARE(data.OldText, QString());
    QCOMPARE(data.LongText, QStringLiteral("my old sig"));
    const QByteArray written = data.ToBytes();
    QCOMPARE(written.at(132), '\0');
    QCOMPARE(written.mid(881, 11), QByteArray("my old sig", 11));

    // An empty OldText leaves LongText alone.
    record[132] = '\0';
    QVERIFY(WriteAll(path, record));
    QVERIFY(ReadCfgFile(path, data));
    // The same data object still held "my old sig" from the first read, so this also shows that
    // the file's LongText replaces it. Only the first byte of OldText was zeroed; the rest behind
    // it does not count as text.
    QCOMPARE(data.LongText, QStringLiteral("replaced long text"));
}

// A full field is read to its last byte and no further: 65 characters here, although "unzip"
// follows directly at 67. Writing needs room for the terminator, so the last character is given up
// and 64 remain.
void TestCfgData::textWithoutTerminatorEndsAtItsField() {
    QByteArray record = CfgData::Defaults(18).ToBytes();
    std::memset(record.data() + 2, 'A', 65);
    std::memcpy(record.data() + 67, "unzip", 6);
    std::memset(record.data() + 3550, 'T', 256);
    // Non-zero bytes right behind TaglineFormat (3550 + 256 = 3806), so that reading past the
    // field's end would lengthen the text.
    std::memset(record.data() + 3806, 0x11, 8);
    CfgData data;
    QVERIFY(CfgData::FromBytes(record, data));
    QCOMPARE(data.PackCommand, QString(65, QLatin1Char('A')));
    QCOMPARE(data.UnpackCommand, QStringLiteral("unzip"));
    QCOMPARE(data.TaglineFormat, QString(256, QLatin1Char('T')));
    const QByteArray written = data.ToBytes();
    QCOMPARE(written.mid(2, 65), QByteArray(64, 'A') + '\0');
    QCOMPARE(written.mid(67, 6), QByteArray("unzip", 6));
    QCOMPARE(written.mid(3550, 256), QByteArray(255, 'T') + '\0');
    QCOMPARE(written.mid(3806, 8), QByteArray(8, 0x11));
}

// Signature may use 255 of its 256 bytes and PackCommand 64 of its 65. The short texts in the
// fields right behind them would be damaged if the overlong ones spilled over.
void TestCfgData::longTextIsCutSoTheTerminatorFits() {
    CfgData data = CfgData::Defaults(18);
    data.Signature = QString(300, QLatin1Char('s'));
    data.LongText = QStringLiteral("L");
    data.PackCommand = QString(80, QLatin1Char('p'));
    data.UnpackCommand = QStringLiteral("u");
    const QByteArray record = data.ToBytes();
    QCOMPARE(record.size(), CfgData::kRecordSize);
    QCOMPARE(record.mid(625, 256), QByteArray(255, 's') + '\0');
    QCOMPARE(record.mid(881, 2), QByteArray("L\0", 2));
    QCOMPARE(record.mid(2, 65), QByteArray(64, 'p') + '\0');
    QCOMPARE(record.mid(67, 2), QByteArray("u\0", 2));

    // A text made shorter ends at its new terminator when read again.
    CfgData::FromBytes(record, data);
    // The field still holds 255 times "s" from the record. Without a new terminator after "short",
    // the old letters would be read as part of the text.
    data.Signature = QStringLiteral("short");
    CfgData back;
    CfgData::FromBytes(data.ToBytes(), back);
    QCOMPARE(back.Signature, QStringLiteral("short"));
}

void TestCfgData::fileRoundTripAndFailures() {
    QTemporaryDir dir;
    // The directory "sub" does not exist yet; WriteCfgFile has to create it for the write to
    // succeed.
    const QString path = dir.filePath("sub/RAVLEN.CFG");
    QByteArray record = RandomRecord(99);
    record[132] = '\0'; // no OldText, so reading changes nothing
    CfgData data;
    CfgData::FromBytes(record, data);
    QVERIFY(WriteCfgFile(path, data));
    QCOMPARE(ReadAll(path), record);
    CfgData back = CfgData::Defaults(18);
    QVERIFY(ReadCfgFile(path, back));
    QCOMPARE(back.ToBytes(), record);

    // A file longer than the record: only the record is read.
    QVERIFY(WriteAll(path, record + QByteArray(100, 'x')));
    QVERIFY(ReadCfgFile(path, back));
    QCOMPARE(back.ToBytes(), record);

    // Unreadable and unwritable places.
    CfgData untouched = CfgData::Defaults(18);
    // A failed read returns false and must leave the caller's settings as they were, both for a
    // missing file and for a directory.
    QVERIFY(!ReadCfgFile(dir.filePath("missing.cfg"), untouched));
    QVERIFY(!ReadCfgFile(dir.path(), untouched));
    QCOMPARE(untouched.ToBytes(), CfgData::Defaults(18).ToBytes());
    // A plain file stands where the directory would have to be, so the path below it cannot be
    // created.
    QVERIFY(WriteAll(dir.filePath("file"), "x"));
    QVERIFY(!WriteCfgFile(dir.filePath("file/RAVLEN.CFG"), data));
    QVERIFY(!WriteCfgFile(dir.path(), data));
    // The refused write must not have replaced the directory with a file.
    QVERIFY(QFileInfo(dir.path()).isDir());
}

// Runs the tests on QCoreApplication, so no display is needed. The included moc output is required
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestCfgData)
#include "tst_cfg_data.moc"
