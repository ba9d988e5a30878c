#include "packet/packet_dir.h"

#include <QDir>
#include <QFile>

#include "platform/file_lookup.h"

bool ClearPacketDir(const QString &dir) {
    if (FindFileNoCase(dir, QStringLiteral("CONTROL.DAT")).isEmpty())
        return false;
    bool all = true;
    const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : files) {
        if (!QFile::remove(dir + QLatin1Char('/') + name))
            all = false;
    }
    return all;
}
