/*
 * Checks the arithmetic and text handling behind a printed page: header macros, header lines
 * filled with blanks, lines per page, font size in pixels, page ranges, line wrapping and the left
 * margin, plus the way a PageSetup is stored in an INI file and read back. Most tests are pairs of
 * a data table and a body that feeds one row to one function. Text is measured through a fake
 * width function, so the expected results don't depend on installed fonts. The INI tests each work
 * in a temporary directory of their own.
 */
#include "output/page_setup.h"
#include "platform/ini_file.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every character is ten units wide, the blank included unless a test says otherwise.
TextWidth FixedWidth(int perChar = 10, int blank = 10) {
    // The widths are captured by value, so the returned function stays valid after this call ends.
    // With the defaults "File: N/A" measures 90 units; with a zero-width blank it measures 80.
    return [=](const QString &s) {
        int w = 0;
        for (QChar c : s)
            w += c == u' ' ? blank : perChar;
        return w;
    };
}

const QDateTime kNoon(QDate(2026, 3, 7), QTime(12, 30, 5));

} // namespace

class TestPageSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void expandsMacros_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        const QTime t(9, 4, 3);
        QTest::newRow("file N/A") << "File: %f"
                                  << "N/A" << t << "File: N/A";
        QTest::newRow("date") << "%d"
                              << "x" << t << "03/07/2026";
        // The clock has twelve hours with no hour 0: 00:15 is shown as 12:15 am, and 12:30 in the
        // next row as 12:30 pm. From 13:00 on, 12 is taken off.
        QTest::newRow("quarter past midnight") << "%t"
                                               << "x" << QTime(0, 15, 0) << "12:15:00am";
        QTest::newRow("half past noon") << "%t"
                                        << "x" << QTime(12, 30, 0) << "12:30:00pm";
        QTest::newRow("afternoon") << "%t"
                                   << "x" << QTime(13, 5, 9) << "01:05:09pm";
        QTest::newRow("last minute") << "%t"
                                     << "x" << QTime(23, 59, 59) << "11:59:59pm";
        // One occurrence of a macro is replaced, the first; the second %p stays as typed.
        QTest::newRow("page twice") << "%p of %p"
                                    << "x" << t << "3 of %p";
        // Text that came in through %f is not expanded again. The %p inside the name stays, and it
        // doesn't use up the replacement due to the real %p after it, which still becomes 3.
        QTest::newRow("name holding a macro") << "%f %p"
                                              << "100%p" << t << "100%p 3";
        QTest::newRow("name holding a date macro") << "[%f] %d"
                                                   << "a%db" << t << "[a%db] 03/07/2026";
        // A percent sign that starts no known macro is ordinary text.
        QTest::newRow("lone percent") << "50% %"
                                      << "x" << t << "50% %";
        QTest::newRow("all four") << "%p|%t|%d|%f"
                                  << "F" << t << "3|09:04:03am|03/07/2026|F";
    }
    void expandsMacros() {
        QFETCH(QString, text);
        QFETCH(QString, file);
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        // The page number is fixed at 3 and the date at 7 March 2026 for every row; the row
        // supplies the time.
        QCOMPARE(ExpandHeaderMacros(text, file, 3, QDateTime(kNoon.date(), time)), expected);
    }

    void headerLineFillsTheRoom_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("blankWidth");
        QTest::addColumn<QString>("expected");
        // The texts take 90 and 70 units, which leaves 140 of 300. Fourteen blanks would land
        // exactly on the edge, and the line has to end before it, so thirteen are expected.
        QTest::newRow("default first header on page 3")
            << "File: N/A"
            << "Page: 3" << 300 << 10 << "File: N/A" + QString(13, u' ') + "Page: 3";
        // One blank gives 170 of the 175 units, a second would reach 180: one stays.
        QTest::newRow("room between blanks")
            << "abcdefgh"
            << "ijklmnop" << 175 << 10 << "abcdefgh" + QString(1, u' ') + "ijklmnop";
        // With no left text the blanks all go in front: 23 characters take 230 units, six blanks
        // bring that to 290, and a seventh would reach 300.
        QTest::newRow("date line right-aligned")
            << ""
            << "03/07/2026 @ 12:30:05pm" << 300 << 10 << QString(6, u' ') + "03/07/2026 @ 12:30:05pm";
        // Without a right-hand text there is nothing to push to the edge, so no trailing blanks
        // are added.
        QTest::newRow("no right text") << "Left only"
                                       << "" << 300 << 10 << "Left only";
        // Texts that already exceed the room are joined with no blank between them, and neither is
        // cut.
        QTest::newRow("wider than the room") << "abcdefghij"
                                             << "klmnopqrst" << 100 << 10 << "abcdefghijklmnopqrst";
        // Blanks of no width could be added forever without getting nearer to the edge, so none
        // are expected.
        QTest::newRow("zero-width blank") << "File: N/A"
                                          << "Page: 3" << 300 << 0 << "File: N/APage: 3";
    }
    void headerLineFillsTheRoom() {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, room);
        QFETCH(int, blankWidth);
        QFETCH(QString, expected);
        const TextWidth width = FixedWidth(10, blankWidth);
        const QString line = PageHeaderLine(left, right, room, width);
        QCOMPARE(line, expected);
        // The three cases left out here add no blanks, so the distance to the edge says nothing
        // about them.
        if (blankWidth > 0 && !right.isEmpty() && width(left + right) < room) {
            // Ends before the edge, and one more blank would reach it.
            QVERIFY(width(line) < room);
            QVERIFY(width(line) + blankWidth >= room);
        }
    }

    void capacity_data() {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("lineHeight");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("headerLines");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("pages");
        // 3000 units at 50 a line hold 60 lines, so 120 lines fill two pages exactly and no empty
        // third page is counted.
        QTest::newRow("no headers") << QStringList{"", "", "", ""} << 3000 << 50 << 120 << 0 << 60 << 2;
        // One text in either pair is enough to cost two lines, and both pairs together cost three.
        // That leaves 58 lines here, and 120 lines then need a third page.
        QTest::newRow("first pair only") << QStringList{"a", "", "", ""} << 3000 << 50 << 120 << 2 << 58 << 3;
        QTest::newRow("second pair only") << QStringList{"", "", "", "b"} << 3000 << 50 << 58 << 2 << 58 << 1;
        // 171 is exactly three times 57, so this row also catches a page count that is rounded up
        // once too often.
        QTest::newRow("both pairs") << QStringList{"a", "b", "c", "d"} << 3000 << 50 << 171 << 3 << 57 << 3;
        // Two lines fit on this page but the headers want three. The result is held at one line a
        // page, so seven lines still come out on seven pages.
        QTest::newRow("tiny page") << QStringList{"a", "b", "c", "d"} << 100 << 50 << 7 << 3 << 1 << 7;
        // A line height of zero must not be used as a divisor; the capacity falls back to one line
        // a page.
        QTest::newRow("no line height") << QStringList{"a", "", "", ""} << 0 << 0 << 5 << 2 << 1 << 5;
        // Even with nothing to print the count is one page, not zero.
        QTest::newRow("no lines") << QStringList{"", "", "", ""} << 3000 << 50 << 0 << 0 << 60 << 1;
    }
    void capacity() {
        QFETCH(QStringList, headers);
        QFETCH(int, height);
        QFETCH(int, lineHeight);
        QFETCH(int, lines);
        PageSetup s;
        s.Header1Left = headers[0];
        s.Header1Right = headers[1];
        s.Header2Left = headers[2];
        s.Header2Right = headers[3];
        const PageCapacity c = ComputeCapacity(s, height, lineHeight, lines);
        // QTEST compares the value with the column of that name in the current row, so these three
        // columns need no QFETCH.
        QTEST(c.HeaderLines, "headerLines");
        QTEST(c.LinesPerPage, "perPage");
        QTEST(c.PageCount, "pages");
    }

    void printFontDropsTheTenths_data() {
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("pixels");
        // The size is in tenths of a point. 105 becomes 10 whole points, and 10 * 300 / 72 is
        // 41.67, cut to 41. Keeping the half point would have given 43.
        QTest::newRow("10.5 point at 300 dpi") << 105 << 300 << 41;
        QTest::newRow("12 point at 300 dpi") << 120 << 300 << 50;
        QTest::newRow("12 point at 72 dpi") << 120 << 72 << 12;
    }
    void printFontDropsTheTenths() {
        QFETCH(int, pointSize);
        QFETCH(int, dpi);
        QTEST(PrintFontPixels(pointSize, dpi), "pixels");
    }

    void pageRanges_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("firstLine");
        QTest::addColumn<int>("lastLine");
        // 50 lines a page, 120 lines: 3 pages.
        QTest::newRow("pages 2 to 3") << "2"
                                      << "3"
                                      << "" << 51 << 120;
        QTest::newRow("page 1 only") << "1"
                                     << "1"
                                     << "" << 1 << 50;
        // A first page of 0 counts as page 1, and so does the empty field in the next row.
        QTest::newRow("zero first") << "0"
                                    << "2"
                                    << "" << 1 << 100;
        QTest::newRow("empty first") << ""
                                     << "1"
                                     << "" << 1 << 50;
        QTest::newRow("blanks around") << " 2 "
                                       << " 2"
                                       << "" << 51 << 100;
        QTest::newRow("first not a number") << "x"
                                            << "3" << kMinPageWrong << 0 << 0;
        QTest::newRow("first negative") << "-1"
                                        << "3" << kMinPageWrong << 0 << 0;
        // Too large for an int, so it must be refused as a wrong page and not wrap round to some
        // valid number.
        QTest::newRow("first overflows") << "99999999999"
                                         << "3" << kMinPageWrong << 0 << 0;
        // Both pages are out of range here; the first one is checked first and gives the error.
        QTest::newRow("first above count") << "4"
                                           << "4" << kMinPageWrong << 0 << 0;
        QTest::newRow("last not a number") << "1"
                                           << "x" << kMaxPageWrong << 0 << 0;
        QTest::newRow("last overflows") << "1"
                                        << "99999999999" << kMaxPageWrong << 0 << 0;
        QTest::newRow("last above count") << "1"
                                          << "4" << kMaxPageWrong << 0 << 0;
        // Page 2 exists, but it lies before the first page. The last field gets the blame, since
        // the first is valid in itself.
        QTest::newRow("last below first") << "3"
                                          << "2" << kMaxPageWrong << 0 << 0;
        QTest::newRow("last negative") << "1"
                                       << "-1" << kMaxPageWrong << 0 << 0;
    }
    void pageRanges() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, error);
        PageCapacity c;
        c.LinesPerPage = 50;
        c.PageCount = 3;
        const PageRange r = LinesOfPages(first, last, c, 120);
        QCOMPARE(r.Error, error);
        QCOMPARE(r.Ok, error.isEmpty());
        // A refused range has no lines to compare, so the zeros in those rows are not looked at.
        if (r.Ok) {
            QTEST(r.FirstLine, "firstLine");
            QTEST(r.LastLine, "lastLine");
        }
    }

    void wrapsOverWideLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("room");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("fits") << "short line" << 100 << QStringList{"short line"};
        QTest::newRow("exactly fits") << "abcdefghij" << 100 << QStringList{"abcdefghij"};
        // Ten characters fit, which is "aaa bbb cc". The break goes back to the last blank inside
        // them, and that blank stays at the end of the first part.
        QTest::newRow("at the last blank") << "aaa bbb ccc ddd" << 100 << QStringList{"aaa bbb ", "ccc ddd"};
        // The five letters fill the room exactly. The blank after them still goes to the first
        // part, although it sticks out, so the second part starts with its word.
        QTest::newRow("blank just past the room") << "aaaaa bbbbb" << 50 << QStringList{"aaaaa ", "bbbbb"};
        // With no blank to break at, the line is cut wherever the room ends, here after every
        // fifth character.
        QTest::newRow("no blank") << "abcdefghijkl" << 50 << QStringList{"abcde", "fghij", "kl"};
        // Each part takes at least one character even if that is too wide; otherwise the wrapping
        // would make no progress.
        QTest::newRow("room below one character") << "abc" << 5 << QStringList{"a", "b", "c"};
        // An empty line gives one empty part, not an empty list.
        QTest::newRow("empty") << "" << 50 << QStringList{""};
    }
    void wrapsOverWideLines() {
        QFETCH(QString, line);
        QFETCH(int, room);
        QFETCH(QStringList, parts);
        const QStringList got = WrapLine(line, room, FixedWidth());
        QCOMPARE(got, parts);
        // The parts put together must give the line back, so no blank is dropped or added at a
        // break.
        QCOMPARE(got.join(QString()), line);
    }

    void longLineIsWrappedWhole() {
        QString line;
        for (int i = 0; i < 80; ++i)
            line += QStringLiteral("w%1 ").arg(i, 3, 10, QLatin1Char('0'));
        const QStringList parts = WrapLine(line, 200, FixedWidth());
        QCOMPARE(parts.join(QString()), line);
        // Measured without the outer blanks, because a blank at a break may stick out past the
        // room.
        for (const QString &p : parts)
            QVERIFY2(FixedWidth()(p.trimmed()) <= 200, qPrintable(p));
        // The line has 80 words of five characters, 400 in all or 4000 units, so a room of 200
        // needs at least 20 parts.
        QVERIFY(parts.size() >= line.size() * 10 / 200);
    }

    void iniRoundTripKeepsEveryField() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("RAVLEN.INI"));
        {
            IniFile ini(path);
            // An entry of a foreign section, to show that writing the page setup leaves the rest
            // of the file alone.
            ini.setValue(QStringLiteral("Other"), QStringLiteral("Keep"), QStringLiteral("me"));
            PageSetup{}.Write(ini);
            QVERIFY(ini.save());
        }
        const IniFile written(path);
        // The height is stored without its sign: 12 in the file stands for the -12 that the font
        // holds in memory, as the checks after the reading show.
        const QList<QPair<QString, QString>> expected = {
            {"Header1Left", "File: %f"}, {"Header1Right", "Page: %p"},
            {"Header2Left", ""},         {"Header2Right", "%d @ %t"},
            {"PointSize", "120"},        {"LeftMargin", "100"},
            {"lfHeight", "12"},          {"lfWidth", "0"},
            {"lfEscapement", "0"},       {"lfOrientation", "0"},
            {"lfWeight", "400"},         {"lfItalic", "0"},
            {"lfUnderline", "0"},        {"lfStrikeOut", "0"},
            {"lfCharSet", "0"},          {"lfOutPrecision", "3"},
            {"lfClipPrecision", "2"},    {"lfQuality", "1"},
            {"lfPitchAndFamily", "49"},  {"lfFaceName", "Courier New"}};
        for (const auto &[key, value] : expected)
            QCOMPARE(written.value(QStringLiteral("PageSetup"), key, QStringLiteral("<missing>")), value);
        QCOMPARE(written.value(QStringLiteral("Other"), QStringLiteral("Keep"), QString()),
                 QStringLiteral("me"));

        const PageSetup back = PageSetup::Read(written);
        QCOMPARE(back.Font, PageSetup{}.Font);
        QCOMPARE(back.Font.lfHeight, -12);
        QCOMPARE(back.Header2Right, QStringLiteral("%d @ %t"));

        // A changed setup comes back as it was written.
        PageSetup changed;
        changed.Header1Left = QStringLiteral("Mine");
        // An emptied header has to come back empty. If an empty value were taken for a missing
        // key, the default "%d @ %t" would return.
        changed.Header2Right.clear();
        changed.PointSize = 95;
        changed.LeftMargin = 7;
        changed.Font.lfHeight = -40;
        changed.Font.lfWeight = 700;
        changed.Font.lfItalic = 1;
        changed.Font.SetFaceName(QStringLiteral("DejaVu Sans Mono"));
        // Opens the file that already holds the first setup, so this write replaces existing keys.
        IniFile again(path);
        changed.Write(again);
        QVERIFY(again.save());
        const PageSetup reread = PageSetup::Read(IniFile(path));
        QCOMPARE(reread.Header1Left, changed.Header1Left);
        QCOMPARE(reread.Header2Right, QString());
        QCOMPARE(reread.PointSize, 95);
        QCOMPARE(reread.LeftMargin, 7);
        QCOMPARE(reread.Font, changed.Font);
    }

    void missingSectionGivesDefaults() {
        QTemporaryDir dir;
        // The directory is new and empty, so the INI file doesn't exist and every value has to
        // come from the defaults.
        const PageSetup s = PageSetup::Read(IniFile(dir.filePath(QStringLiteral("none.ini"))));
        const PageSetup d;
        QCOMPARE(s.Header1Left, d.Header1Left);
        QCOMPARE(s.Header1Right, d.Header1Right);
        QCOMPARE(s.Header2Left, d.Header2Left);
        QCOMPARE(s.Header2Right, d.Header2Right);
        QCOMPARE(s.PointSize, 120);
        QCOMPARE(s.LeftMargin, 100);
        QCOMPARE(s.Font, PageSetup::DefaultFont());
        QCOMPARE(s.Font.FaceName(), QStringLiteral("Courier New"));
    }

    void badValuesAreMended_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("point size not a number") << "PointSize"
                                                 << "abc"
                                                 << "PointSize"
                                                 << "120";
        // Below the smallest size, 10 tenths, the value goes back to the default of 120; it is not
        // raised to 10. The next row shows that 10 itself is accepted.
        QTest::newRow("point size too small") << "PointSize"
                                              << "9"
                                              << "PointSize"
                                              << "120";
        QTest::newRow("point size smallest") << "PointSize"
                                             << "10"
                                             << "PointSize"
                                             << "10";
        // The digits at the front are read and the tail is ignored, so this is not treated as a
        // bad number.
        QTest::newRow("point size with tail") << "PointSize"
                                              << "140pt"
                                              << "PointSize"
                                              << "140";
        QTest::newRow("negative margin") << "LeftMargin"
                                         << "-5"
                                         << "LeftMargin"
                                         << "0";
        // Unlike the point size, an unreadable margin becomes 0 and not the default of 100.
        QTest::newRow("margin not a number") << "LeftMargin"
                                             << "x"
                                             << "LeftMargin"
                                             << "0";
        // A height that already has its minus sign keeps it, while a plain 12 becomes -12, so both
        // ways of writing it end up negative.
        QTest::newRow("negative stored height") << "lfHeight"
                                                << "-30"
                                                << "lfHeight"
                                                << "-30";
        // Held at 32767, the largest signed 16-bit value, instead of overflowing.
        QTest::newRow("huge weight") << "lfWeight"
                                     << "99999999999"
                                     << "lfWeight"
                                     << "32767";
        // Header texts are cut at 79 characters, and the face name in the next row at 30.
        QTest::newRow("header cut") << "Header1Left" << QString(100, u'h') << "Header1Left"
                                    << QString(79, u'h');
        QTest::newRow("face cut") << "lfFaceName" << QString(40, u'f') << "lfFaceName" << QString(30, u'f');
    }
    void badValuesAreMended() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, field);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("RAVLEN.INI"));
        // Writes a single key, so the setup read next also has to fill in all the keys that are
        // missing.
        QVERIFY(IniFile::WriteString(path, QStringLiteral("PageSetup"), key, value));
        const PageSetup s = PageSetup::Read(IniFile(path));
        // Numbers and texts are turned into strings so that one table can serve both kinds. A
        // field name missing from this map would compare as an empty string.
        const QHash<QString, QString> got = {{"PointSize", QString::number(s.PointSize)},
                                             {"LeftMargin", QString::number(s.LeftMargin)},
                                             {"lfHeight", QString::number(s.Font.lfHeight)},
                                             {"lfWeight", QString::number(s.Font.lfWeight)},
                                             {"Header1Left", s.Header1Left},
                                             {"lfFaceName", s.Font.FaceName()}};
        QTEST(got.value(field), "expected");
    }

    void marginStaysOnThePage_data() {
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("usable");
        QTest::newRow("ordinary") << 100 << 2400 << 100;
        QTest::newRow("negative") << -1 << 2400 << 0;
        // An oversized margin is held at half the page width, here 1200 of 2400, so that some room
        // for text is left.
        QTest::newRow("hand-typed huge") << 90000 << 2400 << 1200;
        QTest::newRow("no page") << 100 << 0 << 0;
    }
    void marginStaysOnThePage() {
        QFETCH(int, margin);
        QFETCH(int, width);
        QTEST(UsableLeftMargin(margin, width), "usable");
    }
};

QTEST_APPLESS_MAIN(TestPageSetup)
#include "tst_page_setup.moc"
