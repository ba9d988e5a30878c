/*
 * Collects a packet's content, layout and deliberate defects through chained setters, then has
 * PacketWriter turn them into files. The layout is computed afresh from the recorded state on each
 * request, so setters may still be called in between. Files() applies the defects on top of the
 * writer's output in a fixed order: the replaced control file, patched block fields, extra index
 * records, and last the files to leave out.
 */
#include "support/packet_fixture.h"

#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"

#include <algorithm>
#include <cstring>

PacketFixture::PacketFixture() {
    ControlInfo &c = content_.Control;
    c.BbsName = "Fixture BBS";
    c.City = "Testville";
    c.Phone = "555-0100";
    c.Sysop = "Fixture Sysop";
    c.Serial = "0";
    c.BbsId = "FIXTURE";
    c.PacketDate = "01-02-2025,10:20:30";
    c.UserName = "TEST USER";
    c.DoorNumber = "0";
    c.TotalMessages = "0";
    content_.DoorText = "Fixture packet";
}

PacketFixture &PacketFixture::SetBbs(const QByteArray &name, const QByteArray &bbsId) {
    content_.Control.BbsName = name;
    content_.Control.BbsId = bbsId;
    return *this;
}

PacketFixture &PacketFixture::SetUser(const QByteArray &userName) {
    content_.Control.UserName = userName;
    return *this;
}

PacketFixture &PacketFixture::SetTextFiles(const QList<QByteArray> &names) {
    content_.Control.TextFiles = names;
    return *this;
}

PacketFixture &PacketFixture::AddConference(quint16 number, const QByteArray &name) {
    ConfEntry e;
    e.Number = number;
    e.Name = name;
    // Taken before the append, so it is the entry's own position: 0 for the first conference,
    // whatever its Number.
    e.Index = quint16(content_.Control.Conferences.size());
    content_.Control.Conferences.append(e);
    return *this;
}

PacketFixture &PacketFixture::AddMessage(PacketMessage message) {
    // Number 0 asks for the position counted from 1. After a first message numbered 50, the next
    // one left at 0 becomes 2, not 51.
    if (message.Number == 0)
        message.Number = content_.Messages.size() + 1;
    if (message.Date.isEmpty())
        message.Date = "03-04-25";
    if (message.Time.isEmpty())
        message.Time = "12:34";
    content_.Messages.append(message);
    content_.Control.TotalMessages = QByteArray::number(content_.Messages.size());
    return *this;
}

PacketFixture &PacketFixture::AddFile(const QString &name, const QByteArray &data) {
    content_.ExtraFiles.append({name, data});
    return *this;
}

PacketFixture &PacketFixture::SetDoorText(const QByteArray &text) {
    content_.DoorText = text;
    return *this;
}

PacketFixture &PacketFixture::SetDoorId(const QByteArray &text) {
    content_.DoorId = text;
    return *this;
}

PacketFixture &PacketFixture::SetControlDat(const QByteArray &text) {
    // The flag is kept apart from the text so that an empty CONTROL.DAT can be asked for as well.
    controlDatSet_ = true;
    controlDat_ = text;
    return *this;
}

PacketFixture &PacketFixture::WithoutIndexes() {
    layout_.Indexes = false;
    return *this;
}

PacketFixture &PacketFixture::FourDigitIndexNames() {
    layout_.NdxDigits = 4;
    return *this;
}

PacketFixture &PacketFixture::NulPadding() {
    layout_.Padding = '\0';
    return *this;
}

PacketFixture &PacketFixture::LowerCaseNames() {
    layout_.LowerCaseNames = true;
    return *this;
}

PacketFixture &PacketFixture::WithoutFile(const QString &name) {
    leftOut_.append(name);
    return *this;
}

PacketFixture &PacketFixture::MessageInNoIndex(int message) {
    // The index is the 0-based position of a message already added, not its Number.
    content_.Messages[message].Indexed = false;
    return *this;
}

PacketFixture &PacketFixture::SetBlocksField(int message, const QByteArray &value) {
    // Only recorded here; Files() uses the same 0-based position to find the header, so the
    // message must exist by then.
    blocksFields_[message] = value;
    return *this;
}

PacketFixture &PacketFixture::AddIndexRecord(quint16 conference, qint32 block) {
    extraRecords_.append({conference, block});
    return *this;
}

QString PacketFixture::LaidOutName(const QString &name) const {
    return layout_.LowerCaseNames ? name.toLower() : name;
}

QList<qint64> PacketFixture::HeaderBlocks() const {
    return PacketWriter(content_, layout_).HeaderBlocks();
}

qint64 PacketFixture::BlockCount() const {
    const QList<qint64> headers = HeaderBlocks();
    if (headers.isEmpty())
        return 1;
    const QByteArray text = EncodeMessageText(content_.Messages.back().Text);
    // Rounds the text up to whole blocks. With 128-byte blocks, 130 bytes take (130 + 127) / 128 =
    // 2, so a last header in block 5 gives 7. Header blocks count from 1, which makes the last
    // block's number the count.
    return headers.back() + (text.size() + kBlockSize - 1) / kBlockSize;
}

QList<PacketFile> PacketFixture::Files() const {
    const PacketWriter writer(content_, layout_);
    QList<PacketFile> files = writer.Files();
    const QList<qint64> headers = writer.HeaderBlocks();

    for (PacketFile &f : files) {
        // Names are compared without case because LowerCaseNames() may have changed them.
        if (controlDatSet_ && f.Name.compare(QLatin1String("CONTROL.DAT"), Qt::CaseInsensitive) == 0)
            f.Data = controlDat_;
        if (f.Name.compare(QLatin1String("MESSAGES.DAT"), Qt::CaseInsensitive) == 0) {
            for (auto it = blocksFields_.cbegin(); it != blocksFields_.cend(); ++it) {
                // Cut or padded with spaces to the exact field width, so that the copy below
                // leaves the neighbouring header fields alone.
                QByteArray field = it.value().left(QwkHeader::kBlocksSize);
                field.append(QwkHeader::kBlocksSize - field.size(), ' ');
                // Block numbers start at 1, hence the - 1: with 128-byte blocks, a header in block
                // 2 starts at byte 128.
                const qint64 offset = (headers[it.key()] - 1) * kBlockSize + QwkHeader::kBlocksOffset;
                std::memcpy(f.Data.data() + offset, field.constData(), size_t(field.size()));
            }
        }
    }
    for (const auto &[conference, block] : extraRecords_) {
        // The search below is case-sensitive, so the name must be in the case the writer used.
        const QString name = LaidOutName(NdxFileName(conference, layout_.NdxDigits));
        const QByteArray record = NdxRecord{block, NdxRecord::kSpareValue}.ToBytes();
        auto it =
            std::find_if(files.begin(), files.end(), [&](const PacketFile &f) { return f.Name == name; });
        // A conference without an index file gets one holding just this record; further records
        // for it are then appended to that file.
        if (it == files.end())
            files.append({name, record});
        else
            it->Data += record;
    }
    // Runs last, so it also drops an index file created just above.
    files.removeIf([&](const PacketFile &f) {
        return std::any_of(leftOut_.cbegin(), leftOut_.cend(),
                           [&](const QString &n) { return f.Name.compare(n, Qt::CaseInsensitive) == 0; });
    });
    return files;
}

bool PacketFixture::Write(const QString &dir) {
    const PacketWriteResult result = PacketWriter::WriteFiles(dir, Files());
    error_ = result.error;
    return result.ok();
}

QString PacketFixture::WriteTemp() {
    // Replacing the old QTemporaryDir deletes its directory, so a path returned by an earlier call
    // is gone. The new one lives as long as the fixture or until the next call.
    temp_ = std::make_unique<QTemporaryDir>();
    if (!temp_->isValid()) {
        error_ = QStringLiteral("cannot create a temporary directory");
        return {};
    }
    return Write(temp_->path()) ? temp_->path() : QString();
}
