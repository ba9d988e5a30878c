/*
 * Runs the dialogs that choose a tagline, choose a tagline file, edit the tagline format and edit
 * a catalogue entry, and the steps that add a stolen tagline to a file. Each class loads its
 * window in the constructor, looks up its controls and puts its own check behind the OK button.
 * Exec then runs the window, and the check stores the result before it accepts. After a failed
 * check the window stays open. A constructor that lacks a needed control stops early, and Exec
 * then answers false without showing anything.
 */
#include "write/tagline_dialogs.h"

#include "app/settings.h"
#include "config/sounds.h"
#include "platform/code_page.h"
#include "platform/help.h"
#include "platform/log_font.h"
#include "platform/log_font_qfont.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"
#include "write/get_string_dialog.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kOkId = 1;
constexpr int kHelpId = 998;
constexpr int kTaglineHelpContext = 1128;
// Marks the line a search puts at the top: it is neither chosen nor searched again.
constexpr int kFoundLineRole = Qt::UserRole + 1;

void Tell(const QString &caption, const QString &text, PromptIcon icon) {
    CurrentPrompter().Ask(caption, text, icon, PromptButtons::Ok);
}

void TellError(const QString &text) {
    Tell(QStringLiteral("Error"), text, PromptIcon::Exclamation);
}

QFont DialogTextFont(const AppState &state) {
    return LogFontToQFont(state.Run.ListFont);
}

// The template's OK closes the dialog at once; these dialogs check first.
QPushButton *TakeOverOk(QDialog *dialog, const std::function<void()> &onOk) {
    auto *ok = FindControl<QPushButton>(dialog, kOkId);
    if (!ok)
        return nullptr;
    // Drops every link from this button's click to the dialog, so the window closes only when onOk
    // accepts it; otherwise it would close even after a failed check.
    QObject::disconnect(ok, &QPushButton::clicked, dialog, nullptr);
    // The dialog is the context object, so the link ends with it. The handlers passed in capture
    // the wrapper object, which must stay at its address while the window lives.
    QObject::connect(ok, &QPushButton::clicked, dialog, onOk);
    return ok;
}

void ConnectHelp(QDialog *dialog) {
    if (auto *help = FindControl<QPushButton>(dialog, kHelpId))
        QObject::connect(help, &QPushButton::clicked, dialog,
                         [] { CurrentHelp().ShowContext(kTaglineHelpContext); });
}

// Shows the error and lets the caller go on: the dialog still fills its list from whatever records
// the catalogue holds.
void ReportCatalogue(const TaglineCatalogue &catalogue) {
    if (!catalogue.Error.isEmpty())
        TellError(catalogue.Error);
}

// Adds one item per record in the same order, because the dialogs use a list row as an index into
// Records. Sorting or filtering this list alone would pick the wrong file.
void FillDescriptions(QListWidget *list, const QList<TaglineFileRecord> &records) {
    list->clear();
    for (const TaglineFileRecord &record : records)
        list->addItem(record.Description);
}

// The format's bytes are PC-set characters (0xFE shows as the square it prints as).
QString FormatForEditing(const QString &format) {
    // Latin-1 gives back the one byte each stored character stands for, which is then read as a
    // PC-set character.
    QString text = OemToUnicode(format.toLatin1(), false);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString FormatFromEditing(QString text) {
    // Existing CR LF pairs are folded to LF first; otherwise "a", CR, LF, "b" would come out with
    // two CRs before the LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The result holds one character per PC-set byte, so its size is a byte count: "a", a line
    // break and "b" give 4.
    return QString::fromLatin1(UnicodeToOem(text));
}

} // namespace

// The text passed in is the starting value and changes only when the dialog is accepted, so a
// cancel leaves the caller's string alone.
bool AskTaglineSearchText(QWidget *parent, QString &text) {
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TaglineSearch"));
    dialog.setWindowTitle(QStringLiteral("Tagline Search"));
    dialog.setLabelText(QStringLiteral("Enter text to search for"));
    dialog.setTextValue(text);
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->setMaxLength(TSelectTaglineDialog::kSearchMax);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Cuts again because the edit's own limit is set only when findChild finds the edit.
    text = dialog.textValue().left(TSelectTaglineDialog::kSearchMax);
    return true;
}

TSelectTaglineDialog::TSelectTaglineDialog(AppState &state, QWidget *parent)
    : AskSearchText(AskTaglineSearchText), State(state),
      Window(LoadDialog(QStringLiteral("SELECTTAGLINE"), parent)) {
    Taglines = FindControl<QListWidget>(Window.get(), kTaglinesId);
    Files = FindControl<QListWidget>(Window.get(), kFilesId);
    if (!Taglines || !Files)
        return;
    Taglines->setFont(DialogTextFont(State));
    const TaglineCatalogue catalogue = OpenTaglineCatalogue(State.ProgramDir);
    ReportCatalogue(catalogue);
    Records = catalogue.Records;
    FillDescriptions(Files, Records);
    // Shows the first default record's file at once. The row signal is not connected yet, so
    // ShowFile is called by hand; connecting earlier would read the file twice. Without a default
    // no file is loaded here.
    for (int row = 0; row < Records.size(); ++row) {
        if (Records.at(row).IsDefault) {
            Files->setCurrentRow(row);
            ShowFile(row);
            break;
        }
    }
    QObject::connect(Files, &QListWidget::currentRowChanged, Window.get(),
                     [this](int row) { ShowFile(row); });
    QObject::connect(Taglines, &QListWidget::itemDoubleClicked, Window.get(), [this] { Choose(); });
    if (auto *search = FindControl<QPushButton>(Window.get(), kSearchId))
        QObject::connect(search, &QPushButton::clicked, Window.get(), [this] { Search(); });
    TakeOverOk(Window.get(), [this] { Choose(); });
    ConnectHelp(Window.get());
}

// Defined here because the header only declares QDialog, and unique_ptr needs the full type to
// delete it.
TSelectTaglineDialog::~TSelectTaglineDialog() = default;

bool TSelectTaglineDialog::Exec() {
    return Taglines && Files && Window->exec() == QDialog::Accepted;
}

// Reads the file afresh for each row change, which also undoes an earlier search. Row -1, sent
// when no row is current, just empties the list.
void TSelectTaglineDialog::ShowFile(int row) {
    Taglines->clear();
    if (row < 0 || row >= Records.size())
        return;
    Taglines->addItems(ReadTaglines(Records.at(row).FileName));
    if (Taglines->count() > 0)
        Taglines->setCurrentRow(0);
}

void TSelectTaglineDialog::Search() {
    QString text;
    if (!AskSearchText(Window.get(), text) || text.isEmpty())
        return;
    QStringList lines;
    // Collects what the list shows, not what the file holds, so a second search narrows the first:
    // if 5 of 40 lines were kept, only those 5 are looked through.
    for (int row = 0; row < Taglines->count(); ++row) {
        const QListWidgetItem *item = Taglines->item(row);
        if (!item->data(kFoundLineRole).toBool())
            lines.append(item->text());
    }
    const QStringList kept = FilterTaglines(lines, text);
    // The texts were copied out above because clear deletes the items.
    Taglines->clear();
    auto *found = new QListWidgetItem(TaglinesFoundLine(kept.size()));
    found->setData(kFoundLineRole, true);
    // Leaving out the selectable flag keeps a click from marking the count line.
    found->setFlags(Qt::ItemIsEnabled);
    Taglines->addItem(found);
    Taglines->addItems(kept);
    // Row 0 is the count line, so the first match is row 1. With no match nothing is current, and
    // OK reports that no tagline is marked.
    Taglines->setCurrentRow(kept.isEmpty() ? -1 : 1);
}

void TSelectTaglineDialog::Choose() {
    const QListWidgetItem *item = Taglines->currentItem();
    // An item can be current without being selected, so both are checked.
    if (!item || !item->isSelected() || item->data(kFoundLineRole).toBool()) {
        TellError(QStringLiteral("There is no tagline marked to use!"));
        return;
    }
    Chosen = item->text().left(kResultMax);
    Window->accept();
}

TSelectTaglineFileDialog::TSelectTaglineFileDialog(AppState &state, QWidget *parent)
    : State(state), Window(LoadDialog(QStringLiteral("SelectTaglineFile"), parent)) {
    Files = FindControl<QListWidget>(Window.get(), kFilesId);
    if (!Files)
        return;
    const TaglineCatalogue catalogue = OpenTaglineCatalogue(State.ProgramDir);
    ReportCatalogue(catalogue);
    Records = catalogue.Records;
    FillDescriptions(Files, Records);
    // Starts on the first record, whether or not it is the default.
    if (Files->count() > 0)
        Files->setCurrentRow(0);
    QObject::connect(Files, &QListWidget::itemDoubleClicked, Window.get(), [this] { Choose(); });
    TakeOverOk(Window.get(), [this] { Choose(); });
    ConnectHelp(Window.get());
}

TSelectTaglineFileDialog::~TSelectTaglineFileDialog() = default;

bool TSelectTaglineFileDialog::Exec() {
    if (!Files)
        return false;
    // Played first because exec does not return until the dialog closes.
    PlayEventSound(State, snd_StealTagline);
    return Window->exec() == QDialog::Accepted;
}

void TSelectTaglineFileDialog::Choose() {
    const int row = Files->currentRow();
    // The range test has to come first: with no current row currentItem() is null and must not be
    // reached.
    if (row < 0 || row >= Records.size() || !Files->currentItem()->isSelected()) {
        TellError(QStringLiteral("There is noting selected!"));
        return;
    }
    Chosen = Records.at(row).FileName;
    Window->accept();
}

TTaglineConfigDialog::TTaglineConfigDialog(AppState &state, QWidget *parent)
    : State(state), Window(LoadDialog(QStringLiteral("TaglineConfig"), parent)) {
    Format = FindControl<QPlainTextEdit>(Window.get(), kFormatId);
    if (!Format)
        return;
    Format->setFont(DialogTextFont(State));
    Format->setPlainText(FormatForEditing(State.Data.TaglineFormat));
    if (auto *charMap = FindControl<QPushButton>(Window.get(), kCharMapId))
        QObject::connect(charMap, &QPushButton::clicked, Window.get(), [this] { StartCharMap(); });
    TakeOverOk(Window.get(), [this] { Store(); });
}

TTaglineConfigDialog::~TTaglineConfigDialog() = default;

bool TTaglineConfigDialog::Exec() {
    return Format && Window->exec() == QDialog::Accepted;
}

void TTaglineConfigDialog::StartCharMap() {
    // The program runs on its own beside the dialog, so only a failure to start it is reported.
    if (!QProcess::startDetached(CharMapProgram, {}))
        Tell(QStringLiteral("Error"),
             QStringLiteral(
                 "There was an error running CHARMAP.EXE.  Please be sure that it is in your Windows "
                 "directory or in your path"),
             PromptIcon::Information);
}

void TTaglineConfigDialog::Store() {
    const QString format = FormatFromEditing(Format->toPlainText());
    // A line break counts as two: 254 plain letters and one break make 256 and are refused.
    if (format.size() > kFormatMax) {
        TellError(QStringLiteral("The tagline format is longer than %1 characters.").arg(kFormatMax));
        return;
    }
    // Sets the format in memory; saving it is not done here.
    State.Data.TaglineFormat = format;
    Window->accept();
}

TAddTaglineDialog::TAddTaglineDialog(AppState &state, TaglineFileRecord &record, QWidget *parent)
    : State(state), Record(record), Window(LoadDialog(QStringLiteral("OPT_ADDTAGLINE"), parent)) {
    ChooseFile = [](QWidget *owner, const QString &startDir) {
        QFileDialog dialog(owner, QStringLiteral("Tagline File"), startDir,
                           QStringLiteral("Text files (*.txt);;All Files (*)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    Description = FindControl<QLineEdit>(Window.get(), kDescriptionId);
    FileName = FindControl<QLineEdit>(Window.get(), kFileNameId);
    if (!Description || !FileName)
        return;
    // The edits count UTF-16 units, but the record's fields count UTF-8 bytes: 50 letters "é" fit
    // here yet need 100 bytes. Accept therefore checks again with CheckTaglineRecord.
    Description->setMaxLength(TaglineFileRecord::kMaxDescriptionBytes);
    FileName->setMaxLength(TaglineFileRecord::kMaxFileNameBytes);
    Description->setText(Record.Description);
    FileName->setText(Record.FileName);
    if (auto *browse = FindControl<QPushButton>(Window.get(), kBrowseId))
        QObject::connect(browse, &QPushButton::clicked, Window.get(), [this] { Browse(); });
    TakeOverOk(Window.get(), [this] { Accept(); });
    ConnectHelp(Window.get());
}

TAddTaglineDialog::~TAddTaglineDialog() = default;

bool TAddTaglineDialog::Exec() {
    if (!Description || !FileName)
        return false;
    // The size is settled first, since the centring below uses the frame's size.
    Window->adjustSize();
    if (const QScreen *screen = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = Window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        Window->move(frame.topLeft());
    }
    return Window->exec() == QDialog::Accepted;
}

void TAddTaglineDialog::Browse() {
    const QString chosen = ChooseFile(Window.get(), State.Cfg.LastDir);
    if (chosen.isEmpty())
        return;
    // Kept as the starting folder of the next browse; a cancel has returned above and leaves it
    // unchanged.
    State.Cfg.LastDir = QDir::toNativeSeparators(QFileInfo(chosen).absolutePath());
    FileName->setText(chosen);
}

void TAddTaglineDialog::Accept() {
    // Works on a copy, so the caller's record changes only after the checks and the file creation
    // succeed. The copy also carries IsDefault and the reserved bytes over.
    TaglineFileRecord edited = Record;
    edited.Description = Description->text();
    QString path = FileName->text().trimmed();
    if (path.isEmpty()) {
        const PromptAnswer answer = CurrentPrompter().Ask(
            QStringLiteral("Error"),
            QStringLiteral(
                "You have not specified a tagline file, would you like me to create a blank one for you?"),
            PromptIcon::Exclamation, PromptButtons::YesNo);
        if (answer != PromptAnswer::Yes)
            return;
        path = CreateNumberedTaglineFile(State.ProgramDir);
        if (path.isEmpty()) {
            TellError(QStringLiteral("No blank tagline file could be made: every name from TAG0.RVL to "
                                     "TAG9999.RVL is taken in %1, or the folder cannot be written.")
                          .arg(QDir::toNativeSeparators(State.ProgramDir)));
            return;
        }
    } else {
        // A relative name is taken from the program folder, so "MINE.TXT" becomes
        // programDir/MINE.TXT; an absolute path stays as it is.
        path = QDir(State.ProgramDir).absoluteFilePath(path);
    }
    edited.FileName = path;
    switch (CheckTaglineRecord(edited)) {
    case TaglineRecordFault::DescriptionTooLong:
        TellError(QStringLiteral("The description is longer than %1 bytes.")
                      .arg(TaglineFileRecord::kMaxDescriptionBytes));
        return;
    case TaglineRecordFault::FileNameTooLong:
        TellError(QStringLiteral("The file name is longer than %1 bytes.")
                      .arg(TaglineFileRecord::kMaxFileNameBytes));
        return;
    case TaglineRecordFault::None:
        break;
    }
    // Comes after the length checks so that a typed name they refuse creates no file. A file that
    // already exists is kept.
    const TaglineWriteResult created = CreateTaglineFile(path);
    if (!created.Ok) {
        TellError(created.Error);
        return;
    }
    FileName->setText(path);
    Record = edited;
    Window->accept();
}

// A selection takes precedence over the search in the message lines. The user then edits the text
// and picks the file; a cancel at either step returns false with no line added.
bool StealTaglineInteractively(AppState &state, QWidget *parent, const TaglineThiefSource &source) {
    QString text;
    if (source.HasSelection) {
        if (source.SelectionSpansLines) {
            TellError(QStringLiteral("Text to steal can't span multiple lines"));
            return false;
        }
        text = source.SelectedText;
    } else {
        const std::optional<QString> stolen = StealTagline(source.Lines);
        if (!stolen) {
            Tell(QStringLiteral("Tagline Thief"),
                 QStringLiteral(
                     "I can't steal this tagline - highlight the text you want to steal, and try again"),
                 PromptIcon::Information);
            return false;
        }
        text = *stolen;
    }
    if (!TGetStringDialog::Run(parent, text, TGetStringDialog::kTextMax))
        return false;
    TSelectTaglineFileDialog files(state, parent);
    if (!files.Exec())
        return false;
    // Trimmed after editing, so a text of blanks alone ends here quietly instead of adding an
    // empty line.
    const QString line = text.trimmed();
    if (line.isEmpty())
        return false;
    const TaglineWriteResult written = AppendTagline(files.Result(), line);
    if (!written.Ok) {
        TellError(written.Error);
        return false;
    }
    return true;
}
