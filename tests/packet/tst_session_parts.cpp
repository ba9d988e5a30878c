// The pieces the packet session is built from: the conference table, index building, file copies
// and the read-mark folder, and the reply file's open and rewrite.
#include "packet/conf_table.h"
#include "packet/index_builder.h"
#include "packet/ndx_record.h"
#include "packet/packet_dir.h"
#include "packet/packet_files.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "packet/reply_session.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sorting without regard to case gives 65001.ndx and 65001.NDX the same place in an expected list.
// Directories are left out.
QStringList Files(const QString &dir) {
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Index is left unset here, so the order check in confTableKeepsIndexOrder sees the value that
// Store gave it.
ConfEntry Entry(const QByteArray &name, quint16 number, qint32 count = 0) {
    ConfEntry e;
    e.Name = name;
    e.Number = number;
    e.Count = count;
    return e;
}

// Times count from one fixed moment, so two files differ by exactly the minutes asked for:
// Stamp(0) is 08:00 and Stamp(1) is 08:01.
QDateTime Stamp(int minutes) {
    return QDateTime(QDate(2025, 1, 2), QTime(8, 0)).addSecs(qint64(minutes) * 60);
}

// A reply with a Blocks field changed after encoding.
QByteArray WithBlocksField(QByteArray reply, const QByteArray &field) {
    // The field is cut or padded with spaces to its full width. The reply therefore keeps its
    // length, and the replies after it keep their block positions.
    QByteArray f = field.left(QwkHeader::kBlocksSize);
    f.append(QwkHeader::kBlocksSize - f.size(), ' ');
    reply.replace(QwkHeader::kBlocksOffset, QwkHeader::kBlocksSize, f);
    return reply;
}

// Files whose names Qt cannot spell outlive a QTemporaryDir; this takes them along, failed test or not.
struct RemoveTreeAfterwards {
    // Declare it after the QTemporaryDir: locals are destroyed in reverse order, so this removal
    // runs first, also when a failed check returns early.
    QString Dir;
    ~RemoveTreeAfterwards() { RemoveDirTree(Dir); }
};

} // namespace

// The slots share no members. Each one builds its own tables or temporary directory, so a single
// test can be run alone and in any order.
class TestSessionParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void confTableKeepsIndexOrder();
    void confTableIndexOf();

    void buildIndexes_data();
    void buildIndexes();
    void buildIndexesNeedsHeaderBlock();
    void replyIndex_data();
    void replyIndex();

    void copyFile_data();
    void copyFile();
    void pruneReadMarks();
    void replyFileNames_data();
    void replyFileNames();
    void moveFiles();
    void moveFilesReplacesEverySpelling();
    void removesFilesByTheirBytes_data();
    void removesFilesByTheirBytes();
    void removeDirTreeNeverFollowsLinks();
    void filesNamedAlike_data();
    void filesNamedAlike();

    void openReplyFile_data();
    void openReplyFile();
    void compactReplyFile_data();
    void compactReplyFile();
    void compactKeepsOpenFileWhenWriteFails();
    void takeUpLaysOutAttachmentList_data();
    void takeUpLaysOutAttachmentList();
};

void TestSessionParts::confTableKeepsIndexOrder() {
    ConfTable table;
    table.Create(4);
    // The indexes are stored as 2, 0, 1 to show that All() is ordered by index and not by time of
    // storing. Size counts the three stored entries, not the four asked for in Create.
    for (int index : {2, 0, 1}) {
        table.CurEntry = Entry("c" + QByteArray::number(index), quint16(10 + index));
        table.Store(index);
    }
    QCOMPARE(table.Size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(int(table.All()[i].Index), i);
    // Storing an index again replaces its entry.
    table.CurEntry = Entry("new", 99, 5);
    table.Store(1);
    QCOMPARE(table.Size(), 3);
    QVERIFY(table.Select(1));
    QCOMPARE(table.CurEntry.Name, QByteArray("new"));
    QCOMPARE(table.CurEntry.Count, 5);
    QCOMPARE(table.Current(), 1);
    // A failed Select must leave the selection where it was, so Current still gives 1 afterwards.
    QVERIFY(!table.Select(7));
    QCOMPARE(table.Current(), 1);
    table.Dispose();
    QVERIFY(table.IsEmpty());
    QVERIFY(!table.Select(0));
}

// IndexOf answers 0 for an empty table and for an unknown number, the same value as for the first
// entry. A caller cannot tell these apart from the result alone.
void TestSessionParts::confTableIndexOf() {
    ConfTable table;
    QCOMPARE(table.IndexOf(5), 0);
    table.Create(3);
    table.CurEntry = Entry("a", 5);
    table.Store(0);
    table.CurEntry = Entry("b", 9);
    table.Store(1);
    table.CurEntry = Entry("b again", 9);
    table.Store(2);
    // Number 9 is stored at indexes 1 and 2; the lower one is returned.
    QCOMPARE(table.IndexOf(9), 1);
    QCOMPARE(table.IndexOf(5), 0);
    QCOMPARE(table.IndexOf(1234), 0);
}

// The personal and seven columns hold positions in the order the fixture adds messages, counted
// from 0, not block numbers. Positions 1 and 3 are both in conference 7 and both addressed to the
// user, which is why the undamaged rows expect {1, 3} twice.
void TestSessionParts::buildIndexes_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QStringList>("files");   // index files after the build
    QTest::addColumn<QList<int>>("personal"); // message positions in PERSONAL.NDX
    QTest::addColumn<QList<int>>("seven");    // message positions in 007.NDX
    QTest::addColumn<int>("skipped");         // blocks passed over
    QTest::addColumn<int>("messages");        // headers taken as messages

    const QStringList all{"000.NDX", "007.NDX", "1007.NDX", "PERSONAL.NDX"};
    QTest::newRow("plain") << "plain" << all << QList<int>{1, 3} << QList<int>{1, 3} << 0 << 4;
    QTest::newRow("stale indexes go, reply index stays")
        << "stale" << QStringList{"000.NDX", "007.NDX", "1007.NDX", "65001.NDX", "PERSONAL.NDX"}
        << QList<int>{1, 3} << QList<int>{1, 3} << 0 << 4;
    QTest::newRow("reply index in lower case stays")
        << "stale lower" << QStringList{"000.NDX", "007.NDX", "1007.NDX", "65001.ndx", "PERSONAL.NDX"}
        << QList<int>{1, 3} << QList<int>{1, 3} << 0 << 4;
    // The fifth message is addressed to the user but stands in conference 65001. It counts as a
    // message, giving 5, yet it gets no conference index and no entry in PERSONAL.NDX.
    QTest::newRow("pseudo-conference numbers")
        << "pseudo" << all << QList<int>{1, 3} << QList<int>{1, 3} << 0 << 5;
    // A header whose count cannot be used is no message: its header and text block are passed over.
    QTest::newRow("Blocks 0 is passed over") << "zero" << all << QList<int>{3} << QList<int>{3} << 2 << 3;
    // Message 1 is the damaged one. Its header and its single text block make the 2 skipped
    // blocks, and 3 of the 4 messages remain.
    QTest::newRow("Blocks not a number is passed over")
        << "abc" << all << QList<int>{3} << QList<int>{3} << 2 << 3;
    QTest::newRow("Blocks past the end is passed over")
        << "huge" << all << QList<int>{3} << QList<int>{3} << 2 << 3;
    // Blocks 1 for a two-block message lands on its text, which is passed over.
    QTest::newRow("Blocks too small") << "one" << all << QList<int>{1, 3} << QList<int>{1, 3} << 1 << 4;
    // Blocks 3 jumps over the next header onto its text: that message is lost, the walk goes on.
    QTest::newRow("Blocks too large") << "three" << QStringList{"000.NDX", "007.NDX", "PERSONAL.NDX"}
                                      << QList<int>{1, 3} << QList<int>{1, 3} << 1 << 3;
    // After damage a block shaped like a header, but with a status no door writes, is still text.
    QTest::newRow("resuming passes over text shaped like a header")
        << "mimic" << all << QList<int>{3} << QList<int>{3} << 2 << 3;
    // The last message is damaged here, so no usable header follows it. Its 2 blocks are skipped,
    // and position 3 drops out of both lists while the three messages before it stay indexed.
    QTest::newRow("damage runs to the end")
        << "tail" << QStringList{"000.NDX", "007.NDX", "1007.NDX", "PERSONAL.NDX"} << QList<int>{1}
        << QList<int>{1} << 2 << 3;
    // PERSONAL.NDX is made even when there are no messages, whereas a conference without messages
    // gets no file.
    QTest::newRow("header only") << "empty" << QStringList{"PERSONAL.NDX"} << QList<int>{} << QList<int>{}
                                 << 0 << 0;
}

void TestSessionParts::buildIndexes() {
    QFETCH(QString, variant);
    QFETCH(QStringList, files);
    QFETCH(QList<int>, personal);
    QFETCH(QList<int>, seven);
    QFETCH(int, skipped);
    QFETCH(int, messages);

    // Each message's text fills one block; the mimic's last byte becomes its line end.
    QByteArray mimic(kBlockSize - 1, ' ');
    // Number, date, time, names and block count all look like those of a real header, and only the
    // status byte does not. Were this text taken for a message, its To field would put an extra
    // record in PERSONAL.NDX and the message count would be 4 instead of 3.
    mimic[QwkHeader::kStatusOffset] = 'x';
    mimic.replace(QwkHeader::kNumberOffset, 7, "      9");
    mimic.replace(QwkHeader::kDateOffset, 8, "01-02-25");
    mimic.replace(QwkHeader::kTimeOffset, 5, "10:00");
    mimic.replace(QwkHeader::kToOffset, 9, "TEST USER");
    mimic.replace(QwkHeader::kFromOffset, 4, "TEXT");
    mimic.replace(QwkHeader::kBlocksOffset, 1, "1");
    const QByteArray two = variant == "mimic" ? mimic : QByteArray("two");

    PacketFixture f;
    f.SetUser("TEST USER").AddConference(0, "Main").AddConference(7, "Seven").AddConference(1007, "Far");
    if (variant != "empty") {
        f.AddMessage({.Conference = 0, .To = "ALL", .From = "SYSOP", .Subject = "a", .Text = "one"});
        // The leading space and the lower case are deliberate test input: position 1 is expected
        // in PERSONAL.NDX, so names must match without regard to either.
        f.AddMessage({.Conference = 7, .To = " test user", .From = "SYSOP", .Subject = "b", .Text = two});
        f.AddMessage({.Conference = 1007, .To = "ALL", .From = "BOB", .Subject = "c", .Text = "three"});
        f.AddMessage({.Conference = 7, .To = "TEST USER", .From = "BOB", .Subject = "d", .Text = "four"});
    }
    if (variant == "pseudo")
        f.AddMessage({.Conference = 65001, .To = "TEST USER", .From = "X", .Subject = "e", .Text = "five"});
    // Each of these variants spoils only the Blocks field of message 1. The text blocks stay in
    // place, so the real header positions do not move.
    const QMap<QString, QByteArray> damage{{"zero", "0"}, {"abc", "abc"}, {"huge", "999999"},
                                           {"one", "1"},  {"three", "3"}, {"mimic", "0"}};
    if (damage.contains(variant))
        f.SetBlocksField(1, damage[variant]);
    if (variant == "tail")
        f.SetBlocksField(3, "0");
    // The fixture writes no indexes of its own, so those found later were made by BuildIndexes or
    // planted just below.
    f.WithoutIndexes();
    const QString dir = f.WriteTemp();
    QVERIFY(!dir.isEmpty());
    const QByteArray replyIndex = WriteNdx({2, 4});
    const QString replyIndexName = variant == "stale lower" ? "65001.ndx" : "65001.NDX";
    if (variant.startsWith("stale")) {
        // A lower-case name checks that old indexes are found in either case. The reply index
        // planted beside it must survive with its bytes unchanged.
        QVERIFY(WriteAll(dir + "/099.ndx", "stale"));
        QVERIFY(WriteAll(dir + "/" + replyIndexName, replyIndex));
    }

    const IndexBuildResult result = BuildIndexes(dir + "/MESSAGES.DAT", "TEST USER");
    QVERIFY(result.Started);
    QStringList got;
    // The suffix is compared without regard to case, otherwise a leftover 099.ndx would go
    // unnoticed.
    for (const QString &name : Files(dir))
        if (name.endsWith(".NDX", Qt::CaseInsensitive))
            got << name;
    QCOMPARE(got, files);
    QCOMPARE(result.SkippedBlocks, qint64(skipped));
    QCOMPARE(result.Messages, qint64(messages));
    // A problem is reported exactly when blocks were passed over; a build without skipped blocks
    // leaves the text empty.
    QCOMPARE(result.Problem.isEmpty(), skipped == 0);

    // These positions come from the fixture and not from walking the file, so they hold even where
    // a Blocks field was spoiled.
    const QList<qint64> headers = f.HeaderBlocks();
    const auto blocksOf = [&headers](const QList<int> &positions) {
        QList<qint32> blocks;
        for (int i : positions)
            blocks << qint32(headers[i]);
        // Encoding the expected blocks as an index file lets the comparison cover the order and
        // number of records as well as their values.
        return WriteNdx(blocks);
    };
    QCOMPARE(ReadAll(dir + "/PERSONAL.NDX"), blocksOf(personal));
    if (variant.startsWith("stale"))
        QCOMPARE(ReadAll(dir + "/" + replyIndexName), replyIndex);
    if (files.contains("007.NDX"))
        QCOMPARE(ReadAll(dir + "/007.NDX"), blocksOf(seven));
}

void TestSessionParts::buildIndexesNeedsHeaderBlock() {
    QTemporaryDir dir;
    // Five bytes cannot hold the 128-byte first block. The build must notice this before it
    // deletes old indexes, or the packet would be left with none.
    QVERIFY(WriteAll(dir.filePath("MESSAGES.DAT"), "short"));
    QVERIFY(WriteAll(dir.filePath("001.NDX"), WriteNdx({2})));
    const IndexBuildResult result = BuildIndexes(dir.filePath("MESSAGES.DAT"), "U");
    QVERIFY(!result.Started);
    QVERIFY(!result.Problem.isEmpty());
    // Nothing was removed or made.
    QCOMPARE(Files(dir.path()), (QStringList{"001.NDX", "MESSAGES.DAT"}));
}

// The third and last reply is the one spoiled, so the two before it must still be indexed whatever
// its field holds.
void TestSessionParts::replyIndex_data() {
    QTest::addColumn<QByteArray>("third"); // Blocks field of the third reply; empty: as written
    QTest::addColumn<int>("replies");
    QTest::newRow("whole file") << QByteArray() << 3;
    QTest::newRow("Blocks not a number") << QByteArray("abc") << 2;
    QTest::newRow("Blocks 0") << QByteArray("0") << 2;
    QTest::newRow("Blocks negative") << QByteArray("-1") << 2;
}

void TestSessionParts::replyIndex() {
    QFETCH(QByteArray, third);
    QFETCH(int, replies);

    const QByteArray r1 = ReplyBytes(0, "one", 1);
    const QByteArray r2 = ReplyBytes(0, QByteArray(300, 'x'), 2);
    QByteArray r3 = ReplyBytes(0, "three", 3);
    if (!third.isEmpty())
        r3 = WithBlocksField(r3, third);
    QByteArray data = ReplyIdBlock("BBS") + r1 + r2 + r3;
    // RebuildReplyIndex reads from a device, so a buffer in memory will do; only the resulting
    // index goes to disk.
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QTemporaryDir dir;
    const ReplyIndexResult result = RebuildReplyIndex(buffer, dir.filePath("65001.NDX"));
    QVERIFY(result.Written);
    QCOMPARE(result.Replies, replies);
    // Blocks count from 1 and the id block is block 1, so the first reply starts at 2. It takes 2
    // blocks, which puts the second at 4. The 300 characters need 3 text blocks plus a header, so
    // the third starts at 8. A spoiled third reply drops the last number.
    QList<qint32> blocks{2, qint32(2 + r1.size() / 128), qint32(2 + (r1.size() + r2.size()) / 128)};
    QCOMPARE(ReadAll(dir.filePath("65001.NDX")), WriteNdx(blocks.mid(0, replies)));
}

void TestSessionParts::copyFile_data() {
    QTest::addColumn<QString>("source"); // names in the test directory; "@" for a read error
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("result");

    QTest::newRow("copied") << "big"
                            << "copy" << int(kCopyOk);
    QTest::newRow("over an existing file") << "big"
                                           << "old" << int(kCopyOk);
    QTest::newRow("same name") << "old"
                               << "old" << int(kCopySameName);
    // Both paths lead to one file although the strings differ. Comparing the strings would miss
    // it, and opening the target for writing could then empty the source.
    QTest::newRow("same file spelled otherwise") << "old"
                                                 << "sub/../old" << int(kCopySameName);
    // The link resolves to the source itself, so this must count as the same file too.
    QTest::newRow("same file through a link") << "old"
                                              << "link" << int(kCopySameName);
    QTest::newRow("no source") << "missing"
                               << "copy" << int(kCopyNoSource);
    QTest::newRow("source is a directory") << "sub"
                                           << "copy" << int(kCopyNoSource);
    QTest::newRow("no target directory") << "big"
                                         << "nowhere/copy" << int(kCopyNoTarget);
    QTest::newRow("target is a directory") << "big"
                                           << "sub" << int(kCopyNoTarget);
    // A failed read reports the same code as a short write, and the file already at the target
    // must keep its old content.
    QTest::newRow("read fails part way") << "@"
                                         << "old" << int(kCopyShortWrite);
}

void TestSessionParts::copyFile() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, result);

    QTemporaryDir dir;
    QByteArray big;
    // The pattern repeats after 251 bytes, which does not divide a power of two. A block of such a
    // size that was repeated or put in the wrong place would therefore change the content.
    for (int i = 0; i < 5000; ++i)
        big += char(i % 251);
    QVERIFY(WriteAll(dir.filePath("big"), big));
    QVERIFY(WriteAll(dir.filePath("old"), "old content"));
    QVERIFY(QDir().mkpath(dir.filePath("sub")));
    QVERIFY(QFile::link(dir.filePath("old"), dir.filePath("link")));
    // On Linux this file opens normally, but reading from its start fails because nothing is
    // mapped at address 0. That gives a read error after a successful open.
    const QString from = source == "@" ? QStringLiteral("/proc/self/mem") : dir.filePath(source);
    const QString to = dir.filePath(target);

    QCOMPARE(CopyFile(from, to), result);
    if (result == kCopyOk)
        QCOMPARE(ReadAll(to), big);
    else
        QCOMPARE(ReadAll(dir.filePath("old")), QByteArray("old content"));
    // The rows that use "sub" as source or target must not replace the directory by a file.
    QCOMPARE(QFileInfo(dir.filePath("sub")).isDir(), true);
}

void TestSessionParts::pruneReadMarks() {
    QTemporaryDir dir;
    const QString sav = dir.filePath("Sav");
    const QString qwk = dir.filePath("qwk");
    struct Case {
        const char *marks;
        const char *packet; // nullptr: no packet file
        int packetMinutes;
        bool kept;
    };
    // Marks stay only when a packet of the same name, in either case, has the same modification
    // time. A packet one minute newer counts as another packet, and marks without a packet go.
    const Case cases[] = {
        {"SAME.QWK", "SAME.QWK", 0, true},
        {"OTHER.QWK", "OTHER.QWK", 1, false},
        {"GONE.QWK", nullptr, 0, false},
        {"CASE.QWK", "case.qwk", 0, true},
    };
    for (const Case &c : cases) {
        QVERIFY(WriteAll(sav + "/" + c.marks, "marks"));
        // Set after writing, since writing the file gives it the present time.
        QVERIFY(SetTime(sav + "/" + c.marks, Stamp(0)));
        if (c.packet) {
            QVERIFY(WriteAll(qwk + "/" + c.packet, "packet"));
            QVERIFY(SetTime(qwk + "/" + c.packet, Stamp(c.packetMinutes)));
        }
    }
    PruneReadMarks(sav, qwk);
    for (const Case &c : cases)
        QVERIFY2(QFileInfo::exists(sav + "/" + c.marks) == c.kept, c.marks);
}

// The name alone decides. MSG and TMP files must match the BBS id, while the index and the two
// attachment lists count under their fixed names. Case is ignored throughout.
void TestSessionParts::replyFileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bbsId");
    QTest::addColumn<bool>("reply");

    QTest::newRow("closed reply file") << "FIXTURE.MSG"
                                       << "FIXTURE" << true;
    QTest::newRow("open reply file, other case") << "fixture.tmp"
                                                 << "FIXTURE" << true;
    QTest::newRow("another BBS's reply file") << "OTHER.MSG"
                                              << "FIXTURE" << false;
    // With an empty id there is nothing to compare with, so a MSG file of any name is treated as
    // replies. The packet's own files still are not, as the MESSAGES.DAT row shows.
    QTest::newRow("any reply file, id unknown") << "OTHER.MSG"
                                                << "" << true;
    QTest::newRow("reply index") << "65001.ndx"
                                 << "FIXTURE" << true;
    QTest::newRow("attachment list") << "ATTACH.RVL"
                                     << "FIXTURE" << true;
    QTest::newRow("cross-reference") << "attxref.dat"
                                     << "FIXTURE" << true;
    QTest::newRow("packet file") << "MESSAGES.DAT"
                                 << "" << false;
    QTest::newRow("conference index") << "001.NDX"
                                      << "FIXTURE" << false;
}

void TestSessionParts::replyFileNames() {
    QFETCH(QString, name);
    QFETCH(QString, bbsId);
    QFETCH(bool, reply);
    QCOMPARE(IsReplyFileName(name, bbsId), reply);
}

void TestSessionParts::moveFiles() {
    QTemporaryDir dir;
    const QString from = dir.filePath("from");
    const QString to = dir.filePath("to");
    QVERIFY(WriteAll(from + "/CONTROL.DAT", "new control"));
    QVERIFY(WriteAll(from + "/KEEP.MSG", "left out"));
    QVERIFY(WriteAll(from + "/NEWS", "news"));
    QVERIFY(WriteAll(to + "/control.dat", "old control"));
    QVERIFY(WriteAll(to + "/NEWS", "old news"));

    // The function passed in names the files to leave behind. With false as the last argument,
    // files already at the target are replaced, and the new spelling takes over: control.dat ends
    // up as CONTROL.DAT.
    QStringList moved = MoveFiles(
        from, to, [](const QString &n) { return n.endsWith(".MSG"); }, false);
    moved.sort();
    QCOMPARE(moved, (QStringList{"CONTROL.DAT", "NEWS"}));
    QCOMPARE(Files(to), (QStringList{"CONTROL.DAT", "NEWS"}));
    QCOMPARE(ReadAll(to + "/CONTROL.DAT"), QByteArray("new control"));
    QCOMPARE(Files(from), QStringList{"KEEP.MSG"});

    QVERIFY(WriteAll(from + "/NEWS", "newer news"));
    QVERIFY(WriteAll(from + "/EXTRA", "extra"));
    // An empty function leaves nothing out, so KEEP.MSG now moves. With true, a file already at
    // the target wins: NEWS is not moved and keeps the content of the first call.
    moved = MoveFiles(from, to, {}, true);
    moved.sort();
    QCOMPARE(moved, (QStringList{"EXTRA", "KEEP.MSG"}));
    QCOMPARE(ReadAll(to + "/NEWS"), QByteArray("news"));
}

void TestSessionParts::moveFilesReplacesEverySpelling() {
    QTemporaryDir dir;
    const RemoveTreeAfterwards cleanUp{dir.path()};
    const QString from = dir.filePath("from");
    const QString to = dir.filePath("to");
    // The byte E9 followed by a full stop is not valid UTF-8, so a QString cannot carry this name
    // there and back. It is put together as bytes and created without QFile.
    const QByteArray odd = QFile::encodeName(from) + "/caf\xE9.TXT";
    QVERIFY(WriteAll(from + "/CONTROL.DAT", "new control"));
    QVERIFY(WriteAll(from + "/Door.Id", "new door"));
    QVERIFY(MakeRawFile(odd));
    QVERIFY(WriteAll(to + "/control.dat", "old control"));
    QVERIFY(WriteAll(to + "/Control.Dat", "older control"));
    // This directory blocks Door.Id, which differs from it only in case, so that file must stay in
    // the source.
    QVERIFY(QDir().mkpath(to + "/door.id"));

    QStringList moved = MoveFiles(from, to, {}, false);
    // No old spelling is left to be found in place of the new file.
    QCOMPARE(moved, QStringList{"CONTROL.DAT"});
    QCOMPARE(Files(to), QStringList{"CONTROL.DAT"});
    QCOMPARE(ReadAll(to + "/CONTROL.DAT"), QByteArray("new control"));
    // A directory of that name is never replaced, and a name Qt cannot open again stays behind.
    QVERIFY(QFileInfo(to + "/door.id").isDir());
    // RawTree lists the names as bytes, since Files could not show the odd one faithfully.
    QCOMPARE(RawTree(QFile::encodeName(from)), (QList<QByteArray>{"Door.Id", "caf\xE9.TXT"}));

    // Keeping what is there: a file spelt otherwise counts as there.
    QVERIFY(WriteAll(from + "/control.DAT", "newer control"));
    // Three files are still in the source here: the new control.DAT, Door.Id and the odd name.
    // None of them may move.
    moved = MoveFiles(from, to, {}, true);
    QVERIFY(moved.isEmpty());
    QCOMPARE(ReadAll(to + "/CONTROL.DAT"), QByteArray("new control"));
}

void TestSessionParts::removesFilesByTheirBytes_data() {
    QTest::addColumn<QString>("remover");
    QTest::addColumn<QList<QByteArray>>("left");

    // The tree laid out: three odd names and a plain one at the top, a reply file, a control file,
    // and a folder of an odd name, shut to its owner, holding one more.
    QTest::newRow("clearing the work directory")
        << "ClearPacketDir" << QList<QByteArray>{"d\xE9/", "d\xE9/\xFF"};
    // The remover is given no BBS id, yet FIXTURE.MSG must stay. The other files at the top go,
    // the control file and the odd names included.
    QTest::newRow("removing a failed packet")
        << "RemovePacketKeepingReplies" << QList<QByteArray>{"FIXTURE.MSG", "d\xE9/", "d\xE9/\xFF"};
    // Only this remover descends into folders, so it alone has to deal with the one that is shut.
    QTest::newRow("removing the staging folder") << "RemoveDirTree" << QList<QByteArray>{};
    // Expects the same as clearing the work directory: files at the top go, FIXTURE.MSG among
    // them, and folders stay with their content.
    QTest::newRow("emptying the attachment folder")
        << "RemoveFilesOf" << QList<QByteArray>{"d\xE9/", "d\xE9/\xFF"};
}

void TestSessionParts::removesFilesByTheirBytes() {
    QFETCH(QString, remover);
    QFETCH(QList<QByteArray>, left);
    QTemporaryDir temp;
    const RemoveTreeAfterwards cleanUp{temp.path()};
    const QString dir = temp.filePath("work");
    const QByteArray root = QFile::encodeName(dir);
    QVERIFY(QDir().mkpath(dir));
    for (const QByteArray &name :
         {QByteArray("caf\xE9.TXT"), QByteArray("\xFF\xFE.txt"), QByteArray("CONTROL.DAT"),
          QByteArray("FIXTURE.MSG"), QByteArray("\x80NEWS"), QByteArray("plain.txt")})
        QVERIFY2(MakeRawFile(root + '/' + name), name.constData());
    // The folder must be writable while the file inside is made, and is shut only afterwards.
    // Without write permission on a folder, an ordinary user cannot delete its entries, so
    // RemoveDirTree has to open it again first.
    QVERIFY(::mkdir((root + "/d\xE9").constData(), 0700) == 0);
    QVERIFY(MakeRawFile(root + "/d\xE9/\xFF"));
    QVERIFY(::chmod((root + "/d\xE9").constData(), 0500) == 0);

    if (remover == "ClearPacketDir") {
        QVERIFY(ClearPacketDir(dir));
    } else if (remover == "RemoveFilesOf") {
        QVERIFY(RemoveFilesOf(dir));
    } else if (remover == "RemovePacketKeepingReplies") {
        // There is no result to check here; the comparison of the remaining tree decides.
        RemovePacketKeepingReplies(dir);
    } else {
        QVERIFY(RemoveDirTree(dir));
        QVERIFY(!QFileInfo::exists(dir));
    }
    // After RemoveDirTree the root itself is gone, and the expected list is empty.
    QCOMPARE(RawTree(root), left);
}

void TestSessionParts::removeDirTreeNeverFollowsLinks() {
    QTemporaryDir temp;
    const QString outside = temp.filePath("outside");
    const QString tree = temp.filePath("tree");
    const QString link = temp.filePath("staging");
    QVERIFY(WriteAll(outside + "/keep", "keep"));
    QVERIFY(WriteAll(tree + "/sub/file", "x"));
    // The links cover three places: a folder link deep in the tree, a file link at its top, and a
    // link in place of the tree itself. Following one of the first two would delete the file
    // called keep outside.
    QVERIFY(QFile::link(outside, tree + "/sub/out"));
    QVERIFY(QFile::link(outside + "/keep", tree + "/keep"));
    QVERIFY(QFile::link(outside, link));

    QVERIFY(RemoveDirTree(tree));
    QVERIFY(!QFileInfo::exists(tree));
    // A link standing where the folder should be goes, not what it points at.
    QVERIFY(RemoveDirTree(link));
    // isSymLink looks at the link itself. An existence check would follow it and would also be
    // false for a link whose target had gone.
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(ReadAll(outside + "/keep"), QByteArray("keep"));
    // Removing a folder that is not there counts as success, so callers need not check first.
    QVERIFY(RemoveDirTree(temp.filePath("never there")));
}

void TestSessionParts::filesNamedAlike_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QStringList>("alike");

    QTest::newRow("none") << QStringList{"CONTROL.DAT", "MESSAGES.DAT", "001.NDX"} << QStringList{}
                          << QStringList{};
    QTest::newRow("control file twice") << QStringList{"control.dat", "CONTROL.DAT", "MESSAGES.DAT"}
                                        << QStringList{} << QStringList{"CONTROL.DAT", "control.dat"};
    // Only one pair is returned even when more names clash. In order of character codes the names
    // run A.NDX, a.Ndx, a.ndx and later the two Z files, so the first two are the answer.
    QTest::newRow("first pair in order of names") << QStringList{"Z.TXT", "z.txt", "a.ndx", "A.NDX", "a.Ndx"}
                                                  << QStringList{} << QStringList{"A.NDX", "a.Ndx"};
    // The names differ only in the case of an accented letter, so folding ASCII letters alone
    // would miss the pair.
    QTest::newRow("not ASCII") << QStringList{"\u00C9T\u00C9.TXT", "\u00E9t\u00E9.txt"} << QStringList{}
                               << QStringList{"\u00C9T\u00C9.TXT", "\u00E9t\u00E9.txt"};
    // Only files are moved out of the staging folder, so a folder of that name is no second file.
    QTest::newRow("a folder of the same name")
        << QStringList{"CONTROL.DAT"} << QStringList{"Control.Dat"} << QStringList{};
}

void TestSessionParts::filesNamedAlike() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, dirs);
    QFETCH(QStringList, alike);
    QTemporaryDir dir;
    // This needs a file system that tells upper from lower case; elsewhere the second spelling
    // would overwrite the first and no pair would exist.
    for (const QString &name : files)
        QVERIFY(WriteAll(dir.filePath(name), "x"));
    for (const QString &name : dirs)
        QVERIFY(QDir().mkpath(dir.filePath(name)));
    QCOMPARE(FilesNamedAlike(dir.path()), alike);
}

void TestSessionParts::openReplyFile_data() {
    QTest::addColumn<QByteArray>("msg"); // "-": absent
    QTest::addColumn<QByteArray>("tmp"); // "-": absent, "dir": a directory
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("after"); // content of the open file; for a failure, of the TMP

    const QByteArray id = ReplyIdBlock("FIXTURE");
    // The first block deliberately does not hold the BBS id. The rows with replies expect it back
    // unchanged, so opening must not rewrite the id block of an existing file.
    const QByteArray replies = ReplyIdBlock("Produced by a door") + ReplyBytes(3, "kept", 1);
    QTest::newRow("nothing yet") << QByteArray("-") << QByteArray("-") << true << id;
    // Five bytes are less than one block, so the file holds no replies and is replaced by a fresh
    // id block.
    QTest::newRow("open file too short") << QByteArray("-") << QByteArray("12345") << true << id;
    QTest::newRow("open file with replies") << QByteArray("-") << replies << true << replies;
    QTest::newRow("closed file with replies") << replies << QByteArray("-") << true << replies;
    QTest::newRow("closed file too short") << QByteArray("12345") << QByteArray("-") << true << id;
    // An empty TMP does not count as an open reply file, so it gives way to the MSG.
    QTest::newRow("closed file and an empty open one") << replies << QByteArray("") << true << replies;
    // With replies in both files, choosing one would lose the other's, so the open fails and both
    // stay as they were.
    QTest::newRow("both with replies") << replies << replies << false << replies;
    QTest::newRow("open file cannot be opened")
        << QByteArray("-") << QByteArray("dir") << false << QByteArray("dir");
}

void TestSessionParts::openReplyFile() {
    QFETCH(QByteArray, msg);
    QFETCH(QByteArray, tmp);
    QFETCH(bool, ok);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    AppState app;
    app.Run.WorkPath = dir.path();
    app.Run.BbsId = "FIXTURE";
    PacketState packet;
    const QString msgPath = dir.filePath("FIXTURE.MSG");
    const QString tmpPath = dir.filePath("FIXTURE.TMP");
    if (msg != "-")
        QVERIFY(WriteAll(msgPath, msg));
    if (tmp == "dir") {
        QVERIFY(QDir().mkpath(tmpPath));
        // The file inside keeps the directory from being empty, and finding it afterwards shows
        // that the failed open cleared nothing away.
        QVERIFY(WriteAll(tmpPath + "/inside", "x"));
    } else if (tmp != "-") {
        QVERIFY(WriteAll(tmpPath, tmp));
    }

    const ReplyFileResult result = OpenReplyFile(app, packet);
    QCOMPARE(result.Ok, ok);
    QCOMPARE(app.Run.ReplyFileOpen, ok);
    if (ok) {
        QVERIFY(result.Error.isEmpty());
        QVERIFY(packet.Replies && packet.Replies->isOpen());
        // The file must be left positioned at its end, so that the next write appends instead of
        // overwriting the id block.
        QCOMPARE(packet.Replies->pos(), packet.Replies->size());
        // Read by path while packet.Replies is still open, so the content must already have
        // reached the file and not just the device's buffer.
        QCOMPARE(ReadAll(tmpPath), after);
        QVERIFY(!QFileInfo::exists(msgPath));
        // A second call is a no-op on the open file.
        QVERIFY(OpenReplyFile(app, packet).Ok);
        return;
    }
    QVERIFY(!result.Error.isEmpty());
    if (tmp == "dir") {
        QVERIFY(QFileInfo::exists(tmpPath + "/inside"));
    } else {
        QCOMPARE(ReadAll(tmpPath), after);
        // Together with the line above, this shows that a refused open changed neither file.
        QCOMPARE(ReadAll(msgPath), msg);
    }
}

void TestSessionParts::compactReplyFile_data() {
    QTest::addColumn<QString>("actives");        // one letter per reply: a active, d deleted
    QTest::addColumn<QByteArray>("tail");        // bytes after the replies
    QTest::addColumn<QByteArray>("attach");      // Attach.Rvl before; "-": none
    QTest::addColumn<QString>("kept");           // which replies stay, by position
    QTest::addColumn<QByteArray>("attachAfter"); // "-": none
    QTest::addColumn<QByteArray>("xref");        // "-": none
    QTest::addColumn<bool>("problem");

    QTest::newRow("all active") << "aaa" << QByteArray() << QByteArray("-") << "012" << QByteArray("-")
                                << QByteArray("-") << false;
    QTest::newRow("deleted ones go") << "adad" << QByteArray() << QByteArray("-") << "02" << QByteArray("-")
                                     << QByteArray("-") << false;
    // Line n of the list belongs to reply n. Deleting reply 1 takes the line of 1.ATT with it, so
    // the line of 2.ATT moves up to second place, where its reply now stands. The cross-reference
    // gets the same content.
    QTest::newRow("attachments follow")
        << "ada" << QByteArray() << QByteArray("\r\n1.ATT,a.txt\r\n2.ATT,b.txt\r\n") << "02"
        << QByteArray("\r\n2.ATT,b.txt\r\n") << QByteArray("\r\n2.ATT,b.txt\r\n") << false;
    // The remaining reply has no attachment, so its empty line stays in the list, but no
    // cross-reference is written.
    QTest::newRow("only attachment deleted") << "ad" << QByteArray() << QByteArray("\r\n1.ATT,a.txt\r\n")
                                             << "0" << QByteArray("\r\n") << QByteArray("-") << false;
    // The name with a path is blanked, not removed: its reply keeps an empty line, and OK.ATT
    // stays on the second.
    QTest::newRow("unsafe attachment name")
        << "aa" << QByteArray() << QByteArray("../x,y\r\nOK.ATT,ok\r\n") << "01"
        << QByteArray("\r\nOK.ATT,ok\r\n") << QByteArray("\r\nOK.ATT,ok\r\n") << false;
    // The blank block after the replies is left out of the new file and reported as a problem, yet
    // the rewrite still succeeds.
    QTest::newRow("damaged tail") << "aa" << QByteArray(128, ' ') << QByteArray("-") << "01"
                                  << QByteArray("-") << QByteArray("-") << true;
    // With all replies deleted, a MSG is still written and holds just the id block.
    QTest::newRow("none left") << "dd" << QByteArray() << QByteArray("-") << "" << QByteArray("-")
                               << QByteArray("-") << false;
}

void TestSessionParts::compactReplyFile() {
    QFETCH(QString, actives);
    QFETCH(QByteArray, tail);
    QFETCH(QByteArray, attach);
    QFETCH(QString, kept);
    QFETCH(QByteArray, attachAfter);
    QFETCH(QByteArray, xref);
    QFETCH(bool, problem);

    QTemporaryDir dir;
    QByteArray file = ReplyIdBlock("FIXTURE");
    for (int i = 0; i < actives.size(); ++i)
        file += ReplyBytes(quint16(i), "reply " + QByteArray::number(i), quint16(i + 1), actives[i] == 'a');
    file += tail;
    QVERIFY(WriteAll(dir.filePath("FIXTURE.TMP"), file));
    if (attach != "-")
        QVERIFY(WriteAll(dir.filePath("Attach.Rvl"), attach));

    const CompactResult result = CompactReplyFile(dir.filePath("FIXTURE.TMP"), dir.path(), "FIXTURE");
    QVERIFY2(result.Ok, qPrintable(result.Error));
    QCOMPARE(result.Replies, int(kept.size()));
    // Only replies marked deleted are counted; the damaged tail row expects 0.
    QCOMPARE(result.Dropped, int(actives.count('d')));
    QCOMPARE(!result.Problem.isEmpty(), problem);

    QByteArray expected = ReplyIdBlock("FIXTURE");
    for (int n = 0; n < kept.size(); ++n) {
        const int i = kept[n].digitValue();
        // Kept replies are numbered afresh from 1, while conference and text stay as they were. In
        // "adad" the reply at position 2 had number 3 and is expected with number 2.
        expected += ReplyBytes(quint16(i), "reply " + QByteArray::number(i), quint16(n + 1));
    }
    QCOMPARE(ReadAll(dir.filePath("FIXTURE.MSG")), expected);
    // The open file goes once the closed one is written, so a later OpenReplyFile does not find
    // replies in both.
    QVERIFY(!QFileInfo::exists(dir.filePath("FIXTURE.TMP")));
    // The dash stands for a missing file, which a plain read could not tell from an empty one.
    QCOMPARE(QFileInfo::exists(dir.filePath("Attach.Rvl")) ? ReadAll(dir.filePath("Attach.Rvl"))
                                                           : QByteArray("-"),
             attachAfter);
    QCOMPARE(QFileInfo::exists(dir.filePath("AttXRef.Dat")) ? ReadAll(dir.filePath("AttXRef.Dat"))
                                                            : QByteArray("-"),
             xref);
}

void TestSessionParts::compactKeepsOpenFileWhenWriteFails() {
    QTemporaryDir dir;
    const QByteArray file = ReplyIdBlock("FIXTURE") + ReplyBytes(0, "x", 1);
    QVERIFY(WriteAll(dir.filePath("FIXTURE.TMP"), file));
    // A directory under the target's name makes the write fail without touching permissions. The
    // TMP then holds the only copy of the replies, so it must stay byte for byte.
    QVERIFY(QDir().mkpath(dir.filePath("FIXTURE.MSG")));
    const CompactResult result = CompactReplyFile(dir.filePath("FIXTURE.TMP"), dir.path(), "FIXTURE");
    QVERIFY(!result.Ok);
    QVERIFY(!result.Error.isEmpty());
    QCOMPARE(ReadAll(dir.filePath("FIXTURE.TMP")), file);
}

// The test file has three replies, so the list must come out with exactly three lines: missing
// lines are added empty, and those beyond the third are cut.
void TestSessionParts::takeUpLaysOutAttachmentList_data() {
    QTest::addColumn<QByteArray>("list"); // Attach.Rvl; "-": none
    QTest::addColumn<QByteArray>("xref"); // AttXRef.Dat; "-": none
    QTest::addColumn<bool>("preferXref");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("attachments");

    QTest::newRow("neither: empty lines")
        << QByteArray("-") << QByteArray("-") << false << QByteArray("\r\n\r\n\r\n") << 0;
    QTest::newRow("cross-reference renamed") << QByteArray("-") << QByteArray("\r\nA.ATT,a.txt\r\n") << false
                                             << QByteArray("\r\nA.ATT,a.txt\r\n\r\n") << 1;
    // Both lists name A.ATT, but on different lines, so the result shows which one was used: the
    // first line for Attach.Rvl, the third for the cross-reference.
    QTest::newRow("list of this session wins")
        << QByteArray("A.ATT,a.txt\r\n") << QByteArray("\r\n\r\nA.ATT,a\r\n") << false
        << QByteArray("A.ATT,a.txt\r\n\r\n\r\n") << 1;
    // The same two files as in the row above; only preferXref turns the choice round.
    QTest::newRow("unpacked reply packet wins")
        << QByteArray("A.ATT,a.txt\r\n") << QByteArray("\r\n\r\nA.ATT,a\r\n") << true
        << QByteArray("\r\n\r\nA.ATT,a\r\n") << 1;
    // GONE.ATT is never created by the test, so its line is blanked and no attachment is reported.
    QTest::newRow("missing stored file")
        << QByteArray("GONE.ATT,g\r\n") << QByteArray("-") << false << QByteArray("\r\n\r\n\r\n") << 0;
    // A.ATT is on the fifth line and there is no fifth reply, so the entry is dropped although the
    // stored file exists.
    QTest::newRow("longer list cut") << QByteArray("\r\n\r\n\r\n\r\nA.ATT,a\r\n") << QByteArray("-") << false
                                     << QByteArray("\r\n\r\n\r\n") << 0;
}

void TestSessionParts::takeUpLaysOutAttachmentList() {
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, xref);
    QFETCH(bool, preferXref);
    QFETCH(QByteArray, after);
    QFETCH(int, attachments);

    QTemporaryDir dir;
    AppState app;
    app.Run.WorkPath = dir.path();
    app.Run.BbsId = "FIXTURE";
    PacketState packet;
    QVERIFY(WriteAll(dir.filePath("FIXTURE.MSG"), ReplyIdBlock("FIXTURE") + ReplyBytes(0, "a", 1) +
                                                      ReplyBytes(0, "b", 2) + ReplyBytes(0, "c", 3)));
    QVERIFY(WriteAll(dir.filePath("A.ATT"), "attached"));
    if (list != "-")
        QVERIFY(WriteAll(dir.filePath("Attach.Rvl"), list));
    if (xref != "-")
        QVERIFY(WriteAll(dir.filePath("AttXRef.Dat"), xref));

    const ReplyTakeUp takeUp = TakeUpReplies(app, packet, preferXref);
    QVERIFY(takeUp.Open.Ok);
    QCOMPARE(takeUp.Replies, 3);
    QVERIFY(takeUp.IndexWritten);
    // Each reply takes a header and one text block, and the id block comes first, hence 2, 4 and
    // 6.
    QCOMPARE(ReadAll(dir.filePath("65001.NDX")), WriteNdx({2, 4, 6}));
    QCOMPARE(ReadAll(dir.filePath("Attach.Rvl")), after);
    // The cross-reference must be gone in each row, also where the list of this session won.
    QVERIFY(!QFileInfo::exists(dir.filePath("AttXRef.Dat")));
    QCOMPARE(takeUp.Attachments.size(), attachments);
    // The stored file must be found in the Attach folder under the name its entry gives, with its
    // content intact.
    if (attachments)
        QCOMPARE(ReadAll(dir.filePath("Attach/" + takeUp.Attachments[0].FileName)), QByteArray("attached"));
}

// Runs the slots without a GUI application. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSessionParts)
#include "tst_session_parts.moc"
