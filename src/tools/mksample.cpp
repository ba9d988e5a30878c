// mksample: makes the sample packet RAVLEN.QWK from the texts kept in src/res/sample.
//   mksample SAMPLE_DIR OUTPUT.QWK
// SAMPLE_DIR holds bbs.txt, conferences.txt, messages/*.txt (a header block of "Key: value" lines,
// an empty line, the text) and files/ (copied into the packet, line ends made CR LF).
#include "packet/control_dat.h"
#include "packet/packet_writer.h"
#include "packet/qwk_header.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <optional>

namespace {

// Turns a directory of plain text files into one zipped packet. ReadSample gathers everything into
// a PacketContent, PacketWriter lays that out as files, Zip packs them in memory and WriteOutput
// stores the result. The order inside ReadSample matters: the conferences must be known before the
// messages, because each message is checked against them. Helpers report bad input by throwing
// Failure, which main turns into a line on standard error and exit status 1.
constexpr int kMaxNameField = 25;

// Thrown by value from the helpers; the message is complete in itself, with the path or value at
// fault, since main only adds the program name.
struct Failure {
    QString message;
};

// Returns the raw bytes. The file is not opened in text mode, so carriage returns reach the
// callers.
QByteArray ReadFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    return file.readAll();
}

// "Key: value" lines; blank lines and lines starting with "#" are skipped.
QMap<QByteArray, QByteArray> ReadKeys(const QList<QByteArray> &lines, const QString &where) {
    // Keys are stored in lower case, so lookups must use lower case too. A key given twice keeps
    // its last value.
    QMap<QByteArray, QByteArray> keys;
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Only the first colon separates, so "Time: 12:30" gives the key "time" and the value
        // "12:30". Position -1 (no colon) and 0 (no key) are both refused.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            throw Failure{
                QStringLiteral("%1: \"%2\" is not a Key: value line").arg(where, QString::fromLatin1(line))};
        keys.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return keys;
}

QByteArray Need(const QMap<QByteArray, QByteArray> &keys, const char *key, const QString &where) {
    // Lower-cased to match what ReadKeys stores. A key that is present with nothing after the
    // colon passes and yields an empty value.
    const auto it = keys.find(QByteArray(key).toLower());
    if (it == keys.end())
        throw Failure{QStringLiteral("%1: no %2").arg(where, QLatin1String(key))};
    return it.value();
}

qint64 NeedNumber(const QMap<QByteArray, QByteArray> &keys, const char *key, const QString &where) {
    bool ok = false;
    const qint64 n = Need(keys, key, where).toLongLong(&ok);
    // An empty value fails the conversion, so it ends here as well as text and negative numbers
    // do.
    if (!ok || n < 0)
        throw Failure{QStringLiteral("%1: %2 is not a number").arg(where, QLatin1String(key))};
    return n;
}

QByteArray NeedField(const QMap<QByteArray, QByteArray> &keys, const char *key, const QString &where) {
    const QByteArray value = Need(keys, key, where);
    // The length is counted in bytes, so a character stored as two bytes counts twice.
    if (value.isEmpty() || value.size() > kMaxNameField)
        throw Failure{QStringLiteral("%1: %2 must have 1 to 25 characters").arg(where, QLatin1String(key))};
    return value;
}

QByteArray CrLf(QByteArray text) {
    // Existing pairs are reduced to a line feed first; otherwise the second step would turn CR LF
    // into CR CR LF. Files with either kind of line end, or a mixture, come out the same.
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    return text;
}

ControlInfo ReadBbs(const QString &dir) {
    const QString where = dir + "/bbs.txt";
    const auto keys = ReadKeys(ReadFile(where).split('\n'), where);
    ControlInfo info;
    info.BbsName = Need(keys, "Name", where);
    info.City = Need(keys, "City", where);
    info.Phone = Need(keys, "Phone", where);
    info.Sysop = Need(keys, "Sysop", where);
    info.Serial = Need(keys, "Serial", where);
    info.BbsId = Need(keys, "BbsId", where);
    info.PacketDate = Need(keys, "PacketDate", where);
    info.UserName = NeedField(keys, "User", where);
    // Fixed here, not read from bbs.txt.
    info.DoorNumber = "0";
    // The list is positional: welcome, news, goodbye.
    info.TextFiles = {Need(keys, "Welcome", where), Need(keys, "News", where), Need(keys, "Goodbye", where)};
    if (!IsBareFileName(info.BbsId))
        throw Failure{QStringLiteral("%1: BbsId must be a plain file name").arg(where)};
    return info;
}

void ReadConferences(const QString &dir, ControlInfo &info) {
    const QString where = dir + "/conferences.txt";
    for (const QByteArray &raw : ReadFile(where).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The first blank ends the number, and the rest is the name, which may hold blanks itself:
        // "12 General Chat" gives 12 and "General Chat". A line with a number alone has no blank
        // and is refused, as is one that uses a tab as the separator.
        const qsizetype blank = line.indexOf(' ');
        bool ok = false;
        const uint number = line.left(blank).toUInt(&ok);
        // The limit keeps sample conferences below the pseudo-conferences, which start at 65000,
        // and makes the cast to quint16 lossless.
        if (blank <= 0 || !ok || number >= 65000)
            throw Failure{QStringLiteral("%1: \"%2\" is not a number and a name")
                              .arg(where, QString::fromLatin1(line))};
        ConfEntry entry;
        entry.Number = quint16(number);
        entry.Name = line.mid(blank + 1).trimmed();
        // Taken before the append, so the entries are numbered 0, 1, 2 in file order.
        entry.Index = quint16(info.Conferences.size());
        info.Conferences.append(entry);
    }
    if (info.Conferences.isEmpty())
        throw Failure{QStringLiteral("%1: no conference").arg(where)};
}

PacketMessage ReadMessage(const QString &path, const ControlInfo &info) {
    const QByteArray data = ReadFile(path);
    // The search is for two line feeds in a row, so the header of a message file needs plain LF
    // line ends: an empty line written as CR LF does not match.
    const qsizetype split = data.indexOf("\n\n");
    if (split < 0)
        throw Failure{QStringLiteral("%1: no empty line after the header").arg(path)};
    const auto keys = ReadKeys(data.left(split).split('\n'), path);
    PacketMessage m;
    m.To = NeedField(keys, "To", path);
    m.From = NeedField(keys, "From", path);
    m.Subject = NeedField(keys, "Subject", path);
    const QDate date = QDate::fromString(QString::fromLatin1(Need(keys, "Date", path)), Qt::ISODate);
    const QTime time =
        QTime::fromString(QString::fromLatin1(Need(keys, "Time", path)), QStringLiteral("hh:mm"));
    // QDate and QTime give an invalid value for text that does not fit the format, so a single
    // test here covers both malformed and impossible dates such as 2001-02-30.
    if (!date.isValid() || !time.isValid())
        throw Failure{QStringLiteral("%1: Date must be yyyy-mm-dd and Time hh:mm").arg(path)};
    m.Date = FormatHeaderDate(date);
    m.Time = FormatHeaderTime(time);
    m.Conference = quint16(NeedNumber(keys, "Conf", path));
    m.Number = NeedNumber(keys, "Number", path);
    // Optional, with 0 when it is missing; when present it must still be a number.
    m.RefNumber = keys.contains("ref") ? NeedNumber(keys, "Ref", path) : 0;
    // Only "yes", in any case, makes the message private; a missing key or another word leaves it
    // public.
    m.Private = keys.value("private").toLower() == "yes";
    // Skips just the two line feeds found above, so further empty lines belong to the text. The
    // line ends are left as they are.
    m.Text = data.mid(split + 2);
    const bool known = std::any_of(info.Conferences.cbegin(), info.Conferences.cend(),
                                   [&](const ConfEntry &c) { return c.Number == m.Conference; });
    if (!known)
        throw Failure{
            QStringLiteral("%1: conference %2 is not in conferences.txt").arg(path).arg(m.Conference)};
    return m;
}

PacketContent ReadSample(const QString &dir) {
    PacketContent content;
    content.Control = ReadBbs(dir);
    ReadConferences(dir, content.Control);
    // Read a second time because ReadBbs hands back only the control fields, and the door text
    // belongs to the packet content. The key may be missing, which leaves the text empty.
    const auto keys = ReadKeys(ReadFile(dir + "/bbs.txt").split('\n'), dir + "/bbs.txt");
    content.DoorText = keys.value("doortext");

    const QDir messages(dir + "/messages");
    // Sorted, so the file names decide the order of the messages in the packet.
    const QStringList names = messages.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        throw Failure{QStringLiteral("%1: no messages").arg(messages.path())};
    for (const QString &name : names)
        content.Messages.append(ReadMessage(messages.filePath(name), content.Control));
    // Must follow the loop, which settles the count.
    content.Control.TotalMessages = QByteArray::number(content.Messages.size());

    const QDir files(dir + "/files");
    // A missing files directory simply lists nothing, so it is optional.
    for (const QString &name : files.entryList(QDir::Files, QDir::Name)) {
        const QByteArray data = CrLf(ReadFile(files.filePath(name)));
        // DOOR.ID has a field of its own in the content and must not appear among the extra files
        // too.
        if (name.compare(QLatin1String("DOOR.ID"), Qt::CaseInsensitive) == 0)
            content.DoorId = data;
        else
            content.ExtraFiles.append({name, data});
    }
    return content;
}

// Write callback for libarchive; buffer is the QByteArray given to archive_write_open. Returning
// the full size tells the library that all of the block was taken.
la_ssize_t AppendToBuffer(struct archive *, void *buffer, const void *data, size_t size) {
    static_cast<QByteArray *>(buffer)->append(static_cast<const char *>(data), qsizetype(size));
    return la_ssize_t(size);
}

// A classic deflated zip of the files under their bare names.
QByteArray Zip(const QList<PacketFile> &files, qint64 mtime) {
    QByteArray out;
    struct archive *a = archive_write_new();
    // The error text belongs to the archive, so it is copied before the archive is freed. Failure
    // is returned, not thrown, so that each caller shows its own throw.
    const auto fail = [&](const QString &what) {
        const QString message = what + QStringLiteral(": ") + QString::fromLocal8Bit(archive_error_string(a));
        archive_write_free(a);
        return Failure{message};
    };
    // A last block size of 1 turns off the padding of the final block, so the buffer ends where
    // the zip ends.
    if (archive_write_set_format_zip(a) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK ||
        archive_write_set_options(a, "zip:compression=deflate") != ARCHIVE_OK)
        throw fail(QStringLiteral("cannot set up the zip format"));
    if (archive_write_open(a, &out, nullptr, AppendToBuffer, nullptr) != ARCHIVE_OK)
        throw fail(QStringLiteral("cannot start the zip"));
    for (const PacketFile &f : files) {
        struct archive_entry *entry = archive_entry_new();
        const QByteArray name = f.Name.toLatin1();
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, f.Data.size());
        // Each entry carries the packet's date, not the time of the run.
        archive_entry_set_mtime(entry, time_t(mtime), 0);
        // The data is only written after a good header, and a short write counts as a failure.
        const bool ok = archive_write_header(a, entry) == ARCHIVE_OK &&
                        archive_write_data(a, f.Data.constData(), size_t(f.Data.size())) == f.Data.size();
        // Freed before the test so that the failing path does not leak it.
        archive_entry_free(entry);
        if (!ok)
            throw fail(QStringLiteral("cannot add %1").arg(f.Name));
    }
    // Closing writes the zip's central directory into the buffer, so it comes before the free,
    // where an error could no longer be reported.
    if (archive_write_close(a) != ARCHIVE_OK)
        throw fail(QStringLiteral("cannot finish the zip"));
    archive_write_free(a);
    return out;
}

qint64 PacketTime(const QByteArray &packetDate) {
    const QDateTime when =
        QDateTime::fromString(QString::fromLatin1(packetDate), QStringLiteral("MM-dd-yyyy,HH:mm:ss"));
    if (!when.isValid())
        throw Failure{QStringLiteral("PacketDate \"%1\" is not mm-dd-yyyy,hh:mm:ss")
                          .arg(QString::fromLatin1(packetDate))};
    // The parsed value is in local time; its date and time are taken over as UTC, so the result
    // does not depend on the machine's time zone.
    return QDateTime(when.date(), when.time(), Qt::UTC).toSecsSinceEpoch();
}

void WriteOutput(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failure in any of the three steps leaves
    // an older file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw Failure{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SAMPLE_DIR OUTPUT.QWK\n", argv[0]);
        return 2;
    }
    try {
        // The zip is complete in memory before WriteOutput runs, so a mistake in the sample never
        // touches the output file.
        const PacketContent content = ReadSample(QString::fromLocal8Bit(argv[1]));
        const PacketWriter writer(content);
        WriteOutput(QString::fromLocal8Bit(argv[2]),
                    Zip(writer.Files(), PacketTime(content.Control.PacketDate)));
    } catch (const Failure &failure) {
        std::fprintf(stderr, "mksample: %s\n", qPrintable(failure.message));
        return 1;
    }
    return 0;
}
