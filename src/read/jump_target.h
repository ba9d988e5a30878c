#pragma once
// Where "Jump to rep/orig" goes: from a stored reply to the message it answers, or from a message
// to the first stored reply to it.
#include "packet/qwk_header.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

struct PacketState;

inline constexpr char kNoOriginalText[] = "There is no message attached to this reply!";
inline constexpr char kNoReplyText[] = "There is no reply attached to this message";

struct JumpTarget {
    bool Found = false;
    int ConfIndex = -1;
    qint32 Block = -1; // 0-based header block in MESSAGES.DAT or the reply file
    QString Error;     // the box to show when nothing was found
};

// A message number as a reference or number field holds it: digits only (blanks around), from 1 to
// the largest 32-bit number; anything else is no number.
std::optional<qint32> MessageNumberOf(QByteArrayView field);

// The message a stored reply answers: its reference in the conference the reply was stored for.
JumpTarget FindOriginalOfReply(const PacketState &packet, const QString &workDir, const QwkHeader &reply);
// The first stored reply to the message: its reference is the message's number and it was stored
// for the message's own conference.
JumpTarget FindReplyToMessage(const PacketState &packet, const QString &workDir, const QwkHeader &message);
