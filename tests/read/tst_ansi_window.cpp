// The ANSI viewer and the packet's text files on real packets in the real frame.
#include "app/main_frame.h"
#include "app/settings.h"
#include "platform/log_font.h"
#include "platform/log_font_qfont.h"
#include "platform/private_message.h"
#include "platform/start_program.h"
#include "read/ansi_window.h"
#include "read/read_window.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "res/toolbar_resources.h"
#include "support/fake_frame_services.h"
#include "support/frame_fixture.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The boxes put the path straight after this text, so the tests append it and compare the whole
// message.
const QString kNotFound = QStringLiteral("The following file was not found:\r\n\r\n");

// Notes each program the code would have started, and answers as told.
class RecordingStarter : public ProgramStarter {
public:
    // The object installs itself and its destructor takes it out again, so it is in force just as
    // long as the test's local variable, even when a failed check returns early.
    RecordingStarter() { SetStarter(this); }
    ~RecordingStarter() override { SetStarter(nullptr); }
    bool Start(const QString &program, const QStringList &arguments, QString *error) override {
        // Program and arguments go into one list, program first. Its length then shows whether a
        // path with spaces stayed one argument. The call is noted even when it is told to fail.
        Started.append(QStringList{program} + arguments);
        if (!Fail)
            return true;
        if (error)
            *error = QStringLiteral("no such program");
        return false;
    }
    // On failure no error text is given, unlike Start.
    bool OpenWithDesktop(const QString &path, QString *) override {
        Desktop.append(path);
        return !Fail;
    }
    QList<QStringList> Started;
    QStringList Desktop;
    bool Fail = false;
};

// A name the viewer's copy is given, n.TXT right in the work directory, never the packet's own.
bool IsViewerCopy(const QString &work, const QString &path) {
    // Only digits may come before .TXT, so a name taken from the packet does not match unless it
    // is itself a number.
    static const QRegularExpression name(QStringLiteral("^\\d+\\.TXT$"));
    const QFileInfo info(path);
    return info.absolutePath() == work && name.match(info.fileName()).hasMatch();
}

QByteArray Esc(const char *rest) {
    return QByteArray("\x1b[") + rest;
}

// Stands where a reader is: notes the commands it is given.
class StandInReader : public TMdiChild {
public:
    QString ClassName() const override { return QStringLiteral("ReadMsg"); }
    bool HandleCommand(int id) override {
        Commands.append(id);
        // Claims every command as handled, so the frame has no reason to pass it on.
        return true;
    }
    QList<int> Commands;
};

// A packet of one conference whose messages are ANSI art; the second begins with the art marker.
QString AnsiPacket(const QString &dir) {
    // The files are written loose below dir and then zipped into ART.QWK there. A failed step
    // gives an empty string, which callers must check before opening the result.
    PacketFixture fixture;
    fixture.AddConference(1, "Art");
    const QByteArray art = "\x1b[1;33mYellow\x1b[0m text\n\xc9\xcd\xbb box\n\x1b[32mgreen";
    fixture.AddMessage({.Conference = 1, .To = "ALL", .From = "ARTIST", .Subject = "Art", .Text = art});
    fixture.AddMessage(
        {.Conference = 1, .To = "ALL", .From = "ARTIST", .Subject = "Marked", .Text = "[ANSIART]\n" + art});
    const QString made = dir + "/made";
    if (!fixture.Write(made))
        return {};
    QStringList files;
    for (const QString &name : QDir(made).entryList(QDir::Files))
        files << made + "/" + name;
    const QString qwk = dir + "/ART.QWK";
    return ZipFiles(qwk, files) ? qwk : QString();
}

} // namespace

// The tests declare their ScriptedPrompter before calling Open, so a box raised while the packet
// opens is recorded as well. Many of them end by checking that no box, or just the expected one,
// came up.
class TestAnsiWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once, and init and cleanup around each test function and each data row. No
    // row therefore sees the files, settings or windows of another.
    void initTestCase();
    void init();
    void cleanup();
    void welcomeOpensWithThePacket();
    void bulletinsGoRoundInOrder();
    void missingFilesGiveTheirBox_data();
    void missingFilesGiveTheirBox();
    void placesAndRemembersTheWindow();
    void scrollsAndPaintsInCells();
    void fontChangeMeasuresAgain();
    void outsideViewerGetsOnePathArgument_data();
    void outsideViewerGetsOnePathArgument();
    void outsideViewerFailuresAreReported();
    void outsideViewerCopyThatCannotBeWritten();
    void outsideViewerNeverGetsThePacketsName_data();
    void outsideViewerNeverGetsThePacketsName();
    void bbsInformationShowsEveryEntry();
    void menuHoldsThirtyBulletins();
    void showsAMessageAsAnsi_data();
    void showsAMessageAsAnsi();
    void messageViewerMovesTheReader();
    void ansiArtOpensByItself();

private:
    // Opens a packet (the sample when qwk is empty) in a new frame.
    void Open(const QByteArray &extraIni = {}, const QString &qwk = {});
    QList<TAnsiWindow *> Viewers() const;
    // Null when there is no viewer and also when there are several, so a QVERIFY on the result
    // checks for exactly one.
    TAnsiWindow *OnlyViewer() const;
    // Valid only after Open, which creates State.
    QString Work() const { return State->Run.WorkPath; }

    // Members are destroyed in reverse order, so the frame goes before the state it was built on,
    // and both go before the directory that holds their files.
    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
};

void TestAnsiWindow::initTestCase() {
    InitResources();
    InitToolbarResources();
}

void TestAnsiWindow::init() {
    Home = std::make_unique<QTemporaryDir>();
    // Set before Open builds the AppState, so each test works in its own new home. Replacing Home
    // also deletes the directory of the test before.
    qputenv("RAVLEN_HOME", Home->path().toUtf8());
}

void TestAnsiWindow::cleanup() {
    // A chooser may have captured local variables of the finished test by reference, so it is
    // dropped here, whether the test passed or not.
    SetBulletinChooser({});
    // The frame was given a reference to the state and must be gone before the state is.
    Frame.reset();
    State.reset();
}

// Writes the settings, copies the packet to DEMO.QWK in the home and opens it through the frame's
// own command. The extra settings are lines ending in CR LF, placed after the defaults.
void TestAnsiWindow::Open(const QByteArray &extraIni, const QString &qwk) {
    const QByteArray home = Home->path().toUtf8();
    const QByteArray ini =
        "ConfirmationMessages=No\r\nQwkPath=" + home + "\r\nRepPath=" + home + "\r\n" + extraIni;
    // The work directory defaults to the home; a WorkDir line from the caller is used in its
    // place, so the setting appears once.
    QVERIFY(PrepareFrameHome(Home->path(), "1.42", true,
                             ini.contains("WorkDir=") ? ini : ini + "WorkDir=" + home + "\r\n"));
    const QString packet = Home->filePath("DEMO.QWK");
    QVERIFY(QFile::copy(qwk.isEmpty() ? QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK") : qwk, packet));
    State = std::make_unique<AppState>();
    Frame = std::make_unique<TMainFrame>(*State, QStringList{});
    Frame->resize(1024, 768);
    Frame->show();
    // Answers the file dialog that the open command would otherwise show and wait on. Like
    // CreateReader, it must be set before the command runs.
    Frame->PacketChooser = [packet](const QString &) { return packet; };
    Frame->CreateReader = CreateReadWindow;
    Frame->RunCommand(cm_OpenPacket);
    QVERIFY(Frame->PacketIsOpen());
    DeliverPendingEvents();
}

QList<TAnsiWindow *> TestAnsiWindow::Viewers() const {
    QList<TAnsiWindow *> viewers;
    for (TMdiChild *child : Frame->Children())
        if (auto *viewer = qobject_cast<TAnsiWindow *>(child))
            viewers.append(viewer);
    return viewers;
}

TAnsiWindow *TestAnsiWindow::OnlyViewer() const {
    const QList<TAnsiWindow *> viewers = Viewers();
    return viewers.size() == 1 ? viewers.first() : nullptr;
}

void TestAnsiWindow::welcomeOpensWithThePacket() {
    ScriptedPrompter prompter;
    Open("ShowBBSWelcome=Yes\r\n");
    TAnsiWindow *viewer = OnlyViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->ClassName(), QStringLiteral("RVLAnsiWindow"));
    QCOMPARE(viewer->Kind(), AnsiKind::Welcome);
    QCOMPARE(viewer->windowTitle(), Work() + "/WELCOME.ANS");
    QCOMPARE(viewer->FileName(), Work() + "/WELCOME.ANS");
    auto *sub = qobject_cast<QMdiSubWindow *>(viewer->parentWidget());
    QVERIFY(sub && sub->isMaximized());
    QCOMPARE(Frame->MdiArea()->activeSubWindow(), sub);

    const AnsiScreen &screen = viewer->Screen();
    // The cells keep the packet's code page 437 bytes, here ╔ and ═, with no conversion to
    // Unicode.
    QCOMPARE(screen.Cell(1, 1).Char, quint8(0xC9));
    QCOMPARE(screen.Cell(1, 2).Char, quint8(0xCD));
    QCOMPARE(screen.Cell(1, 1).Colour, quint8(8));
    QVERIFY(screen.RowText(1).endsWith("\xcd\xbb"));
    // indexOf counts from 0 and cells from 1, hence the + 1 below. Being greater than 0 also means
    // that something stands to the left of the text.
    const qsizetype at = screen.RowText(3).indexOf("Welcome to Ravlen Demo BBS");
    QVERIFY(at > 0);
    QCOMPARE(screen.Cell(3, int(at) + 1).Colour, quint8(6));

    // The viewer's context is in force: its accelerator table, and the paging and moves it handles.
    QCOMPARE(Frame->CurrentContext(), CommandContext::Ansi);
    QCOMPARE(Frame->CurrentAcceleratorTable(), QStringLiteral("AnsiCommands"));
    for (int id : {cm_NextMessage, cm_PreviousMessage, cm_PageUp, cm_PageDown})
        QVERIFY2(Frame->IsCommandEnabled(id), qPrintable(QString::number(id)));

    // Another window's context gives way to the viewer's when the viewer takes the focus again.
    Frame->SetCommandContext(CommandContext::ConfList);
    viewer->View()->clearFocus();
    Frame->ActivateChild(viewer);
    DeliverPendingEvents();
    QCOMPARE(Frame->CurrentContext(), CommandContext::Ansi);

    // The packet has news, a goodbye and two bulletins; the welcome is already in view.
    const std::unique_ptr<QMenu> menu(viewer->BuildContextMenu());
    QStringList items;
    for (QAction *action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(items, QStringList({"News", "Goodbye Screen", "-", "BLT-0.1", "BLT-0.2"}));

    // A menu item shows its file in the same window.
    menu->actions().at(1)->trigger();
    QCOMPARE(OnlyViewer(), viewer);
    QCOMPARE(viewer->Kind(), AnsiKind::Goodbye);
    QCOMPARE(viewer->windowTitle(), Work() + "/GOODBYE.TXT");
    // The menu follows the file in view: the welcome is offered again, and the goodbye drops out.
    QVERIFY(viewer->MenuCommands().contains(cm_ViewWelcome));
    QVERIFY(!viewer->MenuCommands().contains(cm_ViewGoodbye));
    QVERIFY(prompter.Boxes().empty());
}

void TestAnsiWindow::bulletinsGoRoundInOrder() {
    ScriptedPrompter prompter;
    Open("ShowBBSWelcome=No\r\n");
    QVERIFY(Viewers().isEmpty());
    Frame->RunCommand(cm_ShowBulletins);
    TAnsiWindow *viewer = OnlyViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("ANSI Viewer"));
    QCOMPARE(viewer->Kind(), AnsiKind::Bulletin);
    QCOMPARE(viewer->Bulletins(), QStringList({"BLT-0.1", "BLT-0.2"}));
    const QStringList steps = {"BLT-0.1", "BLT-0.2", "BLT-0.1", "BLT-0.2"};
    // 0 stands for no command, since the viewer opens on the first bulletin. Next goes to the
    // second, next again goes round to the first, and previous from there goes round to the last.
    const int commands[] = {0, cm_NextMessage, cm_NextMessage, cm_PreviousMessage};
    for (int i = 0; i < 4; ++i) {
        if (commands[i])
            Frame->RunCommand(commands[i]);
        QCOMPARE(viewer->FileName(), Work() + "/" + steps[i]);
        // BulletinIndex counts from 1, so the four steps give 1, 2, 1, 2.
        QCOMPARE(viewer->BulletinIndex(), int(i % 2) + 1);
    }
    QVERIFY(viewer->Screen().RowText(1).startsWith("Bulletin 2:"));

    // Bulletins by number: one past the last changes nothing.
    Frame->RunCommand(cm_ShowBulletinFirst);
    QCOMPARE(viewer->FileName(), Work() + "/BLT-0.1");
    // The command number minus cm_ShowBulletinFirst is the bulletin's place counted from 0. With
    // two bulletins, 2 is one too many.
    Frame->RunCommand(cm_ShowBulletinFirst + 2);
    QCOMPARE(viewer->FileName(), Work() + "/BLT-0.1");

    // A bulletin gone since the list was read: its box, and the viewer closes.
    QVERIFY(QFile::remove(Work() + "/BLT-0.2"));
    // The viewer is on BLT-0.1, so previous goes round to the file just removed.
    Frame->RunCommand(cm_PreviousMessage);
    QCOMPARE(int(prompter.Boxes().size()), 1);
    QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Error"));
    QCOMPARE(prompter.Boxes()[0].text, kNotFound + Work() + "/BLT-0.2");
    // The closed viewer leaves the frame's children only once the pending events have run.
    DeliverPendingEvents();
    QVERIFY(Viewers().isEmpty());
}

void TestAnsiWindow::missingFilesGiveTheirBox_data() {
    QTest::addColumn<QString>("remove"); // a work-directory file taken away first ("BLT*" for all bulletins)
    QTest::addColumn<QString>("linkFrom"); // a file replaced by a link to itself elsewhere
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("shown"); // the path the box names, after the work directory
    // With no such file in the packet, the box gives the default name in its own spelling.
    QTest::newRow("no new files list") << QString() << QString() << int(cm_ShowNewFiles) << "/NewFiles.Dat";
    // With no bulletin at all there is no name to give, so the box shows the search pattern.
    QTest::newRow("no bulletin") << "BLT*" << QString() << int(cm_ShowBulletins) << "/BLT*.*";
    QTest::newRow("bulletin is a link") << QString() << "BLT-0.1" << int(cm_ShowBulletins) << "/BLT-0.1";
    QTest::newRow("welcome is a link") << QString() << "WELCOME.ANS" << int(cm_ShowWelcome) << "/WELCOME.ANS";
}

void TestAnsiWindow::missingFilesGiveTheirBox() {
    QFETCH(QString, remove);
    QFETCH(QString, linkFrom);
    QFETCH(int, command);
    ScriptedPrompter prompter;
    Open("ShowBBSWelcome=No\r\n");
    if (remove == "BLT*") {
        QVERIFY(QFile::remove(Work() + "/BLT-0.1"));
        QVERIFY(QFile::remove(Work() + "/BLT-0.2"));
    }
    if (!linkFrom.isEmpty()) {
        // The file is moved away and linked back under its old name. The target exists and can be
        // read, so the box must come from the link itself.
        const QString elsewhere = Home->filePath("elsewhere");
        QVERIFY(QFile::rename(Work() + "/" + linkFrom, elsewhere));
        QVERIFY(QFile::link(elsewhere, Work() + "/" + linkFrom));
    }
    Frame->RunCommand(command);
    QCOMPARE(int(prompter.Boxes().size()), 1);
    QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Error"));
    QFETCH(QString, shown);
    QCOMPARE(prompter.Boxes()[0].text, kNotFound + Work() + shown);
    DeliverPendingEvents();
    QVERIFY(Viewers().isEmpty());
    QVERIFY(Frame->MdiArea()->subWindowList().size() >= 1); // the conference list stays
}

void TestAnsiWindow::placesAndRemembersTheWindow() {
    ScriptedPrompter prompter;
    Open("ShowBBSWelcome=No\r\n");
    // The rectangle holds left, top, width and height, not two corners: {10, 20, 400, 300} must
    // give a window 400 wide and 300 high.
    State->Data.AnsiRect = {10, 20, 400, 300};
    Frame->RunCommand(cm_ShowNews);
    TAnsiWindow *viewer = OnlyViewer();
    QVERIFY(viewer);
    auto *sub = qobject_cast<QMdiSubWindow *>(viewer->parentWidget());
    QVERIFY(!sub->isMaximized());
    QCOMPARE(sub->geometry(), QRect(10, 20, 400, 300));
    sub->setGeometry(30, 40, 500, 350);
    // Closing is what stores the rectangle, so the new geometry has to be set before this command.
    Frame->RunCommand(cm_CloseViewer);
    DeliverPendingEvents();
    QVERIFY(Viewers().isEmpty());
    QCOMPARE(State->Data.AnsiRect, (Rect16{30, 40, 500, 350}));

    // Every window maximised: the rectangle is not used, and a maximised close stores zeros.
    State->Cfg.AllMaximized = true;
    Frame->RunCommand(cm_ShowNews);
    viewer = OnlyViewer();
    QVERIFY(viewer);
    QVERIFY(qobject_cast<QMdiSubWindow *>(viewer->parentWidget())->isMaximized());
    // Closes the subwindow directly this time. The rectangle must be stored on this way out too,
    // not only through the viewer's own command.
    viewer->parentWidget()->close();
    DeliverPendingEvents();
    QCOMPARE(State->Data.AnsiRect, Rect16{});
    QVERIFY(prompter.Boxes().empty());
}

void TestAnsiWindow::scrollsAndPaintsInCells() {
    ScriptedPrompter prompter;
    Open("ShowBBSWelcome=No\r\n");
    // Bright red blocks in the first and last column of the first row, then 200 rows of text.
    QByteArray art = Esc("1;31m") + "\xdb" + QByteArray(78, ' ') + "\xdb\r\n";
    for (int i = 2; i <= 200; ++i)
        art += "row " + QByteArray::number(i) + "\r\n";
    QVERIFY(WriteAll(Work() + "/ART.ANS", art));
    TAnsiWindow *viewer = OpenAnsiViewer(*Frame, AnsiKind::News, Work() + "/ART.ANS", "art");
    QVERIFY(viewer);
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(viewer->parentWidget());
    sub->showNormal();
    // About 40 by 20 cells is smaller than the 80 by 201 of the text, so both scroll bars have a
    // range to move in.
    sub->resize(40 * viewer->CharWidth(), 20 * viewer->LineHeight());
    DeliverPendingEvents();
    // Each of the 200 lines ends with CR LF, and the last line feed opens row 201.
    QCOMPARE(viewer->Screen().RowCount(), 201);

    // The page depends on the font and the window frame, so the expected positions are worked out
    // from it and not written as numbers.
    const int page = viewer->View()->verticalScrollBar()->pageStep();
    QVERIFY(page > 1);
    QCOMPARE(viewer->View()->verticalScrollBar()->maximum(), 201 - page);
    QCOMPARE(viewer->View()->horizontalScrollBar()->maximum(),
             80 - viewer->View()->horizontalScrollBar()->pageStep());
    // The moves add up: from row 1 a page down gives 1 + page, a line down 2 + page, a line up 1 +
    // page again, and a page up returns to row 1.
    const QList<QPair<int, int>> moves = {
        {cm_PageDown, 1 + page}, {cm_AnsiLineDown, 2 + page}, {cm_AnsiLineUp, 1 + page}, {cm_PageUp, 1}};
    for (const auto &[command, top] : moves) {
        Frame->RunCommand(command);
        QCOMPARE(viewer->TopRow(), top);
    }

    // Column 1 starts at the left edge; after scrolling right, column 80 is the last one in view.
    const int cw = viewer->CharWidth();
    const int lh = viewer->LineHeight();
    const QColor red(0xFF, 0x00, 0x00);
    QImage shot = viewer->View()->viewport()->grab().toImage();
    // The pixel is taken from the middle of the cell. Byte 0xDB is a full block, so that point is
    // red, and the same point in the blank second column is black.
    QCOMPARE(shot.pixelColor(cw / 2, lh / 2), red);
    QCOMPARE(shot.pixelColor(cw + cw / 2, lh / 2), QColor(Qt::black));
    viewer->View()->horizontalScrollBar()->setValue(viewer->View()->horizontalScrollBar()->maximum());
    // The scroll bar counts from 0 and the column from 1. At the maximum, 80 - page, the left
    // column is 81 - page; with a page of 38 that is 43.
    QCOMPARE(viewer->LeftColumn(), 81 - viewer->View()->horizontalScrollBar()->pageStep());
    shot = viewer->View()->viewport()->grab().toImage();
    // Column 80 lies 80 - LeftColumn cells from the left edge, and half a cell more gives its
    // middle.
    QCOMPARE(shot.pixelColor((80 - viewer->LeftColumn()) * cw + cw / 2, lh / 2), red);
    QVERIFY(prompter.Boxes().empty());
}

void TestAnsiWindow::fontChangeMeasuresAgain() {
    ScriptedPrompter prompter;
    Open("ShowBBSWelcome=Yes\r\n");
    TAnsiWindow *viewer = OnlyViewer();
    QVERIFY(viewer);
    QFont big(QStringLiteral("DejaVu Sans Mono"));
    big.setPixelSize(30);
    State->Data.AnsiFont = QFontToLogFont(big);
    Frame->RunCommand(cm_FontsChanged);
    // Measured on the font as it comes back from the stored form, not on the QFont above, because
    // the viewer works from the stored form as well.
    const QFontMetrics metrics(LogFontToQFont(State->Data.AnsiFont));
    // A line is ascent plus descent with no extra leading, so the box characters of neighbouring
    // rows can meet.
    QCOMPARE(viewer->LineHeight(), metrics.ascent() + metrics.descent());
    QCOMPARE(viewer->CharWidth(), metrics.horizontalAdvance(QLatin1Char('M')));
    QVERIFY(viewer->LineHeight() >= 30);
}

void TestAnsiWindow::outsideViewerGetsOnePathArgument_data() {
    QTest::addColumn<bool>("keepCodes");
    QTest::addColumn<QString>("viewer");
    QTest::newRow("file itself") << true << "myview --wide";
    QTest::newRow("stripped copy") << false << "myview --wide";
    // With %1 in the command, the path replaces it inside that word; without it, the path is added
    // as a last argument.
    QTest::newRow("path inside a word") << true << "myview --file=%1";
    // This viewer name starts no program: the copy is handed to the desktop to open.
    QTest::newRow("own viewer is the desktop's") << false << "RVLVIEW.EXE";
    QTest::newRow("own viewer, codes kept") << true << "RVLVIEW.EXE";
}

void TestAnsiWindow::outsideViewerGetsOnePathArgument() {
    QFETCH(bool, keepCodes);
    QFETCH(QString, viewer);
    ScriptedPrompter prompter;
    RecordingStarter starter;
    // A work directory whose name a shell would split and expand.
    const QByteArray work = Home->filePath("my work $(x)").toUtf8();
    QVERIFY(QDir().mkpath(QString::fromUtf8(work)));
    Open("ShowBBSWelcome=No\r\nStripAnsi=Yes\r\nKeepAnsiCodes=" + QByteArray(keepCodes ? "Yes" : "No") +
         "\r\nStripAnsiViewer=" + viewer.toUtf8() + "\r\nWorkDir=" + work + "\r\n");
    QVERIFY(Work().contains("my work $(x)"));
    Frame->RunCommand(cm_ShowWelcome);
    QVERIFY(Viewers().isEmpty());
    QVERIFY2(prompter.Boxes().empty(),
             qPrintable(prompter.Boxes().empty() ? QString() : prompter.Boxes()[0].text));
    // Listed after the command has run, so the stripped copy has to be among these names, as the
    // last check requires.
    const QStringList packetFiles = QDir(Work()).entryList(QDir::Files);
    QString shown;
    if (viewer == "RVLVIEW.EXE") {
        QCOMPARE(starter.Started.size(), 0);
        QCOMPARE(starter.Desktop.size(), 1);
        shown = starter.Desktop.first();
    } else {
        QCOMPARE(starter.Started.size(), 1);
        const QStringList run = starter.Started.first();
        if (viewer.contains("%1")) {
            // The program and one word. A command line split at the spaces of "my work $(x)" would
            // give more.
            QCOMPARE(run.size(), 2);
            QVERIFY(run[1].startsWith("--file="));
            // Drops the seven characters of "--file=" and leaves the path.
            shown = run[1].mid(7);
        } else {
            QCOMPARE(run.size(), 3);
            QCOMPARE(run[1], QStringLiteral("--wide"));
            shown = run[2];
        }
        QCOMPARE(run[0], QStringLiteral("myview"));
    }
    // A copy under a name of our own either way; the packet's file stays as it came.
    QVERIFY2(IsViewerCopy(Work(), shown), qPrintable(shown));
    const QByteArray copy = ReadExisting(shown);
    // With the codes kept, the copy must match the packet's file byte for byte, still in its own
    // code page. The checks further down are for the stripped copy, which is UTF-8 and starts with
    // the box characters as this source spells them.
    if (keepCodes) {
        QCOMPARE(copy, ReadExisting(Work() + "/WELCOME.ANS"));
        QVERIFY(copy.contains('\x1b'));
        return;
    }
    QVERIFY(!copy.contains('\x1b'));
    QVERIFY(copy.contains("Welcome to Ravlen Demo BBS"));
    QVERIFY(copy.startsWith("╔═"));
    QVERIFY(packetFiles.contains(QFileInfo(shown).fileName()));
}

void TestAnsiWindow::outsideViewerFailuresAreReported() {
    ScriptedPrompter prompter;
    RecordingStarter starter;
    starter.Fail = true;
    Open("ShowBBSWelcome=No\r\nStripAnsi=Yes\r\nKeepAnsiCodes=Yes\r\nStripAnsiViewer=myview\r\n");
    Frame->RunCommand(cm_ShowNews);
    QCOMPARE(int(prompter.Boxes().size()), 1);
    QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Error"));
    const QString lead = QStringLiteral("The viewer could not be started: myview ");
    QVERIFY2(prompter.Boxes()[0].text.startsWith(lead), qPrintable(prompter.Boxes()[0].text));
    // The copy's number is not known beforehand, so its path is cut out of the message.
    const QString failedCopy = prompter.Boxes()[0].text.mid(lead.size());
    QVERIFY2(IsViewerCopy(Work(), failedCopy), qPrintable(failedCopy));
    // The copy stays in place although the viewer did not start.
    QCOMPARE(ReadExisting(failedCopy), ReadExisting(Work() + "/NEWS.TXT"));

    // Bulletins are chosen in a file dialog on the work directory.
    starter.Fail = false;
    starter.Started.clear();
    QString askedIn;
    // Stands in for the file dialog and notes the directory it is asked to open in. It answers
    // with the second bulletin, so a viewer that simply took the first would be noticed.
    SetBulletinChooser([&askedIn, this](QWidget *, const QString &dir) {
        askedIn = dir;
        return Work() + "/BLT-0.2";
    });
    Frame->RunCommand(cm_ShowBulletins);
    QCOMPARE(askedIn, Work());
    QCOMPARE(starter.Started.size(), 1);
    QCOMPARE(starter.Started[0].size(), 2);
    QCOMPARE(starter.Started[0][0], QStringLiteral("myview"));
    QVERIFY2(IsViewerCopy(Work(), starter.Started[0][1]), qPrintable(starter.Started[0][1]));
    QCOMPARE(ReadExisting(starter.Started[0][1]), ReadExisting(Work() + "/BLT-0.2"));

    // Still the one box of the failed start: choosing and showing the bulletin raised none.
    QVERIFY(prompter.Boxes().size() == 1);
}

void TestAnsiWindow::outsideViewerCopyThatCannotBeWritten() {
    ScriptedPrompter prompter;
    RecordingStarter starter;
    Open("ShowBBSWelcome=No\r\nStripAnsi=Yes\r\nKeepAnsiCodes=No\r\nStripAnsiViewer=myview\r\n");
    // The stripped copy cannot be written: the box names it, and nothing starts.
    QFile::setPermissions(Work(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Asked while the rights are taken away: an account that ignores permissions, such as root,
    // can still write, and the case then cannot be tested.
    const bool writable = QFileInfo(Work()).isWritable();
    Frame->RunCommand(cm_ShowNews);
    // Restored before the first check that could return, so that the temporary directory can be
    // removed afterwards.
    QFile::setPermissions(Work(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (writable)
        QSKIP("running with rights that ignore permissions");
    QCOMPARE(int(prompter.Boxes().size()), 1);
    // Ends at the slash because the copy's number is not fixed.
    QVERIFY2(prompter.Boxes()[0].text.startsWith("The viewer's copy could not be written: " + Work() + "/"),
             qPrintable(prompter.Boxes()[0].text));
    QVERIFY(starter.Started.isEmpty());
}

// These extensions can make a desktop run or launch a file instead of showing it. The viewer must
// therefore be handed a numbered .TXT copy, with the codes kept or stripped.
void TestAnsiWindow::outsideViewerNeverGetsThePacketsName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("keepCodes");
    QTest::newRow("bulletin, codes kept") << "BLT1.exe" << int(cm_ShowBulletins) << true;
    QTest::newRow("news file, codes kept") << "NEWS.desktop" << int(cm_ShowNews) << true;
    QTest::newRow("bulletin, codes stripped") << "BLT1.exe" << int(cm_ShowBulletins) << false;
}

void TestAnsiWindow::outsideViewerNeverGetsThePacketsName() {
    QFETCH(QString, name);
    QFETCH(int, command);
    QFETCH(bool, keepCodes);
    ScriptedPrompter prompter;
    RecordingStarter starter;
    const QByteArray text = Esc("1;31m") + "Red news\r\n" + Esc("0m") + "plain\r\n";
    PacketFixture fixture;
    fixture.AddConference(1, "General").AddMessage({.Conference = 1, .To = "ALL", .From = "SYSOP"});
    // The second name is the news file, which is how cm_ShowNews finds NEWS.desktop in its row.
    // The bulletin rows rely on the name beginning with BLT.
    fixture.SetTextFiles({"HELLO", "NEWS.desktop", "GOODBYE"});
    fixture.AddFile(name, text);
    const QString dir = fixture.WriteTemp();
    QVERIFY2(!dir.isEmpty(), qPrintable(fixture.Error()));
    QStringList files;
    for (const QString &file : QDir(dir).entryList(QDir::Files))
        files << dir + "/" + file;
    const QString qwk = Home->filePath("FIXTURE.QWK");
    QVERIFY(ZipFiles(qwk, files));
    Open("ShowBBSWelcome=No\r\nStripAnsi=Yes\r\nKeepAnsiCodes=" + QByteArray(keepCodes ? "Yes" : "No") +
             "\r\nStripAnsiViewer=RVLVIEW.EXE\r\n",
         qwk);
    const QString original = Work() + "/" + name;
    // Makes sure first that the packet was unpacked with this name and content, since the later
    // checks rest on it.
    QCOMPARE(ReadExisting(original), text);
    // Captures the path by value, so the chooser does not depend on this function's variables.
    SetBulletinChooser([original](QWidget *, const QString &) { return original; });
    Frame->RunCommand(command);
    QVERIFY2(prompter.Boxes().empty(),
             qPrintable(prompter.Boxes().empty() ? QString() : prompter.Boxes()[0].text));
    QVERIFY(starter.Started.isEmpty());
    QCOMPARE(starter.Desktop.size(), 1);
    const QString shown = starter.Desktop.first();
    QVERIFY2(IsViewerCopy(Work(), shown), qPrintable(shown));
    QCOMPARE(ReadExisting(shown), keepCodes ? text : QByteArray("Red news\r\nplain\r\n"));
    // Showing the file must leave the packet's own copy unchanged.
    QCOMPARE(ReadExisting(original), text);
}

void TestAnsiWindow::bbsInformationShowsEveryEntry() {
    ScriptedPrompter prompter;
    // The header lines, one conference and the three text file names come first. The line "unused"
    // after them appears in none of the expected texts.
    QByteArray control = "Fixture \xcd BBS\r\nSpringfield\r\n555-0100\r\nJoe Sysop\r\n0,FIXTURE\r\n"
                         "01-02-2025,10:00:00\r\nJOHN SMITH\r\n\r\n0\r\n0\r\n0\r\n1\r\nGeneral\r\n"
                         "WELCOME.ANS\r\nNEWS.TXT\r\nGOODBYE.TXT\r\nunused\r\n";
    const QList<QByteArray> further = {
        "entry 3", "http://example.org", "entry 5", "10:00-22:00", "\xc9\xcd\xbb", "entry 8", "entry 9",
        "entry 10"};
    // The list supplies entries 3 to 10, and from 11 on the text is made from the number. Entry 11
    // has index 8, just past the eight given texts.
    for (int entry = 3; entry <= 27; ++entry)
        control +=
            (entry - 3 < further.size() ? further[entry - 3] : "entry " + QByteArray::number(entry)) + "\r\n";
    PacketFixture fixture;
    fixture.AddConference(1, "General").AddMessage({.Conference = 1, .To = "ALL", .From = "SYSOP"});
    fixture.SetControlDat(control);
    const QString dir = fixture.WriteTemp();
    QVERIFY2(!dir.isEmpty(), qPrintable(fixture.Error()));
    QStringList files;
    for (const QString &name : QDir(dir).entryList(QDir::Files))
        files << dir + "/" + name;
    const QString qwk = Home->filePath("FIXTURE.QWK");
    QVERIFY(ZipFiles(qwk, files));
    Open("ShowBBSWelcome=No\r\n", qwk);

    QStringList texts;
    QString caption;
    // The command below shows a modal dialog and does not return until it closes. The timer is set
    // first and fires inside the dialog's event loop, where it reads the fields and then closes
    // the dialog. The captured locals are still alive because the command has not returned.
    QTimer::singleShot(0, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        caption = dialog->objectName();
        // A picture for review when asked for.
        if (const QByteArray shots = qgetenv("RAVLEN_TEST_SHOTS"); !shots.isEmpty())
            dialog->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath("bbsinfo.png"));
        // The 24 fields have consecutive ids. A missing one adds a marker, so the texts after it
        // keep their places in the comparison.
        for (int id = 600; id <= 623; ++id) {
            auto *edit = FindControl<QLineEdit>(dialog, id);
            texts << (edit ? edit->text() : QStringLiteral("<none>"));
        }
        // The dialog has to be closed one way or the other, or the command below would not return.
        if (auto *ok = FindControl<QAbstractButton>(dialog, 1))
            ok->click();
        else
            dialog->close();
    });
    Frame->RunCommand(cm_BbsInfo);
    QCOMPARE(caption, QStringLiteral("BBSINFO"));
    // Entries 3 and 5 are shown nowhere. 11 and 12 share a field, as do 26 and 25, and the order
    // from 24 to 22 runs backwards. The byte 0xCD in the name comes out as ═.
    const QStringList expected = {"Fixture ═ BBS",
                                  "Springfield",
                                  "555-0100",
                                  "Joe Sysop",
                                  "http://example.org",
                                  "10:00-22:00",
                                  "╔═╗",
                                  "entry 8",
                                  "entry 9",
                                  "entry 10",
                                  "entry 11 (entry 12)",
                                  "entry 13",
                                  "entry 14",
                                  "entry 26 (entry 25)",
                                  "entry 24",
                                  "entry 23",
                                  "entry 22",
                                  "entry 15",
                                  "entry 16",
                                  "entry 17",
                                  "entry 18",
                                  "entry 19",
                                  "entry 20",
                                  "entry 21"};
    QCOMPARE(texts, expected);
    QVERIFY(prompter.Boxes().empty());
}

void TestAnsiWindow::showsAMessageAsAnsi_data() {
    QTest::addColumn<bool>("conversions");
    QTest::newRow("as the packet holds it") << false;
    QTest::newRow("converted for display") << true;
}

void TestAnsiWindow::showsAMessageAsAnsi() {
    QFETCH(bool, conversions);
    ScriptedPrompter prompter;
    const QString qwk = AnsiPacket(Home->path());
    QVERIFY(!qwk.isEmpty());
    // AutoANSI is off so that a viewer can only come from the command given below.
    Open("ListMsgsOnOpen=No\r\nAutoANSI=No\r\nDoTextConversions=" + QByteArray(conversions ? "Yes" : "No") +
             "\r\n",
         qwk);
    // The last argument picks the message by its place, counted from 1.
    SendPrivateMessage(Frame.get(), pm_OpenReader, 0, 1);
    DeliverPendingEvents();
    QList<TReadWindow *> readers;
    for (TMdiChild *child : Frame->Children())
        if (auto *reader = qobject_cast<TReadWindow *>(child))
            readers << reader;
    QCOMPARE(readers.size(), 1);
    TReadWindow *reader = readers.first();
    QVERIFY(Viewers().isEmpty());
    QCOMPARE(Frame->ActiveChild(), reader);

    Frame->RunCommand(cm_ViewAsAnsi);
    TAnsiWindow *viewer = OnlyViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Ansi Viewer"));
    QCOMPARE(viewer->Kind(), AnsiKind::Message);
    QCOMPARE(viewer->Reader(), reader);
    QCOMPARE(viewer->FileName(), State->ProgramDir + "/TEMPFILE.TMP");
    const AnsiScreen &screen = viewer->Screen();
    QCOMPARE(screen.RowText(1), QByteArray("Yellow text"));
    QCOMPARE(screen.Cell(1, 1).Colour, quint8(6));
    // "Yellow " takes seven columns, so column 8 is the first letter after the reset code.
    QCOMPARE(screen.Cell(1, 8).Colour, AnsiScreen::kResetColour);
    // The box characters reach the screen as the message holds them, whatever the display made of them.
    QCOMPARE(screen.RowText(2), QByteArray("\xc9\xcd\xbb box"));
    QCOMPARE(screen.RowText(3), QByteArray("green"));
    QCOMPARE(screen.Cell(3, 1).Colour, quint8(3));
    // The message was made with bare line feeds; the file handed to the viewer has CR LF, while
    // the escape codes and box bytes are unchanged.
    QVERIFY(
        ReadExisting(viewer->FileName()).startsWith("\x1b[1;33mYellow\x1b[0m text\r\n\xc9\xcd\xbb box\r\n"));
    QVERIFY(prompter.Boxes().empty());

    // Next from the viewer: the reader shows its next message and the viewer goes.
    Frame->RunCommand(cm_NextMessage);
    DeliverPendingEvents();
    QVERIFY(Viewers().isEmpty());
    QCOMPARE(reader->Position(), 2);
    QCOMPARE(Frame->ActiveChild(), reader);

    // "TEMPFILE.TMP" that cannot be written: a box naming it, and no viewer on the old file.
    QVERIFY(QFile::remove(State->ProgramDir + "/TEMPFILE.TMP"));
    // A directory of the same name makes writing the file impossible whatever rights the test runs
    // with.
    QVERIFY(QDir().mkpath(State->ProgramDir + "/TEMPFILE.TMP"));
    // Given to the reader directly, so it does not depend on which window the frame holds active.
    reader->HandleCommand(cm_ViewAsAnsi);
    DeliverPendingEvents();
    QVERIFY(Viewers().isEmpty());
    QCOMPARE(int(prompter.Boxes().size()), 1);
    QVERIFY2(prompter.Boxes()[0].text.startsWith("The file " + State->ProgramDir +
                                                 "/TEMPFILE.TMP could not be written: "),
             qPrintable(prompter.Boxes()[0].text));
}

void TestAnsiWindow::messageViewerMovesTheReader() {
    ScriptedPrompter prompter;
    Open("ShowBBSWelcome=No\r\n");
    auto *reader = new StandInReader;
    Frame->AddChild(reader)->show();
    // Becomes null when the reader is deleted, which lets the end of the test prove that it is
    // really gone.
    QPointer<StandInReader> alive(reader);

    ShowMessageAsAnsi(*Frame, reader, Esc("1;31m") + "art\r\n");
    TAnsiWindow *viewer = OnlyViewer();
    QVERIFY(viewer);
    QCOMPARE(Frame->ActiveChild(), viewer);
    QCOMPARE(viewer->Screen().Cell(1, 1).Colour, quint8(2));
    Frame->RunCommand(cm_NextMessage);
    DeliverPendingEvents();
    // The viewer passes the command on to its reader and then closes, which makes the reader the
    // active window again.
    QCOMPARE(reader->Commands, QList<int>({cm_NextMessage}));
    QVERIFY(Viewers().isEmpty());
    QCOMPARE(Frame->ActiveChild(), reader);

    ShowMessageAsAnsi(*Frame, reader, "art\r\n");
    QVERIFY(OnlyViewer());
    Frame->RunCommand(cm_PreviousMessage);
    DeliverPendingEvents();
    QCOMPARE(reader->Commands, QList<int>({cm_NextMessage, cm_PreviousMessage}));
    QVERIFY(Viewers().isEmpty());

    // With its reader gone the viewer only closes: the command never comes back to it.
    ShowMessageAsAnsi(*Frame, reader, "art\r\n");
    QVERIFY(OnlyViewer());
    reader->parentWidget()->close();
    DeliverPendingEvents();
    // Qt keeps deferred deletes back from ordinary event processing, so they are sent explicitly.
    // Without this the reader could still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
    QCOMPARE(Frame->ActiveChild(), OnlyViewer());
    // With the reader gone the viewer is active and gets the command itself. Passing it back
    // through the frame would return it to the viewer without end.
    Frame->RunCommand(cm_NextMessage);
    DeliverPendingEvents();
    QVERIFY(Viewers().isEmpty());
    QVERIFY(prompter.Boxes().empty());
}

void TestAnsiWindow::ansiArtOpensByItself() {
    ScriptedPrompter prompter;
    const QString qwk = AnsiPacket(Home->path());
    QVERIFY(!qwk.isEmpty());
    Open("ListMsgsOnOpen=No\r\nAutoANSI=Yes\r\n", qwk);
    // The first message is plain to the rule; the second starts with the marker.
    SendPrivateMessage(Frame.get(), pm_OpenReader, 0, 1);
    DeliverPendingEvents();
    QVERIFY(Viewers().isEmpty());
    SendPrivateMessage(Frame.get(), pm_OpenReader, 0, 2);
    DeliverPendingEvents();
    TAnsiWindow *viewer = OnlyViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->Kind(), AnsiKind::Message);
    // The marker line is shown as part of the message, so the art starts on row 2.
    QCOMPARE(viewer->Screen().RowText(1), QByteArray("[ANSIART]"));
    QCOMPARE(viewer->Screen().RowText(2), QByteArray("Yellow text"));
    QVERIFY(qobject_cast<TReadWindow *>(viewer->Reader()));
    QCOMPARE(qobject_cast<TReadWindow *>(viewer->Reader())->Position(), 2);
    QCOMPARE(Frame->ActiveChild(), viewer);
    QVERIFY(prompter.Boxes().empty());
}

void TestAnsiWindow::menuHoldsThirtyBulletins() {
    ScriptedPrompter prompter;
    // Uses its own state and a fake frame instead of Open, because the test needs 31 bulletins and
    // a record of the messages sent to the frame. The state is declared before the frame, so it
    // outlives it.
    AppState app;
    QTemporaryDir work;
    app.Run.WorkPath = work.path();
    for (int i = 1; i <= 31; ++i)
        QVERIFY(WriteAll(work.filePath(QString("BLT-0.%1").arg(i)), "bulletin " + QByteArray::number(i)));
    FakeFrameServices frame(app);
    auto *viewer = new TAnsiWindow(frame, AnsiKind::Bulletin);
    frame.AddChild(viewer);
    const QList<int> ids = viewer->MenuCommands();
    // A separator, shown as 0, and thirty bulletins: the 31st file has no menu entry.
    QCOMPARE(ids.size(), 31);
    QCOMPARE(ids.first(), 0);
    QCOMPARE(ids.last(), int(cm_ShowBulletinLast));
    // The tenth entry is BLT-0.10 only if the numbers sort by value. Sorted as plain text, it
    // would come right after BLT-0.1.
    QCOMPARE(viewer->MenuText(cm_ShowBulletinFirst + 9), QStringLiteral("BLT-0.10"));
    QVERIFY(viewer->HandleCommand(cm_ShowBulletinLast));
    QCOMPARE(viewer->FileName(), work.filePath("BLT-0.30"));
    QCOMPARE(viewer->Screen().RowText(1), QByteArray("bulletin 30"));
    // Round from the last of all 31, not only of those in the menu.
    QVERIFY(viewer->HandleCommand(cm_NextMessage));
    QVERIFY(viewer->HandleCommand(cm_NextMessage));
    QCOMPARE(viewer->FileName(), work.filePath("BLT-0.1"));
    QVERIFY(viewer->HandleCommand(cm_PreviousMessage));
    QCOMPARE(viewer->FileName(), work.filePath("BLT-0.31"));
    QVERIFY(prompter.Boxes().empty());
    // Every load puts the viewer's context in force.
    int contexts = 0;
    for (const FakeFrameServices::Message &m : frame.Messages)
        contexts += m.Number == pm_AnsiContext ? 1 : 0;
    // The four commands above loaded one file each; building the viewer and its menu loads none.
    QCOMPARE(contexts, 4);
}

// Needs the full widget application, as the tests show real windows and grab their pixels.
QTEST_MAIN(TestAnsiWindow)
#include "tst_ansi_window.moc"
