#pragma once
// The HEADERS.DAT sent in a reply packet: for a reply whose To or Subject is longer than its header
// holds, or whose original's Message-ID the packet gave, a section keyed by the byte offset of the
// reply's header in the reply file.
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

class HeadersDat;

struct ReplyHeaderSection {
    qint64 Offset = 0; // of the reply's header in the reply file
    QByteArray To;     // full values, PC bytes
    QByteArray Subject;
    QByteArray InReplyTo; // empty when the original's Message-ID is not known
};

// The sections for the replies of a reply file (block 0 the BBS id, then the replies). The
// original of a reply is the message of MESSAGES.DAT in the reply's conference numbered by its
// reference; headers is the packet's directory of MESSAGES.DAT's sections.
QList<ReplyHeaderSection> CollectReplyHeaderSections(QIODevice &replies, QIODevice &messages,
                                                     HeadersDat &headers);

// The file's text: "[offset]" in lower-case hex, then "To: ", "Subject: " and "In-Reply-To: "
// lines, every line ended by CR LF and a blank line after each section.
QByteArray FormatReplyHeadersDat(const QList<ReplyHeaderSection> &sections);

// Collects and formats the sections of the reply file at repliesPath against the packet's
// MESSAGES.DAT and HEADERS.DAT, and writes them to target. False when there was nothing to write
// (no section, or a file that could not be read) or target could not be written; error says which.
bool WriteReplyHeadersDat(const QString &repliesPath, const QString &messagesPath, const QString &headersPath,
                          const QString &target, QString *error = nullptr);
