#pragma once
// Forwarding a message: the forward dialog's addressee rules, the forwarding note, and the store of
// the forwarded copy in the reply file.
#include "app/reply_draft.h"
#include "write/store_message.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

struct Config;
class StoreFileLayer;

// The most characters the addressee box takes.
constexpr int kForwardToChars = 127;
// What a message header holds of the addressee.
constexpr int kForwardHeaderToChars = 25;

inline constexpr char kNoForwardConferenceText[] = "There is no conference to forward to.";

// The addressee as typed, parsed: a routing address in brackets, or an Internet address.
struct ForwardAddress {
    bool Ok = false;
    QString Error; // why the text cannot be an addressee
    QByteArray To;
    QByteArray NetLink;
    bool NetLinkOn = false;
};
// extended: the packet's door takes a To longer than the header from the text.
ForwardAddress ParseForwardAddressee(const QString &typed, const Config &cfg, bool extended);

// The text after (72 - its length) / 2 blanks, filled with blanks to 72; a longer one as it is.
QString CentredForwardLine(const QString &text);
// The three lines of the note, joined by CR LF: who wrote to whom, who forwarded, a rule.
QString ForwardNote(QByteArrayView author, QByteArrayView addressee, const QString &userName);

// The lines a forward stores: the routing line and a blank one (when routing is on), the note and a
// blank one, then the message's lines.
QStringList ForwardLines(const ReplyDraft &draft, const QString &note, const QStringList &messageLines);

struct ForwardRequest {
    // The displayed message's draft as the dialog left it: To, ConfIndex, Private, NetLink,
    // NetLinkOn, ForwardText chosen; Subject, RefNumber, OrigConfNumber and Attachment the message's.
    ReplyDraft Draft;
    QStringList MessageLines; // as the plain view holds them
    QDateTime Now;
    std::function<quint32()> Random;
    StoreFileLayer *Layer = nullptr;
};

// Stores the forwarded copy as one new reply: its lines in the PC character set (a line over 255
// characters as several), the header's number field the conference, the reference kept only in the
// message's own conference, the attachment copied in first. On failure nothing is stored.
StoreMessageResult StoreForward(AppState &state, PacketState &packet, const ForwardRequest &request);
