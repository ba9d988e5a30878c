/*
 * Turns the three skip files into substring matchers and builds from them the test that decides
 * whether a message is left out of a list. File text is brought to PC bytes and split into
 * entries, and each list is compiled into an Aho-Corasick automaton, so a field is checked against
 * all its entries in one pass. Loading makes new matchers instead of changing the old ones, so a
 * test already handed out keeps the lists it was made with.
 */
#include "read/skip_lists.h"

#include "packet/qwk_header.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <deque>
#include <utility>

namespace {

// Past this many table cells the matcher keeps its sparse trie and follows failure links instead.
constexpr qsizetype kDenseCellsMax = qsizetype(4) << 20;

constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";

// Folds a to z only; accented letters in the PC character set keep their case and match only as
// written.
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray UpperTrimmed(QByteArrayView text) {
    QByteArray out = TrimField(text);
    for (char &c : out)
        c = AsciiUpper(c);
    return out;
}

} // namespace

QList<QByteArray> SkipEntries(QByteArrayView fileBytes) {
    QByteArray pc;
    // One invalid sequence makes the whole file count as PC bytes. Plain ASCII is valid UTF-8 and
    // takes this branch.
    if (fileBytes.isValidUtf8()) {
        QByteArrayView text = fileBytes;
        if (text.startsWith(kUtf8Bom))
            text = text.sliced(kUtf8Bom.size());
        pc = UnicodeToOem(QString::fromUtf8(text));
    } else {
        pc = fileBytes.toByteArray();
    }
    QList<QByteArray> entries;
    qsizetype start = 0;
    while (start < pc.size()) {
        qsizetype end = pc.indexOf('\n', start);
        if (end < 0)
            end = pc.size();
        QByteArrayView line = QByteArrayView(pc).sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        line = line.first(qMin(line.size(), qsizetype(kSkipEntryMax)));
        // Tested after the cut, so a line whose first kSkipEntryMax bytes are blank is dropped
        // too. In lines that stay, leading and trailing blanks are part of the text to match.
        if (std::all_of(line.begin(), line.end(), IsBlank))
            continue;
        entries.append(line.toByteArray());
    }
    return entries;
}

// A directory, a missing file and an unreadable one all give no entries, so that field hides
// nothing.
QList<QByteArray> ReadSkipFile(const QString &path) {
    if (QFileInfo(path).isDir())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return SkipEntries(file.readAll());
}

SkipMatcher::SkipMatcher(const QList<QByteArray> &entries, int longest) {
    QList<QByteArray> kept;
    for (const QByteArray &entry : entries) {
        if (entry.isEmpty() || entry.size() > longest)
            continue;
        QByteArray upper = entry;
        for (char &c : upper)
            c = AsciiUpper(c);
        kept.append(upper);
    }
    // The tables stay empty, which Matches takes as matching nothing.
    if (kept.isEmpty())
        return;
    bool used[256] = {};
    for (const QByteArray &entry : kept)
        for (const char c : entry)
            used[quint8(c)] = true;
    // Numbers only the bytes that occur, which keeps rows far shorter than 256 cells. The entries
    // hold no lower-case letters, so at most 230 values are numbered here and quint8 suffices.
    for (int b = 0; b < 256; ++b)
        if (used[b])
            ClassOf[b] = quint8(Classes++);
    // Lower-case letters take the class of their capitals, so texts are folded by the lookup.
    for (int b = 'a'; b <= 'z'; ++b)
        ClassOf[b] = ClassOf[b - 'a' + 'A'];

    // Upper bound on the states: the root plus one for each byte. SPAM and SPAN reserve 9 but use
    // 6, since they share S, P and A.
    size_t bytes = 1;
    for (const QByteArray &entry : kept)
        bytes += size_t(entry.size());
    Next.reserve(bytes * size_t(Classes));
    Final.reserve(bytes);
    Next.assign(size_t(Classes), -1);
    Final.assign(1, 0);
    for (const QByteArray &entry : kept)
        AddEntry(entry);
    Link();
}

void SkipMatcher::AddEntry(QByteArrayView entry) {
    qint32 state = 0;
    for (const char c : entry) {
        const size_t cell = size_t(state) * size_t(Classes) + ClassOf[quint8(c)];
        if (Next[cell] < 0) {
            // The new state's number is its index in Final and, times Classes, the start of its
            // row in Next, so both must grow together.
            Next[cell] = qint32(Final.size());
            Final.push_back(0);
            Next.resize(Next.size() + size_t(Classes), -1);
        }
        state = Next[cell];
        // Whatever continues an entry already matches, so nothing longer needs to be added.
        if (Final[size_t(state)])
            return;
    }
    Final[size_t(state)] = 1;
}

// Works breadth first: a state's failure target is nearer the root, so its row and Final value are
// complete when they are read. With ABCE and BCD, the text ABCD reaches ABC, falls back to BC and
// matches on D.
void SkipMatcher::Link() {
    const size_t states = Final.size();
    Fail.assign(states, 0);
    Dense = qsizetype(states) * Classes <= kDenseCellsMax;
    std::deque<qint32> queue;
    for (int k = 0; k < Classes; ++k) {
        qint32 &child = Next[size_t(k)];
        if (child > 0)
            queue.push_back(child);
        else if (Dense)
            child = 0;
    }
    while (!queue.empty()) {
        const qint32 state = queue.front();
        queue.pop_front();
        // An entry may end inside a longer one: with SPAM and PA, the state for SPA becomes final
        // through PA, so SPAX matches.
        Final[size_t(state)] |= Final[size_t(Fail[size_t(state)])];
        for (int k = 0; k < Classes; ++k) {
            qint32 &child = Next[size_t(state) * size_t(Classes) + size_t(k)];
            if (child > 0) {
                // The longest proper suffix of the child's text that is also in the trie.
                qint32 f = Fail[size_t(state)];
                if (Dense) {
                    Fail[size_t(child)] = Next[size_t(f) * size_t(Classes) + size_t(k)];
                } else {
                    while (f > 0 && Next[size_t(f) * size_t(Classes) + size_t(k)] <= 0)
                        f = Fail[size_t(f)];
                    const qint32 to = Next[size_t(f) * size_t(Classes) + size_t(k)];
                    Fail[size_t(child)] = to > 0 && to != child ? to : 0;
                }
                queue.push_back(child);
            } else if (Dense) {
                // Filling the gap with the failure target's own step means matching never has to
                // go back; that target's row is already complete.
                child = Next[size_t(Fail[size_t(state)]) * size_t(Classes) + size_t(k)];
            }
        }
    }
    if (!Dense)
        return;
    // Each cell now holds the start of the next row, doubled, plus whether an entry ends there: one
    // load a byte while matching.
    for (qint32 &cell : Next)
        cell = (cell * Classes) << 1 | Final[size_t(cell)];
    Fail.clear();
}

// Finds an entry anywhere in the text and stops at the first hit; an empty text never matches.
bool SkipMatcher::Matches(QByteArrayView text) const {
    if (Final.empty())
        return false;
    const qint32 *next = Next.data();
    const size_t classes = size_t(Classes);
    qint32 state = 0;
    if (Dense) {
        size_t row = 0;
        for (const char c : text) {
            const qint32 cell = next[row + ClassOf[quint8(c)]];
            if (cell & 1)
                return true;
            row = size_t(cell >> 1);
        }
        return false;
    }
    for (const char c : text) {
        const size_t k = ClassOf[quint8(c)];
        // Falls back to shorter suffixes until one can take this byte or the root is reached.
        while (state > 0 && next[size_t(state) * classes + k] <= 0)
            state = Fail[size_t(state)];
        const qint32 to = next[size_t(state) * classes + k];
        state = to > 0 ? to : 0;
        if (Final[size_t(state)])
            return true;
    }
    return false;
}

// Creates the matchers even without entries, so the test can use its pointers unchecked.
SkipLists::SkipLists() {
    Set({}, {}, {});
}

void SkipLists::Load(const QString &programDir) {
    auto read = [&programDir](const QString &name) { return ReadSkipFile(PathNoCase(programDir, name)); };
    Set(read(kSkipToFile), read(kSkipFromFile), read(kSkipSubjFile));
}

void SkipLists::Set(QList<QByteArray> to, QList<QByteArray> from, QList<QByteArray> subj) {
    ToEntries = std::move(to);
    FromEntries = std::move(from);
    SubjEntries = std::move(subj);
    // Full fields from HEADERS.DAT or kludge lines are longer than the header's 25 bytes.
    ToMatcher = std::make_shared<const SkipMatcher>(ToEntries);
    FromMatcher = std::make_shared<const SkipMatcher>(FromEntries);
    SubjMatcher = std::make_shared<const SkipMatcher>(SubjEntries);
}

// An empty result means there is nothing to filter. Otherwise the test shares ownership of the
// matchers and outlives the lists; without names it reads the fixed fields, so the header view
// must cover them.
SkipTest MakeSkipTest(const SkipLists &lists, const SkipOptions &options) {
    if (options.Replies || (lists.IsEmpty() && !options.HideOwn))
        return {};
    using H = QwkHeader;
    return [to = lists.ToMatcher, from = lists.FromMatcher, subj = lists.SubjMatcher,
            hideOwn = options.HideOwn,
            user = UpperTrimmed(options.UserName)](QByteArrayView header, const ListedNames *names) {
        const char *h = header.data();
        const QByteArrayView author =
            names ? names->From : TrimFieldView(QByteArrayView(h + H::kFromOffset, H::kFromSize));
        const QByteArrayView addressee =
            names ? names->To : TrimFieldView(QByteArrayView(h + H::kToOffset, H::kToSize));
        const QByteArrayView subject =
            names ? names->Subject : TrimFieldView(QByteArrayView(h + H::kSubjectOffset, H::kSubjectSize));
        if (to->Matches(addressee) || from->Matches(author) || subj->Matches(subject))
            return true;
        // The user's own messages are recognised by the whole author name, ignoring ASCII case,
        // not by a part of it: BOB does not hide BOBBY. Equal sizes also keep the index into user
        // in range.
        if (!hideOwn || author.size() != user.size())
            return false;
        for (qsizetype i = 0; i < author.size(); ++i)
            if (AsciiUpper(author[i]) != user[i])
                return false;
        return true;
    };
}
