#include "platform/file_lookup.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

static QString JoinPath(const QString &dir, const QString &name) {
    if (dir.isEmpty())
        return name;
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

static bool LessIgnoringCase(const QString &a, const QString &b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

static QString FindEntryNoCase(const QString &dir, const QString &entry) {
    const QString exact = JoinPath(dir, entry);
    if (QFileInfo::exists(exact))
        return exact;
    const QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
    QStringList names = QDir(dir.isEmpty() ? QStringLiteral(".") : dir).entryList(filters, QDir::Unsorted);
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    for (const QString &candidate : std::as_const(names)) {
        if (QString::compare(candidate, entry, Qt::CaseInsensitive) == 0)
            return JoinPath(dir, candidate);
    }
    return {};
}

QString FindFileNoCase(const QString &dir, const QString &name) {
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    QString path = dir;
    for (const QString &part : parts) {
        path = FindEntryNoCase(path, part);
        if (path.isEmpty())
            return {};
    }
    return path;
}

QString PathNoCase(const QString &dir, const QString &name) {
    const QString found = FindFileNoCase(dir, name);
    return found.isEmpty() ? dir + QLatin1Char('/') + name : found;
}

static QRegularExpression WildcardExpression(const QString &pattern) {
    QString body = pattern;
    QString tail;
    // "NAME.*" also matches "NAME": a missing extension counts as an empty one.
    if (body.endsWith(QLatin1String(".*"))) {
        body.chop(2);
        tail = QStringLiteral("(\\..*)?");
    }
    QString expression;
    for (const QChar c : std::as_const(body)) {
        if (c == QLatin1Char('*'))
            expression += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression + tail),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

bool MatchesWildcard(const QString &pattern, const QString &name) {
    return WildcardExpression(pattern).match(name).hasMatch();
}

QStringList ListWildcard(const QString &dir, const QString &pattern) {
    const QRegularExpression expression = WildcardExpression(pattern);
    QStringList names =
        QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    names.removeIf([&](const QString &name) { return !expression.match(name).hasMatch(); });
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}
