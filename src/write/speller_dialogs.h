#pragma once
// The speller's windows: the popup over a word not found ("SpellerPopup"), the options and
// dictionaries ("SpellerSetup"), the private dictionary chooser ("EDITDIC"), and the check of an
// editor's text that shows them.
#include "write/check_reply.h"
#include "write/editor_spell_text.h"
#include "write/header_dialog.h"
#include "write/speller.h"

#include <QString>

#include <memory>

class AppState;
class QDialog;
class QListWidget;
class QWidget;
class TEditorControl;
struct ReplyDraft;

inline constexpr char kReplaceAnywaySuffix[] = " was not found in dictionary, replace anyway?";
inline constexpr char kNoStandardToRemove[] = "You have not select a standard dictionary to remove!";
inline constexpr char kNoCustomToRemove[] = "You have not select a custom dictionary to remove!";
inline constexpr char kNoPrivateDictionaries[] = "You do not have any private dictionaries installed!";
inline constexpr char kNoSuggestions[] = "<no suggestions>";

// The box ids of the option bits, in order.
struct SpellOptionBox {
    int Id;
    int Bit;
};
inline constexpr SpellOptionBox kSpellOptionBoxes[] = {
    {102, SpellOption::AutoSuggest},       {103, SpellOption::ExactCase},
    {104, SpellOption::IgnoreFullCaps},    {105, SpellOption::IgnorePartialNumbers},
    {106, SpellOption::IgnorePureNumbers}, {107, SpellOption::HyphenatedAsOne},
    {108, SpellOption::CheckReplacements},
};

class TSpellerSetup {
public:
    TSpellerSetup(Speller &speller, QWidget *parent = nullptr);
    ~TSpellerSetup();
    // True on OK, which sets the options, the limit and the performance.
    bool Exec();
    QDialog *Dialog() const { return Window.get(); }

    // The Hunspell dictionary to add (an existing .dic) and the custom list to add (may be new).
    FileChooser ChooseStandard;
    FileChooser ChooseCustom;

private:
    void Fill();
    void AddStandard();
    void AddCustom();
    void Remove(DictionaryKind kind);
    void Accept();

    Speller &Owner;
    std::unique_ptr<QDialog> Window;
    QListWidget *Standards = nullptr;
    QListWidget *Customs = nullptr;
};

class TSpellerPopup {
public:
    // beforeStore enables "Cancel && Save RE&P", which only a check before a store can honour.
    TSpellerPopup(Speller &speller, const QString &word, bool atTop, bool beforeStore,
                  QWidget *parent = nullptr);
    ~TSpellerPopup();
    SpellAnswer Exec();
    QDialog *Dialog() const { return Window.get(); }

    // For the setup dialog opened by "&Options".
    FileChooser ChooseStandard;
    FileChooser ChooseCustom;

private:
    void FillCustoms();
    void FillSuggestions(const QStringList &suggestions);
    void UpdateButtons();
    void Finish(int result);
    void Replace(bool everywhere);
    void Add();
    void Suggest();
    void Options();

    Speller &Owner;
    QString Word;
    std::unique_ptr<QDialog> Window;
    SpellAnswer Answer;
    bool Filling = false;
};

// Shows the program's dialogs for the speller, parented to parent.
class DialogSpellerAsk : public SpellerAsk {
public:
    DialogSpellerAsk(QWidget *parent, bool beforeStore) : Parent(parent), BeforeStore(beforeStore) {}
    SpellAnswer AskUser(Speller &speller, const QString &word, bool atTop) override;
    void ChooseDictionaries(Speller &speller) override;

private:
    QWidget *Parent;
    bool BeforeStore;
};

// Checks the editor's text: from line 1 before a store, else from the caret's line. Opens and
// closes the speller on the settings.
CheckStatus CheckEditorSpelling(AppState &state, TEditorControl &editor, const ReplyDraft &draft,
                                bool beforeStore, QWidget *parent);

// "EDITDIC" over the custom dictionaries of the settings; OK or a double-click edits the chosen one.
class TEditDictionaryDialog {
public:
    TEditDictionaryDialog(AppState &state, QWidget *parent = nullptr);
    ~TEditDictionaryDialog();
    // The message when there is none; else the dialog, then the pick-list editor on the chosen file.
    void Exec();
    QDialog *Dialog() const { return Window.get(); }
    // The "CUSTOM_DICTIONARY_" values that are not blank, in order.
    static QStringList PrivateDictionaries(const AppState &state);
    // The file a value names: as given with a directory, else in the program directory.
    static QString DictionaryPath(const AppState &state, const QString &value);

private:
    void Edit();

    AppState &State;
    QWidget *Parent;
    std::unique_ptr<QDialog> Window;
    QListWidget *List = nullptr;
};
