#pragma once
#include "packet/qwk_header.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The lines of the quick message list: number, read marker, author, addressee and subject in fixed
// columns, the subject first or last.
constexpr int kMsgListNumberWidth = 7;
constexpr int kMsgListNameWidth = 25;
// 0-based place of the read marker in a line of either layout.
constexpr int kMsgListMarkerColumn = kMsgListNumberWidth;
constexpr int kMsgListMarkerColumnSubjectFirst = kMsgListNameWidth + 1 + kMsgListNumberWidth;

// The column titles above the lines.
QString MsgListTitles(bool subjectFirst);

// Each word's first letter upper case and the rest lower case (ASCII letters only, as packet fields
// are compared).
QByteArray CapitalisedWords(QByteArrayView text);
// The trimmed subject without a leading "RE:" in any case.
QByteArray MsgListSubject(QByteArrayView subject);

// The line of a message: in the replies conference the number is the reply's own, else the header's
// number field.
QString MsgListLine(const QwkHeader &header, bool replies, bool read, bool subjectFirst);
