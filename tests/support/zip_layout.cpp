/*
 * Reads the structure of a zip archive from bytes in memory, and builds small archives from given
 * entries. The reader finds the end record from the back, follows it to the central directory and
 * compares each central entry with the local header it points to; the first problem ends the
 * reading with an error. It neither unpacks data nor checks checksums. The writer collects local
 * headers with their data in one buffer and central records in another, then joins them and adds
 * the end record.
 */
#include "support/zip_layout.h"

#include <QFile>

#include <array>

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr int kEndSize = 22;
constexpr int kZip64LocatorSize = 20;
constexpr int kCentralSize = 46;
constexpr int kLocalSize = 30;
constexpr quint16 kZip64ExtraId = 0x0001;

// U16 and U32 check no bounds, so callers must establish the range first. The 64-bit arguments
// keep the sum of two 32-bit header values from wrapping.
static bool Fits(const QByteArray &bytes, qint64 offset, qint64 length) {
    return offset >= 0 && length >= 0 && offset + length <= bytes.size();
}

// Low byte first: 50 4B reads as 0x4B50. The quint8 casts stop a byte from 0x80 up from being
// sign-extended where char is signed.
static quint16 U16(const QByteArray &bytes, qint64 offset) {
    return quint16(quint8(bytes[offset]) | quint8(bytes[offset + 1]) << 8);
}

// The upper half is widened before the shift, as a quint16 would be promoted to a signed int and
// could overflow.
static quint32 U32(const QByteArray &bytes, qint64 offset) {
    return quint32(U16(bytes, offset)) | quint32(U16(bytes, offset + 2)) << 16;
}

// True when the extra block holds a zip64 field; false as well when the block is malformed.
static bool HasZip64Field(const QByteArray &bytes, qint64 offset, qint64 length, bool &malformed) {
    // The block is a run of records, each a two-byte id, a two-byte size and that many bytes. With
    // a length of 12, one record of size 8 moves pos by 4 + 8, exactly to the end.
    qint64 pos = offset;
    const qint64 end = offset + length;
    bool found = false;
    while (pos < end) {
        if (pos + 4 > end) {
            malformed = true;
            return found;
        }
        const quint16 id = U16(bytes, pos);
        const quint16 size = U16(bytes, pos + 2);
        if (pos + 4 + size > end) {
            malformed = true;
            return found;
        }
        if (id == kZip64ExtraId)
            found = true;
        pos += 4 + size;
    }
    return found;
}

// Starts from a fresh layout, so a failed read returns no entries collected before the error.
static ZipLayout Fail(const QString &error) {
    ZipLayout layout;
    layout.error = error;
    return layout;
}

ZipLayout ReadZipLayout(const QByteArray &bytes) {
    qint64 endOffset = -1;
    // The search runs backwards because an archive comment may follow the record. It starts where
    // a whole record still fits, at 78 for 100 bytes; with fewer than 22 bytes the loop never
    // runs.
    for (qint64 pos = bytes.size() - kEndSize; pos >= 0; --pos) {
        if (U32(bytes, pos) == kEndSignature) {
            endOffset = pos;
            break;
        }
    }
    if (endOffset < 0)
        return Fail("no end of central directory record");
    ZipLayout layout;
    // The zip64 locator, when present, stands directly before the end record. It only sets this
    // flag; the count, size and offset below still come from the classic record.
    layout.zip64EndRecord =
        endOffset >= kZip64LocatorSize && U32(bytes, endOffset - kZip64LocatorSize) == kZip64LocatorSignature;
    const int count = U16(bytes, endOffset + 10);
    const quint32 directorySize = U32(bytes, endOffset + 12);
    const quint32 directoryOffset = U32(bytes, endOffset + 16);
    if (!Fits(bytes, directoryOffset, directorySize))
        return Fail("central directory outside the file");
    qint64 pos = directoryOffset;
    for (int i = 0; i < count; ++i) {
        if (!Fits(bytes, pos, kCentralSize) || U32(bytes, pos) != kCentralSignature)
            return Fail(QString("central entry %1 is damaged").arg(i));
        ZipEntryLayout entry;
        entry.versionNeeded = U16(bytes, pos + 6);
        entry.flags = U16(bytes, pos + 8);
        entry.method = U16(bytes, pos + 10);
        entry.compressedSize = U32(bytes, pos + 20);
        entry.size = U32(bytes, pos + 24);
        const int nameLength = U16(bytes, pos + 28);
        const int extraLength = U16(bytes, pos + 30);
        const int commentLength = U16(bytes, pos + 32);
        const quint32 localOffset = U32(bytes, pos + 42);
        // Name, extra block and comment follow the fixed part in this order, so one check covers
        // all three before they are read.
        if (!Fits(bytes, pos + kCentralSize, nameLength + extraLength + commentLength))
            return Fail(QString("central entry %1 runs past the end").arg(i));
        entry.name = bytes.mid(pos + kCentralSize, nameLength);
        // Shared by both extra blocks of the entry: HasZip64Field sets it but never clears it, so
        // the single test after the local header covers both.
        bool malformed = false;
        entry.zip64Field = HasZip64Field(bytes, pos + kCentralSize + nameLength, extraLength, malformed);

        if (!Fits(bytes, localOffset, kLocalSize) || U32(bytes, localOffset) != kLocalSignature)
            return Fail(QString("local header of %1 is damaged").arg(QString::fromLatin1(entry.name)));
        // The local header states its own lengths, since its extra block may differ from the
        // central one.
        const int localNameLength = U16(bytes, localOffset + 26);
        const int localExtraLength = U16(bytes, localOffset + 28);
        if (!Fits(bytes, localOffset + kLocalSize, localNameLength + localExtraLength))
            return Fail(QString("local header of %1 runs past the end").arg(QString::fromLatin1(entry.name)));
        if (bytes.mid(localOffset + kLocalSize, localNameLength) != entry.name)
            return Fail(QString("local name of %1 differs").arg(QString::fromLatin1(entry.name)));
        if (HasZip64Field(bytes, localOffset + kLocalSize + localNameLength, localExtraLength, malformed))
            entry.zip64Field = true;
        if (malformed)
            return Fail(QString("extra fields of %1 are damaged").arg(QString::fromLatin1(entry.name)));
        layout.entries.append(entry);
        // An 11-byte name without extra block or comment puts the next entry 46 + 11 = 57 bytes
        // further on.
        pos += kCentralSize + nameLength + extraLength + commentLength;
    }
    // Reached only when every entry passed. An archive with no entries is valid too.
    layout.valid = true;
    return layout;
}

ZipLayout ReadZipLayoutFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail("cannot open " + path);
    return ReadZipLayout(file.readAll());
}

namespace {

constexpr quint16 kVersion20 = 20;
constexpr quint16 kMethodStored = 0;
constexpr quint16 kMethodDeflated = 8;
// The hour starts at bit 11: 12 << 11 is 0x6000.
constexpr quint16 kDosTime = 0x6000;                    // 12:00:00
// Years count from 1980 in the top seven bits, so 44 stands for 2024; the month takes four bits
// and the day five.
constexpr quint16 kDosDate = (44 << 9) | (6 << 5) | 15; // 2024-06-15
constexpr int kQCompressPrefix = 4;                     // qCompress puts the size first
constexpr int kZlibHeader = 2;
constexpr int kZlibTrailer = 4; // Adler-32

// The table, built on the first call, holds the result of eight single-bit steps for each byte
// value, so the loop below handles a byte per step. Empty data gives 0, as the start value and the
// final inversion cancel out.
quint32 Crc32(const QByteArray &data) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void Put16(QByteArray &out, quint16 value) {
    out += char(value & 0xFF);
    out += char(value >> 8);
}

void Put32(QByteArray &out, quint32 value) {
    Put16(out, quint16(value & 0xFFFF));
    Put16(out, quint16(value >> 16));
}

// Raw deflate, as zip holds it: zlib's stream without its header and checksum.
QByteArray RawDeflate(const QByteArray &data) {
    const QByteArray zlib = qCompress(data, 9);
    // Six bytes go from the front and four from the back: of a 30-byte result, the 20 bytes from
    // index 6 remain.
    return zlib.mid(kQCompressPrefix + kZlibHeader,
                    zlib.size() - kQCompressPrefix - kZlibHeader - kZlibTrailer);
}

} // namespace

QByteArray MakeZip(const QList<ZipFileEntry> &entries) {
    QByteArray out;
    QByteArray central;
    for (const ZipFileEntry &entry : entries) {
        const QByteArray packed = entry.deflate ? RawDeflate(entry.data) : entry.data;
        const quint16 method = entry.deflate ? kMethodDeflated : kMethodStored;
        const quint32 crc = Crc32(entry.data);
        // Taken before the local header is added, because the central record must point to its
        // start. After a first entry with a 5-byte name and 10 stored bytes, the second starts at
        // 30 + 5 + 10 = 45.
        const auto offset = quint32(out.size());
        // These 26 bytes are the same in both headers. With the signature they make the 30 bytes
        // of a local header; the central record adds 20 bytes of its own to reach 46.
        const auto common = [&](QByteArray &to) {
            Put16(to, kVersion20);
            Put16(to, quint16(entry.flags));
            Put16(to, method);
            Put16(to, kDosTime);
            Put16(to, kDosDate);
            Put32(to, crc);
            Put32(to, quint32(packed.size()));
            // Only the unpacked size can be misstated; the checksum and the packed size still
            // describe the real data.
            Put32(to, quint32(entry.statedSize < 0 ? entry.data.size() : entry.statedSize));
            Put16(to, quint16(entry.name.size()));
            Put16(to, 0); // no extra field
        };
        Put32(out, kLocalSignature);
        common(out);
        out += entry.name;
        out += packed;

        Put32(central, kCentralSignature);
        Put16(central, kVersion20); // made by: MS-DOS
        common(central);
        Put16(central, 0); // comment
        Put16(central, 0); // disk
        Put16(central, 0); // internal attributes
        Put32(central, 0); // external attributes
        Put32(central, offset);
        central += entry.name;
    }
    // Must be read before the central records are appended, while out still ends with the last
    // entry's data.
    const auto centralOffset = quint32(out.size());
    out += central;
    Put32(out, kEndSignature);
    Put16(out, 0);
    Put16(out, 0);
    // The count appears twice, for this disk and for the whole archive, which are the same in a
    // single-disk zip.
    Put16(out, quint16(entries.size()));
    Put16(out, quint16(entries.size()));
    Put32(out, quint32(central.size()));
    Put32(out, centralOffset);
    // No archive comment, so the end record is the last 22 bytes and ReadZipLayout finds it at its
    // first step.
    Put16(out, 0);
    return out;
}
