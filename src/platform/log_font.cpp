/*
 * Converts a font record of 50 bytes to and from LogFont, field by field at fixed offsets with the
 * low byte first, so neither the host's byte order nor struct padding matters. FromBytes and
 * ToBytes share the offsets and copy the face name whole, so a round trip gives back the same
 * bytes. The pointer forms check no length: the caller must supply kSize bytes.
 */
#include "platform/log_font.h"

#include <cstring>

constexpr int kHeightOffset = 0;
constexpr int kWidthOffset = 2;
constexpr int kEscapementOffset = 4;
constexpr int kOrientationOffset = 6;
constexpr int kWeightOffset = 8;
constexpr int kItalicOffset = 10;
constexpr int kUnderlineOffset = 11;
constexpr int kStrikeOutOffset = 12;
constexpr int kCharSetOffset = 13;
constexpr int kOutPrecisionOffset = 14;
constexpr int kClipPrecisionOffset = 15;
constexpr int kQualityOffset = 16;
constexpr int kPitchAndFamilyOffset = 17;
constexpr int kFaceNameOffset = 18;
// Five two-byte fields and eight single bytes put the face name at 18, and 18 + 32 = 50.
static_assert(kFaceNameOffset + LogFont::kFaceSize == LogFont::kSize);

constexpr int16_t kNormalWeight = 400;
constexpr uint8_t kStringPrecision = 1;
constexpr uint8_t kStrokeClipPrecision = 2;
constexpr uint8_t kDraftQuality = 1;

static int16_t GetInt16(const char *p) {
    // Plain char may be signed, and a low byte of 0xF4 would then spill ones into the high byte.
    // Read as unsigned, F4 FF gives 0xFFF4, which is -12.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<int16_t>(static_cast<uint16_t>(u[0] | (u[1] << 8)));
}

static void PutInt16(char *p, int16_t value) {
    const auto u = static_cast<uint16_t>(value);
    p[0] = static_cast<char>(u & 0xFF);
    p[1] = static_cast<char>(u >> 8);
}

static uint8_t GetByte(const char *p) {
    return static_cast<uint8_t>(*p);
}

LogFont LogFont::FromBytes(const char *bytes) {
    LogFont f;
    f.lfHeight = GetInt16(bytes + kHeightOffset);
    f.lfWidth = GetInt16(bytes + kWidthOffset);
    f.lfEscapement = GetInt16(bytes + kEscapementOffset);
    f.lfOrientation = GetInt16(bytes + kOrientationOffset);
    f.lfWeight = GetInt16(bytes + kWeightOffset);
    f.lfItalic = GetByte(bytes + kItalicOffset);
    f.lfUnderline = GetByte(bytes + kUnderlineOffset);
    f.lfStrikeOut = GetByte(bytes + kStrikeOutOffset);
    f.lfCharSet = GetByte(bytes + kCharSetOffset);
    f.lfOutPrecision = GetByte(bytes + kOutPrecisionOffset);
    f.lfClipPrecision = GetByte(bytes + kClipPrecisionOffset);
    f.lfQuality = GetByte(bytes + kQualityOffset);
    f.lfPitchAndFamily = GetByte(bytes + kPitchAndFamilyOffset);
    std::memcpy(f.lfFaceName, bytes + kFaceNameOffset, kFaceSize);
    return f;
}

void LogFont::ToBytes(char *out) const {
    PutInt16(out + kHeightOffset, lfHeight);
    PutInt16(out + kWidthOffset, lfWidth);
    PutInt16(out + kEscapementOffset, lfEscapement);
    PutInt16(out + kOrientationOffset, lfOrientation);
    PutInt16(out + kWeightOffset, lfWeight);
    out[kItalicOffset] = static_cast<char>(lfItalic);
    out[kUnderlineOffset] = static_cast<char>(lfUnderline);
    out[kStrikeOutOffset] = static_cast<char>(lfStrikeOut);
    out[kCharSetOffset] = static_cast<char>(lfCharSet);
    out[kOutPrecisionOffset] = static_cast<char>(lfOutPrecision);
    out[kClipPrecisionOffset] = static_cast<char>(lfClipPrecision);
    out[kQualityOffset] = static_cast<char>(lfQuality);
    out[kPitchAndFamilyOffset] = static_cast<char>(lfPitchAndFamily);
    std::memcpy(out + kFaceNameOffset, lfFaceName, kFaceSize);
}

QByteArray LogFont::ToBytes() const {
    QByteArray out(kSize, '\0');
    ToBytes(out.data());
    return out;
}

QString LogFont::FaceName() const {
    // The search is bounded because a full 32-byte name has no terminator to stop at.
    const void *end = std::memchr(lfFaceName, '\0', kFaceSize);
    const qsizetype length = end ? static_cast<const char *>(end) - lfFaceName : kFaceSize;
    return QString::fromLatin1(lfFaceName, length);
}

void LogFont::SetFaceName(const QString &face) {
    // Latin-1 takes at most one byte per UTF-16 unit, so cutting to 31 units also limits the
    // bytes.
    const QByteArray bytes = face.left(kFaceSize - 1).toLatin1();
    // Clearing first supplies the terminator and leaves no tail of a longer earlier name.
    std::memset(lfFaceName, 0, kFaceSize);
    std::memcpy(lfFaceName, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Fields not set here keep their zero defaults: no escapement, no orientation and no italic,
// underline or strike-out.
LogFont LogFont::StockOemFixed() {
    LogFont f;
    f.lfHeight = 12;
    f.lfWidth = 8;
    f.lfWeight = kNormalWeight;
    f.lfCharSet = kOemCharset;
    f.lfOutPrecision = kStringPrecision;
    f.lfClipPrecision = kStrokeClipPrecision;
    f.lfQuality = kDraftQuality;
    f.lfPitchAndFamily = kFixedPitch | kFamilyModern;
    f.SetFaceName(QStringLiteral("DejaVu Sans Mono"));
    return f;
}
