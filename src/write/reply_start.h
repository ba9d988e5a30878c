#pragma once
// The first steps of a reply, taken on the replied message's lines before the header dialog runs:
// the routing line, the Internet addressee and the extra addressee offered in the To list.
#include "app/reply_draft.h"
#include "packet/qwk_header.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// Longest To, Subject, Tagline and ToCandidate a draft holds.
constexpr int kDraftFieldChars = 128;

struct NetLinkFound {
    QByteArray NetLink; // "->" + id or "@" + origin; empty when none was found
    bool NetLinkOn = false;
};

// The routing line of a message: with more than 4 lines, its last 10 are looked at, last first, up
// to the first holding "PostLink" (gives "->" + the text between "(#" and ")") or "Origin:" (gives
// "@" + the text after the last of its first three "(" up to ")"); a line missing its brackets gives
// none. It is on when found and the first line starts with "->" and a digit.
NetLinkFound FindNetLink(const QList<QByteArray> &lines);

// The Internet addressee of the first `linesToSearch` lines, upper-cased: the first address of a
// "REPLY-TO:" line, else the last address of a "FROM:" line; empty when there is none. At most
// kDraftFieldChars characters.
QByteArray FindInternetAddressee(const QList<QByteArray> &lines, int linesToSearch);

// What the reader's editor holds selected when a reply starts.
enum class ReaderSelection { None, WithinOneLine, SeveralLines };

// The extra addressee: text selected within one line (cut to kDraftFieldChars); with nothing
// selected the clipboard text when it has no line break and at most kDraftFieldChars characters;
// empty otherwise. OEM bytes.
QByteArray ChooseToCandidate(ReaderSelection selection, const QString &selectedText,
                             const QString &clipboard);

// Steps 1 to 3 on the draft the reader published: NetLink, Attachment and ReturnMark cleared, the
// routing line found, and with autoInternet the Internet addressee (when one is found) as To.
void PrepareReplyDraft(ReplyDraft &draft, const QList<QByteArray> &lines, bool autoInternet,
                       int linesToSearch);

// The conference of a stored reply: its number field (which doors read), or the header's
// conference field when that is not a number.
int StoredReplyConference(const QwkHeader &header);
