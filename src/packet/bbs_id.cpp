#include "packet/bbs_id.h"

#include <QFile>

namespace {

constexpr int kIdLine = 5;
constexpr char kEndOfFile = 0x1A;
constexpr qint64 kEnoughForTheHeaderLines = 64 * 1024;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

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
    QByteArray data = file.read(kEnoughForTheHeaderLines);
    const qsizetype eof = data.indexOf(kEndOfFile);
    if (eof >= 0)
        data.truncate(eof);
    qsizetype start = 0;
    for (int line = 1; start < data.size(); ++line) {
        qsizetype end = start;
        while (end < data.size() && data[end] != '\r' && data[end] != '\n')
            ++end;
        if (line == kIdLine) {
            const QByteArrayView text = QByteArrayView(data).sliced(start, end - start);
            const qsizetype comma = text.indexOf(',');
            if (comma < 0)
                return {};
            QByteArrayView id = text.sliced(comma + 1);
            while (!id.isEmpty() && IsBlank(id.front()))
                id = id.sliced(1);
            while (!id.isEmpty() && IsBlank(id.back()))
                id.chop(1);
            return id.toByteArray();
        }
        if (end < data.size() && data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return {};
}
