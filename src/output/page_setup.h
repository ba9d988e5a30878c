#pragma once
#include "platform/log_font.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class IniFile;

// How printed pages look: two header lines, the print font and the left margin, kept in the
// "PageSetup" section of the program's INI file.
struct PageSetup {
    static constexpr int kMaxHeaderText = 79;
    static constexpr int kMaxFaceName = 30;
    static constexpr int kDefaultPointSize = 120;
    // Tenths of a point; anything smaller would print nothing readable.
    static constexpr int kMinPointSize = 10;
    static constexpr int kDefaultLeftMargin = 100;

    QString Header1Left = QStringLiteral("File: %f");
    QString Header1Right = QStringLiteral("Page: %p");
    QString Header2Left;
    QString Header2Right = QStringLiteral("%d @ %t");
    int PointSize = kDefaultPointSize;
    int LeftMargin = kDefaultLeftMargin;
    LogFont Font = DefaultFont();

    static LogFont DefaultFont();

    // Missing keys take the defaults; texts over their limit are cut.
    static PageSetup Read(const IniFile &ini);
    void Write(IniFile &ini) const;

    bool FirstHeaderUsed() const { return !Header1Left.isEmpty() || !Header1Right.isEmpty(); }
    bool SecondHeaderUsed() const { return !Header2Left.isEmpty() || !Header2Right.isEmpty(); }
    // The header lines on each page, counting the empty line below them.
    int HeaderLines() const;
};

using TextWidth = std::function<int(const QString &)>;

// Replaces %f, %d, %t and %p, each at its first occurrence only, in one pass: a value put in is
// never looked at again, so a file name holding "%p" stays as it is.
QString ExpandHeaderMacros(const QString &text, const QString &fileName, int page, const QDateTime &now);
// "%t": 12-hour clock, "hh:mm:ss" then "am" or "pm".
QString HeaderTime(const QTime &time);

// left, blanks, right so that right ends within one blank of room; left alone when right is empty.
QString PageHeaderLine(const QString &left, const QString &right, int room, const TextWidth &width);

// The print font's character height in printer pixels; the tenths of the point size are dropped.
int PrintFontPixels(int pointSize, int verticalDpi);

// The margin the page can hold: below 0 is 0, above half the printable width is that half.
int UsableLeftMargin(int leftMargin, int printableWidth);

struct PageCapacity {
    int HeaderLines = 0;
    int LinesPerPage = 1;
    int PageCount = 1;
};
// Always at least one line per page and one page, so no page count divides by zero.
PageCapacity ComputeCapacity(const PageSetup &setup, int printableHeight, int lineHeight, int callerLines);

struct PageRange {
    bool Ok = false;
    QString Error;
    int FirstLine = 0;
    int LastLine = 0;
};
inline const QString kMinPageWrong = QStringLiteral("The minimum page count is wrong!");
inline const QString kMaxPageWrong = QStringLiteral("The maximum page count is wrong!");
// The caller's lines on the pages typed into "Print from page"; an empty or zero field is page 1.
PageRange LinesOfPages(const QString &firstPage, const QString &lastPage, const PageCapacity &capacity,
                       int callerLines);

// The parts an over-wide line is printed as: each ends at the last blank that fits (the blank kept
// with it) or else at the last character that fits; joined again they give the line unchanged.
QStringList WrapLine(const QString &line, int room, const TextWidth &width);
