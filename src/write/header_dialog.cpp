/*
 * Runs the modal dialog that edits the addressing of one message. The constructor loads the
 * template, looks up its controls, lets SetUp fill them from the draft, the settings and the
 * packet, and lets Connect wire the buttons. While the dialog is open, the fields live in the
 * controls and the draft stays as it was; TryAccept checks them and copies them back in one go.
 * Cancel therefore leaves the draft alone, but the pick list files and the last directory are
 * changed at once by the Add and Browse buttons.
 */
#include "write/header_dialog.h"

#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "platform/code_page.h"
#include "platform/help.h"
#include "platform/log_font_qfont.h"
#include "platform/prompt.h"
#include "read/conf_choice_box.h"
#include "read/find_list_model.h"
#include "res/resource_ui.h"
#include "write/address_dialog.h"
#include "write/header_rules.h"
#include "write/reply_start.h"
#include "write/tagline_catalogue.h"
#include "write/tagline_dialogs.h"
#include "write/text_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

namespace {

// Equal to the cut SplitToAddress makes on a link it builds.
constexpr int kNetLinkMax = 560;
// Conference 42 is shown as three blanks and "42", so the names start in one column.
constexpr int kConfNumberWidth = 5;

QString Shown(const QByteArray &oem) {
    return OemToUnicode(oem, false);
}
// Converts first and cuts afterwards, so max counts bytes of the PC character set and not
// characters of the QString.
QByteArray Stored(const QString &text, int max = kDraftFieldChars) {
    return UnicodeToOem(text).left(max);
}

// The template's plain combo box gives its place to a searchable one.
TConfChoiceBox *ReplaceWithChoiceBox(QDialog *dialog, int id) {
    QComboBox *old = FindControl<QComboBox>(dialog, id);
    if (!old)
        return nullptr;
    auto *box = new TConfChoiceBox(old->parentWidget());
    // The new box takes over the id, the object name and the editable state, so a lookup by id or
    // name finds it in place of the old one.
    box->setProperty("id", id);
    box->setObjectName(old->objectName());
    box->setEditable(old->isEditable());
    // replaceWidget hands back the layout item that held the old box, and the caller owns it. The
    // old widget itself is not deleted with it, hence the separate delete below.
    if (QLayout *layout = dialog->layout())
        delete layout->replaceWidget(old, box);
    delete old;
    return box;
}

} // namespace

FileChooser DefaultFileChooser() {
    return [](QWidget *parent, const QString &caption, const QString &dir, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    };
}

// When the template does not load or a required control is missing, Dialog ends up null; Window
// then returns nullptr and Execute returns false.
THeaderDialog::THeaderDialog(QWidget *parent, AppState &app, const PacketState *packet, ReplyDraft &draft,
                             Template which)
    : ChooseFile(DefaultFileChooser()), App(app), Packet(packet), Draft(draft), Which(which),
      Dialog(LoadDialog(
          which == Template::Reply ? QStringLiteral("ReplyDialog") : QStringLiteral("EnterDialog"), parent)) {
    if (!Dialog)
        return;
    From = FindControl<QLineEdit>(Dialog.get(), kFromId);
    To = FindControl<QComboBox>(Dialog.get(), kToId);
    Tagline = ReplaceWithChoiceBox(Dialog.get(), kTaglineId);
    NoTagline = FindControl<QCheckBox>(Dialog.get(), kNoTaglineId);
    Subject = FindControl<QComboBox>(Dialog.get(), kSubjectId);
    Conf = ReplaceWithChoiceBox(Dialog.get(), kConfId);
    Routing = FindControl<QCheckBox>(Dialog.get(), kRoutingId);
    NetLink = FindControl<QLineEdit>(Dialog.get(), kNetLinkId);
    NetLinkLabel = FindControl<QLabel>(Dialog.get(), kNetLinkLabelId);
    ReturnMark = FindControl<QCheckBox>(Dialog.get(), kReturnMarkId);
    Attachment = FindControl<QLineEdit>(Dialog.get(), kAttachmentId);
    Private = FindControl<QCheckBox>(Dialog.get(), kPrivateId);
    // The link's label is not required, as SetUp tests it before use. The buttons are not required
    // either; Connect skips those it cannot find.
    if (!From || !To || !Tagline || !NoTagline || !Subject || !Conf || !Routing || !NetLink || !ReturnMark ||
        !Attachment || !Private) {
        // This deletes the child controls too, so the pointers found above must not be used after
        // it.
        Dialog.reset();
        return;
    }
    // SetUp runs before the signals are connected, so ticking Private from the draft does not tick
    // Routing as a user's click would.
    SetUp();
    Connect();
}

// Defined here because QDialog is only declared in the header, and the unique_ptr needs the full
// type to delete it.
THeaderDialog::~THeaderDialog() = default;

// Asks the draft and not the controls, so the answer stays the same while the user edits.
bool THeaderDialog::RoutingShown() const {
    return Draft.NetLinkOn || !Draft.NetLink.isEmpty();
}

void THeaderDialog::SetUp() {
    From->setText(App.Cfg.UserName.left(kDraftFieldChars));

    // The order matters: the first field that is not empty becomes item 0, which is preset below.
    // Equal fields are listed more than once.
    for (const QByteArray *field : {&Draft.To, &Draft.OrigTo, &Draft.ToCandidate})
        if (!field->isEmpty())
            To->addItem(Shown(*field));
    To->addItems(ReadPickList(App.ProgramDir + QLatin1Char('/') + QLatin1String(kWhoToFileName)));
    To->setCurrentIndex(To->count() > 0 ? 0 : -1);

    Tagline->SetListFont(LogFontToQFont(App.Run.ListFont));
    // The draft's tagline goes in before FillTaglines, which picks a random line only when it
    // finds the list empty.
    if (!Draft.Tagline.isEmpty()) {
        Tagline->Model()->AddItem(0, Shown(Draft.Tagline));
        Tagline->setCurrentIndex(0);
    }
    FillTaglines();
    NoTagline->setChecked(!App.Cfg.UseTagline);

    Subject->addItem(Shown(Draft.Subject));
    Subject->addItems(ReadPickList(App.ProgramDir + QLatin1Char('/') + QLatin1String(kSubjectFileName)));
    Subject->setCurrentText(Shown(Draft.Subject));

    // The right-aligned numbers line up only in a fixed-pitch font.
    Conf->SetListFont(LogFontToQFont(App.Run.ListFont));
    FillConferences();

    const bool routing = RoutingShown();
    Routing->setVisible(routing);
    NetLink->setVisible(routing);
    if (NetLinkLabel)
        NetLinkLabel->setVisible(routing);
    Routing->setChecked(Draft.NetLinkOn);
    NetLink->setText(Shown(Draft.NetLink));
    // The mark is offered for links with a leading "-", such as the "->" form SplitToAddress
    // builds.
    ReturnMark->setVisible(Draft.NetLink.startsWith('-'));
    ReturnMark->setChecked(Draft.ReturnMark);

    Attachment->setText(Draft.Attachment);
    Private->setChecked(Draft.Private != 0);
}

// The default file's lines; a new message starts on one of them at random.
void THeaderDialog::FillTaglines() {
    const QStringList lines = DefaultTaglines(App.ProgramDir);
    const int first = Tagline->Model()->Count();
    for (const QString &line : lines)
        Tagline->Model()->AddItem(0, line);
    // The list was empty before the loop, so the random number is also the row: with three lines
    // it is 0, 1 or 2. The check for no lines is needed because there is no row to draw from then.
    if (first == 0 && !lines.isEmpty())
        Tagline->setCurrentIndex(int(QRandomGenerator::global()->bounded(lines.size())));
}

void THeaderDialog::SelectTagline() {
    TSelectTaglineDialog select(App, Dialog.get());
    if (!select.Exec())
        return;
    const int row = Tagline->Model()->AddItem(0, select.Result());
    Tagline->setCurrentIndex(row);
}

void THeaderDialog::FillConferences() {
    if (!Packet)
        return;
    FindListModel *items = Conf->Model();
    for (const ConfEntry &entry : Packet->Table.All()) {
        const QByteArray name = entry.Name.trimmed();
        if (entry.Number >= kFirstPseudoConference || name.isEmpty())
            continue;
        // The item's data is the table index, which the draft stores; the number is for display.
        // The name is filled in last, so a "%1" within it is not taken for a place marker.
        items->AddItem(
            entry.Index,
            QStringLiteral("%1 %2").arg(entry.Number, kConfNumberWidth).arg(OemToUnicode(name, false)));
    }
    // If the draft's conference was left out above, the first row is chosen instead, or none when
    // the list is empty.
    const int row = items->RowOfData(Draft.ConfIndex);
    Conf->setCurrentIndex(row >= 0 ? row : (items->Count() > 0 ? 0 : -1));
}

void THeaderDialog::Connect() {
    QDialog *dialog = Dialog.get();
    auto button = [dialog](int id) { return FindControl<QPushButton>(dialog, id); };
    // OK goes to TryAccept and not straight to accept, so a refused field keeps the dialog open.
    if (QPushButton *ok = button(kOkId))
        QObject::connect(ok, &QPushButton::clicked, dialog, [this] { TryAccept(); });
    if (QPushButton *cancel = button(kCancelId))
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (QPushButton *help = button(kHelpId))
        QObject::connect(help, &QPushButton::clicked, dialog,
                         [] { CurrentHelp().ShowContext(kHelpContext); });
    if (QPushButton *add = button(kAddAddressId))
        QObject::connect(add, &QPushButton::clicked, dialog, [this] { AddAddress(); });
    if (QPushButton *add = button(kAddSubjectId))
        QObject::connect(add, &QPushButton::clicked, dialog, [this] { AddSubject(); });
    if (QPushButton *browse = button(kBrowseId))
        QObject::connect(browse, &QPushButton::clicked, dialog, [this] { Browse(); });
    if (QPushButton *select = button(kSelectTaglineId))
        QObject::connect(select, &QPushButton::clicked, dialog, [this] { SelectTagline(); });
    if (QPushButton *find = button(kFindTaglineId))
        QObject::connect(find, &QPushButton::clicked, dialog, [this] { Tagline->ExplicitFind(); });
    if (QPushButton *next = button(kFindNextTaglineId))
        QObject::connect(next, &QPushButton::clicked, dialog, [this] { Tagline->FindNext(); });
    // Private mail over a routed link needs the link; no link, no private mail.
    QObject::connect(Private, &QCheckBox::toggled, dialog, [this](bool on) {
        if (on && RoutingShown())
            Routing->setChecked(true);
    });
    // The reverse of the rule above. The two handlers cannot chase each other: each acts on one
    // direction, and setChecked sends no signal when the state is unchanged.
    QObject::connect(Routing, &QCheckBox::toggled, dialog, [this](bool on) {
        if (!on)
            Private->setChecked(false);
    });
}

void THeaderDialog::AddAddress() {
    QString entry = To->currentText();
    if (!TAddressDialog(Dialog.get(), entry).Execute())
        return;
    // The entry goes to the file alone; the To list shows it the next time SetUp reads that file.
    const TextWriteResult written =
        AppendPickListLine(App.ProgramDir + QLatin1Char('/') + QLatin1String(kWhoToFileName), entry);
    if (!written.Ok)
        CurrentPrompter().Ask(QStringLiteral("Error"), written.Error, PromptIcon::Stop, PromptButtons::Ok);
}

void THeaderDialog::AddSubject() {
    const QString subject = Subject->currentText().trimmed();
    const TextWriteResult written =
        AppendPickListLine(App.ProgramDir + QLatin1Char('/') + QLatin1String(kSubjectFileName), subject);
    if (!written.Ok) {
        CurrentPrompter().Ask(QStringLiteral("Error"), written.Error, PromptIcon::Stop, PromptButtons::Ok);
        return;
    }
    // Reached after a successful write, so the list does not offer a subject the file lacks.
    Subject->addItem(subject);
}

void THeaderDialog::Browse() {
    const QString path = ChooseFile(Dialog.get(), QStringLiteral("Attach File"), App.Cfg.LastDir,
                                    QStringLiteral("All Files (*.*)"));
    if (path.isEmpty())
        return;
    // Remembered as soon as a file is picked, even if the header dialog is cancelled later.
    App.Cfg.LastDir = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    Attachment->setText(path);
}

// All refusals come before the first write to the draft, so a false return leaves it unchanged.
// The routing box and link may already have been filled from the To text by then.
bool THeaderDialog::TryAccept() {
    const AttachmentVerdict attachment = CheckAttachmentPath(Attachment->text().trimmed());
    if (attachment.Refused()) {
        QApplication::beep();
        CurrentPrompter().Ask(QStringLiteral("Error"), attachment.Message, PromptIcon::Stop,
                              PromptButtons::Ok);
        return false;
    }
    const ToSplit split = SplitToAddress(UnicodeToOem(To->currentText()), UnicodeToOem(App.Cfg.FIDOStyle));
    if (split.RoutingOn) {
        // 112 carries the address, so reading it below keeps the routing.
        Routing->setChecked(true);
        NetLink->setText(Shown(split.NetLink));
    }
    const QByteArray to = split.To.left(kDraftFieldChars);
    if (NeedsLongToQuestion(to, App.Cfg.AutoInternet, Packet && Packet->Extended) &&
        CurrentPrompter().Ask(QString::fromLatin1(kLongToCaption), QString::fromLatin1(kLongToQuestion),
                              PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return false;

    Draft.From = Stored(From->text());
    Draft.To = to;
    Draft.Tagline = Stored(Tagline->currentText());
    // The choice goes both into this draft and into the settings, where SetUp reads the box's
    // starting state for the next message.
    Draft.NoTagline = NoTagline->isChecked() ? 1 : 0;
    App.Cfg.UseTagline = !NoTagline->isChecked();
    Draft.Subject = Stored(Subject->currentText());
    // With no row selected, the draft keeps the conference it had.
    if (Conf->SelectedRow() >= 0)
        Draft.ConfIndex = Conf->SelectedData();
    if (Routing->isChecked()) {
        Draft.NetLink = Stored(NetLink->text(), kNetLinkMax);
        Draft.NetLinkOn = true;
    } else {
        // An unticked box drops the link as well, so RoutingShown is false if this draft is opened
        // again.
        Draft.NetLink.clear();
        Draft.NetLinkOn = false;
    }
    // isVisibleTo tells whether the box was hidden on purpose. isVisible would be false for every
    // control while the dialog itself is not shown, and TryAccept can be called in that state.
    Draft.ReturnMark = ReturnMark->isVisibleTo(Dialog.get()) && ReturnMark->isChecked();
    Draft.Attachment = Attachment->text().trimmed();
    Draft.Private = Private->isChecked() ? 1 : 0;
    Dialog->accept();
    return true;
}

bool THeaderDialog::Execute() {
    if (!Dialog)
        return false;
    return Dialog->exec() == QDialog::Accepted;
}
