#pragma once
#include "packet/qwk_header.h"
#include "read/display_lines.h"

#include <QByteArray>

class QIODevice;
class HeadersDat;

struct MessageTextSettings {
    bool Replies = false;
    bool RawQuote = false;
    bool DoTextConversions = false;
    bool HideInternetHeader = false;
    bool UsePCBoardCodes = false;
    bool DoEffects = false;
    MacroValues Macros;
    // The packet's HEADERS.DAT: whether a message is UTF-8 and which kludge lines are no text.
    HeadersDat *Headers = nullptr;
};

// Shown ahead of a stored reply marked deleted.
extern const QByteArray kDeletedReplyBanner1;
extern const QByteArray kDeletedReplyBanner2;

// The text of the message whose header is at 0-based block, as the reader's plain view holds it,
// each line followed by "\r\n": the colour window's lines (a deleted reply's banner, a hidden
// Internet header, colour codes and macros applied), or with RawQuote the lines as stored and the
// unfinished last line without its padding. The kludge lines that gave full header fields are left out.
QByteArray PlainMessageText(QIODevice &file, const QwkHeader &head, qint32 block,
                            const MessageTextSettings &s);
