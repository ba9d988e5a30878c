/*
 * Converts header blocks to and from QwkHeader, reads and formats single fields, and judges
 * whether raw bytes look like a header. The field readers trim padding and answer with an empty
 * optional, a state or an invalid date when the bytes do not fit. The shape tests work on the
 * block in place at fixed offsets and check no length, so they need a full block. They build on
 * each other: date, time and block count make the indexed shape, status and number are added for a
 * plausible header, and IsWalkableHeader picks how strict to be.
 */
#include "packet/qwk_header.h"

#include <cstring>
#include <limits>

namespace {

// The copy owns its bytes, so a header outlives the block it was read from.
QByteArray TakeField(QByteArrayView block, int offset, int size) {
    return block.sliced(offset, size).toByteArray();
}

// Fills the whole field and adds no terminator: "Bob" in a field of 25 becomes 3 letters and 22
// blanks, and a longer value is cut.
void PutField(char *out, int offset, int size, const QByteArray &value) {
    const int n = qMin(size, int(value.size()));
    std::memcpy(out + offset, value.constData(), size_t(n));
    std::memset(out + offset + n, ' ', size_t(size - n));
}

// Low byte first: 0x2C 0x01 gives 300. The quint8 casts keep bytes above 0x7F from being
// sign-extended into the result.
quint16 ReadWord(QByteArrayView block, int offset) {
    return quint16(quint8(block[offset]) | (quint8(block[offset + 1]) << 8));
}

void PutWord(char *out, int offset, quint16 value) {
    out[offset] = char(value & 0xFF);
    out[offset + 1] = char(value >> 8);
}

} // namespace

int ReadTwoDigits(QByteArrayView text, int offset) {
    const char hi = text[offset];
    const char lo = text[offset + 1];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9')
        return -1;
    return (hi - '0') * 10 + (lo - '0');
}

QwkHeader QwkHeader::FromBytes(QByteArrayView block) {
    // Bytes past the first block are ignored, and a short block is filled up so that every fixed
    // offset below lies inside it.
    QByteArray padded = block.first(qMin(block.size(), qsizetype(kBlockSize))).toByteArray();
    padded.append(kBlockSize - padded.size(), '\0');
    const QByteArrayView b(padded);

    QwkHeader h;
    h.Status = b[kStatusOffset];
    h.Number = TakeField(b, kNumberOffset, kNumberSize);
    h.Date = TakeField(b, kDateOffset, kDateSize);
    h.Time = TakeField(b, kTimeOffset, kTimeSize);
    h.To = TakeField(b, kToOffset, kToSize);
    h.From = TakeField(b, kFromOffset, kFromSize);
    h.Subject = TakeField(b, kSubjectOffset, kSubjectSize);
    h.Password = TakeField(b, kPasswordOffset, kPasswordSize);
    h.RefNumber = TakeField(b, kRefNumberOffset, kRefNumberSize);
    h.Blocks = TakeField(b, kBlocksOffset, kBlocksSize);
    h.Active = quint8(b[kActiveOffset]);
    h.Conference = ReadWord(b, kConferenceOffset);
    h.LogicalNumber = ReadWord(b, kLogicalNumberOffset);
    h.NetTag = b[kNetTagOffset];
    return h;
}

QByteArray QwkHeader::ToBytes() const {
    // The fields cover all 128 bytes without a gap, so a full block that went through FromBytes
    // comes back unchanged, NUL padding included.
    QByteArray out(kBlockSize, ' ');
    char *p = out.data();
    p[kStatusOffset] = Status;
    PutField(p, kNumberOffset, kNumberSize, Number);
    PutField(p, kDateOffset, kDateSize, Date);
    PutField(p, kTimeOffset, kTimeSize, Time);
    PutField(p, kToOffset, kToSize, To);
    PutField(p, kFromOffset, kFromSize, From);
    PutField(p, kSubjectOffset, kSubjectSize, Subject);
    PutField(p, kPasswordOffset, kPasswordSize, Password);
    PutField(p, kRefNumberOffset, kRefNumberSize, RefNumber);
    PutField(p, kBlocksOffset, kBlocksSize, Blocks);
    p[kActiveOffset] = char(Active);
    PutWord(p, kConferenceOffset, Conference);
    PutWord(p, kLogicalNumberOffset, LogicalNumber);
    p[kNetTagOffset] = NetTag;
    return out;
}

void QwkHeader::SetDate(QDate date) {
    Date = FormatHeaderDate(date);
}

void QwkHeader::SetTime(QTime time) {
    Time = FormatHeaderTime(time);
}

// Only the ends are trimmed, so blanks inside a name stay; a field of nothing but padding gives an
// empty view.
QByteArrayView TrimFieldView(QByteArrayView field) {
    while (!field.isEmpty() && IsFieldPadding(field.front()))
        field = field.sliced(1);
    while (!field.isEmpty() && IsFieldPadding(field.back()))
        field.chop(1);
    return field;
}

QByteArray TrimField(QByteArrayView field) {
    return TrimFieldView(field).toByteArray();
}

std::optional<qint64> ReadNumberField(QByteArrayView field) {
    // Scans read this for every message, so it works on the bytes in place.
    const QByteArrayView text = TrimFieldView(field);
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    if (text[0] == '-' || text[0] == '+')
        i = 1;
    // A sign with no digit after it is not a number.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        // Fields are at most 8 digits wide, but a number in the reader's own use may be longer.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return text[0] == '-' ? -value : value;
}

// A blank field counts as NotANumber, not Zero. The count is kept for zero and negative values
// too, so callers must look at the state before using it.
BlocksField ReadBlocksField(QByteArrayView field) {
    BlocksField result;
    const std::optional<qint64> value = ReadNumberField(field);
    if (!value) {
        result.state = BlocksField::State::NotANumber;
        result.problem =
            QStringLiteral("block count \"%1\" is not a number").arg(QString::fromLatin1(TrimField(field)));
        return result;
    }
    result.count = *value;
    if (*value == 0) {
        result.state = BlocksField::State::Zero;
        result.problem = QStringLiteral("block count is 0");
    } else if (*value < 0) {
        result.state = BlocksField::State::Negative;
        result.problem = QStringLiteral("block count %1 is negative").arg(*value);
    } else {
        result.state = BlocksField::State::Valid;
    }
    return result;
}

// 2024 gives 24 and 1999 gives 99; 1900 passes both branches untouched and wraps to 0, as 2100
// does. A negative remainder is lifted back into 0 to 99.
int TwoDigitYear(int year) {
    if (year > 1999)
        year -= 2000;
    else if (year > 1900)
        year -= 1900;
    // The field has room for two digits only; years from 2100 on, and before 1901, wrap.
    year %= 100;
    return year < 0 ? year + 100 : year;
}

QByteArray FormatHeaderDate(QDate date) {
    if (!date.isValid())
        return QByteArray(QwkHeader::kDateSize, ' ');
    // Each part is zero-filled to two digits, so 7 March 2024 becomes "03-07-24" and fills the
    // field exactly.
    return QStringLiteral("%1-%2-%3")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(TwoDigitYear(date.year()), 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QByteArray FormatHeaderTime(QTime time) {
    if (!time.isValid())
        return QByteArray(QwkHeader::kTimeSize, ' ');
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QDate ParseHeaderDate(QByteArrayView field) {
    const QByteArray text = TrimField(field);
    // The exact length also guarantees that the fixed offsets below lie inside the text; "3-07-24"
    // is refused.
    if (text.size() != 8)
        return {};
    const char sep1 = text[2];
    const char sep2 = text[5];
    if (!((sep1 == '-' || sep1 == '/') && sep2 == sep1))
        return {};
    const int month = ReadTwoDigits(text, 0);
    const int day = ReadTwoDigits(text, 3);
    const int yy = ReadTwoDigits(text, 6);
    if (month < 0 || day < 0 || yy < 0)
        return {};
    // Years from 1980 to 2079 survive a trip through the header; 1975 is written as 75 and read
    // back as 2075.
    const int year = yy < 80 ? 2000 + yy : 1900 + yy;
    // The digits may still name no real day: month 02 with day 30 gives an invalid QDate, the same
    // answer as a malformed field.
    return QDate(year, month, day);
}

QTime ParseHeaderTime(QByteArrayView field) {
    const QByteArray text = TrimField(field);
    if (text.size() != 5 || text[2] != ':')
        return {};
    const int hour = ReadTwoDigits(text, 0);
    const int minute = ReadTwoDigits(text, 3);
    if (hour < 0 || minute < 0)
        return {};
    // An hour such as 25 gives an invalid QTime, so callers need only one check.
    return QTime(hour, minute);
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsDoorStatus(char c) {
    // Public and private, read or not, and the marks doors add for comments and passwords.
    static constexpr char kStatuses[] = " `-*+~%^!#$";
    // The array includes its terminating NUL; skipping it keeps a zero status byte from passing as
    // a door's mark.
    for (const char s : kStatuses)
        if (s != '\0' && c == s)
            return true;
    return false;
}

// Blanks may stand anywhere and an all-blank field passes, but a NUL does not, although it counts
// as padding elsewhere.
bool IsNumberShape(const char *block) {
    for (int i = 0; i < QwkHeader::kNumberSize; ++i) {
        const char c = block[QwkHeader::kNumberOffset + i];
        if (c != ' ' && !IsDigit(c))
            return false;
    }
    return true;
}

} // namespace

bool HasHeaderDateShape(const char *block) {
    // Eight characters fill the field, so there is no padding to trim.
    const char *p = block + QwkHeader::kDateOffset;
    const char separator = p[2];
    // Both separators must be the same character, so "03/07-24" fails, while "99-99-99" passes on
    // its shape alone.
    return (separator == '-' || separator == '/') && p[5] == separator && IsDigit(p[0]) && IsDigit(p[1]) &&
           IsDigit(p[3]) && IsDigit(p[4]) && IsDigit(p[6]) && IsDigit(p[7]);
}

bool HasHeaderTimeShape(const char *block) {
    const char *p = block + QwkHeader::kTimeOffset;
    return p[2] == ':' && IsDigit(p[0]) && IsDigit(p[1]) && IsDigit(p[3]) && IsDigit(p[4]);
}

// Stricter than ReadNumberField: a sign is refused, and "1 2" fails because the scan stops at the
// 2 before the end of the field. Six digits at most keep the value below a million, so no overflow
// test is needed.
std::optional<qint64> PlainBlocksCount(const char *block) {
    // Read for every message of a walk, so in place: padding, digits, padding.
    const char *p = block + QwkHeader::kBlocksOffset;
    const char *end = p + QwkHeader::kBlocksSize;
    while (p < end && IsFieldPadding(*p))
        ++p;
    const char *digits = p;
    qint64 value = 0;
    while (p < end && IsDigit(*p))
        value = value * 10 + (*p++ - '0');
    // No digit was read: the field is all padding or holds some other character first.
    if (p == digits)
        return std::nullopt;
    while (p < end && IsFieldPadding(*p))
        ++p;
    if (p != end || value == 0)
        return std::nullopt;
    return value;
}

bool HasIndexedHeaderShape(const char *block) {
    return HasHeaderDateShape(block) && HasHeaderTimeShape(block) && PlainBlocksCount(block).has_value();
}

bool IsPlausibleHeader(const char *block, qint64 blocksLeft) {
    if (!IsDoorStatus(block[QwkHeader::kStatusOffset]) || !IsNumberShape(block) ||
        !HasIndexedHeaderShape(block))
        return false;
    // The optional has a value here because HasIndexedHeaderShape has already required one. With 3
    // blocks left a count of 3 is accepted and 4 is not.
    return *PlainBlocksCount(block) <= blocksLeft;
}

bool IsWalkableHeader(const char *block, qint64 blocksLeft, bool afterDamage) {
    const std::optional<qint64> count = PlainBlocksCount(block);
    // Tested in both cases, since a count that is missing or runs past the file gives the walk no
    // next header to step to.
    if (!count || *count > blocksLeft)
        return false;
    // In an undamaged run the previous count led here, so an odd status or number is tolerated.
    // After damage the block may be message text, which is why those two fields must fit as well.
    return afterDamage ? IsPlausibleHeader(block, blocksLeft)
                       : HasHeaderDateShape(block) && HasHeaderTimeShape(block);
}
