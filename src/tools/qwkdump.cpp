// qwkdump [--json] PACKET: prints what a QWK packet holds, read through the reader's own packet
// code in private temporary directories, so nothing is ever written beside the packet.
#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "packet/packet_session.h"
#include "packet/packet_ui.h"
#include "packet/qwk_header.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "platform/prompt.h"
#include "read/message_access.h"
#include "read/message_fields.h"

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

constexpr int kExitOk = 0;
constexpr int kExitUnreadable = 1;
constexpr int kExitUsage = 2;

const char kUsage[] = "usage: qwkdump [--json] PACKET\n";

const char kHelp[] =
    "usage: qwkdump [--json] PACKET\n"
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
    "In text fields a backslash, tab, line feed and carriage return are written \\\\, \\t, \\n, \\r.\n"
    "\n"
    "  --json   one JSON object per line instead, with the same fields and a \"type\" key of\n"
    "           \"control\", \"conference\" or \"message\"; a message object then adds, when there\n"
    "           is one, \"longTo\", \"longFrom\" and \"longSubject\" (the full field from HEADERS.DAT or\n"
    "           the kludge lines at the top of the text, when it differs from the header's) and\n"
    "           \"msgId\" and \"replyId\" (the Message-ID and In-Reply-To of HEADERS.DAT)\n"
    "  --help   this text\n"
    "\n"
    "Exit status: 0 when the packet was read, 1 when it could not be (the reason on standard\n"
    "error) or standard output could not be written, 2 for a usage error. Index records that name\n"
    "no message are left out and noted on standard error, as is damage to MESSAGES.DAT. On SIGINT,\n"
    "SIGTERM, SIGHUP or SIGPIPE the temporary copy is removed before the program ends.\n";

// The signal that asked the dump to stop, 0 while none came. The handler only notes it; the dump
// looks at it between its steps and returns, so its temporary directory is removed on the way out.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void NoteStopSignal(int signal) {
    gStopSignal = signal;
}

void CatchStopSignals() {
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
    return gStopSignal != 0 || std::ferror(stdout) != 0;
}

void Out(const QByteArray &line) {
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
    return Text(TrimField(oem));
}

// Answers every box the way Escape would (No, Cancel, or Ok for a lone Ok) and keeps its text.
class QuietPrompter : public Prompter {
public:
    PromptAnswer Ask(const QString &caption, const QString &text, PromptIcon icon,
                     PromptButtons buttons) override {
        Q_UNUSED(icon);
        const QString oneLine = text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)
                                    .join(QLatin1Char(' '));
        Boxes.push_back(caption + QStringLiteral(": ") + oneLine);
        return EscapeAnswer(buttons);
    }
    std::vector<QString> Boxes;
};

// The windows' side of the session: the packet chosen is the one given; everything else does nothing.
class DumpPacketUi : public PacketUi {
public:
    explicit DumpPacketUi(QString packet) : Packet(std::move(packet)) {}
    QString ChoosePacket(const QString &) override { return Packet; }

private:
    QString Packet;
};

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
        for (const auto &field : fields) {
            line += '\t';
            line += Escape(field.second.toString()).toUtf8();
        }
        Out(line + '\n');
    }

private:
    static QString Escape(QString text) {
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
    const std::optional<qint64> number = ReadNumberField(header.Number);
    return number ? QVariant(*number) : QVariant(Field(header.Number));
}

// Copies the plain files of an unpacked packet directory; false when one could not be copied.
bool CopyPacketDir(const QString &from, const QString &to, QString &error) {
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(source.filePath(name));
        if (!file.copy(to + QLatin1Char('/') + name)) {
            error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
    }
    return true;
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
    for (const ConfEntry &conf : packet.Table.All())
        out.Write("conference", {{QStringLiteral("index"), int(conf.Index)},
                                 {QStringLiteral("number"), int(conf.Number)},
                                 {QStringLiteral("name"), Text(conf.Name)},
                                 {QStringLiteral("count"), conf.Count}});

    const MessageSource source = MessageSource::Of(packet, run.WorkPath);
    for (const ConfEntry &conf : packet.Table.All()) {
        if (Stopping())
            return;
        if (conf.Count <= 0)
            continue;
        const bool replies = conf.Number == kRepliesConference;
        QIODevice *file = source.FileFor(replies);
        if (!file)
            continue;
        const QString ndxName = IndexFileName(run.WorkPath, conf.Number);
        const QList<qint32> blocks = ReadIndexBlocks(FindFileNoCase(run.WorkPath, ndxName));
        for (qsizetype record = 0; record < blocks.size() && !Stopping(); ++record) {
            const qint32 block = blocks[record];
            const std::optional<QwkHeader> header = ReadHeader(*file, block);
            if (!header || (!replies && !HasIndexedHeaderShape(header->ToBytes().constData()))) {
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
            auto addLong = [&extra, &full](const char *key, HeaderField field, const QByteArray &shortField) {
                // A header field cut at a line-end byte is no full field.
                const QByteArray own = TrimField(shortField);
                if (full.Value(field) != own && !own.startsWith(full.Value(field)))
                    extra.append({QString::fromLatin1(key), full.Text(field)});
            };
            addLong("longTo", HeaderField::To, header->To);
            addLong("longFrom", HeaderField::From, header->From);
            addLong("longSubject", HeaderField::Subject, header->Subject);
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

int Dump(const QString &packetArg, bool json) {
    const QFileInfo input(packetArg);
    if (!input.exists()) {
        Err(QStringLiteral("%1: no such file or directory").arg(packetArg));
        return kExitUnreadable;
    }
    QTemporaryDir temp;
    if (!temp.isValid()) {
        Err(QStringLiteral("no temporary directory: %1").arg(temp.errorString()));
        return kExitUnreadable;
    }
    // Settings, read marks and saved control files all land in the private directory.
    const QString home = temp.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    qputenv("RAVLEN_HOME", QFile::encodeName(home));

    AppState app;
    app.ProgramDir = home;
    app.Cfg = Config::Defaults(home);
    app.Cfg.UseSound = false;
    app.Cfg.UseVoice = false;
    app.Cfg.ConfirmationMessages = false;
    app.Cfg.ImportRep = false;
    app.Cfg.RebuildIndexesOnLoad = false;
    app.Cfg.UseLongConferenceNames = true;
    app.Cfg.ShowBBSWelcome = false;
    app.Cfg.SaveToFolderOnClose = false;
    app.Cfg.RenameQWK = false;
    app.Data.ArchiverOption = 0;
    app.Run.CfgFile = home + QStringLiteral("/RAVLEN.CFG");
    app.Run.WorkPath = temp.filePath(QStringLiteral("work"));
    app.Run.QwkDir = temp.filePath(QStringLiteral("qwk"));
    app.Run.RepDir = temp.filePath(QStringLiteral("rep"));
    for (const QString &dir : {app.Run.WorkPath, app.Run.QwkDir, app.Run.RepDir})
        QDir().mkpath(dir);

    const QString packetPath = input.absoluteFilePath();
    if (input.isDir()) {
        QString error;
        if (!CopyPacketDir(packetPath, app.Run.WorkPath, error)) {
            Err(QStringLiteral("%1: cannot be copied: %2").arg(packetArg, error));
            return kExitUnreadable;
        }
        // The session reopens a packet found in the work directory as one kept from the last run.
        if (FindFileNoCase(app.Run.WorkPath, QStringLiteral("CONTROL.DAT")).isEmpty()) {
            Err(QStringLiteral("%1: CONTROL.DAT file not found...").arg(packetArg));
            return kExitUnreadable;
        }
        QFile saveInfo(PathNoCase(app.Run.WorkPath, QStringLiteral("SaveInfo.RVL")));
        if (saveInfo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            saveInfo.write(QFile::encodeName(packetPath) + "\r\n");
    } else if (!input.isReadable()) {
        Err(QStringLiteral("%1: cannot be read").arg(packetArg));
        return kExitUnreadable;
    }

    if (gStopSignal != 0)
        return kExitUnreadable;

    QuietPrompter prompter;
    SetPrompter(&prompter);
    DumpPacketUi ui(packetPath);
    int status = kExitOk;
    {
        PacketSession session(app, ui, prompter);
        if (!session.OpenPacket()) {
            status = kExitUnreadable;
        } else if (!Stopping()) {
            for (const QString &box : prompter.Boxes)
                Err(QStringLiteral("%1: %2").arg(packetArg, box));
            LineWriter out(json);
            PrintPacket(app, session.State(), out);
        }
        // A stop during the open (an unpacker killed with it) is no fault of the packet.
        if (status != kExitOk && gStopSignal == 0) {
            for (const QString &box : prompter.Boxes)
                Err(QStringLiteral("%1: %2").arg(packetArg, box));
            if (prompter.Boxes.empty())
                Err(QStringLiteral("%1: the packet could not be opened").arg(packetArg));
        }
    }
    SetPrompter(nullptr);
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
    for (const QString &arg : args) {
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) {
            Out(kHelp);
            return kExitOk;
        } else if (!optionsEnded && arg == QLatin1String("--json")) {
            json = true;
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
    CatchStopSignals();
    const int status = Dump(packets.first(), json);
    if (const int signal = gStopSignal) {
        // Cleaned up; now end the way the signal would have ended the program.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return status;
}
