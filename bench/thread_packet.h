/*
 * WriteThreadPacket fills a PacketContent with pseudo-random messages and has PacketWriter store
 * it in a directory. OpenThreadPacketState then opens MESSAGES.DAT there and builds the conference
 * table by hand, without reading the packet's other files. The writing must come first, and both
 * calls need the same directory and message count, because the count goes into the table
 * unchecked. The seed is constant, so runs of one build work on the same messages.
 */
#pragma once
// The packet of the message-list benchmarks: one conference of messages in threads, replies carrying
// "Re: ", dates and times repeating.
#include "packet/conf_table.h"
#include "packet/packet_writer.h"

#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <memory>

inline constexpr quint16 kThreadConference = 1;

namespace thread_packet {
inline const char *const kNames[] = {"ALL",       "JOHN SMITH", "MARY JONES",  "SYSOP",    "BOB BAKER",
                                     "ANN LEE",   "CARL DIX",   "DORA MILLER", "ED GRANT", "FAY HOLT",
                                     "GUS IRWIN", "HAL JAMES",  "IDA KEMP",    "JOE LANG", "KIM MOORE"};
inline const char *const kTopics[] = {"Modem settings", "New door",     "Upload ratio", "Echo rules",
                                      "Baud rates",     "Chat tonight", "Node down",    "File request",
                                      "Net mail",       "Menu colours", "Quote style",  "Zone change",
                                      "Point setup",    "Local calls",  "Night owl"};

// N is deduced from the array, so a longer list needs no other change here, though it alters what
// later draws give.
template <typename T, size_t N> const T &Pick(QRandomGenerator &rng, const T (&items)[N]) {
    return items[rng.bounded(int(N))];
}
} // namespace thread_packet

inline bool WriteThreadPacket(const QString &dir, int messages) {
    using thread_packet::kNames;
    using thread_packet::kTopics;
    using thread_packet::Pick;
    QRandomGenerator rng(1993);
    PacketContent content;
    content.Control.BbsName = "Bench BBS";
    content.Control.BbsId = "BENCH";
    content.Control.UserName = "JOHN SMITH";
    ConfEntry conf;
    conf.Number = kThreadConference;
    conf.Name = "General";
    content.Control.Conferences.append(conf);
    content.DoorText = "Bench packet";
    for (int i = 0; i < messages; ++i) {
        PacketMessage m;
        m.Conference = kThreadConference;
        m.Number = 100000 + i;
        m.To = Pick(rng, kNames);
        m.From = Pick(rng, kNames);
        // Two of three subjects on average get the prefix. 15 topics times 400 numbers give 6000
        // bare subjects, so 60000 messages put about ten on each.
        m.Subject = QByteArray(rng.bounded(3) == 0 ? "" : "Re: ") + Pick(rng, kTopics) + " " +
                    QByteArray::number(rng.bounded(400));
        // Days stop at 28, so each date exists in whichever month is drawn.
        m.Date =
            QString::asprintf("%02d-%02d-%02d", 1 + rng.bounded(12), 1 + rng.bounded(28), rng.bounded(100))
                .toLatin1();
        m.Time = QString::asprintf("%02d:%02d", rng.bounded(24), rng.bounded(60)).toLatin1();
        m.Text = "A line of text\nand another one\n";
        content.Messages.append(m);
    }
    return PacketWriter(content).Write(dir).ok();
}

// The written packet as an open one: its MESSAGES.DAT, the conference and PERSONAL. False when
// MESSAGES.DAT cannot be opened.
inline bool OpenThreadPacketState(PacketState &packet, const QString &dir, int messages) {
    packet.Messages = std::make_unique<QFile>(dir + QStringLiteral("/MESSAGES.DAT"));
    if (!packet.Messages->open(QIODevice::ReadOnly))
        return false;
    ConfTable &table = packet.Table;
    table.Create(2);
    table.CurEntry.Number = kThreadConference;
    table.CurEntry.Name = "General";
    table.CurEntry.Count = messages;
    table.Store(0);
    // Without this reset the name and count of the first entry would carry over into the second,
    // which sets only its number.
    table.CurEntry = ConfEntry{};
    table.CurEntry.Number = kPersonalConference;
    table.Store(1);
    // Must equal the position given to Store for kPersonalConference.
    packet.PersonalIndex = 1;
    return true;
}
