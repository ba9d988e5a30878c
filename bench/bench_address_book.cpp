// The address book on a 10,000-entry "WhoTo.Rvl": opened until painted, one entry deleted, OK;
// against one read of the file, its lines added to a plain list widget and painted, and one save of
// the same bytes, in the same run.
//   bench_address_book [ENTRIES] [RUNS]
#include "app/settings.h"
#include "bench_timing.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"
#include "write/pick_list_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Runs a job and a floor by turns and prints the ratio of their best times. The job writes a fresh
// book, opens the modal dialog on it and drives it from a timer; the floor reads the file the job
// has just left and saves the bytes under another name. The two are linked by that file, so within
// a run the job must come first. After the last run the row count, the file and the number of
// boxes are checked, and a ratio is printed only if all three are right.
constexpr int kDefaultEntries = 10000;
constexpr int kDefaultRuns = 7;

QByteArray AddressBook(int entries) {
    QByteArray bytes;
    // Entry 950 becomes "Member Number 950   [1:150/950]", since 100 + 950 % 900 is 150; the
    // second number stays within 100 to 999.
    for (int i = 0; i < entries; ++i)
        bytes += "Member Number " + QByteArray::number(i) + "   [1:" + QByteArray::number(100 + i % 900) +
                 "/" + QByteArray::number(i) + "]\r\n";
    return bytes;
}

// Every box would be a failure here; it is answered and counted.
class CountingPrompter : public Prompter {
public:
    // Installed for exactly its own lifetime, so it must be made before the first dialog and
    // outlive the last.
    CountingPrompter() { SetPrompter(this); }
    ~CountingPrompter() override { SetPrompter(nullptr); }
    PromptAnswer Ask(const QString &, const QString &text, PromptIcon, PromptButtons) override {
        std::fprintf(stderr, "bench_address_book: box \"%s\"\n", qPrintable(text));
        ++Boxes;
        return PromptAnswer::Ok;
    }
    int Boxes = 0;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int entries = args.size() > 0 ? args[0].toInt() : kDefaultEntries;
    const int runs = args.size() > 1 ? args[1].toInt() : kDefaultRuns;
    // toInt gives 0 for text that is no number, so that ends here too. Two entries are the least
    // that leave one after the delete.
    if (entries <= 1 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_address_book [ENTRIES] [RUNS]\n");
        return 2;
    }
    InitResources();
    CountingPrompter prompts;
    QTemporaryDir dir;
    AppState state;
    state.ProgramDir = dir.path();
    const QByteArray bytes = AddressBook(entries);
    const QString path = AddressBookPath(state);
    const QString floorPath = dir.filePath(QStringLiteral("floor.txt"));

    // Set inside the dialog on each run and checked after the last one. The starting 0 cannot
    // pass, as entries - 1 is at least 1.
    int left = 0;
    const auto job = [&] {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return;
        // Closing flushes the bytes before the dialog reads them. The book is written anew each
        // time because the previous run left it one entry short.
        out.close();
        TAddressBookDialog dialog(state);
        // Exec blocks, so the clicks are queued first and run from its event loop. repaint paints
        // at once, which puts the first screen inside the measured time before the row is deleted.
        QTimer::singleShot(0, dialog.Dialog(), [&] {
            QListWidget *list = dialog.List();
            list->viewport()->repaint();
            list->setCurrentRow(entries / 2);
            FindControl<QPushButton>(dialog.Dialog(), TPickListDialog::kDeleteId)->click();
            left = list->count();
            FindControl<QPushButton>(dialog.Dialog(), 1)->click();
        });
        dialog.Exec();
    };
    const auto floor = [&] {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return;
        const QByteArray read = in.readAll();
        QListWidget list;
        list.resize(600, 400);
        list.addItems(QString::fromUtf8(read).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        list.show();
        list.viewport()->repaint();
        QSaveFile save(floorPath);
        if (save.open(QIODevice::WriteOnly) && save.write(read) == read.size())
            save.commit();
    };
    double bestJob = 1e30;
    double bestFloor = 1e30;
    for (int i = 0; i < runs; ++i) {
        bestJob = std::min(bestJob, Seconds(job));
        bestFloor = std::min(bestFloor, Seconds(floor));
    }
    // The dialog must have deleted one entry and written the rest back.
    QFile written(path);
    // -1 stands for a file that cannot be opened and never equals entries - 1; with 10,000 entries
    // both counts must be 9,999.
    const qsizetype lines = written.open(QIODevice::ReadOnly) ? written.readAll().count("\r\n") : -1;
    if (prompts.Boxes != 0 || left != entries - 1 || lines != entries - 1) {
        std::fprintf(stderr, "bench_address_book: %d left in the list, %lld lines written\n", left,
                     qlonglong(lines));
        return 1;
    }
    std::fprintf(stderr, "addressbook-10k: %.1f ms, floor %.1f ms\n", bestJob * 1e3, bestFloor * 1e3);
    std::printf("addressbook-10k: %.2f (goal 2)\n", bestJob / bestFloor);
    return 0;
}
