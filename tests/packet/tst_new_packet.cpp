/*
 * Tests the making of an empty packet for a BBS known from a remembered record, a typed id or a
 * stored message, and the record and pointer files that go with it. Tests that need files put them
 * into a fresh SessionEnv, call the code under test and compare its results with the bytes left on
 * disk. Work through the session keeps one order: make room in the work directory, prepare the
 * packet, then open it. A writer with a byte budget plays the full disk, so the clean-up can be
 * checked at each file.
 */
#include "packet/new_packet.h"

#include "app/settings.h"
#include "packet/control_dat.h"
#include "packet/packet_list.h"
#include "packet/reply_file.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

struct Rec {
    QByteArray Id;
    QByteArray Name;
    QByteArray Packet;
};

// Joins the records end to end without a header or separator, so a record's index in the list is
// also its place in the file. The expected positions count on that.
QByteArray RecordsBytes(const QList<Rec> &records) {
    QByteArray out;
    for (const Rec &r : records) {
        BbsRecord record;
        record.BbsId = r.Id;
        record.BbsName = r.Name;
        record.PacketName = r.Packet;
        record.UserName = "JANE USER";
        out += record.ToBytes();
    }
    return out;
}

// Six records, of which a listing of new packets shows two, at positions 0 and 5. Record 1 repeats
// the id of record 0 in lower case, record 2 has the empty id of a deleted entry, and the ids of
// records 3 and 4 cannot serve as file names. A change of order breaks the expected positions and
// the indexes in deletesEveryRecordOfTheId.
const QList<Rec> kRemembered = {
    {"MYBBS", "My BBS", "MYBBS"}, {"mybbs", "Second name", "MYBBS2"}, {"", "Deleted BBS", "GONE"},
    {"A/B", "Path BBS", "PATH"},  {"..", "Dots BBS", "DOTS"},         {"OTHER", "Other BBS", "OTHER"},
};

QString SavDir(const AppState &app) {
    return app.ProgramDir + "/Control.Sav";
}

// A CONTROL.DAT as a BBS sends it, with two conferences.
QByteArray RealControl(const QByteArray &id) {
    // The id goes into the control file itself, so a test can save a file under one BBS's name
    // that belongs to another. An empty result would be taken by preparesEmptyPacket as nothing
    // saved.
    PacketFixture f;
    f.SetBbs("Real Name BBS", id).SetUser("JANE USER").AddConference(0, "Main").AddConference(12, "Chat");
    for (const PacketFile &file : f.Files())
        if (file.Name.compare("CONTROL.DAT", Qt::CaseInsensitive) == 0)
            return file.Data;
    return {};
}

// Writes through the real file layer until budget bytes are used up, then fails part way.
struct BudgetWriter {
    // Bytes still left for the files together, not for each one. A budget of 60 gives 7 bytes to
    // SaveInfo.RVL and leaves 53 for MESSAGES.DAT.
    qint64 Budget;
    FileWriteResult operator()(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        // With no budget left the file is not even opened, so none is created and the outcome is
        // NotCreated. A file that gets only part of its bytes does exist on disk, and the code
        // under test has to remove it.
        if (Budget <= 0 || !file.open(QIODevice::WriteOnly))
            return {FileWriteResult::Outcome::NotCreated, "No space left on device"};
        const qint64 now = qMin<qint64>(Budget, bytes.size());
        file.write(bytes.left(now));
        Budget -= now;
        if (now < bytes.size())
            return {FileWriteResult::Outcome::NotWritten, "No space left on device"};
        return {};
    }
};

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to get the rows
// for its namesake. Tests that touch files build their own SessionEnv, so none depends on what an
// earlier one left behind.
class TestNewPacket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsRememberedBbses_data();
    void listsRememberedBbses();
    void writesPointerDatesWithTwoDigitYears_data();
    void writesPointerDatesWithTwoDigitYears();
    void listsNothingFromAMissingOrTornFile();
    void takesTheIdFromATypedName_data();
    void takesTheIdFromATypedName();
    void takesTheIdFromAStoredMessage_data();
    void takesTheIdFromAStoredMessage();
    void preparesEmptyPacket_data();
    void preparesEmptyPacket();
    void leavesNothingWhenAWriteFails_data();
    void leavesNothingWhenAWriteFails();
    void refusesToWriteOverAnotherBbsReplies();
    void deletesEveryRecordOfTheId();
    void reportsADeleteThatCannotBeWritten();
    void copiesPointerFile_data();
    void copiesPointerFile();
    void opensPreparedPacketWithoutSavingOrRecordingItsName();
    void takesUpWaitingReplyPacketWithImportRepOff();
    void packsOtherBbsRepliesBeforePreparing();
    void keepsEverythingWhenTheirPackingFails();
};

void TestNewPacket::listsRememberedBbses_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("useFileNames");
    QTest::addColumn<QStringList>("lines");
    // The index of the record behind each line, which differs from the line number once records
    // are skipped: the second line stands for record 5.
    QTest::addColumn<QList<qsizetype>>("positions");
    QTest::newRow("new packet with file names")
        << int(BbsListKind::NewPacket) << true << QStringList{"MYBBS    My BBS", "OTHER    Other BBS"}
        << QList<qsizetype>{0, 5};
    QTest::newRow("new packet, names only") << int(BbsListKind::NewPacket) << false
                                            << QStringList{"My BBS", "Other BBS"} << QList<qsizetype>{0, 5};
    // The file other.rep waits for OTHER in lower case and still counts. DOTS.REP waits too, but
    // the id of its record is "..", so it gives no line.
    QTest::newRow("re-open: only a waiting reply packet")
        << int(BbsListKind::ReOpenReplies) << false << QStringList{"Other BBS"} << QList<qsizetype>{5};
    // OTHER has a saved control file but no .PTR file, so it gives no line.
    QTest::newRow("copy pointer: only a saved pointer file")
        << int(BbsListKind::CopyPtr) << true << QStringList{"MYBBS.PTR    03\\05\\24 My BBS"}
        << QList<qsizetype>{0};
}

void TestNewPacket::listsRememberedBbses() {
    QFETCH(int, kind);
    QFETCH(bool, useFileNames);
    QFETCH(QStringList, lines);
    QFETCH(QList<qsizetype>, positions);
    SessionEnv env;
    env.App.Cfg.UseFileNames = useFileNames;
    // A torn last record is no record.
    QVERIFY(WriteAll(BbsIdsFile(env.ProgramDir()), RecordsBytes(kRemembered) + QByteArray(40, 'X')));
    QVERIFY(WriteAll(env.RepDir() + "/other.rep", "zip"));
    QVERIFY(WriteAll(env.RepDir() + "/DOTS.REP", "zip"));
    QVERIFY(WriteAll(SavDir(env.App) + "/MYBBS.PTR", "pointer"));
    // The listed date is the file's modification time. Without this the line would show the day of
    // the run.
    QVERIFY(SetTime(SavDir(env.App) + "/MYBBS.PTR", QDateTime(QDate(2024, 3, 5), QTime(10, 0))));
    QVERIFY(WriteAll(SavDir(env.App) + "/OTHER", "control without a pointer"));

    const BbsListResult list = BbsList(env.App, BbsListKind(kind));
    QVERIFY(list.Opened);
    QStringList texts;
    QList<qsizetype> at;
    for (const BbsListLine &line : list.Lines) {
        texts << line.Text;
        at << line.Position;
    }
    QCOMPARE(texts, lines);
    QCOMPARE(at, positions);
}

void TestNewPacket::writesPointerDatesWithTwoDigitYears_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("1999") << QDate(1999, 12, 31) << "12\\31\\99";
    QTest::newRow("2024") << QDate(2024, 3, 5) << "03\\05\\24";
    QTest::newRow("2100") << QDate(2100, 1, 2) << "01\\02\\00";
}

void TestNewPacket::writesPointerDatesWithTwoDigitYears() {
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(PointerFileDate(date), text);
}

// A missing file and a file without one whole record both give no lines; only Opened tells them
// apart.
void TestNewPacket::listsNothingFromAMissingOrTornFile() {
    SessionEnv env;
    BbsListResult list = BbsList(env.App, BbsListKind::NewPacket);
    QVERIFY(!list.Opened);
    QVERIFY(list.Lines.isEmpty());
    QVERIFY(WriteAll(BbsIdsFile(env.ProgramDir()), RecordsBytes({{"MYBBS", "My BBS", "MYBBS"}}).left(50)));
    list = BbsList(env.App, BbsListKind::NewPacket);
    QVERIFY(list.Opened);
    QVERIFY(list.Lines.isEmpty());
}

// Directory, drive and last extension are dropped, and what is left is cut to eight characters for
// the id, while saveInfo keeps it uncut. A refused name leaves saveInfo empty and gives the reason
// in problem.
void TestNewPacket::takesTheIdFromATypedName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("saveInfo");
    QTest::addColumn<QString>("problem");
    QTest::newRow("packet name") << "MYBBS.QWK" << QByteArray("MYBBS") << "MYBBS"
                                 << "";
    QTest::newRow("DOS path") << "C:\\QWK\\MYBBS.QWK" << QByteArray("MYBBS") << "MYBBS"
                              << "";
    QTest::newRow("relative path") << "a/b/MYBBS.QWK" << QByteArray("MYBBS") << "MYBBS"
                                   << "";
    QTest::newRow("long name") << "LONGBBSNAME.QWK" << QByteArray("LONGBBSN") << "LONGBBSNAME"
                               << "";
    QTest::newRow("drive only") << "A:B" << QByteArray("B") << "B"
                                << "";
    // Only the last dot and what follows it count as the extension, so ".." leaves ".", which is
    // refused for its leading dot.
    QTest::newRow("dots") << ".." << QByteArray(".") << ""
                          << "The BBS id \".\" cannot be used: it begins with \".\".";
    // The euro sign has no place in code page 437 and turns into ?, which is then refused. The
    // literal is in two parts because B is a hex digit and would be read as part of the \xac
    // escape.
    QTest::newRow("character CP437 lacks") << QString::fromUtf8("\xe2\x82\xac"
                                                                "BBS")
                                           << QByteArray("?BBS") << ""
                                           << "The BBS id \"?BBS\" cannot be used: it holds the character ?.";
    QTest::newRow("nothing but an extension") << ".QWK" << QByteArray() << ""
                                              << "The BBS id \"\" cannot be used: it is empty.";
}

void TestNewPacket::takesTheIdFromATypedName() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, id);
    QFETCH(QString, saveInfo);
    QFETCH(QString, problem);
    const TypedBbsId parsed = ParseTypedBbsId(typed);
    // The id is filled in even for a refused name; the problem text quotes it.
    QCOMPARE(parsed.BbsId, id);
    QCOMPARE(parsed.Problem, problem);
    QCOMPARE(parsed.SaveInfoLine, saveInfo);
}

void TestNewPacket::takesTheIdFromAStoredMessage_data() {
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<bool>("sameAsOpenMyBbs");
    QTest::newRow("padded id") << QByteArray("mybbs       ") << QByteArray("mybbs") << true;
    // The two functions differ on this value: a leading blank gives no usable id, yet SameBbsId
    // still matches the field with MYBBS.
    QTest::newRow("leading blank") << QByteArray(" MYBBS      ") << QByteArray() << true;
    QTest::newRow("all blanks") << QByteArray(12, ' ') << QByteArray() << false;
    QTest::newRow("longer than an id") << QByteArray("LONGBBSNAME1") << QByteArray("LONGBBSN") << false;
    QTest::newRow("path in the field") << QByteArray("MY/BBS      ") << QByteArray() << false;
    QTest::newRow("control byte") << QByteArray("MY\x01"
                                                "BBS     ")
                                  << QByteArray() << false;
}

void TestNewPacket::takesTheIdFromAStoredMessage() {
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, id);
    QFETCH(bool, sameAsOpenMyBbs);
    QCOMPARE(StoredMessageBbsId(password), id);
    QCOMPARE(SameBbsId(password, "MYBBS"), sameAsOpenMyBbs);
}

// A saved control file is used only if the kind allows it and the id inside it matches the
// requested one without regard to case. Otherwise a control file is built from the record, with
// conference 0 and, for a stored reply, that reply's conference. A conference of -1 stands for
// none.
void TestNewPacket::preparesEmptyPacket_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("savedControl"); // Control.Sav/MYBBS, none when empty
    QTest::addColumn<QByteArray>("bbsName");
    QTest::addColumn<int>("conference");
    QTest::addColumn<bool>("usesSaved");
    QTest::addColumn<QList<quint16>>("conferences");
    QTest::newRow("remembered BBS with saved files")
        << int(PrepareKind::NewPacket) << RealControl("MYBBS") << QByteArray("My BBS") << -1 << true
        << QList<quint16>{0, 12};
    QTest::newRow("re-opened replies with saved files")
        << int(PrepareKind::ReOpenReplies) << RealControl("mybbs") << QByteArray("My BBS") << -1 << true
        << QList<quint16>{0, 12};
    QTest::newRow("typed id ignores saved files")
        << int(PrepareKind::TypedId) << RealControl("MYBBS") << QByteArray("Unknown BBS") << -1 << false
        << QList<quint16>{0};
    QTest::newRow("nothing saved") << int(PrepareKind::NewPacket) << QByteArray() << QByteArray("My BBS")
                                   << -1 << false << QList<quint16>{0};
    // The file is saved under the name MYBBS but holds the id OTHER, so the name on disk is not
    // enough for it to be accepted.
    QTest::newRow("saved control of another BBS") << int(PrepareKind::NewPacket) << RealControl("OTHER")
                                                  << QByteArray("My BBS") << -1 << false << QList<quint16>{0};
    QTest::newRow("control bytes in the name")
        << int(PrepareKind::NewPacket) << QByteArray() << QByteArray("Line\r\nBreak\x1a") << -1 << false
        << QList<quint16>{0};
    QTest::newRow("stored reply's conference listed")
        << int(PrepareKind::StoredReply) << QByteArray() << QByteArray("Unknown BBS") << 12 << false
        << QList<quint16>{0, 12};
}

void TestNewPacket::preparesEmptyPacket() {
    QFETCH(int, kind);
    QFETCH(QByteArray, savedControl);
    QFETCH(QByteArray, bbsName);
    QFETCH(int, conference);
    QFETCH(bool, usesSaved);
    QFETCH(QList<quint16>, conferences);
    SessionEnv env;
    const QByteArray door = "DOOR = TESTDOOR\r\nCONTROLNAME = TESTCTL\r\n";
    // The door file is written along with the control file, so the rows that turn the control file
    // down also show that MYBBS.DAT is not copied by itself.
    if (!savedControl.isEmpty()) {
        QVERIFY(WriteAll(SavDir(env.App) + "/MYBBS", savedControl));
        QVERIFY(WriteAll(SavDir(env.App) + "/MYBBS.DAT", door));
    }
    PrepareRequest request;
    request.Record.BbsId = "MYBBS";
    request.Record.BbsName = bbsName;
    request.Record.UserName = "JANE\tUSER";
    request.Kind = PrepareKind(kind);
    request.Conference = conference;

    const PrepareResult result = PrepareEmptyPacket(env.App, request);
    QVERIFY2(result.Ok, qPrintable(result.Message()));
    QCOMPARE(ReadExisting(env.WorkFile("SaveInfo.RVL")), QByteArray("MYBBS\r\n"));
    QCOMPARE(ReadExisting(env.WorkFile("MESSAGES.DAT")), QByteArray(128, ' '));
    const QByteArray control = ReadExisting(env.WorkFile("CONTROL.DAT"));
    const ControlDatResult read = ReadControlDat(control);
    QVERIFY(read.ok());
    QList<quint16> numbers;
    for (const ConfEntry &entry : read.info.Conferences)
        numbers << entry.Number;
    QCOMPARE(numbers, conferences);
    // A saved control file is taken over byte for byte, and its door file becomes DOOR.ID. The
    // checks after the return apply to a control file built from the record.
    if (usesSaved) {
        QCOMPARE(control, savedControl);
        QCOMPARE(ReadExisting(env.WorkFile("DOOR.ID")), door);
        return;
    }
    QVERIFY(!QFile::exists(env.WorkFile("DOOR.ID")));
    QCOMPARE(read.info.BbsId, QByteArray("MYBBS"));
    // Control bytes become blanks one for one. A line break left in the name would shift the lines
    // that follow it in CONTROL.DAT.
    QByteArray shownName = bbsName;
    // A char may be signed; without the cast, bytes from 0x80 up would be negative and be blanked
    // as well.
    for (char &c : shownName)
        if (quint8(c) < 0x20)
            c = ' ';
    QCOMPARE(read.info.BbsName, shownName);
    QCOMPARE(read.info.UserName, QByteArray("JANE USER"));
    // Each conference takes two lines, so eleven other line ends give 13 with one conference and
    // 15 with two. The count also shows that no stray line end came in with a name.
    QCOMPARE(control.count("\r\n"), conferences.size() == 2 ? 15 : 13);
    if (conference > 0)
        QCOMPARE(read.info.Conferences[1].Name, QByteArray("Conference 12"));
}

// The files are written in the order SaveInfo.RVL (7 bytes), MESSAGES.DAT (128 bytes),
// CONTROL.DAT, and each budget runs out at a chosen point. writeFailed is true when the file was
// created but cut short, and false when it could not be created.
void TestNewPacket::leavesNothingWhenAWriteFails_data() {
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("writeFailed");
    QTest::newRow("nothing can be created") << qint64(0) << "SaveInfo.RVL" << false;
    QTest::newRow("torn SaveInfo.RVL") << qint64(3) << "SaveInfo.RVL" << true;
    // Seven bytes are just enough for SaveInfo.RVL, so the next file meets a budget of 0.
    QTest::newRow("MESSAGES.DAT cannot be created") << qint64(7) << "MESSAGES.DAT" << false;
    QTest::newRow("torn MESSAGES.DAT") << qint64(60) << "MESSAGES.DAT" << true;
    QTest::newRow("torn CONTROL.DAT") << qint64(7 + 128 + 20) << "CONTROL.DAT" << true;
}

void TestNewPacket::leavesNothingWhenAWriteFails() {
    QFETCH(qint64, budget);
    QFETCH(QString, failing);
    QFETCH(bool, writeFailed);
    SessionEnv env;
    // Replies of the same BBS wait for the open and survive a failed preparation.
    const QByteArray replies = ReplyIdBlock("MYBBS") + ReplyBytes(0, "waiting", 1);
    QVERIFY(WriteAll(env.WorkFile("MYBBS.MSG"), replies));
    PrepareRequest request;
    request.Record = UnknownBbsRecord("MYBBS", "JANE USER");
    request.Kind = PrepareKind::TypedId;
    const PrepareResult result = PrepareEmptyPacket(env.App, request, BudgetWriter{budget});
    QVERIFY(!result.Ok);
    QCOMPARE(result.File, env.WorkFile(failing));
    QCOMPARE(result.WriteFailed, writeFailed);
    QCOMPARE(result.Message(),
             "The new packet could not be made: " + env.WorkFile(failing) + ": No space left on device");
    // Files written in full before the failure have to go as well, not just the torn one. Only the
    // replies that were there beforehand remain.
    QCOMPARE(env.WorkFiles(), QStringList{"MYBBS.MSG"});
    QCOMPARE(ReadAll(env.WorkFile("MYBBS.MSG")), replies);

    // The same request goes through with enough budget, so the failed attempt left nothing in the
    // way, and replies of the same BBS do not block a preparation.
    const PrepareResult whole = PrepareEmptyPacket(env.App, request, BudgetWriter{1 << 20});
    QVERIFY(whole.Ok);
    QCOMPARE(env.WorkFiles(), (QStringList{"CONTROL.DAT", "MESSAGES.DAT", "MYBBS.MSG", "SAVEINFO.RVL"}));
}

// Replies of another BBS in the work directory stop the preparation, and the result names the file
// in the way. MakeRoomForEmptyPacket is the step that packs such replies beforehand.
void TestNewPacket::refusesToWriteOverAnotherBbsReplies() {
    SessionEnv env;
    const QByteArray replies = ReplyIdBlock("OTHER") + ReplyBytes(0, "for another BBS", 1);
    QVERIFY(WriteAll(env.WorkFile("OTHER.MSG"), replies));
    PrepareRequest request;
    request.Record = UnknownBbsRecord("MYBBS", "JANE USER");
    const PrepareResult result = PrepareEmptyPacket(env.App, request);
    QVERIFY(!result.Ok);
    QCOMPARE(result.File, env.WorkFile("OTHER.MSG"));
    QCOMPARE(env.WorkFiles(), QStringList{"OTHER.MSG"});
    QCOMPARE(ReadAll(env.WorkFile("OTHER.MSG")), replies);
}

void TestNewPacket::deletesEveryRecordOfTheId() {
    SessionEnv env;
    const QString file = BbsIdsFile(env.ProgramDir());
    QVERIFY(WriteAll(file, RecordsBytes(kRemembered)));
    // Case is ignored, so MyBbs deletes records 0 and 1, and the empty string returned means
    // success. The records are blanked in place: the file keeps all six, and OTHER stays at index
    // 5.
    QCOMPARE(DeleteBbs(env.ProgramDir(), "MyBbs"), QString());
    const QList<BbsRecord> records = ReadBbsRecords(file);
    QCOMPARE(records.size(), kRemembered.size());
    QVERIFY(records[0].IsDeleted());
    QVERIFY(records[1].IsDeleted());
    QCOMPARE(records[5].BbsId, QByteArray("OTHER"));
    QCOMPARE(ReadAll(file).mid(0, 9), QByteArray(9, '\0'));
    const BbsListResult list = BbsList(env.App, BbsListKind::NewPacket);
    QCOMPARE(list.Lines.size(), 1);
    QCOMPARE(list.Lines[0].BbsId, QByteArray("OTHER"));
}

void TestNewPacket::reportsADeleteThatCannotBeWritten() {
    SessionEnv env;
    // A directory in the file's place can be neither read nor replaced.
    QVERIFY(QDir().mkpath(BbsIdsFile(env.ProgramDir())));
    QVERIFY(!DeleteBbs(env.ProgramDir(), "MYBBS").isEmpty());
}

void TestNewPacket::copiesPointerFile_data() {
    QTest::addColumn<QString>("target"); // under the test's directory; "=sav" is Control.Sav itself
    QTest::addColumn<bool>("ok");
    QTest::newRow("writable directory") << "out" << true;
    QTest::newRow("replaces the same name in another case") << "old" << true;
    // Source and target are the same file here; opening the target for writing before the source
    // is read would empty both.
    QTest::newRow("onto itself") << "=sav" << true;
    QTest::newRow("directory that cannot be written") << "blocker/sub" << false;
}

void TestNewPacket::copiesPointerFile() {
    QFETCH(QString, target);
    QFETCH(bool, ok);
    SessionEnv env;
    const QByteArray pointer = QByteArray("\x01\x02pointer\xff", 10);
    QVERIFY(WriteAll(SavDir(env.App) + "/MYBBS.PTR", pointer));
    QVERIFY(WriteAll(env.Temp.filePath("old/mybbs.ptr"), "stale"));
    QVERIFY(WriteAll(env.Temp.filePath("blocker"), "a file, not a directory"));
    QVERIFY(QDir().mkpath(env.Temp.filePath("out")));
    const QString dir = target == "=sav" ? SavDir(env.App) : env.Temp.filePath(target);

    const CopyPtrResult result = CopyPointerFile(env.ProgramDir(), "MYBBS", dir);
    QCOMPARE(result.Ok, ok);
    if (!ok) {
        QCOMPARE(result.Target, dir + "/MYBBS.PTR");
        QVERIFY(!result.Reason.isEmpty());
        return;
    }
    QCOMPARE(ReadExisting(result.Target), pointer);
    // The name filter ignores case, so an old mybbs.ptr left beside the new MYBBS.PTR would make
    // two.
    QCOMPARE(QDir(dir).entryList({"*.ptr"}, QDir::Files).size(), 1);
}

void TestNewPacket::opensPreparedPacketWithoutSavingOrRecordingItsName() {
    SessionEnv env;
    const QByteArray saved = RealControl("MYBBS");
    QVERIFY(WriteAll(SavDir(env.App) + "/MYBBS", saved));
    PrepareRequest request;
    request.Record = UnknownBbsRecord("MYBBS", "JANE USER");
    request.Kind = PrepareKind::TypedId;
    // Making room comes before preparing, because the preparation refuses to run while replies of
    // another BBS lie in the work directory.
    QVERIFY(env.Session->MakeRoomForEmptyPacket("MYBBS"));
    QVERIFY(PrepareEmptyPacket(env.App, request).Ok);
    QVERIFY(env.Session->OpenPreparedPacket());
    QVERIFY(env.Session->IsOpen());
    QVERIFY(!env.Session->State().NewPacketMode);
    QCOMPARE(env.App.Run.BbsId, QString("MYBBS"));
    QCOMPARE(env.App.Run.PacketPath, QString("MYBBS"));
    QCOMPARE(env.Prompter.Boxes().size(), size_t(0));
    // The conference list the BBS sent stays saved.
    QCOMPARE(ReadAll(SavDir(env.App) + "/MYBBS"), saved);
    // What the frame does for every opened packet.
    QVERIFY(RecordOpenedPacket(env.App));
    QList<BbsRecord> records = ReadBbsRecords(BbsIdsFile(env.ProgramDir()));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].BbsId, QByteArray("MYBBS"));
    // An empty packet name marks the record as a placeholder: the BBS is remembered, but no real
    // packet of it has been recorded yet.
    QVERIFY(records[0].PacketName.isEmpty());
    QVERIFY(env.Session->ClosePacket());

    // A second empty packet adds nothing; the real packet takes the placeholder's place.
    QVERIFY(RecordPreparedPacket(env.ProgramDir(), "mybbs", "Unknown BBS", "JANE USER") == false);
    QVERIFY(RecordPacket(env.ProgramDir(), "MYBBS", "MYBBS", "Real Name BBS", "JANE USER"));
    records = ReadBbsRecords(BbsIdsFile(env.ProgramDir()));
    // Still one record: RecordPacket filled in the placeholder instead of adding a second record
    // for the id.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].PacketName, QByteArray("MYBBS"));
    QCOMPARE(BbsLookup::Load(BbsIdsFile(env.ProgramDir())).LookupBbsName("MYBBS"), QString("Real Name BBS"));
}

void TestNewPacket::takesUpWaitingReplyPacketWithImportRepOff() {
    SessionEnv env;
    // Turned off to show that this open does not depend on it: the two replies in MYBBS.REP are
    // loaded all the same.
    env.App.Cfg.ImportRep = false;
    const QString parts = env.Temp.filePath("parts");
    QVERIFY(WriteAll(parts + "/MYBBS.MSG",
                     ReplyIdBlock("MYBBS") + ReplyBytes(0, "first", 1) + ReplyBytes(0, "second", 2)));
    QVERIFY(ZipFiles(env.RepDir() + "/MYBBS.REP", {parts + "/MYBBS.MSG"}));
    PrepareRequest request;
    request.Record = UnknownBbsRecord("MYBBS", "JANE USER");
    request.Kind = PrepareKind::ReOpenReplies;
    QVERIFY(env.Session->MakeRoomForEmptyPacket("MYBBS"));
    QVERIFY(PrepareEmptyPacket(env.App, request).Ok);
    QVERIFY(env.Session->OpenPreparedPacket());
    QCOMPARE(env.App.Run.ReplyCount, 2);
}

void TestNewPacket::packsOtherBbsRepliesBeforePreparing() {
    SessionEnv env;
    PacketFixture kept;
    kept.SetBbs("Other BBS", "OTHER").AddConference(0, "Main");
    env.KeepInWork(kept, env.QwkDir() + "/OTHER.QWK");
    QVERIFY(WriteAll(env.WorkFile("OTHER.MSG"), ReplyIdBlock("OTHER") + ReplyBytes(0, "kept reply", 1)));
    const QByteArray own = ReplyIdBlock("MYBBS") + ReplyBytes(0, "own reply", 1);
    QVERIFY(WriteAll(env.WorkFile("MYBBS.MSG"), own));
    const QString parts = env.Temp.filePath("parts");
    QVERIFY(WriteAll(parts + "/OTHER.MSG", ReplyIdBlock("OTHER") + ReplyBytes(0, "waiting reply", 1)));
    QVERIFY(ZipFiles(env.RepDir() + "/OTHER.REP", {parts + "/OTHER.MSG"}));

    QVERIFY(env.Session->MakeRoomForEmptyPacket("MYBBS"));
    QCOMPARE(env.WorkFiles(), QStringList{"MYBBS.MSG"});
    QCOMPARE(ReadAll(env.WorkFile("MYBBS.MSG")), own);
    const QString out = env.Temp.filePath("rep-out");
    QVERIFY(UnzipTo(env.RepDir() + "/OTHER.REP", out));
    // The reply already waiting in OTHER.REP keeps its place and number 1; the one from the work
    // directory is added behind it and goes from number 1 to 2. Overwriting the packet would lose
    // the waiting reply.
    QCOMPARE(ReadAll(out + "/OTHER.MSG"),
             ReplyIdBlock("OTHER") + ReplyBytes(0, "waiting reply", 1) + ReplyBytes(0, "kept reply", 2));
}

void TestNewPacket::keepsEverythingWhenTheirPackingFails() {
    SessionEnv env;
    PacketFixture kept;
    kept.SetBbs("Other BBS", "OTHER").AddConference(0, "Main");
    env.KeepInWork(kept, env.QwkDir() + "/OTHER.QWK");
    QVERIFY(WriteAll(env.WorkFile("OTHER.MSG"), ReplyIdBlock("OTHER") + ReplyBytes(0, "kept reply", 1)));
    const QStringList before = FileTree(env.Work());
    QByteArray bytes;
    for (const QString &name : before)
        bytes += ReadAll(env.Work() + "/" + name);
    // Packing goes through the command false, which does nothing but fail, while unpacking stays
    // internal, so it is the packing step that breaks.
    env.App.Data.ArchiverOption = 6;
    env.App.Data.UnpackCommand = "Internal";
    env.App.Data.PackCommand = "false %1 %2";

    // Files may leave the work directory only after they are packed; removing them first would
    // lose the reply when the command fails.
    QVERIFY(!env.Session->MakeRoomForEmptyPacket("MYBBS"));
    QCOMPARE(FileTree(env.Work()), before);
    QByteArray after;
    for (const QString &name : before)
        after += ReadAll(env.Work() + "/" + name);
    QCOMPARE(after, bytes);
    QVERIFY(!env.Prompter.Boxes().empty());
    QCOMPARE(env.Prompter.Boxes().back().caption, QString("Error"));
    QVERIFY(!QFile::exists(env.RepDir() + "/OTHER.REP"));
}

QTEST_GUILESS_MAIN(TestNewPacket)
#include "tst_new_packet.moc"
