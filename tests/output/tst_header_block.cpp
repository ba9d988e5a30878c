/*
 * Checks the six lines that HeaderBlock builds for a message heading. Two fixtures supply a
 * received message and a stored reply; a table crosses them with the printed and exported forms,
 * and one test rebuilds each expected line from literals, so column positions are checked along
 * with the text. A second test covers the two status characters the fixtures leave out.
 */
#include "output/header_block.h"

#include <QtTest>

namespace {

QwkHeader Received() {
    QwkHeader h;
    h.Status = ' ';
    h.Number = "42     ";
    h.Date = "03-07-26";
    h.To = "ALL                      ";
    h.From = "SYSOP                    ";
    h.Subject = "Welcome aboard           ";
    h.Conference = 7;
    return h;
}

// A stored reply: the number field holds its conference, its own number sits at offset 125.
QwkHeader Reply() {
    QwkHeader h = Received();
    h.Status = '*';
    h.Number = "7      ";
    h.LogicalNumber = 3;
    return h;
}

// Six characters of label plus these 33 put the right-hand column at offset 39. A longer value
// would not be cut.
QByteArray Pad(const QByteArray &s) {
    return s.leftJustified(33, ' ');
}

} // namespace

class TestHeaderBlock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sixLines_data() {
        QTest::addColumn<bool>("reply");
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("switchToFrom");
        QTest::addColumn<QByteArray>("numberText");
        QTest::addColumn<bool>("toFirst");
        // To comes first here although the switch is off: the printed form ignores it, and the
        // third row shows the exported form obeying it.
        QTest::newRow("received, printed")
            << false << int(HeaderBlockForm::Printed) << false << QByteArray("42") << true;
        QTest::newRow("received, exported, To first")
            << false << int(HeaderBlockForm::Exported) << true << QByteArray("42     ") << true;
        QTest::newRow("received, exported, From first")
            << false << int(HeaderBlockForm::Exported) << false << QByteArray("42     ") << false;
        QTest::newRow("reply, printed")
            << true << int(HeaderBlockForm::Printed) << true << QByteArray("3") << true;
        // A reply shows its LogicalNumber, 3, and not the 7 in its number field. Exported, it is
        // padded to seven characters; printed, it is bare.
        QTest::newRow("reply, exported")
            << true << int(HeaderBlockForm::Exported) << true << QByteArray("3      ") << true;
    }
    void sixLines() {
        QFETCH(bool, reply);
        QFETCH(int, form);
        QFETCH(bool, switchToFrom);
        QFETCH(QByteArray, numberText);
        QFETCH(bool, toFirst);
        HeaderBlockFields f;
        f.Header = reply ? Reply() : Received();
        f.ConfName = "General";
        f.Read = !reply;
        f.Reply = reply;
        const QList<QByteArray> lines = HeaderBlock(f, HeaderBlockForm(form), switchToFrom);
        // Stops the test before the indexing below could run past a shorter list.
        QCOMPARE(lines.size(), 6);
        const QByteArray rule(72, '-');
        QCOMPARE(lines[0], rule);
        QCOMPARE(lines[5], rule);
        QCOMPARE(lines[1], "Date: " + Pad("03-07-26") + "Msg # " + numberText);
        const QByteArray to = "  To: " + Pad("ALL");
        const QByteArray from = "From: " + Pad("SYSOP");
        const QByteArray conf = "Conf: (7) General";
        const QByteArray stat = reply ? "Stat: Private" : "Stat: Public";
        QCOMPARE(lines[2], (toFirst ? to : from) + conf);
        QCOMPARE(lines[3], (toFirst ? from : to) + stat);
        QCOMPARE(lines[4], "Subj: " + Pad("Welcome aboard") + (reply ? "Read: No" : "Read: Yes"));
    }

    void readPublicStatusIsPublic() {
        HeaderBlockFields f;
        f.Header = Received();
        f.Header.Status = '-';
        QVERIFY(HeaderBlock(f, HeaderBlockForm::Printed)[3].endsWith("Stat: Public"));
        f.Header.Status = '+';
        QVERIFY(HeaderBlock(f, HeaderBlockForm::Printed)[3].endsWith("Stat: Private"));
    }
};

QTEST_APPLESS_MAIN(TestHeaderBlock)
#include "tst_header_block.moc"
