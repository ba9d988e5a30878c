#pragma once
#include "folders/message_search.h"

#include <QString>
#include <QStringList>

struct Config;

// The history of search texts in the INI file's "Search" section, newest first: "LastSearch1" to
// "LastSearch20" are read back, one more may be written.
inline const QString kSearchSection = QStringLiteral("Search");
constexpr int kSearchHistoryRead = 20;
constexpr int kSearchHistoryWritten = 21;

// The non-empty values of LastSearch1 to LastSearch20 in order, each cut to the text control's length.
QStringList ReadSearchHistory(const QString &iniPath);
// The text first, then every entry not already in the list (ignoring case), at most 21 in all.
QStringList UpdatedSearchHistory(const QString &text, const QStringList &history);
// Writes the list as LastSearch1, LastSearch2, ...; false when the file could not be written.
bool WriteSearchHistory(const QString &iniPath, const QStringList &history);

// The criteria the search dialog starts with and keeps.
SearchFields SearchFieldsOf(const Config &config);
void StoreSearchCriteria(Config &config, const QString &upperText, const SearchFields &fields);
