#pragma once

#include "packet/qwk_header.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>

constexpr char kLineEnd = char(0xE3);
// Block 1 of MESSAGES.DAT is the door's text, block 1 of a reply file the BBS id; messages follow.
constexpr qint64 kFirstMessageBlock = 2;

struct ScannedMessage {
    qint64 Block = 0; // header block, from 1
    qint64 Blocks = 0;
    QwkHeader Header;
};

// The messages found by walking the headers. A header whose block count is not usable, or that
// would run past the end of the file, ends the walk; Problem says where and why.
struct MessageScan {
    QList<ScannedMessage> Messages;
    qint64 FileBlocks = 0;
    qint64 ProblemBlock = 0;
    QString Problem;

    bool Complete() const { return Problem.isEmpty(); }
};

MessageScan ScanMessages(QIODevice &file, qint64 firstBlock = kFirstMessageBlock);
MessageScan ScanMessages(const QByteArray &data, qint64 firstBlock = kFirstMessageBlock);

// The header block at block (from 1); nothing when the block is 0 or not wholly in the file.
std::optional<QwkHeader> ReadHeaderBlock(QIODevice &file, qint64 block);

// The text blocks after the header at block, within the file, with the padding (blanks and
// NULs) at the end removed. Lines still end in 0xE3.
QByteArray ReadMessageText(QIODevice &file, qint64 block, qint64 blocks);

// Splits text at 0xE3; nothing is returned for the empty rest after the last line end.
QList<QByteArray> SplitMessageLines(QByteArrayView text);

// "\n" (or "\r\n") becomes 0xE3, and the last line gets its 0xE3 too.
QByteArray EncodeMessageText(QByteArrayView text);

// Header plus text blocks, Blocks set, the last block filled with padding.
QByteArray EncodeMessage(QwkHeader header, QByteArrayView encodedText, char padding = ' ');
