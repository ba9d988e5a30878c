#include "packet/door_id.h"

#include <QFile>

namespace {

constexpr int kMaxLineLength = 255;
constexpr char kEndOfFile = 0x1A;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray TrimBlanks(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toByteArray();
}

QByteArray AsciiUpper(QByteArray text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

QList<QByteArrayView> SplitLines(QByteArrayView data) {
    const qsizetype eof = data.indexOf(kEndOfFile);
    if (eof >= 0)
        data = data.first(eof);
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = start;
        while (end < data.size() && data[end] != '\r' && data[end] != '\n')
            ++end;
        lines.append(data.sliced(start, qMin(end - start, qsizetype(kMaxLineLength))));
        if (end < data.size() && data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

} // namespace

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
    for (QByteArrayView line : SplitLines(data)) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) {
            const QByteArray text = TrimBlanks(line);
            if (!text.isEmpty())
                door.FreeText.append(text);
            continue;
        }
        QByteArrayView rest = line.sliced(eq + 1);
        const qsizetype second = rest.indexOf('=');
        if (second >= 0)
            rest = rest.first(second);
        DoorId::Entry entry{AsciiUpper(TrimBlanks(line.first(eq))), TrimBlanks(rest)};
        // The door's name and the control name count only up to the first CONTROLNAME line.
        if (!controlNameSeen) {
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
