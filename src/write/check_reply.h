#pragma once
// Checking the text of a reply word by word, over whatever holds the text.
#include <QList>
#include <QString>

#include <functional>

class Speller;

// The text being checked, as paragraphs (the lines between hard breaks), from 0.
class SpellText {
public:
    virtual ~SpellText();
    virtual int ParagraphCount() const = 0;
    virtual QString Paragraph(int index) const = 0;
    // Selects length characters of the paragraph from start.
    virtual void SelectText(int paragraph, qsizetype start, qsizetype length) = 0;
    // Replaces that run by the text, as one step that can be undone; false when the text refused it.
    virtual bool ReplaceText(int paragraph, qsizetype start, qsizetype length, const QString &text) = 0;
    // Whether the selection's line is in the lower half of the view.
    virtual bool SelectionInLowerHalf() const = 0;
};

struct WordSpan {
    qsizetype Start = 0;
    qsizetype Length = 0;
    friend bool operator==(const WordSpan &, const WordSpan &) = default;
};

// The words of a paragraph that start at or after from: runs of letters, digits, marks, apostrophes
// and hyphens holding a letter or digit, without leading or trailing apostrophes and hyphens. A
// blank-delimited run holding "@" (an address) gives none. With hyphenatedAsOne off each part
// between hyphens is a word of its own.
QList<WordSpan> SpellWords(const QString &paragraph, qsizetype from, bool hyphenatedAsOne);

enum class CheckStatus { Running, Cancelled };

struct CheckReplyOptions {
    int FromParagraph = 0;
    qsizetype FromOffset = 0; // in FromParagraph
    // Paragraphs beginning with either are quotes and not checked; an empty one matches none.
    QString QuotePrefix;
    QString SecondQuotePrefix;
    bool ConfirmationMessages = true;
    // Runs each time the popup is about to show.
    std::function<void()> BeforePopup;
};

inline constexpr char kSpellCheckCaption[] = "Spell Check";
inline constexpr char kSpellCheckDoneText[] = "Spell check is done.";
inline constexpr char kNoDictionaryText[] = "No spelling dictionary could be opened. Choose one now?";

// Checks the text with an open speller, asking about each word not found; the caller closes the
// speller. Cancelled only when the user cancelled in the popup.
CheckStatus CheckReply(Speller &speller, SpellText &text, const CheckReplyOptions &options);
