// A long colour message through the colour text window, timed against a plain text editor given the
// same text, both the same size and font, shown offscreen in the same run.
//   bench_colour_text [LINES] [RUNS]
#include "app/settings.h"
#include "bench_timing.h"
#include "platform/code_page.h"
#include "platform/log_font_qfont.h"
#include "read/color_read_wnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Builds one random message, then feeds it by turns to a plain editor in one piece and to the
// colour window line by line. Both windows are made once and used again for every run, so their
// creation is not measured. Inside the job a second timer notes when the colour window first
// reports an early paint, which gives a separate first-screen figure. The floor is the divisor of
// both printed ratios.
constexpr int kDefaultLines = 5000;
constexpr int kDefaultRuns = 7;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

const char *const kWords[] = {"modem", "baud",  "sysop", "echo",  "door",   "upload", "node",  "the",
                              "and",   "files", "board", "night", "points", "zone",   "calls", "menu"};

// Plain lines with now and then a colour code, a quoted line, or a word between asterisks or underscores.
QList<QByteArray> Message(int count) {
    // The fixed seed makes the same message for the same count every time, so figures from
    // separate runs can be compared.
    QRandomGenerator rng(1994);
    QList<QByteArray> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        QByteArray line;
        // One line in ten on average starts as a quote and one in ten with a colour code from @X0F
        // to @X7F; the rest start plain.
        const int kind = rng.bounded(10);
        if (kind == 0)
            line = "> ";
        else if (kind == 1)
            line = "@X" + QByteArray::number(rng.bounded(8)) + "F";
        // bounded excludes its limit, so a line has 6 to 13 words.
        const int words = 6 + rng.bounded(8);
        for (int w = 0; w < words; ++w) {
            QByteArray word = kWords[rng.bounded(int(std::size(kWords)))];
            // Each of the three marks falls on one word in thirty, so about one word in ten is
            // marked.
            const int mark = rng.bounded(30);
            if (mark == 0)
                word = "*" + word + "*";
            else if (mark == 1)
                word = "_" + word + "_";
            else if (mark == 2)
                word = "@X1E" + word + "@X07";
            line += word + ' ';
        }
        lines.append(line.trimmed());
    }
    return lines;
}

} // namespace

int main(int argc, char **argv) {
    // Must come before QApplication is constructed, which is when Qt picks its platform plugin. A
    // platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int count = args.size() > 0 ? args[0].toInt() : kDefaultLines;
    const int runs = args.size() > 1 ? args[1].toInt() : kDefaultRuns;
    if (count <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_colour_text [LINES] [RUNS]\n");
        return 2;
    }

    AppState state;
    state.Cfg.DoEffects = true;
    const QList<QByteArray> lines = Message(count);
    QByteArray joined;
    for (const QByteArray &line : lines)
        joined += line + '\n';
    // Converted once, outside the timing, so the floor pays only for setting and painting the
    // text.
    const QString plainText = OemToUnicode(joined);
    const QFont font = LogFontToQFont(state.Run.DisplayFonts[kTextFontSlot]);

    ColorReadWnd colour(state, nullptr);
    colour.resize(kWidth, kHeight);
    colour.show();
    QPlainTextEdit plain;
    plain.setFont(font);
    plain.resize(kWidth, kHeight);
    plain.show();
    // Handles the pending show and resize events now, so that the first run does not pay for them.
    QApplication::processEvents();

    const auto floor = [&] {
        plain.setPlainText(plainText);
        plain.viewport()->repaint();
    };
    // 0 means no early paint seen yet in this run; the loop below resets it before each job, so
    // only the first sighting is stored.
    double firstScreen = 0;
    const auto job = [&] {
        QElapsedTimer timer;
        timer.start();
        colour.SetColorMode(true);
        for (const QByteArray &line : lines) {
            colour.AddLine(line);
            if (firstScreen == 0 && colour.EarlyPainted())
                firstScreen = double(timer.nsecsElapsed()) / 1e9;
        }
        colour.Finish();
        colour.viewport()->repaint();
    };

    double bestFloor = 1e30;
    double bestJob = 1e30;
    double bestFirst = 1e30;
    for (int i = 0; i < runs; ++i) {
        bestFloor = std::min(bestFloor, Seconds(floor));
        firstScreen = 0;
        bestJob = std::min(bestJob, Seconds(job));
        bestFirst = std::min(bestFirst, firstScreen);
        QApplication::processEvents();
    }
    // Looks at the state after the last run. Since the window is reused, this also catches lines
    // piling up: seven runs of 5,000 would give 35,000 instead of 5,000.
    if (colour.LineCount() != count || !colour.EarlyPainted()) {
        std::fprintf(stderr, "bench_colour_text: the window holds %d of %d lines\n", colour.LineCount(),
                     count);
        return 1;
    }
    // The times go to stderr so the figures alone stay on stdout.
    std::fprintf(stderr, "colour-text-%d: %.1f ms, first screen %.2f ms, floor %.1f ms\n", count,
                 bestJob * 1e3, bestFirst * 1e3, bestFloor * 1e3);
    std::printf("colour-text-%d: %.2f (goal 1.0)\n", count, bestJob / bestFloor);
    std::printf("colour-first-screen: %.2f (goal 0.2)\n", bestFirst / bestFloor);
    return 0;
}
