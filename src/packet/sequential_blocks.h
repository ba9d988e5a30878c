#pragma once
#include "packet/qwk_header.h"

#include <QByteArray>
#include <QFile>

// Blocks of MESSAGES.DAT served from large pieces read in file order: a walk over the file costs
// about one sequential read of it and no call per message, and the piece stays in the processor's
// cache while its headers are looked at. A block behind the piece costs one seek and one read.
class SequentialBlocks {
public:
    static constexpr qint64 kPieceBytes = 256 * 1024;

    explicit SequentialBlocks(QFile &file) : File(file), Piece(kPieceBytes, Qt::Uninitialized) {}

    // The 128 bytes of block (from 1), valid until the next call; nullptr when it cannot be read.
    const char *Block(qint64 block) {
        if (block >= First && block < First + Count)
            return Piece.constData() + (block - First) * kBlockSize;
        const qint64 offset = (block - 1) * kBlockSize;
        if (File.pos() != offset && !File.seek(offset))
            return nullptr;
        const qint64 got = File.read(Piece.data(), kPieceBytes);
        if (got < kBlockSize)
            return nullptr;
        First = block;
        Count = got / kBlockSize;
        return Piece.constData();
    }

private:
    QFile &File;
    QByteArray Piece;
    qint64 First = 0;
    qint64 Count = 0;
};
