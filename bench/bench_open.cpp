// Opening a packet, timed against the floor of the same run:
//   bench_open unpacked DIR [RUNS]   OpenPacket on an unpacked packet without index files (they are
//                                    removed before each run) against one sequential read of its
//                                    MESSAGES.DAT
//   bench_open qwk FILE [RUNS]       OpenPacket on a .QWK, unpacking included, against `unzip -o` of
//                                    the same file plus that read
//   bench_open rss PATH              one open, then the peak resident size in kB: of a .QWK, or of
//                                    an unpacked directory without its index files
//   bench_open headers WITH WITHOUT [RUNS]  OpenPacket on a .QWK with HEADERS.DAT and the thread-sorted
//                                    list of its largest conference, against the same without it
// The timing modes print "RATIO OPEN_SECONDS FLOOR_SECONDS", each time the best of RUNS.
#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "packet/packet_session.h"
#include "packet/packet_ui.h"
#include "platform/file_lookup.h"
#include "platform/prompt.h"
#include "read/message_access.h"
#include "read/message_list.h"
#include "read/read_marks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kDefaultRuns = 5;
constexpr qint64 kReadPiece = 1 << 16;

// No box may stop a benchmark; each one is noted, since it means the open did not go as planned.
class BenchPrompter : public Prompter {
public:
    PromptAnswer Ask(const QString &caption, const QString &text, PromptIcon,
                     PromptButtons buttons) override {
        std::fprintf(stderr, "bench_open: box \"%s\": %s\n", qPrintable(caption), qPrintable(text));
        return EscapeAnswer(buttons);
    }
};

class BenchUi : public PacketUi {
public:
    explicit BenchUi(QString packet) : Packet(std::move(packet)) {}
    QString ChoosePacket(const QString &) override { return Packet; }

private:
    QString Packet;
};

// A program directory of its own for each open, so no run finds what an earlier one saved.
struct OpenRun {
    QTemporaryDir Home;
    AppState App;
    BenchUi Ui;
    BenchPrompter Ask;
    std::unique_ptr<PacketSession> Session;

    OpenRun(const QString &workDir, const QString &packet) : Ui(packet) {
        App.ProgramDir = Home.filePath(QStringLiteral("prog"));
        App.Cfg = Config::Defaults(App.ProgramDir);
        App.Cfg.UseSound = false;
        App.Cfg.UseVoice = false;
        App.Cfg.ConfirmationMessages = false;
        App.Cfg.ImportRep = false;
        App.Cfg.RebuildIndexesOnLoad = false;
        App.Cfg.ShowBBSWelcome = false;
        App.Data.ArchiverOption = 0;
        App.Run.WorkPath = workDir;
        App.Run.QwkDir = Home.filePath(QStringLiteral("qwk"));
        App.Run.RepDir = Home.filePath(QStringLiteral("rep"));
        for (const QString &dir : {App.ProgramDir, App.Run.WorkPath, App.Run.QwkDir, App.Run.RepDir})
            QDir().mkpath(dir);
        Session = std::make_unique<PacketSession>(App, Ui, Ask);
    }

    bool Open() { return Session->OpenPacket(); }
};

double Seconds(const std::function<bool()> &job, bool &ok) {
    QElapsedTimer timer;
    timer.start();
    ok = job() && ok;
    return double(timer.nsecsElapsed()) / 1e9;
}

bool ReadSequentially(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray piece(kReadPiece, Qt::Uninitialized);
    while (file.read(piece.data(), kReadPiece) > 0) {
    }
    return true;
}

void RemoveIndexes(const QString &dir) {
    for (const QString &name : ListWildcard(dir, QStringLiteral("*.NDX")))
        QFile::remove(dir + QLatin1Char('/') + name);
}

int PrintRatio(double open, double floor, bool ok) {
    if (!ok) {
        std::fprintf(stderr, "bench_open: a run failed\n");
        return 1;
    }
    std::printf("%.2f %.4f %.4f\n", open / floor, open, floor);
    return 0;
}

int BenchUnpacked(const QString &dir, int runs) {
    const QString messages = FindFileNoCase(dir, QStringLiteral("MESSAGES.DAT"));
    bool ok = !messages.isEmpty();
    double bestOpen = 1e30;
    double bestFloor = 1e30;
    for (int i = 0; i < runs && ok; ++i) {
        bestFloor = std::min(bestFloor, Seconds([&] { return ReadSequentially(messages); }, ok));
        RemoveIndexes(dir);
        OpenRun run(dir, QString());
        bestOpen = std::min(bestOpen, Seconds([&] { return run.Open(); }, ok));
    }
    return PrintRatio(bestOpen, bestFloor, ok);
}

bool Unzip(const QString &archive, const QString &dir) {
    QProcess unzip;
    unzip.setStandardInputFile(QProcess::nullDevice());
    unzip.setStandardOutputFile(QProcess::nullDevice());
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-o"), QStringLiteral("-q"), archive, QStringLiteral("-d"), dir});
    return unzip.waitForFinished(-1) && unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0;
}

int BenchQwk(const QString &archive, int runs) {
    QTemporaryDir scratch;
    bool ok = scratch.isValid() && QFile::exists(archive);
    double bestOpen = 1e30;
    double bestFloor = 1e30;
    for (int i = 0; i < runs && ok; ++i) {
        const QString floorDir = scratch.filePath(QStringLiteral("floor"));
        QDir(floorDir).removeRecursively();
        QDir().mkpath(floorDir);
        bestFloor = std::min(bestFloor, Seconds(
                                            [&] {
                                                return Unzip(archive, floorDir) &&
                                                       ReadSequentially(FindFileNoCase(
                                                           floorDir, QStringLiteral("MESSAGES.DAT")));
                                            },
                                            ok));
        QDir(floorDir).removeRecursively();

        const QString work = scratch.filePath(QStringLiteral("work"));
        QDir(work).removeRecursively();
        OpenRun run(work, archive);
        bestOpen = std::min(bestOpen, Seconds([&] { return run.Open(); }, ok));
    }
    return PrintRatio(bestOpen, bestFloor, ok);
}

// The full open of a .QWK and the thread-sorted list of its largest conference.
bool OpenAndList(const QString &work, const QString &archive) {
    OpenRun run(work, archive);
    if (!run.Open())
        return false;
    const PacketState &state = run.Session->State();
    int largest = -1;
    for (const ConfEntry &c : state.Table.All())
        if (c.Number < kPersonalConference && (largest < 0 || c.Count > state.Table.Find(largest)->Count))
            largest = c.Index;
    const ReadMarks marks;
    const BuiltMessageList built = BuildMessageList(MessageSource::Of(state, run.App.Run.WorkPath),
                                                    state.Table, largest, kSortByThread, marks);
    return largest >= 0 && built.List.Count() > 0;
}

// The same packet with HEADERS.DAT against without it.
int BenchHeaders(const QString &withHeaders, const QString &without, int runs) {
    QTemporaryDir scratch;
    bool ok = scratch.isValid() && QFile::exists(withHeaders) && QFile::exists(without);
    double bestWith = 1e30;
    double bestWithout = 1e30;
    for (int i = 0; i < runs && ok; ++i) {
        for (const bool headers : {false, true}) {
            const QString work = scratch.filePath(QStringLiteral("work"));
            QDir(work).removeRecursively();
            double &best = headers ? bestWith : bestWithout;
            best = std::min(best,
                            Seconds([&] { return OpenAndList(work, headers ? withHeaders : without); }, ok));
        }
    }
    return PrintRatio(bestWith, bestWithout, ok);
}

// VmHWM of /proc/self/status, in kB; -1 when it cannot be read.
qint64 PeakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

int BenchRss(const QString &path) {
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    const bool unpacked = QFileInfo(path).isDir();
    if (unpacked)
        RemoveIndexes(path);
    OpenRun run(unpacked ? path : scratch.filePath(QStringLiteral("work")), unpacked ? QString() : path);
    if (!run.Open()) {
        std::fprintf(stderr, "bench_open: %s did not open\n", qPrintable(path));
        return 1;
    }
    std::printf("%lld\n", PeakResidentKb());
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(
            stderr,
            "usage: bench_open (unpacked DIR | qwk FILE) [RUNS] | rss PATH | headers WITH WITHOUT [RUNS]\n");
        return 2;
    }
    if (args[0] == QLatin1String("headers") && args.size() >= 3)
        return BenchHeaders(QDir(args[1]).absolutePath(), QDir(args[2]).absolutePath(),
                            args.size() > 3 ? std::max(1, args[3].toInt()) : kDefaultRuns);
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : kDefaultRuns;
    QString path = QDir(args[1]).absolutePath();
    if (args[0] == QLatin1String("unpacked"))
        return BenchUnpacked(path, runs);
    if (args[0] == QLatin1String("qwk"))
        return BenchQwk(path, runs);
    if (args[0] == QLatin1String("rss"))
        return BenchRss(path);
    std::fprintf(stderr, "bench_open: unknown mode %s\n", qPrintable(args[0]));
    return 2;
}
