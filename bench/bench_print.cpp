// A long message printed into a PDF through the print job (default page setup, headers on), timed
// against QTextDocument::print of the same text in the same font into a PDF, in the same run.
//   bench_print [LINES] [RUNS]
#include "bench_timing.h"
#include "output/print_job.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Times a generated text printed through TPrintJob and through a plain QTextDocument in turn, and
// reports the best time of the first divided by the best of the second. In each round a polling
// timer answers the print dialog, and only then does the clock start on the lines. The job leaves
// its font in a variable that the floor reads, so the job has to run first. Both PDFs go to a
// temporary directory that is removed when main returns.
constexpr int kDefaultLines = 5000;
constexpr int kDefaultRuns = 5;

const char *const kWords[] = {"modem", "baud",  "sysop", "echo",  "door",   "upload", "node",  "the",
                              "and",   "files", "board", "night", "points", "zone",   "calls", "menu"};

// The fixed seed gives the same text for the same count on every run, so figures can be compared.
// About one line in ten starts with "> ", and each line gets 6 to 13 words, since bounded(8)
// yields 0 to 7.
QStringList Message(int count) {
    QRandomGenerator rng(1994);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line = rng.bounded(10) == 0 ? QStringLiteral("> ") : QString();
        const int words = 6 + rng.bounded(8);
        for (int w = 0; w < words; ++w)
            line += QLatin1String(kWords[rng.bounded(int(std::size(kWords)))]) + u' ';
        lines << line.trimmed();
    }
    return lines;
}

// Presses Print in "PrintGo" once it is up.
void PressPrintSoon() {
    // The timer fires only while an event loop runs, so it is started before the modal dialog
    // opens. It has no parent and deletes itself after the dialog was found.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Returning here leaves the timer running, so the next tick looks again.
        if (!dlg || dlg->objectName() != QStringLiteral("PrintGo"))
            return;
        if (auto *print = FindControl<QAbstractButton>(dlg, 1))
            print->click();
        poll->deleteLater();
    });
    poll->start(1);
}

} // namespace

int main(int argc, char **argv) {
    // Qt reads this variable while QApplication is constructed, so it must be set before that. A
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitResources();
    const QStringList args = app.arguments().mid(1);
    const int count = args.size() > 0 ? args[0].toInt() : kDefaultLines;
    const int runs = args.size() > 1 ? args[1].toInt() : kDefaultRuns;
    // toInt gives 0 for text that is no number, so such an argument ends here as well.
    if (count <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_print [LINES] [RUNS]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("RAVLEN.INI"));
    const QStringList lines = Message(count);
    const QString text = lines.join(u'\n');
    const PrinterCatalog noPrinters{[] { return QList<PrinterEntry>{}; }, [] { return QString(); }};
    // The catalog is passed by address; as a local of main it stays valid for every job below.
    SetPrinterCatalog(&noPrinters);

    const QString jobPdf = dir.filePath(QStringLiteral("job.pdf"));
    const QString floorPdf = dir.filePath(QStringLiteral("floor.pdf"));
    QFont font;
    bool started = true;
    // The dialog is set up and answered before the clock starts: only the printing is timed.
    const auto job = [&]() -> double {
        TPrintJob print(nullptr, QStringLiteral("N/A"), ini);
        print.SetPdfFile(jobPdf);
        PressPrintSoon();
        int first = 1, last = count;
        // One refused dialog keeps the flag false for all later rounds, and main then returns 1.
        started = started && print.PrintDialog(QStringLiteral("Ravlen"), first, last, false);
        font = print.PrintFont();
        // EndPrint belongs inside the clock, so that finishing the document counts as printing.
        return Seconds([&] {
            for (const QString &line : lines)
                print.PrintLine(line);
            print.EndPrint();
        });
    };
    const auto floor = [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(TLinePrinter::kResolution);
        printer.setOutputFileName(floorPdf);
        QTextDocument doc;
        doc.setDefaultFont(font);
        doc.setPlainText(text);
        doc.print(&printer);
    };

    double bestJob = 1e30;
    double bestFloor = 1e30;
    for (int i = 0; i < runs; ++i) {
        bestJob = std::min(bestJob, job());
        bestFloor = std::min(bestFloor, Seconds(floor));
    }
    // QFileInfo reports size 0 for a missing file, so this catches absent and empty PDFs alike.
    if (!started || QFileInfo(jobPdf).size() <= 0 || QFileInfo(floorPdf).size() <= 0) {
        std::fprintf(stderr, "bench_print: a PDF was not written\n");
        return 1;
    }
    std::fprintf(stderr, "print-pdf-%d: %.1f ms, floor %.1f ms\n", count, bestJob * 1e3, bestFloor * 1e3);
    // The ratio alone goes to stdout: 30 ms against a floor of 50 ms prints 0.60.
    std::printf("print-pdf-%d: %.2f (goal 0.6)\n", count, bestJob / bestFloor);
    return 0;
}
