#pragma once
#include <QByteArray>
#include <QString>

// The addressing of one message being written; header texts are CP437 bytes as the packet has them.
struct ReplyDraft {
    QByteArray From;
    QByteArray OrigTo;
    QByteArray To;
    int Private = 0;
    QByteArray Subject;  // at most 128 characters
    QByteArray ReplyRef; // the whole reference field of the shown message, trimmed (the message it answers)
    int ConfIndex = 0;
    QByteArray Tagline;
    // The 7 characters of the shown message's number field; for a stored reply, whose number field
    // holds its conference, the reply's reference field, trimmed.
    QByteArray RefNumber;
    int OrigConfNumber = 0;
    int NoTagline = 0;
    QByteArray QuotePrefixText; // at most 100 characters
    QByteArray SecondQuotePrefixText;
    QString Attachment; // full path of the attached file, empty when none
    QByteArray NetLink;
    bool NetLinkOn = false;
    QByteArray ForwardText; // at most 1023 characters
    QByteArray ToCandidate;
    QByteArray OrigDate; // "mm-dd-yy"
    QByteArray OrigTime; // "hh:mm"
    bool ReturnMark = false;
};
