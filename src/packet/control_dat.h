#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// One conference. Read from CONTROL.DAT, Name holds the name line as found (at most 255
// characters); ConfTableName gives the form the conference table shows.
struct ConfEntry {
    static constexpr int kMaxNameLength = 100;

    QByteArray Name;
    quint16 Index = 0;
    quint16 Number = 0;
    qint32 Count = 0;
};

// What CONTROL.DAT says about the BBS and the packet. Text stays in the BBS's code page.
struct ControlInfo {
    static constexpr int kUserNameLength = 25;
    static constexpr int kTextFileEntries = 28;
    static constexpr int kWelcomeEntry = 0;
    static constexpr int kNewsEntry = 1;
    static constexpr int kGoodbyeEntry = 2;
    static constexpr int kFirstExtraEntry = 3;

    QByteArray BbsName;       // line 1
    QByteArray City;          // line 2
    QByteArray Phone;         // line 3
    QByteArray Sysop;         // line 4
    QByteArray Serial;        // line 5 before the comma, trimmed, upper case
    QByteArray BbsId;         // line 5 after the comma, trimmed; always a usable bare file name
    QByteArray RawBbsId;      // line 5 after the comma, trimmed and nothing else changed
    bool HasIdComma = false;  // line 5 has the comma before the BBS id
    QByteArray PacketDate;    // line 6, "mm-dd-yyyy,hh:mm:ss"
    QByteArray UserName;      // line 7, first 25 characters
    QByteArray MenuName;      // line 8
    QByteArray DoorNumber;    // line 9
    QByteArray TotalMessages; // line 10
    // Number of conferences actually read, minus one; -1 when none was found.
    int LastConf = -1;
    // What line 11 claimed, when it was a number.
    qint64 ClaimedLastConf = -1;
    QList<ConfEntry> Conferences;
    // Welcome, news and goodbye file names (a name that is not a bare file name is left empty),
    // then the 25 further lines as read.
    QList<QByteArray> TextFiles;
};

struct ControlDatResult {
    ControlInfo info;
    // Fatal: nothing that could be a conference list was found.
    QString error;
    // Each line that did not follow the format, with its line number.
    QStringList problems;

    bool ok() const { return error.isEmpty(); }
};

// A real CONTROL.DAT is a few kilobytes even with thousands of conferences; a larger file is
// damaged or hostile and is not read into memory.
constexpr qint64 kMaxControlDatSize = 16 * 1024 * 1024;

// Lines end in CR LF, LF or CR; a ^Z ends the file; each line is cut to 255 characters and a
// missing line reads as empty. Conferences are read while they are there, whatever line 11 says.
ControlDatResult ReadControlDat(QByteArrayView data);
// The file, refused as damaged when it is larger than kMaxControlDatSize.
ControlDatResult ReadControlDatFile(const QString &path);
// ControlInfo::RawBbsId of the data, from its first five lines alone.
QByteArray ReadControlDatBbsId(QByteArrayView data);

// The full form, CR LF line ends, conferences from info.Conferences.
QByteArray FormatControlDat(const ControlInfo &info);
// CONTROL.DAT of a packet this program makes itself: conference 0 "Main Board" and, when conference
// is another number, that one as "Conference N"; no messages. Control bytes of the texts become
// blanks, so no field adds a line.
QByteArray NewPacketControlDat(QByteArrayView bbsName, QByteArrayView bbsId, QByteArrayView userName,
                               int conference = -1);

// The conference-table name: the first 100 characters (13 without long names), blanks and control
// characters trimmed at both ends, "Blank" when nothing is left.
QByteArray ConfTableName(QByteArrayView nameLine, bool longNames);
constexpr int kShortConfNameLength = 13;

// A name from a packet that may be used as a file name in the packet's own directory.
bool IsBareFileName(QByteArrayView name);
