/*
 * Checks reading and writing of INI files by their exact bytes on disk. Table-driven tests write a
 * file, read or change one key, and compare the value or the whole file, so a write that disturbs
 * another line shows up. Further tests cover missing files, damaged or very large content, and
 * paths that cannot be read as a file. With an IniFile object, setValue is followed by save, while
 * the static ReadString and WriteString do a whole read or write in one call.
 */
#include "platform/ini_file.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsValues_data();
    void readsValues();
    void writeChangesOnlyTheKeyLine_data();
    void writeChangesOnlyTheKeyLine();
    void fileIsCreatedOnFirstWrite();
    void damagedOrHugeFileKeepsOtherSections_data();
    void damagedOrHugeFileKeepsOtherSections();
    void unreadableFileIsNeverReplaced_data();
    void unreadableFileIsNeverReplaced();
    void severalKeysInOneSave();
};

// The fallback passed in the test is the word "default", so a row expecting it means the key was
// not found, while an empty expectation means it was found with no value.
void TestIniFile::readsValues_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("[Ravlen]\r\nUserName=Ann Lee\r\n") << "Ravlen"
                           << "UserName"
                           << "Ann Lee";
    QTest::newRow("section and key ignore case") << QByteArray("[RAVLEN]\r\nusername=x\r\n") << "ravlen"
                                                 << "USERNAME"
                                                 << "x";
    QTest::newRow("first key wins") << QByteArray("[R]\r\nA=1\r\nA=2\r\n") << "R"
                                    << "A"
                                    << "1";
    QTest::newRow("first key wins ignoring case") << QByteArray("[R]\r\na=1\r\nA=2\r\n") << "R"
                                                  << "A"
                                                  << "1";
    // Section names are compared without case too, so [r] is a duplicate of [R] and its value is
    // not used.
    QTest::newRow("first section wins") << QByteArray("[R]\r\nA=1\r\n[r]\r\nA=2\r\n") << "R"
                                        << "A"
                                        << "1";
    // Only the first [R] counts. B stands in the second, so the lookup gives the fallback instead
    // of going on.
    QTest::newRow("a later duplicate section is not searched")
        << QByteArray("[R]\r\nA=1\r\n[R]\r\nB=2\r\n") << "R"
        << "B"
        << "default";
    QTest::newRow("key in another section") << QByteArray("[S]\r\nA=1\r\n[R]\r\n") << "R"
                                            << "A"
                                            << "default";
    QTest::newRow("spaces around names and value") << QByteArray("[ R ]\r\n  Key  =  v w  \r\n") << "R"
                                                   << "Key"
                                                   << "v w";
    QTest::newRow("LF line ends") << QByteArray("[R]\nK=v\n") << "R"
                                  << "K"
                                  << "v";
    QTest::newRow("no final line end") << QByteArray("[R]\r\nK=v") << "R"
                                       << "K"
                                       << "v";
    QTest::newRow("missing key") << QByteArray("[R]\r\nK=v\r\n") << "R"
                                 << "Other"
                                 << "default";
    QTest::newRow("missing section") << QByteArray("[R]\r\nK=v\r\n") << "S"
                                     << "K"
                                     << "default";
    QTest::newRow("empty value is not the default") << QByteArray("[R]\r\nK=\r\n") << "R"
                                                    << "K"
                                                    << "";
    // A key above the first header belongs to no section, so it must not be credited to the one
    // that follows.
    QTest::newRow("key before any section") << QByteArray("K=top\r\n[R]\r\n") << "R"
                                            << "K"
                                            << "default";
    QTest::newRow("comment is no key") << QByteArray("[R]\r\n;K=c\r\n") << "R"
                                       << "K"
                                       << "default";
    // Only the first equals sign divides key from value.
    QTest::newRow("equals sign inside value") << QByteArray("[R]\r\nK=a=b\r\n") << "R"
                                              << "K"
                                              << "a=b";
    QTest::newRow("quotes around value") << QByteArray("[R]\r\nK=\"a b\"\r\n") << "R"
                                         << "K"
                                         << "a b";
    // Only a matching pair of quotes is taken off.
    QTest::newRow("quotes that do not match") << QByteArray("[R]\r\nKey=\"abc'\r\n") << "R"
                                              << "Key"
                                              << "\"abc'";
    // Text after the closing bracket is ignored, so the header still opens section R.
    QTest::newRow("text after the header") << QByteArray("[R] ; note\r\nK=v\r\n") << "R"
                                           << "K"
                                           << "v";
    // The byte 0xE9 is no valid UTF-8 at this place. Reading it as Latin-1 gives é.
    QTest::newRow("Latin-1 byte") << QByteArray("[R]\r\nK=caf\xe9\r\n") << "R"
                                  << "K" << QString::fromLatin1("caf\xe9");
    // Of 300 characters the first 255 are returned.
    QTest::newRow("value cut at 255") << QByteArray("[R]\r\nK=" + QByteArray(300, 'x') + "\r\n") << "R"
                                      << "K" << QString(255, QLatin1Char('x'));
    QTest::newRow("empty file") << QByteArray() << "R"
                                << "K"
                                << "default";
}

void TestIniFile::readsValues() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("test.ini");
    QVERIFY(WriteAll(path, content));
    // The object and the static call must give the same answer for each row.
    QCOMPARE(IniFile(path).value(section, key, QStringLiteral("default")), expected);
    QCOMPARE(IniFile::ReadString(path, section, key, QStringLiteral("default")), expected);
}

// The expected column is the complete file after the write, so order, comments, blank lines and
// spacing are checked along with the new value.
void TestIniFile::writeChangesOnlyTheKeyLine_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    // Odd spacing, a comment and a blank line ahead of the target section; they have to come out
    // byte for byte.
    const QByteArray other = "; kept as it is\r\n[Sounds]\r\n  Event = a b.wav \r\n\r\n";
    QTest::newRow("existing key") << other +
                                         "[Ravlen]\r\nUserName=old\r\nUnknown=keep\r\n\r\n[Last]\r\nY=2\r\n"
                                  << "Ravlen"
                                  << "UserName"
                                  << "new"
                                  << other +
                                         "[Ravlen]\r\nUserName=new\r\nUnknown=keep\r\n\r\n[Last]\r\nY=2\r\n";
    // The name already in the file stays, although the caller spells it differently.
    QTest::newRow("existing key keeps its spelling") << QByteArray("[ravlen]\r\nusername=old\r\n") << "Ravlen"
                                                     << "UserName"
                                                     << "new" << QByteArray("[ravlen]\r\nusername=new\r\n");
    QTest::newRow("only the first of duplicate keys") << QByteArray("[R]\r\nA=1\r\nA=2\r\n") << "R"
                                                      << "A"
                                                      << "9" << QByteArray("[R]\r\nA=9\r\nA=2\r\n");
    QTest::newRow("first of duplicate sections") << QByteArray("[R]\r\nA=1\r\n[R]\r\nA=2\r\n") << "R"
                                                 << "A"
                                                 << "9" << QByteArray("[R]\r\nA=9\r\n[R]\r\nA=2\r\n");
    // The new key goes after the last key of its section and not after the blank line, which still
    // separates it from [Next].
    QTest::newRow("new key before the blank line")
        << QByteArray("[R]\r\nA=1\r\n\r\n[Next]\r\nB=2\r\n") << "R"
        << "C"
        << "3" << QByteArray("[R]\r\nA=1\r\nC=3\r\n\r\n[Next]\r\nB=2\r\n");
    // A blank line is put before a section added to existing text. The empty file in the next row
    // gets none, so it does not start with a blank line.
    QTest::newRow("new section at the end") << QByteArray("[Other]\r\nX=1\r\n") << "Ravlen"
                                            << "K"
                                            << "v" << QByteArray("[Other]\r\nX=1\r\n\r\n[Ravlen]\r\nK=v\r\n");
    QTest::newRow("empty file") << QByteArray() << "Ravlen"
                                << "K"
                                << "v" << QByteArray("[Ravlen]\r\nK=v\r\n");
    // Saving writes CR LF throughout, so [S] changes its line ends as well although its key was
    // not touched.
    QTest::newRow("LF line ends become CR LF") << QByteArray("[R]\nA=1\n[S]\nB=2\n") << "R"
                                               << "A"
                                               << "2" << QByteArray("[R]\r\nA=2\r\n[S]\r\nB=2\r\n");
    // Each CR and each LF becomes one blank, which is why two blanks follow the a and one follows
    // [Evil]. Left in, they would start a new section.
    QTest::newRow("line breaks in a value cannot add keys")
        << QByteArray("[R]\r\n") << "R"
        << "K"
        << "a\r\n[Evil]\nX=1" << QByteArray("[R]\r\nK=a  [Evil] X=1\r\n");
    // Reading trims blanks and drops one pair of quotes, so these go in one more pair.
    QTest::newRow("trailing blank kept") << QByteArray("[R]\r\n") << "R"
                                         << "K"
                                         << "> " << QByteArray("[R]\r\nK=\"> \"\r\n");
    QTest::newRow("leading blank kept") << QByteArray("[R]\r\n") << "R"
                                        << "K"
                                        << " x" << QByteArray("[R]\r\nK=\" x\"\r\n");
    // Reading takes off one pair of quotes. Without the added outer pair, "a b" would come back
    // without its own.
    QTest::newRow("double quotes kept") << QByteArray("[R]\r\n") << "R"
                                        << "K"
                                        << "\"a b\"" << QByteArray("[R]\r\nK=\"\"a b\"\"\r\n");
    QTest::newRow("single quotes kept") << QByteArray("[R]\r\n") << "R"
                                        << "K"
                                        << "'q'" << QByteArray("[R]\r\nK=\"'q'\"\r\n");
    // A single quote has no partner, so reading leaves it alone and no wrapping is needed.
    QTest::newRow("one quote alone is not wrapped") << QByteArray("[R]\r\n") << "R"
                                                    << "K"
                                                    << "\"a" << QByteArray("[R]\r\nK=\"a\r\n");
    // The limit of 255 applies to reading only; the file keeps all 300 characters.
    QTest::newRow("value over 255 is written whole")
        << QByteArray("[R]\r\n") << "R"
        << "K" << QString(300, QLatin1Char('y')) << QByteArray("[R]\r\nK=" + QByteArray(300, 'y') + "\r\n");
}

void TestIniFile::writeChangesOnlyTheKeyLine() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("test.ini");
    QVERIFY(WriteAll(path, content));
    QVERIFY(IniFile::WriteString(path, section, key, value));
    QCOMPARE(ReadAll(path), expected);
    // A value with line breaks is stored with blanks in their place and cannot read back the same,
    // so that row is left out. Long values are compared up to the read limit.
    if (!key.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\n')))
        QCOMPARE(IniFile::ReadString(path, section, key, QString()), value.left(IniFile::kMaxValueLength));
    // Holds for each row: whatever was written, no section Evil may have come into being.
    QCOMPARE(IniFile::ReadString(path, QStringLiteral("Evil"), QStringLiteral("X"), QStringLiteral("none")),
             QStringLiteral("none"));
}

void TestIniFile::fileIsCreatedOnFirstWrite() {
    QTemporaryDir dir;
    const QString path = dir.filePath("config/ravlen/RAVLEN.INI");
    IniFile ini(path);
    // A missing file is no error for reading: the fallback comes back, and the check below shows
    // that nothing was created.
    QCOMPARE(ini.value("Ravlen", "UserName", "none"), QStringLiteral("none"));
    QVERIFY(!QFile::exists(path));
    ini.setValue("Ravlen", "UserName", "Bob");
    // Saving also has to create the parent directories config and ravlen, which do not exist yet.
    QVERIFY(ini.save());
    QCOMPARE(ReadAll(path), QByteArray("[Ravlen]\r\nUserName=Bob\r\n"));
}

void TestIniFile::damagedOrHugeFileKeepsOtherSections_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("keptAsPrefix"); // lines already CR LF: the old text must stay in front untouched

    // Starts with a line end so that [Other] begins a new line even after content that has none,
    // such as the single line of 5 MB.
    const QByteArray tail = "\r\n[Other]\r\nKey=Value\r\n";
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(4711);
    QByteArray binary(64 * 1024, '\0');
    for (char &c : binary)
        c = char(random.bounded(256));
    // Random bytes may hold a lone CR or LF, which saving can rewrite, so the old content need not
    // survive as an exact prefix.
    QTest::newRow("binary") << binary + tail << false;
    QTest::newRow("NUL bytes") << QByteArray(1000, '\0') + tail << true;

    QByteArray huge;
    huge.reserve(6 * 1024 * 1024);
    // Adds numbered sections until the text reaches 6 MB, so each section and key name is
    // different.
    for (int i = 0; huge.size() < 6 * 1024 * 1024; ++i)
        huge += "[Section" + QByteArray::number(i) + "]\r\nKey" + QByteArray::number(i) + "=some value\r\n";
    QTest::newRow("several MB of sections") << huge + tail << true;
    QTest::newRow("several MB in one line") << QByteArray(5 * 1024 * 1024, 'a') + tail << true;
}

void TestIniFile::damagedOrHugeFileKeepsOtherSections() {
    QFETCH(QByteArray, content);
    QFETCH(bool, keptAsPrefix);
    QTemporaryDir dir;
    const QString path = dir.filePath("test.ini");
    QVERIFY(WriteAll(path, content));
    // Read before any write, to show that the parser gets through the content to the last section.
    // The same read after the write shows that saving kept it.
    QCOMPARE(IniFile::ReadString(path, "Other", "Key", "lost"), QStringLiteral("Value"));
    QVERIFY(IniFile::WriteString(path, "Ravlen", "UserName", "Ann"));
    QCOMPARE(IniFile::ReadString(path, "Other", "Key", "lost"), QStringLiteral("Value"));
    QCOMPARE(IniFile::ReadString(path, "Ravlen", "UserName", "lost"), QStringLiteral("Ann"));
    const QByteArray after = ReadAll(path);
    // A section was added, so the file must have grown; a smaller one would mean lost content.
    QVERIFY(after.size() > content.size());
    if (keptAsPrefix)
        QVERIFY(after.startsWith(content));
}

// Neither kind is a regular file. Opening a pipe for reading normally waits for a writer, and
// there is none here, so the load has to turn it down without blocking.
void TestIniFile::unreadableFileIsNeverReplaced_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << "directory";
    QTest::newRow("pipe") << "pipe";
}

void TestIniFile::unreadableFileIsNeverReplaced() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("test.ini");
    if (kind == QLatin1String("directory")) {
        // The inner directory lets the test see at the end that the contents were left alone.
        QVERIFY(QDir().mkpath(path + "/inside"));
    } else {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    IniFile ini(path);
    // A failed load is kept apart from a missing file: values fall back in both cases, but here
    // saving must refuse, or it would put a nearly empty file in place of something that was never
    // read.
    QVERIFY(ini.loadFailed());
    QCOMPARE(ini.value("Ravlen", "UserName", "none"), QStringLiteral("none"));
    ini.setValue("Ravlen", "UserName", "Bob");
    QVERIFY(!ini.save());
    // The static call must refuse as well and report it through its result.
    QVERIFY(!IniFile::WriteString(path, "Ravlen", "UserName", "Bob"));
    // Had the pipe been replaced, the path would now be a regular file; it must still exist and
    // not be one.
    if (kind == QLatin1String("directory"))
        QVERIFY(QFileInfo(path + "/inside").isDir());
    else
        QVERIFY(!QFileInfo(path).isFile() && QFileInfo::exists(path));
}

// Keys and sections keep the order in which they were first set, so B stays ahead of A. Setting
// "b" in "ravlen" finds the existing B and changes its value to 3, keeping the first spelling of
// both names.
void TestIniFile::severalKeysInOneSave() {
    QTemporaryDir dir;
    const QString path = dir.filePath("test.ini");
    IniFile ini(path);
    ini.setValue("Ravlen", "B", "2");
    ini.setValue("Ravlen", "A", "1");
    ini.setValue("Sounds", "S", "x.wav");
    ini.setValue("ravlen", "b", "3");
    // The new value can be read from the object before it is saved.
    QCOMPARE(ini.value("RAVLEN", "b", "none"), QStringLiteral("3"));
    QVERIFY(ini.save());
    QCOMPARE(ReadAll(path), QByteArray("[Ravlen]\r\nB=3\r\nA=1\r\n\r\n[Sounds]\r\nS=x.wav\r\n"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
