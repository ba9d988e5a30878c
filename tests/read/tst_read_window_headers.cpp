// The reader's panel and text with full header fields: HEADERS.DAT sections, kludge lines at the
// top of the text, and UTF-8 messages.
#include "packet/conf_table.h"
#include "packet/qwk_header.h"
#include "read/color_read_wnd.h"
#include "read/read_window.h"
#include "res/command_ids.h"
#include "support/fake_frame_services.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"

#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

constexpr quint16 kGeneral = 1;
// This is longer than the 25 bytes put in the message header below, so a test that meets the whole
// of it knows that it came from HEADERS.DAT.
const QByteArray kWide =
    "A subject so long that no static three hundred pixels wide could ever show the whole of it";
// At 29 characters this too is longer than the 25 kept in the header, where it ends at "Maximilian
// Fotheringham-W". The whole name is only in the From: line of the text.
const QByteArray kAuthor = "Maximilian Fotheringham-Wolfe";
// "こんにちは"
const QByteArray kHello = "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF";

// Message 1: its subject from HEADERS.DAT, its author from a From: line with no blank line after;
// message 2: UTF-8 throughout.
PacketFixture Fixture() {
    PacketFixture f;
    f.SetUser("TEST USER");
    f.AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral,
                  .Number = 1,
                  .To = "TEST USER",
                  .From = kAuthor.left(25),
                  .Subject = kWide.left(25),
                  .Text = "From: " + kAuthor + "\nFirst paragraph\n\nSecond caf\x82\n"});
    f.AddMessage({.Conference = kGeneral,
                  .Number = 2,
                  .To = "ALL",
                  .From = "SYSOP",
                  .Subject = "Greeting",
                  .Text = kHello + "\nBye\n"});
    // The blocks are asked for after both messages are in, because the section names below are
    // made from the place where each header landed.
    const QList<qint64> blocks = f.HeaderBlocks();
    // Block numbers count from 1 while a section is named by a byte offset in hexadecimal. With
    // 128-byte blocks, a header in block 2 starts at byte 128 and gives "[80]".
    auto name = [&blocks](int i) {
        return "[" + QByteArray::number((blocks[i] - 1) * kBlockSize, 16) + "]\r\n";
    };
    // Only the second section says Utf8, so the first message stays PC text and the two can be
    // told apart in one packet.
    f.AddFile("HEADERS.DAT", name(0) + "Subject: " + kWide + "\r\nMessage-ID: <1@t>\r\n" + name(1) +
                                 "Utf8: true\r\nSubject: " + kHello + " everyone\r\n");
    return f;
}

// The frame holds on to the session's settings and packet state. It is declared last so that it is
// destroyed first, while both still exist.
struct Env {
    SessionEnv Session;
    std::unique_ptr<FakeFrameServices> Frame;

    Env() {
        Session.App.Cfg.HideInternetHeader = true;
        Session.App.Cfg.UseWindowPos = false;
        Session.App.Cfg.AllMaximized = false;
        Session.App.Cfg.ListMsgsOnOpen = false;
        Session.App.Cfg.DoTextConversions = false;
    }
    // The frame needs the state of an open packet, so it is made only after OpenPacket succeeds.
    // On failure Frame stays null and Reader must not be called.
    bool Open(PacketFixture &f) {
        Session.Ui.Packets << Session.MakePacket(f, QStringLiteral("HEADERS.QWK"));
        if (!Session.Session->OpenPacket())
            return false;
        Frame = std::make_unique<FakeFrameServices>(Session.App, &Session.Session->State());
        Frame->Window->show();
        return true;
    }
    // The position picks the message: 1 opens the long subject and 2 the UTF-8 one. The reader
    // must be a child of the frame before SetUp, which takes what AddChild returns.
    TReadWindow *Reader(qint32 position) {
        PacketState &packet = Session.Session->State();
        auto *reader = new TReadWindow(*Frame, packet, packet.Table.IndexOf(kGeneral), position, {});
        reader->SetUp(Frame->AddChild(reader));
        return reader;
    }
};

// GetLine returns false past the last line, which ends the loop. An empty view gives an empty
// list.
QList<QByteArray> ColourLines(TReadWindow *reader) {
    QList<QByteArray> lines;
    QByteArray line;
    for (int i = 0; reader->ColourView()->GetLine(i, line); ++i)
        lines.append(line);
    return lines;
}

} // namespace

class TestReadWindowHeaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void panelShowsFullFieldsAndHidesKludges();
    void utf8MessageShowsItsCharacters();
};

void TestReadWindowHeaders::panelShowsFullFieldsAndHidesKludges() {
    Env env;
    PacketFixture f = Fixture();
    QVERIFY(env.Open(f));
    QVERIFY(env.Session.Session->State().Extended);
    TReadWindow *reader = env.Reader(1);
    QLabel *subject = reader->Static(503);
    QLabel *from = reader->Static(502);
    QVERIFY(subject && from);
    const QString whole = QStringLiteral("Subj: ") + QString::fromLatin1(kWide);
    QVERIFY2(subject->text().endsWith(QChar(0x2026)), qPrintable(subject->text()));
    // The last character is the ellipsis; without it the label must be an exact beginning of the
    // full text. This and the width check prove a cut made to fit, with the tooltip giving the
    // rest.
    QVERIFY(whole.startsWith(subject->text().chopped(1)));
    QVERIFY(subject->fontMetrics().horizontalAdvance(subject->text()) <= 300);
    QCOMPARE(subject->toolTip(), whole);
    QCOMPARE(from->text(), QStringLiteral("From: ") + QString::fromLatin1(kAuthor));
    // The author is shown whole, so there is nothing for a tooltip to add.
    QCOMPARE(from->toolTip(), QString());
    // The From: line is no internet header: it is gone, and the paragraph under it stays.
    QCOMPARE(ColourLines(reader), (QList<QByteArray>{"First paragraph", " ", "Second caf\x82"}));
    // The message on show is also the start of a reply, and it must carry the full fields and not
    // the 25-byte ones. The author becomes the one the reply goes to.
    const ReplyDraft &current = env.Session.App.Run.CurrentMessage;
    QCOMPARE(current.Subject, kWide);
    QCOMPARE(current.To, kAuthor);
    QCOMPARE(current.OrigTo, QByteArray("TEST USER"));
    const QImage shot = env.Frame->Window->grab().toImage();
    QVERIFY(shot.save(QStringLiteral(RAVLEN_BIN_DIR "/../reader_full_fields.png")));
}

void TestReadWindowHeaders::utf8MessageShowsItsCharacters() {
    Env env;
    PacketFixture f = Fixture();
    QVERIFY(env.Open(f));
    TReadWindow *reader = env.Reader(2);
    QCOMPARE(reader->Static(503)->text(), QStringLiteral("Subj: ") + QString::fromUtf8(kHello) + " everyone");
    // The 0xE3 of each character stays in the line; only the real line end splits.
    QCOMPARE(ColourLines(reader), (QList<QByteArray>{kHello, "Bye"}));
    // The view keeps the raw bytes of a line, and LineString decodes them by the message's own
    // character set, here UTF-8.
    QCOMPARE(reader->ColourView()->LineString(0), QString::fromUtf8(kHello));
    // A reply is PC bytes: the characters with no PC form become "?".
    QCOMPARE(env.Session.App.Run.CurrentMessage.Subject, QByteArray("????? everyone"));
    // The message before is PC text again.
    reader->HandleCommand(cm_PreviousMessage);
    QCOMPARE(reader->ColourView()->LineString(2), QStringLiteral("Second caf\u00E9"));
}

QTEST_MAIN(TestReadWindowHeaders)
#include "tst_read_window_headers.moc"
