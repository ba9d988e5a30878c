#include "support/zip_layout.h"

#include <QFile>

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr int kEndSize = 22;
constexpr int kZip64LocatorSize = 20;
constexpr int kCentralSize = 46;
constexpr int kLocalSize = 30;
constexpr quint16 kZip64ExtraId = 0x0001;

static bool Fits(const QByteArray &bytes, qint64 offset, qint64 length) {
    return offset >= 0 && length >= 0 && offset + length <= bytes.size();
}

static quint16 U16(const QByteArray &bytes, qint64 offset) {
    return quint16(quint8(bytes[offset]) | quint8(bytes[offset + 1]) << 8);
}

static quint32 U32(const QByteArray &bytes, qint64 offset) {
    return quint32(U16(bytes, offset)) | quint32(U16(bytes, offset + 2)) << 16;
}

// True when the extra block holds a zip64 field; false as well when the block is malformed.
static bool HasZip64Field(const QByteArray &bytes, qint64 offset, qint64 length, bool &malformed) {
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

static ZipLayout Fail(const QString &error) {
    ZipLayout layout;
    layout.error = error;
    return layout;
}

ZipLayout ReadZipLayout(const QByteArray &bytes) {
    qint64 endOffset = -1;
    for (qint64 pos = bytes.size() - kEndSize; pos >= 0; --pos) {
        if (U32(bytes, pos) == kEndSignature) {
            endOffset = pos;
            break;
        }
    }
    if (endOffset < 0)
        return Fail("no end of central directory record");
    ZipLayout layout;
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
        if (!Fits(bytes, pos + kCentralSize, nameLength + extraLength + commentLength))
            return Fail(QString("central entry %1 runs past the end").arg(i));
        entry.name = bytes.mid(pos + kCentralSize, nameLength);
        bool malformed = false;
        entry.zip64Field = HasZip64Field(bytes, pos + kCentralSize + nameLength, extraLength, malformed);

        if (!Fits(bytes, localOffset, kLocalSize) || U32(bytes, localOffset) != kLocalSignature)
            return Fail(QString("local header of %1 is damaged").arg(QString::fromLatin1(entry.name)));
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
        pos += kCentralSize + nameLength + extraLength + commentLength;
    }
    layout.valid = true;
    return layout;
}

ZipLayout ReadZipLayoutFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail("cannot open " + path);
    return ReadZipLayout(file.readAll());
}
