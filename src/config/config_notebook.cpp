/*
 * Builds a modeless window of nine settings pages and applies them together. On OK, every page's
 * Check runs before the first Store, so one refusal means that no page is stored. After the stores
 * come the font command, the renewed work paths and finally the INI and CFG files, an order in
 * which each step uses what the earlier ones put into the shared AppState. Cancel and Escape close
 * the window without running a Store. The taglines widget edits state directly through its
 * callbacks, so these are wrapped to hold its values back until OK.
 */
#include "config/config_notebook.h"

#include "app/frame_services.h"
#include "app/settings.h"
#include "app/startup.h"
#include "config/editor_page.h"
#include "config/filters_page.h"
#include "config/fonts_page.h"
#include "config/general_page.h"
#include "config/paths_page.h"
#include "config/read_page.h"
#include "config/sounds_page.h"
#include "packet/packet_session.h"
#include "platform/file_lookup.h"
#include "platform/ini_file.h"
#include "platform/prompt.h"
#include "res/command_ids.h"
#include "write/taglines_page.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The taglines widget as a page: its catalogue write is its store.
class TTaglinesHost : public TConfigPage {
public:
    // The empty template name leaves the base class with just its layout, and adding the widget to
    // that layout makes this page its parent.
    TTaglinesHost(AppState &state, const NotebookDialogs &dialogs, TTaglinesPage *page, QWidget *parent,
                  std::function<void()> storeHeld)
        : TConfigPage(state, dialogs, QString(), 0, parent), Page(page), StoreHeld(std::move(storeHeld)) {
        layout()->addWidget(page);
    }
    void Store() override {
        // Runs first, so the held values reach the state even when the catalogue write fails. Such
        // a failure is shown to the user but does not stop the pages stored after this one.
        StoreHeld();
        const TaglineWriteResult written = Page->Store();
        if (!written.Ok && !written.Error.isEmpty())
            Tell(QStringLiteral("Error"), written.Error);
    }

private:
    TTaglinesPage *Page;
    std::function<void()> StoreHeld;
};

// What the stores may change that needs more than the fields.
struct Snapshot {
    QString WorkDir, QwkPath, RepPath, PackCommand, UnpackCommand;
    qint16 ArchiverOption = 0;

    explicit Snapshot(const AppState &s)
        : WorkDir(s.Cfg.WorkDir), QwkPath(s.Cfg.QwkPath), RepPath(s.Cfg.RepPath),
          PackCommand(s.Data.PackCommand), UnpackCommand(s.Data.UnpackCommand),
          ArchiverOption(s.Data.ArchiverOption) {}
    // The defaulted comparison covers each member, so a further setting that should renew the work
    // paths only has to be added as a member and filled in the constructor.
    bool operator==(const Snapshot &) const = default;
};

} // namespace

TConfigNotebook::TConfigNotebook(FrameServices &frame, FolderNameSource folders, QWidget *parent,
                                 NotebookDialogs dialogs)
    : QDialog(parent), Frame(frame), DialogSet(std::move(dialogs)) {
    // close() deletes the object, so it must be created with new and not used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Ravlen Configuration"));
    AppState &state = frame.State();

    Book = new QTabWidget(this);
    // All nine tabs in view: the window grows to their width rather than scrolling them.
    Book->setUsesScrollButtons(false);
    General = new TGeneralPage(state, DialogSet, Book);
    auto *paths = new TPathsPage(
        state, DialogSet, [this] { return PacketInWork(); }, Book);
    auto *read = new TReadPage(state, DialogSet, Book);
    auto *filters = new TFiltersPage(state, DialogSet, Book);
    auto *replies = new TRepliesPage(state, DialogSet, folders, Book);
    Taglines = new TTaglinesPage(state);
    // The tagline format and the last directory are held until OK like every other value.
    auto heldFormat = std::make_shared<QString>(state.Data.TaglineFormat);
    // Shared pointers, because the callbacks outlive this constructor and must all see the same
    // held value.
    auto heldLastDir = std::make_shared<QString>(state.Cfg.LastDir);
    const QString initialFormat = *heldFormat;
    const QString initialLastDir = *heldLastDir;
    // The existing callback has to be copied before the member is replaced, since the wrapper
    // calls it.
    const auto editFormat = Taglines->EditFormat;
    Taglines->EditFormat = [editFormat, heldFormat](AppState &s, QWidget *owner) {
        // The wrapped editor works on the state itself. The held text is swapped in for the call,
        // the outcome is taken back into the holder, and the value in use is restored. A second
        // edit thus continues from the first, while the rest of the program still sees the old
        // format.
        const QString inUse = s.Data.TaglineFormat;
        s.Data.TaglineFormat = *heldFormat;
        const bool ok = editFormat(s, owner);
        *heldFormat = s.Data.TaglineFormat;
        s.Data.TaglineFormat = inUse;
        return ok;
    };
    // Reads the holder and not the state, so an edited format shows before OK.
    Taglines->SampleFormat = [heldFormat] { return *heldFormat; };
    const auto editRecord = Taglines->EditRecord;
    Taglines->EditRecord = [editRecord, heldLastDir](AppState &s, TaglineFileRecord &record, QWidget *owner) {
        // The same swap as for the format, here for the last directory.
        const QString inUse = s.Cfg.LastDir;
        s.Cfg.LastDir = *heldLastDir;
        const bool ok = editRecord(s, record, owner);
        *heldLastDir = s.Cfg.LastDir;
        s.Cfg.LastDir = inUse;
        return ok;
    };
    auto *taglines = new TTaglinesHost(state, DialogSet, Taglines, Book,
                                       [&state, heldFormat, heldLastDir, initialFormat, initialLastDir] {
                                           // Written only when edited here. The window is
                                           // modeless, so the state may have changed meanwhile,
                                           // and an untouched value must not overwrite that
                                           // change.
                                           if (*heldFormat != initialFormat)
                                               state.Data.TaglineFormat = *heldFormat;
                                           if (*heldLastDir != initialLastDir)
                                               state.Cfg.LastDir = *heldLastDir;
                                       });
    Fonts = new TFontsPage(state, DialogSet, Book);
    Sounds = new TSoundsPage(state, DialogSet, Book);
    auto *editor = new TEditorPage(state, DialogSet, Book);
    // The order must match PageIndex and the titles below: callers of Page() and Refuse() use the
    // same index for page and tab.
    Pages = {General, paths, read, filters, replies, taglines, Fonts, Sounds, editor};
    const QStringList titles = {
        QStringLiteral("General"), QStringLiteral("Paths"),   QStringLiteral("Read"),
        QStringLiteral("Filters"), QStringLiteral("Replies"), QStringLiteral("Taglines"),
        QStringLiteral("Fonts"),   QStringLiteral("Sounds"),  QStringLiteral("Editor")};
    for (int i = 0; i < kPageCount; ++i)
        Book->addTab(Pages[i], titles[i]);

    // Both pages edit ImportRep; each follows the other so neither store undoes the other.
    auto *importGeneral = General->Control<QAbstractButton>(TGeneralPage::kImportRepId);
    auto *importReplies = replies->Control<QAbstractButton>(TRepliesPage::kImportRepId);
    if (importGeneral && importReplies) {
        // The two connections do not loop, because toggled is emitted only when the checked state
        // really changes.
        connect(importGeneral, &QAbstractButton::toggled, importReplies, &QAbstractButton::setChecked);
        connect(importReplies, &QAbstractButton::toggled, importGeneral, &QAbstractButton::setChecked);
    }

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        // After a refusal the window stays open with the user's input intact.
        if (AcceptSettings())
            close();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Book);
    layout->addWidget(Buttons);

    Book->setCurrentIndex(kGeneral);
    adjustSize();
    // Every page fits: the tab widget already takes the largest page's size.
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // Taken after adjustSize, so the centring uses the final size.
        QRect frameRect = frameGeometry();
        frameRect.moveCenter(screen->availableGeometry().center());
        move(frameRect.topLeft());
    }
}

TConfigNotebook::~TConfigNotebook() = default;

TConfigPage *TConfigNotebook::Page(int index) const {
    return index >= 0 && index < Pages.size() ? Pages[index] : nullptr;
}

void TConfigNotebook::keyPressEvent(QKeyEvent *e) {
    // Escape closes without storing, as Cancel does; Enter is left to the focused control.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TConfigNotebook::reject() {
    QDialog::reject();
    // Covers a dismissal that reaches reject() without close(). Asking for deletion twice is
    // harmless in Qt.
    deleteLater();
}

// True when the frame or the running state reports an open packet, or when CONTROL.DAT, in any
// letter case, lies in the work directory. An empty work path is ruled out before the lookup.
bool TConfigNotebook::PacketInWork() const {
    const AppState &state = Frame.State();
    if (Frame.OpenPacket() || state.Run.PacketOpen)
        return true;
    // A packet kept at the last exit waits in the work directory for the next start.
    return !state.Run.WorkPath.isEmpty() &&
           !FindFileNoCase(state.Run.WorkPath, QStringLiteral("CONTROL.DAT")).isEmpty();
}

// The tab is switched first, so the user sees the field behind the message. Focus is set after the
// message box, which would otherwise take it away again. A line edit is also selected whole, so
// typing replaces the refused value.
void TConfigNotebook::Refuse(int pageIndex, const PageRefusal &refusal) {
    Book->setCurrentIndex(pageIndex);
    CurrentPrompter().Ask(QStringLiteral("Error"), refusal.Text, PromptIcon::Exclamation, PromptButtons::Ok);
    if (refusal.Field) {
        refusal.Field->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(refusal.Field))
            edit->selectAll();
    }
}

bool TConfigNotebook::AcceptSettings() {
    // Stops at the first refusal in page order, so the user deals with one problem at a time.
    for (int i = 0; i < Pages.size(); ++i)
        if (const std::optional<PageRefusal> refusal = Pages[i]->Check()) {
            Refuse(i, *refusal);
            return false;
        }
    AppState &state = Frame.State();
    // Must be taken before the stores, as it is the only record of the old values.
    const Snapshot before(state);
    for (TConfigPage *page : Pages)
        page->Store();
    // The frame makes the display fonts from the fields, so the write below keeps the new ones.
    if (Fonts->FontsChanged())
        Frame.RunCommand(cm_FontsChanged);
    if (!(Snapshot(state) == before)) {
        SetWorkPaths(state);
        // Only the running command is replaced; the stored PackCommand keeps the user's word.
        if (state.Run.PackCmd.compare(QLatin1String("INTERNAL"), Qt::CaseInsensitive) == 0)
            state.Run.PackCmd = QStringLiteral("Shrink %1 %2");
        // Creates missing parents too and leaves an existing directory alone.
        QDir().mkpath(state.Run.WorkPath);
    }
    // A failed write is reported inside WriteFiles. The new values stay in effect in memory and
    // the notebook still closes.
    WriteFiles();
    if (General->ToolbarChanged())
        CurrentPrompter().Ask(
            QStringLiteral("Toolbar"),
            QStringLiteral("The new toolbar type will be active on the next load of Ravlen."),
            PromptIcon::Information, PromptButtons::Ok);
    return true;
}

bool TConfigNotebook::WriteFiles() {
    AppState &state = Frame.State();
    const auto fail = [](const QString &file) {
        CurrentPrompter().Ask(QStringLiteral("Error"),
                              QStringLiteral("The settings could not be written to ") + file + ".",
                              PromptIcon::Stop, PromptButtons::Ok);
        return false;
    };
    const QString iniPath = SettingsIniPath(state);
    IniFile ini(iniPath);
    PutConfigKeys(state, ini);
    // Settings and sounds go into the same IniFile object, so a single save writes both.
    Sounds->WriteSounds(ini);
    // A failure here returns before the CFG file is touched.
    if (!ini.save())
        return fail(iniPath);
    // The fields, not the display fonts: the fonts just chosen are in the fields.
    if (!WriteCfgFile(SettingsCfgPath(state), state.Data))
        return fail(SettingsCfgPath(state));
    return true;
}
