/*
 * Tests the list of packets in a directory and what hangs on it: ages and pruning, sort order, the
 * text of the lines, the record file BBSIDS.RVL, reply packet names and renaming. Tests fill a
 * temporary tree with files of known bytes and times, then compare results and remaining files
 * with expected values. List fills get the fixed moment kNow, so ages do not depend on the day of
 * the run. Records and read marks are laid out by hand, which keeps the expected bytes independent
 * of the code under test.
 */
#include "app/settings.h"
#include "packet/packet_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

// The moment every list fill in these tests is seen at.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));

// Creates the directories on the way and stamps the file with the given time, on which pruning,
// sorting and the shown date depend. A failed open, write, flush or stamp gives false, so callers
// wrap it in QVERIFY.
bool WriteFile(const QString &path, const QByteArray &data, const QDateTime &modified = kNow) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush())
        return false;
    // After the flush: closing with unwritten data would stamp the file again.
    return f.setFileTime(modified, QFileDevice::FileModificationTime);
}

// A file that cannot be opened gives a marker text, so a missing file does not compare equal to an
// empty one.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A read-mark file: last conference, last position, percentage, then no marks.
QByteArray ReadMarkBytes(qint32 percent) {
    // Little-endian fields of 2, 4 and 4 bytes, with the percentage at offset 6. A file cut to 9
    // bytes therefore lacks the last byte of the percentage.
    QByteArray b(10, '\0');
    qToLittleEndian<qint16>(3, b.data());
    qToLittleEndian<qint32>(7, b.data() + 2);
    qToLittleEndian<qint32>(percent, b.data() + 6);
    return b;
}

// One record laid out by hand: each field's text, then zero bytes to the field's end.
QByteArray RecordBytes(const QByteArray &id, const QByteArray &name, const QByteArray &packet,
                       const QByteArray &user) {
    // The fields start at 0, 9, 48 and 57 and take 9, 39, 9 and 26 bytes, 83 in all. With a zero
    // byte kept at the end they hold 8, 38, 8 and 25 characters. Longer text is not cut here and
    // would run into the next field, so callers pass text that fits.
    QByteArray r(83, '\0');
    r.replace(0, id.size(), id);
    r.replace(9, name.size(), name);
    r.replace(48, packet.size(), packet);
    r.replace(57, user.size(), user);
    return r;
}

QStringList Names(const QList<PacketEntry> &entries) {
    QStringList names;
    for (const PacketEntry &e : entries)
        names << e.FileName;
    return names;
}

// Links to files are listed too, and directories are not. The sort by name heeds case, so a test
// that expects another order has to sort again.
QStringList FilesIn(const QString &dir) {
    return QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

} // namespace

// Qt Test calls init and cleanup around each test function, and for data-driven ones around each
// row, so no files carry over from one row to the next.
class TestPacketList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void repairsDatesForTheAgeTest_data();
    void repairsDatesForTheAgeTest();
    void agesInWholeDays_data();
    void agesInWholeDays();
    void fillPrunesOldPacketsOnly_data();
    void fillPrunesOldPacketsOnly();
    void sortsThreeWaysWithTies_data();
    void sortsThreeWaysWithTies();
    void formatsListLines_data();
    void formatsListLines();
    void recordsBbsIdsByteForByte_data();
    void recordsBbsIdsByteForByte();
    void recordsEachPacketNameOnce();
    void readsTruncatedBbsIdsAsFarAsWhole();
    void looksUpFirstLiveRecord();
    void autoRenameFindsFreeName_data();
    void autoRenameFindsFreeName();
    void renameCarriesReadMarks();
    void renameNeverOverwrites_data();
    void renameNeverOverwrites();
    void autoRenameFailsCleanlyWhenAllTaken();
    void namesReplyPacket_data();
    void namesReplyPacket();

private:
    QString Dir() const { return Home->path() + QStringLiteral("/qwk"); }
    QString ProgramDir() const { return Home->path() + QStringLiteral("/prog"); }
    QString RepDir() const { return Home->path() + QStringLiteral("/rep"); }
    // The common base of a list fill; tests then set only what they vary. The paths come from
    // Home, so this works only between init and cleanup.
    PacketListRequest Request() const {
        PacketListRequest r;
        r.Dir = Dir();
        r.ProgramDir = ProgramDir();
        r.RepPath = RepDir();
        r.Now = kNow;
        return r;
    }
    std::unique_ptr<QTemporaryDir> Home;
};

void TestPacketList::init() {
    Home = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(Dir()));
    QVERIFY(QDir().mkpath(ProgramDir()));
    QVERIFY(QDir().mkpath(RepDir()));
}

void TestPacketList::cleanup() {
    Home.reset();
}

// Year, month and day are passed as numbers because day 0 or month 0 cannot be held in a valid
// QDate.
void TestPacketList::repairsDatesForTheAgeTest_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expected");
    const QDate march10(2026, 3, 10);
    QTest::newRow("past date untouched") << 2026 << 1 << 31 << march10 << QDate(2026, 1, 31);
    QTest::newRow("day 0 becomes today's day") << 2026 << 2 << 0 << march10 << QDate(2026, 2, 10);
    QTest::newRow("month 0 becomes this month") << 2025 << 0 << 5 << march10 << QDate(2025, 3, 5);
    // The lower bound lies between this row and the next: 1984 is replaced by the current year,
    // 1985 is kept.
    QTest::newRow("1984 becomes this year") << 1984 << 2 << 15 << march10 << QDate(2026, 2, 15);
    QTest::newRow("1985 stays") << 1985 << 2 << 15 << march10 << QDate(1985, 2, 15);
    QTest::newRow("a later year becomes this year") << 2030 << 1 << 5 << march10 << QDate(2026, 1, 5);
    QTest::newRow("later day of this month is today") << 2026 << 3 << 25 << march10 << march10;
    // Only the month is taken back, so the result, 20 March, still lies after today. A later day
    // in the current month is pulled back to today instead.
    QTest::newRow("later month is this month, day stays") << 2026 << 5 << 20 << march10 << QDate(2026, 3, 20);
    QTest::newRow("31 May seen in February is its last day")
        << 2026 << 5 << 31 << QDate(2026, 2, 10) << QDate(2026, 2, 28);
    QTest::newRow("leap February keeps the 29th")
        << 2024 << 5 << 31 << QDate(2024, 2, 10) << QDate(2024, 2, 29);
    // The year becomes 2026, which has no 29 February, so the day drops to 28.
    QTest::newRow("29 February of a later year")
        << 2028 << 2 << 29 << QDate(2026, 8, 1) << QDate(2026, 2, 28);
}

void TestPacketList::repairsDatesForTheAgeTest() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, today);
    QFETCH(QDate, expected);
    QCOMPARE(RepairPacketDate(year, month, day, today), expected);
}

void TestPacketList::agesInWholeDays_data() {
    QTest::addColumn<QDateTime>("stamp");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("exactly 10 days") << kNow.addDays(-10) << qint64(10);
    // Part days are dropped: 10 days, 23 hours, 59 minutes and 59 seconds count as 10.
    QTest::newRow("a second short of 11 days") << kNow.addDays(-11).addSecs(1) << qint64(10);
    QTest::newRow("exactly 11 days") << kNow.addDays(-11) << qint64(11);
    QTest::newRow("an hour old") << kNow.addSecs(-3600) << qint64(0);
    // Seen on 10 March, 20 May is aged from 20 March: ten days the other way.
    QTest::newRow("20 May seen on 10 March") << QDateTime(QDate(2026, 5, 20), QTime(12, 0)) << qint64(10);
}

void TestPacketList::agesInWholeDays() {
    QFETCH(QDateTime, stamp);
    QFETCH(qint64, expected);
    QCOMPARE(PacketAgeDays(stamp, kNow), expected);
}

void TestPacketList::fillPrunesOldPacketsOnly_data() {
    QTest::addColumn<int>("daysToKeep");
    QTest::addColumn<bool>("keepFlag");
    QTest::addColumn<QStringList>("pruned");
    const QStringList none;
    // A packet goes only when its age is greater than the limit, so with 10 the packet of exactly
    // 10 days stays.
    QTest::newRow("10 days kept, 11 deleted") << 10 << false << QStringList{"ELEVEN.QWK", "OLD.qwa"};
    QTest::newRow("keep flag keeps them all") << 10 << true << none;
    QTest::newRow("0 never deletes") << 0 << false << none;
    QTest::newRow("39 days deletes the 40-day packet") << 39 << false << QStringList{"OLD.qwa"};
    QTest::newRow("a negative count never deletes") << -1 << false << none;
}

void TestPacketList::fillPrunesOldPacketsOnly() {
    QFETCH(int, daysToKeep);
    QFETCH(bool, keepFlag);
    QFETCH(QStringList, pruned);
    // Far beyond the largest limit used, so the files given this time survive because of what they
    // are, not because of their age.
    const QDateTime old = kNow.addDays(-100);
    QVERIFY(WriteFile(Dir() + "/TEN.QWK", "ten", kNow.addDays(-10)));
    QVERIFY(WriteFile(Dir() + "/ELEVEN.QWK", "eleven", kNow.addDays(-11)));
    QVERIFY(WriteFile(Dir() + "/OLD.qwa", "forty", kNow.addDays(-40)));
    // Not packets, whatever their age: a disk image, a one-letter extension, a link, a directory.
    QVERIFY(WriteFile(Dir() + "/disk.qcow2", "image", old));
    QVERIFY(WriteFile(Dir() + "/short.q", "q", old));
    QVERIFY(WriteFile(Home->path() + "/elsewhere/KEPT.QWK", "target", old));
    QVERIFY(QFile::link(Home->path() + "/elsewhere/KEPT.QWK", Dir() + "/link.qwk"));
    QVERIFY(QDir().mkpath(Dir() + "/folder.qwk"));
    // Read from the disk, so it includes the link and the files that are not packets, but not
    // folder.qwk.
    const QStringList before = FilesIn(Dir());

    PacketListRequest request = Request();
    request.DaysToKeep = daysToKeep;
    request.KeepFlag = keepFlag;
    request.Order = PacketOrder::ByName;
    const PacketListResult result = FillPacketList(request);

    QStringList remaining = before;
    for (const QString &name : pruned)
        remaining.removeOne(name);
    QCOMPARE(result.Pruned, pruned);
    QCOMPARE(FilesIn(Dir()), remaining);
    // The list shows the files left in the directory, even disk.qcow2 and short.q, which pruning
    // passes over. FilesIn sorts with regard to case and the list does not, hence the second sort.
    QStringList listed = remaining;
    std::sort(listed.begin(), listed.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(Names(result.Entries), listed);
    QCOMPARE(ReadFile(Dir() + "/disk.qcow2"), QByteArray("image"));
    QCOMPARE(ReadFile(Home->path() + "/elsewhere/KEPT.QWK"), QByteArray("target"));
}

void TestPacketList::sortsThreeWaysWithTies_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("expected");
    // Stamps: d and e equal (the later one found goes first), A.qwk and a.qwk the same name.
    QTest::newRow("0 oldest first") << 0 << QStringList{"e.qwk", "d.qwk", "A.qwk", "b.qwk", "a.qwk"};
    // Not the plain reverse of option 0: e.qwk stays ahead of d.qwk, since the tie rule is the
    // same in both directions.
    QTest::newRow("1 newest first") << 1 << QStringList{"a.qwk", "b.qwk", "A.qwk", "e.qwk", "d.qwk"};
    // A.qwk and a.qwk tie without regard to case, so the time decides: a.qwk is 2000 seconds
    // newer.
    QTest::newRow("2 by name, same name newest first")
        << 2 << QStringList{"a.qwk", "A.qwk", "b.qwk", "d.qwk", "e.qwk"};
    QTest::newRow("unknown option is oldest first")
        << 7 << QStringList{"e.qwk", "d.qwk", "A.qwk", "b.qwk", "a.qwk"};
}

void TestPacketList::sortsThreeWaysWithTies() {
    QFETCH(int, option);
    QFETCH(QStringList, expected);
    const QDateTime base = kNow.addDays(-1);
    // The file system has to heed case, or A.qwk and a.qwk would be one file.
    QVERIFY(WriteFile(Dir() + "/A.qwk", "1", base.addSecs(1000)));
    QVERIFY(WriteFile(Dir() + "/a.qwk", "2", base.addSecs(3000)));
    QVERIFY(WriteFile(Dir() + "/b.qwk", "3", base.addSecs(2000)));
    QVERIFY(WriteFile(Dir() + "/d.qwk", "4", base.addSecs(500)));
    QVERIFY(WriteFile(Dir() + "/e.qwk", "5", base.addSecs(500)));
    PacketListRequest request = Request();
    request.Order = PacketOrderFromOption(option);
    QCOMPARE(Names(FillPacketList(request).Entries), expected);
}

// A line is made of a 13-character file name column (only when file names are on), a 38-character
// BBS name, date and time, size, the mark R for a waiting reply packet and the percentage read. A
// blank fills the place of R when no packet waits, even at the end of the line.
void TestPacketList::formatsListLines_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("useFileNames");
    QTest::addColumn<QByteArray>("bbsRecord"); // empty: no BBSIDS.RVL
    QTest::addColumn<QString>("replyPacket");  // empty: none waiting
    QTest::addColumn<QByteArray>("readMarks"); // empty: no read-mark file
    QTest::addColumn<QString>("expected");

    const QByteArray myBbs = RecordBytes("MYBBS", "My Own BBS", "MYBBS", "JOHN DOE");
    const QString bbs38 = QStringLiteral("My Own BBS") + QString(28, ' ');
    // 191500 bytes divided by 1024 give 187K, and the time 21:45:30 is shown without its seconds.
    QTest::newRow("worked example") << "MYBBS.QWK" << true << myBbs << "MYBBS.REP" << ReadMarkBytes(45)
                                    << "MYBBS.QWK    " + bbs38 + "03/07 21:45  187K R  45%";
    QTest::newRow("names off: BBS name first")
        << "MYBBS.QWK" << false << myBbs << "" << QByteArray() << bbs38 + "03/07 21:45  187K  ";
    QTest::newRow("names off, no record: file name padded to 38")
        << "MYBBS.QWK" << false << QByteArray() << "" << QByteArray()
        << "MYBBS.QWK" + QString(29, ' ') + "03/07 21:45  187K  ";
    // Values outside 0 to 100 are brought to the nearer end. The number is set to the right in a
    // fixed width, so three blanks stand before 100% and five before 0%.
    QTest::newRow("250 percent shows 100%")
        << "MYBBS.QWK" << false << myBbs << "" << ReadMarkBytes(250) << bbs38 + "03/07 21:45  187K   100%";
    QTest::newRow("negative percentage shows 0%")
        << "MYBBS.QWK" << false << myBbs << "" << ReadMarkBytes(-4) << bbs38 + "03/07 21:45  187K     0%";
    QTest::newRow("read-mark file of 9 bytes shows none")
        << "MYBBS.QWK" << false << myBbs << "" << ReadMarkBytes(45).left(9) << bbs38 + "03/07 21:45  187K  ";
    QTest::newRow("unknown id: reply packet by file name")
        << "MYBBS.QWA" << true << QByteArray() << "mybbs.rep" << QByteArray()
        << "MYBBS.QWA    " + QString(38, ' ') + "03/07 21:45  187K R";
    // The record gives this packet the id OTHER, so a reply packet named after MYBBS does not set
    // the mark.
    QTest::newRow("reply packet of another id is not ours")
        << "MYBBS.QWK" << true << RecordBytes("OTHER", "Other BBS", "MYBBS", "") << "MYBBS.REP"
        << QByteArray() << "MYBBS.QWK    Other BBS" + QString(29, ' ') + "03/07 21:45  187K  ";
    // The name is wider than its column and pushes the rest to the right. Records keep eight
    // characters of a packet name, so the lookup has to match mybbs-ma, without regard to case.
    QTest::newRow("long Linux name kept whole, BBS found through the cut")
        << "mybbs-march-2026.qwk" << true << RecordBytes("MYBBS", "My Own BBS", "MYBBS-MA", "") << ""
        << QByteArray() << "mybbs-march-2026.qwk" + bbs38 + "03/07 21:45  187K  ";
}

void TestPacketList::formatsListLines() {
    QFETCH(QString, fileName);
    QFETCH(bool, useFileNames);
    QFETCH(QByteArray, bbsRecord);
    QFETCH(QString, replyPacket);
    QFETCH(QByteArray, readMarks);
    QFETCH(QString, expected);
    const QDateTime written(QDate(2025, 3, 7), QTime(21, 45, 30));
    QVERIFY(WriteFile(Dir() + "/" + fileName, QByteArray(191500, 'x'), written));
    if (!bbsRecord.isEmpty())
        QVERIFY(WriteFile(ProgramDir() + "/BBSIDS.RVL", bbsRecord));
    if (!replyPacket.isEmpty())
        QVERIFY(WriteFile(RepDir() + "/" + replyPacket, "rep"));
    // Read marks lie in Sav under the packet's full file name, extension included.
    if (!readMarks.isEmpty())
        QVERIFY(WriteFile(ProgramDir() + "/Sav/" + fileName, readMarks));

    PacketListRequest request = Request();
    request.UseFileNames = useFileNames;
    const PacketListResult result = FillPacketList(request);
    QCOMPARE(result.Lines, QStringList{expected});
}

void TestPacketList::recordsBbsIdsByteForByte_data() {
    QTest::addColumn<QString>("packet");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("short values") << "MYBBS"
                                  << "MYBBS"
                                  << "My Own BBS"
                                  << "JOHN DOE" << RecordBytes("MYBBS", "My Own BBS", "MYBBS", "JOHN DOE");
    // The cut leaves 8, 38, 8 and 25 characters, one less than each field holds, so a zero byte
    // still ends the text.
    QTest::newRow("every field cut to its size")
        << "verylongpacketname"
        << "ABCDEFGHIJ" << QString(45, 'N') << QString(30, 'U')
        << RecordBytes("ABCDEFGH", QByteArray(38, 'N'), "verylong", QByteArray(25, 'U'));
    // In code page 437 these letters are single bytes: é is 0x82, Ñ 0xA5, ú 0xA3 and ë 0x89. The a
    // after Ñ is written \x61 because a plain a would be read as a hex digit of the escape before
    // it.
    QTest::newRow("names kept as code page 437")
        << "CAFE"
        << "CAFE" << QString::fromUtf8("Café Ñandú") << QString::fromUtf8("Zoë")
        << RecordBytes("CAFE", "Caf\x82 \xA5\x61nd\xA3", "CAFE", "Zo\x89");
}

void TestPacketList::recordsBbsIdsByteForByte() {
    QFETCH(QString, packet);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, user);
    QFETCH(QByteArray, expected);
    QVERIFY(RecordPacket(ProgramDir(), packet, id, name, user));
    QCOMPARE(ReadFile(ProgramDir() + "/BBSIDS.RVL"), expected);
}

void TestPacketList::recordsEachPacketNameOnce() {
    AppState state;
    state.ProgramDir = ProgramDir();
    // The directory and extension are dropped and the rest is cut to eight characters, so the
    // record holds VeryLong.
    state.Run.PacketPath = Dir() + "/VeryLongName.qwk";
    state.Run.BbsId = "VLN";
    state.Run.BbsName = "Long Name BBS";
    state.Run.PacketUserName = "JANE";
    QVERIFY(RecordOpenedPacket(state));
    const QByteArray first = RecordBytes("VLN", "Long Name BBS", "VeryLong", "JANE");
    QCOMPARE(ReadFile(ProgramDir() + "/BBSIDS.RVL"), first);

    // The same packet name in other case, or another name with the same first eight characters.
    QVERIFY(!RecordPacket(ProgramDir(), "VERYLONGNAME", "VLN", "Again", "JANE"));
    QVERIFY(!RecordPacket(ProgramDir(), "verylongnameTWO", "VL2", "Other", "JANE"));
    // A packet without an id is not recorded; an empty id in the file means a deleted record.
    QVERIFY(!RecordPacket(ProgramDir(), "NEWONE", "", "No id", "JANE"));
    QCOMPARE(ReadFile(ProgramDir() + "/BBSIDS.RVL"), first);

    QVERIFY(RecordPacket(ProgramDir(), "second", "S2", "Second BBS", "JANE"));
    QCOMPARE(ReadFile(ProgramDir() + "/BBSIDS.RVL"),
             first + RecordBytes("S2", "Second BBS", "second", "JANE"));

    // A deleted record (empty id) of a name does not stop the name coming back.
    const QByteArray deleted = RecordBytes("", "Gone BBS", "GONE", "JANE");
    QVERIFY(WriteFile(ProgramDir() + "/BBSIDS.RVL", deleted));
    QVERIFY(RecordPacket(ProgramDir(), "gone", "BACK", "Back BBS", "JANE"));
    QCOMPARE(ReadFile(ProgramDir() + "/BBSIDS.RVL"),
             deleted + RecordBytes("BACK", "Back BBS", "gone", "JANE"));
}

void TestPacketList::readsTruncatedBbsIdsAsFarAsWhole() {
    const QByteArray whole =
        RecordBytes("ONE", "First BBS", "FIRST", "U1") + RecordBytes("TWO", "Second BBS", "SECOND", "U2");
    // With 60 of 83 bytes the id, name and packet name are whole, but the record still does not
    // count.
    const QByteArray partial = RecordBytes("THREE", "Third BBS", "THIRD", "U3").left(60);
    const QString file = ProgramDir() + "/BBSIDS.RVL";
    QVERIFY(WriteFile(file, whole + partial));

    bool opened = false;
    const QList<BbsRecord> records = ReadBbsRecords(file, &opened);
    QVERIFY(opened);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).BbsName, QByteArray("Second BBS"));
    const BbsLookup lookup = BbsLookup::Load(file);
    QCOMPARE(lookup.LookupBbsId("second"), QStringLiteral("TWO"));
    QCOMPARE(lookup.LookupBbsName("THIRD"), QString());

    // The torn tail is replaced, so the new record starts on a record boundary.
    QVERIFY(RecordPacket(ProgramDir(), "THIRD", "THREE", "Third BBS", "U3"));
    QCOMPARE(ReadFile(file), whole + RecordBytes("THREE", "Third BBS", "THIRD", "U3"));

    // Starts as true, so the check below proves that the function itself sets it to false.
    bool missingOpened = true;
    QVERIFY(ReadBbsRecords(ProgramDir() + "/none.rvl", &missingOpened).isEmpty());
    QVERIFY(!missingOpened);
}

void TestPacketList::looksUpFirstLiveRecord() {
    const QString file = ProgramDir() + "/BBSIDS.RVL";
    // The deleted record comes first with the same packet name and has to be passed over. Of the
    // two live ones the earlier wins.
    QVERIFY(WriteFile(file, RecordBytes("", "Deleted BBS", "MYBBS", "") +
                                RecordBytes("FIRST", QByteArray(38, 'L'), "mybbs", "") +
                                RecordBytes("SECOND", "Second BBS", "MYBBS", "")));
    const BbsLookup lookup = BbsLookup::Load(file);
    QVERIFY(lookup.Loaded());
    QCOMPARE(lookup.LookupBbsId("MyBbs"), QStringLiteral("FIRST"));
    // The record stores 38 letters, but the lookup hands out only 37 of them.
    QCOMPARE(lookup.LookupBbsName("MYBBS"), QString(37, 'L'));
    QCOMPARE(lookup.LookupBbsId("OTHER"), QString());
    QVERIFY(!BbsLookup::Load(ProgramDir() + "/none.rvl").Loaded());
}

// The search runs through the last letter from A to Z, leaving out K, and compares with the
// directory without regard to case. The new letter takes the case of the letter it replaces.
void TestPacketList::autoRenameFindsFreeName_data() {
    QTest::addColumn<QString>("packet");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free A") << "MYBBS.QWK" << QStringList{} << "MYBBS.QWA";
    QTest::newRow("A taken") << "MYBBS.QWK" << QStringList{"MYBBS.QWA"} << "MYBBS.QWB";
    QTest::newRow("taken in other case")
        << "MYBBS.QWK" << QStringList{"mybbs.qwa", "MyBbs.QwB"} << "MYBBS.QWC";
    QTest::newRow("K is skipped") << "MYBBS.QWK"
                                  << QStringList{"MYBBS.QWA", "MYBBS.QWB", "MYBBS.QWC", "MYBBS.QWD",
                                                 "MYBBS.QWE", "MYBBS.QWF", "MYBBS.QWG", "MYBBS.QWH",
                                                 "MYBBS.QWI", "MYBBS.QWJ"}
                                  << "MYBBS.QWL";
    QTest::newRow("trailing blanks dropped") << "MYBBS.QWK  " << QStringList{} << "MYBBS.QWA";
    // The packet's own name is in the directory and counts as taken, so the search moves on to B.
    QTest::newRow("renaming a QWA") << "MYBBS.QWA" << QStringList{"MYBBS.QWA"} << "MYBBS.QWB";
    QTest::newRow("lower-case extension") << "mybbs.qwk" << QStringList{} << "mybbs.qwa";
    QTest::newRow("lower case, taken in upper case")
        << "mybbs.qwk" << QStringList{"MYBBS.QWA", "MYBBS.QWB"} << "mybbs.qwc";
    QTest::newRow("mixed case follows the last letter") << "MyBbs.Qwk" << QStringList{} << "MyBbs.Qwa";
}

void TestPacketList::autoRenameFindsFreeName() {
    QFETCH(QString, packet);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    for (const QString &name : existing)
        QVERIFY(WriteFile(Dir() + "/" + name, "taken"));
    // Except in the row that renames a QWA, the packet itself is not on disk, so the name and the
    // other files alone decide the result.
    QCOMPARE(AutoRenameName(Dir() + "/" + packet), Dir() + "/" + expected);
}

void TestPacketList::renameCarriesReadMarks() {
    QVERIFY(WriteFile(Dir() + "/MYBBS.QWK", "packet"));
    QVERIFY(WriteFile(ProgramDir() + "/Sav/MYBBS.QWK", ReadMarkBytes(30)));
    // Marks left under the target name belong to an earlier packet. If they were not overwritten,
    // the renamed packet would show them instead of its own 30 percent.
    QVERIFY(WriteFile(ProgramDir() + "/Sav/MYBBS.QWA", "stale marks of a packet long gone"));
    QVERIFY(RenamePacket(ProgramDir(), Dir() + "/MYBBS.QWK", Dir() + "/MYBBS.QWA"));
    QCOMPARE(FilesIn(Dir()), QStringList{"MYBBS.QWA"});
    QCOMPARE(ReadFile(Dir() + "/MYBBS.QWA"), QByteArray("packet"));
    QCOMPARE(FilesIn(ProgramDir() + "/Sav"), QStringList{"MYBBS.QWA"});
    QCOMPARE(ReadFile(ProgramDir() + "/Sav/MYBBS.QWA"), ReadMarkBytes(30));

    // Without a read-mark file the packet is renamed all the same.
    QVERIFY(RenamePacket(ProgramDir(), Dir() + "/MYBBS.QWA", Dir() + "/OTHER.QWA"));
    QVERIFY(RenamePacket(ProgramDir(), Dir() + "/OTHER.QWA", Dir() + "/NEXT.QWA"));
    QCOMPARE(FilesIn(Dir()), QStringList{"NEXT.QWA"});
}

// A name counts as taken even when it differs only in case, unless it is the packet's own:
// mybbs.qwk for MYBBS.QWK is a change of spelling, not a clash.
void TestPacketList::renameNeverOverwrites_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("target exists") << "TAKEN.QWA" << false;
    QTest::newRow("target exists in other case") << "taken.qwa" << false;
    QTest::newRow("free name") << "FREE.QWA" << true;
    QTest::newRow("own name in other case") << "mybbs.qwk" << true;
    QTest::newRow("empty name") << "" << false;
}

void TestPacketList::renameNeverOverwrites() {
    QFETCH(QString, target);
    QFETCH(bool, renamed);
    QVERIFY(WriteFile(Dir() + "/MYBBS.QWK", "packet"));
    QVERIFY(WriteFile(Dir() + "/TAKEN.QWA", "another packet"));
    const QString to = target.isEmpty() ? QString() : Dir() + "/" + target;
    QCOMPARE(RenamePacket(ProgramDir(), Dir() + "/MYBBS.QWK", to), renamed);
    QCOMPARE(ReadFile(Dir() + "/TAKEN.QWA"), QByteArray("another packet"));
    QCOMPARE(ReadFile(renamed ? to : Dir() + "/MYBBS.QWK"), QByteArray("packet"));
    // Two files before and two after: the rename neither leaves a copy behind nor loses a packet.
    QCOMPARE(FilesIn(Dir()).size(), 2);
}

void TestPacketList::autoRenameFailsCleanlyWhenAllTaken() {
    QVERIFY(WriteFile(Dir() + "/MYBBS.QWK", "new packet"));
    // Takes the 25 letters that the search may use; with MYBBS.QWK that makes 26 files.
    for (char c = 'A'; c <= 'Z'; ++c)
        if (c != 'K')
            QVERIFY(WriteFile(Dir() + "/MYBBS.QW" + QLatin1Char(c), QByteArray("old ") + c));
    // With the letters used up AutoRenameName still returns the last candidate, so its result can
    // name an existing file and must not be written to unchecked. AutoRenamePacket leaves the
    // packet alone in that case and returns the old path.
    QCOMPARE(AutoRenameName(Dir() + "/MYBBS.QWK"), Dir() + "/MYBBS.QWZ");
    QCOMPARE(AutoRenamePacket(ProgramDir(), Dir() + "/MYBBS.QWK"), Dir() + "/MYBBS.QWK");
    QCOMPARE(ReadFile(Dir() + "/MYBBS.QWK"), QByteArray("new packet"));
    QCOMPARE(ReadFile(Dir() + "/MYBBS.QWZ"), QByteArray("old Z"));
    QCOMPARE(FilesIn(Dir()).size(), 26);
}

// The id names the reply packet if it can be a file name; otherwise the packet's file name without
// its last extension does.
void TestPacketList::namesReplyPacket_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("bbsId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("from the id") << "MYBBS.QWA"
                                 << "OTHERID"
                                 << "OTHERID.REP";
    QTest::newRow("unknown id: from the file name") << "MYBBS.QWA"
                                                    << ""
                                                    << "MYBBS.REP";
    QTest::newRow("long name: all but the extension") << "my.bbs.march.qwk"
                                                      << ""
                                                      << "my.bbs.march.REP";
    // The id holds a path and, used as it is, would lead out of the reply directory.
    QTest::newRow("id that is no file name") << "MYBBS.QWA"
                                             << "../x"
                                             << "MYBBS.REP";
}

void TestPacketList::namesReplyPacket() {
    QFETCH(QString, fileName);
    QFETCH(QString, bbsId);
    QFETCH(QString, expected);
    PacketEntry entry;
    entry.FileName = fileName;
    entry.BbsId = bbsId;
    QCOMPARE(ReplyPacketName(entry), expected);
}

QTEST_GUILESS_MAIN(TestPacketList)
#include "tst_packet_list.moc"
