#pragma once
#include "read/message_list.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// The files of the three lists, in ProgramDir.
inline const QString kSkipToFile = QStringLiteral("SkipTo.Rvl");
inline const QString kSkipFromFile = QStringLiteral("SkipFrom.Rvl");
inline const QString kSkipSubjFile = QStringLiteral("SkipSubj.Rvl");

constexpr int kSkipEntryMax = 255;

// The entries of one skip file as PC bytes, cut to 255: one a line (CR LF or LF), empty and
// all-blank lines left out. UTF-8 text is converted, anything else is taken as PC bytes already.
// A file that is missing or cannot be read gives no entries.
QList<QByteArray> ReadSkipFile(const QString &path);
QList<QByteArray> SkipEntries(QByteArrayView fileBytes);

// Whether a text contains any of a set of entries, ignoring ASCII case, in one pass over the text.
class SkipMatcher {
public:
    SkipMatcher() = default;
    // Entries longer than longest can never be found in a text of that length and are left out.
    explicit SkipMatcher(const QList<QByteArray> &entries, int longest = kSkipEntryMax);

    bool IsEmpty() const { return Final.empty(); }
    bool Matches(QByteArrayView text) const;

private:
    void AddEntry(QByteArrayView entry);
    void Link();

    // Bytes fold to upper case and then to a class: bytes no entry holds share class 0. Entries are
    // folded too, so no lower-case letter takes a class of its own and every class fits a byte.
    quint8 ClassOf[256] = {};
    int Classes = 1;
    // Row of each state, a cell a class. While the trie is built a cell holds the child or -1; a
    // Dense table ends with every cell filled: twice the next row's start, plus 1 where an entry ends.
    std::vector<qint32> Next;
    std::vector<qint32> Fail;
    std::vector<char> Final; // an entry ends at this state or at one its failure chain reaches
    bool Dense = false;
};

// The three lists of a reader, each with its matcher made once when the lists are set.
class SkipLists {
public:
    SkipLists();
    // Reads the three files in programDir again.
    void Load(const QString &programDir);
    void Set(QList<QByteArray> to, QList<QByteArray> from, QList<QByteArray> subj);

    const QList<QByteArray> &To() const { return ToEntries; }
    const QList<QByteArray> &From() const { return FromEntries; }
    const QList<QByteArray> &Subj() const { return SubjEntries; }
    bool IsEmpty() const { return ToEntries.isEmpty() && FromEntries.isEmpty() && SubjEntries.isEmpty(); }

private:
    friend SkipTest MakeSkipTest(const SkipLists &lists, const struct SkipOptions &options);

    QList<QByteArray> ToEntries;
    QList<QByteArray> FromEntries;
    QList<QByteArray> SubjEntries;
    // Shared with the tests made from these lists, which may outlive a reload.
    std::shared_ptr<const SkipMatcher> ToMatcher;
    std::shared_ptr<const SkipMatcher> FromMatcher;
    std::shared_ptr<const SkipMatcher> SubjMatcher;
};

// What the listing test needs beside the lists.
struct SkipOptions {
    bool Replies = false; // the replies conference: nothing is skipped
    bool HideOwn = false; // HidePersonal 1 outside the personal conference
    QByteArray UserName;  // the packet's user name, PC bytes
};

// The test BuildMessageList runs on each header block; empty when nothing can be skipped.
SkipTest MakeSkipTest(const SkipLists &lists, const SkipOptions &options);
