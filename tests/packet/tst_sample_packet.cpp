/*
 * Checks the built sample packet against the repository texts that say what it should hold.
 * initTestCase unpacks the zip into a temporary directory and fills the shared members: the entry
 * names, the counts read from the texts, the message scan and the control file. The test slots
 * only read those members, so they depend on that step having succeeded. Expected numbers come
 * from the source texts and actual ones from the packet readers, which lets indexes, headers and
 * control file be compared with one another as well.
 */
#include "packet/control_dat.h"
#include "packet/door_id.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>
#include <archive.h>
#include <archive_entry.h>

namespace {

const QString kSamplePacket = QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK");
const QString kSampleSource = QStringLiteral(RAVLEN_SAMPLE_SOURCE);

// A file that cannot be opened gives the same empty result as an empty one. indexesMatchMessages
// uses this for a conference without messages, whose index file must be absent.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Unpacks a zip with libarchive; the entry names it found, or an error.
QString Unpack(const QString &archivePath, const QString &dir, QStringList &names) {
    // An empty return value means success. Both ways out free the archive handle, and the error
    // text is copied before that, because libarchive owns the string.
    struct archive *a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, QFile::encodeName(archivePath).constData(), 16384) != ARCHIVE_OK) {
        const QString error = QString::fromLocal8Bit(archive_error_string(a));
        archive_read_free(a);
        return error;
    }
    struct archive_entry *entry = nullptr;
    QString error;
    while (error.isEmpty() && archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        const QString name = QString::fromLatin1(archive_entry_pathname(entry));
        names.append(name);
        // Entries are written flat into dir, so a name with a separator, or "..", is refused
        // before a file is opened for it.
        if (name.contains('/') || name.contains('\\') || name == "..") {
            error = "entry with a path: " + name;
            break;
        }
        QByteArray data;
        char buffer[4096];
        la_ssize_t n;
        while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0)
            data.append(buffer, qsizetype(n));
        // archive_read_data gives 0 at the end of an entry and a negative value on failure, so n
        // still tells the two apart after the loop.
        if (n < 0)
            error = QString::fromLocal8Bit(archive_error_string(a));
        QFile out(QDir(dir).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
            error = "cannot write " + name;
    }
    archive_read_free(a);
    return error;
}

// What the texts in the repository say the packet holds.
struct SampleSource {
    QMap<int, int> perConference;
    int messages = 0;
    int toUser = 0;
    // Kept in file order, because readsControlDat compares the whole list and not just its
    // members.
    QList<int> conferences;
};

SampleSource ReadSource() {
    SampleSource s;
    for (const QByteArray &line : ReadAll(kSampleSource + "/conferences.txt").split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            s.conferences.append(line.left(line.indexOf(' ')).toInt());
    const QDir messages(kSampleSource + "/messages");
    for (const QString &name : messages.entryList({"*.txt"}, QDir::Files)) {
        const QByteArray text = ReadAll(messages.filePath(name));
        ++s.messages;
        // Only the lines before the first blank line are looked at, so a body line starting with
        // "Conf:" is not counted. "Conf: 7" leaves " 7" after mid(5), which trims to 7.
        for (const QByteArray &line : text.left(text.indexOf("\n\n")).split('\n')) {
            if (line.startsWith("Conf:"))
                ++s.perConference[line.mid(5).trimmed().toInt()];
            if (line.trimmed().toUpper() == "TO: DEMO USER")
                ++s.toUser;
        }
    }
    return s;
}

} // namespace

class TestSamplePacket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot first and skips the others when it fails.
    void initTestCase();
    void holdsBareNamesOnly();
    void readsControlDat();
    void indexesMatchMessages();
    void holdsPersonalMail();
    void holdsReplyChain();
    void holdsColourCodesAndAnsiWelcome();
    void holdsBulletinsNewsAndDoor();

private:
    QTemporaryDir dir_;
    QStringList names_;
    SampleSource source_;
    MessageScan scan_;
    ControlDatResult control_;
};

void TestSamplePacket::initTestCase() {
    QVERIFY2(QFile::exists(kSamplePacket), qPrintable(kSamplePacket));
    const QString error = Unpack(kSamplePacket, dir_.path(), names_);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    source_ = ReadSource();
    // Without source messages, later count checks could pass by comparing zero with zero.
    QVERIFY(source_.messages > 0);
    scan_ = ScanMessages(ReadAll(dir_.filePath("MESSAGES.DAT")));
    control_ = ReadControlDatFile(dir_.filePath("CONTROL.DAT"));
}

void TestSamplePacket::holdsBareNamesOnly() {
    for (const QString &name : names_)
        QVERIFY2(IsBareFileName(name.toLatin1()), qPrintable(name));
    QVERIFY(names_.contains("CONTROL.DAT"));
    QVERIFY(names_.contains("MESSAGES.DAT"));
    QVERIFY(names_.contains("PERSONAL.NDX"));
}

void TestSamplePacket::readsControlDat() {
    QVERIFY2(control_.ok() && control_.problems.isEmpty(), qPrintable(control_.problems.join('|')));
    QCOMPARE(control_.info.BbsName, QByteArray("Ravlen Demo BBS"));
    QCOMPARE(control_.info.BbsId, QByteArray("RAVLEN"));
    QCOMPARE(control_.info.UserName, QByteArray("Demo User"));
    QList<int> numbers;
    for (const ConfEntry &c : control_.info.Conferences)
        numbers.append(c.Number);
    QCOMPARE(numbers, source_.conferences);
    QVERIFY(numbers.size() >= 4);
    QCOMPARE(control_.info.TotalMessages, QByteArray::number(source_.messages));
}

void TestSamplePacket::indexesMatchMessages() {
    QVERIFY2(scan_.Complete(), qPrintable(scan_.Problem));
    QCOMPARE(int(scan_.Messages.size()), source_.messages);
    // An index record gives only a block number; this map leads from there to the conference in
    // the message header.
    QMap<qint64, quint16> conferenceAt;
    for (const ScannedMessage &m : scan_.Messages)
        conferenceAt.insert(m.Block, m.Header.Conference);

    int indexed = 0;
    for (int number : source_.conferences) {
        const QString name = NdxFileName(quint16(number));
        const int expected = source_.perConference.value(number);
        // The index file must exist exactly when the conference has messages; an empty index file
        // is a failure too.
        QCOMPARE(QFile::exists(dir_.filePath(name)), expected > 0);
        const NdxFile ndx = ReadNdx(ReadAll(dir_.filePath(name)));
        QCOMPARE(int(ndx.records.size()), expected);
        for (const NdxRecord &r : ndx.records) {
            QVERIFY(conferenceAt.contains(r.Block));
            QCOMPARE(int(conferenceAt.value(r.Block)), number);
        }
        indexed += expected;
    }
    // Catches a message whose conference is not in conferences.txt: it counts in messages but in
    // no conference's expected number.
    QCOMPARE(indexed, source_.messages);
    QVERIFY(QFile::exists(dir_.filePath("1001.NDX")));
}

void TestSamplePacket::holdsPersonalMail() {
    const NdxFile personal = ReadNdx(ReadAll(dir_.filePath("PERSONAL.NDX")));
    QVERIFY(source_.toUser > 0);
    QCOMPARE(int(personal.records.size()), source_.toUser);
    bool anyPrivate = false;
    for (const NdxRecord &r : personal.records) {
        const auto it = std::find_if(scan_.Messages.cbegin(), scan_.Messages.cend(),
                                     [&](const ScannedMessage &m) { return m.Block == r.Block; });
        // Must come before the iterator is used: a record pointing at no message start gives
        // cend().
        QVERIFY(it != scan_.Messages.cend());
        QCOMPARE(TrimField(it->Header.To), QByteArray("Demo User"));
        anyPrivate = anyPrivate || it->Header.IsPrivate();
    }
    QVERIFY(anyPrivate);
}

void TestSamplePacket::holdsReplyChain() {
    // Maps a message number to the number it answers. An unreadable field becomes 0, which ends a
    // chain.
    QMap<qint64, qint64> refOf;
    for (const ScannedMessage &m : scan_.Messages)
        refOf.insert(ReadNumberField(m.Header.Number).value_or(0),
                     ReadNumberField(m.Header.RefNumber).value_or(0));
    int longest = 0;
    for (auto it = refOf.cbegin(); it != refOf.cend(); ++it) {
        int length = 1;
        // The length includes the starting message: with 5 answering 3 and 3 answering 1, the walk
        // from 5 gives 3. The limit of 100 ends the walk when references form a circle.
        for (qint64 ref = it.value(); ref != 0 && refOf.contains(ref) && length < 100; ref = refOf.value(ref))
            ++length;
        longest = qMax(longest, length);
    }
    QVERIFY2(longest >= 3, qPrintable(QString::number(longest)));
}

void TestSamplePacket::holdsColourCodesAndAnsiWelcome() {
    QFile messages(dir_.filePath("MESSAGES.DAT"));
    QVERIFY(messages.open(QIODevice::ReadOnly));
    bool colourCodes = false;
    // Once one message matches, the short circuit spares reading the remaining texts.
    for (const ScannedMessage &m : scan_.Messages)
        colourCodes =
            colourCodes || ReadMessageText(messages, m.Block, m.Blocks).contains("@X0FHello @X0Eworld");
    QVERIFY(colourCodes);

    const QByteArray welcomeName = control_.info.TextFiles.value(ControlInfo::kWelcomeEntry);
    QVERIFY(!welcomeName.isEmpty());
    const QByteArray welcome = ReadAll(dir_.filePath(QString::fromLatin1(welcomeName)));
    QVERIFY(welcome.contains("\x1B[1;33m"));
    QVERIFY(welcome.contains("Ravlen Demo BBS"));
    QVERIFY(welcome.contains("\r\n"));
}

void TestSamplePacket::holdsBulletinsNewsAndDoor() {
    QCOMPARE(QDir(dir_.path()).entryList({"BLT*.*"}, QDir::Files).size(), 2);
    const QByteArray news = control_.info.TextFiles.value(ControlInfo::kNewsEntry);
    QVERIFY(!ReadAll(dir_.filePath(QString::fromLatin1(news))).isEmpty());
    const DoorId door = ReadDoorIdFile(dir_.filePath("DOOR.ID"));
    QCOMPARE(door.Door, QByteArray("RAVLEN DEMO DOOR"));
    QCOMPARE(door.ControlName, QByteArray("RAVLENCTL"));
}

QTEST_GUILESS_MAIN(TestSamplePacket)
#include "tst_sample_packet.moc"
