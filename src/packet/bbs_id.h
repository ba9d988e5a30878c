#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The BBS id names the reply file, the reply packet and the saved control files, so it must be a
// short bare file name.
constexpr int kMaxBbsIdLength = 8;

// Why the id cannot be used ("it is empty", ...); empty when it can.
QString BbsIdProblem(QByteArrayView id);

// The id as line 5 of a CONTROL.DAT writes it after the first comma, blanks trimmed and nothing
// else changed, line 5 found however long the lines before it; empty when the file or the line is
// missing, or the file is too large to be a CONTROL.DAT.
QByteArray ReadRawBbsId(const QString &controlPath);
