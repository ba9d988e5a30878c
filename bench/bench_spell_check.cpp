// The spelling check of a 5,000-line reply in the editor control, against Hunspell looking up the
// same words on the same handle.
#include "bench_timing.h"
#include "write/check_reply.h"
#include "write/editor_control.h"
#include "write/speller.h"
#include "write/speller_dialogs.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <hunspell/hunspell.hxx>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Loads a generated reply into the editor control and times CheckReply on it. It then collects the
// words of the same unquoted paragraphs and times bare Hunspell lookups of them on the speller's
// own handle. Each round opens and closes its own Speller, while the editor and its text are
// shared by all rounds. A counting asker stands in for the dialog, and a single popup voids the
// figure.
const char *const kWords[] = {"the",     "quick",  "brown",   "fox",   "jumps",      "over",    "lazy",
                              "dog",     "and",    "then",    "walks", "home",       "through", "quiet",
                              "streets", "while",  "people",  "talk",  "about",      "weather", "letters",
                              "mail",    "reader", "message", "don't", "well-known", "evening", "garden",
                              "little",  "window", "morning", "answer"};

class CountingAsk : public SpellerAsk {
public:
    // Returns a default answer at once, so the check never waits for a user; the count shows
    // afterwards whether it asked.
    SpellAnswer AskUser(Speller &, const QString &, bool) override {
        ++Popups;
        return {};
    }
    void ChooseDictionaries(Speller &) override {}
    int Popups = 0;
};

QString MakeText(int lines) {
    QString text;
    int w = 0;
    for (int line = 0; line < lines; ++line) {
        if (line % 10 == 0)
            text += QStringLiteral("JD> ");
        for (int i = 0; i < 10; ++i) {
            text += QLatin1String(kWords[w++ % std::size(kWords)]);
            text += i == 4 && line % 7 == 0 ? QStringLiteral(" jd@example.co.uk ") : QStringLiteral(" ");
        }
        text += QStringLiteral("end.\n");
    }
    return text;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    QTemporaryDir dir;
    TEditorControl editor;
    editor.resize(640, 480);
    editor.LoadText(MakeText(lines));

    double best = 1e9;
    double bestFloor = 1e9;
    int popups = 0;
    qsizetype looked = 0;
    for (int run = 0; run < runs; ++run) {
        Speller speller(dir.filePath("RAVLEN.INI"), dir.path());
        speller.Open();
        CountingAsk ask;
        speller.SetAsker(&ask);
        EditorSpellText text(editor);
        CheckReplyOptions options;
        // This has to match the prefix MakeText puts on every tenth line; of 5000 lines, 500 are
        // quoted.
        options.QuotePrefix = QStringLiteral("JD> ");
        options.ConfirmationMessages = false;
        // Opening the dictionaries happened above, so only the check itself is timed.
        best = std::min(best, Seconds([&] { CheckReply(speller, text, options); }));
        popups += ask.Popups;

        // The words the check looks up, made beforehand.
        std::vector<std::string> words;
        // Taken from the speller's own options, so that "well-known" is split, or kept whole, as
        // that setting says.
        const bool asOne = speller.Engine().Options() & SpellOption::HyphenatedAsOne;
        for (int p = 0; p < text.ParagraphCount(); ++p) {
            const QString paragraph = text.Paragraph(p);
            if (paragraph.isEmpty() || paragraph.startsWith(options.QuotePrefix))
                continue;
            for (const WordSpan &span : SpellWords(paragraph, 0, asOne))
                words.push_back(paragraph.mid(span.Start, span.Length).toStdString());
        }
        looked = qsizetype(words.size());
        // The handle belongs to the open speller, so the lookups must finish before Close.
        Hunspell *handle = speller.Engine().StandardHandle(0);
        if (!handle) {
            std::fprintf(stderr, "bench_spell_check: no English dictionary\n");
            return 1;
        }
        int passed = 0;
        bestFloor = std::min(bestFloor, Seconds([&] {
                                 for (const std::string &word : words)
                                     passed += handle->spell(word) ? 1 : 0;
                             }));
        // Unknown words give only a message here; the floor time still counts.
        if (passed != int(words.size()))
            std::fprintf(stderr, "bench_spell_check: %d of %zu words unknown to Hunspell\n",
                         int(words.size()) - passed, words.size());
        speller.Close();
    }
    std::fprintf(stderr, "spell-check-%d: %.1f ms for %lld words, Hunspell alone %.1f ms, %d popups\n", lines,
                 best * 1e3, static_cast<long long>(looked), bestFloor * 1e3, popups);
    // After a popup the times no longer compare like with like, so "wrong" takes the place of the
    // ratio, while the exit code stays 0.
    if (popups != 0)
        std::printf("spell-check-%dk: wrong (goal 1.5)\n", lines / 1000);
    else
        std::printf("spell-check-%dk: %.2f (goal 1.5)\n", lines / 1000, best / bestFloor);
    return 0;
}
