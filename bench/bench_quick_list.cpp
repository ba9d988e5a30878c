// The quick message list of a 50,000-message conference: made, filled, the reader's position selected
// and painted once offscreen, against building that conference's message list in the same run.
//   bench_quick_list [MESSAGES] [RUNS]
#include "app/frame_services.h"
#include "app/mdi_child.h"
#include "app/settings.h"
#include "bench_timing.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "packet/packet_writer.h"
#include "read/message_access.h"
#include "read/message_list.h"
#include "read/msg_list_window.h"
#include "read/owner_draw_list.h"
#include "read/read_marks.h"
#include "support/fake_frame_services.h"
#include "thread_packet.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Writes a packet to a temporary directory, opens it behind a fake frame, and times two jobs in
// each round: building the message list from scratch, and opening a TMsgListWindow on a list built
// once beforehand. The window job notes the selected row and the number of lines made, and these
// are checked before a figure is printed. The packet must be on disk before its state is opened,
// and the frame and source need that state.
constexpr int kDefaultMessages = 50000;
constexpr int kDefaultRuns = 7;
constexpr quint16 kConference = kThreadConference;

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int messages = args.size() > 0 ? args[0].toInt() : kDefaultMessages;
    const int runs = args.size() > 1 ? args[1].toInt() : kDefaultRuns;
    if (messages <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_quick_list [MESSAGES] [RUNS]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid() || !WriteThreadPacket(dir.path(), messages)) {
        std::fprintf(stderr, "bench_quick_list: cannot write the packet\n");
        return 1;
    }
    AppState state;
    state.Run.WorkPath = dir.path();
    state.Cfg.UseWindowPos = false;
    state.Cfg.AllMaximized = false;
    PacketState packet;
    if (!OpenThreadPacketState(packet, dir.path(), messages)) {
        std::fprintf(stderr, "bench_quick_list: cannot open MESSAGES.DAT\n");
        return 1;
    }
    // The frame is given the state and the packet, which are declared earlier and so outlive it.
    FakeFrameServices frame(state, &packet);
    frame.Window->show();
    const MessageSource source = MessageSource::Of(packet, dir.path());

    // The shared list and the floor both come from this one call, so they have the same source and
    // sort order.
    auto build = [&] { return BuildMessageList(source, packet.Table, 0, kSortByNumber, frame.Marks()); };
    const std::shared_ptr<MessageList> list = std::make_shared<MessageList>(build().List);
    // A list of the wrong length would make the ratio meaningless, so this stops before anything
    // is timed.
    if (list->Count() != messages) {
        std::fprintf(stderr, "bench_quick_list: %lld messages listed\n", qlonglong(list->Count()));
        return 1;
    }
    // Positions count from 1 and rows from 0: with 50000 messages the position is 25000 and the
    // row expected later is 24999.
    const qint32 position = qint32(messages / 2);
    int selected = -1;
    int made = 0;
    const auto open = [&] {
        auto *window = new TMsgListWindow(frame, packet, nullptr, 0, position, list);
        QMdiSubWindow *sub = frame.AddChild(window);
        window->SetUp(sub);
        // repaint paints at once instead of queueing the paint for the event loop, which keeps it
        // inside the measured time.
        window->Lines()->viewport()->repaint();
        // Both results are read before the subwindow is deleted. The deletion is part of the timed
        // job and leaves no window behind for the next round.
        selected = window->Lines()->SelectedRow();
        made = window->LinesMade();
        delete sub;
    };
    qsizetype listed = 0;
    double bestFloor = 1e30;
    double bestJob = 1e30;
    for (int i = 0; i < runs; ++i) {
        // Keeping the count lets the check below confirm that the last timed build listed every
        // message.
        bestFloor = std::min(bestFloor, Seconds([&] { listed = build().List.Count(); }));
        bestJob = std::min(bestJob, Seconds(open));
    }
    // The paint must have drawn lines, and only some of them.
    if (listed != messages || selected != position - 1 || made == 0 || made >= messages) {
        std::fprintf(stderr, "bench_quick_list: listed %lld, selected line %d, %d lines made\n",
                     qlonglong(listed), selected, made);
        return 1;
    }
    std::fprintf(stderr, "quick-list-open: %.1f ms, floor %.1f ms\n", bestJob * 1e3, bestFloor * 1e3);
    // Below 1 means that opening the window took less time than building the list: 14 ms against
    // 20 ms prints 0.70.
    std::printf("quick-list-open: %.2f (goal 0.7)\n", bestJob / bestFloor);
    return 0;
}
