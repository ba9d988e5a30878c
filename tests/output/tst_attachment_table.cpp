// The attachment table: the door's list, marker lines, placing files into "Attach", the items of
// the attachment window, and a packet whose list tries to reach files it must not.
#include "output/attachment_items.h"
#include "output/attachment_open.h"
#include "output/attachment_table.h"
#include "packet/conf_table.h"
#include "packet/reply_session.h"
#include "read/reader_core.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// "conference/number/stored/name" per entry, joined by " | ".
QString Describe(const QList<AttachmentEntry> &entries) {
    // An entry {7, 12, "ABC.ZIP", "abc.zip"} becomes "7/12/ABC.ZIP/abc.zip". An empty list gives
    // an empty string, which is what the rows for rejected lines expect.
    QStringList out;
    for (const AttachmentEntry &e : entries)
        out << QStringLiteral("%1/%2/%3/%4")
                   .arg(e.Conference)
                   .arg(e.MessageNumber)
                   .arg(e.StoredName, e.FileName);
    return out.join(QStringLiteral(" | "));
}

// Message 11 is in conference 0 and message 12 in conference 7. The hostile list below uses the
// same pairs, so its entries find real headers for the sender, subject and conference text.
PacketFixture TwoConferences() {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    f.AddConference(0, "Main Board").AddConference(7, "Seven");
    f.AddMessage(
        {.Conference = 0, .Number = 11, .To = "ALL", .From = "SYSOP", .Subject = "Files", .Text = "Two"});
    f.AddMessage(
        {.Conference = 7, .Number = 12, .To = "ALL", .From = "BOB", .Subject = "Pic", .Text = "One"});
    return f;
}

// True when at least one of the four execute bits is set. QFile follows links here, so for a link
// the answer is about the file it points to.
bool AnyExecuteBit(const QString &path) {
    const QFile::Permissions p = QFile(path).permissions();
    return p & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther);
}

} // namespace

// The tests go from parsing byte strings, through placing files in a temporary folder, to whole
// packets opened by a session. The class has no fields and no init(): a test that needs files
// makes its own folder or SessionEnv, so the tests do not depend on their order.
class TestAttachmentTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void extensionFromADoorNeverBecomesAKey_data();
    void extensionFromADoorNeverBecomesAKey();
    void readsListLines_data();
    void readsListLines();
    void numbersSecondFileOfOneName();
    void findsMarkerNames_data();
    void findsMarkerNames();
    void scansMarkersOfPresentFilesOnly();
    void tellsMarkerDoors_data();
    void tellsMarkerDoors();
    void findsAndRemovesByBothNumbers();
    void placesReceivedFileOnceWithoutReplacing();
    void replyCopyNeverReplacesAFile();
    void reportsUnreadableList();
    void hostileListTouchesNothingElse();
    void renumbersReplyAttachmentsAfterSave();
};

// An empty "entries" value means that the line is dropped without an entry. The rows fix two
// different reactions to a bad name: a bad stored name drops the line, a bad user name falls back
// to the stored one.
void TestAttachmentTable::readsListLines_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("entries");

    QTest::newRow("plain") << QByteArray("7,12,ABC.ZIP,abc.zip\r\n") << "7/12/ABC.ZIP/abc.zip";
    // Runs of commas count as one separator and blanks around a field are cut, so this line yields
    // 7, 12, ABC.ZIP, abc.zip, extra, more. The first four are used and the rest ignored.
    QTest::newRow("comma runs and blanks")
        << QByteArray(",, 7 ,,, 12,  ABC.ZIP ,,abc.zip  ,extra,more\n") << "7/12/ABC.ZIP/abc.zip";
    QTest::newRow("three fields use the stored name")
        << QByteArray("7,12,ABC.ZIP\r\n") << "7/12/ABC.ZIP/ABC.ZIP";
    QTest::newRow("five fields") << QByteArray("0,3,A.TXT,a.txt,ignored\r\n") << "0/3/A.TXT/a.txt";
    // Two entries from one list: the first ends with CR LF, the second with the end of the data.
    QTest::newRow("last line without line end") << QByteArray("1,2,A,a\r\n3,4,B,b") << "1/2/A/a | 3/4/B/b";
    QTest::newRow("a 40-character name stays whole")
        << QByteArray("7,12,ABC.ZIP,a-name-of-forty-characters-for-the-user.zip\r\n")
        << "7/12/ABC.ZIP/a-name-of-forty-characters-for-the-user.zip";
    QTest::newRow("UTF-8 name") << QByteArray("7,12,ABC.ZIP,caf\xc3\xa9.txt\r\n")
                                << QString::fromUtf8("7/12/ABC.ZIP/café.txt");
    // The lone byte 0x82 is not valid UTF-8, so the name is read in the PC character set, where
    // that byte is "é". The row above has the same name as valid UTF-8 and must not be decoded
    // this way.
    QTest::newRow("PC character set name")
        << QByteArray("7,12,ABC.ZIP,caf\x82.txt\r\n") << QString::fromUtf8("7/12/ABC.ZIP/café.txt");
    QTest::newRow("conference not a number") << QByteArray("x,12,A,a\r\n") << "";
    QTest::newRow("message not a number") << QByteArray("7,1x,A,a\r\n") << "";
    // Conference 65000 is the number under which reply attachments are kept, so a door's line may
    // not claim it. The highest conference accepted is 64999, as the row two below shows.
    QTest::newRow("conference 65000") << QByteArray("65000,1,A,a\r\n") << "";
    QTest::newRow("conference negative") << QByteArray("-1,1,A,a\r\n") << "";
    QTest::newRow("conference 64999") << QByteArray("64999,1,A,a\r\n") << "64999/1/A/a";
    QTest::newRow("message 0") << QByteArray("7,0,A,a\r\n") << "";
    // 2147483648 is one more than a signed 32-bit number holds. It must be refused, not wrapped to
    // a negative message number.
    QTest::newRow("message past 2^31-1") << QByteArray("7,2147483648,A,a\r\n") << "";
    QTest::newRow("message 2^31-1") << QByteArray("7,2147483647,A,a\r\n") << "7/2147483647/A/a";
    QTest::newRow("two fields") << QByteArray("7,12\r\n") << "";
    QTest::newRow("stored name climbs out") << QByteArray("7,12,../x,x\r\n") << "";
    QTest::newRow("stored name absolute") << QByteArray("7,12,/etc/passwd,passwd\r\n") << "";
    QTest::newRow("stored name with a backslash") << QByteArray("7,12,a\\b,b\r\n") << "";
    // 256 bytes is one past the limit. The stored name is needed to find the file, so nothing can
    // replace it and the line goes.
    QTest::newRow("stored name over 255 bytes")
        << QByteArray("7,12," + QByteArray(256, 'a') + ",a\r\n") << "";
    // The user name only decides what the file is called in "Attach", so an unusable one costs the
    // name and not the attachment.
    QTest::newRow("user name climbs out: stored name used")
        << QByteArray("7,12,A.ZIP,../a.zip\r\n") << "7/12/A.ZIP/A.ZIP";
    QTest::newRow("user name a drive path: stored name used")
        << QByteArray("7,12,A.ZIP,C:a.zip\r\n") << "7/12/A.ZIP/A.ZIP";
}

void TestAttachmentTable::readsListLines() {
    QFETCH(QByteArray, list);
    QFETCH(QString, entries);
    QCOMPARE(Describe(ParseAttachmentList(list)), entries);
}

void TestAttachmentTable::numbersSecondFileOfOneName() {
    const QByteArray list = "1,1,A1.TXT,README.TXT\r\n"
                            "1,2,A2.TXT,readme.txt\r\n"
                            "1,3,A1.TXT,README.TXT\r\n" // the same file again: the same name
                            "1,4,A3.TXT,README\r\n"
                            "1,5,A4.TXT,README\r\n"
                            "1,6,A5.TXT,README(3).TXT\r\n"
                            "1,7,A6.TXT,README.TXT\r\n";
    QCOMPARE(Describe(ParseAttachmentList(list)),
             QStringLiteral("1/1/A1.TXT/README.TXT | 1/2/A2.TXT/readme(2).txt | 1/3/A1.TXT/README.TXT | "
                            "1/4/A3.TXT/README | 1/5/A4.TXT/README(2) | 1/6/A5.TXT/README(3).TXT | "
                            "1/7/A6.TXT/README(4).TXT"));
}

// Both rules take a field of 12 characters and then trim it; a blank inside the field does not end
// the name. The @ rule starts after "@ATTACH" and two blanks, the colon rule after a colon.
void TestAttachmentTable::findsMarkerNames_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("names");

    // The 12 characters are "REPORT.ZIP" and the two blanks behind it. Trimming leaves the name,
    // and "and more" lies outside the field.
    QTest::newRow("at rule") << QByteArray("@ATTACH  REPORT.ZIP  and more") << QStringList{"REPORT.ZIP"};
    QTest::newRow("at rule takes 12 characters")
        << QByteArray("@ATTACH  ABCDEFGH.ZIPXYZ") << QStringList{"ABCDEFGH.ZIP"};
    // The field holds "NOTES.TXT" and three blanks, so the "N" far to the right never becomes part
    // of the name.
    QTest::newRow("colon rule, as the editor writes it")
        << QByteArray("\xff@ATTACH :NOTES.TXT" + QByteArray(50, ' ') + "N") << QStringList{"NOTES.TXT"};
    // The field starts after the first colon of the line, not after the marker's own. The 12
    // characters following "Re:" are " ATTACH :FIL", trimmed to "ATTACH :FIL".
    QTest::newRow("colon before the marker")
        << QByteArray("Re: ATTACH :FILE.TXT") << QStringList{"ATTACH :FIL"};
    QTest::newRow("padded name trimmed") << QByteArray("ATTACH :   A.TXT    ") << QStringList{"A.TXT"};
    QTest::newRow("one blank after @ATTACH is no marker") << QByteArray("@ATTACH X.ZIP") << QStringList{};
    // "ONE.ZIP " is 8 characters and "ATTA" fills the field to 12. Nothing follows the colon at
    // the end of the line, so no second name comes from it.
    QTest::newRow("both rules") << QByteArray("@ATTACH  ONE.ZIP ATTACH :") << QStringList{"ONE.ZIP ATTA"};
    QTest::newRow("no marker") << QByteArray("Just text: with a colon") << QStringList{};
}

void TestAttachmentTable::findsMarkerNames() {
    QFETCH(QByteArray, line);
    QFETCH(QStringList, names);
    QCOMPARE(AttachmentMarkerNames(line), names);
}

void TestAttachmentTable::scansMarkersOfPresentFilesOnly() {
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath("REPORT.ZIP"), "zip"));
    QVERIFY(WriteAll(dir.filePath("MESSAGES.DAT"), "packet"));
    QVERIFY(QDir(dir.path()).mkdir("Attach"));
    // A file that was already moved into "Attach" still counts as present, so a marker read again
    // later finds it.
    QVERIFY(WriteAll(dir.filePath("Attach/MOVED.TXT"), "moved"));
    AttachmentTable table;
    // The arguments are the message number, then the conference, while Describe() prints the
    // conference first: 12, 7 shows up as "7/12". The result tells whether an entry was added.
    QVERIFY(table.ScanAttachmentMarker(12, 7, "@ATTACH  REPORT.ZIP", dir.path(), "FIXTURE"));
    // The same message, conference and name once.
    QVERIFY(!table.ScanAttachmentMarker(12, 7, "ATTACH :  report.zip", dir.path(), "FIXTURE"));
    QVERIFY(table.ScanAttachmentMarker(12, 8, "@ATTACH  REPORT.ZIP", dir.path(), "FIXTURE"));
    QVERIFY(table.ScanAttachmentMarker(13, 7, "ATTACH :MOVED.TXT", dir.path(), "FIXTURE"));
    QVERIFY(!table.ScanAttachmentMarker(14, 7, "@ATTACH  ABSENT.ZIP", dir.path(), "FIXTURE"));
    // The file does exist, but it is part of the packet itself and must not be offered, or moved,
    // as an attachment.
    QVERIFY(!table.ScanAttachmentMarker(15, 7, "@ATTACH  MESSAGES.DAT", dir.path(), "FIXTURE"));
    QVERIFY(!table.ScanAttachmentMarker(16, 7, "ATTACH :../x", dir.path(), "FIXTURE"));
    // A pseudo-conference's number is a reply's key.
    QVERIFY(!table.ScanAttachmentMarker(17, 65000, "@ATTACH  REPORT.ZIP", dir.path(), "FIXTURE"));
    QCOMPARE(
        Describe(table.Entries()),
        QStringLiteral("7/12/REPORT.ZIP/REPORT.ZIP | 8/12/REPORT.ZIP/REPORT.ZIP | 7/13/MOVED.TXT/MOVED.TXT"));
}

void TestAttachmentTable::tellsMarkerDoors_data() {
    QTest::addColumn<QString>("door");
    QTest::addColumn<QString>("mailDoor");
    QTest::addColumn<bool>("marker");
    QTest::newRow("PCBOARD") << "PCBOARD"
                             << "" << true;
    // The mail door is trimmed and compared without regard to case, unlike the door name, which
    // has to be exactly "PCBOARD" as the lower-case row shows.
    QTest::newRow("cam-mail padded, any case") << "QMAIL"
                                               << " cam-mail " << true;
    QTest::newRow("SYNCHRONET") << "SYNCHRONET"
                                << "SYNCHRONET" << false;
    QTest::newRow("pcboard in lower case") << "pcboard"
                                           << "" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
}

void TestAttachmentTable::tellsMarkerDoors() {
    QFETCH(QString, door);
    QFETCH(QString, mailDoor);
    QFETCH(bool, marker);
    QCOMPARE(IsMarkerDoor(door, mailDoor), marker);
}

// A message number is not unique by itself: here number 1 stands in conference 7 and twice under
// 65000, the key of replies. Lookups need both numbers and give the first match in the order of
// adding.
void TestAttachmentTable::findsAndRemovesByBothNumbers() {
    AttachmentTable table;
    table.AddAttachment(1, 65000, "1.ATT", "one.txt");
    table.AddAttachment(1, 7, "SEVEN.ZIP", "seven.zip");
    table.AddAttachment(1, 65000, "2.ATT", "two.txt");
    QCOMPARE(table.FindAttachment(1, 7)->StoredName, QString("SEVEN.ZIP"));
    QCOMPARE(table.FindAttachment(1, 65000)->FileName, QString("one.txt"));
    QVERIFY(!table.FindAttachment(2, 7));
    // The same two numbers in swapped order, message 7 in conference 1, must not match.
    QVERIFY(!table.RemoveAttachment(7, 1));
    QVERIFY(table.RemoveAttachment(1, 65000));
    // Removing took away one entry, not both with this key, so the second one now answers the
    // lookup.
    QCOMPARE(table.FindAttachment(1, 65000)->FileName, QString("two.txt"));
    QVERIFY(table.ReceivedHoldsName("SEVEN.zip"));
    // "two.txt" is in the table, but as a reply's attachment, which does not count as a received
    // file.
    QVERIFY(!table.ReceivedHoldsName("two.txt"));
    table.RemoveReplyEntries();
    // The position in the list is the reply's number. The empty first line adds no entry yet uses
    // up number 1, so 9.ATT belongs to reply 2 and BARE.TXT to reply 3. A line without a comma
    // serves as both names.
    table.AddReplyEntries({"", "9.ATT,nine.txt", "BARE.TXT"});
    QCOMPARE(Describe(table.Entries()), QStringLiteral("7/1/SEVEN.ZIP/seven.zip | 65000/2/9.ATT/nine.txt | "
                                                       "65000/3/BARE.TXT/BARE.TXT"));
}

void TestAttachmentTable::placesReceivedFileOnceWithoutReplacing() {
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath("ABC.ZIP"), "zip"));
    // The execute bits are set on purpose, so that the later check shows that placing took them
    // away.
    QVERIFY(QFile::setPermissions(dir.filePath("ABC.ZIP"), QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner | QFile::ExeGroup |
                                                               QFile::ExeOther));
    QVERIFY(WriteAll(dir.filePath("DEF.ZIP"), "second"));
    AttachmentTable table;
    const AttachmentEntry first{7, 12, "ABC.ZIP", "abc.zip"};
    const QString placed = PlaceAttachment(dir.path(), "FIXTURE", first, table);
    QCOMPARE(placed, dir.filePath("Attach/abc.zip"));
    QCOMPARE(ReadAll(placed), QByteArray("zip"));
    // A received file is moved, not copied: its old place is empty afterwards.
    QVERIFY(!QFileInfo::exists(dir.filePath("ABC.ZIP")));
    QVERIFY(!AnyExecuteBit(placed));
    // Once moved, the file in "Attach" is the attachment.
    QCOMPARE(PlaceAttachment(dir.path(), "FIXTURE", first, table), placed);
    // What "Attach" holds under the name, a dangling link even, is never replaced.
    QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("Attach/def.zip")));
    // An empty path is the answer when a file cannot be placed. The unpacked file stays where it
    // was, so nothing is lost.
    QVERIFY(PlaceAttachment(dir.path(), "FIXTURE", {7, 13, "DEF.ZIP", "def.zip"}, table).isEmpty());
    QVERIFY(QFileInfo(dir.filePath("Attach/def.zip")).isSymLink());
    QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));
    QCOMPARE(ReadAll(dir.filePath("DEF.ZIP")), QByteArray("second"));
    // A link is never followed.
    QVERIFY(QFile::link("/etc/hostname", dir.filePath("LINK.TXT")));
    QVERIFY(PlaceAttachment(dir.path(), "FIXTURE", {7, 14, "LINK.TXT", "link.txt"}, table).isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("Attach/link.txt")));
}

// Reply files follow another rule than received ones: the stored file stays, since it still has to
// go out with the reply, and "Attach" gets a copy. When the copy cannot have its name, the path of
// the stored file is returned instead of an empty one.
void TestAttachmentTable::replyCopyNeverReplacesAFile() {
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath("1.ATT"), "first"));
    QVERIFY(WriteAll(dir.filePath("2.ATT"), "mine"));
    AttachmentTable table;
    table.AddAttachment(12, 7, "GOT.ZIP", "got.zip");
    const AttachmentEntry reply{65000, 1, "1.ATT", "notes.txt"};
    const QString copy = PlaceAttachment(dir.path(), "FIXTURE", reply, table);
    QCOMPARE(copy, dir.filePath("Attach/notes.txt"));
    // Placed again unchanged, the copy there is the reply's.
    QCOMPARE(PlaceAttachment(dir.path(), "FIXTURE", reply, table), copy);
    // A file under that name that is not the reply's copy is never replaced, whoever wrote it (a
    // door's file moved there in an earlier session, or a copy from before the user's file
    // changed): the stored copy serves.
    QVERIFY(WriteAll(dir.filePath("1.ATT"), "changed"));
    // "Attach" still holds "first" while 1.ATT now says "changed". Because the contents differ,
    // the file there is not taken for the reply's copy, and both files are left as they are.
    QCOMPARE(PlaceAttachment(dir.path(), "FIXTURE", reply, table), dir.filePath("1.ATT"));
    QCOMPARE(ReadAll(copy), QByteArray("first"));
    QCOMPARE(ReadAll(dir.filePath("1.ATT")), QByteArray("changed"));
    // A received file holds the name: the reply's own copy is its attachment.
    QVERIFY(WriteAll(dir.filePath("Attach/got.zip"), "received"));
    // "GOT.zip" clashes with the received got.zip although the case differs. Both would otherwise
    // claim one file on a disk that ignores case.
    QCOMPARE(PlaceAttachment(dir.path(), "FIXTURE", {65000, 2, "2.ATT", "GOT.zip"}, table),
             dir.filePath("2.ATT"));
    QCOMPARE(ReadAll(dir.filePath("Attach/got.zip")), QByteArray("received"));
    // A door's file under the name of a reply's copy is shown where it was unpacked, and neither
    // the marker scan nor the placing takes the reply's copy for it.
    QVERIFY(WriteAll(dir.filePath("README.TXT"), "door's"));
    // The table has to know README.TXT as a reply's name before the scan; this entry marks the
    // file in "Attach" as belonging to the reply.
    table.AddAttachment(3, 65000, "3.ATT", "README.TXT");
    QVERIFY(WriteAll(dir.filePath("Attach/README.TXT"), "reply copy"));
    QVERIFY(table.ScanAttachmentMarker(20, 7, "@ATTACH  README.TXT", dir.path(), "FIXTURE"));
    const std::optional<AttachmentEntry> received = table.FindAttachment(20, 7);
    QVERIFY(received);
    QCOMPARE(PlaceAttachment(dir.path(), "FIXTURE", *received, table), dir.filePath("README.TXT"));
    QCOMPARE(ReadAll(dir.filePath("Attach/README.TXT")), QByteArray("reply copy"));
    QCOMPARE(ReadAll(dir.filePath("README.TXT")), QByteArray("door's"));
}

void TestAttachmentTable::reportsUnreadableList() {
    QTemporaryDir dir;
    AttachmentTable table;
    table.AddAttachment(1, 1, "X", "X");
    AttachmentTable::LoadResult none = table.LoadAttachmentList(dir.path(), "FIXTURE");
    // A packet without a list is no error: Ok is false but the error text stays empty. The entry
    // added before is gone, so nothing from an earlier packet survives a load.
    QVERIFY(!none.Ok && none.Error.isEmpty() && !table.Loaded() && table.Entries().isEmpty());
    // A folder in place of the list makes reading fail. Its lower-case name is still found as
    // ATTACHED.LST.
    QVERIFY(QDir(dir.path()).mkdir("attached.lst"));
    const AttachmentTable::LoadResult folder = table.LoadAttachmentList(dir.path(), "FIXTURE");
    QVERIFY(!table.Loaded());
    // The reason for the failure follows the colon, so only the fixed beginning is compared.
    QVERIFY2(folder.Error.startsWith("The attachment list ATTACHED.LST cannot be read: "),
             qPrintable(folder.Error));
}

void TestAttachmentTable::hostileListTouchesNothingElse() {
    SessionEnv env;
    QTemporaryDir outside;
    const QString sentinel = outside.filePath("sentinel.txt");
    QVERIFY(WriteAll(sentinel, "keep me"));
    PacketFixture f = TwoConferences();
    // The first two lines are honest. The others name the packet's own files, the reply store, a
    // path that climbs out, an absolute path and a reply's stored attachment, and the last one
    // uses GOOD1.ZIP again under the name of a packet file.
    const QByteArray list = "0,11,GOOD1.ZIP,good.zip\r\n"
                            "7,12,GOOD2.EXE,tool.exe\r\n"
                            "0,11,MESSAGES.DAT,m.dat\r\n"
                            "0,11,CONTROL.DAT,c.dat\r\n"
                            "0,11,FIXTURE.TMP,r.msg\r\n"
                            "0,11,000.NDX,n.ndx\r\n"
                            "0,11,SaveInfo.RVL,s.rvl\r\n"
                            "0,11,../../" +
                            QFile::encodeName(outside.path()).mid(1) + "/sentinel.txt,s.txt\r\n" + "0,11," +
                            QFile::encodeName(sentinel) +
                            ",s.txt\r\n"
                            "0,11,REPLY.ATT,r.txt\r\n"
                            "0,11,GOOD1.ZIP,MESSAGES.DAT\r\n";
    f.AddFile("ATTACHED.LST", list);
    f.AddFile("GOOD1.ZIP", "one");
    f.AddFile("GOOD2.EXE", "two");
    // A file of the folder's name would keep "Attach" from being made.
    f.AddFile("attach", "in the way");
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");
    QVERIFY(env.Session->OpenPacket());
    QVERIFY(env.Session->State().Attachments.Loaded());
    QVERIFY(env.Ui.Called("ShowAttachments 0"));
    // A reply with its stored attachment, as storing leaves them; the list is read as a reopen does.
    env.StoreReply(0, "a reply");
    QVERIFY(WriteAll(env.WorkFile("REPLY.ATT"), "reply"));
    QVERIFY(WriteAll(env.WorkFile("Attach.Rvl"), "REPLY.ATT,reply.txt\r\n"));
    QVERIFY(env.Session->State().Attachments.LoadAttachmentList(env.Work(), "FIXTURE").Ok);
    // The contents are noted after the reload and before the items are listed, because listing is
    // what puts the files into "Attach".
    const QByteArray messages = ReadAll(env.WorkFile("MESSAGES.DAT"));
    const QByteArray control = ReadAll(env.WorkFile("CONTROL.DAT"));
    const QByteArray replies = ReadAll(env.WorkFile("FIXTURE.TMP"));
    // Two empty reads would compare as equal below, so the files must have content first.
    QVERIFY(!messages.isEmpty() && !control.isEmpty() && !replies.isEmpty());

    const QList<AttachmentItem> items = ListAttachmentItems(env.App, env.Session->State());
    // The last line's file went into "Attach" under the first line's name: it has none left.
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].Path, env.WorkFile("Attach/good.zip"));
    QCOMPARE(items[1].Path, env.WorkFile("Attach/tool.exe"));
    QCOMPARE(AttachmentItemFirstLine(items[0]),
             QStringLiteral("From: SYSOP   Subj: Files   Msg # 11   Conf: (0) Main Board"));
    QCOMPARE(AttachmentItemSecondLine(items[1]), QStringLiteral("File: tool.exe   3 bytes"));
    QCOMPARE(items[1].ConfText, QStringLiteral("(7) Seven"));

    QCOMPARE(ReadAll(env.WorkFile("MESSAGES.DAT")), messages);
    QCOMPARE(ReadAll(env.WorkFile("CONTROL.DAT")), control);
    QCOMPARE(ReadAll(env.WorkFile("FIXTURE.TMP")), replies);
    QVERIFY(QFileInfo::exists(env.WorkFile("000.NDX")));
    QVERIFY(QFileInfo::exists(env.WorkFile("SaveInfo.RVL")));
    QVERIFY(QFileInfo::exists(env.WorkFile("REPLY.ATT")));
    QCOMPARE(ReadAll(sentinel), QByteArray("keep me"));
    QVERIFY(QFileInfo(env.WorkFile("Attach")).isDir());
    // On Unix, QDir::System makes the list include dangling links, so one left behind in "Attach"
    // would show up too.
    QStringList attach = QDir(env.WorkFile("Attach")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    attach.sort();
    QCOMPARE(attach, (QStringList{"good.zip", "tool.exe"}));
    for (const QString &name : attach)
        QVERIFY2(!AnyExecuteBit(env.WorkFile("Attach/" + name)), qPrintable(name));
    env.Session->ClosePacket();
}

// A reply's attachment is keyed by the reply's number, and saving drops deleted replies, so the
// numbers behind them move down. The table and Attach.Rvl must follow, or a file would go out with
// the wrong message.
void TestAttachmentTable::renumbersReplyAttachmentsAfterSave() {
    SessionEnv env;
    PacketFixture f = TwoConferences();
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");
    QVERIFY(env.Session->OpenPacket());
    // The packet has no ATTACHED.LST. Attachments of replies still work through the same table.
    QVERIFY(!env.Session->State().Attachments.Loaded());
    PacketState &packet = env.Session->State();
    env.StoreReply(0, "first");
    env.StoreReply(0, "second");
    QVERIFY(WriteAll(env.WorkFile("1.ATT"), "one"));
    QVERIFY(WriteAll(env.WorkFile("2.ATT"), "two"));
    QVERIFY(WriteAll(env.WorkFile("Attach.Rvl"), "1.ATT,one.txt\r\n2.ATT,two.txt\r\n"));
    packet.Attachments.AddReplyEntries({"1.ATT,one.txt", "2.ATT,two.txt"});
    // The first reply is deleted; after the save the second is reply 1.
    QVERIFY(SetReplyDeleted(*packet.Replies, 1, true).Ok);
    QVERIFY(env.Session->SaveReplies());
    QCOMPARE(env.App.Run.ReplyCount, 1);
    QCOMPARE(packet.Attachments.FindAttachment(1, 65000)->StoredName, QString("2.ATT"));
    QVERIFY(!packet.Attachments.FindAttachment(2, 65000));
    // The file keeps pace with the table: with the first line gone, 2.ATT is at position 1 and a
    // later load numbers it as reply 1 again.
    QCOMPARE(ReadAll(env.WorkFile("Attach.Rvl")), QByteArray("2.ATT,two.txt\r\n"));
    env.Session->ClosePacket();
}

// The file names carry characters that have a meaning in an INI file. Written as a key, "pdf=sh x"
// would read back as key "pdf" with a command as its value, and "[x]" as a section heading. Such
// names count as having no extension.
void TestAttachmentTable::extensionFromADoorNeverBecomesAKey_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "a.pdf" << "pdf";
    QTest::newRow("equals and blank") << "a.pdf=sh x" << "";
    QTest::newRow("blank") << "b.p df" << "";
    QTest::newRow("bracket") << "c.[x]" << "";
}

// A name in the door's list picks the association only by a plain extension, and never writes one.
void TestAttachmentTable::extensionFromADoorNeverBecomesAKey() {
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QTemporaryDir dir;
    const QString ini = dir.filePath("RAVLEN.INI");
    const QByteArray before = "[Extensions]\r\npdf=less ^.pdf\r\n";
    QVERIFY(WriteAll(ini, before));
    QVERIFY(WriteAll(dir.filePath(name), "text"));
    const AttachmentOpenPlan plan = PlanAttachmentOpen(ini, dir.filePath(name));
    QCOMPARE(plan.Extension, extension);
    QCOMPARE(plan.Kind == AttachmentOpenKind::Program, !extension.isEmpty());
    if (extension.isEmpty()) {
        // The raw suffix is passed directly, so the writing function has to refuse it by itself,
        // without relying on the plan having emptied the extension. The bytes of the file must
        // stay the same.
        QVERIFY(!WriteAssociation(ini, QFileInfo(name).suffix(), "/usr/bin/less"));
        QCOMPARE(ReadAll(ini), before);
    } else {
        // The program is the first word of the value "less ^.pdf".
        QCOMPARE(plan.Program, QStringLiteral("less"));
    }
}

QTEST_GUILESS_MAIN(TestAttachmentTable)
#include "tst_attachment_table.moc"
