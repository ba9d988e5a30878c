#pragma once
#include <QByteArray>
#include <QStringList>

// A message of the folder database to be answered: its header and its own lines.
struct StoredReplyRequest {
    QByteArray header; /* 128 header bytes */
    QStringList lines; /* the stored message's own lines */
};
