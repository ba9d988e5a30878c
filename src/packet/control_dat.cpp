/*
 * Turns the bytes of CONTROL.DAT into a ControlInfo, and writes such files. Reading takes the
 * fixed header lines, then the conference pairs, then the text file names, whose place is known
 * only once the pairs have ended, so the order of the steps matters. Departures from the format
 * are collected as problems while reading goes on; error is set when the file cannot be read or
 * yields no conference.
 */
#include "packet/control_dat.h"

#include "packet/ndx_record.h"
#include "packet/text_lines.h"

#include <QFile>
#include <optional>

namespace {

constexpr int kSerialLine = 5;
constexpr int kConfCountLine = 11;
constexpr int kFirstConfLine = 12;
// After the goodbye file name one line is skipped before the further files.
constexpr int kLinesBeforeExtraFiles = 4;
constexpr int kExtraFiles = ControlInfo::kTextFileEntries - ControlInfo::kFirstExtraEntry;
// Every conference number below the pseudo-conferences once, and the lines around them: no packet
// has more, and a hostile file of empty lines is not held in memory line by line.
constexpr int kMaxLines =
    kFirstConfLine - 1 + 2 * int(kFirstPseudoConference) + kLinesBeforeExtraFiles + kExtraFiles;

// Every line of the file, each cut to 255 characters, with the line numbers that were longer.
// The lines are views into the data, which outlives them.
struct Lines {
    QList<TextLine> lines;

    int count() const { return int(lines.size()); }
    // Lines count from 1; a missing line reads as empty.
    QByteArray at(int number) const {
        return number >= 1 && number <= lines.size() ? lines[number - 1].Text.toByteArray() : QByteArray();
    }
};

// Line 5: the serial, a comma, the BBS id; nothing when there is no comma.
std::optional<qsizetype> IdComma(QByteArrayView serialLine) {
    // The first comma splits the line, so an id may hold commas itself: "123,AB,C" gives the id
    // "AB,C".
    const qsizetype comma = serialLine.indexOf(',');
    return comma < 0 ? std::nullopt : std::optional<qsizetype>(comma);
}

QByteArray IdAfterComma(QByteArrayView serialLine, qsizetype comma) {
    return TrimBlanks(serialLine.sliced(comma + 1)).toByteArray();
}

// The cast matters where char is signed: a code page letter from 0x80 up would be negative there
// and count as a blank.
bool IsControlOrBlank(char c) {
    return quint8(c) <= 0x20 || quint8(c) == 0x7F;
}

// A whole decimal number, or nothing; "7 " and " 7" are fine, "7a" and "" are not.
std::optional<qint64> ReadWholeNumber(QByteArrayView line) {
    const QByteArrayView text = TrimBlanks(line);
    // Eighteen digits stay below the qint64 limit of about 9.2e18, so the sum in the loop cannot
    // overflow; a sign counts towards the 18.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qsizetype i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // A sign with no digit after it is not a number.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

bool IsUnsafeNameByte(char c) {
    const quint8 b = quint8(c);
    return b < 0x20 || b == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?';
}

// The BBS id becomes the base of file names (id.REP, id.MSG): unsafe bytes become "_".
QByteArray SafeBbsId(QByteArray id) {
    for (char &c : id)
        if (IsUnsafeNameByte(c))
            c = '_';
    // These two hold no unsafe byte but name directories, so their dots are replaced too: ".."
    // becomes "__".
    if (id == "." || id == "..")
        id.fill('_');
    return id;
}

// Latin-1 gives every byte a character, so a line in any code page can be quoted, though letters
// above 0x7F may show as different ones.
QString Quoted(QByteArrayView text) {
    return QLatin1Char('"') + QString::fromLatin1(text) + QLatin1Char('"');
}

void ReadHeaderLines(const Lines &lines, ControlDatResult &result) {
    ControlInfo &info = result.info;
    info.BbsName = lines.at(1);
    info.City = lines.at(2);
    info.Phone = lines.at(3);
    info.Sysop = lines.at(4);

    const QByteArray serialLine = lines.at(kSerialLine);
    const std::optional<qsizetype> idComma = IdComma(serialLine);
    // -1 marks the missing comma for the empty id check further down.
    const qsizetype comma = idComma.value_or(-1);
    if (!idComma) {
        info.Serial = AsciiUpper(TrimBlanks(serialLine));
        result.problems.append(QStringLiteral("line 5: no comma before the BBS id"));
    } else {
        info.Serial = AsciiUpper(TrimBlanks(serialLine.first(comma)));
        const QByteArray id = IdAfterComma(serialLine, comma);
        info.HasIdComma = true;
        // Kept before unsafe bytes are replaced: for the line "123,A/B" RawBbsId is "A/B" and
        // BbsId is "A_B".
        info.RawBbsId = id;
        info.BbsId = SafeBbsId(id);
        if (info.BbsId != id)
            result.problems.append(QStringLiteral("line 5: BBS id %1 is not a plain file name; %2 is used")
                                       .arg(Quoted(id), Quoted(info.BbsId)));
    }
    // A missing comma also leaves the id empty but was reported above, so this speaks only when
    // there was one.
    if (info.BbsId.isEmpty() && comma >= 0)
        result.problems.append(QStringLiteral("line 5: the BBS id is empty"));

    info.PacketDate = lines.at(6);
    info.UserName = lines.at(7).left(ControlInfo::kUserNameLength);
    info.MenuName = lines.at(8);
    info.DoorNumber = lines.at(9);
    info.TotalMessages = lines.at(10);
}

// Reads conference pairs from line 12 on; returns the first line after the list.
int ReadConferences(const Lines &lines, ControlDatResult &result) {
    ControlInfo &info = result.info;
    const std::optional<qint64> claimed = ReadWholeNumber(lines.at(kConfCountLine));
    qint64 wanted = -1; // unknown: read while the lines look like conferences
    if (!claimed) {
        result.problems.append(QStringLiteral("line 11: conference count %1 is not a number")
                                   .arg(Quoted(lines.at(kConfCountLine))));
    } else if (*claimed < 0) {
        result.problems.append(QStringLiteral("line 11: conference count %1 is negative").arg(*claimed));
    } else {
        info.ClaimedLastConf = *claimed;
        wanted = *claimed + 1;
    }

    int line = kFirstConfLine;
    qint64 pairs = 0;
    while ((wanted < 0 || pairs < wanted) && line <= lines.count()) {
        const QByteArray numberLine = lines.at(line);
        const std::optional<qint64> number = ReadWholeNumber(numberLine);
        if (!number) {
            // With no usable count, a line that is not a number is the normal end of the list;
            // with one, it means pairs are missing.
            if (wanted >= 0)
                result.problems.append(
                    QStringLiteral(
                        "line %1: conference number %2 is not a number; the conference list ends here")
                        .arg(line)
                        .arg(Quoted(numberLine)));
            // line stays on the line that was not a number, which the caller then takes as the
            // welcome file name.
            break;
        }
        // Counted before the range check, so a skipped pair still uses up its place in the
        // announced count and the text file names are looked for in the right place.
        ++pairs;
        if (*number < 0 || *number >= kFirstPseudoConference) {
            result.problems.append(QStringLiteral("line %1: conference number %2 is out of range; skipped")
                                       .arg(line)
                                       .arg(*number));
        } else {
            ConfEntry entry;
            entry.Number = quint16(*number);
            entry.Name = lines.at(line + 1);
            // The position in the list, not in the file, so skipped pairs leave no gap: with the
            // second of three pairs skipped, the others get 0 and 1.
            entry.Index = quint16(info.Conferences.size());
            info.Conferences.append(entry);
        }
        line += 2;
    }
    if (wanted >= 0 && pairs < wanted)
        result.problems.append(QStringLiteral("line 11 announces %1 conferences, %2 found")
                                   .arg(wanted)
                                   .arg(info.Conferences.size()));
    info.LastConf = int(info.Conferences.size()) - 1;
    return line;
}

// An empty line is an accepted "no file"; a name such as "A/NEWS" is reported and becomes empty,
// so the entry keeps its place in the list.
QByteArray TextFileName(const Lines &lines, int line, ControlDatResult &result) {
    const QByteArray name = TrimBlanks(lines.at(line)).toByteArray();
    if (name.isEmpty() || IsBareFileName(name))
        return name;
    result.problems.append(QStringLiteral("line %1: file name %2 is not a plain file name; ignored")
                               .arg(line)
                               .arg(Quoted(name)));
    return {};
}

void ReadTextFiles(const Lines &lines, int first, ControlDatResult &result) {
    QList<QByteArray> &files = result.info.TextFiles;
    for (int i = 0; i < ControlInfo::kFirstExtraEntry; ++i)
        files.append(TextFileName(lines, first + i, result));
    // The further entries are free text for the BBS information ("http://...", "10:00-22:00"), never opened.
    for (int i = 0; i < kExtraFiles; ++i)
        files.append(lines.at(first + kLinesBeforeExtraFiles + i));
}

void AppendLine(QByteArray &out, QByteArrayView line) {
    out += line;
    out += "\r\n";
}

} // namespace

ControlDatResult ReadControlDat(QByteArrayView data) {
    ControlDatResult result;
    // Asks for one line more than is allowed, to tell a file that is exactly full from one that
    // goes on.
    Lines lines{SplitTextLines(data, kMaxLines + 1)};
    if (lines.count() > kMaxLines) {
        lines.lines.resize(kMaxLines);
        result.problems.append(
            QStringLiteral("CONTROL.DAT has more than %1 lines; the rest is ignored").arg(kMaxLines));
    }
    for (int i = 0; i < lines.count(); ++i)
        if (lines.lines[i].Cut)
            result.problems.append(
                QStringLiteral("line %1 is longer than 255 characters; the rest is ignored").arg(i + 1));

    // Read before the length check, so even a result with an error carries the header fields that
    // were there.
    ReadHeaderLines(lines, result);
    if (lines.count() < kConfCountLine) {
        result.error = QStringLiteral("CONTROL.DAT has %1 lines; the conference list starts at line 11")
                           .arg(lines.count());
        return result;
    }
    const int afterList = ReadConferences(lines, result);
    ReadTextFiles(lines, afterList, result);
    if (result.info.Conferences.isEmpty())
        result.error = QStringLiteral("CONTROL.DAT lists no conference");
    return result;
}

ControlDatResult ReadControlDatFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ControlDatResult result;
        result.error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return result;
    }
    if (file.size() > kMaxControlDatSize) {
        ControlDatResult result;
        result.error = QStringLiteral("CONTROL.DAT is larger than %1 MB; the file is damaged")
                           .arg(kMaxControlDatSize / (1024 * 1024));
        return result;
    }
    // The read has its own limit, so a file that grows after the size check is still held to it.
    return ReadControlDat(file.read(kMaxControlDatSize));
}

QByteArray ReadControlDatBbsId(QByteArrayView data) {
    const QList<TextLine> lines = SplitTextLines(data, kSerialLine);
    if (lines.size() < kSerialLine)
        return {};
    const QByteArrayView serialLine = lines[kSerialLine - 1].Text;
    const std::optional<qsizetype> comma = IdComma(serialLine);
    return comma ? IdAfterComma(serialLine, *comma) : QByteArray();
}

QByteArray FormatControlDat(const ControlInfo &info) {
    QByteArray out;
    AppendLine(out, info.BbsName);
    AppendLine(out, info.City);
    AppendLine(out, info.Phone);
    AppendLine(out, info.Sysop);
    // Writes the cleaned BbsId, not RawBbsId, so reading the output back does not restore replaced
    // bytes.
    AppendLine(out, info.Serial + ',' + info.BbsId);
    AppendLine(out, info.PacketDate);
    AppendLine(out, info.UserName);
    AppendLine(out, info.MenuName);
    AppendLine(out, info.DoorNumber);
    AppendLine(out, info.TotalMessages);
    // The counterpart of the plus one in ReadConferences: three conferences are written as 2. The
    // Index of an entry is not written; reading assigns it anew by position.
    AppendLine(out, QByteArray::number(info.Conferences.size() - 1));
    for (const ConfEntry &conf : info.Conferences) {
        AppendLine(out, QByteArray::number(conf.Number));
        AppendLine(out, conf.Name);
    }
    // value gives an empty name where the list is shorter, so three lines are written in any case.
    for (int i = 0; i < ControlInfo::kFirstExtraEntry; ++i)
        AppendLine(out, info.TextFiles.value(i));
    if (info.TextFiles.size() > ControlInfo::kFirstExtraEntry) {
        // Fills the line that ReadTextFiles skips; without it the further entries would be read
        // back shifted by one.
        AppendLine(out, QByteArray());
        const int last = int(qMin(info.TextFiles.size(), qsizetype(ControlInfo::kTextFileEntries)));
        for (int i = ControlInfo::kFirstExtraEntry; i < last; ++i)
            AppendLine(out, info.TextFiles[i]);
    }
    return out;
}

QByteArray NewPacketControlDat(QByteArrayView bbsName, QByteArrayView bbsId, QByteArrayView userName,
                               int conference) {
    const auto oneLine = [](QByteArrayView text) {
        QByteArray line = text.toByteArray();
        for (char &c : line)
            if (quint8(c) < 0x20 || quint8(c) == 0x7F)
                c = ' ';
        return line;
    };
    // Both 0 and the default -1 mean that "Main Board" is the only conference.
    const bool second = conference > 0;
    QByteArray out;
    AppendLine(out, oneLine(bbsName));
    // City, phone and sysop stay empty but need their lines, since the reader finds fields by line
    // number.
    for (int i = 0; i < 3; ++i)
        AppendLine(out, QByteArray());
    AppendLine(out, QByteArray("111111,") + oneLine(bbsId));
    AppendLine(out, "00-00-1900,12:12:12");
    AppendLine(out, oneLine(userName));
    AppendLine(out, QByteArray());
    AppendLine(out, "0");
    AppendLine(out, "0");
    // Again the count minus one. For conference 7 the lines from here are "1", "0", "Main Board",
    // "7", "Conference 7".
    AppendLine(out, second ? "1" : "0");
    AppendLine(out, "0");
    AppendLine(out, "Main Board");
    if (second) {
        AppendLine(out, QByteArray::number(conference));
        AppendLine(out, "Conference " + QByteArray::number(conference));
    }
    return out;
}

QByteArray ConfTableName(QByteArrayView nameLine, bool longNames) {
    // The cut comes before the trimming, so leading blanks use up length: with short names, three
    // blanks and "Main Board Chat" give "Main Board".
    QByteArrayView name = nameLine.first(
        qMin(nameLine.size(), qsizetype(longNames ? ConfEntry::kMaxNameLength : kShortConfNameLength)));
    while (!name.isEmpty() && IsControlOrBlank(name.front()))
        name = name.sliced(1);
    while (!name.isEmpty() && IsControlOrBlank(name.back()))
        name.chop(1);
    return name.isEmpty() ? QByteArray("Blank") : name.toByteArray();
}

// Tests the same bytes that SafeBbsId replaces, so an id from there passes here unless it is
// empty.
bool IsBareFileName(QByteArrayView name) {
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (IsUnsafeNameByte(c))
            return false;
    return true;
}
