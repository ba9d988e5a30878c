/*
 * Drives the conference list window of a mail reader through Qt Test. Most tests build a small
 * mail packet, have Start write settings and packet into a temporary directory and open it in a
 * real main frame, then act on the list by mouse, key or frame command. Results are read back from
 * the list's lines, the shared program state, the reply files on disk and the message boxes a
 * scripted prompter noted. Answers to boxes and dialogs have to be set up before the action that
 * raises them, because that action does not return until they are answered.
 */
#include "app/main_frame.h"
#include "app/mdi_child.h"
#include "app/settings.h"
#include "packet/conf_list_lines.h"
#include "packet/conf_list_window.h"
#include "packet/conf_table.h"
#include "packet/control_message.h"
#include "packet/ndx_record.h"
#include "packet/reply_file.h"
#include "platform/help.h"
#include "platform/private_message.h"
#include "read/find_conf_dialog.h"
#include "read/find_list_model.h"
#include "read/owner_draw_list.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "res/resources.h"
#include "res/toolbar_resources.h"
#include "support/fake_frame_services.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/session_env.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Makes missing parent directories first, so callers can name a file in a folder that does not
// exist yet. A short write counts as failure, just like a failed open.
bool WriteFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The packet most tests open. Table indexes: 0 Main Board (2), 1 Empty (0), 2 Swap Shop (1),
// 3 a conference without a name (1), 4 Ham Radio (0), then PERSONAL (1), REPLIES, SEARCH, TAGGED.
PacketFixture Packet(const QByteArray &doorId = "DOOR = QMAIL\r\nCONTROLNAME = QMAIL\r\n") {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    // The first argument is the conference number, which is not the table index: Swap Shop has
    // number 12 but index 2, as the third conference added.
    f.AddConference(0, "Main Board").AddConference(7, "Empty").AddConference(12, "Swap Shop");
    f.AddConference(30, "").AddConference(44, "Ham Radio");
    f.AddMessage({.Conference = 0, .To = "ALL", .From = "SYSOP", .Subject = "Hello", .Text = "Hi all"});
    // Addressed to the packet's user, so it counts twice in the list: once in Main Board's 2
    // messages and once as PERSONAL's 1.
    f.AddMessage({.Conference = 0, .To = "TEST USER", .From = "BOB", .Subject = "For you", .Text = "Yours"});
    f.AddMessage({.Conference = 12, .To = "ALL", .From = "AMY", .Subject = "Radio", .Text = "For sale"});
    f.AddMessage({.Conference = 30, .To = "ALL", .From = "AMY", .Subject = "Blank", .Text = "Nameless"});
    // An empty doorId leaves the packet without door information; requestProblems uses this and
    // sets the control name by hand.
    if (!doorId.isEmpty())
        f.SetDoorId(doorId);
    return f;
}

// The expected lines have the number right-aligned in five columns, a blank, the name, and a count
// that ends in the same column on each line. Pseudo-conferences have blanks where the number would
// be. RowOf compares whole lines, so a changed count, such as REPLIES with 2 instead of 1, is no
// longer found.
const QString kPersonalLine = "      PERSONAL          1 Msgs";
const QString kMainLine = "    0 Main Board        2 Msgs";
const QString kEmptyLine = "    7 Empty             0 Msgs";
const QString kSwapLine = "   12 Swap Shop         1 Msgs";
const QString kBlankLine = "   30 Blank             1 Msgs";
const QString kHamLine = "   44 Ham Radio         0 Msgs";
const QString kRepliesLine = "      REPLIES           1 Msgs";
// Table indexes, as held in CurConf and sent with messages, not the conference numbers printed in
// the lines.
constexpr int kMainIndex = 0;
constexpr int kEmptyIndex = 1;
constexpr int kSwapIndex = 2;

// Writes down the requests to open a reader that reach the frame.
class ReaderRequests : public QObject {
public:
    // One pair for each request, in order of arrival: wParam, which the tests expect to be the
    // conference's table index, and lParam, expected to be 1.
    QList<QPair<qintptr, qintptr>> Seen;

protected:
    // Only watches. Returning false lets the frame go on to handle each event as usual, and the
    // type test has to come before the cast because events of other types are not PrivateMessage
    // objects.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == PrivateMessage::EventType()) {
            const auto *m = static_cast<PrivateMessage *>(event);
            if (m->number == pm_OpenReader)
                Seen.append({m->wParam, m->lParam});
        }
        return false;
    }
};

// Stands where a reader window will be: it answers which conference it shows.
class StandInReader : public TMdiChild {
public:
    explicit StandInReader(int conference) : Conference(conference) {}
    QString ClassName() const override { return QStringLiteral("ReadMsg"); }
    // Replies to pm_FindReader with the conference index it was built with and to other messages
    // with 0. For Main Board, index 0, the two replies are the same number.
    qintptr HandleMessage(PrivateMessage &m) override { return m.number == pm_FindReader ? Conference : 0; }
    int Conference;
};

// Clicks the check box where a user would: on its square.
void ClickBox(TConfListWindow *list) {
    // A check box reacts only to clicks on its square and text, not on the blank rest of the
    // widget, so the click goes 8 pixels from the left edge at half height rather than to the
    // centre.
    QCheckBox *box = list->MailOnlyBox();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Put in with SetHelp in place of the real help viewer, it keeps the context numbers asked for, in
// order, and opens nothing.
class RecordingHelp : public HelpViewer {
public:
    QList<int> Contexts;
    void ShowContext(int context) override { Contexts.append(context); }
};

// Answers the real "FindConf" dialog: notes what it showed, types more text, then OK or Cancel.
class FindConfAnswer : public QObject {
public:
    // A modal dialog keeps the calling test waiting, so the answer has to come from inside the
    // dialog's own event loop. The zero timer started here fires there. Create the object before
    // the key or command that opens the dialog, and keep it in scope until that call returns.
    FindConfAnswer(QString typed, bool accept) : Typed(std::move(typed)), Accept(accept) {
        connect(&Poll, &QTimer::timeout, this, [this] {
            // With no modal dialog up, or a different one, this pass does nothing and the timer
            // tries again on the next.
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "FindConf")
                return;
            // Stopped before typing, so that a later tick cannot answer the dialog a second time.
            Poll.stop();
            auto *edit = FindControl<QLineEdit>(dialog, TFindConfDialog::kEditId);
            // Without its edit field the dialog is cancelled, which ends the modal loop. Seen
            // stays false, so a test that checks it fails instead of hanging.
            if (!edit) {
                dialog->reject();
                return;
            }
            // Read before typing, so it holds only what the dialog opened with. The typed text is
            // then added to it: "h" from type-ahead plus "am" searches for "ham".
            Shown = edit->text();
            Seen = true;
            QTest::keyClicks(edit, Typed);
            QTest::keyClick(edit, Accept ? Qt::Key_Return : Qt::Key_Escape);
        });
        Poll.start(0);
    }
    bool Seen = false;
    QString Shown;

private:
    QString Typed;
    bool Accept;
    QTimer Poll;
};

} // namespace

class TestConfListWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listsConferencesWithMail();
    void mailOnlyBoxShowsEmptyConferences();
    void repliesFromBeforeEnableSaving();
    void fontGivesLineHeight();
    void doubleClickAndEnterOpenReader();
    void emptyConference_data();
    void emptyConference();
    void tracksReadWindows_data();
    void tracksReadWindows();
    void addDropRequests_data();
    void addDropRequests();
    void requestProblems_data();
    void requestProblems();
    void closingWindowClosesPacket();
    void controlOneClosesToo();
    void exitClosesWithoutAsking();
    void placement_data();
    void placement();
    void opensWideEnoughForLongestLine_data();
    void opensWideEnoughForLongestLine();
    void widthStaysInsideMdiArea();
    void rectangleStoredOnClose_data();
    void rectangleStoredOnClose();
    void selectAndMoveCommands();
    void findCommandsAndHelp();
    void typeAheadOpensFindConf();
    void activationSetsContext();
    void fiveThousandConferences();

private:
    // Starts the program with the settings lines given, then opens the fixture as a packet kept in
    // the work directory.
    bool Start(PacketFixture &&fixture, const QByteArray &iniLines = {}, const CfgData *cfg = nullptr,
               QSize frameSize = {900, 700});
    // Looks the window up afresh on each call and gives null once it is closed, which the closing
    // tests check with !List(). Lines and RowOf need the window to be open.
    TConfListWindow *List() const { return FindConferenceList(*Frame); }
    QStringList Lines() const;
    // Gives -1 when no line has exactly this text.
    int RowOf(const QString &line) const { return int(Lines().indexOf(line)); }
    QString Work(const QString &name) const { return Home->path() + "/Work/" + name; }

    // These four are released from last to first, since the frame works on the state and both use
    // files in the directory. Frame and State stay null until Start has run.
    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<ScriptedPrompter> Prompter;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
    // Lives as long as the test object, so it outlasts each frame it is installed on. Only its
    // list is cleared between tests.
    ReaderRequests Requests;
};

// Qt Test calls this once before the first test, while init and cleanup run around each test
// function and each of its data rows.
void TestConfListWindow::initTestCase() {
    InitResources();
    InitToolbarResources();
}

// A new directory each time keeps settings, packets and reply files of one row from reaching the
// next. The variable has to be set again because the path changes, and before Start builds the
// program.
void TestConfListWindow::init() {
    Home = std::make_unique<QTemporaryDir>();
    qputenv("RAVLEN_HOME", Home->path().toUtf8());
    Prompter = std::make_unique<ScriptedPrompter>();
    Requests.Seen.clear();
}

// The frame goes first because it was built on the state. The directory goes last, as its
// destructor deletes the files that closing the frame may still use.
void TestConfListWindow::cleanup() {
    Frame.reset();
    State.reset();
    Prompter.reset();
    Home.reset();
}

// Works in a fixed order: settings files, state, frame, first paint, packet files, then the open
// command. It stops with false at the first step that fails, so callers wrap it in QVERIFY to end
// the test there. By default confirmations are off, so a test that expects the question on closing
// passes its own ConfirmationMessages=Yes line.
bool TestConfListWindow::Start(PacketFixture &&fixture, const QByteArray &iniLines, const CfgData *cfg,
                               QSize frameSize) {
    const QString home = Home->path();
    // The test's own lines come first: of two equal keys the first is the one read.
    const QByteArray ini = "[Ravlen]\r\n" + iniLines +
                           "Version=1.42\r\nFileOpenOnLoad=No\r\nUseSound=No\r\nShowBBSWelcome=No\r\n"
                           "ConfirmationMessages=No\r\nWorkDir=" +
                           home.toUtf8() + "\r\nQwkPath=" + home.toUtf8() +
                           "/qwk\r\nRepPath=" + home.toUtf8() + "/rep\r\nRvlDir=" + home.toUtf8() + "\r\n";
    // Without a cfg from the test, the default settings are written. All three files have to be in
    // place before the state and the frame are built.
    if (!WriteFile(home + "/RAVLEN.INI", ini) ||
        !WriteFile(home + "/RAVLEN.CFG", (cfg ? *cfg : CfgData::Defaults(20)).ToBytes()) ||
        !WriteFile(home + "/RvlExit.Rvl", "Exit Ok\r\n"))
        return false;
    State = std::make_unique<AppState>();
    Frame = std::make_unique<TMainFrame>(*State, QStringList{});
    Frame->resize(frameSize);
    Frame->show();
    // The focus checks need an active window, because Qt reports no application focus widget while
    // none of its windows is active.
    if (!QTest::qWaitForWindowActive(Frame.get()))
        return false;
    // The first paint's work is queued behind the show.
    QCoreApplication::processEvents();
    if (!Frame->FirstPaintDone())
        return false;
    // Installed after the start-up work but before the packet is opened, so a reader request made
    // by the opening itself would be seen too.
    Frame->installEventFilter(&Requests);
    // The packet the last run left in the work directory is what "Open" takes up.
    if (!fixture.Write(home + "/Work") || !WriteFile(home + "/qwk/FIXTURE.QWK", "packet") ||
        !WriteFile(Work("SaveInfo.RVL"), QFile::encodeName(home + "/qwk/FIXTURE.QWK") + "\r\n"))
        return false;
    // Opening leaves work in the event queue, so the events are run before the result is judged.
    // Success needs both an open packet and a list window.
    Frame->RunCommand(cm_OpenPacket);
    QCoreApplication::processEvents();
    return State->Run.PacketOpen && List();
}

// Asks the model for the text of each row from top to bottom. In a test that counts formatted
// lines, do not call it between the two readings of the count, as it goes through the whole list.
QStringList TestConfListWindow::Lines() const {
    QStringList lines;
    const FindListModel *model = List()->List()->Model();
    for (int row = 0; row < model->rowCount(); ++row)
        lines << model->data(model->index(row)).toString();
    return lines;
}

// Checks the state right after opening: only conferences with messages are listed, with PERSONAL
// ahead of the numbered ones, and no box has come up.
void TestConfListWindow::listsConferencesWithMail() {
    QVERIFY(Start(Packet()));
    TConfListWindow *list = List();
    QCOMPARE(list->windowTitle(), QString("Conference List"));
    QCOMPARE(list->ClassName(), QString("ListConfs"));
    const QIcon icon = Resources::Icon("File_Cabinet2");
    QVERIFY(!icon.isNull());
    // QIcon has no comparison of its own, so both icons are drawn at the same size and their
    // images compared.
    QCOMPARE(list->SubWindow()->windowIcon().pixmap(32).toImage(), icon.pixmap(32).toImage());
    QCOMPARE(list->palette().color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(FindControl<QCheckBox>(list, TConfListWindow::kMailOnlyId), list->MailOnlyBox());
    QCOMPARE(FindControl<TOwnerDrawList>(list, TConfListWindow::kListId), list->List());
    QCOMPARE(list->MailOnlyBox()->text(), QString("Confs With Mail Only"));
    QVERIFY(list->MailOnlyBox()->isChecked());
    QCOMPARE(list->MailOnlyBox()->geometry().topLeft(), QPoint(4, 0));
    QCOMPARE(list->List()->geometry().top(), 19);

    // Empty and Ham Radio are left out for their count of 0, and so are REPLIES, SEARCH and
    // TAGGED.
    QCOMPARE(Lines(), (QStringList{kPersonalLine, kMainLine, kSwapLine, kBlankLine}));
    // Each line carries its conference's table index.
    const FindListModel *model = list->List()->Model();
    // Row and index are separate numbers: Main Board stands in row 1 but has index 0, because
    // PERSONAL takes row 0.
    QCOMPARE(model->DataAt(RowOf(kSwapLine)), qint32(kSwapIndex));
    QCOMPARE(model->DataAt(RowOf(kMainLine)), qint32(kMainIndex));
    // The four pseudo-conferences end the table, so PERSONAL lies three before the last index.
    // Here that is 8 - 3 = 5, right after the five real conferences 0 to 4.
    QCOMPARE(model->DataAt(0), qint32(State->Run.LastConfIndex - 3));

    // The first line is selected, the list has the focus, and the frame serves the list's commands.
    QCOMPARE(list->List()->SelectedRow(), 0);
    QCOMPARE(QApplication::focusWidget(), list->List());
    QCOMPARE(Frame->CurrentContext(), CommandContext::ConfList);
    QCOMPARE(Frame->CurrentAcceleratorTable(), QString("ListConfCommands"));
    QVERIFY(Frame->IsCommandEnabled(cm_AddConference));
    QVERIFY(Frame->IsCommandEnabled(cm_FindConference));
    // The packet holds no replies yet, so there is nothing to save.
    QVERIFY(!Frame->IsCommandEnabled(cm_SaveReplies));
    QVERIFY(Prompter->Boxes().empty());
    Frame->grab().save(Home->filePath("conference-list.png"));
}

// The box and the flag are opposites: an unchecked box means ShowAllConfs is true. The second
// click has to bring back exactly the first set of lines.
void TestConfListWindow::mailOnlyBoxShowsEmptyConferences() {
    QVERIFY(Start(Packet()));
    TConfListWindow *list = List();
    ClickBox(list);
    QVERIFY(!list->MailOnlyBox()->isChecked());
    QVERIFY(State->Run.ShowAllConfs);
    // Empty conferences now show; empty pseudo-conferences still do not.
    QCOMPARE(Lines(), (QStringList{kPersonalLine, kMainLine, kEmptyLine, kSwapLine, kBlankLine, kHamLine}));
    // The focus is on the list and not on the box just clicked, so the list's keys work at once.
    QCOMPARE(QApplication::focusWidget(), list->List());

    ClickBox(list);
    QVERIFY(!State->Run.ShowAllConfs);
    QCOMPARE(Lines(), (QStringList{kPersonalLine, kMainLine, kSwapLine, kBlankLine}));
}

// Replies already in the packet's MSG file are counted on opening. They give a REPLIES line
// between PERSONAL and the numbered conferences, and saving is possible without writing a new one.
void TestConfListWindow::repliesFromBeforeEnableSaving() {
    PacketFixture f = Packet();
    // The file is named after the BBS id given to SetBbs. It starts with an id block, followed by
    // the replies, one to conference number 0 and one to number 12.
    f.AddFile("FIXTURE.MSG", ReplyIdBlock("FIXTURE") + ReplyBytes(0, "Kept", 1) + ReplyBytes(12, "Also", 2));
    QVERIFY(Start(std::move(f)));
    QCOMPARE(State->Run.ReplyCount, 2);
    QCOMPARE(Lines(), (QStringList{kPersonalLine, "      REPLIES           2 Msgs", kMainLine, kSwapLine,
                                   kBlankLine}));
    QVERIFY(Frame->IsCommandEnabled(cm_SaveReplies));
}

void TestConfListWindow::fontGivesLineHeight() {
    QVERIFY(Start(Packet()));
    TOwnerDrawList *lines = List()->List();
    QCOMPARE(lines->ItemHeight(), 13);
    QCOMPARE(lines->visualRect(lines->Model()->index(1)).height(), 13);

    LogFont big = LogFont::StockOemFixed();
    // A negative lfHeight asks for the height of the characters without the leading, so -16
    // becomes a pixel size of 16, and the line is 17 pixels high. The width of 0 below leaves the
    // character width to the font.
    big.lfHeight = -16;
    big.lfWidth = 0;
    // The new font only goes into the settings here; the command that follows makes the open
    // window take it up.
    State->Data.ConfListFont = big;
    Frame->RunCommand(cm_FontsChanged);
    QCOMPARE(lines->ItemHeight(), 17);
    QCOMPARE(lines->font().pixelSize(), 16);
    QCOMPARE(List()->font().pixelSize(), 16);
    // The list was filled again and the selection kept.
    QCOMPARE(Lines().size(), 4);
    QCOMPARE(lines->SelectedRow(), 0);
}

void TestConfListWindow::doubleClickAndEnterOpenReader() {
    QVERIFY(Start(Packet()));
    TOwnerDrawList *lines = List()->List();
    const QModelIndex swap = lines->Model()->index(RowOf(kSwapLine));
    // Through the window system, which makes the second click a double click.
    const QPoint at = lines->viewport()->mapTo(Frame.get(), lines->visualRect(swap).center());
    QTest::mouseDClick(Frame->windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(State->Run.CurConf, kSwapIndex);
    // A double click asks for one reader, not one for each of its two clicks.
    QCOMPARE(Requests.Seen, (QList<QPair<qintptr, qintptr>>{{kSwapIndex, 1}}));

    lines->SelectRow(RowOf(kMainLine));
    // Selecting a line is enough to change the current conference; it takes a key or a double
    // click to ask for a reader.
    QCOMPARE(State->Run.CurConf, kMainIndex);
    QTest::keyClick(lines, Qt::Key_Return);
    QTest::keyClick(lines, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(Requests.Seen,
             (QList<QPair<qintptr, qintptr>>{{kSwapIndex, 1}, {kMainIndex, 1}, {kMainIndex, 1}}));
    QVERIFY(Prompter->Boxes().empty());
}

// An ordinary empty conference offers to enter a message, with Yes and No. Search results only get
// a notice with Ok, and the text of that notice is different too.
void TestConfListWindow::emptyConference_data() {
    QTest::addColumn<bool>("search");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");

    const QString offer = "There are no messages in this conference, would you like to enter a new one?";
    QTest::newRow("offer, yes") << false << int(PromptAnswer::Yes) << offer << int(PromptButtons::YesNo);
    QTest::newRow("offer, no") << false << int(PromptAnswer::No) << offer << int(PromptButtons::YesNo);
    QTest::newRow("search results") << true << int(PromptAnswer::Ok)
                                    << "There are no messages in this conference..."
                                    << int(PromptButtons::Ok);
}

void TestConfListWindow::emptyConference() {
    QFETCH(bool, search);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(int, buttons);
    QVERIFY(Start(Packet()));
    TConfListWindow *list = List();
    int index = kEmptyIndex;
    if (search) {
        // Search results the list still shows, emptied by a later search that found nothing.
        PacketState &packet = list->SharedPacket();
        index = packet.SearchIndex;
        // A table entry is changed by way of CurEntry: Select brings it in, the field is set, and
        // Store writes it back under the index.
        packet.Table.Select(index);
        packet.Table.CurEntry.Count = 2;
        packet.Table.Store(index);
        // The refresh is sent while the count is 2, so the list takes in a line for the search
        // results. The count then drops to 0 with no second refresh, which leaves a line on screen
        // for a conference that is now empty.
        SendPrivateMessage(Frame.get(), pm_RefreshConfList);
        QVERIFY(list->LineIndexes().contains(index));
        packet.Table.CurEntry.Count = 0;
        packet.Table.Store(index);
        list->List()->SelectRow(int(list->LineIndexes().indexOf(index)));
    } else {
        // Empty conferences have no line while only those with mail show, so the box has to be
        // cleared before the row can be selected.
        ClickBox(list);
        list->List()->SelectRow(RowOf(kEmptyLine));
    }
    Prompter->Queue(PromptAnswer(answer));
    QTest::keyClick(list->List(), Qt::Key_Return);
    QCOMPARE(int(Prompter->Boxes().size()), 1);
    const ScriptedPrompter::Box &box = Prompter->Boxes()[0];
    QCOMPARE(box.caption, QString("Empty Conference"));
    QCOMPARE(box.text, text);
    QCOMPARE(int(box.buttons), buttons);
    QCOMPARE(box.icon, search ? PromptIcon::Information : PromptIcon::Question);
    // The empty conference becomes the current one although no reader opens for it.
    QCOMPARE(State->Run.CurConf, index);
    // No reader for an empty conference, and no other box whatever the answer.
    QVERIFY(Requests.Seen.isEmpty());
    QCOMPARE(Prompter->Unexpected(), 0);
    QVERIFY(List());
}

void TestConfListWindow::tracksReadWindows_data() {
    QTest::addColumn<bool>("track");
    QTest::addColumn<int>("readerConference");
    QTest::addColumn<bool>("readerFocused");

    // Only with tracking on and a reader already showing Swap Shop is that reader brought to the
    // front. In the other two rows a new reader is asked for and the list stays active.
    QTest::newRow("reader shows it") << true << kSwapIndex << true;
    QTest::newRow("reader shows another") << true << kMainIndex << false;
    QTest::newRow("tracking off") << false << kSwapIndex << false;
}

void TestConfListWindow::tracksReadWindows() {
    QFETCH(bool, track);
    QFETCH(int, readerConference);
    QFETCH(bool, readerFocused);
    QVERIFY(Start(Packet(), track ? "TrackReadWindows=Yes\r\n" : "TrackReadWindows=No\r\n"));
    auto *reader = new StandInReader(readerConference);
    reader->setFocusPolicy(Qt::StrongFocus);
    QMdiSubWindow *readerSub = Frame->AddChild(reader);
    readerSub->show();
    // The list is made the active window again after the reader was shown, so a switch to the
    // reader later on can only come from the Return key.
    Frame->MdiArea()->setActiveSubWindow(List()->SubWindow());
    QCOMPARE(Frame->MdiArea()->activeSubWindow(), List()->SubWindow());

    TOwnerDrawList *lines = List()->List();
    lines->SelectRow(RowOf(kSwapLine));
    QTest::keyClick(lines, Qt::Key_Return);
    if (readerFocused) {
        QVERIFY(Requests.Seen.isEmpty());
        QCOMPARE(Frame->MdiArea()->activeSubWindow(), readerSub);
    } else {
        QCOMPARE(Requests.Seen, (QList<QPair<qintptr, qintptr>>{{kSwapIndex, 1}}));
        QCOMPARE(Frame->MdiArea()->activeSubWindow(), List()->SubWindow());
    }
}

// The request is addressed to the door's control name. A QMAIL door gets the subject CONFIG and
// the order in the text, while the other door gets the order as its subject and a blank text. The
// order names conference number 12, not table index 2, and the byte E3 at its end is the QWK line
// end.
void TestConfListWindow::addDropRequests_data() {
    QTest::addColumn<QByteArray>("doorId");
    QTest::addColumn<bool>("add");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("text");

    const QByteArray qmail = "DOOR = QMAIL\r\nCONTROLNAME = QMAIL\r\n";
    const QByteArray other = "DOOR = MARKMAIL\r\nCONTROLNAME = MARKMAIL\r\n";
    QTest::newRow("QMAIL drop") << qmail << false << int(PromptAnswer::Yes) << "Drop Conference "
                                << "Drop [Swap Shop] Conference" << QByteArray("QMAIL")
                                << QByteArray("CONFIG") << QByteArray("DROP 12\xE3");
    QTest::newRow("QMAIL add") << qmail << true << int(PromptAnswer::Yes) << "Add Conference "
                               << "Add [Swap Shop] Conference" << QByteArray("QMAIL") << QByteArray("CONFIG")
                               << QByteArray("ADD 12\xE3");
    QTest::newRow("other door add") << other << true << int(PromptAnswer::Yes) << "Add Conference "
                                    << "Add [Swap Shop] Conference" << QByteArray("MARKMAIL")
                                    << QByteArray("ADD") << QByteArray();
    QTest::newRow("other door drop") << other << false << int(PromptAnswer::Yes) << "Drop Conference "
                                     << "Drop [Swap Shop] Conference" << QByteArray("MARKMAIL")
                                     << QByteArray("DROP") << QByteArray();
    QTest::newRow("answered no") << qmail << true << int(PromptAnswer::No) << "Add Conference "
                                 << "Add [Swap Shop] Conference" << QByteArray() << QByteArray()
                                 << QByteArray();
}

void TestConfListWindow::addDropRequests() {
    QFETCH(QByteArray, doorId);
    QFETCH(bool, add);
    QFETCH(int, answer);
    QFETCH(QString, caption);
    QFETCH(QString, question);
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, text);
    QVERIFY(Start(Packet(doorId)));
    // The commands act on the selected line, so the row is chosen first. The answer is queued
    // before the command runs, since the question comes up inside it.
    List()->List()->SelectRow(RowOf(kSwapLine));
    Prompter->Queue(PromptAnswer(answer));
    Frame->RunCommand(add ? cm_AddConference : cm_DropConference);

    QCOMPARE(int(Prompter->Boxes().size()), 1);
    QCOMPARE(Prompter->Boxes()[0].caption, caption);
    QCOMPARE(Prompter->Boxes()[0].text, question);
    QCOMPARE(Prompter->Boxes()[0].icon, PromptIcon::Question);
    QCOMPARE(Prompter->Boxes()[0].buttons, PromptButtons::YesNo);
    QCOMPARE(State->Run.CurConf, kSwapIndex);
    // The selection stays on the conference asked about.
    QCOMPARE(List()->List()->SelectedRow(), RowOf(kSwapLine));

    // New replies are gathered in the TMP file in the work directory, which is read back here as
    // raw bytes.
    const QByteArray replies = ReadFile(Work("FIXTURE.TMP"));
    if (PromptAnswer(answer) != PromptAnswer::Yes) {
        // After No, the file may be missing, which reads as empty, or may hold the 128-byte id
        // block at most. A reply would make it longer.
        QVERIFY(replies.size() <= 128);
        QVERIFY(!Lines().contains(kRepliesLine));
        QVERIFY(!Frame->IsCommandEnabled(cm_SaveReplies));
        return;
    }
    // One reply makes three blocks of 128 bytes: the id block at 0, the header at 128 and a single
    // block of text at 256.
    QCOMPARE(replies.size(), 3 * 128);
    const QByteArray header = replies.mid(128, 128);
    const QByteArray body = replies.mid(256, 128);
    QCOMPARE(header.at(0), '+');
    // The conference number is written twice: as text here, where other QWK headers have the
    // message number, and as two bytes at offset 123, low byte first, so 12 is 0C 00.
    QCOMPARE(header.mid(1, 7), QByteArray("12     "));
    QCOMPARE(header.mid(8, 8), QDate::currentDate().toString("MM-dd-yy").toLatin1());
    QCOMPARE(header.mid(21, 25), to.leftJustified(25, ' '));
    QCOMPARE(header.mid(46, 25), QByteArray("TEST USER").leftJustified(25, ' '));
    QCOMPARE(header.mid(71, 25), subject.leftJustified(25, ' '));
    // The block count includes the header, so one block of text gives 2.
    QCOMPARE(header.mid(116, 6), QByteArray("2     "));
    QCOMPARE(quint8(header.at(122)), quint8(0xE1));
    // The length is passed because the literal holds a zero byte, at which a plain string
    // constructor would stop.
    QCOMPARE(header.mid(123, 2), QByteArray("\x0C\x00", 2));
    // The text is filled up with blanks to a whole block, so a request without text still takes
    // 128 bytes.
    QCOMPARE(body, text.leftJustified(128, ' '));
    // The index has one five-byte record for the one reply. The length has to be given again
    // because of the zero bytes.
    QCOMPARE(ReadFile(Work("65001.NDX")), QByteArray("\x00\x00\x00\x82\x20", 5));
    QCOMPARE(State->Run.ReplyCount, 1);
    // The list shows the request among the replies, and saving replies is now possible.
    QCOMPARE(Lines(), (QStringList{kPersonalLine, kRepliesLine, kMainLine, kSwapLine, kBlankLine}));
    // The selection follows the conference and not the row number: the new REPLIES line above
    // moves Swap Shop from row 2 to row 3.
    QCOMPARE(List()->List()->SelectedRow(), RowOf(kSwapLine));
    QVERIFY(Frame->IsCommandEnabled(cm_SaveReplies));
}

// The texts column lists the boxes in the order they appear, each by the start of its text. An
// empty list means the command must do nothing and say nothing, as for a pseudo-conference.
void TestConfListWindow::requestProblems_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("command");
    QTest::addColumn<QStringList>("texts");

    const QString noDoor = "Unable to detect the door type.  Please enter the control message manually.";
    QTest::newRow("nothing selected, add")
        << "none" << cm_AddConference << QStringList{"There is no conference selected to add"};
    QTest::newRow("nothing selected, drop")
        << "none" << cm_DropConference << QStringList{"There is no conference selected to drop"};
    QTest::newRow("door type unknown")
        << "door" << cm_AddConference << QStringList{"Add [Swap Shop] Conference", noDoor};
    QTest::newRow("pseudo-conference") << "pseudo" << cm_DropConference << QStringList{};
    QTest::newRow("reply file cannot be opened")
        << "replyfile" << cm_DropConference
        << QStringList{"Drop [Swap Shop] Conference", "Unable to open reply file..."};
}

void TestConfListWindow::requestProblems() {
    QFETCH(QString, situation);
    QFETCH(int, command);
    QFETCH(QStringList, texts);
    // In the door row the door is named but has no control name. The other rows have no door
    // information at all and get the control name set directly below.
    QVERIFY(Start(Packet(situation == "door" ? QByteArray("DOOR = SOMEDOOR\r\n") : QByteArray())));
    if (situation != "door") {
        // A door that names its control name, so only the situation of the row can go wrong.
        State->Run.ControlName = "QMAIL";
    }
    TConfListWindow *list = List();
    if (situation == "none")
        list->List()->selectionModel()->clear();
    else if (situation == "pseudo")
        list->List()->SelectRow(RowOf(kPersonalLine));
    else
        list->List()->SelectRow(RowOf(kSwapLine));
    // A directory with the name of the reply file makes opening that file fail.
    if (situation == "replyfile")
        QVERIFY(QDir().mkpath(Work("FIXTURE.TMP")));
    // Questions end in "] Conference" and are answered Yes so that the command goes on to the
    // problem; the other texts are notices with just Ok.
    for (const QString &text : texts)
        Prompter->Queue(text.endsWith("] Conference") ? PromptAnswer::Yes : PromptAnswer::Ok);

    Frame->RunCommand(command);
    QCOMPARE(int(Prompter->Boxes().size()), int(texts.size()));
    // Only the start is compared, because the reply file's text goes on to name the file, which is
    // checked further down.
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY2(Prompter->Boxes()[size_t(i)].text.startsWith(texts[i]),
                 qPrintable(Prompter->Boxes()[size_t(i)].text));
    if (situation == "none") {
        QCOMPARE(Prompter->Boxes()[0].caption, QString("Error"));
        QCOMPARE(Prompter->Boxes()[0].icon, PromptIcon::Information);
    } else if (situation == "door") {
        QCOMPARE(Prompter->Boxes()[1].caption, QString("Control Message"));
        QCOMPARE(Prompter->Boxes()[1].icon, PromptIcon::Information);
    } else if (situation == "replyfile") {
        QCOMPARE(Prompter->Boxes()[1].caption, QString("Error"));
        QCOMPARE(Prompter->Boxes()[1].icon, PromptIcon::Stop);
        QVERIFY2(Prompter->Boxes()[1].text.contains("FIXTURE.TMP"), qPrintable(Prompter->Boxes()[1].text));
    }
    // Nothing went into the reply file or its index.
    QVERIFY(!QFileInfo(Work("FIXTURE.TMP")).isFile());
    QVERIFY(!QFileInfo::exists(Work("65001.NDX")));
    QCOMPARE(State->Run.ReplyCount, 0);
    QCOMPARE(Prompter->Unexpected(), 0);
}

void TestConfListWindow::closingWindowClosesPacket() {
    // This line stands ahead of Start's own ConfirmationMessages=No and so takes its place, which
    // turns the question on.
    QVERIFY(Start(Packet(), "ConfirmationMessages=Yes\r\n"));
    QMdiSubWindow *sub = List()->SubWindow();
    Prompter->Queue(PromptAnswer::No);
    // The list window refuses the close itself and queues a close of the whole packet, so close()
    // gives false whatever the answer will be.
    QVERIFY(!sub->close());
    // The close of the packet runs once the window has answered.
    QVERIFY(Prompter->Boxes().empty());
    QCoreApplication::processEvents();
    QCOMPARE(int(Prompter->Boxes().size()), 1);
    QCOMPARE(Prompter->Boxes()[0].caption, QString("Close Mail Packet"));
    QCOMPARE(Prompter->Boxes()[0].text, QString("Close mail packet, are you sure?"));
    QCOMPARE(Prompter->Boxes()[0].buttons, PromptButtons::YesNo);
    QVERIFY(State->Run.PacketOpen);
    QVERIFY(List());

    Prompter->Queue(PromptAnswer::Yes);
    // Refused once more, although the answer is Yes. The window goes away only when the queued
    // close runs, so sub must not be used after the events below.
    QVERIFY(!sub->close());
    QCoreApplication::processEvents();
    QVERIFY(!State->Run.PacketOpen);
    QVERIFY(!List());
    QCOMPARE(int(Prompter->Boxes().size()), 2);
    QCOMPARE(Frame->CurrentContext(), CommandContext::Frame);
    QVERIFY(!Frame->IsCommandEnabled(cm_AddConference));
}

// The window's own close command takes the same queued path, so the packet is closed only after
// the events have run. Confirmations are off here, so no box appears.
void TestConfListWindow::controlOneClosesToo() {
    QVERIFY(Start(Packet()));
    QVERIFY(List()->HandleCommand(TConfListWindow::kCloseId));
    QCoreApplication::processEvents();
    QVERIFY(!State->Run.PacketOpen);
    QVERIFY(!List());
    QVERIFY(Prompter->Boxes().empty());
}

void TestConfListWindow::exitClosesWithoutAsking() {
    QVERIFY(Start(Packet(), "ConfirmationMessages=Yes\r\n"));
    // Leaving the program closes the packet itself; the list does not hold the exit up.
    QVERIFY(Frame->close());
    QVERIFY(!State->Run.PacketOpen);
    // Runs whatever the list may still have queued, so a late question would show up in the check
    // below.
    QCoreApplication::processEvents();
    QVERIFY(Prompter->Boxes().empty());
}

// A null rectangle under stored stands for four zeros in the settings, and under geometry it means
// the exact place is not checked. With positions in use, a stored zero rectangle opens the window
// maximised; with positions not used, the same zeros give a normal window.
void TestConfListWindow::placement_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QRect>("geometry");

    QTest::newRow("all maximised") << QByteArray("AllMaximized=Yes\r\nUseWindowPos=No\r\n")
                                   << QRect(30, 40, 420, 300) << true << QRect();
    QTest::newRow("stored zero rectangle")
        << QByteArray("AllMaximized=No\r\nUseWindowPos=Yes\r\n") << QRect() << true << QRect();
    QTest::newRow("stored rectangle") << QByteArray("AllMaximized=No\r\nUseWindowPos=Yes\r\n")
                                      << QRect(30, 40, 420, 300) << false << QRect(30, 40, 420, 300);
    QTest::newRow("positions not used")
        << QByteArray("AllMaximized=No\r\nUseWindowPos=No\r\n") << QRect() << false << QRect();
}

void TestConfListWindow::placement() {
    QFETCH(QByteArray, ini);
    QFETCH(QRect, stored);
    QFETCH(bool, maximized);
    QFETCH(QRect, geometry);
    CfgData cfg = CfgData::Defaults(20);
    // The settings keep position and size as 16-bit numbers in the order x, y, width, height.
    cfg.ConfListRect = stored.isNull() ? Rect16{}
                                       : Rect16{qint16(stored.x()), qint16(stored.y()),
                                                qint16(stored.width()), qint16(stored.height())};
    QVERIFY(Start(Packet(), ini, &cfg));
    QMdiSubWindow *sub = List()->SubWindow();
    QCOMPARE(sub->isMaximized(), maximized);
    if (geometry.isValid())
        QCOMPARE(sub->geometry(), geometry);
    // No exact size is laid down for a normal window, only that it is not tiny.
    if (!maximized)
        QVERIFY(sub->width() > 100 && sub->height() > 100);
}

// A packet with conference names of nameLength characters, as some doors send them, and more
// conferences than the list shows at once, so its vertical scroll bar takes room too.
PacketFixture LongNamePacket(int nameLength) {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    for (int i = 0; i < 40; ++i) {
        const quint16 number = quint16(100 + i);
        // The tail keeps the names distinct and the total length exact. For a length of 40 and
        // number 100, the tail " 100" takes 4 characters and the text before it is cut to 36; dots
        // would fill it up if it were too short.
        const QByteArray tail = " " + QByteArray::number(number);
        f.AddConference(number, QByteArray("Vintage Computer Hardware and Repair Tips and Tricks for "
                                           "Everyone Who Owns an Old Machine")
                                        .leftJustified(nameLength - tail.size(), '.', true) +
                                    tail);
        f.AddMessage({.Conference = number, .To = "ALL", .From = "AMY", .Subject = "Caps", .Text = "Recap"});
    }
    return f;
}

// A length of 0 stands for the ordinary packet with its short names. Names of 40 characters still
// fit the usual width of 500, while names of 60 do not.
void TestConfListWindow::opensWideEnoughForLongestLine_data() {
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("wider");
    const QByteArray free = "AllMaximized=No\r\nUseWindowPos=No\r\n";
    // Short lines keep the usual width.
    QTest::newRow("short names") << 0 << free << false;
    QTest::newRow("forty-character names") << 40 << free << false;
    QTest::newRow("sixty-character names") << 60 << free << true;
    // A stored rectangle that cannot be used leaves the width to the lines as well.
    QTest::newRow("unusable stored rectangle")
        << 60 << QByteArray("AllMaximized=No\r\nUseWindowPos=Yes\r\n") << true;
}

void TestConfListWindow::opensWideEnoughForLongestLine() {
    QFETCH(int, nameLength);
    QFETCH(QByteArray, ini);
    QFETCH(bool, wider);
    CfgData cfg = CfgData::Defaults(20);
    // Width 0 makes the rectangle unusable, yet it is not all zeros, so the window does not open
    // maximised as it does in placement. It matters only in the row that uses stored positions.
    cfg.ConfListRect = {10, 10, 0, 300};
    QVERIFY(Start(nameLength > 0 ? LongNamePacket(nameLength) : Packet(), ini, &cfg));
    QMdiSubWindow *sub = List()->SubWindow();
    TOwnerDrawList *lines = List()->List();
    QVERIFY(!sub->isMaximized());
    // Lets the layout and the scroll bars settle before widths are read.
    QCoreApplication::processEvents();

    int widest = 0;
    // Measured with the list's own font, so the result is comparable with the width the list has
    // for drawing.
    const QFontMetrics metrics(lines->font());
    for (const QString &line : Lines())
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // Guards the next check, which an empty list with a widest line of 0 would pass.
    QVERIFY(widest > 0);
    // Every count shows in full without scrolling sideways.
    QVERIFY2(widest < lines->viewport()->width(),
             qPrintable(QString("%1 in %2").arg(widest).arg(lines->viewport()->width())));
    QVERIFY(!lines->horizontalScrollBar()->isVisible());
    if (wider)
        QVERIFY(sub->width() > 500);
    else
        QCOMPARE(sub->width(), 500);
    QVERIFY(sub->width() <= Frame->MdiArea()->viewport()->width());
}

void TestConfListWindow::widthStaysInsideMdiArea() {
    AppState state;
    state.Cfg.AllMaximized = false;
    state.Cfg.UseWindowPos = false;
    PacketState packet;
    packet.Table.Create(4);
    // Names as long as a list line may hold ask for more room than the frame has.
    for (int index = 0; index < 3; ++index) {
        packet.Table.CurEntry = {QByteArray(90, char('A' + index)), quint16(index), quint16(index + 1), 3};
        packet.Table.Store(index);
    }
    state.Run.LastConfIndex = 2;
    // No packet is read here, so the values that opening one would supply, such as the longest
    // name length and the last index, are set by hand to suit three names of 90 characters.
    state.Run.MaxConfNameLen = 91;
    state.Run.ShowAllConfs = true;

    // Declared after the state and the packet it is built on, so it is destroyed before them.
    FakeFrameServices frame(state, &packet);
    frame.Window->resize(400, 300);
    frame.Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.Window.get()));
    auto *list = new TConfListWindow(frame, packet);
    QMdiSubWindow *sub = frame.AddChild(list);
    // Called after AddChild, because it places the subwindow that call returned.
    list->SetUp(sub);
    QCOMPARE(list->LineIndexes(), (QList<int>{0, 1, 2}));
    QCOMPARE(sub->width(), frame.MdiArea()->viewport()->width());
    QVERIFY(sub->width() <= 400);
    // Without replies the list tells the frame saving has nothing to save.
    QVERIFY(frame.MessageNumbers().contains(pm_DisableSaveReplies));
    QVERIFY(!frame.MessageNumbers().contains(pm_EnableSaveReplies));
}

// The settings start with 30, 40, 420, 300. A normal window replaces that with its own place, a
// maximised one stores zeros, which opens it maximised next time, and with remembering off the old
// values stay.
void TestConfListWindow::rectangleStoredOnClose_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("maximize");
    QTest::addColumn<QRect>("expected");

    const QByteArray remember = "UseWindowPos=Yes\r\nRememberWindowPositions=Yes\r\n";
    QTest::newRow("normal window") << remember << false << QRect(25, 35, 430, 310);
    QTest::newRow("maximised window") << remember << true << QRect();
    QTest::newRow("not remembered") << QByteArray("UseWindowPos=Yes\r\nRememberWindowPositions=No\r\n")
                                    << false << QRect(30, 40, 420, 300);
}

void TestConfListWindow::rectangleStoredOnClose() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, maximize);
    QFETCH(QRect, expected);
    CfgData cfg = CfgData::Defaults(20);
    cfg.ConfListRect = {30, 40, 420, 300};
    QVERIFY(Start(Packet(), ini, &cfg));
    QMdiSubWindow *sub = List()->SubWindow();
    if (maximize)
        sub->showMaximized();
    else
        sub->setGeometry(25, 35, 430, 310);
    // Closing the packet also closes the list window, and that is when the rectangle is stored. No
    // question comes up, as Start turns confirmations off.
    Frame->RunCommand(cm_ClosePacket);
    QVERIFY(!List());
    const Rect16 &r = State->Data.ConfListRect;
    // The result is read from the settings in memory, where a, b, c and d are x, y, width and
    // height.
    QCOMPARE(QRect(r.a, r.b, r.c, r.d), expected);
    if (expected.isNull())
        QCOMPARE(r, Rect16{});
}

void TestConfListWindow::selectAndMoveCommands() {
    PacketFixture f = Packet();
    // Sixty more conferences with mail make the list longer than its window, so there is something
    // to scroll. With PERSONAL, Main Board, Swap Shop and the one numbered 30, that makes 64
    // lines.
    for (int i = 0; i < 60; ++i) {
        const quint16 number = quint16(100 + i);
        f.AddConference(number, "Conf " + QByteArray::number(number));
        f.AddMessage({.Conference = number, .To = "ALL", .From = "X", .Subject = "S", .Text = "T"});
    }
    QVERIFY(Start(std::move(f)));
    TOwnerDrawList *lines = List()->List();
    const int count = lines->Model()->rowCount();
    QCOMPARE(count, 64);

    // 881 from the frame selects the line of a conference index; an unknown index changes nothing.
    PostPrivateMessage(Frame.get(), pm_SelectConference, kSwapIndex);
    // The frame passes the message on by posting it again.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(lines->SelectedRow(), RowOf(kSwapLine));
    QCOMPARE(State->Run.CurConf, kSwapIndex);
    // Index 1 is a real conference, but it has no mail and therefore no line to select.
    PostPrivateMessage(Frame.get(), pm_SelectConference, kEmptyIndex);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(lines->SelectedRow(), RowOf(kSwapLine));

    // Space moves one line down and scrolls one line; the last line stays.
    lines->SelectRow(0);
    const int top = lines->verticalScrollBar()->value();
    QTest::keyClick(lines, Qt::Key_Space);
    QCOMPARE(lines->SelectedRow(), 1);
    // The scroll bar counts in lines here, so a step of 1 is one line.
    QCOMPARE(lines->verticalScrollBar()->value(), top + 1);
    Frame->RunCommand(cm_ListDown);
    QCOMPARE(lines->SelectedRow(), 2);
    lines->SelectRow(count - 1);
    const int bottom = lines->verticalScrollBar()->value();
    Frame->RunCommand(cm_ListDown);
    QCOMPARE(lines->SelectedRow(), count - 1);
    QCOMPARE(lines->verticalScrollBar()->value(), bottom);
}

void TestConfListWindow::findCommandsAndHelp() {
    QVERIFY(Start(Packet()));
    TOwnerDrawList *lines = List()->List();

    // Find next waits for a search text.
    Frame->InitMenu();
    QVERIFY(!Frame->IsCommandEnabled(cm_FindNextConference));
    {
        FindConfAnswer answer("a", true);
        Frame->RunCommand(cm_FindConference);
        QVERIFY(answer.Seen);
        // Opened by command, the dialog starts empty, unlike with type-ahead, where it starts with
        // the key pressed.
        QCOMPARE(answer.Shown, QString());
    }
    // A new search begins with the top line, and case does not matter: "a" is found in PERSONAL.
    // Find next then goes on below the selection to Main Board and to Swap Shop.
    QCOMPARE(lines->SelectedRow(), RowOf(kPersonalLine));
    Frame->InitMenu();
    QVERIFY(Frame->IsCommandEnabled(cm_FindNextConference));
    Frame->RunCommand(cm_FindNextConference);
    QCOMPARE(lines->SelectedRow(), RowOf(kMainLine));
    Frame->RunCommand(cm_FindNextConference);
    QCOMPARE(lines->SelectedRow(), RowOf(kSwapLine));
    QCOMPARE(State->Run.CurConf, kSwapIndex);
    QVERIFY(Prompter->Boxes().empty());

    RecordingHelp help;
    SetHelp(&help);
    Frame->RunCommand(cm_ContextHelp);
    // Taken out again at once, since the help object is a local variable.
    SetHelp(nullptr);
    QCOMPARE(help.Contexts, QList<int>{1073});
}

void TestConfListWindow::typeAheadOpensFindConf() {
    QVERIFY(Start(Packet()));
    TOwnerDrawList *lines = List()->List();
    {
        FindConfAnswer answer("am", true);
        // Does not return until the dialog is closed. The letter opens the dialog and is already
        // in its field, so the search is for "h" plus "am".
        QTest::keyClick(lines, Qt::Key_H, Qt::NoModifier);
        QVERIFY(answer.Seen);
        QCOMPARE(answer.Shown, QString("h"));
    }
    // "ham" is in no line with mail; nothing is said and the selection stays.
    QCOMPARE(lines->SelectedRow(), 0);
    QVERIFY(Prompter->Boxes().empty());
    // Moves the selection away from the top, so the next search can show that it starts at the
    // first line and not at the selected one.
    lines->SelectRow(RowOf(kBlankLine));
    {
        FindConfAnswer answer("", true);
        QTest::keyClick(lines, Qt::Key_S, Qt::NoModifier);
        QCOMPARE(answer.Shown, QString("s"));
    }
    // The first line holding S: "PERSONAL".
    QCOMPARE(lines->SelectedRow(), 0);
    {
        FindConfAnswer answer("wap", true);
        QTest::keyClick(lines, Qt::Key_S, Qt::NoModifier);
    }
    QCOMPARE(lines->SelectedRow(), RowOf(kSwapLine));
    QCOMPARE(State->Run.CurConf, kSwapIndex);
    // The list has the focus again once the dialog is gone, so typing can go on.
    QCOMPARE(Frame->focusWidget(), lines);
}

void TestConfListWindow::activationSetsContext() {
    QVERIFY(Start(Packet()));
    auto *other = new StandInReader(kMainIndex);
    QMdiSubWindow *otherSub = Frame->AddChild(other);
    otherSub->show();
    Frame->MdiArea()->setActiveSubWindow(otherSub);
    Frame->SetCommandContext(CommandContext::Reader);

    Frame->MdiArea()->setActiveSubWindow(List()->SubWindow());
    QCOMPARE(Frame->CurrentContext(), CommandContext::ConfList);
    QCOMPARE(Frame->focusWidget(), List()->List());

    // While a packet close is under way the list hands the frame its own context.
    Frame->MdiArea()->setActiveSubWindow(otherSub);
    Frame->SetCommandContext(CommandContext::Reader);
    // Set by hand to imitate a close under way, and put back below so that the rest of the test
    // and cleanup run in the normal state.
    State->Run.Closing = true;
    Frame->MdiArea()->setActiveSubWindow(List()->SubWindow());
    QCOMPARE(Frame->CurrentContext(), CommandContext::Frame);
    State->Run.Closing = false;
}

void TestConfListWindow::fiveThousandConferences() {
    PacketFixture f;
    f.SetBbs("Big BBS", "FIXTURE").SetUser("TEST USER");
    // Numbers run from 0 without gaps, so here a conference's number and its table index are the
    // same.
    for (int i = 0; i < 5000; ++i)
        f.AddConference(quint16(i), "Conf " + QByteArray::number(i));
    f.AddMessage({.Conference = 4321, .To = "ALL", .From = "X", .Subject = "S", .Text = "T"});
    QVERIFY(Start(std::move(f)));
    TConfListWindow *list = List();
    QCOMPARE(Lines(), QStringList{" 4321 Conf 4321         1 Msgs"});

    // Taken as the base for both limits below, so the second one also includes the lines counted
    // in the first.
    const int before = list->LinesFormatted();
    ClickBox(list);
    TOwnerDrawList *lines = list->List();
    // PERSONAL is empty too, as the one message is to ALL. No pseudo-conference has a line, and
    // each row number equals the conference index.
    QCOMPARE(lines->Model()->rowCount(), 5000);
    QCoreApplication::processEvents();
    // Filling and showing make only the lines on the screen.
    QVERIFY2(list->LinesFormatted() - before < 200,
             qPrintable(QString::number(list->LinesFormatted() - before)));
    // A jump to the end needs only the lines that come into view there, not the thousands passed
    // over.
    lines->scrollToBottom();
    QCoreApplication::processEvents();
    QVERIFY2(list->LinesFormatted() - before < 400,
             qPrintable(QString::number(list->LinesFormatted() - before)));
    QCOMPARE(lines->Model()->TextAt(4999), QString(" 4999 Conf 4999         0 Msgs"));
    QCOMPARE(lines->Model()->DataAt(4999), qint32(4999));

    // Finding goes through every line once.
    {
        // Lower case finds "Conf 4998", and a match this near the end makes the search pass
        // through almost the whole list.
        FindConfAnswer answer("conf 4998", true);
        Frame->RunCommand(cm_FindConference);
    }
    QCOMPARE(lines->SelectedRow(), 4998);
    QCOMPARE(State->Run.CurConf, 4998);
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestConfListWindow)
#include "tst_conf_list_window.moc"
