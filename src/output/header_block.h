#pragma once
#include "packet/qwk_header.h"

#include <QByteArray>
#include <QList>

// The six lines written ahead of a printed or exported message, in the packet's own bytes.
struct HeaderBlockFields {
    QwkHeader Header;
    QByteArray ConfName; // of the message's own conference
    bool Read = false;
    // A reply: "Msg #" is its own number, not the number field (which holds its conference).
    bool Reply = false;
};

enum class HeaderBlockForm {
    Printed,  // fixed order, number trimmed
    Exported, // To/From order as SwitchToFrom says, the number as its 7-character field
};

QList<QByteArray> HeaderBlock(const HeaderBlockFields &fields, HeaderBlockForm form,
                              bool switchToFrom = true);
