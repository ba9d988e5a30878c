/*
 * Runs the window in which a message is written, from building its draft to storing it in the open
 * packet. The opening functions at the end prepare a ReplyDraft, write the quote file if one is
 * wanted, and then create the window and call SetUp, which loads that file into the editor. The
 * window keeps its own copy of the draft in Message, which the header lines, status line, dialogs
 * and store all read. Buttons, the context menu and outside commands lead to the same handlers.
 * Storing goes through StoreText, and closing is decided in CanClose from IsSaved and CloseAgreed.
 */
#include "write/write_window.h"

#include "app/settings.h"
#include "app/status_line.h"
#include "config/sounds.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "platform/code_page.h"
#include "platform/help.h"
#include "platform/log_font_qfont.h"
#include "platform/private_message.h"
#include "platform/prompt.h"
#include "platform/run_and_wait.h"
#include "read/message_access.h"
#include "read/message_fields.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resources.h"
#include "write/attach_placement.h"
#include "write/carbon_dialog.h"
#include "write/editor_control.h"
#include "write/header_rules.h"
#include "write/reply_start.h"
#include "write/speller_dialogs.h"
#include "write/store_message.h"
#include "write/text_files.h"
#include "write/user_text_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTime>

#include <memory>

namespace {

constexpr int kHeaderLineCount = 4;
constexpr int kDefaultHeight = 420;
constexpr int kEditorTextLimit = 4 * 1024 * 1024;

struct ButtonDef {
    int Id;
    const char *Text;
};
// The order here is the order on screen, since CreateControls puts each button one width further
// right.
constexpr ButtonDef kButtons[] = {{cm_SaveMessage, "&Save"},      {cm_CancelMessage, "Ca&ncel"},
                                  {cm_EditHeader, "Hea&der"},     {cm_CopyButton, "Cop&y"},
                                  {cm_CutButton, "C&ut"},         {cm_PasteButton, "P&aste"},
                                  {cm_SaveCarbonCopy, "Sa&ve CC"}};

struct MenuItemDef {
    int Id;
    const char *Text;
};
// An Id of 0 marks a separator. ContextMenuCommands returns those zeros too, so its list mirrors
// the menu line by line.
constexpr MenuItemDef kMenu[] = {{cm_SaveMessage, "&Save"},
                                 {cm_CancelMessage, "C&ancel"},
                                 {0, nullptr},
                                 {cm_EditCut, "Cu&t"},
                                 {cm_EditCopy, "&Copy"},
                                 {cm_EditPaste, "&Paste"},
                                 {cm_SelectAll, "&Select all"},
                                 {0, nullptr},
                                 {cm_WrapParagraph, "&Wrap paragraph - no quotes"},
                                 {cm_WrapWithQuotes, "Wrap paragraph with &quotes"},
                                 {0, nullptr},
                                 {cm_SpellCheck, "Sp&ell Check..."},
                                 {cm_ImportText, "&Import Text..."}};

bool StoreBuilt(int id) {
    return !Resources::NotBuiltYet(id);
}

void Tell(const QString &caption, const QString &text, PromptIcon icon) {
    CurrentPrompter().Ask(caption, text, icon, PromptButtons::Ok);
}

// WriteQuoteFor writes this path and SetUp reads it back, so both must build it here. It is one
// fixed name, and a later quote replaces the earlier one.
QString QuoteFilePath(const AppState &app) {
    return app.ProgramDir + QLatin1Char('/') + QLatin1String(kQuoteFileName);
}

// Writes the quote file for a window about to open; false (reported) when it could not be written.
bool WriteQuoteFor(const AppState &app, ReplyDraft &draft, const QuotedMessage &message, QuoteWay way) {
    const QuoteText quote =
        BuildQuote(message.Lines, message.Fields, QuoteOptionsFrom(app.Cfg, app.Data, way));
    // The prefixes go into the caller's draft, so this has to run before OpenWindow hands the
    // draft to the window, which copies it. With NoPrefix the draft's own prefixes are left as
    // they are.
    if (way != QuoteWay::NoPrefix)
        StoreQuotePrefixes(draft, quote);
    const QuoteFileResult written = WriteQuoteFile(QuoteFilePath(app), quote, message.AnsiLines);
    if (!written.Ok)
        Tell(QStringLiteral("Error"), written.Error, PromptIcon::Stop);
    return written.Ok;
}

// SetUp needs the subwindow that AddChild returns, so it cannot be part of the constructor. A
// window made without it has no place, quote or caret set.
TWriteWindow *OpenWindow(FrameServices &frame, const ReplyDraft &draft, bool editingStored, bool loadQuote) {
    auto *window = new TWriteWindow(frame, draft, editingStored, loadQuote);
    window->SetUp(frame.AddChild(window));
    return window;
}

} // namespace

// The order matters: ApplyFonts and UpdateHeader use the editor, labels and status line that
// CreateControls makes, and ApplyFonts computes the LinePixels and CharPixels that LayOut and
// SetUp need.
TWriteWindow::TWriteWindow(FrameServices &frame, const ReplyDraft &draft, bool editingStored,
                           bool loadQuoteFile, QWidget *parent)
    : TMdiChild(parent), ChooseFile(DefaultFileChooser()), Frame(frame), Message(draft),
      Stored(editingStored), LoadQuoteFile(loadQuoteFile) {
    CreateControls();
    ApplyFonts();
    UpdateHeader();
}

TWriteWindow::~TWriteWindow() = default;

AppState &TWriteWindow::App() const {
    return Frame.State();
}

QList<int> TWriteWindow::ButtonIds() {
    QList<int> ids;
    for (const ButtonDef &b : kButtons)
        ids.append(b.Id);
    return ids;
}

QList<int> TWriteWindow::ContextMenuCommands() {
    QList<int> ids;
    for (const MenuItemDef &m : kMenu)
        ids.append(m.Id);
    return ids;
}

// Finds a button by the "id" property set in CreateControls; an id without a button gives null.
QPushButton *TWriteWindow::Button(int id) const {
    for (QPushButton *b : Buttons)
        if (b->property("id").toInt() == id)
            return b;
    return nullptr;
}

void TWriteWindow::CreateControls() {
    int x = 0;
    for (const ButtonDef &def : kButtons) {
        auto *button = new QPushButton(QString::fromLatin1(def.Text), this);
        button->setProperty("id", def.Id);
        button->setGeometry(x, 0, kButtonWidth, kButtonHeight);
        // Clicking a button leaves the keyboard focus in the editor.
        button->setFocusPolicy(Qt::NoFocus);
        x += kButtonWidth;
        const int id = def.Id;
        connect(button, &QPushButton::clicked, this, [this, id] { RunButton(id); });
        Buttons.append(button);
    }
    // The two storing buttons are enabled only where their command is built; the other buttons
    // stay enabled.
    for (QPushButton *b : Buttons)
        if (b->property("id").toInt() == cm_SaveMessage || b->property("id").toInt() == cm_SaveCarbonCopy)
            b->setEnabled(StoreBuilt(b->property("id").toInt()));
    for (int i = 0; i < kHeaderLineCount; ++i) {
        auto *line = new QLabel(this);
        // Names and subjects come from messages. Left to detect the format itself, a QLabel could
        // take a subject with tags in it for rich text.
        line->setTextFormat(Qt::PlainText);
        Lines.append(line);
    }
    const AppState &app = App();
    Text = new TEditorControl(this);
    Text->SetTextLimit(kEditorTextLimit);
    Text->SetWrapping(true);
    Text->SetRightMargin(EditorRightMarginInRange(app.Cfg.EditorRightMargin));
    Text->SetAcceleratorKeys(AcceleratorTableKeys([] { return QStringLiteral("ACCWrite"); }));
    // Both objects are watched because eventFilter looks for the focus on the editor itself and
    // for context menu events on the editor or its viewport.
    Text->installEventFilter(this);
    Text->viewport()->installEventFilter(this);
    // Status is created just below, so no step in between may move the caret or change the mode.
    connect(Text, &TEditorControl::CaretOrModeChanged, this, [this] { Status->Invalidate(false); });
    connect(Text, &TEditorControl::ErrorReported, this,
            [](int code, const QString &text) { ShowEditorError(CurrentPrompter(), code, text); });

    Status = new TStatusLine(this, kStatusPanels);
    // The texts are built anew for each panel asked for, so an Invalidate is enough to show a new
    // caret place, mode or time. Panels count from 1: index 1 takes the first text and width 10.
    // An index outside the texts gives an empty panel, and the last panel is the one not centred.
    Status->SetPanelSource([this](int index) {
        const EditorPosition caret = Text->CaretPosition();
        const QStringList texts =
            WriteStatusTexts(caret.Line, caret.Column, Text->InsertMode(), Message.Private != 0,
                             QTime::currentTime(), Message.Attachment);
        static constexpr int kWidths[kStatusPanels] = {10, 9, 9, 14, 6, 30};
        StatusPanel panel;
        if (index >= 1 && index <= texts.size()) {
            panel.Text = texts.at(index - 1);
            panel.Width = kWidths[index - 1];
        }
        panel.Centred = index != kStatusPanels;
        return panel;
    });
}

// Sets the fonts and derives the two sizes the layout works with. It places nothing itself, so
// LayOut has to follow.
void TWriteWindow::ApplyFonts() {
    const AppState &app = App();
    const QFont editorFont = LogFontToQFont(app.Run.DisplayFonts[kEditorFontSlot]);
    Text->SetEditorFont(editorFont);
    const QFont headerFont = LogFontToQFont(app.Run.DisplayFonts[kFont3Slot]);
    for (QLabel *line : Lines)
        line->setFont(headerFont);
    // The editor font's cell sets the header lines' height and the window's width.
    const QFontMetrics metrics(editorFont);
    // A cell size of zero or less in Run counts as not set, and the editor font is measured
    // instead.
    const int height = app.Run.CharHeight > 0 ? app.Run.CharHeight : metrics.height();
    const int width = app.Run.CharWidth > 0 ? app.Run.CharWidth : metrics.horizontalAdvance(QLatin1Char('M'));
    // The taller of the two fonts counts, so header text is not cut off: a cell height of 16, a
    // header font of 18 and a spacing of 2 give 20. A negative spacing counts as 0.
    LinePixels = qMax(height, QFontMetrics(headerFont).height()) + qMax(0, app.Cfg.FontSpacing);
    CharPixels = width > 0 ? width : height;
}

// From stands above To in the left column and the subject above the conference in the right one;
// the editor takes what is left between them and the status line. Differences are held at 0 or
// more, so a very small window gives empty areas and not negative sizes.
void TWriteWindow::LayOut() {
    const int top = kButtonHeight;
    const int halfWidth = qMax(0, width() - kSubjectColumnX);
    Lines[0]->setGeometry(0, top, kSubjectColumnX, LinePixels);
    Lines[1]->setGeometry(0, top + LinePixels, kSubjectColumnX, LinePixels);
    Lines[2]->setGeometry(kSubjectColumnX, top, halfWidth, LinePixels);
    Lines[3]->setGeometry(kSubjectColumnX, top + LinePixels, halfWidth, LinePixels);
    const int statusHeight = Status->sizeHint().height() > 0
                                 ? Status->sizeHint().height()
                                 : QFontMetrics(Status->font()).height() + TStatusLine::kHeightExtra;
    const int editorTop = top + 2 * LinePixels;
    Text->setGeometry(0, editorTop, width(), qMax(0, height() - editorTop - statusHeight));
    Status->setGeometry(0, height() - statusHeight, width(), statusHeight);
}

// Without an open packet, or when the table lacks the draft's conference, the name is empty;
// ConfNumber gives 0 in the same cases.
QString TWriteWindow::ConfName() const {
    const PacketState *packet = Frame.OpenPacket();
    const ConfEntry *entry = packet ? packet->Table.Find(Message.ConfIndex) : nullptr;
    return entry ? OemToUnicode(entry->Name.trimmed(), false) : QString();
}

int TWriteWindow::ConfNumber() const {
    const PacketState *packet = Frame.OpenPacket();
    const ConfEntry *entry = packet ? packet->Table.Find(Message.ConfIndex) : nullptr;
    return entry ? entry->Number : 0;
}

// Looks the conference up afresh each time, so a changed table or draft shows without further
// bookkeeping. A missing conference is shown with number 0 and an empty name.
void TWriteWindow::UpdateHeader() {
    Lines[0]->setText(FromHeaderLine(Message.From));
    Lines[1]->setText(ToHeaderLine(Message.To));
    Lines[2]->setText(SubjectHeaderLine(Message.Subject));
    const PacketState *packet = Frame.OpenPacket();
    const ConfEntry *entry = packet ? packet->Table.Find(Message.ConfIndex) : nullptr;
    Lines[3]->setText(ConfHeaderLine(ConfNumber(), entry ? entry->Name : QByteArray()));
    const QString caption = WriteWindowCaption(ConfName(), Stored);
    // paintEvent calls this method, so the title is set only when it differs; otherwise each paint
    // would change the title again.
    if (windowTitle() != caption)
        setWindowTitle(caption);
    Status->Invalidate(false);
}

QStringList TWriteWindow::HeaderLines() const {
    QStringList texts;
    for (const QLabel *line : Lines)
        texts.append(line->text());
    return texts;
}

// Finishes the window once it sits in the frame. The order matters: the text is loaded first, the
// attachment line is put above it, and only then does the external editor run, so that its file
// holds both.
void TWriteWindow::SetUp(QMdiSubWindow *sub) {
    AppState &app = App();
    if (sub) {
        const Config &cfg = app.Cfg;
        // Wide enough for a line up to the right margin: with a margin of 75, characters 8 pixels
        // wide, an offset of 10, a frame of 16 and a scroll bar of 17, the window gets 600 + 10 +
        // 16 + 17 = 643 pixels.
        const int width = EditorRightMarginInRange(cfg.EditorRightMargin) * CharPixels + cfg.EditorOffset +
                          sub->frameGeometry().width() - sub->contentsRect().width() +
                          Text->verticalScrollBar()->sizeHint().width();
        PlaceSubWindow(sub, cfg, app.Data.EditorRect, QSize(width, kDefaultHeight));
    }
    LayOut();
    // The flag is set only when WriteQuoteFor succeeded, so a stale quote file from an earlier
    // message is not loaded.
    if (LoadQuoteFile) {
        // The editor is still empty: one load lays the quote out once, where an insert and a caret
        // move each lay out the whole document again.
        const TextFileResult quote = ReadTextFile(QuoteFilePath(app));
        if (quote.Ok)
            Text->LoadText(quote.Text);
        else
            Tell(QStringLiteral("Error"), quote.Error, PromptIcon::Stop);
    }
    Text->MoveCaret(1, 1);
    if (!Message.Attachment.isEmpty() && IsMarkerDoorName(app.Run.DoorName))
        InsertAttachmentLine();
    Frame.SendToFrame(pm_EditorContext);
    // Going off and on makes at least one real change whatever mode the editor started in; the
    // third call then sets the mode remembered in Run.
    Text->SetInsertMode(false);
    Text->SetInsertMode(true);
    Text->SetInsertMode(app.Run.InsertMode != 0);
    if (app.Cfg.UseExternalEditor)
        RunExternalEditor();
    Frame.SendToFrame(pm_EditorContext);
    ApplyFonts();
    LayOut();
    SetUpDone = true;
    Text->setFocus();
    Status->Invalidate(false);
}

// Puts a copy of the attached file in place and writes the line that names it at the top of the
// text. It runs only for a draft with an attachment and a door that uses such lines.
void TWriteWindow::InsertAttachmentLine() {
    const AppState &app = App();
    const QString fileName = QFileInfo(Message.Attachment).fileName();
    QList<QByteArray> lines;
    // The marker is compared as PC code page bytes, so the Unicode lines of the editor are
    // converted first.
    for (const QString &line : Text->Text().split(QStringLiteral("\r\n")))
        lines.append(UnicodeToOem(line));
    // A stored reply taken back already carries its line.
    if (HasAttachMarkerLine(lines))
        return;
    const PacketState *packet = Frame.OpenPacket();
    // The callback tells the placement which names received attachments already use. Without a
    // packet it reports none as taken.
    const PlacementResult placed =
        PlaceCopyInAttach(app.Run.WorkPath, Message.Attachment, fileName, [packet](const QString &name) {
            return packet && packet->Attachments.ReceivedHoldsName(name);
        });
    if (placed.State == PlacementState::Failed)
        Tell(QStringLiteral("Error"), placed.Error, PromptIcon::Stop);
    // Message.Attachment may now name another path than the one the user chose. The marker line
    // below still uses the original file name, which was taken before this change.
    Message.Attachment = AttachmentAfterPlacement(placed, Message.Attachment);
    Text->MoveCaret(1, 1);
    Text->ReplaceSelection(OemToUnicode(AttachMarkerLine(UnicodeToOem(fileName)), false));
    // Back to the start, so the caret stands before the inserted line.
    Text->MoveCaret(1, 1);
}

// Hands the text to the program set by the user and takes the edited file back. The editor's own
// text is replaced only at the very end, so each earlier return leaves it as it was.
void TWriteWindow::RunExternalEditor() {
    AppState &app = App();
    // splitCommand respects quotes, so "C:\My Tools\ed.exe" -w in the setting gives one program
    // and one argument. The file path is added as the last argument. A blank setting ends the
    // method quietly.
    const QStringList words = QProcess::splitCommand(app.Cfg.ExternalEditor);
    if (words.isEmpty())
        return;
    // In the program directory, not the work directory: a file kept after a failed read-back must
    // outlive the packet's close, which empties the work directory.
    const QString path = CreateUniqueFile(app.ProgramDir, QStringLiteral("message"), QStringLiteral(".txt"));
    if (path.isEmpty()) {
        Tell(QStringLiteral("Error"),
             QStringLiteral("No file for the external editor could be made in %1; the text stays here.")
                 .arg(QDir::toNativeSeparators(app.ProgramDir)),
             PromptIcon::Stop);
        return;
    }
    QString text = Text->Text();
    // Ends the last line for the external program; the chop after reading takes one line end off
    // again, so an unchanged text comes back the same.
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    const TextWriteResult written = WriteTextFile(path, text);
    if (!written.Ok) {
        // Nothing of the user's work is in the file yet, so it can go. The same holds below when
        // the program could not be started.
        QFile::remove(path);
        Tell(QStringLiteral("Error"), written.Error, PromptIcon::Stop);
        return;
    }
    QWidget *frameWindow = Frame.FrameWidget();
    // The whole frame is hidden while the call below waits, and it is shown again before any
    // result is looked at, so no error path can leave it hidden.
    if (frameWindow)
        frameWindow->hide();
    const RunResult run = RunAndWait(words.first(), words.mid(1) << path, app.Run.WorkPath);
    if (frameWindow)
        frameWindow->show();
    if (!run.started) {
        QFile::remove(path);
        Tell(QStringLiteral("Error"),
             QStringLiteral("The external editor could not be started: %1").arg(run.error), PromptIcon::Stop);
        return;
    }
    QFile file(path);
    QByteArray bytes;
    // Collects the first thing that went wrong; while it is empty the bytes may be used. Size is
    // checked before reading and UTF-8 before decoding.
    QString problem;
    if (!file.open(QIODevice::ReadOnly))
        problem = QStringLiteral(
                      "The external editor's file could not be read back (%1); the text stays as it was.")
                      .arg(file.errorString());
    else if (file.size() > kMaxImportBytes)
        problem = QStringLiteral("The external editor's file is too large; the text stays as it was.");
    else
        bytes = file.readAll();
    // Closed before the remove further down, since Windows does not delete a file that is still
    // open this way.
    file.close();
    if (problem.isEmpty() && !IsValidUtf8(bytes))
        problem =
            QStringLiteral("The external editor wrote text that is not UTF-8; the text stays as it was.");
    if (!problem.isEmpty()) {
        // The user's edit is not thrown away: the file stays where the box says.
        Tell(QStringLiteral("Error"),
             problem + QStringLiteral(" The edited file is kept as %1.").arg(QDir::toNativeSeparators(path)),
             PromptIcon::Stop);
        return;
    }
    // Reached only when the bytes are complete and valid, so the file on disk is no longer needed.
    QFile::remove(path);
    QString result = DecodeTextBytes(bytes);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Only one line end is removed: "a\n\n" becomes "a\n", which keeps a blank line the user left
    // at the end.
    if (result.endsWith(QLatin1Char('\n')))
        result.chop(1);
    Text->RemoveAllText();
    Text->ReplaceSelection(result);
    Text->MoveCaret(1, 1);
}

// On a read error the user is told, the text stays unchanged and the result is false.
bool TWriteWindow::InsertTextFile(const QString &path) {
    const TextFileResult read = ReadTextFile(path);
    if (!read.Ok) {
        Tell(QStringLiteral("Error"), read.Error, PromptIcon::Stop);
        return false;
    }
    // Inserted at the caret, never over a selection.
    const EditorPosition caret = Text->CaretPosition();
    Text->MoveCaret(caret.Line, caret.Column);
    Text->ReplaceSelection(read.Text);
    return true;
}

// Header, copy, cut and paste call their methods directly, with the same effect as the matching
// cases in HandleCommand. A new button needs a case here as well as an entry in kButtons, or its
// click does nothing.
void TWriteWindow::RunButton(int id) {
    switch (id) {
    case cm_SaveMessage:
        HandleCommand(cm_SaveMessage);
        return;
    case cm_SaveCarbonCopy:
        HandleCommand(cm_SaveCarbonCopy);
        return;
    case cm_CancelMessage:
        HandleCommand(cm_CancelMessage);
        return;
    case cm_EditHeader:
        EditHeader();
        return;
    case cm_CopyButton:
        EditCopy();
        return;
    case cm_CutButton:
        EditCut();
        return;
    case cm_PasteButton:
        EditPaste();
        return;
    default:
        return;
    }
}

// Returns true for an id it handles, even when the action itself failed or was cancelled, and
// false for one it does not know.
bool TWriteWindow::HandleCommand(int id) {
    AppState &app = App();
    switch (id) {
    case cm_CancelMessage:
        // Marks the text as unsaved, so CanClose treats this as giving up a reply and asks first
        // if confirmations are on.
        IsSaved = false;
        CloseWindow();
        return true;
    case cm_SaveMessage:
        StoreAndClose(true);
        return true;
    case cm_SaveNoSignature:
        StoreAndClose(false);
        return true;
    case cm_SaveCarbonCopy:
        StoreCopies();
        return true;
    case cm_EditHeader:
        EditHeader();
        return true;
    case cm_CopyButton:
    case cm_EditCopy:
        EditCopy();
        return true;
    case cm_CutButton:
    case cm_EditCut:
        EditCut();
        return true;
    case cm_EditPaste:
        EditPaste();
        return true;
    case cm_EditClear:
        Text->DeleteSelection();
        return true;
    case cm_EditClearAll:
        PlayEventSound(app, snd_EditClearAll);
        Text->RemoveAllText();
        return true;
    case cm_SelectAll:
        PlayEventSound(app, snd_EditSelectAll);
        // Lines and columns count from 1. The large end column is there to reach past the end of
        // the last line, so that it is selected whole.
        Text->SelectRange({1, 1, Text->LineCount(), 0x7FFF});
        return true;
    case cm_Undo:
        Text->Undo();
        return true;
    case cm_Redo:
        Text->Redo();
        return true;
    case cm_UpdateMenuChecks:
        UpdateUndoCommands();
        return true;
    case cm_InsertModeChanged:
        // The mode is kept in Run and not in the window, so this takes over a value that was
        // changed elsewhere.
        Text->SetInsertMode(app.Run.InsertMode != 0);
        Status->Invalidate(false);
        return true;
    case cm_PasteAsQuote:
        PasteAsQuote();
        return true;
    case cm_WrapParagraph:
        WrapParagraph(false);
        return true;
    case cm_WrapWithQuotes:
        WrapParagraph(true);
        return true;
    case cm_ImportText:
        ImportText();
        return true;
    case cm_Rot13:
        Rot13();
        return true;
    case cm_CharacterMap:
        CharacterMap();
        return true;
    case cm_InsertUserText:
        InsertUserText();
        return true;
    case cm_SpellCheck:
        // Here the outcome of the check is not needed; StoreText runs the same check with true and
        // stops when it is cancelled.
        CheckEditorSpelling(app, *Text, Message, false, Frame.FrameWidget());
        Text->setFocus();
        return true;
    case cm_ContextHelp:
        CurrentHelp().ShowContext(kHelpContext);
        return true;
    default:
        return false;
    }
}

qintptr TWriteWindow::HandleMessage(PrivateMessage &message) {
    // The status line shows the time of day, so each tick redraws it even when nothing was typed.
    if (message.number == pm_Tick) {
        Status->Invalidate(false);
        return 0;
    }
    return TMdiChild::HandleMessage(message);
}

void TWriteWindow::UpdateUndoCommands() {
    Frame.EnableCommand(cm_Undo, Text->CanUndo());
    Frame.EnableCommand(cm_Redo, Text->CanRedo());
}

void TWriteWindow::EditHeader() {
    // The dialog works on a copy, so a cancelled dialog leaves the window's draft untouched.
    ReplyDraft copy = Message;
    THeaderDialog dialog(Frame.FrameWidget(), App(), Frame.OpenPacket(), copy,
                         THeaderDialog::Template::Reply);
    // Passing on the window's chooser lets whoever replaced it also answer the file question
    // inside the dialog.
    dialog.ChooseFile = ChooseFile;
    if (dialog.Execute()) {
        Message = copy;
        UpdateHeader();
        update();
    }
    Frame.SendToFrame(pm_EditorContext);
    Text->setFocus();
}

void TWriteWindow::EditCopy() {
    PlayEventSound(App(), snd_EditCopy);
    Text->Copy();
    Text->setFocus();
}

void TWriteWindow::EditCut() {
    PlayEventSound(App(), snd_EditCut);
    Text->Cut();
    Text->setFocus();
}

void TWriteWindow::EditPaste() {
    PlayEventSound(App(), snd_EditPaste);
    Text->Paste();
    Text->setFocus();
}

void TWriteWindow::PasteAsQuote() {
    const QString clipboard = QApplication::clipboard()->text();
    const QString text =
        PasteAsQuoteText(Message.To, clipboard, EditorRightMarginInRange(App().Cfg.EditorRightMargin));
    // An empty result is not inserted, because replacing a selection with nothing would delete it.
    if (!text.isEmpty())
        Text->ReplaceSelection(text);
    Text->setFocus();
}

// Joins and rewraps the selected lines at the manual wrap margin, with a quote prefix built from
// the recipient's name if asked for. Without a selection nothing is changed.
void TWriteWindow::WrapParagraph(bool withQuotes) {
    AppState &app = App();
    PlayEventSound(app, snd_EditWrap);
    const QTextCursor cursor = Text->textCursor();
    if (!cursor.hasSelection())
        return;
    // The text is taken through a fragment because toPlainText ends paragraphs with "\n";
    // QTextCursor::selectedText would use U+2029, and the split would find no lines.
    const QStringList lines = cursor.selection().toPlainText().split(QLatin1Char('\n'));
    const QString prefix =
        withQuotes ? WrapQuotePrefix(UnicodeToOem(app.Cfg.SecondaryQuotePrefix), Message.To) : QString();
    const QString wrapped = WrapParagraphText(lines, prefix, app.Cfg.ManualWrapMargin);
    if (!wrapped.isEmpty())
        Text->ReplaceSelection(wrapped);
    Text->setFocus();
}

void TWriteWindow::ImportText() {
    AppState &app = App();
    const QString path = ChooseFile(Frame.FrameWidget(), QStringLiteral("Import Text"), app.Cfg.ImportFromDir,
                                    QStringLiteral("Text Files (*.txt)"));
    // An empty path means that the user chose no file.
    if (!path.isEmpty())
        InsertTextFile(path);
    Text->setFocus();
}

void TWriteWindow::InsertUserText() {
    AppState &app = App();
    PlayEventSound(app, snd_RubberStamp);
    const PacketState *packet = Frame.OpenPacket();
    // The conference is the draft's own, not Run.CurConf, which follows whichever window was
    // active last. If it is not found, the dialog gets a default entry.
    const ConfEntry *entry = packet ? packet->Table.Find(Message.ConfIndex) : nullptr;
    // Declared before the dialog because the dialog keeps a reference to it and fills it on OK.
    QString result;
    TSelectUserTextDialog select(app, Message, entry ? *entry : ConfEntry{}, result, Frame.FrameWidget());
    if (UserTextClock)
        select.Now = UserTextClock;
    if (select.Exec())
        Text->ReplaceSelection(result);
    Text->setFocus();
}

void TWriteWindow::Rot13() {
    int first = 1;
    int last = Text->LineCount();
    // Wrapping is off only while the lines are changed. A return added between here and the call
    // that turns it on again would leave the editor unwrapped.
    Text->SetWrapping(false);
    if (const std::optional<EditorRange> range = Text->SelectedRange()) {
        first = range->StartLine;
        last = range->EndLine;
        // A selection that ends at a line's start leaves that line alone.
        if (range->EndColumn == 1 && last > first)
            --last;
    } else {
        last = Text->LineCount();
    }
    // The "::" is needed, since inside this class the plain name means the method itself, which
    // takes no arguments.
    Text->TransformLines(first, last, [](const QString &line) { return ::Rot13(line); });
    Text->SetWrapping(true);
    Text->MoveCaret(1, 1);
}

void TWriteWindow::CharacterMap() {
    // A detached start does not wait, so false means only that the program could not be launched.
    if (!QProcess::startDetached(CharMapProgram, {}))
        Tell(QStringLiteral("Error"),
             QStringLiteral(
                 "There was an error running CHARMAP.EXE.  Please be sure that it is in your Windows "
                 "directory or in your path"),
             PromptIcon::Information);
    Frame.SendToFrame(pm_EditorContext);
}

// Makes a new menu on each call, so the enable states are those of this moment. The caller has to
// delete it.
QMenu *TWriteWindow::BuildContextMenu() {
    auto *menu = new QMenu(this);
    for (const MenuItemDef &def : kMenu) {
        if (def.Id == 0) {
            menu->addSeparator();
            continue;
        }
        const QString text = QString::fromLatin1(def.Text);
        QAction *item = menu->addAction(text);
        item->setProperty("id", def.Id);
        const int id = def.Id;
        // Save takes its state from StoreBuilt, as the button does, and Cancel is left enabled;
        // neither asks the frame.
        if (id == cm_SaveMessage) {
            item->setEnabled(StoreBuilt(id));
            connect(item, &QAction::triggered, this, [this] { HandleCommand(cm_SaveMessage); });
            continue;
        }
        if (id == cm_CancelMessage) {
            connect(item, &QAction::triggered, this, [this] { HandleCommand(cm_CancelMessage); });
            continue;
        }
        // The frame's action carries the enable state; the window runs the command itself.
        const QAction *frameAction = Frame.Action(id);
        // When the frame has no action for the id, its command state is asked for instead.
        item->setEnabled(frameAction ? frameAction->isEnabled() : Frame.IsCommandEnabled(id));
        connect(item, &QAction::triggered, this, [this, id] { HandleCommand(id); });
    }
    return menu;
}

void TWriteWindow::ShowMenu(const QPoint &globalPos) {
    // The menu is a child of the window, but deleting it here keeps used menus from piling up
    // until the window goes.
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    menu->exec(globalPos);
}

// Runs when the editor gets the focus. Setting CurConf makes the conference of this draft the
// current one, which is also where EnterNewMessage starts its draft.
void TWriteWindow::Activated() {
    Frame.SendToFrame(pm_EditorContext);
    App().Run.CurConf = Message.ConfIndex;
}

void TWriteWindow::FontsChanged() {
    // The fonts come first, because LayOut uses the line height that ApplyFonts computes.
    ApplyFonts();
    LayOut();
}

namespace {

// The editor's lines as a store reads them, one at a time.
class EditorLines : public StoreLines {
public:
    explicit EditorLines(const TEditorControl &editor) : Editor(editor) {}
    int LineCount() const override { return Editor.LineCount(); }
    std::optional<QString> Line(int i) const override { return Editor.Line(i + 1); }

private:
    // Only a reference, so the editor must outlive this object. In StoreText it lives for one
    // store call.
    const TEditorControl &Editor;
};

} // namespace

// Keeps what StoreText needs to mark the old record once the new text is stored. A block above 0
// means there is still a record to replace; it has to be called before the first store to have an
// effect.
void TWriteWindow::RememberStoredReply(const QByteArray &header, qint32 block,
                                       const QString &storedAttachment) {
    OldHeader = header;
    OldBlock = block;
    OldAttachment = storedAttachment;
}

void TWriteWindow::StoreCopies() {
    TCarbonDialog dialog(Frame.FrameWidget(), App(), Message);
    dialog.ChooseFile = ChooseFile;
    if (!dialog.Execute())
        return;
    // An empty list of recipients makes StoreText store the message once in the ordinary way. If
    // it fails, the window stays open with its text.
    if (StoreText(true, dialog.Recipients())) {
        CloseAgreed = false;
        CloseWindow();
    }
}

// Stores the text once or once for each recipient, and returns true only when all of it went out.
// False means the window must stay, since the text may exist nowhere else.
bool TWriteWindow::StoreText(bool withSignature, const QStringList &copies) {
    AppState &app = App();
    PacketState *packet = Frame.OpenPacket();
    if (!packet) {
        Tell(QStringLiteral("Error"), QString::fromLatin1(kOpenReplyFileError), PromptIcon::Stop);
        return false;
    }
    if (app.Cfg.SpellCheckRep) {
        const CheckStatus checked = CheckEditorSpelling(app, *Text, Message, true, Frame.FrameWidget());
        Text->setFocus();
        // A cancelled check stores nothing and keeps the window, as a failed store does.
        if (checked == CheckStatus::Cancelled)
            return false;
    }
    PlayEventSound(app, snd_SaveReply);
    StoreRequest request;
    request.Draft = Message;
    request.EditingStored = Stored;
    request.WithSignature = withSignature;
    request.Now = QDateTime::currentDateTime();
    // Once the old reply has been marked, OldBlock is -1 and its attachment is no longer passed as
    // replaced.
    if (OldBlock > 0)
        request.ReplacedAttachment = OldAttachment;
    const EditorLines lines(*Text);
    const StoreMessageResult stored = copies.isEmpty()
                                          ? StoreMessage(app, *packet, request, lines)
                                          : StoreCarbonCopies(app, *packet, request, copies, lines);
    // Nothing was stored at all, so this returns before the old reply is marked and the user keeps
    // it.
    if (!stored.Ok && stored.Parts() == 0) {
        Tell(stored.Caption, stored.Error, PromptIcon::Stop);
        return false;
    }
    // The old record is marked only after at least one new part is stored. In the opposite order,
    // a failed store could lose both versions.
    if (Stored && OldBlock > 0 && packet->Replies) {
        MarkReplacedReply(*packet->Replies, OldBlock, OldHeader);
        // Marked once: a later store of this window replaces nothing more.
        OldBlock = -1;
    }
    // Sent after a partial store too, because the replies have changed by then.
    Frame.SendToFrame(pm_RepliesChanged);
    if (!stored.FolderError.isEmpty())
        Tell(QStringLiteral("Error"), stored.FolderError, PromptIcon::Stop);
    if (!stored.Ok) {
        // Some copies went out; the text stays for the rest.
        Tell(stored.Caption, stored.Error, PromptIcon::Stop);
        return false;
    }
    // Tells CanClose that there is nothing left to ask about.
    IsSaved = true;
    return true;
}

void TWriteWindow::StoreAndClose(bool withSignature) {
    if (!StoreText(withSignature))
        return; // the text stays for another try
    // An earlier close may have been agreed to without being carried out. Clearing the flag makes
    // CanClose run in full and remember the window's place.
    CloseAgreed = false;
    CloseWindow();
}

// In the frame the subwindow is closed, not just its content. Qt then asks the inner widget to
// close first, so closeEvent and CanClose still decide.
void TWriteWindow::CloseWindow() {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// Decides whether the window may go, asking at most one question. Once agreed, CloseAgreed answers
// further calls with true, so a close that passes here twice does not ask twice.
bool TWriteWindow::CanClose() {
    if (CloseAgreed)
        return true;
    AppState &app = App();
    // At a packet close an unsaved reply may still be stored; one that fails keeps the window.
    if (app.Run.Closing && !IsSaved &&
        CurrentPrompter().Ask(QStringLiteral("Ravlen Reader"),
                              QStringLiteral("You have an unsaved reply, would you like to save it?"),
                              PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes &&
        !StoreText(true))
        return false;
    // The question for a close by the user, not by the packet. With confirmations off, an unsaved
    // reply is dropped without asking. While the packet closes, the block above applies instead,
    // and answering No there also lets the window go.
    if (!app.Run.Closing && !IsSaved && app.Cfg.ConfirmationMessages &&
        CurrentPrompter().Ask(QStringLiteral("Cancel"),
                              QStringLiteral("Are you sure you want to cancel this reply?"),
                              PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return false;
    // Reached only when the close goes ahead, so a refused close does not change the remembered
    // place.
    RememberSubWindowRect(qobject_cast<QMdiSubWindow *>(parentWidget()), app.Cfg, app.Data.EditorRect);
    CloseAgreed = true;
    return true;
}

void TWriteWindow::resizeEvent(QResizeEvent *event) {
    TMdiChild::resizeEvent(event);
    LayOut();
}

void TWriteWindow::paintEvent(QPaintEvent *event) {
    // Refreshed at each paint, so a change in the packet's table appears without a message to this
    // window.
    UpdateHeader();
    TMdiChild::paintEvent(event);
}

void TWriteWindow::closeEvent(QCloseEvent *event) {
    // Ignoring the event is what keeps the window open when CanClose refuses.
    if (CanClose())
        event->accept();
    else
        event->ignore();
}

void TWriteWindow::contextMenuEvent(QContextMenuEvent *event) {
    ShowMenu(event->globalPos());
}

bool TWriteWindow::eventFilter(QObject *watched, QEvent *event) {
    // The event is only noticed here and still goes on to the editor, which needs it to show its
    // caret.
    if (watched == Text && event->type() == QEvent::FocusIn)
        Activated();
    if ((watched == Text || watched == Text->viewport()) && event->type() == QEvent::ContextMenu) {
        ShowMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        // True stops the event, so the editor's built-in menu does not open after this one.
        return true;
    }
    return TMdiChild::eventFilter(watched, event);
}

// Openings.

TWriteWindow *OpenDraftEditor(FrameServices &frame, const ReplyDraft &draft,
                              const std::optional<QuotedMessage> &quote) {
    if (!frame.OpenPacket())
        return nullptr;
    AppState &app = frame.State();
    // WriteQuoteFor may store quote prefixes in the draft, and the caller's is const.
    ReplyDraft copy = draft;
    bool loadQuote = false;
    // If the quote file cannot be written, the user is told and the window opens without a quote.
    if (quote && app.Cfg.QuoteRep)
        loadQuote = WriteQuoteFor(app, copy, *quote, app.Cfg.WordWrap ? QuoteWay::Rewrap : QuoteWay::Plain);
    app.Run.CurConf = copy.ConfIndex;
    return OpenWindow(frame, copy, false, loadQuote);
}

// Starts in the current conference and lets the header dialog change it. Cancelling returns null
// and leaves CurConf as it was.
TWriteWindow *EnterNewMessage(FrameServices &frame) {
    PacketState *packet = frame.OpenPacket();
    if (!packet)
        return nullptr;
    AppState &app = frame.State();
    ReplyDraft draft;
    draft.ConfIndex = app.Run.CurConf;
    THeaderDialog dialog(frame.FrameWidget(), app, packet, draft, THeaderDialog::Template::Enter);
    if (!dialog.Execute())
        return nullptr;
    app.Run.CurConf = draft.ConfIndex;
    return OpenWindow(frame, draft, false, false);
}

// Builds the draft from the message being read, lets the user confirm the header, and only then
// writes the quote and opens the window. Null means that no packet is open or the header was
// cancelled.
TWriteWindow *StartReply(FrameServices &frame, const QuotedMessage &message,
                         const ReaderSelectionInfo &selection) {
    PacketState *packet = frame.OpenPacket();
    if (!packet)
        return nullptr;
    AppState &app = frame.State();
    PlayEventSound(app, snd_StartReply);
    ReplyDraft draft = app.Run.CurrentMessage;
    // A message read in a pseudo-conference (personal, search, tagged) is answered in its own.
    if (const ConfEntry *shown = packet->Table.Find(draft.ConfIndex);
        !shown || shown->Number >= kFirstPseudoConference)
        for (const ConfEntry &entry : packet->Table.All())
            if (entry.Number == draft.OrigConfNumber && entry.Number < kFirstPseudoConference) {
                // The draft holds the table's Index, not the conference number that was matched.
                // If no real conference matches, the draft keeps the index it had.
                draft.ConfIndex = entry.Index;
                break;
            }
    PrepareReplyDraft(draft, message.Lines, app.Cfg.AutoInternet, app.Cfg.LinesToSearchForInternetAddress);
    // Offers the header dialog a possible recipient, drawn from the reader's selection or the
    // clipboard.
    draft.ToCandidate = ChooseToCandidate(selection.Kind, selection.Text, QApplication::clipboard()->text());
    ReplyDraft copy = draft;
    THeaderDialog dialog(frame.FrameWidget(), app, packet, copy, THeaderDialog::Template::Reply);
    if (!dialog.Execute())
        return nullptr;
    bool loadQuote = false;
    // Done after the dialog, so a cancelled reply does not overwrite the quote file.
    if (app.Cfg.QuoteRep)
        loadQuote = WriteQuoteFor(app, copy, message, app.Cfg.WordWrap ? QuoteWay::Rewrap : QuoteWay::Plain);
    app.Run.CurConf = copy.ConfIndex;
    return OpenWindow(frame, copy, false, loadQuote);
}

// Opens a reply that is already stored for another edit. The record itself is not touched here:
// StoreText marks it as replaced after the new text is stored, so closing without saving leaves it
// in place.
TWriteWindow *EditStoredReply(FrameServices &frame, const QwkHeader &header, qint32 block,
                              const std::optional<AttachmentNames> &attachment) {
    PacketState *packet = frame.OpenPacket();
    if (!packet)
        return nullptr;
    AppState &app = frame.State();
    PlayEventSound(app, snd_EditReply);
    if (app.Cfg.ConfirmationMessages)
        Tell(QStringLiteral("Edit Reply"),
             QStringLiteral("The current message has been deleted, please edit and save the new one..."),
             PromptIcon::Information);

    const int number = StoredReplyConference(header);
    // Stays -1 when no real conference in the table has this number, which brings up the header
    // dialog further down.
    int confIndex = -1;
    for (const ConfEntry &entry : packet->Table.All())
        if (number >= 0 && entry.Number == number && entry.Number < kFirstPseudoConference) {
            confIndex = entry.Index;
            break;
        }
    // Index 0 is only provisional when the conference was not found.
    ReplyDraft draft = ReplyDraftFromHeader(header, confIndex < 0 ? 0 : confIndex, true);
    draft.To = header.To.trimmed();
    draft.From = header.From.trimmed();
    draft.NetLinkOn = false;
    draft.NetLink.clear();
    // Cleared so that an attachment is set only from the names passed in, after its copy has been
    // placed.
    draft.Attachment.clear();
    if (attachment) {
        const QString workDir = app.Run.WorkPath;
        // The file lies in the work directory under its stored name and is placed again under the
        // name the user knows.
        const QString ownCopy = workDir + QLatin1Char('/') + attachment->StoredName;
        const PlacementResult placed =
            PlaceCopyInAttach(workDir, ownCopy, attachment->FileName, [packet](const QString &name) {
                return packet->Attachments.ReceivedHoldsName(name);
            });
        if (placed.State == PlacementState::Failed)
            Tell(QStringLiteral("Error"), placed.Error, PromptIcon::Stop);
        draft.Attachment = AttachmentAfterPlacement(placed, ownCopy);
    }
    if (confIndex < 0) {
        // A conference the table lacks is chosen before the text opens.
        THeaderDialog dialog(frame.FrameWidget(), app, packet, draft, THeaderDialog::Template::Reply);
        if (!dialog.Execute())
            return nullptr;
    }
    const MessageSource source = MessageSource::Of(*packet, app.Run.WorkPath);
    if (packet->Extended) {
        // The lines that carried the full fields are the header's again, and are stored anew.
        const MessageFields fields = ReadMessageFields(source, block, true, header);
        // An extended packet can carry longer fields than the plain header, so these replace the
        // ones set above, cut to the length a draft field may have.
        draft.To = fields.To.left(kDraftFieldChars);
        draft.From = fields.From.left(kDraftFieldChars);
        draft.Subject = fields.Subject.left(kDraftFieldChars);
    }
    QuotedMessage text;
    // A classic packet's store adds no such lines, so any there are the user's own text.
    text.Lines = ReadMessageLines(source, block, true, app.Cfg.DoTextConversions, !packet->Extended);
    text.AnsiLines = app.Cfg.DoTextConversions;
    text.Fields = QuoteFields::FromHeader(header);
    // The old text travels through the quote file like a quote, but with NoPrefix, so that it
    // comes back as the user's own text without quote marks.
    const bool loadQuote = WriteQuoteFor(app, draft, text, QuoteWay::NoPrefix);
    app.Run.CurConf = draft.ConfIndex;
    TWriteWindow *window = OpenWindow(frame, draft, true, loadQuote);
    // The raw header bytes and the block are kept together because MarkReplacedReply is given both
    // for the old record.
    if (window)
        window->RememberStoredReply(header.ToBytes(), block, attachment ? attachment->StoredName : QString());
    return window;
}
