/*
 * Checks how the lines of a DOOR.ID file become a door name, a control name, free text and a list
 * of entries. Sample files go through ReadDoorIdFile, small texts through ReadDoorId, and the
 * output of FormatDoorId is read back in. Door and ControlName come out trimmed and in upper case,
 * while Values keeps the spelling of the file and gives repeated keys in file order. The order of
 * lines matters: a DOOR line sets the door name only as long as no CONTROLNAME line has come
 * before it.
 */
#include "packet/door_id.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The build has to define RAVLEN_TEST_DATA as a string literal, since it is joined to "/packets"
// at compile time.
const QString kPackets = QStringLiteral(RAVLEN_TEST_DATA "/packets");

} // namespace

class TestDoorId : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsRealDoorFiles_data();
    void readsRealDoorFiles();
    void keepsEveryControlType();
    void readsKeyLines_data();
    void readsKeyLines();
    void missingFileIsEmpty();
    void roundTripsWrittenForm();
};

void TestDoorId::readsRealDoorFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("door");
    QTest::addColumn<QByteArray>("controlName");
    QTest::addColumn<QList<QByteArray>>("freeText");
    QTest::newRow("synchronet") << kPackets + "/synchronet-abutre2-partial/DOOR.ID"
                                << QByteArray("SYNCHRONET") << QByteArray("SBBS") << QList<QByteArray>{};
    QTest::newRow("vision3") << kPackets + "/vision3/VISION3/DOOR.ID" << QByteArray("VISION/3")
                             << QByteArray("VISION3") << QList<QByteArray>{};
    QTest::newRow("one free-text line") << kPackets + "/qwknet-synthetic/DEMO1/DOOR.ID" << QByteArray()
                                        << QByteArray() << QList<QByteArray>{"QWKGEN-DEMO1"};
}

void TestDoorId::readsRealDoorFiles() {
    QFETCH(QString, file);
    QString error;
    const DoorId door = ReadDoorIdFile(file, &error);
    // An unreadable file would also give empty fields, which the free-text row expects for two of
    // them, so the error is checked first.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTEST(door.Door, "door");
    QTEST(door.ControlName, "controlName");
    QTEST(door.FreeText, "freeText");
}

// A key may stand on many lines, and Values must give them all in order, not just the first or
// last. The lower-case b in "3.17b" and the double blank in the system name show that values are
// not changed.
void TestDoorId::keepsEveryControlType() {
    const DoorId door = ReadDoorIdFile(kPackets + "/synchronet-abutre2-partial/DOOR.ID");
    const QList<QByteArray> types = door.Values("CONTROLTYPE");
    QCOMPARE(types.size(), 16);
    QCOMPARE(types.front(), QByteArray("ADD"));
    QCOMPARE(types.back(), QByteArray("CONTROL"));
    QVERIFY(types.contains("CTRL-A"));
    QCOMPARE(door.Values("VERSION"), QList<QByteArray>{"3.17b"});
    QCOMPARE(door.Values("SYSTEM"), QList<QByteArray>{"Synchronet BBS for Win32  Version 3.17"});
    QCOMPARE(door.Values("MIXEDCASE"), QList<QByteArray>{"YES"});
}

void TestDoorId::readsKeyLines_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("door");
    QTest::addColumn<QByteArray>("controlName");
    QTest::newRow("no blanks") << QByteArray("DOOR=MyDoor\r\nCONTROLNAME=Ctl\r\n") << QByteArray("MYDOOR")
                               << QByteArray("CTL");
    // Blanks and tabs go from both ends of key and value, but the blank inside "My Door" stays.
    // Keys match in any case.
    QTest::newRow("blanks and tabs") << QByteArray("  door \t=\t My Door  \r\n controlname = x y \r\n")
                                     << QByteArray("MY DOOR") << QByteArray("X Y");
    QTest::newRow("LF only") << QByteArray("DOOR = A\nCONTROLNAME = B\n") << QByteArray("A")
                             << QByteArray("B");
    // The value is what stands between the first two equals signs, trimmed again: " c = d" gives
    // "c" and then "C".
    QTest::newRow("second equals sign ends the value")
        << QByteArray("DOOR = a=b\r\nCONTROLNAME = c = d\r\n") << QByteArray("A") << QByteArray("C");
    QTest::newRow("without CONTROLNAME")
        << QByteArray("DOOR = Lonely\r\nVERSION = 1\r\n") << QByteArray("LONELY") << QByteArray();
    QTest::newRow("DOOR after CONTROLNAME is not read")
        << QByteArray("CONTROLNAME = CTL\r\nDOOR = Late\r\n") << QByteArray() << QByteArray("CTL");
    // Second replaces First because no CONTROLNAME has come yet; Third comes too late.
    QTest::newRow("later DOOR before CONTROLNAME replaces")
        << QByteArray("DOOR = First\r\nDOOR = Second\r\nCONTROLNAME = C\r\nDOOR = Third\r\n")
        << QByteArray("SECOND") << QByteArray("C");
    QTest::newRow("empty value") << QByteArray("DOOR =\r\nCONTROLNAME =\r\n") << QByteArray() << QByteArray();
    QTest::newRow("empty file") << QByteArray() << QByteArray() << QByteArray();
    // Reading stops at the 0x1A byte. The literal is split after it because the C of CONTROLNAME
    // is a hex digit and would be taken into the escape.
    QTest::newRow("end-of-file mark") << QByteArray("DOOR = D\r\n\x1A"
                                                    "CONTROLNAME = Gone\r\n")
                                      << QByteArray("D") << QByteArray();
    QTest::newRow("key without blanks only")
        << QByteArray("= value\r\nCONTROLNAME = Z\r\n") << QByteArray() << QByteArray("Z");
    // The line is cut to 255 characters, and "DOOR = " takes 7 of them, which leaves 248 for the
    // value.
    QTest::newRow("300-character line is cut") << QByteArray("DOOR = ") + QByteArray(300, 'd') + "\r\n"
                                               << QByteArray(248, 'D') << QByteArray();
}

void TestDoorId::readsKeyLines() {
    QFETCH(QByteArray, data);
    const DoorId door = ReadDoorId(data);
    QTEST(door.Door, "door");
    QTEST(door.ControlName, "controlName");
}

void TestDoorId::missingFileIsEmpty() {
    QTemporaryDir dir;
    QString error;
    const DoorId door = ReadDoorIdFile(dir.filePath("DOOR.ID"), &error);
    // A missing file is a normal case and gives an empty result without an error, unlike a path
    // that exists but cannot be read.
    QVERIFY(error.isEmpty());
    QVERIFY(door.Entries.isEmpty());
    QVERIFY(door.ControlName.isEmpty());

    // A directory in its place exists but cannot be read as a file.
    QVERIFY(QDir(dir.path()).mkdir("DOOR.ID"));
    ReadDoorIdFile(dir.filePath("DOOR.ID"), &error);
    QVERIFY(!error.isEmpty());
}

void TestDoorId::roundTripsWrittenForm() {
    const QList<DoorId::Entry> entries = {{"DOOR", "Ravlen Demo"},
                                          {"VERSION", "1.0"},
                                          {"CONTROLNAME", "DEMOCTL"},
                                          {"CONTROLTYPE", "ADD"},
                                          {"CONTROLTYPE", "DROP"}};
    const QByteArray text = FormatDoorId(entries);
    // The written form keeps the case of the values; only reading turns the door name into upper
    // case.
    QCOMPARE(text, QByteArray(
                       "DOOR = Ravlen Demo\r\nVERSION = 1.0\r\nCONTROLNAME = DEMOCTL\r\nCONTROLTYPE = ADD\r\n"
                       "CONTROLTYPE = DROP\r\n"));
    const DoorId door = ReadDoorId(text);
    QCOMPARE(door.Door, QByteArray("RAVLEN DEMO"));
    QCOMPARE(door.ControlName, QByteArray("DEMOCTL"));
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(door.Values("CONTROLTYPE"), (QList<QByteArray>{"ADD", "DROP"}));
    QCOMPARE(door.Entries.size(), 5);
}

QTEST_GUILESS_MAIN(TestDoorId)
#include "tst_door_id.moc"
