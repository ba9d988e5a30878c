// A reply to a long message until the editor shows its re-wrapped quote: the reply's first steps,
// the quote built and written to the quote file, read back and loaded into the editor control,
// first paint. Timed against a plain text editor given the message's text, same size and font.
//   bench_quote_open [LINES] [RUNS]
#include "app/settings.h"
#include "bench_timing.h"
#include "packet/conf_table.h"
#include "platform/code_page.h"
#include "platform/log_font_qfont.h"
#include "support/fake_frame_services.h"
#include "write/editor_control.h"
#include "write/quoting.h"
#include "write/reply_start.h"
#include "write/text_files.h"
#include "write/write_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Compares three ways of showing a quoted reply with a plain text editor that loads the same
// message. Two of them run the same job, from draft to quote file to editor control, and differ
// only in how the text enters the control; the third opens the whole reply editor window. The
// lambdas share their flags and results through variables of main, and the checks after the loop
// read what the last round left there. The printed figure is the window's best time over the
// floor's.
constexpr int kDefaultLines = 5000;
constexpr int kDefaultRuns = 7;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

const char *const kWords[] = {"modem", "baud",  "sysop", "echo",  "door",   "upload", "node",  "the",
                              "and",   "files", "board", "night", "points", "zone",   "calls", "menu"};

// Paragraphs of plain lines, some quoted once or twice, an empty line between them, an origin last.
QList<QByteArray> Message(int count) {
    // The loop makes count - 1 lines and the origin line completes the count, so a count of 1
    // gives the origin alone. The fixed seed repeats the same message on every run.
    QRandomGenerator rng(1994);
    QList<QByteArray> lines;
    lines.reserve(count);
    QByteArray mark;
    for (int i = 0; i < count - 1; ++i) {
        // About one line in eight is empty and starts a new paragraph, whose mark holds until the
        // next empty line. Of the four kinds, 0 gives "> ", 1 gives "AB> ", and 2 and 3 give no
        // mark, so about half the paragraphs are unquoted.
        if (rng.bounded(8) == 0) {
            lines.append(QByteArray());
            const int kind = rng.bounded(4);
            mark = kind == 0 ? QByteArray("> ") : kind == 1 ? QByteArray("AB> ") : QByteArray();
            continue;
        }
        QByteArray line = mark;
        const int words = 8 + rng.bounded(8);
        for (int w = 0; w < words; ++w)
            line += QByteArray(kWords[rng.bounded(int(std::size(kWords)))]) + ' ';
        lines.append(line.trimmed());
    }
    lines.append(" * Origin: The Bench BBS (Springfield) (1:234/567)");
    return lines;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int count = args.size() > 0 ? args[0].toInt() : kDefaultLines;
    const int runs = args.size() > 1 ? args[1].toInt() : kDefaultRuns;
    QTemporaryDir dir;
    // An unusable temporary directory ends here too, because the quote file is written into it.
    if (count <= 0 || runs <= 0 || !dir.isValid()) {
        std::fprintf(stderr, "usage: bench_quote_open [LINES] [RUNS]\n");
        return 2;
    }

    AppState state;
    state.Cfg = Config::Defaults(dir.path());
    const QList<QByteArray> lines = Message(count);
    QByteArray joined;
    for (const QByteArray &line : lines)
        joined += line + "\r\n";
    // The conversion is done once before any timing, so the floor pays only for loading and
    // painting.
    const QString plainText = OemToUnicode(joined, false);
    const QFont font = LogFontToQFont(state.Data.EditorFont);
    const QString quotePath = dir.filePath(QString::fromLatin1(kQuoteFileName));
    // The initials of Jane Doe are what the checks look for: a source line that starts "AB> " has
    // to come back starting "JD>AB> ".
    QuoteFields fields{"Jane Doe", "Bob Smith", "Bench", "12-24-26", "08:00"};
    const QuoteOptions options = QuoteOptionsFrom(state.Cfg, state.Data, QuoteWay::Rewrap);

    TEditorControl editor;
    editor.SetEditorFont(font);
    editor.SetWrapping(true);
    editor.SetRightMargin(EditorRightMarginInRange(state.Cfg.EditorRightMargin));
    editor.resize(kWidth, kHeight);
    editor.show();
    QPlainTextEdit plain;
    plain.setFont(font);
    plain.resize(kWidth, kHeight);
    plain.show();
    // Showing the two editors leaves events pending; they are handled here so that the first timed
    // round does not pay for them.
    QApplication::processEvents();

    const auto floor = [&] {
        plain.setPlainText(plainText);
        plain.viewport()->repaint();
    };
    // Once false it stays false: the && then skips further writes of the quote file, and main
    // returns 1 after the loop.
    bool ok = true;
    qsizetype quoted = 0;
    QString loaded;
    // atCaret: the text goes in at the caret of the emptied editor, which then moves to the top;
    // otherwise it is loaded whole, which leaves the caret at the top.
    bool atCaret = false;
    // The file is read back instead of using the quote in memory, so the time includes both the
    // write and the read. The repaint is immediate and therefore counted as well.
    const auto job = [&] {
        ReplyDraft draft;
        draft.To = fields.From;
        PrepareReplyDraft(draft, lines, true, 10);
        const QuoteText quote = BuildQuote(lines, fields, options);
        StoreQuotePrefixes(draft, quote);
        ok = ok && WriteQuoteFile(quotePath, quote).Ok;
        const TextFileResult read = ReadTextFile(quotePath);
        ok = ok && read.Ok;
        if (atCaret) {
            editor.RemoveAllText();
            editor.ReplaceSelection(read.Text);
            editor.MoveCaret(1, 1);
        } else {
            editor.LoadText(read.Text);
        }
        // Kept so that the editor's text can be compared after the loop with what was read from
        // the file.
        loaded = read.Text;
        editor.viewport()->repaint();
        quoted = quote.Lines.size();
    };

    // The user's road: the reply editor opened on the message, until it shows the re-wrapped quote.
    state.ProgramDir = dir.path();
    state.Run.WorkPath = dir.path();
    PacketState packet;
    FakeFrameServices frame(state, &packet);
    frame.Window->show();
    QuotedMessage message{fields, lines, false};
    ReplyDraft replyDraft;
    replyDraft.To = fields.From;
    bool windowOk = true;
    TWriteWindow *editorWindow = nullptr;
    const auto window = [&] {
        // The result may be null; the paint is then skipped and closeWindows records the failure.
        editorWindow = OpenDraftEditor(frame, replyDraft, message);
        if (editorWindow)
            editorWindow->Editor()->viewport()->repaint();
    };
    // Runs after each timed opening and outside the clock. It has to look at the text first, since
    // the window it reads is closed right after.
    const auto closeWindows = [&] {
        windowOk =
            windowOk && editorWindow && editorWindow->Editor()->Text().contains(QStringLiteral("JD>AB> "));
        // The flag is up only while the windows close, so the next round opens its editor with it
        // down again.
        state.Run.Closing = true;
        frame.Mdi->closeAllSubWindows();
        state.Run.Closing = false;
        QApplication::processEvents();
    };

    double bestFloor = 1e30;
    double bestWindow = 1e30;
    double bestJob = 1e30;
    double bestAtCaret = 1e30;
    // The job with atCaret false comes last of the two, so the final checks see an editor filled
    // by LoadText.
    for (int i = 0; i < runs; ++i) {
        bestFloor = std::min(bestFloor, Seconds(floor));
        atCaret = true;
        bestAtCaret = std::min(bestAtCaret, Seconds(job));
        atCaret = false;
        bestJob = std::min(bestJob, Seconds(job));
        // Events left over from the two jobs are handled here, outside the window's time.
        QApplication::processEvents();
        bestWindow = std::min(bestWindow, Seconds(window));
        closeWindows();
    }
    // Wrapping may add lines, but a quote with fewer lines than the message counts as a failure.
    // The caret must be at its default position and the text must equal what was read from the
    // file.
    if (!ok || quoted < count || editor.CaretPosition() != EditorPosition{} || editor.Text() != loaded ||
        !loaded.contains(QStringLiteral("\r\nJD>AB> "))) {
        std::fprintf(stderr, "bench_quote_open: the editor does not show the quote (%d lines)\n",
                     editor.LineCount());
        return 1;
    }
    if (!windowOk) {
        std::fprintf(stderr, "bench_quote_open: the reply editor does not show the quote\n");
        return 1;
    }
    // The times go to stderr so the figure alone stays on stdout.
    std::fprintf(stderr, "quote-open-%d: %.1f ms for %lld quoted lines, floor %.1f ms\n", count,
                 bestJob * 1e3, qlonglong(quoted), bestFloor * 1e3);
    std::fprintf(stderr, "quote-open-%d inserted at the caret, caret moved to the top: %.1f ms (%.2f)\n",
                 count, bestAtCaret * 1e3, bestAtCaret / bestFloor);
    std::fprintf(stderr, "quote-open-%d, quote and editor control alone: %.1f ms (%.2f)\n", count,
                 bestJob * 1e3, bestJob / bestFloor);
    std::fprintf(stderr, "quote-open-%d, the reply editor window: %.1f ms\n", count, bestWindow * 1e3);
    // The count is shown in whole thousands, so 5000 prints as 5k. A window time of 60 ms over a
    // floor of 20 ms prints 3.00.
    std::printf("quote-open-%dk: %.2f (goal 4)\n", count / 1000, bestWindow / bestFloor);
    return 0;
}
