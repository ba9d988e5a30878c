#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// The search text control takes at most this many characters.
constexpr int kSearchTextMax = 29;

// How the terms of a search text combine inside one field.
enum class SearchMode {
    Single, // the whole text is the one term
    All,    // words between "&": every one must occur
    Any,    // words between "|": one is enough
};

struct SearchTerms {
    SearchMode Mode = SearchMode::Single;
    // Upper case in the PC character set, as the message bytes are compared; in the order written.
    QList<QByteArray> Terms;
    // The same terms as the user sees them, for a reader to highlight.
    QStringList Words;

    // upperField has already been through UpperSearchBytes.
    bool Matches(QByteArrayView upperField) const;
};

enum class SearchTextProblem {
    None,
    Empty,     // nothing but blanks
    BothAndOr, // two or more words by "&" and also by "|"
};

struct ParsedSearchText {
    SearchTerms Terms;
    SearchTextProblem Problem = SearchTextProblem::None;
};

// Whether term occurs in the upper-cased field; an empty term occurs everywhere.
bool TermOccurs(QByteArrayView upperField, const QByteArray &term);

// The text as it is stored and searched: a-z upper-cased, every other character as typed.
QString UpperSearchText(const QString &text);
// Message bytes as terms are compared with them: a-z upper-cased, nothing else changed.
void UpperSearchBytes(const char *from, qsizetype size, char *to);

// Splits the text (cut to kSearchTextMax) into its terms.
ParsedSearchText ParseSearchText(const QString &text);
