/*
 * Holds the checks and text conversions behind the header dialog, the reply editor and the address
 * book entry. The functions keep no state and can be called in any order; CheckAttachmentPath also
 * looks at the disk. Byte views carry text in the PC character set, and the line builders convert
 * it for display. SplitToAddress turns what was typed into separate name and routing fields, while
 * SplitAddressEntry and JoinAddressEntry take an entry apart for editing and put it together
 * again.
 */
#include "write/header_rules.h"

#include "platform/code_page.h"
#include "write/reply_start.h"

#include <QFileInfo>

namespace {

// With the three dots this makes 25 characters, one below kLongToChars, so a shortened To is never
// itself long.
constexpr int kShortToChars = 22;
constexpr int kNetLinkChars = 560;
constexpr int kRot13Shift = 13;
constexpr int kLetters = 26;

bool NameFitsAttachLists(const QString &name) {
    for (const QChar c : name) {
        // The upper bound takes in the control character 0x7F along with everything outside ASCII.
        const char16_t u = c.unicode();
        if (u == u',' || u < 0x20 || u >= 0x7F)
            return false;
    }
    return true;
}

QString Trimmed(QByteArrayView text) {
    return OemToUnicode(text.trimmed());
}

} // namespace

AttachmentVerdict CheckAttachmentPath(const QString &path) {
    AttachmentVerdict verdict;
    if (path.isEmpty())
        return verdict;
    const QFileInfo info(path);
    // False for a directory as well as for a missing path.
    if (!info.isFile()) {
        verdict.State = AttachmentCheck::NotFound;
        verdict.Message = QString::fromLatin1(kAttachmentNotFoundText);
        return verdict;
    }
    // The file's own name is tested, not its folders, so a comma in a directory name does no harm.
    if (!NameFitsAttachLists(info.fileName())) {
        verdict.State = AttachmentCheck::BadName;
        verdict.Message = QStringLiteral("The name of the file to attach, \"%1\", holds a comma, a control "
                                         "character or a character outside plain ASCII, which a reply packet "
                                         "cannot carry. Copy the file under another name and attach that.")
                              .arg(info.fileName());
        return verdict;
    }
    verdict.State = AttachmentCheck::Ok;
    return verdict;
}

// "Ann [12]" gives To "Ann" and NetLink "->12"; "Ann [1:2/3]" gives fidoStyle followed by "1:2/3";
// "Ann [a@b]" gives To "a@b", and the name is dropped.
ToSplit SplitToAddress(QByteArrayView toText, QByteArrayView fidoStyle) {
    ToSplit split;
    const qsizetype open = toText.indexOf('[');
    if (open < 0) {
        split.To = toText.toByteArray();
        return split;
    }
    split.Split = true;
    // Trimmed before the bracket test so that blanks after "]" do not hide it, and again below for
    // blanks in front of it.
    QByteArray address = toText.sliced(open + 1).trimmed().toByteArray();
    if (address.endsWith(']'))
        address.chop(1);
    address = address.trimmed();
    const QByteArray name = toText.first(open).trimmed().toByteArray().left(kDraftFieldChars);
    // Tested before ":", so an address with both signs counts as an Internet address.
    if (address.contains('@')) {
        split.To = address.left(kDraftFieldChars);
        return split;
    }
    split.To = name;
    // A name with empty brackets has no address to route to.
    if (address.isEmpty())
        return split;
    const QByteArray lead = address.contains(':') ? fidoStyle.toByteArray() : QByteArray("->");
    // The lead counts towards the limit, so a very long address loses its end.
    split.NetLink = (lead + address).left(kNetLinkChars);
    split.RoutingOn = true;
    return split;
}

// Outer blanks do not count: 25 characters and a trailing blank pass without a question, 26
// characters ask.
bool NeedsLongToQuestion(QByteArrayView to, bool autoInternet, bool extended) {
    return !extended && !autoInternet && to.trimmed().size() >= kLongToChars;
}

QString ToHeaderLine(QByteArrayView to) {
    const QByteArrayView trimmed = to.trimmed();
    const QString shown = trimmed.size() >= kLongToChars
                              ? OemToUnicode(trimmed.first(kShortToChars)) + QStringLiteral("...")
                              : OemToUnicode(trimmed);
    return QStringLiteral("  To: ") + shown;
}

QString FromHeaderLine(QByteArrayView from) {
    return QStringLiteral("From: ") + Trimmed(from);
}

QString SubjectHeaderLine(QByteArrayView subject) {
    return QStringLiteral("Subj: ") + Trimmed(subject);
}

QString ConfHeaderLine(int confNumber, QByteArrayView confName) {
    return QStringLiteral("Conf: (%1) ").arg(confNumber) + Trimmed(confName);
}

QString WriteWindowCaption(const QString &confName, bool reply) {
    return confName + (reply ? QStringLiteral(" - Reply") : QStringLiteral(" - New Message"));
}

QStringList WriteStatusTexts(int line, int column, bool insert, bool isPrivate, QTime now,
                             const QString &attachment) {
    return {QStringLiteral("Line: %1").arg(line),
            QStringLiteral("Col: %1").arg(column),
            insert ? QStringLiteral("Insert") : QStringLiteral("Overtype"),
            isPrivate ? QStringLiteral("Stat: Private") : QStringLiteral("Stat: Public"),
            now.toString(QStringLiteral("hh:mm")),
            QStringLiteral("Attachment: ") +
                (attachment.isEmpty() ? QStringLiteral("<none>") : QFileInfo(attachment).fileName())};
}

QString Rot13(const QString &text) {
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // The remainder wraps the second half of the alphabet: "N" is 13, plus 13 is 26, which
        // gives 0 and so "A".
        if (u >= u'A' && u <= u'Z')
            c = QChar(u'A' + (u - u'A' + kRot13Shift) % kLetters);
        else if (u >= u'a' && u <= u'z')
            c = QChar(u'a' + (u - u'a' + kRot13Shift) % kLetters);
    }
    return out;
}

AddressParts SplitAddressEntry(const QString &entry) {
    AddressParts parts;
    const qsizetype bracket = entry.indexOf(QLatin1Char('['));
    // Without a bracket the position is -1, and left(-1) returns the whole text, so the entry
    // becomes the name.
    parts.Name = entry.left(bracket).trimmed();
    if (bracket < 0)
        return parts;
    // Brackets inside the address belong to it; only the closing one goes.
    QString address = entry.mid(bracket + 1).trimmed();
    if (address.endsWith(QLatin1Char(']')))
        address.chop(1);
    parts.Address = address.trimmed();
    return parts;
}

// An address without a name is stored without brackets, so SplitAddressEntry later returns it as
// the name.
QString JoinAddressEntry(const QString &name, const QString &address) {
    if (!name.isEmpty() && !address.isEmpty())
        return name + QStringLiteral("   [") + address + QLatin1Char(']');
    return name.isEmpty() ? address : name;
}
