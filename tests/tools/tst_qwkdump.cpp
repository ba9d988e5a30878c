// qwkdump run as a user runs it: the real program on real packets, in a process of its own.
#include "packet/ndx_record.h"
#include "platform/file_lookup.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <signal.h>
#include <unistd.h>

namespace {

// What one run of qwkdump left behind. The two output streams stay apart, so a test can demand an
// empty standard error while it reads the lines on standard output.
struct DumpRun {
    // Stays -1 when the program did not start or was ended by a signal, so a comparison with 0, 1
    // or 2 fails in both cases.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QString Tool() {
    return QStringLiteral(RAVLEN_BIN_DIR "/qwkdump");
}

// Runs qwkdump with its home and the user's directories pointed at home, which must stay empty.
DumpRun RunDump(const QStringList &args, const QString &home) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The rest of the system environment is kept and just these five names are replaced. They all
    // lead to the one directory that cleanup() checks after each test row.
    for (const char *name : {"RAVLEN_HOME", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home);
    process.setProcessEnvironment(env);
    // With the null device as its input, a program that tried to read would meet end of file at
    // once instead of waiting for a terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(Tool(), args);
    DumpRun run;
    if (!process.waitForStarted(-1))
        return run;
    // There is no time limit here. QProcess collects both streams while it waits, so output larger
    // than a pipe does not stall the program.
    process.waitForFinished(-1);
    // The exit code counts only after a normal exit. On Unix QProcess reports the signal number
    // there after a crash, so a run ended by signal 2 would otherwise look like exit code 2.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Every entry under root with its size, modification time and content hash.
QMap<QString, QString> Snapshot(const QString &root) {
    QMap<QString, QString> entries;
    // Hidden and system entries are asked for too, so a stray dot file shows up as a new key. The
    // root itself is not an entry, only what lies below it.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The modification time makes a file that was rewritten with the same bytes count as
        // changed, which size and hash alone would not show.
        QString line = QString::number(info.size()) + QLatin1Char(' ') +
                       QString::number(info.lastModified().toMSecsSinceEpoch());
        if (info.isFile())
            line += QLatin1Char(' ') +
                    QString::fromLatin1(
                        QCryptographicHash::hash(ReadAll(info.filePath()), QCryptographicHash::Sha1).toHex());
        // Keys are relative to the root and the map sorts them, so two snapshots compare equal
        // whatever order the directory was read in.
        entries.insert(base.relativeFilePath(info.filePath()), line);
    }
    return entries;
}

// Copies the files directly in from and skips subdirectories. QFile::copy does not overwrite, so
// the function returns false if to already holds a file of the same name.
bool CopyTree(const QString &from, const QString &to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files))
        if (!QFile::copy(source.filePath(name), to + QLatin1Char('/') + name))
            return false;
    return true;
}

// Picks the lines whose first field is type and drops that field, so index 0 is the first column.
// The line "conference\t0\t7\tGeneral\t1" gives {"0", "7", "General", "1"}. The empty piece after
// the last newline has one empty field and matches no type.
QList<QStringList> LinesOf(const QByteArray &out, const QString &type) {
    QList<QStringList> lines;
    for (const QByteArray &line : out.split('\n')) {
        // Empty fields are kept. A control line with no city still has its phone number at index
        // 2.
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.first() == type)
            lines << fields.mid(1);
    }
    return lines;
}

// The block numbers an index file holds, in file order.
QList<qint32> IndexBlocks(const QString &path) {
    const QByteArray data = ReadAll(path);
    QList<qint32> blocks;
    // The block number is the first four bytes of each record, stored as an MBF float. A partial
    // record at the end is passed over, which agrees with the size / kSize count that
    // dumpsRealPackets() expects.
    for (qsizetype at = 0; at + NdxRecord::kSize <= data.size(); at += NdxRecord::kSize)
        blocks << MbfToLong(QByteArrayView(data).sliced(at, 4));
    return blocks;
}

// Returns an empty string when there is no such file, and the caller takes that as an index with
// no records. The name is looked up without regard to case, since some packets carry lower-case
// names.
QString IndexPath(const QString &dir, quint16 conference) {
    if (conference == kPersonalConference)
        return FindFileNoCase(dir, kPersonalNdxName);
    // The default form of the name is tried first, and the four-digit form only if that file is
    // absent.
    const QString three = FindFileNoCase(dir, NdxFileName(conference));
    return three.isEmpty() ? FindFileNoCase(dir, NdxFileName(conference, 4)) : three;
}

} // namespace

// Each test starts qwkdump through RunDump(), or by hand where it has to be stopped halfway, and
// judges exit code, standard output and standard error. Expected values come from fixed rows, from
// packets built with PacketFixture, or from index files the test reads itself. QtTest calls init()
// and cleanup() around every data row, so the two directories are shared by all tests while the
// check on home is made for each row.
class TestQwkDump : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(home.isValid() && scratch.isValid()); }
    // Nothing empties home between rows, so a file written there fails the row that wrote it and
    // the rows after it as well.
    void cleanup() { QVERIFY2(QDir(home.path()).isEmpty(), "qwkdump wrote into the user's directories"); }

    void dumpsRealPackets_data();
    void dumpsRealPackets();
    void jsonLinesCarryTheSameFields_data();
    void jsonLinesCarryTheSameFields();
    void leavesInputUntouched_data();
    void leavesInputUntouched();
    void buildsMissingIndexesInItsOwnCopy();
    void escapesTextFieldsAndDecodesPcCharacters();
    void leavesOutIndexRecordsThatNameNoMessage();
    void readsOnPastDamageAndSaysSo();
    void removesItsCopyWhenStopped_data();
    void removesItsCopyWhenStopped();
    void refusesWhatCannotBeRead_data();
    void refusesWhatCannotBeRead();
    void explainsColumnsInHelp();
    void jsonAddsFullFields_data();
    void jsonAddsFullFields();

private:
    // "sample" is the sample packet of this build; anything else a path under the test data.
    static QString Input(const QString &relative) {
        if (relative == QLatin1String("sample"))
            return QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK");
        return QStringLiteral(RAVLEN_TEST_DATA "/") + relative;
    }
    // The files of the packet as the test reads them: the directory itself, or the archive unpacked.
    QString PacketFiles(const QString &input, bool archive) {
        if (!archive)
            return input;
        const QString dir = scratch.filePath(QStringLiteral("unpacked"));
        // scratch lives as long as the test object, so files unpacked for an earlier row must go
        // first. An index left from another archive would be counted as part of this one.
        QDir(dir).removeRecursively();
        // A failed unpacking gives an empty string, which the caller checks before it looks for
        // index files.
        return UnzipTo(input, dir) ? dir : QString();
    }

    QTemporaryDir home;
    QTemporaryDir scratch;
};

void TestQwkDump::dumpsRealPackets_data() {
    QTest::addColumn<QString>("packet");
    QTest::addColumn<bool>("archive");
    QTest::addColumn<QStringList>("control");
    QTest::addColumn<QString>("conference"); // one conference line: number, name, count
    QTest::addColumn<QString>("message");    // the first message line

    // The empty last value switches off the check of the first message line for this row. The
    // message lines are still compared with the index files.
    QTest::newRow("sample packet") << "sample" << true << QStringList{"Ravlen Demo BBS",
                                                                      "Offline City, Nowhere",
                                                                      "000-555-0142",
                                                                      "Ravlen Sysop",
                                                                      "1",
                                                                      "RAVLEN",
                                                                      "Demo User"}
                                   << "2\tGeneral Chat\t4" << QString();
    // The message reads as conference 1, number 1, block 2, then date, time, to, from, subject and
    // 2 lines. The empty second control value is the city, which must come out as an empty column.
    QTest::newRow("vision3 directory")
        << "packets/vision3/VISION3" << false
        << QStringList{"ViSiON/3 BBS", "", "000-000-0000", "SysOp", "00000", "VISION3", "testuser"}
        << "1\tGeneral\t2"
        << "1\t1\t2\t03-05-26\t10:00\tTestUser\tSysOp\tWelcome\t2";
    // The conference line checked here is the personal one: one message is addressed to the user
    // of the packet.
    QTest::newRow("vision3 archive") << "archivers/VISION3.QWK" << true
                                     << QStringList{"ViSiON/3 BBS", "",        "000-000-0000", "SysOp",
                                                    "00000",        "VISION3", "testuser"}
                                     << "65000\tPERSONAL\t1"
                                     << "1\t1\t2\t03-05-26\t10:00\tTestUser\tSysOp\tWelcome\t2";
    // Lower-case names, a status of '%', a left-justified number and CP437 in the BBS name.
    QTest::newRow("pcboard lower case")
        << "packets/pcboard15-icyboard" << false
        << QStringList{QString::fromUtf8("\u00ab\u00ab PCBoard Professional Bulletin Board \u00bb\u00bb"),
                       "",
                       "",
                       "Sysop, Sysop",
                       "PCBOARD",
                       "UNNAMED",
                       "SYSOP"}
        << "0\tMain Board\t1"
        << "0\t5\t2\t04-07-24\t10:59\tALL\tSYSOP\ttest\t2";
}

void TestQwkDump::dumpsRealPackets() {
    QFETCH(QString, packet);
    QFETCH(bool, archive);
    QFETCH(QStringList, control);
    QFETCH(QString, conference);
    QFETCH(QString, message);

    const QString input = Input(packet);
    const DumpRun run = RunDump({input}, home.path());
    QCOMPARE(run.exitCode, 0);
    // An undamaged packet must give no warnings at all, not just exit code 0.
    QCOMPARE(run.err, QByteArray());

    const QList<QStringList> controls = LinesOf(run.out, QStringLiteral("control"));
    QCOMPARE(controls.size(), 1);
    QCOMPARE(controls.first(), control);

    const QList<QStringList> conferences = LinesOf(run.out, QStringLiteral("conference"));
    QStringList numberNameCount;
    // mid(1) drops the index column, so the rows need not say at which place in the table a
    // conference stands.
    for (const QStringList &c : conferences)
        numberNameCount << c.mid(1).join(QLatin1Char('\t'));
    QVERIFY2(numberNameCount.contains(conference), qPrintable(numberNameCount.join(QLatin1Char('|'))));
    // The pseudo-conferences close the table, at the indexes after the packet's own.
    QVERIFY(conferences.size() >= 4);
    const QStringList pseudo{"65000\tPERSONAL", "65001\tREPLIES", "65002\tSEARCH", "65003\tTAGGED"};
    for (int i = 0; i < 4; ++i) {
        const QStringList &c = conferences[conferences.size() - 4 + i];
        // With six conferences the pseudo-conferences must carry the indexes 2, 3, 4 and 5. The
        // size check above keeps this from going below zero when there are too few lines.
        QCOMPARE(c[0].toInt(), int(conferences.size()) - 4 + i);
        QCOMPARE(c[1] + QLatin1Char('\t') + c[2], pseudo[i]);
    }

    // Every count is the size of the index file, and the message lines follow its records in order.
    const QString files = PacketFiles(input, archive);
    QVERIFY(!files.isEmpty());
    const QList<QStringList> messages = LinesOf(run.out, QStringLiteral("message"));
    // Walks through the message lines once across all conferences. If conference 1 has two records
    // and 65000 has one, next goes from 0 to 2 to 3, so the lines must be grouped in the order of
    // the conference table.
    qsizetype next = 0;
    for (const QStringList &c : conferences) {
        const quint16 number = quint16(c[1].toUInt());
        const QString ndx = IndexPath(files, number);
        const qint64 expected = ndx.isEmpty() ? 0 : QFileInfo(ndx).size() / NdxRecord::kSize;
        QCOMPARE(c[3].toLongLong(), expected);
        const QList<qint32> blocks = ndx.isEmpty() ? QList<qint32>() : IndexBlocks(ndx);
        for (qint32 block : blocks) {
            // Comes before messages[next] is read, so a dump with too few message lines fails here
            // with the conference named, not with an index out of range.
            QVERIFY2(next < messages.size(), qPrintable(c.join(QLatin1Char(' '))));
            QCOMPARE(messages[next][0], c[1]);
            QCOMPARE(messages[next][2].toInt(), block);
            ++next;
        }
    }
    // The loop proves that every index record has its line; this proves that no message line is
    // left over without a record.
    QCOMPARE(next, messages.size());
    if (!message.isEmpty())
        QCOMPARE(messages.first().join(QLatin1Char('\t')), message);
}

void TestQwkDump::jsonLinesCarryTheSameFields_data() {
    QTest::addColumn<QString>("packet");
    QTest::newRow("sample packet") << "sample";
    QTest::newRow("pcboard lower case") << "packets/pcboard15-icyboard";
}

void TestQwkDump::jsonLinesCarryTheSameFields() {
    QFETCH(QString, packet);
    const QString input = Input(packet);
    const DumpRun text = RunDump({input}, home.path());
    const DumpRun json = RunDump({QStringLiteral("--json"), input}, home.path());
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(json.err, QByteArray());

    // Each list is in the column order of the text output, because the position of a key is used
    // below to find its text field. A new column has to go in at the same place here.
    const QMap<QString, QStringList> keys{
        {"control", {"bbs", "city", "phone", "sysop", "serial", "bbsId", "user"}},
        {"conference", {"index", "number", "name", "count"}},
        {"message", {"conference", "number", "block", "date", "time", "to", "from", "subject", "lines"}},
    };
    // "number" is missing because it depends on the type: it must be a JSON number in a conference
    // line, while this test accepts a number or a string in a message line.
    const QSet<QString> numeric{"index", "count", "block", "lines", "conference"};
    QList<QByteArray> textLines = text.out.split('\n');
    QList<QByteArray> jsonLines = json.out.split('\n');
    // Both outputs must end in a newline, which leaves an empty last piece. Taking it off here
    // keeps the loop from parsing an empty line.
    QCOMPARE(textLines.takeLast(), QByteArray());
    QCOMPARE(jsonLines.takeLast(), QByteArray());
    QCOMPARE(jsonLines.size(), textLines.size());
    // One control line and the four pseudo-conferences make five lines, so more than five means
    // the packet itself added something to compare.
    QVERIFY(jsonLines.size() > 5);
    for (qsizetype i = 0; i < jsonLines.size(); ++i) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(jsonLines[i], &error);
        QVERIFY2(error.error == QJsonParseError::NoError && doc.isObject(), jsonLines[i].constData());
        QJsonObject object = doc.object();
        // take() also removes "type" from the object, so the keys that remain can be compared with
        // the columns alone.
        const QString type = object.take(QStringLiteral("type")).toString();
        QVERIFY2(keys.contains(type), jsonLines[i].constData());
        // The keys come in the documented order, "type" first.
        QVERIFY2(jsonLines[i].startsWith("{\"type\":\"" + type.toUtf8() + "\","), jsonLines[i].constData());
        // A sorted copy, since QJsonObject::keys() returns its keys in sorted order. Equality also
        // rules out extra keys, so a packet whose messages have long fields does not fit this
        // test.
        QStringList wanted = keys[type];
        QStringList got = object.keys();
        std::sort(wanted.begin(), wanted.end());
        QCOMPARE(got, wanted);
        // The same values as the text line, in the column order --help gives.
        const QStringList fields = QString::fromUtf8(textLines[i]).split(QLatin1Char('\t'));
        QCOMPARE(fields.first(), type);
        for (qsizetype k = 0; k < keys[type].size(); ++k) {
            const QString key = keys[type][k];
            const QJsonValue value = object.value(key);
            const bool isNumber =
                numeric.contains(key) || (key == QLatin1String("number") && type != "message");
            QVERIFY2(!isNumber || value.isDouble(), qPrintable(key));
            // toInteger() keeps large numbers in plain digits; formatting 1234567 as a double
            // would give 1.23457e+06.
            const QString shown = value.isDouble() ? QString::number(value.toInteger()) : value.toString();
            // The offset of 1 skips the type field. The text field is not unescaped first, so the
            // packets used here must have no tab or backslash in their fields.
            QCOMPARE(shown, fields[k + 1]);
        }
    }
}

void TestQwkDump::leavesInputUntouched_data() {
    QTest::addColumn<QString>("packet");
    QTest::addColumn<bool>("archive");
    QTest::newRow("sample archive") << "sample" << true;
    QTest::newRow("vision3 archive") << "archivers/VISION3.QWK" << true;
    QTest::newRow("vision3 directory") << "packets/vision3/VISION3" << false;
    QTest::newRow("pcboard directory") << "packets/pcboard15-icyboard" << false;
    QTest::newRow("no MESSAGES.DAT") << "packets/synchronet-abutre2-partial" << false;
}

void TestQwkDump::leavesInputUntouched() {
    QFETCH(QString, packet);
    QFETCH(bool, archive);
    // A writable copy, so that a write beside the packet would succeed and show.
    QTemporaryDir parentDir;
    QVERIFY(parentDir.isValid());
    const QString parent = parentDir.path();
    const QString source = Input(packet);
    QString input;
    if (archive) {
        input = parent + QLatin1Char('/') + QFileInfo(source).fileName();
        QVERIFY(QFile::copy(source, input));
    } else {
        input = parent + QStringLiteral("/packet");
        QVERIFY(CopyTree(source, input));
    }
    // The snapshot covers the parent, not just the packet, so a new file next to the archive or
    // directory is noticed too.
    const QMap<QString, QString> before = Snapshot(parent);
    const DumpRun run = RunDump({input}, home.path());
    // The packet without MESSAGES.DAT ends with 1 and must be left alone just the same. A crash
    // (-1) or a usage error (2) would mean that the packet was not really tried.
    QVERIFY(run.exitCode == 0 || run.exitCode == 1);
    QCOMPARE(Snapshot(parent), before);
}

void TestQwkDump::buildsMissingIndexesInItsOwnCopy() {
    const QString input = scratch.filePath(QStringLiteral("noindex"));
    QVERIFY(CopyTree(QStringLiteral(RAVLEN_TEST_DATA "/packets/vision3/VISION3"), input));
    for (const QString &name : ListWildcard(input, QStringLiteral("*.NDX")))
        QVERIFY(QFile::remove(input + QLatin1Char('/') + name));
    // Taken after the index files are removed, so the comparison at the end fails if a rebuilt
    // index is written back into the input.
    const QMap<QString, QString> before = Snapshot(input);

    const DumpRun run = RunDump({input}, home.path());
    QCOMPARE(run.exitCode, 0);
    const QList<QStringList> messages = LinesOf(run.out, QStringLiteral("message"));
    QStringList got;
    for (const QStringList &m : messages)
        got << m[0] + QLatin1Char(' ') + m[1] + QLatin1Char(' ') + m[2];
    // Both messages in conference 1; the one to the user also in the personal index.
    QCOMPARE(got, (QStringList{"1 1 2", "1 2 4", "65000 1 2"}));
    QCOMPARE(Snapshot(input), before);
}

void TestQwkDump::escapesTextFieldsAndDecodesPcCharacters() {
    PacketFixture fixture;
    // Byte 0x82 is é in CP437, and 0xAE and 0xAF in the subject below are « and ». They must come
    // out as UTF-8.
    fixture.SetBbs("Caf\x82 BBS", "CAFE").SetUser("JOE");
    fixture.AddConference(7, "Tab\there");
    fixture.AddMessage({.Conference = 7,
                        .To = "JOE",
                        .From = "A\\B",
                        .Subject = "\xae"
                                   "Hi\x09there\xaf",
                        .Text = "one\ntwo\nthree\n"});
    const QString dir = fixture.WriteTemp();
    QVERIFY(!dir.isEmpty());

    const DumpRun text = RunDump({dir}, home.path());
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(LinesOf(text.out, QStringLiteral("control")).first().first(),
             QString::fromUtf8("Caf\u00e9 BBS"));
    QVERIFY(text.out.contains("conference\t0\t7\tTab\\there\t1\n"));
    // The backslash is doubled so that a real one cannot be confused with the start of an escaped
    // tab. The final 3 is the line count of the three-line text.
    QVERIFY2(text.out.contains("\tJOE\tA\\\\B\t\u00abHi\\tthere\u00bb\t3\n"), text.out.constData());

    const DumpRun json = RunDump({QStringLiteral("--json"), dir}, home.path());
    QCOMPARE(json.exitCode, 0);
    bool seen = false;
    for (const QByteArray &line : json.out.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("type")).toString() != QLatin1String("message"))
            continue;
        // Without this flag the loop would pass even if the output held no message line at all.
        seen = true;
        // JSON has its own escaping, which the parser undoes, so the value is the packet's single
        // backslash and not the doubled one of the text output.
        QCOMPARE(object.value(QStringLiteral("from")).toString(), QStringLiteral("A\\B"));
        QCOMPARE(object.value(QStringLiteral("subject")).toString(),
                 QString::fromUtf8("\u00abHi\tthere\u00bb"));
        QCOMPARE(object.value(QStringLiteral("number")).toInteger(), qint64(1));
    }
    QVERIFY(seen);
}

void TestQwkDump::leavesOutIndexRecordsThatNameNoMessage() {
    PacketFixture fixture;
    fixture.AddConference(1, "General");
    fixture.AddMessage({.Conference = 1, .To = "ALL", .From = "SYSOP", .Subject = "first", .Text = "text"});
    fixture.AddMessage({.Conference = 1, .To = "ALL", .From = "SYSOP", .Subject = "second", .Text = "text"});
    fixture.AddIndexRecord(1, 1);    // the door's text block
    fixture.AddIndexRecord(1, 9999); // past the end of MESSAGES.DAT
    // The text of a message begins in the block after its header, so this block exists but is no
    // header.
    const qint32 text = qint32(fixture.HeaderBlocks()[0] + 1);
    fixture.AddIndexRecord(1, text); // the first message's text
    const QString dir = fixture.WriteTemp();
    QVERIFY(!dir.isEmpty());

    const DumpRun run = RunDump({dir}, home.path());
    QCOMPARE(run.exitCode, 0);
    // The count is the number of records in the index file, 2 real and 3 added, although only two
    // message lines follow.
    QVERIFY(run.out.contains("conference\t0\t1\tGeneral\t5\n"));
    QStringList subjects;
    for (const QStringList &m : LinesOf(run.out, QStringLiteral("message")))
        subjects << m[7];
    QCOMPARE(subjects, (QStringList{"first", "second"}));
    // Only block 9999 lies past the end of the file, so the damage total is 1 although three
    // records are reported. The comma after %1 ends the number, so block 3 would not be satisfied
    // by block 30.
    QVERIFY2(run.err.contains("001.NDX: record 3 names block 1") &&
                 run.err.contains("record 4 names block 9999") &&
                 run.err.contains(QStringLiteral("record 5 names block %1,").arg(text).toUtf8()) &&
                 run.err.contains("MESSAGES.DAT is damaged: 1 index records point past its end.\n"),
             run.err.constData());
}

void TestQwkDump::readsOnPastDamageAndSaysSo() {
    PacketFixture fixture;
    fixture.AddConference(1, "General");
    for (const char *subject : {"first", "second", "third"})
        fixture.AddMessage({.Conference = 1, .To = "ALL", .From = "SYSOP", .Subject = subject, .Text = "x"});
    // With no index files the messages have to be found by walking through MESSAGES.DAT, and a
    // block count of 0 in the first header gives no step to the next one.
    fixture.WithoutIndexes().SetBlocksField(0, "0");
    const QString dir = fixture.WriteTemp();
    QVERIFY(!dir.isEmpty());

    const DumpRun run = RunDump({dir}, home.path());
    // The packet did open: what could be read is listed, and the loss is told on standard error.
    QCOMPARE(run.exitCode, 0);
    QStringList subjects;
    for (const QStringList &m : LinesOf(run.out, QStringLiteral("message")))
        subjects << m[7];
    QCOMPARE(subjects, (QStringList{"second", "third"}));
    // The two lost blocks are the first message's header and its one block of text. The whole of
    // standard error is compared, so no other warning may appear.
    QCOMPARE(QString::fromUtf8(run.err),
             "qwkdump: " + dir +
                 ": Error: MESSAGES.DAT is damaged: 2 blocks could not be read; 2 messages were found.\n");
}

void TestQwkDump::removesItsCopyWhenStopped_data() {
    QTest::addColumn<int>("signal");      // sent to qwkdump; SIGPIPE: its reader goes away instead
    QTest::addColumn<bool>("ignorePipe"); // started with SIGPIPE ignored, as some callers do
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    QTest::newRow("output closed, as by head -1") << int(SIGPIPE) << false;
    // The write fails instead: a failure, not a success, and still no copy left behind.
    QTest::newRow("output closed, SIGPIPE ignored") << int(SIGPIPE) << true;
}

void TestQwkDump::removesItsCopyWhenStopped() {
    QFETCH(int, signal);
    QFETCH(bool, ignorePipe);
    // Far more lines than a pipe holds, so the dump is still writing when it is stopped.
    PacketFixture fixture;
    fixture.AddConference(1, "General");
    // The 25 characters of subject alone make about 200,000 bytes over 8000 messages, against the
    // 65,536 a Linux pipe holds by default.
    for (int i = 0; i < 8000; ++i)
        fixture.AddMessage({.Conference = 1,
                            .To = "ALL",
                            .From = "SYSOP",
                            .Subject = "a subject of some length " + QByteArray::number(i)});
    const QString dir = fixture.WriteTemp();
    QVERIFY(!dir.isEmpty());
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());

    // Standard output is a pipe of the test's own: it is read only as far as the test wants, and
    // closing its end is what a reader such as head does.
    int out[2];
    QCOMPARE(::pipe(out), 0);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"RAVLEN_HOME", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home.path());
    // A temporary directory of its own lets the test count exactly what this run creates and
    // leaves there.
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    // Keeps QProcess from making its own pipe for standard output. The modifier below runs after
    // QProcess has set up the streams, so its dup2 has the last word.
    process.setStandardOutputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec, so only async-signal-safe calls belong here. The
    // child must close its copy of out[0]: while any read end is open, closing the test's end
    // would not raise SIGPIPE.
    process.setChildProcessModifier([out, ignorePipe] {
        // An ignored signal stays ignored across exec, so qwkdump starts with this setting.
        if (ignorePipe)
            ::signal(SIGPIPE, SIG_IGN);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
    });
    // The test's own write end may be closed only after the child has been started with it. It
    // must be closed before reading, or a child that ended without output would leave the read
    // below waiting forever.
    process.start(Tool(), {dir});
    ::close(out[1]);
    QVERIFY(process.waitForStarted(-1));
    // The first line comes once the copy is open in its temporary directory.
    char first[8] = {};
    qsizetype got = 0;
    // A read may return fewer bytes than asked for, so it repeats until all 8 are there: "control"
    // and the tab. End of file or an error leaves got short and the comparison fails.
    while (got < qsizetype(sizeof first)) {
        const ssize_t n = ::read(out[0], first + got, sizeof first - size_t(got));
        if (n <= 0)
            break;
        got += n;
    }
    QCOMPARE(QByteArray(first, got), QByteArray("control\t"));
    // Proves that the copy existed before the stop. Otherwise the check for an empty directory at
    // the end would also pass if no copy had ever been made.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1);

    if (signal == SIGPIPE)
        ::close(out[0]);
    else
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(-1));
    // For the other signals the read end stays open until the program has ended. Closing it
    // earlier could end the program by SIGPIPE and not by the signal under test.
    if (signal != SIGPIPE)
        ::close(out[0]);
    if (ignorePipe) {
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().contains("standard output cannot be written"));
    } else {
        // It ended as the signal ends a program, and only after removing its copy.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        // After a crash exit on Unix, QProcess gives the signal number as the exit code. RunDump()
        // turns this case into -1, which is one reason this test starts the process itself.
        QCOMPARE(process.exitCode(), signal);
    }
    QCOMPARE(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList());
}

void TestQwkDump::refusesWhatCannotBeRead_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString data = QStringLiteral(RAVLEN_TEST_DATA);
    // Exit code 1 stands for a packet that could not be read, 2 for a wrong command line.
    QTest::newRow("missing path") << QStringList{"/nonexistent/NOPE.QWK"} << 1 << "NOPE.QWK: no such file";
    QTest::newRow("no MESSAGES.DAT") << QStringList{data + "/packets/synchronet-abutre2-partial"} << 1
                                     << "MESSAGES.DAT file not found...";
    QTest::newRow("directory without CONTROL.DAT")
        << QStringList{data + "/archivers"} << 1 << "CONTROL.DAT file not found...";
    QTest::newRow("not an archive") << QStringList{data + "/archivers/README.md"} << 1
                                    << "could not be unpacked";
    QTest::newRow("no argument") << QStringList{} << 2 << "usage: qwkdump";
    QTest::newRow("json alone") << QStringList{"--json"} << 2 << "usage: qwkdump";
    // These names need not exist: the number of arguments is refused with 2, where a missing file
    // would give 1.
    QTest::newRow("two packets") << QStringList{"a.qwk", "b.qwk"} << 2 << "usage: qwkdump";
    QTest::newRow("unknown option") << QStringList{"--jsn", "a.qwk"} << 2 << "unknown option --jsn";
}

void TestQwkDump::refusesWhatCannotBeRead() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const DumpRun run = RunDump(args, home.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    // A refused run must print nothing on standard output, so a caller that reads only that stream
    // sees no half-finished dump.
    QCOMPARE(run.out, QByteArray());
}

void TestQwkDump::explainsColumnsInHelp() {
    const DumpRun run = RunDump({QStringLiteral("--help")}, home.path());
    QCOMPARE(run.exitCode, 0);
    // The spacing is part of the comparison. The column names are the same as in the key table of
    // jsonLinesCarryTheSameFields(), so a changed column has to be changed in both places.
    for (const char *columns :
         {"control     bbs  city  phone  sysop  serial  bbsId  user",
          "conference  index  number  name  count",
          "message     conference  number  block  date  time  to  from  subject  lines"})
        QVERIFY2(run.out.contains(columns), columns);
}

void TestQwkDump::jsonAddsFullFields_data() {
    QTest::addColumn<QString>("packet");
    QTest::addColumn<QByteArray>("tail"); // the message object after its "lines"
    QTest::newRow("HEADERS.DAT") << "session/TESTBBS.QWK"
                                 << QByteArray(R"("lines":1,"longSubject":"This is a very long subject!!!",)"
                                               R"("msgId":"<4.1@testbbs>"})");
    // The closing brace right after "lines" shows that a message without extended headers gets no
    // additional keys.
    QTest::newRow("classic") << "packets/vision3/VISION3" << QByteArray(R"("lines":2})");
}

void TestQwkDump::jsonAddsFullFields() {
    QFETCH(QString, packet);
    QFETCH(QByteArray, tail);
    const DumpRun json = RunDump({QStringLiteral("--json"), Input(packet)}, home.path());
    QCOMPARE(json.exitCode, 0);
    const QList<QByteArray> lines = json.out.split('\n');
    const auto message = std::find_if(lines.begin(), lines.end(), [](const QByteArray &line) {
        return line.startsWith(R"({"type":"message")");
    });
    // Must come before message is dereferenced. Only the first message line of the dump is
    // compared with tail.
    QVERIFY(message != lines.end());
    QVERIFY2(message->endsWith(tail), message->constData());
    // The header's own fields stay as they were; the author is the header's, so no "longFrom".
    QVERIFY(!json.out.contains("\"longFrom\""));
    const DumpRun text = RunDump({Input(packet)}, home.path());
    // The classic subject field holds 25 characters, which cuts this subject off at "This is a
    // very long subje". The words searched for can therefore only come from the full subject,
    // which the text output must not show.
    QVERIFY(!text.out.contains("long subject!!!"));
    const DumpRun help = RunDump({QStringLiteral("--help")}, home.path());
    for (const char *key : {"\"longTo\"", "\"longFrom\"", "\"longSubject\"", "\"msgId\"", "\"replyId\""})
        QVERIFY2(help.out.contains(key), key);
}

// The guiless form creates a QCoreApplication, so the tests need no display. The moc file has to
// be included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestQwkDump)
#include "tst_qwkdump.moc"
