#pragma once
#include "packet/qwk_header.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <optional>

struct PacketState;
class HeadersDat;

// Where the reading windows find the messages of the open packet: the work directory (index
// files), MESSAGES.DAT, and the reply file that the replies conference reads instead.
struct MessageSource {
    QString WorkDir;
    QIODevice *Messages = nullptr;
    QIODevice *Replies = nullptr;
    // The packet's HEADERS.DAT directory; the replies conference never reads it.
    HeadersDat *Headers = nullptr;

    // The open files of the packet session.
    static MessageSource Of(const PacketState &packet, const QString &workDir);
    QIODevice *FileFor(bool replies) const { return replies ? Replies : Messages; }
};

// The index file name of a conference: "PERSONAL.NDX" for the personal conference, else the
// number padded to 3 digits, or to 4 when only that file is there (five digits stay as they are).
// The name is the one found in workDir ignoring case, else the 3-digit name as given.
QString IndexFileName(const QString &workDir, quint16 conference);

// The header blocks (0-based, from 0) the index file lists, in file order; a record whose block
// number does not convert (0 or out of range) gives -1. Empty when the file cannot be opened.
QList<qint32> ReadIndexBlocks(const QString &indexPath);

// The header at 0-based block. Block 0 (the door's text, or the BBS id of the reply file), a
// negative block, a block not wholly in the file and a failed read all give nothing.
std::optional<QwkHeader> ReadHeader(const MessageSource &source, qint32 block, bool replies);
std::optional<QwkHeader> ReadHeader(QIODevice &file, qint32 block);

// Header blocks for a scan of many messages: the file's size is taken once, and blocks that come
// in file order are served from a window read in one piece instead of one read each.
class HeaderBlockReader {
public:
    explicit HeaderBlockReader(QIODevice &file);

    // The 128 bytes of 0-based block; nullptr for block 0, a block not wholly in the file and a
    // failed read. Valid until the next call.
    const char *Block(qint32 block);

private:
    QIODevice &File;
    qint64 Size = 0;
    QByteArray Window;
    qint64 WindowStart = -1; // byte offset of Window in the file
    qint64 LastOffset = -1;
};

// The number of the message replied to: all 8 characters of the field, trimmed.
QByteArray ReferenceNumber(const QwkHeader &header);

// Text lines come one block at a time; a line whose 0xE3 has not arrived yet is carried over, so
// a line of any length is kept whole. With conversion each block goes from OEM to ANSI, and only
// the bytes that were 0xE3 in the file end lines.
class MessageTextReader {
public:
    // The text of the message whose header is at 0-based block headerBlock and spans blocks blocks
    // (the header counted), held to what the file has.
    MessageTextReader(QIODevice &file, qint32 headerBlock, qint64 blocks, bool convert);
    // The same for a text whose first skip bytes (its kludge lines) are no text; in UTF-8 text
    // only a 0xE3 that starts no character ends a line, and nothing is converted.
    MessageTextReader(QIODevice &file, qint32 headerBlock, qint64 blocks, bool convert, qint64 skip,
                      bool utf8);

    // Reads the next text block; false when none is left or the read failed.
    bool ReadTextBlock();
    bool AtEnd() const { return Next >= End; }
    // The lines finished so far (0xE3 removed), handed over and forgotten.
    QList<QByteArray> TakeLines();
    // The line whose end never came, without the blank or NUL padding of the last block.
    QByteArray Rest() const;

private:
    void SplitUtf8(const QByteArray &block);

    QIODevice &File;
    qint64 Next = 0; // next text block, 0-based
    qint64 End = 0;
    bool Convert = false;
    bool Utf8 = false;
    qint64 SkipLeft = 0;
    qsizetype ScanFrom = 0; // in UTF-8 text, where Carry has not been looked at yet
    QByteArray Carry;
    QList<QByteArray> Lines;
};

// Every line of the message at 0-based block, read through MessageTextReader; the unfinished last
// line comes last. The kludge lines that gave full header fields are left out unless keepKludges.
// Empty when the header cannot be read.
QList<QByteArray> ReadMessageLines(const MessageSource &source, qint32 block, bool replies, bool convert,
                                   bool keepKludges = false);
