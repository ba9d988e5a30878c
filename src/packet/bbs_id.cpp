/*
 * Decides whether a BBS id can serve as a bare file name, and reads the raw id out of a
 * CONTROL.DAT so that it can be put to that test. The tests run in a fixed order and the first one
 * that fails supplies the text.
 */
#include "packet/bbs_id.h"

#include "packet/control_dat.h"

#include <QFile>

QString BbsIdProblem(QByteArrayView id) {
    if (id.isEmpty())
        return QStringLiteral("it is empty");
    if (id.size() > kMaxBbsIdLength)
        return QStringLiteral("it is longer than %1 characters").arg(kMaxBbsIdLength);
    if (id.contains(".."))
        return QStringLiteral("it holds \"..\"");
    // "." would name the reply file ".MSG", a hidden file, and the reply packet "..REP".
    if (id.front() == '.')
        return QStringLiteral("it begins with \".\"");
    for (const char c : id) {
        // Without the cast a high byte would be negative where char is signed and would count as a
        // control character; 0xE9 must compare as 233.
        const quint8 b = quint8(c);
        if (b < 0x20 || b == 0x7F)
            return QStringLiteral("it holds a control character");
        if (c == '/' || c == '\\')
            return QStringLiteral("it holds a path separator");
        if (QByteArrayView(":*?\"<>|").contains(c))
            return QStringLiteral("it holds the character %1").arg(QLatin1Char(c));
    }
    return {};
}

QByteArray ReadRawBbsId(const QString &controlPath) {
    QFile file(controlPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxControlDatSize)
        return {};
    return ReadControlDatBbsId(file.read(kMaxControlDatSize));
}
