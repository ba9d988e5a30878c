#pragma once

#include "packet/packet_writer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// Lays out an unpacked packet for a test, with switches for the traps real packets have:
//   PacketFixture f;
//   f.AddConference(1, "General").AddMessage({.Conference = 1, .To = "ALL", .From = "SYSOP"});
//   QString dir = f.WriteTemp();
class PacketFixture {
public:
    PacketFixture();

    PacketFixture &SetBbs(const QByteArray &name, const QByteArray &bbsId);
    PacketFixture &SetUser(const QByteArray &userName);
    PacketFixture &SetTextFiles(const QList<QByteArray> &names);
    PacketFixture &AddConference(quint16 number, const QByteArray &name);
    // Messages without a number get the next one; without a date, a fixed one.
    PacketFixture &AddMessage(PacketMessage message);
    PacketFixture &AddFile(const QString &name, const QByteArray &data);
    PacketFixture &SetDoorText(const QByteArray &text);
    PacketFixture &SetDoorId(const QByteArray &text);
    // Replaces the CONTROL.DAT the fixture would write.
    PacketFixture &SetControlDat(const QByteArray &text);

    // Traps.
    PacketFixture &WithoutIndexes();
    PacketFixture &FourDigitIndexNames();
    PacketFixture &NulPadding();
    PacketFixture &LowerCaseNames();
    PacketFixture &WithoutFile(const QString &name);
    PacketFixture &MessageInNoIndex(int message);
    // Puts value into the Blocks field of a message's header ("0", "-3", "abc", "999999").
    PacketFixture &SetBlocksField(int message, const QByteArray &value);
    // Appends a record to a conference's index file (65000: PERSONAL.NDX), made when missing.
    PacketFixture &AddIndexRecord(quint16 conference, qint32 block);

    // Header block (from 1) of each message, and the number of blocks MESSAGES.DAT holds.
    QList<qint64> HeaderBlocks() const;
    qint64 BlockCount() const;
    const PacketContent &Content() const { return content_; }

    // The files as they will be written, every trap applied.
    QList<PacketFile> Files() const;
    // Writes into dir; returns false and sets Error() on failure.
    bool Write(const QString &dir);
    // Writes into a temporary directory the fixture owns; its path, or empty on failure.
    QString WriteTemp();
    QString Error() const { return error_; }

private:
    QString LaidOutName(const QString &name) const;

    PacketContent content_;
    PacketLayout layout_;
    bool controlDatSet_ = false;
    QByteArray controlDat_;
    QMap<int, QByteArray> blocksFields_;
    QList<QPair<quint16, qint32>> extraRecords_;
    QList<QString> leftOut_;
    QString error_;
    std::unique_ptr<QTemporaryDir> temp_;
};
