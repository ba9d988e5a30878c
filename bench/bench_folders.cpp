// The folder database: appending a generated packet's messages one by one, each committed, against
// writing the same Folders.Msg and Folders.Ndx bytes once; and the manager showing a large folder
// (index, headers, first screen) against one read of both files.
//   bench_folders add [MESSAGES] [RUNS]
//   bench_folders open [MESSAGES] [RUNS]
#include "app/frame_services.h"
#include "app/settings.h"
#include "bench_timing.h"
#include "folders/folder_database.h"
#include "folders/folder_view_dialog.h"
#include "packet/qwk_header.h"
#include "res/resource_ui.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {

// Generates messages as a header and padded text, and uses them in two modes. Add appends them
// through the database and then writes the same amount of data in two plain writes; Open writes
// the finished files directly and times the dialog that shows them. Files lays out the index and
// message bytes for both modes, so its layout has to agree with the database's own. Failures
// inside the measured work abort, so a broken run yields no figure.
struct Message {
    QByteArray header;
    QByteArray text;
};

// Messages of one to six text blocks, as a packet of short mail holds them.
QList<Message> Generate(int count) {
    QList<Message> messages;
    messages.reserve(count);
    for (int i = 0; i < count; ++i) {
        QByteArray text;
        // Gives 3 to 32 lines: message 5 has 3 + 35 % 30 = 8. As 7 and 30 share no factor, every
        // length occurs once in each 30 messages.
        const int lines = 3 + (i * 7) % 30;
        for (int l = 0; l < lines; ++l)
            text += "Line " + QByteArray::number(l) + " of a message about modems and doors" + char(0xE3);
        // Fills the last block with spaces. The outer remainder matters when the text already ends
        // on a block boundary: kBlockSize - 0 would add a whole empty block, and the remainder
        // turns it into 0.
        text.append((kBlockSize - text.size() % kBlockSize) % kBlockSize, ' ');
        QwkHeader h;
        h.To = "ALL";
        h.From = "SENDER " + QByteArray::number(i % 97);
        h.Subject = "Subject " + QByteArray::number(i);
        h.Date = "05-17-97";
        h.Time = "12:34";
        h.SetNumber(i + 1);
        // The count includes the header's own block, hence the + 1.
        h.SetBlocks(text.size() / kBlockSize + 1);
        messages.append({h.ToBytes(), text});
    }
    return messages;
}

// The files the appends end with, laid out in memory.
std::pair<QByteArray, QByteArray> Files(const QList<Message> &messages, qint32 folderId) {
    QByteArray msg, ndx;
    for (const Message &m : messages) {
        // An index record is eight bytes, both numbers little-endian: the folder id, then the
        // block at which the message's header starts. The position is taken before the message is
        // added, so the first record holds 0, and if that message fills 5 blocks the second holds
        // 5.
        QByteArray record(8, '\0');
        qToLittleEndian<qint32>(folderId, record.data());
        qToLittleEndian<qint32>(qint32(msg.size() / kBlockSize), record.data() + 4);
        ndx += record;
        // Works on a copy, so the generated message stays as it was. Twelve bytes are replaced by
        // twelve, which keeps the header's length and with it all later block positions.
        QByteArray header = m.header;
        header[122] = char(0xE1);
        header.replace(96, 12, QByteArray("BENCH").leftJustified(12));
        msg += header + m.text;
    }
    return {msg, ndx};
}

// True only when every byte was accepted. The file closes on return, so a timed call includes the
// close.
bool WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The least frame the folder dialog can be built on: it hands out the state and a window and
// answers the rest with nothing. Marks must return a reference and has none to give, so a call
// ends the program. The state is held by reference and must outlive the frame.
class BenchFrame : public FrameServices {
public:
    explicit BenchFrame(AppState &state) : App(state) {}
    AppState &State() override { return App; }
    PacketState *OpenPacket() override { return nullptr; }
    ReadMarks &Marks() override { std::abort(); }
    void RunCommand(int) override {}
    void EnableCommand(int, bool) override {}
    bool IsCommandEnabled(int) const override { return true; }
    QAction *Action(int) const override { return nullptr; }
    void SetCommandContext(CommandContext) override {}
    void PostToFrame(int, qintptr, qintptr) override {}
    qintptr SendToFrame(int, qintptr, qintptr) override { return 0; }
    QMdiSubWindow *AddChild(TMdiChild *) override { return nullptr; }
    QList<TMdiChild *> Children() const override { return {}; }
    TMdiChild *ActiveChild() const override { return nullptr; }
    void ActivateChild(TMdiChild *) override {}
    QMdiArea *MdiArea() const override { return nullptr; }
    QWidget *FrameWidget() override { return &Window; }

private:
    AppState &App;
    QMainWindow Window;
};

int Add(int count, int runs) {
    const QList<Message> messages = Generate(count);
    double best = 1e9, floor = 1e9;
    for (int run = 0; run < runs; ++run) {
        // A new directory for each run, so the appends start from an empty database; creating the
        // folder is not timed.
        QTemporaryDir dir;
        FolderDatabase db(dir.path());
        QString error;
        const qint32 id = db.NewFolder("Bench", &error)->id;
        best = std::min(best, Seconds([&] {
                            for (const Message &m : messages)
                                if (!db.AppendFolderMessage(id, m.header, m.text, "BENCH").Ok())
                                    std::abort();
                        }));
        const auto [msg, ndx] = Files(messages, id);
        // The floor is a fair measure only if it writes as much as the database did, so a
        // difference in size stops the run.
        if (QFile(db.MsgPath()).size() != msg.size())
            std::abort();
        QTemporaryDir plain;
        floor = std::min(floor, Seconds([&] {
                             WriteFile(plain.filePath("Folders.Msg"), msg);
                             WriteFile(plain.filePath("Folders.Ndx"), ndx);
                         }));
    }
    // For scale: only opening, appending to and closing both files for each message.
    double bare = 1e9;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir plain;
        // The header and text are the real ones, but the index record is eight zero bytes, as only
        // its size matters for the time. The result goes to stderr and does not affect the printed
        // figure.
        bare = std::min(bare, Seconds([&] {
                            for (const Message &m : messages) {
                                QFile msg(plain.filePath("Folders.Msg")), ndx(plain.filePath("Folders.Ndx"));
                                if (!msg.open(QIODevice::Append) || !ndx.open(QIODevice::Append))
                                    std::abort();
                                msg.write(m.header + m.text);
                                ndx.write(QByteArray(8, '\0'));
                            }
                        }));
    }
    std::fprintf(stderr,
                 "folder-add, %d messages: %.1f (%.3fs against %.3fs; open-append-close alone %.1f)\n", count,
                 best / floor, best, floor, bare / floor);
    std::printf("folder-add: %.1f (goal 10)\n", best / floor);
    return 0;
}

int Open(int count, int runs) {
    QTemporaryDir dir;
    {
        // The database creates the folder and supplies its id and paths; the two files are then
        // written whole, which spares 100,000 single appends. The scope ends the database before
        // the manager opens the same directory.
        FolderDatabase db(dir.path());
        QString error;
        const qint32 id = db.NewFolder("Bench", &error)->id;
        const auto [msg, ndx] = Files(Generate(count), id);
        if (!WriteFile(db.MsgPath(), msg) || !WriteFile(db.NdxPath(), ndx))
            return 1;
    }
    AppState state;
    state.ProgramDir = dir.path();
    BenchFrame frame(state);
    double best = 1e9, floor = 1e9;
    for (int run = 0; run < runs; ++run) {
        qsizetype rows = 0;
        // grab renders the dialog into a pixmap at once, so the first screen is painted without an
        // event loop. The manager is destroyed at the end of the lambda, so its teardown is in the
        // time too.
        best = std::min(best, Seconds([&] {
                            TFolderViewDialog manager(frame);
                            manager.Dialog()->show();
                            manager.Dialog()->grab();
                            rows = manager.Model()->rowCount();
                        }));
        // Run by run, the model must hold every message; a dialog that showed an empty or partly
        // loaded folder would look fast.
        if (rows != count)
            std::abort();
        floor = std::min(floor, Seconds([&] {
                             QFile ndx(dir.filePath("Folders.Ndx")), msg(dir.filePath("Folders.Msg"));
                             if (!ndx.open(QIODevice::ReadOnly) || !msg.open(QIODevice::ReadOnly) ||
                                 ndx.readAll().isEmpty() || msg.readAll().isEmpty())
                                 std::abort();
                         }));
    }
    std::fprintf(stderr, "folder-open, %d messages: %.2f (%.3fs against %.3fs)\n", count, best / floor, best,
                 floor);
    std::printf("folder-open: %.2f (goal 1.5)\n", best / floor);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    InitResources();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("add");
    // atoi gives 0 for text that is no number, and max raises that to 1. Without a count, open
    // uses ten times as many messages as add, since its files are written in one go.
    const int count =
        argc > 2 ? std::max(1, atoi(argv[2])) : (mode == QLatin1String("open") ? 100000 : 10000);
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    // Any mode other than "open" runs the append benchmark.
    return mode == QLatin1String("open") ? Open(count, runs) : Add(count, runs);
}
