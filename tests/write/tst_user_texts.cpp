// User texts: the records of "Stamps.Rvl", the file that holds them, and the expansion of their macros.
#include "write/user_text.h"
#include "write/user_text_macros.h"

#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A record is 2,553 bytes: the Active byte at 0, the name field of 51 bytes at 1 and the text
// field of 2,501 bytes at 52. The tests also use this size to find a record's start, since record
// n begins at n * kSize.
constexpr int kSize = UserTextRecord::kSize;

// One record's bytes laid out by hand, so that the reader is checked against the offsets.
QByteArray RecordBytes(char active, const QByteArray &name, const QByteArray &text) {
    // The zero fill gives both fields their NUL and their padding. Each replace below puts in as
    // many bytes as it takes out, so the size and the later offsets hold as long as a name has at
    // most 51 bytes and a text at most 2,501. A plain literal passed here ends at its first NUL,
    // which is why callers with bytes after a NUL pass an explicit length.
    QByteArray record(kSize, '\0');
    record[0] = active;
    record.replace(1, name.size(), name);
    record.replace(52, text.size(), text);
    return record;
}

// Joins name and record number, as in "two#2", so that one list comparison checks which records
// are listed, their order and that each number is still the record's place in the file.
QStringList Names(const QList<UserTextEntry> &entries) {
    QStringList names;
    for (const UserTextEntry &entry : entries)
        names.append(entry.Name + QLatin1Char('#') + QString::number(entry.Number));
    return names;
}

// Leaves Active at its default, which laysFieldsAtTheirOffsets shows is written as 1. Both strings
// go through the same cleaning functions that keepsStoredBytesInLimits checks.
UserTextRecord Made(const QString &name, const QString &text) {
    UserTextRecord record;
    record.Name = UserTextNameBytes(name);
    record.Text = UserTextBodyBytes(text);
    return record;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with "_data" supplies the rows for
// its namesake. File tests write bytes laid out by RecordBytes, act through UserTextFile and then
// compare the whole file on disk, so a stray change outside the intended record shows up. The
// expansion tests need no files and pass in a fixed time.
class TestUserTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test and again before each data row, so no row sees files
    // left by another.
    void init();

    void laysFieldsAtTheirOffsets();
    void readsRecordFields_data();
    void readsRecordFields();
    void keepsStoredBytesInLimits();
    void listsActiveRecords();
    void deleteKeepsSizeAndClearsActive();
    void editThenDeleteHitsSameRecord();
    void appendsAfterWholeRecordsOfTornFile();
    void keepsFileWhenUnreadableOrTooLarge();
    void failedWriteChangesNothing();

    void importsStartOfFile_data();
    void importsStartOfFile();
    void reportsUnreadableImport();
    void cutsAtWholeCharacter_data();
    void cutsAtWholeCharacter();

    void formsTwelveHourClock_data();
    void formsTwelveHourClock();
    void expandsMacros_data();
    void expandsMacros();
    void expandsLongTextUncut();
    void takesConferenceOfTheDraft();

private:
    // Replacing the pointer destroys the previous directory object, which removes its folder and
    // contents.
    std::unique_ptr<QTemporaryDir> Dir;
    // Only forms the path. A test that wants the file there has to write it first, and until then
    // Load meets a missing file.
    QString Stamps() const { return Dir->filePath(QString::fromLatin1(kUserTextFileName)); }
};

void TestUserTexts::init() {
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
}

// Compares the writer with the hand-made layout, so an error shared by ToBytes and FromBytes
// cannot hide as it could in a round trip.
void TestUserTexts::laysFieldsAtTheirOffsets() {
    UserTextRecord record = Made(QStringLiteral("Greeting"), QStringLiteral("Hi %i,\r\nbye"));
    const QByteArray bytes = record.ToBytes();
    QCOMPARE(bytes.size(), 2553);
    QCOMPARE(bytes, RecordBytes('\1', "Greeting", "Hi %i,\r\nbye"));
    record.Active = 0;
    QCOMPARE(record.ToBytes()[0], '\0');
}

void TestUserTexts::readsRecordFields_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    // The two encodings are told apart by the bytes: C3 A9 is valid UTF-8 for é, while a lone 82
    // in the next row is not, so that field is read in the PC set, where 82 is é too.
    QTest::newRow("UTF-8 fields") << RecordBytes('\1', "Caf\xc3\xa9", "l\xc3\xa0\r\nx") << true
                                  << QString::fromUtf8("Caf\u00e9") << QString::fromUtf8("l\u00e0\r\nx");
    QTest::newRow("PC-set fields") << RecordBytes('\1', "Caf\x82", "\xc4\xc4") << true
                                   << QString::fromUtf8("Caf\u00e9") << QString::fromUtf8("\u2500\u2500");
    // Zero alone means deleted. The rows with 2 and 0xFF keep the reader from testing for exactly
    // 1.
    QTest::newRow("Active 2 is in use") << RecordBytes('\2', "a", "b") << true << "a"
                                        << "b";
    QTest::newRow("Active 0xFF is in use") << RecordBytes('\xff', "a", "b") << true << "a"
                                           << "b";
    QTest::newRow("Active 0 is deleted") << RecordBytes('\0', "a", "b") << false << "a"
                                         << "b";
    // With both fields full there is no NUL to stop at, so the reader must stop at 51 and 2,501
    // bytes. Otherwise the name would run on into the text.
    QTest::newRow("fields without NUL end at their field's end")
        << RecordBytes('\1', QByteArray(51, 'n'), QByteArray(2501, 't')) << true << QString(51, u'n')
        << QString(2501, u't');
    // The three bytes left are Active, "a" and "b". The name therefore ends after "b" and the text
    // is empty, with no read past the input.
    QTest::newRow("short record zero-padded") << RecordBytes('\1', "abc", "").left(3) << true << "ab"
                                              << "";
}

void TestUserTexts::readsRecordFields() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, inUse);
    QFETCH(QString, name);
    QFETCH(QString, text);
    const UserTextRecord record = UserTextRecord::FromBytes(bytes);
    QCOMPARE(record.InUse(), inUse);
    QCOMPARE(record.NameText(), name);
    QCOMPARE(record.TextText(), text);
}

void TestUserTexts::keepsStoredBytesInLimits() {
    // Breaks in a name and NULs in a text would split the line or end the field: they become blanks.
    QCOMPARE(UserTextNameBytes(QStringLiteral("a\r\nb\nc")), QByteArray("a  b c"));
    // The explicit length of 6 carries the NUL into the string. CR and LF stay in a text, unlike
    // in a name, where each of them becomes one blank.
    QCOMPARE(UserTextBodyBytes(QString::fromUtf8("a\0b\r\nc", 6)), QByteArray("a b\r\nc"));
    // Limits count stored bytes: 25 "é" are 50 of them, one more than a name holds.
    QVERIFY(UserTextNameBytes(QString(25, u'\u00e9')).size() > UserTextRecord::kMaxNameBytes);
    // UserTextNameBytes does not shorten its result, as the 50 bytes above show, so a caller can
    // compare the size with the limit. The cutting happens in ToBytes.
    QVERIFY(UserTextNameBytes(QString(49, u'n')).size() <= UserTextRecord::kMaxNameBytes);
    // Whatever reaches the record, its fields keep their NUL.
    UserTextRecord record;
    // These oversized fields bypass the limits on purpose. ToBytes must cut them to 49 and 2,499
    // bytes, which leaves two NULs at the end of each field and keeps the following field at its
    // offset.
    record.Name = QByteArray(60, 'n');
    record.Text = QByteArray(3000, 't');
    const QByteArray bytes = record.ToBytes();
    QCOMPARE(bytes.size(), kSize);
    QCOMPARE(bytes.mid(1, 51), QByteArray(49, 'n') + QByteArray(2, '\0'));
    QCOMPARE(bytes.mid(52), QByteArray(2499, 't') + QByteArray(2, '\0'));
}

void TestUserTexts::listsActiveRecords() {
    // Three whole records and 100 bytes of a fourth. The fragment must not count as a record,
    // although its Active byte is 1 and its name is complete.
    QVERIFY(WriteAll(Stamps(), RecordBytes('\1', "one", "1") + RecordBytes('\0', "gone", "x") +
                                   RecordBytes('\2', "two", "2") + RecordBytes('\1', "torn", "t").left(100)));
    UserTextFile file(Stamps());
    const UserTextResult loaded = file.Load();
    QVERIFY2(loaded.Ok, qPrintable(loaded.Error));
    QVERIFY(file.Exists());
    QCOMPARE(file.RecordCount(), 3);
    // "two" keeps number 2 although the deleted record before it is not listed: numbers are places
    // in the file, not places in the list. The extra parentheses keep the macro from splitting its
    // arguments at the comma inside the braces.
    QCOMPARE(Names(file.ActiveRecords()), (QStringList{"one#0", "two#2"}));
    QCOMPARE(file.Record(2).TextText(), QStringLiteral("2"));
    // Number 3 is one past the last whole record. Asking for it must give a record that is not in
    // use, not the torn one.
    QVERIFY(!file.Record(3).InUse());

    // A missing file is an empty list and not an error; Exists is what tells the two apart.
    UserTextFile missing(Dir->filePath("none.Rvl"));
    QVERIFY(missing.Load().Ok);
    QVERIFY(!missing.Exists());
    QVERIFY(missing.ActiveRecords().isEmpty());
}

void TestUserTexts::deleteKeepsSizeAndClearsActive() {
    // The middle record has an Active byte other than 1 and bytes after its text's NUL. If Delete
    // rebuilt the record from its fields, that junk would be lost and the comparison would fail.
    const QByteArray before = RecordBytes('\1', "one", "1") +
                              RecordBytes('\xff', "two", QByteArray("2\0junk", 6)) +
                              RecordBytes('\1', "three", "3");
    QVERIFY(WriteAll(Stamps(), before));
    UserTextFile file(Stamps());
    QVERIFY(file.Load().Ok);
    const UserTextResult deleted = file.Delete(1);
    QVERIFY2(deleted.Ok, qPrintable(deleted.Error));

    QByteArray expected = before;
    // Record 1 starts at offset 1 * kSize and its first byte is Active, so this single byte is the
    // whole difference expected on disk.
    expected[kSize] = '\0';
    QCOMPARE(ReadAll(Stamps()), expected);
    QCOMPARE(Names(file.ActiveRecords()), (QStringList{"one#0", "three#2"}));
    // A second object reads the file anew, which checks that the list held in memory by the first
    // one agrees with what was saved.
    UserTextFile again(Stamps());
    QVERIFY(again.Load().Ok);
    QCOMPARE(Names(again.ActiveRecords()), (QStringList{"one#0", "three#2"}));
    // The listing must hold the one file only, so a save may not leave a temporary file behind.
    QCOMPARE(QDir(Dir->path()).entryList(QDir::Files), QStringList{kUserTextFileName});
}

void TestUserTexts::editThenDeleteHitsSameRecord() {
    const QByteArray first = RecordBytes('\1', "first", "F");
    const QByteArray third = RecordBytes('\1', "third", QByteArray("T\0left over", 11));
    QVERIFY(WriteAll(Stamps(), first + RecordBytes('\1', "second", "S") + third));
    UserTextFile file(Stamps());
    QVERIFY(file.Load().Ok);
    // The number comes from the list entry and is then used for reading, rewriting and deleting.
    // Rewriting must not move the record, or the delete below would hit a neighbour.
    const int number = file.ActiveRecords()[1].Number;
    UserTextRecord record = file.Record(number);
    record.Name = UserTextNameBytes(QStringLiteral("renamed"));
    QVERIFY(file.Rewrite(number, record).Ok);
    QCOMPARE(Names(file.ActiveRecords()), (QStringList{"first#0", "renamed#1", "third#2"}));
    QVERIFY(file.Delete(file.ActiveRecords()[1].Number).Ok);

    // The others byte for byte, the edited one written afresh and then deleted.
    QCOMPARE(ReadAll(Stamps()), first + RecordBytes('\0', "renamed", "S") + third);
}

void TestUserTexts::appendsAfterWholeRecordsOfTornFile() {
    const QByteArray whole = RecordBytes('\1', "a", "A") + RecordBytes('\0', "b", "B");
    // The file holds 2 * 2,553 = 5,106 bytes of whole records and a tail of 1,000 bytes. The new
    // record must start at 5,106, replacing the tail; if it were added at the end of the file, it
    // would lie off the record grid and be misread.
    QVERIFY(WriteAll(Stamps(), whole + QByteArray(1000, '\x55')));
    UserTextFile file(Stamps());
    QVERIFY(file.Load().Ok);
    const UserTextResult added = file.Append(Made(QStringLiteral("new"), QStringLiteral("N")));
    QVERIFY2(added.Ok, qPrintable(added.Error));
    // The new record gets number 2, so the deleted slot 1 is not reused and its bytes stay as they
    // were.
    QCOMPARE(added.Number, 2);
    QCOMPARE(ReadAll(Stamps()), whole + RecordBytes('\1', "new", "N"));
    QCOMPARE(Names(file.ActiveRecords()), (QStringList{"a#0", "new#2"}));

    // Appending to a file that does not exist yet creates it, and the first record gets number 0.
    UserTextFile fresh(Dir->filePath("fresh.Rvl"));
    QVERIFY(fresh.Load().Ok);
    QCOMPARE(fresh.Append(Made(QStringLiteral("x"), QString())).Number, 0);
    QCOMPARE(ReadAll(Dir->filePath("fresh.Rvl")), RecordBytes('\1', "x", ""));
}

void TestUserTexts::keepsFileWhenUnreadableOrTooLarge() {
    // A directory with the file's name makes reading fail even for a user whom file permissions
    // would not stop.
    QVERIFY(QDir().mkpath(Stamps()));
    UserTextFile unreadable(Stamps());
    const UserTextResult loaded = unreadable.Load();
    QVERIFY(!loaded.Ok);
    QVERIFY2(loaded.Error.startsWith("Unable to read " + Stamps() + ": "), qPrintable(loaded.Error));
    QVERIFY(QFileInfo(Stamps()).isDir());

    // Over 16 MB: the whole records within it are listed, and nothing is ever written.
    const QString big = Dir->filePath("big.Rvl");
    // 16,777,216 / 2,553 gives 6,571 whole records. The loop below runs once more than that, so
    // the file has 6,572 records, 1,100 bytes over the limit, and RecordCount must stop at 6,571.
    const qint64 limit = 16 * 1024 * 1024;
    QByteArray bytes;
    for (qint64 i = 0; i <= limit / kSize; ++i)
        bytes += RecordBytes('\1', "n", "t");
    QVERIFY(WriteAll(big, bytes));
    UserTextFile large(big);
    // Loading still succeeds, because the start can be shown. TooLarge carries the restriction,
    // and append, rewrite and delete must each refuse with the same message.
    QVERIFY(large.Load().Ok);
    QVERIFY(large.TooLarge());
    QCOMPARE(large.RecordCount(), int(limit / kSize));
    const QString message =
        big + " is larger than 16 MB: only its start is shown and it will not be changed.";
    for (const UserTextResult &refused :
         {large.Append(Made("x", "y")), large.Rewrite(0, Made("x", "y")), large.Delete(0)}) {
        QVERIFY(!refused.Ok);
        QCOMPARE(refused.Error, message);
    }
    QCOMPARE(ReadAll(big), bytes);
}

void TestUserTexts::failedWriteChangesNothing() {
    // The new file's temporary name is longer than a name may be, whoever runs the test.
    const QString path = Dir->filePath(QString(250, u's'));
    const QByteArray before = RecordBytes('\1', "a", "A");
    QVERIFY(WriteAll(path, before));
    UserTextFile file(path);
    QVERIFY(file.Load().Ok);
    const UserTextResult added = file.Append(Made("b", "B"));
    QVERIFY(!added.Ok);
    QVERIFY2(added.Error.contains(path), qPrintable(added.Error));
    QVERIFY(!file.Delete(0).Ok);
    // After both failures the records in memory must still match the disk. If the append had been
    // kept in memory, the count would be 2 and later record numbers would point at nothing saved.
    QCOMPARE(file.RecordCount(), 1);
    QCOMPARE(Names(file.ActiveRecords()), QStringList{"a#0"});
    QCOMPARE(ReadAll(path), before);
}

void TestUserTexts::importsStartOfFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");

    QTest::newRow("10 bytes") << QByteArray("0123\r\n6789") << QStringLiteral("0123\r\n6789") << false;
    // Dropping what follows a NUL does not count as cutting: the flag reports only text lost to
    // the size limit.
    QTest::newRow("up to the first NUL") << QByteArray("ab\0cd", 5) << QStringLiteral("ab") << false;
    QTest::newRow("PC set") << QByteArray("Caf\x82") << QString::fromUtf8("Caf\u00e9") << false;
    // The whole file was read, so the lone C3 is not a character split by the read. It makes the
    // file invalid UTF-8, and the PC set gives ├ for it.
    QTest::newRow("a broken last character is the PC set")
        << QByteArray("ab\xc3") << QString::fromUtf8("ab\u251c") << false;
    QTest::newRow("exactly 2,499 bytes") << QByteArray(2499, 'x') << QString(2499, u'x') << false;
    // One byte over the 2,499 that a text may hold is enough to set the flag; the row above sits
    // exactly on the limit.
    QTest::newRow("2,500 bytes") << QByteArray(2500, 'x') << QString(2499, u'x') << true;
    QByteArray e;
    for (int i = 0; i < 1500; ++i)
        e += "\xc3\xa9";
    // 1,249 letters take 2,498 bytes and one more would need 2,500, so a byte of the limit stays
    // unused.
    QTest::newRow("3,000 bytes of UTF-8 é cut at a whole character") << e << QString(1249, u'\u00e9') << true;
    // Reading only the start of these 15,000 bytes may end inside a €. That broken end must not
    // turn the text over to the PC set, as it does for a file that really ends so.
    QTest::newRow("much longer UTF-8 file, its read cut inside a character")
        << QByteArray("\xe2\x82\xac").repeated(5000) << QString(833, u'\u20ac') << true;
    // The limit counts bytes as stored, not as read: each C4 becomes a character of three UTF-8
    // bytes, so 833 of them fill 2,499.
    QTest::newRow("PC set grows to three bytes a character")
        << QByteArray(3000, '\xc4') << QString(833, u'\u2500') << true;
}

void TestUserTexts::importsStartOfFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, cut);
    QVERIFY(WriteAll(Dir->filePath("import.txt"), bytes));
    const UserTextImport imported = ReadUserTextImport(Dir->filePath("import.txt"));
    QVERIFY2(imported.Ok, qPrintable(imported.Error));
    QCOMPARE(imported.Text, text);
    QCOMPARE(imported.Cut, cut);
    QVERIFY(imported.Text.toUtf8().size() <= UserTextRecord::kMaxTextBytes);
}

void TestUserTexts::reportsUnreadableImport() {
    // "missing.txt" is never created and "folder" is made as a directory below, which covers both
    // a failed lookup and a path that exists but cannot be read as a file.
    for (const QString &name : {QStringLiteral("missing.txt"), QStringLiteral("folder")}) {
        const QString path = Dir->filePath(name);
        if (name == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        const UserTextImport imported = ReadUserTextImport(path);
        QVERIFY(!imported.Ok);
        QVERIFY2(imported.Error.startsWith("Unable to read " + path + ": "), qPrintable(imported.Error));
        QVERIFY(imported.Text.isEmpty());
    }
}

void TestUserTexts::cutsAtWholeCharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("kept");

    QTest::newRow("fits") << QStringLiteral("0123456789") << 2499 << QStringLiteral("0123456789");
    QTest::newRow("3,000 bytes of two-byte letters")
        << QString(1500, u'\u00e9') << 2499 << QString(1249, u'\u00e9');
    // Two letters take 6 bytes and a third would need 9, so the 7th byte stays unused.
    QTest::newRow("three-byte letters") << QString(4, u'\u20ac') << 7 << QString(2, u'\u20ac');
    // The emoji is two UTF-16 units but four UTF-8 bytes, making 6 in all. With 5 allowed it goes
    // entirely, since half a surrogate pair is not a character.
    QTest::newRow("a pair stays whole") << QString::fromUtf8("ab\U0001F600") << 5 << QStringLiteral("ab");
}

void TestUserTexts::cutsAtWholeCharacter() {
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, kept);
    const QString cut = CutToUtf8Bytes(text, maxBytes);
    QCOMPARE(cut, kept);
    QVERIFY(cut.toUtf8().size() <= maxBytes);
}

void TestUserTexts::formsTwelveHourClock_data() {
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("clock");

    QTest::newRow("noon") << "12:30"
                          << "12:30PM";
    // The hour loses 12 and gets no leading zero, whereas a morning hour such as 09 keeps the zero
    // it came with. Hour 00 becomes 12.
    QTest::newRow("afternoon") << "13:05"
                               << "1:05PM";
    QTest::newRow("late") << "23:59"
                          << "11:59PM";
    QTest::newRow("morning") << "09:15"
                             << "09:15AM";
    QTest::newRow("midnight") << "00:15"
                              << "12:15AM";
    // Without a colon in the third place, or with an hour that is no number, the input is kept as
    // it is and AM is appended.
    QTest::newRow("no colon in the third place") << "915"
                                                 << "915AM";
    QTest::newRow("short") << "9"
                           << "9AM";
    QTest::newRow("garbage hour") << "xy:10"
                                  << "xy:10AM";
}

void TestUserTexts::formsTwelveHourClock() {
    QFETCH(QString, time);
    QFETCH(QString, clock);
    QCOMPARE(TwelveHourClock(time), clock);
}

void TestUserTexts::expandsMacros_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field"); // which draft field gets value
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expanded");

    // Traced: %i gives John, %% gives one %, %x is unknown and vanishes, and the last % has no
    // letter after it and is copied. Literals in a row become QString, so the two byte columns
    // need an explicit QByteArray.
    QTest::newRow("first word of To, unknown dropped, final % copied")
        << "Hi %i, %%%x%" << QByteArray("To") << QByteArray("JOHN q PUBLIC") << "Hi John, %%";
    QTest::newRow("last word of To") << "%b" << QByteArray("To") << QByteArray("JOHN q PUBLIC") << "Public";
    // Outer blanks go, but the double blank between words stays. Each word gets a capital and
    // small letters after it.
    QTest::newRow("whole To") << "[%q]" << QByteArray("To") << QByteArray("  JOHN  q PUBLIC ")
                              << "[John  Q Public]";
    QTest::newRow("last word of From")
        << "%l" << QByteArray("From") << QByteArray("Mary Ann Smith") << "Smith";
    QTest::newRow("first word of From")
        << "%f" << QByteArray("From") << QByteArray("Mary Ann Smith") << "Mary";
    // The name is in PC-set bytes and must be decoded before its case changes, or Ü would not
    // become ü. The literal is split because B and E are hex digits and would extend the \x8e
    // escape.
    QTest::newRow("national letters") << "%q" << QByteArray("To")
                                      << QByteArray("\x99ZT\x9aRK \x8e"
                                                    "BERG")
                                      << QString::fromUtf8("\u00d6zt\u00fcrk \u00c4berg");
    QTest::newRow("empty To gives nothing") << "<%i%b%q>" << QByteArray("To") << QByteArray("   ") << "<>";
    QTest::newRow("subject trimmed") << "Re: %s." << QByteArray("Subject") << QByteArray("  Lunch  ")
                                     << "Re: Lunch.";
    // A subject may itself contain % signs. Scanning the result again would replace the %i in it
    // with a name and halve the %%.
    QTest::newRow("values not scanned again")
        << "%s" << QByteArray("Subject") << QByteArray("100%i %%") << "100%i %%";
    QTest::newRow("letters are case-sensitive") << "%I%S%D" << QByteArray("To") << QByteArray("JOHN") << "";
    QTest::newRow("% alone") << "%" << QByteArray("To") << QByteArray() << "%";
    // The pair is consumed first, leaving a plain i. Reading the second % as the start of %i would
    // give %John.
    QTest::newRow("%% then letter") << "%%i" << QByteArray("To") << QByteArray("JOHN") << "%i";
    QTest::newRow("%d normal") << "%d" << QByteArray("OrigDate") << QByteArray("12-24-26") << "12/24/26";
    QTest::newRow("%d blank is today")
        << "%d" << QByteArray("OrigDate") << QByteArray("        ") << "07/04/26";
    QTest::newRow("%d empty is today") << "%d" << QByteArray("OrigDate") << QByteArray() << "07/04/26";
    QTest::newRow("%d short as it stands")
        << "%d" << QByteArray("OrigDate") << QByteArray("12-24") << "12-24";
    QTest::newRow("%d garbage as it stands")
        << "%d" << QByteArray("OrigDate") << QByteArray("Dec 24 1") << "Dec 24 1";
    // Only the first 8 characters count, so 12-24-2026 becomes 12-24-20 and then 12/24/20.
    QTest::newRow("%d long cut at 8")
        << "%d" << QByteArray("OrigDate") << QByteArray("12-24-2026") << "12/24/20";
    QTest::newRow("%t noon") << "%t" << QByteArray("OrigTime") << QByteArray("12:30") << "12:30PM";
    QTest::newRow("%t afternoon") << "%t" << QByteArray("OrigTime") << QByteArray("13:05") << "1:05PM";
    QTest::newRow("%t morning") << "%t" << QByteArray("OrigTime") << QByteArray("09:15") << "09:15AM";
    QTest::newRow("%t midnight") << "%t" << QByteArray("OrigTime") << QByteArray("00:15") << "12:15AM";
    // The first 5 characters, 14:45, go through the same clock rule as above, so the seconds never
    // reach it.
    QTest::newRow("%t 5 characters only")
        << "%t" << QByteArray("OrigTime") << QByteArray("14:45:59") << "2:45PM";
    QTest::newRow("%t blank is now") << "%t" << QByteArray("OrigTime") << QByteArray("  ") << "3:07PM";
    QTest::newRow("%t short") << "%t" << QByteArray("OrigTime") << QByteArray("7") << "7AM";
    QTest::newRow("today, now, both")
        << "%o|%n|%p" << QByteArray("To") << QByteArray() << "07/04/26|3:07PM|07/04/26 @ 3:07PM";
    QTest::newRow("draft's conference")
        << "%a: %c" << QByteArray("To") << QByteArray() << QString::fromUtf8("77: Caf\u00e9 Talk");
}

void TestUserTexts::expandsMacros() {
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, value);
    QFETCH(QString, expanded);

    // The fields start with values that no row expects, so a macro that reads the wrong field
    // gives a visibly wrong result instead of an empty one.
    ReplyDraft draft;
    draft.From = "NOBODY";
    draft.To = "SOMEONE ELSE";
    draft.Subject = "nothing";
    draft.OrigDate = "01-02-03";
    draft.OrigTime = "04:05";
    if (field == "To")
        draft.To = value;
    else if (field == "From")
        draft.From = value;
    else if (field == "Subject")
        draft.Subject = value;
    else if (field == "OrigDate")
        draft.OrigDate = value;
    else if (field == "OrigTime")
        draft.OrigTime = value;
    else
        QFAIL("unknown field");
    ConfEntry conference;
    conference.Number = 77;
    conference.Name = "Caf\x82 Talk";
    // A fixed time makes the rows for today and now repeatable: they expect 07/04/26 and 3:07PM,
    // with the seconds dropped.
    const QDateTime now(QDate(2026, 7, 4), QTime(15, 7, 30));
    QCOMPARE(ExpandUserText(text, draft, conference, now), expanded);
}

void TestUserTexts::expandsLongTextUncut() {
    ReplyDraft draft;
    draft.Subject = QByteArray(128, 's');
    QString text;
    // The text is 2,400 bytes and so would fit a record, but it expands to 1,200 * 128 = 153,600
    // characters. The limit on stored texts must not be applied to the expansion.
    for (int i = 0; i < 1200; ++i)
        text += QStringLiteral("%s");
    const QString expanded =
        ExpandUserText(text, draft, ConfEntry{}, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    QCOMPARE(expanded, QString(1200 * 128, u's'));
}

void TestUserTexts::takesConferenceOfTheDraft() {
    ConfTable table;
    table.Create(4);
    // CurEntry is the working copy that Store puts into the given slot, so it is filled before
    // each Store.
    table.CurEntry = ConfEntry{"Main Board", 0, 10, 0};
    table.Store(0);
    table.CurEntry = ConfEntry{"Caf\x82 Talk", 1, 77, 0};
    table.Store(1);
    // Another window has made the first conference the current one.
    QVERIFY(table.Select(0));
    ReplyDraft draft;
    // The draft's index picks slot 1 while slot 0 is current, so the result must be 77 and not 10.
    draft.ConfIndex = 1;
    const QDateTime now(QDate(2026, 7, 4), QTime(15, 7));
    QCOMPARE(ExpandUserText(QStringLiteral("%a: %c"), draft, table, now),
             QString::fromUtf8("77: Caf\u00e9 Talk"));
    // Slot 3 lies within the four created but was not filled. Both macros then give nothing and do
    // not fall back to the current conference.
    draft.ConfIndex = 3;
    QCOMPARE(ExpandUserText(QStringLiteral("[%a%c]"), draft, table, now), QStringLiteral("[]"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestUserTexts)
#include "tst_user_texts.moc"
