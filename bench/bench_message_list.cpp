// Message lists and read marks of one large conference, each timed against the plain reading of
// its header blocks at their offsets in the same run.
//   bench_message_list [MESSAGES] [RUNS]
#include "bench_timing.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "packet/packet_writer.h"
#include "read/message_access.h"
#include "read/message_list.h"
#include "read/read_marks.h"
#include "read/skip_lists.h"
#include "thread_packet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kDefaultMessages = 50000;
constexpr int kDefaultRuns = 7;
constexpr quint16 kConference = kThreadConference;

// The fastest job against the fastest floor, the two run by turns so that a change in the
// machine's load falls on both.
void Line(const char *name, int runs, const std::function<void()> &floor, const std::function<void()> &job,
          double goal) {
    double bestFloor = 1e30;
    double bestJob = 1e30;
    for (int i = 0; i < runs; ++i) {
        bestFloor = std::min(bestFloor, Seconds(floor));
        bestJob = std::min(bestJob, Seconds(job));
    }
    // The times go to stderr so the figures alone stay on stdout.
    std::fprintf(stderr, "%s: %.1f ms, floor %.1f ms\n", name, bestJob * 1e3, bestFloor * 1e3);
    std::printf("%s: %.2f (goal %g)\n", name, bestJob / bestFloor, goal);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int messages = args.size() > 0 ? args[0].toInt() : kDefaultMessages;
    const int runs = args.size() > 1 ? args[1].toInt() : kDefaultRuns;
    if (messages <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_message_list [MESSAGES] [RUNS]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid() || !WriteThreadPacket(dir.path(), messages)) {
        std::fprintf(stderr, "bench_message_list: cannot write the packet\n");
        return 1;
    }
    QFile file(dir.filePath(QStringLiteral("MESSAGES.DAT")));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_message_list: cannot open MESSAGES.DAT\n");
        return 1;
    }
    const MessageSource source{dir.path(), &file, nullptr};
    ConfTable table;
    table.Create(2);
    table.CurEntry.Number = kConference;
    table.CurEntry.Count = messages;
    table.Store(0);
    table.CurEntry = ConfEntry{};
    table.CurEntry.Number = kPersonalConference;
    table.Store(1);

    const QList<qint32> blocks = ReadIndexBlocks(dir.filePath(IndexFileName(dir.path(), kConference)));
    if (blocks.size() != messages) {
        std::fprintf(stderr, "bench_message_list: the index lists %lld messages\n", qlonglong(blocks.size()));
        return 1;
    }

    // The floor: every header block read at its offset, nothing made of it.
    qint64 checksum = 0;
    const auto floor = [&] {
        char block[kBlockSize];
        for (const qint32 b : blocks) {
            file.seek(qint64(b) * kBlockSize);
            if (file.read(block, kBlockSize) == kBlockSize)
                checksum += block[QwkHeader::kBlocksOffset];
        }
    };

    const ReadMarks none;
    for (int mode = kSortByNumber; mode <= kSortByWhoFrom; ++mode) {
        qsizetype listed = messages;
        const QByteArray name = "list-build-mode" + QByteArray::number(mode);
        Line(
            name.constData(), runs, floor,
            [&] {
                const qsizetype count = BuildMessageList(source, table, 0, mode, none).List.Count();
                listed = std::min(listed, count);
            },
            2);
        if (listed != messages) {
            std::fprintf(stderr, "bench_message_list: mode %d listed %lld messages\n", mode,
                         qlonglong(listed));
            return 1;
        }
    }

    // Three skip lists of 1,000 entries that name almost nothing in the packet, and the user's own
    // messages hidden, against the same build with no test at all. The lists are loaded, and their
    // matchers made, when the reader enters the conference; the test is made per build.
    SkipLists lists;
    {
        QRandomGenerator rng(1994);
        auto word = [&rng] {
            QByteArray w;
            for (int n = 4 + rng.bounded(9); n > 0; --n)
                w.append(char('A' + rng.bounded(26)));
            return w;
        };
        QList<QByteArray> entries[3];
        for (QList<QByteArray> &list : entries)
            for (int i = 0; i < 1000; ++i)
                list << word();
        entries[1][500] = "GUS IRWIN";
        lists.Set(entries[0], entries[1], entries[2]);
    }
    const ReadMarks noMarks;
    qsizetype skipListed = 0;
    Line(
        "skip-lists", runs, [&] { BuildMessageList(source, table, 0, kSortByNumber, noMarks); },
        [&] {
            const SkipTest skip = MakeSkipTest(lists, {false, true, "JOHN SMITH"});
            skipListed = BuildMessageList(source, table, 0, kSortByNumber, noMarks, skip).List.Count();
        },
        1.5);
    if (skipListed <= messages / 2 || skipListed >= messages) {
        std::fprintf(stderr, "bench_message_list: the skip lists left %lld messages\n",
                     qlonglong(skipListed));
        return 1;
    }

    // Read marks for every message, saved as the program saves them, then loaded and applied.
    const MessageList list = BuildMessageList(source, table, 0, kSortByNumber, none).List;
    const QString markFile = dir.filePath(QStringLiteral("Sav/BENCH.QWK"));
    {
        ReadMarks marks;
        marks.Load(markFile, true);
        for (qsizetype i = 0; i < list.Count(); ++i)
            MarkEntryRead(marks, list.At(i));
        if (!marks.Save(table)) {
            std::fprintf(stderr, "bench_message_list: cannot save the read marks\n");
            return 1;
        }
    }
    qsizetype read = messages;
    Line(
        "read-marks", runs, floor,
        [&] {
            ReadMarks marks;
            marks.Load(markFile, false);
            qsizetype count = 0;
            for (qsizetype i = 0; i < list.Count(); ++i)
                count += IsEntryRead(marks, list.At(i)) ? 1 : 0;
            read = std::min(read, count);
        },
        0.5);
    if (read != messages) {
        std::fprintf(stderr, "bench_message_list: %lld of %d messages read\n", qlonglong(read), messages);
        return 1;
    }
    // Keeps the floor's reads from being optimised away.
    if (checksum == 0)
        std::fprintf(stderr, "bench_message_list: the floor read nothing\n");
    return 0;
}
