/*
 * Reads, rewrites and extends text files that hold one entry per line, in UTF-8 or the PC
 * character set. ReadListFile passes the bytes from ReadRaw to DecodeListFile, which records the
 * encoding and the byte order mark next to the entries; WriteListFile needs that same record to
 * keep both. AppendListEntry works on the raw bytes instead, so the old lines are not converted. A
 * file over the size limit is read in part and marked, and both ways of writing refuse it.
 */
#include "write/list_file.h"

#include "platform/code_page.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr char kEndOfFile = '\x1A';
constexpr char kCrLf[] = "\r\n";

QString Describe(const QString &path) {
    return QDir::toNativeSeparators(path);
}

QString ReadError(const QString &path, const QString &reason) {
    return QStringLiteral("Unable to read %1: %2").arg(Describe(path), reason);
}

QString WriteError(const QString &path, const QString &reason) {
    return QStringLiteral("The file %1 could not be written: %2").arg(Describe(path), reason);
}

// Takes off one end-of-file character, which would otherwise become part of the last entry or an
// entry of its own. It is not put back when the file is saved.
QByteArrayView WithoutEndOfFile(QByteArrayView bytes) {
    return bytes.endsWith(kEndOfFile) ? bytes.chopped(1) : bytes;
}

QByteArray EncodeEntry(const QString &entry, ListFileEncoding encoding) {
    // Line breaks go before encoding, as one inside an entry would read back as two entries.
    const QString line = OneLineEntry(entry);
    return encoding == ListFileEncoding::Utf8 ? line.toUtf8() : UnicodeToOem(line);
}

TextWriteResult SaveBytes(const QString &path, const QByteArray &bytes) {
    TextWriteResult result;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the real one in commit, so a failure at
    // any of the three steps leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        result.Error = WriteError(path, file.errorString());
        return result;
    }
    result.Ok = true;
    return result;
}

// A missing file is no error: Ok is true, Exists false and Bytes empty.
struct RawRead {
    bool Ok = false;
    bool Exists = false;
    bool TooLarge = false;
    QByteArray Bytes;
    QString Error;
};

// The file's bytes up to the 16 MB limit; a larger file is cut after its last whole line within it.
RawRead ReadRaw(const QString &path) {
    RawRead raw;
    QFileInfo info(path);
    // exists() follows links, so a link to a missing target needs its own test. It goes on to the
    // open and fails there instead of passing for an absent file.
    if (!info.exists() && !info.isSymLink()) {
        raw.Ok = true;
        return raw;
    }
    raw.Exists = true;
    QFile file(path);
    if (info.isDir()) {
        raw.Error = ReadError(path, QStringLiteral("it is a directory"));
        return raw;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        raw.Error = ReadError(path, file.errorString());
        return raw;
    }
    // One byte past the limit tells a larger file from one of exactly the limit.
    raw.Bytes = file.read(kMaxListFileBytes + 1);
    // A failed read also returns an empty array; without this test it would look like an empty
    // list.
    if (file.error() != QFileDevice::NoError) {
        raw.Error = ReadError(path, file.errorString());
        return raw;
    }
    if (raw.Bytes.size() > kMaxListFileBytes) {
        raw.TooLarge = true;
        raw.Bytes.truncate(kMaxListFileBytes);
        // Cutting at a line end keeps half an entry out of the list, and half a UTF-8 character
        // from upsetting the encoding test. With no line end at all, both searches give -1 and
        // nothing is kept.
        const qsizetype lastEnd = std::max(raw.Bytes.lastIndexOf('\n'), raw.Bytes.lastIndexOf('\r'));
        raw.Bytes.truncate(lastEnd + 1);
    }
    raw.Ok = true;
    return raw;
}

} // namespace

// A CR LF pair becomes two blanks, one for each character.
QString OneLineEntry(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString TooLargeListMessage(const QString &path) {
    return Describe(path) +
           QStringLiteral(" is larger than 16 MB: only its start is shown and it will not be changed.");
}

ListFile DecodeListFile(QByteArrayView bytes) {
    ListFile file;
    file.Exists = true;
    if (bytes.startsWith(kBom)) {
        file.Bom = true;
        bytes = bytes.sliced(3);
    }
    bytes = WithoutEndOfFile(bytes);
    // One encoding holds for the whole file: a single invalid sequence makes every line PC set.
    // Plain ASCII is valid UTF-8, so such a file is treated as UTF-8.
    file.Encoding = IsValidUtf8(bytes) ? ListFileEncoding::Utf8 : ListFileEncoding::PcSet;
    const auto decode = [&file](QByteArrayView line) {
        return file.Encoding == ListFileEncoding::Utf8 ? QString::fromUtf8(line) : OemToUnicode(line, false);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        file.Entries.append(decode(bytes.sliced(start, i - start)));
        // CR LF counts as one line end. In "a", CR, LF, "b" the CR is at 1, i moves to 2 and the
        // next line starts at 3. A blank line stays as an empty entry.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Takes a last line without a line end; after a final line end nothing is left, so no empty
    // entry is added.
    if (start < bytes.size())
        file.Entries.append(decode(bytes.sliced(start)));
    return file;
}

QByteArray EncodeListFile(const ListFile &file) {
    QByteArray bytes;
    if (file.Bom)
        bytes += kBom;
    for (const QString &entry : file.Entries) {
        bytes += EncodeEntry(entry, file.Encoding);
        // Every entry gets CR LF, the last one too, so lone CR or LF line ends are not kept.
        bytes += kCrLf;
    }
    return bytes;
}

ListFileResult ReadListFile(const QString &path) {
    ListFileResult result;
    const RawRead raw = ReadRaw(path);
    if (!raw.Ok) {
        result.Error = raw.Error;
        return result;
    }
    if (raw.Exists)
        result.File = DecodeListFile(raw.Bytes);
    // Set after decoding, because the assignment above replaces the whole ListFile.
    result.File.TooLarge = raw.TooLarge;
    result.Ok = true;
    return result;
}

TextWriteResult WriteListFile(const QString &path, const ListFile &file) {
    if (file.TooLarge)
        return TextWriteResult{false, TooLargeListMessage(path)};
    return SaveBytes(path, EncodeListFile(file));
}

// A missing file reads as no bytes, so the first append creates it.
TextWriteResult AppendListEntry(const QString &path, const QString &entry) {
    const RawRead raw = ReadRaw(path);
    if (!raw.Ok)
        return TextWriteResult{false, raw.Error};
    if (raw.TooLarge)
        return TextWriteResult{false, TooLargeListMessage(path)};
    QByteArrayView old = WithoutEndOfFile(raw.Bytes);
    QByteArray bytes(old.data(), old.size());
    const QByteArrayView body = old.startsWith(kBom) ? old.sliced(3) : old;
    const ListFileEncoding encoding = IsValidUtf8(body) ? ListFileEncoding::Utf8 : ListFileEncoding::PcSet;
    // An unfinished last line is closed first, or the new entry would run on from it: "a" plus
    // entry "b" gives "a", CR LF, "b", CR LF.
    if (!body.isEmpty() && !body.endsWith('\n') && !body.endsWith('\r'))
        bytes += kCrLf;
    bytes += EncodeEntry(entry, encoding);
    bytes += kCrLf;
    return SaveBytes(path, bytes);
}
