/*
 * Finds, orders, converts and writes text files that go with a packet, and gathers the BBS
 * information texts. Names taken from the packet's table are checked before they are looked up in
 * the work directory. Bytes in the PC character set pass through OemToUnicode on their way out,
 * both for the information texts and for the stripped copy. Writing goes through QSaveFile, so a
 * destination changes only at commit and a failure part way leaves what was there before.
 */
#include "read/text_files.h"

#include "app/settings.h"
#include "packet/control_dat.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>

namespace {

constexpr char kEsc = 27;
constexpr char kDosEof = 0x1A;
constexpr int kTextNames = 65535; // n.TXT for n from 0 to 65534
constexpr qsizetype kMaxShown = 255;
constexpr qint64 kCopyBlock = 32767;

// Tests ASCII ranges only, so a byte of 0x80 or more never ends an escape sequence.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One line without its escape sequences; a sequence with no letter runs to the end of the line.
QByteArray StripLine(QByteArrayView line) {
    QByteArray out;
    out.reserve(line.size());
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i] != kEsc) {
            out.append(line[i++]);
            continue;
        }
        // Skips the ESC, then everything up to the first letter, then the letter: ESC followed by
        // "[1;31mHi" leaves "Hi".
        ++i;
        while (i < line.size() && !IsLetter(line[i]))
            ++i;
        if (i < line.size())
            ++i;
    }
    return out;
}

QString Entry(const QStringList &textFiles, int index) {
    // The table holds the packet's bytes one to one in Latin-1; shown they are the PC character set.
    return OemToUnicode(textFiles.value(index).toLatin1(), false);
}

QString Shown(const QString &text) {
    return text.left(kMaxShown);
}

} // namespace

QString PacketTextFile(const QString &workDir, const QStringList &textFiles, AnsiKind kind) {
    QString name;
    switch (kind) {
    case AnsiKind::NewFiles:
        name = QStringLiteral("NewFiles.Dat");
        break;
    case AnsiKind::SessionLog:
        name = QStringLiteral("Session.Txt");
        break;
    case AnsiKind::Welcome:
        name = textFiles.value(ControlInfo::kWelcomeEntry);
        break;
    case AnsiKind::News:
        name = textFiles.value(ControlInfo::kNewsEntry);
        break;
    case AnsiKind::Goodbye:
        name = textFiles.value(ControlInfo::kGoodbyeEntry);
        break;
    case AnsiKind::Bulletin:
    case AnsiKind::Message:
        return {};
    }
    // The name can come from the packet itself, so one that is not a bare file name is refused
    // before any lookup.
    if (name.isEmpty() || !IsBareFileName(name.toLatin1()))
        return {};
    return FindFileNoCase(workDir, name);
}

int CompareBulletinNames(const QString &a, const QString &b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Two digit runs are compared as text, by length and then digit by digit, so no run is too
        // long for a number type. In BLT-0.2 and BLT-0.10 the last runs have lengths 1 and 2,
        // which puts BLT-0.2 first.
        if (a[i].isDigit() && b[j].isDigit()) {
            // Leading zeros say nothing of the value; the longer run of significant digits is larger.
            qsizetype si = i, sj = j;
            while (si < a.size() && a[si] == QLatin1Char('0'))
                ++si;
            while (sj < b.size() && b[sj] == QLatin1Char('0'))
                ++sj;
            // The significant digits are a[si..ei) and b[sj..ej). A run of zeros alone has length
            // 0 here, so "0" and "00" count as equal.
            qsizetype ei = si, ej = sj;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (qsizetype k = 0; k < ei - si; ++k)
                if (a[si + k] != b[sj + k])
                    return a[si + k] < b[sj + k] ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One name is used up, so the shorter one sorts first.
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Names equal but for case or leading zeros keep one fixed order.
    return QString::compare(a, b);
}

QStringList ListBulletins(const QString &workDir) {
    QStringList names = ListWildcard(workDir, QStringLiteral("BLT*.*"));
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return CompareBulletinNames(a, b) < 0; });
    return names;
}

bool IsRegularFile(const QString &path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // isFile follows links and would accept a link to a file, hence the separate link test.
    return !info.isSymLink() && info.isFile();
}

bool StripAnsiCodes(const QString &source, const QString &destination, QString *error) {
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile in(source);
    // The file type is tested before opening, so a link or device is never opened.
    if (!IsRegularFile(source) || !in.open(QIODevice::ReadOnly))
        return fail(source + QStringLiteral(": ") +
                    (IsRegularFile(source) ? in.errorString() : QStringLiteral("not a file")));
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return fail(destination + QStringLiteral(": ") + out.errorString());

    // Carries a line that crosses a block border over to the next read, so an escape sequence cut
    // by the border is still seen whole.
    QByteArray pending; // the part of a line read so far
    bool ended = false;
    auto writeLine = [&out](QByteArrayView line) {
        // The line end is split off first, so a sequence with no letter cannot swallow it. For
        // "ab\r\n" end goes from 4 to 2, and the last two bytes are appended again after
        // stripping.
        qsizetype end = line.size();
        if (end > 0 && line[end - 1] == '\n')
            --end;
        if (end > 0 && line[end - 1] == '\r')
            --end;
        const QByteArray text =
            OemToUnicode(StripLine(line.first(end)).append(line.sliced(end)), false).toUtf8();
        return out.write(text) == text.size();
    };
    while (!ended && !in.atEnd()) {
        QByteArray block = in.read(kCopyBlock);
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(source + QStringLiteral(": ") + in.errorString());
        // The bytes before the end-of-file mark are still copied; ended then stops further reads.
        const qsizetype eof = block.indexOf(kDosEof);
        if (eof >= 0) {
            block.truncate(eof);
            ended = true;
        }
        pending += block;
        qsizetype start = 0;
        // Writes each complete line with its newline. With "ab\ncd" pending, "ab\n" is written,
        // start becomes 3 and "cd" stays for the next block.
        for (qsizetype nl = pending.indexOf('\n'); nl >= 0; nl = pending.indexOf('\n', start)) {
            if (!writeLine(QByteArrayView(pending).sliced(start, nl + 1 - start)))
                return fail(destination + QStringLiteral(": ") + out.errorString());
            start = nl + 1;
        }
        pending.remove(0, start);
    }
    // A last line without a newline is still pending here.
    if (!pending.isEmpty() && !writeLine(pending))
        return fail(destination + QStringLiteral(": ") + out.errorString());
    if (!out.commit())
        return fail(destination + QStringLiteral(": ") + out.errorString());
    return true;
}

QString FreeTextFileName(const QString &dir, int start) {
    // A start beyond the range wraps: 70000 gives 4465. The steps wrap too, so from 65534 the next
    // name tried is 0.TXT, and each number is tried once.
    const int first = start >= 0 ? start % kTextNames : int(QRandomGenerator::global()->bounded(kTextNames));
    const NoCaseDir names(dir);
    for (int step = 0; step < kTextNames; ++step) {
        const QString name = QString::number((first + step) % kTextNames) + QStringLiteral(".TXT");
        if (names.Spellings(name).isEmpty())
            return name;
    }
    return {};
}

QString WriteWholeFile(const QString &path, const QByteArray &data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(data) != data.size()) {
        // The reason is taken before cancelWriting, which sets an error text of its own.
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QStringList BbsInfoTexts(const RunState &run, const QStringList &textFiles) {
    auto e = [&textFiles](int index) { return Entry(textFiles, index); };
    auto pair = [&e](int first, int second) {
        return e(first) + QStringLiteral(" (") + e(second) + QStringLiteral(")");
    };
    // The order is the control order: these 17 texts belong to controls 600 to 616, and entries 15
    // to 21 below fill 617 to 623. Moving one shifts the texts after it to the wrong controls.
    QStringList texts = {run.BbsName, run.BbsCity,  run.BbsPhone, run.BbsSysop, e(4),         e(6),
                         e(7),        e(8),         e(9),         e(10),        pair(11, 12), e(13),
                         e(14),       pair(26, 25), e(24),        e(23),        e(22)};
    for (int entry = 15; entry <= 21; ++entry)
        texts << e(entry);
    for (QString &text : texts)
        text = Shown(text);
    return texts;
}
