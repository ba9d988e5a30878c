// A search of all four fields, timed against grep in the same run:
//   bench_search DIR WORD LINES [RUNS]
// DIR is an unpacked packet; LINES is a copy of its MESSAGES.DAT whose line ends are newlines, so
// that grep tests every line as the search tests every message. Prints
// "RATIO SEARCH_SECONDS GREP_SECONDS MATCHES GREP_COUNT", each time the best of RUNS.
#include "folders/message_search.h"
#include "platform/file_lookup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int kDefaultRuns = 5;

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_search DIR WORD LINES [RUNS]\n");
        return 2;
    }
    const QString dir = args[0];
    const QString word = args[1];
    const QString lines = args[2];
    const int runs = args.size() > 3 ? std::max(1, args[3].toInt()) : kDefaultRuns;

    SearchRequest request;
    request.MessagesPath = FindFileNoCase(dir, QStringLiteral("MESSAGES.DAT"));
    request.WorkDir = dir;
    request.Terms = ParseSearchText(word).Terms;
    request.Fields = {true, true, true, true};
    if (request.MessagesPath.isEmpty()) {
        std::fprintf(stderr, "bench_search: no MESSAGES.DAT in %s\n", qPrintable(dir));
        return 1;
    }

    double best = std::numeric_limits<double>::max();
    qint32 matches = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const SearchResult result = SearchPacket(request);
        best = std::min(best, double(clock.nsecsElapsed()) / 1e9);
        matches = result.Matches();
        if (!result.Problem.isEmpty())
            std::fprintf(stderr, "bench_search: %s\n", qPrintable(result.Problem));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    double floor = std::numeric_limits<double>::max();
    QByteArray count;
    for (int run = 0; run < runs; ++run) {
        QProcess grep;
        grep.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        grep.start(QStringLiteral("grep"), {"-c", "-a", "-i", "-F", word, lines});
        if (!grep.waitForFinished(-1)) {
            std::fprintf(stderr, "bench_search: grep did not run\n");
            return 1;
        }
        floor = std::min(floor, double(clock.nsecsElapsed()) / 1e9);
        count = grep.readAllStandardOutput().trimmed();
    }
    std::printf("%.2f %.3f %.3f %d %s\n", best / floor, best, floor, matches, count.constData());
    return 0;
}
