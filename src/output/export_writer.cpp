/*
 * Checks a chosen export target and then writes messages to it, each line ended by CR LF.
 * ExportTargetProblem looks at the path without changing the file, while ExportWriter does the
 * writing: Open picks one of two devices, WriteMessage gathers bytes in Pending through Put, and
 * Finish sends the rest. A new or replaced file goes through QSaveFile and takes its place at
 * commit; an append changes the real file, so OldSize and OldEndOfFile are kept for Abandon to
 * restore it. A failure sets Failed, after which WriteMessage and Finish refuse to go on until the
 * next Open.
 */
#include "output/export_writer.h"

#include "platform/code_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <utility>

#include <sys/stat.h>

namespace {

constexpr char kEndOfFile = 0x1A;
constexpr qint64 kScanChunk = 1 << 20;
constexpr qsizetype kWriteChunk = 256 * 1024;
const QByteArray kCrLf = "\r\n";

// The program's own files in its directory, which an export must never write over.
const char *const kOwnDataFiles[] = {
    "Folders.Dat", "Folders.Ndx", "Folders.Msg", "BBSIDS.RVL", "TAGLINES.RVL", "TAGDAT.RVL",
    "WhoTo.Rvl",   "Subject.Rvl", "Stamps.Rvl",  "SkipTo.Rvl", "SkipFrom.Rvl", "SkipSubj.Rvl",
    "RvlExit.Rvl", "ZipList.Rvl", "RAVLEN.INI",  "RAVLEN.CFG", "65002.Ndx",
};
constexpr char kMarksDir[] = "Sav";

// Links are resolved, so two spellings of one place compare equal. A path that does not exist has
// no canonical form and falls back to its cleaned absolute path, with links left as they are.
QString Canonical(const QString &path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

// The path must already be canonical, as only dir is resolved here. The slash added to dir keeps
// /tmp/work2 from counting as inside /tmp/work; the root already ends in one.
bool SameOrInside(const QString &path, const QString &dir) {
    if (dir.isEmpty())
        return false;
    const QString d = Canonical(dir);
    return path == d || path.startsWith(d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/'));
}

// Reads the whole file in chunks; the callback sees each chunk and says whether to go on.
template <class F> bool ScanFile(QFile &file, F &&chunk) {
    // False means a read error alone. Reaching the end and being stopped by the callback both give
    // true, so a caller that stops early must keep its own flag.
    while (true) {
        const QByteArray bytes = file.read(kScanChunk);
        // Asked before the empty test, because a failed read also returns no bytes and would pass
        // for the end of the file.
        if (file.error() != QFileDevice::NoError)
            return false;
        if (bytes.isEmpty())
            return true;
        if (!chunk(bytes))
            return true;
    }
}

bool IsPlainFile(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A UTF-8 sequence begun in the last bytes and not finished: the decoder keeps it pending.
bool EndsInsideSequence(QByteArrayView tail) {
    // Steps back over continuation bytes to the byte that leads the sequence. A tail ending in E2
    // 82 finds E2 at back = 2; it needs 3 bytes, and 3 > 2 means the sequence is cut off. ASCII
    // needs 1 and is complete.
    for (qsizetype back = 1; back <= qMin<qsizetype>(4, tail.size()); ++back) {
        const uchar c = uchar(tail[tail.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const int need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return need > back;
    }
    return false;
}

} // namespace

// A short count is a failure just as -1 is, so a partly written block is never taken for a whole
// one.
bool ExportFileLayer::Write(QFileDevice &file, QByteArrayView bytes) {
    return file.write(bytes.data(), bytes.size()) == bytes.size();
}

ExportEncoding EncodingOfBytes(QByteArrayView bytes) {
    // Stateless makes an incomplete sequence at the end an error too, so no separate look at the
    // tail is needed here, unlike in Open.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode returns a lazy object, and turning it into a QString is what runs the decoder.
    // Without the otherwise unused text, hasError would have nothing to report.
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return decoder.hasError() ? ExportEncoding::PcSet : ExportEncoding::Utf8;
}

QByteArray EncodeExportLine(const QString &line, ExportEncoding encoding) {
    return encoding == ExportEncoding::Utf8 ? line.toUtf8() : UnicodeToOem(line);
}

QString ExportTargetMessage(const QString &path, const QString &reason) {
    return QStringLiteral("Messages cannot be exported to ") + path + QStringLiteral(": ") + reason;
}

QString ExportWriteMessage(const QString &path, const QString &reason) {
    return QStringLiteral("The message could not be written to ") + path + QStringLiteral(": ") + reason;
}

QString ExportTargetProblem(const ExportTarget &target) {
    const QFileInfo info(target.Path);
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    // stat follows links, so a link is judged by what it points to. The kind is settled before the
    // append check opens anything.
    struct stat st {};
    const bool exists = ::stat(native.constData(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("it is a directory");
        if (S_ISFIFO(st.st_mode))
            return QStringLiteral("it is a pipe, which would wait for a reader");
        if (S_ISSOCK(st.st_mode))
            return QStringLiteral("it is a socket");
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return QStringLiteral("it is a device");
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("it is not a plain file");
    } else if (!QFileInfo(info.absolutePath()).isDir()) {
        return QStringLiteral("its directory does not exist");
    }

    // For a missing file the directory is resolved and the name put back. With /home/u/link
    // leading to the work directory /tmp/work, a new link/out.txt becomes /tmp/work/out.txt and is
    // refused below.
    const QString path = exists ? Canonical(info.absoluteFilePath())
                                : Canonical(info.absolutePath()) + QLatin1Char('/') + info.fileName();
    if (SameOrInside(path, target.WorkDir))
        return QStringLiteral("the work directory is emptied when the packet closes");
    // Letter case is ignored, so the same name in other capitals is refused as well, even where
    // the file system tells the two apart.
    for (const QString &own : target.OwnFiles)
        if (!own.isEmpty() && Canonical(own).compare(path, Qt::CaseInsensitive) == 0)
            return QStringLiteral("it is one of the program's own files");
    if (!target.ProgramDir.isEmpty()) {
        const QString programDir = Canonical(target.ProgramDir);
        const QString dir = Canonical(QFileInfo(path).absolutePath());
        if (dir == programDir)
            for (const char *name : kOwnDataFiles)
                if (info.fileName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return QStringLiteral("it is one of the program's own files");
        // The first test covers the directory and everything below it in its exact spelling; the
        // second adds the directory itself in another letter case.
        if (SameOrInside(dir, programDir + QLatin1Char('/') + QLatin1String(kMarksDir)) ||
            dir.compare(programDir + QLatin1Char('/') + QLatin1String(kMarksDir), Qt::CaseInsensitive) == 0)
            return QStringLiteral("it is one of the program's own files");
    }

    if (target.Append && exists) {
        // ReadWrite proves the file can be written without truncating it, which WriteOnly alone
        // would do.
        QFile file(target.Path);
        if (!file.open(QIODevice::ReadWrite))
            return QStringLiteral("it cannot be opened for appending (") + file.errorString() +
                   QStringLiteral(")");
        bool nul = false;
        // The scan ends at the first chunk with a NUL. ScanFile returns true for that as well, so
        // nul tells the two outcomes apart.
        const bool read = ScanFile(file, [&nul](const QByteArray &bytes) {
            nul = bytes.contains('\0');
            return !nul;
        });
        if (!read)
            return QStringLiteral("it cannot be read (") + file.errorString() + QStringLiteral(")");
        if (nul)
            return QStringLiteral("it holds NUL bytes, so it is no text file");
    }
    return QString();
}

ExportWriter::ExportWriter() = default;

// Open sets Opened only when it succeeds, so a file that it failed to open or read is not cut back
// here.
ExportWriter::~ExportWriter() {
    if (Opened)
        Abandon();
}

// Returns false so that callers can report and leave in one statement. The reason outlives
// Abandon, which does not touch Why, so Error can still be read afterwards.
bool ExportWriter::Fail(const QString &reason) {
    Why = reason;
    Failed = true;
    return false;
}

// An append to a missing file takes the QSaveFile path. Later code therefore looks at which of
// AppendFile and NewFile is set, not at Append.
bool ExportWriter::Open(const QString &path, bool append, ExportFileLayer *layer) {
    FilePath = path;
    Append = append;
    Layer = layer ? layer : &Plain;
    Failed = false;
    Why.clear();
    HoldsBytes = false;
    EndsInLineEnd = true;
    OldEndOfFile = false;
    OldSize = 0;
    Enc = ExportEncoding::Utf8;

    if (append && QFileInfo::exists(path)) {
        if (!IsPlainFile(path))
            return Fail(QStringLiteral("it is not a plain file"));
        AppendFile = std::make_unique<QFile>(path);
        // Only a missing file is made anew: one that cannot be opened is reported, never wiped.
        // Unbuffered, so that nothing Qt holds back can land after a cut.
        if (!AppendFile->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            return Fail(AppendFile->errorString());
        OldSize = AppendFile->size();
        // This decoder keeps its state between chunks, so a character split across two of them is
        // no error. The price is that one cut off at the end of the file is not reported, which
        // EndsInsideSequence makes up for.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QByteArray tail;
        const bool read = ScanFile(*AppendFile, [&](const QByteArray &bytes) {
            const QString text = decoder.decode(bytes);
            Q_UNUSED(text);
            // Five bytes hold the longest UTF-8 sequence, four, and a ^Z after it. The old tail is
            // joined on because the last chunk may be shorter than that.
            tail = (tail + bytes).right(5);
            return true;
        });
        if (!read)
            return Fail(AppendFile->errorString());
        OldEndOfFile = !tail.isEmpty() && tail.back() == kEndOfFile;
        if (OldEndOfFile)
            tail.chop(1);
        // With a final ^Z the text ends one byte earlier: of 100 bytes, 99 are kept and writing
        // starts at offset 99, over the ^Z. A file that is nothing but a ^Z counts as empty, so no
        // separator goes before its first message.
        const qint64 keep = OldEndOfFile ? OldSize - 1 : OldSize;
        HoldsBytes = keep > 0;
        EndsInLineEnd = !HoldsBytes || tail.endsWith('\n') || tail.endsWith('\r');
        // A ^Z is plain ASCII to the decoder, so it never decides the encoding.
        Enc = decoder.hasError() || EndsInsideSequence(tail) ? ExportEncoding::PcSet : ExportEncoding::Utf8;
        // The scan left the position at the end of the file. Nothing is written yet, so an export
        // finished without a message leaves the ^Z in place.
        if (!AppendFile->seek(keep))
            return Fail(AppendFile->errorString());
        Opened = true;
        return true;
    }
    // The bytes go to a temporary file, and an existing file at path stays whole until commit.
    NewFile = std::make_unique<QSaveFile>(path);
    if (!NewFile->open(QIODevice::WriteOnly))
        return Fail(NewFile->errorString());
    Opened = true;
    return true;
}

// True may mean just that the bytes are held. A full disk can show up at a later message or in
// Finish, so success is known only once Finish returns true.
bool ExportWriter::Put(QByteArrayView bytes) {
    Pending += bytes;
    return Pending.size() < kWriteChunk || FlushPending();
}

bool ExportWriter::FlushPending() {
    if (Pending.isEmpty())
        return true;
    QFileDevice &file = AppendFile ? static_cast<QFileDevice &>(*AppendFile) : *NewFile;
    // Pending is emptied before the write, so a block that failed is not sent a second time.
    const QByteArray bytes = std::exchange(Pending, QByteArray());
    if (Layer->Write(file, bytes))
        return true;
    const QString reason = file.errorString();
    // A short write may leave the device without an error of its own; it is then reported as a
    // full disk.
    return Fail(reason.isEmpty() || file.error() == QFileDevice::NoError ? QStringLiteral("the disk is full")
                                                                         : reason);
}

bool ExportWriter::WriteMessage(const QStringList &lines) {
    if (!Opened || Failed)
        return false;
    QByteArray bytes;
    // Old text without a line end gets two CR LF, one to end its line and one for the empty line;
    // otherwise one is enough. The flags also cover earlier messages of this export that are still
    // in Pending.
    if (HoldsBytes) {
        if (!EndsInLineEnd)
            bytes += kCrLf;
        bytes += kCrLf;
    }
    for (const QString &line : lines) {
        bytes += EncodeExportLine(line, Enc);
        bytes += kCrLf;
    }
    if (!Put(bytes)) {
        Abandon();
        return false;
    }
    if (!bytes.isEmpty()) {
        HoldsBytes = true;
        EndsInLineEnd = true;
    }
    return true;
}

bool ExportWriter::Finish() {
    if (!Opened || Failed)
        return false;
    // The remaining bytes must go out before close or commit, or the end of the export would be
    // missing from the file.
    if (!FlushPending()) {
        Abandon();
        return false;
    }
    if (AppendFile) {
        if (!AppendFile->flush()) {
            Fail(AppendFile->errorString());
            Abandon();
            return false;
        }
        AppendFile->close();
        AppendFile.reset();
    } else if (!NewFile->commit()) {
        Fail(NewFile->errorString());
        NewFile.reset();
        Opened = false;
        return false;
    } else {
        NewFile.reset();
    }
    Opened = false;
    return true;
}

void ExportWriter::Abandon() {
    Pending.clear();
    if (AppendFile) {
        // Cuts at the same offset where writing began, then puts the ^Z back: the 100-byte file is
        // cut to 99 and gets its last byte again.
        const qint64 keep = OldEndOfFile ? OldSize - 1 : OldSize;
        if (AppendFile->resize(keep) && OldEndOfFile && AppendFile->seek(keep)) {
            const char z = kEndOfFile;
            AppendFile->write(&z, 1);
        }
        AppendFile->close();
        AppendFile.reset();
    }
    if (NewFile) {
        // Drops the temporary file, so a file being replaced keeps its old content.
        NewFile->cancelWriting();
        NewFile.reset();
    }
    Opened = false;
}
