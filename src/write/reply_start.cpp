/*
 * Prepares a reply draft from the lines of the message being answered and works out two values
 * used around it. PrepareReplyDraft is the entry point: it runs FindNetLink over the end of the
 * message and, if asked, FindInternetAddressee over its start, and writes the results into the
 * draft. ChooseToCandidate and StoredReplyConference stand apart from that path and share no state
 * with it. A search that finds nothing returns an empty value, so callers test for emptiness.
 */
#include "write/reply_start.h"

#include "platform/code_page.h"

namespace {

constexpr int kNetLinkMinLines = 5;
constexpr int kNetLinkScanLines = 10;
constexpr int kOriginBrackets = 3;
constexpr QByteArrayView kReplyTo = "REPLY-TO:";
constexpr QByteArrayView kFrom = "FROM:";

// "->" + the text between "(#" and the next ")"; empty when either is missing.
QByteArray PostLinkId(QByteArrayView line) {
    const qsizetype open = line.indexOf("(#");
    if (open < 0)
        return {};
    const qsizetype start = open + 2;
    const qsizetype close = line.indexOf(')', start);
    if (close < 0)
        return {};
    return QByteArray("->") + line.sliced(start, close - start).toByteArray();
}

// "@" + the text after the last of the first three "(" up to the next ")".
QByteArray OriginAddress(QByteArrayView line) {
    // Each round moves to the next "(", so "Origin: Sysop (home) (1:2/3)" ends on the second one
    // and gives "@1:2/3". A fourth "(" is not looked at.
    qsizetype open = -1;
    for (int found = 0; found < kOriginBrackets; ++found) {
        const qsizetype next = line.indexOf('(', open + 1);
        if (next < 0)
            break;
        open = next;
    }
    if (open < 0)
        return {};
    const qsizetype close = line.indexOf(')', open + 1);
    if (close < 0)
        return {};
    return QByteArray("@") + line.sliced(open + 1, close - open - 1).toByteArray();
}

QByteArray AddressInWord(QByteArray word) {
    if (word.startsWith('(') || word.startsWith('<'))
        word.remove(0, 1);
    if (word.endsWith(')') || word.endsWith('>'))
        word.chop(1);
    return word.trimmed().left(kDraftFieldChars);
}

} // namespace

NetLinkFound FindNetLink(const QList<QByteArray> &lines) {
    NetLinkFound found;
    if (lines.size() < kNetLinkMinLines)
        return found;
    // With 12 lines the scan covers indexes 11 down to 2; with 5 to 10 lines it covers them all.
    const qsizetype stop = std::max<qsizetype>(0, lines.size() - kNetLinkScanLines);
    for (qsizetype i = lines.size() - 1; i >= stop; --i) {
        const QByteArray &line = lines[i];
        if (line.contains("PostLink")) {
            // The scan ends here even when the brackets are missing and the id comes back empty;
            // earlier lines are not tried.
            found.NetLink = PostLinkId(line);
            break;
        }
        if (line.contains("Origin:")) {
            found.NetLink = OriginAddress(line);
            break;
        }
    }
    const QByteArray &first = lines.first();
    // The size test must come before first[2] is read, as a first line of just "->" has no third
    // character.
    found.NetLinkOn = !found.NetLink.isEmpty() && first.size() > 2 && first.startsWith("->") &&
                      first[2] >= '0' && first[2] <= '9';
    return found;
}

QByteArray FindInternetAddressee(const QList<QByteArray> &lines, int linesToSearch) {
    QByteArray address;
    // A negative linesToSearch counts as 0, so nothing is searched.
    const qsizetype count = std::min<qsizetype>(lines.size(), std::max(0, linesToSearch));
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray line = lines[i].trimmed().toUpper();
        if (line.isEmpty())
            continue;
        const bool replyTo = line.startsWith(kReplyTo);
        if (!replyTo && !line.startsWith(kFrom))
            continue;
        const QByteArray rest = line.mid(replyTo ? kReplyTo.size() : kFrom.size());
        for (const QByteArray &word : rest.split(' ')) {
            if (!word.contains('@'))
                continue;
            const QByteArray candidate = AddressInWord(word);
            if (candidate.isEmpty())
                continue;
            // A later "FROM:" address overwrites an earlier one, while a "REPLY-TO:" address
            // returns at once and so wins over both.
            address = candidate;
            if (replyTo)
                return address;
        }
    }
    return address;
}

QByteArray ChooseToCandidate(ReaderSelection selection, const QString &selectedText,
                             const QString &clipboard) {
    switch (selection) {
    case ReaderSelection::WithinOneLine:
        return UnicodeToOem(selectedText.left(kDraftFieldChars));
    case ReaderSelection::SeveralLines:
        // A selection over several lines offers nothing; it does not fall back to the clipboard.
        return {};
    case ReaderSelection::None:
        break;
    }
    if (clipboard.size() > kDraftFieldChars || clipboard.contains(QLatin1Char('\n')) ||
        clipboard.contains(QLatin1Char('\r')))
        return {};
    return UnicodeToOem(clipboard);
}

void PrepareReplyDraft(ReplyDraft &draft, const QList<QByteArray> &lines, bool autoInternet,
                       int linesToSearch) {
    draft.Attachment.clear();
    draft.ReturnMark = false;
    const NetLinkFound link = FindNetLink(lines);
    draft.NetLink = link.NetLink;
    draft.NetLinkOn = link.NetLinkOn;
    if (!autoInternet)
        return;
    const QByteArray address = FindInternetAddressee(lines, linesToSearch);
    // Without an address the draft keeps the To it came with.
    if (!address.isEmpty())
        draft.To = address;
}

int StoredReplyConference(const QwkHeader &header) {
    bool ok = false;
    const int number = header.Number.trimmed().toInt(&ok);
    // A negative number also falls back to the header's conference field.
    return ok && number >= 0 ? number : header.Conference;
}
