#pragma once
#include "folders/search_terms.h"

#include <QList>
#include <QString>

#include <functional>

// The fields a search looks at.
struct SearchFields {
    bool To = true;
    bool From = true;
    bool Subject = true;
    bool Body = false;

    bool Any() const { return To || From || Subject || Body; }
};

// What the scan asks of the window that runs it. Both are called at most once per Interval
// milliseconds, between messages and inside long ones.
struct SearchHooks {
    static constexpr int kDefaultInterval = 50;

    // How far the scan is through MESSAGES.DAT, 0 to 100; the place to let window events run.
    std::function<void(int percent)> Progress;
    // True once the user asked to stop: the message in hand is not tested.
    std::function<bool()> StopRequested;
    int Interval = kDefaultInterval;
};

// A body is searched in windows of this many bytes, each starting with the end of the one before
// as far as a term can reach, so that a body of any length needs no more memory than this.
constexpr qsizetype kBodyWindowBytes = 64 * 1024;

struct SearchRequest {
    QString MessagesPath;
    // Where the result index goes: the work directory of the open packet.
    QString WorkDir;
    SearchTerms Terms;
    SearchFields Fields;
    // The conference number whose matches are recorded; -1 records the matches of every message,
    // including those whose conference the packet does not list.
    int Conference = -1;
};

struct SearchResult {
    // Header blocks (from 1) of the matches the result index holds, in file order.
    QList<qint32> Blocks;
    qint64 Messages = 0; // headers walked
    bool Stopped = false;
    // The file name of the result index in the work directory; empty when no match was recorded.
    QString IndexName;
    // Why the result index could not be written whole, or why MESSAGES.DAT could not be read.
    QString Problem;

    qint32 Matches() const { return qint32(Blocks.size()); }
};

// The name the result index goes under in workDir: an index for the search conference already
// there (in any case), so that it is replaced and never read as results, else "65002.Ndx".
QString SearchIndexName(const QString &workDir);

// One pass over MESSAGES.DAT to its real end. A header that is not usable is met as the index
// build meets it: the walk goes on at the next plausible header. Text blocks are read only when
// the body is searched. The result index is written as a new file renamed over the old one, and
// only when something matched; when it cannot be written whole, the matches are those written.
SearchResult SearchPacket(const SearchRequest &request, const SearchHooks &hooks = {});
