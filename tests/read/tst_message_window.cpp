#include "packet/qwk_header.h"
#include "read/message_window.h"

#include <QBuffer>
#include <QtTest>

namespace {

// Four blocks: a door block, a header whose Blocks field is given, and two text blocks.
QByteArray File(const QByteArray &blocksField) {
    QByteArray bytes(128, 'D');
    QwkHeader h;
    h.Blocks = blocksField;
    bytes += h.ToBytes();
    bytes += QByteArray(128, 'a') + QByteArray(128, 'b');
    return bytes;
}

} // namespace

class TestMessageWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every read gives the file's own bytes, inside the held message or outside it, whatever the
    // Blocks field claims.
    void readsAsTheFileDoes_data() {
        QTest::addColumn<QByteArray>("blocks");
        QTest::newRow("the message's own size") << QByteArray("3");
        QTest::newRow("more blocks than the file has") << QByteArray("999999");
        QTest::newRow("no number") << QByteArray("abc");
    }
    void readsAsTheFileDoes() {
        QFETCH(QByteArray, blocks);
        QByteArray bytes = File(blocks);
        QBuffer file(&bytes);
        QVERIFY(file.open(QIODevice::ReadOnly));
        MessageWindowDevice window(file);
        QVERIFY(window.Load(1));
        QCOMPARE(window.size(), bytes.size());
        for (const auto &[offset, length] : QList<QPair<qint64, qint64>>{
                 {128, 128}, {256, 256}, {0, 128}, {100, 200}, {300, 500}, {500, 100}, {512, 10}}) {
            QVERIFY(window.seek(offset));
            QCOMPARE(window.read(length), bytes.mid(offset, length));
        }
    }

    void refusesHeaderOutsideTheFile() {
        QByteArray bytes = File("3");
        QBuffer file(&bytes);
        QVERIFY(file.open(QIODevice::ReadOnly));
        MessageWindowDevice window(file);
        QVERIFY(!window.Load(4));
        QVERIFY(!window.Load(-1));
        QVERIFY(window.Load(3));
    }
};

QTEST_GUILESS_MAIN(TestMessageWindow)
#include "tst_message_window.moc"
