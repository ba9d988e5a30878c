#pragma once
#include "packet/headers_dat.h"
#include "packet/qwk_header.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <optional>

struct MessageSource;

enum class HeaderField { To, From, Subject };

// Only this much of the top of a text can hold the full fields.
constexpr qsizetype kKludgeWindow = 4096;
// The header holds this many bytes of each field; a longer one is sent at the top of the text.
constexpr qsizetype kShortFieldSize = 25;

// The run of "To:", "From:" and "Subject:" lines at the top of a text that carry full fields.
struct KludgeBlock {
    QByteArray To; // the taken values; empty when that line was not taken
    QByteArray From;
    QByteArray Subject;
    qsizetype Length = 0; // bytes of the text the run takes, with the one empty line after it

    bool IsEmpty() const { return Length == 0; }
};

// A line is taken when its value is longer than the header's field and begins with it, or when
// the section gives that field; the run ends at any other line. textStart is the text as the file
// holds it; only its first kKludgeWindow bytes count.
KludgeBlock ReadKludgeBlock(QByteArrayView textStart, const QwkHeader &header, const LongFields *section);

// In UTF-8 text a 0xE3 followed by two continuation bytes is a character, not a line end.
inline bool IsUtf8CharAt(QByteArrayView text, qsizetype at) {
    return at + 2 < text.size() && (quint8(text[at + 1]) & 0xC0) == 0x80 &&
           (quint8(text[at + 2]) & 0xC0) == 0x80;
}

// The full header of a message, the one place every reader of To, From and Subject asks: the
// section's value, else a taken kludge line, else the header's trimmed field.
struct MessageFields {
    QByteArray To;
    QByteArray From;
    QByteArray Subject;
    QByteArray MessageId;
    QByteArray InReplyTo;
    bool Utf8 = false;
    // The text bytes the kludge lines took; the text shown starts after them.
    qsizetype KludgeLength = 0;

    const QByteArray &Value(HeaderField field) const;
    // The field for the screen: UTF-8 in a UTF-8 message (bad bytes as U+FFFD), else PC bytes.
    QString Text(HeaderField field) const;
};

// Joins the three sources. textStart may be empty when no kludge lines are wanted.
MessageFields ResolveFields(const QwkHeader &header, const std::optional<LongFields> &section,
                            QByteArrayView textStart);

// The first bytes of the text of the message at 0-based headerBlock (at most kKludgeWindow).
QByteArray ReadTextStart(QIODevice &file, qint32 headerBlock, qint64 blocks);

// Everything above for the message at 0-based block. The replies conference has kludge lines
// only. With needKludge off the text is read only when the section lacks a field.
MessageFields ReadMessageFields(const MessageSource &source, qint32 block, bool replies,
                                const QwkHeader &header, bool needKludge = true);
