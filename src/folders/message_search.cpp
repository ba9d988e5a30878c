/*
 * Walks the blocks of a packet's message file from message to message and collects those whose To,
 * From, Subject or body holds the search terms. SearchPacket() drives the walk: EventTurns gives
 * it clocked chances to report progress and stop, BodyTest looks through bodies in a window of
 * fixed size, and ResultWriter saves the matching block numbers as an index in the work folder.
 * Header fields are tried first, and the body is read only if they fail. A stopped search still
 * puts the matches found so far in place.
 */
#include "folders/message_search.h"

#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "packet/sequential_blocks.h"
#include "platform/file_lookup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

const QString kSearchNdxName = QStringLiteral("65002.Ndx");
// The result index is written under this name first and renamed once complete.
const QString kNewFileSuffix = QStringLiteral(".new");
// Records are written in pieces of this many.
constexpr qsizetype kRecordsPerWrite = 4096;
// Inside a long body the clock is looked at after this many text blocks.
constexpr qint64 kBlocksPerLook = 64;

// Lets window events run on a clock, not once per message.
class EventTurns {
public:
    EventTurns(const SearchHooks &hooks, qint64 fileBlocks) : Hooks(hooks), FileBlocks(fileBlocks) {
        Clock.start();
    }

    // Whether the user asked to stop, asked only when the interval has passed.
    bool StopAt(qint64 block) {
        if (Clock.elapsed() < Hooks.Interval)
            return false;
        // Restarted before the callbacks run, so the time they take counts towards the next
        // interval.
        Clock.restart();
        if (Hooks.Progress)
            Hooks.Progress(Percent(block));
        return Hooks.StopRequested && Hooks.StopRequested();
    }

    // Blocks count from 1, so block - 1 of them are done: at block 51 of 200 this gives 50 * 100 /
    // 200 = 25. A file without blocks counts as finished.
    int Percent(qint64 block) const {
        if (FileBlocks <= 0)
            return 100;
        return int(qBound(qint64(0), (block - 1) * 100 / FileBlocks, qint64(100)));
    }

private:
    const SearchHooks &Hooks;
    const qint64 FileBlocks;
    QElapsedTimer Clock;
};

// The result index, created at the first match.
class ResultWriter {
public:
    explicit ResultWriter(const QString &workDir)
        : Dir(workDir), Name(SearchIndexName(workDir)), Buffer(kRecordsPerWrite * NdxRecord::kSize, '\0') {}

    bool Failed() const { return !Problem.isEmpty(); }

    // False once the index cannot take more.
    bool Add(qint32 block) {
        if (Failed())
            return false;
        if (!File.isOpen() && !Open())
            return false;
        char *record = Buffer.data() + Used;
        const MbfBytes mbf = LongToMbf(block);
        for (int i = 0; i < 4; ++i)
            record[NdxRecord::kBlockOffset + i] = char(mbf[size_t(i)]);
        record[NdxRecord::kSpareOffset] = char(NdxRecord::kSpareValue);
        Used += NdxRecord::kSize;
        // The buffer holds a whole number of records, so its size is met exactly and no record is
        // split between two writes.
        if (Used == Buffer.size())
            Flush();
        return !Failed();
    }

    // Puts the index in place; the number of records it holds. Nothing is written without a match.
    qint64 Finish(QString &problem, QString &indexName) {
        // A file that is not open means either no match, with Problem empty, or a failed Open(),
        // with its reason. An index from an earlier search then stays as it was.
        if (!File.isOpen()) {
            problem = Problem;
            return 0;
        }
        Flush();
        File.close();
        const QString target = Dir + QLatin1Char('/') + Name;
        // Both names lie in the same folder, so rename() replaces the old index in one step. It
        // runs even after a failed write: the whole records that landed are kept, and problem
        // tells of the failure.
        if (std::rename(QFile::encodeName(File.fileName()).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            QFile::remove(File.fileName());
            if (Problem.isEmpty())
                Problem = QStringLiteral("%1 cannot be replaced").arg(target);
            problem = Problem;
            return 0;
        }
        problem = Problem;
        indexName = Name;
        return Written;
    }

private:
    bool Open() {
        File.setFileName(Dir + QLatin1Char('/') + Name + kNewFileSuffix);
        if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            Problem = QStringLiteral("%1 cannot be created: %2").arg(File.fileName(), File.errorString());
            return false;
        }
        return true;
    }

    void Flush() {
        if (Used == 0 || Failed())
            return;
        if (File.write(Buffer.constData(), Used) == Used) {
            Written += Used / NdxRecord::kSize;
            Used = 0;
            return;
        }
        Problem =
            QStringLiteral("%1 cannot be written: %2").arg(Dir + QLatin1Char('/') + Name, File.errorString());
        // What reached the disk stays, cut to whole records.
        const qint64 landed =
            qBound<qint64>(Written * NdxRecord::kSize, File.size(), Written * NdxRecord::kSize + Used);
        // The division drops a record that was cut short. With five-byte records and nothing
        // written before, 12 bytes on disk give Written = 2, and the file is cut to 10 bytes.
        Written = landed / NdxRecord::kSize;
        File.resize(Written * NdxRecord::kSize);
        Used = 0;
    }

    const QString Dir;
    const QString Name;
    QFile File;
    QByteArray Buffer;
    qsizetype Used = 0;
    qint64 Written = 0;
    QString Problem;
};

// The body of one message, taken block by block through a window of fixed size.
class BodyTest {
public:
    explicit BodyTest(const SearchTerms &terms)
        : Terms(terms), Found(size_t(terms.Terms.size()), false), Window(kBodyWindowBytes, '\0') {
        // Keep becomes the longest term's length less one: of a six-byte term, at most five bytes
        // can end the window with the term still incomplete.
        for (const QByteArray &term : terms.Terms)
            Keep = qMax(Keep, term.size() - 1);
    }

    void Start() {
        Used = 0;
        std::fill(Found.begin(), Found.end(), false);
    }

    // Adds a block's share of the text; true once the rest of the body cannot change the answer.
    bool Add(const char *bytes, qsizetype size) {
        // The search waits until the next block no longer fits; a body that never fills the window
        // gets its one look from Matches().
        if (Used + size > Window.size() && Look())
            return true;
        UpperSearchBytes(bytes, size, Window.data() + Used);
        Used += size;
        return false;
    }

    bool Matches() { return Look(); }

private:
    // Looks for the terms not found yet in the window, then keeps only its end.
    bool Look() {
        const QByteArrayView text(Window.constData(), Used);
        for (size_t i = 0; i < Found.size(); ++i)
            if (!Found[i] && TermOccurs(text, Terms.Terms[qsizetype(i)]))
                Found[i] = true;
        const qsizetype kept = qMin(Keep, Used);
        // The kept end can overlap the start of the window, which memcpy() does not allow.
        std::memmove(Window.data(), Window.constData() + Used - kept, size_t(kept));
        Used = kept;
        if (Terms.Mode == SearchMode::Any)
            return std::find(Found.begin(), Found.end(), true) != Found.end();
        // Without the empty test, a search with no terms would find no false entry and match every
        // body.
        return !Found.empty() && std::find(Found.begin(), Found.end(), false) == Found.end();
    }

    const SearchTerms &Terms;
    std::vector<bool> Found;
    QByteArray Window;
    qsizetype Used = 0;
    qsizetype Keep = 0; // a term that began in the window and ends after it
};

bool FieldMatches(const SearchTerms &terms, const char *header, int offset, int size) {
    char upper[QwkHeader::kToSize];
    static_assert(QwkHeader::kFromSize == QwkHeader::kToSize &&
                  QwkHeader::kSubjectSize == QwkHeader::kToSize);
    UpperSearchBytes(header + offset, size, upper);
    return terms.Matches(QByteArrayView(upper, size));
}

bool HeaderMatches(const SearchRequest &request, const char *header) {
    const SearchFields &fields = request.Fields;
    const SearchTerms &terms = request.Terms;
    return (fields.To && FieldMatches(terms, header, QwkHeader::kToOffset, QwkHeader::kToSize)) ||
           (fields.From && FieldMatches(terms, header, QwkHeader::kFromOffset, QwkHeader::kFromSize)) ||
           (fields.Subject &&
            FieldMatches(terms, header, QwkHeader::kSubjectOffset, QwkHeader::kSubjectSize));
}

// The low byte comes first: 0x2C, 0x01 gives 0x012C = 300. The casts to quint8 keep bytes of 128
// and up from turning negative.
quint16 ConferenceOf(const char *header) {
    return quint16(quint8(header[QwkHeader::kConferenceOffset]) |
                   quint8(header[QwkHeader::kConferenceOffset + 1]) << 8);
}

} // namespace

// An existing index keeps its own spelling, so the later rename replaces it and does not leave two
// files that differ in letter case.
QString SearchIndexName(const QString &workDir) {
    const QString found = FindFileNoCase(workDir, NdxFileName(kSearchConference));
    return found.isEmpty() ? kSearchNdxName : QFileInfo(found).fileName();
}

SearchResult SearchPacket(const SearchRequest &request, const SearchHooks &hooks) {
    SearchResult result;
    QFile file(request.MessagesPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        result.Problem = QStringLiteral("%1 cannot be read").arg(request.MessagesPath);
        return result;
    }
    const qint64 fileBlocks = file.size() / kBlockSize;
    SequentialBlocks blocks(file);
    EventTurns turns(hooks, fileBlocks);
    ResultWriter writer(request.WorkDir);
    BodyTest body(request.Terms);
    qint64 resumeFrom = 0; // the block after the last one skipped

    qint64 block = kFirstMessageBlock;
    while (block <= fileBlocks && !result.Stopped) {
        if (turns.StopAt(block)) {
            result.Stopped = true;
            break;
        }
        const char *header = blocks.Block(block);
        if (!header)
            break;
        const qint64 blocksLeft = fileBlocks - block + 1;
        // May be empty; it is dereferenced only after IsWalkableHeader() has accepted the block.
        const std::optional<qint64> count = PlainBlocksCount(header);
        if (!IsWalkableHeader(header, blocksLeft, block == resumeFrom)) {
            // Moves on by a single block and marks it as following a skipped one: with block 10
            // refused, block and resumeFrom both become 11. Once block 11 is accepted, block moves
            // past resumeFrom and the mark no longer applies.
            resumeFrom = ++block;
            continue;
        }
        // Counted before the conference filter, so messages of other conferences are included. A
        // negative Conference turns that filter off.
        ++result.Messages;
        const qint64 headerBlock = block;
        block += *count;
        if (request.Conference >= 0 && ConferenceOf(header) != request.Conference)
            continue;

        bool match = HeaderMatches(request, header);
        if (!match && request.Fields.Body) {
            body.Start();
            bool decided = false;
            for (qint64 text = headerBlock + 1; text < block && !decided; ++text) {
                if ((text - headerBlock) % kBlocksPerLook == 0 && turns.StopAt(text)) {
                    result.Stopped = true;
                    break;
                }
                const char *bytes = blocks.Block(text);
                if (!bytes)
                    break;
                // A block's text ends at its first NUL, but the blocks after it are still read.
                const char *nul = static_cast<const char *>(memchr(bytes, '\0', kBlockSize));
                decided = body.Add(bytes, nul ? nul - bytes : kBlockSize);
            }
            if (result.Stopped)
                break;
            // Unless a full window settled the matter, the text gathered last has not been
            // searched yet, and Matches() does that.
            match = decided || body.Matches();
        }
        if (!match)
            continue;
        result.Blocks << qint32(headerBlock);
        if (!writer.Add(qint32(headerBlock)))
            break;
    }
    const qint64 written = writer.Finish(result.Problem, result.IndexName);
    // A match enters Blocks before it is known to be on disk, so the list is cut to the records
    // the index really holds. It becomes empty if the index could not be put in place.
    result.Blocks.resize(qsizetype(written));
    return result;
}
