/*
 * Fills the reply options page from State.Cfg and registers the checks and stores that bring the
 * edits back. FolderOptions edits two values in a second dialog, so they wait in PackFolders and
 * DaysToKeep until a store registered by the constructor moves them to Cfg. LoadSignature changes
 * only the text in the signature edit, so a loaded signature meets the same length check as a
 * typed one.
 */
#include "config/replies_page.h"

#include "app/settings.h"
#include "config/config_checks.h"
#include "platform/code_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace {

constexpr int kRepliesHelp = 1125;
constexpr int kDaysId = 101;
constexpr int kPackFoldersId = 102;
constexpr int kSignatureMax = 255;
// Enough to find the 255 bytes the signature keeps, whatever the file's encoding.
constexpr qint64 kSignatureReadMax = 4096;

bool SameNameIgnoringCase(const QByteArray &a, const QByteArray &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TRepliesPage::TRepliesPage(AppState &state, const NotebookDialogs &dialogs, const FolderNameSource &folders,
                           QWidget *parent)
    : TConfigPage(state, dialogs, QStringLiteral("OPT_REPLIES"), kRepliesHelp, parent),
      PackFolders(state.Cfg.PackFoldersOnExit),
      DaysToKeep(QString::number(state.Cfg.DaysToKeepAutoSavedMessages)) {
    if (!Page)
        return;
    BindText(106, &Config::QuotePrefix, QStringLiteral("The quote prefix"), TextKind::PcBytes);
    BindText(130, &Config::SecondaryQuotePrefix, QStringLiteral("The secondary quote prefix"),
             TextKind::PcBytes);
    BindCfgText(110, &CfgData::QuoteHeader, QStringLiteral("The quote header"), TextKind::PcBytes);
    BindCfgText(kSignatureId, &CfgData::Signature, QStringLiteral("The signature"), TextKind::PcBytes);
    BindCheck(107, &Config::AutoSignature);
    BindCheck(113, &Config::SpellCheckRep);
    BindCheck(114, &Config::FidoTaglines);
    BindCheck(115, &Config::QuoteRep);
    BindCheck(kImportRepId, &Config::ImportRep);
    BindCheck(116, &Config::WordWrap);
    BindCheck(117, &Config::SplitLongMessages);
    BindCheck(118, &Config::AutoInternet);
    BindText(111, &Config::InternetStyle, QStringLiteral("The Internet style"), TextKind::PcBytes);
    BindText(105, &Config::FIDOStyle, QStringLiteral("The FIDO style"), TextKind::PcBytes);
    BindCheck(123, &Config::RawQuote);
    // The multi-line edit has no limit of its own.
    if (auto *signature = Control<QPlainTextEdit>(kSignatureId))
        AddCheck([signature]() -> std::optional<PageRefusal> {
            // The size is taken after conversion to PC bytes, with two bytes for each line end.
            // Three lines with 250 plain letters in total make 254 bytes and pass; with 252
            // letters they make 256 and are refused.
            if (UnicodeToOem(signature->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")))
                    .size() <= kSignatureMax)
                return std::nullopt;
            return PageRefusal{signature, QStringLiteral("The signature is longer than 255 characters.")};
        });

    if (auto *combo = Control<QComboBox>(kFolderId)) {
        // The first entry carries an empty name, so choosing it clears AutoSaveFolder. Its index 0
        // also means "no match yet" in the search below.
        combo->addItem(QLatin1String(kNoFolder), QByteArray());
        const QByteArray current = State.Cfg.AutoSaveFolder.toLatin1();
        int selected = 0;
        // Calling an empty std::function would throw, so without a source the list of names is
        // simply empty.
        for (const QByteArray &name : folders ? folders() : QList<QByteArray>()) {
            combo->addItem(OemToUnicode(name, false), name);
            if (selected == 0 && !current.isEmpty() && SameNameIgnoringCase(name, current))
                selected = combo->count() - 1;
        }
        // A folder the database does not list (it may be unreadable) is kept, not lost.
        if (selected == 0 && !current.isEmpty()) {
            combo->addItem(OemToUnicode(current, false), current);
            selected = combo->count() - 1;
        }
        combo->setCurrentIndex(selected);
        AddStore([this, combo, selected] {
            // Only a changed entry is stored, so a name that differs from the listed one in case
            // alone is not rewritten when the user leaves the list as it was.
            if (combo->currentIndex() != selected)
                State.Cfg.AutoSaveFolder = QString::fromLatin1(combo->currentData().toByteArray());
        });
    }

    const bool initialPack = PackFolders;
    const QString initialDays = DaysToKeep;
    // The day count is compared as text with what the page started with, so an untouched value is
    // never parsed or rewritten. A changed one is parsed again here, and a refused text leaves the
    // old number.
    AddStore([this, initialPack, initialDays] {
        int days = 0;
        if (PackFolders != initialPack)
            State.Cfg.PackFoldersOnExit = PackFolders;
        if (DaysToKeep != initialDays && CheckDaysToKeep(DaysToKeep, &days).isEmpty())
            State.Cfg.DaysToKeepAutoSavedMessages = days;
    });

    if (auto *load = Control<QPushButton>(kLoadSignatureId))
        connect(load, &QPushButton::clicked, this, [this] { LoadSignature(); });
    if (auto *options = Control<QPushButton>(kFolderOptionsId))
        connect(options, &QPushButton::clicked, this, [this] { FolderOptions(); });
}

// Takes the file's bytes to Unicode, then to PC bytes cut at the limit, and back to Unicode, so
// the edit shows the text as PC bytes can hold it.
void TRepliesPage::LoadSignature() {
    const QString path = Dialogs.OpenFile(this, QStringLiteral("Signature"), State.Cfg.ImportFromDir,
                                          QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(kSignatureReadMax);
    // isOpen catches a failed open and error a failed read. An empty file passes both and empties
    // the signature.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        Tell(QStringLiteral("Error"), QStringLiteral("The file could not be read: ") + path);
        return;
    }
    // A UTF-8 file cut inside a character at the read limit is still UTF-8.
    QByteArray whole = bytes;
    // A three-byte character cut after its second byte costs two chops, from 4096 to 4094 bytes.
    // The loop stops at an ASCII byte, and text that is still not UTF-8 is decoded from the uncut
    // bytes instead.
    if (whole.size() == kSignatureReadMax)
        while (!whole.isEmpty() && !IsValidUtf8(whole) && (uchar(whole.back()) & 0x80))
            whole.chop(1);
    const QString text = IsValidUtf8(whole) ? QString::fromUtf8(whole) : OemToUnicode(bytes, false);
    // The cut comes after the conversion because the limit counts PC bytes, not the bytes of the
    // file.
    QByteArray pc = UnicodeToOem(text).left(kSignatureMax);
    pc.replace('\0', ' ');
    if (auto *signature = Control<QPlainTextEdit>(kSignatureId))
        signature->setPlainText(OemToUnicode(pc, false).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

// Cancel returns before the two members are assigned, so they keep their earlier values. The
// unique_ptr deletes the dialog on every return, although the page is its parent.
void TRepliesPage::FolderOptions() {
    const std::unique_ptr<QDialog> dialog(LoadDialog(QStringLiteral("FOLDEROPTIONS"), this));
    auto *days = FindControl<QLineEdit>(dialog.get(), kDaysId);
    auto *pack = FindControl<QCheckBox>(dialog.get(), kPackFoldersId);
    if (!days || !pack)
        return;
    days->setText(DaysToKeep);
    pack->setChecked(PackFolders);
    // The same dialog runs again after a refusal, so the user corrects the typed text instead of
    // starting over.
    for (;;) {
        if (!Dialogs.RunDialog(dialog.get()))
            return;
        int value = 0;
        const QString refusal = CheckDaysToKeep(days->text(), &value);
        if (refusal.isEmpty())
            break;
        Tell(QStringLiteral("Error"), refusal);
        days->setFocus();
        days->selectAll();
    }
    DaysToKeep = days->text();
    PackFolders = pack->isChecked();
}
