/*
 * Keeps past search texts in numbered INI keys and the latest criteria in the configuration. A new
 * text goes in front of the list read earlier, and the whole list is then written back from key 1.
 */
#include "folders/search_history.h"

#include "app/settings.h"
#include "platform/ini_file.h"

namespace {

QString HistoryKey(int n) {
    return QStringLiteral("LastSearch%1").arg(n);
}

} // namespace

QStringList ReadSearchHistory(const QString &iniPath) {
    const IniFile ini(iniPath);
    QStringList history;
    for (int n = 1; n <= kSearchHistoryRead; ++n) {
        const QString value = ini.value(kSearchSection, HistoryKey(n), QString());
        // Empty keys are skipped and the list closes up: if LastSearch2 is empty, LastSearch3
        // becomes the second entry.
        if (!value.isEmpty())
            history << value.left(kSearchTextMax);
    }
    return history;
}

QStringList UpdatedSearchHistory(const QString &text, const QStringList &history) {
    QStringList updated{text};
    for (const QString &entry : history) {
        if (updated.size() >= kSearchHistoryWritten)
            break;
        // "FOO" before the old list "foo", "BAR" gives "FOO", "BAR": the repeated text moves to
        // the front.
        if (!updated.contains(entry, Qt::CaseInsensitive))
            updated << entry;
    }
    return updated;
}

bool WriteSearchHistory(const QString &iniPath, const QStringList &history) {
    IniFile ini(iniPath);
    // A file that failed to load is not saved over.
    if (ini.loadFailed())
        return false;
    for (int n = 1; n <= history.size() && n <= kSearchHistoryWritten; ++n)
        ini.setValue(kSearchSection, HistoryKey(n), history[n - 1]);
    return ini.save();
}

SearchFields SearchFieldsOf(const Config &config) {
    return {config.SearchTo, config.SearchFrom, config.SearchSubj, config.SearchBody};
}

void StoreSearchCriteria(Config &config, const QString &upperText, const SearchFields &fields) {
    config.SearchTo = fields.To;
    config.SearchFrom = fields.From;
    config.SearchSubj = fields.Subject;
    config.SearchBody = fields.Body;
    config.LastSearchString = upperText;
}
