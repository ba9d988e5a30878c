#pragma once
#include "app/frame_services.h"
#include "app/mdi_child.h"
#include "app/reply_draft.h"
#include "packet/qwk_header.h"
#include "read/reader_core.h"
#include "write/header_dialog.h"
#include "write/quoting.h"
#include "write/reply_start.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppState;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class TEditorControl;
class TStatusLine;
struct PacketState;

// The reply editor: a row of buttons, four header lines, the text and a status line, for a new
// message, a reply, or a new version of a stored reply.
class TWriteWindow : public TMdiChild {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 75;
    static constexpr int kButtonHeight = 20;
    static constexpr int kSubjectColumnX = 350;
    static constexpr int kHelpContext = 1080;
    static constexpr int kStatusPanels = 6;

    // The draft is copied; editingStored for a stored reply taken back, loadQuoteFile when the quote
    // file was written for this window and is to be inserted at set-up.
    TWriteWindow(FrameServices &frame, const ReplyDraft &draft, bool editingStored, bool loadQuoteFile,
                 QWidget *parent = nullptr);
    ~TWriteWindow() override;

    QString ClassName() const override { return QStringLiteral("WriteMsg"); }
    bool HandleCommand(int id) override;
    qintptr HandleMessage(PrivateMessage &message) override;
    void FontsChanged() override;
    bool CanClose() override;
    // Places and shows the window, then runs set-up: quote, attachment line, typing mode, external editor.
    void SetUp(QMdiSubWindow *sub) override;

    // Inserts the file's text at the caret; a file that cannot be read or is too large is reported and
    // inserts nothing.
    bool InsertTextFile(const QString &path);

    // The stored reply this window's text came from (its header, block from 0): once the new
    // version is stored, the old one is marked deleted.
    void RememberStoredReply(const QByteArray &header, qint32 block, const QString &storedAttachment = {});

    const ReplyDraft &Draft() const { return Message; }
    bool EditingStored() const { return Stored; }
    bool Saved() const { return IsSaved; }
    TEditorControl *Editor() const { return Text; }
    TStatusLine *StatusBar() const { return Status; }
    // "From:", "  To:", "Subj:" and "Conf:" lines, as shown.
    QStringList HeaderLines() const;
    QList<QLabel *> HeaderLabels() const { return Lines; }
    QPushButton *Button(int id) const;
    // The buttons' ids left to right.
    static QList<int> ButtonIds();
    // The context menu's command ids in order, 0 for a separator.
    static QList<int> ContextMenuCommands();
    // The context menu over the frame's actions; the buttons' own commands act here directly.
    QMenu *BuildContextMenu();

    // How the open-file dialogs ask; tests answer here.
    FileChooser ChooseFile;
    // The clock the user text macros read; the real one when empty.
    std::function<QDateTime()> UserTextClock;
    // The character map program, started with no arguments.
    QString CharMapProgram = QStringLiteral("gucharmap");

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppState &App() const;
    void CreateControls();
    void ApplyFonts();
    void LayOut();
    void UpdateHeader();
    void Activated();
    void RunButton(int id);
    void InsertAttachmentLine();
    void RunExternalEditor();

    // Stores the text in the reply file; false (the user told) when nothing was stored.
    bool StoreText(bool withSignature, const QStringList &copies = {});
    void StoreCopies();
    void StoreAndClose(bool withSignature);
    void CloseWindow();

    void EditHeader();
    void EditCopy();
    void EditCut();
    void EditPaste();
    void PasteAsQuote();
    void WrapParagraph(bool withQuotes);
    void ImportText();
    void Rot13();
    void CharacterMap();
    void InsertUserText();
    void UpdateUndoCommands();
    void ShowMenu(const QPoint &globalPos);
    QString ConfName() const;
    int ConfNumber() const;

    FrameServices &Frame;
    ReplyDraft Message;
    bool Stored = false;
    bool LoadQuoteFile = false;
    bool IsSaved = false;
    QByteArray OldHeader;
    qint32 OldBlock = -1;
    QString OldAttachment;
    bool CloseAgreed = false;
    bool SetUpDone = false;

    QList<QPushButton *> Buttons;
    QList<QLabel *> Lines; // From, To, Subj, Conf
    TEditorControl *Text = nullptr;
    TStatusLine *Status = nullptr;
    int LinePixels = 0;
    int CharPixels = 0;
};

// What a quote is built from: the replied message's header fields and its lines.
struct QuotedMessage {
    QuoteFields Fields;
    QList<QByteArray> Lines;
    bool AnsiLines = false; // the reader converted the text to ANSI
};

// Opens a reply editor on a draft another window prepared (the conference list, a new packet, a
// folder): with a quote, the quote file is written for it first, in the way the settings choose.
// nullptr without an open packet.
TWriteWindow *OpenDraftEditor(FrameServices &frame, const ReplyDraft &draft,
                              const std::optional<QuotedMessage> &quote = std::nullopt);

// The new-message command: "EnterDialog" on an empty draft in the current conference, then an editor.
TWriteWindow *EnterNewMessage(FrameServices &frame);

// What the reader's text holds selected when a reply starts.
struct ReaderSelectionInfo {
    ReaderSelection Kind = ReaderSelection::None;
    QString Text;
};

// The reply command on the shown message: the draft from CurrentMessage prepared with the message's
// lines, "ReplyDialog", the quote file, then the editor. nullptr when cancelled.
TWriteWindow *StartReply(FrameServices &frame, const QuotedMessage &message,
                         const ReaderSelectionInfo &selection);

// A stored reply taken back into an editor: its text without prefix, its addressing, its attachment
// copied afresh into "Attach". The reply file is left as it is. header is the reply's header at
// 0-based block of the reply file.
TWriteWindow *EditStoredReply(FrameServices &frame, const QwkHeader &header, qint32 block,
                              const std::optional<AttachmentNames> &attachment);
