/*
 * Cuts each paragraph of a reply into words and puts them to the speller one by one. CheckReply()
 * drives the loop: SpellWords() yields offsets into a copy of the paragraph, the speller judges
 * each word, and replacements go back through the SpellText interface. Since the copy is not read
 * again after a replacement, a running shift turns its offsets into those of the live text.
 */
#include "write/check_reply.h"

#include "platform/prompt.h"
#include "write/speller.h"

namespace {

// U+2019, the curly apostrophe, so that a word written with it is not split in two.
constexpr QChar kTypographicApostrophe(0x2019);

bool IsApostropheOrHyphen(QChar c) {
    return c == QLatin1Char('\'') || c == kTypographicApostrophe || c == QLatin1Char('-');
}

// Combining marks count, so a letter followed by a separate accent does not end the word.
bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || IsApostropheOrHyphen(c);
}

} // namespace

SpellText::~SpellText() = default;

QList<WordSpan> SpellWords(const QString &paragraph, qsizetype from, bool hyphenatedAsOne) {
    QList<WordSpan> words;
    const qsizetype n = paragraph.size();
    // Only the starting index is clamped. The test on s below uses from as given, so an offset
    // past the end yields no words.
    qsizetype i = qBound(qsizetype(0), from, n);
    // The run that holds from decides, from its own start, whether it is an address.
    while (i > 0 && !paragraph.at(i - 1).isSpace())
        --i;
    while (i < n) {
        if (paragraph.at(i).isSpace()) {
            ++i;
            continue;
        }
        qsizetype runEnd = i;
        bool address = false;
        while (runEnd < n && !paragraph.at(runEnd).isSpace()) {
            address = address || paragraph.at(runEnd) == QLatin1Char('@');
            ++runEnd;
        }
        if (address) {
            i = runEnd;
            continue;
        }
        qsizetype j = i;
        while (j < runEnd) {
            const QChar c = paragraph.at(j);
            if (!IsWordChar(c) || (!hyphenatedAsOne && c == QLatin1Char('-'))) {
                ++j;
                continue;
            }
            qsizetype k = j;
            while (k < runEnd && IsWordChar(paragraph.at(k)) &&
                   (hyphenatedAsOne || paragraph.at(k) != QLatin1Char('-')))
                ++k;
            qsizetype s = j;
            qsizetype e = k;
            while (s < e && IsApostropheOrHyphen(paragraph.at(s)))
                ++s;
            while (e > s && IsApostropheOrHyphen(paragraph.at(e - 1)))
                --e;
            // Trimming can leave nothing, as with "--"; then s equals e, the loop does not run and
            // no word is added.
            bool hasLetterOrDigit = false;
            for (qsizetype x = s; x < e && !hasLetterOrDigit; ++x)
                hasLetterOrDigit = paragraph.at(x).isLetterOrNumber();
            // The scan may have backed up before from, so a word that began earlier is dropped
            // whole and not cut.
            if (hasLetterOrDigit && s >= from)
                words.append({s, e - s});
            j = k;
        }
        i = runEnd;
    }
    return words;
}

namespace {

// Every string starts with the empty string, so without the first test an unset prefix would make
// each paragraph a quote.
bool IsQuote(const QString &paragraph, const QString &prefix) {
    return !prefix.isEmpty() && paragraph.startsWith(prefix);
}

} // namespace

CheckStatus CheckReply(Speller &speller, SpellText &text, const CheckReplyOptions &options) {
    // With no dictionary every word would be wrong: a popup per word, before every store.
    if (!speller.Engine().HasLoadedStandard()) {
        if (CurrentPrompter().Ask(QLatin1String(kSpellCheckCaption), QLatin1String(kNoDictionaryText),
                                  PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes)
            speller.ChooseDictionaries();
        // Tested again because the user may have chosen no usable dictionary. The text then goes
        // unchecked, yet the result is Running, as after a full check.
        if (!speller.Engine().HasLoadedStandard())
            return CheckStatus::Running;
    }
    const bool hyphenatedAsOne = speller.Engine().Options() & SpellOption::HyphenatedAsOne;
    CheckStatus status = CheckStatus::Running;
    bool stopped = false;
    // Read once, so a replacement must not change the number of paragraphs.
    const int count = text.ParagraphCount();
    for (int p = qMax(0, options.FromParagraph); p < count && !stopped; ++p) {
        const QString paragraph = text.Paragraph(p);
        if (paragraph.isEmpty() || IsQuote(paragraph, options.QuotePrefix) ||
            IsQuote(paragraph, options.SecondQuotePrefix))
            continue;
        const qsizetype from = p == options.FromParagraph ? options.FromOffset : 0;
        const QList<WordSpan> words = SpellWords(paragraph, from, hyphenatedAsOne);
        // A replacement moves every later word of the paragraph by the change in length.
        qsizetype shift = 0;
        for (const WordSpan &span : words) {
            // If "teh" in "teh cta" becomes "then", shift is 1 and "cta", at 4 in the copy, is
            // handled at 5 in the text.
            const qsizetype start = span.Start + shift;
            const QString word = paragraph.mid(span.Start, span.Length);
            const WordCheckResult checked = speller.CheckWord(word);
            QString replacement;
            if (checked.Result == WordCheck::AutoReplace) {
                replacement = checked.Replacement;
            } else if (checked.Result == WordCheck::NotFound) {
                // The word must be selected before AskUser(), whose second argument tells where
                // that selection lies in the view.
                text.SelectText(p, start, span.Length);
                if (options.BeforePopup)
                    options.BeforePopup();
                const SpellAnswer answer = speller.AskUser(word, text.SelectionInLowerHalf());
                if (answer.Result == kSpellCancel) {
                    status = CheckStatus::Cancelled;
                    stopped = true;
                    break;
                }
                // Stop ends the loop but leaves the status Running, so the closing message still
                // appears. Cancel suppresses it; neither takes back replacements already made.
                if (answer.Result == kSpellStop) {
                    stopped = true;
                    break;
                }
                if (answer.Result != kSpellReplace)
                    continue;
                replacement = answer.Replacement;
            } else {
                continue;
            }
            if (replacement == word)
                continue;
            // A refused replacement leaves the text as it was, so the shift must not change.
            if (text.ReplaceText(p, start, span.Length, replacement))
                shift += replacement.size() - span.Length;
        }
    }
    if (status == CheckStatus::Running && options.ConfirmationMessages)
        CurrentPrompter().Ask(QLatin1String(kSpellCheckCaption), QLatin1String(kSpellCheckDoneText),
                              PromptIcon::Information, PromptButtons::Ok);
    return status;
}
