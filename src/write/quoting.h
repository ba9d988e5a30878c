#pragma once
// Quoting the replied message: prefix and header-line macros, the quote's lines in the plain, the
// re-wrapped and the no-prefix way, paste as quote and wrapping a paragraph. Message lines are OEM
// bytes; editor text is Unicode.
#include "app/reply_draft.h"
#include "packet/qwk_header.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Margins read from the INI are held to these ranges where they are used.
constexpr int kMinEditorRightMargin = 40;
constexpr int kMaxEditorRightMargin = 120;
constexpr int kMinManualWrapMargin = 1;
constexpr int kMaxManualWrapMargin = 120;
int EditorRightMarginInRange(int margin);
int ManualWrapMarginInRange(int margin);

// The quoted message's header fields, each trimmed of blanks (OEM bytes).
struct QuoteFields {
    QByteArray From;
    QByteArray To;
    QByteArray Subject;
    QByteArray Date;
    QByteArray Time;
    static QuoteFields FromHeader(const QwkHeader &header);
};

// "%f" first character of From, "%l" first character of From's second word, "%s" one blank, in one
// pass: inserted text is not scanned again; other "%" sequences and a final "%" stay as they are.
QByteArray ExpandQuotePrefix(QByteArrayView tmpl, const QuoteFields &fields);
// "%f" From's first word, "%l" its second, "%s" subject, "%n" "\r\n", "%d" date, "%t" time, "%i"
// To's first word, "%a" its second, in one pass; %f, %s, %d and %t stay when their value is empty.
QByteArray ExpandQuoteHeader(QByteArrayView tmpl, const QuoteFields &fields);

enum class QuoteWay {
    Plain,    // every line with its prefix, cut to the margin
    Rewrap,   // paragraphs re-wrapped at the margin, existing quote marks kept
    NoPrefix, // a stored reply's own text: no header, no prefix, nothing cut
};

struct QuoteOptions {
    QuoteWay Way = QuoteWay::Plain;
    QByteArray QuotePrefix;          // template of the first line's prefix (OEM)
    QByteArray SecondaryQuotePrefix; // template of the following lines' prefix
    QByteArray QuoteHeader;          // header-line template; blank means none
    int RightMargin = 72;            // held to 40-120
};

struct Config;
struct CfgData;
// The options from the settings: Config.QuotePrefix, SecondaryQuotePrefix, EditorRightMargin and
// CfgData.QuoteHeader, the templates' ANSI bytes turned into OEM.
QuoteOptions QuoteOptionsFrom(const Config &config, const CfgData &data, QuoteWay way);

struct QuoteText {
    QList<QByteArray> Lines; // without line ends
    QByteArray Primary;      // the expanded prefixes; the draft keeps 100 characters of each
    QByteArray Secondary;
};

// The quote of `lines` (the message's lines, no empty line after the last break). Never loses a
// word in the re-wrap way and always ends, whatever the lines hold.
QuoteText BuildQuote(const QList<QByteArray> &lines, const QuoteFields &fields, const QuoteOptions &options);

// The quote's prefixes into the draft's QuotePrefixText and SecondQuotePrefixText.
void StoreQuotePrefixes(ReplyDraft &draft, const QuoteText &quote);

struct QuoteFileResult {
    bool Ok = false;
    QString Error; // what went wrong, for a message box
};
// The quote's lines, each with "\r\n", written UTF-8 through QSaveFile to `path` ("RvlTemp.Tmp"). The
// lines are OEM bytes, or ANSI when the reader converted the message.
QuoteFileResult WriteQuoteFile(const QString &path, const QuoteText &quote, bool ansiLines = false);

inline constexpr char kQuoteFileName[] = "RvlTemp.Tmp";

// Paste as quote: each clipboard line (breaks "\r\n", "\n" or "\r") as the prefix made of the first
// characters of To's first two words + ">", then at most rightMargin - 3 of its characters, "\r\n".
// Empty for an empty clipboard.
QString PasteAsQuoteText(QByteArrayView to, const QString &clipboard, int rightMargin);

// The prefix of "Wrap paragraph with quotes": the secondary template with "%f" the first character
// of To, "%l" that of To's second word, "%s" a blank.
QString WrapQuotePrefix(QByteArrayView secondaryTemplate, QByteArrayView to);

// Wrap paragraph: the selected lines joined, runs of blanks and breaks made one blank, word-wrapped
// at manualMargin (held to 1-120) less the prefix's length (at least 1; a longer word is cut), each
// line as prefix + line + "\r\n". Empty when nothing is selected.
QString WrapParagraphText(const QStringList &selectedLines, const QString &prefix, int manualMargin);

// Word-wraps one text at width (at least 1): pieces end at a word end, a word longer than width is
// cut at width; blanks between pieces are dropped. Every non-blank character is kept.
QList<QByteArray> WordWrap(QByteArrayView text, int width);
