#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

#include "platform/log_font.h"

// Four signed 16-bit values: left, top, right, bottom for the frame; x, y, width, height for a child.
struct Rect16 {
    qint16 a = 0;
    qint16 b = 0;
    qint16 c = 0;
    qint16 d = 0;
    bool operator==(const Rect16 &) const = default;
};

// A colour as the CFG file keeps it: red, green, blue, 0 (the low byte is red).
using Rgb32 = quint32;

// The CFG file: one 3880-byte little-endian record. Text fields hold one character per byte of the
// file (Latin-1 mapping); each is terminated within its field, and a text longer than its field
// is cut so the terminator fits.
struct CfgData {
    static constexpr int kRecordSize = 3880;
    static constexpr Rgb32 kWhite = 0x00FFFFFF;
    static constexpr Rgb32 kBlack = 0x00000000;
    static constexpr Rgb32 kNavy = 0x00800000;

    QByteArray Reserved0;  // 2 bytes, kept as read
    QString PackCommand;   // 65-byte field
    QString UnpackCommand; // 65-byte field
    QString OldText;       // 65-byte field; moved to LongText when read
    LogFont EditorFont;
    qint16 PacketListOption = 0;
    QByteArray Reserved249; // 74 bytes, kept as read
    qint16 ArchiverOption = 0;
    Rect16 EditorRect;
    Rect16 ConfListRect;
    Rect16 MsgListRect;
    Rect16 ReaderRect;
    std::array<Rgb32, 2> TextColours{}; // message text, quoted text
    Rgb32 ReaderBackColour = 0;
    QString QuoteHeader; // 256-byte field
    QString Signature;   // 256-byte field
    QString LongText;    // 2401-byte field
    LogFont TextFont;
    qint16 PacketListOption2 = 0;
    Rect16 FrameRect;
    QByteArray Reserved3342; // 8 bytes, kept as read
    LogFont Font2;
    LogFont Font3;
    LogFont MsgListFont;
    LogFont ConfListFont;
    QString TaglineFormat;            // 256-byte field
    std::array<Rgb32, 2> TextStyle{}; // header panel background, header panel text
    LogFont AnsiFont;
    Rect16 AnsiRect;
    Rect16 AttachRect;

    CfgData();

    // The record before any file is read; captionHeight is the height of a window caption.
    static CfgData Defaults(int captionHeight);
    // Reads the fields `bytes` covers over the values `out` holds (a short record leaves the rest
    // as they were). Returns false when `bytes` is shorter than a whole record.
    static bool FromBytes(const QByteArray &bytes, CfgData &out);
    // Exactly kRecordSize bytes.
    QByteArray ToBytes() const;

private:
    // The record last read: the bytes after each text's terminator are written back from it.
    QByteArray Image;
};

// A CFG file that cannot be opened leaves `data` as it was and returns false.
bool ReadCfgFile(const QString &path, CfgData &data);
// New file, flush, rename; false when any step fails.
bool WriteCfgFile(const QString &path, const CfgData &data);
