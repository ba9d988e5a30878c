// Every message of a 50,000-message conference exported from the quick list into one file (the
// file dialog answered in code), against writing that file's bytes once, in the same run.
//   bench_export [MESSAGES] [RUNS]
#include "app/settings.h"
#include "bench_timing.h"
#include "output/export_dialog.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "read/find_list_model.h"
#include "read/msg_list_window.h"
#include "read/owner_draw_list.h"
#include "read/read_window.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "support/fake_frame_services.h"
#include "thread_packet.h"

#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Generates a packet, opens a reader on it, has the reader open its message list and selects every
// row. Each run then sends the export command to that list while a polling timer fills in the file
// dialog, and the bytes exported are written once more to a second file as the floor. The medians
// of both series give the ratio. The last export stays on disk and is searched for one header per
// message before any figure is printed.
constexpr int kDefaultMessages = 50000;
constexpr int kDefaultRuns = 5;

// Takes the export file name in "CEXPORT" once it is up.
void AnswerSoon(const QString &path) {
    // The command that opens the dialog blocks until it closes, so the answer has to come from a
    // timer that fires inside the dialog's event loop. The timer is also the connection's context
    // and deletes itself once it has answered.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        // Until the export dialog is the active modal widget the cast gives null, and the next
        // tick tries again.
        auto *dialog = qobject_cast<TExportFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->setDirectory(QFileInfo(path).absolutePath());
        FindControl<QLineEdit>(dialog, TExportFileDialog::kNameEditId)->setText(QFileInfo(path).fileName());
        dialog->accept();
        // A refused name would leave the dialog open for ever.
        if (dialog->isVisible())
            dialog->reject();
        poll->deleteLater();
    });
    poll->start(1);
}

// Sorts its own copy, so the caller's order is kept. For an even count it takes the upper middle
// value: 1, 2, 3, 4 gives index 2, which is 3. The list must not be empty, which runs > 0 ensures.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitResources();
    const QStringList args = app.arguments().mid(1);
    const int messages = args.size() > 0 ? args[0].toInt() : kDefaultMessages;
    const int runs = args.size() > 1 ? args[1].toInt() : kDefaultRuns;
    if (messages <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_export [MESSAGES] [RUNS]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid() || !WriteThreadPacket(dir.path(), messages)) {
        std::fprintf(stderr, "bench_export: cannot write the packet\n");
        return 1;
    }
    AppState state;
    state.ProgramDir = dir.filePath(QStringLiteral("home"));
    state.Run.WorkPath = dir.path();
    state.Cfg.UseWindowPos = false;
    state.Cfg.AllMaximized = false;
    state.Cfg.ListMsgsOnOpen = false;
    state.Cfg.ConfirmationMessages = false;
    // The check at the end counts message headers in the exported file, so they have to be
    // written.
    state.Cfg.IncludeHeaderOnExport = true;
    state.Cfg.AppendExport = false;
    state.Cfg.WrapText = false;
    state.Cfg.UseSound = false;
    // Exports go outside the work directory, which the dialog refuses.
    QTemporaryDir out;
    state.Cfg.ExportToDir = out.path();
    PacketState packet;
    if (!OpenThreadPacketState(packet, dir.path(), messages)) {
        std::fprintf(stderr, "bench_export: cannot open MESSAGES.DAT\n");
        return 1;
    }
    FakeFrameServices frame(state, &packet);
    frame.Window->show();

    auto *reader = new TReadWindow(frame, packet, 0, 1);
    reader->SetUp(frame.AddChild(reader));
    // The command makes the reader open the list that LinkedList returns below.
    if (reader->IsEmpty() || !reader->HandleCommand(cm_MessageIndex)) {
        std::fprintf(stderr, "bench_export: no reader\n");
        return 1;
    }
    QCoreApplication::processEvents();
    TMsgListWindow *list = reader->LinkedList();
    if (!list || list->Lines()->Model()->Count() != messages) {
        std::fprintf(stderr, "bench_export: the list does not hold every message\n");
        return 1;
    }
    // Selected once, outside the timing; every run exports this same selection.
    list->Lines()->selectAll();

    const QString path = out.filePath(QStringLiteral("export.txt"));
    const QString copy = out.filePath(QStringLiteral("copy.txt"));
    std::vector<double> jobs;
    std::vector<double> floors;
    for (int i = 0; i < runs; ++i) {
        // With the old file gone, a file with content after the command can only come from this
        // run.
        QFile::remove(path);
        // The timer must be started before the command, which does not return while the dialog is
        // open. The wait for its next tick, set at 1 ms, is part of the measured time.
        jobs.push_back(Seconds([&] {
            AnswerSoon(path);
            list->HandleCommand(cm_ExportMessage);
        }));
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly) || in.size() == 0) {
            std::fprintf(stderr, "bench_export: nothing was exported\n");
            return 1;
        }
        const QByteArray bytes = in.readAll();
        // This out is a file that hides the directory of the same name. It closes at the end of
        // the lambda, so the flush is timed as well. Writing to a separate copy leaves the export
        // itself untouched for the check.
        floors.push_back(Seconds([&] {
            QFile out(copy);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(bytes);
        }));
    }
    QFile check(path);
    check.open(QIODevice::ReadOnly);
    // A rule of 72 dashes directly followed by a Date line is counted as one exported message, so
    // a dashed line alone in a text does not count.
    const int exported = int(check.readAll().count(QByteArray(72, '-') + "\r\nDate: "));
    if (exported != messages) {
        std::fprintf(stderr, "bench_export: %d of %d messages in the file\n", exported, messages);
        return 1;
    }
    const double job = Median(jobs);
    const double floor = Median(floors);
    std::fprintf(stderr, "export-%d: %.1f ms, floor %.1f ms\n", messages, job * 1e3, floor * 1e3);
    std::printf("export-%d: %.1f (goal 20)\n", messages, job / floor);
    return 0;
}
