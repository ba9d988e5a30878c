/*
 * Checks what FolderDatabase leaves on disk by comparing Folders.Dat, Folders.Msg and Folders.Ndx
 * with bytes the tests build themselves. The tests work in temporary directories and go through
 * the public calls, then read the files back or list them through a database object. Crash tests
 * come in two forms: FailingWriter stops the writing at a chosen byte or rename inside the
 * process, and a child copy of this program is killed with SIGKILL while it appends. Numbered ties
 * a message's content to its number, so after a crash the expected bytes can be rebuilt from the
 * position in the list alone. A database that died is followed by FinishPendingCommit before
 * anything is compared.
 */
#include "app/settings.h"
#include "folder_test_data.h"
#include "folders/auto_save_folder.h"
#include "folders/folder_database.h"
#include "folders/folder_file_writer.h"
#include "packet/reply_file.h"
#include "support/session_env.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace FolderTestData;
using namespace FolderFormat;

namespace {

// A disk that takes budget bytes and then fails; with dies set, nothing reaches it afterwards, as
// when the process is killed at that byte.
class FailingWriter : public FolderFileWriter {
public:
    // Bytes the disk still takes. A write larger than this is torn: with 100 left, a 128-byte
    // write puts its first 100 bytes in the file and reports failure.
    qint64 Budget = std::numeric_limits<qint64>::max();
    // Renames that still succeed: 0 fails the first one, 1 lets the first through and fails the
    // second.
    int RenamesAllowed = std::numeric_limits<int>::max();
    // When false the failure is one the process outlives, so the database can still resize, remove
    // and rename to clean up after itself.
    bool Dies = true;
    // Set by the first failure when Dies is true; from then on the overrides here refuse, so no
    // cleanup code can touch the files.
    bool Dead = false;
    // Counts only writes that fitted whole. The crash tests take it from an undisturbed run as the
    // upper end of their loops.
    qint64 Written = 0;

    bool Write(QFile &file, qint64 offset, QByteArrayView bytes) override {
        if (Dead)
            return false;
        // Equality still fits, so a budget of exactly the bytes needed lets the whole operation
        // through, and an empty write passes even at budget 0.
        if (bytes.size() <= Budget) {
            Budget -= bytes.size();
            Written += bytes.size();
            return FolderFileWriter::Write(file, offset, bytes);
        }
        // The part that fits really goes to the file, because recovery has to cope with
        // half-written records and not just with absent ones.
        if (Budget > 0)
            FolderFileWriter::Write(file, offset, bytes.first(Budget));
        // Later writes must fail too even when Dies is false; otherwise a smaller write could slip
        // in after the torn one.
        Budget = 0;
        Dead = Dies;
        return false;
    }
    // Resizing costs no budget, so cutting a file back still works on a full disk that has not
    // died.
    bool Resize(QFile &file, qint64 size) override { return !Dead && FolderFileWriter::Resize(file, size); }
    // What reached the system survives a killed process, so the loops skip the wait for the disk.
    bool Sync(QFile &file) override { return !Dead && file.flush(); }
    // Only reports whether the process is still alive; the directory itself is not synced, for the
    // same reason as in Sync.
    bool SyncDirectory(const QString &) override { return !Dead; }
    bool Remove(const QString &path) override { return !Dead && FolderFileWriter::Remove(path); }
    bool Rename(const QString &from, const QString &to) override {
        if (Dead)
            return false;
        // Dying here models a kill just before the rename, with the files written so far left in
        // place.
        if (RenamesAllowed == 0) {
            Dead = Dies;
            return false;
        }
        --RenamesAllowed;
        return FolderFileWriter::Rename(from, to);
    }
};

// A message as it is handed to the database: the header before AsStored is applied, and the text
// as whole blocks without the header.
struct Stored {
    QByteArray header;
    QByteArray text;
};

// Message i of the generated ones: its number tells what its text must be.
Stored Numbered(int i) {
    // Length and filler both vary with i, so messages differ in block count. For i = 9 there are 5
    // lines of 19 characters, 9 filler letters 'j' and a line end, 145 bytes, which Text pads to
    // 256; the message then takes one header block and two text blocks.
    QList<QByteArray> lines;
    for (int l = 0; l < 1 + i % 5; ++l)
        lines.append("Line " + QByteArray::number(l) + " of message " + QByteArray::number(i) +
                     QByteArray(i % 60, char('a' + i % 26)));
    const QByteArray text = Text(lines);
    return {Header("ALL", "SENDER " + QByteArray::number(i), "Subject " + QByteArray::number(i), Blocks(text),
                   "05-17-97", i),
            text};
}

// Works on its own copy of the header and changes just the two fields that storing overwrites. A
// BBS ID longer than the field is cut, a shorter one is filled with blanks.
QByteArray AsStored(QByteArray header, const QByteArray &bbsId) {
    header[kActiveOffset] = char(kPresent);
    header.replace(kBbsIdOffset, kBbsIdSize, bbsId.leftJustified(kBbsIdSize, ' ', true));
    return header;
}

// The stored text blocks of a listed message.
QByteArray StoredText(const QString &dir, const FolderMessage &m) {
    const QByteArray msg = ReadAll(dir + "/Folders.Msg");
    // The count in the header includes the header block itself, hence the one less below. A
    // message at block 3 with count 3 has its text at byte 512 and 256 bytes long.
    const qint64 count = FolderDatabase::BlockCount(m.header);
    return msg.mid((qint64(m.block) + 1) * kBlockSize, (count - 1) * kBlockSize);
}

// Copies the plain files of one directory, not its subdirectories. QVERIFY returns from this
// helper alone: a failure is recorded for the test, but the caller carries on.
void CopyDir(const QString &from, const QString &to) {
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QVERIFY(WriteAll(to + "/" + name, ReadAll(from + "/" + name)));
}

// Every listed message of folder equals the expected ones, in order, header and text.
void CheckFolder(const QString &dir, qint32 folder, const QList<Stored> &expected, const QByteArray &bbsId) {
    // Opens its own database on the directory, so the comparison rests on what is in the files and
    // not on what the writing object remembers.
    FolderDatabase db(dir);
    const auto messages = db.ListMessages(folder);
    // The size check comes first because it leaves the function on a mismatch, which keeps the
    // indexing into expected below within bounds.
    QCOMPARE(messages.size(), expected.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QCOMPARE(messages[i].header, AsStored(expected[i].header, bbsId));
        QCOMPARE(StoredText(dir, messages[i]), expected[i].text);
    }
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table for its namesake, which then runs once for each row.
class TestFolderDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newDatabaseHasTheRecordLayout();
    void appendedMessageHasItsBytesAndIndexRecord();
    void handWrittenDatabaseListsAndRenders();
    void headingLines();
    void findFolderId_data();
    void findFolderId();
    void foldersRenameAndDeleteInPlace();
    void newIdStepsOverTheHighestInFile();
    void badIndexRecordsAreNotListed();
    void damagedFoldersDatReadsAsFarAsWhole();
    void messagesWithoutIndex();
    void unopenableFileIsReportedNotRecreated();
    void hostileBlockCountStoresWhatTheSourceHas();
    void renderCutsEachBlockAtNulAnd255();
    void duplicateIsRecognised();
    void moveAndDeleteTouchOnlyTheirBytes();
    void packKeepsPresentMessagesInIndexOrder();
    void packAgeTest_data();
    void packAgeTest();
    void packRepairsBadRecords();
    void failedAppendIsCutBack();
    void appendSurvivesACrashAtEveryByte();
    void packSurvivesACrashAtEveryByteAndRename();
    void replaceRejectsIncompleteSets();
    void appendLoopSurvivesSigkill();
    void closeCopiesEachReplyOnce();
};

// Pins the layout of Folders.Dat: 134-byte records with 129 bytes of name, 4 of ID and one in-use
// byte. Record 0 names no folder; its ID field holds the highest ID given out.
void TestFolderDatabase::newDatabaseHasTheRecordLayout() {
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    const auto mail = db.NewFolder("Mail", &error);
    QVERIFY2(mail, qPrintable(error));
    QCOMPARE(mail->id, 1);
    QCOMPARE(mail->record, 1);
    const QByteArray expected = QByteArray(134, '\0') + FolderRecord("Mail", 1, 1);
    QByteArray header0 = expected;
    // Offset 129 is the ID field of record 0. It becomes 1 with the first folder and 2 with the
    // second.
    header0.replace(129, 4, Int32(1));
    QCOMPARE(ReadAll(db.DatPath()), header0);
    // Two records of 134 bytes: record 0 and the folder.
    QCOMPARE(ReadAll(db.DatPath()).size(), 268);
    // Creating a folder must not create the message file; the first append does that.
    QVERIFY(!QFile::exists(db.MsgPath()));

    const auto second = db.NewFolder("Second", &error);
    QVERIFY(second);
    QCOMPARE(second->id, 2);
    QCOMPARE(second->record, 2);
    QCOMPARE(ReadAll(db.DatPath()).mid(129, 4), Int32(2));
    QCOMPARE(db.FolderNames(), (QList<QByteArray>{"Mail", "Second"}));
}

// Follows one message into Folders.Msg and Folders.Ndx byte by byte, then a second one to show how
// block numbers advance.
void TestFolderDatabase::appendedMessageHasItsBytesAndIndexRecord() {
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    const qint32 id = db.NewFolder("Mail", &error)->id;
    const QByteArray text = Text({"Hello there", "Second line"});
    QByteArray header = Header("BOB", "ALICE", "Greetings", Blocks(text));
    header[kActiveOffset] = char(0xE2); // as a reply file may hold it
    QVERIFY(db.AppendFolderMessage(id, header, text, "MYBBS").Ok());

    const QByteArray msg = ReadAll(db.MsgPath());
    // The two lines with their line ends take 24 bytes, padded to one block, and the header is the
    // other block.
    QCOMPARE(msg.size(), 2 * 128);
    // The present mark is set whatever the source held in that byte, here 0xE2.
    QCOMPARE(quint8(msg[122]), quint8(0xE1));
    QCOMPARE(msg.mid(96, 12), QByteArray("MYBBS       "));
    // Together with the two comparisons below, this covers the 128 header bytes apart from the ID
    // field at 96 to 107 and the mark at 122, which must pass through unchanged.
    QCOMPARE(msg.left(96), header.left(96));
    QCOMPARE(msg.mid(108, 14), header.mid(108, 14));
    QCOMPARE(msg.mid(123, 5), header.mid(123, 5));
    QCOMPARE(msg.mid(128), text);
    QCOMPARE(ReadAll(db.NdxPath()), IndexRecord(id, 0));

    QVERIFY(db.AppendFolderMessage(id, header, text, "A-VERY-LONG-BBS-ID").Ok());
    // The first message occupies blocks 0 and 1, so the second begins at block 2. Index entries
    // count 128-byte blocks, not messages or bytes.
    QCOMPARE(ReadAll(db.NdxPath()), IndexRecord(id, 0) + IndexRecord(id, 2));
    // The ID is cut at the 12 bytes of its field and does not run into the bytes behind it.
    QCOMPARE(ReadAll(db.MsgPath()).mid(256 + 96, 12), QByteArray("A-VERY-LONG-"));
    QCOMPARE(db.ListMessages(id).size(), 2);
}

// Reads files that FolderDatabase did not write itself, so an error made alike in writing and
// reading would still show.
void TestFolderDatabase::handWrittenDatabaseListsAndRenders() {
    QTemporaryDir dir;
    QByteArray dat = QByteArray(129, '\0') + Int32(3) + char(0);
    // An in-use byte of 7 counts as in use: just 0 marks a deleted folder.
    dat += FolderRecord("Keep", 1, 1) + FolderRecord("Gone", 2, 0) + FolderRecord("Other", 3, 7);
    QByteArray header = Header("JOHN DOE", "JANE ROE", "About the meeting", 2);
    header = AsStored(header, "HOMEBBS");
    QByteArray body = QByteArray("First line") + char(0xE3) + "Second line" + char(0xE3);
    body = body.leftJustified(128, ' ') + QByteArray("Third") + char(0xE3);
    body = body.leftJustified(256, ' ');
    QByteArray other = AsStored(Header("X", "Y", "Other folder", 0), "HOMEBBS");
    QVERIFY(WriteAll(dir.path() + "/Folders.Dat", dat));
    QVERIFY(WriteAll(dir.path() + "/Folders.Msg", header + body + other));
    // The first message fills blocks 0 to 2, a header and two text blocks, which puts the second
    // header at block 3. The last entry points at a real message but belongs to the deleted folder
    // 2.
    QVERIFY(WriteAll(dir.path() + "/Folders.Ndx", IndexRecord(1, 0) + IndexRecord(3, 3) + IndexRecord(2, 0)));

    FolderDatabase db(dir.path());
    const auto folders = db.ListFolders();
    QCOMPARE(folders.size(), 2);
    QCOMPARE(folders[0].name, QByteArray("Keep"));
    QCOMPARE(folders[0].record, 1);
    QCOMPARE(folders[1].name, QByteArray("Other"));
    // The record number is the position in the file, with deleted folders counted, and not the
    // position in the returned list.
    QCOMPARE(folders[1].record, 3);
    QCOMPARE(folders[1].id, 3);

    const auto messages = db.ListMessages(1);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].block, 0);
    QCOMPARE(messages[0].indexRecord, 0);
    QCOMPARE(db.ListMessages(3).size(), 1);
    QCOMPARE(db.ListMessages(3)[0].block, 3);

    // The two lines and their line ends fill 23 bytes of the first block, leaving 105 blanks.
    // Padding is rendered as it stands, so it ends up in front of "Third".
    const QByteArray blanks1(128 - 23, ' ');
    QCOMPARE(db.RenderFolderMessage(0, false),
             "First line\r\nSecond line\r\n" + blanks1 + "Third\r\n" + QByteArray(128 - 6, ' '));
    const QByteArray withHeading = db.RenderFolderMessage(0, true);
    QVERIFY(withHeading.startsWith(QByteArray(72, '-') + "\r\nDate: 05-17-97"));
    QVERIFY(withHeading.endsWith(db.RenderFolderMessage(0, false)));
    // Lines break at line ends and not at block ends, which is why the 105 padding blanks open the
    // third line. The blanks after the last line end do not make a fourth.
    QCOMPARE(db.MessageLines(0), (QList<QByteArray>{"First line", "Second line", blanks1 + "Third"}));
    // This header counts one block, itself, so there is no text to render.
    QCOMPARE(db.RenderFolderMessage(3, false), QByteArray());
}

// Checks the heading column by column. The left-hand fields are padded to 33 characters, so the
// right-hand labels line up: in the date line that is 8 characters of date and 25 blanks.
void TestFolderDatabase::headingLines() {
    QByteArray header = Header("JOHN DOE", "JANE ROE", "About the meeting", 1);
    header.replace(1, 7, "1234   ");
    header[0] = '*';
    // The conference number is stored low byte first: 0x34 then 0x12 is 0x1234, shown as 4660.
    header[123] = char(0x34);
    header[124] = char(0x12);
    const QList<QByteArray> lines = FolderDatabase::HeadingLines(header).split('\n');
    // Six lines each end in CR LF. Splitting at LF leaves the CR on each line and adds a seventh
    // piece after the last line end.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QByteArray(72, '-') + "\r");
    QCOMPARE(lines[1], "Date: 05-17-97" + QByteArray(25, ' ') + "Msg # 1234\r");
    QCOMPARE(lines[2], "  To: " + QByteArray("JOHN DOE").leftJustified(33) + "Conf: (4660) \r");
    QCOMPARE(lines[3], "From: " + QByteArray("JANE ROE").leftJustified(33) + "Stat: Private\r");
    QCOMPARE(lines[4], "Subj: " + QByteArray("About the meeting").leftJustified(33) + "\r");
    QCOMPARE(lines[5], QByteArray(72, '-') + "\r");
    // Of the three status bytes tried here, '*' is shown as private, while '-' and a blank are
    // both public.
    header[0] = '-';
    QVERIFY(FolderDatabase::HeadingLines(header).contains("Stat: Public\r\n"));
    header[0] = ' ';
    QVERIFY(FolderDatabase::HeadingLines(header).contains("Stat: Public\r\n"));
}

// The expected IDs depend on the order in which findFolderId creates the folders: in a new
// database the nth folder gets ID n. The folder with the two PC characters comes sixth.
void TestFolderDatabase::findFolderId_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qint32>("id");
    // Folders: 1 "Mail", 2 "Saved Replies" (deleted), 3 "  saved replies ", 4 "Mail", 5 "" .
    QTest::newRow("exact") << QByteArray("Mail") << 1;
    QTest::newRow("case") << QByteArray("mAIL") << 1;
    QTest::newRow("blanks and tabs around") << QByteArray(" \tMAIL  ") << 1;
    QTest::newRow("duplicate answers the first") << QByteArray("mail") << 1;
    // Folder 2 has exactly this name but is deleted. Folder 3 matches because blanks around a
    // stored name are ignored as well as those around the name asked for.
    QTest::newRow("deleted is skipped") << QByteArray("Saved Replies") << 3;
    QTest::newRow("inner blanks count") << QByteArray("SavedReplies") << -1;
    // Folder 5 has an empty name, yet an empty or all-blank request finds nothing. Otherwise an
    // unset folder name would match it.
    QTest::newRow("empty") << QByteArray("") << -1;
    QTest::newRow("only blanks") << QByteArray("   ") << -1;
    QTest::newRow("absent") << QByteArray("Nothing") << -1;
    QTest::newRow("pc characters as bytes") << QByteArray("\x8e\x99") << 6;
    // Bytes outside ASCII must match exactly, so these two do not find folder 6.
    QTest::newRow("pc characters are not case-folded") << QByteArray("\x84\x94") << -1;
}

void TestFolderDatabase::findFolderId() {
    QFETCH(QByteArray, name);
    QFETCH(qint32, id);
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    for (const QByteArray &n :
         QList<QByteArray>{"Mail", "Saved Replies", "  saved replies ", "Mail", "", "\x8e\x99"})
        QVERIFY(db.NewFolder(n, &error));
    // Record number and ID are the same here because the file is new and folders were only added.
    QVERIFY(db.DeleteFolder(2).Ok());
    QCOMPARE(db.FindFolderId(name), id);
}

// Renaming and deleting change bytes inside the folder's own record, so the expected file is the
// earlier one with just those bytes patched.
void TestFolderDatabase::foldersRenameAndDeleteInPlace() {
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    db.NewFolder("A very long folder name that will be replaced", &error);
    db.NewFolder("B", &error);
    const QByteArray before = ReadAll(db.DatPath());
    QVERIFY(db.RenameFolder(1, "Short").Ok());
    QByteArray expected = before;
    // All 129 bytes of the name field are rewritten, so nothing of the longer old name is left
    // behind the new one.
    expected.replace(134, 129, QByteArray("Short").leftJustified(129, '\0'));
    QCOMPARE(ReadAll(db.DatPath()), expected);
    QVERIFY(db.DeleteFolder(2).Ok());
    // Byte 133 of record 2 is its in-use mark. The name and the ID stay in the file, which keeps
    // the record numbers of later folders as they are.
    expected[2 * 134 + 133] = 0;
    QCOMPARE(ReadAll(db.DatPath()), expected);
    QCOMPARE(db.FolderNames(), QList<QByteArray>{"Short"});
    // There is no record 5, and record 0 holds the counter and is no folder. Both calls must fail
    // and leave the file as it was.
    QVERIFY(!db.DeleteFolder(5).Ok());
    QVERIFY(!db.RenameFolder(0, "x").Ok());
    QCOMPARE(ReadAll(db.DatPath()), expected);
    // IDs of deleted folders are never handed out again.
    QCOMPARE(db.NewFolder("C", &error)->id, 3);
    const QByteArray longName(200, 'n');
    const auto cut = db.NewFolder(longName, &error);
    // Names are cut to 127 bytes although the field has 129, and the returned folder carries the
    // cut name, the same one a later listing gives.
    QCOMPARE(cut->name, QByteArray(127, 'n'));
    QCOMPARE(db.ListFolders().last().name, QByteArray(127, 'n'));
}

// A new ID must be above both the counter and the IDs in the records. With a counter of 1 and a
// highest ID of 9 the next is 10; trusting the counter alone would give 2 and later hand out 9
// twice.
void TestFolderDatabase::newIdStepsOverTheHighestInFile() {
    QTemporaryDir dir;
    // The counter says 1, but a record with ID 9 was written before a crash kept it from growing.
    const QByteArray dat = QByteArray(129, '\0') + Int32(1) + char(0) + FolderRecord("A", 1, 1) +
                           FolderRecord("B", 9, 1) + QByteArray(50, 'x');
    QVERIFY(WriteAll(dir.path() + "/Folders.Dat", dat));
    FolderDatabase db(dir.path());
    QString error;
    const auto folder = db.NewFolder("C", &error);
    QVERIFY(folder);
    QCOMPARE(folder->id, 10);
    QCOMPARE(folder->record, 3);
    const QByteArray after = ReadAll(db.DatPath());
    // Three whole records and 50 stray bytes came before. The new record starts at byte 402, on
    // the record boundary, and takes the place of the stray bytes.
    QCOMPARE(after.size(), 4 * 134);
    // The counter catches up with the ID just given.
    QCOMPARE(after.mid(129, 4), Int32(10));
    QCOMPARE(after.mid(3 * 134), FolderRecord("C", 10, 1));
}

// Index entries that lead to no present message are passed over one by one, so the good entry
// beside them is still listed.
void TestFolderDatabase::badIndexRecordsAreNotListed() {
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    const qint32 id = db.NewFolder("Mail", &error)->id;
    const QByteArray text = Text({"one"});
    QVERIFY(db.AppendFolderMessage(id, Header("A", "B", "C", 1), text, "BBS").Ok());
    QByteArray ndx = ReadAll(db.NdxPath());
    // The file has blocks 0 and 1. Block -1 lies before it and block 40 behind it; block 1 is
    // text, with a blank where the present mark would be. Block 1 << 30 begins at byte 2^37, which
    // does not fit in 32 bits.
    ndx += IndexRecord(id, -1) + IndexRecord(id, 40) + IndexRecord(id, 1) + IndexRecord(id, 1 << 30);
    ndx += "\x01\x00"; // torn record
    QVERIFY(WriteAll(db.NdxPath(), ndx));
    const auto messages = db.ListMessages(id);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].block, 0);
    // Rendering a block outside the file gives an empty result, even when a heading is asked for.
    QCOMPARE(db.RenderFolderMessage(-1, true), QByteArray());
    QCOMPARE(db.RenderFolderMessage(5, false), QByteArray());
    QVERIFY(!db.DeleteMessage(5).Ok());
    // The next append cuts the torn record before its own.
    QVERIFY(db.AppendFolderMessage(id, Header("A", "B", "D", 1), text, "BBS").Ok());
    // The five whole entries stay, bad ones included, and the new one is the sixth. Without
    // cutting the torn tail first, the new entry would be off the 8-byte grid and unreadable.
    QCOMPARE(ReadAll(db.NdxPath()).size(), 6 * 8);
    QCOMPARE(db.ListMessages(id).size(), 2);
}

// A damaged folder list is used up to its last whole record. The first folder's name fills all 129
// bytes without a terminator, so reading it has to stop at the end of the field.
void TestFolderDatabase::damagedFoldersDatReadsAsFarAsWhole() {
    QTemporaryDir dir;
    QByteArray noNul(129, 'N');
    QByteArray dat =
        QByteArray(134, '\0') + noNul + Int32(1) + char(1) + FolderRecord("Torn", 2, 1).left(100);
    QVERIFY(WriteAll(dir.path() + "/Folders.Dat", dat));
    FolderDatabase db(dir.path());
    QCOMPARE(db.FolderNames(), QList<QByteArray>{noNul});
    QCOMPARE(db.FindFolderId(noNul), 1);
    QString error;
    // The torn 100-byte record does not count as a record, so the new folder takes its place as
    // number 2.
    QCOMPARE(db.NewFolder("Next", &error)->record, 2);
    QCOMPARE(db.FolderNames(), (QList<QByteArray>{noNul, "Next"}));
    // A record 0 torn short is rewritten whole with the first folder.
    QTemporaryDir dir2;
    QVERIFY(WriteAll(dir2.path() + "/Folders.Dat", QByteArray(50, '\0')));
    FolderDatabase db2(dir2.path());
    QVERIFY(db2.FolderNames().isEmpty());
    QCOMPARE(db2.NewFolder("Mail", &error)->record, 1);
    QCOMPARE(ReadAll(db2.DatPath()).size(), 268);
}

// Leftovers of a damaged database must survive. A pack keeps what the index and the folder list
// name, so with either of them missing it would throw messages away; it refuses instead.
void TestFolderDatabase::messagesWithoutIndex() {
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    const qint32 id = db.NewFolder("Mail", &error)->id;
    const QByteArray orphan = AsStored(Header("A", "B", "Orphan", 0), "BBS");
    QVERIFY(WriteAll(db.MsgPath(), orphan));
    QVERIFY(db.ListMessages(id).isEmpty());
    // 0 days switches off purging by age, and -1 is no folder's ID, so the refusal comes from the
    // missing index alone.
    const FolderResult packed = db.PackFolders(QDate(1997, 5, 17), 0, -1);
    QCOMPARE(packed.error, QString("There was an error packing your folder database."));
    QCOMPARE(ReadAll(db.MsgPath()), orphan);
    // The refused pack must not leave an empty index behind either.
    QVERIFY(!QFile::exists(db.NdxPath()));
    QVERIFY(db.AppendFolderMessage(id, Header("A", "B", "New", 0), {}, "BBS").Ok());
    // The new message goes behind the orphan, at block 1, and the orphan gets no index entry.
    QCOMPARE(ReadAll(db.NdxPath()), IndexRecord(id, 1));
    QCOMPARE(ReadAll(db.MsgPath()).left(128), orphan);
    // Messages whose folder list is gone are not dropped by a pack either.
    const QByteArray msgBefore = ReadAll(db.MsgPath()), ndxBefore = ReadAll(db.NdxPath());
    QVERIFY(QFile::rename(db.DatPath(), db.DatPath() + ".aside"));
    QCOMPARE(db.PackFolders(QDate(1997, 5, 17), 0, -1).error,
             QString("There was an error packing your folder database."));
    QCOMPARE(ReadAll(db.MsgPath()), msgBefore);
    QCOMPARE(ReadAll(db.NdxPath()), ndxBefore);
    // With no files at all a pack has nothing to do and writes nothing.
    QTemporaryDir empty;
    FolderDatabase none(empty.path());
    QVERIFY(none.PackFolders(QDate(1997, 5, 17), 0, -1).Ok());
    QVERIFY(QDir(empty.path()).entryList(QDir::Files).isEmpty());
}

// A file that exists but cannot be opened must not be taken for one that is missing, or a new file
// would replace the user's messages.
void TestFolderDatabase::unopenableFileIsReportedNotRecreated() {
    for (const QString &name : {QStringLiteral("Folders.Msg"), QStringLiteral("Folders.Ndx")}) {
        QTemporaryDir dir;
        FolderDatabase db(dir.path());
        QString error;
        const qint32 id = db.NewFolder("Mail", &error)->id;
        QVERIFY(db.AppendFolderMessage(id, Header("A", "B", "C", 0), {}, "BBS").Ok());
        QVERIFY(QFile::remove(dir.path() + "/" + name));
        // A socket node has the right name in the directory but cannot be opened as a file, which
        // gives an open failure that does not depend on permissions.
        QVERIFY(MakeSocketFile(dir.path() + "/" + name));
        const QStringList before = FileTree(dir.path());
        // The partner file must stay the same too: an append that cannot reach both files may not
        // leave its half in one of them.
        const QByteArray other = ReadAll(name == "Folders.Msg" ? db.NdxPath() : db.MsgPath());
        const FolderResult result = db.AppendFolderMessage(id, Header("A", "B", "D", 0), {}, "BBS");
        QVERIFY(!result.Ok());
        QVERIFY2(result.error.contains(name), qPrintable(result.error));
        QCOMPARE(FileTree(dir.path()), before);
        QCOMPARE(ReadAll(name == "Folders.Msg" ? db.NdxPath() : db.MsgPath()), other);
        QString listError;
        db.ListMessages(id, &listError);
        QVERIFY(listError.contains(name));
    }
    // The folder list gets the same check, for creating a folder and for listing.
    QTemporaryDir dir;
    QVERIFY(MakeSocketFile(dir.path() + "/Folders.Dat"));
    FolderDatabase db(dir.path());
    QString error;
    QVERIFY(!db.NewFolder("Mail", &error));
    QVERIFY(error.contains("Folders.Dat"));
    db.ListFolders(&error);
    QVERIFY(error.contains("Folders.Dat"));
}

// The block count stored comes from the text actually given, not from the count in the incoming
// header.
void TestFolderDatabase::hostileBlockCountStoresWhatTheSourceHas() {
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    const qint32 id = db.NewFolder("Mail", &error)->id;
    QByteArray header = Header("A", "B", "Huge", 1);
    // Bytes 116 to 121 are the block count as digits. One block of text was passed, so it is
    // stored as 2, the header included. Kept as it came, the count would claim the messages
    // appended later as this one's text.
    header.replace(116, 6, "999999");
    const QByteArray text = Text({"only one block"});
    QVERIFY(db.AppendFolderMessage(id, header, text, "BBS").Ok());
    QCOMPARE(ReadAll(db.MsgPath()).size(), 256);
    QCOMPARE(ReadAll(db.MsgPath()).mid(116, 6), QByteArray("2     "));
    // A partial last block is padded with blanks.
    QVERIFY(db.AppendFolderMessage(id, Header("A", "B", "Short", 1), "abc", "BBS").Ok());
    // 256 bytes from the first message, then a header and one padded text block. The three bytes
    // of text begin at byte 384.
    QCOMPARE(ReadAll(db.MsgPath()).size(), 512);
    QCOMPARE(ReadAll(db.MsgPath()).mid(384), QByteArray("abc").leftJustified(128, ' '));
    QCOMPARE(db.ListMessages(id).size(), 2);
}

// Each text block is rendered by itself and cut twice: at its first NUL, and at 255 characters
// after line ends have become CR LF.
void TestFolderDatabase::renderCutsEachBlockAtNulAnd255() {
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    const qint32 id = db.NewFolder("Mail", &error)->id;
    // 128 line ends would become 256 characters, one more than the limit, so the last LF is
    // dropped. The expected text is 127 pairs and a single CR, 255 characters.
    const QByteArray manyEnds(128, char(0xE3));
    // The 121 letters behind the NUL must not appear.
    const QByteArray withNul = QByteArray("before") + '\0' + QByteArray(121, 'x');
    QVERIFY(db.AppendFolderMessage(id, Header("A", "B", "C", 2), manyEnds + withNul, "BBS").Ok());
    QByteArray expected;
    for (int i = 0; i < 127; ++i)
        expected += "\r\n";
    expected += "\r";
    QCOMPARE(db.RenderFolderMessage(0, false), expected + "before");
    QVERIFY(db.AppendFolderMessage(id, Header("A", "B", "Empty", 0), {}, "BBS").Ok());
    // The first message takes a header and two text blocks, so the one without text sits at block
    // 3.
    QCOMPARE(db.RenderFolderMessage(3, false), QByteArray());
    QVERIFY(db.MessageLines(3).isEmpty());
}

// HoldsMessage compares header and text but leaves out bytes that may differ between two copies of
// the same message, so that copying a reply twice can be noticed.
void TestFolderDatabase::duplicateIsRecognised() {
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    const qint32 a = db.NewFolder("A", &error)->id;
    const qint32 b = db.NewFolder("B", &error)->id;
    const QByteArray text = Text({"Reply text"});
    QByteArray header = Header("BOB", "ME", "Re: things", 1);
    QVERIFY(!db.HoldsMessage(a, header, text));
    QVERIFY(db.AppendFolderMessage(a, header, text, "BBS").Ok());
    QByteArray reread = header;
    // The bytes changed here and the BBS ID field below do not count as a difference. A change in
    // the subject or the text does, as the later checks show.
    reread[122] = char(0xE2);
    reread[125] = 9;
    reread[126] = 9;
    reread.replace(96, 12, "SOMETHING   ");
    QVERIFY(db.HoldsMessage(a, reread, text));
    QVERIFY(!db.HoldsMessage(b, header, text));
    QVERIFY(!db.HoldsMessage(a, header, Text({"Other text"})));
    QByteArray otherSubject = Header("BOB", "ME", "Re: other", 1);
    QVERIFY(!db.HoldsMessage(a, otherSubject, text));
    // A deleted copy no longer counts, so the same message could be stored again.
    QVERIFY(db.DeleteMessage(0).Ok());
    QVERIFY(!db.HoldsMessage(a, header, text));
}

// MoveMessage takes the number of an index record, while DeleteMessage takes the block of a
// header. A move changes the index alone, a delete the message file alone.
void TestFolderDatabase::moveAndDeleteTouchOnlyTheirBytes() {
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    const qint32 a = db.NewFolder("A", &error)->id;
    const qint32 b = db.NewFolder("B", &error)->id;
    const Stored one = Numbered(1), two = Numbered(2);
    QVERIFY(db.AppendFolderMessage(a, one.header, one.text, "BBS").Ok());
    QVERIFY(db.AppendFolderMessage(a, two.header, two.text, "BBS").Ok());
    const QByteArray msg = ReadAll(db.MsgPath()), ndx = ReadAll(db.NdxPath());
    const qint32 secondBlock = db.ListMessages(a)[1].block;
    const auto found = db.FindIndexRecord(secondBlock);
    QVERIFY(found);
    QCOMPARE(found->indexRecord, 1);
    QCOMPARE(found->folderId, a);
    QVERIFY(db.MoveMessage(found->indexRecord, b).Ok());
    QByteArray expectedNdx = ndx;
    // Index record 1 starts at byte 8 and its first four bytes are the folder ID. The block number
    // behind them stays, because the message itself does not move.
    expectedNdx.replace(8, 4, Int32(b));
    QCOMPARE(ReadAll(db.NdxPath()), expectedNdx);
    QCOMPARE(ReadAll(db.MsgPath()), msg);
    QCOMPARE(db.ListMessages(b).size(), 1);
    QCOMPARE(db.ListMessages(a).size(), 1);
    QVERIFY(db.DeleteMessage(0).Ok());
    QByteArray expectedMsg = msg;
    // Deleting turns the present mark 0xE1 into 0xE2. The index entry remains until a pack, and
    // listing leaves the message out.
    expectedMsg[122] = char(0xE2);
    QCOMPARE(ReadAll(db.MsgPath()), expectedMsg);
    QVERIFY(db.ListMessages(a).isEmpty());
    // The index has records 0 and 1 only, so record 2 is refused.
    QVERIFY(!db.MoveMessage(2, a).Ok());
}

// Removes messages in two ways, by deleting one and by deleting the folder of another, and moves a
// third, so the pack must follow the index and not just copy the file.
void TestFolderDatabase::packKeepsPresentMessagesInIndexOrder() {
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    const qint32 a = db.NewFolder("A", &error)->id;
    const qint32 b = db.NewFolder("B", &error)->id;
    const qint32 gone = db.NewFolder("Gone", &error)->id;
    QList<Stored> m;
    for (int i = 0; i < 6; ++i)
        m.append(Numbered(i));
    QVERIFY(db.AppendFolderMessage(a, m[0].header, m[0].text, "BBS").Ok());
    QVERIFY(db.AppendFolderMessage(gone, m[1].header, m[1].text, "BBS").Ok());
    QVERIFY(db.AppendFolderMessage(a, m[2].header, m[2].text, "BBS").Ok());
    QVERIFY(db.AppendFolderMessage(b, m[3].header, m[3].text, "BBS").Ok());
    QVERIFY(db.AppendFolderMessage(a, m[4].header, m[4].text, "BBS").Ok());
    QVERIFY(db.AppendFolderMessage(a, m[5].header, m[5].text, "BBS").Ok());
    // Record 3 is the folder "Gone". Its message keeps the present mark, so the pack has to drop
    // it because its folder is no longer in use.
    QVERIFY(db.DeleteFolder(3).Ok());
    // This must come before the move below: folder a now lists m[0], m[2], m[4], m[5]. Once m[0]
    // has left, position 2 would be m[5].
    QVERIFY(db.DeleteMessage(db.ListMessages(a)[2].block).Ok());                                   // m[4]
    QVERIFY(db.MoveMessage(db.FindIndexRecord(db.ListMessages(a)[0].block)->indexRecord, b).Ok()); // m[0]
    const QByteArray dat = ReadAll(db.DatPath());

    // The messages carry the same date as today's, so the 30-day limit on folder a removes none of
    // them.
    QVERIFY(db.PackFolders(QDate(1997, 5, 17), 30, a).Ok());
    CheckFolder(dir.path(), a, {m[2], m[5]}, "BBS");
    CheckFolder(dir.path(), b, {m[0], m[3]}, "BBS");
    QVERIFY(db.ListMessages(gone).isEmpty());
    // A pack leaves the folder list alone; the deleted folder's record is still there.
    QCOMPARE(ReadAll(db.DatPath()), dat);
    qint64 blocks = 0;
    // Each message left takes one header block besides its text, so the file size shows that no
    // gaps remain.
    for (int i : {0, 2, 3, 5})
        blocks += 1 + Blocks(m[i].text);
    QCOMPARE(ReadAll(db.MsgPath()).size(), blocks * 128);
    const QByteArray ndx = ReadAll(db.NdxPath());
    QCOMPARE(ndx.size(), 4 * 8);
    // m[0] keeps its first place in the index although it now belongs to folder b, and m[2] of
    // folder a follows it.
    QCOMPARE(ndx.left(8), IndexRecord(b, 0));
    QCOMPARE(ndx.mid(8, 4), Int32(a));
    // The pack's working files must be gone afterwards.
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, (QStringList{"Folders.Dat", "Folders.Msg", "Folders.Ndx"}));
}

// Each row gives a header date, the day of the pack, the limit in days, whether the message lies
// in the auto-save folder, and whether it stays. The limit is inclusive: from 04-17 to 05-17 is 30
// days and kept, from 04-16 is 31 and purged.
void TestFolderDatabase::packAgeTest_data() {
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("inAutoSave");
    QTest::addColumn<bool>("kept");
    const QDate may17(1997, 5, 17);
    QTest::newRow("30 days before kept") << QByteArray("04-17-97") << may17 << 30 << true << true;
    QTest::newRow("31 days before purged") << QByteArray("04-16-97") << may17 << 30 << true << false;
    // The distance counts in both directions, so a date too far in the future is purged as well.
    QTest::newRow("30 days after kept") << QByteArray("06-16-97") << may17 << 30 << true << true;
    QTest::newRow("31 days after purged") << QByteArray("06-17-97") << may17 << 30 << true << false;
    QTest::newRow("0 days never purges") << QByteArray("01-01-80") << may17 << 0 << true << true;
    QTest::newRow("other folder never purged") << QByteArray("01-01-80") << may17 << 30 << false << true;
    QTest::newRow("yy 24 kept in 2024") << QByteArray("03-01-24") << QDate(2024, 3, 10) << 30 << true << true;
    // Nine days old in the row above, the same date is over a year old here. Comparing month and
    // day without the year would keep it.
    QTest::newRow("yy 24 purged in 2025")
        << QByteArray("03-01-24") << QDate(2025, 3, 10) << 30 << true << false;
    QTest::newRow("yy 99 in 2024 purged")
        << QByteArray("03-01-99") << QDate(2024, 3, 10) << 30 << true << false;
    // 21 days apart, although both the year and the month number change.
    QTest::newRow("across the year") << QByteArray("12-20-23") << QDate(2024, 1, 10) << 30 << true << true;
    // A date that cannot be read gives no age, and the message is kept rather than lost.
    QTest::newRow("bad date kept") << QByteArray("13-45-xx") << may17 << 30 << true << true;
    QTest::newRow("blank date kept") << QByteArray("        ") << may17 << 30 << true << true;
}

void TestFolderDatabase::packAgeTest() {
    QFETCH(QByteArray, date);
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(bool, inAutoSave);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    const qint32 autoSave = db.NewFolder("Auto", &error)->id;
    const qint32 other = db.NewFolder("Other", &error)->id;
    const qint32 target = inAutoSave ? autoSave : other;
    // A second message dated today is expected to stay in all rows, which shows that a purge takes
    // the old message alone.
    const Stored keep{Header("A", "B", "Today", 1, FormatHeaderDate(today)), Text({"kept"})};
    const Stored aged{Header("A", "B", "Aged", 1, date), Text({"aged"})};
    QVERIFY(db.AppendFolderMessage(target, aged.header, aged.text, "BBS").Ok());
    QVERIFY(db.AppendFolderMessage(target, keep.header, keep.text, "BBS").Ok());
    // The age limit applies to the folder named by the last argument, so in the "other folder" row
    // the aged message lies outside its reach.
    QVERIFY(db.PackFolders(today, days, autoSave).Ok());
    CheckFolder(dir.path(), target, kept ? QList<Stored>{aged, keep} : QList<Stored>{keep}, "BBS");
}

// A pack rewrites the index, which makes it the place where bad entries go away and a message cut
// short gets a block count that fits it.
void TestFolderDatabase::packRepairsBadRecords() {
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    const qint32 id = db.NewFolder("Mail", &error)->id;
    const Stored whole = Numbered(3);
    QVERIFY(db.AppendFolderMessage(id, whole.header, whole.text, "BBS").Ok());
    QVERIFY(db.AppendFolderMessage(id, Header("A", "B", "Runs past", 3),
                                   Text({"x"}) + Text({"y"}) + Text({"z"}), "BBS")
                .Ok());
    const qint64 wholeBlocks = 1 + Blocks(whole.text);
    // Cut the second message after its first text block; add a record naming a header half there.
    QByteArray msg = ReadAll(db.MsgPath()).left((wholeBlocks + 2) * 128);
    // The whole message takes blocks 0 and 1, the cut one has its header at block 2 and its only
    // text at block 3. These 60 bytes begin block 4, too short for a header, and the index entry
    // added for block 4 points at them.
    msg += QByteArray(60, 'h');
    QVERIFY(WriteAll(db.MsgPath(), msg));
    QVERIFY(WriteAll(db.NdxPath(),
                     ReadAll(db.NdxPath()) + IndexRecord(id, wholeBlocks + 2) + IndexRecord(id, -4)));
    QVERIFY(db.PackFolders(QDate(1997, 5, 17), 0, -1).Ok());
    const auto messages = db.ListMessages(id);
    QCOMPARE(messages.size(), 2);
    // Three text blocks were stored but one is left, so the count goes from 4 down to 2.
    QCOMPARE(FolderDatabase::BlockCount(messages[1].header), 2);
    QCOMPARE(db.RenderFolderMessage(messages[1].block, false).left(3), QByteArray("x\r\n"));
    QCOMPARE(ReadAll(db.MsgPath()).size(), (wholeBlocks + 2) * 128);
    // Two entries of 8 bytes: those for the half header and for block -4 are dropped.
    QCOMPARE(ReadAll(db.NdxPath()).size(), 16);
}

// A full disk that the process survives must leave both files as they were. Message 2 takes 256
// bytes, a header and one text block, and its index entry 8 more; the budgets stop before the
// first byte, inside the message, at its full length and three bytes beyond.
void TestFolderDatabase::failedAppendIsCutBack() {
    for (const qint64 budget : {qint64(0), qint64(100), qint64(256), qint64(256 + 3)}) {
        QTemporaryDir dir;
        FailingWriter writer;
        FolderDatabase db(dir.path(), &writer);
        QString error;
        const qint32 id = db.NewFolder("Mail", &error)->id;
        const Stored one = Numbered(1), two = Numbered(2);
        QVERIFY(db.AppendFolderMessage(id, one.header, one.text, "BBS").Ok());
        const QByteArray msg = ReadAll(db.MsgPath()), ndx = ReadAll(db.NdxPath());
        // Set only now, so that creating the folder and storing the first message cost nothing
        // from it.
        writer.Budget = budget;
        // The writer has to live on, since the append undoes its work by cutting the files back.
        writer.Dies = false;
        const FolderResult result = db.AppendFolderMessage(id, two.header, two.text, "BBS");
        QVERIFY(!result.Ok());
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(ReadAll(db.MsgPath()), msg);
        QCOMPARE(ReadAll(db.NdxPath()), ndx);
    }
}

// Repeats one append with the writer dying after n bytes, for each n short of the full amount.
// After a restart the interrupted message must be wholly absent.
void TestFolderDatabase::appendSurvivesACrashAtEveryByte() {
    QTemporaryDir base;
    QList<Stored> stored;
    {
        FolderDatabase db(base.path());
        QString error;
        db.NewFolder("Mail", &error);
        for (int i = 0; i < 3; ++i) {
            stored.append(Numbered(i + 2));
            QVERIFY(db.AppendFolderMessage(1, stored.last().header, stored.last().text, "BBS").Ok());
        }
    }
    const Stored next = Numbered(9);
    // Measures on a copy how many bytes an undisturbed append writes, so the loop below adapts if
    // the amount changes.
    FailingWriter counter;
    {
        QTemporaryDir probe;
        CopyDir(base.path(), probe.path());
        FolderDatabase db(probe.path(), &counter);
        QVERIFY(db.AppendFolderMessage(1, next.header, next.text, "BBS").Ok());
    }
    // Guards against a loop that proves little: a count of 128 or less would mean that not even
    // header and text went through the writer.
    QVERIFY(counter.Written > 128);
    // Stops one short of the total, because with the full budget the append would succeed.
    for (qint64 n = 0; n < counter.Written; ++n) {
        QTemporaryDir dir;
        CopyDir(base.path(), dir.path());
        FailingWriter writer;
        writer.Budget = n;
        FolderDatabase dying(dir.path(), &writer);
        QVERIFY(!dying.AppendFolderMessage(1, next.header, next.text, "BBS").Ok());
        // A second database with the ordinary writer stands for the program starting again.
        FolderDatabase db(dir.path());
        QVERIFY(db.FinishPendingCommit().Ok());
        CheckFolder(dir.path(), 1, stored, "BBS");
        // The next append after the crash is whole as well.
        QVERIFY(db.AppendFolderMessage(1, next.header, next.text, "BBS").Ok());
        CheckFolder(dir.path(), 1, stored + QList<Stored>{next}, "BBS");
    }
}

// A pack replaces two files that belong together, and block numbers in an index only fit their own
// message file. So the test dies at each byte and at both renames, and demands a matching pair
// after recovery.
void TestFolderDatabase::packSurvivesACrashAtEveryByteAndRename() {
    QTemporaryDir base;
    QList<Stored> kept;
    {
        FolderDatabase db(base.path());
        QString error;
        db.NewFolder("Mail", &error);
        for (int i = 0; i < 4; ++i) {
            const Stored s = Numbered(i + 10);
            QVERIFY(db.AppendFolderMessage(1, s.header, s.text, "BBS").Ok());
            // The second message is deleted below, so that the pack has something to remove.
            if (i != 1)
                kept.append(s);
        }
        QVERIFY(db.DeleteMessage(db.ListMessages(1)[1].block).Ok());
    }
    const QByteArray oldMsg = ReadAll(base.path() + "/Folders.Msg");
    const QByteArray oldNdx = ReadAll(base.path() + "/Folders.Ndx");
    // The undisturbed run gives both the number of bytes to try and the packed files that a
    // finished commit must produce.
    FailingWriter counter;
    QByteArray packedMsg, packedNdx;
    {
        QTemporaryDir probe;
        CopyDir(base.path(), probe.path());
        FolderDatabase db(probe.path(), &counter);
        QVERIFY(db.PackFolders(QDate(1997, 5, 17), 0, -1).Ok());
        packedMsg = ReadAll(db.MsgPath());
        packedNdx = ReadAll(db.NdxPath());
    }
    // If packing changed nothing, the old and the new pair could not be told apart and the checks
    // below would mean nothing.
    QVERIFY(packedMsg.size() < oldMsg.size());
    struct Crash {
        qint64 budget;
        int renames;
    };
    QList<Crash> crashes;
    for (qint64 n = 0; n < counter.Written; ++n)
        crashes.append({n, std::numeric_limits<int>::max()});
    // Here every byte gets written and the process dies at the first rename; in the next case it
    // dies at the second, with one file already replaced.
    crashes.append({std::numeric_limits<qint64>::max(), 0});
    crashes.append({std::numeric_limits<qint64>::max(), 1});
    for (const Crash &crash : crashes) {
        QTemporaryDir dir;
        CopyDir(base.path(), dir.path());
        FailingWriter writer;
        writer.Budget = crash.budget;
        writer.RenamesAllowed = crash.renames;
        FolderDatabase dying(dir.path(), &writer);
        const FolderResult result = dying.PackFolders(QDate(1997, 5, 17), 0, -1);
        QCOMPARE(result.error, QString("There was an error packing your folder database."));
        // A note cut short is no commit.
        const bool noteWritten = ReadAll(dir.path() + "/RvlPack.Rvl").endsWith("end\n");
        FolderDatabase db(dir.path());
        // Completes the pack when the note was whole and otherwise drops its leftovers.
        QVERIFY(db.FinishPendingCommit().Ok());
        // Either the old pair or the new pair, never one of each.
        const QByteArray msg = ReadAll(db.MsgPath()), ndx = ReadAll(db.NdxPath());
        // Once a rename has gone through, only the note can tell the restart to finish the job, so
        // it must already be complete.
        if (crash.renames == 1)
            QVERIFY(noteWritten);
        // With a whole note the pack counts as decided and must be carried to the end.
        if (noteWritten && crash.renames != 0) {
            QCOMPARE(msg, packedMsg);
            QCOMPARE(ndx, packedNdx);
        } else if (!noteWritten) {
            QCOMPARE(msg, oldMsg);
            QCOMPARE(ndx, oldNdx);
        } else {
            // Dying at the first rename with the note in place may end either way, as long as both
            // files come from the same side.
            QVERIFY((msg == oldMsg && ndx == oldNdx) || (msg == packedMsg && ndx == packedNdx));
        }
        // Both outcomes list the same messages: the old pair still holds the deleted one, but
        // marked.
        CheckFolder(dir.path(), 1, kept, "BBS");
        QStringList left = QDir(dir.path()).entryList(QDir::Files);
        left.sort();
        // Neither the note nor any new file that was not used may remain after recovery.
        QCOMPARE(left, (QStringList{"Folders.Dat", "Folders.Msg", "Folders.Ndx"}));
    }
}

// The arguments are the folder list, the message file and the index. The list is required, and
// messages and index come together or not at all, since either is useless without the other.
void TestFolderDatabase::replaceRejectsIncompleteSets() {
    QTemporaryDir dir, source;
    FolderDatabase db(dir.path());
    QString error;
    db.NewFolder("Mail", &error);
    QVERIFY(db.AppendFolderMessage(1, Numbered(1).header, Numbered(1).text, "BBS").Ok());
    const QStringList before = FileTree(dir.path());
    const QByteArray msg = ReadAll(db.MsgPath());
    QVERIFY(WriteAll(source.path() + "/d", ReadAll(db.DatPath())));
    QVERIFY(WriteAll(source.path() + "/m", QByteArray(128, 'm')));
    QVERIFY(!db.ReplaceFolders({}, source.path() + "/m", source.path() + "/m").Ok());
    QVERIFY(!db.ReplaceFolders(source.path() + "/d", {}, source.path() + "/m").Ok());
    QVERIFY(!db.ReplaceFolders(source.path() + "/d", source.path() + "/m", {}).Ok());
    // The refusal must come before anything is touched, so the directory is the same as before.
    QCOMPARE(FileTree(dir.path()), before);
    QCOMPARE(ReadAll(db.MsgPath()), msg);
    // A folder list alone is a valid set of folders without messages; the old messages and index
    // must not live on beside it.
    QVERIFY(db.ReplaceFolders(source.path() + "/d", {}, {}).Ok());
    QCOMPARE(ReadAll(db.MsgPath()), QByteArray());
    QCOMPARE(ReadAll(db.NdxPath()), QByteArray());
    QVERIFY(db.ListMessages(1).isEmpty());
}

// Runs the copying of replies the way repeated closes would, and checks that each reply arrives
// once, as stored by AppendFolderMessage.
void TestFolderDatabase::closeCopiesEachReplyOnce() {
    QTemporaryDir dir;
    AppState state;
    state.ProgramDir = dir.path();
    state.Run.BbsId = QStringLiteral("MYBBS");
    const QString replies = dir.filePath("MYBBS.MSG");
    const QByteArray first = ReplyBytes(1, "First reply", 1);
    const QByteArray deleted = ReplyBytes(1, "Deleted reply", 2, false);
    const QByteArray second = ReplyBytes(2, QByteArray(300, 'x'), 3);
    QVERIFY(WriteAll(replies, ReplyIdBlock("MYBBS") + first + deleted + second));

    // No folder of that name: nothing is copied and nothing is written.
    state.Cfg.AutoSaveFolder = QStringLiteral("Saved replies");
    AutoSaveResult result = CopyReplyFileToAutoSaveFolder(state, replies);
    QCOMPARE(result.Copied, 0);
    QVERIFY(result.Error.isEmpty());
    // A missing auto-save folder is no error, and it is not created either.
    QVERIFY(QDir(dir.path()).entryList({"Folders.*"}, QDir::Files).isEmpty());

    FolderDatabase db(dir.path());
    QString error;
    db.NewFolder("Other", &error);
    // Differs from the setting in case and in a leading blank, so it is found through the matching
    // of FindFolderId.
    const qint32 saved = db.NewFolder(" SAVED replies", &error)->id;
    result = CopyReplyFileToAutoSaveFolder(state, replies);
    // Of the three replies in the file the deleted one is left out.
    QCOMPARE(result.Copied, 2);
    QVERIFY(result.Error.isEmpty());
    // The packet is opened again before its replies went out: the same close copies nothing more.
    result = CopyReplyFileToAutoSaveFolder(state, replies);
    QCOMPARE(result.Copied, 0);
    // The deleted reply is not counted as skipped either; the two are those already in the folder.
    QCOMPARE(result.Skipped, 2);
    const auto messages = db.ListMessages(saved);
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].header, AsStored(first.left(128), "MYBBS"));
    QCOMPARE(StoredText(dir.path(), messages[0]), first.mid(128));
    QCOMPARE(StoredText(dir.path(), messages[1]), second.mid(128));
    QCOMPARE(messages[1].header.mid(116, 6), second.mid(116, 6));
    // A reply edited since is a new message.
    const QByteArray edited = ReplyBytes(1, "First reply, edited", 1);
    QVERIFY(WriteAll(replies, ReplyIdBlock("MYBBS") + edited));
    // Built like the first reply but with other text, so it does not count as a duplicate, and the
    // earlier version stays in the folder.
    QCOMPARE(CopyReplyFileToAutoSaveFolder(state, replies).Copied, 1);
    QCOMPARE(db.ListMessages(saved).size(), 3);
}

// The child side of the kill test: appends numbered messages from the count already stored on.
static int AppendForever(const QString &dir) {
    FolderDatabase db(dir);
    // A kill in the round before may have left work to finish, so this comes before the list is
    // counted. The return codes 2 and 3 make the child exit normally, which the parent takes as a
    // failure.
    if (!db.FinishPendingCommit().Ok())
        return 2;
    // Going on from the stored count keeps message i at position i across restarts, and the
    // parent's comparison relies on that.
    for (int i = int(db.ListMessages(1).size());; ++i) {
        const Stored s = Numbered(i);
        if (!db.AppendFolderMessage(1, s.header, s.text, "BBS").Ok())
            return 3;
    }
}

// Covers what FailingWriter cannot: a real process killed at a moment nobody chose, over 20 rounds
// on the same database. The number of messages may never go down, and each listed one must be
// whole.
void TestFolderDatabase::appendLoopSurvivesSigkill() {
    QTemporaryDir dir;
    FolderDatabase db(dir.path());
    QString error;
    QVERIFY(db.NewFolder("Mail", &error));
    qsizetype last = 0;
    for (int round = 0; round < 20; ++round) {
        QProcess child;
        // Starts this same program again; main sees the argument and goes to AppendForever instead
        // of the tests.
        child.start(QCoreApplication::applicationFilePath(), {"--append-forever", dir.path()});
        QVERIFY(child.waitForStarted());
        // The wait runs through 30, 37, 44, 51 and 58 ms, so the kills do not keep falling at the
        // same point of the child's work.
        QTest::qWait(30 + 7 * (round % 5));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        // Shows that the child was still running when it was killed. A normal exit would mean that
        // one of its own calls had failed.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(db.FinishPendingCommit().Ok());
        const auto messages = db.ListMessages(1);
        // Messages seen after an earlier kill must still be there.
        QVERIFY(messages.size() >= last);
        last = messages.size();
        const QByteArray msg = ReadAll(db.MsgPath());
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const Stored s = Numbered(int(i));
            QCOMPARE(messages[i].header, AsStored(s.header, "BBS"));
            QCOMPARE(msg.mid((qint64(messages[i].block) + 1) * kBlockSize, s.text.size()), s.text);
        }
    }
    // Without this the test would also pass if no child ever got as far as storing a message.
    QVERIFY(last > 0);
}

int main(int argc, char **argv) {
    // Has to come before Qt Test reads the arguments, because the option is not one of its own.
    // The child runs without an application object.
    if (argc == 3 && qstrcmp(argv[1], "--append-forever") == 0)
        return AppendForever(QString::fromLocal8Bit(argv[2]));
    // The tests need it: qWait and QProcess rely on it, and applicationFilePath gives the program
    // to start as the child.
    QCoreApplication app(argc, argv);
    TestFolderDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folder_database.moc"
