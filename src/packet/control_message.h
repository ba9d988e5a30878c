#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

class AppState;
struct PacketState;

// Requests to the mail door ("ADD", "DROP") travel as a two-block message in the reply file, addressed
// to the door's control name from DOOR.ID.

// The door whose requests go in the message text, with the subject "CONFIG".
inline constexpr char kQmailControlName[] = "QMAIL";
inline constexpr char kQmailSubject[] = "CONFIG";

// Header and text block of a request for conference; the control name is cut to the To field.
QByteArray ControlMessageBlocks(QByteArrayView controlName, QByteArrayView userName, QByteArrayView command,
                                quint16 conference, const QDateTime &now);

enum class ControlMessageStatus {
    Sent,
    NoControlName,  // the door did not say where requests go
    ReplyFileError, // the reply file could not be opened; nothing was written
    WriteError,     // writing failed; the reply file and its index were left as they were
};

struct ControlMessageResult {
    ControlMessageStatus Status = ControlMessageStatus::WriteError;
    QString Error;          // for the user, with the file and the reason
    qint32 HeaderBlock = 0; // where the request's header went, from 1

    bool Sent() const { return Status == ControlMessageStatus::Sent; }
};

// Appends the request for conference (its number) to the reply file and its record to "65001.NDX",
// and counts it in RunState.ReplyCount and the REPLIES entry of the conference table.
ControlMessageResult SendControlMessage(AppState &state, PacketState &packet, const QByteArray &command,
                                        quint16 conference,
                                        const QDateTime &now = QDateTime::currentDateTime());
