// rvlunzip: unpacks a mail packet into one directory, as plain files under their base names.
//
//   rvlunzip [-o] [--] ARCHIVE [DIRECTORY]
//
// The archive type is found from its content (zip, lzh, 7z, rar, cab, tar ...), never from its name.
// Entries that could reach outside DIRECTORY or are not plain files are skipped with a line on stderr.
// Existing files are replaced (-o is accepted and is the only behaviour). Exit status: 0 when files were
// written, 1 when some were written but the archive was damaged, 2 when nothing usable was written,
// 3 for a wrong command line.

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr int kExitOk = 0;
constexpr int kExitDamaged = 1;
constexpr int kExitNothingWritten = 2;
constexpr int kExitUsage = 3;

constexpr size_t kCopyBufferSize = 64 * 1024;
constexpr int kTempNameTries = 100;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kDirMode = 0755;

static const char *const kProgram = "rvlunzip";

enum class NameVerdict { Ok, Empty, Absolute, Parent, ControlCharacter };

static void Usage() {
    std::fprintf(stderr, "usage: %s [-o] [--] ARCHIVE [DIRECTORY]\n", kProgram);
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
static std::string Printable(const std::string &name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

static void Skip(const std::string &name, const char *why) {
    std::fprintf(stderr, "%s: skipped \"%s\": %s\n", kProgram, Printable(name).c_str(), why);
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

// A fresh file beside the destination; renaming it over the name never follows a link already there.
static int CreateTempFile(int dirFd, std::string &tempName) {
    static unsigned counter = 0;
    for (int i = 0; i < kTempNameTries; ++i) {
        tempName = ".rvlunzip-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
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

enum class EntryResult { Written, Failed, ArchiveBroken };

static EntryResult ExtractEntry(archive *reader, archive_entry *entry, int dirFd, const std::string &name,
                                const std::string &base) {
    std::string tempName;
    const int fd = CreateTempFile(dirFd, tempName);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot create a file for \"%s\": %s\n", kProgram, Printable(name).c_str(),
                     std::strerror(errno));
        return EntryResult::Failed;
    }
    static char buffer[kCopyBufferSize];
    EntryResult result = EntryResult::Written;
    for (;;) {
        const la_ssize_t n = archive_read_data(reader, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            std::fprintf(stderr, "%s: cannot read \"%s\": %s\n", kProgram, Printable(name).c_str(),
                         archive_error_string(reader));
            result = n == ARCHIVE_FATAL ? EntryResult::ArchiveBroken : EntryResult::Failed;
            break;
        }
        if (!WriteAll(fd, buffer, static_cast<size_t>(n))) {
            std::fprintf(stderr, "%s: cannot write \"%s\": %s\n", kProgram, base.c_str(),
                         std::strerror(errno));
            result = EntryResult::Failed;
            break;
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
        std::fprintf(stderr, "%s: cannot write \"%s\": %s\n", kProgram, base.c_str(), std::strerror(errno));
        result = EntryResult::Failed;
    }
    if (result == EntryResult::Written && ::renameat(dirFd, tempName.c_str(), dirFd, base.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot replace \"%s\": %s\n", kProgram, base.c_str(), std::strerror(errno));
        result = EntryResult::Failed;
    }
    if (result != EntryResult::Written)
        ::unlinkat(dirFd, tempName.c_str(), 0);
    return result;
}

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

int main(int argc, char **argv) {
    std::string archivePath;
    std::string targetPath;
    int positional = 0;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg == "-o") {
            // Replacing existing files is what this program always does.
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
        return kExitNothingWritten;
    }
    archive *reader = OpenReader(archivePath);
    if (reader == nullptr) {
        ::close(dirFd);
        return kExitNothingWritten;
    }

    int written = 0;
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
        std::string base;
        const NameVerdict verdict = BaseNameOf(name, base);
        if (verdict != NameVerdict::Ok) {
            Skip(name, VerdictText(verdict));
            continue;
        }
        if (archive_entry_is_encrypted(entry)) {
            Skip(name, "encrypted");
            continue;
        }
        const EntryResult result = ExtractEntry(reader, entry, dirFd, name, base);
        if (result == EntryResult::Written) {
            ++written;
        } else if (result == EntryResult::ArchiveBroken) {
            damaged = true;
            break;
        } else {
            damaged = true;
        }
    }
    archive_read_free(reader);
    ::close(dirFd);

    if (written == 0) {
        std::fprintf(stderr, "%s: nothing unpacked from \"%s\"\n", kProgram, archivePath.c_str());
        return kExitNothingWritten;
    }
    return damaged ? kExitDamaged : kExitOk;
}
