/*
 * Drives the reader's cm_TaglineThief command end to end against a packet built for each test.
 * ThiefEnv opens a one-message packet, registers stolen.txt in a tagline catalogue and sets up a
 * reader window on it; a test then sends commands to that window. Successful steals go through two
 * scripted dialogs and are checked both in the edit box and in the file on disk. Refusals are
 * checked through the boxes the prompter recorded, with the file still empty.
 */
#include "app/settings.h"
#include "packet/conf_table.h"
#include "read/read_window.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "res/resources.h"
#include "support/fake_frame_services.h"
#include "support/modal_script.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/session_env.h"
#include "support/test_files.h"
#include "support/window_env.h"
#include "write/editor_control.h"
#include "write/get_string_dialog.h"
#include "write/tagline_catalogue.h"
#include "write/tagline_dialogs.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr quint16 kGeneral = 2;

// The reader's tagline thief on a real packet: a message with a tagline line and a catalogue of one file.
class ThiefEnv : public WindowEnv {
public:
    ThiefEnv() {
        Env.App.Cfg.UseWindowPos = false;
        Env.App.Cfg.AllMaximized = false;
        Env.App.Cfg.ListMsgsOnOpen = false;
        Env.App.Cfg.DoTextConversions = false;
    }
    bool Open(const QByteArray &text) {
        PacketFixture f;
        f.SetBbs("Test BBS", "TESTBBS").SetUser("TEST USER").AddConference(kGeneral, "General");
        f.AddMessage({.Conference = kGeneral, .To = "ALL", .From = "AMY", .Subject = "Hi", .Text = text});
        Env.Ui.Packets << Env.MakePacket(f, QStringLiteral("THIEF.QWK"));
        if (!Env.Session->OpenPacket())
            return false;
        // Only the catalogue entry is written, not stolen.txt itself, so whatever Stolen() returns
        // later was put there by the command under test.
        TaglineFileRecord record;
        record.Description = "Stolen";
        record.FileName = Env.ProgramDir() + "/stolen.txt";
        record.IsDefault = true;
        if (!WriteTaglineCatalogue(TaglineCataloguePath(Env.ProgramDir()), {record}).Ok)
            return false;
        Frame = std::make_unique<FakeFrameServices>(Env.App, &Env.Session->State());
        Frame->Window->show();
        // The window takes the conference's index in the table, not its number, hence the IndexOf
        // lookup.
        Reader =
            new TReadWindow(*Frame, Env.Session->State(), Env.Session->State().Table.IndexOf(kGeneral), 1);
        Reader->SetUp(Frame->AddChild(Reader));
        return true;
    }
    QByteArray Stolen() const { return ReadAll(Env.ProgramDir() + "/stolen.txt"); }
    // GetString shows what was taken and OK keeps it; the one file is chosen.
    void AcceptAll(ModalScript &script, QString *shown) {
        // The text is read before the click, while the dialog is still open. The lambda keeps the
        // bare pointer, so the caller's string must live until the script has run.
        script.Then("GetString", [shown](QDialog *d) {
            *shown = FindControl<QLineEdit>(d, TGetStringDialog::kEditId)->text();
            QTest::mouseClick(FindControl<QPushButton>(d, 1), Qt::LeftButton);
        });
        script.Then("SelectTaglineFile",
                    [](QDialog *d) { QTest::mouseClick(FindControl<QPushButton>(d, 1), Qt::LeftButton); });
    }

    // Stays null until Open gets past its early returns, so tests must verify Open before using
    // it.
    TReadWindow *Reader = nullptr;
};

} // namespace

class TestTaglineThief : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InitResources(); }
    void commandIsBuilt() { QVERIFY(!Resources::NotBuiltYet(cm_TaglineThief)); }
    void stealsTaglineLineOfShownMessage();
    void stealsSelectionWithinOneLine();
    void refusesSelectionOverLines();
    void tellsWhenThereIsNothingToSteal();
};

void TestTaglineThief::stealsTaglineLineOfShownMessage() {
    ThiefEnv t;
    QVERIFY(t.Open("Hello there\n---\n\xFE Other 2.0 \xFE Borrowed, with thanks\n"));
    ModalScript script;
    QString shown;
    t.AcceptAll(script, &shown);
    QVERIFY(t.Reader->HandleCommand(cm_TaglineThief));
    QVERIFY(script.Done());
    // The box shows everything after the second \xFE, leading space included; the file line
    // compared next has lost that space and gained CR LF.
    QCOMPARE(shown, QStringLiteral(" Borrowed, with thanks"));
    QCOMPARE(t.Stolen(), QByteArray("Borrowed, with thanks\r\n"));
    QCOMPARE(t.Env.Prompter.Boxes().size(), size_t(0));
}

void TestTaglineThief::stealsSelectionWithinOneLine() {
    ThiefEnv t;
    QVERIFY(t.Open("Words to live by: never quote the whole message\nsecond line\n"));
    QVERIFY(t.Reader->HandleCommand(cm_SelectAll)); // shows the plain view
    TEditorControl *plain = t.Reader->PlainView();
    // Columns count from 1 and the end is exclusive: "Words to live by: " fills columns 1 to 18,
    // and the 29 characters from 19 end just before 48. This replaces the selection made by
    // cm_SelectAll.
    plain->SelectRange({1, 19, 1, 48});
    ModalScript script;
    QString shown;
    t.AcceptAll(script, &shown);
    QVERIFY(t.Reader->HandleCommand(cm_TaglineThief));
    QVERIFY(script.Done());
    QCOMPARE(shown, QStringLiteral("never quote the whole message"));
    QCOMPARE(t.Stolen(), QByteArray("never quote the whole message\r\n"));
}

void TestTaglineThief::refusesSelectionOverLines() {
    ThiefEnv t;
    QVERIFY(t.Open("first line\n---\n* a * b\n"));
    QVERIFY(t.Reader->HandleCommand(cm_SelectAll));
    t.Reader->PlainView()->SelectRange({1, 3, 2, 2});
    QVERIFY(t.Reader->HandleCommand(cm_TaglineThief));
    // A failed QCOMPARE returns from the test, so checking the count first keeps Boxes()[0] from
    // being read on an empty list.
    QCOMPARE(t.Env.Prompter.Boxes().size(), size_t(1));
    QCOMPARE(t.Env.Prompter.Boxes()[0].text, QStringLiteral("Text to steal can't span multiple lines"));
    QCOMPARE(t.Env.Prompter.Boxes()[0].caption, QStringLiteral("Error"));
    QVERIFY(t.Stolen().isEmpty());
}

void TestTaglineThief::tellsWhenThereIsNothingToSteal() {
    ThiefEnv t;
    // There is text after the "---" line but no separator marks as in the stealing test, so with
    // nothing selected the command finds no tagline and answers with an information box.
    QVERIFY(t.Open("No tagline here\n---\njust a signature\n"));
    QVERIFY(t.Reader->HandleCommand(cm_TaglineThief));
    QCOMPARE(t.Env.Prompter.Boxes().size(), size_t(1));
    QCOMPARE(t.Env.Prompter.Boxes()[0].caption, QStringLiteral("Tagline Thief"));
    QCOMPARE(t.Env.Prompter.Boxes()[0].icon, PromptIcon::Information);
    QVERIFY(t.Stolen().isEmpty());
}

QTEST_MAIN(TestTaglineThief)
#include "tst_tagline_thief.moc"
