/*
 * Runs one reader window: a panel of header labels above two text views, a colour view and a plain
 * editor, that take turns in the same space. Moving or re-sorting sets Pos, and Display then reads
 * that message, fills the panel and the colour view, puts an attachment in place and publishes the
 * message to the shared application state; the plain editor is loaded when it is first needed.
 * Commands come in through HandleCommand, and requests from the linked message list through
 * HandleMessage. Once Empty is set most entry points return at once and the window closes itself
 * from the event queue.
 */
#include "read/read_window.h"

#include "app/settings.h"
#include "config/sounds.h"
#include "output/attachment_copy.h"
#include "output/header_block.h"
#include "output/print_job.h"
#include "packet/conf_table.h"
#include "packet/control_dat.h"
#include "packet/directory_picker.h"
#include "packet/ndx_record.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "platform/help.h"
#include "platform/log_font_qfont.h"
#include "platform/paths.h"
#include "platform/private_message.h"
#include "platform/prompt.h"
#include "read/ansi_window.h"
#include "read/color_read_wnd.h"
#include "read/message_access.h"
#include "read/message_list.h"
#include "read/message_window.h"
#include "read/msg_list_window.h"
#include "read/owner_draw_list.h"
#include "read/read_marks.h"
#include "read/reader_core.h"
#include "read/reading_order.h"
#include "read/sort_menu.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resources.h"
#include "write/editor_control.h"
#include "write/tagline_dialogs.h"
#include "write/write_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

#include <cstdlib>

namespace {

const QString kIcon = QStringLiteral("Blue_File");
constexpr int kFirstBlockKept = 150;
constexpr int kPanelRows = 4;
// Left edges in pixels. They stay the same for every font, while the row height and ColumnPixels
// follow the panel font.
constexpr int kPanelColumn2 = 300;
constexpr int kPanelColumn3 = 450;
constexpr int kAttachColumn = 420;
// A door announces an attachment within the first lines of its message.
constexpr int kMarkerLinesScanned = 10;
constexpr int kNameWidth = 300;
constexpr int kWideWidth = 1000;
constexpr int kReadWidth = 120;
constexpr int kDefaultWidth = 600;
constexpr int kDefaultHeight = 400;

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
QColor ToColor(Rgb32 c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void Tell(const QString &caption, const QString &text, PromptIcon icon) {
    CurrentPrompter().Ask(caption, text, icon, PromptButtons::Ok);
}

// ASCII upper case of bytes, as packet fields are compared.
QByteArray Upper(QByteArrayView text) {
    // Bytes above 127 are left alone, so accented letters match just when their bytes are equal.
    QByteArray out = text.toByteArray();
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

QString Shown(QByteArrayView bytes) {
    return OemToUnicode(bytes, false);
}

} // namespace

// Decodes message bytes for the editor. The utf8 flag goes before ansi, so a UTF-8 message is
// decoded as such whatever the conversion setting says. One closing break is dropped, not several:
// "A\r\n\r\n" keeps its empty second line.
QString PlainShownText(QByteArray text, bool ansi, bool utf8) {
    // The last line's break would leave an empty paragraph behind it.
    if (text.endsWith("\r\n"))
        text.chop(2);
    if (utf8)
        return QString::fromUtf8(text);
    return ansi ? AnsiToUnicode(text) : OemToUnicode(text, false);
}

TReadWindow::TReadWindow(FrameServices &frame, PacketState &packet, int confIndex, qint32 position,
                         const QByteArray &highlight, QWidget *parent)
    : TReadWindow(frame, packet, confIndex, position, highlight, -1, parent) {}

TReadWindow::TReadWindow(FrameServices &frame, PacketState &packet, int confIndex, AtBlock start, QWidget *parent)
    : TReadWindow(frame, packet, confIndex, 1, QByteArray(), start.Block, parent) {}

// Both other constructors end here. A start by position passes -1 as the block, a start by block
// passes position 1 and no highlight.
TReadWindow::TReadWindow(FrameServices &frame, PacketState &packet, int confIndex, qint32 position,
                         const QByteArray &highlight, qint32 startBlock, QWidget *parent)
    : TMdiChild(parent), Frame(frame), Packet(packet), Conf(confIndex), StartBlock(startBlock) {
    setObjectName(ClassName());
    setWindowIcon(Resources::Icon(kIcon));
    setAutoFillBackground(true);
    // Replies has to be known before Open at the end, because reading a header, numbering a
    // message and filling the panel all branch on it. A conference that is not found leaves the
    // title unset.
    if (const ConfEntry *entry = Packet.Table.Find(confIndex)) {
        setWindowTitle(Shown(entry->Name));
        Replies = entry->Number == kRepliesConference;
    }

    CreatePanel();
    Colour = new ColorReadWnd(App(), this, highlight);
    Colour->installEventFilter(this);
    Colour->SetMenuActions([this](int id) { return Frame.Action(id); });
    connect(Colour, &ColorReadWnd::CommandChosen, this, [this](int id) { Frame.RunCommand(id); });
    Plain = new TEditorControl(this);
    Plain->setProperty("id", kEditorId);
    Plain->installEventFilter(this);
    Plain->SetWrapping(App().Cfg.WrapText);
    Plain->SetRightMargin(App().Cfg.EditorRightMargin);
    Plain->SetInsertMode(App().Run.InsertMode != 0);
    Plain->SetAcceleratorKeys(AcceleratorTableKeys(
        [this] { return Replies ? QStringLiteral("AccReadRep") : QStringLiteral("AccRead"); }));
    Plain->hide();
    ApplyFonts();
    resize(kDefaultWidth, kDefaultHeight);
    // Opening comes last because it may display a message at once, and that needs the labels, both
    // views and the fonts in place.
    Open(position);
}

TReadWindow::~TReadWindow() = default;

AppState &TReadWindow::App() const {
    return Frame.State();
}

// Labels are found by their "id" property. An id without a label gives null, which the callers
// check.
QLabel *TReadWindow::Static(int id) const {
    for (QLabel *label : Statics)
        if (label->property("id").toInt() == id)
            return label;
    return nullptr;
}

bool TReadWindow::PlainShown() const {
    // isHidden() tells whether the editor itself was hidden, so the answer is right before the
    // reader is on screen too; isVisible() would be false until then.
    return !Plain->isHidden();
}

void TReadWindow::CreatePanel() {
    const struct {
        int Id;
        const char *Text;
    } statics[] = {
        {kDateId, "Date:"}, {kToId, "  To:"},     {kFromId, "From:"},   {kSubjectId, "Subj:"},
        {kConfId, "Conf:"}, {kStatusId, "Stat:"}, {kNumberId, "Msg #"}, {kPositionId, "Message # 1 of "},
        {kReadId, ""},      {kAttachId, ""}};
    for (const auto &s : statics) {
        auto *label = new QLabel(QString::fromLatin1(s.Text), this);
        label->setProperty("id", s.Id);
        // Subjects and names come from messages, and plain format keeps something like "<b>" in
        // them from being taken as markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setAutoFillBackground(true);
        label->installEventFilter(this);
        Statics.append(label);
    }
}

void TReadWindow::ApplyFonts() {
    const AppState &app = App();
    const LogFont &font3 = app.Run.DisplayFonts[kFont3Slot];
    const int height = std::abs(int(font3.lfHeight));
    const int width = std::abs(int(font3.lfWidth));
    // Row height and column width follow the panel font. A height of 12, a width of 8 and a
    // spacing of 2 give rows of 14 pixels and columns of 40 * 8 = 320. A LogFont width of 0 names
    // no width, so the height stands in: 40 * 12 = 480.
    RowPixels = height + app.Cfg.FontSpacing;
    ColumnPixels = 40 * (width != 0 ? width : height);

    QPalette panel = palette();
    panel.setColor(QPalette::Window, ToColor(app.Data.TextStyle[0]));
    panel.setColor(QPalette::WindowText, ToColor(app.Data.TextStyle[1]));
    setPalette(panel);
    const QFont panelFont = LogFontToQFont(font3);
    for (QLabel *label : Statics) {
        label->setFont(panelFont);
        // The labels fill their own background, so the window's palette alone would not be enough.
        label->setPalette(panel);
    }

    QPalette text = Plain->palette();
    text.setColor(QPalette::Base, ToColor(app.Data.ReaderBackColour));
    text.setColor(QPalette::Text, ToColor(app.Data.TextColours[0]));
    Plain->setPalette(text);
    Plain->SetEditorFont(LogFontToQFont(app.Run.DisplayFonts[kFont2Slot]));
    Colour->SetDisplayFont(LogFontToQFont(app.Run.DisplayFonts[kTextFontSlot]));
    // Comes after RowPixels and ColumnPixels are set, as the label rectangles are worked out from
    // them.
    PlaceStatics();
}

void TReadWindow::PlaceStatics() {
    const int h = RowPixels;
    // The setting swaps rows 1 and 2 between the sender and the addressee; the labels themselves
    // stay the same.
    const bool toFirst = App().Cfg.SwitchToFrom;
    auto place = [this, h](int id, int row, int x, int width) {
        if (QLabel *label = Static(id))
            label->setGeometry(x, row * h + 1, width, h);
    };
    place(kDateId, 0, 1, ColumnPixels);
    place(kToId, toFirst ? 1 : 2, 1, kNameWidth);
    place(kFromId, toFirst ? 2 : 1, 1, kNameWidth);
    place(kSubjectId, 3, 1, kNameWidth);
    place(kNumberId, 0, kPanelColumn2, ColumnPixels);
    place(kConfId, 1, kPanelColumn2, kWideWidth);
    place(kStatusId, 2, kPanelColumn2, kWideWidth);
    place(kReadId, 3, kPanelColumn2, kReadWidth);
    place(kPositionId, 0, kPanelColumn3, ColumnPixels);
    place(kAttachId, 3, kAttachColumn, kWideWidth);
}

void TReadWindow::LayOut() {
    if (Empty || App().Run.Closing)
        return;
    // With rows of 14 pixels the text starts at 4 * 14 + 2 = 58. Both views get the same
    // rectangle, hidden or not, and a window shorter than the panel gives them height 0 instead of
    // a negative one.
    const int top = kPanelRows * RowPixels + 2;
    const QRect text(0, top, width(), qMax(0, height() - top));
    Colour->setGeometry(text);
    Plain->setGeometry(text);
}

void TReadWindow::resizeEvent(QResizeEvent *event) {
    TMdiChild::resizeEvent(event);
    LayOut();
}

void TReadWindow::Open(qint32 requested) {
    CreateReadingOrder();
    // The reading order can leave the reader empty, and then no opening sound is played.
    OpenInReadingOrder(requested);
    if (Empty)
        return;
    PlayEventSound(App(), snd_OpenReadWindow, Packet.OpeningReader);
}

void TReadWindow::CloseLater() {
    if (ClosePending)
        return;
    // An empty reader may be painted several times before the queue runs; the flag keeps that to
    // one queued close.
    ClosePending = true;
    // The window may be destroyed before the queued call runs, and the guarded pointer is null by
    // then.
    QPointer<TReadWindow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            if (auto *sub = qobject_cast<QMdiSubWindow *>(self->parentWidget()))
                sub->close();
            else
                self->close();
        },
        Qt::QueuedConnection);
}

void TReadWindow::paintEvent(QPaintEvent *event) {
    TMdiChild::paintEvent(event);
    // Closing here would destroy the window inside its own paint; the queued close does it.
    if (Empty)
        CloseLater();
}

void TReadWindow::SetUp(QMdiSubWindow *sub) {
    // An empty reader is on its way out: its queued close comes without it ever showing.
    if (!sub || Empty)
        return;
    const Config &cfg = App().Cfg;
    const Rect16 &rect = App().Data.ReaderRect;
    PlaceSubWindow(sub, cfg, rect, QSize(kDefaultWidth, kDefaultHeight));
    if (!sub->isMaximized()) {
        // The area places a new window beside the others; one that would reach past the area's
        // right or bottom edge comes back inside it.
        if (QMdiArea *area = sub->mdiArea(); area && !(cfg.UseWindowPos && rect.c > 0 && rect.d > 0)) {
            const QSize room = area->viewport()->size();
            const QRect g = sub->geometry();
            // The inner minimum pulls the right edge inside: in an area 1000 wide, a window 600
            // wide at 500 moves to 400. The outer maximum wins when the window is wider than the
            // area, so its left edge stays at 0 and in reach.
            const int x = qMax(0, qMin(g.x(), room.width() - g.width()));
            const int y = qMax(0, qMin(g.y(), room.height() - g.height()));
            sub->move(x, y);
        }
    }
    Colour->setFocus();
}

// Shows the message at Pos, counted from 1. The order of the steps matters: header and number come
// first because the attachment lookup uses them, the text comes before the marker scan that reads
// its lines, and publishing comes last so that other parts see the finished state.
void TReadWindow::Display() {
    if (Empty || Pos < 1 || Pos > Messages->Count())
        return;
    AppState &app = App();
    const MessageEntry entry = Messages->At(Pos - 1);
    const MessageSource source = MessageSource::Of(Packet, app.Run.WorkPath);
    const std::optional<QwkHeader> header = ReadHeader(source, entry.Block, Replies);
    // No stale header is ever shown: a header that cannot be read stops the display.
    if (!header)
        return;
    Head = *header;
    Fields = ReadMessageFields(source, entry.Block, Replies, Head);
    // A reply is numbered by its logical number. A received message carries its number as text,
    // and one that cannot be read counts as 0.
    if (Replies)
        Number = Head.LogicalNumber;
    else
        Number = qint32(ReadNumberField(Head.Number).value_or(0));
    Block = entry.Block;
    ++DisplayCount;
    // Block has to be set by now, since it is what the linked list is told to show.
    TellLinkedList();

    Attachment = FindAttachment();
    SetStatics(entry);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FillText(entry);
    // The marker lines are known just after the text has been read. A marker can add an attachment
    // the first lookup could not find, so the lookup and the labels are repeated.
    if (ScanAttachmentMarkers()) {
        Attachment = FindAttachment();
        SetStatics(entry);
    }
    // Has to come before publishing, which copies AttachmentPath into the shared state.
    TakeMessageAttachment();
    QApplication::restoreOverrideCursor();
    // The nine characters of the marker must be the very start of the text, in upper or lower
    // case. The viewer is queued, as the reader may still be under construction here.
    if (app.Cfg.AutoANSI && Upper(FirstBlockStart.left(9)).trimmed() == "[ANSIART]")
        ShowAsAnsi(true);
    PublishCurrentMessage(entry);
    if (app.Cfg.UseSound && Upper(app.Cfg.UserName.trimmed().toLatin1()) == Upper(TrimField(Head.To)))
        PlayEventSound(app, snd_PersonalMessage, Packet.OpeningReader);
}

// Fills the panel from Head, Fields and Number, which Display has to set first. It is more than
// display: with MarkOnDisplay on, this is also where the message is entered in the read marks.
void TReadWindow::SetStatics(const MessageEntry &entry) {
    auto set = [this](int id, const QString &text) {
        if (QLabel *label = Static(id))
            label->setText(text);
    };
    set(kDateId, QStringLiteral("Date: ") + Shown(TrimField(Head.Date)) + QStringLiteral(" (") +
                     Shown(TrimField(Head.Time)) + QStringLiteral(")"));
    // A full field can be far wider than its static: the static shows what fits, the tip all of it.
    auto setField = [this](int id, const QString &text) {
        QLabel *label = Static(id);
        if (!label)
            return;
        constexpr int kFieldStaticWidth = 300;
        const QString elided = label->fontMetrics().elidedText(text, Qt::ElideRight, kFieldStaticWidth);
        label->setText(elided);
        label->setToolTip(elided == text ? QString() : text);
    };
    auto shown = [this](const QByteArray &bytes) {
        return Fields.Utf8 ? QString::fromUtf8(bytes) : Shown(bytes);
    };
    setField(kToId, QStringLiteral("  To: ") + shown(Fields.To));
    setField(kFromId, QStringLiteral("From: ") + shown(Fields.From));
    QByteArray subject = Fields.Subject;
    // One leading "RE:" in capitals is cut: "RE:RE:X" shows as "RE:X", and "Re: X" stays whole.
    if (subject.startsWith("RE:"))
        subject = TrimField(subject.mid(3));
    setField(kSubjectId, QStringLiteral("Subj: ") + shown(subject));

    QString conf = QStringLiteral("Conf: (%1) ").arg(Head.Conference);
    // Looked up by the number in the message's header, not by Conf, because the window's
    // conference may gather messages from others. An unknown number is shown without a name.
    for (const ConfEntry &c : Packet.Table.All())
        if (c.Number == Head.Conference) {
            conf += Shown(c.Name);
            break;
        }
    set(kConfId, conf);
    set(kNumberId,
        QStringLiteral("Msg # ") + (Replies ? QString::number(Number) : Shown(TrimField(Head.Number))));

    if (Replies) {
        set(kReadId, Head.IsActive() ? QStringLiteral("Del : No") : QStringLiteral("Del : Yes"));
    } else {
        bool read = false;
        // MarkOnDisplay is off while the linked list moves the reader, so the state is then looked
        // up without being changed.
        if (MarkOnDisplay)
            read = MarkEntryRead(Frame.Marks(), entry);
        else
            read = IsEntryRead(Frame.Marks(), entry);
        set(kReadId, read ? QStringLiteral("Read: Yes") : QStringLiteral("Read: No"));
    }
    set(kAttachId, Attachment ? QStringLiteral("Att: ") + Attachment->FileName : QString());
    set(kPositionId, QStringLiteral("Message # %1 of %2").arg(Pos).arg(Messages->Count()));
    set(kStatusId, Head.IsPrivate() ? QStringLiteral("Stat: Private") : QStringLiteral("Stat: Public"));
}

// Looks ahead through the message before any line is shown and gives two answers: the result says
// whether an Internet header is to be hidden, colourCodes whether "@X" codes are to be drawn as
// colours. Both depend on their settings as well as on the text. Without a file both are false.
bool TReadWindow::ScanHeaderAndCodes(const MessageEntry &entry, bool &colourCodes) {
    const AppState &app = App();
    const MessageSource source = MessageSource::Of(Packet, app.Run.WorkPath);
    QIODevice *file = source.FileFor(Replies);
    colourCodes = false;
    if (!file)
        return false;
    // A block count that is not valid is taken as 1.
    const BlocksField blocks = ReadBlocksField(Head.Blocks);
    const QList<QByteArray> lines = PrescanLines(*file, entry.Block, blocks.IsValid() ? blocks.count : 1,
                                                 app.Cfg.DoTextConversions, Fields.KludgeLength, Fields.Utf8);
    for (const QByteArray &line : lines)
        if (line.contains("@X")) {
            colourCodes = app.Cfg.UsePCBoardCodes;
            break;
        }
    return app.Cfg.HideInternetHeader && InternetHeaderEnd(lines).has_value();
}

// Reads the message line by line into the colour view and collects what Display checks afterwards:
// the start of the first text block and the first lines for the attachment scan. At the end it
// also chooses which of the two views is shown.
void TReadWindow::FillText(const MessageEntry &entry) {
    const AppState &app = App();
    Colour->ScrollTop();
    Colour->Clear();
    Plain->LoadText(QString());
    // The editor still belongs to the previous message; clearing the flag makes LoadPlain read the
    // new one when it is next asked for.
    PlainLoaded = false;
    FirstBlockStart.clear();
    MarkerLines.clear();

    bool colourCodes = false;
    // Building the filter runs the scan that sets colourCodes, so the colour mode can be set just
    // after it.
    InternetHeaderFilter header(ScanHeaderAndCodes(entry, colourCodes), Replies);
    Colour->SetColorMode(colourCodes);
    Colour->SetUtf8(Fields.Utf8);
    if (Replies && !Head.IsActive()) {
        // The banner turns colour mode on whatever the scan found, and it stays on for the text
        // below it.
        Colour->SetColorMode(true);
        Colour->AddText(kDeletedReplyBanner1);
        Colour->AddText(kDeletedReplyBanner2);
    }

    bool tooLarge = false;
    auto add = [&](const QByteArray &line) {
        if (!header.Show(line))
            return;
        // Counted after the filter, so a hidden Internet header does not use up the ten lines.
        if (MarkerLines.size() < kMarkerLinesScanned)
            MarkerLines << line;
        if (!Colour->AddLine(line))
            tooLarge = true;
    };

    const MessageSource source = MessageSource::Of(Packet, app.Run.WorkPath);
    if (QIODevice *file = source.FileFor(Replies)) {
        const BlocksField blocks = ReadBlocksField(Head.Blocks);
        MessageTextReader reader(*file, entry.Block, blocks.IsValid() ? blocks.count : 1,
                                 app.Cfg.DoTextConversions, Fields.KludgeLength, Fields.Utf8);
        // The text starts in the block after the header: for entry.Block 5 that is 6 * kBlockSize
        // bytes into the file. With a count of 1 there is no such block and FirstBlockStart stays
        // empty.
        if (blocks.IsValid() && blocks.count > 1 && file->seek((qint64(entry.Block) + 1) * kBlockSize))
            FirstBlockStart = file->read(kBlockSize).left(kFirstBlockKept);
        while (reader.ReadTextBlock())
            for (const QByteArray &line : reader.TakeLines())
                add(line);
        // What the reader still holds when no block is left is added too, or the end of the
        // message would be lost.
        const QByteArray rest = reader.Rest();
        if (!rest.isEmpty())
            add(rest);
    }
    Colour->Finish();
    // A refused line means the colour view is incomplete. The plain editor reads the message from
    // the file again, so nothing refused here is missing there.
    if (tooLarge) {
        Tell(QStringLiteral("Large Message"),
             QStringLiteral("This message is too large for the color text window.\r\nSwitching to the "
                            "unlimited plain text window."),
             PromptIcon::Information);
        ShowPlain();
    } else {
        ShowColour();
    }
}

std::optional<AttachmentNames> TReadWindow::FindAttachment() const {
    return FindAttachmentOf(Head.Conference, Number);
}

std::optional<AttachmentNames> TReadWindow::FindAttachmentOf(quint16 headConference, qint32 number) const {
    // A reply is known by its own number in the personal conference, which no received message is.
    if (!Replies && headConference >= kFirstPseudoConference)
        return std::nullopt;
    const quint16 conference = Replies ? kPersonalConference : headConference;
    // A function set in Attachments takes the place of the packet's own list.
    if (Attachments)
        return Attachments(number, conference);
    const std::optional<AttachmentEntry> entry = Packet.Attachments.FindAttachment(number, conference);
    if (!entry)
        return std::nullopt;
    return AttachmentNames{entry->StoredName, entry->FileName};
}

bool TReadWindow::ScanAttachmentMarkers() {
    if (Replies)
        return false;
    const AppState &app = App();
    bool found = false;
    // The call stands before "|| found" on purpose: the other way round, the first hit would keep
    // the remaining lines from being scanned.
    for (const QByteArray &line : std::as_const(MarkerLines))
        found = Packet.Attachments.ScanAttachmentMarker(Number, Head.Conference, line, app.Run.WorkPath,
                                                        app.Run.BbsId) ||
                found;
    return found;
}

void TReadWindow::TakeMessageAttachment() {
    // Cleared first, so a message without an attachment does not offer the file of the one before.
    AttachmentPath.clear();
    if (Attachment)
        AttachmentPath = PlaceAttachmentOf(Head.Conference, Number, *Attachment);
}

QString TReadWindow::PlaceAttachmentOf(quint16 headConference, qint32 number,
                                       const AttachmentNames &names) const {
    const AppState &app = App();
    AttachmentEntry entry;
    // A reply is placed under kReplyAttachConference, although FindAttachmentOf looks it up under
    // kPersonalConference; the two numbers are not interchangeable.
    entry.Conference = Replies ? kReplyAttachConference : headConference;
    entry.MessageNumber = number;
    entry.StoredName = names.StoredName;
    entry.FileName = names.FileName;
    // Shown again, the message finds its file already in place.
    return PlaceAttachment(app.Run.WorkPath, app.Run.BbsId, entry, Packet.Attachments);
}

void TReadWindow::CopyAttachmentFile() {
    AppState &app = App();
    // The source is the published message, not this window's own AttachmentPath. An empty name,
    // like a cancelled directory choice below, ends the copy without a word.
    const QString source = app.Run.CurrentMessage.Attachment;
    if (source.isEmpty())
        return;
    QString dir = AttachmentCopyStartDir(app);
    if (!PickDirectory(Frame.FrameWidget(), dir, QStringLiteral("Copy attachment to:")))
        return;
    CopyAttachmentOut(app, source, QDir(dir).filePath(QFileInfo(source).fileName()), CurrentPrompter());
}

void TReadWindow::EnableAttachmentCopy() {
    // Only the reader in front decides; one behind it keeps its message to itself.
    if (Frame.ActiveChild() == this)
        Frame.EnableCommand(cm_CopyAttachment, !AttachmentPath.isEmpty());
}

// Makes this message the current one for the rest of the program. The attachment is set after the
// draft is assigned, since the assignment replaces the whole draft.
void TReadWindow::PublishCurrentMessage(const MessageEntry &entry) {
    AppState &app = App();
    app.Run.CurrentMessage = ReplyDraftFromHeader(Head, Fields, Conf, Replies);
    app.Run.CurrentMessage.Attachment = AttachmentPath;
    EnableAttachmentCopy();
    const ConfEntry *own = Packet.Table.Find(Conf);
    // The position counts within this window's list, so it is stored with the window's conference.
    // The message's own conference may be another one and serves when the window's is not found.
    Frame.Marks().SetLastPosition(own ? own->Number : entry.Conference, Pos);
    app.Run.CurConf = Conf;
}

// Gathers the settings for turning a stored message into plain text. The plain view and PrintBlock
// both use it, so a printed message has the same text as a shown one.
MessageTextSettings TReadWindow::PlainTextSettings() const {
    const AppState &app = App();
    MessageTextSettings s;
    s.Replies = Replies;
    s.Headers = Packet.Headers.get();
    s.RawQuote = app.Cfg.RawQuote;
    s.DoTextConversions = app.Cfg.DoTextConversions;
    s.HideInternetHeader = app.Cfg.HideInternetHeader;
    s.UsePCBoardCodes = app.Cfg.UsePCBoardCodes;
    s.DoEffects = app.Cfg.DoEffects;
    // The values go into the message's own character set.
    const auto bytes = [&](const QString &text) {
        const QByteArray oem = UnicodeToOem(text.trimmed());
        return s.DoTextConversions ? OemToAnsi(oem) : oem;
    };
    s.Macros = {bytes(app.Run.PacketUserName), bytes(app.Run.BbsName), bytes(app.Run.BbsCity)};
    return s;
}

// Fills the editor once per message; FillText clears the flag for the next. A missing file gives
// an empty text that counts as loaded too.
void TReadWindow::LoadPlain() {
    if (PlainLoaded)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MessageSource source = MessageSource::Of(Packet, App().Run.WorkPath);
    QByteArray text;
    if (QIODevice *file = source.FileFor(Replies))
        text = PlainMessageText(*file, Head, Block, PlainTextSettings());
    Plain->LoadText(PlainShownText(text, App().Cfg.DoTextConversions, Fields.Utf8));
    PlainLoaded = true;
    QApplication::restoreOverrideCursor();
}

void TReadWindow::ShowPlain() {
    LoadPlain();
    // Already in view, the text keeps its place, caret and selection.
    if (PlainShown())
        return;
    const int top = Colour->TopLine() + 1;
    Colour->hide();
    LayOut();
    // Shown first: a hidden view has no height to scroll by.
    Plain->show();
    Plain->ScrollToLine(top);
    Plain->MoveCaret(top, 1);
    Plain->setFocus();
}

void TReadWindow::ShowColour() {
    // Asked before the editor is hidden, because hiding a widget takes its focus away.
    const bool hadFocus = Plain->hasFocus();
    Colour->show();
    Plain->hide();
    LayOut();
    if (hadFocus)
        Colour->setFocus();
}

QByteArray TReadWindow::AnsiText() const {
    const AppState &app = App();
    // Converted for display, the text has lost its box characters: the message's own bytes go instead.
    if (!app.Cfg.DoTextConversions)
        return Colour->GetAllText();
    QByteArray text;
    for (const QByteArray &line :
         ReadMessageLines(MessageSource::Of(Packet, app.Run.WorkPath), Block, Replies, false))
        text += line + "\r\n";
    return text;
}

void TReadWindow::ShowAsAnsi(bool later) {
    if (!later) {
        ShowMessageAsAnsi(Frame, this, AnsiText());
        return;
    }
    // This reader's own message, once the reader is in place, so the viewer comes up over it; run
    // through the frame, the command would reach whichever window was active before.
    QPointer<TReadWindow> self(this);
    // The text is taken now, not when the queued call runs, so moving to another message in
    // between does not change what the viewer shows.
    QMetaObject::invokeMethod(
        this,
        [self, text = AnsiText()] {
            if (self)
                ShowMessageAsAnsi(self->Frame, self, text);
        },
        Qt::QueuedConnection);
}

void TReadWindow::MoveTo(qint32 position) {
    if (Empty || Messages->IsEmpty())
        return;
    // Out-of-range positions go to the nearest end: of 20 messages, 0 shows the first and 500 the
    // last.
    Pos = qBound(qint32(1), position, qint32(Messages->Count()));
    // The colour view comes back before the new message is read; Display may still change to the
    // editor when that message is too large.
    ShowColour();
    Display();
}

// Sorts the list anew and stays on the same message. Its block identifies it, since its position
// changes: a message that moves from third to seventh is found at index 6, so Pos becomes 7.
void TReadWindow::Resort(int mode) {
    if (Empty)
        return;
    const qint32 block = Block;
    // A new list object is made instead of changing the old one, which the linked list may still
    // share. TellLinkedList notices the different pointer and refills that list.
    Messages = std::make_shared<MessageList>(Messages->Resorted(mode));
    Number = 0;
    const qsizetype at = Messages->IndexOfBlock(block);
    Pos = at >= 0 ? qint32(at + 1) : 1;
    Display();
}

void TReadWindow::CheckSortMenu() {
    const int mode = Messages ? Messages->SortMode() : App().Cfg.SortOrder;
    CheckSortActions(Frame, mode);
}

// Turns letters by 13 places in the editor alone; the stored message is untouched. Whole lines are
// turned even when part of one is selected, and without a selection the whole text is. The result
// stays until the editor is loaded again, and a second run restores the text.
void TReadWindow::Rot13() {
    PlayEventSound(App(), snd_Rot13, Packet.OpeningReader);
    ShowPlain();
    const int caretLine = Plain->CaretPosition().Line;
    int first = 1;
    int last = Plain->LineCount();
    if (const std::optional<EditorRange> selected = Plain->SelectedRange()) {
        first = selected->StartLine;
        last = selected->EndLine;
    }
    Plain->TransformLines(first, last, [](const QString &line) {
        QString text = line;
        for (QChar &c : text) {
            const char16_t u = c.unicode();
            // The first half of the alphabet goes up and the second half down, so "Hello" becomes
            // "Uryyb"; other characters stay.
            if ((u >= 'A' && u <= 'M') || (u >= 'a' && u <= 'm'))
                c = QChar(char16_t(u + 13));
            else if ((u >= 'N' && u <= 'Z') || (u >= 'n' && u <= 'z'))
                c = QChar(char16_t(u - 13));
        }
        return text;
    });
    Plain->MoveCaret(caretLine, 1);
}

void TReadWindow::SelectAll() {
    ShowPlain();
    Plain->selectAll();
}

void TReadWindow::ToggleReplyDeleted() {
    if (!Replies || Empty)
        return;
    AppState &app = App();
    PlayEventSound(app, snd_DeleteReply, Packet.OpeningReader);
    // The leading :: picks the free function; without it the name would mean this method. When
    // there is no reply file or the change fails, the view stays as it is.
    if (!Packet.Replies || !::ToggleReplyDeleted(*Packet.Replies, Block).Ok) {
        Tell(QStringLiteral("Error"), QStringLiteral("The reply could not be changed."), PromptIcon::Stop);
        return;
    }
    Number = 0;
    ShowColour();
    // Head still holds the state before the change; displaying reads the header again, so the Del
    // label and the banner follow.
    Display();
}

// Builds the ids in menu order; a 0 stands for a separator. Copy is offered with a selection in
// the editor, and the attachment entry when the published message has a file.
QList<int> TReadWindow::EditorMenuCommands() const {
    QList<int> ids = {cm_NextMessage,  cm_PreviousMessage, cm_MessageIndex,
                      cm_FirstMessage, cm_LastMessage,     cm_SearchMessages};
    if (Plain->SelectedRange().has_value())
        ids << 0 << cm_EditCopy;
    ids << 0 << cm_PreviousConference << cm_NextConference << 0 << cm_Reply << cm_ForwardMessage
        << cm_JumpReplyOriginal << 0 << cm_PrintMessage << cm_ExportMessage << cm_ExportAndEdit
        << cm_ExportAndPrint;
    if (!App().Run.CurrentMessage.Attachment.isEmpty())
        ids << cm_CopyAttachment;
    return ids;
}

QList<int> TReadWindow::ReaderMenuCommands() const {
    QList<int> ids = EditorMenuCommands();
    // The reader's own menu names the first and last message before the index.
    ids.move(ids.indexOf(cm_MessageIndex), 4);
    return ids;
}

QMenu *TReadWindow::BuildMenu(const QList<int> &ids) {
    auto *menu = new QMenu(this);
    for (int id : ids) {
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        // The actions belong to the frame and are just shown here, so deleting the menu leaves
        // them intact. An id without an action is left out.
        if (QAction *action = Frame.Action(id))
            menu->addAction(action);
    }
    return menu;
}

QMenu *TReadWindow::BuildReaderMenu() {
    return BuildMenu(ReaderMenuCommands());
}

QMenu *TReadWindow::BuildEditorMenu() {
    return BuildMenu(EditorMenuCommands());
}

void TReadWindow::contextMenuEvent(QContextMenuEvent *event) {
    // The menu is also a child of this window; owning it here frees it after each use instead of
    // when the reader closes.
    std::unique_ptr<QMenu> menu(BuildReaderMenu());
    menu->exec(event->globalPos());
}

bool TReadWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn && (watched == Colour || watched == Plain))
        Activated();
    if (watched == Plain && event->type() == QEvent::ContextMenu) {
        std::unique_ptr<QMenu> menu(BuildEditorMenu());
        menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        // Returning true keeps the editor's own menu from opening as well. The focus event above
        // is passed on, as the view still has to handle it.
        return true;
    }
    return TMdiChild::eventFilter(watched, event);
}

// Runs when either text view gets the focus. Several readers can be open, so the one gaining focus
// publishes its conference, message and attachment again; otherwise commands would act on the
// message of the reader used before.
void TReadWindow::Activated() {
    if (Empty)
        return;
    AppState &app = App();
    Frame.SendToFrame(pm_SelectConference, Conf);
    FocusTellsLinkedList();
    Frame.SendToFrame(Replies ? pm_ReplyReaderContext : pm_ReaderContext);
    app.Run.CurConf = Conf;
    app.Run.CurrentMessage = ReplyDraftFromHeader(Head, Fields, Conf, Replies);
    app.Run.CurrentMessage.Attachment = AttachmentPath;
    EnableAttachmentCopy();
}

HeaderBlockFields TReadWindow::HeadingFields(const QwkHeader &header, const MessageEntry &entry) const {
    HeaderBlockFields fields;
    fields.Header = header;
    fields.Reply = Replies;
    for (const ConfEntry &c : Packet.Table.All())
        if (c.Number == header.Conference) {
            fields.ConfName = c.Name;
            break;
        }
    // Looks the state up without marking, so printing a message does not make it read.
    fields.Read = IsEntryRead(Frame.Marks(), entry);
    return fields;
}

QStringList TReadWindow::PrintHeading(const QwkHeader &header, const MessageEntry &entry) const {
    QStringList lines;
    for (const QByteArray &line : HeaderBlock(HeadingFields(header, entry), HeaderBlockForm::Printed))
        lines << Shown(line);
    return lines;
}

// Asks for a line range and prints the heading followed by those lines. False means the dialog was
// not accepted.
bool TReadWindow::RunPrint(const QStringList &heading, const QStringList &lines,
                           std::optional<EditorRange> selection) {
    const AppState &app = App();
    TPrintJob job(Frame.FrameWidget(), app.Run.BbsName, ResolveIniName(app.Run.IniFile));
    job.SetPdfStartDir(app.Cfg.ExportToDir);
    int first = 1;
    int last = int(lines.size());
    if (!job.PrintDialog(QStringLiteral("Ravlen"), first, last, selection.has_value()))
        return false;
    if (first == 0 && last == 0 && selection) {
        first = selection->StartLine;
        // An end at column 1 of a line selects nothing of that line.
        last = selection->EndColumn == 1 && selection->EndLine > selection->StartLine ? selection->EndLine - 1
                                                                                      : selection->EndLine;
    }
    for (const QString &line : heading)
        job.PrintLine(line);
    // The range is cut to the lines there are, so a last line beyond the text prints up to its
    // end.
    for (int i = std::max(1, first); i <= std::min(last, int(lines.size())); ++i)
        job.PrintLine(lines[i - 1]);
    job.EndPrint();
    return true;
}

void TReadWindow::PrintMessage() {
    if (Pos < 1 || Pos > Messages->Count())
        return;
    // The lines come from the editor even when the colour view is shown, so it has to be loaded
    // first.
    LoadPlain();
    QStringList lines;
    for (int i = 1; i <= Plain->LineCount(); ++i)
        lines << Plain->Line(i).value_or(QString());
    RunPrint(PrintHeading(Head, Messages->At(Pos - 1)), lines, Plain->SelectedRange());
    if (PlainShown())
        Plain->setFocus();
    else
        Colour->setFocus();
}

// Prints a message given by its block without showing it. A block that is not listed or cannot be
// read returns true like a printed one, so false is left to mean that the print dialog was not
// accepted.
bool TReadWindow::PrintBlock(qint32 block) {
    const qsizetype row = Messages->IndexOfBlock(block);
    if (row < 0)
        return true;
    const MessageEntry entry = Messages->At(row);
    const MessageSource source = MessageSource::Of(Packet, App().Run.WorkPath);
    const std::optional<QwkHeader> header = ReadHeader(source, entry.Block, Replies);
    QIODevice *file = source.FileFor(Replies);
    if (!header || !file)
        return true;
    // Laid out by an editor like the plain view, so wrapped lines break where the reader breaks them.
    TEditorControl layout;
    layout.SetWrapping(Plain->Wrapping());
    layout.SetRightMargin(Plain->RightMargin());
    layout.SetTabSize(Plain->TabSize());
    layout.SetEditorFont(Plain->font());
    layout.resize(Plain->size());
    const bool utf8 = ReadMessageFields(source, entry.Block, Replies, *header, false).Utf8;
    layout.LoadText(PlainShownText(PlainMessageText(*file, *header, entry.Block, PlainTextSettings()),
                                   App().Cfg.DoTextConversions, utf8));
    QStringList lines;
    for (int i = 1; i <= layout.LineCount(); ++i)
        lines << layout.Line(i).value_or(QString());
    return RunPrint(PrintHeading(*header, entry), lines, std::nullopt);
}

// The colour view does the scrolling even while hidden, and the editor then follows to the same
// top line, counted from 1.
void TReadWindow::SyncPlainToColour() {
    const int top = Colour->TopLine() + 1;
    Plain->ScrollToLine(top);
}

void TReadWindow::FontsChanged() {
    ApplyFonts();
    LayOut();
    ShowColour();
    Number = 0;
    // Filling the panel again also shortens long names and subjects to the width of the new font.
    Display();
}

// Returns whether the command was taken. An empty reader takes none, which lets the cases below
// use Messages without checking it.
bool TReadWindow::HandleCommand(int id) {
    if (Empty)
        return false;
    // These two get the id first; the switch sees what they decline.
    if (HandleReadingOrderCommand(id) || HandleActionCommand(id))
        return true;
    switch (id) {
    case cm_MessageIndex:
        OpenMessageIndex();
        return true;
    case cm_PrintMessage:
        PrintMessage();
        return true;
    case cm_CopyAttachment:
        CopyAttachmentFile();
        return true;
    case cm_FirstMessage:
        MoveTo(1);
        return true;
    case cm_LastMessage:
        MoveTo(qint32(Messages->Count()));
        return true;
    case cm_PageUp:
        Colour->PageUp();
        if (PlainShown())
            SyncPlainToColour();
        return true;
    case cm_PageDown:
        Colour->PageDown();
        if (PlainShown())
            SyncPlainToColour();
        return true;
    case cm_LineDown:
    case cm_LineUp:
        Colour->ScrollLines(id == cm_LineDown ? 1 : -1);
        if (PlainShown())
            SyncPlainToColour();
        return true;
    case cm_ScrollTop:
        Colour->ScrollTop();
        if (PlainShown())
            SyncPlainToColour();
        return true;
    case cm_ScrollBottom:
        Colour->ScrollBottom();
        if (PlainShown())
            SyncPlainToColour();
        return true;
    case cm_SelectAll:
        SelectAll();
        return true;
    case cm_Rot13:
        Rot13();
        return true;
    case cm_SortByNumber:
        Resort(kSortByNumber);
        return true;
    case cm_SortByThread:
        Resort(kSortByThread);
        return true;
    case cm_SortByFrom:
        Resort(kSortByWhoFrom);
        return true;
    case cm_SortByTo:
        Resort(kSortByWhoTo);
        return true;
    case cm_UpdateMenuChecks:
        CheckSortMenu();
        return true;
    case cm_DeleteReply:
        ToggleReplyDeleted();
        return true;
    case cm_Reply:
        ReplyToMessage();
        return true;
    case cm_EditReply:
        // Outside the replies nothing is edited, but the command still counts as taken.
        if (Replies)
            EditReply();
        return true;
    case cm_EditCopy:
        Plain->Copy();
        return true;
    case cm_TaglineThief:
        StealTagline();
        return true;
    case cm_ContextHelp:
        CurrentHelp().ShowContext(kHelpContext);
        return true;
    case cm_ViewAsAnsi:
        ShowAsAnsi();
        return true;
    case cm_AddToFolder:
        AddShownToFolder();
        return true;
    default:
        return false;
    }
}

// Answers requests from other windows. The meaning of wParam and lParam changes with the message
// number, and the result matters to the sender for some of them, such as the conference index for
// pm_FindReader.
qintptr TReadWindow::HandleMessage(PrivateMessage &message) {
    switch (message.number) {
    case pm_FindReader:
        return Conf;
    case pm_ShowBlock:
        ShowBlockFromList(message.wParam, qint32(message.lParam));
        return 0;
    case pm_ChangeConference:
        ChangeConferenceFromList(message.wParam);
        return 0;
    case pm_ColorTextClicked:
        if (!Empty)
            ShowPlain();
        return 0;
    case pm_PrintBlock:
        // An empty reader answers 1, like a printed message; 0 means the print dialog was not
        // accepted.
        return Empty || PrintBlock(qint32(message.lParam)) ? 1 : 0;
    case pm_AddToFolder:
        // Two zeros ask for the message on show. Otherwise lParam packs both the block and the
        // folder.
        if (message.wParam == 0 && message.lParam == 0) {
            AddShownToFolder();
            return 0;
        }
        return Empty ? -1
                     : AddBlockToFolder(FolderRequestBlock(message.lParam),
                                        FolderRequestFolder(message.lParam));
    case pm_ExportBlock:
        // With wParam 1, lParam is the address of an ExportRun, which has to stay alive during the
        // call. With 2 it is a block number; other values pass -1 as the block.
        if (message.wParam == 1 && message.lParam)
            ExportMore(*reinterpret_cast<ExportRun *>(message.lParam));
        else if (!Empty)
            ExportMessage(message.wParam == 2 ? qint32(message.lParam) : -1);
        return 0;
    case pm_ForwardBlock:
        if (!Empty)
            ForwardMessage(qint32(message.lParam));
        return 0;
    default:
        return TMdiChild::HandleMessage(message);
    }
}

bool TReadWindow::CanClose() {
    // The frame asks before it closes every window; the sub-window's own close asks again.
    if (Closing)
        return true;
    // Set before the closing work, so the sound, the linked list and the window rectangle are
    // dealt with once however often closing is asked about.
    Closing = true;
    AppState &app = App();
    PlayEventSound(app, snd_CloseReadWindow, Packet.OpeningReader);
    CloseLinkedList();
    // The rectangle is taken while the sub-window still exists.
    RememberSubWindowRect(qobject_cast<QMdiSubWindow *>(parentWidget()), app.Cfg, app.Data.ReaderRect);
    return true;
}

void TReadWindow::closeEvent(QCloseEvent *event) {
    if (CanClose())
        event->accept();
    else
        event->ignore();
}

// Collects the message and any selection for a new reply; in a replies window the stored reply is
// edited instead. The lines are read from the file again, so what is quoted does not depend on the
// view. AnsiLines records whether they were converted.
void TReadWindow::ReplyToMessage() {
    if (Replies) {
        EditReply();
        return;
    }
    const AppState &app = App();
    QuotedMessage message;
    message.Fields = QuoteFields::FromHeader(Head);
    message.Lines = ReadMessageLines(MessageSource::Of(Packet, app.Run.WorkPath), Block, false,
                                     app.Cfg.DoTextConversions);
    message.AnsiLines = app.Cfg.DoTextConversions;
    ReaderSelectionInfo selection;
    // A selection may remain in the hidden editor, so it counts just while that view is shown.
    if (PlainShown()) {
        if (const std::optional<EditorRange> range = Plain->SelectedRange()) {
            selection.Kind = range->StartLine == range->EndLine ? ReaderSelection::WithinOneLine
                                                                : ReaderSelection::SeveralLines;
            // Qt separates the lines in this text with U+2029, not with a newline.
            selection.Text = Plain->textCursor().selectedText();
        }
    }
    StartReply(Frame, message, selection);
}

// A selection is stolen as it is; without one the message's own tagline line is looked for.
void TReadWindow::StealTagline() {
    constexpr int kLineChars = 255;
    TaglineThiefSource source;
    if (PlainShown()) {
        if (const std::optional<EditorRange> range = Plain->SelectedRange()) {
            source.HasSelection = true;
            source.SelectionSpansLines = range->StartLine != range->EndLine;
            source.SelectedText = Plain->textCursor().selectedText();
        }
    }
    if (!source.HasSelection) {
        // Showing the editor also loads it, so its lines can be gathered below.
        ShowPlain();
        for (int line = 1; line <= Plain->LineCount(); ++line)
            source.Lines << Plain->Line(line).value_or(QString()).left(kLineChars);
    }
    StealTaglineInteractively(App(), this, source);
}

void TReadWindow::EditReply() {
    ::EditStoredReply(Frame, Head, Block, Attachment);
}

TMsgListWindow *TReadWindow::LinkedList() const {
    return QuickList;
}

void TReadWindow::OpenMessageIndex() {
    // A reader has at most one linked list; asking again brings the existing one to the front.
    if (QuickList) {
        Frame.ActivateChild(QuickList);
        QuickList->Lines()->setFocus();
        return;
    }
    auto *list = new TMsgListWindow(Frame, Packet, this, Conf, Pos, Messages);
    QuickList = list;
    list->SetUp(Frame.AddChild(list));
    // Displaying again runs TellLinkedList, which tells the new list which message is on show.
    Display();
}

// The list follows the reader: a new conference or a re-sorted list first, then the message shown.
void TReadWindow::TellLinkedList() {
    if (!QuickList)
        return;
    // The message carries the address of the Messages member, not a copy of the list. With the
    // same conference the shared pointers are compared, and they differ after a re-sort.
    if (QuickList->ConfIndex() != Conf)
        SendPrivateMessage(QuickList, pm_ChangeConference, Conf, reinterpret_cast<qintptr>(&Messages));
    else if (QuickList->SharedList() != Messages)
        QuickList->Refill(Messages);
    // When the linked list itself caused the move, MarkOnDisplay is off and the block is not sent
    // back to it.
    if (MarkOnDisplay)
        PostPrivateMessage(QuickList, pm_ShowBlock, 0, Block);
}

void TReadWindow::FocusTellsLinkedList() {
    if (!QuickList || Replies || Pos < 1 || Pos > Messages->Count())
        return;
    PostPrivateMessage(QuickList, pm_ShowBlock, 0, Block);
    // A message the list brought up was shown without being marked; giving the reader the focus
    // marks it.
    MarkEntryRead(Frame.Marks(), Messages->At(Pos - 1));
}

// The value of how decides: 2 drops the link to the list, 1 shows the block and brings the reader
// forward, and others show it just when the reader is set to follow the list.
void TReadWindow::ShowBlockFromList(qintptr how, qint32 block) {
    if (how == 2) {
        QuickList = nullptr;
        return;
    }
    if (!QuickList || Empty || !(App().Cfg.MsgWindowFollowsQML || how == 1))
        return;
    const qsizetype at = Messages->IndexOfBlock(block);
    if (at < 0)
        return;
    // The message already shown keeps its place in the text.
    if (block != Block) {
        // Off during the move, so browsing in the list does not mark messages as read and the
        // reader does not echo the block to the list.
        MarkOnDisplay = false;
        MoveTo(qint32(at + 1));
        MarkOnDisplay = true;
    }
    if (how == 1)
        Frame.ActivateChild(this);
}

void TReadWindow::ChangeConferenceFromList(qintptr next) {
    if (!QuickList || Empty)
        return;
    const bool follows = App().Cfg.MsgWindowFollowsQML;
    // A reader that follows the list marks what it shows in the new conference. One that does not
    // leaves the message unmarked and has the list refresh its read mark below.
    MarkOnDisplay = follows;
    HandleCommand(next == 1 ? cm_NextConference : cm_PreviousConference);
    MarkOnDisplay = true;
    // The link is checked again, as the command in between may have ended it.
    if (!follows && QuickList)
        PostPrivateMessage(QuickList, pm_RefreshReadMark, 0, Block);
}

void TReadWindow::CloseLinkedList() {
    if (!QuickList)
        return;
    TMsgListWindow *list = QuickList;
    // The link is cut on both sides before the list is closed, so neither window reaches for the
    // other while it goes away.
    QuickList = nullptr;
    list->Unlink();
    // Closing the packet closes every window itself.
    if (App().Run.Closing)
        return;
    if (QMdiSubWindow *sub = list->SubWindow())
        sub->close();
    else
        list->close();
}

// Gives null when no packet is open. The window is made without a parent, so the caller has to
// place it. The highlight words are joined with tabs, so "red" and "blue" travel as one string,
// converted to OEM bytes.
TMdiChild *CreateReadWindow(FrameServices &frame, int confIndex, qint32 position,
                            const QStringList &highlight) {
    PacketState *packet = frame.OpenPacket();
    if (!packet)
        return nullptr;
    return new TReadWindow(frame, *packet, confIndex, position,
                           UnicodeToOem(highlight.join(QLatin1Char('\t'))));
}
