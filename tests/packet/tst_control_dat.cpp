/*
 * Exercises the CONTROL.DAT reader and writer with packets from the test data directory and with
 * byte strings assembled in place. Slots ending in _data fill a table of inputs and expected
 * values, and the slot of the same name runs once per row and compares the parsed result. Results
 * are judged on two levels: error is set when the file gives no usable conference list, while
 * problems collects complaints about a file that may still be read. The later tests feed
 * FormatControlDat and NewPacketControlDat output back into ReadControlDat, so writer and reader
 * are held to the same layout.
 */
#include "packet/control_dat.h"
#include "packet/ndx_record.h"
#include "packet/text_lines.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// RAVLEN_TEST_DATA has to be defined by the build as a quoted string, because it is joined to
// "/packets" as adjacent literals at compile time.
const QString kPackets = QStringLiteral(RAVLEN_TEST_DATA "/packets");

// Lines 1 to 10 of a conformant file, CR LF.
QByteArray HeaderLines() {
    return "Test BBS\r\nTown\r\n555-0100\r\nSysop\r\n0,TESTID\r\n01-02-2025,10:20:30\r\nTEST "
           "USER\r\n\r\n0\r\n"
           "3\r\n";
}

bool HasProblem(const ControlDatResult &r, const QString &part) {
    for (const QString &p : r.problems)
        if (p.contains(part))
            return true;
    return part.isEmpty() && r.problems.isEmpty();
}

// Joins the fatal error and the lesser problems into one string, so that a failed QVERIFY2 shows
// what the reader complained about.
QString Problems(const ControlDatResult &r) {
    return r.error + QStringLiteral(" | ") + r.problems.join(" | ");
}

} // namespace

// Qt Test finds the tests through the meta-object, so a new one must be declared under the private
// slots to run at all. A _data slot is matched to its test by name alone; renaming one without the
// other leaves the test without its rows.
class TestControlDat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsRealPackets_data();
    void readsRealPackets();
    void keepsCp437BytesOfLineOne();
    void reportsNonConformantPacketsClearly_data();
    void reportsNonConformantPacketsClearly();
    void everySynchronetIndexBelongsToAConference();
    void readsDamagedFiles_data();
    void readsDamagedFiles();
    void readsHeaderLines_data();
    void readsHeaderLines();
    void findsBbsIdAfterLongLines_data();
    void findsBbsIdAfterLongLines();
    void refusesOversizedFile();
    void treatsAllLineEndsAlike();
    void keepsBbsIdAndTextFilesBare_data();
    void keepsBbsIdAndTextFilesBare();
    void readsAllTextFileEntries();
    void keepsFurtherEntriesAsRead();
    void roundTripsWrittenForm();
    void writesNewPacketForm();
    void makesConferenceTableNames_data();
    void makesConferenceTableNames();
    void tellsBareFileNames_data();
    void tellsBareFileNames();
};

// Values must be streamed in the order and the exact type of the columns, which is why literals
// are wrapped in QByteArray here.
void TestControlDat::readsRealPackets_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bbsId");
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<int>("conferences");
    QTest::addColumn<int>("firstNumber");
    QTest::addColumn<QByteArray>("firstName");
    QTest::addColumn<int>("lastNumber");
    QTest::addColumn<QByteArray>("lastName");
    QTest::addColumn<QByteArray>("welcome");
    QTest::addColumn<QByteArray>("goodbye");
    QTest::newRow("vision3") << kPackets + "/vision3/VISION3/CONTROL.DAT" << QByteArray("VISION3")
                             << QByteArray("00000") << QByteArray("testuser") << 2 << 0 << QByteArray("Email")
                             << 1 << QByteArray("General") << QByteArray("HELLO") << QByteArray("GOODBYE");
    // With a single conference, first and last are the same entry, so both pairs of columns hold 0
    // and "Main Board".
    QTest::newRow("pcboard lower-case name")
        << kPackets + "/pcboard15-icyboard/control.dat" << QByteArray("UNNAMED") << QByteArray("PCBOARD")
        << QByteArray("SYSOP") << 1 << 0 << QByteArray("Main Board") << 0 << QByteArray("Main Board")
        << QByteArray("WELCOME") << QByteArray("LOGOFF");
    // Conference numbers have gaps here: 184 entries run from number 0 to number 10004. This row
    // catches code that confuses a conference's position with its number.
    QTest::newRow("synchronet LF only")
        << kPackets + "/synchronet-abutre2-partial/CONTROL.DAT" << QByteArray("ABUTRE2") << QByteArray("0000")
        << QByteArray("Tremyen") << 184 << 0 << QByteArray("E-mail") << 10004
        << QByteArray("RSS Blog Avioes e Musicas") << QByteArray("HELLO") << QByteArray("GOODBYE");
}

void TestControlDat::readsRealPackets() {
    QFETCH(QString, file);
    QFETCH(int, conferences);
    // Only file and conferences are fetched by hand; QTEST looks up the other expected values by
    // column name.
    const ControlDatResult r = ReadControlDatFile(file);
    QVERIFY2(r.ok(), qPrintable(Problems(r)));
    QVERIFY2(r.problems.isEmpty(), qPrintable(Problems(r)));
    QTEST(r.info.BbsId, "bbsId");
    QTEST(r.info.Serial, "serial");
    QTEST(r.info.UserName, "user");
    QCOMPARE(r.info.Conferences.size(), conferences);
    // LastConf is the position of the last entry, not a count: 184 conferences give 183.
    QCOMPARE(r.info.LastConf, conferences - 1);
    QCOMPARE(r.info.ClaimedLastConf, qint64(conferences - 1));
    // The number is a quint16 but its column is int. QTEST fetches the column with the type of the
    // value it is given, so the cast is needed.
    QTEST(int(r.info.Conferences.front().Number), "firstNumber");
    QTEST(r.info.Conferences.front().Name, "firstName");
    QTEST(int(r.info.Conferences.back().Number), "lastNumber");
    QTEST(r.info.Conferences.back().Name, "lastName");
    // Index follows the position in the list. In the Synchronet row the last entry has Index 183
    // and Number 10004.
    QCOMPARE(r.info.Conferences.back().Index, quint16(conferences - 1));
    QTEST(r.info.TextFiles.value(ControlInfo::kWelcomeEntry), "welcome");
    QTEST(r.info.TextFiles.value(ControlInfo::kGoodbyeEntry), "goodbye");
    // The list has a fixed length, whatever number of text file lines the packet holds.
    QCOMPARE(r.info.TextFiles.size(), ControlInfo::kTextFileEntries);
}

// Header fields are raw bytes: the reader must not decode or replace values above 0x7F. The door
// number stays text as well, so "-1" comes back unchanged, and the date keeps its two-digit year.
void TestControlDat::keepsCp437BytesOfLineOne() {
    const ControlDatResult r = ReadControlDatFile(kPackets + "/pcboard15-icyboard/control.dat");
    QCOMPARE(r.info.BbsName, QByteArray("\xAE\xAE PCBoard Professional Bulletin Board \xAF\xAF"));
    QCOMPARE(r.info.DoorNumber, QByteArray("-1"));
    QCOMPARE(r.info.PacketDate, QByteArray("04-08-24,10:43:07"));
}

void TestControlDat::reportsNonConformantPacketsClearly_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bbsName");
    QTest::addColumn<QString>("problem");
    QTest::newRow("DEMO1") << kPackets + "/qwknet-synthetic/DEMO1/CONTROL.DAT" << QByteArray("Demo BBS")
                           << "line 12: conference number \"Main Board\" is not a number";
    QTest::newRow("MULTICNF") << kPackets + "/qwknet-synthetic/MULTICNF/CONTROL.DAT"
                              << QByteArray("MultiConf Demo BBS")
                              << "line 12: conference number \"Main Board\" is not a number";
    QTest::newRow("ANSI_DEMO") << kPackets + "/qwknet-synthetic/ANSI_DEMO/CONTROL.DAT"
                               << QByteArray("ANSI Demo BBS")
                               << "line 12: conference number \"Main Board\" is not a number";
}

// Failing to find a conference does not discard the header: BbsName is still filled in when ok()
// is false. The error gives the general reason, and the problems list names the line that caused
// it.
void TestControlDat::reportsNonConformantPacketsClearly() {
    QFETCH(QString, file);
    QFETCH(QString, problem);
    const ControlDatResult r = ReadControlDatFile(file);
    QVERIFY(!r.ok());
    QCOMPARE(r.error, QStringLiteral("CONTROL.DAT lists no conference"));
    QVERIFY2(HasProblem(r, problem), qPrintable(Problems(r)));
    QTEST(r.info.BbsName, "bbsName");
    QVERIFY(r.info.Conferences.isEmpty());
    // An empty list has a LastConf of -1, in keeping with size minus one.
    QCOMPARE(r.info.LastConf, -1);
}

// Checks that NdxFileName builds the names really used in a packet, by comparing them with the
// index files on disk.
void TestControlDat::everySynchronetIndexBelongsToAConference() {
    const QString dir = kPackets + "/synchronet-abutre2-partial";
    const ControlDatResult r = ReadControlDatFile(dir + "/CONTROL.DAT");
    QVERIFY(r.ok());
    QSet<QString> expected;
    for (const ConfEntry &c : r.info.Conferences)
        expected.insert(NdxFileName(c.Number));
    QStringList files = QDir(dir).entryList({"*.NDX"}, QDir::Files);
    // 136 index files, PERSONAL.NDX among them.
    QVERIFY(files.removeAll(QStringLiteral("PERSONAL.NDX")) == 1);
    QCOMPARE(files.size(), 135);
    // The check runs one way only. The packet lists 184 conferences but has 135 conference index
    // files, so a conference without an index file is fine, while an index file without a
    // conference is not.
    QStringList strays;
    for (const QString &f : files)
        if (!expected.contains(f))
            strays.append(f);
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join(' ')));
    // Numbers of four and of five digits both appear in full as the base of the file name.
    QVERIFY(files.contains("1001.NDX"));
    QVERIFY(files.contains("10001.NDX"));
}

void TestControlDat::readsDamagedFiles_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("fatal");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QByteArray>("welcome");
    QTest::addColumn<QString>("problem");
    const QByteArray head = HeaderLines();
    const QByteArray pairs = "1\r\nGeneral\r\n7\r\nSeven\r\n";
    const QByteArray tail = "HELLO\r\nNEWS\r\nGOODBYE\r\n";

    QTest::newRow("conformant") << head + "1\r\n" + pairs + tail << false << QList<int>{1, 7}
                                << QByteArray("HELLO") << QString();
    QTest::newRow("empty file") << QByteArray() << true << QList<int>{} << QByteArray()
                                << QString("CONTROL.DAT has 0 lines");
    QTest::newRow("ends at line 5") << QByteArray("A\r\nB\r\nC\r\nD\r\n0,ID\r\n") << true << QList<int>{}
                                    << QByteArray() << QString("CONTROL.DAT has 5 lines");
    QTest::newRow("ends after line 11")
        << head + "0\r\n"
        << true << QList<int>{} << QByteArray() << QString("lists no conference");
    // The data stops right after the 4, with neither a line end nor a name line, and conference 4
    // is kept all the same.
    QTest::newRow("name line missing at the end")
        << head + "0\r\n4" << false << QList<int>{4} << QByteArray() << QString();
    QTest::newRow("count of 70000") << head + "70000\r\n" + pairs + tail << false << QList<int>{1, 7}
                                    << QByteArray("HELLO") << QString("announces 70001 conferences, 2 found");
    QTest::newRow("count abc") << head + "abc\r\n" + pairs + tail << false << QList<int>{1, 7}
                               << QByteArray("HELLO")
                               << QString("line 11: conference count \"abc\" is not a number");
    QTest::newRow("count -1") << head + "-1\r\n" + pairs + tail << false << QList<int>{1, 7}
                              << QByteArray("HELLO") << QString("conference count -1 is negative");
    QTest::newRow("count smaller than list")
        << head + "0\r\n" + pairs + tail << false << QList<int>{1} << QByteArray("7") << QString();
    // 65000 would fit in a quint16 but is over the accepted range. Its name line is skipped along
    // with it, which keeps the pairs in step, so 1 and 7 are still read correctly.
    QTest::newRow("number 65000 skipped")
        << head + "2\r\n65000\r\nPseudo\r\n" + pairs + tail << false << QList<int>{1, 7}
        << QByteArray("HELLO") << QString("line 12: conference number 65000 is out of range");
    QTest::newRow("number 70000 skipped")
        << head + "1\r\n70000\r\nBig\r\n7\r\nSeven\r\n" + tail << false << QList<int>{7}
        << QByteArray("HELLO") << QString("conference number 70000 is out of range");
    QTest::newRow("number with blanks") << head + "0\r\n  42 \r\nAnswer\r\n" + tail << false << QList<int>{42}
                                        << QByteArray("HELLO") << QString();
    QTest::newRow("number line of text") << head + "1\r\n1\r\nGeneral\r\nHELLO\r\nNEWS\r\n"
                                         << false << QList<int>{1} << QByteArray("HELLO")
                                         << QString("line 14: conference number \"HELLO\" is not a number");
    QTest::newRow("line of 300 characters")
        << QByteArray(300, 'x') + "\r\n" + head.mid(head.indexOf('\n') + 1) + "0\r\n1\r\nGeneral\r\n" + tail
        << false << QList<int>{1} << QByteArray("HELLO") << QString("line 1 is longer than 255 characters");
    // The limit is inclusive: 255 characters pass, and the next row goes one over to reach the
    // message.
    QTest::newRow("255-character name line") << head + "0\r\n1\r\n" + QByteArray(255, 'n') + "\r\n" + tail
                                             << false << QList<int>{1} << QByteArray("HELLO") << QString();
    QTest::newRow("256-character name line")
        << head + "0\r\n1\r\n" + QByteArray(256, 'n') + "\r\n" + tail << false << QList<int>{1}
        << QByteArray("HELLO") << QString("line 13 is longer than 255 characters");
    QTest::newRow("300-character name line")
        << head + "0\r\n1\r\n" + QByteArray(300, 'n') + "\r\n" + tail << false << QList<int>{1}
        << QByteArray("HELLO") << QString("line 13 is longer than 255 characters");
    // The real content fills 16 lines, and 200000 empty ones follow to exceed the limit of 130040.
    // The entries read before that point must survive.
    QTest::newRow("more lines than any packet has")
        << head + "0\r\n1\r\nGeneral\r\n" + tail + QByteArray(200000, '\n') << false << QList<int>{1}
        << QByteArray("HELLO") << QString("CONTROL.DAT has more than 130040 lines; the rest is ignored");
    // The literal is split after \x1A because a following 2 would be taken as another digit of the
    // hex escape.
    QTest::newRow("end-of-file mark") << head + "0\r\n1\r\nGeneral\r\nHELLO\r\n\x1A" + "2\r\nJunk\r\n"
                                      << false << QList<int>{1} << QByteArray("HELLO") << QString();
    // The length 9 is given explicitly: without it the array would end at the NUL byte, and the
    // rest of the name and its line end would be lost.
    QTest::newRow("NUL bytes") << head + "0\r\n1\r\n" + QByteArray("Gen\0ral\r\n", 9) + tail << false
                               << QList<int>{1} << QByteArray("HELLO") << QString();
}

void TestControlDat::readsDamagedFiles() {
    QFETCH(QByteArray, data);
    QFETCH(bool, fatal);
    QFETCH(QList<int>, numbers);
    QFETCH(QString, problem);
    const ControlDatResult r = ReadControlDat(data);
    QCOMPARE(!r.ok(), fatal);
    if (fatal)
        QVERIFY2(r.error.contains(problem), qPrintable(Problems(r)));
    else
        QVERIFY2(HasProblem(r, problem), qPrintable(Problems(r)));
    QList<int> got;
    for (const ConfEntry &c : r.info.Conferences)
        got.append(c.Number);
    QCOMPARE(got, numbers);
    QCOMPARE(r.info.LastConf, int(numbers.size()) - 1);
    // value() returns an empty array when the index is past the end, so fatal rows can be checked
    // here even if no text files were stored.
    QTEST(r.info.TextFiles.value(ControlInfo::kWelcomeEntry), "welcome");
    // Over-long names are reported and also cut, so no name gets out of the reader with more than
    // 255 bytes.
    for (const ConfEntry &c : r.info.Conferences)
        QVERIFY(c.Name.size() <= 255);
}

void TestControlDat::readsHeaderLines_data() {
    QTest::addColumn<QByteArray>("line5");
    QTest::addColumn<QByteArray>("line7");
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<QByteArray>("bbsId");
    QTest::addColumn<QByteArray>("user");
    QTest::newRow("plain") << QByteArray("12345,MYBBS") << QByteArray("JOHN DOE") << QByteArray("12345")
                           << QByteArray("MYBBS") << QByteArray("JOHN DOE");
    QTest::newRow("serial upper-cased and trimmed")
        << QByteArray(" abc1 , MYBBS ") << QByteArray("john") << QByteArray("ABC1") << QByteArray("MYBBS")
        << QByteArray("john");
    QTest::newRow("second comma stays in the id")
        << QByteArray("1,AB,CD") << QByteArray("X") << QByteArray("1") << QByteArray("AB,CD")
        << QByteArray("X");
    // Thirty characters go in and the first 25 remain, which ends the name at Y.
    QTest::newRow("user cut to 25") << QByteArray("1,ID") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123")
                                    << QByteArray("1") << QByteArray("ID")
                                    << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXY");
    // Without a comma the whole line is the serial and the id stays empty.
    QTest::newRow("no comma") << QByteArray("ONLYSERIAL") << QByteArray("X") << QByteArray("ONLYSERIAL")
                              << QByteArray() << QByteArray("X");
}

void TestControlDat::readsHeaderLines() {
    QFETCH(QByteArray, line5);
    QFETCH(QByteArray, line7);
    const QByteArray data = "Name\r\nCity\r\nPhone\r\nSysop\r\n" + line5 + "\r\nDate\r\n" + line7 +
                            "\r\n\r\n0\r\n0\r\n0\r\n0\r\nMain\r\n";
    const ControlDatResult r = ReadControlDat(data);
    QVERIFY(r.ok());
    QTEST(r.info.Serial, "serial");
    QTEST(r.info.BbsId, "bbsId");
    QTEST(r.info.UserName, "user");
    QCOMPARE(r.info.City, QByteArray("City"));
    QCOMPARE(r.info.Phone, QByteArray("Phone"));
    QCOMPARE(r.info.Sysop, QByteArray("Sysop"));
    // Works in both directions: an empty id must be reported as a problem, and a row with an id
    // must cause no problem at all.
    QCOMPARE(r.info.BbsId.isEmpty(), !r.problems.isEmpty());
}

void TestControlDat::findsBbsIdAfterLongLines_data() {
    QTest::addColumn<QByteArray>("head"); // lines 1 to 4
    QTest::addColumn<QByteArray>("line5");
    QTest::addColumn<QByteArray>("rawId");

    QTest::newRow("short lines") << QByteArray("A\r\nB\r\nC\r\nD\r\n") << QByteArray("1, MYBBS ")
                                 << QByteArray("MYBBS");
    QTest::newRow("four lines over 64 KiB")
        << (QByteArray(20000, 'a') + "\r\n" + QByteArray(20000, 'b') + "\n" + QByteArray(20000, 'c') + "\r" +
            QByteArray(20000, 'd') + "\r\n")
        << QByteArray("1,MYBBS") << QByteArray("MYBBS");
    // RawBbsId is the id as it stands in the file, trimmed but not changed into a plain file name,
    // so a lone dot is kept.
    QTest::newRow("id kept unchanged")
        << QByteArray("A\r\nB\r\nC\r\nD\r\n") << QByteArray("1,.") << QByteArray(".");
    // The cut to 255 characters comes before the split: 250 digits and the comma take 251, which
    // leaves room for "ABCD".
    QTest::newRow("long line 5 cut first")
        << QByteArray("A\r\nB\r\nC\r\nD\r\n") << QByteArray(250, '1') + ",ABCDEFGH" << QByteArray("ABCD");
    QTest::newRow("no comma") << QByteArray("A\r\nB\r\nC\r\nD\r\n") << QByteArray("MYBBS") << QByteArray();
}

void TestControlDat::findsBbsIdAfterLongLines() {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, line5);
    QFETCH(QByteArray, rawId);
    const QByteArray data = head + line5 + "\r\nDate\r\nUSER\r\n\r\n0\r\n0\r\n0\r\n0\r\nMain\r\n";
    const ControlDatResult r = ReadControlDat(data);
    QVERIFY2(r.ok(), qPrintable(Problems(r)));
    QCOMPARE(r.info.RawBbsId, rawId);
    QCOMPARE(r.info.HasIdComma, line5.contains(','));
    // ReadControlDatBbsId has to agree with the full reader on the raw id for the same data,
    // including the empty result when there is no comma.
    QCOMPARE(ReadControlDatBbsId(data), rawId);
    QCOMPARE(r.info.UserName, QByteArray("USER"));
    QCOMPARE(r.info.Conferences.size(), 1);
    for (const QByteArray &field : {r.info.BbsName, r.info.City, r.info.Phone, r.info.Sysop})
        QVERIFY(field.size() <= kMaxTextLineLength);
}

void TestControlDat::refusesOversizedFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("CONTROL.DAT");
    const QByteArray text = HeaderLines() + "0\r\n1\r\nGeneral\r\n";
    {
        // The inner block closes the file, which flushes the text to disk before it is read and
        // resized below.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), text.size());
    }
    QVERIFY(ReadControlDatFile(path).ok());
    // Grown to one byte over the limit (sparse on disk): the same lines are no longer read.
    QVERIFY(QFile::resize(path, kMaxControlDatSize + 1));
    const ControlDatResult r = ReadControlDatFile(path);
    QVERIFY(!r.ok());
    QCOMPARE(r.error, QString("CONTROL.DAT is larger than 16 MB; the file is damaged"));
    QVERIFY(r.info.Conferences.isEmpty());
    // Exactly the limit is still accepted. Growing the file filled it with zero bytes, so this
    // also shows that a long run of them after the text does not make the file unreadable.
    QVERIFY(QFile::resize(path, kMaxControlDatSize));
    QVERIFY2(ReadControlDatFile(path).ok(), qPrintable(Problems(ReadControlDatFile(path))));
}

void TestControlDat::treatsAllLineEndsAlike() {
    const QByteArray crlf = HeaderLines() + "1\r\n1\r\nGeneral\r\n7\r\nSeven\r\nHELLO\r\nNEWS\r\nGOODBYE\r\n";
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    QByteArray cr = crlf;
    cr.replace("\r\n", "\r");
    const ControlDatResult a = ReadControlDat(crlf);
    QVERIFY(a.ok());
    QCOMPARE(a.info.Conferences.size(), 2);
    // The third variant goes back to CR LF and then loses its last two bytes, so "GOODBYE" ends
    // the data without a line end.
    for (const QByteArray &other : {lf, cr, QByteArray(lf).replace("\n", "\r\n").chopped(2)}) {
        const ControlDatResult b = ReadControlDat(other);
        QVERIFY(b.ok());
        // Comparing the written forms covers the fields the writer puts out in one step, without
        // listing them here.
        QCOMPARE(FormatControlDat(b.info), FormatControlDat(a.info));
    }
}

void TestControlDat::keepsBbsIdAndTextFilesBare_data() {
    QTest::addColumn<QByteArray>("bbsIdLine");
    QTest::addColumn<QByteArray>("welcomeLine");
    QTest::addColumn<QByteArray>("bbsId");
    QTest::addColumn<QByteArray>("welcome");
    QTest::addColumn<QString>("problem");
    QTest::newRow("plain") << QByteArray("ID") << QByteArray("HELLO") << QByteArray("ID")
                           << QByteArray("HELLO") << QString();
    // Each slash becomes an underscore and the dots stay, so "../../x" turns into ".._.._x". The
    // problem message quotes the id as it was read.
    QTest::newRow("id with slashes") << QByteArray("../../x") << QByteArray("HELLO") << QByteArray(".._.._x")
                                     << QByteArray("HELLO") << QString("BBS id \"../../x\"");
    // An id made of dots alone has no separator to replace, so the dots themselves become
    // underscores.
    QTest::newRow("id of dots") << QByteArray("..") << QByteArray("HELLO") << QByteArray("__")
                                << QByteArray("HELLO") << QString("BBS id \"..\"");
    QTest::newRow("id with backslash and colon")
        << QByteArray("C:\\BBS") << QByteArray("HELLO") << QByteArray("C__BBS") << QByteArray("HELLO")
        << QString("not a plain file name");
    // Unlike the id, a text file name that is not bare is not repaired: the entry is left empty
    // and the name is reported.
    QTest::newRow("welcome outside") << QByteArray("ID") << QByteArray("../../etc/passwd") << QByteArray("ID")
                                     << QByteArray() << QString("file name \"../../etc/passwd\"");
    QTest::newRow("welcome absolute") << QByteArray("ID") << QByteArray("/etc/passwd") << QByteArray("ID")
                                      << QByteArray() << QString("file name \"/etc/passwd\"");
    QTest::newRow("welcome with blanks around") << QByteArray("ID") << QByteArray("  HELLO  ")
                                                << QByteArray("ID") << QByteArray("HELLO") << QString();
}

void TestControlDat::keepsBbsIdAndTextFilesBare() {
    QFETCH(QByteArray, bbsIdLine);
    QFETCH(QByteArray, welcomeLine);
    QFETCH(QString, problem);
    const QByteArray data = "N\r\nC\r\nP\r\nS\r\n0," + bbsIdLine +
                            "\r\nD\r\nU\r\n\r\n0\r\n0\r\n0\r\n0\r\nMain\r\n" + welcomeLine + "\r\n";
    const ControlDatResult r = ReadControlDat(data);
    QVERIFY(r.ok());
    QTEST(r.info.BbsId, "bbsId");
    QTEST(r.info.TextFiles.value(0), "welcome");
    // Must hold for each row, however odd the id line, because BbsId is meant to be usable as a
    // file name.
    QVERIFY(IsBareFileName(r.info.BbsId));
    QVERIFY2(HasProblem(r, problem), qPrintable(Problems(r)));
}

void TestControlDat::readsAllTextFileEntries() {
    QByteArray data = HeaderLines() + "0\r\n1\r\nGeneral\r\nWELCOME\r\nNEWS\r\nGOODBYE\r\nNOT USED\r\n";
    for (int i = 1; i <= 30; ++i)
        data += "FILE" + QByteArray::number(i) + "\r\n";
    const ControlDatResult r = ReadControlDat(data);
    QVERIFY(r.ok());
    // The line after the goodbye file, "NOT USED", is left out. Three names and 25 further lines
    // make up the 28 entries, so FILE1 is at index 3, FILE25 at index 27, and FILE26 to FILE30 are
    // dropped.
    QCOMPARE(r.info.TextFiles.size(), 28);
    QCOMPARE(r.info.TextFiles[0], QByteArray("WELCOME"));
    QCOMPARE(r.info.TextFiles[1], QByteArray("NEWS"));
    QCOMPARE(r.info.TextFiles[2], QByteArray("GOODBYE"));
    QCOMPARE(r.info.TextFiles[3], QByteArray("FILE1"));
    QCOMPARE(r.info.TextFiles[27], QByteArray("FILE25"));
    QVERIFY(!r.info.TextFiles.contains("NOT USED"));
}

void TestControlDat::keepsFurtherEntriesAsRead() {
    // Past the goodbye file the lines describe the board; they are shown, never opened.
    const QByteArray further[] = {"http://example.org", "10:00-22:00", " Sysop \xCD Joe ", "../etc/passwd"};
    QByteArray data = HeaderLines() + "0\r\n1\r\nGeneral\r\n../WELCOME\r\nNEWS\r\nGOODBYE\r\nNOT USED\r\n";
    for (const QByteArray &line : further)
        data += line + "\r\n";
    const ControlDatResult r = ReadControlDat(data);
    QVERIFY(r.ok());
    QCOMPARE(r.info.TextFiles.size(), 28);
    // Here the rule for bare names applies: "../WELCOME" leaves entry 0 empty. Entries from index
    // 3 on are exempt, so "../etc/passwd" stays as written and the blanks around the Sysop line
    // are kept.
    QCOMPARE(r.info.TextFiles[0], QByteArray());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(r.info.TextFiles[3 + i], further[i]);
    // The four lines fill indexes 3 to 6; from there on the list is padded with empty entries.
    QCOMPARE(r.info.TextFiles[7], QByteArray());
    // The emptied entry 0 must still take up its line when written, or the later entries would
    // move up by one.
    QCOMPARE(ReadControlDat(FormatControlDat(r.info)).info.TextFiles, r.info.TextFiles);
}

void TestControlDat::roundTripsWrittenForm() {
    ControlInfo info;
    info.BbsName = "Round \xB0 Trip";
    info.City = "City";
    info.Phone = "1-2-3";
    info.Sysop = "Op";
    info.Serial = "42";
    info.BbsId = "ROUND";
    info.PacketDate = "12-31-2024,23:59:59";
    info.UserName = "SOME USER";
    info.MenuName = "MENU";
    info.DoorNumber = "0";
    info.TotalMessages = "17";
    // The numbers have gaps on purpose, while Index is taken from the list size before appending
    // and so runs from 0 to 3.
    for (quint16 n : {0, 7, 1007, 10001}) {
        ConfEntry e;
        e.Number = n;
        e.Name = "Conf " + QByteArray::number(n);
        e.Index = quint16(info.Conferences.size());
        info.Conferences.append(e);
    }
    // All 28 entries are filled because the reader returns a list of that length; a shorter one
    // would not compare equal after the round trip.
    info.TextFiles = {"W", "N", "G"};
    for (int i = 3; i < 28; ++i)
        info.TextFiles.append("X" + QByteArray::number(i));

    const QByteArray text = FormatControlDat(info);
    QVERIFY(text.startsWith("Round \xB0 Trip\r\nCity\r\n1-2-3\r\nOp\r\n42,ROUND\r\n12-31-2024,23:59:59\r\n"
                            "SOME USER\r\nMENU\r\n0\r\n17\r\n3\r\n0\r\nConf 0\r\n7\r\n"));
    const ControlDatResult r = ReadControlDat(text);
    QVERIFY2(r.ok() && r.problems.isEmpty(), qPrintable(Problems(r)));
    QCOMPARE(r.info.BbsName, info.BbsName);
    QCOMPARE(r.info.Serial, info.Serial);
    QCOMPARE(r.info.BbsId, info.BbsId);
    QCOMPARE(r.info.TotalMessages, info.TotalMessages);
    QCOMPARE(r.info.Conferences.size(), 4);
    QCOMPARE(r.info.Conferences[3].Number, quint16(10001));
    QCOMPARE(r.info.Conferences[2].Name, QByteArray("Conf 1007"));
    QCOMPARE(r.info.TextFiles, info.TextFiles);
    // Writing what was read must give the same bytes again, which also covers the fields not
    // compared one by one above.
    QCOMPARE(FormatControlDat(r.info), text);
}

// Pins the new packet byte for byte: city, phone and sysop are empty lines, the serial and the
// date are fixed values, and the text ends after conference 0 with no text file names. Reading it
// back proves that the short form is accepted.
void TestControlDat::writesNewPacketForm() {
    const QByteArray text = NewPacketControlDat("Unknown BBS", "MYBBS", "JANE USER");
    QCOMPARE(text,
             QByteArray("Unknown BBS\r\n\r\n\r\n\r\n111111,MYBBS\r\n00-00-1900,12:12:12\r\nJANE USER\r\n\r\n"
                        "0\r\n0\r\n0\r\n0\r\nMain Board\r\n"));
    const ControlDatResult r = ReadControlDat(text);
    QVERIFY(r.ok());
    QCOMPARE(r.info.BbsId, QByteArray("MYBBS"));
    QCOMPARE(r.info.Serial, QByteArray("111111"));
    QCOMPARE(r.info.UserName, QByteArray("JANE USER"));
    QCOMPARE(r.info.Conferences.size(), 1);
    QCOMPARE(r.info.Conferences[0].Number, quint16(0));
    QCOMPARE(r.info.Conferences[0].Name, QByteArray("Main Board"));
}

void TestControlDat::makesConferenceTableNames_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("longNames");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("short fits") << QByteArray("General") << false << QByteArray("General");
    // Without long names the limit is 13 characters, which cuts this one after the L of the second
    // word.
    QTest::newRow("30 characters cut to 13")
        << QByteArray("Programming Languages Section!") << false << QByteArray("Programming L");
    QTest::newRow("30 characters with long names") << QByteArray("Programming Languages Section!") << true
                                                   << QByteArray("Programming Languages Section!");
    QTest::newRow("long names cut at 100") << QByteArray(120, 'L') << true << QByteArray(100, 'L');
    // A name with nothing left after trimming is replaced by "Blank", so the table has no nameless
    // conference.
    QTest::newRow("blanks become Blank") << QByteArray("     ") << true << QByteArray("Blank");
    QTest::newRow("empty becomes Blank") << QByteArray() << false << QByteArray("Blank");
    QTest::newRow("control characters trimmed")
        << QByteArray("\x01\tName\x7F\x1B") << true << QByteArray("Name");
    // The order matters: the first 13 characters are three blanks and "General Di", and trimming
    // then leaves ten. Trimming first would give "General Discu".
    QTest::newRow("cut before trimming")
        << QByteArray("   General Discussion") << false << QByteArray("General Di");
    QTest::newRow("CP437 letters kept") << QByteArray("\x84rger \xE1") << true << QByteArray("\x84rger \xE1");
}

void TestControlDat::makesConferenceTableNames() {
    QFETCH(QByteArray, line);
    QFETCH(bool, longNames);
    QTEST(ConfTableName(line, longNames), "name");
}

void TestControlDat::tellsBareFileNames_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("bare");
    QTest::newRow("plain") << QByteArray("HELLO") << true;
    QTest::newRow("extension") << QByteArray("BLT-0.1") << true;
    // The literal is split because b and e are hex digits and would otherwise be read as part of
    // the \x81 escape.
    QTest::newRow("CP437") << QByteArray("\x81"
                                         "ber.txt")
                           << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("dot") << QByteArray(".") << false;
    QTest::newRow("dot dot") << QByteArray("..") << false;
    QTest::newRow("slash") << QByteArray("a/b") << false;
    // Backslash and drive colon are refused whatever system the test runs on, since packets can
    // come from another one.
    QTest::newRow("backslash") << QByteArray("a\\b") << false;
    QTest::newRow("drive") << QByteArray("C:HELLO") << false;
    QTest::newRow("control") << QByteArray("HEL\nLO") << false;
    QTest::newRow("wildcard") << QByteArray("BLT*.*") << false;
}

void TestControlDat::tellsBareFileNames() {
    QFETCH(QByteArray, name);
    QTEST(IsBareFileName(name), "bare");
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc file has to be
// included after it because the class with Q_OBJECT is declared in a source file rather than a
// header.
QTEST_GUILESS_MAIN(TestControlDat)
#include "tst_control_dat.moc"
