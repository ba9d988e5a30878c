#pragma once
// The macros of a user text ("%i", "%d", ...) filled from the draft being written.
#include "app/reply_draft.h"
#include "packet/conf_table.h"
#include "packet/control_dat.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

// "hh:mm" on a twelve-hour clock, as the signature's "%t": 13:05 -> "1:05PM", 12:30 -> "12:30PM",
// 00:15 -> "12:15AM", 09:15 -> "09:15AM"; a text without ":" in its third place just gets "AM".
QString TwelveHourClock(const QString &hhmm);
// Trimmed, lower case, the first letter of each blank-separated word upper case (Unicode rules).
QString ProperCase(const QString &text);

// One left-to-right pass: "%" + a letter of the table gives its value, values are not scanned
// again, an unknown pair is dropped, a final "%" is copied. conference is the draft's own
// (its ConfIndex), not whatever another window shows. The result is not cut.
QString ExpandUserText(const QString &text, const ReplyDraft &draft, const ConfEntry &conference,
                       const QDateTime &now);
// The same with the draft's conference found in the table by its ConfIndex; when the table has
// none, "%a" and "%c" give nothing.
QString ExpandUserText(const QString &text, const ReplyDraft &draft, const ConfTable &table,
                       const QDateTime &now);
