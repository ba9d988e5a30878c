// qwkreply --to NAME --subject TEXT --conference N [...] PACKET: writes one reply, its text read
// from standard input, into the packet's reply packet, through the reader's own packet and store code.
#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "packet/packet_session.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "tools/tool_packet.h"
#include "write/store_message.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Only Usage() yields 2; failures found after the command line has been accepted yield 1, so a
// script can tell a wrong call from a reply that was not written.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Printed to standard error on a wrong call, while kHelp goes to standard output. The same two
// lines open kHelp, so a changed option has to be edited in both.
const char kUsage[] = "usage: qwkreply --to NAME [--from NAME] --subject TEXT --conference N [--private]\n"
                      "                [--reply-to NUMBER] [--rep-dir DIR] PACKET\n";

const char kHelp[] =
    "usage: qwkreply --to NAME [--from NAME] --subject TEXT --conference N [--private]\n"
    "                [--reply-to NUMBER] [--rep-dir DIR] PACKET\n"
    "\n"
    "Writes one reply into the reply packet of a QWK packet. PACKET is a packet file (.QWK) or a\n"
    "directory holding an unpacked packet; it is opened in a private temporary directory with\n"
    "default settings and is never changed. The message text is standard input, in UTF-8; it is\n"
    "stored in the PC character set, and characters that set lacks become \"?\" (their number is\n"
    "noted on standard error). No tagline and no signature are added.\n"
    "\n"
    "The reply packet is DIR/BBSID.REP (DIR defaults to the current directory); replies it holds\n"
    "already are kept, the new one after them. Its path is printed when it has been written.\n"
    "\n"
    "  --to NAME          the addressee\n"
    "  --from NAME        the sender; the packet's user when not given\n"
    "  --subject TEXT     the subject\n"
    "  --conference N     the number of one of the packet's conferences\n"
    "  --private          a private message\n"
    "  --reply-to NUMBER  the number of the message answered\n"
    "  --rep-dir DIR      where the reply packet is\n"
    "  --help             this text\n"
    "\n"
    "Exit status: 0 when the reply packet was written, 1 when it was not (the reason on standard\n"
    "error: text that is not UTF-8, a packet that cannot be opened, an unknown conference, a store\n"
    "or a packing that failed), 2 for a usage error.\n";

void Err(const QString &text) {
    const QByteArray bytes = QStringLiteral("qwkreply: %1\n").arg(text).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// Returns the exit status so that main can report and leave in one statement. An empty problem
// prints the usage lines alone.
int Usage(const QString &problem) {
    if (!problem.isEmpty())
        Err(problem);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

struct Options {
    QString To;
    QString From;
    QString Subject;
    // Negative means not given; main refuses to go on while it is, so Reply() sees zero or more.
    int Conference = -1;
    bool Private = false;
    QString ReplyTo;
    QString RepDir;
    QString Packet;
};

QByteArray ReadStandardInput() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    // Reads up to end of file, so a run from a terminal waits until the input is closed. The bytes
    // come back undecoded; main checks the encoding.
    return in.readAll();
}

// Characters of text the PC set has no place for.
int Unmappable(const QString &text) {
    int count = 0;
    const QByteArray bytes = UnicodeToOem(text);
    // UnicodeToOem gives one byte per character (a surrogate pair counts once).
    qsizetype at = 0;
    // Two positions run side by side: i counts UTF-16 units, at counts converted bytes. For "A",
    // an emoji and "?", text has 4 units and bytes has 3. The emoji at i = 1 meets a "?" at 1 and
    // is counted, then i skips its second half, and the typed "?" at i = 3 meets byte 2 and is not
    // counted: the result is 1.
    for (qsizetype i = 0; i < text.size(); ++i, ++at) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (bytes.at(at) == '?' && text[i] != QLatin1Char('?'))
            ++count;
        if (pair)
            ++i;
    }
    return count;
}

// Opens the packet in a private application state, stores one message and closes the session,
// which is the step that packs the reply packet. Returns the exit status of the process. Each way
// out after SetPrompter(&prompter) must clear the prompter again, because it is a local object.
int Reply(const Options &options, const QStringList &lines) {
    const QFileInfo input(options.Packet);
    if (!input.exists()) {
        Err(QStringLiteral("%1: no such file or directory").arg(options.Packet));
        return kExitFailed;
    }
    // Declared before app and session so that it is destroyed after them; its directory is removed
    // with it.
    QTemporaryDir temp;
    if (!temp.isValid()) {
        Err(QStringLiteral("no temporary directory: %1").arg(temp.errorString()));
        return kExitFailed;
    }
    AppState app;
    SetUpPrivateApp(app, temp);
    // An existing reply packet is taken up the way opening a packet imports it, and packed again.
    app.Cfg.ImportRep = true;
    app.Run.RepDir =
        QFileInfo(options.RepDir.isEmpty() ? QDir::currentPath() : options.RepDir).absoluteFilePath();
    // The directory has to exist already; it is not created here, so a mistyped --rep-dir ends the
    // run before the packet is opened.
    if (!QFileInfo(app.Run.RepDir).isDir()) {
        Err(QStringLiteral("%1: no such directory").arg(app.Run.RepDir));
        return kExitFailed;
    }
    const QString packetPath = input.absoluteFilePath();
    if (input.isDir()) {
        QString error;
        if (!StageUnpackedPacket(app, packetPath, error)) {
            Err(QStringLiteral("%1: %2").arg(options.Packet, error));
            return kExitFailed;
        }
    }

    QuietPrompter prompter;
    SetPrompter(&prompter);
    ToolPacketUi ui(packetPath);
    int status = kExitOk;
    {
        // The inner block ends the session's life while the prompter is still registered on the
        // path that runs to the end.
        PacketSession session(app, ui, prompter);
        // Clearing after printing matters beyond avoiding repeats: the search for packing problems
        // further down must see only boxes raised since the last call.
        auto tellBoxes = [&] {
            for (const QString &box : prompter.Boxes)
                Err(QStringLiteral("%1: %2").arg(options.Packet, box));
            prompter.Boxes.clear();
        };
        if (!session.OpenPacket()) {
            tellBoxes();
            Err(QStringLiteral("%1: the packet could not be opened").arg(options.Packet));
            SetPrompter(nullptr);
            return kExitFailed;
        }
        tellBoxes();
        PacketState &packet = session.State();
        int confIndex = -1;
        // The user gives a conference number, but a draft needs the table's index, so the entry is
        // looked up by number. Numbers from kPersonalConference upwards are never matched and end
        // as an unknown conference.
        for (const ConfEntry &conf : packet.Table.All())
            if (conf.Number == options.Conference && conf.Number < kPersonalConference)
                confIndex = conf.Index;
        if (confIndex < 0) {
            Err(QStringLiteral("%1: the packet has no conference %2")
                    .arg(options.Packet)
                    .arg(options.Conference));
            status = kExitFailed;
        } else {
            StoreRequest request;
            request.Now = QDateTime::currentDateTime();
            request.WithSignature = false;
            ReplyDraft &draft = request.Draft;
            draft.To = UnicodeToOem(options.To);
            // Only emptiness is tested, so --from "" also falls back to the packet's user.
            draft.From = UnicodeToOem(options.From.isEmpty() ? app.Run.PacketUserName : options.From);
            draft.Subject = UnicodeToOem(options.Subject);
            draft.Private = options.Private ? 1 : 0;
            // Passed on as typed, not as the parsed value: "007" stays "007". It is empty when
            // --reply-to was not given.
            draft.RefNumber = UnicodeToOem(options.ReplyTo);
            draft.ConfIndex = confIndex;
            draft.NoTagline = 1;
            const StoreMessageResult stored = StoreMessage(app, packet, request, StoreLineList(lines));
            if (!stored.Ok) {
                // The error text may hold blank lines between paragraphs, as for a message box;
                // they become spaces to keep the report on one line.
                Err(QStringLiteral("%1: %2").arg(
                    options.Packet,
                    QString(stored.Error).replace(QStringLiteral("\r\n\r\n"), QStringLiteral(" "))));
                status = kExitFailed;
            }
        }
        // A run that stored nothing leaves the reply packet exactly as it was.
        if (status != kExitOk) {
            tellBoxes();
            SetPrompter(nullptr);
            return status;
        }
        // Must come after the store and before the checks below, since the reply packet is made
        // here. No result is taken from the call, so success is judged from the boxes and from the
        // file.
        session.ClosePacket();
        // Packing problems come as boxes; everything else said on the way is only noted.
        bool packFailed = false;
        // Matches the wording of the box text, so a change to that message must be made here too.
        // Otherwise a failed packing could pass unnoticed when an older reply packet is still
        // there and satisfies the exists() test. The search has to run before tellBoxes() empties
        // the list.
        for (const QString &box : prompter.Boxes)
            if (box.contains(QStringLiteral("could not be made")))
                packFailed = true;
        tellBoxes();
        const QString rep = app.Run.RepDir + QLatin1Char('/') + app.Run.BbsId + QStringLiteral(".REP");
        if (status == kExitOk && (packFailed || !QFileInfo::exists(rep))) {
            Err(QStringLiteral("%1: the reply packet could not be written").arg(rep));
            status = kExitFailed;
        }
        if (status == kExitOk) {
            // Uses the file system's own encoding rather than fixed UTF-8, so a script can open
            // the printed path as it is. Messages go to standard error, leaving this path as
            // Reply()'s only standard output.
            const QByteArray line = QFile::encodeName(rep) + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        }
    }
    SetPrompter(nullptr);
    // Output is buffered, so a full disk or closed pipe may show only at the flush. The reply
    // packet has already been written by then, although the status becomes 1.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        Err(QStringLiteral("standard output cannot be written"));
        status = kExitFailed;
    }
    return status;
}

} // namespace

// Checks the whole command line before reading standard input, so a usage error never waits for
// text. Arguments are handled in order: --help ends the run at once, unless an earlier argument
// was already refused.
int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    Options options;
    bool haveTo = false;
    bool haveSubject = false;
    const QStringList args = application.arguments().mid(1);
    QStringList packets;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // Advances the loop's own index, so the value is not scanned again as an argument. It is
        // taken even if it starts with a dash: "--subject --private" sets the subject to
        // "--private".
        auto value = [&](QString &into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            packets << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        } else if (arg == QLatin1String("--private")) {
            options.Private = true;
        } else if (arg == QLatin1String("--to")) {
            if (!value(options.To))
                return Usage(QStringLiteral("--to needs a name"));
            haveTo = true;
        } else if (arg == QLatin1String("--from")) {
            if (!value(options.From))
                return Usage(QStringLiteral("--from needs a name"));
        } else if (arg == QLatin1String("--subject")) {
            if (!value(options.Subject))
                return Usage(QStringLiteral("--subject needs a text"));
            haveSubject = true;
        } else if (arg == QLatin1String("--conference")) {
            QString number;
            bool ok = false;
            // The comma expression stores the number first and then tests ok; it is not reached
            // when the value is missing. "-5" parses but is refused by the last test.
            if (!value(number) || (options.Conference = number.toInt(&ok), !ok) || options.Conference < 0)
                return Usage(QStringLiteral("--conference needs a number"));
        } else if (arg == QLatin1String("--reply-to")) {
            QString number;
            bool ok = false;
            if (!value(number) || (number.toLongLong(&ok), !ok))
                return Usage(QStringLiteral("--reply-to needs a number"));
            options.ReplyTo = number;
        } else if (arg == QLatin1String("--rep-dir")) {
            if (!value(options.RepDir))
                return Usage(QStringLiteral("--rep-dir needs a directory"));
        } else {
            return Usage(QStringLiteral("unknown option %1").arg(arg));
        }
    }
    if (!haveTo || !haveSubject || options.Conference < 0)
        return Usage(QStringLiteral("--to, --subject and --conference are needed"));
    if (packets.size() != 1)
        return Usage(QString());
    options.Packet = packets.first();

    const QByteArray body = ReadStandardInput();
    // Stateless makes a sequence cut off at the end of the input count as an error, instead of
    // being held back for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (utf8.hasError()) {
        Err(QStringLiteral("standard input is not valid UTF-8"));
        return kExitFailed;
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A final line end closes the last line and does not begin another: "a\nb\n" gives two lines,
    // while "a\n\n" gives "a" and an empty one.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Splitting an empty text would give one empty line, so that case is made a list of no lines.
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    if (const int lost = Unmappable(text))
        Err(QStringLiteral("%1 characters the PC character set lacks were stored as \"?\"").arg(lost));
    return Reply(options, lines);
}
