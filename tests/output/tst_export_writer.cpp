/*
 * Checks an export writer byte for byte on files in temporary directories, and checks which paths
 * are refused as export targets. A table-driven test takes its rows from the function of the same
 * name ending in _data, which QtTest runs first; QFETCH then reads the columns by name, so names
 * and types must agree in both. The writing tests prepare a file, call Open, WriteMessage and
 * Finish in that order, and compare the whole result. Failure is brought about by a file layer
 * that runs out of room, by taking away write permission, or by destroying the writer before
 * Finish, and the earlier bytes must still be there.
 */
#include "output/export_writer.h"
#include "output/header_block.h"
#include "platform/code_page.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as "<missing>", the same marker the data rows use, so
// comparing the result with a row's "before" value also proves that no file was left behind.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The file object closes on return, which flushes the bytes before a writer opens the same path.
// QVERIFY returns only from this helper: a failure is recorded, but the calling test carries on.
void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The disk fills after a number of bytes: the write that crosses the limit puts out only part.
class FullDisk : public ExportFileLayer {
public:
    explicit FullDisk(qint64 room) : Room(room) {}
    bool Write(QFileDevice &file, QByteArrayView bytes) override {
        // With Room at 3 and 15 bytes to write, 3 go out, Room falls to 0 and the call returns
        // false. From then on only an empty write succeeds, since 0 equals its size.
        const qint64 n = qMin<qint64>(Room, bytes.size());
        if (n > 0)
            file.write(bytes.data(), n);
        Room -= n;
        return n == bytes.size();
    }
    qint64 Room;
};

// Letters outside ASCII make the chosen encoding visible in the bytes: the é is c3 a9 in the UTF-8
// rows but the single byte 82 in the PC set row.
const QString kPolish = QStringLiteral("Łódź café");

} // namespace

class TestExportWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One message of two lines into a file as it was before; "<missing>" is no file at all.
    void writesMessageAfterExistingBytes_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QByteArray>("after");
        // Both expected forms end every line in CR LF, the last one too, whatever line ends the
        // existing file uses.
        const QByteArray utf8Lines = kPolish.toUtf8() + "\r\nend\r\n";
        const QByteArray pcLines = UnicodeToOem(kPolish) + "\r\nend\r\n";
        QTest::newRow("missing, replace: UTF-8 without a mark")
            << QByteArray("<missing>") << false << utf8Lines;
        QTest::newRow("missing, append: created as UTF-8") << QByteArray("<missing>") << true << utf8Lines;
        QTest::newRow("existing, replace: old bytes gone") << QByteArray("old\r\n") << false << utf8Lines;
        // A null QByteArray differs from "<missing>", so the test creates a file of zero bytes.
        // With nothing before the message, no separating line is expected.
        QTest::newRow("empty, append: no empty line first") << QByteArray() << true << utf8Lines;
        QTest::newRow("UTF-8 file, append")
            << QByteArray("caf\xc3\xa9\r\n") << true << QByteArray("caf\xc3\xa9\r\n\r\n") + utf8Lines;
        // The byte 82 cannot stand alone in UTF-8, where it is only valid as a continuation byte,
        // so the file counts as PC set and the new text must follow in that encoding.
        QTest::newRow("PC set file, append: 'L' with stroke becomes '?'")
            << QByteArray("caf\x82\r\n") << true << QByteArray("caf\x82\r\n\r\n") + pcLines;
        // Two line ends are expected here: the first finishes "last line", the second makes the
        // empty line between old text and new message.
        QTest::newRow("unterminated, append: a line end first")
            << QByteArray("last line") << true << QByteArray("last line\r\n\r\n") + utf8Lines;
        // The old LF stays as it is and counts as a finished line, so only one CR LF is added as
        // the separator.
        QTest::newRow("LF ended, append")
            << QByteArray("unix\n") << true << QByteArray("unix\n\r\n") + utf8Lines;
        QTest::newRow("^Z ended, append: the ^Z is written over")
            << QByteArray("text\r\n\x1a") << true << QByteArray("text\r\n\r\n") + utf8Lines;
        QTest::newRow("^Z after an unterminated line")
            << QByteArray("text\x1a") << true << QByteArray("text\r\n\r\n") + utf8Lines;
        // Once the ^Z is dropped the file is as good as empty, so it gets the same result as the
        // empty row, with no separator.
        QTest::newRow("only a ^Z: nothing is left before the message")
            << QByteArray("\x1a") << true << utf8Lines;
        // c3 opens a two-byte sequence that never gets its second byte, so the file is not valid
        // UTF-8 as a whole. The stray byte is kept, and the line is ended before the separator.
        QTest::newRow("cut UTF-8 sequence at the end is the PC set")
            << QByteArray("ab\xc3") << true << QByteArray("ab\xc3\r\n\r\n") + pcLines;
    }
    void writesMessageAfterExistingBytes() {
        QFETCH(QByteArray, before);
        QFETCH(bool, append);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        if (before != "<missing>")
            WriteAll(path, before);
        ExportWriter w;
        QVERIFY2(w.Open(path, append), qPrintable(w.Error()));
        QVERIFY(w.WriteMessage({kPolish, QStringLiteral("end")}));
        QVERIFY(w.Finish());
        QCOMPARE(ReadAll(path), after);
    }

    // Messages of one export follow each other after an empty line, the header first when asked.
    void severalMessagesInOneExport() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.txt"));
        WriteAll(path, "kept\r\n");
        ExportWriter w;
        QVERIFY(w.Open(path, false));
        QVERIFY(w.WriteMessage({QStringLiteral("one")}));
        // The null string is a line of its own and must come out as an empty line, not be dropped.
        QVERIFY(w.WriteMessage({QStringLiteral("two"), QString()}));
        QVERIFY(w.WriteMessage({QStringLiteral("three")}));
        // A replaced file changes only when the export is finished.
        QCOMPARE(ReadAll(path), QByteArray("kept\r\n"));
        QVERIFY(w.Finish());
        // Three line ends follow "two": its own, the message's empty second line, and the
        // separator before "three". There is no separator before the first message or after the
        // last.
        QCOMPARE(ReadAll(path), QByteArray("one\r\n\r\ntwo\r\n\r\n\r\nthree\r\n"));
    }

    // A write that fails part-way leaves the file with the bytes it had, whatever the mode.
    void failedWriteKeepsOldBytes_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("append");
        QTest::addColumn<int>("room");
        QTest::newRow("append, fails in the first message") << QByteArray("old\r\n") << true << 3;
        QTest::newRow("append, fails in the second message") << QByteArray("old\r\n") << true << 12;
        // Cutting the file back to its old length would not be enough here: the new text starts
        // where the ^Z stood, so that byte has to be restored as well.
        QTest::newRow("append to a ^Z ended file gets its ^Z back") << QByteArray("old\r\n\x1a") << true << 4;
        QTest::newRow("replace stays whole") << QByteArray("old\r\n") << false << 7;
        QTest::newRow("append to a missing file leaves none") << QByteArray("<missing>") << true << 5;
    }
    void failedWriteKeepsOldBytes() {
        QFETCH(QByteArray, before);
        QFETCH(bool, append);
        QFETCH(int, room);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("full.txt"));
        if (before != "<missing>")
            WriteAll(path, before);
        // Declared before the writer, so it is destroyed after it and the pointer handed to Open
        // stays valid for the writer's whole life.
        FullDisk disk(room);
        ExportWriter w;
        QVERIFY(w.Open(path, append, &disk));
        // Where the failure shows depends on when the bytes go out; before Finish it always does.
        const bool ok = w.WriteMessage({QStringLiteral("first message")}) &&
                        w.WriteMessage({QStringLiteral("second message")}) && w.Finish();
        QVERIFY(!ok);
        QCOMPARE(w.Error(), QStringLiteral("the disk is full"));
        // Once failed, the export writes nothing more and cannot be finished.
        QVERIFY(!w.WriteMessage({QStringLiteral("more")}));
        QVERIFY(!w.Finish());
        // The writer is still alive at this point, so the old bytes must be back by the time the
        // failed calls have returned, without waiting for its destructor.
        QCOMPARE(ReadAll(path), before);
        // Hidden files are counted too, so a temporary file left over from a replace would show up
        // as an extra entry.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 before == "<missing>" ? 0 : 1);
    }

    // The inner scope destroys the writer without Finish, and its destructor must undo the append.
    // As "start" has no line end, the one added after it has to go as well.
    void abandonedAppendIsCutBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        WriteAll(path, "start");
        {
            ExportWriter w;
            QVERIFY(w.Open(path, true));
            QVERIFY(w.WriteMessage({QStringLiteral("never kept")}));
        }
        QCOMPARE(ReadAll(path), QByteArray("start"));
    }

    // An existing file that cannot be opened is reported and left as it was, never made anew.
    void unopenableAppendIsReportedNotWiped() {
        // Root is not held back by permission bits, so the open below would succeed and the test
        // would prove nothing.
        if (::geteuid() == 0)
            QSKIP("root opens any file");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("locked.txt"));
        WriteAll(path, "precious");
        QFile::setPermissions(path, QFile::ReadOwner);
        ExportWriter w;
        QVERIFY(!w.Open(path, true));
        QVERIFY(!w.Error().isEmpty());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(ReadAll(path), QByteArray("precious"));
    }

    // Only the left halves of the two lines trade places. The conference stays on the third line
    // and the status on the fourth, whichever name stands beside them.
    void headerBlockFollowsSwitchToFrom_data() {
        QTest::addColumn<bool>("switchToFrom");
        QTest::addColumn<QByteArray>("third");
        QTest::addColumn<QByteArray>("fourth");
        QTest::newRow("Yes: To with the conference")
            << true << QByteArray("  To: ANN                              Conf: (7) Chat")
            << QByteArray("From: BOB                              Stat: Public");
        QTest::newRow("No: From with the conference")
            << false << QByteArray("From: BOB                              Conf: (7) Chat")
            << QByteArray("  To: ANN                              Stat: Public");
    }
    void headerBlockFollowsSwitchToFrom() {
        QFETCH(bool, switchToFrom);
        QFETCH(QByteArray, third);
        QFETCH(QByteArray, fourth);
        HeaderBlockFields f;
        f.Header.Status = ' ';
        f.Header.Number = "12";
        f.Header.Date = "01-02-26";
        f.Header.To = "ANN";
        f.Header.From = "BOB";
        f.Header.Subject = "Hi";
        f.Header.Conference = 7;
        f.ConfName = "Chat";
        QStringList lines;
        // The header lines come as PC set bytes while WriteMessage takes Unicode strings, so each
        // one is converted first.
        for (const QByteArray &l : HeaderBlock(f, HeaderBlockForm::Exported, switchToFrom))
            lines << OemToUnicode(l, false);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.txt"));
        ExportWriter w;
        QVERIFY(w.Open(path, false));
        QVERIFY(w.WriteMessage(lines + QStringList{QStringLiteral("text")}));
        QVERIFY(w.Finish());
        const QList<QByteArray> written = ReadAll(path).split('\n');
        // Six header lines and "text" make seven line ends, and splitting at them leaves an empty
        // eighth part. Each earlier part keeps its CR, which is why the expected lines below end
        // in one.
        QCOMPARE(written.size(), 8);
        // The blanks after the number are part of the expected line: the writer must not trim line
        // ends.
        QCOMPARE(written[1], QByteArray("Date: 01-02-26                         Msg # 12     \r"));
        QCOMPARE(written[2], third + '\r');
        QCOMPARE(written[3], fourth + '\r');
    }

    // An empty reason means the target is accepted. The plain string literals fit the QString
    // columns because QtTest converts them when a row is filled.
    void refusesTargets_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QString>("reason");
        QTest::newRow("directory") << "dir" << false << "it is a directory";
        QTest::newRow("pipe") << "fifo" << false << "it is a pipe, which would wait for a reader";
        QTest::newRow("socket") << "socket" << true << "it is a socket";
        QTest::newRow("device") << "device" << false << "it is a device";
        QTest::newRow("work directory")
            << "work" << false << "the work directory is emptied when the packet closes";
        QTest::newRow("folder database") << "own" << false << "it is one of the program's own files";
        QTest::newRow("read marks") << "marks" << true << "it is one of the program's own files";
        QTest::newRow("INI file elsewhere") << "ini" << false << "it is one of the program's own files";
        QTest::newRow("NUL bytes, append") << "nul" << true << "it holds NUL bytes, so it is no text file";
        // Replacing throws the old bytes away, so their content matters only when appending.
        QTest::newRow("NUL bytes, replace is fine") << "nul" << false << "";
        QTest::newRow("missing directory") << "nodir" << false << "its directory does not exist";
        QTest::newRow("plain file") << "plain" << true << "";
        QTest::newRow("new file") << "new" << false << "";
    }
    void refusesTargets() {
        QFETCH(QString, kind);
        QFETCH(bool, append);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString work = dir.filePath(QStringLiteral("work"));
        const QString program = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(work) && QDir().mkpath(program + QStringLiteral("/Sav")));
        ExportTarget t;
        t.Append = append;
        t.WorkDir = work;
        t.ProgramDir = program;
        // This path lies outside the program directory, so it can be recognised only through this
        // list, whereas folders.dat below is not listed and must be recognised by its place in
        // ProgramDir.
        t.OwnFiles << dir.filePath(QStringLiteral("elsewhere/my.ini"));
        if (kind == "dir") {
            t.Path = dir.path();
        } else if (kind == "fifo") {
            t.Path = dir.filePath(QStringLiteral("pipe.txt"));
            QCOMPARE(::mkfifo(QFile::encodeName(t.Path).constData(), 0600), 0);
        } else if (kind == "socket") {
            // The one-letter name helps the full path fit into sun_path, which holds only about a
            // hundred bytes; qstrncpy would cut a longer one and the socket would appear under
            // another name.
            t.Path = dir.filePath(QStringLiteral("s"));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            qstrncpy(addr.sun_path, QFile::encodeName(t.Path).constData(), sizeof addr.sun_path);
            // Binding creates the entry in the file system, and it stays there after the
            // descriptor is closed, so the check still finds a socket.
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
            ::close(fd);
        } else if (kind == "device") {
            t.Path = QStringLiteral("/dev/null");
        } else if (kind == "work") {
            t.Path = work + QStringLiteral("/MESSAGES.TXT");
        } else if (kind == "own") {
            t.Path = program + QStringLiteral("/folders.dat");
            WriteAll(t.Path, "x");
        } else if (kind == "marks") {
            // Only the Sav directory exists, not the file, so the refusal has to come from the
            // path alone.
            t.Path = program + QStringLiteral("/Sav/marks.txt");
        } else if (kind == "ini") {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
            t.Path = dir.filePath(QStringLiteral("elsewhere/my.ini"));
            WriteAll(t.Path, "[Ravlen]\r\n");
        } else if (kind == "nul") {
            t.Path = dir.filePath(QStringLiteral("binary.txt"));
            // The explicit length is needed: without it the array would end at the NUL and hold
            // just "ab".
            WriteAll(t.Path, QByteArray("ab\0cd", 5));
        } else if (kind == "nodir") {
            t.Path = dir.filePath(QStringLiteral("none/out.txt"));
        } else if (kind == "plain") {
            t.Path = dir.filePath(QStringLiteral("plain.txt"));
            WriteAll(t.Path, "text\r\n");
        } else {
            t.Path = dir.filePath(QStringLiteral("new.txt"));
        }
        QCOMPARE(ExportTargetProblem(t), reason);
    }
};

// Runs the tests with a core application only, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestExportWriter)
#include "tst_export_writer.moc"
