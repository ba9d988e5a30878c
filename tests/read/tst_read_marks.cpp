/*
 * Checks the read-mark store against its on-disk form: a 10-byte little-endian header (last
 * conference, last position, percentage) followed by 6-byte pairs of conference and message
 * number. Helpers build such files byte by byte and build conference tables, so a test can feed
 * the store exact input and compare what Save writes. The tests follow a mark from MarkRead or
 * Load, through the percentage computed against a table, to the saved file, including cut files,
 * duplicates and failed saves. The last ones tie a mark file to its packet through the
 * modification time, which has to match for the marks to be kept.
 */
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "packet/packet_files.h"
#include "read/read_marks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Two bytes, low byte first whatever the host's byte order, so the expected files are the same on
// every platform.
QByteArray Word(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray Long(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Puts the values down as given, without dropping duplicates or limiting the percentage, so tests
// can build files that the store itself would not save. Three marks give 10 + 3 * 6 = 28 bytes.
QByteArray MarkFile(quint16 lastConf, qint32 lastPos, qint32 percent, const QList<ReadMark> &marks) {
    QByteArray out = Word(lastConf) + Long(lastPos) + Long(percent);
    for (const ReadMark &m : marks)
        out += Word(m.Conference) + Long(m.Number);
    return out;
}

// Succeeds only if the whole array was accepted. Truncating matters because the directory is
// shared: a longer file left under the same name would otherwise keep its tail.
bool Write(const QString &path, const QByteArray &data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The marker text keeps an absent file distinct from an empty one, so a comparison with expected
// bytes fails instead of passing by accident.
QByteArray Read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A table of conferences {number, count}, the pseudo-conferences included as given.
ConfTable Table(const QList<QPair<quint16, qint32>> &confs) {
    ConfTable t;
    t.Create(int(confs.size()));
    for (int i = 0; i < confs.size(); ++i) {
        // Start from a fresh entry each time, so that nothing set for the previous conference
        // carries over into this one.
        t.CurEntry = ConfEntry{};
        t.CurEntry.Number = confs[i].first;
        t.CurEntry.Count = confs[i].second;
        t.Store(i);
    }
    return t;
}

using Confs = QList<QPair<quint16, qint32>>;

} // namespace

Q_DECLARE_METATYPE(QList<ReadMark>)

class TestReadMarks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row; if the directory could not be
    // made, the test is not run.
    void init() { QVERIFY(dir.isValid()); }

    void savesTheFileByteForByte();
    void roundTripKeepsEveryField();
    void markingTwiceKeepsOnePair();
    void duplicatesInTheFileLoadOnce();
    void readsCutOrOversizedFilesAsFarAsWhole_data();
    void readsCutOrOversizedFilesAsFarAsWhole();
    void repliesConferenceNeverTakesMarks();
    void percentRead_data();
    void percentRead();
    void emptyPacketSavesZeroPercent();
    void missingFileGivesEmptyStoreAtNoPosition();
    void skipLoadingStartsEmptyAndSavesOverTheFile();
    void saveWithoutStoreWritesNothing();
    void failedSaveKeepsTheStore();
    void storedPercent_data();
    void storedPercent();
    void markFileOfAnotherPacketDateIsDropped_data();
    void markFileOfAnotherPacketDateIsDropped();
    void saveStampsTheFileWithThePacketDate();

private:
    // One directory serves the whole test object, so files outlive the test that wrote them. Tests
    // therefore use their own file names or rewrite the file before loading it.
    QTemporaryDir dir;
    QString Path(const QString &name) const { return dir.filePath(name); }
};

void TestReadMarks::savesTheFileByteForByte() {
    ReadMarks marks;
    marks.Load(Path("NONE.QWK"), false);
    // The result tells whether the pair was already marked, so a first marking returns false.
    QCOMPARE(marks.MarkRead(3, 100), false);
    // 40000 does not fit a signed 16-bit number and -7 needs its sign kept over four bytes;
    // together with the largest 32-bit value below, they would expose a wrong width or signedness.
    QCOMPARE(marks.MarkRead(40000, -7), false);
    QCOMPARE(marks.MarkRead(3, 2147483647), false);
    marks.SetLastPosition(3, 17);
    const QString file = Path("SAVED.QWK");
    // 3 marks of 6 messages in real conferences: 50%.
    QVERIFY(marks.Save(Table({{3, 4}, {40000, 2}, {kPersonalConference, 9}}), file));
    // The length is passed explicitly because the data holds zero bytes; without it the array
    // would end after the first byte.
    const QByteArray expected("\x03\x00"                 // last conference 3
                              "\x11\x00\x00\x00"         // last position 17
                              "\x32\x00\x00\x00"         // 50 percent
                              "\x03\x00\x64\x00\x00\x00" // (3, 100)
                              "\x40\x9c\xf9\xff\xff\xff" // (40000, -7)
                              "\x03\x00\xff\xff\xff\x7f",
                              28);
    QCOMPARE(Read(file).toHex(' '), expected.toHex(' '));
    // A successful save gives up the store: no marks remain in memory afterwards.
    QVERIFY(!marks.Exists());
    QCOMPARE(marks.Count(), 0);
}

void TestReadMarks::roundTripKeepsEveryField() {
    // The list repeats a number in two conferences and a conference with two numbers, and includes
    // the pair of zeros. Its order is part of the check, as the file must come back in the same
    // sequence.
    const QList<ReadMark> list{{1, 5}, {2, 5}, {1, 6}, {64999, 123456789}, {0, 0}};
    const QString file = Path("RT.QWK");
    QVERIFY(Write(file, MarkFile(64999, 1234, 99, list)));
    ReadMarks marks;
    marks.Load(file, false);
    QCOMPARE(marks.LastConference(), quint16(64999));
    QCOMPARE(marks.LastPosition(), 1234);
    QCOMPARE(marks.All(), list);
    for (const ReadMark &m : list)
        QVERIFY(marks.IsRead(m.Conference, m.Number));
    // Conference 2 and number 6 both occur in the list, but not together; (5, 1) is a stored pair
    // the wrong way round. A match on half a pair or on swapped halves would fail here.
    QVERIFY(!marks.IsRead(2, 6));
    QVERIFY(!marks.IsRead(5, 1));
    // 5 marks against 10 messages: the stored 99 is not carried over, it is computed again.
    QVERIFY(marks.Save(Table({{1, 10}}), file));
    QCOMPARE(Read(file).toHex(), MarkFile(64999, 1234, 50, list).toHex());
}

void TestReadMarks::markingTwiceKeepsOnePair() {
    ReadMarks marks;
    // A new object has no store; the first MarkRead creates one even without a Load.
    QVERIFY(!marks.Exists());
    QCOMPARE(marks.MarkRead(7, 42), false);
    QVERIFY(marks.Exists());
    QCOMPARE(marks.MarkRead(7, 42), true);
    QCOMPARE(marks.MarkRead(42, 7), false);
    QCOMPARE(marks.Count(), 2);
    QVERIFY(marks.IsRead(7, 42));
    QVERIFY(marks.IsRead(42, 7));
}

void TestReadMarks::duplicatesInTheFileLoadOnce() {
    const QString file = Path("DUP.QWK");
    QVERIFY(Write(file, MarkFile(1, 1, 0, {{1, 9}, {1, 9}, {2, 9}, {1, 9}})));
    ReadMarks marks;
    marks.Load(file, false);
    // The first occurrence decides the place of a pair, so (1, 9) stays ahead of (2, 9).
    QCOMPARE(marks.All(), (QList<ReadMark>{{1, 9}, {2, 9}}));
    QVERIFY(marks.Save(Table({{1, 4}}), file));
    // Two distinct marks against 4 messages give 50. Counting the four records of the input file
    // would have given 100.
    QCOMPARE(Read(file).toHex(), MarkFile(1, 1, 50, {{1, 9}, {2, 9}}).toHex());
}

void TestReadMarks::readsCutOrOversizedFilesAsFarAsWhole_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lastConf");
    QTest::addColumn<int>("lastPos");
    QTest::addColumn<int>("count");

    // 28 bytes: the fields end at 2, 6 and 10, the records at 16, 22 and 28. The cuts below fall
    // on or between these ends.
    const QByteArray whole = MarkFile(12, 34, 56, {{1, 1}, {2, 2}, {3, 3}});
    // With no field to read, the conference falls back to 0 and the position to -1, which means no
    // position.
    QTest::newRow("empty") << QByteArray() << 0 << -1 << 0;
    QTest::newRow("one byte") << whole.left(1) << 0 << -1 << 0;
    QTest::newRow("conference only") << whole.left(2) << 12 << -1 << 0;
    // Three of the position's four bytes are there. The partial value is discarded, while the
    // conference before it still counts.
    QTest::newRow("position cut") << whole.left(5) << 12 << -1 << 0;
    QTest::newRow("percentage cut") << whole.left(8) << 12 << 34 << 0;
    QTest::newRow("header only") << whole.left(10) << 12 << 34 << 0;
    QTest::newRow("first record cut") << whole.left(15) << 12 << 34 << 0;
    QTest::newRow("two and a part") << whole.left(10 + 6 + 6 + 3) << 12 << 34 << 2;
    QTest::newRow("whole") << whole << 12 << 34 << 3;
    // Five bytes are one short of a record, so they add no mark.
    QTest::newRow("stray bytes at the end") << whole + QByteArray("\x01\x02\x03\x04\x05", 5) << 12 << 34 << 3;

    // Far more records than any packet holds, all distinct, and a stray byte after them.
    QList<ReadMark> many;
    // The running number makes each pair distinct, so none is dropped as a duplicate and the
    // expected count is exactly 70000.
    for (int i = 0; i < 70000; ++i)
        many.append({quint16(i % 7), i});
    QTest::newRow("oversized") << MarkFile(5, 6, 1000, many) + QByteArray(1, 'x') << 5 << 6 << 70000;
}

void TestReadMarks::readsCutOrOversizedFilesAsFarAsWhole() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, lastConf);
    QFETCH(int, lastPos);
    QFETCH(int, count);
    const QString file = Path("CUT.QWK");
    QVERIFY(Write(file, bytes));
    ReadMarks marks;
    marks.Load(file, false);
    QCOMPARE(int(marks.LastConference()), lastConf);
    QCOMPARE(marks.LastPosition(), lastPos);
    QCOMPARE(int(marks.Count()), count);
    // back() must not be called on an empty list, so rows without a whole record stop here.
    if (count > 0) {
        // The last whole record is in; nothing of the partial one is.
        const ReadMark last = marks.All().back();
        QVERIFY(marks.IsRead(last.Conference, last.Number));
    }
    // The same bytes given directly must yield the same marks and position as when they come
    // through a file.
    ReadMarks fromBytes;
    fromBytes.LoadBytes(bytes);
    QCOMPARE(fromBytes.All(), marks.All());
    QCOMPARE(fromBytes.LastPosition(), marks.LastPosition());
}

void TestReadMarks::repliesConferenceNeverTakesMarks() {
    ReadMarks marks;
    QCOMPARE(marks.MarkRead(kRepliesConference, 5), false);
    // Still false on the second call: the first one recorded nothing, so there is no earlier mark
    // to report.
    QCOMPARE(marks.MarkRead(kRepliesConference, 5), false);
    QVERIFY(!marks.IsRead(kRepliesConference, 5));
    QCOMPARE(marks.Count(), 0);

    // A file that somehow holds one loses it; the marks around it stay.
    const QString file = Path("REP.QWK");
    QVERIFY(Write(file, MarkFile(1, 1, 0, {{5, 5}, {kRepliesConference, 5}, {6, 6}})));
    marks.Load(file, false);
    QCOMPARE(marks.All(), (QList<ReadMark>{{5, 5}, {6, 6}}));
    QVERIFY(!marks.IsRead(kRepliesConference, 5));
}

void TestReadMarks::percentRead_data() {
    QTest::addColumn<Confs>("confs");
    QTest::addColumn<int>("markCount");
    QTest::addColumn<int>("percent");

    const quint16 p = kPersonalConference;
    const quint16 r = kRepliesConference;
    // A total of zero messages must give 0 rather than lead to a division by zero, even with marks
    // present.
    QTest::newRow("no conferences") << Confs{} << 3 << 0;
    QTest::newRow("only pseudo-conferences hold messages") << Confs{{0, 0}, {p, 5}, {r, 4}} << 2 << 0;
    QTest::newRow("none read") << Confs{{0, 10}} << 0 << 0;
    QTest::newRow("one of three") << Confs{{0, 1}, {1, 2}} << 1 << 33;
    QTest::newRow("two of three rounds up") << Confs{{0, 3}} << 2 << 67;
    // 1 * 100 / 200 is exactly 0.5, which goes up to 1; in the next row 100 / 201 is just under a
    // half and goes down to 0.
    QTest::newRow("one half of one percent rounds up") << Confs{{0, 200}} << 1 << 1;
    QTest::newRow("less than a half rounds down") << Confs{{0, 201}} << 1 << 0;
    QTest::newRow("personal messages are not counted") << Confs{{0, 4}, {p, 4}} << 2 << 50;
    QTest::newRow("all read") << Confs{{0, 4}, {9, 4}} << 8 << 100;
    QTest::newRow("more marks than messages holds at 100") << Confs{{0, 2}} << 5 << 100;
    // The -8 is left out of the total: 1 of 4 is 25. Adding it would make the total -4.
    QTest::newRow("a negative count is no message") << Confs{{0, 4}, {1, -8}} << 1 << 25;
}

void TestReadMarks::percentRead() {
    QFETCH(Confs, confs);
    QFETCH(int, markCount);
    QFETCH(int, percent);
    ReadMarks marks;
    // All marks go to conference 0, whatever the table holds. The percentage depends on the number
    // of marks alone, which is why 8 marks here count as all read for two conferences of 4
    // messages.
    for (int i = 0; i < markCount; ++i)
        marks.MarkRead(0, i);
    QCOMPARE(marks.PercentRead(Table(confs)), percent);
}

void TestReadMarks::emptyPacketSavesZeroPercent() {
    ReadMarks marks;
    marks.Load(Path("EMPTY.QWK"), false);
    marks.MarkRead(0, 1);
    // Without a path, Save writes to the file name given to Load.
    QVERIFY(marks.Save(Table({{0, 0}, {kPersonalConference, 0}})));
    QCOMPARE(Read(Path("EMPTY.QWK")).mid(ReadMarkFileLayout::kPercentOffset, 4).toHex(),
             QByteArray("00000000"));
    // The result holds a zero, which differs from holding no value: the file exists and has a
    // whole header.
    QCOMPARE(StoredPercentRead(Path("EMPTY.QWK")), std::optional<qint32>(0));
}

void TestReadMarks::missingFileGivesEmptyStoreAtNoPosition() {
    ReadMarks marks;
    // Position and mark are set before the Load to show that loading replaces the earlier state
    // even when the file is absent.
    marks.SetLastPosition(4, 4);
    marks.MarkRead(4, 4);
    marks.Load(Path("ABSENT.QWK"), false);
    QVERIFY(marks.Exists());
    QCOMPARE(marks.Count(), 0);
    QCOMPARE(marks.LastConference(), quint16(0));
    QCOMPARE(marks.LastPosition(), -1);
    QCOMPARE(marks.FileName(), Path("ABSENT.QWK"));
}

void TestReadMarks::skipLoadingStartsEmptyAndSavesOverTheFile() {
    const QString file = Path("NEW.QWK");
    QVERIFY(Write(file, MarkFile(3, 3, 0, {{3, 1}, {3, 2}})));
    ReadMarks marks;
    // Skipping leaves the existing file unread but still remembers its name, so the Save below
    // overwrites it. The two old marks are gone from the result.
    marks.Load(file, true);
    QCOMPARE(marks.Count(), 0);
    QCOMPARE(marks.LastPosition(), -1);
    QVERIFY(!marks.IsRead(3, 1));
    marks.MarkRead(0, 9);
    QVERIFY(marks.Save(Table({{0, 1}})));
    // Marking alone does not move the last position, so the defaults 0 and -1 are written; 1 mark
    // of 1 message gives 100.
    QCOMPARE(Read(file).toHex(), MarkFile(0, -1, 100, {{0, 9}}).toHex());
}

void TestReadMarks::saveWithoutStoreWritesNothing() {
    ReadMarks marks;
    // Having nothing to save counts as success, and no file is created.
    QVERIFY(marks.Save(Table({{0, 1}}), Path("NOSTORE.QWK")));
    QVERIFY(!QFileInfo::exists(Path("NOSTORE.QWK")));
}

void TestReadMarks::failedSaveKeepsTheStore() {
    // An ordinary file stands where the path below needs a directory, so the save fails without
    // relying on access rights.
    QVERIFY(Write(Path("plainfile"), "x"));
    ReadMarks marks;
    marks.Load(Path("plainfile/sav/X.QWK"), false);
    marks.MarkRead(1, 2);
    marks.SetLastPosition(1, 3);
    QVERIFY(!marks.Save(Table({{1, 5}})));
    // Unlike a successful save, a failed one leaves marks and position in memory for another
    // attempt.
    QVERIFY(marks.Exists());
    QVERIFY(marks.IsRead(1, 2));
    QCOMPARE(marks.LastPosition(), 3);
    // The same store can still go to a place that works.
    QVERIFY(marks.Save(Table({{1, 5}}), Path("X.QWK")));
    QCOMPARE(Read(Path("X.QWK")).toHex(), MarkFile(1, 3, 20, {{1, 2}}).toHex());
}

void TestReadMarks::storedPercent_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("percent"); // -1: none shown

    QTest::newRow("45") << MarkFile(0, 0, 45, {{0, 1}}) << 45;
    QTest::newRow("header only") << MarkFile(0, 0, 7, {}) << 7;
    QTest::newRow("250 shows as 100") << MarkFile(0, 0, 250, {}) << 100;
    QTest::newRow("negative shows as 0") << MarkFile(0, 0, -5, {}) << 0;
    // Nine bytes are one short of the header, so no percentage is reported, though most of the
    // field is there.
    QTest::newRow("shorter than the header") << MarkFile(0, 0, 45, {}).left(9) << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestReadMarks::storedPercent() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, percent);
    const QString file = Path("PCT.QWK");
    QVERIFY(Write(file, bytes));
    const std::optional<qint32> got = StoredPercentRead(file);
    // -1 can stand for "no value" because negative stored percentages are shown as 0 and so never
    // come back as -1.
    QCOMPARE(got.value_or(-1), percent);
    QVERIFY(!StoredPercentRead(Path("NO-SUCH-FILE")).has_value());
}

void TestReadMarks::markFileOfAnotherPacketDateIsDropped_data() {
    QTest::addColumn<int>("markFileOffset"); // seconds from the packet's date
    QTest::addColumn<bool>("kept");

    QTest::newRow("same date and time") << 0 << true;
    QTest::newRow("one second later") << 1 << false;
    QTest::newRow("a day earlier") << -86400 << false;
}

void TestReadMarks::markFileOfAnotherPacketDateIsDropped() {
    QFETCH(int, markFileOffset);
    QFETCH(bool, kept);
    const QString packet = Path("MYBBS.QWK");
    const QString sav = Path("Sav");
    QVERIFY(QDir().mkpath(sav));
    const QString file = sav + "/MYBBS.QWK";
    QVERIFY(Write(packet, "packet"));
    // Written anew for each row, since a row that drops the marks also deletes this file.
    QVERIFY(Write(file, MarkFile(2, 5, 50, {{2, 1}})));
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
    {
        // The times are set after the contents, because writing would change them again. The block
        // closes both files before the load, which may have to delete one.
        QFile p(packet), f(file);
        QVERIFY(p.open(QIODevice::ReadWrite) && p.setFileTime(when, QFileDevice::FileModificationTime));
        QVERIFY(f.open(QIODevice::ReadWrite) &&
                f.setFileTime(when.addSecs(markFileOffset), QFileDevice::FileModificationTime));
    }
    ReadMarks marks;
    LoadPacketReadMarks(marks, file, packet, false);
    // Dropping goes beyond ignoring the marks: a mark file whose date differs is removed from
    // disk, and conference and position return to their defaults.
    QCOMPARE(QFileInfo::exists(file), kept);
    QCOMPARE(marks.IsRead(2, 1), kept);
    QCOMPARE(marks.LastPosition(), kept ? 5 : -1);
    QCOMPARE(int(marks.LastConference()), kept ? 2 : 0);
}

void TestReadMarks::saveStampsTheFileWithThePacketDate() {
    const QString packet = Path("STAMP.QWK");
    QVERIFY(Write(packet, "packet"));
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1600000000);
    {
        QFile p(packet);
        QVERIFY(p.open(QIODevice::ReadWrite) && p.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const QString file = ReadMarkFile(dir.path(), packet);
    ReadMarks marks;
    LoadPacketReadMarks(marks, file, packet, false);
    marks.MarkRead(1, 1);
    marks.SetLastPosition(1, 1);
    QVERIFY(SavePacketReadMarks(marks, Table({{1, 2}}), packet));
    // The mark file takes over the packet's time instead of the time of saving. Without this, the
    // load below would see two different dates and drop the marks.
    QCOMPARE(QFileInfo(file).lastModified().toSecsSinceEpoch(), when.toSecsSinceEpoch());
    QCOMPARE(Read(file).toHex(), MarkFile(1, 1, 50, {{1, 1}}).toHex());

    // Opened again, the same packet keeps its marks and its place.
    ReadMarks again;
    LoadPacketReadMarks(again, file, packet, false);
    QVERIFY(again.IsRead(1, 1));
    QCOMPARE(again.LastPosition(), 1);
}

// Runs the tests with a core application, so no display is needed.
QTEST_GUILESS_MAIN(TestReadMarks)
#include "tst_read_marks.moc"
