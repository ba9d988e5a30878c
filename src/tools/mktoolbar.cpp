// Builds the binary "ToolBarData" resources out of the readable toolbar table.
// Usage: mktoolbar <table> <output dir> <name>...  (the names the build expects; any other set is an error)
#include "app/toolbar_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringList>

#include <cstdio>

// Parses a text table of toolbars and writes one binary file per toolbar into the output
// directory. All checks on the table and its set of names come before the first file is written;
// each toolbar is then encoded, decoded again for comparison and saved. Each problem goes through
// Fail, whose return value 1 becomes the exit status.
static int Fail(const QString &why) {
    std::fprintf(stderr, "mktoolbar: %s\n", qPrintable(why));
    return 1;
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return Fail(QStringLiteral("usage: mktoolbar <table> <output dir> <name>..."));

    QFile tableFile(args[0]);
    if (!tableFile.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read %1").arg(args[0]));
    const ToolBarTables tables = ParseToolBarTables(QString::fromUtf8(tableFile.readAll()));
    if (!tables.Ok())
        return Fail(QStringLiteral("%1: %2").arg(args[0], tables.Error));

    const QStringList wanted = args.mid(2);
    QSet<QString> found;
    for (const ToolBarTable &table : tables.Tables)
        found.insert(table.Name);
    // Compared as sets, so the order of the names does not matter, while a missing or an extra
    // name stops the run.
    if (found != QSet<QString>(wanted.begin(), wanted.end()))
        return Fail(QStringLiteral("%1 defines [%2], the build expects [%3]")
                        .arg(args[0], QStringList(found.begin(), found.end()).join(QStringLiteral(", ")),
                             wanted.join(QStringLiteral(", "))));

    const QDir outDir(args[1]);
    if (!outDir.mkpath(QStringLiteral(".")))
        return Fail(QStringLiteral("cannot create %1").arg(args[1]));
    for (const ToolBarTable &table : tables.Tables) {
        const QByteArray bytes = WriteToolBarData(table.Entries);
        // What the program will read back must be what the table says.
        const ToolBarData check = ParseToolBarData(bytes);
        if (!check.Ok() || check.Entries != table.Entries)
            return Fail(QStringLiteral("toolbar %1 does not read back as written").arg(table.Name));
        // Each file is replaced only on commit, but one at a time: toolbars saved before a failing
        // one stay written.
        QSaveFile out(outDir.filePath(table.Name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return Fail(QStringLiteral("cannot write %1").arg(out.fileName()));
    }
    return 0;
}
