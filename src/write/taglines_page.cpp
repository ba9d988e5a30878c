/*
 * Shows the catalogue of tagline files as a list and previews the tagline format on a sample line.
 * The constructor copies the catalogue into Entries and adds one list row for each entry, so a row
 * number is also an index into Entries; a handler that changes one must change the other in the
 * same order. Changes to the catalogue stay in memory until Store writes them, but sorting acts on
 * the selected tagline file at once. The dialogs and the desktop call sit behind function members
 * with defaults, which a caller can replace after construction.
 */
#include "write/taglines_page.h"

#include "app/settings.h"
#include "platform/code_page.h"
#include "platform/help.h"
#include "platform/log_font.h"
#include "platform/log_font_qfont.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"
#include "write/tagline_dialogs.h"
#include "write/tagline_format.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kHelpId = 998;
constexpr int kTaglineHelpContext = 1128;
constexpr char kSampleTagline[] = "Ravlen - the premier Windows QWK reader.";

void TellError(const QString &text) {
    CurrentPrompter().Ask(QStringLiteral("Error"), text, PromptIcon::Exclamation, PromptButtons::Ok);
}

// The tagline line as the reader would show it: PC-set bytes, each line end a line break.
QString ShownLine(const QByteArray &line) {
    // The split comes before decoding, while the line end is still one known byte. The bytes "A",
    // 0xE3, "B" give "A\nB"; an empty line gives one empty part and so an empty string.
    QStringList parts;
    for (const QByteArray &part : line.split(char(0xE3)))
        parts.append(OemToUnicode(part, false));
    return parts.join(QLatin1Char('\n'));
}

} // namespace

TTaglinesPage::TTaglinesPage(AppState &state, QWidget *parent) : QWidget(parent), State(state) {
    // The three defaults are set before the template is loaded, so they are callable even when the
    // constructor returns early.
    OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    EditRecord = [](AppState &s, TaglineFileRecord &record, QWidget *owner) {
        TAddTaglineDialog dialog(s, record, owner);
        return dialog.Exec();
    };
    EditFormat = [](AppState &s, QWidget *owner) {
        TTaglineConfigDialog dialog(s, owner);
        return dialog.Exec();
    };

    Page = LoadDialog(QStringLiteral("OPT_TAGLINES"), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!Page)
        return;
    // The template is a dialog; as a page it is a plain child.
    Page->setWindowFlags(Qt::Widget);
    // The filter sees the key events of Page before the dialog's own handling does, which is what
    // lets eventFilter stop Escape from closing it.
    Page->installEventFilter(this);
    layout->addWidget(Page);
    Files = FindControl<QListWidget>(Page, kFilesId);
    DefaultLabel = FindControl<QLabel>(Page, kDefaultId);
    Sample = FindControl<QLabel>(Page, kSampleId);
    if (!Files || !DefaultLabel || !Sample)
        return;
    Sample->setFont(LogFontToQFont(State.Run.ListFont));

    const TaglineCatalogue catalogue = OpenTaglineCatalogue(State.ProgramDir);
    // Remembered for Store, which must not replace a catalogue that was never read with the list
    // held here.
    Unreadable = catalogue.Status == CatalogueStatus::Unreadable;
    if (!catalogue.Error.isEmpty())
        TellError(catalogue.Error);
    Entries = catalogue.Records;
    for (const TaglineFileRecord &record : Entries)
        Files->addItem(record.Description);
    ShowDefault();
    ShowSample();

    // A button the template lacks is skipped, and the rest of the page still works.
    const auto connect = [this](int id, void (TTaglinesPage::*handler)()) {
        if (auto *button = FindControl<QPushButton>(Page, id))
            QObject::connect(button, &QPushButton::clicked, this, handler);
    };
    connect(kAddId, &TTaglinesPage::Add);
    connect(kEditId, &TTaglinesPage::Edit);
    connect(kDeleteId, &TTaglinesPage::Delete);
    connect(kMakeDefaultId, &TTaglinesPage::MakeDefault);
    connect(kEditFileId, &TTaglinesPage::EditFile);
    connect(kSortId, &TTaglinesPage::Sort);
    connect(kFormatId, &TTaglinesPage::Format);
    if (auto *help = FindControl<QPushButton>(Page, kHelpId))
        QObject::connect(help, &QPushButton::clicked, this,
                         [] { CurrentHelp().ShowContext(kTaglineHelpContext); });
}

// Escape would close the template as a dialog closes and leave the page blank; it goes on to the
// window that holds the page instead.
bool TTaglinesPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Page && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Both steps are needed. Returning true keeps the dialog's own key handling from running,
        // and ignoring the event lets Qt offer it to the parent widget; an accepted event would
        // end here.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *TTaglinesPage::Template() const {
    return Page;
}

TaglineWriteResult TTaglinesPage::Store() {
    const QString path = TaglineCataloguePath(State.ProgramDir);
    if (Unreadable) {
        return TaglineWriteResult{
            false,
            QStringLiteral("The tagline catalogue %1 could not be read when the page opened, so it was "
                           "not rewritten.")
                .arg(QDir::toNativeSeparators(path))};
    }
    // Entries is written as it stands, so additions, edits, deletions and the default mark reach
    // the disk together.
    return WriteTaglineCatalogue(path, Entries);
}

int TTaglinesPage::SelectedRow(const QString &noneText) const {
    // A list can keep a current row after its selection is cleared, so the row must also be
    // selected. Handlers need only test for a negative result, because the message has been shown
    // by then.
    const int row = Files ? Files->currentRow() : -1;
    if (row < 0 || row >= Entries.size() || !Files->item(row)->isSelected()) {
        TellError(noneText);
        return -1;
    }
    return row;
}

void TTaglinesPage::Add() {
    TaglineFileRecord record;
    if (!EditRecord(State, record, this))
        return;
    // Appended at the end of both, so the new row and the new entry get the same index.
    Entries.append(record);
    Files->addItem(record.Description);
}

void TTaglinesPage::Edit() {
    const int row = SelectedRow(QStringLiteral("There is nothing marked to edit!"));
    if (row < 0)
        return;
    // The dialog works on a copy; if it is cancelled, the entry and its row stay as they were.
    TaglineFileRecord record = Entries.at(row);
    if (!EditRecord(State, record, this))
        return;
    Entries[row] = record;
    Files->item(row)->setText(record.Description);
    Files->setCurrentRow(row);
    // The label shows a description, which may just have changed, so it is refreshed when the
    // edited entry is marked as the default.
    if (record.IsDefault)
        ShowDefault();
}

void TTaglinesPage::Delete() {
    const int row = SelectedRow(QStringLiteral("There is nothing marked to delete!"));
    if (row < 0)
        return;
    const PromptAnswer answer = CurrentPrompter().Ask(
        QStringLiteral("Remove"),
        QStringLiteral("Are you sure you want to delete the following description? \r\n\r\n") +
            Entries.at(row).Description,
        PromptIcon::Question, PromptButtons::YesNo);
    if (answer != PromptAnswer::Yes)
        return;
    Entries.removeAt(row);
    // takeItem hands the item over to the caller, so it must be deleted here. Its row goes
    // together with the entry removed above, which keeps the later rows and entries in step.
    delete Files->takeItem(row);
    // The deleted entry may have been the default, so the label is worked out again from those
    // that remain.
    ShowDefault();
}

void TTaglinesPage::MakeDefault() {
    const int row = SelectedRow(QStringLiteral("There is nothing marked!"));
    if (row < 0)
        return;
    // Every entry is rewritten, not just the chosen one, so that exactly one default is left. With
    // three entries and row 1 chosen, the marks become false, true, false.
    for (int i = 0; i < Entries.size(); ++i)
        Entries[i].IsDefault = i == row;
    ShowDefault();
}

void TTaglinesPage::EditFile() {
    const int row = SelectedRow(QStringLiteral("There is nothing marked to edit!"));
    if (row < 0)
        return;
    const QString path = Entries.at(row).FileName;
    if (!OpenUrl(QUrl::fromLocalFile(path)))
        TellError(QStringLiteral("The tagline file %1 could not be opened in a text editor.")
                      .arg(QDir::toNativeSeparators(path)));
}

void TTaglinesPage::Sort() {
    const int row = SelectedRow(QStringLiteral("There is nothing marked to sort!"));
    if (row < 0)
        return;
    const QString path = Entries.at(row).FileName;
    // A trial read comes first, so an unreadable file gets this short message and is not passed on
    // to be sorted. A failure of the sort itself is reported with its own text.
    if (!ReadTaglineFile(path).Ok) {
        TellError(QStringLiteral("Error opening tagline file!"));
        return;
    }
    const TaglineWriteResult sorted = SortTaglineFile(path);
    if (!sorted.Ok)
        TellError(sorted.Error);
}

void TTaglinesPage::Format() {
    // The dialog's answer is not needed, since drawing the sample again after a cancel does no
    // harm.
    EditFormat(State, this);
    ShowSample();
}

void TTaglinesPage::ShowDefault() {
    // With no default record the label is cleared, so it does not keep the description of a
    // deleted one.
    const std::optional<TaglineFileRecord> record = DefaultTaglineFile(Entries);
    DefaultLabel->setText(record ? record->Description : QString());
}

void TTaglinesPage::ShowSample() {
    // SampleFormat, when set, takes the place of the stored format. A format of "---\r\n%t"
    // becomes "---", the byte 0xE3 and the sample tagline, which ShownLine turns into two lines on
    // the label.
    Sample->setText(
        ShownLine(FormatTagline(kSampleTagline, SampleFormat ? SampleFormat() : State.Data.TaglineFormat)));
}
