/*
 * Shows the speller's dialogs and runs a spelling check over the reply editor. CheckEditorSpelling
 * opens a Speller, hands it a DialogSpellerAsk and lets CheckReply walk the text; a word put to
 * the user gets its own TSpellerPopup, whose answer travels back through the asker. The popup and
 * the TSpellerSetup it can open work on the same Speller, so changes to dictionaries and options
 * count at once and are saved when the check closes it. TEditDictionaryDialog works apart from
 * that: it reads the custom dictionary names straight from the INI file and opens one for editing.
 */
#include "write/speller_dialogs.h"

#include "app/reply_draft.h"
#include "app/settings.h"
#include "config/sounds.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "platform/help.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"
#include "write/editor_control.h"
#include "write/list_file.h"
#include "write/pick_list_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr int kPopupX = 100;
// Added when the engine's performance value goes to the scroll bar and taken off again in Accept:
// a stored 0 is set as 7, and 7 is read back as 0.
constexpr int kPerformanceOffset = 7;

void TellError(const QString &text) {
    CurrentPrompter().Ask(QStringLiteral("Error"), text, PromptIcon::Stop, PromptButtons::Ok);
}

QPushButton *ButtonOf(QDialog *dialog, int id) {
    return FindControl<QPushButton>(dialog, id);
}

void OnClick(QDialog *dialog, int id, std::function<void()> run) {
    // A button the dialog lacks is skipped. The dialog is the connection's context object, so the
    // handler goes away with it.
    if (QPushButton *button = ButtonOf(dialog, id))
        QObject::connect(button, &QPushButton::clicked, dialog, std::move(run));
}

FileChooser NewFileChooser() {
    return [](QWidget *parent, const QString &caption, const QString &dir, const QString &filter) {
        // A save dialog accepts the name of a file that does not exist yet, which lets the user
        // start a new list; without the overwrite question an existing one can be picked just as
        // well.
        return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
}

// Every word of a replacement the dictionaries know.
bool ReplacementKnown(const Speller &speller, const QString &text) {
    // The words are split under the engine's own hyphen option, so a hyphenated replacement is
    // judged as one word or as parts according to the current setting.
    const bool asOne = speller.Engine().Options() & SpellOption::HyphenatedAsOne;
    // Only NotFound fails the text; other results pass, and a text without any words counts as
    // known.
    for (const WordSpan &span : SpellWords(text, 0, asOne))
        if (speller.CheckWord(text.mid(span.Start, span.Length)).Result == WordCheck::NotFound)
            return false;
    return true;
}

// Copies the word into the replacement when the word's box gets the focus.
class CopyOnFocus : public QObject {
public:
    // The word's box is the parent and deletes this filter with itself, so the caller keeps no
    // pointer to it.
    CopyOnFocus(QLineEdit *from, QLineEdit *to) : QObject(from), From(from), To(to) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == From && event->type() == QEvent::FocusIn) {
            To->setText(From->text());
            To->setCursorPosition(int(To->text().size()));
        }
        // False lets the box go on to handle the focus event itself.
        return false;
    }

private:
    QLineEdit *From;
    QLineEdit *To;
};

} // namespace

// The setup dialog.

TSpellerSetup::TSpellerSetup(Speller &speller, QWidget *parent)
    : ChooseStandard(DefaultFileChooser()), ChooseCustom(NewFileChooser()), Owner(speller),
      Window(LoadDialog(QStringLiteral("SpellerSetup"), parent)) {
    // When the dialog did not load, no control is touched and Exec returns false.
    if (!Window)
        return;
    Window->setObjectName(QStringLiteral("SpellerSetup"));
    Standards = FindControl<QListWidget>(Window.get(), 114);
    Customs = FindControl<QListWidget>(Window.get(), 111);
    const SpellEngine &engine = Owner.Engine();
    for (const SpellOptionBox &box : kSpellOptionBoxes)
        if (auto *check = FindControl<QCheckBox>(Window.get(), box.Id))
            check->setChecked(engine.Options() & box.Bit);
    if (auto *bar = FindControl<QScrollBar>(Window.get(), 117))
        bar->setValue(engine.Performance() + kPerformanceOffset);
    if (auto *limit = FindControl<QSpinBox>(Window.get(), 119)) {
        // The range has to be set before the value, because a spin box clamps a new value to the
        // range it has at that moment.
        limit->setRange(1, SpellEngine::kMaxSuggestionLimit);
        limit->setValue(engine.SuggestionLimit());
    }
    Fill();
    OnClick(Window.get(), 115, [this] { AddStandard(); });
    OnClick(Window.get(), 112, [this] { AddCustom(); });
    OnClick(Window.get(), 116, [this] { Remove(DictionaryKind::Standard); });
    OnClick(Window.get(), 113, [this] { Remove(DictionaryKind::Custom); });
    OnClick(Window.get(), 1, [this] { Accept(); });
    OnClick(Window.get(), 2, [this] { Window->reject(); });
    OnClick(Window.get(), 998, [] { CurrentHelp().ShowContext(kSpellerHelpContext); });
}

TSpellerSetup::~TSpellerSetup() = default;

bool TSpellerSetup::Exec() {
    // False on cancel or without a window. Dictionaries added or removed meanwhile have already
    // changed the engine; the options, the limit and the performance value reach it only through
    // Accept.
    return Window && Window->exec() == QDialog::Accepted;
}

// Rebuilds both lists from the engine after each change. Rows follow the engine's order, which is
// what lets Remove pass a row number as the dictionary index.
void TSpellerSetup::Fill() {
    const SpellEngine &engine = Owner.Engine();
    const std::pair<QListWidget *, DictionaryKind> lists[] = {{Standards, DictionaryKind::Standard},
                                                              {Customs, DictionaryKind::Custom}};
    for (const auto &[list, kind] : lists) {
        if (!list)
            continue;
        list->clear();
        for (int i = 0; i < engine.DictionaryCount(kind); ++i)
            list->addItem(engine.DictionaryName(kind, i));
    }
}

void TSpellerSetup::AddStandard() {
    const QString path =
        ChooseStandard(Window.get(), QStringLiteral("Add Standard Dictionary"), Owner.Engine().DictionaryDir,
                       QStringLiteral("Hunspell dictionaries (*.dic)"));
    // The file dialog gives an empty path when it is cancelled.
    if (path.isEmpty())
        return;
    if (!Owner.Engine().OpenDictionary(DictionaryKind::Standard, path, false))
        TellError(QLatin1String(kStandardLoadError));
    Fill();
}

void TSpellerSetup::AddCustom() {
    QString path = ChooseCustom(Window.get(), QStringLiteral("Add Custom Dictionary"), Owner.ProgramDir(),
                                QStringLiteral("Custom (*.vtc *.dic)"));
    if (path.isEmpty())
        return;
    // A typed "words" becomes "words.dic", while "words.vtc" stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".dic");
    if (!Owner.Engine().OpenDictionary(DictionaryKind::Custom, path, false))
        TellError(QLatin1String(kCustomLoadError));
    Fill();
}

void TSpellerSetup::Remove(DictionaryKind kind) {
    QListWidget *list = kind == DictionaryKind::Standard ? Standards : Customs;
    const int row = list ? list->currentRow() : -1;
    // A missing list gives row -1 and stops here before the pointer is used. The current row must
    // also be selected, since a list can have a current row that is not highlighted.
    if (row < 0 || !list->item(row)->isSelected()) {
        TellError(QLatin1String(kind == DictionaryKind::Standard ? kNoStandardToRemove : kNoCustomToRemove));
        return;
    }
    Owner.Engine().RemoveDictionary(kind, row);
    Fill();
}

void TSpellerSetup::Accept() {
    SpellEngine &engine = Owner.Engine();
    // Starting from the current options keeps the bits that no box stands for. For the listed
    // boxes the bit follows the check mark, and a box missing from the dialog clears its bit.
    int options = engine.Options() | SpellOption::Always;
    for (const SpellOptionBox &box : kSpellOptionBoxes) {
        const auto *check = FindControl<QCheckBox>(Window.get(), box.Id);
        options = check && check->isChecked() ? options | box.Bit : options & ~box.Bit;
    }
    engine.SetOptions(options);
    if (const auto *limit = FindControl<QSpinBox>(Window.get(), 119))
        engine.SetSuggestionLimit(limit->value());
    if (const auto *bar = FindControl<QScrollBar>(Window.get(), 117))
        engine.SetPerformance(bar->value() - kPerformanceOffset);
    Window->accept();
}

// The popup.

TSpellerPopup::TSpellerPopup(Speller &speller, const QString &word, bool atTop, bool beforeStore,
                             QWidget *parent)
    : ChooseStandard(DefaultFileChooser()), ChooseCustom(NewFileChooser()), Owner(speller), Word(word),
      Window(LoadDialog(QStringLiteral("SpellerPopup"), parent)) {
    if (!Window)
        return;
    QDialog *dialog = Window.get();
    dialog->setObjectName(QStringLiteral("SpellerPopup"));
    auto *wordBox = FindControl<QLineEdit>(dialog, 101);
    auto *replacement = FindControl<QLineEdit>(dialog, 102);
    auto *suggestions = FindControl<QListWidget>(dialog, 109);
    auto *customs = FindControl<QComboBox>(dialog, 110);
    // Later methods use these four controls mostly without a null check, so a dialog lacking one
    // is dropped whole and Exec then answers cancel.
    if (!wordBox || !replacement || !suggestions || !customs) {
        Window.reset();
        return;
    }
    wordBox->setText(word);
    wordBox->installEventFilter(new CopyOnFocus(wordBox, replacement));
    FillCustoms();
    if (Owner.Engine().Options() & SpellOption::AutoSuggest) {
        FillSuggestions(Owner.Engine().Suggest(word));
        // FillSuggestions leaves the replacement alone when there is nothing to suggest, so the
        // word itself is put there as a start for editing.
        if (suggestions->count() == 1 && suggestions->item(0)->text() == QLatin1String(kNoSuggestions))
            replacement->setText(word);
    } else {
        replacement->setText(word);
    }

    QObject::connect(replacement, &QLineEdit::textChanged, dialog, [this] { UpdateButtons(); });
    QObject::connect(suggestions, &QListWidget::currentTextChanged, dialog,
                     [this, replacement](const QString &text) {
                         // Filling shuts out the row changes FillSuggestions causes itself; only
                         // moves made by the user copy a suggestion from here. Entries starting
                         // with "<" are not taken as words.
                         if (!Filling && !text.isEmpty() && !text.startsWith(QLatin1Char('<')))
                             replacement->setText(text);
                     });
    QObject::connect(suggestions, &QListWidget::itemDoubleClicked, dialog, [this](QListWidgetItem *item) {
        if (item && !item->text().startsWith(QLatin1Char('<')))
            Replace(false);
    });
    // The activated signal comes only from a choice by the user, so FillCustoms can set the index
    // without changing the default dictionary.
    QObject::connect(customs, &QComboBox::activated, dialog, [this](int index) {
        Owner.DefaultCustomDictionary = Owner.Engine().DictionaryValue(DictionaryKind::Custom, index);
    });
    OnClick(dialog, 103, [this] { Finish(kSpellIgnore); });
    OnClick(dialog, 104, [this] {
        // The engine is given the word the popup was opened for, not the edited replacement. To
        // the caller the answer looks like a single ignore.
        Owner.Engine().IgnoreAll(Word);
        Finish(kSpellIgnore);
    });
    OnClick(dialog, 105, [this] { Replace(false); });
    OnClick(dialog, 106, [this] { Replace(true); });
    OnClick(dialog, 107, [this] { Add(); });
    OnClick(dialog, 108, [this] { Suggest(); });
    OnClick(dialog, 111, [this] { Options(); });
    // Closes without Finish, so the cancel answer set in Exec stands.
    OnClick(dialog, 2, [this] { Window->reject(); });
    OnClick(dialog, 113, [this] { Finish(kSpellStop); });
    OnClick(dialog, 998, [] { CurrentHelp().ShowContext(kSpellerHelpContext); });
    if (QPushButton *stop = ButtonOf(dialog, 113))
        stop->setEnabled(beforeStore);
    UpdateButtons();
    // The dialog opens on the replacement: a focus on the word would copy it over the suggestion.
    replacement->setFocus();

    // The size has to be settled first, as the position below is worked out from the height.
    dialog->adjustSize();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    const int frames = dialog->frameGeometry().height() - dialog->height();
    // At the bottom, a 400 pixel dialog with 30 pixels of frame on a 1080 pixel screen goes to y =
    // 650. A dialog taller than the screen is held at 0.
    dialog->move(kPopupX, atTop ? 0 : qMax(0, screenHeight - dialog->height() - frames));
}

TSpellerPopup::~TSpellerPopup() = default;

SpellAnswer TSpellerPopup::Exec() {
    if (!Window)
        return {kSpellCancel, {}};
    // Cancel is set beforehand, so closing the window by any way that does not pass through Finish
    // counts as cancel.
    Answer = {kSpellCancel, {}};
    Window->exec();
    return Answer;
}

void TSpellerPopup::Finish(int result) {
    // The result is stored before accept() ends the dialog's loop, since Exec returns Answer right
    // after it.
    Answer.Result = result;
    Window->accept();
}

void TSpellerPopup::FillCustoms() {
    auto *customs = FindControl<QComboBox>(Window.get(), 110);
    customs->clear();
    const SpellEngine &engine = Owner.Engine();
    for (int i = 0; i < engine.DictionaryCount(DictionaryKind::Custom); ++i)
        customs->addItem(engine.DictionaryName(DictionaryKind::Custom, i));
    // With no custom dictionary the index is -1, which leaves the box without a current entry;
    // UpdateButtons then disables Add.
    customs->setCurrentIndex(Owner.DefaultCustomIndex());
    UpdateButtons();
}

void TSpellerPopup::FillSuggestions(const QStringList &suggestions) {
    auto *list = FindControl<QListWidget>(Window.get(), 109);
    auto *replacement = FindControl<QLineEdit>(Window.get(), 102);
    // Set while the list is rebuilt, so that the row handler stays quiet and the replacement is
    // written just once, below.
    Filling = true;
    list->clear();
    if (suggestions.isEmpty()) {
        list->addItem(QLatin1String(kNoSuggestions));
    } else {
        list->addItems(suggestions);
        list->setCurrentRow(0);
        replacement->setText(suggestions.first());
    }
    Filling = false;
    UpdateButtons();
}

void TSpellerPopup::UpdateButtons() {
    QDialog *dialog = Window.get();
    const auto *replacement = FindControl<QLineEdit>(dialog, 102);
    const auto *customs = FindControl<QComboBox>(dialog, 110);
    if (!replacement || !customs)
        return;
    const QString text = replacement->text();
    const bool usable = !text.isEmpty() && !text.startsWith(QLatin1Char('<'));
    // For the word "teh", a replacement "the" enables both replace buttons and makes Replace the
    // default; "teh" itself leaves only Suggest enabled and makes Ignore the default.
    const bool differs = usable && text != Word;
    if (QPushButton *add = ButtonOf(dialog, 107))
        add->setEnabled(!customs->currentText().isEmpty());
    if (QPushButton *suggest = ButtonOf(dialog, 108))
        suggest->setEnabled(usable);
    QPushButton *replace = ButtonOf(dialog, 105);
    if (replace)
        replace->setEnabled(differs);
    if (QPushButton *all = ButtonOf(dialog, 106))
        all->setEnabled(differs);
    // Enter replaces when it can, else ignores.
    QPushButton *ignore = ButtonOf(dialog, 103);
    if (replace && ignore) {
        replace->setDefault(differs);
        ignore->setDefault(!differs);
    }
}

void TSpellerPopup::Replace(bool everywhere) {
    const auto *box = FindControl<QLineEdit>(Window.get(), 102);
    // One line only: a pasted break would add a line to the reply.
    const QString replacement = OneLineEntry(box->text());
    // The disabled buttons are not enough of a guard: a double click on a suggestion comes here
    // too, and OneLineEntry may have changed the text.
    if (replacement.isEmpty() || replacement.startsWith(QLatin1Char('<')) || replacement == Word)
        return;
    // The question is asked only when the option is on and some word of the replacement is
    // unknown. Any answer but Yes returns to the open popup with nothing changed.
    if ((Owner.Engine().Options() & SpellOption::CheckReplacements) &&
        !ReplacementKnown(Owner, replacement) &&
        CurrentPrompter().Ask(QStringLiteral("Speller"), replacement + QLatin1String(kReplaceAnywaySuffix),
                              PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The engine is given the pair here; the answer for the current word is the same in both
    // cases.
    if (everywhere)
        Owner.Engine().ReplaceAll(Word, replacement);
    Answer.Replacement = replacement;
    Finish(kSpellReplace);
}

void TSpellerPopup::Add() {
    const auto *customs = FindControl<QComboBox>(Window.get(), 110);
    const int index = customs->currentIndex();
    if (index < 0)
        return;
    // Adds the word the popup was opened for to the dictionary shown in the box, whatever the
    // replacement says. After an error message the popup still closes with ignore.
    const DictionaryAddResult added = Owner.Engine().AddWord(Word, index);
    if (!added.Ok)
        TellError(added.Error);
    Finish(kSpellIgnore);
}

void TSpellerPopup::Suggest() {
    const auto *box = FindControl<QLineEdit>(Window.get(), 102);
    // Suggestions are looked up for the text in the replacement box, so the user can edit a guess
    // and ask again.
    const QString text = box->text();
    if (text.isEmpty() || text.startsWith(QLatin1Char('<')))
        return;
    FillSuggestions(Owner.Engine().Suggest(text));
}

void TSpellerPopup::Options() {
    TSpellerSetup setup(Owner, Window.get());
    // The setup dialog takes over this popup's file choosers, so a chooser replaced on the popup
    // works there as well.
    setup.ChooseStandard = ChooseStandard;
    setup.ChooseCustom = ChooseCustom;
    setup.Exec();
    // Refilled even after a cancel, because the dictionary list may have changed before it.
    FillCustoms();
}

// The program's answers.

SpellAnswer DialogSpellerAsk::AskUser(Speller &speller, const QString &word, bool atTop) {
    return TSpellerPopup(speller, word, atTop, BeforeStore, Parent).Exec();
}

void DialogSpellerAsk::ChooseDictionaries(Speller &speller) {
    TSpellerSetup(speller, Parent).Exec();
}

CheckStatus CheckEditorSpelling(AppState &state, TEditorControl &editor, const ReplyDraft &draft,
                                bool beforeStore, QWidget *parent) {
    Speller speller(state);
    speller.Open();
    DialogSpellerAsk ask(parent, beforeStore);
    // The speller keeps only the pointer, so the asker has to stay alive until the check is over.
    speller.SetAsker(&ask);
    EditorSpellText text(editor);
    CheckReplyOptions options;
    // A check started from the editor begins at the start of the caret's line; before a store, the
    // start is left at the CheckReplyOptions defaults.
    if (!beforeStore) {
        const auto [paragraph, offset] = text.CaretLineStart();
        options.FromParagraph = paragraph;
        options.FromOffset = offset;
    }
    options.QuotePrefix = OemToUnicode(draft.QuotePrefixText, false);
    options.SecondQuotePrefix = OemToUnicode(draft.SecondQuotePrefixText, false);
    options.ConfirmationMessages = state.Cfg.ConfirmationMessages;
    options.BeforePopup = [&state] { PlayEventSound(state, snd_SpellError); };
    const CheckStatus status = CheckReply(speller, text, options);
    // Runs whatever the status, so dictionaries and options changed during a cancelled check are
    // written too.
    speller.Close();
    return status;
}

// Private dictionaries.

TEditDictionaryDialog::TEditDictionaryDialog(AppState &state, QWidget *parent)
    : State(state), Parent(parent), Window(LoadDialog(QStringLiteral("EDITDIC"), parent)) {
    if (!Window)
        return;
    Window->setObjectName(QStringLiteral("EDITDIC"));
    List = FindControl<QListWidget>(Window.get(), 101);
    if (List)
        QObject::connect(List, &QListWidget::itemDoubleClicked, Window.get(), [this] { Edit(); });
    OnClick(Window.get(), 1, [this] { Edit(); });
    OnClick(Window.get(), 2, [this] { Window->reject(); });
}

TEditDictionaryDialog::~TEditDictionaryDialog() = default;

QStringList TEditDictionaryDialog::PrivateDictionaries(const AppState &state) {
    const QString ini = ResolveIniName(state.Run.IniFile);
    const IniFile file(ini);
    QStringList values;
    for (int n = 1; n <= SpellEngine::kMaxDictionaries; ++n) {
        // The section and key names must match those Speller reads and writes, or this list no
        // longer shows the speller's dictionaries.
        const QString value = file.value(QLatin1String(kSpellerSection),
                                         QStringLiteral("CUSTOM_DICTIONARY_%1").arg(n), QString());
        if (!value.trimmed().isEmpty())
            values.append(value);
    }
    return values;
}

QString TEditDictionaryDialog::DictionaryPath(const AppState &state, const QString &value) {
    // A value with a slash of either kind is taken as a path and only has its backslashes turned,
    // "lists\my.dic" giving "lists/my.dic"; a bare name is looked up in the program directory.
    if (value.contains(QLatin1Char('/')) || value.contains(QLatin1Char('\\')))
        return QString(value).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return PathNoCase(state.ProgramDir, value.trimmed());
}

void TEditDictionaryDialog::Exec() {
    const QStringList values = PrivateDictionaries(State);
    // Tested before the window, so the user is told about an empty list even when the dialog did
    // not load.
    if (values.isEmpty()) {
        TellError(QLatin1String(kNoPrivateDictionaries));
        return;
    }
    if (!Window || !List)
        return;
    List->addItems(values);
    List->setCurrentRow(0);
    Window->exec();
}

void TEditDictionaryDialog::Edit() {
    const QListWidgetItem *item = List ? List->currentItem() : nullptr;
    if (!item)
        return;
    // The path is taken from the item before the dialog closes. The pick list then gets Parent as
    // its owner, not this closing window, and runs inside this handler, so Exec returns only after
    // it.
    const QString path = DictionaryPath(State, item->text());
    Window->accept();
    TPickListDialog(State, QStringLiteral("Edit Dictionary"), path, Parent).Exec();
}
