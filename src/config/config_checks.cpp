/*
 * Validates and converts single settings values, without keeping any state between calls. The
 * checks return a ready-made refusal text, empty when the value is acceptable, so a caller can
 * show the result as it is. The numeric checks share one range test built on the strict digit
 * parser, and the message check rests on a trial conversion to the PC character set. Two functions
 * touch the disk: the directory check may create the directory, and the skip list writer writes or
 * deletes its file.
 */
#include "config/config_checks.h"

#include "platform/code_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The refusal texts below spell these limits out as digits, so a changed limit needs its text
// changed too.
constexpr int kEditorMarginMin = 40;
constexpr int kMarginMax = 120;
constexpr int kWrapMarginMin = 1;
constexpr int kDaysMax = 32767;
constexpr char16_t kLatin1Max = 0xFF;

// A null value pointer asks for the check alone. On refusal the target is left untouched.
QString CheckRange(const QString &text, int low, int high, const QString &refusal, int *value) {
    int number = 0;
    if (!ParseWholeNumber(text, &number) || number < low || number > high)
        return refusal;
    if (value)
        *value = number;
    return {};
}

} // namespace

// Here value must not be null, and it is written only on success.
bool ParseWholeNumber(const QString &text, int *value) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Checking the digits first refuses signs, which toInt would accept: "+5" and "-5" both fail.
    for (QChar c : trimmed)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const int number = trimmed.toInt(&ok, 10);
    // Reached by digits that overflow an int, such as 99999999999.
    if (!ok)
        return false;
    *value = number;
    return true;
}

QString CheckEditorRightMargin(const QString &text, int *value) {
    return CheckRange(text, kEditorMarginMin, kMarginMax,
                      QStringLiteral("Editor Right Margin is invalid!  Use a number between 40 and 120."),
                      value);
}

QString CheckWrapMargin(const QString &text, int *value) {
    return CheckRange(text, kWrapMarginMin, kMarginMax,
                      QStringLiteral("Wrap Right Margin is invalid!  Use a number between 1 and 120."),
                      value);
}

QString CheckDaysToKeep(const QString &text, int *value) {
    return CheckRange(text, 0, kDaysMax,
                      QStringLiteral("Days to keep is invalid!  Use a number between 0 and 32767."), value);
}

QString CheckDirectory(const QString &prompt, const QString &path) {
    const auto refuse = [&](const char *reason) {
        return prompt + QStringLiteral(" is invalid: ") + path + QStringLiteral(" (") +
               QLatin1String(reason) + QLatin1Char(')');
    };
    if (path.trimmed().isEmpty())
        return refuse("empty");
    if (!QDir::isAbsolutePath(path))
        return refuse("not an absolute path");
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return refuse("a file, not a directory");
    // The check has a lasting effect: mkpath creates the directory and its missing parents before
    // anything is stored, so they remain even if the value is never stored.
    if (!info.exists() && !QDir().mkpath(path))
        return refuse("cannot be created");
    return {};
}

QString CheckProgram(const QString &commandLine) {
    // splitCommand respects double quotes, so a quoted program path with blanks stays one word.
    const QStringList words = QProcess::splitCommand(commandLine);
    const QString word = words.isEmpty() ? QString() : words.first();
    const QString refusal = QStringLiteral("The program could not be found: ") + word;
    // A placeholder in the first word means that the line names no program of its own.
    if (word.isEmpty() || word.contains(QLatin1String("%1")) || word.contains(QLatin1String("%2")))
        return refusal;
    if (word.compare(QLatin1String("RVLVIEW.EXE"), Qt::CaseInsensitive) == 0 ||
        word.compare(QLatin1String("Internal"), Qt::CaseInsensitive) == 0)
        return {};
    const QString found = QStandardPaths::findExecutable(word);
    const QFileInfo program(found);
    if (found.isEmpty() || !program.isFile() || !program.isExecutable())
        return refusal;
    return {};
}

QString CheckSettingsText(const QString &label, const QString &text) {
    for (QChar c : text)
        if (c.unicode() > kLatin1Max)
            return label + QStringLiteral(" holds characters the settings file cannot store.");
    return {};
}

// Compares text and converted bytes position by position. A '?' the user typed is accepted, while
// one that replaced another character is not, and a differing length also fails.
bool FitsPcSet(const QString &text) {
    // A character the PC set lacks comes back from the conversion as '?'.
    const QByteArray bytes = UnicodeToOem(text);
    for (qsizetype i = 0, j = 0; i < text.size(); ++i, ++j)
        if (j >= bytes.size() || (bytes.at(j) == '?' && text.at(i) != QLatin1Char('?')))
            return false;
    return bytes.size() == text.size();
}

QString CheckMessageText(const QString &label, const QString &text) {
    if (!FitsPcSet(text))
        return label + QStringLiteral(" holds characters a message cannot carry.");
    return {};
}

QString QuotedPath(const QString &path) {
    if (path.contains(QLatin1Char(' ')) || path.contains(QLatin1Char('"')) ||
        path.contains(QLatin1Char('\t')))
        return QLatin1Char('"') + path + QLatin1Char('"');
    return path;
}

// Only the first letter counts, in either case: "small" gives 'S', "xyz" gives 'D'.
QChar ToolbarLetter(const QString &toolbarType) {
    static const QString kLetters = QStringLiteral("DKLMNS");
    if (toolbarType.isEmpty())
        return QLatin1Char('D');
    const QChar first = toolbarType.at(0).toUpper();
    return kLetters.contains(first) ? first : QLatin1Char('D');
}

// Keeps a longer stored word when its radio is still the chosen one: "Large" with 'L' stays
// "Large", with 'S' it becomes "S". An empty text with 'D' stays empty.
QString ToolbarTypeToStore(const QString &stored, QChar chosen) {
    if (ToolbarLetter(stored) == chosen)
        return stored;
    return QString(chosen);
}

int ShownSortOrder(int sortOrder) {
    return sortOrder >= 1 && sortOrder <= 3 ? sortOrder : 0;
}

TextWriteResult WriteSkipList(const QString &path, const ListFile &file) {
    if (!file.Entries.isEmpty())
        return WriteListFile(path, file);
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is gone; the second test lets
    // such a link be deleted as well. With nothing there, an empty list is already a success.
    if (!info.exists() && !info.isSymLink())
        return {true, {}};
    if (!QFile::remove(path))
        return {false, QStringLiteral("The file could not be deleted: ") + path};
    return {true, {}};
}
