#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The text files of a packet (CONTROL.DAT, DOOR.ID) as their readers take them apart.

// Lines longer than this are cut; the rest of the line is ignored.
constexpr qsizetype kMaxTextLineLength = 255;

struct TextLine {
    QByteArrayView Text; // without its line end, at most kMaxTextLineLength bytes
    bool Cut = false;    // the line was longer
};

// Lines end in CR LF, LF or CR; a ^Z ends the file. The views point into data. With maxLines at 0
// or above, splitting stops after that many lines.
QList<TextLine> SplitTextLines(QByteArrayView data, qsizetype maxLines = -1);

// Blanks and tabs off both ends.
QByteArrayView TrimBlanks(QByteArrayView text);

// Upper case for ASCII letters only: the other bytes are the BBS's code page and stay as they are.
char AsciiUpper(char c);
QByteArray AsciiUpper(QByteArrayView text);
