#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// MESSAGES.DAT and the reply file are sequences of 128-byte blocks, numbered from 1.
constexpr int kBlockSize = 128;

// One message header block. Text fields hold the bytes of the block as found (blank padded);
// ToBytes pads short values with blanks and cuts long ones to the field size.
struct QwkHeader {
    static constexpr int kStatusOffset = 0;
    static constexpr int kNumberOffset = 1;
    static constexpr int kNumberSize = 7;
    static constexpr int kDateOffset = 8;
    static constexpr int kDateSize = 8;
    static constexpr int kTimeOffset = 16;
    static constexpr int kTimeSize = 5;
    static constexpr int kToOffset = 21;
    static constexpr int kToSize = 25;
    static constexpr int kFromOffset = 46;
    static constexpr int kFromSize = 25;
    static constexpr int kSubjectOffset = 71;
    static constexpr int kSubjectSize = 25;
    static constexpr int kPasswordOffset = 96;
    static constexpr int kPasswordSize = 12;
    static constexpr int kRefNumberOffset = 108;
    static constexpr int kRefNumberSize = 8;
    static constexpr int kBlocksOffset = 116;
    static constexpr int kBlocksSize = 6;
    static constexpr int kActiveOffset = 122;
    static constexpr int kConferenceOffset = 123;
    static constexpr int kLogicalNumberOffset = 125;
    static constexpr int kNetTagOffset = 127;

    static constexpr quint8 kActive = 0xE1;
    static constexpr quint8 kDeleted = 0xE2;
    static constexpr char kPublic = ' ';
    static constexpr char kPublicRead = '-';
    static constexpr char kReplyPrivate = '*';
    static constexpr char kNoNetTag = ' ';
    static constexpr char kAttachmentNetTag = '*';

    char Status = kPublic;
    QByteArray Number;
    QByteArray Date;
    QByteArray Time;
    QByteArray To;
    QByteArray From;
    QByteArray Subject;
    QByteArray Password;
    QByteArray RefNumber;
    QByteArray Blocks;
    quint8 Active = kActive;
    quint16 Conference = 0;
    quint16 LogicalNumber = 0;
    char NetTag = kNoNetTag;

    // A block shorter than 128 bytes is read as if padded with NULs.
    static QwkHeader FromBytes(QByteArrayView block);
    QByteArray ToBytes() const;

    bool IsPrivate() const { return Status != kPublic && Status != kPublicRead; }
    bool IsActive() const { return Active == kActive; }

    void SetNumber(qint64 number) { Number = QByteArray::number(number); }
    void SetRefNumber(qint64 number) { RefNumber = QByteArray::number(number); }
    void SetBlocks(qint64 blocks) { Blocks = QByteArray::number(blocks); }
    void SetDate(QDate date);
    void SetTime(QTime time);
};

// The value of a header's Blocks field. The field comes from the packet, so a scan must check it
// before it moves on: anything but Valid ends the scan.
struct BlocksField {
    enum class State { Valid, NotANumber, Zero, Negative };
    State state = State::NotANumber;
    qint64 count = 0;
    QString problem;

    bool IsValid() const { return state == State::Valid; }
};

BlocksField ReadBlocksField(QByteArrayView field);

// Blanks and NULs pad the text fields of a header.
inline bool IsFieldPadding(char c) {
    return c == ' ' || c == '\0';
}

// A text field with blanks and NULs removed at both ends, as readers use it.
QByteArray TrimField(QByteArrayView field);
// The same without a copy: a view into field.
QByteArrayView TrimFieldView(QByteArrayView field);

// A decimal number field (blanks and NULs around it allowed); nothing when it is not a number.
std::optional<qint64> ReadNumberField(QByteArrayView field);

// The year as a header writes it: years above 1999 lose 2000, years above 1900 lose 1900,
// and whatever is left is kept to two digits.
int TwoDigitYear(int year);

// "mm-dd-yy"; an invalid date gives eight blanks.
QByteArray FormatHeaderDate(QDate date);
// "hh:mm"; an invalid time gives five blanks.
QByteArray FormatHeaderTime(QTime time);

// Reads "mm-dd-yy" (also with "/"); two-digit years below 80 are taken as 20yy, the rest as 19yy.
QDate ParseHeaderDate(QByteArrayView field);
// Reads "hh:mm".
QTime ParseHeaderTime(QByteArrayView field);

// The number of the two decimal digits at offset (which must lie inside text), or -1.
int ReadTwoDigits(QByteArrayView text, int offset);

// The shapes a header's fields have, looked at in place (block is 128 bytes), so that a block of
// message text can be told from a header without converting anything.
// Date "mm-dd-yy" or "mm/dd/yy" as ParseHeaderDate reads it (the calendar is not checked).
bool HasHeaderDateShape(const char *block);
// Time "hh:mm" as ParseHeaderTime reads it.
bool HasHeaderTimeShape(const char *block);
// Blocks: digits with padding around them, not 0; nothing for any other field.
std::optional<qint64> PlainBlocksCount(const char *block);

// A block an index record may point at: date, time and Blocks shaped as a header's. The status
// byte is left out, since a door may write any value there.
bool HasIndexedHeaderShape(const char *block);

// A block a walk over MESSAGES.DAT may take as the next message after damage: besides the shape
// an index record needs, a status byte a door writes, a number field of blanks and digits, and a
// block count that ends within the blocksLeft blocks from this one on (the header counted).
bool IsPlausibleHeader(const char *block, qint64 blocksLeft);
// Whether a walk of MESSAGES.DAT takes the block as a header: its Blocks field fits the file and its
// date and time have their shapes; right after damage nothing less than a plausible header will do.
bool IsWalkableHeader(const char *block, qint64 blocksLeft, bool afterDamage);
