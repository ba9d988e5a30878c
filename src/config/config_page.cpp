/*
 * Forms the base of the settings pages: it places a dialog template in a widget, fills its
 * controls from AppState and registers closures that later check and store them. A derived page
 * calls the Bind functions while it is being built; Check and Store then run the closures in the
 * order they were added. Each binding remembers what its control showed at the start and writes
 * only when that has changed. A stored value the control cannot show exactly therefore survives an
 * OK that did not touch it.
 */
#include "config/config_page.h"

#include "app/settings.h"
#include "config/config_checks.h"
#include "packet/directory_picker.h"
#include "platform/code_page.h"
#include "platform/help.h"
#include "platform/prompt.h"
#include "write/get_string_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kHelpId = 998;
constexpr int kCfgTextMax = 255;

// Finds the length limit by comparing member pointers with the key table; a field without an entry
// there gets the general limit.
int MaxLengthOf(QString Config::*field) {
    for (const ConfigKey &key : ConfigKeys())
        if (key.TextField == field)
            return key.MaxLength;
    return kCfgTextMax;
}

// The text of a line edit or of a multi-line edit (its line ends as "\r\n").
QString TextOf(QWidget *w) {
    // A widget of any other kind yields an empty text.
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return plain->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return {};
}

// The line edit gets its limit before its text, so an overlong value is cut on loading. The
// multi-line edit has no limit here; its text is cut when stored. Its "\r\n" becomes "\n", which
// TextOf reverses.
void SetTextOf(QWidget *w, const QString &text, int maxLength) {
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        line->setMaxLength(maxLength);
        line->setText(text);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        plain->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
}

} // namespace

// Each dialog is a replaceable function. Those for font and colour turn a cancelled dialog into
// nullopt, so callers can tell it from a choice.
NotebookDialogs NotebookDialogs::Standard() {
    NotebookDialogs d;
    d.OpenFile = [](QWidget *parent, const QString &caption, const QString &dir, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    };
    d.PickDir = [](QWidget *parent, QString &path, const QString &prompt) {
        return PickDirectory(parent, path, prompt);
    };
    d.ChooseFont = [](QWidget *parent, const QFont &current) -> std::optional<QFont> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current, parent);
        if (!ok)
            return std::nullopt;
        return font;
    };
    d.ChooseColour = [](QWidget *parent, const QColor &current) -> std::optional<QColor> {
        const QColor colour = QColorDialog::getColor(current, parent);
        // QColorDialog reports a cancel by returning an invalid colour.
        if (!colour.isValid())
            return std::nullopt;
        return colour;
    };
    d.AskText = [](QWidget *parent, QString &text, const QString &caption, const QString &prompt,
                   int maxChars) { return TGetStringDialog::Run(parent, text, caption, prompt, maxChars); };
    d.RunDialog = [](QDialog *dialog) { return dialog->exec() == QDialog::Accepted; };
    return d;
}

// The stored string carries one PC byte in each character, so U+0082 stands for byte 0x82 and not
// for that Unicode character. toLatin1 recovers the bytes before the conversion.
QString ShownPcText(const QString &pcBytes) {
    return OemToUnicode(pcBytes.toLatin1(), false);
}

// The reverse of ShownPcText. Characters the PC set lacks would be replaced, so CheckMessageText
// has to pass first.
QString StoredPcText(const QString &shown) {
    return QString::fromLatin1(UnicodeToOem(shown));
}

// Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor ToColour(Rgb32 colour) {
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The inverse packing; the alpha value is dropped.
Rgb32 ToRgb32(const QColor &colour) {
    return Rgb32(colour.red()) | (Rgb32(colour.green()) << 8) | (Rgb32(colour.blue()) << 16);
}

TConfigPage::TConfigPage(AppState &state, const NotebookDialogs &dialogs, const QString &templateName,
                         int helpContext, QWidget *parent)
    : QWidget(parent), State(state), Dialogs(dialogs) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Leaves just the empty layout, for a page that adds its own widget.
    if (templateName.isEmpty())
        return;
    Page = LoadDialog(templateName, this);
    if (!Page)
        return;
    // The template is a dialog; as a page it is a plain child.
    Page->setWindowFlags(Qt::Widget);
    layout->addWidget(Page);
    // The context number is captured by value, because the click comes long after the constructor
    // has returned.
    if (auto *help = Control<QPushButton>(kHelpId))
        connect(help, &QPushButton::clicked, this, [helpContext] { CurrentHelp().ShowContext(helpContext); });
}

// The first refusal ends the run, so the order of AddCheck calls decides which one the user sees.
std::optional<PageRefusal> TConfigPage::Check() {
    for (const auto &check : Checks)
        if (std::optional<PageRefusal> refusal = check())
            return refusal;
    return std::nullopt;
}

// Nothing is checked again here, so Check must have passed before.
void TConfigPage::Store() {
    for (const auto &store : Stores)
        store();
}

void TConfigPage::AddCheck(std::function<std::optional<PageRefusal>()> check) {
    Checks.append(std::move(check));
}

void TConfigPage::AddStore(std::function<void()> store) {
    Stores.append(std::move(store));
}

void TConfigPage::Tell(const QString &caption, const QString &text, bool stop) const {
    CurrentPrompter().Ask(caption, text, stop ? PromptIcon::Stop : PromptIcon::Exclamation,
                          PromptButtons::Ok);
}

void TConfigPage::BindCheck(int id, bool Config::*field) {
    auto *box = Control<QAbstractButton>(id);
    // A control missing from the template leaves its setting unbound and therefore unchanged.
    if (!box)
        return;
    box->setChecked(State.Cfg.*field);
    const bool initial = box->isChecked();
    AddStore([this, box, field, initial] {
        if (box->isChecked() != initial)
            State.Cfg.*field = box->isChecked();
    });
}

// Any value but 0 shows as ticked. A stored 2 stays 2 while the box ends as it began; clearing it
// stores 0, and ticking a box that began clear stores 1.
void TConfigPage::BindIntCheck(int id, int Config::*field) {
    auto *box = Control<QAbstractButton>(id);
    if (!box)
        return;
    box->setChecked(State.Cfg.*field != 0);
    const bool initial = box->isChecked();
    AddStore([this, box, field, initial] {
        if (box->isChecked() != initial)
            State.Cfg.*field = box->isChecked() ? 1 : 0;
    });
}

void TConfigPage::BindText(int id, QString Config::*field, const QString &label, TextKind kind) {
    QWidget *edit = Control<QWidget>(id);
    if (!edit)
        return;
    const int maxLength = MaxLengthOf(field);
    SetTextOf(edit, kind == TextKind::PcBytes ? ShownPcText(State.Cfg.*field) : State.Cfg.*field, maxLength);
    // Read back from the control and not from the state, since loading may have cut or converted
    // the text. Comparing with the state would take that for an edit.
    const QString initial = TextOf(edit);
    AddCheck([edit, label, kind, initial]() -> std::optional<PageRefusal> {
        const QString text = TextOf(edit);
        // Unchanged text is not checked, so an old value that breaks the rule cannot block OK.
        if (text == initial)
            return std::nullopt;
        const QString refusal =
            kind == TextKind::PcBytes ? CheckMessageText(label, text) : CheckSettingsText(label, text);
        if (refusal.isEmpty())
            return std::nullopt;
        return PageRefusal{edit, refusal};
    });
    AddStore([this, edit, field, kind, initial, maxLength] {
        const QString text = TextOf(edit);
        // The cut comes after the conversion, so for PcBytes the limit counts PC bytes and not the
        // characters shown.
        if (text != initial)
            State.Cfg.*field = (kind == TextKind::PcBytes ? StoredPcText(text) : text).left(maxLength);
    });
}

// Works as BindText does, but on the CFG data, where each field bound here has the same limit of
// 255.
void TConfigPage::BindCfgText(int id, QString CfgData::*field, const QString &label, TextKind kind) {
    QWidget *edit = Control<QWidget>(id);
    if (!edit)
        return;
    SetTextOf(edit, kind == TextKind::PcBytes ? ShownPcText(State.Data.*field) : State.Data.*field,
              kCfgTextMax);
    const QString initial = TextOf(edit);
    AddCheck([edit, label, kind, initial]() -> std::optional<PageRefusal> {
        const QString text = TextOf(edit);
        if (text == initial)
            return std::nullopt;
        const QString refusal =
            kind == TextKind::PcBytes ? CheckMessageText(label, text) : CheckSettingsText(label, text);
        if (refusal.isEmpty())
            return std::nullopt;
        return PageRefusal{edit, refusal};
    });
    AddStore([this, edit, field, kind, initial] {
        const QString text = TextOf(edit);
        if (text != initial)
            State.Data.*field = (kind == TextKind::PcBytes ? StoredPcText(text) : text).left(kCfgTextMax);
    });
}

// Returns the control's id, not its value, or -1 when none is ticked. Ids without a control are
// skipped.
int TConfigPage::TickedRadio(const QList<std::pair<int, int>> &radios) const {
    for (const auto &[id, value] : radios)
        if (auto *radio = Control<QAbstractButton>(id); radio && radio->isChecked())
            return id;
    return -1;
}

// get is called only while binding; set is kept for the store.
void TConfigPage::BindRadioValue(const QList<std::pair<int, int>> &radios, std::function<int()> get,
                                 std::function<void(int)> set) {
    for (const auto &[id, value] : radios)
        if (auto *radio = Control<QAbstractButton>(id))
            radio->setChecked(value == get());
    // With radios for 0 to 2 and a stored 7, none is ticked and this is -1. If it is still -1 at
    // the store, set is not called and the 7 remains.
    const int initial = TickedRadio(radios);
    // A value no radio stands for stays as it is unless the user ticks another.
    AddStore([this, radios, set = std::move(set), initial] {
        const int ticked = TickedRadio(radios);
        if (ticked == initial)
            return;
        for (const auto &[id, value] : radios)
            if (id == ticked)
                set(value);
    });
}

void TConfigPage::BindRadios(const QList<std::pair<int, int>> &radios, int Config::*field) {
    BindRadioValue(
        radios, [this, field] { return State.Cfg.*field; }, [this, field](int v) { State.Cfg.*field = v; });
}

// The values in the list must fit a qint16, because the store narrows them.
void TConfigPage::BindCfgRadios(const QList<std::pair<int, int>> &radios, qint16 CfgData::*field) {
    BindRadioValue(
        radios, [this, field] { return int(State.Data.*field); },
        [this, field](int v) { State.Data.*field = qint16(v); });
}
