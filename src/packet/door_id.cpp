/*
 * Parses the mail door's description into keys and values, and writes such lines back.
 * ReadDoorIdFile loads the bytes and ReadDoorId splits them line by line; lines without "=" are
 * kept apart as free text. Key lines are kept in file order, repeats included, and Values collects
 * the repeats.
 */
#include "packet/door_id.h"

#include "packet/text_lines.h"

#include <QFile>

// The comparison is exact and stored keys are upper case, so key must be upper case as well.
QList<QByteArray> DoorId::Values(QByteArrayView key) const {
    QList<QByteArray> values;
    for (const Entry &e : Entries)
        if (e.Key == key)
            values.append(e.Value);
    return values;
}

DoorId ReadDoorId(QByteArrayView data) {
    DoorId door;
    bool controlNameSeen = false;
    for (const TextLine &textLine : SplitTextLines(data)) {
        const QByteArrayView line = textLine.Text;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) {
            const QByteArrayView text = TrimBlanks(line);
            if (!text.isEmpty())
                door.FreeText.append(text.toByteArray());
            continue;
        }
        QByteArrayView rest = line.sliced(eq + 1);
        const qsizetype second = rest.indexOf('=');
        // Anything from a second "=" on is dropped: "A = B = C" gives key "A" and value "B".
        if (second >= 0)
            rest = rest.first(second);
        DoorId::Entry entry{AsciiUpper(TrimBlanks(line.first(eq))), TrimBlanks(rest).toByteArray()};
        // The door's name and the control name count only up to the first CONTROLNAME line.
        if (!controlNameSeen) {
            // A repeated DOOR line replaces the earlier one until CONTROLNAME is met; later lines
            // still go into Entries.
            if (entry.Key == "DOOR")
                door.Door = AsciiUpper(entry.Value);
            else if (entry.Key == "CONTROLNAME") {
                door.ControlName = AsciiUpper(entry.Value);
                controlNameSeen = true;
            }
        }
        door.Entries.append(entry);
    }
    return door;
}

DoorId ReadDoorIdFile(const QString &path, QString *error) {
    QFile file(path);
    // Tested before opening so that a missing file leaves error untouched.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return {};
    }
    return ReadDoorId(file.readAll());
}

QByteArray FormatDoorId(const QList<DoorId::Entry> &entries) {
    QByteArray out;
    for (const DoorId::Entry &e : entries)
        out += e.Key + " = " + e.Value + "\r\n";
    return out;
}
