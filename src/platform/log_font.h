#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// The 50-byte Windows LOGFONT as the CFG file stores it; every byte is kept, so a record read is
// written back unchanged (including whatever follows the face name's terminator).
struct LogFont {
    static constexpr int kSize = 50;
    static constexpr int kFaceSize = 32;
    static constexpr uint8_t kOemCharset = 255;
    static constexpr uint8_t kDefaultPitch = 0;
    static constexpr uint8_t kFixedPitch = 1;
    static constexpr uint8_t kVariablePitch = 2;
    static constexpr uint8_t kPitchMask = 0x03;
    static constexpr uint8_t kFamilyMask = 0xF0;
    static constexpr uint8_t kFamilyRoman = 0x10;
    static constexpr uint8_t kFamilySwiss = 0x20;
    static constexpr uint8_t kFamilyModern = 0x30;
    static constexpr uint8_t kFamilyScript = 0x40;
    static constexpr uint8_t kFamilyDecorative = 0x50;

    int16_t lfHeight = 0;
    int16_t lfWidth = 0;
    int16_t lfEscapement = 0;
    int16_t lfOrientation = 0;
    int16_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[kFaceSize] = {};

    static LogFont FromBytes(const char *bytes);
    void ToBytes(char *out) const;
    QByteArray ToBytes() const;

    // The face name up to its terminator, or all 32 bytes when there is none.
    QString FaceName() const;
    // Cut to 31 characters so the terminator fits; the bytes after it become zero.
    void SetFaceName(const QString &face);

    // The fixed-pitch 8 x 12 font used wherever no font was chosen.
    static LogFont StockOemFixed();

    bool operator==(const LogFont &) const = default;
};
