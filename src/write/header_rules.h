#pragma once
// The header dialog's rules on OK, the texts the reply editor shows in its header lines and status
// line, ROT13, and the address book entry the "ADDADDRESS" dialog edits.
#include "app/reply_draft.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QTime>

inline constexpr char kAttachmentNotFoundText[] = "File attachment not found!";
inline constexpr char kLongToQuestion[] = "The To field is longer then 25 characters, continue?";
inline constexpr char kLongToCaption[] = "Message";
inline constexpr char kBlankAddressText[] = "You can not save a blank address book entry!";
inline constexpr char kLongAddressText[] = "An address book entry can hold at most 255 characters!";

// A To of this many characters or more is long: the header line shortens it, the dialog asks.
constexpr int kLongToChars = 26;

enum class AttachmentCheck { None, Ok, NotFound, BadName };
struct AttachmentVerdict {
    AttachmentCheck State = AttachmentCheck::None;
    QString Message; // the text the dialog shows (caption "Error") when the path is refused
    bool Refused() const { return State == AttachmentCheck::NotFound || State == AttachmentCheck::BadName; }
};
// An empty path is None; a path that is no existing file is NotFound; a file whose name holds a
// comma, a control character or a non-ASCII character is BadName (the attachment lists cannot carry
// it).
AttachmentVerdict CheckAttachmentPath(const QString &path);

// The To text of the dialog split at "[": a text without "[" is kept as it is (Split false).
// With one, the address after it (trimmed, one final "]" gone) holding "@" becomes To and routing is
// left alone; any other address gives NetLink "->" + address (no ":" in it) or fidoStyle + address,
// To the trimmed name before "[", and RoutingOn (box 109 ticked, 112 shows NetLink).
struct ToSplit {
    bool Split = false;
    QByteArray To;
    bool RoutingOn = false;
    QByteArray NetLink; // set only with RoutingOn
};
ToSplit SplitToAddress(QByteArrayView toText, QByteArrayView fidoStyle);

// Whether OK must ask kLongToQuestion: AutoInternet off and To of kLongToChars characters or more,
// unless the packet is extended (its door takes the full To from the text).
bool NeedsLongToQuestion(QByteArrayView to, bool autoInternet, bool extended = false);

// The header lines: "  To: " + trimmed To (a long one as its first 22 characters + "..."),
// "From: ", "Subj: " and "Conf: (" + number + ") " + trimmed name; draft texts through OemToUnicode.
QString ToHeaderLine(QByteArrayView to);
QString FromHeaderLine(QByteArrayView from);
QString SubjectHeaderLine(QByteArrayView subject);
QString ConfHeaderLine(int confNumber, QByteArrayView confName);

// The reply editor's caption: the conference name + " - Reply" or " - New Message".
QString WriteWindowCaption(const QString &confName, bool reply);

// The six status panels: "Line: n", "Col: n", "Insert"/"Overtype", "Stat: Private"/"Stat: Public",
// the time as "hh:mm", "Attachment: " + the file's name or "Attachment: <none>".
QStringList WriteStatusTexts(int line, int column, bool insert, bool isPrivate, QTime now,
                             const QString &attachment);

// A-Z and a-z turned by 13 places; everything else kept. Applying it twice gives the text back.
QString Rot13(const QString &text);

// An address book entry as "ADDADDRESS" shows it: the text before the first "[" trimmed as name, the
// rest trimmed without one final "]" as address.
struct AddressParts {
    QString Name;
    QString Address;
};
AddressParts SplitAddressEntry(const QString &entry);
// name + "   [" + address + "]", or the one that is not empty; empty when both are (the dialog then
// shows kBlankAddressText).
QString JoinAddressEntry(const QString &name, const QString &address);
// An entry longer than this is refused with kLongAddressText.
constexpr int kAddressEntryChars = 255;
