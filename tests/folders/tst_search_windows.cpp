// The search dialogs on a real frame with a packet made by the test: the criteria, the boxes, and the
// hand-over of the matches to the conference list and a reader.
#include "app/main_frame.h"
#include "app/mdi_child.h"
#include "app/settings.h"
#include "folders/search_dialog.h"
#include "folders/search_history.h"
#include "folders/search_progress_dialog.h"
#include "packet/conf_list_lines.h"
#include "packet/conf_list_window.h"
#include "packet/conf_table.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/private_message.h"
#include "read/color_read_wnd.h"
#include "read/conf_choice_box.h"
#include "read/display_lines.h"
#include "read/find_list_model.h"
#include "read/message_list.h"
#include "read/msg_list_window.h"
#include "read/owner_draw_list.h"
#include "read/read_window.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "res/toolbar_resources.h"
#include "support/frame_fixture.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/zip_layout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Stands where the reader goes: it answers the frame's question for its conference as a reader does.
class StandInReader : public TMdiChild {
public:
    explicit StandInReader(int confIndex) : ConfIndex(confIndex) {}
    QString ClassName() const override { return QStringLiteral("ReadMsg"); }
    // The frame finds the reader of a conference by asking its children. This one answers with its
    // own index, and other messages go to the base class.
    qintptr HandleMessage(PrivateMessage &message) override {
        return message.number == pm_FindReader ? ConfIndex : TMdiChild::HandleMessage(message);
    }
    int ConfIndex;
};

// One request to open a reader, as the frame's CreateReader or the opener given to a dialog
// received it. Tests check these records instead of a real reader.
struct ReaderRequest {
    int ConfIndex = 0;
    qint32 Position = 0;
    QStringList Highlight;
};

// The body is the same in every message, so a body search for "dabba" finds them all and the
// header searches depend only on the arguments.
PacketMessage Msg(quint16 conference, const QByteArray &to, const QByteArray &from,
                  const QByteArray &subject) {
    PacketMessage m;
    m.Conference = conference;
    m.To = to;
    m.From = from;
    m.Subject = subject;
    m.Text = "Yabba dabba doo";
    return m;
}

// Puts a picture of the widget into a screenshots folder beside the folder of the test program. A
// failed QVERIFY marks the test as failed but returns only from this helper.
void SaveShot(QWidget *widget, const QString &name) {
    const QString dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../screenshots");
    QDir().mkpath(dir);
    QVERIFY(widget->grab().save(dir + "/" + name));
}

} // namespace

// Each test gets its own home folder, application state, frame and open packet from init, and
// cleanup takes them down again. Tests reach the dialog in two ways: through the frame's command,
// which runs it modally, or through ShowDialog, which leaves it on screen so that its state can be
// read after OK.
class TestSearchWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        InitResources();
        InitToolbarResources();
    }
    void init();
    // The order matters: the frame was built on a reference to State, so it goes first, and the
    // folder with the packet and the INI file goes last.
    void cleanup() {
        Requests.clear();
        Frame.reset();
        State.reset();
        Home.reset();
    }

    void commandOpensDialogWithConferences();
    void checksTheCriteria_data();
    void checksTheCriteria();
    void noMatchKeepsTheDialogOpen();
    void matchesOpenAReaderOnSearch();
    void restrictsTheSearchToTheChosenConference();
    void progressDialogShowsAndStops();
    void readsTheMatchesInARealReader();

private:
    void OpenPacket();
    // The dialog made as the frame's command makes it, shown without a modal loop.
    std::unique_ptr<TSearchDialog> ShowDialog(const QString &text);
    // The frame's command 506 with the text typed and OK pressed.
    void SearchFromFrame(const QString &text, bool bodyOnly);
    QList<TReadWindow *> Readers() const;
    // The index of the SEARCH pseudo-conference belongs to the open packet, so it is asked for
    // anew each time and needs a packet to be open.
    int SearchIndex() const { return Frame->OpenPacket()->SearchIndex; }
    int IndexOfNumber(quint16 number) const { return Frame->OpenPacket()->Table.IndexOf(number); }

    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
    // Filled by the lambdas in OpenPacket and ShowDialog, in the order of the calls.
    QList<ReaderRequest> Requests;
};

// The folder is made and RAVLEN_HOME points to it before the state and the frame exist.
void TestSearchWindows::init() {
    Home = std::make_unique<QTemporaryDir>();
    qputenv("RAVLEN_HOME", Home->path().toUtf8());
    OpenPacket();
}

void TestSearchWindows::OpenPacket() {
    const QByteArray home = Home->path().toUtf8();
    // The welcome screen and the confirmation boxes are switched off, and all paths lead into the
    // temporary folder.
    QVERIFY(PrepareFrameHome(Home->path(), "1.42", true,
                             "ShowBBSWelcome=No\r\nConfirmationMessages=No\r\nQwkPath=" + home +
                                 "\r\nRepPath=" + home + "\r\nWorkDir=" + home + "\r\n"));
    PacketFixture f;
    // Conferences 1 and 2 get three messages each. Conference 2 has a name with blanks around it
    // and conference 3 has none, for the test of the conference list. Only the message from Wilma
    // to Betty names neither Fred nor Barney. Two messages have both names in a single field:
    // "Fred and Barney bowl" as a subject and "Fred and Barney" as an addressee.
    f.SetBbs("Bedrock BBS", "BEDROCK")
        .SetUser("Fred Flintstone")
        .AddConference(1, "General")
        .AddConference(2, "  Rocks and Quarries  ")
        .AddConference(3, "")
        .AddMessage(Msg(1, "All", "Fred Flintstone", "Bowling tonight"))
        .AddMessage(Msg(2, "Barney Rubble", "Wilma", "Dinner"))
        .AddMessage(Msg(2, "Fred Flintstone", "Barney Rubble", "Quarry news"))
        .AddMessage(Msg(1, "Betty", "Wilma", "Shopping"))
        .AddMessage(Msg(1, "All", "Wilma", "Fred and Barney bowl"))
        .AddMessage(Msg(2, "Fred and Barney", "Betty", "Club"));
    QList<ZipFileEntry> entries;
    for (const PacketFile &file : f.Files())
        entries.append({file.Name.toLatin1(), file.Data});
    QFile packet(Home->filePath("BEDROCK.QWK"));
    QVERIFY(packet.open(QIODevice::WriteOnly));
    QVERIFY(packet.write(MakeZip(entries)) > 0);
    packet.close();

    State = std::make_unique<AppState>();
    Frame = std::make_unique<TMainFrame>(*State, QStringList{});
    // The chooser returns the packet's path at once, so no file dialog opens.
    Frame->PacketChooser = [this](const QString &) { return Home->filePath("BEDROCK.QWK"); };
    Frame->CreateReader = [this](FrameServices &, int confIndex, qint32 position,
                                 const QStringList &highlight) -> TMdiChild * {
        Requests.append({confIndex, position, highlight});
        return new StandInReader(confIndex);
    };
    Frame->resize(900, 700);
    Frame->show();
    ScriptedPrompter prompter;
    Frame->RunCommand(cm_OpenPacket);
    QVERIFY(Frame->PacketIsOpen());
    DeliverPendingEvents();
    // Opening the packet may already have asked for a reader. That request is dropped so that the
    // tests count only their own.
    Requests.clear();
    // Only the conference list stays open, so any reader found later comes from the search under
    // test.
    for (QMdiSubWindow *sub : Frame->MdiArea()->subWindowList())
        if (auto *child = qobject_cast<TMdiChild *>(sub->widget());
            child && child->ClassName() != "ListConfs")
            sub->close();
    DeliverPendingEvents();
}

// The opener here records position 1 itself, so only a search through the frame's command shows
// the position that is really passed.
std::unique_ptr<TSearchDialog> TestSearchWindows::ShowDialog(const QString &text) {
    auto dialog =
        std::make_unique<TSearchDialog>(*Frame, [this](int confIndex, const QStringList &highlight) {
            Requests.append({confIndex, 1, highlight});
        });
    dialog->Dialog()->show();
    dialog->TextBox()->setEditText(text);
    return dialog;
}

void TestSearchWindows::commandOpensDialogWithConferences() {
    // The dialog should start on the current conference, so this is set before the command runs.
    State->Run.CurConf = IndexOfNumber(2);
    // A conference whose name is blank is not offered.
    ConfTable &table = Frame->OpenPacket()->Table;
    const int current = table.Current();
    // Select loads the entry into CurEntry, and Store writes the changed copy back. The selection
    // is then put back so that the rename leaves no other trace.
    QVERIFY(table.Select(IndexOfNumber(3)));
    table.CurEntry.Name = "    ";
    table.Store(IndexOfNumber(3));
    table.Select(current);
    QAction *search = Frame->Action(cm_SearchMessages);
    QVERIFY(search);
    QVERIFY(search->isEnabled());
    QStringList lines;
    qint32 selected = 0;
    QString title;
    // trigger does not return while the modal dialog is open, so the checks are queued first and
    // run inside its event loop. The reject at the end closes the dialog and lets trigger return.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        auto *box = FindControl<TConfChoiceBox>(dialog, TSearchDialog::kConferenceId);
        QVERIFY(box);
        // Text and data of a row are joined into one string, so one comparison covers the order,
        // the wording and the index behind each row.
        for (int row = 0; row < box->Model()->Count(); ++row)
            lines << box->Model()->TextAt(row) + "=" + QString::number(box->Model()->DataAt(row));
        selected = box->SelectedData();
        SaveShot(dialog, "SearchMsg.png");
        dialog->reject();
    });
    search->trigger();
    QCOMPARE(title, QString("Search Messages"));
    // All Conferences carries -1, which is no table index. The numbers are right-aligned, the
    // blanks around "Rocks and Quarries" are gone, and conference 3 is missing.
    QCOMPARE(lines,
             (QStringList{"       All Conferences=-1", "    1 General=" + QString::number(IndexOfNumber(1)),
                          "    2 Rocks and Quarries=" + QString::number(IndexOfNumber(2))}));
    QCOMPARE(selected, IndexOfNumber(2));

    // A pseudo-conference is not in the list: All Conferences is chosen. The text and the check
    // boxes start as the settings left them, the history below the text.
    State->Run.CurConf = SearchIndex();
    State->Cfg.LastSearchString = "BEDROCK";
    State->Cfg.SearchTo = false;
    State->Cfg.SearchBody = true;
    // The empty middle entry is dropped on the way, so the box below offers two texts and "TWO" is
    // the second.
    QVERIFY(WriteSearchHistory(ResolveIniName(State->Run.IniFile), {"ONE", "", "TWO"}));
    // OK is not pressed on this dialog, so an empty opener will do.
    const auto dialog = std::make_unique<TSearchDialog>(*Frame, SearchReaderOpener());
    QCOMPARE(dialog->Conferences()->currentIndex(), 0);
    QCOMPARE(dialog->Conferences()->currentText(), TSearchDialog::kAllConferencesText);
    // The last search text is shown although the history does not hold it, and it is not added to
    // the list: the count stays 2.
    QCOMPARE(dialog->TextBox()->currentText(), QString("BEDROCK"));
    QCOMPARE(dialog->TextBox()->count(), 2);
    QCOMPARE(dialog->TextBox()->itemText(1), QString("TWO"));
    QCOMPARE(dialog->TextBox()->lineEdit()->maxLength(), kSearchTextMax);
    QCOMPARE(dialog->FieldBox(TSearchDialog::kToId)->isChecked(), false);
    QCOMPARE(dialog->FieldBox(TSearchDialog::kFromId)->isChecked(), true);
    QCOMPARE(dialog->FieldBox(TSearchDialog::kSubjectId)->isChecked(), true);
    QCOMPARE(dialog->FieldBox(TSearchDialog::kBodyId)->isChecked(), true);
}

void TestSearchWindows::checksTheCriteria_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("anyField");
    QTest::addColumn<QString>("box");
    QTest::newRow("blank text") << "   " << true << "Search expression must not be empty!";
    QTest::newRow("no field") << "fred" << false << "You must select at least one item to search!";
    QTest::newRow("and with or")
        << "a&b|c&d" << true
        << "The search text must not contain both [and] and [or] paramaters!\r\n\r\nPlease use one or the "
           "other, but not both.";
}

// Each row must give exactly one error box and leave the dialog open. No reader is asked for and
// the history stays empty, so the checks come before anything is stored.
void TestSearchWindows::checksTheCriteria() {
    QFETCH(QString, text);
    QFETCH(bool, anyField);
    QFETCH(QString, box);
    ScriptedPrompter prompter;
    const auto dialog = ShowDialog(text);
    // At most From is checked, so the "no field" row has all four boxes clear and the other rows
    // can fail only on their text.
    for (int id :
         {TSearchDialog::kToId, TSearchDialog::kFromId, TSearchDialog::kSubjectId, TSearchDialog::kBodyId})
        dialog->FieldBox(id)->setChecked(anyField && id == TSearchDialog::kFromId);
    // Control 1 is the OK button.
    QTest::mouseClick(FindControl<QPushButton>(dialog->Dialog(), 1), Qt::LeftButton);
    QCOMPARE(int(prompter.Boxes().size()), 1);
    QCOMPARE(prompter.Boxes()[0].caption, QString("Error"));
    QCOMPARE(prompter.Boxes()[0].text, box);
    QCOMPARE(prompter.Boxes()[0].icon, PromptIcon::Exclamation);
    QVERIFY(dialog->Dialog()->isVisible());
    QVERIFY(Requests.isEmpty());
    QVERIFY(ReadSearchHistory(ResolveIniName(State->Run.IniFile)).isEmpty());
}

// A search that finds nothing is still a search that ran: the text is stored in upper case in the
// history and the settings, but the dialog stays open for another try.
void TestSearchWindows::noMatchKeepsTheDialogOpen() {
    ScriptedPrompter prompter;
    const auto dialog = ShowDialog("dino");
    QTest::mouseClick(FindControl<QPushButton>(dialog->Dialog(), 1), Qt::LeftButton);
    QCOMPARE(int(prompter.Boxes().size()), 1);
    QCOMPARE(prompter.Boxes()[0].caption, QString("Text Search"));
    QCOMPARE(prompter.Boxes()[0].text, QString("The search text was not found!"));
    QCOMPARE(prompter.Boxes()[0].icon, PromptIcon::Stop);
    QVERIFY(dialog->Dialog()->isVisible());
    // Rejected is also the result of a dialog that has not been closed, so this shows that accept
    // was not called.
    QCOMPARE(dialog->Dialog()->result(), int(QDialog::Rejected));
    QVERIFY(Requests.isEmpty());
    QCOMPARE(Frame->OpenPacket()->Table.Find(SearchIndex())->Count, 0);
    // The text joins the history even without a match.
    QCOMPARE(ReadSearchHistory(ResolveIniName(State->Run.IniFile)), QStringList{"DINO"});
    QCOMPARE(State->Cfg.LastSearchString, QString("DINO"));
}

void TestSearchWindows::matchesOpenAReaderOnSearch() {
    ScriptedPrompter prompter;
    const QString ini = ResolveIniName(State->Run.IniFile);
    // The second entry differs from the text typed below only in case. It must be replaced by the
    // new upper-case text at the front, not listed twice.
    QVERIFY(WriteSearchHistory(ini, {"older", "Fred & Barney"}));
    // A reader left on SEARCH by an earlier search closes before the new results are written.
    QPointer<StandInReader> old = new StandInReader(SearchIndex());
    Frame->AddChild(old);
    old->show();

    // Queued before the command because RunCommand returns only after the modal dialog has closed.
    // The typed text is in lower case, while the stored text and the highlight words come out in
    // upper case.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto *text = FindControl<QComboBox>(dialog, TSearchDialog::kTextId);
        QCOMPARE(text->count(), 2);
        text->setEditText("fred & barney");
        QTest::mouseClick(FindControl<QPushButton>(dialog, 1), Qt::LeftButton);
    });
    Frame->RunCommand(cm_SearchMessages);
    // Lets windows that were closed with a delayed delete really go before they are checked.
    DeliverPendingEvents();

    QCOMPARE(int(prompter.Boxes().size()), 0);
    QVERIFY(old.isNull());
    QCOMPARE(Requests.size(), 1);
    QCOMPARE(Requests[0].ConfIndex, SearchIndex());
    QCOMPARE(Requests[0].Position, 1);
    QCOMPARE(Requests[0].Highlight, (QStringList{"FRED", "BARNEY"}));
    QCOMPARE(State->Run.CurConf, SearchIndex());
    QCOMPARE(Frame->CurrentContext(), CommandContext::Reader);
    QCOMPARE(ReadSearchHistory(ini), (QStringList{"FRED & BARNEY", "older"}));

    // Fred in To and Barney in From is no match: both must be in one field.
    const ConfEntry *search = Frame->OpenPacket()->Table.Find(SearchIndex());
    // The two matches are the message with the subject "Fred and Barney bowl" and the one
    // addressed to "Fred and Barney".
    QCOMPARE(search->Count, 2);
    TConfListWindow *list = nullptr;
    for (TMdiChild *child : Frame->Children())
        if (child->ClassName() == "ListConfs")
            list = qobject_cast<TConfListWindow *>(child);
    QVERIFY(list);
    // The list may show conferences in another order than the table, so the row is looked up by
    // its table index.
    const int row = int(list->LineIndexes().indexOf(SearchIndex()));
    QVERIFY(row >= 0);
    const QString line = list->List()->Model()->TextAt(row);
    // The row must show the new count. Comparing with a line freshly made from the entry proves
    // that the list was refreshed after the search.
    QCOMPARE(line, ConfListLine(*search, State->Run.MaxConfNameLen));
    QVERIFY2(line.contains("SEARCH") && line.contains(" 2 "), qPrintable(line));
}

void TestSearchWindows::restrictsTheSearchToTheChosenConference() {
    ScriptedPrompter prompter;
    const auto dialog = ShowDialog("fred | barney");
    TConfChoiceBox *box = dialog->Conferences();
    // The row is found through its data, the table index, so the test does not depend on the order
    // of the list.
    box->setCurrentIndex(box->Model()->RowOfData(IndexOfNumber(2)));
    QTest::mouseClick(FindControl<QPushButton>(dialog->Dialog(), 1), Qt::LeftButton);
    QCOMPARE(int(prompter.Boxes().size()), 0);
    QCOMPARE(dialog->Dialog()->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->Dialog()->isVisible());
    // All three messages of conference 2 name Fred or Barney in To, From or Subject.
    QCOMPARE(Frame->OpenPacket()->Table.Find(SearchIndex())->Count, 3);
    QCOMPARE(Requests.size(), 1);
    QCOMPARE(Requests[0].Highlight, (QStringList{"FRED", "BARNEY"}));
    QCOMPARE(State->Cfg.LastSearchString, QString("FRED | BARNEY"));

    const auto all = ShowDialog("fred | barney");
    QCOMPARE(all->Conferences()->currentIndex(), 0); // SEARCH is current now
    QTest::mouseClick(FindControl<QPushButton>(all->Dialog(), 1), Qt::LeftButton);
    // Over all conferences five of the six messages match, all but the one from Wilma to Betty.
    // The count is 5 and not 8, so the second search replaces the earlier results instead of
    // adding to them.
    QCOMPARE(Frame->OpenPacket()->Table.Find(SearchIndex())->Count, 5);
}

void TestSearchWindows::progressDialogShowsAndStops() {
    TSearchProgressDialog progress(Frame.get());
    progress.Show();
    QWidget *window = progress.Dialog();
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    const QPoint centre = window->screen()->availableGeometry().center();
    // One pixel of difference is allowed, since halving an odd width or height rounds.
    QVERIFY(qAbs(window->frameGeometry().center().x() - centre.x()) <= 1);
    QVERIFY(qAbs(window->frameGeometry().center().y() - centre.y()) <= 1);

    progress.SetPercent(37);
    QCOMPARE(progress.Meter()->value(), 37);
    QCOMPARE(progress.PercentText()->text(), QString("37% complete "));
    // A position beyond the range is held at the end of the meter: 250 becomes 100.
    SendPrivateMessage(progress.Meter(), pm_MeterPosition, 250, 0);
    QCOMPARE(progress.Meter()->value(), 100);
    SaveShot(window, "SearchDlg.png");

    // The scan sees the dialog only through these hooks. It asks StopRequested, which must be
    // false until the user acts.
    const SearchHooks hooks = progress.Hooks();
    QVERIFY(!hooks.StopRequested());
    // Closing the box asks for a stop as the button does; the scan closes it.
    window->close();
    QVERIFY(hooks.StopRequested());
    QVERIFY(window->isVisible());
    // A second dialog is needed for the button, because the first has already been asked to stop.
    TSearchProgressDialog other(Frame.get());
    other.Show();
    QTest::mouseClick(FindControl<QPushButton>(other.Dialog(), TSearchProgressDialog::kStopId),
                      Qt::LeftButton);
    QVERIFY(other.StopPressed());
    other.Close();
    progress.Close();
    QVERIFY(!window->isVisible());
}

// The boxes are set to either the body alone or the three header fields, so what the settings held
// before has no effect. The lambda may hold references to the arguments, since RunCommand does not
// return until the dialog is done.
void TestSearchWindows::SearchFromFrame(const QString &text, bool bodyOnly) {
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        FindControl<QComboBox>(dialog, TSearchDialog::kTextId)->setEditText(text);
        for (int id : {TSearchDialog::kToId, TSearchDialog::kFromId, TSearchDialog::kSubjectId})
            FindControl<QCheckBox>(dialog, id)->setChecked(!bodyOnly);
        FindControl<QCheckBox>(dialog, TSearchDialog::kBodyId)->setChecked(bodyOnly);
        QTest::mouseClick(FindControl<QPushButton>(dialog, 1), Qt::LeftButton);
    });
    Frame->RunCommand(cm_SearchMessages);
    DeliverPendingEvents();
}

// The cast picks out real readers only: the conference list and a StandInReader are left out.
QList<TReadWindow *> TestSearchWindows::Readers() const {
    QList<TReadWindow *> readers;
    for (TMdiChild *child : Frame->Children())
        if (auto *reader = qobject_cast<TReadWindow *>(child))
            readers << reader;
    return readers;
}

// The whole road: the frame's own reader opens on SEARCH and marks the words it was handed.
void TestSearchWindows::readsTheMatchesInARealReader() {
    ScriptedPrompter prompter;
    State->Cfg.DoEffects = true;
    // The quick list is opened below, by its command.
    State->Cfg.ListMsgsOnOpen = false;
    // Takes the place of the recording lambda from OpenPacket, so Requests stays empty in this
    // test.
    Frame->CreateReader = CreateReadWindow;
    SearchFromFrame("dabba", true);
    QCOMPARE(int(prompter.Boxes().size()), 0);
    QCOMPARE(Readers().size(), 1);
    TReadWindow *reader = Readers().first();
    QCOMPARE(reader->ConfIndex(), SearchIndex());
    // Every message has the same body, so all six match.
    QCOMPARE(reader->List()->Count(), 6);
    QCOMPARE(Frame->CurrentContext(), CommandContext::Reader);
    QStringList marked;
    const DisplayLines &lines = reader->ColourView()->Lines();
    for (qsizetype i = 0; i < lines.Count(); ++i)
        for (const TextRun &run : lines.Line(i).Runs)
            if (run.Style == kStyleHighlight)
                marked << QString::fromLatin1(run.Text);
    // The mark covers the text as the message has it, in lower case, although search terms are
    // held in upper case. "Yabba" is not marked, since it contains only "abba".
    QCOMPARE(marked, QStringList{"dabba"});

    // A second search replaces the reader on SEARCH and its quick list instead of leaving them on the
    // old results.
    reader->HandleCommand(cm_MessageIndex);
    DeliverPendingEvents();
    // The quick list and the reader are both held by QPointer, so the checks after the second
    // search can tell whether each was destroyed.
    QPointer<TMsgListWindow> list = reader->LinkedList();
    QVERIFY(list);
    QPointer<TReadWindow> first = reader;
    SearchFromFrame("fred & barney", false);
    DeliverPendingEvents();
    QVERIFY(first.isNull());
    QVERIFY(list.isNull());
    QCOMPARE(Readers().size(), 1);
    // The new reader holds the two messages with both names in one header field, not the six of
    // the first search.
    QCOMPARE(Readers().first()->List()->Count(), 2);
}

// These tests show widgets, so they need the full QApplication that this macro makes.
QTEST_MAIN(TestSearchWindows)
#include "tst_search_windows.moc"
