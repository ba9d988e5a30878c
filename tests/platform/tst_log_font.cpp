/*
 * Pins down how LogFont maps to and from its packed byte form, in which thirteen numeric fields
 * fill the first 18 bytes and a 32-byte face name follows. Bytes go in through FromBytes, are
 * checked field by field or through FaceName, and come out again through ToBytes. The data methods
 * supply rows to the test of the same name, while the remaining tests build their single case in
 * place.
 */
#include "platform/log_font.h"

#include <QRandomGenerator>
#include <QtTest>

class TestLogFont : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bytesRoundTripExactly_data();
    void bytesRoundTripExactly();
    void fieldsSitAtTheirOffsets();
    void faceName_data();
    void faceName();
    void stockOemFixedIsEightByTwelve();
};

void TestLogFont::bytesRoundTripExactly_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Fixed seeds give the same bytes on every run, so a failing row can be repeated from the seed
    // in its name.
    for (quint32 seed : {1u, 2u, 3u, 99u}) {
        QRandomGenerator random(seed);
        QByteArray bytes(LogFont::kSize, '\0');
        for (char &c : bytes)
            c = char(random.bounded(256));
        QTest::newRow(qPrintable(QStringLiteral("random %1").arg(seed))) << bytes;
    }
    // Here the 16-bit fields read as -1 and the face has no terminator, so the name must be copied
    // as raw bytes to survive.
    QTest::newRow("all 0xFF") << QByteArray(LogFont::kSize, '\xff');
    QTest::newRow("all zero") << QByteArray(LogFont::kSize, '\0');
}

void TestLogFont::bytesRoundTripExactly() {
    QFETCH(QByteArray, bytes);
    const LogFont font = LogFont::FromBytes(bytes.constData());
    QCOMPARE(font.ToBytes(), bytes);
}

void TestLogFont::fieldsSitAtTheirOffsets() {
    QByteArray bytes(LogFont::kSize, '\0');
    // The 16-bit values are little-endian: f4 ff is 0xFFF4, or -12, and bc 02 is 0x02BC, or 700.
    // Five of them and eight single bytes make 18. Bytes above 0x7F are char literals because an
    // int such as 0xf4 would be a narrowing error where char is signed.
    const char head[] = {'\xf4', '\xff', 0x08, 0x00, 0x10,   0x00, 0x20, 0x00, '\xbc',
                         0x02,   0x01,   0x02, 0x03, '\xff', 0x04, 0x05, 0x06, 0x31};
    memcpy(bytes.data(), head, sizeof head);
    memcpy(bytes.data() + 18, "Face", 4);
    const LogFont font = LogFont::FromBytes(bytes.constData());
    QCOMPARE(font.lfHeight, int16_t(-12));
    QCOMPARE(font.lfWidth, int16_t(8));
    QCOMPARE(font.lfEscapement, int16_t(16));
    QCOMPARE(font.lfOrientation, int16_t(32));
    QCOMPARE(font.lfWeight, int16_t(700));
    QCOMPARE(font.lfItalic, uint8_t(1));
    QCOMPARE(font.lfUnderline, uint8_t(2));
    QCOMPARE(font.lfStrikeOut, uint8_t(3));
    QCOMPARE(font.lfCharSet, uint8_t(255));
    QCOMPARE(font.lfOutPrecision, uint8_t(4));
    QCOMPARE(font.lfClipPrecision, uint8_t(5));
    QCOMPARE(font.lfQuality, uint8_t(6));
    QCOMPARE(font.lfPitchAndFamily, uint8_t(0x31));
    QCOMPARE(font.FaceName(), QStringLiteral("Face"));
}

void TestLogFont::faceName_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short") << "Courier"
                           << "Courier";
    // The field holds 32 bytes, so 31 characters leave room for the terminating zero.
    QTest::newRow("31 characters fit") << QString(31, QLatin1Char('f')) << QString(31, QLatin1Char('f'));
    QTest::newRow("longer is cut to 31") << QString(40, QLatin1Char('g')) << QString(31, QLatin1Char('g'));
    QTest::newRow("empty") << ""
                           << "";
}

void TestLogFont::faceName() {
    QFETCH(QString, face);
    QFETCH(QString, expected);
    LogFont font;
    // Filling the field with junk first shows whether SetFaceName clears what lies behind the new
    // name.
    memset(font.lfFaceName, 'x', sizeof font.lfFaceName);
    font.SetFaceName(face);
    QCOMPARE(font.FaceName(), expected);
    const QByteArray bytes = font.ToBytes();
    // For "Courier", 7 characters long, this takes everything from byte 25 on and expects 25
    // zeros.
    QCOMPARE(bytes.mid(18 + expected.size()), QByteArray(32 - expected.size(), '\0'));

    // A stored face without its terminator is read up to the field's end and no further.
    QByteArray unterminated(LogFont::kSize, 'z');
    QCOMPARE(LogFont::FromBytes(unterminated.constData()).FaceName(), QString(32, QLatin1Char('z')));
}

void TestLogFont::stockOemFixedIsEightByTwelve() {
    const LogFont font = LogFont::StockOemFixed();
    QCOMPARE(font.lfHeight, int16_t(12));
    QCOMPARE(font.lfWidth, int16_t(8));
    QCOMPARE(font.lfCharSet, uint8_t(255));
    // The pitch shares its byte with the font family, so the other bits are masked off before
    // comparing.
    QCOMPARE(font.lfPitchAndFamily & LogFont::kPitchMask, int(LogFont::kFixedPitch));
    QCOMPARE(font.FaceName(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(LogFont::FromBytes(font.ToBytes().constData()), font);
}

QTEST_GUILESS_MAIN(TestLogFont)
#include "tst_log_font.moc"
