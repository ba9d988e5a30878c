/*
 * Runs a packet session over a small packet of four messages and checks that read marks pass
 * through closing and reopening. The session asks its user interface to load and save the marks;
 * the test interface keeps them in one store and records the calls. Message lists are built from
 * the session's state and that store, entries are marked, and closing the packet writes the file.
 * Reopening then either restores marks and reading place or, when the packet's date has changed,
 * starts without them.
 */
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "packet/packet_files.h"
#include "read/message_access.h"
#include "read/message_list.h"
#include "read/read_marks.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtEndian>
#include <QtTest>

namespace {

// The window side as the frame serves the session's read-mark calls: one store for the open packet.
class MarkingUi : public RecordingPacketUi {
public:
    ReadMarks Marks;
    // Not owned. It is set after construction because the session itself needs this object first,
    // and it must be set before the first save.
    PacketSession *Session = nullptr;

    // The base class records the call, then the store is filled. The returned conference and
    // position tell the session where to open the reader.
    ReadMarkPosition LoadReadMarks(const QString &file, bool skipLoading) override {
        RecordingPacketUi::LoadReadMarks(file, skipLoading);
        Marks.Load(file, skipLoading);
        return {Marks.LastConference(), Marks.LastPosition()};
    }
    // The percentage is computed from the session's conference table, so the table must still
    // describe the open packet when this is called.
    void SaveReadMarks(const QString &file) override {
        RecordingPacketUi::SaveReadMarks(file);
        Marks.Save(Session->State().Table, file);
    }
};

// One mark as stored in the file: the conference in bytes 0 and 1, the number in bytes 2 to 5,
// both little-endian.
QByteArray MarkRecord(quint16 conference, qint32 number) {
    QByteArray b(6, '\0');
    qToLittleEndian(conference, b.data());
    qToLittleEndian(number, b.data() + 2);
    return b;
}

} // namespace

class TestReadMarksSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void marksSurviveReopeningTheSamePacket();
    void packetWithNewDateStartsWithoutMarks();
};

namespace {

struct Run {
    SessionEnv Env;
    MarkingUi Ui;
    QString Packet;

    Run() {
        Env.Session = std::make_unique<PacketSession>(Env.App, Ui, Env.Prompter);
        Env.Session->SetArchiverToolDir(QStringLiteral(RAVLEN_BIN_DIR));
        Ui.Session = Env.Session.get();
        PacketFixture f;
        f.SetUser("TEST USER").AddConference(1, "General").AddConference(2, "Other");
        f.AddMessage({.Conference = 1, .Number = 101, .To = "ALL", .From = "A", .Subject = "one"});
        // The one message addressed to the user. It belongs to conference 1 and also shows up in
        // the personal conference.
        f.AddMessage({.Conference = 1, .Number = 102, .To = "TEST USER", .From = "B", .Subject = "two"});
        f.AddMessage({.Conference = 1, .Number = 103, .To = "ALL", .From = "C", .Subject = "three"});
        f.AddMessage({.Conference = 2, .Number = 201, .To = "ALL", .From = "D", .Subject = "four"});
        Packet = Env.MakePacket(f, QStringLiteral("MARKS.QWK"));
        // Set after the packet is written, as writing would change it. A fixed time lets the tests
        // check the date of the mark file.
        SetTime(Packet, QDateTime::fromSecsSinceEpoch(1650000000));
    }
    bool Open() {
        Ui.Packets << Packet;
        // Forget earlier calls, so that a later check for OpenReader sees those of this opening
        // alone.
        Ui.Calls.clear();
        return Env.Session->OpenPacket();
    }
    // The table position of a conference, which is not its number; the reader calls and the list
    // builder work with this position.
    int IndexOf(quint16 number) { return Env.Session->State().Table.IndexOf(number); }
    // Builds the list anew from the marks as they stand now, so its read count reflects earlier
    // marking.
    BuiltMessageList List(quint16 conference) {
        PacketState &state = Env.Session->State();
        return BuildMessageList(MessageSource::Of(state, Env.Work()), state.Table, IndexOf(conference),
                                kSortByNumber, Ui.Marks);
    }
    QString MarkFile() const { return ReadMarkFile(Env.ProgramDir(), Packet); }
};

} // namespace

void TestReadMarksSession::marksSurviveReopeningTheSamePacket() {
    Run run;
    QVERIFY(!run.Packet.isEmpty());
    QVERIFY(run.Open());
    BuiltMessageList general = run.List(1);
    QCOMPARE(general.List.Count(), qsizetype(3));
    QCOMPARE(general.ReadCount, 0);
    // Sorted by number, entries 0 and 1 are messages 101 and 102.
    MarkEntryRead(run.Ui.Marks, general.List.At(0));
    MarkEntryRead(run.Ui.Marks, general.List.At(1));
    run.Ui.Marks.SetLastPosition(1, 2);
    run.Env.Session->ClosePacket();

    // 2 of the packet's 4 messages read; the file carries the packet's date.
    const QByteArray expected = QByteArray("\x01\x00"
                                           "\x02\x00\x00\x00"
                                           "\x32\x00\x00\x00",
                                           10) +
                                MarkRecord(1, 101) + MarkRecord(1, 102);
    QCOMPARE(ReadAll(run.MarkFile()).toHex(' '), expected.toHex(' '));
    QCOMPARE(QFileInfo(run.MarkFile()).lastModified().toSecsSinceEpoch(), qint64(1650000000));

    QVERIFY(run.Open());
    QVERIFY2(run.Ui.Called(QStringLiteral("OpenReader %1 2").arg(run.IndexOf(1))),
             qPrintable(run.Ui.Calls.join('|')));
    general = run.List(1);
    QCOMPARE(general.ReadCount, 2);
    // Places count from one here: with 101 and 102 read, message 103 is third.
    QCOMPARE(general.FirstUnread, 3);
    QCOMPARE(run.List(2).ReadCount, 0);
    // The personal conference sees the mark of its message in conference 1.
    const BuiltMessageList personal = run.List(kPersonalConference);
    QCOMPARE(personal.List.Count(), qsizetype(1));
    QCOMPARE(personal.ReadCount, 1);
    run.Env.Session->ClosePacket();
}

void TestReadMarksSession::packetWithNewDateStartsWithoutMarks() {
    Run run;
    QVERIFY(run.Open());
    const BuiltMessageList general = run.List(1);
    MarkEntryRead(run.Ui.Marks, general.List.At(0));
    run.Ui.Marks.SetLastPosition(1, 1);
    run.Env.Session->ClosePacket();
    // The file has to exist at this point; otherwise finding no marks after reopening would prove
    // nothing about the date.
    QVERIFY(QFileInfo::exists(run.MarkFile()));

    // Another packet under the same name.
    SetTime(run.Packet, QDateTime::fromSecsSinceEpoch(1650000000 + 60));
    QVERIFY(run.Open());
    QCOMPARE(run.List(1).ReadCount, 0);
    QCOMPARE(run.Ui.Marks.Count(), 0);
    // No stored place: the reader opens on the personal messages.
    QVERIFY2(run.Ui.Called(QStringLiteral("OpenReader %1 0").arg(run.IndexOf(kPersonalConference))),
             qPrintable(run.Ui.Calls.join('|')));
    run.Env.Session->ClosePacket();
}

QTEST_GUILESS_MAIN(TestReadMarksSession)
#include "tst_read_marks_session.moc"
