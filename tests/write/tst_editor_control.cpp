/*
 * Drives the message editor through its calls and through simulated keys, and checks the text,
 * caret, selection and signals that result. Positions count from 1, and a line is a displayed
 * line, so with wrapping on one paragraph can span several. Most tests load a text, make an edit
 * and read the result back with Text, which joins paragraphs with "\r\n", or with AllLines, which
 * also shows the wrapping. Key tests first put the control in a shown window and give it focus.
 * Signal spies tell quiet changes from reported ones and count refused edits.
 */
#include "support/scripted_prompter.h"
#include "write/editor_control.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The size is in pixels, so it does not vary with the screen's resolution as points would. The
// style hint asks for another monospaced font where the named one is not installed.
QFont FixedFont(int pixels) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixels);
    return f;
}

QStringList AllLines(const TEditorControl &e) {
    QStringList lines;
    for (int i = 1;; ++i) {
        const std::optional<QString> line = e.Line(i);
        if (!line)
            break;
        lines << *line;
    }
    return lines;
}

// Moves letters 13 places and leaves other characters alone: 'm' (109) becomes 'z' (122), and 'z'
// goes back to 'm'. Applying it twice restores the text, and the length never changes.
QString Rot13(const QString &s) {
    QString r = s;
    for (QChar &c : r) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'm') || (u >= 'A' && u <= 'M'))
            c = QChar(u + 13);
        else if ((u >= 'n' && u <= 'z') || (u >= 'N' && u <= 'Z'))
            c = QChar(u - 13);
    }
    return r;
}

// Text the way a cursor's selection gives it, with "\n" between paragraphs.
QString Selected(const TEditorControl &e) {
    return e.textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds. The
// controls are made inside the test functions, so no text or setting carries over from one row to
// the next.
class TestEditorControl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void caretPositionsAreClamped_data();
    void caretPositionsAreClamped();
    void selectionIsOrderedAndClamped_data();
    void selectionIsOrderedAndClamped();
    void wrapsAtMarginWhateverTheWindowWidth_data();
    void wrapsAtMarginWhateverTheWindowWidth();
    void wrapsWordsAtTheMarginColumn();
    void lineBreaksInTextBecomeLines();
    void undoAndRedoStepThroughEdits();
    void overtypeReplacesTypedCharacters();
    void longLineIsReadBackWhole_data();
    void longLineIsReadBackWhole();
    void transformLinesTakesTheRangeInOrder_data();
    void transformLinesTakesTheRangeInOrder();
    void linesFollowEveryKindOfEdit();
    void lineRequestsOutsideTheTextFail();
    void tabKeyFollowsTabType_data();
    void tabKeyFollowsTabType();
    void refusedEditReportsAnError();
    void errorMessageFallsBackToTheCode_data();
    void errorMessageFallsBackToTheCode();
    void acceleratorKeysWinOverTheEditor();
    void acceleratorTableKeysFollowTheTableInForce();
    void scrollsLineToTheTop();
};

void TestEditorControl::caretPositionsAreClamped_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("wantLine");
    QTest::addColumn<int>("wantColumn");
    QTest::addColumn<QString>("typed"); // the text after typing "#" there

    QTest::newRow("first place") << 1 << 1 << 1 << 1 << "#alpha\nbe\ngamma ray";
    QTest::newRow("zeros are 1") << 0 << 0 << 1 << 1 << "#alpha\nbe\ngamma ray";
    QTest::newRow("negatives are 1") << -4 << -9 << 1 << 1 << "#alpha\nbe\ngamma ray";
    QTest::newRow("column 0 on line 2") << 2 << 0 << 2 << 1 << "alpha\n#be\ngamma ray";
    QTest::newRow("inside a line") << 3 << 4 << 3 << 4 << "alpha\nbe\ngam#ma ray";
    QTest::newRow("just after the end") << 1 << 6 << 1 << 6 << "alpha#\nbe\ngamma ray";
    QTest::newRow("column past the end") << 2 << 50 << 2 << 3 << "alpha\nbe#\ngamma ray";
    QTest::newRow("line past the end") << 9 << 2 << 3 << 2 << "alpha\nbe\ng#amma ray";
    QTest::newRow("both past the end") << 99 << 99 << 3 << 10 << "alpha\nbe\ngamma ray#";
}

void TestEditorControl::caretPositionsAreClamped() {
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, wantLine);
    QFETCH(int, wantColumn);
    QFETCH(QString, typed);

    TEditorControl e;
    e.SetWrapping(false);
    e.LoadText(QStringLiteral("alpha\r\nbe\r\ngamma ray"));
    // A selection is made first because moving the caret must drop it. If it stayed, the "#" typed
    // below would replace the selected text instead of being inserted.
    e.SelectRange({1, 1, 2, 2});
    e.MoveCaret(line, column);
    QVERIFY(!e.SelectedRange());
    QCOMPARE(e.CaretPosition(), (EditorPosition{wantLine, wantColumn}));
    e.ReplaceSelection(QStringLiteral("#"));
    // The rows are written with "\n", while Text puts "\r\n" between paragraphs.
    QCOMPARE(e.Text(), QString(typed).replace(QLatin1String("\n"), QLatin1String("\r\n")));
}

void TestEditorControl::selectionIsOrderedAndClamped_data() {
    QTest::addColumn<EditorRange>("range");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<EditorRange>("reported");

    QTest::newRow("in one line") << EditorRange{1, 2, 1, 4} << "lp" << EditorRange{1, 2, 1, 4};
    QTest::newRow("reversed") << EditorRange{3, 4, 1, 2} << "lpha\nbe\ngam" << EditorRange{1, 2, 3, 4};
    QTest::newRow("from zeros") << EditorRange{0, 0, 1, 3} << "al" << EditorRange{1, 1, 1, 3};
    QTest::newRow("to past the end") << EditorRange{2, 2, 99, 99} << "e\ngamma ray"
                                     << EditorRange{2, 2, 3, 10};
    QTest::newRow("whole text as select all does")
        << EditorRange{1, 1, 3, 0x7FFF} << "alpha\nbe\ngamma ray" << EditorRange{1, 1, 3, 10};
    QTest::newRow("reversed, end past the end")
        << EditorRange{9, 99, 2, 1} << "be\ngamma ray" << EditorRange{2, 1, 3, 10};
    QTest::newRow("start past the last line")
        << EditorRange{9, 9, 3, 1} << "gamma ra" << EditorRange{3, 1, 3, 9};
}

void TestEditorControl::selectionIsOrderedAndClamped() {
    QFETCH(EditorRange, range);
    QFETCH(QString, selected);
    QFETCH(EditorRange, reported);

    for (bool show : {true, false}) {
        // A new control for each pass, with the spy attached after loading, so the signals counted
        // come from SelectRange alone.
        TEditorControl e;
        e.SetWrapping(false);
        e.LoadText(QStringLiteral("alpha\nbe\ngamma ray"));
        QSignalSpy caret(&e, &TEditorControl::CaretOrModeChanged);
        e.SelectRange(range, show);
        // The steps of a bulk change stay quiet.
        QCOMPARE(caret.isEmpty(), !show);
        QCOMPARE(Selected(e), selected);
        const std::optional<EditorRange> got = e.SelectedRange();
        QVERIFY(got);
        QCOMPARE(*got, reported);
        // The caret ends up at the later end of the range, even when the range was given in
        // reverse.
        QCOMPARE(e.CaretPosition(), (EditorPosition{reported.EndLine, reported.EndColumn}));
    }

    TEditorControl e;
    e.LoadText(QStringLiteral("alpha"));
    // A range of no width moves the caret but counts as no selection.
    e.SelectRange({1, 3, 1, 3});
    QVERIFY(!e.SelectedRange());
}

void TestEditorControl::wrapsAtMarginWhateverTheWindowWidth_data() {
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("margin");
    QTest::newRow("12 px, margin 20") << 12 << 20;
    QTest::newRow("12 px, margin 72") << 12 << 72;
    QTest::newRow("17 px, margin 33") << 17 << 33;
}

// Lays out the same text at three window widths and expects the same lines each time. Wrapping
// must depend on the margin in columns, not on the space available.
void TestEditorControl::wrapsAtMarginWhateverTheWindowWidth() {
    QFETCH(int, pixels);
    QFETCH(int, margin);

    QString text;
    // The numbers run 0, 37, 74, 111 and so on, so the words differ in length and the breaks fall
    // at varying distances from the margin.
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("word%1 ").arg(i * 37 % 1000);
    text += QStringLiteral("\n") + QString(margin, QLatin1Char('x'));         // exactly the margin
    text += QStringLiteral("\n") + QString(margin + 1, QLatin1Char('y'));     // one more
    text += QStringLiteral("\n") + QString(3 * margin + 5, QLatin1Char('z')); // one word, cut
    text += QStringLiteral("\nshort\n\nend");

    QStringList seen[3];
    const int widths[3] = {90, 400, 1600};
    for (int w = 0; w < 3; ++w) {
        QWidget window;
        auto *e = new TEditorControl(&window);
        e->SetEditorFont(FixedFont(pixels));
        e->SetRightMargin(margin);
        e->SetWrapping(true);
        e->LoadText(text);
        e->setGeometry(0, 0, widths[w], 300);
        window.resize(widths[w], 300);
        window.show();
        // The window has to be really shown before the lines are read, so that its width has had
        // the chance to affect the layout.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        seen[w] = AllLines(*e);
        QCOMPARE(e->LineCount(), seen[w].size());
    }
    QCOMPARE(seen[0], seen[1]);
    QCOMPARE(seen[0], seen[2]);

    const QStringList &lines = seen[0];
    for (const QString &l : lines)
        QVERIFY2(QString(l).remove(QRegularExpression(QStringLiteral(" +$"))).size() <= margin,
                 qPrintable(l));
    QVERIFY(lines.contains(QString(margin, QLatin1Char('x'))));
    // One character over the margin gives a full line and a line holding the single letter left
    // over.
    QVERIFY(lines.contains(QString(margin, QLatin1Char('y'))));
    QVERIFY(lines.contains(QStringLiteral("y")));
    // The 3 * margin + 5 letters have no blank to break at, so they are cut into three full lines
    // and a rest of five.
    QCOMPARE(lines.count(QString(margin, QLatin1Char('z'))), 3);
    QVERIFY(lines.contains(QStringLiteral("zzzzz")));
    // The empty paragraph counts as a line of its own.
    QCOMPARE(lines.mid(lines.size() - 3), (QStringList{"short", "", "end"}));
    // The word paragraph is broken only between words, and its lines give it back whole.
    const int zLast = int(lines.indexOf(QStringLiteral("x").repeated(margin)));
    // The lines are joined with nothing between them, so the blank at each break must still be
    // part of the line it ends.
    QCOMPARE(lines.mid(0, zLast).join(QString()), text.section(QLatin1Char('\n'), 0, 0));
    // The last line of the paragraph is left out, because it ends with the paragraph and not at a
    // wrap.
    for (int i = 0; i + 1 < zLast; ++i)
        QVERIFY2(lines[i].endsWith(QLatin1Char(' ')), qPrintable(lines[i]));

    // Wrapping off: one line per paragraph.
    TEditorControl e;
    e.SetEditorFont(FixedFont(pixels));
    e.SetRightMargin(margin);
    e.SetWrapping(false);
    e.LoadText(text);
    // The 90 pixels are far too narrow for these paragraphs, which must still come back unbroken.
    e.resize(90, 300);
    QCOMPARE(AllLines(e), text.split(QLatin1Char('\n')));
}

// SetWrapping is not called, so the test also depends on wrapping being on in a new control. "the
// quick brown fox" takes 19 columns and its blank the 20th, which leaves no room for "jumps".
void TestEditorControl::wrapsWordsAtTheMarginColumn() {
    TEditorControl e;
    e.SetEditorFont(FixedFont(12));
    e.SetRightMargin(20);
    e.LoadText(QStringLiteral("the quick brown fox jumps over the lazy dog"));
    QCOMPARE(AllLines(e), (QStringList{"the quick brown fox ", "jumps over the lazy ", "dog"}));
    // A bigger font keeps the columns.
    e.SetEditorFont(FixedFont(23));
    QCOMPARE(AllLines(e), (QStringList{"the quick brown fox ", "jumps over the lazy ", "dog"}));
    // "the quick" fills the 9 columns exactly and its blank is the tenth. "jumps over" would need
    // 10 columns of text, so "jumps" stands alone, while "lazy dog" fits in 8.
    e.SetRightMargin(9);
    // Blanks at a break may pass the margin; letters never do.
    QCOMPARE(AllLines(e), (QStringList{"the quick ", "brown fox ", "jumps ", "over the ", "lazy dog"}));
    // A margin below 1 is raised to 1, since a line must have room for at least one character.
    e.SetRightMargin(0);
    QCOMPARE(e.RightMargin(), 1);
}

void TestEditorControl::lineBreaksInTextBecomeLines() {
    TEditorControl e;
    e.SetWrapping(false);
    e.LoadText(QStringLiteral("head\r\ntail"));
    e.MoveCaret(1, 99);
    e.ReplaceSelection(QStringLiteral(" one\r\ntwo\rthree\nfour"));
    QCOMPARE(AllLines(e), (QStringList{"head one", "two", "three", "four", "tail"}));
    QCOMPARE(e.CaretPosition(), (EditorPosition{4, 5}));
    QCOMPARE(e.Text(), QStringLiteral("head one\r\ntwo\r\nthree\r\nfour\r\ntail"));

    // A selection is replaced, breaks and all.
    e.SelectRange({2, 2, 4, 3});
    e.ReplaceSelection(QStringLiteral("\r\n"));
    QCOMPARE(AllLines(e), (QStringList{"head one", "t", "ur", "tail"}));
    QCOMPARE(e.CaretPosition(), (EditorPosition{3, 1}));
}

void TestEditorControl::undoAndRedoStepThroughEdits() {
    TEditorControl e;
    e.LoadText(QStringLiteral("abc"));
    QVERIFY(!e.CanUndo());
    QVERIFY(!e.CanRedo());

    e.MoveCaret(1, 4);
    // An insertion that spans two paragraphs has to be a single step, since one Undo must take all
    // of it back.
    e.ReplaceSelection(QStringLiteral("def\r\nghi"));
    QVERIFY(e.CanUndo());
    e.Undo();
    QCOMPARE(e.Text(), QStringLiteral("abc"));
    QVERIFY(e.CanRedo());
    e.Redo();
    QCOMPARE(e.Text(), QStringLiteral("abcdef\r\nghi"));
    QVERIFY(!e.CanRedo());

    // Removing all the text is an edit that can be undone, unlike loading, which clears the
    // history. One empty line remains.
    e.RemoveAllText();
    QCOMPARE(e.Text(), QString());
    QCOMPARE(e.LineCount(), 1);
    e.Undo();
    QCOMPARE(e.Text(), QStringLiteral("abcdef\r\nghi"));
    QCOMPARE(e.LineCount(), 2);

    // The selection runs from after "a" to after "g", across the break. Deleting it joins the rest
    // of both lines into "ahi".
    e.SelectRange({1, 2, 2, 2});
    e.DeleteSelection();
    QCOMPARE(e.Text(), QStringLiteral("ahi"));
    e.Undo();
    QCOMPARE(e.Text(), QStringLiteral("abcdef\r\nghi"));

    // Loading a new text starts the history afresh.
    e.LoadText(QStringLiteral("new"));
    QVERIFY(!e.CanUndo());
    QVERIFY(!e.CanRedo());
    QCOMPARE(e.CaretPosition(), (EditorPosition{1, 1}));
}

void TestEditorControl::overtypeReplacesTypedCharacters() {
    QWidget window;
    auto *e = new TEditorControl(&window);
    e->resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    e->setFocus();
    e->LoadText(QStringLiteral("abcdef\r\nxyz"));
    QSignalSpy changed(e, &TEditorControl::CaretOrModeChanged);

    QVERIFY(e->InsertMode());
    e->SetInsertMode(false);
    QVERIFY(!e->InsertMode());
    QCOMPARE(changed.size(), 1);

    // Column 3 stands before "c", so X and Y replace "c" and "d", and the caret moves on to column
    // 5.
    e->MoveCaret(1, 3);
    QTest::keyClicks(e, QStringLiteral("XY"));
    QCOMPARE(e->Text(), QStringLiteral("abXYef\r\nxyz"));
    QCOMPARE(e->CaretPosition(), (EditorPosition{1, 5}));
    // At a line's end overtype adds, and never eats the break.
    e->MoveCaret(1, 99);
    QTest::keyClicks(e, QStringLiteral("Z"));
    QCOMPARE(e->Text(), QStringLiteral("abXYefZ\r\nxyz"));

    // The Insert key switches back and says so.
    const qsizetype before = changed.size();
    QTest::keyClick(e, Qt::Key_Insert);
    QVERIFY(e->InsertMode());
    QCOMPARE(changed.size(), before + 1);
    e->MoveCaret(2, 1);
    QTest::keyClicks(e, QStringLiteral("Q"));
    QCOMPARE(e->Text(), QStringLiteral("abXYefZ\r\nQxyz"));
    QVERIFY(changed.size() > before + 1); // the caret moves are reported too
    // In insert mode the typed letter replaced nothing, so one Undo removes just the "Q" and
    // leaves the earlier overtyped text as it is.
    e->Undo();
    QCOMPARE(e->Text(), QStringLiteral("abXYefZ\r\nxyz"));
}

void TestEditorControl::longLineIsReadBackWhole_data() {
    QTest::addColumn<bool>("wrap");
    QTest::newRow("wrapping off") << false;
    QTest::newRow("wrapping on") << true;
}

// Checks that a 5000-character paragraph comes back exactly, whether read whole or in wrapped
// pieces, and that rewriting it line by line loses nothing.
void TestEditorControl::longLineIsReadBackWhole() {
    QFETCH(bool, wrap);

    QString line;
    for (int i = 0; line.size() < 5000; ++i) {
        line += QStringLiteral("Lorem%1").arg(i);
        // The separators mix tabs, no-break spaces and plain blanks. Qt's toPlainText turns a
        // no-break space into an ordinary blank, so the exact comparisons below would catch a read
        // made that way.
        line += (i % 7 == 0)   ? QStringLiteral("\t")
                : (i % 5 == 0) ? QString(QChar(0x00A0))
                               : QStringLiteral(" ");
    }
    // The loop stops only after passing the limit, so the last word is cut to make exactly 5000
    // characters.
    line.truncate(5000);
    const QString text = QStringLiteral("before\r\n") + line + QStringLiteral("\r\nafter");

    TEditorControl e;
    e.SetEditorFont(FixedFont(12));
    e.SetWrapping(wrap);
    e.LoadText(text);
    const QStringList lines = AllLines(e);
    QCOMPARE(lines.size(), e.LineCount());
    QCOMPARE(lines.first(), QStringLiteral("before"));
    QCOMPARE(lines.last(), QStringLiteral("after"));
    QCOMPARE(lines.mid(1, lines.size() - 2).join(QString()), line);
    // Without wrapping there are exactly three lines, one for each paragraph. With wrapping the
    // long one must add more.
    QCOMPARE(lines.size() > 3, wrap);

    // Rot13 line by line, twice, gives the exact text back.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 1; i <= e.LineCount(); ++i) {
            const std::optional<QString> got = e.Line(i);
            QVERIFY(got);
            QVERIFY(e.ReplaceLine(i, Rot13(*got)));
            if (pass == 0 && i == 2)
                QVERIFY(e.Text() != text);
        }
    QCOMPARE(e.Text(), text);
    QCOMPARE(AllLines(e), lines);

    // The same through one pass over a range that runs past both ends, undone in one step.
    QVERIFY(e.TransformLines(0, 99999, Rot13));
    QCOMPARE(e.Text(), Rot13(text));
    QCOMPARE(e.Line(1).value_or(QString()), QStringLiteral("orsber"));
    e.Undo();
    QCOMPARE(e.Text(), text);
    // The first call has its bounds reversed and the second has them in order. The two together
    // restore the text only if both cover the same lines.
    QVERIFY(e.TransformLines(99999, 1, Rot13));
    QVERIFY(e.TransformLines(1, 99999, Rot13));
    QCOMPARE(e.Text(), text);
    QCOMPARE(AllLines(e), lines);
}

void TestEditorControl::transformLinesTakesTheRangeInOrder_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("after");

    QTest::newRow("two lines") << 2 << 3 << true << "one\r\nTWO\r\nTHREE\r\nfour";
    QTest::newRow("reversed") << 3 << 2 << true << "one\r\nTWO\r\nTHREE\r\nfour";
    QTest::newRow("from 0") << 0 << 1 << true << "ONE\r\ntwo\r\nthree\r\nfour";
    QTest::newRow("one line") << 4 << 4 << true << "one\r\ntwo\r\nthree\r\nFOUR";
    QTest::newRow("past the end") << 5 << 9 << false << "one\r\ntwo\r\nthree\r\nfour";
    QTest::newRow("before the start") << -5 << 0 << false << "one\r\ntwo\r\nthree\r\nfour";
}

void TestEditorControl::transformLinesTakesTheRangeInOrder() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, done);
    QFETCH(QString, after);

    TEditorControl e;
    e.SetWrapping(false);
    e.LoadText(QStringLiteral("one\ntwo\nthree\nfour"));
    QCOMPARE(e.TransformLines(first, last, [](const QString &s) { return s.toUpper(); }), done);
    QCOMPARE(e.Text(), after);

    // Lines may grow and split; the limit holds for the whole change.
    e.LoadText(QStringLiteral("one\ntwo\nthree\nfour"));
    QVERIFY(e.TransformLines(2, 3, [](const QString &s) { return s + QStringLiteral("\r\n+"); }));
    QCOMPARE(e.Text(), QStringLiteral("one\r\ntwo\r\n+\r\nthree\r\n+\r\nfour"));
    QSignalSpy errors(&e, &TEditorControl::ErrorReported);
    // characterCount includes the closing paragraph mark that Qt adds, so one less is the length
    // of the present text. The limit is then already reached, and one more character is too many.
    e.SetTextLimit(e.document()->characterCount() - 1);
    // Six lines would each grow, but the change is refused as a whole, with a single error. The
    // shrinking change after it is allowed.
    QVERIFY(!e.TransformLines(1, 99, [](const QString &s) { return s + QStringLiteral("!"); }));
    QCOMPARE(errors.size(), 1);
    QVERIFY(e.TransformLines(1, 99, [](const QString &s) { return s.left(1); }));
    QCOMPARE(e.Text(), QStringLiteral("o\r\nt\r\n+\r\nt\r\n+\r\nf"));
}

// Wrapped lines have to stay right after each edit without a reload. A step is judged by loading
// the resulting text into a new control and comparing all lines and the count.
void TestEditorControl::linesFollowEveryKindOfEdit() {
    QString text;
    // The paragraphs carry from 0 to 22 short words, so at this margin some fit on one line and
    // others take several.
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("para %1 %2\n").arg(i).arg(QStringLiteral("w ").repeated(i % 23));
    TEditorControl e;
    e.SetEditorFont(FixedFont(12));
    e.SetRightMargin(24);
    e.LoadText(text);

    // Each edit against a control freshly loaded with the resulting text.
    auto check = [&](const char *step) {
        TEditorControl fresh;
        // The settings are taken from e at the time of the call, because later steps change the
        // margin, the tab size and the wrapping.
        fresh.SetEditorFont(FixedFont(12));
        fresh.SetRightMargin(e.RightMargin());
        fresh.SetWrapping(e.Wrapping());
        fresh.SetTabSize(e.TabSize());
        fresh.LoadText(e.Text());
        const QStringList want = AllLines(fresh);
        // A failed QVERIFY2 returns from the lambda alone. The remaining steps still run, and each
        // names itself in the failure message.
        QVERIFY2(AllLines(e) == want, step);
        QVERIFY2(e.LineCount() == want.size(), step);
    };
    QCOMPARE(AllLines(e).size(), e.LineCount());

    // The number counts wrapped lines, so the line replaced may be just a part of its paragraph,
    // and the new text wraps together with the rest.
    QVERIFY(e.ReplaceLine(10, QStringLiteral("now a much longer text that wraps over several lines ")));
    check("a line grows into more lines");
    QVERIFY(e.ReplaceLine(30, QString()));
    check("a line emptied");
    QVERIFY(e.ReplaceLine(5, QStringLiteral("split\r\nin\r\nthree")));
    check("a line split into paragraphs");
    e.SelectRange({40, 3, 44, 2});
    e.DeleteSelection();
    check("paragraphs joined");
    e.MoveCaret(60, 99);
    e.ReplaceSelection(QStringLiteral(" more words at the end of this one"));
    check("text added at a line end");
    e.Undo();
    check("undo");
    e.SetRightMargin(11);
    check("margin changed");
    e.SetTabSize(3);
    e.SetWrapping(false);
    check("wrapping off");
    e.RemoveAllText();
    check("all removed");
    // The undo brings back the text while the margin, tab size and wrapping keep their latest
    // values.
    e.Undo();
    check("removal undone");
}

void TestEditorControl::lineRequestsOutsideTheTextFail() {
    TEditorControl e;
    e.LoadText(QStringLiteral("one\ntwo"));
    QVERIFY(!e.Line(0));
    QVERIFY(!e.Line(-1));
    QVERIFY(!e.Line(3));
    QCOMPARE(e.Line(2).value_or(QString()), QStringLiteral("two"));
    QVERIFY(!e.ReplaceLine(0, QStringLiteral("x")));
    QVERIFY(!e.ReplaceLine(3, QStringLiteral("x")));
    QCOMPARE(e.Text(), QStringLiteral("one\r\ntwo"));

    TEditorControl empty;
    QCOMPARE(empty.LineCount(), 1);
    QCOMPARE(empty.Line(1).value_or(QStringLiteral("?")), QString());
}

// Type 0 inserts a tab character, type 1 blanks up to the next stop and type 2 always a full tab
// size of blanks. With size 4, "ab" gets 2 blanks under type 1 and 4 under type 2. Other types act
// like 1, and a size below 1 becomes 1.
void TestEditorControl::tabKeyFollowsTabType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("effectiveSize");

    QTest::newRow("0: a tab") << 0 << 4 << "ab"
                              << "ab\t" << 4;
    QTest::newRow("1: to the next stop") << 1 << 4 << "ab"
                                         << "ab  " << 4;
    QTest::newRow("1: from a stop, a whole stop") << 1 << 4 << "abcd"
                                                  << "abcd    " << 4;
    QTest::newRow("1: from the line start") << 1 << 8 << ""
                                            << "        " << 8;
    QTest::newRow("2: tab-size blanks") << 2 << 4 << "ab"
                                        << "ab    " << 4;
    QTest::newRow("2: size 0 is 1") << 2 << 0 << "ab"
                                    << "ab " << 1;
    QTest::newRow("1: negative size is 1") << 1 << -3 << "abc"
                                           << "abc " << 1;
    QTest::newRow("unknown type: to the next stop") << 9 << 3 << "a"
                                                    << "a  " << 3;
}

void TestEditorControl::tabKeyFollowsTabType() {
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, effectiveSize);

    QWidget window;
    auto *e = new TEditorControl(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    e->setFocus();
    e->SetTabType(type);
    e->SetTabSize(size);
    QCOMPARE(e->TabSize(), effectiveSize);
    // The second line shows that the key changes nothing beyond the caret's own line.
    e->LoadText(before + QStringLiteral("\r\nnext"));
    e->MoveCaret(1, 99);
    QTest::keyClick(e, Qt::Key_Tab);
    QCOMPARE(e->Text(), after + QStringLiteral("\r\nnext"));
    // Qt normally uses Tab to move the focus, but here the key has to stay with the editor.
    QVERIFY(e->hasFocus());
}

void TestEditorControl::refusedEditReportsAnError() {
    QWidget window;
    auto *e = new TEditorControl(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    e->setFocus();
    QSignalSpy errors(e, &TEditorControl::ErrorReported);
    e->SetTextLimit(10);
    e->LoadText(QStringLiteral("12345678"));
    e->MoveCaret(1, 99);

    // The text has 8 characters and the limit is 10, so "a" and "b" just fit and "c" is the first
    // to be refused.
    QTest::keyClicks(e, QStringLiteral("ab"));
    QCOMPARE(errors.size(), 0);
    QTest::keyClicks(e, QStringLiteral("c"));
    QCOMPARE(e->Text(), QStringLiteral("12345678ab"));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), kEditorErrorTooLong);
    const QString text = errors.at(0).at(1).toString();
    QVERIFY(!text.isEmpty());

    // Return, ReplaceSelection, ReplaceLine and Paste are each refused once. With the "c" before
    // them that makes five errors, and the text is still the same ten characters.
    QTest::keyClick(e, Qt::Key_Return);
    e->ReplaceSelection(QStringLiteral("xyz"));
    QVERIFY(!e->ReplaceLine(1, QStringLiteral("12345678901")));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    e->Paste();
    QCOMPARE(e->Text(), QStringLiteral("12345678ab"));
    QCOMPARE(errors.size(), 5);

    // Edits that leave the text within the limit go through.
    e->SelectRange({1, 1, 1, 4});
    QTest::keyClicks(e, QStringLiteral("Q"));
    e->Paste();
    QCOMPARE(e->Text(), QStringLiteral("Q45678ab"));
    e->SelectRange({1, 1, 1, 7});
    e->Paste();
    QCOMPARE(e->Text(), QStringLiteral("pastedab"));
    QCOMPARE(errors.size(), 6);

    ScriptedPrompter prompter;
    // The answer is queued before the box is asked for, so that showing the error does not wait
    // for a user.
    prompter.Queue(PromptAnswer::Ok);
    ShowEditorError(prompter, errors.at(0).at(0).toInt(), errors.at(0).at(1).toString());
    QCOMPARE(prompter.Boxes().size(), size_t(1));
    QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Error"));
    QCOMPARE(prompter.Boxes()[0].text, text);
    QCOMPARE(prompter.Boxes()[0].icon, PromptIcon::Exclamation);
    QCOMPARE(prompter.Boxes()[0].buttons, PromptButtons::Ok);
    QCOMPARE(prompter.Unexpected(), 0);
}

// A text that comes with the error wins over the code. Without one, a known code gives its own
// text and any other code is shown as a number.
void TestEditorControl::errorMessageFallsBackToTheCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("text given") << kEditorErrorTooLong << "Out of memory"
                                << "Out of memory";
    // The expected text is taken from ErrorText, so the wording may change without touching this
    // row. The check that shown is not empty keeps the row from passing on two empty strings.
    QTest::newRow("known code, no text")
        << kEditorErrorTooLong << "" << TEditorControl::ErrorText(kEditorErrorTooLong);
    QTest::newRow("unknown code, no text") << 77 << ""
                                           << "Unknown error (77)";
    QTest::newRow("negative code") << -2 << ""
                                   << "Unknown error (-2)";
}

void TestEditorControl::errorMessageFallsBackToTheCode() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(EditorErrorMessage(code, text), shown);
}

// The same keys are both window shortcuts and editor keys. Which side gets them depends on the
// function given to SetAcceleratorKeys: a key it accepts goes to the action, and others stay with
// the editor.
void TestEditorControl::acceleratorKeysWinOverTheEditor() {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *e = new TEditorControl;
    layout->addWidget(e);
    auto *copyAction = new QAction(&window);
    copyAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    copyAction->setShortcutContext(Qt::WindowShortcut);
    window.addAction(copyAction);
    auto *nextAction = new QAction(&window);
    nextAction->setShortcut(QKeySequence(QStringLiteral("N")));
    nextAction->setShortcutContext(Qt::WindowShortcut);
    window.addAction(nextAction);
    QSignalSpy copies(copyAction, &QAction::triggered);
    QSignalSpy nexts(nextAction, &QAction::triggered);

    window.show();
    // Window shortcuts fire only in the active window, so being shown is not enough here.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    e->setFocus();
    e->LoadText(QStringLiteral("text"));
    e->MoveCaret(1, 99);

    // Without a table the editor keeps its keys: Ctrl+C copies and N is typed.
    QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_N);
    QCOMPARE(copies.size(), 0);
    QCOMPARE(nexts.size(), 0);
    QCOMPARE(e->Text(), QStringLiteral("textn"));
    e->LoadText(QStringLiteral("text"));
    e->MoveCaret(1, 99);

    QStringList table = {QStringLiteral("Ctrl+C")};
    // The list is captured by reference, so the changes made to it below count from the next key
    // press without setting the function again.
    e->SetAcceleratorKeys([&table](const QKeySequence &key) {
        for (const QString &k : table)
            if (QKeySequence(k) == key)
                return true;
        return false;
    });
    QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copies.size(), 1);

    // A letter the table holds is a command, not text.
    table << QStringLiteral("N");
    QTest::keyClick(e, Qt::Key_N);
    QCOMPARE(nexts.size(), 1);
    QCOMPARE(e->Text(), QStringLiteral("text"));

    // Out of the table, the editor takes the key back.
    table.clear();
    QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copies.size(), 1);
}

// The function is asked for the table's name on each call, so one predicate follows a change of
// table. Upper and lower case in the name do not matter, as "acCWRITE" shows, and a name with no
// table accepts no key.
void TestEditorControl::acceleratorTableKeysFollowTheTableInForce() {
    QString inForce = QStringLiteral("AccRead");
    const auto keys = AcceleratorTableKeys([&inForce] { return inForce; });
    const QKeySequence next(QStringLiteral("N"));
    const QKeySequence import(QStringLiteral("Ctrl+Shift+I"));
    QVERIFY(keys(next));
    QVERIFY(!keys(import));
    inForce = QStringLiteral("acCWRITE");
    QVERIFY(!keys(next));
    QVERIFY(keys(import));
    inForce = QStringLiteral("NoSuchTable");
    QVERIFY(!keys(import));
}

// The 200-pixel view holds only a small part of the 300 lines, so the first visible line tells
// exactly where the view stands.
void TestEditorControl::scrollsLineToTheTop() {
    QStringList text;
    for (int i = 1; i <= 300; ++i)
        text << QStringLiteral("line %1").arg(i);
    QWidget window;
    auto *e = new TEditorControl(&window);
    e->SetEditorFont(FixedFont(12));
    e->resize(300, 200);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    e->LoadText(text.join(QStringLiteral("\r\n")));

    QCOMPARE(e->FirstVisibleLine(), 1);
    e->ScrollToLine(120);
    QCOMPARE(e->FirstVisibleLine(), 120);
    e->ScrollToLine(7);
    QCOMPARE(e->FirstVisibleLine(), 7);
    // A quiet selection leaves the view where it is; a shown one brings the caret into view.
    e->SelectRange({3, 1, 3, 4}, false);
    QCOMPARE(e->FirstVisibleLine(), 7);
    e->ScrollToLine(120);
    e->SelectRange({3, 1, 3, 4}, false);
    QCOMPARE(e->FirstVisibleLine(), 120);
    e->SelectRange({3, 1, 3, 4}, true);
    QVERIFY(e->FirstVisibleLine() <= 3);
    e->ScrollToLine(0);
    QCOMPARE(e->FirstVisibleLine(), 1);
    // Scrolling past the end stops with the last lines in view. How many fit depends on the font's
    // line height, so the check sets a lower bound and not an exact line.
    e->ScrollToLine(100000);
    QVERIFY(e->FirstVisibleLine() > 250);
}

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestEditorControl)
#include "tst_editor_control.moc"
