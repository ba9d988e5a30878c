/*
 * Reads and writes small text files, and creates new files under random names. Reading checks the
 * size, takes the bytes, and decodes them as UTF-8 or, failing that, as the PC character set.
 * Failures come back as text ready for a message box, and the pick list calls pass their work on
 * to the list file functions.
 */
#include "write/text_files.h"

#include "write/list_file.h"

#include "platform/code_page.h"
#include "platform/file_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

constexpr int kUniqueAttempts = 64;
constexpr qint64 kBytesPerMb = 1024 * 1024;

QString Describe(const QString &path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

bool IsValidUtf8(QByteArrayView bytes) {
    // Stateless makes an unfinished character at the end an error. The bytes "caf" followed by a
    // lone 0xC3 are therefore not valid, where a stateful decoder would wait for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

QString DecodeTextBytes(QByteArrayView bytes) {
    QString text;
    if (IsValidUtf8(bytes)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder.decode(bytes);
    } else {
        text = OemToUnicode(bytes, false);
    }
    text.remove(QChar(u'\0'));
    return text;
}

TextFileResult ReadTextFile(const QString &path, qint64 maxBytes) {
    TextFileResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error =
            QStringLiteral("The file %1 could not be read: %2").arg(Describe(path), file.errorString());
        return result;
    }
    const QString tooLarge = QStringLiteral("The file %1 is larger than %2 MB and was not imported.")
                                 .arg(Describe(path))
                                 .arg(maxBytes / kBytesPerMb);
    // Checked before reading, so a file known to be too large costs no memory.
    if (file.size() > maxBytes) {
        result.Error = tooLarge;
        return result;
    }
    // One byte more than allowed tells a file that grew, or a device that reports no size.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.Error =
            QStringLiteral("The file %1 could not be read: %2").arg(Describe(path), file.errorString());
        return result;
    }
    if (bytes.size() > maxBytes) {
        result.Error = tooLarge;
        return result;
    }
    result.Text = DecodeTextBytes(bytes);
    result.Ok = true;
    return result;
}

TextWriteResult WriteTextFile(const QString &path, const QString &text) {
    TextWriteResult result;
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    // The order matters: commit puts the new file in place only after every byte was accepted. If
    // an earlier step fails, commit is not reached and the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        result.Error =
            QStringLiteral("The file %1 could not be written: %2").arg(Describe(path), file.errorString());
        return result;
    }
    result.Ok = true;
    return result;
}

QStringList ReadPickList(const QString &path) {
    QStringList lines = ReadListFile(path).File.Entries;
    lines.removeAll(QString());
    return lines;
}

TextWriteResult AppendPickListLine(const QString &path, const QString &line) {
    return AppendListEntry(path, line);
}

QString CreateUniqueFile(const QString &dir, const QString &stem, const QString &suffix) {
    for (int attempt = 0; attempt < kUniqueAttempts; ++attempt) {
        // The random number is below 0x1000000, so it fits in six hex digits; 0x2a is padded to
        // "00002a".
        const QString name =
            stem +
            QString::number(QRandomGenerator::global()->bounded(0x1000000), 16).rightJustified(6, u'0') +
            suffix;
        // NewOnly refuses a name that exists, but on a file system that tells case apart it would
        // accept one differing only in case. This check covers that.
        if (!FindFileNoCase(dir, name).isEmpty())
            continue;
        QFile file(QDir(dir).filePath(name));
        // The file object closes as it goes out of scope, leaving an empty file that holds the
        // name for the caller.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
    }
    // Reached after 64 failed tries, for instance when the directory cannot be written.
    return {};
}
