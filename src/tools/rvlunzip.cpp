// rvlunzip: unpacks a mail packet into one directory, as plain files under their base names.
//
//   rvlunzip [-o] [--lower-limit NAME=N]... [--] ARCHIVE [DIRECTORY]
//
// The archive type is found from its content (zip, lzh, 7z, rar, cab, tar ...), never from its name.
// Entries that could reach outside DIRECTORY or are not plain files are skipped with a line on stderr.
// Names that are not UTF-8 are taken as code page 437, as zip archives without the UTF-8 flag mean them,
// and written as UTF-8. Existing files are replaced (-o is accepted and is the only behaviour).
//
// A file that already exists is written under a temporary name and replaced only once the whole archive
// has been read; new names are written in place and removed again if the run stops, so a run that
// stops leaves nothing behind and replaces nothing. It stops when a limit
// below is passed (counted from what is really written, never from the archive's size fields), when a
// file cannot be written, and when two entries have one base name ignoring case. --lower-limit makes a
// limit stricter for tests (entries, bytes, ratio-from, ratio); it never loosens one.
//
// Exit status: 0 when files were written, 1 when some were written but the archive was damaged, 2 when
// nothing usable was written, 3 for a wrong command line, 4 when DIRECTORY or a file in it could not be
// written (a full disk, say), 5 when a limit was passed, 6 when two entries have one name. The last line on
// stderr of a run that ends with 4, 5 or 6 says why.

#include "platform/cp437_table.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

constexpr int kExitOk = 0;
constexpr int kExitDamaged = 1;
constexpr int kExitNothingWritten = 2;
constexpr int kExitUsage = 3;
constexpr int kExitWriteError = 4;
constexpr int kExitTooLarge = 5;
constexpr int kExitSameName = 6;

// An index file for each of the 65,000 conference numbers a packet can name, and room for its other files.
constexpr std::uint64_t kMaxEntries = 70000;
// Far above any real packet, and all that a classic zip without zip64 can describe.
constexpr std::uint64_t kMaxTotalBytes = std::uint64_t(4) << 30;
// Room the rest of the system keeps on the disk, so an unpack never fills it for everyone.
constexpr std::uint64_t kFreeSpaceReserve = std::uint64_t(64) << 20;
// Small files of blanks pack very tightly and harm nobody; only large ones can flood a disk.
constexpr std::uint64_t kRatioCheckFrom = std::uint64_t(1) << 20;
// Deflate reaches about 1030:1 only on filler such as runs of zeros; real mail stays far below it.
constexpr std::uint64_t kMaxRatio = 1000;

constexpr size_t kCopyBufferSize = 64 * 1024;
constexpr int kTempNameTries = 100;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kDirMode = 0755;
constexpr std::uint64_t kMegabyte = std::uint64_t(1) << 20;
// NAME_MAX of the file systems the work directory may be on; code page 437 names grow as UTF-8.
constexpr size_t kLongestName = 255;

static const char *const kProgram = "rvlunzip";

struct Limits {
    std::uint64_t entries = kMaxEntries;
    std::uint64_t totalBytes = kMaxTotalBytes;
    std::uint64_t ratioFrom = kRatioCheckFrom;
    std::uint64_t ratio = kMaxRatio;
};

enum class NameVerdict { Ok, Empty, Absolute, Parent, ControlCharacter };

static void Usage() {
    std::fprintf(stderr, "usage: %s [-o] [--lower-limit NAME=N]... [--] ARCHIVE [DIRECTORY]\n", kProgram);
}

static bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Archives made on DOS use "\" and drive letters, so both count as path syntax here.
static NameVerdict BaseNameOf(const std::string &path, std::string &base) {
    base.clear();
    if (path.empty())
        return NameVerdict::Empty;
    if (IsSeparator(path[0]))
        return NameVerdict::Absolute;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return NameVerdict::Absolute;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        const std::string part = path.substr(start, end - start);
        if (part == "..")
            return NameVerdict::Parent;
        if (!part.empty() && part != ".")
            base = part;
        else if (end == path.size())
            base.clear();
        start = end + 1;
    }
    if (base.empty())
        return NameVerdict::Empty;
    for (unsigned char c : base) {
        if (c < 0x20 || c == 0x7F)
            return NameVerdict::ControlCharacter;
    }
    return NameVerdict::Ok;
}

static const char *VerdictText(NameVerdict verdict) {
    switch (verdict) {
    case NameVerdict::Empty:
        return "no file name";
    case NameVerdict::Absolute:
        return "absolute path";
    case NameVerdict::Parent:
        return "path with \"..\"";
    case NameVerdict::ControlCharacter:
        return "control character in name";
    case NameVerdict::Ok:
        break;
    }
    return "";
}

// The length of the well-formed UTF-8 sequence at text[i], or 0: no overlong forms, no surrogates.
static size_t Utf8SequenceAt(const std::string &text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    }
    return length;
}

static bool IsUtf8(const std::string &text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceAt(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

static void AppendUtf8(std::string &out, char16_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A name the archive did not mark as UTF-8 is code page 437, as DOS wrote it.
static std::string NameAsUtf8(const std::string &raw) {
    if (IsUtf8(raw))
        return raw;
    std::string out;
    for (unsigned char c : raw)
        AppendUtf8(out, c < 0x80 ? char16_t(c) : kCp437High[c - 0x80]);
    return out;
}

// Blanks, including the no-break space that code page 437 has at 0xFF.
static bool IsOnlyBlanks(const std::string &utf8) {
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == ' ')
            continue;
        if (utf8.compare(i, 2, "\xC2\xA0") == 0) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

// Names that differ only in ASCII case are one file on the systems mail doors were written for.
static std::string FoldedName(const std::string &name) {
    std::string folded = name;
    for (char &c : folded) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

// The text for an entry that is not a plain file, or nullptr for a plain file or a directory.
static const char *SpecialEntryText(archive_entry *entry) {
    if (archive_entry_hardlink(entry) != nullptr)
        return "hard link";
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
        return nullptr;
    case AE_IFLNK:
        return "symbolic link";
    case AE_IFCHR:
    case AE_IFBLK:
        return "device";
    case AE_IFIFO:
        return "fifo";
    case AE_IFSOCK:
        return "socket";
    default:
        return "not a plain file";
    }
}

// Names come from the archive: control characters are shown as \xNN so they cannot act on a terminal.
// The C1 controls U+0080 to U+009F, which some terminals obey as escape sequences, as UTF-8: C2 80 to C2 9F.
static bool IsC1ControlAt(const std::string &utf8, size_t i) {
    return i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i]) == 0xC2 &&
           static_cast<unsigned char>(utf8[i + 1]) >= 0x80 && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
}

static bool HasC1Control(const std::string &utf8) {
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (IsC1ControlAt(utf8, i))
            return true;
    }
    return false;
}

static std::string Printable(const std::string &name) {
    static const char kHex[] = "0123456789ABCDEF";
    const std::string utf8 = NameAsUtf8(name);
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7F || IsC1ControlAt(utf8, i)) {
            const auto shown = IsC1ControlAt(utf8, i) ? static_cast<unsigned char>(utf8[++i]) : c;
            out += "\\x";
            out += kHex[shown >> 4];
            out += kHex[shown & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

static void Skip(const std::string &name, const char *why) {
    std::fprintf(stderr, "%s: skipped \"%s\": %s\n", kProgram, Printable(name).c_str(), why);
}

static std::string SizeText(std::uint64_t bytes) {
    if (bytes >= kMegabyte)
        return std::to_string(bytes / kMegabyte) + " MB";
    return std::to_string(bytes) + " bytes";
}

static bool MakeDirectories(const std::string &path) {
    std::string built;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            built = path.substr(0, i);
            if (::mkdir(built.c_str(), kDirMode) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

static int OpenTargetDirectory(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && MakeDirectories(path))
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// A fresh file in the target directory; renaming it over the name never follows a link already there.
static int CreateTempFile(int dirFd, std::string &tempName) {
    static unsigned counter = 0;
    static const std::string prefix = ".rvlunzip-" + std::to_string(::getpid()) + "-";
    for (int i = 0; i < kTempNameTries; ++i) {
        tempName = prefix + std::to_string(counter++);
        const int fd = ::openat(dirFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                kFileMode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

static bool WriteAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

static std::uint64_t RoundUp(std::uint64_t bytes, std::uint64_t block) {
    return (bytes + block - 1) / block * block;
}

// One run over an archive into one directory.
class Unpacker {
public:
    enum class Stop { None, WriteError, TooLarge, SameName };

    Unpacker(archive *reader, int dirFd, const std::string &targetPath, const Limits &limits)
        : Reader(reader), DirFd(dirFd), TargetPath(targetPath), Limit(limits) {
        // Files take whole blocks, so what the disk can spare is counted in blocks.
        struct statvfs disk {};
        if (::fstatvfs(dirFd, &disk) == 0) {
            BlockSize = disk.f_frsize > 0 ? disk.f_frsize : 1;
            const std::uint64_t freeBytes = std::uint64_t(disk.f_bavail) * BlockSize;
            DiskBudget = freeBytes > kFreeSpaceReserve ? freeBytes - kFreeSpaceReserve : 0;
        }
    }

    enum class EntryResult { Written, Failed, ArchiveBroken, Stopped };

    // Every entry counts, skipped ones too, so a flood of links or folders ends as soon as files would.
    bool CountEntry() {
        if (++Entries <= Limit.entries)
            return true;
        StopWith(Stop::TooLarge, "more than " + std::to_string(Limit.entries) + " entries");
        return false;
    }

    // Writes one entry; one that waits under a temporary name gets its own in Finish().
    EntryResult Extract(archive_entry *entry, const std::string &name, const std::string &base) {
        const std::string folded = FoldedName(base);
        if (const auto earlier = Seen.find(folded); earlier != Seen.end()) {
            std::string both = "\"" + Printable(earlier->second) + "\"";
            if (earlier->second != base)
                both += " and \"" + Printable(base) + "\"";
            return StopWith(Stop::SameName, both);
        }
        Seen.emplace(folded, base);

        // A name not there yet is written in place (nothing to replace, one rename less per entry);
        // only a file that already exists waits under a temporary name until the archive is whole.
        std::string tempName = base;
        int fd =
            ::openat(DirFd, base.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
        if (fd < 0 && errno == EEXIST)
            fd = CreateTempFile(DirFd, tempName);
        if (fd < 0) {
            const int error = errno;
            return StopWith(Stop::WriteError, "cannot create \"" + Printable(base) + "\" in \"" + TargetPath +
                                                  "\": " + std::strerror(error));
        }
        Pending.push_back({tempName, base, {}});

        static char buffer[kCopyBufferSize];
        const la_int64_t consumedBefore = archive_filter_bytes(Reader, -1);
        std::uint64_t entryBytes = 0;
        EntryResult result = EntryResult::Written;
        for (;;) {
            const la_ssize_t n = archive_read_data(Reader, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0) {
                std::fprintf(stderr, "%s: cannot read \"%s\": %s\n", kProgram, Printable(name).c_str(),
                             archive_error_string(Reader));
                result = n == ARCHIVE_FATAL ? EntryResult::ArchiveBroken : EntryResult::Failed;
                break;
            }
            entryBytes += std::uint64_t(n);
            if (const std::string why = LimitPassed(base, entryBytes, consumedBefore); !why.empty()) {
                ::close(fd);
                return StopWith(Stop::TooLarge, why);
            }
            if (!WriteAll(fd, buffer, static_cast<size_t>(n))) {
                const int error = errno;
                ::close(fd);
                return StopWith(Stop::WriteError, "cannot write \"" + Printable(base) + "\" in \"" +
                                                      TargetPath + "\": " + std::strerror(error));
            }
        }
        if (result == EntryResult::Written && archive_entry_mtime_is_set(entry)) {
            timespec times[2];
            times[0].tv_sec = 0;
            times[0].tv_nsec = UTIME_OMIT;
            times[1].tv_sec = archive_entry_mtime(entry);
            times[1].tv_nsec = archive_entry_mtime_nsec(entry);
            ::futimens(fd, times);
        }
        if (::close(fd) != 0 && result == EntryResult::Written) {
            const int error = errno;
            return StopWith(Stop::WriteError, "cannot write \"" + Printable(base) + "\" in \"" + TargetPath +
                                                  "\": " + std::strerror(error));
        }
        if (result != EntryResult::Written) {
            ::unlinkat(DirFd, tempName.c_str(), 0);
            Pending.pop_back();
            Seen.erase(folded);
            return result;
        }
        TotalBytes += entryBytes;
        DiskBytes += RoundUp(entryBytes, BlockSize);
        return result;
    }

    // Gives every written file its own name, replacing what was there.
    bool Finish() {
        for (size_t i = 0; i < Pending.size(); ++i) {
            PendingFile &file = Pending[i];
            if (file.temp == file.base)
                continue;
            // The file being replaced steps aside first, so a later failure can put it back.
            std::string backup;
            const int reserved = CreateTempFile(DirFd, backup);
            bool ok = reserved >= 0;
            if (reserved >= 0)
                ::close(reserved);
            ok = ok && ::renameat(DirFd, file.base.c_str(), DirFd, backup.c_str()) == 0;
            if (ok)
                file.backup = backup;
            else if (reserved >= 0)
                ::unlinkat(DirFd, backup.c_str(), 0);
            ok = ok && ::renameat(DirFd, file.temp.c_str(), DirFd, file.base.c_str()) == 0;
            if (!ok) {
                const int error = errno;
                const std::string name = file.base;
                RollBack(i);
                StopWith(Stop::WriteError, "cannot replace \"" + Printable(name) + "\" in \"" + TargetPath +
                                               "\": " + std::strerror(error));
                return false;
            }
        }
        for (const PendingFile &file : Pending)
            if (!file.backup.empty())
                ::unlinkat(DirFd, file.backup.c_str(), 0);
        return true;
    }

    size_t WrittenCount() const { return Pending.size(); }
    Stop Stopped() const { return Why; }
    const std::string &StopReason() const { return Reason; }

private:
    struct PendingFile {
        std::string temp;
        std::string base;
        std::string backup; // the file it replaced, until the whole archive is in place
    };

    // Undoes the renames of Finish() up to and including entry `failed`: new names go, replaced
    // files come back. What is left pending is the entries not yet renamed.
    void RollBack(size_t failed) {
        for (size_t k = failed + 1; k-- > 0;) {
            const PendingFile &file = Pending[k];
            if (!file.backup.empty())
                ::renameat(DirFd, file.backup.c_str(), DirFd, file.base.c_str());
            else if (k < failed)
                ::unlinkat(DirFd, file.base.c_str(), 0);
        }
        Pending.erase(Pending.begin(), Pending.begin() + std::ptrdiff_t(failed));
    }

    // The reason a limit is passed once this entry holds entryBytes, or an empty text.
    std::string LimitPassed(const std::string &base, std::uint64_t entryBytes,
                            la_int64_t consumedBefore) const {
        if (TotalBytes + entryBytes > Limit.totalBytes)
            return "more than " + SizeText(Limit.totalBytes) + " in all";
        if (DiskBytes + RoundUp(entryBytes, BlockSize) > DiskBudget)
            return DiskBudget == 0 ? "the disk has less than " + SizeText(kFreeSpaceReserve) + " free"
                                   : "more than the " + SizeText(DiskBudget) + " the disk can spare";
        if (entryBytes > Limit.ratioFrom) {
            const la_int64_t consumed = archive_filter_bytes(Reader, -1) - consumedBefore;
            if (consumed <= 0 || entryBytes > Limit.ratio * std::uint64_t(consumed))
                return "\"" + Printable(base) + "\" is packed more than " + std::to_string(Limit.ratio) +
                       " to 1";
        }
        return {};
    }

    EntryResult StopWith(Stop why, const std::string &reason) {
        Why = why;
        Reason = reason;
        for (const PendingFile &file : Pending)
            ::unlinkat(DirFd, file.temp.c_str(), 0);
        Pending.clear();
        return EntryResult::Stopped;
    }

    archive *Reader;
    int DirFd;
    std::string TargetPath;
    Limits Limit;
    std::uint64_t BlockSize = 1;
    std::uint64_t DiskBudget = UINT64_MAX;
    std::uint64_t Entries = 0;
    std::uint64_t TotalBytes = 0;
    std::uint64_t DiskBytes = 0;
    std::vector<PendingFile> Pending;
    std::unordered_map<std::string, std::string> Seen;
    Stop Why = Stop::None;
    std::string Reason;
};

static archive *OpenReader(const std::string &path) {
    archive *reader = archive_read_new();
    // Only real archive formats: mtree, for one, would copy files named in it from this machine.
    archive_read_support_format_zip(reader);
    archive_read_support_format_7zip(reader);
    archive_read_support_format_lha(reader);
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
    archive_read_support_format_cab(reader);
    archive_read_support_format_tar(reader);
    archive_read_support_format_cpio(reader);
    archive_read_support_format_iso9660(reader);
    archive_read_support_format_xar(reader);
    archive_read_support_filter_gzip(reader);
    archive_read_support_filter_bzip2(reader);
    archive_read_support_filter_xz(reader);
    archive_read_support_filter_lzma(reader);
    archive_read_support_filter_compress(reader);
    if (archive_read_open_filename(reader, path.c_str(), kCopyBufferSize) != ARCHIVE_OK) {
        std::fprintf(stderr, "%s: cannot read \"%s\": %s\n", kProgram, path.c_str(),
                     archive_error_string(reader));
        archive_read_free(reader);
        return nullptr;
    }
    return reader;
}

// "NAME=N" of --lower-limit: a value above the built-in limit leaves that limit as it is.
static bool LowerLimit(const std::string &setting, Limits &limits) {
    const size_t equals = setting.find('=');
    if (equals == std::string::npos || equals + 1 == setting.size())
        return false;
    const std::string name = setting.substr(0, equals);
    const std::string digits = setting.substr(equals + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 18)
        return false;
    const std::uint64_t value = std::strtoull(digits.c_str(), nullptr, 10);
    std::uint64_t *limit = nullptr;
    if (name == "entries")
        limit = &limits.entries;
    else if (name == "bytes")
        limit = &limits.totalBytes;
    else if (name == "ratio-from")
        limit = &limits.ratioFrom;
    else if (name == "ratio" && value > 0)
        limit = &limits.ratio;
    if (limit == nullptr)
        return false;
    *limit = std::min(*limit, value);
    return true;
}

// libarchive hands out names in the locale's character set; in a UTF-8 locale names marked as UTF-8 stay as
// they are and unmarked ones come as their raw bytes, which NameAsUtf8 then reads.
static void UseUtf8Names() {
    for (const char *locale : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, locale) != nullptr)
            return;
    }
}

int main(int argc, char **argv) {
    UseUtf8Names();
    std::string archivePath;
    std::string targetPath;
    Limits limits;
    int positional = 0;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg == "-o") {
            // Replacing existing files is what this program always does.
        } else if (!optionsDone && arg == "--lower-limit") {
            if (i + 1 >= argc || !LowerLimit(argv[i + 1], limits)) {
                std::fprintf(stderr, "%s: --lower-limit takes entries=N, bytes=N, ratio-from=N or ratio=N\n",
                             kProgram);
                return kExitUsage;
            }
            ++i;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "%s: unknown option \"%s\"\n", kProgram, arg.c_str());
            Usage();
            return kExitUsage;
        } else if (positional == 0) {
            archivePath = arg;
            ++positional;
        } else if (positional == 1) {
            targetPath = arg;
            ++positional;
        } else {
            Usage();
            return kExitUsage;
        }
    }
    if (archivePath.empty()) {
        Usage();
        return kExitUsage;
    }
    if (targetPath.empty())
        targetPath = ".";

    const int dirFd = OpenTargetDirectory(targetPath);
    if (dirFd < 0) {
        std::fprintf(stderr, "%s: cannot use directory \"%s\": %s\n", kProgram, targetPath.c_str(),
                     std::strerror(errno));
        return kExitWriteError;
    }
    archive *reader = OpenReader(archivePath);
    if (reader == nullptr) {
        ::close(dirFd);
        return kExitNothingWritten;
    }

    Unpacker unpacker(reader, dirFd, targetPath, limits);
    bool damaged = false;
    for (;;) {
        archive_entry *entry = nullptr;
        const int r = archive_read_next_header(reader, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r == ARCHIVE_RETRY)
            continue;
        if (r == ARCHIVE_FATAL) {
            std::fprintf(stderr, "%s: damaged archive \"%s\": %s\n", kProgram, archivePath.c_str(),
                         archive_error_string(reader));
            damaged = true;
            break;
        }
        const char *rawName = archive_entry_pathname(entry);
        const std::string name = rawName != nullptr ? rawName : "";
        if (!unpacker.CountEntry())
            break;
        if (r == ARCHIVE_FAILED) {
            Skip(name, archive_error_string(reader));
            damaged = true;
            continue;
        }
        if (archive_entry_filetype(entry) == AE_IFDIR && archive_entry_hardlink(entry) == nullptr)
            continue;
        if (const char *why = SpecialEntryText(entry)) {
            Skip(name, why);
            continue;
        }
        std::string rawBase;
        const NameVerdict verdict = BaseNameOf(name, rawBase);
        if (verdict != NameVerdict::Ok) {
            Skip(name, VerdictText(verdict));
            continue;
        }
        const std::string base = NameAsUtf8(rawBase);
        if (HasC1Control(base)) {
            Skip(name, VerdictText(NameVerdict::ControlCharacter));
            continue;
        }
        if (IsOnlyBlanks(base)) {
            Skip(name, "name is only blanks");
            continue;
        }
        if (base.size() > kLongestName) {
            Skip(name, "name too long");
            continue;
        }
        if (archive_entry_is_encrypted(entry)) {
            Skip(name, "encrypted");
            continue;
        }
        const Unpacker::EntryResult result = unpacker.Extract(entry, name, base);
        if (result == Unpacker::EntryResult::Stopped)
            break;
        if (result == Unpacker::EntryResult::ArchiveBroken) {
            damaged = true;
            break;
        }
        if (result == Unpacker::EntryResult::Failed)
            damaged = true;
    }
    archive_read_free(reader);
    if (unpacker.Stopped() == Unpacker::Stop::None)
        unpacker.Finish();
    ::close(dirFd);

    switch (unpacker.Stopped()) {
    case Unpacker::Stop::None:
        break;
    case Unpacker::Stop::WriteError:
        std::fprintf(stderr, "%s: %s\n", kProgram, unpacker.StopReason().c_str());
        return kExitWriteError;
    case Unpacker::Stop::TooLarge:
        std::fprintf(stderr, "%s: too large to unpack: %s\n", kProgram, unpacker.StopReason().c_str());
        return kExitTooLarge;
    case Unpacker::Stop::SameName:
        std::fprintf(stderr, "%s: two files named %s\n", kProgram, unpacker.StopReason().c_str());
        return kExitSameName;
    }
    if (unpacker.WrittenCount() == 0) {
        std::fprintf(stderr, "%s: nothing unpacked from \"%s\"\n", kProgram, archivePath.c_str());
        return kExitNothingWritten;
    }
    return damaged ? kExitDamaged : kExitOk;
}
