// Writes a large generated packet for the benchmarks as an unpacked directory (bench/run zips it).
//   bench_gen_packet DIR MESSAGES [CONFERENCES] [--no-ndx] [--extra N] [--plant WORD] [--headers]
// --extra N adds N small files of their own names beside the packet's, as a packet with many
// bulletins or attachments would have. --plant WORD puts WORD into one line of the body of every
// hundredth message and prints how many bodies got it. --headers writes the same packet plus a
// HEADERS.DAT section for every message, with a full subject that begins with the header's.
#include "packet/packet_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cstdio>

namespace {

const char *const kWords[] = {"the",  "modem", "board", "sysop", "reply", "mail",  "packet", "door",
                              "file", "night", "call",  "node",  "echo",  "local", "upload", "baud",
                              "line", "chat",  "menu",  "quote", "user",  "net",   "zone",   "point"};
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));
// One body in this many gets the planted word.
constexpr int kPlantEvery = 100;

QByteArray Words(QRandomGenerator &rng, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += kWords[rng.bounded(kWordCount)];
    }
    return out;
}

// A body of 5 to 40 lines of 40 to 70 characters, some of them quoted.
QByteArray Body(QRandomGenerator &rng) {
    QByteArray text;
    const int lines = 5 + rng.bounded(36);
    for (int i = 0; i < lines; ++i) {
        if (rng.bounded(4) == 0)
            text += " XX> ";
        QByteArray line = Words(rng, 7 + rng.bounded(5));
        text += line.left(70);
        text += '\n';
    }
    return text;
}

// One section of about 250 bytes: the full subject is 30 to 70 characters and begins with the
// header's 25; a third of the messages answer an earlier one.
QByteArray Section(QRandomGenerator &rng, qint64 headerBlock, const PacketMessage &m) {
    QByteArray subject = m.Subject;
    const int length = 30 + rng.bounded(41);
    while (subject.size() < length)
        subject += ' ' + Words(rng, 1);
    subject = subject.left(length);
    QByteArray out = "[" + QByteArray::number((headerBlock - 1) * 128, 16) + "]\r\n";
    out += "To: " + m.To + "\r\n";
    out += "Sender: " + m.From + "\r\n";
    out += "Subject: " + subject + "\r\n";
    out += "Message-ID: <" + QByteArray::number(m.Number) + ".bench@bench.example>\r\n";
    if (rng.bounded(3) == 0 && m.Number > 1)
        out += "In-Reply-To: <" + QByteArray::number(1 + rng.bounded(int(m.Number - 1))) +
               ".bench@bench.example>\r\n";
    out += "WhenWritten: 20260101120000+0000  1000\r\n";
    out += "Utf8: false\r\n";
    return out;
}

bool WriteHeadersDat(const QString &dir, const PacketWriter &writer, const QList<PacketMessage> &messages) {
    // A generator of its own: the packet stays byte for byte the one written without --headers.
    QRandomGenerator rng(777);
    const QList<qint64> blocks = writer.HeaderBlocks();
    QSaveFile file(QDir(dir).filePath(QStringLiteral("HEADERS.DAT")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray piece;
    for (qsizetype i = 0; i < messages.size() && i < blocks.size(); ++i) {
        piece += Section(rng, blocks[i], messages[i]);
        if (piece.size() > (1 << 20)) {
            file.write(piece);
            piece.clear();
        }
    }
    file.write(piece);
    return file.commit();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool noNdx = args.removeAll(QStringLiteral("--no-ndx")) > 0;
    const bool headers = args.removeAll(QStringLiteral("--headers")) > 0;
    int extra = 0;
    const qsizetype extraAt = args.indexOf(QStringLiteral("--extra"));
    if (extraAt >= 0 && extraAt + 1 < args.size()) {
        extra = args[extraAt + 1].toInt();
        args.remove(extraAt, 2);
    }
    QByteArray plant;
    const qsizetype plantAt = args.indexOf(QStringLiteral("--plant"));
    if (plantAt >= 0 && plantAt + 1 < args.size()) {
        plant = args[plantAt + 1].toLatin1();
        args.remove(plantAt, 2);
    }
    if (args.size() < 2 || extra < 0) {
        std::fprintf(stderr, "usage: bench_gen_packet DIR MESSAGES [CONFERENCES] [--no-ndx] [--extra N] "
                             "[--plant WORD] [--headers]\n");
        return 2;
    }
    const QString dir = args[0];
    const int messages = args[1].toInt();
    const int conferences = args.size() > 2 ? args[2].toInt() : 200;
    QRandomGenerator rng(4242);
    int planted = 0;

    PacketContent content;
    ControlInfo &c = content.Control;
    c.BbsName = "Benchmark BBS";
    c.City = "Testville";
    c.Phone = "555-0100";
    c.Sysop = "Bench Sysop";
    c.Serial = "00000";
    c.BbsId = "BENCH";
    c.PacketDate = "12-22-2026,12:00:00";
    c.UserName = "BENCH USER";
    for (int i = 0; i < conferences; ++i) {
        ConfEntry e;
        e.Number = quint16(i + 1);
        e.Index = quint16(i);
        e.Name = "Echo " + QByteArray::number(i + 1);
        c.Conferences.append(e);
    }
    c.LastConf = conferences - 1;
    content.DoorText = "Produced by the benchmark generator";
    for (int i = 0; i < messages; ++i) {
        PacketMessage m;
        m.Conference = quint16(1 + rng.bounded(conferences));
        m.Number = i + 1;
        m.To = rng.bounded(20) == 0 ? QByteArray("BENCH USER") : Words(rng, 2).toUpper().left(25);
        m.From = Words(rng, 2).toUpper().left(25);
        m.Subject = (rng.bounded(3) == 0 ? "Re: " : "") + Words(rng, 4).left(25);
        m.Date = QString::asprintf("%02d-%02d-26", 1 + rng.bounded(12), 1 + rng.bounded(28)).toLatin1();
        m.Time = QString::asprintf("%02d:%02d", rng.bounded(24), rng.bounded(60)).toLatin1();
        m.RefNumber = i > 10 && rng.bounded(2) ? i - rng.bounded(10) : 0;
        m.Text = Body(rng);
        // The generator's own words never hold the planted one, so the bodies that get it are all.
        if (!plant.isEmpty() && i % kPlantEvery == kPlantEvery / 3) {
            const qsizetype lineEnd = m.Text.indexOf('\n');
            m.Text.insert(lineEnd, " " + plant + " here");
            ++planted;
        }
        content.Messages.append(m);
    }
    PacketLayout layout;
    layout.Indexes = !noNdx;
    const PacketWriter writer(content, layout);
    const PacketWriteResult result = writer.Write(dir);
    if (!result.ok()) {
        std::fprintf(stderr, "bench_gen_packet: %s\n", qPrintable(result.error));
        return 1;
    }
    if (headers && !WriteHeadersDat(dir, writer, content.Messages)) {
        std::fprintf(stderr, "bench_gen_packet: cannot write HEADERS.DAT\n");
        return 1;
    }
    for (int i = 0; i < extra; ++i) {
        QFile file(QDir(dir).filePath(QStringLiteral("X%1.TXT").arg(i, 6, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(Words(rng, 3) + "\r\n") < 0) {
            std::fprintf(stderr, "bench_gen_packet: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    if (!plant.isEmpty())
        std::printf("%d\n", planted);
    return 0;
}
