#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

struct RunState;

// What an ANSI viewer shows; the kind decides its context menu and what Next and Previous do.
enum class AnsiKind : int {
    News = 1,
    Bulletin = 2,
    NewFiles = 3,
    Welcome = 4,
    Goodbye = 5,
    SessionLog = 6,
    Message = 7,
};

// Full path of the packet's file of that kind in the work directory, found ignoring case; empty
// when the packet names none or no entry has the name. The entry may still be no regular file:
// opening it says so. textFiles is the packet's text-file table. Bulletins and messages have no
// single file: empty.
QString PacketTextFile(const QString &workDir, const QStringList &textFiles, AnsiKind kind);

// Bare names of the "BLT*.*" files, ignoring case, with runs of digits compared by their value,
// so that BLT-0.2 comes before BLT-0.10.
QStringList ListBulletins(const QString &workDir);
// Below, equal to or above zero as a sorts before, with or after b in that order.
int CompareBulletinNames(const QString &a, const QString &b);

// A regular file, not a link, a directory or a device.
bool IsRegularFile(const QString &path);

// Copies a DOS text file without its escape sequences: each ESC with what follows it up to and
// including the first letter, or to the end of its line. The copy is UTF-8, decoded from the PC
// character set, with the line ends of the source; nothing after a DOS end-of-file byte. On failure
// false, error saying why, and no destination file is left behind.
bool StripAnsiCodes(const QString &source, const QString &destination, QString *error = nullptr);

// A name n + ".TXT" (n from 0 to 65534, trying from start on, or from a random n when start is
// negative) that no entry of dir has, ignoring case; empty when every one is taken.
QString FreeTextFileName(const QString &dir, int start = -1);

// Writes a whole file through a new file renamed over the old one; the reason when it fails.
QString WriteWholeFile(const QString &path, const QByteArray &data);

// The texts of the BBS information controls 600 to 623, in order.
QStringList BbsInfoTexts(const RunState &run, const QStringList &textFiles);
constexpr int kFirstBbsInfoControl = 600;
constexpr int kBbsInfoControls = 24;
