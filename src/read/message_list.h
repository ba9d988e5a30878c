#pragma once
#include "packet/qwk_header.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <functional>
#include <type_traits>
#include <vector>

class ConfTable;
class ReadMarks;
struct MessageSource;

// The sort modes of a message list, as Config.SortOrder holds them.
enum MessageSortMode : qint16 {
    kSortByNumber = 0,
    kSortByThread = 1,
    kSortByWhoTo = 2,
    kSortByWhoFrom = 3,
};

// One listed message.
struct MessageEntry {
    qint32 Ordinal = 0;     // place among the listed messages, in index-file order, from 1
    qint16 ConfIndex = 0;   // table index of the message's own conference
    quint16 Conference = 0; // its own conference number, as the header gives it
    bool Reply = false;     // read from the reply file
    QByteArray Subject;     // the subject key
    QByteArray To;
    QByteArray From;
    bool Utf8 = false; // To, From and Subject are UTF-8, else PC bytes
    qint32 Number = 0;
    qint32 Block = 0; // header block, from 0
    qint32 Date = -1; // day count, -1 when the date does not parse
    qint32 Time = -1; // minute of the day, -1 when the time does not parse
};
Q_DECLARE_TYPEINFO(MessageEntry, Q_RELOCATABLE_TYPE);

// The subject as threads compare it: trimmed, upper case, without a leading "RE:".
QByteArray SubjectKey(QByteArrayView subject);
// Day count of "mm-dd-yy" (also with "/"): years 00-79 are 2000-2079 and come after 80-99, which are
// 1980-1999; -1 when it does not parse.
qint32 HeaderDateCount(QByteArrayView date);
// Minute of the day of "hh:mm"; -1 when it does not parse.
qint32 HeaderTimeCount(QByteArrayView time);

// Negative when a comes before b in the given mode. Text comparisons ignore ASCII case.
int CompareEntries(const MessageEntry &a, const MessageEntry &b, int sortMode);

// The sorted messages a reader walks. Equal keys are allowed: an entry inserted later goes in
// front of the equal ones already there. Any number of entries.
class MessageList {
public:
    explicit MessageList(int sortMode = kSortByNumber) : Mode(sortMode) {}

    int SortMode() const { return Mode; }
    qsizetype Count() const { return qsizetype(Order.size()); }
    bool IsEmpty() const { return Order.empty(); }
    // 0-based place in list order.
    const MessageEntry &At(qsizetype i) const { return Store.at(Order.at(size_t(i))); }

    void Insert(MessageEntry entry);
    // Inserts every entry in the given order, as many Insert calls would, in one sort.
    void InsertAll(QList<MessageEntry> entries);
    // A new list in another mode, the entries inserted in this list's order.
    MessageList Resorted(int sortMode) const;

    // 0-based place of the entry whose header is at block; -1 when none is.
    qsizetype IndexOfBlock(qint32 block) const;

private:
    int Mode = kSortByNumber;
    // The entries as they came, and their places in list order: sorting moves numbers, not entries.
    QList<MessageEntry> Store;
    std::vector<qint32> Order;
    // Block to place, made on first use after a change.
    mutable QHash<qint32, qsizetype> ByBlock;
    mutable bool LookupValid = false;
};

// Whether the entry carries a read mark; a reply never does.
bool IsEntryRead(const ReadMarks &marks, const MessageEntry &entry);
// Marks the entry read unless it is a reply; returns whether it was already read.
bool MarkEntryRead(ReadMarks &marks, const MessageEntry &entry);

// The full To, From and Subject of a message, trimmed, as BuildMessageList found them.
struct ListedNames {
    QByteArrayView To;
    QByteArrayView From;
    QByteArrayView Subject;
};

// Whether a message is left out of the list (skip lists, hidden own messages), from the 128 bytes
// of its header block as the file holds them and, when known, its full fields (without them the
// header's fields count). Leave it empty when nothing can be skipped.
class SkipTest {
public:
    SkipTest() = default;
    template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, SkipTest>) SkipTest(F test) {
        if constexpr (std::is_invocable_r_v<bool, F, QByteArrayView, const ListedNames *>)
            Run = std::move(test);
        else
            Run = [test = std::move(test)](QByteArrayView header, const ListedNames *) {
                return test(header);
            };
    }

    explicit operator bool() const { return bool(Run); }
    bool operator()(QByteArrayView header, const ListedNames *names = nullptr) const {
        return Run(header, names);
    }

private:
    std::function<bool(QByteArrayView, const ListedNames *)> Run;
};

struct BuiltMessageList {
    MessageList List;
    qint32 ReadCount = 0;   // listed messages that carry a read mark
    qint32 FirstUnread = 0; // ordinal of the first unread one, 0 when all are read
};

// The list of the conference at table index confIndex (an index not in the table counts as 0).
// Index records that point at no message, or whose header cannot be read, are left out.
BuiltMessageList BuildMessageList(const MessageSource &source, const ConfTable &table, int confIndex,
                                  int sortMode, const ReadMarks &marks, const SkipTest &skip = {});
