/*
 * Converts index files between their 5-byte records and block numbers, and names those files.
 * ReadNdx and WriteNdx cut or join records, NdxRecord places the fields, and MbfToLong and
 * LongToMbf handle the number inside. A block of 0 stands for a value that is not a usable block
 * number, so callers must check for it before seeking. The functions keep no state between calls.
 */
#include "packet/ndx_record.h"

#include <bit>

namespace {

constexpr int kExponentByte = 3;
constexpr int kSignByte = 2;
constexpr quint8 kSignBit = 0x80;
constexpr int kExponentBias = 152; // 128 for the exponent plus 24 mantissa bits
constexpr quint32 kImpliedBit = 1u << 23;
constexpr int kMantissaTopBit = 23;
constexpr int kExponentOfOne = 129;

} // namespace

qint32 MbfToLong(const MbfBytes &bytes) {
    const int exponent = bytes[kExponentByte];
    // Exponent 0 means zero whatever the mantissa bytes hold, so it must be tested before the
    // implied bit is added.
    if (exponent == 0 || (bytes[kSignByte] & kSignBit) != 0)
        return 0;
    // The top mantissa bit is not stored, its place being taken by the sign, so it is put back
    // here.
    const quint32 mantissa =
        kImpliedBit | (quint32(bytes[2] & 0x7F) << 16) | (quint32(bytes[1]) << 8) | quint32(bytes[0]);
    const int shift = exponent - kExponentBias;
    if (shift >= 0) {
        // The mantissa has 24 bits, so a left shift of 8 or more leaves the signed 32-bit range.
        if (shift > 7)
            return 0;
        return qint32(mantissa << shift);
    }
    // All 24 mantissa bits would be shifted out; returning early also avoids shifts of 32 or more,
    // which are undefined.
    if (-shift >= 24)
        return 0;
    return qint32(mantissa >> -shift);
}

qint32 MbfToLong(QByteArrayView fourBytes) {
    if (fourBytes.size() < 4)
        return 0;
    return MbfToLong(
        MbfBytes{quint8(fourBytes[0]), quint8(fourBytes[1]), quint8(fourBytes[2]), quint8(fourBytes[3])});
}

// Moves the highest set bit to bit 23 and records its place in the exponent. For 5, top is 2, the
// mantissa is 5 << 21 = 0xA00000, and the bytes are 00 00 20 83 (hex); MbfToLong shifts right by
// 152 - 131 = 21 and gets 5 again.
MbfBytes LongToMbf(qint32 n) {
    if (n < 1)
        return {0, 0, 0, 0};
    const quint32 value = quint32(n);
    const int top = std::bit_width(value) - 1;
    const quint32 mantissa =
        top <= kMantissaTopBit ? value << (kMantissaTopBit - top) : value >> (top - kMantissaTopBit);
    return {quint8(mantissa & 0xFF), quint8((mantissa >> 8) & 0xFF), quint8((mantissa >> 16) & 0x7F),
            quint8(kExponentOfOne + top)};
}

NdxRecord NdxRecord::FromBytes(QByteArrayView fiveBytes) {
    NdxRecord r;
    if (fiveBytes.size() < kSize) {
        r.Block = 0;
        return r;
    }
    r.Block = MbfToLong(fiveBytes.sliced(kBlockOffset, 4));
    r.Spare = quint8(fiveBytes[kSpareOffset]);
    return r;
}

QByteArray NdxRecord::ToBytes() const {
    const MbfBytes mbf = LongToMbf(Block);
    QByteArray out(kSize, '\0');
    for (int i = 0; i < 4; ++i)
        out[kBlockOffset + i] = char(mbf[size_t(i)]);
    out[kSpareOffset] = char(Spare);
    return out;
}

NdxFile ReadNdx(QByteArrayView data) {
    NdxFile file;
    const qsizetype whole = data.size() / NdxRecord::kSize;
    file.records.reserve(whole);
    // Records with block 0 are kept, so list positions match record positions in the file.
    for (qsizetype i = 0; i < whole; ++i)
        file.records.append(NdxRecord::FromBytes(data.sliced(i * NdxRecord::kSize, NdxRecord::kSize)));
    file.trailingBytes = data.size() % NdxRecord::kSize;
    return file;
}

QByteArray WriteNdx(const QList<qint32> &blocks) {
    QByteArray out;
    out.reserve(blocks.size() * NdxRecord::kSize);
    for (qint32 block : blocks)
        out += NdxRecord{block, NdxRecord::kSpareValue}.ToBytes();
    return out;
}

QString NdxFileName(quint16 conference, int minDigits) {
    if (conference == kPersonalConference)
        return kPersonalNdxName;
    // The digits are a minimum width: 7 gives 007.NDX and 1234 gives 1234.NDX.
    return QStringLiteral("%1.NDX").arg(conference, minDigits, 10, QLatin1Char('0'));
}
