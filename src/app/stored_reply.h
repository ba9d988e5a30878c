#pragma once

#include <QByteArray>
#include <QStringList>

// What the folder manager hands the frame to answer a stored message (message 3823).
struct StoredReplyRequest {
    QByteArray header; // the 128 header bytes
    QStringList lines; // the stored message's own text lines, whole
};
