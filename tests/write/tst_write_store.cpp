/*
 * Stores replies from the editor and follows them to disk. Saving appends blocks of 128 bytes to
 * the reply file in the work directory, and closing the packet turns that file into the
 * TestBBS.REP archive, which the tests unpack and compare byte by byte. StoreEnv joins a real
 * session to a fake frame and has to be opened before an editor can be made. Answers for message
 * boxes are queued, and OnNextDialog is armed, before the command that blocks on them.
 */
#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "packet/reply_session.h"
#include "read/read_window.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "support/fake_frame_services.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/session_env.h"
#include "support/test_files.h"
#include "support/window_env.h"
#include "write/carbon_dialog.h"
#include "write/editor_control.h"
#include "write/header_dialog.h"
#include "write/store_message.h"
#include "write/write_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// A conference number, not a place in the table: it goes into the stored header as the text 7 and
// as the bytes 07 00, while windows take the index that IndexOf finds for it.
constexpr quint16 kGeneral = 7;

PacketFixture Packet() {
    PacketFixture f;
    f.SetBbs("Test BBS", "TestBBS").SetUser("TEST USER");
    f.AddConference(0, "Main").AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral,
                  .Number = 11,
                  .To = "TEST USER",
                  .From = "JANE DOE",
                  .Subject = "Lunch",
                  .Text = "Noon?\n"});
    return f;
}

// A packet opened by a real session, a fake frame for the editors, and packet closes that close
// the frame's windows.
struct StoreEnv : public WindowEnv {
    StoreEnv() {
        Config &cfg = Env.App.Cfg;
        cfg.UserName = "TEST USER";
        cfg.UseWindowPos = false;
        cfg.AllMaximized = false;
        cfg.DoTextConversions = false;
        cfg.UseExternalEditor = false;
        cfg.AutoSignature = true;
        cfg.SplitLongMessages = false;
        Env.App.Data.Signature = "Sig";
        // The format decides the last line of a stored text: %v gives 1.42 and %t the tagline, so
        // a draft with the tagline Hello ends in "Ravlen 1.42", 0xFE and "Hello".
        Env.App.Data.TaglineFormat = QStringLiteral("\xFE Ravlen %v \xFE%t");
    }
    bool Open() {
        PacketFixture f = Packet();
        Env.Ui.Packets << Env.MakePacket(f, "TESTBBS.QWK");
        if (!OpenWithFrame())
            return false;
        // The session's packet close comes through here. close() stands before the && so that the
        // remaining windows are still asked after one refuses, and false as the result keeps the
        // packet open.
        Env.Ui.CloseChildWindows = [this](bool) {
            bool all = true;
            for (QMdiSubWindow *sub : Frame->MdiArea()->subWindowList())
                all = sub->close() && all;
            return all;
        };
        return true;
    }
    PacketState &State() { return Env.Session->State(); }
    TWriteWindow *Editor(const QString &text, int confIndex = -1) {
        ReplyDraft draft;
        draft.From = "TEST USER";
        draft.To = "JANE DOE";
        draft.Subject = "Re: Lunch";
        draft.RefNumber = "11";
        // Index 0 is a valid row of the table, so a negative value stands for "not given" and
        // selects General.
        draft.ConfIndex = confIndex >= 0 ? confIndex : State().Table.IndexOf(kGeneral);
        draft.Tagline = "Hello";
        TWriteWindow *editor = OpenDraftEditor(*Frame, draft);
        if (editor)
            editor->Editor()->setPlainText(text);
        return editor;
    }
    bool RepliesChangedSent() const {
        for (const auto &m : Frame->Messages)
            if (m.Number == pm_RepliesChanged)
                return true;
        return false;
    }
    // The file as it stands in the work directory, before packing. Block 0 holds the BBS name, so
    // the first header starts at byte 128 and its text at 256.
    QByteArray ReplyFile() { return ReadAll(Env.WorkFile("TestBBS.TMP")); }
};

// Acts on the next modal dialog once its own event loop shows it.
void OnNextDialog(const std::function<void(QDialog *)> &act) {
    // A modal dialog blocks its caller in exec(), so the action has to come from a timer that the
    // dialog's own loop serves. OnNextDialog itself returns at once, which is why the lambda keeps
    // copies of both captures.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before act runs, since act may open another dialog whose loop would fire the
        // timer a second time.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

void Click(QDialog *dialog, int id) {
    if (auto *button = FindControl<QPushButton>(dialog, id))
        button->click();
}

QStringList Items(QDialog *dialog, int id) {
    QStringList items;
    if (auto *list = FindControl<QListWidget>(dialog, id))
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
    return items;
}

QByteArray Field(const QByteArray &header, int offset, int size) {
    return header.mid(offset, size);
}

} // namespace

class TestWriteStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savedReplyReachesReplyPacket();
    void storeWithoutSignature();
    void failedStoreKeepsEditorAndText();
    void packetCloseAsksToStore_data();
    void packetCloseAsksToStore();
    void editedReplyMarksOldVersionOnlyWhenStillThere();
    void replyFromReaderReachesReplyPacket();
    void saveCcStoresOneCopyPerRecipient();
    void carbonDialogRefusesEmptyList();
};

void TestWriteStore::savedReplyReachesReplyPacket() {
    StoreEnv s;
    QVERIFY(s.Open());
    QPointer<TWriteWindow> editor = s.Editor("See you there.\n\nBye\n\n");
    QVERIFY(editor);
    QPushButton *save = editor->Button(cm_SaveMessage);
    QVERIFY(save && save->isEnabled());
    save->click();
    QTRY_VERIFY(!editor);
    QVERIFY(s.RepliesChangedSent());
    QVERIFY2(s.Env.Prompter.Boxes().empty(), "no box expected");
    QCOMPARE(s.Env.App.Run.ReplyCount, 1);

    QVERIFY(s.Env.Session->ClosePacket());
    const QString rep = s.Env.RepDir() + "/TestBBS.REP";
    QProcess list;
    // -Z1 prints bare member names, one to a line, so the comparison also proves that the archive
    // holds nothing else.
    list.start("unzip", {"-Z1", rep});
    QVERIFY(list.waitForFinished(-1));
    QCOMPARE(list.readAllStandardOutput(), QByteArray("TestBBS.MSG\n"));
    QVERIFY(UnzipTo(rep, s.Env.Temp.filePath("out")));
    const QByteArray msg = ReadAll(s.Env.Temp.filePath("out/TestBBS.MSG"));
    // Three blocks: the BBS name, the header and the text. The text has 47 bytes (16 + 5 + 5 + 15
    // + 6) and is filled up with blanks to 128.
    QCOMPARE(msg.size(), 3 * 128);
    QCOMPARE(msg.left(128), QByteArray("TestBBS").leftJustified(128));
    const QByteArray h = msg.mid(128, 128);
    QCOMPARE(h.at(0), ' ');
    QCOMPARE(Field(h, 1, 7), QByteArray("7      "));
    QVERIFY(ParseHeaderDate(Field(h, 8, 8)).isValid());
    QVERIFY(ParseHeaderTime(Field(h, 16, 5)).isValid());
    QCOMPARE(Field(h, 21, 25), QByteArray("JANE DOE").leftJustified(25));
    QCOMPARE(Field(h, 46, 25), QByteArray("TEST USER").leftJustified(25));
    QCOMPARE(Field(h, 71, 25), QByteArray("Re: Lunch").leftJustified(25));
    QCOMPARE(Field(h, 96, 12), QByteArray(12, ' '));
    QCOMPARE(Field(h, 108, 8), QByteArray("11      "));
    // The count of blocks includes the header itself: one header and one text block give 2.
    QCOMPARE(Field(h, 116, 6), QByteArray("2     "));
    QCOMPARE(quint8(h.at(122)), quint8(0xE1));
    // The length is given because the second byte is NUL. The number is stored low byte first, so
    // 7 is 07 00.
    QCOMPARE(Field(h, 123, 2), QByteArray("\x07\x00", 2));
    QCOMPARE(Field(h, 125, 2), QByteArray("\x01\x00", 2));
    QCOMPARE(h.at(127), ' ');
    // 0xE3 ends a line. The literal is split before Bye because B is a hexadecimal digit and would
    // be read as part of the escape. The breaks at the end of the editor's text do not pile up:
    // one blank line is left before the signature and one before the tagline.
    const QByteArray text = "See you there.\xE3\xE3"
                            "Bye\xE3\xE3"
                            "Sig\xE3\xE3\xFE Ravlen 1.42 \xFE"
                            "Hello\xE3";
    QCOMPARE(msg.mid(256), text.leftJustified(128));
}

void TestWriteStore::storeWithoutSignature() {
    StoreEnv s;
    QVERIFY(s.Open());
    QPointer<TWriteWindow> editor = s.Editor("Short");
    QVERIFY(editor);
    QVERIFY(editor->HandleCommand(cm_SaveNoSignature));
    QTRY_VERIFY(!editor);
    // trimmed() takes off the blanks that fill the block; 0xE3 does not count as white space, so
    // the closing line end stays in the comparison.
    QCOMPARE(s.ReplyFile().mid(256).trimmed(), QByteArray("Short\xE3\xE3\xFE Ravlen 1.42 \xFE"
                                                          "Hello\xE3"));
}

void TestWriteStore::failedStoreKeepsEditorAndText() {
    StoreEnv s;
    QVERIFY(s.Open());
    // The replies pseudo-conference takes no reply.
    QPointer<TWriteWindow> editor = s.Editor("Keep me", s.State().RepliesIndex);
    QVERIFY(editor);
    s.Env.Prompter.Queue(PromptAnswer::Ok);
    // True means that the command was taken, not that the store worked; the box, the counter and
    // the open editor tell the outcome.
    QVERIFY(editor->HandleCommand(cm_SaveMessage));
    QApplication::processEvents();
    QVERIFY(editor);
    QVERIFY(!editor->Saved());
    QCOMPARE(editor->Editor()->Line(1), std::optional<QString>("Keep me"));
    QCOMPARE(int(s.Env.Prompter.Boxes().size()), 1);
    QCOMPARE(s.Env.Prompter.Boxes()[0].caption, QString("Error"));
    QCOMPARE(s.Env.Prompter.Boxes()[0].icon, PromptIcon::Stop);
    QVERIFY(!s.RepliesChangedSent());
    QCOMPARE(s.Env.App.Run.ReplyCount, 0);
}

void TestWriteStore::packetCloseAsksToStore_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("storable");
    QTest::addColumn<int>("replies");
    QTest::addColumn<bool>("closed");
    QTest::newRow("no: closes without storing") << false << true << 0 << true;
    QTest::newRow("yes: stores, then closes") << true << true << 1 << true;
    QTest::newRow("yes, store fails: editor and packet stay") << true << false << 0 << false;
}

void TestWriteStore::packetCloseAsksToStore() {
    QFETCH(bool, yes);
    QFETCH(bool, storable);
    QFETCH(int, replies);
    QFETCH(bool, closed);
    StoreEnv s;
    QVERIFY(s.Open());
    QPointer<TWriteWindow> editor = s.Editor("Closing text", storable ? -1 : s.State().RepliesIndex);
    QVERIFY(editor);
    s.Env.Prompter.Queue(yes ? PromptAnswer::Yes : PromptAnswer::No);
    // The second answer is for the error box, which follows the question; answers are used in the
    // order they are queued.
    if (!storable)
        s.Env.Prompter.Queue(PromptAnswer::Ok);
    QCOMPARE(s.Env.Session->ClosePacket(), closed);
    QApplication::processEvents();
    const ScriptedPrompter::Box &ask = s.Env.Prompter.Boxes().at(0);
    QCOMPARE(ask.caption, QString("Ravlen Reader"));
    QCOMPARE(ask.text, QString("You have an unsaved reply, would you like to save it?"));
    QCOMPARE(ask.buttons, PromptButtons::YesNo);
    if (closed)
        QTRY_VERIFY(editor.isNull());
    QCOMPARE(editor.isNull(), closed);
    QCOMPARE(s.Env.Session->IsOpen(), !closed);
    // The closing flag has to be down again after either outcome; left up after a refusal, it
    // would make a later cancel look like a packet close.
    QVERIFY(!s.Env.App.Run.Closing);
    if (closed) {
        const QString rep = s.Env.RepDir() + "/TestBBS.REP";
        QCOMPARE(QFile::exists(rep), replies > 0);
    } else {
        QCOMPARE(editor->Editor()->Line(1), std::optional<QString>("Closing text"));
        QCOMPARE(s.Env.App.Run.ReplyCount, 0);
        // The packet can still be closed once the reply goes.
        editor->HandleCommand(cm_CancelMessage);
        QVERIFY(s.Env.Session->ClosePacket());
    }
}

void TestWriteStore::editedReplyMarksOldVersionOnlyWhenStillThere() {
    for (const bool changedMeanwhile : {false, true}) {
        StoreEnv s;
        QVERIFY(s.Open());
        QPointer<TWriteWindow> first = s.Editor("Old text");
        QVERIFY(first);
        QVERIFY(first->HandleCommand(cm_SaveMessage));
        QTRY_VERIFY(!first);
        const QByteArray oldHeader = s.ReplyFile().mid(128, 128);
        QwkHeader header = QwkHeader::FromBytes(oldHeader);
        QPointer<TWriteWindow> again = EditStoredReply(*s.Frame, header, 1, std::nullopt);
        QVERIFY(again);
        QVERIFY(again->EditingStored());
        if (changedMeanwhile) {
            // Another store wrote over the block: its subject differs.
            QFile &file = *s.State().Replies;
            file.seek(128 + QwkHeader::kSubjectOffset);
            file.write("Other");
            file.flush();
        }
        again->Editor()->setPlainText("New text");
        QVERIFY(again->HandleCommand(cm_SaveMessage));
        QTRY_VERIFY(!again);
        const QByteArray file = s.ReplyFile();
        // One block for the BBS name and two for each version: the new reply is appended with its
        // header at block 3, and the old one stays in place.
        QCOMPARE(file.size(), 5 * 128);
        // 0xE2 marks the old version as replaced. If the header on disk no longer matches the one
        // the editor was opened with, its mark stays 0xE1, so a reply written there in the
        // meantime is not struck out.
        QCOMPARE(quint8(file.at(128 + QwkHeader::kActiveOffset)),
                 changedMeanwhile ? quint8(0xE1) : quint8(0xE2));
        QCOMPARE(quint8(file.at(3 * 128 + QwkHeader::kActiveOffset)), quint8(0xE1));
        // The old header is otherwise as it was.
        QByteArray kept = file.mid(128, 128);
        // The status byte may differ, so it is put back before comparing. The overwritten subject
        // makes the headers unequal in the second pass.
        kept[QwkHeader::kActiveOffset] = oldHeader[QwkHeader::kActiveOffset];
        QCOMPARE(kept == oldHeader, !changedMeanwhile);
    }
}

void TestWriteStore::replyFromReaderReachesReplyPacket() {
    StoreEnv s;
    s.Env.App.Cfg.QuoteRep = false;
    s.Env.App.Cfg.AutoSignature = false;
    QVERIFY(s.Open());
    auto *reader = new TReadWindow(*s.Frame, s.State(), s.State().Table.IndexOf(kGeneral), 1);
    reader->SetUp(s.Frame->AddChild(reader));
    QVERIFY(!reader->IsEmpty());
    OnNextDialog([&](QDialog *d) {
        // The editable box takes the tagline as text, and the box for "no tagline" has to be off
        // for it to reach the reply.
        FindControl<QComboBox>(d, THeaderDialog::kTaglineId)->setEditText("Hello");
        FindControl<QCheckBox>(d, THeaderDialog::kNoTaglineId)->setChecked(false);
        Click(d, THeaderDialog::kOkId);
    });
    QVERIFY(reader->HandleCommand(cm_Reply));
    QPointer<TWriteWindow> editor;
    for (TMdiChild *child : s.Frame->Children())
        if (auto *e = qobject_cast<TWriteWindow *>(child))
            editor = e;
    QVERIFY(editor);
    // Copied before the save, because the editor is gone by the time the header is checked.
    const ReplyDraft draft = editor->Draft();
    editor->Editor()->setPlainText("Fine by me.");
    editor->Button(cm_SaveMessage)->click();
    QTRY_VERIFY(!editor);

    QVERIFY(s.Env.Session->ClosePacket());
    const QString rep = s.Env.RepDir() + "/TestBBS.REP";
    QProcess list;
    list.start("unzip", {"-Z1", rep});
    QVERIFY(list.waitForFinished(-1));
    QCOMPARE(list.readAllStandardOutput(), QByteArray("TestBBS.MSG\n"));
    QVERIFY(UnzipTo(rep, s.Env.Temp.filePath("out")));
    const QByteArray msg = ReadAll(s.Env.Temp.filePath("out/TestBBS.MSG"));
    QCOMPARE(msg.size(), 3 * 128);
    const QByteArray h = msg.mid(128, 128);
    QCOMPARE(Field(h, 1, 7), QByteArray("7      "));
    QCOMPARE(Field(h, 21, 25), QByteArray("JANE DOE").leftJustified(25));
    QCOMPARE(Field(h, 71, 25), draft.Subject.left(25).leftJustified(25));
    QCOMPARE(Field(h, 108, 8), QByteArray("11      "));
    QCOMPARE(Field(h, 123, 2), QByteArray("\x07\x00", 2));
    QCOMPARE(msg.mid(256), QByteArray("Fine by me.\xE3\xE3\xFE Ravlen 1.42 \xFE"
                                      "Hello\xE3")
                               .leftJustified(128));
}

void TestWriteStore::saveCcStoresOneCopyPerRecipient() {
    StoreEnv s;
    QVERIFY(s.Open());
    s.Env.App.Cfg.IncludeCCList = false;
    QVERIFY(WriteAll(s.Env.ProgramDir() + "/WhoTo.Rvl", "Carol\r\nDave\r\n"));
    const QString importFile = s.Env.Temp.filePath("names.txt");
    QVERIFY(WriteAll(importFile, "Erin\nFrank\n"));
    QPointer<TWriteWindow> editor = s.Editor("Copied text");
    QVERIFY(editor);
    editor->ChooseFile = [&](QWidget *, const QString &, const QString &, const QString &filter) {
        return filter == "Text Files (*.txt)" ? importFile : QString();
    };
    QStringList shownAddresses;
    QStringList shownRecipients;
    OnNextDialog([&](QDialog *d) {
        shownAddresses = Items(d, TCarbonDialog::kAddressListId);
        shownRecipients = Items(d, TCarbonDialog::kRecipientListId);
        FindControl<QLineEdit>(d, TCarbonDialog::kNameId)->setText("Bob [2:3/4]");
        Click(d, TCarbonDialog::kAddId);
        auto *book = FindControl<QListWidget>(d, TCarbonDialog::kAddressListId);
        book->setCurrentRow(0);
        Click(d, TCarbonDialog::kAddId); // Carol moves over
        Click(d, TCarbonDialog::kImportId);
        auto *list = FindControl<QListWidget>(d, TCarbonDialog::kRecipientListId);
        // The list now reads JANE DOE, Bob, Carol, Erin, Frank; its last row is taken out again,
        // which leaves four copies.
        list->setCurrentRow(list->count() - 1);
        Click(d, TCarbonDialog::kRemoveId); // Frank goes back
        FindControl<QCheckBox>(d, TCarbonDialog::kIncludeListId)->setChecked(true);
        Click(d, TCarbonDialog::kOkId);
    });
    QVERIFY(editor->HandleCommand(cm_SaveCarbonCopy));
    QTRY_VERIFY(!editor);
    QCOMPARE(shownAddresses, (QStringList{"Carol", "Dave"}));
    QCOMPARE(shownRecipients, QStringList{"JANE DOE"});
    QVERIFY(s.Env.App.Cfg.IncludeCCList);
    QCOMPARE(s.Env.App.Run.ReplyCount, 4);
    const QByteArray file = s.ReplyFile();
    const ReplyScan scan = ScanReplyFile(file);
    QCOMPARE(scan.HeaderBlocks.size(), 4);
    QStringList to;
    // Block numbers count from 1, so a header starts at (block - 1) * 128 and its To field 21
    // bytes further on. The text begins at block * 128, which the next check uses.
    for (qint32 block : scan.HeaderBlocks)
        to << QString::fromLatin1(TrimField(QByteArrayView(file).sliced((block - 1) * 128 + 21, 25)));
    QCOMPARE(to, (QStringList{"JANE DOE", "Bob", "Carol", "Erin"}));
    // Bob's copy carries his routing and every copy the list.
    const QByteArray bob = file.mid(scan.HeaderBlocks[1] * 128, 128);
    // The routing line comes first, then the list, whose later names are indented by four blanks
    // to stand under the first one after "CC: ". This takes 61 bytes, so one block is enough to
    // see it.
    QVERIFY(bob.startsWith("@2:3/4\xE3\xE3"
                           "CC: JANE DOE\xE3    Bob\xE3    Carol\xE3    Erin\xE3\xE3"
                           "Copied text\xE3"));
}

void TestWriteStore::carbonDialogRefusesEmptyList() {
    StoreEnv s;
    QVERIFY(s.Open());
    QPointer<TWriteWindow> editor = s.Editor("Text");
    QVERIFY(editor);
    s.Env.Prompter.Queue(PromptAnswer::Ok);
    bool stayed = false;
    OnNextDialog([&](QDialog *d) {
        Click(d, TCarbonDialog::kRemoveAllId);
        Click(d, TCarbonDialog::kOkId);
        // Read inside the callback, while the dialog is up; after HandleCommand returns it would
        // say nothing about the refusal.
        stayed = d->isVisible();
        // The refused OK leaves the modal loop running, so without this click HandleCommand would
        // not return.
        Click(d, TCarbonDialog::kCancelId);
    });
    QVERIFY(editor->HandleCommand(cm_SaveCarbonCopy));
    QVERIFY(stayed);
    QCOMPARE(int(s.Env.Prompter.Boxes().size()), 1);
    QCOMPARE(s.Env.Prompter.Boxes()[0].text, QString("You must address this message to at lease one person"));
    QCOMPARE(s.Env.Prompter.Boxes()[0].caption, QString("Error"));
    QApplication::processEvents();
    QVERIFY(editor);
    QCOMPARE(s.Env.App.Run.ReplyCount, 0);
}

QTEST_MAIN(TestWriteStore)
#include "tst_write_store.moc"
