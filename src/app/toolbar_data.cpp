/*
 * Converts toolbars between a little-endian binary resource, entry lists in memory and a readable
 * text table. Both readers report failure through the Error string of their result and then return
 * no entries or tables, so a caller tests Ok() before using the lists. The text reader fills the
 * same ToolBarEntry values the binary writer takes, so each parsed table can be written out as one
 * resource.
 */
#include "app/toolbar_data.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>

// Limits both a single id or width and the number of entries, because each is stored in 16 bits.
static constexpr quint32 kMaxField = 0xFFFF;

// The caller must have checked that two bytes exist at offset.
static quint16 ReadUint16(QByteArrayView data, qsizetype offset) {
    return qFromLittleEndian<quint16>(data.data() + offset);
}

// Puts the low byte first whatever the host's byte order: 0x0102 is appended as 02 01.
static void AppendUint16(QByteArray &out, quint16 value) {
    char bytes[2];
    qToLittleEndian<quint16>(value, bytes);
    out.append(bytes, 2);
}

// A decimal field of the text table within [minimum, 65535]; false when it is anything else.
static bool ReadField(const QString &word, quint32 minimum, quint16 &value) {
    bool ok = false;
    const uint number = word.toUInt(&ok, 10);
    // The range is tested before the cast, which would otherwise turn 70000 into 4464.
    if (!ok || number < minimum || number > kMaxField)
        return false;
    value = static_cast<quint16>(number);
    return true;
}

ToolBarData ParseToolBarData(QByteArrayView data) {
    ToolBarData result;
    if (data.isEmpty()) {
        result.Error = QStringLiteral("The toolbar data is empty.");
        return result;
    }
    if (data.size() < kToolBarCountSize) {
        result.Error = QStringLiteral("The toolbar data is truncated: it has no entry count.");
        return result;
    }
    const quint16 count = ReadUint16(data, 0);
    // Three entries need 2 + 3 * 4 = 14 bytes. This one comparison keeps every read of the loop
    // below inside the data.
    const qsizetype needed = kToolBarCountSize + qsizetype(count) * kToolBarEntrySize;
    if (needed > data.size()) {
        result.Error = QStringLiteral("The toolbar data claims %1 entries but holds only %2 bytes.")
                           .arg(count)
                           .arg(data.size());
        return result;
    }
    result.Entries.reserve(count);
    for (int k = 0; k < count; ++k) {
        const qsizetype at = kToolBarCountSize + qsizetype(k) * kToolBarEntrySize;
        ToolBarEntry entry;
        entry.BitmapId = ReadUint16(data, at + kToolBarBitmapOffset);
        entry.Command = ReadUint16(data, at + kToolBarCommandOffset);
        result.Entries.append(entry);
    }
    return result;
}

QByteArray WriteToolBarData(const QList<ToolBarEntry> &entries) {
    // The count field has 16 bits, so callers must not pass more than 65535 entries.
    Q_ASSERT(entries.size() <= qsizetype(kMaxField));
    QByteArray out;
    out.reserve(kToolBarCountSize + entries.size() * kToolBarEntrySize);
    AppendUint16(out, static_cast<quint16>(entries.size()));
    for (const ToolBarEntry &entry : entries) {
        AppendUint16(out, entry.BitmapId);
        AppendUint16(out, entry.Command);
    }
    return out;
}

ToolBarTables ParseToolBarTables(const QString &text) {
    ToolBarTables result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        QString line = lines[i];
        // The cut comes before any other parsing, so a '#' inside brackets also counts: "[A#B]"
        // becomes "[A" and is refused.
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        // Trimming also removes the '\r' that splitting at '\n' leaves in text with Windows line
        // ends.
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Drops the tables already read, so an error never comes with a partial result.
        auto fail = [&](const QString &why) {
            result.Tables.clear();
            result.Error = QStringLiteral("Line %1: %2").arg(lineNumber).arg(why);
            return result;
        };
        if (line.startsWith(QLatin1Char('['))) {
            // The size test refuses "[]"; "[ ]" passes it and is caught once the name is trimmed.
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                return fail(QStringLiteral("a toolbar name must be written as [Name]."));
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (name.isEmpty())
                return fail(QStringLiteral("a toolbar name must be written as [Name]."));
            for (const ToolBarTable &table : result.Tables) {
                if (table.Name == name)
                    return fail(QStringLiteral("toolbar \"%1\" is defined twice.").arg(name));
            }
            result.Tables.append(ToolBarTable{name, {}});
            continue;
        }
        if (result.Tables.isEmpty())
            return fail(QStringLiteral("an entry comes before the first [Name]."));
        const QStringList words = line.split(blanks);
        if (words.size() != 2)
            return fail(QStringLiteral("expected \"<bitmap> <command>\" or \"gap <pixels>\"."));
        ToolBarEntry entry;
        // BitmapId keeps its default 0 here, so "gap 8" becomes {0, 8}. For the same reason a
        // button's bitmap must be at least 1: a 0 would turn it into a gap.
        if (words[0].compare(QLatin1String("gap"), Qt::CaseInsensitive) == 0) {
            if (!ReadField(words[1], 1, entry.Command))
                return fail(QStringLiteral("a gap needs a width from 1 to 65535."));
        } else if (!ReadField(words[0], 1, entry.BitmapId) || !ReadField(words[1], 1, entry.Command)) {
            return fail(QStringLiteral("bitmap and command ids must be numbers from 1 to 65535."));
        }
        result.Tables.last().Entries.append(entry);
    }
    return result;
}
