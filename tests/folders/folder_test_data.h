#pragma once

#include "folders/folder_database.h"
#include "packet/qwk_header.h"

#include <QByteArray>
#include <QtEndian>

// Messages and raw records as the folder tests lay them out.
namespace FolderTestData {

// A header for a message of textBlocks text blocks.
inline QByteArray Header(const QByteArray &to, const QByteArray &from, const QByteArray &subject,
                         qint64 textBlocks, const QByteArray &date = "05-17-97", qint64 number = 1234) {
    QwkHeader h;
    h.To = to;
    h.From = from;
    h.Subject = subject;
    h.Date = date;
    h.Time = "12:34";
    h.SetNumber(number);
    h.SetBlocks(textBlocks + 1);
    h.Conference = 7;
    return h.ToBytes();
}

// Text lines joined with the packet line end and padded with blanks to whole blocks.
inline QByteArray Text(const QList<QByteArray> &lines) {
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + char(0xE3);
    if (text.size() % kBlockSize)
        text.append(kBlockSize - text.size() % kBlockSize, ' ');
    return text;
}

inline qint64 Blocks(const QByteArray &text) {
    return text.size() / kBlockSize;
}

inline QByteArray Int32(qint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(value, bytes.data());
    return bytes;
}

inline QByteArray FolderRecord(const QByteArray &name, qint32 id, char inUse) {
    QByteArray record = name.leftJustified(FolderFormat::kNameSize, '\0', true);
    return record + Int32(id) + inUse;
}

inline QByteArray IndexRecord(qint32 folderId, qint32 block) {
    return Int32(folderId) + Int32(block);
}

} // namespace FolderTestData
