/*
 * Turns packet content held in memory into the files of a packet directory. Files builds every
 * file as bytes: HeaderBlocks works out where each message starts from its encoded size, and
 * MessagesDat lays the messages out in that same order, so the two must agree on lengths or the
 * indexes point at wrong blocks. Write passes the list to WriteFiles, which stops at the first
 * failure and reports it in the result.
 */
#include "packet/packet_writer.h"

#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/text_lines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

// Both sides of the personal test go through this, so padding around a name cannot hide a match.
QByteArray TrimUpper(const QByteArray &text) {
    return AsciiUpper(TrimFieldView(text));
}

// Blocks stays empty here, because this function does not see the encoded text whose length
// decides it.
QwkHeader MessageHeader(const PacketMessage &m) {
    QwkHeader h;
    h.Status = m.Private ? QwkHeader::kReplyPrivate : QwkHeader::kPublic;
    h.SetNumber(m.Number);
    h.Date = m.Date;
    h.Time = m.Time;
    h.To = m.To;
    h.From = m.From;
    h.Subject = m.Subject;
    h.SetRefNumber(m.RefNumber);
    h.Active = QwkHeader::kActive;
    h.Conference = m.Conference;
    h.NetTag = QwkHeader::kNoNetTag;
    return h;
}

// One header block plus the text rounded up to whole blocks: 300 encoded bytes give 1 + 427 / 128
// = 4, and an empty encoding gives 1.
qint64 MessageBlocks(const PacketMessage &m) {
    const qint64 textBytes = EncodeMessageText(m.Text).size();
    return 1 + (textBytes + kBlockSize - 1) / kBlockSize;
}

} // namespace

PacketWriter::PacketWriter(PacketContent content, PacketLayout layout)
    : content_(std::move(content)), layout_(layout) {}

QString PacketWriter::FileName(const QString &name) const {
    return layout_.LowerCaseNames ? name.toLower() : name;
}

QList<qint64> PacketWriter::HeaderBlocks() const {
    QList<qint64> blocks;
    qint64 block = kFirstMessageBlock;
    for (const PacketMessage &m : content_.Messages) {
        // Stored before the advance, so the entry is the header's block and not the end of the
        // message.
        blocks.append(block);
        block += MessageBlocks(m);
    }
    return blocks;
}

QByteArray PacketWriter::MessagesDat() const {
    QByteArray out = content_.DoorText.left(kBlockSize);
    // The door text must fill exactly one block whatever its length, or every message after it
    // would be shifted off its block number.
    out.append(kBlockSize - out.size(), ' ');
    for (const PacketMessage &m : content_.Messages)
        out += EncodeMessage(MessageHeader(m), EncodeMessageText(m.Text), layout_.Padding);
    return out;
}

QList<PacketFile> PacketWriter::Files() const {
    QList<PacketFile> files;
    files.append({FileName(QStringLiteral("CONTROL.DAT")), FormatControlDat(content_.Control)});
    files.append({FileName(QStringLiteral("MESSAGES.DAT")), MessagesDat()});

    if (layout_.Indexes) {
        // The map is sorted by key, which gives the index files their order by conference number.
        QMap<quint16, QList<qint32>> conferenceBlocks;
        QList<qint32> personalBlocks;
        const QByteArray user = TrimUpper(content_.Control.UserName);
        const QList<qint64> headers = HeaderBlocks();
        for (qsizetype i = 0; i < content_.Messages.size(); ++i) {
            const PacketMessage &m = content_.Messages[i];
            // An unindexed message is still written and still takes up blocks, so its place in
            // headers is kept and only the record is dropped.
            if (!m.Indexed)
                continue;
            conferenceBlocks[m.Conference].append(qint32(headers[i]));
            // Without the empty test, a packet with no user name would count messages with a blank
            // To as personal.
            if (!user.isEmpty() && TrimUpper(m.To) == user)
                personalBlocks.append(qint32(headers[i]));
        }
        for (auto it = conferenceBlocks.cbegin(); it != conferenceBlocks.cend(); ++it)
            files.append({FileName(NdxFileName(it.key(), layout_.NdxDigits)), WriteNdx(it.value())});
        if (!personalBlocks.isEmpty())
            files.append({FileName(kPersonalNdxName), WriteNdx(personalBlocks)});
    }
    if (!content_.DoorId.isEmpty())
        files.append({FileName(QStringLiteral("DOOR.ID")), content_.DoorId});
    // Extra files keep the name they came with; LowerCaseNames does not touch them.
    for (const PacketFile &extra : content_.ExtraFiles)
        files.append(extra);
    return files;
}

PacketWriteResult PacketWriter::Write(const QString &dir) const {
    return WriteFiles(dir, Files());
}

PacketWriteResult PacketWriter::WriteFiles(const QString &dir, const QList<PacketFile> &files) {
    PacketWriteResult result;
    // All names are checked before the directory is made, so one bad name leaves the disk as it
    // was.
    for (const PacketFile &f : files) {
        // Names go through Latin-1 so that a name with other characters cannot pass as bare.
        if (!IsBareFileName(f.Name.toLatin1()) || QString::fromLatin1(f.Name.toLatin1()) != f.Name) {
            result.error = QStringLiteral("\"%1\" is not a plain file name").arg(f.Name);
            return result;
        }
    }
    if (!QDir().mkpath(dir)) {
        result.error = QStringLiteral("cannot create the directory %1").arg(dir);
        return result;
    }
    // A packet directory is made anew from what is in memory, so plain writes will do.
    for (const PacketFile &f : files) {
        const QString path = QDir(dir).filePath(f.Name);
        QFile file(path);
        // A link left under the same name is replaced, never written through.
        if (QFileInfo(path).isSymLink())
            QFile::remove(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            result.error = QStringLiteral("cannot create %1: %2").arg(path, file.errorString());
            return result;
        }
        // Written bytes may still sit in the buffer, so a full disk can show up only at the flush.
        if (file.write(f.Data) != f.Data.size() || !file.flush()) {
            result.error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
            return result;
        }
        file.close();
        // close returns nothing; a failure there can be seen only through error.
        if (file.error() != QFileDevice::NoError) {
            result.error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
            return result;
        }
        // Added only after a good close: on failure the list names the files that were completed,
        // which stay on disk.
        result.files.append(f.Name);
    }
    return result;
}
