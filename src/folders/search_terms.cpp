#include "folders/search_terms.h"

#include "platform/code_page.h"

#include <cstring>

namespace {

// Blanks and NULs off both ends, as the terms are kept.
QString TrimTerm(const QString &text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto padding = [](QChar c) { return c == u' ' || c == u'\0' || c.isSpace(); };
    while (first < last && padding(text[first]))
        ++first;
    while (last > first && padding(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

// Runs between separators, trimmed; a run that is blank after trimming is no word.
QStringList WordsBetween(const QString &text, QChar separator) {
    QStringList words;
    for (const QString &run : text.split(separator)) {
        const QString word = TrimTerm(run);
        if (!word.isEmpty())
            words << word;
    }
    return words;
}

} // namespace

// The C library's search is the fastest at hand for a short term in a long body.
bool TermOccurs(QByteArrayView upperField, const QByteArray &term) {
    if (term.isEmpty())
        return true;
    if (upperField.size() < term.size())
        return false;
    return memmem(upperField.data(), size_t(upperField.size()), term.constData(), size_t(term.size())) !=
           nullptr;
}

bool SearchTerms::Matches(QByteArrayView upperField) const {
    if (Terms.isEmpty())
        return false;
    if (Mode == SearchMode::Any) {
        for (const QByteArray &term : Terms)
            if (TermOccurs(upperField, term))
                return true;
        return false;
    }
    for (const QByteArray &term : Terms)
        if (!TermOccurs(upperField, term))
            return false;
    return true;
}

QString UpperSearchText(const QString &text) {
    QString upper = text;
    for (QChar &c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return upper;
}

void UpperSearchBytes(const char *from, qsizetype size, char *to) {
    // Without a branch, so the compiler can do many bytes at a time.
    for (qsizetype i = 0; i < size; ++i) {
        const quint8 c = quint8(from[i]);
        to[i] = char(c - (quint8(c - 'a') < 26 ? 32 : 0));
    }
}

ParsedSearchText ParseSearchText(const QString &text) {
    ParsedSearchText parsed;
    const QString upper = TrimTerm(UpperSearchText(text.left(kSearchTextMax)));
    if (upper.isEmpty()) {
        parsed.Problem = SearchTextProblem::Empty;
        return parsed;
    }
    const QStringList all = WordsBetween(upper, u'&');
    const QStringList any = WordsBetween(upper, u'|');
    if (all.size() >= 2 && any.size() >= 2) {
        parsed.Problem = SearchTextProblem::BothAndOr;
        return parsed;
    }
    SearchTerms &terms = parsed.Terms;
    if (all.size() >= 2) {
        terms.Mode = SearchMode::All;
        terms.Words = all;
    } else if (any.size() >= 2) {
        terms.Mode = SearchMode::Any;
        terms.Words = any;
    } else {
        terms.Words = {upper};
    }
    for (QString &word : terms.Words) {
        word = TrimTerm(word);
        terms.Terms << UnicodeToOem(word);
    }
    return parsed;
}
