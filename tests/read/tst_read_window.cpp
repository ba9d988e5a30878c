// The reader window on real packets: its header panel, the message text in the colour window and
// the plain view, the commands it handles and what it tells the frame.
#include "app/main_frame.h"
#include "app/settings.h"
#include "config/sounds.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/reply_file.h"
#include "packet/reply_session.h"
#include "platform/help.h"
#include "platform/log_font_qfont.h"
#include "platform/private_message.h"
#include "platform/wave_player.h"
#include "read/ansi_window.h"
#include "read/color_read_wnd.h"
#include "read/message_list.h"
#include "read/read_marks.h"
#include "read/read_window.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "res/resources.h"
#include "res/toolbar_resources.h"
#include "support/fake_frame_services.h"
#include "support/frame_fixture.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/session_env.h"
#include "support/test_files.h"
#include "support/window_env.h"
#include "write/editor_control.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QtTest>

#include <memory>

namespace {

// These are conference numbers as the packet stores them, not table indexes. Readers are opened by
// index, so tests pass the numbers through IndexOf first. ThreeMessages puts its three messages in
// kGeneral and leaves kOther empty, which gives an empty conference to open.
constexpr quint16 kGeneral = 1;
constexpr quint16 kOther = 2;

// Puts itself in place as the help viewer for as long as it lives, then clears the place. The
// destructor sets null and does not bring back an earlier viewer, so two of these must not
// overlap.
class RecordingHelp : public HelpViewer {
public:
    RecordingHelp() { SetHelp(this); }
    ~RecordingHelp() override { SetHelp(nullptr); }
    void ShowContext(int context) override { Contexts.append(context); }
    QList<int> Contexts;
};

// Stands in as the wave player from construction to destruction and keeps a list of what was asked
// for instead of making a sound. As with RecordingHelp, leaving sets null, so one at a time. Where
// it is declared decides which closing sounds it still hears.
class RecordingPlayer : public WavePlayer {
public:
    RecordingPlayer() { SetWavePlayer(this); }
    ~RecordingPlayer() override { SetWavePlayer(nullptr); }
    // The flags are kept beside the file name because they are the one thing that tells a sound
    // the program waits for from one that plays in the background.
    void Play(const QString &file, int flags) override { Played.append({file, flags}); }
    QList<QPair<QString, int>> Played;
};

// A packet opened by a real session, and a frame for the readers made on it.
class ReaderEnv : public WindowEnv {
public:
    // Sets the settings that change what a reader shows, before a packet is opened or a reader
    // made, so a test does not depend on defaults. A test that needs another value overwrites it
    // after construction and before it opens the reader.
    ReaderEnv() {
        Env.App.Cfg.HideInternetHeader = true;
        Env.App.Cfg.UsePCBoardCodes = true;
        Env.App.Cfg.DoEffects = true;
        Env.App.Cfg.UseWindowPos = false;
        Env.App.Cfg.AllMaximized = false;
        Env.App.Cfg.RawQuote = false;
        Env.App.Cfg.DoTextConversions = false;
        // The reader alone: no quick message list opens with it.
        Env.App.Cfg.ListMsgsOnOpen = false;
    }

    bool Open(PacketFixture &fixture) { return OpenPacket(fixture, QStringLiteral("READER.QWK")); }
    // A reference to the session's own state. Tests rely on this when they close Packet().Replies
    // or set OpeningReader: the reader is built on the same object and sees the change.
    PacketState &Packet() { return Env.Session->State(); }
    // Turns a conference number from the packet into its place in the conference table, which is
    // what TReadWindow and CurConf work with.
    int IndexOf(quint16 number) { return Packet().Table.IndexOf(number); }

    // Position counts from 1. The highlight bytes are for text to be marked; most tests leave them
    // empty.
    TReadWindow *Reader(int confIndex, qint32 position = 1, const QByteArray &highlight = {}) {
        auto *reader = new TReadWindow(*Frame, Packet(), confIndex, position, highlight);
        // A reader is made in two steps: the frame first takes the new widget as a child, and what
        // AddChild returns is handed to SetUp. The tests read panel and text straight after this
        // call, and they do not delete the reader, since the frame's window area holds it from
        // here on.
        reader->SetUp(Frame->AddChild(reader));
        return reader;
    }
    TReadWindow *ReaderOf(quint16 number, qint32 position = 1) { return Reader(IndexOf(number), position); }

    // Appends a reply to the reply file and lists it in the replies conference.
    bool AddReply(quint16 conference, const QByteArray &text, const QByteArray &refField = "0",
                  bool active = true) {
        // This has to come first: Packet().Replies is dereferenced further down and needs an open
        // reply file behind it.
        if (!OpenReplyFile(Env.App, Packet()).Ok)
            return false;
        // Replies are numbered from 1 in the order they are added: with ReplyCount at 0 the first
        // gets number 1. replyAttachmentIsCopied depends on that number.
        QwkHeader header = MakeReplyHeader(conference, false, quint16(Env.App.Run.ReplyCount + 1));
        header.To = "SYSOP";
        header.From = "TEST USER";
        header.Subject = "Re: Lunch";
        header.Date = "03-04-25";
        header.Time = "12:34";
        header.RefNumber = refField;
        // An inactive reply is written in full and differs just in this one byte of the header,
        // the same byte the delete command changes later.
        header.Active = active ? QwkHeader::kActive : QwkHeader::kDeleted;
        QFile &file = *Packet().Replies;
        // The file is shared with readers that move its position, so the place to write is set
        // anew for each reply.
        file.seek(file.size());
        file.write(EncodeMessage(header, EncodeMessageText(text)));
        // Flushed before the index is rebuilt, so the rebuild can find the new reply on disk. The
        // count goes up first too, keeping the number of the next reply in step with what has been
        // written.
        file.flush();
        ++Env.App.Run.ReplyCount;
        // The result is taken as a count, so a rebuild that lists no reply at all makes the helper
        // fail as well as one that goes wrong.
        return RebuildOpenReplyIndex(Env.App, Packet()) > 0;
    }
    TReadWindow *RepliesReader() { return Reader(Packet().RepliesIndex); }
};

// A missing static gives a text with its id instead of a null dereference, so the comparison in
// the test fails and names the control that was not found.
QString Text(TReadWindow *reader, int id) {
    QLabel *label = reader->Static(id);
    return label ? label->text() : QStringLiteral("<no static %1>").arg(id);
}

QList<QByteArray> ColourLines(TReadWindow *reader) {
    QList<QByteArray> lines;
    QByteArray line;
    // The number of lines is not asked for: GetLine is called with rising indexes from 0 until it
    // reports that there is no such line.
    for (int i = 0; reader->ColourView()->GetLine(i, line); ++i)
        lines.append(line);
    return lines;
}

// Joining with a bar lets one comparison cover the whole text and show it in one line when it
// fails. An empty list and a list with one empty line both give an empty string, so the two cannot
// be told apart here.
QByteArray Lines(const QList<QByteArray> &lines) {
    return lines.join('|');
}

// Names and subjects are picked so that every sort order differs. By number it is 11, 12, 13; by
// From 12 (ALICE), 13 (BERT), 11 (CAROL); by To 11 (ALL), 13 (BOB), 12 (TEST USER); by subject 13
// (Apes), 12 (Birds), 11 (Cats). Changing one of them shifts positions that several tests expect.
PacketFixture ThreeMessages() {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    f.AddConference(kGeneral, "General").AddConference(kOther, "Other");
    f.AddMessage({.Conference = kGeneral,
                  .Number = 11,
                  .To = "ALL",
                  .From = "CAROL",
                  .Subject = "Cats",
                  .Date = "01-02-25",
                  .Time = "10:20",
                  .Text = "First"});
    // The one message addressed to the packet's user, and the one private message. The tests of
    // the personal sound and of the personal conference rest on it.
    f.AddMessage({.Conference = kGeneral,
                  .Number = 12,
                  .To = "TEST USER",
                  .From = "ALICE",
                  .Subject = "Birds",
                  .Date = "01-03-25",
                  .Time = "11:00",
                  .Private = true,
                  .Text = "Second"});
    f.AddMessage({.Conference = kGeneral,
                  .Number = 13,
                  .To = "BOB",
                  .From = "BERT",
                  .Subject = "Apes",
                  .Date = "01-04-25",
                  .Time = "12:00",
                  .Text = "Third"});
    return f;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the one it is named after. The tests share no fixture: each builds its own
// environment and packet, so they can be run singly.
class TestReadWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void panelStaticsFollowSwitchToFrom_data();
    void panelStaticsFollowSwitchToFrom();
    void subjectLosesOnlyUpperCaseRe_data();
    void subjectLosesOnlyUpperCaseRe();
    void conferenceOfNoEntryShowsNoName();
    void startPosition_data();
    void startPosition();
    void allSkippedGivesEmptyReaderThatClosesItself();
    void firstAndLastMessage();
    void blocksFieldHeldToTheFile_data();
    void blocksFieldHeldToTheFile();
    void colourCodesFollowTheSettings_data();
    void colourCodesFollowTheSettings();
    void internetHeaders_data();
    void internetHeaders();
    void replyHeaderLineShownOnce();
    void largeMessageSwitchesToPlainView();
    void plainViewText_data();
    void plainViewText();
    void rot13TwiceGivesTheTextBack();
    void scrollCommandsMoveBothViews();
    void selectAllAndCopy();
    void plainViewLeavesTheReaderKeys();
    void fontChangeLaysThePanelOutAgain();
    void resortKeepsTheDisplayedMessage();
    void deletingAReplyShowsBannerAndText();
    void failedReplyChangeLeavesDisplay();
    void marksReadButNeverReplies();
    void currentMessageIsFilled();
    void attachmentGoesIntoAttach_data();
    void attachmentGoesIntoAttach();
    void replyAttachmentIsCopied();
    void focusTellsTheFrame();
    void contextMenusUseTheFrameActions();
    void helpAndConferenceQuery();
    void factoryHandsSearchWordsToTheText();
    void closingSavesTheRectangle();
    void readerSounds();
    void autoAnsiRunsTheAnsiView_data();
    void autoAnsiRunsTheAnsiView();
    void openingReaderSoundOnlyForFirstReader();
    void badIndexOpensNothing();
    void readerKeysWorkInTheFrame();
    void sampleColourMessageScreenshot();
};

// Qt Test calls this once before the first test, so the resources are there before any frame, menu
// or reader is made.
void TestReadWindow::initTestCase() {
    InitResources();
    InitToolbarResources();
}

void TestReadWindow::panelStaticsFollowSwitchToFrom_data() {
    QTest::addColumn<bool>("switchToFrom");
    QTest::newRow("From above To") << false;
    QTest::newRow("To above From") << true;
}

void TestReadWindow::panelStaticsFollowSwitchToFrom() {
    QFETCH(bool, switchToFrom);
    ReaderEnv r;
    r.Env.App.Cfg.SwitchToFrom = switchToFrom;
    r.Env.App.Cfg.FontSpacing = 3;
    // A negative lfHeight gives the character height in pixels, so rows come out as 14 plus the
    // spacing of 3. With lfWidth at 0 the widths expected below are multiples of the height, 40 *
    // 14; fontChangeLaysThePanelOutAgain covers a width that is set.
    LogFont font3 = LogFont::StockOemFixed();
    font3.lfHeight = -14;
    font3.lfWidth = 0;
    r.Env.App.Run.DisplayFonts[kFont3Slot] = font3;
    // The first colour is the background and the second the text. Values are laid out as
    // 0x00BBGGRR, so 0x00800000 is dark blue, which is why the palette check at the end expects
    // QColor(0, 0, 0x80).
    r.Env.App.Data.TextStyle = {0x00C0C0C0, 0x00800000};
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral, 2);

    QCOMPARE(Text(reader, 500), QStringLiteral("Date: 01-03-25 (11:00)"));
    QCOMPARE(Text(reader, 501), QStringLiteral("  To: TEST USER"));
    QCOMPARE(Text(reader, 502), QStringLiteral("From: ALICE"));
    QCOMPARE(Text(reader, 503), QStringLiteral("Subj: Birds"));
    QCOMPARE(Text(reader, 505), QStringLiteral("Conf: (1) General"));
    QCOMPARE(Text(reader, 506), QStringLiteral("Message # 2 of 3"));
    QCOMPARE(Text(reader, 507), QStringLiteral("Stat: Private"));
    QCOMPARE(Text(reader, 508), QStringLiteral("Msg # 12"));
    // The panel shows the state from before this display. The message is marked as read while it
    // is being shown, so the first visit still says No.
    QCOMPARE(Text(reader, 509), QStringLiteral("Read: No"));
    QCOMPARE(Text(reader, 510), QString());

    const int h = 14 + 3;
    QCOMPARE(reader->RowHeight(), h);
    // One entry per static: the row it sits in, its left edge and its width. SwitchToFrom trades
    // rows 1 and 2 between 501 and 502 and moves nothing else.
    const struct {
        int Id, Row, X, Width;
    } geometry[] = {{500, 0, 1, 40 * 14},
                    {501, switchToFrom ? 1 : 2, 1, 300},
                    {502, switchToFrom ? 2 : 1, 1, 300},
                    {503, 3, 1, 300},
                    {508, 0, 300, 40 * 14},
                    {505, 1, 300, 1000},
                    {507, 2, 300, 1000},
                    {509, 3, 300, 120},
                    {506, 0, 450, 40 * 14},
                    {510, 3, 420, 1000}};
    for (const auto &g : geometry) {
        const QRect rect = reader->Static(g.Id)->geometry();
        // With h at 17, row 3 starts at 3 * 17 + 1 = 52, one pixel of margin above the first row
        // included.
        QCOMPARE(rect, QRect(g.X, g.Row * h + 1, g.Width, h));
    }
    // The text begins under the four panel rows: 4 * 17 + 2 = 70. Below, QRect's bottom is the
    // last pixel inside, hence height minus 1 for a view that reaches the lower edge.
    QCOMPARE(reader->ColourView()->geometry().top(), 4 * h + 2);
    QCOMPARE(reader->ColourView()->geometry().bottom(), reader->height() - 1);
    const QPalette panel = reader->Static(500)->palette();
    QCOMPARE(panel.color(QPalette::WindowText), QColor(0x00, 0x00, 0x80));
    QCOMPARE(panel.color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
}

// The prefix is dropped with or without a blank behind it, but just in capitals and just at the
// very start. This concerns the panel alone: currentMessageIsFilled expects the stored subject to
// keep its RE:.
void TestReadWindow::subjectLosesOnlyUpperCaseRe_data() {
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QString>("shown");
    QTest::newRow("RE: Lunch") << QByteArray("RE: Lunch") << "Subj: Lunch";
    QTest::newRow("Re: Lunch") << QByteArray("Re: Lunch") << "Subj: Re: Lunch";
    QTest::newRow("RE:Lunch") << QByteArray("RE:Lunch") << "Subj: Lunch";
    QTest::newRow("inner RE:") << QByteArray("Lunch RE: soon") << "Subj: Lunch RE: soon";
}

void TestReadWindow::subjectLosesOnlyUpperCaseRe() {
    QFETCH(QByteArray, subject);
    QFETCH(QString, shown);
    ReaderEnv r;
    PacketFixture f;
    f.SetUser("TEST USER").AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral, .To = "ALL", .From = "AMY", .Subject = subject, .Text = "x"});
    QVERIFY(r.Open(f));
    QCOMPARE(Text(r.ReaderOf(kGeneral), 503), shown);
}

void TestReadWindow::conferenceOfNoEntryShowsNoName() {
    ReaderEnv r;
    PacketFixture f;
    f.SetUser("TEST USER").AddConference(kGeneral, "General").AddConference(kOther, "Other");
    // The header names conference 77, which the packet does not have; the index lists it in General.
    f.AddMessage(
        {.Conference = 77, .To = "ALL", .From = "AMY", .Subject = "Lost", .Text = "x", .Indexed = false});
    // A second message with a normal index record, so the same packet also shows that a known
    // conference gets its name.
    f.AddMessage({.Conference = kOther, .To = "ALL", .From = "AMY", .Subject = "Here", .Text = "y"});
    // Writes a record by hand that lists the first message under General although its header says
    // 77. Indexed = false above kept the fixture from making a record of its own for it.
    f.AddIndexRecord(kGeneral, qint32(f.HeaderBlocks().at(0)));
    QVERIFY(r.Open(f));
    // The number comes from the message header and not from the conference the reader was opened
    // on. Since 77 has no name, the text ends with the blank after the bracket.
    QCOMPARE(Text(r.ReaderOf(kGeneral), 505), QStringLiteral("Conf: (77) "));
    QCOMPARE(Text(r.ReaderOf(kOther), 505), QStringLiteral("Conf: (2) Other"));
}

// A position outside 1 to 3 falls back to the first message; it is not pulled to the nearest end,
// so 4 opens 1 and not 3.
void TestReadWindow::startPosition_data() {
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("position");
    QTest::newRow("0 opens 1") << 0 << 1;
    QTest::newRow("1 opens 1") << 1 << 1;
    QTest::newRow("2 opens 2") << 2 << 2;
    QTest::newRow("the last") << 3 << 3;
    QTest::newRow("past the end opens 1") << 4 << 1;
    QTest::newRow("negative opens 1") << -5 << 1;
}

void TestReadWindow::startPosition() {
    QFETCH(int, requested);
    QFETCH(int, position);
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral, requested);
    QCOMPARE(reader->Position(), position);
    QCOMPARE(Text(reader, 506), QStringLiteral("Message # %1 of 3").arg(position));
    // The messages are numbered from 11, so position 2 shows number 12.
    QCOMPARE(Text(reader, 508), QStringLiteral("Msg # %1").arg(10 + position));
    // A position that does not exist is corrected without a message box.
    QCOMPARE(r.Env.Prompter.Boxes().size(), size_t(0));
}

void TestReadWindow::allSkippedGivesEmptyReaderThatClosesItself() {
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    // Held by QPointer because the reader deletes itself: the pointer turns null at that moment,
    // which the test can ask about without touching a dead object.
    QPointer<TReadWindow> reader = r.ReaderOf(kOther);
    QVERIFY(reader->IsEmpty());
    QCOMPARE(r.Env.Prompter.Boxes().size(), size_t(1));
    QCOMPARE(r.Env.Prompter.Boxes()[0].caption, QStringLiteral("Status"));
    QCOMPARE(r.Env.Prompter.Boxes()[0].text,
             QStringLiteral("All messages in this conference have been skipped"));
    // An empty reader answers false, meaning it did not handle the command, where a filled one
    // would answer true.
    QVERIFY(!reader->HandleCommand(cm_FirstMessage));
    // The window is out of sight at once, while the object itself goes when the pending events are
    // delivered. In between it must still be possible to call it.
    QVERIFY(!reader->parentWidget()->isVisible());
    DeliverPendingEvents();
    QVERIFY(reader.isNull());
    QVERIFY(r.Frame->MdiArea()->subWindowList().isEmpty());
}

void TestReadWindow::firstAndLastMessage() {
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral, 2);
    reader->HandleCommand(cm_Rot13); // leaves the colour view
    QVERIFY(reader->PlainShown());
    QVERIFY(reader->HandleCommand(cm_LastMessage));
    QCOMPARE(reader->Position(), 3);
    QCOMPARE(Text(reader, 508), QStringLiteral("Msg # 13"));
    QCOMPARE(Lines(ColourLines(reader)), QByteArray("Third"));
    // Showing another message goes back to the colour view, even when the reader was in the plain
    // view before.
    QVERIFY(!reader->PlainShown());
    QVERIFY(reader->HandleCommand(cm_FirstMessage));
    QCOMPARE(reader->Position(), 1);
    QCOMPARE(Text(reader, 506), QStringLiteral("Message # 1 of 3"));
    QCOMPARE(Lines(ColourLines(reader)), QByteArray("First"));
    // CurConf holds the index in the conference table, whereas LastConference two lines below
    // holds the conference number.
    QCOMPARE(r.Env.App.Run.CurConf, r.IndexOf(kGeneral));
    QCOMPARE(r.Frame->Marks().LastPosition(), 1);
    QCOMPARE(r.Frame->Marks().LastConference(), kGeneral);
}

// Codes are read when both settings are on. With either one off, the text appears as it was
// written, with the @ codes and macros left in.
void TestReadWindow::colourCodesFollowTheSettings_data() {
    QTest::addColumn<bool>("pcBoardCodes");
    QTest::addColumn<bool>("effects");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("codes and macros read") << true << true << QByteArray("Hi John, from Fixture BBS|plain");
    QTest::newRow("codes not used") << false << true << QByteArray("@X1EHi @FIRST@, from @BOARDNAME@|plain");
    QTest::newRow("effects off") << true << false << QByteArray("@X1EHi @FIRST@, from @BOARDNAME@|plain");
}

void TestReadWindow::colourCodesFollowTheSettings() {
    QFETCH(bool, pcBoardCodes);
    QFETCH(bool, effects);
    QFETCH(QByteArray, shown);
    ReaderEnv r;
    r.Env.App.Cfg.UsePCBoardCodes = pcBoardCodes;
    r.Env.App.Cfg.DoEffects = effects;
    PacketFixture f;
    // The macro @FIRST@ is filled from this name: JOHN SMITH gives John, the first word with just
    // its initial in capitals.
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("JOHN SMITH").AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral,
                  .To = "ALL",
                  .From = "AMY",
                  .Subject = "Colour",
                  .Text = "@X1EHi @FIRST@, from @BOARDNAME@\nplain"});
    QVERIFY(r.Open(f));
    QCOMPARE(r.Env.App.Run.PacketUserName.trimmed(), QStringLiteral("JOHN SMITH"));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    QCOMPARE(Lines(ColourLines(reader)), shown);
    // In colour mode the next line keeps the colours in force: yellow on dark blue.
    const TextRun &second = reader->ColourView()->Lines().Line(1).Runs.first();
    // The colours are 0x00BBGGRR, so 0x0000FFFF is yellow and 0x00800000 dark blue, as @X1E asks.
    // Comparing with the two settings checks both ways: with either one off, the second line must
    // not have these colours.
    QCOMPARE(second.TextColour == 0x0000FFFF && second.BackColour == 0x00800000, pcBoardCodes && effects);
}

// The field counts the header block too, so 1 means a message without text. The other row uses the
// last message of the file, where a count of 999 reaches past the end and the text must still be
// what is there.
void TestReadWindow::blocksFieldHeldToTheFile_data() {
    QTest::addColumn<int>("message");
    QTest::addColumn<QByteArray>("blocks");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("no text blocks") << 0 << QByteArray("1") << QByteArray();
    QTest::newRow("past the end of the file") << 2 << QByteArray("999") << QByteArray("Third");
}

void TestReadWindow::blocksFieldHeldToTheFile() {
    QFETCH(int, message);
    QFETCH(QByteArray, blocks);
    QFETCH(QByteArray, shown);
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    // The fixture counts messages from 0, the reader from 1, and the numbers start at 11. So
    // message 2 is opened at position 3 and shows number 13.
    f.SetBlocksField(message, blocks);
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral, message + 1);
    QCOMPARE(Text(reader, 508), QStringLiteral("Msg # %1").arg(11 + message));
    QCOMPARE(Lines(ColourLines(reader)), shown);
    // This is the message for a click on the colour text, and it makes the reader change to its
    // plain view. The plain text has to be cut to the same length as the coloured one.
    SendPrivateMessage(reader, pm_ColorTextClicked);
    QCOMPARE(reader->PlainView()->Text(), QString::fromLatin1(shown));
}

// With the setting on, From: and Reply-To: stay and the other lines, such as Subject: and
// Organization:, are left out until the first blank line. What follows is body text, where a line
// starting with FROM: is kept. An empty line comes out of the colour window as a single blank.
void TestReadWindow::internetHeaders_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("hide");
    QTest::addColumn<QByteArray>("shown");
    const QByteArray header =
        "From: ann@example.org\nSubject: hi\nReply-To: list@example.org\n\nBody\nFROM: later";
    QTest::newRow("header hidden to its empty line")
        << header << true
        << QByteArray("From: ann@example.org|Reply-To: list@example.org| |Body|FROM: later");
    QTest::newRow("setting off") << header << false
                                 << QByteArray(
                                        "From: ann@example.org|Subject: hi|Reply-To: list@example.org| "
                                        "|Body|FROM: later");
    QTest::newRow("ended by a line of blanks") << QByteArray("REPLY-TO: x@y\nOrganization: z\n    \nBody")
                                               << true << QByteArray("REPLY-TO: x@y|    |Body");
    QTest::newRow("FROM: after the first paragraph")
        << QByteArray("Hello\n\nFROM: x@y\nBody") << true << QByteArray("Hello| |FROM: x@y|Body");
    QByteArray long20;
    for (int i = 0; i < 45; ++i)
        long20 += QByteArray(59, char('a' + i % 26)) + '\n';
    // 45 lines of 60 bytes fill 21 blocks: the FROM: line is past the 15 blocks looked at.
    QList<QByteArray> expected = long20.split('\n');
    // The text ends with a line break, so splitting it leaves an empty element at the end that is
    // no line of the message.
    expected.removeLast();
    expected << "FROM: x@y"
             << "Body";
    QTest::newRow("FROM: only in block 20") << long20 + "FROM: x@y\nBody" << true << Lines(expected);
}

void TestReadWindow::internetHeaders() {
    QFETCH(QByteArray, text);
    QFETCH(bool, hide);
    QFETCH(QByteArray, shown);
    ReaderEnv r;
    r.Env.App.Cfg.HideInternetHeader = hide;
    PacketFixture f;
    f.SetUser("TEST USER").AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral, .To = "ALL", .From = "GATE", .Subject = "Mail", .Text = text});
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    QCOMPARE(Lines(ColourLines(reader)), shown);
}

// ReaderEnv turns header hiding on, yet the Subject: line is expected to stay: a reply is shown
// whole, and its FROM: line must not appear a second time.
void TestReadWindow::replyHeaderLineShownOnce() {
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    QVERIFY(r.AddReply(kGeneral, "FROM: me@example.org\nSubject: x\nBody"));
    TReadWindow *reader = r.RepliesReader();
    QCOMPARE(Lines(ColourLines(reader)), QByteArray("FROM: me@example.org|Subject: x|Body"));
}

void TestReadWindow::largeMessageSwitchesToPlainView() {
    ReaderEnv r;
    QByteArray text;
    // Short lines in a great number: it is 3000 lines that go beyond what the colour window takes.
    for (int i = 1; i <= 3000; ++i)
        text += "line " + QByteArray::number(i) + '\n';
    PacketFixture f;
    f.SetUser("TEST USER").AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral, .To = "ALL", .From = "AMY", .Subject = "Long", .Text = text});
    f.AddMessage({.Conference = kGeneral, .To = "ALL", .From = "AMY", .Subject = "Short", .Text = "short"});
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    // The reader tells the user about the change of view once, while the message is being opened,
    // and carries on without the need for a choice.
    QCOMPARE(r.Env.Prompter.Boxes().size(), size_t(1));
    QCOMPARE(r.Env.Prompter.Boxes()[0].caption, QStringLiteral("Large Message"));
    QCOMPARE(
        r.Env.Prompter.Boxes()[0].text,
        QStringLiteral("This message is too large for the color text window.\r\nSwitching to the unlimited "
                       "plain text window."));
    QCOMPARE(r.Env.Prompter.Boxes()[0].icon, PromptIcon::Information);
    QVERIFY(reader->PlainShown());
    QVERIFY(reader->ColourView()->isHidden());
    // Every line reaches the plain view, the last ones too.
    QCOMPARE(reader->PlainView()->Line(3000).value_or(QString()), QStringLiteral("line 3000"));
    QCOMPARE(reader->PlainView()->Line(1).value_or(QString()), QStringLiteral("line 1"));

    // The switch belongs to the one large message and not to the reader. The next, short one is
    // back in the colour view and brings no second box.
    reader->HandleCommand(cm_LastMessage);
    QVERIFY(!reader->PlainShown());
    QCOMPARE(r.Env.Prompter.Boxes().size(), size_t(1));
}

// Without RawQuote the plain view takes over what the colour window made of the text: the
// Organization: line gone, the empty line a blank, the codes removed and the tab turned into
// blanks. With RawQuote it gets the text of the packet with codes and tab in it. Lines are divided
// by CR LF in both cases.
void TestReadWindow::plainViewText_data() {
    QTest::addColumn<bool>("rawQuote");
    QTest::addColumn<QString>("plain");
    const QString raw = QStringLiteral("From: a@b\r\nOrganization: none\r\n\r\n@X0Ehello@X07 \t*you*");
    QTest::newRow("the colour window's lines")
        << false << QStringLiteral("From: a@b\r\n \r\nhello         *you*");
    QTest::newRow("the packet's text") << true << raw;
}

void TestReadWindow::plainViewText() {
    QFETCH(bool, rawQuote);
    QFETCH(QString, plain);
    ReaderEnv r;
    r.Env.App.Cfg.RawQuote = rawQuote;
    PacketFixture f;
    f.SetUser("TEST USER").AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral,
                  .To = "ALL",
                  .From = "AMY",
                  .Subject = "Net",
                  .Text = "From: a@b\nOrganization: none\n\n@X0Ehello@X07 \t*you*"});
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    SendPrivateMessage(reader, pm_ColorTextClicked);
    QVERIFY(reader->PlainShown());
    QCOMPARE(reader->PlainView()->Text(), plain);
}

void TestReadWindow::rot13TwiceGivesTheTextBack() {
    ReaderEnv r;
    // One very long line, so that the change is checked on more than short text. The Zz at its end
    // shows that the last characters are reached as well.
    const QByteArray longLine = QByteArray(5000, 'q') + "Zz";
    PacketFixture f;
    f.SetUser("TEST USER").AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral,
                  .To = "ALL",
                  .From = "AMY",
                  .Subject = "Secret",
                  .Text = "Hello, World! 123 [x]\n" + longLine + "\nabc"});
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    TEditorControl *plain = reader->PlainView();
    QVERIFY(reader->HandleCommand(cm_Rot13));
    QVERIFY(reader->PlainShown());
    const QString once = plain->Text();
    // Letters move 13 places within their own case while digits, blanks and brackets stay: Hello
    // becomes Uryyb and x becomes k. In the long line q turns into d and Zz into Mm.
    QVERIFY2(once.startsWith(QStringLiteral("Uryyb, Jbeyq! 123 [k]\r\n")), qPrintable(once.left(40)));
    QVERIFY(once.contains(QString(5000, QLatin1Char('d')) + QStringLiteral("Mm")));
    QVERIFY(reader->HandleCommand(cm_Rot13));
    // Turning by 13 twice makes 26, a full round of the alphabet, so the second run has to give
    // back the text exactly, line breaks included.
    QCOMPARE(plain->Text(), QString::fromLatin1("Hello, World! 123 [x]\r\n" + longLine + "\r\nabc"));
    QCOMPARE(plain->CaretPosition().Line, 1);

    // With a selection only its lines change, whole; the caret goes back to the start of its line.
    const int lastLine = plain->LineCount();
    // Lines and columns count from 1. This selects just the b of abc, yet the whole line becomes
    // nop.
    plain->SelectRange({lastLine, 2, lastLine, 3});
    QVERIFY(reader->HandleCommand(cm_Rot13));
    QCOMPARE(plain->Text(), QString::fromLatin1("Hello, World! 123 [x]\r\n" + longLine + "\r\nnop"));
    // The caret ends in column 1 of the changed line, although the selection began in column 2.
    QCOMPARE(plain->CaretPosition(), (EditorPosition{lastLine, 1}));
}

void TestReadWindow::scrollCommandsMoveBothViews() {
    ReaderEnv r;
    // Without wrapping, one line of the message is one line on screen, so the 200 rows of text can
    // be counted in the scroll positions.
    r.Env.App.Cfg.WrapText = false;
    QByteArray text;
    for (int i = 1; i <= 200; ++i)
        text += "row " + QByteArray::number(i) + '\n';
    PacketFixture f;
    f.SetUser("TEST USER").AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral, .To = "ALL", .From = "AMY", .Subject = "Rows", .Text = text});
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    ColorReadWnd *colour = reader->ColourView();
    // Integer division: a line cut off at the bottom edge does not count towards the page.
    const int page = colour->viewport()->height() / colour->LineHeight();
    // With a page of one line, PageDown and LineDown would move the same distance and the steps
    // below would prove nothing.
    QVERIFY(page > 1);
    QCOMPARE(colour->TopLine(), 0);
    QVERIFY(reader->HandleCommand(cm_PageDown));
    QCOMPARE(colour->TopLine(), page);
    QVERIFY(reader->HandleCommand(cm_LineDown));
    QCOMPARE(colour->TopLine(), page + 1);
    QVERIFY(reader->HandleCommand(cm_LineUp));
    // The four moves cancel out: down a page to page, down a line to page + 1, back up a line to
    // page, and up a page to 0.
    QVERIFY(reader->HandleCommand(cm_PageUp));
    QCOMPARE(colour->TopLine(), 0);
    QVERIFY(reader->HandleCommand(cm_ScrollBottom));
    const int bottom = colour->TopLine();
    // The exact resting place is left open by a line or two. With a page of 20 lines, any top line
    // from 179 to 199 would pass.
    QVERIFY(bottom > 200 - page - 2 && bottom < 200);
    QVERIFY(reader->HandleCommand(cm_ScrollTop));
    QCOMPARE(colour->TopLine(), 0);

    // In the plain view the text follows the colour window's top line.
    SendPrivateMessage(reader, pm_ColorTextClicked);
    QVERIFY(reader->PlainShown());
    reader->HandleCommand(cm_PageDown);
    reader->HandleCommand(cm_LineDown);
    // The plain view counts lines from 1 and the colour window from 0, so the same line differs by
    // one. The hidden colour window goes on scrolling and leads; the plain view is put where it
    // stands.
    QCOMPARE(reader->PlainView()->FirstVisibleLine(), colour->TopLine() + 1);
    QCOMPARE(colour->TopLine(), page + 1);
    QVERIFY(reader->PlainShown());
    reader->HandleCommand(cm_ScrollTop);
    QCOMPARE(reader->PlainView()->FirstVisibleLine(), 1);

    // Switching over, the plain view starts at the colour window's top line, the caret there.
    reader->HandleCommand(cm_FirstMessage);
    // Asking for the first message while it is already on show still displays it again, and with
    // that goes back to the colour view.
    QVERIFY(!reader->PlainShown());
    reader->HandleCommand(cm_PageDown);
    SendPrivateMessage(reader, pm_ColorTextClicked);
    // The colour window's top line is at index page, which is line page + 1 in the plain view's
    // counting.
    QCOMPARE(reader->PlainView()->FirstVisibleLine(), page + 1);
    QCOMPARE(reader->PlainView()->CaretPosition(), (EditorPosition{page + 1, 1}));
}

void TestReadWindow::selectAllAndCopy() {
    ReaderEnv r;
    PacketFixture f;
    f.SetUser("TEST USER").AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral, .To = "ALL", .From = "AMY", .Subject = "Two", .Text = "one\ntwo"});
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    QVERIFY(!reader->PlainShown());
    QVERIFY(reader->HandleCommand(cm_SelectAll));
    // The selection is made in the plain view, so the command switches to it first when the colour
    // view is showing.
    QVERIFY(reader->PlainShown());
    const std::optional<EditorRange> selected = reader->PlainView()->SelectedRange();
    QVERIFY(selected);
    QCOMPARE(*selected, (EditorRange{1, 1, 2, 4}));
    // Emptied first, so text found afterwards must come from the copy command.
    QApplication::clipboard()->clear();
    QVERIFY(reader->HandleCommand(cm_EditCopy));
    // Line ends are brought to a single form because the clipboard may hand them back either way.
    QCOMPARE(QApplication::clipboard()->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
             QStringLiteral("one\ntwo"));
}

void TestReadWindow::plainViewLeavesTheReaderKeys() {
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    QVERIFY(r.AddReply(kGeneral, "Mine"));
    // Qt sends ShortcutOverride to the focused widget before it looks for a shortcut. A widget
    // that accepts it gets the key as ordinary input; if it does not, the shortcut may run. The
    // helper returns what the plain view decided for one key.
    auto editorTakes = [](TReadWindow *reader, int key) {
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
        // A new event starts out accepted. It is set to ignored first, so that an accepted event
        // afterwards is the editor's own doing.
        override.ignore();
        QCoreApplication::sendEvent(reader->PlainView(), &override);
        return override.isAccepted();
    };
    TReadWindow *reader = r.ReaderOf(kGeneral);
    TReadWindow *replies = r.RepliesReader();
    // Del deletes a reply in the replies reader; elsewhere the text keeps it.
    QVERIFY(!editorTakes(replies, Qt::Key_Delete));
    QVERIFY(editorTakes(reader, Qt::Key_Delete));
    // Home is left to the reader's commands in a normal conference as well, in contrast to Del.
    QVERIFY(!editorTakes(reader, Qt::Key_Home));
}

void TestReadWindow::fontChangeLaysThePanelOutAgain() {
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    // Brings up the plain view beforehand, so the checks at the end can tell that the font change
    // put the reader back to its colour view.
    reader->HandleCommand(cm_SelectAll);
    QVERIFY(reader->PlainShown());
    LogFont font3 = r.Env.App.Run.DisplayFonts[kFont3Slot];
    // The three slots get the heights 20, 17 and 31, so a view that took the font of another slot
    // would show up in its size.
    font3.lfHeight = -20;
    font3.lfWidth = 9;
    r.Env.App.Run.DisplayFonts[kFont3Slot] = font3;
    LogFont font2 = font3;
    font2.lfHeight = -17;
    r.Env.App.Run.DisplayFonts[kFont2Slot] = font2;
    LogFont textFont = font3;
    textFont.lfHeight = -31;
    r.Env.App.Run.DisplayFonts[kTextFontSlot] = textFont;
    r.Env.App.Cfg.FontSpacing = 2;
    reader->FontsChanged();
    // The panel takes Font3, the plain view Font2 and the colour window TextFont.
    QCOMPARE(reader->PlainView()->font().pixelSize(), 17);
    QCOMPARE(reader->ColourView()->LineHeight(), QFontMetrics(LogFontToQFont(textFont)).height());
    // Row height is the font's 20 plus the spacing of 2. Row 3 then starts at 3 * 22 + 1 = 67 and
    // the text view at 4 * 22 + 2 = 90.
    QCOMPARE(reader->RowHeight(), 22);
    QCOMPARE(reader->Static(503)->geometry(), QRect(1, 3 * 22 + 1, 300, 22));
    // With lfWidth set, the width goes by it: 40 * 9 = 360, not 40 times the height.
    QCOMPARE(reader->Static(506)->geometry(), QRect(450, 1, 40 * 9, 22));
    QCOMPARE(reader->Static(503)->font().pixelSize(), 20);
    QCOMPARE(reader->ColourView()->geometry().top(), 4 * 22 + 2);
    QVERIFY(!reader->PlainShown());
    QCOMPARE(Lines(ColourLines(reader)), QByteArray("First"));
}

void TestReadWindow::resortKeepsTheDisplayedMessage() {
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral, 2); // number 12, from ALICE
    // The block of the header in the packet stays the same however the list is ordered, so it
    // tells whether the same message is still on show when its position changes.
    const qint32 block = reader->CurBlock();
    // Holding the old list keeps it alive. Its address then cannot be used again for the new one,
    // and the comparison after the sort can be relied on.
    const std::shared_ptr<MessageList> before = reader->List();
    QVERIFY(reader->HandleCommand(cm_SortByFrom)); // ALICE, BERT, CAROL
    QVERIFY(reader->List() != before);
    QCOMPARE(reader->List()->SortMode(), int(kSortByWhoFrom));
    QCOMPARE(reader->Position(), 1);
    QCOMPARE(reader->CurBlock(), block);
    QCOMPARE(Text(reader, 508), QStringLiteral("Msg # 12"));
    QCOMPARE(Text(reader, 506), QStringLiteral("Message # 1 of 3"));
    // Message 12 moves again: by subject, Birds stands between Apes and Cats, so its position goes
    // from 1 to 2.
    QVERIFY(reader->HandleCommand(cm_SortByThread)); // Apes, Birds, Cats
    QCOMPARE(reader->Position(), 2);
    QCOMPARE(reader->CurBlock(), block);
    // The sort is the reader's own: the setting stays.
    QCOMPARE(r.Env.App.Cfg.SortOrder, 0);

    // The sort entries are the frame's actions, while each reader has an order of its own. This
    // command makes the reader set the check marks for its order and clear those of the others.
    QVERIFY(reader->HandleCommand(cm_UpdateMenuChecks));
    QVERIFY(r.Frame->Action(cm_SortByThread)->isChecked());
    for (int id : {cm_SortByNumber, cm_SortByFrom, cm_SortByTo})
        QVERIFY(!r.Frame->Action(id)->isChecked());
    reader->HandleCommand(cm_SortByTo);
    reader->HandleCommand(cm_UpdateMenuChecks);
    QVERIFY(r.Frame->Action(cm_SortByTo)->isChecked());
    QVERIFY(!r.Frame->Action(cm_SortByThread)->isChecked());
}

void TestReadWindow::deletingAReplyShowsBannerAndText() {
    ReaderEnv r;
    // Takes in any sound the delete command asks for, so the test makes none. What it records is
    // not looked at here.
    RecordingPlayer player;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    QVERIFY(r.AddReply(kGeneral, "My reply"));
    TReadWindow *reader = r.RepliesReader();
    QCOMPARE(Text(reader, 509), QStringLiteral("Del : No"));
    QCOMPARE(Lines(ColourLines(reader)), QByteArray("My reply"));

    QVERIFY(reader->HandleCommand(cm_DeleteReply));
    QCOMPARE(Text(reader, 509), QStringLiteral("Del : Yes"));
    const QList<QByteArray> lines = ColourLines(reader);
    // Six lines of banner and one line of reply text.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QByteArray(64, '*'));
    QCOMPARE(lines[1], QByteArray("****             THIS MESSAGE HAS BEEN DELETED              ****"));
    QCOMPARE(lines[3], QByteArray("****     PRESS THE DELETE KEY TO UNDELETE THIS MESSAGE      ****"));
    QCOMPARE(lines[6], QByteArray("My reply"));
    // The header in the reply file says so too.
    QFile &file = *r.Packet().Replies;
    // Positions in the reply file go by blocks: the header starts at CurBlock times the block
    // size, and the active flag lies at a fixed offset within it.
    QVERIFY(file.seek(qint64(reader->CurBlock()) * kBlockSize + QwkHeader::kActiveOffset));
    QCOMPARE(quint8(file.read(1).at(0)), QwkHeader::kDeleted);

    // The same command works as a switch: the second call takes the mark back, and with it the
    // banner goes.
    QVERIFY(reader->HandleCommand(cm_DeleteReply));
    QCOMPARE(Text(reader, 509), QStringLiteral("Del : No"));
    QCOMPARE(Lines(ColourLines(reader)), QByteArray("My reply"));
    QVERIFY(file.seek(qint64(reader->CurBlock()) * kBlockSize + QwkHeader::kActiveOffset));
    QCOMPARE(quint8(file.read(1).at(0)), QwkHeader::kActive);
    QCOMPARE(r.Env.Prompter.Boxes().size(), size_t(0));
}

void TestReadWindow::failedReplyChangeLeavesDisplay() {
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    QVERIFY(r.AddReply(kGeneral, "Kept"));
    TReadWindow *reader = r.RepliesReader();
    // The reply file is gone from under the reader: nothing can be read or written.
    r.Packet().Replies->close();
    // A change that fails still counts as a handled command, so the result is true and the user
    // learns of the failure from the box. Panel and text must go on showing the state that is in
    // the file, not the one asked for.
    QVERIFY(reader->HandleCommand(cm_DeleteReply));
    QCOMPARE(r.Env.Prompter.Boxes().size(), size_t(1));
    QCOMPARE(r.Env.Prompter.Boxes()[0].caption, QStringLiteral("Error"));
    QCOMPARE(r.Env.Prompter.Boxes()[0].text, QStringLiteral("The reply could not be changed."));
    QCOMPARE(Text(reader, 509), QStringLiteral("Del : No"));
    QCOMPARE(Lines(ColourLines(reader)), QByteArray("Kept"));
    // Outside the replies conference the command changes nothing.
    TReadWindow *plain = r.ReaderOf(kGeneral);
    // In a normal conference the command is taken as well, but without any effect. The number of
    // boxes stays at the one from before.
    QVERIFY(plain->HandleCommand(cm_DeleteReply));
    QCOMPARE(r.Env.Prompter.Boxes().size(), size_t(1));
}

void TestReadWindow::marksReadButNeverReplies() {
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    QCOMPARE(Text(reader, 509), QStringLiteral("Read: No"));
    // Being shown is enough to mark a message as read, even though the panel line above still
    // gives the state from before.
    QVERIFY(r.Frame->Marks().IsRead(kGeneral, 11));
    reader->HandleCommand(cm_LastMessage);
    reader->HandleCommand(cm_FirstMessage);
    QCOMPARE(Text(reader, 509), QStringLiteral("Read: Yes"));
    // Messages 11 and 13 have been shown. Number 12 was passed over by going from first to last,
    // and going back to 11 adds nothing new.
    QCOMPARE(r.Frame->Marks().Count(), 2);

    QVERIFY(r.AddReply(kGeneral, "One"));
    QVERIFY(r.AddReply(kGeneral, "Two"));
    TReadWindow *replies = r.RepliesReader();
    replies->HandleCommand(cm_LastMessage);
    replies->HandleCommand(cm_FirstMessage);
    QCOMPARE(Text(replies, 509), QStringLiteral("Del : No"));
    // Two replies were shown and the count has not moved. The last conference does follow, so the
    // reader remembers where the user was without marking replies.
    QCOMPARE(r.Frame->Marks().Count(), 2);
    QCOMPARE(r.Frame->Marks().LastConference(), kRepliesConference);
}

void TestReadWindow::currentMessageIsFilled() {
    ReaderEnv r;
    PacketFixture f;
    f.SetUser("TEST USER").AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral,
                  .Number = 4321,
                  .To = "TEST USER",
                  .From = "AMY",
                  .Subject = "RE: Plans",
                  .Date = "05-06-25",
                  .Time = "07:08",
                  .RefNumber = 12345678,
                  .Private = true,
                  .Text = "x"});
    QVERIFY(r.Open(f));
    // A value left by an earlier draft: showing a message has to clear the fields it does not
    // fill, and the tagline is one of them.
    r.Env.App.Run.CurrentMessage.Tagline = "left over";
    r.ReaderOf(kGeneral);
    const ReplyDraft &m = r.Env.App.Run.CurrentMessage;
    // The draft is laid out for an answer, so the two names change places: From is whom the
    // message was addressed to, and To is who wrote it.
    QCOMPARE(m.From, QByteArray("TEST USER"));
    QCOMPARE(m.OrigTo, QByteArray("TEST USER"));
    QCOMPARE(m.To, QByteArray("AMY"));
    QCOMPARE(m.Subject, QByteArray("RE: Plans"));
    QCOMPARE(m.Private, 1);
    QCOMPARE(m.ConfIndex, r.IndexOf(kGeneral));
    // RefNumber is the number of the message on show, which an answer would refer to. ReplyRef is
    // the reference that message carries itself. The field may be padded with blanks, hence the
    // trim.
    QCOMPARE(m.RefNumber.trimmed(), QByteArray("4321"));
    QCOMPARE(m.OrigConfNumber, int(kGeneral));
    QCOMPARE(m.OrigDate, QByteArray("05-06-25"));
    QCOMPARE(m.OrigTime, QByteArray("07:08"));
    QCOMPARE(m.ReplyRef, QByteArray("12345678"));
    QCOMPARE(m.Tagline, QByteArray());
    QCOMPARE(m.Attachment, QString());

    // The reference field is given a value unlike any number in the packet, so it is plain which
    // of the two fields the draft takes.
    QVERIFY(r.AddReply(kGeneral, "Answer", "987654"));
    r.RepliesReader();
    // A reply's number field holds its conference; the reference field names the message replied to.
    QCOMPARE(r.Env.App.Run.CurrentMessage.RefNumber, QByteArray("987654"));
    QCOMPARE(r.Env.App.Run.CurrentMessage.ConfIndex, r.Packet().RepliesIndex);
    QCOMPARE(r.Env.App.Run.CurConf, r.Packet().RepliesIndex);
}

// The first name is the file as it lies in the work folder, the second the one shown to the user.
// The file is taken when both are plain names and it is not the packet's own MESSAGES.DAT; in the
// other rows it stays where it is.
void TestReadWindow::attachmentGoesIntoAttach_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a received file") << "ABC00001.ZIP"
                                     << "abc.zip" << true;
    QTest::newRow("the packet's messages") << "MESSAGES.DAT"
                                           << "abc.zip" << false;
    QTest::newRow("a path for the user") << "ABC00001.ZIP"
                                         << "../abc.zip" << false;
    QTest::newRow("a stored name with a path") << "../ABC00001.ZIP"
                                               << "abc.zip" << false;
}

void TestReadWindow::attachmentGoesIntoAttach() {
    QFETCH(QString, stored);
    QFETCH(QString, name);
    QFETCH(bool, taken);
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    QVERIFY(WriteAll(r.Env.WorkFile(QStringLiteral("ABC00001.ZIP")), "zip"));
    // Read beforehand so that the end of the test can show, for every row, that the packet's
    // messages are as they were.
    const QByteArray messages = ReadAll(r.Env.WorkFile(QStringLiteral("MESSAGES.DAT")));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    QList<QPair<qint32, quint16>> asked;
    // Notes each question and has an answer for number 12 alone, so a message without a file is
    // covered by the same reader.
    reader->SetAttachmentLookup([&](qint32 number, quint16 conference) -> std::optional<AttachmentNames> {
        asked.append({number, conference});
        if (number != 12)
            return std::nullopt;
        return AttachmentNames{stored, name};
    });
    // The reader had shown message 11 before the lookup was set. Showing it again makes it ask.
    reader->HandleCommand(cm_FirstMessage);
    QCOMPARE(asked, (QList<QPair<qint32, quint16>>{{11, kGeneral}}));
    QCOMPARE(Text(reader, 510), QString());
    QCOMPARE(r.Env.App.Run.CurrentMessage.Attachment, QString());
    reader->HandleCommand(cm_SortByTo); // ALL, BOB, TEST USER: number 12 comes last
    reader->HandleCommand(cm_LastMessage);
    QCOMPARE(asked.last(), (QPair<qint32, quint16>{12, kGeneral}));
    // The panel names the attachment even when the file was not taken over.
    QCOMPARE(Text(reader, 510), QStringLiteral("Att: ") + name);
    const QString inAttach = r.Env.WorkFile(QStringLiteral("Attach/abc.zip"));
    QCOMPARE(QFileInfo::exists(inAttach), taken);
    // A received file is moved: once it is in Attach it no longer lies in the work folder. A
    // reply's file is copied instead, as the next test shows.
    QCOMPARE(QFileInfo::exists(r.Env.WorkFile(QStringLiteral("ABC00001.ZIP"))), !taken);
    QCOMPARE(r.Env.App.Run.CurrentMessage.Attachment, taken ? inAttach : QString());
    // The command to copy the attachment comes last in the menu and appears just when there is a
    // file to copy.
    QCOMPARE(reader->ReaderMenuCommands().last() == cm_CopyAttachment, taken);
    QCOMPARE(ReadAll(r.Env.WorkFile(QStringLiteral("MESSAGES.DAT"))), messages);
    // Shown again, the message still has its file.
    reader->HandleCommand(cm_FirstMessage);
    // By now the file has left the work folder, so this second visit must find it in Attach and
    // not fail for want of the source.
    reader->HandleCommand(cm_LastMessage);
    QCOMPARE(r.Env.App.Run.CurrentMessage.Attachment, taken ? inAttach : QString());
}

void TestReadWindow::replyAttachmentIsCopied() {
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    QVERIFY(r.AddReply(kGeneral, "See the file"));
    QVERIFY(WriteAll(r.Env.WorkFile(QStringLiteral("MINE.TXT")), "mine"));
    TReadWindow *reader = r.RepliesReader();
    QList<QPair<qint32, quint16>> asked;
    reader->SetAttachmentLookup([&](qint32 number, quint16 conference) -> std::optional<AttachmentNames> {
        asked.append({number, conference});
        return AttachmentNames{QStringLiteral("MINE.TXT"), QStringLiteral("mine.txt")};
    });
    // Shows the reply once more, because the lookup was set after the reader had already displayed
    // it.
    reader->Display();
    // A reply is known by its own number in the personal conference.
    QCOMPARE(asked, (QList<QPair<qint32, quint16>>{{1, kPersonalConference}}));
    QCOMPARE(ReadAll(r.Env.WorkFile(QStringLiteral("Attach/mine.txt"))), QByteArray("mine"));
    // The original stays in place, since it is the user's own file and not something that came
    // with the packet.
    QCOMPARE(ReadAll(r.Env.WorkFile(QStringLiteral("MINE.TXT"))), QByteArray("mine"));
    QCOMPARE(Text(reader, 510), QStringLiteral("Att: mine.txt"));
}

void TestReadWindow::focusTellsTheFrame() {
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    QVERIFY(r.AddReply(kGeneral, "Mine"));
    TReadWindow *reader = r.ReaderOf(kGeneral, 3);
    TReadWindow *replies = r.RepliesReader();
    // Opening the two readers has already sent messages to the frame; they are dropped so the list
    // starts with the change of focus.
    r.Frame->Messages.clear();
    r.Frame->ActivateChild(reader);
    reader->ColourView()->setFocus();
    // Waits with the event loop running, as the report may follow the change of focus with a
    // delay.
    QTRY_VERIFY(!r.Frame->Messages.isEmpty());
    // The conference is selected before the context is announced. Just the first two messages are
    // compared, so more may follow.
    QCOMPARE(r.Frame->MessageNumbers().mid(0, 2), (QList<int>{pm_SelectConference, pm_ReaderContext}));
    QCOMPARE(r.Frame->Messages[0].W, qintptr(r.IndexOf(kGeneral)));
    QCOMPARE(r.Env.App.Run.CurConf, r.IndexOf(kGeneral));
    // The replies reader was opened last and had filled the draft with its reply. Getting the
    // focus back must fill it again from this reader's message, number 13 by BERT.
    QCOMPARE(r.Env.App.Run.CurrentMessage.To, QByteArray("BERT"));

    r.Frame->Messages.clear();
    r.Frame->ActivateChild(replies);
    replies->ColourView()->setFocus();
    QTRY_VERIFY(!r.Frame->Messages.isEmpty());
    QCOMPARE(r.Frame->MessageNumbers().mid(0, 2), (QList<int>{pm_SelectConference, pm_ReplyReaderContext}));
    QCOMPARE(r.Env.App.Run.CurConf, r.Packet().RepliesIndex);
}

void TestReadWindow::contextMenusUseTheFrameActions() {
    ReaderEnv r;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    // Zeros stand for separators and the other values are command ids. This part is common to both
    // menus, which differ in the order of the entries before it.
    const QList<int> tail = {0, 508, 509, 0, 505, 660, 2454, 0, 105, 507, 534, 682};
    QCOMPARE(reader->ReaderMenuCommands(), QList<int>({502, 503, 530, 531, 501, 506}) + tail);
    QCOMPARE(reader->EditorMenuCommands(), QList<int>({502, 503, 501, 530, 531, 506}) + tail);
    reader->HandleCommand(cm_SelectAll);
    QVERIFY(reader->PlainShown());
    // With everything selected in the plain view, one more group appears between the two parts.
    QCOMPARE(reader->EditorMenuCommands(), QList<int>({502, 503, 501, 530, 531, 506, 0, 24321}) + tail);
    r.Env.App.Run.CurrentMessage.Attachment = QStringLiteral("/tmp/x.zip");
    QCOMPARE(reader->EditorMenuCommands().last(), int(cm_CopyAttachment));

    // The caller owns the menu, while the actions in it belong to the frame and outlive it.
    // Enabling or checking an action in the frame therefore shows in this menu too.
    std::unique_ptr<QMenu> menu(reader->BuildReaderMenu());
    QList<QAction *> actions;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            actions.append(a);
    // Without separators the list begins 502, 503, 530, so the first action is the next message
    // and the third, at index 2, the first message.
    QCOMPARE(actions.first(), r.Frame->Action(cm_NextMessage));
    QCOMPARE(actions.at(2), r.Frame->Action(cm_FirstMessage));
    QVERIFY(r.Frame->Action(cm_FirstMessage)->isEnabled());
}

void TestReadWindow::helpAndConferenceQuery() {
    ReaderEnv r;
    RecordingHelp help;
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    QVERIFY(reader->HandleCommand(cm_ContextHelp));
    QCOMPARE(help.Contexts, QList<int>{1075});
    // Asked this way, a reader answers with the table index of its conference, by which one
    // already open can be found.
    QCOMPARE(SendPrivateMessage(reader, pm_FindReader), qintptr(r.IndexOf(kGeneral)));
    // A click on the text shows the plain view with the same text.
    SendPrivateMessage(reader, pm_ColorTextClicked);
    QVERIFY(reader->PlainShown());
    QCOMPARE(reader->PlainView()->Line(1).value_or(QString()), QStringLiteral("First"));
}

void TestReadWindow::factoryHandsSearchWordsToTheText() {
    ReaderEnv r;
    PacketFixture f;
    f.SetUser("TEST USER").AddConference(kGeneral, "General");
    f.AddMessage(
        {.Conference = kGeneral, .To = "ALL", .From = "AMY", .Subject = "Hi", .Text = "Good morning all"});
    QVERIFY(r.Open(f));
    // Of the two search words the first does not occur in the text and the second differs from it
    // in case, so one that misses must do no harm and the other must match Good morning.
    TMdiChild *child = CreateReadWindow(*r.Frame, r.IndexOf(kGeneral), 1,
                                        {QStringLiteral("none"), QStringLiteral("good morning")});
    QVERIFY(child);
    // The factory returns a child that is not set up yet; adding it to the frame and calling SetUp
    // is left to the caller, as in ReaderEnv::Reader.
    child->SetUp(r.Frame->AddChild(child));
    auto *reader = qobject_cast<TReadWindow *>(child);
    QVERIFY(reader);
    QStringList styles;
    for (const TextRun &run : reader->ColourView()->Lines().Line(0).Runs)
        if (!run.Text.trimmed().isEmpty())
            styles << QString::fromLatin1(run.Text).trimmed() + QLatin1Char(':') + QString::number(run.Style);
    // A phrase is marked word by word: the two words that match have style 4, the rest of the line
    // style 3.
    QCOMPARE(styles, (QStringList{"Good:4", "morning:4", "all:3"}));

    // Without an open packet there is nothing to read.
    FakeFrameServices closed(r.Env.App);
    QVERIFY(!CreateReadWindow(closed, r.IndexOf(kGeneral), 1, {}));
}

void TestReadWindow::closingSavesTheRectangle() {
    ReaderEnv r;
    r.Env.App.Cfg.UseWindowPos = true;
    r.Env.App.Cfg.RememberWindowPositions = true;
    // The rectangle holds x, y, width and height, so the window is expected at 10, 20 with 400 by
    // 300 pixels.
    r.Env.App.Data.ReaderRect = {10, 20, 400, 300};
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    auto *sub = qobject_cast<QMdiSubWindow *>(reader->parentWidget());
    QVERIFY(sub);
    QCOMPARE(sub->geometry(), QRect(10, 20, 400, 300));
    sub->setGeometry(30, 40, 350, 250);
    sub->close();
    // The place is saved when the window closes, not when it moves, so it is read after close().
    QCOMPARE(r.Env.App.Data.ReaderRect, (Rect16{30, 40, 350, 250}));

    TReadWindow *maximized = r.ReaderOf(kGeneral);
    auto *sub2 = qobject_cast<QMdiSubWindow *>(maximized->parentWidget());
    sub2->showMaximized();
    sub2->close();
    // A maximized window is saved as four zeros in place of its size. The next reader takes them
    // as the sign to open maximized.
    QCOMPARE(r.Env.App.Data.ReaderRect, Rect16{});
    // A zero rectangle opens the next reader maximized.
    TReadWindow *next = r.ReaderOf(kGeneral);
    QVERIFY(qobject_cast<QMdiSubWindow *>(next->parentWidget())->isMaximized());
    qobject_cast<QMdiSubWindow *>(next->parentWidget())->close();

    // Without a remembered place, a reader the area puts beside another still lies inside the area.
    r.Env.App.Cfg.UseWindowPos = false;
    r.Frame->Window->resize(700, 500);
    // The new size of the frame has to reach the window area before its viewport is measured in
    // the next line.
    QCoreApplication::processEvents();
    const QRect room(QPoint(0, 0), r.Frame->MdiArea()->viewport()->size());
    TReadWindow *first = r.ReaderOf(kGeneral);
    // The first reader is made narrow and nearly as high as the frame, which steers where the area
    // puts the second one.
    qobject_cast<QMdiSubWindow *>(first->parentWidget())->setGeometry(0, 0, 200, 400);
    TReadWindow *second = r.ReaderOf(kGeneral);
    const QRect placed = qobject_cast<QMdiSubWindow *>(second->parentWidget())->geometry();
    QVERIFY2(room.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                   .arg(placed.x())
                                                   .arg(placed.y())
                                                   .arg(placed.width())
                                                   .arg(placed.height())));
}

void TestReadWindow::readerSounds() {
    ReaderEnv r;
    RecordingPlayer player;
    r.Env.App.Cfg.UseSound = true;
    r.Env.App.Cfg.StopSystemForSounds = false;
    // Differs from the packet's TEST USER in case and in the blanks around it. Message 2 must
    // still count as personal.
    r.Env.App.Cfg.UserName = QStringLiteral(" test User ");
    r.Env.App.Run.IniFile = r.Env.Temp.filePath(QStringLiteral("sounds.ini"));
    // Each sound file is named after its event number, so the base name of a played file tells
    // which event it was.
    QByteArray ini = "[Sounds]\r\n";
    for (int event :
         {snd_PersonalMessage, snd_DeleteReply, snd_Rot13, snd_OpenReadWindow, snd_CloseReadWindow})
        ini += "Sound" + QByteArray::number(event) + "=/snd/" + QByteArray::number(event) + ".wav\r\n";
    QVERIFY(WriteAll(r.Env.App.Run.IniFile, ini));
    PacketFixture f = ThreeMessages();
    QVERIFY(r.Open(f));
    // Returns the names collected since the last call and empties the list, so each check sees the
    // sounds of the step before it alone.
    auto played = [&player] {
        QStringList names;
        for (const auto &p : player.Played)
            names << QFileInfo(p.first).baseName();
        player.Played.clear();
        return names;
    };
    constexpr int kAsync = kSndAsync | kSndNoDefault;

    TReadWindow *reader = r.ReaderOf(kGeneral); // to ALL
    QCOMPARE(played(), QStringList{"360"});
    reader->HandleCommand(cm_LastMessage); // to BOB
    QCOMPARE(played(), QStringList());
    reader->HandleCommand(cm_Rot13);
    QCOMPARE(played(), QStringList{"280"});
    // Message 13 is addressed to BOB, and the draft takes its sender from there. That keeps it
    // from being personal.
    QCOMPARE(r.Env.App.Run.CurrentMessage.From, QByteArray("BOB"));
    // Message 2 is to TEST USER: the personal sound, each time it is shown.
    TReadWindow *second = r.ReaderOf(kGeneral, 2);
    // The personal sound comes before the sound for opening, so the message is on show before the
    // opening is announced.
    QCOMPARE(played(), (QStringList{"100", "360"}));
    second->HandleCommand(cm_SortByNumber);
    // A new sort displays the message again, and that is enough for its personal sound to be
    // played again.
    QCOMPARE(played(), QStringList{"100"});
    qobject_cast<QMdiSubWindow *>(second->parentWidget())->close();
    QCOMPARE(played(), QStringList{"370"});

    QVERIFY(r.AddReply(kGeneral, "Reply"));
    TReadWindow *replies = r.RepliesReader();
    // Drops the sounds of opening, so what follows belongs to the delete command.
    played();
    replies->HandleCommand(cm_DeleteReply);
    QCOMPARE(played(), QStringList{"170"});

    // While the first reader of a packet opens, the program waits for its sounds.
    r.Packet().OpeningReader = true;
    r.ReaderOf(kGeneral, 2);
    QCOMPARE(player.Played.size(), 2);
    QCOMPARE(player.Played[0].second, kSndSync | kSndNoDefault);
    QCOMPARE(player.Played[1].second, kSndSync | kSndNoDefault);
    r.Packet().OpeningReader = false;
    player.Played.clear();
    r.ReaderOf(kGeneral, 2);
    QCOMPARE(player.Played.size(), 2);
    QCOMPARE(player.Played[1].second, kAsync);
}

// The mark is recognised in any mix of capitals, but it has to be the very first thing in the
// message. Blanks before it or a line above it keep the viewer closed, and so does the setting.
void TestReadWindow::autoAnsiRunsTheAnsiView_data() {
    QTest::addColumn<bool>("autoAnsi");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("runs");
    QTest::newRow("marked, on") << true << QByteArray("[AnsiArt]\nart") << true;
    QTest::newRow("marked with blanks, on") << true << QByteArray("  [ANSIART]x") << false;
    QTest::newRow("marked, off") << false << QByteArray("[ANSIART]\nart") << false;
    QTest::newRow("not marked, on") << true << QByteArray("plain\n[ANSIART]") << false;
}

void TestReadWindow::autoAnsiRunsTheAnsiView() {
    QFETCH(bool, autoAnsi);
    QFETCH(QByteArray, text);
    QFETCH(bool, runs);
    ReaderEnv r;
    r.Env.App.Cfg.AutoANSI = autoAnsi;
    PacketFixture f;
    f.SetUser("TEST USER").AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral, .To = "ALL", .From = "AMY", .Subject = "Art", .Text = text});
    QVERIFY(r.Open(f));
    TReadWindow *reader = r.ReaderOf(kGeneral);
    QVERIFY(reader);
    // The marked message comes up in a viewer of its own, tied to this reader, once the reader is in place.
    DeliverPendingEvents();
    QList<TAnsiWindow *> viewers;
    // The viewer is a child of the frame like the readers, so it is picked out of the frame's
    // children by its type.
    for (TMdiChild *child : r.Frame->Children())
        if (auto *viewer = qobject_cast<TAnsiWindow *>(child))
            viewers << viewer;
    QCOMPARE(viewers.size(), runs ? 1 : 0);
    if (runs) {
        QCOMPARE(viewers[0]->Kind(), AnsiKind::Message);
        QCOMPARE(viewers[0]->Reader(), reader);
        QCOMPARE(viewers[0]->Screen().RowText(2), QByteArray("art"));
    }
}

// A real frame on a fixture packet holding a personal message, with readers from the reader factory.
class FrameEnv {
public:
    // The order matters: the home folder and the environment variable must be ready before
    // AppState and the frame are made. The extra settings go last in the ini text, so a test may
    // end them with a section of its own, as the sound test does with [Sounds].
    bool Open(const QByteArray &extraIni) {
        const QByteArray home = Home.path().toUtf8();
        if (!PrepareFrameHome(Home.path(), "1.42", true,
                              "ShowBBSWelcome=No\r\nConfirmationMessages=No\r\nQwkPath=" + home +
                                  "\r\nRepPath=" + home + "\r\nWorkDir=" + home + "\r\n" + extraIni))
            return false;
        qputenv("RAVLEN_HOME", home);
        State = std::make_unique<AppState>();
        PacketFixture f = ThreeMessages();
        const QString dir = Home.filePath(QStringLiteral("made"));
        if (!f.Write(dir))
            return false;
        // The fixture is written as loose files first and packed from there, since the frame opens
        // a packet by way of its archive.
        QStringList files;
        for (const QString &file : QDir(dir).entryList(QDir::Files))
            files << dir + QLatin1Char('/') + file;
        const QString packet = Home.filePath(QStringLiteral("FIXTURE.QWK"));
        if (!ZipFiles(packet, files))
            return false;
        Frame = std::make_unique<TMainFrame>(*State, QStringList{});
        // Connects the reader factory under test to the frame, so every reader the frame opens
        // comes from CreateReadWindow.
        Frame->CreateReader = CreateReadWindow;
        // Answers the choice of a packet with the fixture's path, so no dialog waits for a user.
        // The path is copied into the lambda because it is used after the local variable may be
        // gone.
        Frame->PacketChooser = [packet](const QString &) { return packet; };
        // The first paint looks for a packet to open; the fixture's comes after it.
        Frame->show();
        ServeEventsUntil([this] { return Frame->FirstPaintDone(); });
        Frame->RunCommand(cm_OpenPacket);
        return Frame->PacketIsOpen();
    }
    QList<TReadWindow *> Readers() const {
        QList<TReadWindow *> readers;
        for (TMdiChild *child : Frame->Children())
            if (auto *reader = qobject_cast<TReadWindow *>(child))
                readers.append(reader);
        return readers;
    }
    // The frame refers to the state and therefore goes first. The variable is unset last, when
    // nothing that might read it is left, so it does not carry over into the next test.
    ~FrameEnv() {
        Frame.reset();
        State.reset();
        qunsetenv("RAVLEN_HOME");
    }

    // Declared first and so destroyed last: the folder is still there while the frame and the
    // state are taken down.
    QTemporaryDir Home;
    ScriptedPrompter Prompter;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
};

void TestReadWindow::openingReaderSoundOnlyForFirstReader() {
    // Declared before the environment, so it outlives the frame and also receives what is played
    // while the readers close.
    RecordingPlayer player;
    FrameEnv env;
    QVERIFY(env.Open("UseSound=Yes\r\nStopSystemForSounds=No\r\n[Sounds]\r\nSound360=/snd/open.wav\r\n"));
    // The packet opens on its personal message: the first reader, whose sound the program waits for.
    QCOMPARE(env.Readers().size(), 1);
    QCOMPARE(env.Readers()[0]->ConfIndex(), env.Frame->Session()->State().PersonalIndex);
    QCOMPARE(player.Played, (QList<QPair<QString, int>>{{"/snd/open.wav", kSndSync | kSndNoDefault}}));
    // The flag has to be down again once the packet is open, or later readers would hold up the
    // program with their sounds too.
    QVERIFY(!env.Frame->Session()->State().OpeningReader);

    player.Played.clear();
    // Carries the table index of the conference and the position to open. The second reader's
    // sound is then expected to play in the background.
    SendPrivateMessage(env.Frame.get(), pm_OpenReader, env.Frame->Session()->State().Table.IndexOf(kGeneral),
                       3);
    QCOMPARE(env.Readers().size(), 2);
    QCOMPARE(env.Readers()[1]->Position(), 3);
    QCOMPARE(player.Played, (QList<QPair<QString, int>>{{"/snd/open.wav", kSndAsync | kSndNoDefault}}));
}

void TestReadWindow::badIndexOpensNothing() {
    FrameEnv env;
    QVERIFY(env.Open({}));
    // The state is noted before the two calls, so the test checks that nothing moves, whatever
    // values the packet opened with.
    const int readers = int(env.Readers().size());
    const int current = env.State->Run.CurConf;
    const int selected = env.Frame->Session()->State().Table.Current();
    // One index past the end of the table and one below it. Both are dropped without a message box
    // and without touching the current conference.
    SendPrivateMessage(env.Frame.get(), pm_OpenReader, 999, 1);
    SendPrivateMessage(env.Frame.get(), pm_OpenReader, -1, 1);
    DeliverPendingEvents();
    QCOMPARE(int(env.Readers().size()), readers);
    QCOMPARE(env.State->Run.CurConf, current);
    QCOMPARE(env.Frame->Session()->State().Table.Current(), selected);
    QCOMPARE(env.Prompter.Boxes().size(), size_t(0));
}

void TestReadWindow::readerKeysWorkInTheFrame() {
    FrameEnv env;
    QVERIFY(env.Open({}));
    QCOMPARE(env.Readers().size(), 1);
    TReadWindow *reader = env.Readers()[0];
    // Key presses reach the frame's shortcuts when its window is active, so this must hold before
    // the focus is set.
    QVERIFY(QTest::qWaitForWindowActive(env.Frame.get()));
    env.Frame->ActivateChild(reader);
    reader->ColourView()->setFocus();
    // The frame learns of the focus in its own time, and the reader's commands are enabled by this
    // context.
    QTRY_COMPARE(env.Frame->CurrentContext(), CommandContext::Reader);
    QVERIFY(env.Frame->IsCommandEnabled(cm_Rot13));
    // The accelerator table of the reader runs its commands: Rot13 shows the plain view.
    QTest::keyClick(reader->ColourView(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(reader->PlainShown());
    // The packet opened on its personal message, number 12, whose text Second turns into Frpbaq.
    // The same keys pressed in the plain view turn it back.
    QCOMPARE(reader->PlainView()->Text(), QStringLiteral("Frpbaq"));
    // From the plain view too, the table's keys are commands, not text.
    QTest::keyClick(reader->PlainView(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(reader->PlainView()->Text(), QStringLiteral("Second"));
}

void TestReadWindow::sampleColourMessageScreenshot() {
    ReaderEnv r;
    // The sample packet comes from the build's data and is copied, so the session works on the
    // copy.
    const QString sample = r.Env.QwkDir() + QStringLiteral("/RAVLEN.QWK");
    QVERIFY(QFile::copy(QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK"), sample));
    r.Env.Ui.Packets << sample;
    QVERIFY(r.Env.Session->OpenPacket());
    // The test opens its packet through the session and not through Open, so it makes the frame
    // itself, after the packet and with its state.
    r.Frame = std::make_unique<FakeFrameServices>(r.Env.App, &r.Packet());
    r.Frame->Window->resize(760, 420);
    r.Frame->Window->show();
    // Conference 4 of the sample packet is the one with the coloured message. The number goes
    // through the table like any other.
    TReadWindow *reader = r.ReaderOf(4);
    qobject_cast<QMdiSubWindow *>(reader->parentWidget())->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(r.Frame->Window.get()));
    QCOMPARE(Text(reader, 503), QStringLiteral("Subj: Colours with @X codes"));
    QCOMPARE(Text(reader, 505), QStringLiteral("Conf: (4) Colour Corner"));
    // The codes are read, not shown: "@X0FHello @X0Eworld@X07!" is white, yellow, then grey text.
    const DisplayLines &lines = reader->ColourView()->Lines();
    QCOMPARE(lines.LineText(0), QByteArray("Hello world!"));
    // The runs are copied as pairs of text and colour, because those two are what the codes
    // decide; other fields of a run are left out of the comparison.
    QList<QPair<QByteArray, Rgb32>> runs;
    for (const TextRun &run : lines.Line(0).Runs)
        runs.append({run.Text, run.TextColour});
    // Colours are 0x00BBGGRR, so 0x0000FFFF is red and green together, which is yellow. Each code
    // starts a new run, and the blank before world belongs to the white one.
    QCOMPARE(runs, (QList<QPair<QByteArray, Rgb32>>{
                       {"Hello ", 0x00FFFFFF}, {"world", 0x0000FFFF}, {"!", 0x00C0C0C0}}));
    // The picture is saved to look at; the test checks that it could be taken and written, not
    // what is on it.
    const QImage shot = r.Frame->Window->grab().toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(QStringLiteral(RAVLEN_BIN_DIR "/../reader_colour_message.png")));
}

QTEST_MAIN(TestReadWindow)
#include "tst_read_window.moc"
