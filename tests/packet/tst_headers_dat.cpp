/*
 * Checks the reading of HEADERS.DAT, a text file of sections that give long header fields for
 * messages. A section is named by the hex offset of its message header in MESSAGES.DAT.
 * ParseHeadersSection is tested on the lines of a single section; Scan and Open build the
 * directory of valid offsets, from which Section and SectionOfBlock then fetch the fields. The
 * size of MESSAGES.DAT goes in with the file, because an offset counts only if a header can stand
 * there.
 */
#include "packet/headers_dat.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A MESSAGES.DAT of this many bytes holds headers at 0x80 up to 0x1F80.
constexpr qint64 kMessagesSize = 64 * 128;

// The buffer belongs to the caller, so it is still there when sections are fetched after the scan.
// setData has to come before open, since QBuffer ignores it on an open buffer.
HeadersDat ScanBytes(QBuffer &buffer, const QByteArray &bytes, qint64 messagesSize = kMessagesSize) {
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return HeadersDat::Scan(buffer, messagesSize);
}

// Puts all fields into one line, so that a single comparison also catches a value that landed in
// the wrong field, and a failure shows the whole result.
QByteArray Fields(const LongFields &f) {
    return "to=" + f.To + "|from=" + f.From + "|subj=" + f.Subject + "|id=" + f.MessageId +
           "|re=" + f.InReplyTo + "|utf8=" + (f.Utf8 ? "1" : "0");
}

} // namespace

class TestHeadersDat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesSection_data();
    void parsesSection();
    void longValuesAreCapped_data();
    void longValuesAreCapped();
    void directoryKeepsValidSections_data();
    void directoryKeepsValidSections();
    void sectionsReadInFileOrderAndBack();
    void hugeLinesAreReadWhole();
    void missingOrEmptyFileGivesEmptyDirectory();
};

void TestHeadersDat::parsesSection_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("fields");
    // Kept in a variable because a B right behind \xE3 in one literal would be read as another
    // digit of the escape.
    const QByteArray e3 = "\xE3";
    QTest::newRow("lf") << QByteArray(
                               "To: Al\nSender: Bo\nSubject: Hi\nMessage-ID: <1@x>\nIn-Reply-To: <0@x>\n")
                        << QByteArray("to=Al|from=Bo|subj=Hi|id=<1@x>|re=<0@x>|utf8=0");
    QTest::newRow("crlf") << QByteArray("To: Al\r\nSubject: Hi\r\n")
                          << QByteArray("to=Al|from=|subj=Hi|id=|re=|utf8=0");
    QTest::newRow("equals") << QByteArray("To = Al\nSubject=Hi there  \n")
                            << QByteArray("to=Al|from=|subj=Hi there|id=|re=|utf8=0");
    QTest::newRow("key case") << QByteArray("TO: Al\nsubject: Hi\nMESSAGE-id: m\nutf8: TRUE\n")
                              << QByteArray("to=Al|from=|subj=Hi|id=m|re=|utf8=1");
    QTest::newRow("from key") << QByteArray("From: Felonius\n")
                              << QByteArray("to=|from=Felonius|subj=|id=|re=|utf8=0");
    // Sender and From fill the same field, and the first one in the section wins. The same holds
    // for a key that comes twice.
    QTest::newRow("sender before from")
        << QByteArray("Sender: First\nFrom: Second\n") << QByteArray("to=|from=First|subj=|id=|re=|utf8=0");
    QTest::newRow("key twice") << QByteArray("Subject: One\nSubject: Two\n")
                               << QByteArray("to=|from=|subj=One|id=|re=|utf8=0");
    // Lines that start with a tab or blank are skipped, not joined to the value before them, and
    // the To line after them is still found.
    QTest::newRow("continuation") << QByteArray("Subject: One\n\tand more\n more\nTo: Al\n")
                                  << QByteArray("to=Al|from=|subj=One|id=|re=|utf8=0");
    QTest::newRow("other keys, no separator") << QByteArray("WhenWritten: 2026\nnonsense line\nTo: Al\n")
                                              << QByteArray("to=Al|from=|subj=|id=|re=|utf8=0");
    // Only the word true, in any case, turns the flag on.
    QTest::newRow("utf8 not true") << QByteArray("Utf8: yes\nSubject: x\n")
                                   << QByteArray("to=|from=|subj=x|id=|re=|utf8=0");
    // In text that is not UTF-8, 0xE3 is the line end mark of the message format, so the value
    // stops at A. In UTF-8 the same byte can begin a character and must stay, as the next row
    // shows.
    QTest::newRow("0xE3 ends a pc value")
        << QByteArray("Subject: A" + e3 + "B\n") << QByteArray("to=|from=|subj=A|id=|re=|utf8=0");
    // The flag counts for keys that come before it.
    QTest::newRow("0xE3 in a utf8 value") << QByteArray("Subject: \xE3\x81\x93!\nUtf8: true\n")
                                          << QByteArray("to=|from=|subj=\xE3\x81\x93!|id=|re=|utf8=1");
    // The length is given because an array made from the plain literal would end at the zero byte,
    // and nothing would be left behind it to test.
    QTest::newRow("nul ends a value")
        << QByteArray("To: Al\0ice\n", 12) << QByteArray("to=Al|from=|subj=|id=|re=|utf8=0");
    QTest::newRow("cr alone ends a value")
        << QByteArray("To: Al\rice\n") << QByteArray("to=Al|from=|subj=|id=|re=|utf8=0");
}

void TestHeadersDat::parsesSection() {
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, fields);
    QCOMPARE(Fields(ParseHeadersSection(section)), fields);
}

void TestHeadersDat::longValuesAreCapped_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<int>("kept");
    QTest::newRow("pc bytes") << QByteArray(5000, 'x') << false << kLongFieldMax;
    // 1023 bytes of 'a' then a 3-byte character: the character does not fit and goes whole.
    QTest::newRow("utf8 not cut") << (QByteArray(1023, 'a') + "\xE3\x81\x93" + "tail") << true << 1023;
    QTest::newRow("short stays") << QByteArray("short") << true << 5;
}

void TestHeadersDat::longValuesAreCapped() {
    QFETCH(QByteArray, value);
    QFETCH(bool, utf8);
    QFETCH(int, kept);
    // The Utf8 line is added only for the UTF-8 rows, as the flag decides whether the cut has to
    // respect whole characters.
    const LongFields f =
        ParseHeadersSection(QByteArray(utf8 ? "Utf8: true\n" : "") + "Subject: " + value + "\n");
    QCOMPARE(f.Subject.size(), kept);
    // The kept part must be the start of the value, unchanged and with nothing added to mark the
    // cut.
    QCOMPARE(f.Subject, value.first(kept));
}

void TestHeadersDat::directoryKeepsValidSections_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<qint64>>("offsets");
    QTest::addColumn<QByteArray>("subjectAt80");
    QTest::newRow("two") << QByteArray("[80]\nSubject: a\n[100]\nSubject: b\n") << QList<qint64>{0x80, 0x100}
                         << QByteArray("a");
    QTest::newRow("crlf, upper hex") << QByteArray("[80]\r\nSubject: a\r\n[A00]\r\nSubject: b\r\n")
                                     << QList<qint64>{0x80, 0xA00} << QByteArray("a");
    QTest::newRow("first of two for one offset")
        << QByteArray("[80]\nSubject: first\n[80]\nSubject: second\n") << QList<qint64>{0x80}
        << QByteArray("first");
    // A name must be hex, closed by a bracket, above 0, a multiple of 128 and below the size of
    // MESSAGES.DAT. So 81 fails as no block starts there, and 2000 fails as it is 8192, the very
    // end of the file. Leading zeros are allowed in the 16-digit form of 80, and the longer form
    // after it adds no second entry.
    QTest::newRow("bad names") << QByteArray(
                                      "[zz]\nSubject: x\n[0]\n[81]\n[]\n[0000000000000080]\nSubject: ok\n"
                                      "[00000000000000080]\n[2000]\n[ffffffffffffff80]\n[80\n")
                               << QList<qint64>{0x80} << QByteArray("ok");
    // A bad name ends the section before it: its lines belong to no message.
    QTest::newRow("lines under a bad name")
        << QByteArray("[80]\nTo: Al\n[8x]\nSubject: lost\n") << QList<qint64>{0x80} << QByteArray();
    // Lines before the first section belong to no message. The last line has no line end, and its
    // section still counts.
    QTest::newRow("text before any section")
        << QByteArray("Subject: none\n[100]\nSubject: b") << QList<qint64>{0x100} << QByteArray();
}

void TestHeadersDat::directoryKeepsValidSections() {
    QFETCH(QByteArray, file);
    QFETCH(QList<qint64>, offsets);
    QFETCH(QByteArray, subjectAt80);
    QBuffer buffer;
    HeadersDat dat = ScanBytes(buffer, file);
    // Comparing the count as well as each offset shows that no bad name got in beside the good
    // ones.
    QCOMPARE(dat.Count(), offsets.size());
    for (const qint64 offset : offsets)
        QVERIFY2(dat.Has(offset), QByteArray::number(offset, 16).constData());
    const std::optional<LongFields> at80 = dat.Section(0x80);
    // A section that is absent gives no value, which differs from one that is there with an empty
    // subject.
    QCOMPARE(at80.has_value(), offsets.contains(0x80));
    if (at80)
        QCOMPARE(at80->Subject, subjectAt80);
    QVERIFY(!dat.Section(0x180).has_value());
}

void TestHeadersDat::sectionsReadInFileOrderAndBack() {
    QByteArray file;
    // Block i starts at i * 128, so block 1 is section 80 and block 59 is section 1d80, still
    // below the 0x2000 bytes that the scan is told.
    for (int i = 1; i < 60; ++i)
        file += "[" + QByteArray::number(i * 128, 16) + "]\nSubject: s" + QByteArray::number(i) + "\n";
    QBuffer buffer;
    HeadersDat dat = ScanBytes(buffer, file);
    QCOMPARE(dat.Count(), 59);
    for (int i = 1; i < 60; ++i)
        QCOMPARE(dat.SectionOfBlock(i)->Subject, "s" + QByteArray::number(i));
    // Going backwards asks for sections that lie before the one read last, so fetching must not
    // depend on the file position left by the call before.
    for (int i = 59; i >= 1; --i)
        QCOMPARE(dat.SectionOfBlock(i)->Subject, "s" + QByteArray::number(i));
}

void TestHeadersDat::hugeLinesAreReadWhole() {
    // Lines of 100 KiB are used as a section name, as keys and as a value. If one were read in
    // pieces, its rest could pass for a new line, and the sections or the To line behind it would
    // be lost or wrong.
    const QByteArray big(100 * 1024, 'k');
    const QByteArray file =
        "[" + big + "]\n" + big + ": v\n[80]\nX-" + big + ": y\nSubject: " + big + "\nTo: Al\n[100]\nTo: B\n";
    QBuffer buffer;
    HeadersDat dat = ScanBytes(buffer, file);
    QCOMPARE(dat.Count(), 2);
    const std::optional<LongFields> f = dat.Section(0x80);
    QVERIFY(f.has_value());
    // The long subject is read to its end but kept only up to the limit for a field.
    QCOMPARE(f->Subject, big.first(kLongFieldMax));
    QCOMPARE(f->To, QByteArray("Al"));
    QCOMPARE(dat.Section(0x100)->To, QByteArray("B"));
}

void TestHeadersDat::missingOrEmptyFileGivesEmptyDirectory() {
    QTemporaryDir dir;
    // A packet need not have this file, so a missing one gives an empty directory, just like a
    // file without content.
    QVERIFY(HeadersDat::Open(dir.filePath("HEADERS.DAT"), kMessagesSize).IsEmpty());
    QFile empty(dir.filePath("EMPTY.DAT"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(HeadersDat::Open(empty.fileName(), kMessagesSize).IsEmpty());
    QFile real(dir.filePath("REAL.DAT"));
    QVERIFY(real.open(QIODevice::WriteOnly));
    real.write("[80]\r\nTo: All\r\n");
    // The file is closed before it is opened by name, so that the buffered text is on disk.
    real.close();
    HeadersDat dat = HeadersDat::Open(real.fileName(), kMessagesSize);
    QCOMPARE(dat.Section(0x80)->To, QByteArray("All"));
    // A message file too short for the offset leaves it out.
    QVERIFY(HeadersDat::Open(real.fileName(), 0x80).IsEmpty());
}

QTEST_GUILESS_MAIN(TestHeadersDat)
#include "tst_headers_dat.moc"
