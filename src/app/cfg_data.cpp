/*
 * Converts the settings between a CfgData object and its fixed binary record, and reads and writes
 * that record as a file. VisitFields names each field with its offset and is run with RecordReader
 * to fill an object or with RecordWriter to fill a buffer, so both directions share one layout.
 * The object also keeps the last record read in Image, and ToBytes writes the fields over a copy
 * of it. Bytes that no field accounts for therefore survive a read followed by a write.
 */
#include "app/cfg_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

// The fields lie end to end, so each offset is the one before plus that field's size: 132 + 65 =
// 197 for the editor font, 249 + 74 = 323 for the archiver option. Changing one size shifts all
// that follow and makes existing files unreadable.
static constexpr int kReserved0Offset = 0;
static constexpr int kReserved0Size = 2;
static constexpr int kPackCommandOffset = 2;
static constexpr int kUnpackCommandOffset = 67;
static constexpr int kOldTextOffset = 132;
static constexpr int kCommandSize = 65;
static constexpr int kEditorFontOffset = 197;
static constexpr int kPacketListOptionOffset = 247;
static constexpr int kReserved249Offset = 249;
static constexpr int kReserved249Size = 74;
static constexpr int kArchiverOptionOffset = 323;
static constexpr int kEditorRectOffset = 325;
static constexpr int kConfListRectOffset = 333;
static constexpr int kMsgListRectOffset = 341;
static constexpr int kReaderRectOffset = 349;
static constexpr int kTextColoursOffset = 357;
static constexpr int kReaderBackColourOffset = 365;
static constexpr int kQuoteHeaderOffset = 369;
static constexpr int kSignatureOffset = 625;
static constexpr int kTemplateSize = 256;
static constexpr int kLongTextOffset = 881;
static constexpr int kLongTextSize = 2401;
static constexpr int kTextFontOffset = 3282;
static constexpr int kPacketListOption2Offset = 3332;
static constexpr int kFrameRectOffset = 3334;
static constexpr int kReserved3342Offset = 3342;
static constexpr int kReserved3342Size = 8;
static constexpr int kFont2Offset = 3350;
static constexpr int kFont3Offset = 3400;
static constexpr int kMsgListFontOffset = 3450;
static constexpr int kConfListFontOffset = 3500;
static constexpr int kTaglineFormatOffset = 3550;
static constexpr int kTextStyleOffset = 3806;
static constexpr int kAnsiFontOffset = 3814;
static constexpr int kAnsiRectOffset = 3864;
static constexpr int kAttachRectOffset = 3872;
static constexpr int kRectSize = 8;
// These catch a slip in the table at compile time: 3872 + 8 = 3880 for the whole record, and 881 +
// 2401 = 3282 for the long text.
static_assert(kAttachRectOffset + kRectSize == CfgData::kRecordSize);
static_assert(kLongTextOffset + kLongTextSize == kTextFontOffset);

static constexpr int kMaxCaptionHeight = 1000;
static constexpr uchar kTaglineMark = 0xFE;

static qint16 GetInt16(const char *p) {
    // Bytes are taken as unsigned, since a signed char of 0x80 or more would spread its sign into
    // the high byte. F6 FF gives 0xFFF6, which the last cast turns into -10.
    const auto *u = reinterpret_cast<const uchar *>(p);
    return static_cast<qint16>(static_cast<quint16>(u[0] | (u[1] << 8)));
}

static void PutInt16(char *p, qint16 value) {
    const auto u = static_cast<quint16>(value);
    p[0] = static_cast<char>(u & 0xFF);
    p[1] = static_cast<char>(u >> 8);
}

static quint32 GetUInt32(const char *p) {
    const auto *u = reinterpret_cast<const uchar *>(p);
    // Each byte is widened to quint32 before the shift, because a top byte of 0x80 or more shifted
    // as an int would run into the sign bit.
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

static void PutUInt32(char *p, quint32 value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads each field from the record at its offset.
struct RecordReader {
    const char *Record;

    void Raw(int offset, int size, QByteArray &field) const { field = QByteArray(Record + offset, size); }
    void Int16(int offset, qint16 &field) const { field = GetInt16(Record + offset); }
    void Colour(int offset, quint32 &field) const { field = GetUInt32(Record + offset); }
    void Rect(int offset, Rect16 &r) const {
        r = {GetInt16(Record + offset), GetInt16(Record + offset + 2), GetInt16(Record + offset + 4),
             GetInt16(Record + offset + 6)};
    }
    void Font(int offset, LogFont &font) const { font = LogFont::FromBytes(Record + offset); }
    // Up to the terminator; a field without one ends at the field's end, never in the next field.
    void Text(int offset, int size, QString &field) const {
        const char *start = Record + offset;
        const void *end = std::memchr(start, '\0', size_t(size));
        field = QString::fromLatin1(start, end ? static_cast<const char *>(end) - start : size);
    }
};

// Writes each field into the record at its offset; bytes no field covers stay as they are.
struct RecordWriter {
    char *Record;

    void Raw(int offset, int size, const QByteArray &field) const {
        // The field is cleared first so that a shorter value leaves no old bytes behind it; a
        // longer one is cut at size.
        std::memset(Record + offset, 0, size_t(size));
        std::memcpy(Record + offset, field.constData(), size_t(std::min<qsizetype>(size, field.size())));
    }
    void Int16(int offset, qint16 field) const { PutInt16(Record + offset, field); }
    void Colour(int offset, quint32 field) const { PutUInt32(Record + offset, field); }
    void Rect(int offset, const Rect16 &r) const {
        PutInt16(Record + offset, r.a);
        PutInt16(Record + offset + 2, r.b);
        PutInt16(Record + offset + 4, r.c);
        PutInt16(Record + offset + 6, r.d);
    }
    void Font(int offset, const LogFont &font) const { font.ToBytes(Record + offset); }
    // Cut to size - 1 so the terminator always fits.
    void Text(int offset, int size, const QString &field) const {
        // Latin-1 takes one byte a character, so cutting by characters also bounds the bytes: a
        // 65-byte field holds at most 64 characters and the terminator.
        const QByteArray bytes = field.left(size - 1).toLatin1();
        std::memcpy(Record + offset, bytes.constData(), size_t(bytes.size()));
        // Only the terminator is written after the text. What follows it in the field keeps the
        // bytes already in the record.
        Record[offset + bytes.size()] = '\0';
    }
};

// The one list of fields, offsets and sizes, walked by both the reader and the writer.
template <class Io, class Data> static void VisitFields(const Io &io, Data &d) {
    // Data is CfgData when reading and const CfgData when writing, so one body serves both and the
    // writer cannot change the object. A field added here is both loaded and saved.
    io.Raw(kReserved0Offset, kReserved0Size, d.Reserved0);
    io.Text(kPackCommandOffset, kCommandSize, d.PackCommand);
    io.Text(kUnpackCommandOffset, kCommandSize, d.UnpackCommand);
    io.Text(kOldTextOffset, kCommandSize, d.OldText);
    io.Font(kEditorFontOffset, d.EditorFont);
    io.Int16(kPacketListOptionOffset, d.PacketListOption);
    io.Raw(kReserved249Offset, kReserved249Size, d.Reserved249);
    io.Int16(kArchiverOptionOffset, d.ArchiverOption);
    io.Rect(kEditorRectOffset, d.EditorRect);
    io.Rect(kConfListRectOffset, d.ConfListRect);
    io.Rect(kMsgListRectOffset, d.MsgListRect);
    io.Rect(kReaderRectOffset, d.ReaderRect);
    io.Colour(kTextColoursOffset, d.TextColours[0]);
    io.Colour(kTextColoursOffset + 4, d.TextColours[1]);
    io.Colour(kReaderBackColourOffset, d.ReaderBackColour);
    io.Text(kQuoteHeaderOffset, kTemplateSize, d.QuoteHeader);
    io.Text(kSignatureOffset, kTemplateSize, d.Signature);
    io.Text(kLongTextOffset, kLongTextSize, d.LongText);
    io.Font(kTextFontOffset, d.TextFont);
    io.Int16(kPacketListOption2Offset, d.PacketListOption2);
    io.Rect(kFrameRectOffset, d.FrameRect);
    io.Raw(kReserved3342Offset, kReserved3342Size, d.Reserved3342);
    io.Font(kFont2Offset, d.Font2);
    io.Font(kFont3Offset, d.Font3);
    io.Font(kMsgListFontOffset, d.MsgListFont);
    io.Font(kConfListFontOffset, d.ConfListFont);
    io.Text(kTaglineFormatOffset, kTemplateSize, d.TaglineFormat);
    io.Colour(kTextStyleOffset, d.TextStyle[0]);
    io.Colour(kTextStyleOffset + 4, d.TextStyle[1]);
    io.Font(kAnsiFontOffset, d.AnsiFont);
    io.Rect(kAnsiRectOffset, d.AnsiRect);
    io.Rect(kAttachRectOffset, d.AttachRect);
}

CfgData::CfgData()
    : Reserved0(kReserved0Size, '\0'), Reserved249(kReserved249Size, '\0'),
      Reserved3342(kReserved3342Size, '\0') {}

CfgData CfgData::Defaults(int captionHeight) {
    // The clamp keeps the sums below within 16 bits: the largest is 1000 + 500 = 1500. A negative
    // height counts as 0.
    const auto c = static_cast<qint16>(std::clamp(captionHeight, 0, kMaxCaptionHeight));
    CfgData d;
    d.ArchiverOption = 0;
    d.ReaderBackColour = kWhite;
    d.FrameRect = {10, 10, 500, 400};
    d.ConfListRect = {10, 10, 500, qint16(400 + c)};
    // A caption height of 20 gives {30, 30, 520, 420}.
    const Rect16 child = {qint16(c + 10), qint16(c + 10), qint16(c + 500), qint16(c + 400)};
    d.ReaderRect = child;
    d.EditorRect = child;
    d.MsgListRect = child;
    d.AttachRect = child;
    const LogFont stock = LogFont::StockOemFixed();
    d.TextFont = stock;
    d.Font2 = stock;
    d.Font3 = stock;
    d.MsgListFont = stock;
    d.ConfListFont = stock;
    d.AnsiFont = stock;
    d.TextColours = {kBlack, kNavy};
    d.TextStyle = {kWhite, kBlack};
    // The mark is built from an unsigned char, so it becomes the character U+00FE and goes back to
    // the file as the single byte FE.
    d.TaglineFormat =
        QChar(kTaglineMark) + QStringLiteral(" Ravlen %v ") + QChar(kTaglineMark) + QStringLiteral("%t");
    return d;
}

bool CfgData::FromBytes(const QByteArray &bytes, CfgData &out) {
    // Starting from the present values is what lets a short input leave the rest alone. With 300
    // bytes, the fields from offset 323 on keep what they had, and Reserved249 gets its first 51
    // bytes from the input and the others from the old value.
    QByteArray record = out.ToBytes();
    const qsizetype covered = std::min<qsizetype>(bytes.size(), kRecordSize);
    std::memcpy(record.data(), bytes.constData(), size_t(covered));
    VisitFields(RecordReader{record.constData()}, out);
    // The merged record is kept, not the raw input, so Image has the full size that ToBytes asks
    // for even after a short read.
    out.Image = record;
    return bytes.size() >= kRecordSize;
}

QByteArray CfgData::ToBytes() const {
    // An object that has never been read has an empty Image and starts from zeros. The copy
    // detaches when data() is called, so Image itself stays unchanged.
    QByteArray record = Image.size() == kRecordSize ? Image : QByteArray(kRecordSize, '\0');
    VisitFields(RecordWriter{record.data()}, *this);
    return record;
}

bool ReadCfgFile(const QString &path, CfgData &data) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // Anything after the first record is ignored. The error check comes before FromBytes so that a
    // failed read leaves data untouched.
    const QByteArray bytes = file.read(CfgData::kRecordSize);
    if (file.error() != QFileDevice::NoError)
        return false;
    // The result is not used: a file shorter than a record still counts as read, and the missing
    // fields keep the caller's values.
    CfgData::FromBytes(bytes, data);
    // A non-empty old text replaces the long one. It is then cleared so that, once saved, the next
    // read does not overwrite a newer LongText with it.
    if (!data.OldText.isEmpty()) {
        data.LongText = data.OldText;
        data.OldText.clear();
    }
    return true;
}

bool WriteCfgFile(const QString &path, const CfgData &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one in commit, so a failure
    // before that leaves the existing settings as they were.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray record = data.ToBytes();
    if (file.write(record) != record.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
