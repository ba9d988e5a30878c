// rvlzip: packs files into a plain zip archive that any mail door can read.
//
//   rvlzip ARCHIVE (@LISTFILE | FILE)... [LEVEL]
//
// A list file holds one path per line. Entries take the base name of each path only. LEVEL is one digit:
// 0 stores, 1 deflates fast, 2 deflates normally (the default), 3 deflates best. No zip64 records are
// written. The archive is built under a temporary name and replaces ARCHIVE only when complete, so a
// failure (exit status non-zero) never leaves a partial archive behind.

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Exit statuses: kExitUsage marks a mistake in the arguments themselves, such as two levels or an
// unknown one. Unreadable lists, refused inputs, an empty set of files and write errors give
// kExitFailed.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 2;
constexpr int kExitUsage = 3;

constexpr size_t kCopyBufferSize = 64 * 1024;
// Every entry gets this mode, whatever the permissions of the source file.
constexpr mode_t kEntryMode = 0644;
// The mode before the umask is applied: with a umask of 022 the archive ends up as 0644.
constexpr mode_t kArchiveMode = 0666;

static const char *const kProgram = "rvlzip";

// Ties a level digit from the command line to the libarchive option string that main hands to
// WriteArchive.
struct PackLevel {
    char digit;
    const char *options;
};

// The zip: prefix addresses an option to the zip writer and the exclamation mark switches it off.
// A digit without a row here is refused by main, so a new level needs only a new row, apart from
// the texts that name the range.
static const PackLevel kLevels[] = {
    {'0', "zip:!zip64,zip:compression=store"},
    {'1', "zip:!zip64,zip:compression=deflate,zip:compression-level=1"},
    {'2', "zip:!zip64,zip:compression=deflate,zip:compression-level=6"},
    {'3', "zip:!zip64,zip:compression=deflate,zip:compression-level=9"},
};
// Must have a row in kLevels, or a run without a level would end as a usage error.
constexpr char kDefaultLevel = '2';

struct InputFile {
    std::string path;
    std::string entryName;
};

static void Usage() {
    std::fprintf(stderr, "usage: %s ARCHIVE (@LISTFILE | FILE)... [LEVEL 0-3]\n", kProgram);
}

// Takes what follows the last slash: "a/b.txt" gives "b.txt", and a path without a slash comes
// back whole. A path ending in a slash gives an empty name, which cannot become an entry.
static std::string BaseName(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives a directory that can be joined with a slash and a name: "out.zip" gives ".", "/out.zip"
// gives "/" and "a/out.zip" gives "a".
static std::string DirectoryOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Folds only the ASCII letters, independent of the locale. Bytes above 0x7F have to match exactly,
// so accented letters that differ in case count as different names.
static bool SameNameIgnoringCase(const std::string &a, const std::string &b) {
    // The loop indexes both strings by the length of a, so the sizes have to be equal first.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// Appends the paths of a list to those already gathered, keeping their order. Blank lines are
// skipped and spaces are kept. The paths are used as they stand: relative ones start at the
// working directory, not at the list, and a line beginning with @ is a file name, not another
// list.
static bool ReadList(const std::string &listPath, std::vector<std::string> &paths) {
    std::FILE *list = std::fopen(listPath.c_str(), "rb");
    if (list == nullptr) {
        std::fprintf(stderr, "%s: cannot read list \"%s\": %s\n", kProgram, listPath.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::string line;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = std::fgetc(list)) != EOF) {
        if (c == '\n') {
            // Lists with CRLF line ends work too: "a.txt\r\n" yields "a.txt".
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                paths.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    // The last line may lack its newline, so whatever is left over is treated like a full line.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!line.empty())
        paths.push_back(line);
    // fgetc returns EOF for a read error as well as for the end, and the stream can only be asked
    // which it was before fclose.
    const bool ok = !std::ferror(list);
    std::fclose(list);
    if (!ok)
        std::fprintf(stderr, "%s: cannot read list \"%s\"\n", kProgram, listPath.c_str());
    return ok;
}

// Each input must be a readable plain file whose base name is not already taken (doors see names
// without case).
static bool CheckInputs(const std::vector<std::string> &paths, std::vector<InputFile> &inputs) {
    // The inputs accepted so far serve as the list of names taken. "a/README" followed by
    // "b/readme" is refused, and so is the same path given twice.
    for (const std::string &path : paths) {
        struct stat st;
        // stat follows symbolic links, so a link to a plain file is accepted and packed under the
        // name of the link.
        if (::stat(path.c_str(), &st) != 0) {
            std::fprintf(stderr, "%s: cannot find \"%s\": %s\n", kProgram, path.c_str(),
                         std::strerror(errno));
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "%s: \"%s\" is not a plain file\n", kProgram, path.c_str());
            return false;
        }
        const std::string name = BaseName(path);
        if (name.empty()) {
            std::fprintf(stderr, "%s: \"%s\" has no file name\n", kProgram, path.c_str());
            return false;
        }
        for (const InputFile &earlier : inputs) {
            if (SameNameIgnoringCase(earlier.entryName, name)) {
                std::fprintf(stderr, "%s: \"%s\" and \"%s\" have the same name\n", kProgram,
                             earlier.path.c_str(), path.c_str());
                return false;
            }
        }
        inputs.push_back({path, name});
    }
    return true;
}

// Why the archive was not made, repeated on the last line of standard error, where the caller looks.
static std::string failureReason;

// Keeps the first reason only, since later errors are often just consequences of it. A positive
// code is an errno value and gets the system's text; for other codes the text comes from
// libarchive itself.
static void NoteWriteFailure(archive *writer) {
    const int code = archive_errno(writer);
    if (failureReason.empty())
        failureReason = code > 0 ? std::strerror(code) : archive_error_string(writer);
}

// Copies one file into the archive as header, data and end of entry. The first failure clears ok,
// which skips the remaining steps but still reaches the release of the entry and the descriptor.
static bool AddFile(archive *writer, const InputFile &input) {
    const int fd = ::open(input.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot read \"%s\": %s\n", kProgram, input.path.c_str(),
                     std::strerror(errno));
        return false;
    }
    struct stat st;
    // Checked again on the open descriptor, because the path may have come to name something else
    // since CheckInputs. The size and time used below belong to the very file being read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "%s: \"%s\" is not a plain file\n", kProgram, input.path.c_str());
        ::close(fd);
        return false;
    }
    archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, input.entryName.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, kEntryMode);
    // The header announces this size before any data is read, so the loop below has to deliver
    // exactly as many bytes.
    archive_entry_set_size(entry, st.st_size);
    archive_entry_set_mtime(entry, st.st_mtim.tv_sec, 0);
    bool ok = archive_write_header(writer, entry) == ARCHIVE_OK;
    if (!ok)
        std::fprintf(stderr, "%s: cannot add \"%s\": %s\n", kProgram, input.path.c_str(),
                     archive_error_string(writer));
    static char buffer[kCopyBufferSize];
    off_t remaining = st.st_size;
    // Counts down from the announced size: 150000 bytes are read as 65536, 65536 and 18928 when no
    // read falls short. A file that grows meanwhile is cut at the announced size, and an empty one
    // skips the loop.
    while (ok && remaining > 0) {
        const size_t want =
            remaining < static_cast<off_t>(sizeof buffer) ? static_cast<size_t>(remaining) : sizeof buffer;
        const ssize_t n = ::read(fd, buffer, want);
        // A signal interrupted the read before any data arrived, so the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A file that shrank while packing would leave its entry short.
            std::fprintf(stderr, "%s: cannot read \"%s\"%s%s\n", kProgram, input.path.c_str(),
                         n < 0 ? ": " : "", n < 0 ? std::strerror(errno) : "");
            ok = false;
            break;
        }
        if (archive_write_data(writer, buffer, static_cast<size_t>(n)) != n) {
            std::fprintf(stderr, "%s: cannot write \"%s\": %s\n", kProgram, input.entryName.c_str(),
                         archive_error_string(writer));
            NoteWriteFailure(writer);
            ok = false;
            break;
        }
        remaining -= n;
    }
    // Ending the entry can push out data the compressor still holds, so a write error may first
    // show here although every block was accepted.
    if (ok && archive_write_finish_entry(writer) != ARCHIVE_OK) {
        std::fprintf(stderr, "%s: cannot write \"%s\": %s\n", kProgram, input.entryName.c_str(),
                     archive_error_string(writer));
        NoteWriteFailure(writer);
        ok = false;
    }
    archive_entry_free(entry);
    ::close(fd);
    return ok;
}

// Writes all entries to fd in the order of inputs. The descriptor stays open, as main still has to
// sync and close it.
static bool WriteArchive(int fd, const std::vector<InputFile> &inputs, const char *options) {
    archive *writer = archive_write_new();
    bool ok = archive_write_set_format_zip(writer) == ARCHIVE_OK;
    // libarchive accepts options only before the archive is opened. Anything but ARCHIVE_OK stops
    // the run, so an option that is not supported cannot be quietly ignored.
    if (ok && archive_write_set_options(writer, options) != ARCHIVE_OK) {
        std::fprintf(stderr, "%s: %s\n", kProgram, archive_error_string(writer));
        ok = false;
    }
    ok = ok && archive_write_open_fd(writer, fd) == ARCHIVE_OK;
    for (const InputFile &input : inputs) {
        if (!ok)
            break;
        ok = AddFile(writer, input);
    }
    // Closing writes the zip's central directory, without which the entries cannot be listed, so
    // its result counts as much as that of the data. It is called after a failure too, but then
    // reports nothing, as the cause has already been printed.
    if (archive_write_close(writer) != ARCHIVE_OK && ok) {
        std::fprintf(stderr, "%s: cannot finish the archive: %s\n", kProgram, archive_error_string(writer));
        NoteWriteFailure(writer);
        ok = false;
    }
    archive_write_free(writer);
    return ok;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        Usage();
        return kExitUsage;
    }
    const std::string archivePath = argv[1];
    std::vector<std::string> paths;
    // Zero means no level was given yet; the level 0 is the character '0', which differs from it.
    char levelDigit = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Any single digit counts as a level, so that 7 gets a clear refusal below instead of
        // being looked up as a file. A file with such a name has to be given as "./7".
        if (arg.size() == 1 && arg[0] >= '0' && arg[0] <= '9') {
            if (levelDigit != 0) {
                Usage();
                return kExitUsage;
            }
            levelDigit = arg[0];
        } else if (arg.size() > 1 && arg[0] == '@') {
            // A lone "@" does not get here and is taken as a file name.
            if (!ReadList(arg.substr(1), paths))
                return kExitFailed;
        } else if (!arg.empty()) {
            paths.push_back(arg);
        }
    }
    if (levelDigit == 0)
        levelDigit = kDefaultLevel;
    const char *options = nullptr;
    for (const PackLevel &level : kLevels) {
        if (level.digit == levelDigit)
            options = level.options;
    }
    if (options == nullptr) {
        std::fprintf(stderr, "%s: level %c is not one of 0, 1, 2, 3\n", kProgram, levelDigit);
        return kExitUsage;
    }
    if (paths.empty()) {
        std::fprintf(stderr, "%s: no files to pack into \"%s\"\n", kProgram, archivePath.c_str());
        return kExitFailed;
    }
    std::vector<InputFile> inputs;
    // All inputs are checked before anything is created, so a refused file leaves the archive's
    // directory untouched.
    if (!CheckInputs(paths, inputs))
        return kExitFailed;

    // The temporary file lies beside the archive because rename cannot cross file systems. mkstemp
    // replaces the X's within the string, so tempPath then holds the real name.
    std::string tempPath = DirectoryOf(archivePath) + "/.rvlzip-XXXXXX";
    const int fd = ::mkstemp(tempPath.data());
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot create \"%s\": %s\n", kProgram, archivePath.c_str(),
                     std::strerror(errno));
        return kExitFailed;
    }
    // The umask can only be read by setting it, so it is put back at once. It is needed because
    // mkstemp creates files with mode 0600, which would keep other users from reading the archive.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, kArchiveMode & ~mask) == 0;
    ok = ok && WriteArchive(fd, inputs, options);
    // The data has to reach the disk before the rename, or a crash could leave the archive's name
    // on an incomplete file.
    if (ok && ::fsync(fd) != 0) {
        failureReason = std::strerror(errno);
        ok = false;
    }
    // Some file systems report a failed write only at close, so this too has to succeed before the
    // rename.
    if (::close(fd) != 0) {
        if (failureReason.empty())
            failureReason = std::strerror(errno);
        ok = false;
    }
    // rename replaces an existing archive in one step; until then the old one stays whole, and
    // could even be one of the inputs.
    if (ok && ::rename(tempPath.c_str(), archivePath.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot create \"%s\": %s\n", kProgram, archivePath.c_str(),
                     std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        if (failureReason.empty())
            std::fprintf(stderr, "%s: \"%s\" was not made\n", kProgram, archivePath.c_str());
        else
            std::fprintf(stderr, "%s: \"%s\" was not made: %s\n", kProgram, archivePath.c_str(),
                         failureReason.c_str());
        return kExitFailed;
    }
    return kExitOk;
}
