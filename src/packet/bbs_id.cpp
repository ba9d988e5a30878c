#include "packet/bbs_id.h"

#include "packet/text_lines.h"

#include <QFile>

namespace {

constexpr int kIdLine = 5;
constexpr qint64 kEnoughForTheHeaderLines = 64 * 1024;

} // namespace

QString BbsIdProblem(QByteArrayView id) {
    if (id.isEmpty())
        return QStringLiteral("it is empty");
    if (id.size() > kMaxBbsIdLength)
        return QStringLiteral("it is longer than %1 characters").arg(kMaxBbsIdLength);
    if (id.contains(".."))
        return QStringLiteral("it holds \"..\"");
    for (const char c : id) {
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
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(kEnoughForTheHeaderLines);
    const QList<TextLine> lines = SplitTextLines(head);
    if (lines.size() < kIdLine)
        return {};
    const QByteArrayView text = lines[kIdLine - 1].Text;
    const qsizetype comma = text.indexOf(',');
    return comma < 0 ? QByteArray() : TrimBlanks(text.sliced(comma + 1)).toByteArray();
}
