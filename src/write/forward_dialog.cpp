/*
 * Lets the user choose the conference, addressee, note and privacy of a message to forward. The
 * constructor loads the dialog template, looks its controls up by number and has them filled from
 * the packet's conference table, the pick list file and the draft; Run then shows the dialog. OK
 * leads to TryAccept, which overwrites the held draft and closes the dialog only once the
 * addressee has been accepted. A control the template lacks stays null, and each use of it is
 * skipped.
 */
#include "write/forward_dialog.h"

#include "app/settings.h"
#include "packet/conf_list_lines.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "packet/packet_session.h"
#include "platform/code_page.h"
#include "platform/help.h"
#include "platform/prompt.h"
#include "read/conf_choice_box.h"
#include "read/find_list_model.h"
#include "res/resource_ui.h"
#include "write/forward_message.h"
#include "write/text_files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// HasConference and the list in Fill share this test, so they agree on whether there is anything
// to choose.
bool Forwardable(const ConfEntry &entry) {
    return entry.Number < kFirstPseudoConference && !entry.Name.trimmed().isEmpty();
}

} // namespace

bool TForwardDialog::HasConference(const PacketState &packet) {
    for (const ConfEntry &entry : packet.Table.All())
        if (Forwardable(entry))
            return true;
    return false;
}

// When the template does not load, the constructor stops with every control null, and Run returns
// false.
TForwardDialog::TForwardDialog(AppState &state, PacketState &packet, const ReplyDraft &draft, QWidget *owner)
    : State(state), Packet(packet), Copy(draft), Dialog(LoadDialog(QStringLiteral("FORWARD"), owner)) {
    if (!Dialog)
        return;
    // The template's plain combo box gives its place to a searchable one.
    if (QComboBox *stand = FindControl<QComboBox>(Dialog.get(), kConfId)) {
        Conf = new TConfChoiceBox(stand->parentWidget());
        Conf->setObjectName(stand->objectName());
        Conf->setProperty("id", kConfId);
        Conf->setEditable(true);
        // The layout hands back the old item, which the caller then owns. Deleting the item does
        // not delete the combo box, so that is deleted separately, after its name and parent have
        // been used.
        if (QLayout *layout = Dialog->layout())
            delete layout->replaceWidget(stand, Conf);
        delete stand;
    }
    To = FindControl<QComboBox>(Dialog.get(), kToId);
    Unused = FindControl<QLineEdit>(Dialog.get(), kUnusedId);
    Note = FindControl<QPlainTextEdit>(Dialog.get(), kNoteId);
    Private = FindControl<QCheckBox>(Dialog.get(), kPrivateId);
    Fill();
    if (auto *ok = FindControl<QPushButton>(Dialog.get(), kOkId))
        QObject::connect(ok, &QPushButton::clicked, Dialog.get(), [this] { TryAccept(); });
    if (auto *cancel = FindControl<QPushButton>(Dialog.get(), kCancelId))
        QObject::connect(cancel, &QPushButton::clicked, Dialog.get(), &QDialog::reject);
    if (auto *help = FindControl<QPushButton>(Dialog.get(), kHelpId))
        QObject::connect(help, &QPushButton::clicked, Dialog.get(),
                         [] { CurrentHelp().ShowContext(kHelpContext); });
}

TForwardDialog::~TForwardDialog() = default;

void TForwardDialog::Fill() {
    if (Conf) {
        FindListModel *items = Conf->Model();
        int selected = -1;
        for (const ConfEntry &entry : Packet.Table.All()) {
            if (!Forwardable(entry))
                continue;
            // The row carries the entry's table index as its data, and TryAccept reads that back
            // as the draft's conference. The number is padded to a fixed width in front of the
            // name.
            const int row = items->AddItem(entry.Index, QStringLiteral("%1 %2")
                                                            .arg(entry.Number, kConfNumberWidth)
                                                            .arg(OemToUnicode(entry.Name.trimmed(), false)));
            // The first entry with the draft's original conference number wins if the number
            // occurs twice.
            if (selected < 0 && entry.Number == Copy.OrigConfNumber)
                selected = row;
        }
        // Without a match the first row is chosen; an empty list gets -1, no choice.
        Conf->setCurrentIndex(selected >= 0 ? selected : (items->Count() > 0 ? 0 : -1));
    }
    if (To) {
        To->setEditable(true);
        // Text the user types is not added to the list on Enter.
        To->setInsertPolicy(QComboBox::NoInsert);
        To->addItems(ReadPickList(State.ProgramDir + QLatin1Char('/') + QLatin1String(kWhoToFileName)));
        To->lineEdit()->setMaxLength(kForwardToChars);
        // Adding items to an empty combo box makes the first one current, so the field is emptied
        // afterwards.
        To->setEditText(QString());
    }
    if (Unused)
        Unused->clear();
    if (Note) {
        // The displayed message's author is the draft's To, its addressee the draft's From.
        QString note = ForwardNote(Copy.To, Copy.From, State.Cfg.UserName);
        // The note is built with "\r\n" breaks, while the edit works with "\n"; TryAccept turns
        // them back.
        note.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Note->setPlainText(note);
        // The note is centred in columns: only a fixed-pitch font shows it so.
        Note->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        QObject::connect(Note, &QPlainTextEdit::textChanged, Note, [note = Note] {
            const QString text = note->toPlainText();
            if (text.size() <= kNoteChars)
                return;
            // Setting the text would emit textChanged again and re-enter this handler. Setting it
            // also moves the caret to the top, hence the move to the end: a paste that makes 600
            // characters leaves the first 560 with the caret behind them.
            const QSignalBlocker block(note);
            note->setPlainText(text.left(kNoteChars));
            note->moveCursor(QTextCursor::End);
        });
    }
    if (Private)
        Private->setChecked(Copy.Private == 1);
}

void TForwardDialog::TryAccept() {
    // The work is done on a local draft, so a refused addressee leaves the held one untouched and
    // the dialog open for another try.
    ReplyDraft draft = Copy;
    draft.NoTagline = 0;
    draft.NetLinkOn = false;
    draft.NetLink.clear();
    // With no row chosen the draft keeps the conference it came with.
    if (Conf && Conf->SelectedRow() >= 0)
        draft.ConfIndex = Conf->SelectedData();
    const ForwardAddress address =
        ParseForwardAddressee(To ? To->currentText() : QString(), State.Cfg, Packet.Extended);
    if (!address.Ok) {
        CurrentPrompter().Ask(QStringLiteral("Error"), address.Error, PromptIcon::Exclamation,
                              PromptButtons::Ok);
        return;
    }
    draft.To = address.To;
    draft.NetLink = address.NetLink;
    draft.NetLinkOn = address.NetLinkOn;
    QString note = Note ? Note->toPlainText() : QString();
    // Each break grows to two characters before the cut, so the limit counts the encoded bytes
    // with both: 560 characters with 2 breaks are 562 before encoding.
    note.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    draft.ForwardText = UnicodeToOem(note).left(kForwardTextChars);
    draft.Private = Private && Private->isChecked() ? 1 : 0;
    Copy = draft;
    Dialog->accept();
}

bool TForwardDialog::Run() {
    return Dialog && Dialog->exec() == QDialog::Accepted;
}
