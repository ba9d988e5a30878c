// qwkdump [--json] PACKET: prints what a QWK packet holds, read through the reader's own packet
// code in private temporary directories, so nothing is ever written beside the packet.
#include "app/settings.h"
#include "packet/archiver.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/packet_session.h"
#include "packet/packet_ui.h"
#include "packet/qwk_header.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "platform/prompt.h"
#include "read/message_access.h"
#include "read/message_fields.h"
#include "tools/tool_packet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPair>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariant>

#include <csignal>
#include <cstdio>
#include <vector>

#include <signal.h>

namespace {

// Opens a packet in a private temporary directory and prints its control data, conferences,
// messages and, on request, the replies of a reply packet. main parses the arguments and calls
// Dump, which sets up the application state, opens a PacketSession and passes its state to
// PrintPacket, then PrintReplies. Both send their lines through a LineWriter to standard output,
// while complaints go to standard error. A signal only sets gStopSignal; the loops look at it
// through Stopping, so that Dump returns normally, its temporary directory is removed, and main
// then raises the signal again.
constexpr int kExitOk = 0;
// Also the status when the reply packet fails, when there is no temporary directory and when
// standard output cannot be written.
constexpr int kExitUnreadable = 1;
constexpr int kExitUsage = 2;

const char kUsage[] = "usage: qwkdump [--json] [--rep REPFILE] PACKET\n";

// Goes to standard output with status 0, unlike kUsage, which goes to standard error with status
// 2. The columns described here follow the order of the field lists in PrintPacket and
// PrintReplies, so the two must change together.
const char kHelp[] =
    "usage: qwkdump [--json] [--rep REPFILE] PACKET\n"
    "\n"
    "Prints what a QWK packet holds. PACKET is a packet file (.QWK, unpacked with the internal\n"
    "unpacker) or a directory holding an unpacked packet. Either is copied into a private\n"
    "temporary directory and opened there; nothing is written beside PACKET, no settings, read\n"
    "marks or saved control files are kept, and no question is asked (each is answered No).\n"
    "Text is UTF-8, decoded from the PC character set.\n"
    "\n"
    "Lines, tab-separated; the first column names the kind of line:\n"
    "  control     bbs  city  phone  sysop  serial  bbsId  user\n"
    "              the BBS name, city, phone, sysop, serial field, BBS id and user name of CONTROL.DAT\n"
    "  conference  index  number  name  count\n"
    "              one per entry of the conference table, pseudo-conferences (PERSONAL 65000,\n"
    "              REPLIES 65001, SEARCH 65002, TAGGED 65003) included; count is the number of\n"
    "              records in the conference's index file\n"
    "  message     conference  number  block  date  time  to  from  subject  lines\n"
    "              one per index record, conferences in table order, records in index order:\n"
    "              the conference listing it (65000 for the personal index), the message number,\n"
    "              the header block in MESSAGES.DAT (from 1), the date (mm-dd-yy) and time (hh:mm)\n"
    "              as the header has them, the addressee, the sender, the subject and the number\n"
    "              of text lines\n"
    "  reply       conference  number  reference  to  from  subject  private  active  lines\n"
    "              with --rep, one per reply of the reply packet REPFILE, in file order, after the\n"
    "              packet's own lines: the conference of the number field, the running number,\n"
    "              the number replied to, addressee, sender, subject, true when private, true\n"
    "              when not deleted, and the number of text lines; REPFILE is never changed\n"
    "In text fields a backslash, tab, line feed and carriage return are written \\\\, \\t, \\n, \\r.\n"
    "\n"
    "  --json   one JSON object per line instead, with the same fields and a \"type\" key of\n"
    "           \"control\", \"conference\", \"message\" or \"reply\"; a message object then adds,\n"
    "           when there is one, \"longTo\", \"longFrom\" and \"longSubject\" (the full field from\n"
    "           HEADERS.DAT or the kludge lines at the top of the text, when it differs from the\n"
    "           header's) and \"msgId\" and \"replyId\" (the Message-ID and In-Reply-To of HEADERS.DAT)\n"
    "  --help   this text\n"
    "\n"
    "Exit status: 0 when the packet was read, 1 when it could not be (the reason on standard\n"
    "error) or standard output could not be written, 2 for a usage error. Index records that name\n"
    "no message are left out and noted on standard error, as is damage to MESSAGES.DAT. On SIGINT,\n"
    "SIGTERM, SIGHUP or SIGPIPE the temporary copy is removed before the program ends.\n";

// The signal that asked the dump to stop, 0 while none came. The handler only notes it; the dump
// looks at it between its steps and returns, so its temporary directory is removed on the way out.
volatile std::sig_atomic_t gStopSignal = 0;

// Storing to a volatile sig_atomic_t is one of the few things a handler may do. A second signal
// overwrites the first, so main ends with the latest one.
extern "C" void NoteStopSignal(int signal) {
    gStopSignal = signal;
}

void CatchStopSignals() {
    // SIGPIPE is among them because its default action would end the program at once and leave the
    // temporary directory behind. With a handler, the write fails instead and the stream's error
    // flag is set.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction old {};
        // A signal the caller chose to ignore (nohup, a shell's background job) stays ignored.
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = NoteStopSignal;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a write blocked on a pipe nobody reads must come back when a signal comes.
        action.sa_flags = 0;
        sigaction(signal, &action, nullptr);
    }
}

// A stop was asked for, or standard output can no longer be written (its reader has gone).
bool Stopping() {
    // The error flag of the stream is sticky, so one failed write keeps this true for the rest of
    // the run.
    return gStopSignal != 0 || std::ferror(stdout) != 0;
}

void Out(const QByteArray &line) {
    // The result is not looked at here: a failure stays in the stream's error flag, which Stopping
    // and the end of Dump test.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

void Err(const QString &text) {
    const QByteArray bytes = QStringLiteral("qwkdump: %1\n").arg(text).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

QString Text(QByteArrayView oem) {
    return OemToUnicode(oem, false);
}
QString Field(QByteArrayView oem) {
    // Trims the raw bytes of a header field first and decodes what is left.
    return Text(TrimField(oem));
}

// QJsonDocument holds only an array or an object, so the value is wrapped in an array of one and
// the two brackets are cut off again. The number 5 becomes "[5]", three bytes, and mid(1, 1)
// leaves "5"; a string keeps its quotes and escapes.
QByteArray JsonValue(const QVariant &value) {
    const QByteArray array =
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// One output line, as tab-separated text or as a compact JSON object.
class LineWriter {
public:
    explicit LineWriter(bool json) : Json(json) {}

    // jsonOnly: keys the JSON line adds after the others; the text line has no column for them.
    void Write(const char *type, const QList<QPair<QString, QVariant>> &fields,
               const QList<QPair<QString, QVariant>> &jsonOnly = {}) {
        // The object is put together by hand because QJsonObject sorts its keys by name.
        if (Json) {
            // Keys in the documented order, "type" first; each value escaped by the JSON writer.
            QByteArray line = "{\"type\":" + JsonValue(QString::fromLatin1(type));
            for (const auto &[key, value] : fields)
                line += ',' + JsonValue(key) + ':' + JsonValue(value);
            for (const auto &[key, value] : jsonOnly)
                line += ',' + JsonValue(key) + ':' + JsonValue(value);
            Out(line + "}\n");
            return;
        }
        QByteArray line = type;
        // The text form drops the keys, so the position in the list is the column. Values use
        // their QVariant string form: booleans come out as true and false.
        for (const auto &field : fields) {
            line += '\t';
            line += Escape(field.second.toString()).toUtf8();
        }
        Out(line + '\n');
    }

private:
    static QString Escape(QString text) {
        // The backslash must come first. Done after the tab, it would double the backslash that
        // the tab's own escape has just put in. With this order a tab in the output is always a
        // column separator and a line feed always ends a line.
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        return text;
    }
    bool Json;
};

// The message number as a number when the field holds one, else its text.
QVariant MessageNumber(const QwkHeader &header) {
    // The type of the variant shows in the JSON form: a number is written bare, the fallback text
    // in quotes. PrintReplies uses this too, for the conference of a reply.
    const std::optional<qint64> number = ReadNumberField(header.Number);
    return number ? QVariant(*number) : QVariant(Field(header.Number));
}

void PrintPacket(const AppState &app, const PacketState &packet, LineWriter &out) {
    const RunState &run = app.Run;
    out.Write("control", {{QStringLiteral("bbs"), run.BbsName},
                          {QStringLiteral("city"), run.BbsCity},
                          {QStringLiteral("phone"), run.BbsPhone},
                          {QStringLiteral("sysop"), run.BbsSysop},
                          {QStringLiteral("serial"), run.SerialField},
                          {QStringLiteral("bbsId"), run.BbsId},
                          {QStringLiteral("user"), run.PacketUserName}});
    // The table is gone through twice so that all the conference lines come before the first
    // message line.
    for (const ConfEntry &conf : packet.Table.All())
        out.Write("conference", {{QStringLiteral("index"), int(conf.Index)},
                                 {QStringLiteral("number"), int(conf.Number)},
                                 {QStringLiteral("name"), Text(conf.Name)},
                                 {QStringLiteral("count"), conf.Count}});

    const MessageSource source = MessageSource::Of(packet, run.WorkPath);
    for (const ConfEntry &conf : packet.Table.All()) {
        if (Stopping())
            return;
        // Without records there is nothing to list, so the index file is not even looked for.
        if (conf.Count <= 0)
            continue;
        // Replies are read from another file than the packet's messages, so the flag goes along
        // with every read below.
        const bool replies = conf.Number == kRepliesConference;
        QIODevice *file = source.FileFor(replies);
        if (!file)
            continue;
        const QString ndxName = IndexFileName(run.WorkPath, conf.Number);
        // Looked up without regard to case, since the file's name in the packet may be in either.
        const QList<qint32> blocks = ReadIndexBlocks(FindFileNoCase(run.WorkPath, ndxName));
        for (qsizetype record = 0; record < blocks.size() && !Stopping(); ++record) {
            const qint32 block = blocks[record];
            const std::optional<QwkHeader> header = ReadHeader(*file, block);
            // The shape test is for packet messages only; replies need just a readable header. The
            // order of the conditions keeps the header from being used when there is none.
            if (!header || (!replies && !HasIndexedHeaderShape(header->ToBytes().constData()))) {
                // Records and blocks are shown counted from 1, so block 0 prints as 1, and any
                // negative block prints as 0. Widening to 64 bits before adding 1 keeps the
                // largest 32-bit block from overflowing.
                Err(QStringLiteral("%1: record %2 names block %3, which holds no message; left out")
                        .arg(ndxName)
                        .arg(record + 1)
                        .arg(block < 0 ? 0 : qint64(block) + 1));
                continue;
            }
            // Every stored line counts, the kludge lines that gave full fields too.
            const qsizetype lines = ReadMessageLines(source, block, replies, false, true).size();
            const MessageFields full = ReadMessageFields(source, block, replies, *header);
            QList<QPair<QString, QVariant>> extra;
            // Adds a full field only when it says more than the header. A value that is merely the
            // start of the header's is left out: "HELLO" beside "HELLO WORLD" adds nothing, and an
            // empty value, being the start of any text, adds nothing either. A subject that runs
            // on past the header's is added.
            auto addLong = [&extra, &full](const char *key, HeaderField field, const QByteArray &shortField) {
                // A header field cut at a line-end byte is no full field.
                const QByteArray own = TrimField(shortField);
                if (full.Value(field) != own && !own.startsWith(full.Value(field)))
                    extra.append({QString::fromLatin1(key), full.Text(field)});
            };
            addLong("longTo", HeaderField::To, header->To);
            addLong("longFrom", HeaderField::From, header->From);
            addLong("longSubject", HeaderField::Subject, header->Subject);
            // These identifiers are decoded as UTF-8, not from the PC character set like the
            // header fields.
            if (!full.MessageId.isEmpty())
                extra.append({QStringLiteral("msgId"), QString::fromUtf8(full.MessageId)});
            if (!full.InReplyTo.isEmpty())
                extra.append({QStringLiteral("replyId"), QString::fromUtf8(full.InReplyTo)});
            out.Write("message",
                      {{QStringLiteral("conference"), int(conf.Number)},
                       {QStringLiteral("number"), MessageNumber(*header)},
                       {QStringLiteral("block"), qint64(block) + 1},
                       {QStringLiteral("date"), Field(header->Date)},
                       {QStringLiteral("time"), Field(header->Time)},
                       {QStringLiteral("to"), Field(header->To)},
                       {QStringLiteral("from"), Field(header->From)},
                       {QStringLiteral("subject"), Field(header->Subject)},
                       {QStringLiteral("lines"), qint64(lines)}},
                      extra);
        }
    }
}

// The replies of a reply packet, in file order, read from a private copy of its reply file.
bool PrintReplies(const AppState &app, const QString &repArg, const QTemporaryDir &temp, LineWriter &out) {
    // Lies inside the temporary directory, so it is removed along with it.
    const QString unpacked = temp.filePath(QStringLiteral("rep-contents"));
    QDir().mkpath(unpacked);
    const ArchiverResult result =
        RunArchiver(app, QFileInfo(repArg).absoluteFilePath(), unpacked, ArchiverMode::Unpack);
    if (!result.ok) {
        Err(QStringLiteral("%1: cannot be unpacked: %2").arg(repArg, result.error));
        return false;
    }
    // The file named after the open packet's BBS id is preferred. Failing that, the first .MSG
    // file by name is taken, so a reply packet made under another id can still be listed.
    QString msg = FindFileNoCase(unpacked, app.Run.BbsId + QStringLiteral(".MSG"));
    if (msg.isEmpty()) {
        const QStringList any = QDir(unpacked).entryList({QStringLiteral("*.MSG")}, QDir::Files, QDir::Name);
        if (!any.isEmpty())
            msg = unpacked + QLatin1Char('/') + any.first();
    }
    QFile file(msg);
    // The empty name is tested first, so no open is tried without a file.
    if (msg.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        Err(QStringLiteral("%1: holds no reply file").arg(repArg));
        return false;
    }
    const MessageScan scan = ScanMessages(file, kFirstMessageBlock);
    if (!scan.Complete())
        Err(QStringLiteral("%1: %2").arg(QFileInfo(msg).fileName(), scan.Problem));
    for (const ScannedMessage &m : scan.Messages) {
        // Leaves the loop and still returns true, so a stop is not counted as a fault of the reply
        // packet.
        if (Stopping())
            break;
        const QwkHeader &h = m.Header;
        const qsizetype lines = SplitMessageLines(ReadMessageText(file, m.Block, m.Blocks)).size();
        const std::optional<qint64> reference = ReadNumberField(h.RefNumber);
        // In a reply the number field of the header holds the conference, and the running number
        // comes from LogicalNumber; a packet message uses the same number field for its own
        // number.
        out.Write("reply", {{QStringLiteral("conference"), MessageNumber(h)},
                            {QStringLiteral("number"), int(h.LogicalNumber)},
                            {QStringLiteral("reference"),
                             reference ? QVariant(*reference) : QVariant(Field(h.RefNumber))},
                            {QStringLiteral("to"), Field(h.To)},
                            {QStringLiteral("from"), Field(h.From)},
                            {QStringLiteral("subject"), Field(h.Subject)},
                            {QStringLiteral("private"), h.IsPrivate()},
                            {QStringLiteral("active"), h.IsActive()},
                            {QStringLiteral("lines"), qint64(lines)}});
    }
    return true;
}

// Does the whole run and gives back the exit status. Everything that needs cleaning up is a local
// here, so any return releases it.
int Dump(const QString &packetArg, const QString &repArg, bool json) {
    const QFileInfo input(packetArg);
    if (!input.exists()) {
        Err(QStringLiteral("%1: no such file or directory").arg(packetArg));
        return kExitUnreadable;
    }
    // Declared before the application state and the session, so it is destroyed after them, when
    // nothing uses its files any more.
    QTemporaryDir temp;
    if (!temp.isValid()) {
        Err(QStringLiteral("no temporary directory: %1").arg(temp.errorString()));
        return kExitUnreadable;
    }
    AppState app;
    SetUpPrivateApp(app, temp);

    const QString packetPath = input.absoluteFilePath();
    // An unpacked packet is staged into the private directories first; a packet file needs only to
    // be readable at this point and is unpacked when the session opens it.
    if (input.isDir()) {
        QString error;
        if (!StageUnpackedPacket(app, packetPath, error)) {
            Err(QStringLiteral("%1: %2").arg(packetArg, error));
            return kExitUnreadable;
        }
    } else if (!input.isReadable()) {
        Err(QStringLiteral("%1: cannot be read").arg(packetArg));
        return kExitUnreadable;
    }

    // Staging can take a while, so a signal that came during it ends the run before the packet is
    // opened. main then raises the signal, which normally hides this status.
    if (gStopSignal != 0)
        return kExitUnreadable;

    QuietPrompter prompter;
    // Registers a pointer to a local object, so every path from here must reach the
    // SetPrompter(nullptr) below: do not add a return in between.
    SetPrompter(&prompter);
    ToolPacketUi ui(packetPath);
    int status = kExitOk;
    // Kept apart from status, because a failed status inside the block means that the open failed:
    // the boxes would be printed a second time, or the packet be blamed for a fault of the reply
    // file.
    bool repFailed = false;
    {
        // The inner block ends the session's life while the prompter is still registered, so
        // anything it asks while closing finds one.
        PacketSession session(app, ui, prompter);
        if (!session.OpenPacket()) {
            status = kExitUnreadable;
        } else if (!Stopping()) {
            // The open succeeded, so these boxes are just notes; they are printed before the first
            // data line.
            for (const QString &box : prompter.Boxes)
                Err(QStringLiteral("%1: %2").arg(packetArg, box));
            LineWriter out(json);
            PrintPacket(app, session.State(), out);
            if (!repArg.isEmpty() && !Stopping() && !PrintReplies(app, repArg, temp, out))
                repFailed = true;
        }
        // A stop during the open (an unpacker killed with it) is no fault of the packet.
        if (status != kExitOk && gStopSignal == 0) {
            for (const QString &box : prompter.Boxes)
                Err(QStringLiteral("%1: %2").arg(packetArg, box));
            // Makes sure that a failed open never ends without a reason on standard error.
            if (prompter.Boxes.empty())
                Err(QStringLiteral("%1: the packet could not be opened").arg(packetArg));
        }
    }
    SetPrompter(nullptr);
    if (repFailed)
        status = kExitUnreadable;
    // The output is buffered, so for a short dump a full disk or a closed pipe may show only at
    // this flush. Skipped after a signal, since main then ends the program by that signal.
    if (gStopSignal == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
        Err(QStringLiteral("standard output cannot be written"));
        status = kExitUnreadable;
    }
    return status;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    bool json = false;
    bool optionsEnded = false;
    QStringList packets;
    const QStringList args = application.arguments().mid(1);
    bool wantRep = false;
    QString rep;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // After "--" each argument is a packet name, even one that begins with a dash.
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) {
            // Answered at once: later arguments are not looked at, though a mistake before it has
            // already ended the run.
            Out(kHelp);
            return kExitOk;
        } else if (!optionsEnded && arg == QLatin1String("--json")) {
            json = true;
        } else if (!optionsEnded && arg == QLatin1String("--rep")) {
            wantRep = true;
            // Takes the next argument whatever it looks like, a leading dash included. Given
            // twice, the last file counts.
            if (++i >= args.size()) {
                std::fputs(kUsage, stderr);
                return kExitUsage;
            }
            rep = args[i];
        } else if (!optionsEnded && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            Err(QStringLiteral("unknown option %1").arg(arg));
            std::fputs(kUsage, stderr);
            return kExitUsage;
        } else {
            packets << arg;
        }
    }
    if (packets.size() != 1) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // Installed only after the arguments are accepted, as before this point there is nothing to
    // clean up.
    CatchStopSignals();
    const int status = Dump(packets.first(), wantRep ? rep : QString(), json);
    // The default action is restored before raising, since the handler would only note the signal
    // again. The calling shell then sees a program ended by that signal, not an ordinary exit
    // status.
    if (const int signal = gStopSignal) {
        // Cleaned up; now end the way the signal would have ended the program.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return status;
}
