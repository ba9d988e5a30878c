#include "app/main_frame.h"
#include "app/settings.h"
#include "packet/conf_table.h"
#include "platform/help.h"
#include "platform/ini_file.h"
#include "platform/wave_player.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "support/frame_fixture.h"
#include "support/modal_script.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"
#include "support/window_env.h"
#include "write/editor_control.h"
#include "write/pick_list_dialog.h"
#include "write/speller_dialogs.h"
#include "write/write_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>

namespace {

// The number the packet gives this conference, which is not its position in the conference table;
// Editor() has to translate it with IndexOf.
constexpr quint16 kGeneral = 7;

// The literals are joined at compile time, so RAVLEN_TEST_DATA must be defined by the build as a
// string literal, not a variable.
QString LatinDic() {
    return QStringLiteral(RAVLEN_TEST_DATA "/spelling/latin1.dic");
}

// Needs a running application object, since the folder is taken relative to the executable. mkpath
// creates missing parents and succeeds when the folder is already there, so repeated calls are
// harmless.
QString ShotDir() {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    return dir;
}

// Stands in for the sound output and keeps the file names it is asked to play. It registers itself
// for its own lifetime and leaves no player at all behind, rather than restoring a previous one,
// so two of these should not overlap.
class RecordingPlayer : public WavePlayer {
public:
    RecordingPlayer() { SetWavePlayer(this); }
    ~RecordingPlayer() override { SetWavePlayer(nullptr); }
    void Play(const QString &file, int) override { Played.append(file); }
    QStringList Played;
};

// Same scheme as RecordingPlayer, for help requests: the context numbers are kept in call order
// and the global viewer is cleared on destruction.
class RecordingHelp : public HelpViewer {
public:
    RecordingHelp() { SetHelp(this); }
    ~RecordingHelp() override { SetHelp(nullptr); }
    void ShowContext(int context) override { Contexts.append(context); }
    QList<int> Contexts;
};

// A failed check here marks the test as failed but returns just from this helper, so the caller
// carries on. Checking for enabled matters because click() on a disabled button silently does
// nothing.
void Click(QDialog *dialog, int id) {
    QPushButton *button = FindControl<QPushButton>(dialog, id);
    QVERIFY2(button, qPrintable(QStringLiteral("no button %1").arg(id)));
    QVERIFY2(button->isEnabled(), qPrintable(QStringLiteral("button %1 is disabled").arg(id)));
    button->click();
}

// A missing button reads as disabled, the same as one that is greyed out.
bool Enabled(QDialog *dialog, int id) {
    const QPushButton *button = FindControl<QPushButton>(dialog, id);
    return button && button->isEnabled();
}

// Returns the texts from top to bottom. A missing list gives the same empty result as a list
// without rows.
QStringList Items(QDialog *dialog, int id) {
    QStringList items;
    if (auto *list = FindControl<QListWidget>(dialog, id))
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
    return items;
}

// The odd fallback text makes a missing edit field show up in a failed comparison; an empty string
// could match a row that expects an empty field.
QString Replacement(QDialog *dialog) {
    const auto *edit = FindControl<QLineEdit>(dialog, 102);
    return edit ? edit->text() : QStringLiteral("<no 102>");
}

// setText emits textChanged but not textEdited, so the dialog sees this as a change made by the
// program, not as typing.
void SetReplacement(QDialog *dialog, const QString &text) {
    auto *edit = FindControl<QLineEdit>(dialog, 102);
    QVERIFY(edit);
    edit->setText(text);
}

// A speller on an INI file of its own in a temporary program directory.
struct SpellerEnv {
    // Removed with this object, so a Speller made here must be destroyed first. Declaring the
    // environment before the speller in a test gives that order.
    QTemporaryDir Dir;
    QString Ini() const { return Dir.filePath("RAVLEN.INI"); }
    // An empty body leaves the INI file untouched. The first call in a fresh directory therefore
    // starts without settings, while a later call reads what an earlier speller left there, which
    // popupAnswers uses to check that an added word lasts.
    std::unique_ptr<Speller> Make(const QByteArray &body = {}) {
        if (!body.isEmpty())
            WriteAll(Ini(), "[VTSpeller]\r\n" + body);
        auto speller = std::make_unique<Speller>(Ini(), Dir.path());
        speller->Open();
        return speller;
    }
};

// One personal message in General, number 11. The draft built in Editor() refers to that same
// number and sender.
PacketFixture Packet() {
    PacketFixture f;
    f.SetBbs("Test BBS", "TestBBS").SetUser("TEST USER");
    f.AddConference(0, "Main").AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral,
                  .Number = 11,
                  .To = "TEST USER",
                  .From = "JANE DOE",
                  .Subject = "Lunch",
                  .Text = "Noon?\n"});
    return f;
}

// A packet, a frame stand-in and an editor whose stores check the spelling first.
struct EditorEnv : public WindowEnv {
    // Switches off what would add boxes or change the text on the way to the reply file:
    // signature, tagline, splitting, conversions and confirmations. SpellCheckRep stays on because
    // the store tests depend on it, and the margin of 60 is what makes kReplyText wrap.
    EditorEnv() {
        Config &cfg = Env.App.Cfg;
        cfg.UserName = "TEST USER";
        cfg.UseWindowPos = false;
        cfg.AllMaximized = false;
        cfg.DoTextConversions = false;
        cfg.UseExternalEditor = false;
        cfg.AutoSignature = false;
        cfg.UseTagline = false;
        cfg.SplitLongMessages = false;
        cfg.SpellCheckRep = true;
        cfg.ConfirmationMessages = false;
        cfg.EditorRightMargin = 60;
        Env.App.Run.IniFile = Env.Temp.filePath("RAVLEN.INI");
    }
    // Must succeed before Editor() is called, since that needs both the open session and the
    // frame.
    bool Open() {
        PacketFixture f = Packet();
        Env.Ui.Packets << Env.MakePacket(f, "TESTBBS.QWK");
        if (!OpenWithFrame())
            return false;
        // Replaces the session's hook for closing windows with one that really closes the MDI
        // children. It captures this, so the environment has to outlive the session's use of it.
        Env.Ui.CloseChildWindows = [this](bool) {
            bool all = true;
            for (QMdiSubWindow *sub : Frame->MdiArea()->subWindowList())
                all = sub->close() && all;
            return all;
        };
        return true;
    }
    // Opens a reply window on the draft and then overwrites whatever text it started with. Returns
    // null if no editor opened, so callers check the result before using it.
    TWriteWindow *Editor(const QString &text) {
        ReplyDraft draft;
        draft.From = "TEST USER";
        draft.To = "JANE DOE";
        draft.Subject = "Re: Lunch";
        draft.RefNumber = "11";
        draft.ConfIndex = Env.Session->State().Table.IndexOf(kGeneral);
        // Matches the start of the first line of kReplyText, which is how that line comes to count
        // as a quote.
        draft.QuotePrefixText = "JD> ";
        TWriteWindow *editor = OpenDraftEditor(*Frame, draft);
        if (editor)
            editor->Editor()->setPlainText(text);
        return editor;
    }
    // Skips the first 256 bytes of the reply file, leaving the message body. A file no longer than
    // that gives an empty array, which is what the cancelled store expects.
    QByteArray ReplyText() { return ReadAll(Env.WorkFile("TestBBS.TMP")).mid(256); }
};

// A reply whose only misspelling sits past the wrap margin, after a quote that holds another.
const QString kReplyText = QStringLiteral("JD> Noon? Waht about teh cafe?\n"
                                          "I think that we should meet at the usual place at noon and "
                                          "teh others can come later.");

} // namespace

class TestSpellingWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { InitResources(); }
    // Runs after each test and each data row. A failed check leaves its test function at once, so
    // this keeps RAVLEN_HOME from reaching the next test when the frame test ends early.
    void cleanup() { qunsetenv("RAVLEN_HOME"); }

    // Bit 2 of SPELL_OPTIONS asks for suggestions, so 3 has it and 1 does not. When nothing is
    // found, the placeholder appears in the list but the replacement field keeps the word itself.
    void popupSetsUpByTheSuggestionBit_data() {
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("firstSuggestion");
        QTest::newRow("suggestions") << 3 << "knwon"
                                     << "known"
                                     << "known";
        QTest::newRow("no suggestions found") << 3 << "qxzqxzqxzqxz"
                                              << "qxzqxzqxzqxz"
                                              << "<no suggestions>";
        QTest::newRow("suggestions off") << 1 << "knwon"
                                         << "knwon"
                                         << "";
    }
    void popupSetsUpByTheSuggestionBit() {
        QFETCH(int, options);
        QFETCH(QString, word);
        QFETCH(QString, replacement);
        QFETCH(QString, firstSuggestion);
        SpellerEnv env;
        auto speller = env.Make("SPELL_OPTIONS=" + QByteArray::number(options) + "\r\n");
        // The dialog exists as soon as the popup is constructed, so its starting state can be
        // inspected without running it modally.
        TSpellerPopup popup(*speller, word, false, false);
        QDialog *dialog = popup.Dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Spell Checker"));
        QCOMPARE(FindControl<QLineEdit>(dialog, 101)->text(), word);
        QCOMPARE(Replacement(dialog), replacement);
        const QStringList suggestions = Items(dialog, 109);
        // value(0) gives an empty string for an empty list, so the row with suggestions off can be
        // compared without indexing past the end.
        QCOMPARE(suggestions.value(0), firstSuggestion);
        if (firstSuggestion == QLatin1String("known"))
            QCOMPARE(FindControl<QListWidget>(dialog, 109)->currentRow(), 0);
        // The first run's own list is there to add to, and chosen.
        QCOMPARE(FindControl<QComboBox>(dialog, 110)->currentText(), QStringLiteral("Personal"));
    }

    // Replace needs a text that differs from the word, compared with case, so "Knwon" counts as
    // different from "knwon". Suggest needs just some text to look up, so the word itself is
    // enough, but neither an empty field nor the placeholder is.
    void popupEnablesByTheReplacement_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("suggest");
        QTest::newRow("other word") << "known" << true << true;
        QTest::newRow("the word itself") << "knwon" << false << true;
        QTest::newRow("only case differs") << "Knwon" << true << true;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("placeholder") << "<no suggestions>" << false << false;
    }
    void popupEnablesByTheReplacement() {
        QFETCH(QString, text);
        QFETCH(bool, replace);
        QFETCH(bool, suggest);
        SpellerEnv env;
        auto speller = env.Make();
        TSpellerPopup popup(*speller, QStringLiteral("knwon"), false, false);
        QDialog *dialog = popup.Dialog();
        SetReplacement(dialog, text);
        QCOMPARE(Enabled(dialog, 105), replace);
        // Replace All follows the same condition as Replace.
        QCOMPARE(Enabled(dialog, 106), replace);
        QCOMPARE(Enabled(dialog, 108), suggest);
        QVERIFY(Enabled(dialog, 107));
        // The popup was built with false as its last argument, which leaves the cancel-and-store
        // button disabled; popupAnswers passes true to be able to click it.
        QVERIFY(!Enabled(dialog, 113));
        // Enter replaces when it can, else ignores.
        QCOMPARE(FindControl<QPushButton>(dialog, 105)->isDefault(), replace);
        QCOMPARE(FindControl<QPushButton>(dialog, 103)->isDefault(), !replace);
    }

    void popupEnterTakesTheDefault_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        QTest::newRow("replacement differs") << "known" << kSpellReplace;
        QTest::newRow("the word itself") << "knwon" << kSpellIgnore;
    }
    // No prompter is set up here, so the typed replacement has to be a dictionary word; the
    // default options would ask about an unknown one.
    void popupEnterTakesTheDefault() {
        QFETCH(QString, typed);
        QFETCH(int, result);
        SpellerEnv env;
        auto speller = env.Make();
        TSpellerPopup popup(*speller, QStringLiteral("knwon"), false, false);
        ModalScript script;
        script.Then("SpellerPopup", [&](QDialog *dialog) {
            SetReplacement(dialog, typed);
            // The line edit does not use up Return, so the key travels on to the dialog, which
            // clicks its default button.
            QTest::keyClick(FindControl<QLineEdit>(dialog, 102), Qt::Key_Return);
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(popup.Exec().Result, result);
        QVERIFY(script.Done());
    }

    void popupWithoutCustomListsCannotAdd() {
        SpellerEnv env;
        // The key is there without a value, which means no custom list. Leaving the key out gives
        // the Personal list instead, as the first popup test shows.
        auto speller = env.Make("CUSTOM_DICTIONARY_1=\r\n");
        TSpellerPopup popup(*speller, QStringLiteral("knwon"), true, true);
        QVERIFY(!Enabled(popup.Dialog(), 107));
        QVERIFY(Enabled(popup.Dialog(), 113));
    }

    // The last column is what the same speller says about "knwon" afterwards. Plain Ignore and
    // Replace settle this one occurrence, so the word is still not found; Ignore All and Add make
    // it correct, and Replace All makes the speller replace it by itself.
    void popupAnswers_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<WordCheck>("afterwards");
        QTest::newRow("ignore") << 103 << "" << kSpellIgnore << "" << WordCheck::NotFound;
        QTest::newRow("ignore all") << 104 << "" << kSpellIgnore << "" << WordCheck::Correct;
        QTest::newRow("replace") << 105 << "known" << kSpellReplace << "known" << WordCheck::NotFound;
        QTest::newRow("replace all") << 106 << "known" << kSpellReplace << "known" << WordCheck::AutoReplace;
        // Carriage return and line feed each become one space, so "kn\r\nown" comes back as "kn
        // own" with two spaces.
        QTest::newRow("replace, break pasted")
            << 105 << "kn\r\nown" << kSpellReplace << "kn  own" << WordCheck::NotFound;
        // All 300 characters must come back, which shows that the replacement is not cut at 255.
        QTest::newRow("replace, longer than 255") << 105 << QString(300, QLatin1Char('k')) << kSpellReplace
                                                  << QString(300, QLatin1Char('k')) << WordCheck::NotFound;
        QTest::newRow("add") << 107 << "" << kSpellIgnore << "" << WordCheck::Correct;
        QTest::newRow("cancel") << 2 << "" << kSpellCancel << "" << WordCheck::NotFound;
        QTest::newRow("cancel and store") << 113 << "" << kSpellStop << "" << WordCheck::NotFound;
    }
    // With nothing typed, the field still offers a suggestion, yet the ignore, add and cancel
    // answers must return an empty replacement. Callers can therefore use the text just when the
    // result is kSpellReplace.
    void popupAnswers() {
        QFETCH(int, button);
        QFETCH(QString, typed);
        QFETCH(int, result);
        QFETCH(QString, replacement);
        QFETCH(WordCheck, afterwards);
        SpellerEnv env;
        // No check of typed replacements here.
        auto speller = env.Make("SPELL_OPTIONS=3\r\n");
        TSpellerPopup popup(*speller, QStringLiteral("knwon"), false, true);
        ModalScript script;
        script.Then("SpellerPopup", [&](QDialog *dialog) {
            if (!typed.isEmpty())
                SetReplacement(dialog, typed);
            Click(dialog, button);
        });
        const SpellAnswer answer = popup.Exec();
        QVERIFY(script.Done());
        QCOMPARE(answer.Result, result);
        QCOMPARE(answer.Replacement, replacement);
        QCOMPARE(speller->CheckWord(QStringLiteral("knwon")).Result, afterwards);
        if (button == 107) {
            // Read before Close, so adding the word must have written it to the file already. The
            // name goes with the Personal list the speller sets up when no custom dictionary is
            // configured.
            QCOMPARE(ReadAll(env.Dir.filePath("Personal.dic")), QByteArray("knwon\r\n"));
            // The list lasts beyond this check.
            QVERIFY(speller->Close());
            QCOMPARE(env.Make()->CheckWord(QStringLiteral("knwon")).Result, WordCheck::Correct);
        }
    }

    void popupEscapeCancels() {
        SpellerEnv env;
        auto speller = env.Make();
        TSpellerPopup popup(*speller, QStringLiteral("knwon"), false, false);
        ModalScript script;
        script.Then("SpellerPopup", [](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        QCOMPARE(popup.Exec().Result, kSpellCancel);
    }

    // With default options a replacement is itself looked up before it is accepted. In a phrase
    // one unknown word is enough to ask, and the question quotes the whole typed text. The answer
    // in the first row is not queued, because no box may appear.
    void popupAsksAboutUnknownReplacements_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("result");
        QTest::newRow("known word") << "known" << PromptAnswer::No << false << kSpellReplace;
        QTest::newRow("unknown, yes") << "blorptx" << PromptAnswer::Yes << true << kSpellReplace;
        QTest::newRow("unknown, no") << "blorptx" << PromptAnswer::No << true << kSpellIgnore;
        QTest::newRow("one of two unknown") << "well blorptx" << PromptAnswer::No << true << kSpellIgnore;
    }
    void popupAsksAboutUnknownReplacements() {
        QFETCH(QString, typed);
        QFETCH(PromptAnswer, answer);
        QFETCH(bool, asked);
        QFETCH(int, result);
        SpellerEnv env;
        auto speller = env.Make();
        ScriptedPrompter prompter;
        if (asked)
            prompter.Queue(answer);
        TSpellerPopup popup(*speller, QStringLiteral("knwon"), false, false);
        ModalScript script;
        script.Then("SpellerPopup", [&](QDialog *dialog) {
            SetReplacement(dialog, typed);
            Click(dialog, 105);
            // A No leaves the popup up; Ignore then ends it.
            if (dialog->isVisible())
                Click(dialog, 103);
        });
        const SpellAnswer got = popup.Exec();
        QCOMPARE(got.Result, result);
        QCOMPARE(int(prompter.Boxes().size()), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Speller"));
            QCOMPARE(prompter.Boxes()[0].text,
                     typed + QStringLiteral(" was not found in dictionary, replace anyway?"));
            QCOMPARE(prompter.Boxes()[0].buttons, PromptButtons::YesNo);
        }
    }

    // Moving the focus to the misspelled word's field copies it over the offered suggestion, so
    // the user can correct the original by hand.
    void popupCopiesTheWordOnFocus() {
        SpellerEnv env;
        auto speller = env.Make();
        TSpellerPopup popup(*speller, QStringLiteral("knwon"), false, false);
        ModalScript script;
        QString before;
        QString after;
        script.Then("SpellerPopup", [&](QDialog *dialog) {
            before = Replacement(dialog);
            auto *word = FindControl<QLineEdit>(dialog, 101);
            word->setFocus(Qt::TabFocusReason);
            // Lets events queued by the focus change run before the field is read again.
            QApplication::processEvents();
            after = Replacement(dialog);
            // Five is the length of "knwon", so the cursor stands behind the copied word, ready
            // for typing.
            QCOMPARE(FindControl<QLineEdit>(dialog, 102)->cursorPosition(), 5);
            Click(dialog, 103);
        });
        popup.Exec();
        QVERIFY(script.Done());
        // These two are compared after the popup has ended, so a mismatch cannot skip the click
        // that closes it.
        QCOMPARE(before, QStringLiteral("known"));
        QCOMPARE(after, QStringLiteral("knwon"));
    }

    void popupReplacesOnADoubleClickedSuggestion() {
        SpellerEnv env;
        auto speller = env.Make();
        TSpellerPopup popup(*speller, QStringLiteral("knwon"), false, false);
        ModalScript script;
        QString picked;
        script.Then("SpellerPopup", [&](QDialog *dialog) {
            auto *list = FindControl<QListWidget>(dialog, 109);
            QVERIFY(list->count() > 1);
            // The second suggestion is used because the first is already in the replacement field
            // and would not show that the double click picked anything. The text is copied now,
            // while the list is known to be alive.
            picked = list->item(1)->text();
            const QRect rect = list->visualItemRect(list->item(1));
            // visualItemRect works in viewport coordinates, so the mouse events go to the viewport
            // and not to the list widget around it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            // Ends the popup if the double click did not, so that such a failure shows as a wrong
            // result instead of a dialog left waiting.
            if (dialog->isVisible())
                Click(dialog, 103);
        });
        const SpellAnswer answer = popup.Exec();
        QVERIFY(script.Done());
        QCOMPARE(answer.Result, kSpellReplace);
        QCOMPARE(answer.Replacement, picked);
    }

    // Suggest looks up the text in the replacement field, not the word the popup was opened for,
    // and puts the first hit into that field. The test asks just that "world" is among the hits,
    // so it does not depend on their ranking.
    void popupSuggestsAgainAndHelps() {
        SpellerEnv env;
        auto speller = env.Make();
        RecordingHelp help;
        TSpellerPopup popup(*speller, QStringLiteral("knwon"), false, false);
        QDialog *dialog = popup.Dialog();
        SetReplacement(dialog, QStringLiteral("wrold"));
        Click(dialog, 108);
        QVERIFY(Items(dialog, 109).contains(QStringLiteral("world")));
        QCOMPARE(Replacement(dialog), Items(dialog, 109).first());
        // Picking a suggestion copies it; the placeholder never is.
        FindControl<QListWidget>(dialog, 109)->setCurrentRow(Items(dialog, 109).size() - 1);
        QCOMPARE(Replacement(dialog), Items(dialog, 109).last());
        Click(dialog, 998);
        QCOMPARE(help.Contexts, QList<int>{kSpellerHelpContext});
    }

    // Expected values leave out the bits without a box, which the test adds itself. Bit 1 is in
    // each row, even the one with nothing ticked.
    void setupOkSetsTickedBits_data() {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<int>("options");
        QTest::newRow("none") << QList<int>{} << 1;
        QTest::newRow("suggestions and exact case") << QList<int>{102, 103} << (1 | 2 | 0x100);
        QTest::newRow("all") << QList<int>{102, 103, 104, 105, 106, 107, 108}
                             << (1 | 2 | 0x100 | 8 | 0x10 | 0x40 | 0x80 | 0x400);
    }
    void setupOkSetsTickedBits() {
        QFETCH(QList<int>, ticked);
        QFETCH(int, options);
        SpellerEnv env;
        // 4, 0x20 and 0x2000 are no box's bits and stay.
        auto speller = env.Make("SPELL_OPTIONS=9471\r\nSPELL_PERFORMANCE=-2\r\nSUGGESTION_LIMIT=4\r\n");
        TSpellerSetup setup(*speller);
        QDialog *dialog = setup.Dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Spell Checker Options"));
        for (const SpellOptionBox &box : kSpellOptionBoxes)
            QCOMPARE(FindControl<QCheckBox>(dialog, box.Id)->isChecked(), bool(9471 & box.Bit));
        // The scroll bar runs 7 above the stored value: -2 shows as 5, and setting it to 14 below
        // gives 7.
        QCOMPARE(FindControl<QScrollBar>(dialog, 117)->value(), 5);
        QCOMPARE(FindControl<QSpinBox>(dialog, 119)->value(), 4);
        QCOMPARE(Items(dialog, 114), QStringList{"AMERICAN"});
        QCOMPARE(Items(dialog, 111), QStringList{"Personal"});
        ModalScript script;
        script.Then("SpellerSetup", [&](QDialog *d) {
            for (const SpellOptionBox &box : kSpellOptionBoxes)
                FindControl<QCheckBox>(d, box.Id)->setChecked(ticked.contains(box.Id));
            FindControl<QScrollBar>(d, 117)->setValue(14);
            FindControl<QSpinBox>(d, 119)->setValue(15);
            Click(d, 1);
        });
        QVERIFY(setup.Exec());
        QCOMPARE(speller->Engine().Options(), options | 0x2024);
        QCOMPARE(speller->Engine().Performance(), 7);
        QCOMPARE(speller->Engine().SuggestionLimit(), 15);
        // The limit box takes nothing outside 1 to 15.
        auto *limit = FindControl<QSpinBox>(dialog, 119);
        limit->setValue(40);
        QCOMPARE(limit->value(), 15);
        limit->setValue(0);
        QCOMPARE(limit->value(), 1);
    }

    // Ids belong to their dialog: here 113 removes a custom dictionary, while in the popup it is
    // the cancel-and-store button. 114 and 111 are the standard and custom lists, 115 and 112 add
    // to them, and 116 removes from the standard one.
    void setupAddsAndRemovesDictionaries() {
        SpellerEnv env;
        auto speller = env.Make();
        ScriptedPrompter prompter;
        TSpellerSetup setup(*speller);
        QString offered;
        // Captured by reference in the chooser below, so a later assignment changes which file the
        // next click on Add picks.
        QString chosen = LatinDic();
        // The two choosers stand in for the file dialogs. This one also records the folder and
        // filter it was offered, joined by a bar, for a single comparison later.
        setup.ChooseStandard = [&](QWidget *, const QString &, const QString &dir, const QString &filter) {
            offered = dir + QLatin1Char('|') + filter;
            return chosen;
        };
        setup.ChooseCustom = [&](QWidget *, const QString &, const QString &, const QString &) {
            // Returned without an extension on purpose: the list shows "extra", while the stored
            // path must end in "extra.dic".
            return env.Dir.filePath("extra");
        };
        QDialog *dialog = setup.Dialog();
        // Nothing selected: both messages.
        prompter.Queue(PromptAnswer::Ok);
        prompter.Queue(PromptAnswer::Ok);
        FindControl<QListWidget>(dialog, 114)->clearSelection();
        FindControl<QListWidget>(dialog, 111)->clearSelection();
        Click(dialog, 116);
        Click(dialog, 113);
        QCOMPARE(int(prompter.Boxes().size()), 2);
        QCOMPARE(prompter.Boxes()[0].text,
                 QStringLiteral("You have not select a standard dictionary to remove!"));
        QCOMPARE(prompter.Boxes()[1].text,
                 QStringLiteral("You have not select a custom dictionary to remove!"));
        for (const ScriptedPrompter::Box &box : prompter.Boxes()) {
            QCOMPARE(box.caption, QStringLiteral("Error"));
            QCOMPARE(box.icon, PromptIcon::Stop);
        }
        // Empties the record, so the count of one box further down also shows that the two
        // successful additions raised none.
        prompter.Clear();
        Click(dialog, 115);
        QCOMPARE(offered,
                 SpellEngine::SystemDictionaryDir() + QStringLiteral("|Hunspell dictionaries (*.dic)"));
        QCOMPARE(Items(dialog, 114), (QStringList{"AMERICAN", "latin1"}));
        Click(dialog, 112);
        QCOMPARE(Items(dialog, 111), (QStringList{"Personal", "extra"}));
        // Paths count from zero, so index 1 is the new dictionary behind Personal.
        QCOMPARE(speller->Engine().CustomPath(1), env.Dir.filePath("extra.dic"));
        // A file that is not a dictionary is refused with the load message.
        chosen = env.Dir.filePath("none.dic");
        WriteAll(chosen, "not a dictionary\n");
        prompter.Queue(PromptAnswer::Ok);
        Click(dialog, 115);
        QCOMPARE(int(prompter.Boxes().size()), 1);
        QCOMPARE(prompter.Boxes()[0].text,
                 QStringLiteral("There was an error loading the standard dictionary!"));
        QCOMPARE(Items(dialog, 114).size(), 2);
        // Removal drops the selected one.
        FindControl<QListWidget>(dialog, 114)->setCurrentRow(0);
        Click(dialog, 116);
        QCOMPARE(Items(dialog, 114), QStringList{"latin1"});
        QVERIFY(speller->Close());
        // Close writes the lists back. With AMERICAN gone, latin1 moves up from slot 2 to slot 1,
        // and the old second slot has to be blank or it would load again next time.
        QCOMPARE(IniFile::ReadString(env.Ini(), "VTSpeller", "STANDARD_DICTIONARY_1", {}), LatinDic());
        // The default "x" differs from the expected blank value, so getting the default back would
        // fail the comparison.
        QCOMPARE(IniFile::ReadString(env.Ini(), "VTSpeller", "STANDARD_DICTIONARY_2", "x"), QString());
        QCOMPARE(IniFile::ReadString(env.Ini(), "VTSpeller", "CUSTOM_DICTIONARY_2", {}),
                 env.Dir.filePath("extra.dic"));
    }

    // Storing goes ahead after a replacement and after cancel-and-store, which leaves the
    // misspelling in; plain cancel keeps the message from being stored.
    void storeChecksFirst_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QByteArray>("word");
        QTest::newRow("replace") << 105 << true << QByteArray("the others");
        QTest::newRow("cancel") << 2 << false << QByteArray();
        QTest::newRow("cancel and store") << 113 << true << QByteArray("teh others");
    }
    void storeChecksFirst() {
        QFETCH(int, button);
        QFETCH(bool, stored);
        QFETCH(QByteArray, word);
        EditorEnv s;
        QVERIFY(s.Open());
        // A successful store destroys the window, and QPointer turns null when that happens, so
        // the test can wait for it without touching a dead object.
        QPointer<TWriteWindow> editor = s.Editor(kReplyText);
        QVERIFY(editor);
        // The misspelling is on a later displayed line of its paragraph.
        QVERIFY(editor->Editor()->LineCount() >= 3);
        QStringList asked;
        ModalScript script;
        script.Then("SpellerPopup", [&](QDialog *dialog) {
            asked << FindControl<QLineEdit>(dialog, 101)->text();
            QVERIFY(Enabled(dialog, 113));
            // While the popup is open, the word in question is selected in the editor behind it.
            QCOMPARE(editor->Editor()->textCursor().selectedText(), QStringLiteral("teh"));
            if (button == 105)
                SetReplacement(dialog, QStringLiteral("the"));
            Click(dialog, button);
        });
        // The result says that the command was handled, not that the message was stored: it is
        // true for the cancel row too.
        QVERIFY(editor->HandleCommand(cm_SaveMessage));
        QVERIFY(script.Done());
        QCOMPARE(asked, QStringList{"teh"});
        if (stored) {
            // The window goes away through the event loop, so this polls instead of expecting it
            // to be gone at once. The reply file is read after that.
            QTRY_VERIFY(!editor);
            const QByteArray text = s.ReplyText();
            QVERIFY2(text.contains(word), text.constData());
            // The quote was not checked and stays as it was.
            QVERIFY(text.contains("JD> Noon? Waht about teh cafe?"));
        } else {
            QApplication::processEvents();
            QVERIFY(editor);
            QVERIFY(!editor->Saved());
            QVERIFY(s.ReplyText().isEmpty());
            QCOMPARE(s.Env.App.Run.ReplyCount, 0);
            // Focus can be expected just in an active window, and a test run may leave the window
            // inactive, so either condition passes.
            QVERIFY(editor->Editor()->hasFocus() || !editor->isActiveWindow());
            QVERIFY(editor->Editor()->Text().contains(QStringLiteral("teh others")));
        }
        QCOMPARE(s.Env.Prompter.Unexpected(), 0);
    }

    // Closing the packet closes the editor, the queued Yes leads to a store, and the store opens
    // the spelling popup. Cancelling there must travel back up: the window refuses to close, the
    // hook returns false and the packet stays open with no reply counted.
    void cancelledCheckStopsAPacketClose() {
        EditorEnv s;
        QVERIFY(s.Open());
        QPointer<TWriteWindow> editor = s.Editor(kReplyText);
        QVERIFY(editor);
        s.Env.Prompter.Queue(PromptAnswer::Yes);
        ModalScript script;
        script.Then("SpellerPopup", [](QDialog *dialog) { Click(dialog, 2); });
        QVERIFY(!s.Env.Session->ClosePacket());
        QVERIFY(script.Done());
        QApplication::processEvents();
        QVERIFY(editor);
        QVERIFY(s.Env.Session->IsOpen());
        QCOMPARE(s.Env.App.Run.ReplyCount, 0);
        // Drops the reply without storing it, after which no editor is left to refuse and the
        // second close succeeds.
        editor->HandleCommand(cm_CancelMessage);
        QVERIFY(s.Env.Session->ClosePacket());
    }

    void spellCommandChecksFromTheCaretsLine() {
        EditorEnv s;
        // The environment's constructor turned confirmations off; this test expects a box at the
        // end of the check.
        s.Env.App.Cfg.ConfirmationMessages = true;
        s.Env.App.Cfg.UseSound = true;
        RecordingPlayer player;
        // Sound150 is the entry the popup plays. Two popups appear, so the player must have
        // recorded the file twice.
        QVERIFY(WriteAll(s.Env.App.Run.IniFile, "[Sounds]\r\nSound150=/snd/spell.wav\r\n"));
        QVERIFY(s.Open());
        QPointer<TWriteWindow> editor = s.Editor(QStringLiteral("knwon first line\n\nwrold and mroe"));
        QVERIFY(editor);
        editor->Editor()->MoveCaret(3, 7);
        QStringList asked;
        ModalScript script;
        // Each popup uses up one queued step, so the same handler is queued twice and tells the
        // popups apart by how many words it has collected: it replaces in the first and ignores in
        // the second.
        for (int i = 0; i < 2; ++i)
            script.Then("SpellerPopup", [&](QDialog *dialog) {
                asked << FindControl<QLineEdit>(dialog, 101)->text();
                // Nothing is stored after this check, so the button cannot promise it.
                QVERIFY(!Enabled(dialog, 113));
                if (asked.size() == 1) {
                    SetReplacement(dialog, QStringLiteral("world"));
                    Click(dialog, 105);
                } else {
                    Click(dialog, 103);
                }
            });
        s.Env.Prompter.Queue(PromptAnswer::Ok);
        QVERIFY(editor->HandleCommand(cm_SpellCheck));
        QVERIFY(script.Done());
        QCOMPARE(asked, (QStringList{"wrold", "mroe"}));
        QCOMPARE(player.Played, (QStringList{"/snd/spell.wav", "/snd/spell.wav"}));
        // Text() joins lines with carriage return and line feed, although the text was set with
        // bare line feeds.
        QCOMPARE(editor->Editor()->Text(), QStringLiteral("knwon first line\r\n\r\nworld and mroe"));
        QCOMPARE(int(s.Env.Prompter.Boxes().size()), 1);
        QCOMPARE(s.Env.Prompter.Boxes()[0].text, QStringLiteral("Spell check is done."));
        QCOMPARE(s.Env.Prompter.Boxes()[0].caption, QStringLiteral("Spell Check"));
        QVERIFY(!editor->Saved());
        // The replacement is one step to undo.
        editor->Editor()->Undo();
        QCOMPARE(editor->Editor()->Text(), QStringLiteral("knwon first line\r\n\r\nwrold and mroe"));
    }

    // Saves pictures of the popup over the editor, the popup alone and the setup dialog, so that
    // their look can be judged by eye.
    void popupOverAnEditorForReview() {
        EditorEnv s;
        QVERIFY(s.Open());
        QPointer<TWriteWindow> editor = s.Editor(kReplyText);
        QVERIFY(editor);
        editor->Editor()->MoveCaret(2, 1);
        QString shot;
        ModalScript script;
        script.Then("SpellerPopup", [&](QDialog *dialog) {
            // Shown, it still offers the first suggestion, and Enter takes it.
            QCOMPARE(Replacement(dialog), QStringLiteral("the"));
            QVERIFY(FindControl<QPushButton>(dialog, 105)->isDefault());
            QWidget *frame = s.Frame->Window.get();
            // Grabbing the frame does not include the popup, which is a window of its own. It is
            // grabbed separately and painted in at its position relative to the frame.
            QPixmap picture = frame->grab();
            QPainter painter(&picture);
            const QPoint at = frame->mapFromGlobal(dialog->frameGeometry().topLeft());
            painter.drawPixmap(at.x() < 0 ? 0 : at.x(),
                               qBound(0, at.y(), qMax(0, picture.height() - dialog->height())),
                               dialog->grab());
            // Painting must be finished before the pixmap is saved.
            painter.end();
            shot = ShotDir() + QStringLiteral("/speller_popup.png");
            QVERIFY(picture.save(shot));
            QVERIFY(dialog->grab().save(ShotDir() + QStringLiteral("/speller_popup_alone.png")));
            Click(dialog, 2);
        });
        editor->HandleCommand(cm_SpellCheck);
        QVERIFY(script.Done());
        QVERIFY(QFile::exists(shot));
        SpellerEnv env;
        auto speller = env.Make();
        TSpellerSetup setup(*speller);
        QVERIFY(setup.Dialog()->grab().save(ShotDir() + QStringLiteral("/speller_setup.png")));
    }

    void frameCommandOffersPrivateDictionaries() {
        QTemporaryDir home;
        qputenv("RAVLEN_HOME", home.path().toUtf8());
        QVERIFY(
            PrepareFrameHome(home.path(), "1.42", true, "[VTSpeller]\r\nCUSTOM_DICTIONARY_1=words.dic\r\n"));
        AppState state;
        TMainFrame frame(state, QStringList{});
        QAction *action = frame.Action(cm_PrivateDictionaries);
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        QStringList listed;
        ModalScript script;
        script.Then("EDITDIC", [&](QDialog *dialog) {
            listed = Items(dialog, 101);
            Click(dialog, 2);
        });
        frame.RunCommand(cm_PrivateDictionaries);
        QVERIFY(script.Done());
        QCOMPARE(listed, QStringList{"words.dic"});
        qunsetenv("RAVLEN_HOME");
    }

    void editsPrivateDictionaries_data() {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("OK") << false;
        QTest::newRow("double-click") << true;
    }
    // First without any dictionary, where an error box replaces the dialog, then with a list. Both
    // rows must reach the same edit dialog, one through OK and one through a double click.
    void editsPrivateDictionaries() {
        QFETCH(bool, doubleClick);
        SessionEnv env;
        env.App.Run.IniFile = env.Temp.filePath("RAVLEN.INI");
        QDir().mkpath(env.App.ProgramDir);
        ScriptedPrompter &prompter = env.Prompter;
        prompter.Queue(PromptAnswer::Ok);
        TEditDictionaryDialog(env.App).Exec();
        QCOMPARE(int(prompter.Boxes().size()), 1);
        QCOMPARE(prompter.Boxes()[0].text,
                 QStringLiteral("You do not have any private dictionaries installed!"));
        QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Error"));
        QCOMPARE(prompter.Boxes()[0].icon, PromptIcon::Stop);
        prompter.Clear();

        const QString other = env.Temp.filePath("other.dic");
        // The first entry is just spaces and must be skipped without ending the list, so entries 2
        // and 3 still appear. A relative name is listed as written and a full path in full.
        QVERIFY(WriteAll(env.App.Run.IniFile,
                         "[VTSpeller]\r\nCUSTOM_DICTIONARY_1=   \r\nCUSTOM_DICTIONARY_2=mine.dic\r\n"
                         "CUSTOM_DICTIONARY_3=" +
                             other.toUtf8() + "\r\n"));
        // The name on disk differs in case from the "mine.dic" in the INI file. The final
        // comparison reads this same file, so the lookup must ignore case even where the file
        // system does not.
        QVERIFY(WriteAll(env.App.ProgramDir + "/Mine.DIC", "first\r\n"));
        QString title;
        QStringList listed;
        // Starts at a value that cannot pass for the expected row 0 if the script step does not
        // run.
        int selected = -1;
        ModalScript script;
        script.Then("EDITDIC", [&](QDialog *dialog) {
            listed = Items(dialog, 101);
            auto *list = FindControl<QListWidget>(dialog, 101);
            selected = list->currentRow();
            if (doubleClick) {
                const QPoint at = list->visualItemRect(list->item(0)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                // The first dialog has to be closed by the double click itself; the edit dialog is
                // then met by the next queued step.
                QVERIFY(!dialog->isVisible());
            } else {
                Click(dialog, 1);
            }
        });
        script.Then("EditPick", [&](QDialog *dialog) {
            title = dialog->windowTitle();
            FindControl<QListWidget>(dialog, TPickListDialog::kListId)->addItem(QStringLiteral("second"));
            Click(dialog, 1);
        });
        TEditDictionaryDialog(env.App).Exec();
        QVERIFY(script.Done());
        QCOMPARE(listed, (QStringList{"mine.dic", other}));
        QCOMPARE(selected, 0);
        QCOMPARE(title, QStringLiteral("Edit Dictionary"));
        // The existing word is kept, and the new one follows on a line of its own with the same
        // line ending.
        QCOMPARE(ReadAll(env.App.ProgramDir + "/Mine.DIC"), QByteArray("first\r\nsecond\r\n"));
        QVERIFY(prompter.Boxes().empty());
    }
};

// Supplies main with the application object that widgets need. The moc file included after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSpellingWindows)
#include "tst_spelling_windows.moc"
