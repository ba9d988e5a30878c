/*
 * Drives the list and the conference choice box through find, find next, type-ahead, command
 * dispatch, provider-backed rows and painting. A find opens a modal dialog and does not return
 * until it closes, so a test builds its FindConfAnswerer first; the answerer's timer then fires
 * inside the dialog's own event loop, records what the dialog looked like and types the reply.
 * Message boxes go to a ScriptedPrompter, which must have an answer queued before the call that
 * raises a box. Most tests therefore run in the order fixture, prompter, answerer, action, checks.
 * Expected rows are counted from 0 in the two line tables below.
 */
#include "read/conf_choice_box.h"
#include "read/find_conf_dialog.h"
#include "read/find_list_model.h"
#include "read/owner_draw_list.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "support/scripted_prompter.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using Family = TOwnerDrawList::Family;
// Lets QTest::addColumn and QFETCH carry the family as a test column. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TOwnerDrawList::Family)

namespace {

// Quick message list lines: number, read marker, From, To, Subject.
const QStringList kMessageLines = {
    "      1 Mary Jones                All                       Club meeting",
    "      2*Bob Brown                 Sam Smithson              Antenna parts",
    "      3 Jim SMITH                 Mary Jones                Re-wiring",
    "      4 Alice Green               Bob Brown                 smith chart help",
    "      5 Dave Black                Mary Jones                Last one",
};

// Conference list lines: every one ends in "Msgs".
const QStringList kConferenceLines = {
    "      PERSONAL                     3 Msgs", "    0 Main Board                  12 Msgs",
    "    1 Ham Radio Swap               4 Msgs", "    2 General Chat                30 Msgs",
    "    3 Gardening                    7 Msgs", "    4 Programming                  9 Msgs",
};

// Gives row i the data value 100 + i, so that data can't be mistaken for a row number: row 3
// carries 103. The choice box test relies on this offset when it checks SelectedData().
void Fill(FindListModel *model, const QStringList &lines) {
    for (int i = 0; i < lines.size(); ++i)
        model->AddItem(100 + i, lines.at(i));
}

// Returns the selected rows in ascending order. The selection model promises no order for its
// indexes, so without the sort a comparison with a literal such as {0, 2, 4} could fail at random.
QList<int> SelectedRows(const QAbstractItemView &view) {
    QList<int> rows;
    for (const QModelIndex &index : view.selectionModel()->selectedIndexes())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// What the "FindConf" dialog looked like while it was open.
struct FindConfVisit {
    // Stays false when no "FindConf" dialog came up, which is how tests check that a key or
    // command did not start a find.
    bool seen = false;
    QString shownText;
    // Starts at -1, which a real cursor position can't be, so an unfilled record doesn't pass for
    // a cursor at the start.
    int cursor = -1;
    bool hadSelection = false;
    QPoint position;
    QSize size;
    bool fixedSize = false;
    // Starts as true, and also reads true when no owner was given, so false can come only from an
    // owner seen disabled. The dialog's flag below starts the other way round, as false, for the
    // same reason.
    bool ownerEnabled = true;
    bool dialogEnabled = false;
};

// Answers the real "FindConf" dialog as a user would: types into edit 101, then Enter or Escape.
class FindConfAnswerer : public QObject {
public:
    // Starts polling at once, so the answerer must exist before the call that opens the dialog;
    // built after it, nothing would close the dialog and the test would hang. The owner is
    // borrowed and is read just once, while the dialog is open.
    FindConfAnswerer(QString typed, bool accept, QWidget *owner = nullptr)
        : Typed(std::move(typed)), Accept(accept), Owner(owner) {
        connect(&Poll, &QTimer::timeout, this, &FindConfAnswerer::Answer);
        // An interval of 0 fires on each pass of the event loop, including the nested loop a modal
        // dialog runs, which is what lets Answer act while the caller is still blocked.
        Poll.start(0);
    }

    FindConfVisit Visit;

private:
    // Runs on each timeout until it meets the dialog, then takes its snapshot and replies once. An
    // answerer serves one dialog; a second find in the same test needs another answerer.
    void Answer() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // With no modal window yet, or a different one on top, the timer keeps running and the
        // check is made again on the next pass.
        if (!dialog || dialog->objectName() != "FindConf")
            return;
        // Stops before any key is sent, so that a timeout during the key handling can't play the
        // answer a second time.
        Poll.stop();
        auto *edit = FindControl<QLineEdit>(dialog, TFindConfDialog::kEditId);
        Visit.seen = true;
        Visit.position = dialog->pos();
        Visit.size = dialog->size();
        Visit.fixedSize = dialog->minimumSize() == dialog->maximumSize();
        Visit.ownerEnabled = Owner ? Owner->isEnabled() : true;
        Visit.dialogEnabled = dialog->isEnabled();
        // Without the edit field there is nothing to type into. Rejecting the dialog ends its
        // modal loop, so the test goes on to its checks instead of hanging.
        if (!edit) {
            dialog->reject();
            return;
        }
        // The text, cursor and selection must be read before the keys go in, since typing changes
        // all three.
        Visit.shownText = edit->text();
        Visit.cursor = edit->cursorPosition();
        Visit.hadSelection = edit->hasSelectedText();
        // Keys land at the cursor, so they extend the text already shown: "gard" in the field plus
        // "en" typed here gives "garden". An empty string sends no keys, leaving just the Enter or
        // Escape.
        QTest::keyClicks(edit, Typed);
        QTest::keyClick(edit, Accept ? Qt::Key_Return : Qt::Key_Escape);
    }

    QString Typed;
    bool Accept;
    // Null when the test has no interest in the owner's enabled state.
    QWidget *Owner;
    QTimer Poll;
};

// A list shown in a window of its own, filled with lines.
struct ListFixture {
    // Held by value and parent of the list, so the list is destroyed with the window and must not
    // be deleted separately.
    QWidget window;
    TOwnerDrawList *list;

    ListFixture(Family family, const QStringList &lines) {
        auto *layout = new QVBoxLayout(&window);
        // The uneven margins keep the list's corner away from the window's, so a dialog placed
        // relative to the window instead of the list would show up as a wrong position.
        layout->setContentsMargins(20, 30, 20, 20);
        list = new TOwnerDrawList(family, &window);
        layout->addWidget(list);
        Fill(list->Model(), lines);
        window.resize(640, 300);
        window.move(50, 40);
        window.show();
        list->setFocus();
    }
};

// An editable conference choice box inside a dialog, with another control holding the focus.
struct ChoiceFixture {
    // Parent of both controls and of the layout, so they are destroyed with it.
    QDialog owner;
    QPushButton *other;
    TConfChoiceBox *box;

    explicit ChoiceFixture(const QStringList &lines, bool editable = true) {
        auto *layout = new QVBoxLayout(&owner);
        other = new QPushButton("Other", &owner);
        box = new TConfChoiceBox(&owner);
        box->setEditable(editable);
        layout->addWidget(other);
        layout->addWidget(box);
        Fill(box->Model(), lines);
        // Gives the box a definite current row after the fill; tests that need a different one set
        // it themselves.
        box->setCurrentIndex(0);
        owner.move(80, 60);
        owner.show();
        // Focus begins on the other button, so finding it on the box later proves that the find
        // moved it there.
        other->setFocus();
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row, so renaming one of a pair
// means renaming both.
class TestFindLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void findSelectsFirstMatchingLineOnly_data();
    void findSelectsFirstMatchingLineOnly();
    void cancelledFindChangesNothingButClearsSearchText_data();
    void cancelledFindChangesNothingButClearsSearchText();
    void findNextContinuesAfterCurrentLine_data();
    void findNextContinuesAfterCurrentLine();
    void findConfDialogSitsBesideListAndKeepsItsSize();
    void findConfGivesBackAtMost254Characters();
    void commandsRunTheFamilysFind_data();
    void commandsRunTheFamilysFind();

    void typingInConferenceListOpensFindWithThatCharacter_data();
    void typingInConferenceListOpensFindWithThatCharacter();
    void keysThatTypeNothingDoNotStartFind_data();
    void keysThatTypeNothingDoNotStartFind();
    void messageLinesHaveNoTypeAhead();

    void choiceBoxExplicitFindDisablesOwnerWhileOpen_data();
    void choiceBoxExplicitFindDisablesOwnerWhileOpen();
    void choiceBoxFindNext_data();
    void choiceBoxFindNext();
    void choiceBoxTypeAhead_data();
    void choiceBoxTypeAhead();
    void choiceBoxWithoutTypeAheadTakesTypedText();

    void providerListReadsOnlyVisibleRows();
    void providerChoiceBoxShowsWithoutReadingEveryRow();
    void linesUseWindowAndHighlightColours();
    void lineHeightFollowsFont_data();
    void lineHeightFollowsFont();
};

// Qt Test calls this by its name once before the first test, so the resources are set up before a
// dialog is opened.
void TestFindLists::initTestCase() {
    InitResources();
}

// The found column is the row Find must return, or -1 for no match. The box column says whether
// the "Text not found" message is expected: message lines show it, the conference list stays
// silent.
void TestFindLists::findSelectsFirstMatchingLineOnly_data() {
    QTest::addColumn<Family>("family");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("found");
    QTest::addColumn<QList<int>>("selectedAfter");
    QTest::addColumn<bool>("box");

    // Includes the last row, which the test makes current, and leaves out row 1. A hit on row 1
    // thus shows both that the search starts from the top and that the old multiple selection is
    // dropped.
    const QList<int> several{0, 2, 4};
    QTest::newRow("lines: smith finds the addressee")
        << Family::MessageLines << "smith" << several << 1 << QList<int>{1} << false;
    QTest::newRow("lines: upper case")
        << Family::MessageLines << "SMITH" << several << 1 << QList<int>{1} << false;
    // Row 3 holds "smith chart help", so this match needs both a comparison that ignores case and
    // a search over the whole line, not just the names.
    QTest::newRow("lines: mixed case, subject column")
        << Family::MessageLines << "ChArT" << several << 3 << QList<int>{3} << false;
    QTest::newRow("lines: author column")
        << Family::MessageLines << "jim" << several << 2 << QList<int>{2} << false;
    QTest::newRow("lines: no match tells and keeps the selection")
        << Family::MessageLines << "zebra" << several << -1 << several << true;
    // The current row is 5, yet the match is row 2, because Find looks from the top rather than
    // after the current line.
    QTest::newRow("conferences: first line holding the text")
        << Family::ConferenceList << "radio" << QList<int>{5} << 2 << QList<int>{2} << false;
    QTest::newRow("conferences: no match is silent")
        << Family::ConferenceList << "zebra" << QList<int>{5} << -1 << QList<int>{5} << false;
}

void TestFindLists::findSelectsFirstMatchingLineOnly() {
    QFETCH(Family, family);
    QFETCH(QString, typed);
    QFETCH(QList<int>, selected);
    QFETCH(int, found);
    QFETCH(QList<int>, selectedAfter);
    QFETCH(bool, box);

    ListFixture fixture(family, family == Family::MessageLines ? kMessageLines : kConferenceLines);
    TOwnerDrawList *list = fixture.list;
    for (int row : selected)
        list->selectionModel()->select(list->Model()->index(row), QItemSelectionModel::Select);
    // NoUpdate moves the current row without touching the selection built by the loop above; an
    // ordinary change of current row could collapse it.
    list->selectionModel()->setCurrentIndex(list->Model()->index(selected.last()),
                                            QItemSelectionModel::NoUpdate);
    // Leftover text from an earlier search, there to show that Find discards it: the dialog must
    // open empty.
    list->Model()->SetSearchText("previous text");

    ScriptedPrompter prompter;
    if (box)
        prompter.Queue(PromptAnswer::Ok);
    FindConfAnswerer answerer(typed, true);
    // Blocks in the dialog until the answerer presses Enter, so the visit record is complete when
    // this returns.
    QCOMPARE(list->Find(), found);

    QVERIFY(answerer.Visit.seen);
    // Find always starts from an empty text.
    QCOMPARE(answerer.Visit.shownText, QString());
    QCOMPARE(SelectedRows(*list), selectedAfter);
    if (found >= 0)
        QCOMPARE(list->SelectedRow(), found);
    // The text is kept whether or not it matched: after a failed search for "zebra" the model
    // still holds "zebra".
    QCOMPARE(list->Model()->SearchText(), typed);
    QCOMPARE(int(prompter.Boxes().size()), box ? 1 : 0);
    if (box) {
        QCOMPARE(prompter.Boxes().front().caption, QString("Text Search"));
        QCOMPARE(prompter.Boxes().front().text, QString("Text not found"));
        QCOMPARE(prompter.Boxes().front().icon, PromptIcon::Information);
        QCOMPARE(prompter.Boxes().front().buttons, PromptButtons::Ok);
    }
    QCOMPARE(prompter.Unexpected(), 0);
}

void TestFindLists::cancelledFindChangesNothingButClearsSearchText_data() {
    QTest::addColumn<Family>("family");
    QTest::newRow("message lines") << Family::MessageLines;
    QTest::newRow("conference list") << Family::ConferenceList;
}

// Cancelling leaves the selection alone and the search text empty, because Find empties the text
// before the dialog opens and Escape drops what was typed.
void TestFindLists::cancelledFindChangesNothingButClearsSearchText() {
    QFETCH(Family, family);
    ListFixture fixture(family, family == Family::MessageLines ? kMessageLines : kConferenceLines);
    TOwnerDrawList *list = fixture.list;
    list->SelectRow(0);
    // Both this text and the typed one match row 1. If either survived the cancel, the find next
    // below would move off row 0 and the test would fail.
    list->Model()->SetSearchText("smith");

    ScriptedPrompter prompter;
    FindConfAnswerer answerer("smith", false);
    QCOMPARE(list->Find(), -1);
    QVERIFY(answerer.Visit.seen);
    QCOMPARE(SelectedRows(*list), QList<int>{0});
    QVERIFY(list->Model()->SearchText().isEmpty());
    // With the text gone, find next has nothing to look for.
    QCOMPARE(list->FindNext(), -1);
    QCOMPARE(SelectedRows(*list), QList<int>{0});
    QVERIFY(prompter.Boxes().empty());
}

// Separates two kinds of failure that both return -1. When later lines exist but none match, the
// message is shown; on the last line, or with an empty search text, nothing happens at all.
void TestFindLists::findNextContinuesAfterCurrentLine_data() {
    QTest::addColumn<Family>("family");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<bool>("box");

    QTest::newRow("lines: next match") << Family::MessageLines << "smith" << 1 << 2 << 2 << false;
    QTest::newRow("lines: skips lines without the text")
        << Family::MessageLines << "brown" << 0 << 1 << 1 << false;
    // Row 3 itself contains "smith", but the search begins at row 4, which doesn't, and it does
    // not go round to row 1.
    QTest::newRow("lines: no later match tells, no wrap")
        << Family::MessageLines << "smith" << 3 << -1 << 3 << true;
    QTest::newRow("lines: on the last line does nothing")
        << Family::MessageLines << "smith" << 4 << -1 << 4 << false;
    QTest::newRow("lines: empty search text does nothing")
        << Family::MessageLines << "" << 0 << -1 << 0 << false;
    QTest::newRow("conferences: next match") << Family::ConferenceList << "g" << 1 << 2 << 2 << false;
    // Unlike Find, which is silent in a conference list, find next does show the message there.
    QTest::newRow("conferences: no later match tells")
        << Family::ConferenceList << "radio" << 2 << -1 << 2 << true;
    // Row 5 ends in "Msgs" and so matches the text, but there is no line after it to search, so no
    // message appears.
    QTest::newRow("conferences: on the last line does nothing")
        << Family::ConferenceList << "msgs" << 5 << -1 << 5 << false;
    QTest::newRow("conferences: empty search text does nothing")
        << Family::ConferenceList << "" << 1 << -1 << 1 << false;
}

void TestFindLists::findNextContinuesAfterCurrentLine() {
    QFETCH(Family, family);
    QFETCH(QString, search);
    QFETCH(int, current);
    QFETCH(int, found);
    QFETCH(int, currentAfter);
    QFETCH(bool, box);

    ListFixture fixture(family, family == Family::MessageLines ? kMessageLines : kConferenceLines);
    TOwnerDrawList *list = fixture.list;
    // Sets the row that find next counts from; with row 1 current the first line looked at is row
    // 2.
    list->SelectRow(current);
    list->Model()->SetSearchText(search);

    ScriptedPrompter prompter;
    if (box)
        prompter.Queue(PromptAnswer::Ok);
    QCOMPARE(list->FindNext(), found);
    QCOMPARE(list->SelectedRow(), currentAfter);
    // Checks the whole selection and not just the current row, so a match that was added to the
    // old selection instead of replacing it would fail.
    QCOMPARE(SelectedRows(*list), QList<int>{currentAfter});
    QCOMPARE(int(prompter.Boxes().size()), box ? 1 : 0);
    if (box) {
        QCOMPARE(prompter.Boxes().front().caption, QString("Text Search"));
        QCOMPARE(prompter.Boxes().front().text, QString("Text not found"));
    }
    QCOMPARE(prompter.Unexpected(), 0);
}

// Opens the dialog over a wide list and then a tall one, and expects the same offset from the list
// and the same dialog size both times.
void TestFindLists::findConfDialogSitsBesideListAndKeepsItsSize() {
    QSize firstSize;
    for (const QSize windowSize : {QSize(640, 300), QSize(300, 500)}) {
        ListFixture fixture(Family::ConferenceList, kConferenceLines);
        fixture.window.resize(windowSize);
        // Lets the layout handle the resize before the expected position is worked out from the
        // list.
        QCoreApplication::processEvents();
        // The dialog belongs 5 pixels right of and below the corner of the list's viewport, in
        // screen coordinates.
        const QPoint expected = fixture.list->viewport()->mapToGlobal(QPoint(5, 5));

        FindConfAnswerer answerer("", false);
        fixture.list->Find();
        QVERIFY(answerer.Visit.seen);
        QCOMPARE(answerer.Visit.position, expected);
        QVERIFY(answerer.Visit.fixedSize);
        // A default QSize is invalid, so the first pass has nothing to compare with and merely
        // records its size for the second.
        if (firstSize.isValid())
            QCOMPARE(answerer.Visit.size, firstSize);
        firstSize = answerer.Visit.size;
    }
    // The dialog is its own template's size, not the list's.
    QVERIFY(firstSize.width() >= 300);
}

// Types 300 characters, more than the edit field accepts, and expects the search text to be cut at
// kTextMax. No line contains a run of w like that, so the search fails and one answer must be
// queued for the message.
void TestFindLists::findConfGivesBackAtMost254Characters() {
    ListFixture fixture(Family::MessageLines, kMessageLines);
    fixture.list->SelectRow(0);
    ScriptedPrompter prompter;
    prompter.Queue(PromptAnswer::Ok);
    FindConfAnswerer answerer(QString(300, 'w'), true);
    QCOMPARE(fixture.list->Find(), -1);
    QCOMPARE(fixture.list->Model()->SearchText(), QString(TFindConfDialog::kTextMax, 'w'));
}

// Each family answers its own pair of commands. The other family's find must come back as not
// handled and have no effect.
void TestFindLists::commandsRunTheFamilysFind_data() {
    QTest::addColumn<Family>("family");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<bool>("opensDialog");
    QTest::newRow("lines find") << Family::MessageLines << cm_FindInList << true << true;
    QTest::newRow("lines find next") << Family::MessageLines << cm_FindNextInList << true << false;
    QTest::newRow("lines ignore the conference find")
        << Family::MessageLines << cm_FindConference << false << false;
    QTest::newRow("conferences find") << Family::ConferenceList << cm_FindConference << true << true;
    QTest::newRow("conferences find next")
        << Family::ConferenceList << cm_FindNextConference << true << false;
    QTest::newRow("conferences ignore the lines find")
        << Family::ConferenceList << cm_FindInList << false << false;
}

void TestFindLists::commandsRunTheFamilysFind() {
    QFETCH(Family, family);
    QFETCH(int, id);
    QFETCH(bool, handled);
    QFETCH(bool, opensDialog);

    const bool lines = family == Family::MessageLines;
    ListFixture fixture(family, lines ? kMessageLines : kConferenceLines);
    fixture.list->SelectRow(0);
    // Both texts are next found on row 2.
    fixture.list->Model()->SetSearchText(lines ? "jones" : "radio");
    ScriptedPrompter prompter;
    // Escape closes the dialog in the find rows, so those leave row 0 selected. In the other rows
    // no dialog opens and the answerer stays idle.
    FindConfAnswerer answerer("", false);
    QCOMPARE(fixture.list->HandleCommand(id), handled);
    QCOMPARE(answerer.Visit.seen, opensDialog);
    // The row moves to 2 just for find next, which is the case that is handled without a dialog; a
    // cancelled find and an ignored command both stay on row 0.
    QCOMPARE(fixture.list->SelectedRow(), handled && !opensDialog ? 2 : 0);
    QVERIFY(prompter.Boxes().empty());
}

// The key pressed in the list becomes the first character of the dialog's text and the rest is
// typed there. The search then runs from the top, ignoring case, while the text keeps the case it
// was typed in.
void TestFindLists::typingInConferenceListOpensFindWithThatCharacter_data() {
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QString>("moreTyped");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<QString>("searchAfter");

    // Every conference line ends in "Msgs", so a lone g finds the first line.
    QTest::newRow("g then OK finds the first line holding G") << QChar('g') << "" << true << 0 << "g";
    // "g" and "ard" make "gard", which is first found in "Gardening" on row 4; the plain "g" of
    // the row above already matches row 0.
    QTest::newRow("typing on in the dialog") << QChar('g') << "ard" << true << 4 << "gard";
    QTest::newRow("upper-case letter") << QChar('P') << "rog" << true << 5 << "Prog";
    // "30" is found in the message count of row 3, so digits start a find too and the count column
    // is searched like the rest of the line.
    QTest::newRow("digit") << QChar('3') << "0" << true << 3 << "30";
    QTest::newRow("no match is silent") << QChar('q') << "" << true << 1 << "q";
    // Cancelling drops "am" but leaves "h", the text the dialog opened with. A cancelled Find
    // follows the same pattern, except that its dialog opens with empty text.
    QTest::newRow("cancel keeps the line") << QChar('h') << "am" << false << 1 << "h";
}

void TestFindLists::typingInConferenceListOpensFindWithThatCharacter() {
    QFETCH(QChar, key);
    QFETCH(QString, moreTyped);
    QFETCH(bool, accept);
    QFETCH(int, currentAfter);
    QFETCH(QString, searchAfter);

    ListFixture fixture(Family::ConferenceList, kConferenceLines);
    fixture.list->SelectRow(1);
    ScriptedPrompter prompter;
    FindConfAnswerer answerer(moreTyped, accept);
    // The key click does not return until the dialog it opens has closed, so the answerer has to
    // be polling already.
    QTest::keyClick(fixture.list, key.toLatin1());

    QVERIFY(answerer.Visit.seen);
    QCOMPARE(answerer.Visit.shownText, QString(key));
    // The cursor must stand behind the character with nothing selected; otherwise the next key
    // would go in front of it or replace it.
    QCOMPARE(answerer.Visit.cursor, 1);
    QVERIFY(!answerer.Visit.hadSelection);
    QCOMPARE(fixture.list->SelectedRow(), currentAfter);
    QCOMPARE(SelectedRows(*fixture.list), QList<int>{currentAfter});
    QCOMPARE(fixture.list->Model()->SearchText(), searchAfter);
    QVERIFY(prompter.Boxes().empty());
}

// The test starts on row 1, so Down is the one key here that changes the row. G is used with Ctrl
// and Alt because a plain G would open the dialog.
void TestFindLists::keysThatTypeNothingDoNotStartFind_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("currentAfter");
    QTest::newRow("Down moves the line") << int(Qt::Key_Down) << int(Qt::NoModifier) << 2;
    QTest::newRow("Ctrl+G") << int(Qt::Key_G) << int(Qt::ControlModifier) << 1;
    QTest::newRow("Alt+G") << int(Qt::Key_G) << int(Qt::AltModifier) << 1;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << 1;
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
}

void TestFindLists::keysThatTypeNothingDoNotStartFind() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, currentAfter);
    ListFixture fixture(Family::ConferenceList, kConferenceLines);
    fixture.list->SelectRow(1);
    // Not expected to act. Should a key open the dialog by mistake, this closes it, and the test
    // fails on the seen flag instead of hanging.
    FindConfAnswerer answerer("", false);
    QTest::keyClick(fixture.list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!answerer.Visit.seen);
    QCOMPARE(fixture.list->SelectedRow(), currentAfter);
    QVERIFY(fixture.list->Model()->SearchText().isEmpty());
}

void TestFindLists::messageLinesHaveNoTypeAhead() {
    // The first letters match two of the keys sent below, so a prefix search left active in the
    // view would visibly move the row.
    ListFixture fixture(Family::MessageLines, {"Alpha", "Bravo", "Charlie", "Golf"});
    fixture.list->SelectRow(0);
    FindConfAnswerer answerer("", false);
    // Neither the find dialog nor the view's own prefix search, which would jump to "Charlie" or "Golf".
    for (const char key : {'c', 'G', '5'})
        QTest::keyClick(fixture.list, key);
    QVERIFY(!answerer.Visit.seen);
    QCOMPARE(fixture.list->SelectedRow(), 0);
    QVERIFY(fixture.list->Model()->SearchText().isEmpty());
}

// A match writes its line into the edit field, while a failed or cancelled find leaves the
// hand-typed text there. Unlike the list's Find, this one opens with the box's current search text
// instead of an empty one.
void TestFindLists::choiceBoxExplicitFindDisablesOwnerWhileOpen_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("searchAfter");
    QTest::addColumn<QString>("editAfter");

    // Matches no conference line, so the edit field shows plainly whether the find rewrote it.
    const QString byHand = "typed by hand";
    QTest::newRow("match selected, its text in the edit field")
        << ""
        << "chat" << true << 3 << false << "chat" << kConferenceLines.at(3);
    // "main" is found on row 1, which is already current. The index doesn't change, so the line's
    // text has to be put back explicitly and can't depend on a change of index.
    QTest::newRow("match on the selected line puts its text back")
        << ""
        << "main" << true << 1 << false << "main" << kConferenceLines.at(1);
    QTest::newRow("starts with the box's search text")
        << "gard"
        << "en" << true << 4 << false << "garden" << kConferenceLines.at(4);
    QTest::newRow("no match tells") << ""
                                    << "zebra" << true << 1 << true << "zebra" << byHand;
    // "hamx" is discarded and "ham" stays as the search text. Row 2 contains "ham", yet the
    // current row remains 1 because a cancelled dialog starts no search.
    QTest::newRow("cancel") << "ham"
                            << "x" << false << 1 << false << "ham" << byHand;
}

void TestFindLists::choiceBoxExplicitFindDisablesOwnerWhileOpen() {
    QFETCH(QString, search);
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(int, currentAfter);
    QFETCH(bool, box);
    QFETCH(QString, searchAfter);
    QFETCH(QString, editAfter);

    ChoiceFixture fixture(kConferenceLines);
    fixture.box->setCurrentIndex(1);
    // Has to follow setCurrentIndex, which writes the row's own text into the edit field. Setting
    // the edit text leaves the current index alone.
    fixture.box->setEditText("typed by hand");
    fixture.box->Model()->SetSearchText(search);
    ScriptedPrompter prompter;
    if (box)
        prompter.Queue(PromptAnswer::Ok);
    FindConfAnswerer answerer(typed, accept, &fixture.owner);
    fixture.box->ExplicitFind();

    QVERIFY(answerer.Visit.seen);
    // While the find is open the owner must be disabled but the dialog itself still usable; once
    // it has closed the owner must be enabled again, as checked below.
    QVERIFY(!answerer.Visit.ownerEnabled);
    QVERIFY(answerer.Visit.dialogEnabled);
    QCOMPARE(answerer.Visit.shownText, search);
    QCOMPARE(answerer.Visit.cursor, int(search.size()));
    QVERIFY(!answerer.Visit.hadSelection);
    QVERIFY(fixture.owner.isEnabled());
    QCOMPARE(fixture.box->currentIndex(), currentAfter);
    QCOMPARE(fixture.box->currentText(), editAfter);
    QCOMPARE(fixture.box->SelectedData(), 100 + currentAfter);
    // The box ends up with the focus in all the cases of the table, including no match and cancel.
    QCOMPARE(fixture.owner.focusWidget(), fixture.box);
    QCOMPARE(fixture.box->Model()->SearchText(), searchAfter);
    QCOMPARE(int(prompter.Boxes().size()), box ? 1 : 0);
    if (box) {
        QCOMPARE(prompter.Boxes().front().caption, QString("Text Search"));
        QCOMPARE(prompter.Boxes().front().text, QString("Text not found"));
    }
    QCOMPARE(prompter.Unexpected(), 0);
}

// The focused column is true just where a later match exists; the other cases leave the focus, the
// row and the edit text as they were.
void TestFindLists::choiceBoxFindNext_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<bool>("box");
    QTest::addColumn<bool>("focused");

    // Starting after row 2, "ing" is not in "General Chat" on row 3 and is found in "Gardening" on
    // row 4.
    QTest::newRow("next match takes the focus") << "ing" << 2 << 4 << false << true;
    QTest::newRow("no later match tells") << "radio" << 2 << 2 << true << false;
    QTest::newRow("last line does nothing") << "msgs" << 5 << 5 << false << false;
    QTest::newRow("empty text does nothing") << "" << 0 << 0 << false << false;
}

void TestFindLists::choiceBoxFindNext() {
    QFETCH(QString, search);
    QFETCH(int, current);
    QFETCH(int, currentAfter);
    QFETCH(bool, box);
    QFETCH(bool, focused);

    ChoiceFixture fixture(kConferenceLines);
    fixture.box->setCurrentIndex(current);
    fixture.box->setEditText("typed by hand");
    fixture.box->Model()->SetSearchText(search);
    ScriptedPrompter prompter;
    if (box)
        prompter.Queue(PromptAnswer::Ok);
    fixture.box->FindNext();
    QCOMPARE(fixture.box->currentIndex(), currentAfter);
    QCOMPARE(fixture.box->currentText(),
             focused ? kConferenceLines.at(currentAfter) : QString("typed by hand"));
    // Focus moves to the box just on a match, whereas ExplicitFind moves it there even without
    // one.
    QCOMPARE(fixture.owner.focusWidget() == fixture.box, focused);
    QCOMPARE(int(prompter.Boxes().size()), box ? 1 : 0);
    QCOMPARE(prompter.Unexpected(), 0);
}

// Covers both forms of the box, with an edit field and as a plain drop-down list. A failed
// type-ahead search shows no message, unlike ExplicitFind.
void TestFindLists::choiceBoxTypeAhead_data() {
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QString>("moreTyped");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("currentAfter");

    QTest::newRow("edit field: h then am finds Ham") << true << QChar('h') << "am" << true << 2;
    QTest::newRow("edit field: no match is silent") << true << QChar('x') << "yz" << true << 1;
    QTest::newRow("edit field: cancel") << true << QChar('g') << "ard" << false << 1;
    // "Gen" is first found in "General Chat" on row 3; "Gardening" on row 4 doesn't contain it.
    QTest::newRow("drop-down list: G then en") << false << QChar('G') << "en" << true << 3;
}

void TestFindLists::choiceBoxTypeAhead() {
    QFETCH(bool, editable);
    QFETCH(QChar, key);
    QFETCH(QString, moreTyped);
    QFETCH(bool, accept);
    QFETCH(int, currentAfter);

    ChoiceFixture fixture(kConferenceLines, editable);
    fixture.box->setCurrentIndex(1);
    fixture.box->setFocus();
    // Sends the key to whatever holds the focus inside the owner, so the test doesn't assume which
    // part of the box receives typing.
    QWidget *target = fixture.owner.focusWidget();
    QVERIFY(target);
    ScriptedPrompter prompter;
    FindConfAnswerer answerer(moreTyped, accept, &fixture.owner);
    QTest::keyClick(target, key.toLatin1());

    QVERIFY(answerer.Visit.seen);
    QCOMPARE(answerer.Visit.shownText, QString(key));
    QCOMPARE(answerer.Visit.cursor, 1);
    QCOMPARE(fixture.box->currentIndex(), currentAfter);
    // The field shows the current line's full text even after a cancel or a miss, which proves
    // that the typed character opened the dialog and did not also land in the field.
    QCOMPARE(fixture.box->currentText(), kConferenceLines.at(currentAfter));
    QCOMPARE(fixture.owner.focusWidget(), fixture.box);
    QVERIFY(prompter.Boxes().empty());
}

// With type-ahead switched off the keys reach the edit field as ordinary text and no find starts.
void TestFindLists::choiceBoxWithoutTypeAheadTakesTypedText() {
    ChoiceFixture fixture(kConferenceLines, true);
    fixture.box->SetTypeAhead(false);
    // The field holds the text of row 0 at this point and must be emptied, or "Hello" would be
    // mixed with it.
    fixture.box->setEditText(QString());
    fixture.box->setFocus();
    FindConfAnswerer answerer("", false);
    QTest::keyClicks(fixture.owner.focusWidget(), "Hello");
    QVERIFY(!answerer.Visit.seen);
    QCOMPARE(fixture.box->currentText(), QString("Hello"));
}

// A provider supplies the row count, a row's text and a row's data on demand. The list must ask
// for the count once and read just the rows it needs, both on first display and after a jump to
// the end.
void TestFindLists::providerListReadsOnlyVisibleRows() {
    constexpr int kRows = 5000;
    // This counter and the set below are captured by reference, so they are declared before the
    // fixture and outlive the list that calls the provider.
    int countCalls = 0;
    QSet<int> read;
    ListFixture fixture(Family::ConferenceList, {});
    TOwnerDrawList *list = fixture.list;
    list->Model()->SetProvider({[&] {
                                    ++countCalls;
                                    return kRows;
                                },
                                [&](int row) {
                                    read.insert(row);
                                    // This is the one row with "Ham Radio" in its text, far below
                                    // the first screen, so the find at the end has to read its way
                                    // down to it and scroll.
                                    return row == 4321
                                               ? QString("%1 Ham Radio Swap").arg(row, 5)
                                               : QString("%1 General %2 Msgs").arg(row, 5).arg(row % 90);
                                },
                                [](int row) { return qint32(row); }});
    // Painting into a pixmap forces the layout and drawing to happen now, so the reads are
    // complete before they are checked.
    list->grab();
    QCOMPARE(countCalls, 1);
    QCOMPARE(list->Model()->rowCount(), kRows);

    // Besides the rows in view, the view samples one row (the last) for the common line size.
    const int sampleRow = kRows - 1;
    // The row under the bottom pixel of the viewport. A point below the last row would give -1,
    // which the next check rejects.
    const int lastVisible = list->indexAt(QPoint(1, list->viewport()->height() - 1)).row();
    QVERIFY(lastVisible > 0);
    // Keeps the test meaningful: if thousands of rows counted as visible, the check on the rows
    // read would prove nothing.
    QVERIFY(lastVisible < 100);
    QVERIFY(read.contains(0));
    for (int row : std::as_const(read))
        QVERIFY2(row <= lastVisible || row == sampleRow,
                 qPrintable(QString("row %1 read during the fill").arg(row)));

    // Scrolling to the end reads the rows now in view, not those in between.
    read.clear();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    list->grab();
    const int firstVisible = list->indexAt(QPoint(1, 1)).row();
    QVERIFY(firstVisible > kRows - 100);
    QVERIFY(read.contains(firstVisible));
    // The sampled last row, 4999, needs no exception here, because it is already within the rows
    // now in view.
    for (int row : std::as_const(read))
        QVERIFY2(row >= firstVisible, qPrintable(QString("row %1 read at the end").arg(row)));

    // A find goes through the provider and brings the match into view.
    list->SelectRow(0);
    FindConfAnswerer answerer("ham radio", true);
    QCOMPARE(list->Find(), 4321);
    QCOMPARE(list->SelectedRow(), 4321);
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->Model()->index(4321))));
    // Still one call after the scroll and the find, so the count is kept and not asked for again.
    QCOMPARE(countCalls, 1);
}

// A choice box may measure its items to work out its width, which would read all 5000 rows. Sizing
// and painting the owner must stay below 50 reads.
void TestFindLists::providerChoiceBoxShowsWithoutReadingEveryRow() {
    int reads = 0;
    ChoiceFixture fixture({});
    fixture.box->Model()->SetProvider({[] { return 5000; },
                                       [&](int row) {
                                           ++reads;
                                           return QString("%1 Conference").arg(row, 5);
                                       },
                                       [](int row) { return qint32(row); }});
    fixture.box->setCurrentIndex(0);
    fixture.owner.adjustSize();
    fixture.owner.grab();
    // Guards against a trivial pass: with no reads at all, the provider would not have been used.
    QVERIFY(reads > 0);
    QVERIFY2(reads < 50, qPrintable(QString("%1 rows read").arg(reads)));
}

void TestFindLists::linesUseWindowAndHighlightColours() {
    ListFixture fixture(Family::MessageLines, kMessageLines);
    TOwnerDrawList *list = fixture.list;
    QPalette palette = list->palette();
    const QColor window(250, 250, 240), windowText(10, 20, 30), highlight(0, 0, 200),
        highlightText(255, 255, 0);
    // Sets the same colours for active and inactive windows, because the test doesn't control
    // whether its window is the active one.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, window);
        palette.setColor(group, QPalette::Text, windowText);
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, highlightText);
    }
    list->setPalette(palette);
    list->SelectRow(1);
    // The selected line must show the highlight colours even when the list doesn't have the focus.
    list->clearFocus();
    // The checks below use widget coordinates directly as image pixels, which holds at a device
    // pixel ratio of 1.
    const QImage image = list->viewport()->grab().toImage();

    const QRect plain = list->visualRect(list->Model()->index(0));
    const QRect selected = list->visualRect(list->Model()->index(1));
    // Far right of each line is background only: lines are opaque in their own colours.
    const int x = list->viewport()->width() - 3;
    QCOMPARE(image.pixelColor(x, plain.center().y()), window);
    QCOMPARE(image.pixelColor(x, selected.center().y()), highlight);

    // Text pixels of a plain line are drawn in the window text colour; none of a selected line's are.
    auto hasColour = [&](const QRect &rect, const QColor &colour) {
        // Scans the first 120 pixels of the line for an exact colour. Smoothed glyph edges are
        // blends and don't count, so a hit needs at least one fully covered pixel.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int px = rect.left(); px < rect.left() + 120; ++px)
                if (image.pixelColor(px, y) == colour)
                    return true;
        return false;
    };
    // The four checks work as pairs: a plain line has its own text colour and no highlight, and
    // the selected line has the highlighted text colour and none of the plain one.
    QVERIFY(hasColour(plain, windowText));
    QVERIFY(!hasColour(selected, windowText));
    QVERIFY(hasColour(selected, highlightText));
    QVERIFY(!hasColour(plain, highlight));
}

void TestFindLists::lineHeightFollowsFont_data() {
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("stock 12 px") << 12;
    QTest::newRow("20 px") << 20;
    QTest::newRow("9 px") << 9;
}

// A line is one pixel taller than the font's pixel size: 12 gives 13, 20 gives 21 and 9 gives 10.
void TestFindLists::lineHeightFollowsFont() {
    QFETCH(int, pixelSize);
    ListFixture fixture(Family::ConferenceList, kConferenceLines);
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(pixelSize);
    fixture.list->SetListFont(font);
    // Gives the view a chance to redo its layout with the new font before the rows are measured.
    QCoreApplication::processEvents();
    fixture.list->grab();
    QCOMPARE(fixture.list->ItemHeight(), pixelSize + 1);
    QCOMPARE(fixture.list->visualRect(fixture.list->Model()->index(0)).height(), pixelSize + 1);
    // Lines follow one another without gaps, so at 12 pixels row 3 starts at 3 * 13 = 39.
    QCOMPARE(fixture.list->visualRect(fixture.list->Model()->index(3)).top(), 3 * (pixelSize + 1));
}

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestFindLists)
#include "tst_find_lists.moc"
