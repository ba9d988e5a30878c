/*
 * Keeps named texts in a file of fixed-size records and converts between those records and text.
 * Load reads the file into Bytes, cut to whole records, and the other methods work on that copy,
 * so it must come first. A record is known by its position, which stays the same because deleting
 * only clears a flag. Append, Rewrite and Delete each build the complete new contents and pass
 * them to Save, which replaces Bytes only once the file is in place. Separate helpers cut text to
 * a byte limit without splitting a character, and read a text file for import.
 */
#include "write/user_text.h"

#include "write/list_file.h"

#include "platform/code_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Read no more than this; the records wholly inside it are kept.
constexpr qint64 kMaxUserTextFileBytes = 16 * 1024 * 1024;

QString Describe(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// The record must reach at least offset + size. A field without a NUL is taken whole, so reading
// never runs on into the next field.
QByteArray FieldBytes(QByteArrayView record, int offset, int size) {
    const QByteArrayView field = record.sliced(offset, size);
    const qsizetype end = field.indexOf('\0');
    return (end < 0 ? field : field.first(end)).toByteArray();
}

QString StoredText(const QByteArray &bytes) {
    return IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : OemToUnicode(bytes, false);
}

// Only the kept bytes are overwritten, so the record must arrive filled with zeros; they end the
// text. The smaller of the two limits applies: for a name, 49 against 51 - 1 = 50 keeps 49 bytes.
// Replacing the same number of bytes leaves the record's length as it was.
void PutField(QByteArray &record, int offset, int size, const QByteArray &value, int limit) {
    const QByteArray kept = value.left(std::min(limit, size - 1));
    record.replace(offset, kept.size(), kept);
}

} // namespace

QString UserTextRecord::NameText() const {
    return StoredText(Name);
}

QString UserTextRecord::TextText() const {
    return StoredText(Text);
}

UserTextRecord UserTextRecord::FromBytes(QByteArrayView bytes) {
    // Longer input is cut and shorter input padded, so the fixed offsets below are inside the
    // record even for empty input.
    QByteArray record = bytes.first(std::min<qsizetype>(bytes.size(), kSize)).toByteArray();
    record.append(kSize - record.size(), '\0');
    UserTextRecord result;
    result.Active = quint8(record[kActiveOffset]);
    result.Name = FieldBytes(record, kNameOffset, kNameSize);
    result.Text = FieldBytes(record, kTextOffset, kTextSize);
    return result;
}

QByteArray UserTextRecord::ToBytes() const {
    QByteArray record(kSize, '\0');
    record[kActiveOffset] = char(Active);
    PutField(record, kNameOffset, kNameSize, Name, kMaxNameBytes);
    PutField(record, kTextOffset, kTextSize, Text, kMaxTextBytes);
    return record;
}

QByteArray UserTextNameBytes(const QString &name) {
    QString line = name;
    // Each character is replaced by itself, so "A\r\nB" becomes "A", two blanks and "B".
    line.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QChar(u'\0'), QLatin1Char(' '));
    return line.toUtf8();
}

QByteArray UserTextBodyBytes(const QString &text) {
    QString body = text;
    // A NUL would end the field when the record is read back and hide the text after it. Line
    // breaks are kept.
    body.replace(QChar(u'\0'), QLatin1Char(' '));
    return body.toUtf8();
}

QString CutToUtf8Bytes(const QString &text, int maxBytes) {
    int bytes = 0;
    qsizetype i = 0;
    // Whole characters are added while they fit. For "aé€" and a limit of 4, the widths are 1, 2
    // and 3: after "aé" the count is 3, and 3 + 3 is over the limit, so "aé" is returned.
    while (i < text.size()) {
        // A surrogate pair is one character of four bytes.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const int width = pair ? 4 : int(QStringView(text).sliced(i, 1).toUtf8().size());
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

UserTextImport ReadUserTextImport(const QString &path) {
    // Enough for the longest text of one-byte characters that the PC set can make three times longer.
    constexpr qint64 kReadBytes = qint64(UserTextRecord::kMaxTextBytes) * 4 + 4;
    UserTextImport result;
    const QString unable = QStringLiteral("Unable to read ") + Describe(path) + QStringLiteral(": ");
    if (QFileInfo(path).isDir()) {
        result.Error = unable + QStringLiteral("it is a directory");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = unable + file.errorString();
        return result;
    }
    // The extra byte is never kept as such; it only shows whether the file goes on past the limit.
    QByteArray bytes = file.read(kReadBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.Error = unable + file.errorString();
        return result;
    }
    bool more = bytes.size() > kReadBytes;
    // A NUL ends the text, so whatever follows it is not counted as text that was cut off.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        bytes.truncate(nul);
        more = false;
    } else if (more) {
        bytes.truncate(kReadBytes);
    }
    // A read that stopped inside a character is not a sign of the PC set: a stateful decoder keeps
    // the unfinished tail without an error. The file's own end must end a character.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // If the read stopped at the limit, an unfinished last character is allowed; otherwise the
    // strict check applies, and such an ending means the PC set.
    const bool utf8 = more ? !decoder.hasError() : IsValidUtf8(bytes);
    if (!utf8)
        text = OemToUnicode(bytes, false);
    result.Text = CutToUtf8Bytes(text, UserTextRecord::kMaxTextBytes);
    // Either limit can shorten the text: the read above, or the stored size in UTF-8, which may be
    // larger than the size in the file.
    result.Cut = more || result.Text.size() < text.size();
    result.Ok = true;
    return result;
}

UserTextFile::UserTextFile(QString path) : FilePath(std::move(path)) {}

UserTextResult UserTextFile::Load() {
    UserTextResult result;
    // Cleared first, so a failed load leaves no records from an earlier one.
    Bytes.clear();
    Present = false;
    Large = false;
    const QFileInfo info(FilePath);
    // A link whose target is missing does not count as existing, yet it is not treated as an empty
    // file: it goes on to the open below, and a failure there is reported.
    if (!info.exists() && !info.isSymLink()) {
        result.Ok = true;
        return result;
    }
    Present = true;
    const QString unable = QStringLiteral("Unable to read ") + Describe(FilePath) + QStringLiteral(": ");
    if (info.isDir()) {
        result.Error = unable + QStringLiteral("it is a directory");
        return result;
    }
    QFile file(FilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = unable + file.errorString();
        return result;
    }
    QByteArray bytes = file.read(kMaxUserTextFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.Error = unable + file.errorString();
        return result;
    }
    if (bytes.size() > kMaxUserTextFileBytes) {
        Large = true;
        bytes.truncate(kMaxUserTextFileBytes);
    }
    // A torn last record is dropped. For 6000 bytes the remainder by 2553 is 894, so 5106 bytes,
    // or two records, are kept.
    bytes.truncate(bytes.size() - bytes.size() % UserTextRecord::kSize);
    Bytes = bytes;
    result.Ok = true;
    return result;
}

int UserTextFile::RecordCount() const {
    return int(Bytes.size() / UserTextRecord::kSize);
}

QList<UserTextEntry> UserTextFile::ActiveRecords() const {
    QList<UserTextEntry> entries;
    for (int n = 0; n < RecordCount(); ++n) {
        const QByteArrayView record =
            QByteArrayView(Bytes).sliced(qsizetype(n) * UserTextRecord::kSize, UserTextRecord::kSize);
        // Deleted records are skipped but still counted in n. With record 1 of three deleted, the
        // entries carry the numbers 0 and 2.
        if (record[UserTextRecord::kActiveOffset] == '\0')
            continue;
        entries.append(UserTextEntry{
            StoredText(FieldBytes(record, UserTextRecord::kNameOffset, UserTextRecord::kNameSize)), n});
    }
    return entries;
}

// A number out of range gives an empty record that is not in use, so callers get no error to test
// for.
UserTextRecord UserTextFile::Record(int number) const {
    if (number < 0 || number >= RecordCount())
        return UserTextRecord{0, {}, {}};
    return UserTextRecord::FromBytes(
        QByteArrayView(Bytes).sliced(qsizetype(number) * UserTextRecord::kSize, UserTextRecord::kSize));
}

UserTextResult UserTextFile::Save(const QByteArray &bytes) {
    UserTextResult result;
    // Bytes holds only the start of such a file, and writing it back would lose the rest.
    if (Large) {
        result.Error = TooLargeListMessage(FilePath);
        return result;
    }
    QSaveFile file(FilePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        result.Error = QStringLiteral("The file %1 could not be written: %2")
                           .arg(Describe(FilePath), file.errorString());
        return result;
    }
    // Set only after the commit, so that memory still matches the last good load or save when
    // writing fails.
    Bytes = bytes;
    Present = true;
    result.Ok = true;
    return result;
}

UserTextResult UserTextFile::Append(const UserTextRecord &record) {
    // Taken before Save, which makes the count one higher. With two records stored, the new one
    // gets number 2 and starts at byte 5106.
    const int number = RecordCount();
    UserTextResult result = Save(Bytes + record.ToBytes());
    if (result.Ok)
        result.Number = number;
    return result;
}

UserTextResult UserTextFile::Rewrite(int number, const UserTextRecord &record) {
    if (number < 0 || number >= RecordCount())
        return UserTextResult{false, -1, QStringLiteral("There is no user text number %1.").arg(number)};
    QByteArray bytes = Bytes;
    // ToBytes gives exactly kSize bytes, so the records behind this one do not move.
    bytes.replace(qsizetype(number) * UserTextRecord::kSize, UserTextRecord::kSize, record.ToBytes());
    UserTextResult result = Save(bytes);
    if (result.Ok)
        result.Number = number;
    return result;
}

UserTextResult UserTextFile::Delete(int number) {
    if (number < 0 || number >= RecordCount())
        return UserTextResult{false, -1, QStringLiteral("There is no user text number %1.").arg(number)};
    QByteArray bytes = Bytes;
    // Only one byte changes; for record 2 it is byte 5106. Removing the record instead would
    // renumber all those after it, and numbers held by an open list would point to the wrong
    // texts.
    bytes[qsizetype(number) * UserTextRecord::kSize + UserTextRecord::kActiveOffset] = '\0';
    UserTextResult result = Save(bytes);
    if (result.Ok)
        result.Number = number;
    return result;
}
