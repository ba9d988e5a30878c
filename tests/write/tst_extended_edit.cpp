// The header dialog and the editor in a packet whose door takes full fields from the top of the
// text: no question about a long To, and a stored reply taken back with its full fields.
#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/qwk_header.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "support/fake_frame_services.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/session_env.h"
#include "support/test_files.h"
#include "support/window_env.h"
#include "write/editor_control.h"
#include "write/header_dialog.h"
#include "write/header_rules.h"
#include "write/write_window.h"

#include <QComboBox>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtTest>

namespace {

// The conference, the message in it and the AREA line of TOREADER.EXT must all carry this number.
// Drafts need the table index instead, which IndexOf finds from it.
constexpr quint16 kGeneral = 7;
const QByteArray E = "\xE3";
// 36 characters, so it passes the 25 bytes the header keeps. The 25th character is a space, so the
// cut name trims to 24: "Someone With A Very Long".
const QByteArray kLongTo = "Someone With A Very Long Name Indeed";
const QByteArray kLongSubject = "Re: Lunch at the place by the old harbour";

// The constructor only prepares settings and a packet with one message. Open must succeed before
// State, Draft or StoreThroughEditor is used, since they go through the session and the frame.
struct EditEnv : public WindowEnv {
    explicit EditEnv(bool extended) {
        // With these options off, the stored text is the typed lines and, in an extended packet,
        // the field block. AutoInternet matters twice: it would add an addressee line to the text,
        // and it would keep the long To question from being asked.
        Config &cfg = Env.App.Cfg;
        cfg.UserName = "TEST USER";
        cfg.UseWindowPos = false;
        cfg.AllMaximized = false;
        cfg.DoTextConversions = false;
        cfg.UseExternalEditor = false;
        cfg.AutoSignature = false;
        cfg.AutoInternet = false;
        cfg.SplitLongMessages = false;
        cfg.ConfirmationMessages = false;
        cfg.QuoteRep = false;
        PacketFixture f;
        f.SetBbs("Test BBS", "TestBBS").SetUser("TEST USER");
        f.AddConference(0, "Main").AddConference(kGeneral, "General");
        f.AddMessage({.Conference = kGeneral,
                      .Number = 11,
                      .To = "TEST USER",
                      .From = "JANE DOE",
                      .Subject = "Lunch",
                      .Text = "Noon?\n"});
        // The only difference between the two kinds of packet. longToQuestion checks that
        // State().Extended follows from it.
        if (extended)
            f.AddFile("TOREADER.EXT", "AREA 7 aO\r\n");
        Env.Ui.Packets << Env.MakePacket(f, "TESTBBS.QWK");
    }
    bool Open() {
        if (!OpenWithFrame())
            return false;
        Env.Ui.CloseChildWindows = [this](bool) {
            bool all = true;
            // close() stands before "&& all" so that one window refusing to close does not keep
            // the later ones from being asked. The result is true only if each of them closed.
            for (QMdiSubWindow *sub : Frame->MdiArea()->subWindowList())
                all = sub->close() && all;
            return all;
        };
        return true;
    }
    PacketState &State() { return Env.Session->State(); }
    // RefNumber names the fixture's message 11, and NoTagline keeps a tagline from changing the
    // bytes compared later.
    ReplyDraft Draft(const QByteArray &to, const QByteArray &subject) {
        ReplyDraft draft;
        draft.From = "TEST USER";
        draft.To = to;
        draft.Subject = subject;
        draft.RefNumber = "11";
        draft.ConfIndex = State().Table.IndexOf(kGeneral);
        draft.NoTagline = 1;
        return draft;
    }
    // Stores text under the draft through an editor; the reply file's bytes after it.
    bool StoreThroughEditor(const ReplyDraft &draft, const QString &text) {
        // A QPointer turns null when the window is destroyed, which is how the end of the save is
        // noticed below.
        QPointer<TWriteWindow> editor = OpenDraftEditor(*Frame, draft);
        if (!editor)
            return false;
        editor->Editor()->setPlainText(text);
        if (!editor->HandleCommand(cm_SaveMessage))
            return false;
        // The window may go only once events are processed, so this runs the event loop until the
        // pointer is null. A window that stays open makes the result false.
        return QTest::qWaitFor([&] { return editor.isNull(); });
    }
    QByteArray ReplyFile() { return ReadAll(Env.WorkFile("TestBBS.TMP")); }
    // The text of the reply whose header is at 0-based block, its padding gone.
    QByteArray ReplyText(qint32 block) {
        const QByteArray all = ReplyFile();
        const QwkHeader h = QwkHeader::FromBytes(all.mid(block * 128, 128));
        // Blocks counts the header as well, hence the minus one. With block 1 and Blocks 2 the
        // text is the 128 bytes from offset 256.
        QByteArray text = all.mid((block + 1) * 128, (h.Blocks.trimmed().toInt() - 1) * 128);
        // Only spaces are padding. The 0xE3 that ends the last line stays, so expected texts must
        // include it.
        while (text.endsWith(' '))
            text.chop(1);
        return text;
    }
};

} // namespace

class TestExtendedEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void longToQuestion_data();
    void longToQuestion();
    void editingStoredReply_data();
    void editingStoredReply();
};

void TestExtendedEdit::longToQuestion_data() {
    QTest::addColumn<bool>("extended");
    QTest::newRow("classic packet asks") << false;
    QTest::newRow("extended packet does not") << true;
}

void TestExtendedEdit::longToQuestion() {
    QFETCH(bool, extended);
    EditEnv e(extended);
    QVERIFY(e.Open());
    QCOMPARE(e.State().Extended, extended);
    ReplyDraft draft = e.Draft("JANE DOE", "Re: Lunch");
    // TryAccept writes the accepted fields back into this draft, so the draft must outlive the
    // dialog and is what the test compares.
    THeaderDialog dialog(nullptr, e.Env.App, &e.State(), draft, THeaderDialog::Template::Reply);
    QVERIFY(dialog.Window());
    FindControl<QComboBox>(dialog.Window(), THeaderDialog::kToId)
        ->setCurrentText(QString::fromLatin1(kLongTo));
    // The question comes up inside TryAccept, so its answer has to be queued first. In the
    // extended case nothing is queued and no box may appear.
    if (!extended)
        e.Env.Prompter.Queue(PromptAnswer::Yes);
    QVERIFY(dialog.TryAccept());
    // The draft keeps all 36 characters in both cases. The cut to 25 shows only in the stored
    // header.
    QCOMPARE(draft.To, kLongTo);
    QCOMPARE(int(e.Env.Prompter.Boxes().size()), extended ? 0 : 1);
    if (!extended)
        QCOMPARE(e.Env.Prompter.Boxes()[0].text, QString::fromLatin1(kLongToQuestion));
    QCOMPARE(e.Env.Prompter.Unexpected(), 0);
}

void TestExtendedEdit::editingStoredReply_data() {
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");      // the editor's text when the reply is taken back
    QTest::addColumn<QByteArray>("draftTo"); // the taken-back draft's To and Subject
    QTest::addColumn<QByteArray>("draftSubject");
    QTest::addColumn<QByteArray>("storedAgain"); // the text of the new version
    // Each field is a line ended by 0xE3, and the last 0xE3 is the empty line that parts the block
    // from the text.
    const QByteArray block = "To: " + kLongTo + E + "Subject: " + kLongSubject + E + E;
    QTest::newRow("extended: the block goes back into the fields")
        << true << kLongSubject << "Body"
        << "Body" << kLongTo << kLongSubject << block + "Changed" + E;
    // A classic store writes no block, so a line looking like one is the user's and stays text.
    const QString typed = QStringLiteral("Subject: Re: Lunch and what came after it\nBody");
    // The classic draft can get its To only from the header, so it comes back as the 24 characters
    // left of the cut name.
    QTest::newRow("classic: a typed field line stays text")
        << false << QByteArray("Re: Lunch") << typed << typed << kLongTo.left(25).trimmed()
        << QByteArray("Re: Lunch") << QByteArray("Changed") + E;
}

void TestExtendedEdit::editingStoredReply() {
    QFETCH(bool, extended);
    QFETCH(QByteArray, subject);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QByteArray, draftTo);
    QFETCH(QByteArray, draftSubject);
    QFETCH(QByteArray, storedAgain);
    EditEnv e(extended);
    QVERIFY(e.Open());
    QVERIFY(e.StoreThroughEditor(e.Draft(kLongTo, subject), text));
    // Bytes 128 to 255 hold the first reply's header, as the file begins with one block of its
    // own. This copy is taken before the edit, and its Blocks value later locates the second
    // version.
    const QwkHeader header = QwkHeader::FromBytes(e.ReplyFile().mid(128, 128));
    QPointer<TWriteWindow> again = EditStoredReply(*e.Frame, header, 1, std::nullopt);
    QVERIFY(again);
    QVERIFY(again->EditingStored());
    QCOMPARE(again->Editor()->toPlainText().trimmed(), shown);
    QCOMPARE(again->Draft().To, draftTo);
    QCOMPARE(again->Draft().Subject, draftSubject);
    // Only the body is replaced. The block expected in the new version must therefore come from
    // the draft's fields, not from the editor's text.
    again->Editor()->setPlainText("Changed");
    QVERIFY(again->HandleCommand(cm_SaveMessage));
    QTRY_VERIFY(again.isNull());
    // The first version is marked deleted; the new one follows it.
    const QByteArray file = e.ReplyFile();
    QCOMPARE(quint8(file.at(128 + QwkHeader::kActiveOffset)), quint8(QwkHeader::kDeleted));
    // The first version starts at block 1 and takes Blocks blocks. Its text fits in one block in
    // both rows, so Blocks is 2 and the new header stands at block 3.
    const qint32 second = 1 + header.Blocks.trimmed().toInt();
    QCOMPARE(e.ReplyText(second), storedAgain);
    // Even when the text carries the full To, the header holds just its first 25 bytes.
    QCOMPARE(TrimField(QwkHeader::FromBytes(file.mid(second * 128, 128)).To), kLongTo.left(25).trimmed());
}

QTEST_MAIN(TestExtendedEdit)
#include "tst_extended_edit.moc"
