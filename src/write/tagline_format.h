#pragma once
// The tagline line that a stored message ends with.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The program version that "%v" stands for in a tagline format.
inline constexpr char kTaglineVersionText[] = "1.42";

// The format (CfgData.TaglineFormat, one character per byte) with "\r\n" turned into the line-end
// byte 0xE3, "%t" into the tagline and "%v" into the version, in one pass: a "%t" or "%v" inside
// the tagline is left as it is. An empty format gives an empty line. The tagline is PC-set bytes.
QByteArray FormatTagline(QByteArrayView tagline, const QString &format);
