// Opening and closing packets end to end: real archives unpacked and packed by the internal
// archiver programs, real files in private directories, the windows recorded by a fake.
#include "packet/bbs_id.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "packet/packet_files.h"
#include "packet/packet_session.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "packet/reply_session.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "support/archive_maker.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// Caption expected on the boxes that report a refused open, a failed pack or a failed recovery.
// Questions have captions of their own, such as "Delete File" or "Open Packet".
const QString kErrorCaption = QStringLiteral("Error");

// Three conferences, one with a four-digit number, two messages for the user.
PacketFixture Basic() {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    // The order fixes the table positions that later tests name by number: 0, 7 and 1007 land at
    // positions 0, 1 and 2, and the four pseudo conferences follow at 3 to 6. A conference added
    // or moved here shifts calls such as "OpenReader 3 0" and "OpenReader 1 5".
    f.AddConference(0, "Main Board").AddConference(7, "Seven").AddConference(1007, "Thousand Seven");
    f.AddMessage({.Conference = 0, .To = "ALL", .From = "SYSOP", .Subject = "Hello", .Text = "Hi all"});
    f.AddMessage(
        {.Conference = 7, .To = "TEST USER", .From = "SYSOP", .Subject = "For you", .Text = "Yours"});
    f.AddMessage({.Conference = 1007, .To = "ALL", .From = "BOB", .Subject = "Far", .Text = "Far away"});
    // Addressed in lower case with a trailing blank, and still expected to count as the user's
    // mail. Together with "For you" it makes the personal count 2 and gives conference 7 its two
    // messages. Counted from 0 this is message 3, the one MessageInNoIndex(3) singles out.
    f.AddMessage({.Conference = 7, .To = "test user ", .From = "BOB", .Subject = "Again", .Text = "More"});
    return f;
}

// The three values of a ConfEntry that the expectations compare, so that Describe does not depend
// on the rest of the entry.
struct Conf {
    QByteArray name;
    quint16 number;
    qint32 count;
};

// Copies the table of the open packet in table order, pseudo conferences included, so a comparison
// covers the position of each entry as well as its count.
QList<Conf> Table(const PacketSession &session) {
    QList<Conf> out;
    for (const ConfEntry &e : session.State().Table.All())
        out.append({e.Name, e.Number, e.Count});
    return out;
}

// Turns a table into one line such as "Main Board/0/1 Seven/7/2", each entry as name/number/count.
// Comparing text instead of structs makes a failed QCOMPARE print the whole table, and trimming
// removes the blank left after the last entry.
QByteArray Describe(const QList<Conf> &table) {
    QByteArray out;
    for (const Conf &c : table)
        out += c.name + "/" + QByteArray::number(c.number) + "/" + QByteArray::number(c.count) + " ";
    return out.trimmed();
}

// The four entries expected behind the packet's own conferences. Search and tagged are fixed at 0
// because nothing has been searched or tagged right after an open; personal and replies vary with
// the packet and the reply file taken up.
QByteArray PseudoTail(qint32 personal, qint32 replies = 0) {
    return "PERSONAL/65000/" + QByteArray::number(personal) + " REPLIES/65001/" +
           QByteArray::number(replies) + " SEARCH/65002/0 TAGGED/65003/0";
}

// Message for QVERIFY2 where no box is expected: if one did appear, the failure shows its caption
// and text instead of a bare "false".
QString BoxesText(const ScriptedPrompter &p) {
    QStringList lines;
    for (const ScriptedPrompter::Box &b : p.Boxes())
        lines << b.caption + QStringLiteral(": ") + b.text;
    return lines.join(QLatin1Char('\n'));
}

// Works from the size alone, so an incomplete last record is not counted. QFileInfo gives size 0
// for a file that does not exist, so a missing index and an empty one both count as 0 records.
int NdxRecords(const QString &path) {
    return int(QFileInfo(path).size() / NdxRecord::kSize);
}

// The replies a reply packet carries, as bytes of its BBSID.MSG.
QByteArray RepMessages(const QString &rep, const QString &msgName, const QString &scratch) {
    // The scratch directory is emptied first because tests reuse one name for several unpacks; a
    // message file left by an earlier call could otherwise be read in place of one that is missing
    // now.
    QDir(scratch).removeRecursively();
    // A failed unpack comes back as readable text, which matches no expected reply bytes and so
    // shows the cause in the failed comparison.
    if (!UnzipTo(rep, scratch))
        return "<cannot unpack>";
    return ReadAll(scratch + QLatin1Char('/') + msgName);
}

// Times are counted from a fixed moment rather than the clock, so a test can place files exactly
// before, at or after the packet: Stamp(-10) is 11:50, Stamp(0) is 12:00 and Stamp(5) is 12:05 on
// the same day.
QDateTime Stamp(int minutes) {
    return QDateTime(QDate(2025, 3, 4), QTime(12, 0)).addSecs(qint64(minutes) * 60);
}

// The Basic packet packed into QwkDir as FIXTURE.QWK, dated time when one is given; its path, or
// empty when it could not be made.
QString MakeBasicPacket(SessionEnv &env, const QDateTime &time = {}) {
    PacketFixture f = Basic();
    const QString packet = env.MakePacket(f, "FIXTURE.QWK");
    // The date is set after the packet is written, since writing would replace it. A default
    // QDateTime is not valid, so without a time the packet keeps the date it was made with.
    if (packet.isEmpty() || (time.isValid() && !SetTime(packet, time)))
        return {};
    return packet;
}

// The open reply file a packet of BBS ALPHA kept from the last run holds.
QByteArray AlphaReplies() {
    // One live reply that already has number 1: packing has nothing to drop or renumber, so the
    // tests can expect exactly these bytes again inside ALPHA.REP.
    return ReplyIdBlock("ALPHA") + ReplyBytes(0, "alpha reply", 1);
}

// ALPHA kept in the work directory with its open reply file, and a packet of BBS BETA made to open
// next; the path of the BETA packet.
QString KeepAlphaWithReplyMakeBeta(SessionEnv &env) {
    PacketFixture kept = Basic();
    kept.SetBbs("Alpha BBS", "ALPHA");
    env.KeepInWork(kept, env.QwkDir() + "/ALPHA.QWK");
    // An empty path tells the caller that the setup failed. A helper that is not a test function
    // cannot make the test fail with QVERIFY itself, so each caller checks the path before using
    // it.
    if (!WriteAll(env.WorkFile("ALPHA.TMP"), AlphaReplies()))
        return {};
    PacketFixture next = Basic();
    next.SetBbs("Beta BBS", "BETA");
    return env.MakePacket(next, "BETA.QWK");
}

// A reply packet id.REP in the reply directory holding these files (name → bytes), as rvlzip
// packs them; false when it could not be made.
bool MakeReplyPacket(SessionEnv &env, const QString &id, const QList<QPair<QString, QByteArray>> &files) {
    const QString parts = env.Temp.filePath("parts-" + id);
    QDir(parts).removeRecursively();
    QStringList paths;
    // The pairs keep their order and each file is written before its path is handed on; a write
    // that fails ends the call before an archive is made from part of the files.
    for (const auto &file : files) {
        if (!WriteAll(parts + "/" + file.first, file.second))
            return false;
        paths << parts + "/" + file.first;
    }
    return ZipFiles(env.RepDir() + "/" + id + ".REP", paths);
}

// A file of a reply packet, or "<missing>".
QByteArray RepFile(const QString &rep, const QString &name, const QString &scratch) {
    QDir(scratch).removeRecursively();
    if (!UnzipTo(rep, scratch))
        return "<cannot unpack>";
    // Searched without regard to case, so a comparison of contents does not hang on how the packer
    // spells the name. The marker for a missing file keeps it apart from a file that is there but
    // empty.
    const QString found = FindFileNoCase(scratch, name);
    return found.isEmpty() ? QByteArray("<missing>") : ReadAll(found);
}

} // namespace

// Qt Test runs the private slots one after another, and a slot with a matching _data function once
// for each row of its table. Most tests build their own SessionEnv, queue packet paths in
// env.Ui.Packets, drive the session, and then read the recorded boxes, the recorded window calls
// and the files on disk. Two tests near the end use a plain temporary directory and call the reply
// file functions directly. QVERIFY and QCOMPARE return from the slot on failure, so later lines
// may rely on the checks before them.
class TestPacketSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensFixturePacket_data();
    void opensFixturePacket();
    void choosingNothingOpensNothing();
    void demoPacketOpensWithoutAsking();
    void welcomeShownWhenAsked_data();
    void welcomeShownWhenAsked();
    void startupPacketRenamedWhenAsked_data();
    void startupPacketRenamedWhenAsked();
    void startupPacketRenamedOnlyOnceOpened_data();
    void startupPacketRenamedOnlyOnceOpened();
    void failedCloseKeepsPacketInsteadOfOpeningAnother();
    void conferenceNames_data();
    void conferenceNames();
    void readMarkFileFollowsPacketDate_data();
    void readMarkFileFollowsPacketDate();
    void firstWindowResumesWhereUserLeft_data();
    void firstWindowResumesWhereUserLeft();
    void olderReplyPacketPrompts_data();
    void olderReplyPacketPrompts();
    void savesControlCopies();
    void textFileFlags_data();
    void textFileFlags();
    void closeWritesReplyPacket();
    void failingPackerKeepsReplies();
    void saveRepliesPacksAndReopens();
    void deletingEveryReplyWithdrawsItsReplyPacket();
    void keptPacketReopensWithItsReplies();
    void keptPacketWithoutNoteKeepsOtherPacketsMarks();
    void openingAnotherAsksAndClosesFirst();
    void missingPacketFileRemovesBrokenPacket_data();
    void missingPacketFileRemovesBrokenPacket();
    void failedOpenKeepsReplyFiles();
    void keptReplyIndexDoesNotStopIndexBuilding();
    void refusesUnusableBbsId_data();
    void refusesUnusableBbsId();
    void refusalNamesMissingIdField();
    void acceptsTrimmedBbsId();
    void badBlocksFieldIsPassedOver_data();
    void badBlocksFieldIsPassedOver();
    void oddControlDat_data();
    void oddControlDat();
    void oversizedControlDatIsRefusedAsDamaged();
    void receivedPacketCannotPlantReplies();
    void receivedPacketLeavesKeptRepliesAlone();
    void packetOfAnotherIdCannotReplaceKeptReplies();
    void receivedPacketCannotReplaceOutgoingAttachment();
    void unusableArchiveIsReported_data();
    void unusableArchiveIsReported();
    void replyPacketImport_data();
    void replyPacketImport();
    void replyPacketImportIgnoresUnsafeAttachmentNames();
    void replyPacketNotImportedOverReplyFile();
    void realPackets_data();
    void realPackets();
    void unpackedRealPacket();
    void partialSynchronetPacket();
    void synchronetConferenceTable();
    void oddRealPacketsAreRefused_data();
    void oddRealPacketsAreRefused();
    void recoveryRebuildsAndPacksLiveReplies_data();
    void recoveryRebuildsAndPacksLiveReplies();
    void recoveryWithoutMessagesFails();
    void startupPacketFlushesKeptPacket();
    void otherBbsRepliesPackedBeforeUnpacking_data();
    void otherBbsRepliesPackedBeforeUnpacking();
    void otherBbsRepliesStopOpenWhenPackingFails();
    void unreadableListStopsTakingUpWaitingPacket();
    void receivedPacketCannotPlantOtherBbsReplies();
    void keptPacketFlushPacksEveryBbsReplies_data();
    void keptPacketFlushPacksEveryBbsReplies();
    void waitingReplyPacketKeptAtClose_data();
    void waitingReplyPacketKeptAtClose();
    void findsReplyFilesByTheirIdBlock_data();
    void findsReplyFilesByTheirIdBlock();
    void prependsWaitingRepliesWithTheirAttachments();
    void startupPacketKeepsKeptPacketWhenPackingFails();
};

void TestPacketSession::opensFixturePacket_data() {
    // The layout names a variant that the test builds from the basic packet. The conferences
    // column holds just the packet's own entries; the pseudo conferences are appended from the
    // personal count.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QByteArray>("conferences");
    QTest::addColumn<qint32>("personal");

    // "Thousand Seven" has 14 characters and is shown cut to 13 as "Thousand Seve", the limit
    // while long conference names are off.
    const QByteArray all = "Main Board/0/1 Seven/7/2 Thousand Seve/1007/1";
    QTest::newRow("index files") << "indexes" << all << 2;
    QTest::newRow("no index files") << "none" << all << 2;
    QTest::newRow("4-digit index names") << "four" << all << 2;
    QTest::newRow("lower-case names") << "lower" << all << 2;
    // The message left out of the index files is "Again" in conference 7, also addressed to the
    // user, so both the count of that conference and the personal count drop from 2 to 1.
    QTest::newRow("message in no index")
        << "unindexed" << QByteArray("Main Board/0/1 Seven/7/1 Thousand Seve/1007/1") << 1;
    // The same packet as in the row before, with rebuilding switched on: the indexes are made from
    // the messages themselves, and both counts are back at 2.
    QTest::newRow("rebuild on load finds it") << "rebuild" << all << 2;
    // A message whose To is blank or whose From is empty gets no entry when indexes are built.
    // Conferences 0 and 1007 each hold one such message and therefore show 0, while the two
    // personal messages in conference 7 still count.
    QTest::newRow("empty To or From in no index")
        << "blankto" << QByteArray("Main Board/0/0 Seven/7/2 Thousand Seve/1007/0") << 2;
}

void TestPacketSession::opensFixturePacket() {
    QFETCH(QString, layout);
    QFETCH(QByteArray, conferences);
    QFETCH(qint32, personal);

    SessionEnv env;
    PacketFixture f = Basic();
    if (layout == "none")
        f.WithoutIndexes();
    if (layout == "four")
        f.FourDigitIndexNames();
    if (layout == "lower")
        f.LowerCaseNames();
    // Both rows use the same damaged indexes; the setting below is the single difference between
    // them, so the change in counts can be put down to it.
    if (layout == "unindexed" || layout == "rebuild")
        f.MessageInNoIndex(3);
    if (layout == "rebuild")
        env.App.Cfg.RebuildIndexesOnLoad = true;
    if (layout == "blankto") {
        // Built anew because the fields that must be blank belong to messages Basic has already
        // added. Order and conferences are the same as there, so the table positions checked below
        // still hold. The index files are left out so that the session has to build them.
        f = PacketFixture();
        f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
        f.AddConference(0, "Main Board").AddConference(7, "Seven").AddConference(1007, "Thousand Seven");
        f.AddMessage({.Conference = 0, .To = "   ", .From = "SYSOP", .Subject = "Hello", .Text = "Hi all"});
        f.AddMessage(
            {.Conference = 7, .To = "TEST USER", .From = "SYSOP", .Subject = "For you", .Text = "Yours"});
        f.AddMessage({.Conference = 1007, .To = "ALL", .From = "", .Subject = "Far", .Text = "Far away"});
        f.AddMessage(
            {.Conference = 7, .To = "test user ", .From = "BOB", .Subject = "Again", .Text = "More"});
        f.WithoutIndexes();
    }
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");

    QVERIFY(env.Session->OpenPacket());
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
    QVERIFY(env.Session->IsOpen());
    // One comparison covers names, numbers, counts and order for the whole table, pseudo
    // conferences included.
    QCOMPARE(Describe(Table(*env.Session)), conferences + " " + PseudoTail(personal));

    const PacketState &state = env.Session->State();
    // With three conferences at positions 0 to 2, the pseudo conferences take 3 to 6, and
    // LastConfIndex is the last of these positions, not the number of entries.
    QCOMPARE(state.PersonalIndex, 3);
    QCOMPARE(state.RepliesIndex, 4);
    QCOMPARE(state.SearchIndex, 5);
    QCOMPARE(state.TaggedIndex, 6);
    QCOMPARE(env.App.Run.LastConfIndex, 6);
    QVERIFY(state.ConfTableReady);
    QCOMPARE(env.App.Run.BbsId, QString("FIXTURE"));
    QCOMPARE(env.App.Run.BbsName, QString("Fixture BBS"));
    QCOMPARE(env.App.Cfg.UserName, QString("TEST USER"));
    QCOMPARE(env.Ui.Captions.last(), QString("Ravlen Reader - [FIXTURE.QWK]"));
    QVERIFY(env.Ui.Called("OpenConferenceList"));
    // With no stored position and with mail for the user, the first window is the reader at table
    // position 3, the personal entry, on its first message.
    QVERIFY(env.Ui.Called("OpenReader 3 0"));
    QCOMPARE(env.Ui.Recorded, QStringList{env.QwkDir() + "/FIXTURE.QWK"});
    // The note in the work directory is the packet's path and a line end. It lets a later open of
    // a kept packet find out which file the unpacked packet came from.
    QCOMPARE(QString::fromLatin1(ReadAll(env.WorkFile("SaveInfo.RVL"))), env.QwkDir() + "/FIXTURE.QWK\r\n");

    env.Session->ClosePacket();
    QVERIFY(!env.Session->IsOpen());
    // Closing empties the work directory, the note included. Anything of the packet left there
    // could be taken for a kept packet by the next open.
    QCOMPARE(env.WorkFiles(), QStringList());
    QVERIFY(env.Session->State().Table.IsEmpty());
    QCOMPARE(env.Ui.Captions.last(), QString("Ravlen Reader"));
    // The closed state is a name of 69 blanks, not an empty string; code that tests for an empty
    // name would not recognise it.
    QCOMPARE(env.App.Run.BbsName, QString(69, ' '));
    // A plain close passes 0. The close that makes way for another packet passes 1, as
    // openingAnotherAsksAndClosesFirst checks.
    QVERIFY(env.Ui.Called("CloseChildren 0"));
    QCOMPARE(env.Ui.Contexts.last(), CommandContext::Frame);
    // No replies: no reply packet.
    QVERIFY(QDir(env.RepDir()).entryList(QDir::Files).isEmpty());
}

void TestPacketSession::choosingNothingOpensNothing() {
    SessionEnv env;
    // No path was queued, so the chooser has nothing to return. The open must end quietly: one
    // question for the start directory, no box and no trace on disk.
    QVERIFY(!env.Session->OpenPacket());
    QCOMPARE(env.Ui.Calls.filter("ChoosePacket"), QStringList{"ChoosePacket " + env.QwkDir()});
    QVERIFY(env.Prompter.Boxes().empty());
    QVERIFY(!env.Session->IsOpen());
    // Lists folders and hidden entries too, because the work directory must be left without even
    // an empty folder.
    QCOMPARE(QDir(env.Work()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestPacketSession::demoPacketOpensWithoutAsking() {
    SessionEnv env;
    PacketFixture f = Basic();
    f.SetBbs("Demo BBS", "RAVLEN");
    const QString demo = env.MakePacket(f, "RAVLEN.QWK");
    // With this flag set the session finds RAVLEN.QWK by itself. No path is queued for the
    // chooser, so an open that asked for one could not succeed. A successful open also clears the
    // flag.
    env.App.DemoPacketPending = true;
    QVERIFY(env.Session->OpenPacket());
    QVERIFY(env.Ui.Calls.filter("ChoosePacket").isEmpty());
    QCOMPARE(env.App.Run.PacketPath, demo);
    QVERIFY(!env.App.DemoPacketPending);
}

void TestPacketSession::welcomeShownWhenAsked_data() {
    QTest::addColumn<bool>("show");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestPacketSession::welcomeShownWhenAsked() {
    QFETCH(bool, show);
    SessionEnv env;
    // The same packet is opened in both rows, so the setting alone decides whether the welcome
    // window is called.
    env.App.Cfg.ShowBBSWelcome = show;
    env.Ui.Packets << MakeBasicPacket(env);
    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(env.Ui.Called("ShowWelcome"), show);
}

void TestPacketSession::startupPacketRenamedWhenAsked_data() {
    QTest::addColumn<bool>("renameQwk");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("opened");
    QTest::newRow("renaming on") << true << "FIXTURE.QWK"
                                 << "FIX0304.QWK";
    QTest::newRow("renaming off") << false << "FIXTURE.QWK"
                                  << "FIXTURE.QWK";
    // Renaming is switched on here as well, but the name ends in QW1: only the row with the QWK
    // extension is renamed.
    QTest::newRow("not a K name") << true << "FIXTURE.QW1"
                                  << "FIXTURE.QW1";
}

void TestPacketSession::startupPacketRenamedWhenAsked() {
    QFETCH(bool, renameQwk);
    QFETCH(QString, name);
    QFETCH(QString, opened);

    SessionEnv env;
    env.App.Cfg.RenameQWK = renameQwk;
    PacketFixture f = Basic();
    const QString packet = env.MakePacket(f, name);
    // The name the fake gives the packet when the session asks for a rename. The checks below need
    // the file to be found under it as well, not just the recorded path to change.
    env.Ui.RenameTo = env.QwkDir() + "/FIX0304.QWK";
    QVERIFY(env.Session->OpenStartupPacket(packet));
    QCOMPARE(env.App.Run.PacketPath, env.QwkDir() + "/" + opened);
    QVERIFY(QFileInfo::exists(env.App.Run.PacketPath));
    // The rename has to reach each place that keeps the packet's name: the run state, the note in
    // the work directory and the caption. A note with the old name would point a later run at a
    // file that is gone.
    QCOMPARE(QString::fromLatin1(ReadAll(env.WorkFile("SaveInfo.RVL"))), env.App.Run.PacketPath + "\r\n");
    QCOMPARE(env.Ui.Captions.last(), "Ravlen Reader - [" + opened + "]");
    env.Session->ClosePacket();
    // The read marks are stored under the renamed packet as well; under the old name the next open
    // of the renamed file would not find them.
    QCOMPARE(env.Ui.ReadMarkSaves, QStringList{ReadMarkFile(env.ProgramDir(), env.QwkDir() + "/" + opened)});
}

void TestPacketSession::startupPacketRenamedOnlyOnceOpened_data() {
    QTest::addColumn<QString>("missing"); // a file left out of the packet
    QTest::addColumn<QByteArray>("bbsId");
    QTest::newRow("no MESSAGES.DAT") << "MESSAGES.DAT" << QByteArray("FIXTURE");
    QTest::newRow("no CONTROL.DAT") << "CONTROL.DAT" << QByteArray("FIXTURE");
    // Nothing is left out of this packet; an id that is a single dot makes the open fail at the id
    // check instead of at a missing file.
    QTest::newRow("unusable BBS id") << "" << QByteArray(".");
}

void TestPacketSession::startupPacketRenamedOnlyOnceOpened() {
    QFETCH(QString, missing);
    QFETCH(QByteArray, bbsId);

    SessionEnv env;
    env.App.Cfg.RenameQWK = true;
    PacketFixture f = Basic();
    f.SetBbs("Fixture BBS", bbsId);
    if (!missing.isEmpty())
        f.WithoutFile(missing);
    const QString packet = env.MakePacket(f, "FIXTURE.QWK");
    // A different target from the packet's own name, so a rename made too early would show twice:
    // the old file gone and this one there.
    env.Ui.RenameTo = env.QwkDir() + "/FIXTURE.QWA";

    QVERIFY(!env.Session->OpenStartupPacket(packet));
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QVERIFY(!env.Session->IsOpen());
    // It is not enough that the file keeps its name: the rename must not even be requested,
    // because a packet that cannot be opened stays as the user knows it.
    QVERIFY(!env.Ui.Called("AutoRenamePacket " + packet));
    QVERIFY(QFileInfo::exists(packet));
    QVERIFY(!QFileInfo::exists(env.Ui.RenameTo));
}

void TestPacketSession::failedCloseKeepsPacketInsteadOfOpeningAnother() {
    SessionEnv env;
    PacketFixture f = Basic();
    PacketFixture g = Basic();
    g.SetBbs("Other BBS", "OTHER");
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK") << env.MakePacket(g, "OTHER.QWK");
    QVERIFY(env.Session->OpenPacket());
    env.StoreReply(0, "unsent");
    // This makes packing go through the command below. The program "false" does nothing and ends
    // with a failure status, which stands for an archiver that cannot do its work; %1 and %2 are
    // the arguments of the command line.
    env.App.Data.ArchiverOption = 6;
    env.App.Data.PackCommand = "false %1 %2";

    QVERIFY(!env.Session->OpenPacket());
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QVERIFY(env.Prompter.Boxes()[0].text.startsWith("The reply packet "));
    // The failed pack still closes the first packet on screen, and the second is not even asked
    // for: the single ChoosePacket call is the one from the first open. Unpacking OTHER now would
    // mix its files with those of the kept packet.
    QVERIFY(!env.Session->IsOpen());
    QCOMPARE(env.Ui.Calls.filter("ChoosePacket").size(), 1);
    QCOMPARE(ReadRawBbsId(env.WorkFile("CONTROL.DAT")), QByteArray("FIXTURE"));
    // The closed reply file is what stays behind, with the unsent reply whole, so a later open can
    // take it up.
    QCOMPARE(ReadAll(env.WorkFile("FIXTURE.MSG")), ReplyIdBlock("FIXTURE") + ReplyBytes(0, "unsent", 1));
}

void TestPacketSession::conferenceNames_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("longNames");
    QTest::addColumn<QByteArray>("shown");
    // The expected MaxConfNameLen is one more than the longest name length allowed or found: 14
    // for names up to 13, 31 for the name of 30 characters, 101 for the one cut to 100.
    QTest::addColumn<int>("maxLen");

    const QByteArray thirty = "Programming in Turbo Pascal 7!";
    const QByteArray long120 = QByteArray(60, 'a') + QByteArray(60, 'b');
    QTest::newRow("blanks") << QByteArray("     ") << false << QByteArray("Blank") << 14;
    // Control characters and blanks together count as no name at all. Long names are on in this
    // row, yet the length stays 14, so 14 is also the lower bound when all names are short.
    QTest::newRow("control characters only") << QByteArray("\t\x01 ") << true << QByteArray("Blank") << 14;
    QTest::newRow("30 cut to 13") << thirty << false << QByteArray("Programming i") << 14;
    QTest::newRow("30 kept with long names") << thirty << true << thirty << 31;
    // The first 100 of 120 characters are 60 times "a" and 40 times "b"; the two letters show that
    // the cut is made at the end.
    QTest::newRow("120 cut to 100") << long120 << true << long120.left(100) << 101;
    QTest::newRow("trimmed") << QByteArray("  Chat  ") << false << QByteArray("Chat") << 14;
}

void TestPacketSession::conferenceNames() {
    QFETCH(QByteArray, name);
    QFETCH(bool, longNames);
    QFETCH(QByteArray, shown);
    QFETCH(int, maxLen);

    SessionEnv env;
    env.App.Cfg.UseLongConferenceNames = longNames;
    PacketFixture f;
    f.SetBbs("B", "NAMES").AddConference(3, name);
    f.AddMessage({.Conference = 3, .To = "ALL", .From = "X", .Subject = "s", .Text = "t"});
    env.Ui.Packets << env.MakePacket(f, "NAMES.QWK");
    QVERIFY(env.Session->OpenPacket());
    // The packet has a single conference, so it is the first entry, in front of the pseudo
    // conferences.
    QCOMPARE(env.Session->State().Table.All().first().Name, shown);
    QCOMPARE(env.App.Run.MaxConfNameLen, maxLen);
}

void TestPacketSession::readMarkFileFollowsPacketDate_data() {
    QTest::addColumn<int>("marksMinutes"); // -1: no read-mark file
    QTest::addColumn<bool>("kept");

    QTest::newRow("same date and time") << 0 << true;
    // One minute is enough to make the marks count as those of another packet with the same file
    // name, and they are removed.
    QTest::newRow("a minute apart") << 1 << false;
    QTest::newRow("none") << -1 << false;
}

void TestPacketSession::readMarkFileFollowsPacketDate() {
    QFETCH(int, marksMinutes);
    QFETCH(bool, kept);

    SessionEnv env;
    const QString packet = MakeBasicPacket(env, Stamp(0));
    QVERIFY(!packet.isEmpty());
    // Marks are filed under the packet's file name in the Sav folder. A new packet of the same BBS
    // often has the same name, so the date is what ties marks to one packet.
    const QString marks = env.ProgramDir() + "/Sav/FIXTURE.QWK";
    if (marksMinutes >= 0) {
        // The content has no meaning here; the rows differ in the presence and the date of the
        // file.
        QVERIFY(WriteAll(marks, QByteArray(10, '\0')));
        QVERIFY(SetTime(marks, Stamp(marksMinutes)));
    }
    env.Ui.Packets << packet;
    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(QFileInfo::exists(marks), kept);
    // The load is requested in each row, also where the file was missing or has just been removed;
    // "skip=0" belongs to a packet opened in the usual way.
    QCOMPARE(env.Ui.ReadMarkLoads, QStringList{marks + " skip=0"});

    // Makes the fake really write the file on saving, so there is a date to check after the close.
    env.Ui.WriteReadMarks = true;
    env.Session->ClosePacket();
    QCOMPARE(env.Ui.ReadMarkSaves, QStringList{marks});
    // Saving gives the marks the packet's date instead of the current one. Without this step the
    // next open of the same packet would see two different dates and throw the marks away.
    QCOMPARE(QFileInfo(marks).lastModified(), Stamp(0));
}

void TestPacketSession::firstWindowResumesWhereUserLeft_data() {
    QTest::addColumn<int>("conference");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("personalMail");
    QTest::addColumn<QString>("window"); // a call, or "conference list"

    QTest::newRow("no position, personal mail") << 0 << -1 << true << "OpenReader 3 0";
    QTest::newRow("no position, no personal mail") << 0 << -1 << false << "conference list";
    // The position is stored by conference number and the window is opened by table position:
    // number 7 is entry 1, and message position 5 is passed on unchanged.
    QTest::newRow("stored position") << 7 << 5 << true << "OpenReader 1 5";
    // A position in the replies, or in the search results of the next row, opens no reader.
    QTest::newRow("stored in replies") << 65001 << 2 << true << "";
    QTest::newRow("stored in search") << 65002 << 2 << true << "";
    // No entry has number 4242, so the reader falls back to the first entry, and the stored
    // position 9 still goes with it.
    QTest::newRow("stored in a conference that is gone") << 4242 << 9 << true << "OpenReader 0 9";
}

void TestPacketSession::firstWindowResumesWhereUserLeft() {
    QFETCH(int, conference);
    QFETCH(int, position);
    QFETCH(bool, personalMail);
    QFETCH(QString, window);

    SessionEnv env;
    PacketFixture f = Basic();
    // None of the messages is addressed to this name, which leaves the personal entry empty and
    // removes the reason to open the reader there.
    if (!personalMail)
        f.SetUser("NOBODY");
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");
    env.Ui.Position = {quint16(conference), position};
    QVERIFY(env.Session->OpenPacket());

    // All reader calls are collected rather than one looked up, so a second window opened by
    // mistake would fail the comparison too.
    QStringList readers;
    for (const QString &call : env.Ui.Calls)
        if (call.startsWith("OpenReader"))
            readers << call;
    if (window == "conference list") {
        QVERIFY(readers.isEmpty());
        QCOMPARE(env.Ui.Contexts.last(), CommandContext::ConfList);
    } else {
        QCOMPARE(readers, window.isEmpty() ? QStringList() : QStringList{window});
    }
    // The stored position is kept in the state in each row, -1 included, whether or not a window
    // made use of it.
    QCOMPARE(env.Session->State().LastReadPos, position);
}

void TestPacketSession::olderReplyPacketPrompts_data() {
    // Negative minutes make the reply packet older than the opened packet.
    QTest::addColumn<int>("repMinutes"); // against the packet's time
    QTest::addColumn<bool>("newPacketMode");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("repRemains");

    QTest::newRow("older, delete") << -10 << false << true << true << false;
    QTest::newRow("older, keep") << -10 << false << false << true << true;
    QTest::newRow("newer") << 10 << false << true << false << true;
    // Only a reply packet strictly older than the packet raises the question; equal times count as
    // current.
    QTest::newRow("same time") << 0 << false << true << false << true;
    // In new packet mode the reply packet is older too, but nothing is asked and nothing is
    // deleted, although the row would answer Yes.
    QTest::newRow("older, made packet") << -10 << true << true << false << true;
}

void TestPacketSession::olderReplyPacketPrompts() {
    QFETCH(int, repMinutes);
    QFETCH(bool, newPacketMode);
    QFETCH(bool, answerYes);
    QFETCH(bool, asked);
    QFETCH(bool, repRemains);

    SessionEnv env;
    const QString packet = MakeBasicPacket(env, Stamp(0));
    QVERIFY(!packet.isEmpty());
    const QString rep = env.RepDir() + "/FIXTURE.REP";
    // Not an archive; the date and the existence of the file are what this test looks at.
    QVERIFY(WriteAll(rep, "old replies"));
    QVERIFY(SetTime(rep, Stamp(repMinutes)));
    env.Session->State().NewPacketMode = newPacketMode;
    // An answer is queued just in the rows that expect the question. In the others a question
    // would be caught by the checks on Unexpected and on the number of boxes.
    if (asked)
        env.Prompter.Queue(answerYes ? PromptAnswer::Yes : PromptAnswer::No);
    env.Ui.Packets << packet;

    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(env.Prompter.Unexpected(), 0);
    QCOMPARE(int(env.Prompter.Boxes().size()), asked ? 1 : 0);
    if (asked) {
        const ScriptedPrompter::Box &box = env.Prompter.Boxes()[0];
        QCOMPARE(box.caption, QString("Delete File"));
        QCOMPARE(box.text,
                 QString("There is a REP file older than the QWK file you just opened, would you like to "
                         "delete it?"));
        QCOMPARE(box.icon, PromptIcon::Question);
        QCOMPARE(box.buttons, PromptButtons::YesNo);
    }
    QCOMPARE(QFileInfo::exists(rep), repRemains);
    // New packet mode also reaches the loading of the read marks, which is then requested with
    // skip=1.
    QCOMPARE(env.Ui.ReadMarkLoads.first().endsWith(newPacketMode ? "skip=1" : "skip=0"), true);
}

void TestPacketSession::savesControlCopies() {
    SessionEnv env;
    PacketFixture f = Basic();
    f.SetDoorId("DOOR = TestDoor\r\nCONTROLNAME = QMAIL\r\n");
    f.AddFile("FIXTURE.PTR", "pointer bytes");
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");
    QVERIFY(env.Session->OpenPacket());

    // The copies are named after the BBS id: the CONTROL.DAT copy has no extension, the copy of
    // the door's file has .DAT, and the pointer file keeps .PTR. Copies of different BBSes can
    // thus lie in one folder.
    const QString sav = env.ProgramDir() + "/Control.Sav/";
    QCOMPARE(ReadAll(sav + "FIXTURE"), ReadAll(env.WorkFile("CONTROL.DAT")));
    QCOMPARE(ReadAll(sav + "FIXTURE.DAT"), QByteArray("DOOR = TestDoor\r\nCONTROLNAME = QMAIL\r\n"));
    QCOMPARE(ReadAll(sav + "FIXTURE.PTR"), QByteArray("pointer bytes"));
    // The door name is read in upper case from "TestDoor", while the copy above keeps the bytes as
    // they came.
    QCOMPARE(env.App.Run.DoorName, QString("TESTDOOR"));
    QCOMPARE(env.App.Run.ControlName, QString("QMAIL"));
}

void TestPacketSession::textFileFlags_data() {
    QTest::addColumn<QStringList>("files");
    // The welcome, news and goodbye names as the packet gives them, in this order; the other four
    // flags come from files looked for by fixed names or patterns.
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QString>(
        "expected"); // W N G S B F A: welcome news goodbye session bulletins newfiles attach

    const QList<QByteArray> plain = {"HELLO", "NEWS", "GOODBYE"};
    QTest::newRow("nothing") << QStringList() << plain << "-------";
    // Names in mixed case, such as Session.Txt and attached.lst, must be found as well as those in
    // upper case.
    QTest::newRow("everything") << QStringList{"HELLO",   "NEWS",         "GOODBYE",     "Session.Txt",
                                               "BLT-0.1", "NEWFILES.DAT", "attached.lst"}
                                << plain << "WNGSBFA";
    // The packet does hold HELLO and NEWS, but the names given for them contain a path. They are
    // not reduced to the plain file name and tried again: both flags stay off, and the well-formed
    // GOODBYE still sets its own.
    QTest::newRow("names that leave the work directory")
        << QStringList{"HELLO", "NEWS", "GOODBYE"} << QList<QByteArray>{"../HELLO", "/tmp/NEWS", "GOODBYE"}
        << "--G----";
    // A file of zero bytes counts as nothing to show, so the welcome flag stays off. An empty
    // goodbye name sets no flag either.
    QTest::newRow("named file empty")
        << QStringList{"EMPTY", "NEWS"} << QList<QByteArray>{"EMPTY", "NEWS", ""} << "-N-----";
}

void TestPacketSession::textFileFlags() {
    QFETCH(QStringList, files);
    QFETCH(QList<QByteArray>, names);
    QFETCH(QString, expected);

    SessionEnv env;
    PacketFixture f = Basic();
    f.SetTextFiles(names);
    for (const QString &file : files)
        f.AddFile(file, file == "EMPTY" ? QByteArray() : QByteArray("text of ") + file.toLatin1());
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");
    QVERIFY(env.Session->OpenPacket());

    const PacketFileFlags flags = env.Session->Flags();
    // Built in the same order as the expected text, with "-" for a flag that is off, so a failure
    // shows at once which flags differ.
    QString got;
    got += flags.Welcome ? 'W' : '-';
    got += flags.News ? 'N' : '-';
    got += flags.Goodbye ? 'G' : '-';
    got += flags.SessionLog ? 'S' : '-';
    got += flags.Bulletins ? 'B' : '-';
    got += flags.NewFiles ? 'F' : '-';
    got += flags.Attachments ? 'A' : '-';
    QCOMPARE(got, expected);
    // The attachments window follows the last flag exactly: shown when the text ends in A and not
    // called otherwise.
    QCOMPARE(env.Ui.Called("ShowAttachments 0"), expected.endsWith('A'));
    QCOMPARE(env.App.PacketTextFiles.size(), 28);
    // The first three names are checked in each row, including the one whose CONTROL.DAT gives
    // "../HELLO" and "/tmp/NEWS": no name with a slash may be stored for later use.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(!env.App.PacketTextFiles[i].contains('/'), qPrintable(env.App.PacketTextFiles[i]));
    env.Session->ClosePacket();
    // The flags are read again after the close, since they must not go on describing files that
    // are no longer in the work directory.
    const PacketFileFlags closed = env.Session->Flags();
    QVERIFY(!closed.Welcome && !closed.Attachments && !closed.News);
}

void TestPacketSession::closeWritesReplyPacket() {
    SessionEnv env;
    env.Ui.Packets << MakeBasicPacket(env);
    QVERIFY(env.Session->OpenPacket());
    env.StoreReply(0, "First reply\nwith two lines");
    // Passing false stores the reply as deleted. It still counts in ReplyCount while the packet is
    // open, so the count is 3, and it is dropped when the replies are packed.
    env.StoreReply(7, "Deleted reply", false);
    env.StoreReply(7, "Third reply");
    QCOMPARE(env.App.Run.ReplyCount, 3);
    QVERIFY(QFileInfo::exists(env.WorkFile("FIXTURE.TMP")));

    env.Session->ClosePacket();
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
    // What goes out is renumbered without gaps: "Third reply" was the third one stored, but with
    // the deleted one gone it is sent as number 2.
    const QByteArray expected = ReplyIdBlock("FIXTURE") + ReplyBytes(0, "First reply\nwith two lines", 1) +
                                ReplyBytes(7, "Third reply", 2);
    QCOMPARE(RepMessages(env.RepDir() + "/FIXTURE.REP", "FIXTURE.MSG", env.Temp.filePath("rep-out")),
             expected);
    // A successful close leaves neither the reply file nor the packet in the work directory; the
    // replies now live in the reply packet alone.
    QCOMPARE(env.WorkFiles(), QStringList());
    QVERIFY(!env.App.Run.ReplyFileOpen);
    QCOMPARE(env.App.Run.ReplyCount, 0);
}

void TestPacketSession::failingPackerKeepsReplies() {
    SessionEnv env;
    const QString packet = MakeBasicPacket(env, Stamp(0));
    QVERIFY(!packet.isEmpty());
    const QString rep = env.RepDir() + "/FIXTURE.REP";
    const QString parts = env.Temp.filePath("repparts");
    QVERIFY(WriteAll(parts + "/FIXTURE.MSG", ReplyIdBlock("FIXTURE") + ReplyBytes(0, "From before", 1)));
    QVERIFY(ZipFiles(rep, {parts + "/FIXTURE.MSG"}));
    const QByteArray before = ReadAll(rep);
    // Newer than the packet, so the open does not offer to delete it and the box counted below can
    // be the pack failure alone.
    QVERIFY(SetTime(rep, Stamp(5)));
    env.Ui.Packets << packet;
    QVERIFY(env.Session->OpenPacket());
    env.StoreReply(0, "Keep me");
    env.StoreReply(7, "And me");

    env.App.Data.ArchiverOption = 6;
    // Unpacking keeps working, so the failure comes from the pack command and from nothing before
    // it.
    env.App.Data.UnpackCommand = "Internal";
    env.App.Data.PackCommand = "false %1 %2";
    env.Session->ClosePacket();

    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    const ScriptedPrompter::Box &box = env.Prompter.Boxes()[0];
    QCOMPARE(box.caption, kErrorCaption);
    QCOMPARE(box.icon, PromptIcon::Exclamation);
    // The text begins with the path and ends with what happens to the replies; the lines between
    // depend on the archiver's failure and are not compared.
    QVERIFY2(box.text.startsWith("The reply packet " + rep + " could not be made.\r\n\r\n"),
             qPrintable(box.text));
    QVERIFY(box.text.endsWith(
        "\r\n\r\nYour replies stay with the packet in the work directory and are packed again "
        "when it is closed."));
    QVERIFY(!env.Session->IsOpen());
    // The reply packet from before must still be there byte for byte: a failed pack may not damage
    // the replies already waiting in it.
    QCOMPARE(ReadAll(rep), before);
    QVERIFY(env.Session->KeptPacketWaiting());
    QCOMPARE(ReadAll(env.WorkFile("FIXTURE.MSG")),
             ReplyIdBlock("FIXTURE") + ReplyBytes(0, "Keep me", 1) + ReplyBytes(7, "And me", 2));

    // The next open takes the kept packet and its replies up again, and its close sends them.
    env.Prompter.Clear();
    // Brings back a packer that works. The replies of the failed close must then go out without
    // the user writing them again.
    env.App.Data.ArchiverOption = 0;
    QVERIFY(env.Session->OpenPacket());
    // The count is still 1, from the first open: the second one took the kept packet without
    // asking for a file.
    QCOMPARE(env.Ui.Calls.filter("ChoosePacket").size(), 1);
    QCOMPARE(env.App.Run.ReplyCount, 2);
    QCOMPARE(env.Session->State().Table.Find(env.Session->State().RepliesIndex)->Count, 2);
    env.Session->ClosePacket();
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
    // The reply packet that was waiting keeps its reply, in front of the new ones.
    QCOMPARE(RepMessages(rep, "FIXTURE.MSG", env.Temp.filePath("rep-out")),
             ReplyIdBlock("FIXTURE") + ReplyBytes(0, "From before", 1) + ReplyBytes(0, "Keep me", 2) +
                 ReplyBytes(7, "And me", 3));
    QCOMPARE(env.WorkFiles(), QStringList());
}

void TestPacketSession::deletingEveryReplyWithdrawsItsReplyPacket() {
    SessionEnv env;
    env.Ui.Packets << MakeBasicPacket(env);
    QVERIFY(env.Session->OpenPacket());
    env.StoreReply(0, "Soon deleted");
    // Saving first puts the reply into FIXTURE.REP, which makes the case: there is now a reply
    // packet of this run that holds something the user goes on to delete.
    QVERIFY(env.Session->SaveReplies());
    const QString rep = env.RepDir() + "/FIXTURE.REP";
    QVERIFY(QFileInfo::exists(rep));
    // The user deletes the only reply: its header block follows the BBS-id block.
    {
        QFile tmp(env.WorkFile("FIXTURE.TMP"));
        QVERIFY(tmp.open(QIODevice::ReadWrite));
        // The id block is the first 128 bytes, so the first reply's header begins at offset 128,
        // and the active flag lies kActiveOffset bytes into it. Changing this one byte is the
        // whole deletion; the text stays in the file until it is packed.
        QVERIFY(tmp.seek(128 + QwkHeader::kActiveOffset));
        QCOMPARE(tmp.write("\xE2", 1), qint64(1));
    }
    env.Session->ClosePacket();
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
    // With no live reply left, the packet written by the earlier save is removed. Left in place it
    // would still send the deleted reply.
    QVERIFY(!QFileInfo::exists(rep));
}

void TestPacketSession::saveRepliesPacksAndReopens() {
    SessionEnv env;
    env.Ui.Packets << MakeBasicPacket(env);
    QVERIFY(env.Session->OpenPacket());
    // Without replies the call returns false and makes no file, so an empty reply packet does not
    // arise.
    QVERIFY(!env.Session->SaveReplies()); // nothing to save
    QVERIFY(!QFileInfo::exists(env.RepDir() + "/FIXTURE.REP"));

    env.StoreReply(0, "Gone", false);
    env.StoreReply(7, "Stays");
    QVERIFY(env.Session->SaveReplies());
    const QString rep = env.RepDir() + "/FIXTURE.REP";
    QCOMPARE(RepMessages(rep, "FIXTURE.MSG", env.Temp.filePath("a")),
             ReplyIdBlock("FIXTURE") + ReplyBytes(7, "Stays", 1));
    // Saving packs the live replies and goes on with the packed result: of two stored replies one
    // was deleted, so the count falls from 2 to 1, and the index and the replies entry follow it.
    QCOMPARE(env.App.Run.ReplyCount, 1);
    QVERIFY(env.App.Run.ReplyFileOpen);
    // The open form of the reply file is back after the save, so more replies can be added to it.
    QVERIFY(QFileInfo::exists(env.WorkFile("FIXTURE.TMP")));
    QCOMPARE(NdxRecords(env.WorkFile("65001.NDX")), 1);
    QCOMPARE(env.Session->State().Table.Find(env.Session->State().RepliesIndex)->Count, 1);
    QVERIFY(env.Ui.Called("RefreshConferenceList"));

    // Stored after the save, this reply gets number 2. The close must send both, with "Stays"
    // there just once although the first reply packet already held it.
    env.StoreReply(0, "Later");
    env.Session->ClosePacket();
    QCOMPARE(RepMessages(rep, "FIXTURE.MSG", env.Temp.filePath("b")),
             ReplyIdBlock("FIXTURE") + ReplyBytes(7, "Stays", 1) + ReplyBytes(0, "Later", 2));
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
}

void TestPacketSession::keptPacketWithoutNoteKeepsOtherPacketsMarks() {
    SessionEnv env;
    const QString packet = MakeBasicPacket(env);
    env.Ui.Packets << packet;
    QVERIFY(env.Session->OpenPacket());
    env.Session->KeepPacketForNextRun();
    // Takes away the one record in the work directory of which file the kept packet came from.
    QVERIFY(QFile::remove(env.WorkFile("SaveInfo.RVL")));
    // A packet opened earlier in the run is still named in RunState.
    const QString earlier = env.QwkDir() + "/EARLIER.QWK";
    env.App.Run.PacketPath = earlier;
    // Cleared so that the load checked below can only come from the second open.
    env.Ui.ReadMarkLoads.clear();
    QVERIFY(env.Session->OpenPacket());
    QVERIFY(env.App.Run.PacketPath != earlier);
    QCOMPARE(env.Ui.ReadMarkLoads.size(), 1);
    // The old path in the run state must not be used as a fallback: the kept packet would then
    // load the marks of EARLIER.QWK, and save its own over them later.
    QVERIFY2(!env.Ui.ReadMarkLoads[0].contains("EARLIER.QWK"), qPrintable(env.Ui.ReadMarkLoads[0]));
}

void TestPacketSession::keptPacketReopensWithItsReplies() {
    SessionEnv env;
    const QString packet = MakeBasicPacket(env);
    env.Ui.Packets << packet;
    QVERIFY(env.Session->OpenPacket());
    env.StoreReply(7, "Written before the exit");
    env.Ui.WriteReadMarks = true;
    // Unlike a close, this leaves the packet and the open reply file in the work directory and
    // makes no reply packet; the read marks are saved all the same.
    env.Session->KeepPacketForNextRun();

    QVERIFY(!env.Session->IsOpen());
    QVERIFY(env.Session->KeptPacketWaiting());
    QVERIFY(QFileInfo::exists(env.WorkFile("FIXTURE.TMP")));
    QCOMPARE(env.Ui.ReadMarkSaves.size(), 1);
    // The marks carry the packet's date here too, or the next run would not accept them as
    // belonging to it.
    QCOMPARE(FileTimeSeconds(env.Ui.ReadMarkSaves[0]), FileTimeSeconds(packet));

    // The next run: a new session over the same directories reuses the kept packet.
    RecordingPacketUi ui;
    // Uses the same App and prompter but a recorder of its own, so an empty list of ChoosePacket
    // calls speaks for this session alone.
    PacketSession next(env.App, ui, env.Prompter);
    // A session made by hand needs the directory of the archiver programs set, since its close
    // below has to pack the reply.
    next.SetArchiverToolDir(RAVLEN_BIN_DIR);
    QVERIFY(next.OpenPacket());
    QVERIFY(ui.Calls.filter("ChoosePacket").isEmpty());
    QCOMPARE(env.App.Run.PacketPath, packet);
    QCOMPARE(env.App.Run.ReplyCount, 1);
    QCOMPARE(NdxRecords(env.WorkFile("65001.NDX")), 1);
    next.ClosePacket();
    QCOMPARE(RepMessages(env.RepDir() + "/FIXTURE.REP", "FIXTURE.MSG", env.Temp.filePath("r")),
             ReplyIdBlock("FIXTURE") + ReplyBytes(7, "Written before the exit", 1));
}

void TestPacketSession::openingAnotherAsksAndClosesFirst() {
    SessionEnv env;
    // With confirmations on, opening a packet over an open one asks first;
    // failedCloseKeepsPacketInsteadOfOpeningAnother sets no such option and queues no answer.
    env.App.Cfg.ConfirmationMessages = true;
    PacketFixture f = Basic();
    PacketFixture g = Basic();
    g.SetBbs("Other BBS", "OTHER");
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK") << env.MakePacket(g, "OTHER.QWK");
    QVERIFY(env.Session->OpenPacket());
    env.StoreReply(0, "Reply to the first");

    env.Prompter.Queue(PromptAnswer::No);
    // Answering No makes the open return false and leaves the packet as it was, with its reply
    // still unsent.
    QVERIFY(!env.Session->OpenPacket());
    QVERIFY(env.Session->IsOpen());
    QCOMPARE(env.App.Run.BbsId, QString("FIXTURE"));
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QCOMPARE(env.Prompter.Boxes()[0].caption, QString("Open Packet"));
    QCOMPARE(env.Prompter.Boxes()[0].text,
             QString("Are you sure you want to close the current packet and open another?"));
    QCOMPARE(env.Prompter.Boxes()[0].buttons, PromptButtons::YesNo);

    env.Prompter.Queue(PromptAnswer::Yes);
    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(env.Prompter.Unexpected(), 0);
    QCOMPARE(env.App.Run.BbsId, QString("OTHER"));
    // The 1 marks a close that another open follows.
    QVERIFY(env.Ui.Called("CloseChildren 1"));
    // The first packet's reply has been packed under its own BBS id before the work directory was
    // given to OTHER.
    QCOMPARE(RepMessages(env.RepDir() + "/FIXTURE.REP", "FIXTURE.MSG", env.Temp.filePath("r")),
             ReplyIdBlock("FIXTURE") + ReplyBytes(0, "Reply to the first", 1));
}

void TestPacketSession::missingPacketFileRemovesBrokenPacket_data() {
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("text");
    QTest::newRow("CONTROL.DAT") << "CONTROL.DAT"
                                 << "CONTROL.DAT file not found...";
    QTest::newRow("MESSAGES.DAT") << "MESSAGES.DAT"
                                  << "MESSAGES.DAT file not found...";
}

void TestPacketSession::missingPacketFileRemovesBrokenPacket() {
    QFETCH(QString, missing);
    QFETCH(QString, text);

    SessionEnv env;
    PacketFixture f = Basic();
    f.WithoutFile(missing);
    const QString broken = env.MakePacket(f, "BROKEN.QWK");
    PacketFixture g = Basic();
    const QString good = env.MakePacket(g, "FIXTURE.QWK");
    // The broken packet comes first and the good one second, so the second open shows whether the
    // session asks again or takes up what the first one left.
    env.Ui.Packets << broken << good;

    QVERIFY(!env.Session->OpenPacket());
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QCOMPARE(env.Prompter.Boxes()[0].caption, kErrorCaption);
    QCOMPARE(env.Prompter.Boxes()[0].text, text);
    QCOMPARE(env.Prompter.Boxes()[0].icon, PromptIcon::Stop);
    QVERIFY(!env.Session->IsOpen());
    // The files that did unpack are removed as well. With them still there, the broken packet
    // would count as kept and each later open would fail in the same way.
    QCOMPARE(env.WorkFiles(), QStringList());
    QVERIFY(!env.Session->KeptPacketWaiting());

    // The next open asks for a packet again instead of reusing the broken one.
    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(env.Ui.Calls.filter("ChoosePacket").size(), 2);
    QCOMPARE(env.App.Run.PacketPath, good);
}

void TestPacketSession::failedOpenKeepsReplyFiles() {
    SessionEnv env;
    PacketFixture f = Basic();
    f.WithoutFile("MESSAGES.DAT");
    // The packet is already in the work directory, so the open takes up a kept packet instead of
    // unpacking one. It then fails for lack of MESSAGES.DAT while the user's replies lie beside
    // it.
    env.KeepInWork(f, env.QwkDir() + "/FIXTURE.QWK");
    const QByteArray replies = ReplyIdBlock("FIXTURE") + ReplyBytes(0, "Precious", 1);
    QVERIFY(WriteAll(env.WorkFile("FIXTURE.TMP"), replies));
    QVERIFY(WriteAll(env.WorkFile("Attach.Rvl"), "4711.ATT,notes.txt\r\n"));
    QVERIFY(WriteAll(env.WorkFile("4711.ATT"), "attached"));
    QVERIFY(WriteAll(env.WorkFile("Attach/4711.ATT"), "attached"));

    QVERIFY(!env.Session->OpenPacket());
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QCOMPARE(env.Prompter.Boxes()[0].text, QString("MESSAGES.DAT file not found..."));
    // The packet's own files are gone, and the reply file, the attachment list and the stored
    // attachment remain. WorkFiles gives names in upper case and does not show the Attach folder,
    // which is why its copy is checked separately.
    QCOMPARE(env.WorkFiles(), (QStringList{"4711.ATT", "ATTACH.RVL", "FIXTURE.TMP"}));
    QCOMPARE(ReadAll(env.WorkFile("FIXTURE.TMP")), replies);
    QVERIFY(QFileInfo::exists(env.WorkFile("Attach/4711.ATT")));
}

void TestPacketSession::keptReplyIndexDoesNotStopIndexBuilding() {
    SessionEnv env;
    // An open that fails keeps the replies of a packet taken up before, with their index.
    PacketFixture broken = Basic();
    broken.WithoutFile("MESSAGES.DAT");
    env.KeepInWork(broken, env.QwkDir() + "/FIXTURE.QWK");
    const QByteArray replies = ReplyIdBlock("FIXTURE") + ReplyBytes(0, "Precious", 1);
    QVERIFY(WriteAll(env.WorkFile("FIXTURE.TMP"), replies));
    // Record 2 is where the first reply starts: block 1 is the id block and the reply's header is
    // block 2.
    QVERIFY(WriteAll(env.WorkFile("65001.NDX"), WriteNdx({2})));
    QVERIFY(!env.Session->OpenPacket());
    env.Prompter.Clear();

    // The next packet of that BBS comes without index files: they are built, the replies taken up.
    PacketFixture f = Basic();
    f.WithoutIndexes();
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");
    QVERIFY(env.Session->OpenPacket());
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
    // The kept 65001.NDX must not be taken as a sign that the packet brought index files. If it
    // were, no indexes would be built and the three conferences would show 0 messages.
    QCOMPARE(Describe(Table(*env.Session)),
             "Main Board/0/1 Seven/7/2 Thousand Seve/1007/1 " + PseudoTail(2, 1));
    QCOMPARE(env.App.Run.ReplyCount, 1);
    QCOMPARE(ReadAll(env.WorkFile("65001.NDX")), WriteNdx({2}));
    env.Session->ClosePacket();
    QCOMPARE(RepMessages(env.RepDir() + "/FIXTURE.REP", "FIXTURE.MSG", env.Temp.filePath("r")), replies);
}

void TestPacketSession::refusesUnusableBbsId_data() {
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("reason");

    // Each row pairs an id with the reason shown to the user, so the rows also fix which reason
    // wins when more than one applies.
    QTest::newRow("empty") << QByteArray("") << "it is empty";
    // Blanks around an id are removed before the checks, so an id of blanks alone is reported as
    // empty.
    QTest::newRow("blanks") << QByteArray("   ") << "it is empty";
    QTest::newRow("nine characters") << QByteArray("NINECHARS") << "it is longer than 8 characters";
    QTest::newRow("slash") << QByteArray("A/B") << "it holds a path separator";
    QTest::newRow("backslash") << QByteArray("A\\B") << "it holds a path separator";
    // This id also begins with a dot; the reason given is the one for "..", so that check comes
    // before the one for a leading dot.
    QTest::newRow("dot dot") << QByteArray("..") << "it holds \"..\"";
    QTest::newRow("dot") << QByteArray(".") << "it begins with \".\"";
    QTest::newRow("leading dot") << QByteArray(".HIDDEN") << "it begins with \".\"";
    QTest::newRow("dot dot inside") << QByteArray("A..B") << "it holds \"..\"";
    // The literal is split in two because a hex escape takes in all hex digits that follow:
    // written in one piece, \x01B would be a single character and the B would be lost.
    QTest::newRow("control") << QByteArray("A\x01"
                                           "B")
                             << "it holds a control character";
    QTest::newRow("delete") << QByteArray("AB\x7f") << "it holds a control character";
    // Makes one row for each of the seven characters, with the character both in the row's name
    // and in the reason expected.
    for (const char c : QByteArray(":*?\"<>|"))
        QTest::newRow(qPrintable(QString("character %1").arg(QLatin1Char(c))))
            << (QByteArray("A") + c + "B") << QString("it holds the character %1").arg(QLatin1Char(c));
}

void TestPacketSession::refusesUnusableBbsId() {
    QFETCH(QByteArray, id);
    QFETCH(QString, reason);

    SessionEnv env;
    PacketFixture f = Basic();
    f.SetBbs("Bad BBS", id);
    env.Ui.Packets << env.MakePacket(f, "BAD.QWK");
    QVERIFY(!env.Session->OpenPacket());
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    const ScriptedPrompter::Box &box = env.Prompter.Boxes()[0];
    QCOMPARE(box.caption, kErrorCaption);
    QCOMPARE(box.icon, PromptIcon::Stop);
    // The box quotes the id trimmed and converted from the packet's character set, not the raw
    // bytes of the line.
    QCOMPARE(box.text,
             QString("The BBS id \"%1\" in CONTROL.DAT cannot be used: %2.\r\n\r\nThe packet cannot be "
                     "opened.")
                 .arg(OemToUnicode(id.trimmed(), false), reason));
    QVERIFY(!env.Session->IsOpen());
    QCOMPARE(env.WorkFiles(), QStringList());
    // The refusal must come before the control copies are made, because the id is used as their
    // file name.
    QVERIFY(!QFileInfo::exists(env.ProgramDir() + "/Control.Sav"));
}

void TestPacketSession::refusalNamesMissingIdField() {
    SessionEnv env;
    PacketFixture f = Basic();
    f.SetControlDat("BBS\r\nCity\r\nPhone\r\nSysop\r\nFIXTURE\r\n01-01-2025,00:00:00\r\nTEST "
                    "USER\r\n\r\n0\r\n0\r\n0\r\n0\r\nMain Board\r\n");
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");
    QVERIFY(!env.Session->OpenPacket());
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QCOMPARE(
        env.Prompter.Boxes()[0].text,
        QString("The BBS id \"\" in CONTROL.DAT cannot be used: line 5 has no comma before it.\r\n\r\nThe "
                "packet cannot be opened."));
    QVERIFY(!env.Session->IsOpen());
}

void TestPacketSession::acceptsTrimmedBbsId() {
    SessionEnv env;
    PacketFixture f = Basic();
    // With its blanks the field has 12 characters and without them 8, the longest id allowed;
    // checking the length before trimming would refuse it.
    f.SetBbs("B", "  EIGHT888  ");
    env.Ui.Packets << env.MakePacket(f, "EIGHT.QWK");
    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(env.App.Run.BbsId, QString("EIGHT888"));
    env.StoreReply(0, "x");
    env.Session->ClosePacket();
    // The reply packet takes the trimmed id as its name, without the blanks.
    QVERIFY(QFileInfo::exists(env.RepDir() + "/EIGHT888.REP"));
}

void TestPacketSession::badBlocksFieldIsPassedOver_data() {
    QTest::addColumn<QByteArray>("blocks");
    QTest::newRow("zero") << QByteArray("0");
    QTest::newRow("negative") << QByteArray("-3");
    QTest::newRow("not a number") << QByteArray("abc");
    QTest::newRow("blank") << QByteArray("      ");
    // A number that parses well but reaches beyond the end of the file is treated like the
    // unreadable ones.
    QTest::newRow("past the end") << QByteArray("999999");
}

void TestPacketSession::badBlocksFieldIsPassedOver() {
    QFETCH(QByteArray, blocks);

    SessionEnv env;
    PacketFixture f = Basic();
    // Without index files the session has to walk MESSAGES.DAT by the block counts. Counted from
    // 0, message 1 is "For you" in conference 7, so losing it lowers both that conference and the
    // personal count to 1.
    f.WithoutIndexes().SetBlocksField(1, blocks);
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");
    QVERIFY(env.Session->OpenPacket());
    // Message 1 is passed over; the walk goes on at message 2.
    QCOMPARE(Describe(Table(*env.Session)), "Main Board/0/1 Seven/7/1 Thousand Seve/1007/1 " + PseudoTail(1));
}

void TestPacketSession::oddControlDat_data() {
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QByteArray>("conferences"); // empty: refused

    const QByteArray head =
        "BBS\r\nCity\r\nPhone\r\nSysop\r\n0,FIXTURE\r\n01-01-2025,00:00:00\r\nTEST USER\r\n\r\n0\r\n0\r\n";
    QTest::newRow("five lines") << QByteArray("BBS\r\nCity\r\nPhone\r\nSysop\r\n0,FIXTURE\r\n")
                                << QByteArray();
    // The count is there but no conference follows it, which is refused in the same way as a file
    // that ends too early.
    QTest::newRow("no conference") << head + "0\r\n" << QByteArray();
    // The count is far above the two conferences listed. Reading ends with the lines there are,
    // and both are accepted.
    QTest::newRow("count 70000") << head + "70000\r\n0\r\nMain Board\r\n7\r\nSeven\r\n"
                                 << QByteArray("Main Board/0/1 Seven/7/2");
    // A count that is no number does not stop the open: the one conference that follows is still
    // read.
    QTest::newRow("count abc") << head + "abc\r\n0\r\nMain Board\r\n" << QByteArray("Main Board/0/1");
    // The conference name is cut to 13 characters like any other, and the BBS name of 300 has to
    // come out at 255 or fewer, as the test checks at its end.
    QTest::newRow("300-character lines")
        << QByteArray(300, 'N') +
               "\r\nCity\r\nPhone\r\nSysop\r\n0,FIXTURE\r\nx\r\nTEST USER\r\n\r\n0\r\n0\r\n1\r\n0\r\n" +
               QByteArray(300, 'M') + "\r\n7\r\nSeven\r\n"
        << QByteArray("MMMMMMMMMMMMM/0/1 Seven/7/2");
    // Three lines of 30000 characters put the id more than 90000 bytes into the file, beyond
    // 65536, so a reader that stopped at 64 KiB would not reach it.
    QTest::newRow("lines before the id over 64 KiB")
        << QByteArray(30000, 'N') + "\r\n" + QByteArray(30000, 'C') + "\r\nPhone\r\n" +
               QByteArray(30000, 'S') +
               "\r\n0,FIXTURE\r\nx\r\nTEST USER\r\n\r\n0\r\n0\r\n1\r\n0\r\nMain Board\r\n7\r\nSeven\r\n"
        << QByteArray("Main Board/0/1 Seven/7/2");
}

void TestPacketSession::oddControlDat() {
    QFETCH(QByteArray, control);
    QFETCH(QByteArray, conferences);

    SessionEnv env;
    PacketFixture f = Basic();
    f.SetControlDat(control);
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");
    const bool opened = env.Session->OpenPacket();
    // An empty conferences column stands for a refusal, so one column holds both the outcome and
    // the table expected.
    QCOMPARE(opened, !conferences.isEmpty());
    if (!opened) {
        QCOMPARE(int(env.Prompter.Boxes().size()), 1);
        QCOMPARE(env.Prompter.Boxes()[0].caption, kErrorCaption);
        QVERIFY2(
            env.Prompter.Boxes()[0].text.startsWith("The CONTROL.DAT of this packet cannot be read:\r\n\r\n"),
            qPrintable(env.Prompter.Boxes()[0].text));
        QCOMPARE(env.WorkFiles(), QStringList());
        return;
    }
    // The personal count is 2 in each row that opens, even in "count abc", where conference 7 with
    // both messages is not in the table.
    QCOMPARE(Describe(Table(*env.Session)), conferences + " " + PseudoTail(2));
    QVERIFY(env.App.Run.BbsName.size() <= 255);
    QCOMPARE(env.App.Run.BbsId, QString("FIXTURE"));
}

void TestPacketSession::oversizedControlDatIsRefusedAsDamaged() {
    SessionEnv env;
    PacketFixture f = Basic();
    env.KeepInWork(f, env.QwkDir() + "/FIXTURE.QWK");
    // Its lines are good; only the size (sparse on disk) is past what any door writes.
    QVERIFY(QFile::resize(env.WorkFile("CONTROL.DAT"), kMaxControlDatSize + 1));

    // The size is one byte over the limit. The text of the box shows that the size was the reason,
    // not a line that could not be read.
    QVERIFY(!env.Session->OpenPacket());
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QCOMPARE(env.Prompter.Boxes()[0].caption, kErrorCaption);
    QCOMPARE(
        env.Prompter.Boxes()[0].text,
        QString("The CONTROL.DAT of this packet cannot be read:\r\n\r\nCONTROL.DAT is larger than 16 MB; "
                "the file is damaged"));
    QVERIFY(!env.Session->IsOpen());
    QCOMPARE(env.WorkFiles(), QStringList());
}

void TestPacketSession::receivedPacketCannotPlantReplies() {
    SessionEnv env;
    PacketFixture f = Basic();
    // Valid in form and carrying the right BBS id, so its content gives no ground to reject it;
    // what counts is that it came inside a received packet.
    const QByteArray planted = ReplyIdBlock("FIXTURE") + ReplyBytes(0, "Not written by the user", 1);
    f.AddFile("FIXTURE.MSG", planted);
    // The lower-case name checks that the files are held back without regard to case.
    f.AddFile("fixture.tmp", planted);
    f.AddFile("65001.NDX", WriteNdx({2}));
    f.AddFile("Attach.Rvl", "EVIL.ATT,evil.exe\r\n");
    f.AddFile("ATTXREF.DAT", "EVIL.ATT,evil.exe\r\n");
    f.AddFile("EVIL.ATT", "payload");
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");

    QVERIFY(env.Session->OpenPacket());
    const QStringList files = env.WorkFiles();
    for (const char *name : {"FIXTURE.MSG", "FIXTURE.TMP", "65001.NDX", "ATTACH.RVL", "ATTXREF.DAT"})
        QVERIFY2(!files.contains(QLatin1String(name)), name);
    QCOMPARE(env.App.Run.ReplyCount, 0);
    // Without a list EVIL.ATT belongs to no reply, so it is not checked among the files above;
    // what matters is that no attachment entry was made.
    QVERIFY(env.Session->State().Attachments.Entries().isEmpty());
    env.Session->ClosePacket();
    // Nothing the user did not write may be sent, so the close makes no reply packet.
    QVERIFY(!QFileInfo::exists(env.RepDir() + "/FIXTURE.REP"));
}

void TestPacketSession::receivedPacketLeavesKeptRepliesAlone() {
    SessionEnv env;
    // Replies kept after a failed open, then a new packet of the same BBS that brings its own.
    const QByteArray mine = ReplyIdBlock("FIXTURE") + ReplyBytes(7, "Mine", 1);
    QVERIFY(WriteAll(env.WorkFile("FIXTURE.MSG"), mine));
    PacketFixture f = Basic();
    // Two replies are planted against one kept, so a ReplyCount of 1 shows which file the session
    // is using.
    f.AddFile("FIXTURE.MSG",
              ReplyIdBlock("FIXTURE") + ReplyBytes(0, "Planted", 1) + ReplyBytes(0, "Planted", 2));
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");

    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(env.App.Run.ReplyCount, 1);
    env.Session->ClosePacket();
    QCOMPARE(RepMessages(env.RepDir() + "/FIXTURE.REP", "FIXTURE.MSG", env.Temp.filePath("r")), mine);
}

void TestPacketSession::packetOfAnotherIdCannotReplaceKeptReplies() {
    SessionEnv env;
    // The packet file is named after the kept replies' BBS, but its CONTROL.DAT names another.
    const QByteArray mine = ReplyIdBlock("FIXTURE") + ReplyBytes(7, "Mine", 1);
    QVERIFY(WriteAll(env.WorkFile("FIXTURE.MSG"), mine));
    PacketFixture f = Basic();
    f.SetBbs("Other BBS", "OTHER");
    f.AddFile("FIXTURE.MSG", ReplyIdBlock("FIXTURE") + ReplyBytes(0, "Planted", 1));
    // The file name suggests FIXTURE while the packet's id is OTHER. Protecting just the reply
    // file of the packet's own id would miss this case, where the kept file belongs to a different
    // one.
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");

    QVERIFY(env.Session->OpenPacket());
    env.Session->ClosePacket();
    // FIXTURE.REP holds the user's reply and not the planted one, although the packet opened was
    // that of OTHER.
    QCOMPARE(RepMessages(env.RepDir() + "/FIXTURE.REP", "FIXTURE.MSG", env.Temp.filePath("r")), mine);
}

void TestPacketSession::receivedPacketCannotReplaceOutgoingAttachment() {
    SessionEnv env;
    // A kept reply sends REPORT.ZIP under its own name; the next packet brings a file of that name.
    QVERIFY(WriteAll(env.WorkFile("FIXTURE.MSG"), ReplyIdBlock("FIXTURE") + ReplyBytes(7, "Mine", 1)));
    // The stored name and the real name are the same, so the attachment lies in the work directory
    // under a name that a packet may use for a file of its own.
    QVERIFY(WriteAll(env.WorkFile("Attach.Rvl"), "REPORT.ZIP,REPORT.ZIP\r\n"));
    QVERIFY(WriteAll(env.WorkFile("REPORT.ZIP"), "the user's outgoing attachment"));
    PacketFixture f = Basic();
    // The same name in lower case: a comparison by exact spelling would see no conflict.
    f.AddFile("report.zip", "a file the BBS sent");
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");

    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(env.App.Run.ReplyCount, 1);
    QCOMPARE(ReadAll(env.WorkFile("REPORT.ZIP")), QByteArray("the user's outgoing attachment"));
    // Nor may the received file lie beside the attachment in the other spelling, where a lookup
    // that ignores case could find either of the two.
    QVERIFY(!QFileInfo::exists(env.WorkFile("report.zip")));
}

void TestPacketSession::unusableArchiveIsReported_data() {
    QTest::addColumn<QByteArray>("format"); // empty: the file is not an archive
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("message"); // "unpack": the unpack failure; else the box text

    QTest::newRow("not an archive") << QByteArray() << QStringList{} << "unpack";
    // An archive with folders but no files gives nothing to open, and is reported just like a file
    // that is no archive.
    QTest::newRow("only folders") << QByteArray("zip") << QStringList{"dir:A/", "dir:B/"} << "unpack";
    // Paths that leave the directory, links and a device: none is a plain file with a name of its
    // own, so the unpacking ends with nothing.
    QTest::newRow("every entry unsafe")
        << QByteArray("tar")
        << QStringList{"file:../CONTROL.DAT", "file:/tmp/MESSAGES.DAT", "symlink:DOOR.ID=>/etc/passwd",
                       "hardlink:000.NDX=>/etc/passwd", "chardev:001.NDX"}
        << "unpack";
    // The entry outside the directory is passed over and the plain one is unpacked. The packet
    // then fails one step later, because the CONTROL.DAT it needs was the entry left out.
    QTest::newRow("unsafe entries, one plain file")
        << QByteArray("zip") << QStringList{"file:../CONTROL.DAT", "file:MESSAGES.DAT"}
        << "CONTROL.DAT file not found...";
}

void TestPacketSession::unusableArchiveIsReported() {
    QFETCH(QByteArray, format);
    QFETCH(QStringList, entries);
    QFETCH(QString, message);

    SessionEnv env;
    const QString packet = env.QwkDir() + "/JUNK.QWK";
    if (format.isEmpty())
        QVERIFY(WriteAll(packet, QByteArray("this is not an archive of any kind").repeated(20)));
    else
        QCOMPARE(MakeArchive(packet, format, entries), QString());
    // The listing takes in the parent of the work directory, because an entry such as
    // "../CONTROL.DAT" would land there and not in the work directory itself.
    const QString workParent = QFileInfo(env.Work()).absolutePath();
    const QStringList parentBefore = FileTree(workParent);
    env.Ui.Packets << packet;

    QVERIFY(!env.Session->OpenPacket());
    QVERIFY(!env.Session->IsOpen());
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    const ScriptedPrompter::Box &box = env.Prompter.Boxes()[0];
    QCOMPARE(box.caption, kErrorCaption);
    QCOMPARE(box.icon, PromptIcon::Stop);
    if (message == "unpack")
        QCOMPARE(box.text,
                 "The packet " + packet +
                     " could not be unpacked.\r\n\r\nNothing could be unpacked from it: it is not an "
                     "archive, or none of the files in it is a plain file with a name of its own. The "
                     "archiver program \"rvlunzip\" ended with error code 2.");
    else
        QCOMPARE(box.text, message);
    // Nothing landed in the work directory or beside it, and nothing is left for the next open.
    QCOMPARE(FileTree(workParent), parentBefore);
    QVERIFY(!env.Session->KeptPacketWaiting());
}

void TestPacketSession::replyPacketImport_data() {
    QTest::addColumn<QString>("rep");
    QTest::addColumn<int>("replies");
    QTest::newRow("VISION3.REP") << "VISION3.REP" << 1;
    // A damaged reply packet is expected to open without a box and with no replies, not to stop
    // the open of the packet it belongs to.
    QTest::newRow("TRUNCATED.REP") << "TRUNCATED.REP" << 0;
}

void TestPacketSession::replyPacketImport() {
    QFETCH(QString, rep);
    QFETCH(int, replies);

    SessionEnv env;
    env.App.Cfg.ImportRep = true;
    const QString packet = env.CopyData("session/VISION3.QWK", env.QwkDir(), Stamp(0));
    // Ten minutes newer than the packet, so the question about deleting an older reply packet does
    // not come up.
    const QString copied = env.CopyData("session/" + rep, env.RepDir(), Stamp(10));
    // The import looks for a reply packet named after the BBS id, so the damaged file has to take
    // that name to be found.
    if (rep != "VISION3.REP")
        QVERIFY(QFile::rename(copied, env.RepDir() + "/VISION3.REP"));
    env.Ui.Packets << packet;

    QVERIFY(env.Session->OpenPacket());
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
    QCOMPARE(env.App.Run.ReplyCount, replies);
    QCOMPARE(NdxRecords(env.WorkFile("65001.NDX")), replies);
    QCOMPARE(env.Session->State().Table.Find(env.Session->State().RepliesIndex)->Count, replies);
    QVERIFY(env.App.Run.ReplyFileOpen);
    // Even with nothing imported the reply file has its id block of 128 bytes, so new replies can
    // follow it.
    QVERIFY(QFileInfo(env.WorkFile("VISION3.TMP")).size() >= 128);
    // The packet's own files are still there, untouched by the reply packet.
    QVERIFY(QFileInfo::exists(env.WorkFile("MESSAGES.DAT")));
}

void TestPacketSession::replyPacketImportIgnoresUnsafeAttachmentNames() {
    SessionEnv env;
    env.App.Cfg.ImportRep = true;
    const QString packet = MakeBasicPacket(env, Stamp(0));
    QVERIFY(!packet.isEmpty());
    const QString parts = env.Temp.filePath("repparts");
    QVERIFY(WriteAll(parts + "/FIXTURE.MSG",
                     ReplyIdBlock("FIXTURE") + ReplyBytes(0, "one", 1) + ReplyBytes(0, "two", 2)));
    // The lines go by position: the first belongs to reply 1, the second to reply 2. The first one
    // has a path as its stored name and cannot be used.
    QVERIFY(WriteAll(parts + "/AttXRef.Dat", "../outside,evil.txt\r\nGOOD.ATT,good.txt\r\n"));
    QVERIFY(WriteAll(parts + "/GOOD.ATT", "good file"));
    const QString rep = env.RepDir() + "/FIXTURE.REP";
    QVERIFY(ZipFiles(rep, {parts + "/FIXTURE.MSG", parts + "/AttXRef.Dat", parts + "/GOOD.ATT"}));
    QVERIFY(SetTime(rep, Stamp(10)));
    env.Ui.Packets << packet;

    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(env.App.Run.ReplyCount, 2);
    QCOMPARE(ReadAll(env.WorkFile("Attach.Rvl")), QByteArray("\r\nGOOD.ATT,good.txt\r\n"));
    QVERIFY(!QFileInfo::exists(env.WorkFile("AttXRef.Dat")));
    // In the Attach folder the file carries its real name; beside the reply file it keeps the
    // stored name GOOD.ATT.
    QCOMPARE(ReadAll(env.WorkFile("Attach/good.txt")), QByteArray("good file"));
    const QList<AttachmentEntry> &entries = env.Session->State().Attachments.Entries();
    QCOMPARE(entries.size(), 1);
    // Number 2 comes from the position of the line, which shows that the blank first line was
    // counted.
    QCOMPARE(entries[0].MessageNumber, 2);
    QCOMPARE(entries[0].Conference, kReplyAttachConference);
    QCOMPARE(entries[0].StoredName, QString("GOOD.ATT"));
    QCOMPARE(entries[0].FileName, QString("good.txt"));

    env.Session->ClosePacket();
    const QString out = env.Temp.filePath("out");
    QVERIFY(UnzipTo(rep, out));
    QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{"AttXRef.Dat", "FIXTURE.MSG", "GOOD.ATT"}));
    // The blank line goes out with the reply packet too, so the attachment still belongs to the
    // second reply at the other end.
    QCOMPARE(ReadAll(out + "/AttXRef.Dat"), QByteArray("\r\nGOOD.ATT,good.txt\r\n"));
}

void TestPacketSession::replyPacketNotImportedOverReplyFile() {
    SessionEnv env;
    env.App.Cfg.ImportRep = true;
    PacketFixture f = Basic();
    const QString packet = env.QwkDir() + "/FIXTURE.QWK";
    env.KeepInWork(f, packet);
    // Two replies against one in the reply packet: the ReplyCount of 2 checked below shows that
    // the file in the work directory was used, although importing is switched on.
    const QByteArray newer = ReplyIdBlock("FIXTURE") + ReplyBytes(0, "newer", 1) + ReplyBytes(0, "newest", 2);
    QVERIFY(WriteAll(env.WorkFile("FIXTURE.MSG"), newer));
    const QString parts = env.Temp.filePath("repparts");
    QVERIFY(WriteAll(parts + "/FIXTURE.MSG", ReplyIdBlock("FIXTURE") + ReplyBytes(0, "stale", 1)));
    QVERIFY(ZipFiles(env.RepDir() + "/FIXTURE.REP", {parts + "/FIXTURE.MSG"}));

    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(env.App.Run.ReplyCount, 2);
    env.Session->ClosePacket();
    // The reply packet was not taken up, so its reply goes out first, with the newer ones after it.
    QCOMPARE(RepMessages(env.RepDir() + "/FIXTURE.REP", "FIXTURE.MSG", env.Temp.filePath("r")),
             ReplyIdBlock("FIXTURE") + ReplyBytes(0, "stale", 1) + ReplyBytes(0, "newer", 2) +
                 ReplyBytes(0, "newest", 3));
}

void TestPacketSession::realPackets_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("bbsId");
    QTest::addColumn<QByteArray>("conferences");

    const QString data = QStringLiteral(RAVLEN_TEST_DATA "/session/");
    QTest::newRow("VISION3.QWK") << data + "VISION3.QWK"
                                 << "VISION3" << QByteArray("Email/0/0 General/1/2 ") + PseudoTail(1);
    // No table is given for this packet; its counts are just compared with its own index files.
    QTest::newRow("TESTBBS.QWK") << data + "TESTBBS.QWK"
                                 << "TESTBBS" << QByteArray();
    QTest::newRow("sample RAVLEN.QWK")
        << QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK") << "RAVLEN"
        << QByteArray("Ravlen News/1/2 General Chat/2/4 Help Desk/3/2 Colour Corner/4/1 Quiet Corner/5/0 "
                      "Network Echo/1001/1 ") +
               PseudoTail(3);
}

void TestPacketSession::realPackets() {
    QFETCH(QString, source);
    QFETCH(QString, bbsId);
    QFETCH(QByteArray, conferences);

    SessionEnv env;
    const QString packet = env.QwkDir() + "/" + QFileInfo(source).fileName();
    QVERIFY2(QFile::copy(source, packet), qPrintable(source));
    // A copy takes over the permissions of its source, which may be read-only; the test makes its
    // own copy writable.
    QVERIFY(QFile::setPermissions(packet, QFile::ReadOwner | QFile::WriteOwner));
    env.Ui.Packets << packet;
    QVERIFY(env.Session->OpenPacket());
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
    QCOMPARE(env.App.Run.BbsId, bbsId);
    // Every count is what the conference's index file holds.
    for (const ConfEntry &e : env.Session->State().Table.All()) {
        if (e.Number >= kFirstPseudoConference)
            continue;
        // Index files may be named with three or with four digits, so the shorter form is tried
        // first and the longer one when it is not found. A conference with neither must show 0.
        QString ndx = FindFileNoCase(env.Work(), NdxFileName(e.Number));
        if (ndx.isEmpty())
            ndx = FindFileNoCase(env.Work(), NdxFileName(e.Number, 4));
        QCOMPARE(e.Count, ndx.isEmpty() ? 0 : NdxRecords(ndx));
    }
    if (!conferences.isEmpty())
        QCOMPARE(Describe(Table(*env.Session)), conferences);
    env.Session->ClosePacket();
    QCOMPARE(env.WorkFiles(), QStringList());
}

void TestPacketSession::unpackedRealPacket() {
    SessionEnv env;
    // This packet is stored unpacked and placed straight into the work directory, so the open
    // treats it as a kept one.
    env.KeepInWork(QStringLiteral(RAVLEN_TEST_DATA) + "/packets/pcboard15-icyboard",
                   env.QwkDir() + "/ICY.QWK");
    QVERIFY(env.Session->OpenPacket());
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
    QCOMPARE(env.App.Run.BbsId, QString("UNNAMED"));
    const ConfEntry *main = env.Session->State().Table.Find(0);
    QVERIFY(main);
    QCOMPARE(main->Number, quint16(0));
    // The index file is named in lower case here. The check that follows keeps the comparison from
    // passing on 0 against 0.
    QCOMPARE(main->Count, NdxRecords(env.WorkFile("000.ndx")));
    QVERIFY(main->Count > 0);
}

void TestPacketSession::partialSynchronetPacket() {
    SessionEnv env;
    env.KeepInWork(QStringLiteral(RAVLEN_TEST_DATA) + "/packets/synchronet-abutre2-partial",
                   env.QwkDir() + "/ABUTRE2.QWK");
    // This packet has its CONTROL.DAT and index files but no MESSAGES.DAT, and must be cleared
    // away whole; the *.NDX check shows that the index files go too.
    QVERIFY(!env.Session->OpenPacket());
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QCOMPARE(env.Prompter.Boxes()[0].text, QString("MESSAGES.DAT file not found..."));
    QCOMPARE(env.Prompter.Boxes()[0].caption, kErrorCaption);
    QVERIFY(!env.Session->KeptPacketWaiting());
    QVERIFY(ListWildcard(env.Work(), "*.NDX").isEmpty());
    QCOMPARE(env.WorkFiles(), QStringList());
}

void TestPacketSession::synchronetConferenceTable() {
    SessionEnv env;
    env.KeepInWork(QStringLiteral(RAVLEN_TEST_DATA) + "/packets/synchronet-abutre2-partial",
                   env.QwkDir() + "/ABUTRE2.QWK");
    // With a MESSAGES.DAT of its header block alone, the table and the index names can be checked.
    QVERIFY(WriteAll(env.WorkFile("MESSAGES.DAT"), QByteArray(128, ' ')));
    QVERIFY(env.Session->OpenPacket());
    const QList<ConfEntry> &all = env.Session->State().Table.All();
    // The packet's 184 conferences and the four pseudo conferences.
    QCOMPARE(all.size(), 184 + 4);
    int withIndex = 0;
    for (const ConfEntry &e : all) {
        if (e.Number >= kFirstPseudoConference)
            continue;
        const QString ndx = FindFileNoCase(env.Work(), NdxFileName(e.Number));
        QCOMPARE(e.Count, ndx.isEmpty() ? 0 : NdxRecords(ndx));
        if (!ndx.isEmpty())
            ++withIndex;
    }
    // Guards the loop above: if the index names were worked out wrongly, each entry would compare
    // 0 with 0 and pass.
    QVERIFY(withIndex > 100);
    // A conference number of five digits, whose index name is longer than the usual three or four.
    const int five = env.Session->State().Table.IndexOf(10001);
    QVERIFY(five > 0);
    QCOMPARE(env.Session->State().Table.Find(five)->Count, NdxRecords(env.WorkFile("10001.NDX")));
    QCOMPARE(env.App.Run.BbsId, QString("ABUTRE2"));
}

void TestPacketSession::oddRealPacketsAreRefused_data() {
    QTest::addColumn<QString>("file");
    // Their CONTROL.DAT leaves out the conference number lines, so no conference can be read.
    QTest::newRow("DEMO1") << "DEMO1.QWK";
    QTest::newRow("MULTICNF") << "MULTICNF.QWK";
    QTest::newRow("ANSI_DEMO") << "ANSI_DEMO.QWK";
}

void TestPacketSession::oddRealPacketsAreRefused() {
    QFETCH(QString, file);
    SessionEnv env;
    env.Ui.Packets << env.CopyData("session/" + file, env.QwkDir());
    QVERIFY(!env.Session->OpenPacket());
    QVERIFY(!env.Session->IsOpen());
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    const ScriptedPrompter::Box &box = env.Prompter.Boxes()[0];
    QCOMPARE(box.caption, kErrorCaption);
    QCOMPARE(box.icon, PromptIcon::Stop);
    QCOMPARE(
        box.text,
        QString("The CONTROL.DAT of this packet cannot be read:\r\n\r\nCONTROL.DAT lists no conference"));
    // Nothing of the refused packet stays for the next open to take up.
    QVERIFY(!env.Session->KeptPacketWaiting());
    QCOMPARE(env.WorkFiles(), QStringList());
    // A refused packet must not get into the list of opened packets, so the UI is not asked to
    // record it.
    QVERIFY(env.Ui.Recorded.isEmpty());
}

void TestPacketSession::recoveryRebuildsAndPacksLiveReplies_data() {
    QTest::addColumn<QString>("packetName");
    QTest::newRow("packet named after the BBS") << "FIXTURE.QWK";
    // The reply files are named after the id in CONTROL.DAT. Recovery has to find FIXTURE.TMP and
    // write FIXTURE.REP although the packet's own name says something else.
    QTest::newRow("renamed packet") << "FIX0304.QWK";
}

void TestPacketSession::recoveryRebuildsAndPacksLiveReplies() {
    QFETCH(QString, packetName);

    SessionEnv env;
    PacketFixture f = Basic();
    f.WithoutIndexes();
    env.KeepInWork(f, env.QwkDir() + "/" + packetName);
    // The deleted reply stands between two live ones, so both dropping it and renumbering the one
    // after it can be seen: "live two" goes from 3 to 2.
    QVERIFY(WriteAll(env.WorkFile("FIXTURE.TMP"), ReplyIdBlock("FIXTURE") + ReplyBytes(0, "live one", 1) +
                                                      ReplyBytes(0, "deleted", 2, false) +
                                                      ReplyBytes(7, "live two", 3)));
    // A closed reply file holding the id block alone lies beside the open one. Recovery must take
    // the replies from FIXTURE.TMP and replace this file, or both live replies would be lost.
    QVERIFY(WriteAll(env.WorkFile("FIXTURE.MSG"), ReplyIdBlock("FIXTURE")));
    QVERIFY(WriteAll(env.WorkFile("old.cml"), "x"));

    env.Session->Recover();
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QCOMPARE(env.Prompter.Boxes()[0].caption, QString("Recover Status"));
    QCOMPARE(env.Prompter.Boxes()[0].text, QString("Recover complete!"));
    QCOMPARE(env.Prompter.Boxes()[0].icon, PromptIcon::Information);

    const QByteArray live =
        ReplyIdBlock("FIXTURE") + ReplyBytes(0, "live one", 1) + ReplyBytes(7, "live two", 2);
    QVERIFY(!QFileInfo::exists(env.WorkFile("FIXTURE.TMP")));
    QVERIFY(!QFileInfo::exists(env.WorkFile("old.cml")));
    QCOMPARE(ReadAll(env.WorkFile("FIXTURE.MSG")), live);
    // Records are block numbers. The first reply starts at block 2, after the id block, and the
    // second right behind the blocks of the first: with a header block and one text block that is
    // 4.
    QCOMPARE(ReadAll(env.WorkFile("65001.NDX")),
             WriteNdx({2, qint32(2 + ReplyBytes(0, "live one", 1).size() / 128)}));
    // The packet came without index files, so these counts show that recovery built them from
    // MESSAGES.DAT.
    QCOMPARE(NdxRecords(env.WorkFile("000.NDX")), 1);
    QCOMPARE(NdxRecords(env.WorkFile("007.NDX")), 2);
    QCOMPARE(NdxRecords(env.WorkFile("1007.NDX")), 1);
    // The replies are in the reply packet and also stay in the work directory as FIXTURE.MSG,
    // unlike after a close, which clears them away.
    QCOMPARE(RepMessages(env.RepDir() + "/FIXTURE.REP", "FIXTURE.MSG", env.Temp.filePath("r")), live);
}

void TestPacketSession::recoveryWithoutMessagesFails() {
    SessionEnv env;
    PacketFixture f = Basic();
    f.WithoutFile("MESSAGES.DAT");
    env.KeepInWork(f, env.QwkDir() + "/FIXTURE.QWK");
    const QByteArray replies = ReplyIdBlock("FIXTURE") + ReplyBytes(0, "left", 1);
    // There are replies to save, but without MESSAGES.DAT the recovery fails as a whole: the reply
    // file stays as it is, and no reply packet is made from it.
    QVERIFY(WriteAll(env.WorkFile("FIXTURE.TMP"), replies));

    env.Session->Recover();
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QCOMPARE(env.Prompter.Boxes()[0].caption, kErrorCaption);
    QCOMPARE(env.Prompter.Boxes()[0].text, QString("Could not recover!"));
    QCOMPARE(env.Prompter.Boxes()[0].icon, PromptIcon::Exclamation);
    QCOMPARE(ReadAll(env.WorkFile("FIXTURE.TMP")), replies);
    QVERIFY(!QFileInfo::exists(env.RepDir() + "/FIXTURE.REP"));
}

void TestPacketSession::startupPacketFlushesKeptPacket() {
    SessionEnv env;
    const QString beta = KeepAlphaWithReplyMakeBeta(env);
    QVERIFY(!beta.isEmpty());
    const QByteArray alpha = AlphaReplies();

    QVERIFY(env.Session->OpenStartupPacket(beta));
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
    // The ALPHA replies are packed before BETA is unpacked over the work directory, under the id
    // of ALPHA and without a question to the user.
    QCOMPARE(RepMessages(env.RepDir() + "/ALPHA.REP", "ALPHA.MSG", env.Temp.filePath("r")), alpha);
    QCOMPARE(env.App.Run.BbsId, QString("BETA"));
    QCOMPARE(env.App.Run.PacketPath, beta);
    QCOMPARE(env.Ui.Captions.last(), QString("Ravlen Reader - [BETA.QWK]"));
    const QStringList files = env.WorkFiles();
    QVERIFY(!files.contains("ALPHA.TMP") && !files.contains("ALPHA.MSG"));
    QCOMPARE(QString::fromLatin1(ReadAll(env.WorkFile("SaveInfo.RVL"))), beta + "\r\n");
    // BETA starts with no replies; those of ALPHA must not be counted as its own.
    QCOMPARE(env.App.Run.ReplyCount, 0);
}

void TestPacketSession::startupPacketKeepsKeptPacketWhenPackingFails() {
    SessionEnv env;
    const QString beta = KeepAlphaWithReplyMakeBeta(env);
    QVERIFY(!beta.isEmpty());
    const QByteArray alpha = AlphaReplies();
    env.App.Data.ArchiverOption = 6;
    env.App.Data.PackCommand = "false %1 %2";

    // The kept packet comes first: when its replies cannot be packed, the packet named at the
    // start is not opened, since unpacking it would need the directory that ALPHA still uses.
    QVERIFY(!env.Session->OpenStartupPacket(beta));
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QVERIFY(env.Prompter.Boxes()[0].text.startsWith("The reply packet " + env.RepDir() +
                                                    "/ALPHA.REP could not be"));
    QVERIFY(!env.Session->IsOpen());
    // The reply file has gone from its open to its closed form, .TMP to .MSG, with the same bytes.
    // The directory still counts as a kept ALPHA packet, so a later open can try again.
    QCOMPARE(ReadAll(env.WorkFile("ALPHA.MSG")), alpha);
    QVERIFY(env.Session->KeptPacketWaiting());
    QCOMPARE(ReadRawBbsId(env.WorkFile("CONTROL.DAT")), QByteArray("ALPHA"));
}

void TestPacketSession::otherBbsRepliesPackedBeforeUnpacking_data() {
    QTest::addColumn<QByteArray>("waiting"); // ALPHA.MSG of a waiting ALPHA.REP; empty: none
    QTest::addColumn<QByteArray>("sent");    // ALPHA.MSG of ALPHA.REP afterwards
    QTest::addColumn<QByteArray>("xref");    // its AttXRef.Dat

    const QByteArray earlier = ReplyIdBlock("ALPHA") + ReplyBytes(0, "earlier", 1);
    QTest::newRow("no waiting packet")
        << QByteArray() << AlphaReplies() << QByteArray("4711.ATT,notes.txt\r\n");
    // The waiting reply goes in front as number 1 and has no attachment, so the list gains a blank
    // first line, and the line of "alpha reply" moves to second place along with its reply.
    QTest::newRow("waiting packet taken up first")
        << earlier << ReplyIdBlock("ALPHA") + ReplyBytes(0, "earlier", 1) + ReplyBytes(0, "alpha reply", 2)
        << QByteArray("\r\n4711.ATT,notes.txt\r\n");
    // The waiting packet holds exactly the replies in the work directory. They must be recognised
    // as already there, or each reply would be sent twice.
    QTest::newRow("waiting packet already taken up")
        << AlphaReplies() << AlphaReplies() << QByteArray("4711.ATT,notes.txt\r\n");
}

void TestPacketSession::otherBbsRepliesPackedBeforeUnpacking() {
    QFETCH(QByteArray, waiting);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, xref);

    SessionEnv env;
    // What an open of an ALPHA packet that failed left behind: its reply file and attachment.
    QVERIFY(WriteAll(env.WorkFile("ALPHA.TMP"), AlphaReplies()));
    QVERIFY(WriteAll(env.WorkFile("Attach.Rvl"), "4711.ATT,notes.txt\r\n"));
    QVERIFY(WriteAll(env.WorkFile("4711.ATT"), "attached"));
    if (!waiting.isEmpty())
        QVERIFY(MakeReplyPacket(env, "ALPHA", {{"ALPHA.MSG", waiting}}));
    PacketFixture next = Basic();
    next.SetBbs("Beta BBS", "BETA");
    env.Ui.Packets << env.MakePacket(next, "BETA.QWK");

    QVERIFY(env.Session->OpenPacket());
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
    QCOMPARE(env.App.Run.BbsId, QString("BETA"));
    QCOMPARE(env.App.Run.ReplyCount, 0);
    const QString rep = env.RepDir() + "/ALPHA.REP";
    QCOMPARE(RepMessages(rep, "ALPHA.MSG", env.Temp.filePath("r")), sent);
    QCOMPARE(RepFile(rep, "AttXRef.Dat", env.Temp.filePath("r")), xref);
    QCOMPARE(RepFile(rep, "4711.ATT", env.Temp.filePath("r")), QByteArray("attached"));
    // The ALPHA files and the list must be gone before BETA is in use; a list left behind would
    // tie ALPHA's attachment to BETA's replies.
    for (const QString &name : env.WorkFiles())
        QVERIFY2(!name.startsWith("ALPHA.") && name != "ATTACH.RVL", qPrintable(name));

    // BETA's close leaves ALPHA's reply packet as it is.
    env.StoreReply(0, "beta reply");
    // From here on the work directory belongs to BETA, and its close packs the replies of BETA
    // alone.
    env.Session->ClosePacket();
    QCOMPARE(RepMessages(rep, "ALPHA.MSG", env.Temp.filePath("r")), sent);
    QCOMPARE(RepMessages(env.RepDir() + "/BETA.REP", "BETA.MSG", env.Temp.filePath("r")),
             ReplyIdBlock("BETA") + ReplyBytes(0, "beta reply", 1));
}

void TestPacketSession::otherBbsRepliesStopOpenWhenPackingFails() {
    SessionEnv env;
    QVERIFY(WriteAll(env.WorkFile("ALPHA.TMP"), AlphaReplies()));
    PacketFixture next = Basic();
    next.SetBbs("Beta BBS", "BETA");
    env.Ui.Packets << env.MakePacket(next, "BETA.QWK");
    env.App.Data.ArchiverOption = 6;
    env.App.Data.UnpackCommand = "Internal";
    env.App.Data.PackCommand = "false %1 %2";

    QVERIFY(!env.Session->OpenPacket());
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QVERIFY2(env.Prompter.Boxes()[0].text.startsWith("The reply packet " + env.RepDir() +
                                                     "/ALPHA.REP could not be made."),
             qPrintable(env.Prompter.Boxes()[0].text));
    QVERIFY(!env.Session->IsOpen());
    // Only the closed reply file is left. BETA's files are not there, so the open stopped before
    // unpacking anything over the unsent replies.
    QCOMPARE(env.WorkFiles(), QStringList{"ALPHA.MSG"});
    QCOMPARE(ReadAll(env.WorkFile("ALPHA.MSG")), AlphaReplies());
    QVERIFY(!QFileInfo::exists(env.RepDir() + "/ALPHA.REP"));
}

// The files a failed merge with a waiting reply packet would put back: one there but unreadable
// could not be, so the merge does not begin and the file stays.
void TestPacketSession::unreadableListStopsTakingUpWaitingPacket() {
    SessionEnv env;
    QVERIFY(WriteAll(env.WorkFile("ALPHA.TMP"), AlphaReplies()));
    // BETA's own replies keep the attachment list out of ALPHA's rewrite.
    QVERIFY(WriteAll(env.WorkFile("BETA.MSG"), ReplyIdBlock("BETA") + ReplyBytes(0, "beta reply", 1)));
    // A socket has a name in the directory but cannot be read as a file, which makes a list that
    // exists and is still unreadable.
    QVERIFY(MakeSocketFile(env.WorkFile("Attach.Rvl")));
    QVERIFY(
        MakeReplyPacket(env, "ALPHA", {{"ALPHA.MSG", ReplyIdBlock("ALPHA") + ReplyBytes(0, "earlier", 1)}}));
    const QString rep = env.RepDir() + "/ALPHA.REP";
    const QByteArray waiting = ReadAll(rep);
    PacketFixture next = Basic();
    next.SetBbs("Beta BBS", "BETA");
    env.Ui.Packets << env.MakePacket(next, "BETA.QWK");
    // Packing would fail as well, but the box expected below is the one about the unreadable list,
    // so the open must stop at that earlier step.
    env.App.Data.ArchiverOption = 6;
    env.App.Data.UnpackCommand = "Internal";
    env.App.Data.PackCommand = "false %1 %2";

    QVERIFY(!env.Session->OpenPacket());
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    QVERIFY2(env.Prompter.Boxes()[0].text.startsWith("The file " + env.WorkFile("Attach.Rvl") +
                                                     " cannot be read."),
             qPrintable(env.Prompter.Boxes()[0].text));
    const QFileInfo list(env.WorkFile("Attach.Rvl"));
    // The entry is still there and still no regular file: it was neither removed nor replaced by a
    // newly written list.
    QVERIFY(list.exists() && !list.isFile());
    QCOMPARE(ReadAll(rep), waiting);
    // The waiting reply "earlier" has not been merged in; both the reply file and the reply packet
    // hold what they held before.
    QCOMPARE(ReadAll(env.WorkFile("ALPHA.MSG")), AlphaReplies());
}

void TestPacketSession::receivedPacketCannotPlantOtherBbsReplies() {
    SessionEnv env;
    PacketFixture f = Basic();
    // Replies under an id that is not the packet's own. Left in the work directory they would look
    // like waiting replies of OTHER, and the next flush would pack them for that BBS.
    f.AddFile("OTHER.MSG", ReplyIdBlock("OTHER") + ReplyBytes(0, "Not written by the user", 1));
    f.AddFile("other.tmp", ReplyIdBlock("OTHER") + ReplyBytes(0, "Nor this", 1));
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");

    QVERIFY(env.Session->OpenPacket());
    for (const QString &name : env.WorkFiles())
        QVERIFY2(!name.startsWith("OTHER."), qPrintable(name));
    env.Session->ClosePacket();
    QVERIFY(!QFileInfo::exists(env.RepDir() + "/OTHER.REP"));
}

void TestPacketSession::keptPacketFlushPacksEveryBbsReplies_data() {
    QTest::addColumn<QByteArray>("waiting"); // ALPHA.MSG of a waiting ALPHA.REP; empty: none

    QTest::newRow("no reply packet waiting") << QByteArray();
    // The kept reply file took it up in the run that kept it.
    QTest::newRow("its reply packet taken up before") << AlphaReplies();
}

void TestPacketSession::keptPacketFlushPacksEveryBbsReplies() {
    QFETCH(QByteArray, waiting);

    SessionEnv env;
    const QString beta = KeepAlphaWithReplyMakeBeta(env);
    QVERIFY(!beta.isEmpty());
    if (!waiting.isEmpty())
        QVERIFY(MakeReplyPacket(env, "ALPHA", {{"ALPHA.MSG", waiting}}));
    // A second BBS with a reply file but no packet in the work directory. Flushing the kept ALPHA
    // packet must send this one too, before BETA takes the directory.
    const QByteArray gamma = ReplyIdBlock("GAMMA") + ReplyBytes(3, "gamma reply", 1);
    QVERIFY(WriteAll(env.WorkFile("GAMMA.MSG"), gamma));

    QVERIFY(env.Session->OpenStartupPacket(beta));
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
    QCOMPARE(env.App.Run.BbsId, QString("BETA"));
    // The same result is expected in both rows: a waiting packet with the identical reply adds no
    // second copy.
    QCOMPARE(RepMessages(env.RepDir() + "/ALPHA.REP", "ALPHA.MSG", env.Temp.filePath("r")), AlphaReplies());
    QCOMPARE(RepMessages(env.RepDir() + "/GAMMA.REP", "GAMMA.MSG", env.Temp.filePath("r")), gamma);
    for (const QString &name : env.WorkFiles())
        QVERIFY2(!name.startsWith("GAMMA.") && !name.startsWith("ALPHA."), qPrintable(name));
}

void TestPacketSession::waitingReplyPacketKeptAtClose_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("answer");      // -1: no question; else the PromptAnswer given
    QTest::addColumn<bool>("savedFirst"); // command 104 packed the replies once before the close
    QTest::addColumn<QByteArray>("sent");

    // The waiting reply keeps the front place and the new ones are numbered on from it: 1, then 2
    // and 3.
    const QByteArray both = ReplyIdBlock("FIXTURE") + ReplyBytes(0, "earlier", 1) + ReplyBytes(7, "new", 2) +
                            ReplyBytes(0, "newer", 3);
    QTest::newRow("no confirmations: added") << false << -1 << false << both;
    QTest::newRow("asked, Yes: added") << true << int(PromptAnswer::Yes) << false << both;
    QTest::newRow("asked, No: replaced")
        << true << int(PromptAnswer::No) << false
        << ReplyIdBlock("FIXTURE") + ReplyBytes(7, "new", 1) + ReplyBytes(0, "newer", 2);
    // Once added, the reply packet is this run's own: the close asks nothing and adds nothing twice.
    QTest::newRow("saved before the close") << true << int(PromptAnswer::Yes) << true << both;
}

void TestPacketSession::waitingReplyPacketKeptAtClose() {
    QFETCH(bool, confirm);
    QFETCH(int, answer);
    QFETCH(bool, savedFirst);
    QFETCH(QByteArray, sent);

    SessionEnv env;
    // With importing off the open leaves the reply packet alone. ReplyCount is 0 although a reply
    // is waiting, and what becomes of it is decided at the first pack.
    env.App.Cfg.ImportRep = false;
    env.App.Cfg.ConfirmationMessages = confirm;
    const QString packet = MakeBasicPacket(env, Stamp(0));
    QVERIFY(!packet.isEmpty());
    const QString rep = env.RepDir() + "/FIXTURE.REP";
    QVERIFY(MakeReplyPacket(env, "FIXTURE",
                            {{"FIXTURE.MSG", ReplyIdBlock("FIXTURE") + ReplyBytes(0, "earlier", 1)}}));
    // Newer than the packet, so the question about an older reply packet does not use up the
    // answer queued below.
    QVERIFY(SetTime(rep, Stamp(5)));
    env.Ui.Packets << packet;
    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(env.App.Run.ReplyCount, 0);
    env.StoreReply(7, "new");
    if (answer >= 0)
        env.Prompter.Queue(PromptAnswer(answer));
    if (savedFirst) {
        // The question comes here in this row, at the first pack. The count of 2 is "earlier"
        // joined to "new", and the later close finds a reply packet already taken up.
        QVERIFY(env.Session->SaveReplies());
        QCOMPARE(env.App.Run.ReplyCount, 2);
    }
    env.StoreReply(0, "newer");
    env.Session->ClosePacket();

    QCOMPARE(env.Prompter.Unexpected(), 0);
    // At most one question, also when the replies are packed twice.
    QCOMPARE(int(env.Prompter.Boxes().size()), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        const ScriptedPrompter::Box &box = env.Prompter.Boxes()[0];
        QCOMPARE(
            box.text,
            QString("A reply packet for FIXTURE from an earlier run is waiting. Add these replies to it?"));
        QCOMPARE(box.buttons, PromptButtons::YesNo);
        QCOMPARE(box.icon, PromptIcon::Question);
    }
    QCOMPARE(RepMessages(rep, "FIXTURE.MSG", env.Temp.filePath("r")), sent);
    QCOMPARE(env.WorkFiles(), QStringList());
}

void TestPacketSession::findsReplyFilesByTheirIdBlock_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("ids");

    const QByteArray reply = ReplyBytes(0, "x", 1);
    QTest::newRow("reply file") << "ALPHA.MSG" << ReplyIdBlock("ALPHA") + reply << QStringList{"ALPHA"};
    QTest::newRow("open reply file, lower case")
        << "alpha.tmp" << ReplyIdBlock("ALPHA") + reply << QStringList{"ALPHA"};
    QTest::newRow("only the id block") << "ALPHA.MSG" << ReplyIdBlock("ALPHA") << QStringList{"ALPHA"};
    // The extension alone proves nothing: this file is long enough for an id block, but what it
    // holds there is not the id its name gives.
    QTest::newRow("text file named .MSG") << "NEWUSER.MSG" << QByteArray(300, 'W') << QStringList{};
    // The id in the block and the name of the file have to agree, so a renamed reply file is not
    // claimed for either BBS.
    QTest::newRow("id of another name") << "ALPHA.MSG" << ReplyIdBlock("BETA") + reply << QStringList{};
    QTest::newRow("short first block") << "ALPHA.MSG" << QByteArray("ALPHA") << QStringList{};
    // Name and block would fit each other here, but the id is one that no packet may use, so it is
    // passed over too.
    QTest::newRow("unusable id") << ".MSG" << ReplyIdBlock(".") + reply << QStringList{};
    QTest::newRow("other extension") << "ALPHA.REP" << ReplyIdBlock("ALPHA") + reply << QStringList{};
}

void TestPacketSession::findsReplyFilesByTheirIdBlock() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath(name), bytes));
    // QTEST compares the result with the column "ids" of the current row.
    QTEST(StrayReplyIds(dir.path()), "ids");
}

void TestPacketSession::prependsWaitingRepliesWithTheirAttachments() {
    QTemporaryDir temp;
    const QString waiting = temp.filePath("waiting");
    const QString work = temp.filePath("work");
    // The waiting packet: a deleted reply, then one with an attachment whose stored name the work
    // directory's own attachment also has.
    QVERIFY(WriteAll(waiting + "/ALPHA.MSG",
                     ReplyIdBlock("ALPHA") + ReplyBytes(0, "gone", 1, false) + ReplyBytes(0, "old", 2)));
    // The blank first line belongs to the deleted reply and the second to "old". When the deleted
    // reply is dropped its line has to go as well, or the attachment would move to the wrong
    // reply.
    QVERIFY(WriteAll(waiting + "/AttXRef.Dat", "\r\n100.ATT,old.txt\r\n"));
    QVERIFY(WriteAll(waiting + "/100.ATT", "old attachment"));
    QVERIFY(WriteAll(work + "/ALPHA.MSG", ReplyIdBlock("ALPHA") + ReplyBytes(3, "new", 1)));
    QVERIFY(WriteAll(work + "/Attach.Rvl", "100.ATT,new.txt\r\n"));
    QVERIFY(WriteAll(work + "/100.ATT", "new attachment"));

    // Called directly on two directories, without a session or an archive, so the result can be
    // read from the files.
    const CompactResult r = PrependWaitingReplies(waiting, work, "ALPHA");
    QVERIFY2(r.Ok, qPrintable(r.Error));
    QCOMPARE(r.Replies, 2);
    QCOMPARE(ReadAll(work + "/ALPHA.MSG"),
             ReplyIdBlock("ALPHA") + ReplyBytes(0, "old", 1) + ReplyBytes(3, "new", 2));
    // Two files were stored as 100.ATT. The one already in the work directory keeps its name and
    // the waiting one is stored as 1.ATT; both keep the real names the user gave them. The lines
    // are in the order of the merged replies.
    const QByteArray lines = "1.ATT,old.txt\r\n100.ATT,new.txt\r\n";
    QCOMPARE(ReadAll(work + "/Attach.Rvl"), lines);
    // The list is written under both names, the one the session keeps in the work directory and
    // the one a reply packet carries.
    QCOMPARE(ReadAll(work + "/AttXRef.Dat"), lines);
    // The contents are checked apart from the list, since a right list would not show that one
    // attachment had overwritten the other.
    QCOMPARE(ReadAll(work + "/1.ATT"), QByteArray("old attachment"));
    QCOMPARE(ReadAll(work + "/100.ATT"), QByteArray("new attachment"));

    // Merged once more, the waiting replies are already at the front: nothing is added twice.
    QVERIFY(WriteAll(waiting + "/ALPHA.MSG", ReplyIdBlock("ALPHA") + ReplyBytes(0, "old", 1)));
    QVERIFY(WriteAll(waiting + "/AttXRef.Dat", "1.ATT,old.txt\r\n"));
    QVERIFY(WriteAll(waiting + "/1.ATT", "old attachment"));
    const CompactResult again = PrependWaitingReplies(waiting, work, "ALPHA");
    QVERIFY2(again.Ok, qPrintable(again.Error));
    // The count is that of all replies in the file afterwards, not of those added: still 2,
    // although nothing new came in.
    QCOMPARE(again.Replies, 2);
    QCOMPARE(ReadAll(work + "/ALPHA.MSG"),
             ReplyIdBlock("ALPHA") + ReplyBytes(0, "old", 1) + ReplyBytes(3, "new", 2));
    QCOMPARE(ReadAll(work + "/Attach.Rvl"), lines);
}

// Makes a main function with a QCoreApplication, so the tests need no display; the windows are
// recorded, not shown.
QTEST_GUILESS_MAIN(TestPacketSession)
#include "tst_packet_session.moc"
