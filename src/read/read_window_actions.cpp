// The reader's actions on a message besides reading it: export (alone, then edited or printed),
// forward into the reply file, and the jump between a reply and its original.
#include "app/settings.h"
#include "output/export_dialog.h"
#include "output/export_writer.h"
#include "output/header_block.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "platform/prompt.h"
#include "platform/start_program.h"
#include "read/jump_target.h"
#include "read/message_access.h"
#include "read/message_fields.h"
#include "read/message_list.h"
#include "read/message_window.h"
#include "read/read_marks.h"
#include "read/read_window.h"
#include "read/reader_core.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "write/editor_control.h"
#include "write/forward_dialog.h"
#include "write/forward_message.h"
#include "write/reply_start.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Shared by the boxes here; ForwardMessage falls back on this caption when a failed store brings
// none of its own.
const QString kErrorCaption = QStringLiteral("Error");
const QString kExportCaption = QStringLiteral("Message Export");
// The size count in ExportAndPrint starts from this instead of zero, so a message passes
// kNotepadLimit once its lines hold more than 63500 characters: 500 + 63501 is 64001.
constexpr int kPrintSizeStart = 500;
constexpr int kNotepadLimit = 64000;

void Box(const QString &caption, const QString &text, PromptIcon icon) {
    CurrentPrompter().Ask(caption, text, icon, PromptButtons::Ok);
}

// The reason is read from the writer, so this has to be called while the failed writer still
// exists.
void WriteFailed(const ExportWriter &writer, const QString &path) {
    Box(kErrorCaption, ExportWriteMessage(path, writer.Error()), PromptIcon::Stop);
}

// One message into a file of its own or appended: false (reported) when it was not written whole.
bool WriteExport(const QString &path, bool append, const QStringList &lines) {
    ExportWriter writer;
    // The chain stops at the first step that fails, so the writer's error belongs to that step.
    // Finish counts too: a file is not reported as written until it has succeeded.
    if (!writer.Open(path, append) || !writer.WriteMessage(lines) || !writer.Finish()) {
        WriteFailed(writer, path);
        return false;
    }
    return true;
}

// The editor's way of breaking a text into lines, when no wrapping adds more.
QStringList SplitLikeEditor(QString text) {
    // The pair has to go first: replacing the single "\r" before it would turn each "\r\n" into
    // two breaks. "a\r\nb\rc" gives a, b and c; an empty text gives one empty line, and a break at
    // the end adds an empty last line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// Notepad was the program that printed on Windows; here the print job does its work.
bool IsNotepad(const QString &command) {
    // Only the program's own file name counts, without its folder or arguments, so "notepad.exe
    // /p" matches and "notepad2 /p" does not.
    const QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty())
        return false;
    const QString first = QFileInfo(words.first()).fileName().toLower();
    return first == QLatin1String("notepad") || first == QLatin1String("notepad.exe");
}

// A name no file in dir has, ignoring case, created empty so that no other run takes it.
QString CreateFreeTempFile(const QString &dir) {
    // Tries TEMP0.TMP, TEMP1.TMP and so on up to TEMP99999.TMP. An empty result means that no file
    // could be created under any of these names, and the caller must check for it.
    for (int n = 0; n < 100000; ++n) {
        const QString name = QStringLiteral("TEMP%1.TMP").arg(n);
        if (!FindFileNoCase(dir, name).isEmpty())
            continue;
        QFile file(dir + QLatin1Char('/') + name);
        // NewOnly makes the open fail when the file already exists, so a name taken between the
        // lookup and this line is passed over for the next number.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
    }
    return QString();
}

} // namespace

// Everything an action needs of one message, held by value. The dialogs that follow work on this
// copy, even if the window moves to another message meanwhile.
struct TReadWindow::ActionMessage {
    MessageEntry Entry;
    QwkHeader Header;
    QStringList Lines;
    ReplyDraft Draft;
};

// Gives the text lines of a message that need not be the shown one. The source is passed in
// because ExportMore swaps its file for a window over one message. Without a file the result is an
// empty list.
QStringList TReadWindow::LaidOutLines(const MessageSource &source, const QwkHeader &header, qint32 block) {
    const AppState &app = App();
    QIODevice *file = source.FileFor(Replies);
    if (!file)
        return {};
    // Only the Utf8 mark of the fields is wanted here: it tells PlainShownText how the text is
    // encoded.
    const bool utf8 = ReadMessageFields(source, block, Replies, header, false).Utf8;
    const QString text = PlainShownText(PlainMessageText(*file, header, block, PlainTextSettings()),
                                        app.Cfg.DoTextConversions, utf8);
    if (!Plain->Wrapping())
        return SplitLikeEditor(text);
    // Laid out as the plain view lays it out, so wrapped lines break where the reader breaks them.
    if (!Layout) {
        // Created on first use and kept for later calls, so a run over many messages does not
        // build a control for each. Wrapping is set just once, because this point is reached only
        // when the plain view wraps.
        Layout = std::make_unique<TEditorControl>();
        Layout->SetWrapping(true);
    }
    // Taken from the plain view on each call, since its margin, tabs, font and size may have
    // changed since the last one, and set before LoadText so that the text is laid out with them.
    Layout->SetRightMargin(Plain->RightMargin());
    Layout->SetTabSize(Plain->TabSize());
    Layout->SetEditorFont(Plain->font());
    Layout->resize(Plain->size());
    Layout->LoadText(text);
    QStringList lines;
    lines.reserve(Layout->LineCount());
    // Editor lines count from 1. A line that cannot be had becomes an empty one, so the number of
    // lines stays the same.
    for (int i = 1; i <= Layout->LineCount(); ++i)
        lines << Layout->Line(i).value_or(QString());
    return lines;
}

// Gathers one message for export, print or forward. A negative block, or the block being shown,
// takes the window's own state; another block must be in the message list and is read from the
// packet or reply file. The result is empty when the window shows nothing, the block is not in the
// list or its header cannot be read.
std::optional<TReadWindow::ActionMessage> TReadWindow::MessageForAction(qint32 block) {
    if (Empty || Pos < 1 || Pos > Messages->Count())
        return std::nullopt;
    ActionMessage m;
    if (block < 0 || block == Block) {
        // Has to come before the loop below, which takes the message's lines out of the plain
        // view.
        LoadPlain();
        // Pos counts from 1 and the list from 0, hence the guard above against 0 and against
        // values past Count.
        m.Entry = Messages->At(Pos - 1);
        m.Header = Head;
        for (int i = 1; i <= Plain->LineCount(); ++i)
            m.Lines << Plain->Line(i).value_or(QString());
        m.Draft = ReplyDraftFromHeader(Head, Fields, Conf, Replies);
        m.Draft.Attachment = AttachmentPath;
    } else {
        const qsizetype row = Messages->IndexOfBlock(block);
        if (row < 0)
            return std::nullopt;
        const MessageSource source = MessageSource::Of(Packet, App().Run.WorkPath);
        const std::optional<QwkHeader> header = ReadHeader(source, block, Replies);
        if (!header)
            return std::nullopt;
        m.Entry = Messages->At(row);
        m.Header = *header;
        m.Lines = LaidOutLines(source, *header, block);
        // Built from the header just read, not from Head and Fields, which describe the shown
        // message.
        m.Draft =
            ReplyDraftFromHeader(*header, ReadMessageFields(source, block, Replies, *header), Conf, Replies);
        // The message's attachment, as the reader finds it when it shows the message.
        const qint32 number =
            Replies ? header->LogicalNumber : qint32(ReadNumberField(header->Number).value_or(0));
        if (const std::optional<AttachmentNames> names = FindAttachmentOf(header->Conference, number)) {
            // The path goes into the draft only when it leads to an existing file; otherwise the
            // draft keeps no attachment from here.
            const QString found = PlaceAttachmentOf(header->Conference, number, *names);
            if (!found.isEmpty() && QFileInfo(found).isFile())
                m.Draft.Attachment = found;
        }
    }
    // A reply belongs to the conference it was stored for.
    if (Replies)
        m.Draft.OrigConfNumber = StoredReplyConference(m.Header);
    return m;
}

// The heading lines come as OEM bytes and are turned into Unicode here, so that callers can put
// them straight in front of the message's text lines.
QStringList TReadWindow::ExportHeading(const QwkHeader &header, const MessageEntry &entry) const {
    QStringList lines;
    for (const QByteArray &line :
         HeaderBlock(HeadingFields(header, entry), HeaderBlockForm::Exported, App().Cfg.SwitchToFrom))
        lines << OemToUnicode(line, false);
    return lines;
}

// The message is gathered before the file dialog opens, so what is written is the message the
// command was given for. A cancelled dialog ends the action without a word.
void TReadWindow::ExportMessage(qint32 block) {
    const std::optional<ActionMessage> m = MessageForAction(block);
    if (!m)
        return;
    AppState &app = App();
    const std::optional<ExportChoice> choice = ChooseExportFile(app, Frame.FrameWidget(), kExportCaption);
    if (!choice)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList lines =
        (choice->IncludeHeader ? ExportHeading(m->Header, m->Entry) : QStringList()) + m->Lines;
    const bool written = WriteExport(choice->Path, choice->Append, lines);
    // Qt stacks override cursors, so this has to balance the call above on success and failure
    // alike; it therefore stands before the return.
    QApplication::restoreOverrideCursor();
    // WriteExport has already reported a failure, so only the success box is left, and the
    // settings can turn that off.
    if (!written || !app.Cfg.ConfirmationMessages)
        return;
    Box(QStringLiteral("Export Status"),
        (choice->Append ? QStringLiteral("Message successfully appended to ")
                        : QStringLiteral("Message successfully copied to ")) +
            choice->Path,
        PromptIcon::Information);
}

// Called once for each message of a run, with the run's state kept in ExportRun between calls. The
// first call asks for the file, the later ones write to the same writer, and the call marked Last
// finishes it. A cancel or an error clears Going, after which further calls do nothing.
void TReadWindow::ExportMore(ExportRun &run) {
    if (!run.Going)
        return;
    AppState &app = App();
    if (!run.Writer) {
        // A new run starts without the window device of an earlier one.
        RunWindow.reset();
        const std::optional<ExportChoice> choice = ChooseExportFile(app, Frame.FrameWidget(), kExportCaption);
        if (!choice) {
            run.Going = false;
            return;
        }
        run.IncludeHeader = choice->IncludeHeader;
        run.Writer = std::make_unique<ExportWriter>();
        if (!run.Writer->Open(choice->Path, choice->Append)) {
            WriteFailed(*run.Writer, choice->Path);
            run.Going = false;
            return;
        }
    }
    ExportWriter &writer = *run.Writer;
    // A block no longer in the list gives a negative row. That message is skipped, but the call
    // still reaches the Last step below, so the file is finished.
    const qsizetype row = Messages->IndexOfBlock(run.Block);
    MessageSource source = MessageSource::Of(Packet, app.Run.WorkPath);
    QIODevice *file = source.FileFor(Replies);
    // The header, the fields and the text all come from one read of the message.
    std::optional<QwkHeader> header;
    if (row >= 0 && file) {
        // Made at the first message that can be read and used again for the rest of the run; Load
        // then moves it to each message in turn.
        if (!RunWindow)
            RunWindow = std::make_unique<MessageWindowDevice>(*file);
        (Replies ? source.Replies : source.Messages) = RunWindow.get();
        // The source now reads through the window device, so the header is read only once the
        // message is loaded. If the load fails, the message is left out and the run goes on.
        if (RunWindow->Load(run.Block))
            header = ReadHeader(source, run.Block, Replies);
    }
    if (header) {
        const QStringList lines =
            (run.IncludeHeader ? ExportHeading(*header, Messages->At(row)) : QStringList()) +
            LaidOutLines(source, *header, run.Block);
        if (!writer.WriteMessage(lines)) {
            RunWindow.reset();
            WriteFailed(writer, writer.Path());
            run.Going = false;
            return;
        }
    }
    // Stands outside the header test, so an unreadable last message still closes the file
    // properly.
    if (run.Last) {
        RunWindow.reset();
        if (!writer.Finish()) {
            WriteFailed(writer, writer.Path());
            run.Going = false;
        }
    }
}

// Works on the shown message and, unlike ExportMessage, always writes the heading. The viewer
// starts only after the whole file has been written.
void TReadWindow::ExportAndEdit() {
    const std::optional<ActionMessage> m = MessageForAction(-1);
    if (!m)
        return;
    AppState &app = App();
    const std::optional<ExportChoice> choice = ChooseEditExportFile(app, Frame.FrameWidget());
    if (!choice)
        return;
    if (!WriteExport(choice->Path, choice->Append, ExportHeading(m->Header, m->Entry) + m->Lines))
        return;
    if (!StartViewer(app.Cfg.ExternalFolderViewer, choice->Path, app.ProgramDir))
        Box(kErrorCaption,
            QStringLiteral("The viewer could not be started: ") + app.Cfg.ExternalFolderViewer + " " +
                choice->Path,
            PromptIcon::Stop);
}

// The heading and text go to a new temporary file first. Then either the built-in print job takes
// the same lines, or the configured program is started on that file.
void TReadWindow::ExportAndPrint() {
    const std::optional<ActionMessage> m = MessageForAction(-1);
    if (!m)
        return;
    AppState &app = App();
    const QString command = app.Cfg.ExternalPrintProgram;
    qint64 size = kPrintSizeStart;
    for (const QString &line : m->Lines)
        size += line.size();
    // The first seven letters decide, in any case, so "Notepad.exe /p" is held to the limit while
    // another program gets messages of any size.
    if (command.left(7).toUpper() == QLatin1String("NOTEPAD") && size > kNotepadLimit) {
        Box(QStringLiteral("Printing Error"),
            QStringLiteral(
                "This message is too large to print with Notepad!\r\nSet the RAVLEN.INI variable:\r\n\r\n"
                "ExternalPrintProgram=notepad.exe /p\r\n\r\nto another printing utility."),
            PromptIcon::Stop);
        return;
    }
    // Each run its own file: a program still reading the last one keeps it.
    const QString path = CreateFreeTempFile(app.Run.WorkPath);
    if (path.isEmpty()) {
        Box(kErrorCaption,
            ExportWriteMessage(app.Run.WorkPath + QStringLiteral("/TEMP.TMP"),
                               QStringLiteral("no free file name is left")),
            PromptIcon::Stop);
        return;
    }
    const QStringList lines = ExportHeading(m->Header, m->Entry) + m->Lines;
    // Not appended: the empty file that only reserved the name is written over.
    if (!WriteExport(path, false, lines))
        return;
    if (IsNotepad(command)) {
        RunPrint(QStringList(), lines, std::nullopt);
        return;
    }
    const StartCommand start = BuildViewerCommand(command, path, app.ProgramDir);
    QString why;
    // A command that could not be built counts as not started, and the starter is then not called
    // at all.
    const bool started = start.Error.isEmpty() &&
                         (start.Desktop ? CurrentStarter().OpenWithDesktop(path, &why)
                                        : CurrentStarter().Start(start.Program, start.Arguments, &why));
    if (!started)
        Box(kErrorCaption, QStringLiteral("The print program could not be started: ") + command,
            PromptIcon::Stop);
}

// The conference check comes first, so the user does not fill in a dialog that has nowhere to
// store its message. The draft passes through the dialog and comes back edited; the text lines are
// those gathered before it opened.
void TReadWindow::ForwardMessage(qint32 block) {
    if (!TForwardDialog::HasConference(Packet)) {
        Box(kErrorCaption, QString::fromLatin1(kNoForwardConferenceText), PromptIcon::Exclamation);
        return;
    }
    const std::optional<ActionMessage> m = MessageForAction(block);
    if (!m)
        return;
    AppState &app = App();
    TForwardDialog dialog(app, Packet, m->Draft, this);
    if (!dialog.Run())
        return;
    ForwardRequest request;
    request.Draft = dialog.Draft();
    request.MessageLines = m->Lines;
    request.Now = QDateTime::currentDateTime();
    const StoreMessageResult stored = StoreForward(app, Packet, request);
    if (!stored.Ok) {
        Box(stored.Caption.isEmpty() ? kErrorCaption : stored.Caption, stored.Error, PromptIcon::Stop);
        return;
    }
    // Reached only after the forward is stored, so the frame hears of a change only when there is
    // one.
    Frame.SendToFrame(pm_RepliesChanged);
}

// Works in both directions: from a reply it looks for the original, from a received message for a
// reply to it. The target may be in another conference, so the frame opens the reader there
// instead of this window moving.
void TReadWindow::JumpReplyOriginal() {
    if (Empty)
        return;
    const QString work = App().Run.WorkPath;
    const JumpTarget target =
        Replies ? FindOriginalOfReply(Packet, work, Head) : FindReplyToMessage(Packet, work, Head);
    if (!target.Found) {
        Box(kErrorCaption, target.Error, PromptIcon::Exclamation);
        return;
    }
    Frame.OpenReaderAt(target.ConfIndex, target.Block);
}

// True means that the id belongs to this group, even if the action was cancelled or failed; false
// leaves the id to the caller.
bool TReadWindow::HandleActionCommand(int id) {
    switch (id) {
    case cm_ExportMessage:
        ExportMessage();
        return true;
    case cm_ExportAndEdit:
        ExportAndEdit();
        return true;
    case cm_ExportAndPrint:
        ExportAndPrint();
        return true;
    case cm_ForwardMessage:
        ForwardMessage();
        return true;
    case cm_JumpReplyOriginal:
        JumpReplyOriginal();
        return true;
    default:
        return false;
    }
}

// The result is null when no packet is open, so callers have to test it.
TMdiChild *CreateReadWindowAt(FrameServices &frame, int confIndex, qint32 block) {
    PacketState *packet = frame.OpenPacket();
    if (!packet)
        return nullptr;
    return new TReadWindow(frame, *packet, confIndex, TReadWindow::AtBlock{block});
}
