#pragma once
// Files of lines the user keeps: "WhoTo.Rvl", "Subject.Rvl", word lists, tagline files. One rule
// reads and writes them all so that no entry is ever cut, joined or re-encoded behind the user's back.
#include "write/text_files.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// A file larger than this is read only as far as its lines are whole within it, and never written.
constexpr qint64 kMaxListFileBytes = 16 * 1024 * 1024;

enum class ListFileEncoding { Utf8, PcSet };

struct ListFile {
    QStringList Entries; // every line, empty ones included, in file order
    ListFileEncoding Encoding = ListFileEncoding::Utf8;
    bool Bom = false;      // the file began with a UTF-8 byte order mark, written back in front
    bool Exists = false;   // false for a missing file, which reads as an empty list
    bool TooLarge = false; // only the start was read; writing is refused
};

// Lines end in CR LF, LF or CR; the last may lack an end; a ^Z as the very last byte ends the file.
// UTF-8 when the bytes after the mark are valid UTF-8, else the PC character set. NULs are kept.
ListFile DecodeListFile(QByteArrayView bytes);
// The file's bytes: the mark when it had one, then each entry + CR LF in its encoding ("?" for a
// character the PC set lacks). A CR or LF inside an entry is written as a blank.
QByteArray EncodeListFile(const ListFile &file);

struct ListFileResult {
    bool Ok = false;
    ListFile File;
    QString Error; // for a message box: path and reason
};
// A missing file is Ok and empty (Exists false); one that exists but cannot be read is an error.
ListFileResult ReadListFile(const QString &path);
// The whole file written as a new file renamed into place; refused when file.TooLarge. On failure
// the old file is left as it was.
TextWriteResult WriteListFile(const QString &path, const ListFile &file);
// One entry added after the file's existing bytes (kept as they are, a missing last line end
// supplied first, a final ^Z dropped), in the file's encoding; a missing file is created as UTF-8.
TextWriteResult AppendListEntry(const QString &path, const QString &entry);

// path + " is larger than 16 MB: only its start is shown and it will not be changed." (also for
// "Stamps.Rvl")
QString TooLargeListMessage(const QString &path);
// The text with every CR and LF turned into a blank, so that it stays one line.
QString OneLineEntry(QString text);
