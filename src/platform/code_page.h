#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Message text is kept as code page 437 bytes ("OEM"); the settings and some exchanged files use
// Windows-1252 ("ANSI"). These conversions use the program's own 256-entry tables.

// OEM bytes to ANSI bytes: characters ANSI lacks are replaced by the nearest look-alike
// (box drawing by '+', '-' and the broken bar, Greek letters by Latin ones).
QByteArray OemToAnsi(QByteArrayView oem);
// ANSI bytes to OEM bytes: accented letters OEM lacks lose their accent, others become look-alikes or '?'.
QByteArray AnsiToOem(QByteArrayView ansi);
// OEM bytes for display. With pcGlyphsForControls, 0x01-0x1F show as the PC symbols (smileys, arrows...);
// without it they stay control characters. 0x7F is always the house symbol; NUL stays U+0000.
QString OemToUnicode(QByteArrayView oem, bool pcGlyphsForControls = true);
QString AnsiToUnicode(QByteArrayView ansi);
// Unicode to OEM bytes; the PC symbols map back to 0x01-0x1F and 0x7F, anything else OEM lacks is '?'.
QByteArray UnicodeToOem(const QString &text);
