/*
 * Checks that help requests open the shipped HTML file at the right anchor, and that the anchors
 * exist in it. A viewer subclass records each URL instead of starting a browser, so the tests see
 * what would have been opened. Other tests read the file itself and compare its ids with the
 * context numbers and with its own internal links. The last test goes through the installed
 * viewer, which is global state and has to be put back.
 */
#include "platform/help.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Context numbers the program's dialogs and commands open help at.
const QList<int> kContexts = {1014, 1057, 1066, 1067, 1073, 1075, 1079, 1080, 1089, 1090,
                              1099, 1100, 1114, 1124, 1125, 1128, 1129, 1136, 1148};

// The real viewer with the desktop replaced: records the URLs it would open.
class RecordingViewer : public HelpViewer {
public:
    // URLs in the order of the requests; the tests also check the count, so a request that opened
    // two pages would fail.
    QList<QUrl> opened;

protected:
    // Returning true reports success to the base class although nothing was shown.
    bool Open(const QUrl &url) override {
        opened << url;
        return true;
    }
};

QString ShippedHelp() {
    // RAVLEN_BUILD_DATA must be a string literal set by the build, as it is joined to the path at
    // compile time.
    return QStringLiteral(RAVLEN_BUILD_DATA "/help/ravlen.html");
}

// Collects the id values in double quotes. The word boundary keeps an attribute such as grid="x"
// from counting as an id.
QSet<QString> Anchors(const QByteArray &html) {
    QSet<QString> ids;
    static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
    // The loop has no step of its own: next() in the body moves the iterator on.
    for (auto it = id.globalMatch(QString::fromUtf8(html)); it.hasNext();)
        ids.insert(it.next().captured(1));
    return ids;
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestsOpenTheShippedFileAtTheirAnchor_data();
    void requestsOpenTheShippedFileAtTheirAnchor();
    void shippedFileHasEveryAnchorTheProgramUses();
    void linksInsideTheHelpLeadSomewhere();
    void installedViewerTakesTheRequests();
};

// Request and anchor differ only for search, which is expected to land on the index.
void TestHelp::requestsOpenTheShippedFileAtTheirAnchor_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("context 1014") << "1014"
                                  << "1014";
    QTest::newRow("context 1136") << "1136"
                                  << "1136";
    QTest::newRow("contents") << "contents"
                              << "contents";
    QTest::newRow("index") << "index"
                           << "index";
    QTest::newRow("help on help") << "using-help"
                                  << "using-help";
    QTest::newRow("search goes to the index") << "search"
                                              << "index";
}

void TestHelp::requestsOpenTheShippedFileAtTheirAnchor() {
    QFETCH(QString, request);
    QFETCH(QString, fragment);
    RecordingViewer viewer;
    bool isNumber = false;
    // "1014" parses as a number and goes to ShowContext. "contents" does not, and is picked by
    // name below.
    const int context = request.toInt(&isNumber);
    if (isNumber)
        viewer.ShowContext(context);
    else if (request == "contents")
        viewer.ShowContents();
    else if (request == "index")
        viewer.ShowIndex();
    else if (request == "using-help")
        viewer.ShowHelpOnHelp();
    else
        viewer.Search(QString());
    // Has to come before first(), which must not be called on an empty list.
    QCOMPARE(viewer.opened.size(), 1);
    const QUrl url = viewer.opened.first();
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.fragment(), fragment);
    // The test environment points the data directory at the build tree, where the file was copied.
    QCOMPARE(QFileInfo(url.toLocalFile()).canonicalFilePath(), QFileInfo(ShippedHelp()).canonicalFilePath());
    // A missing file has an empty canonical path, so two missing files would pass the comparison
    // above; this line rules that out.
    QVERIFY(QFile::exists(url.toLocalFile()));
}

void TestHelp::shippedFileHasEveryAnchorTheProgramUses() {
    QFile f(ShippedHelp());
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(ShippedHelp()));
    const QSet<QString> ids = Anchors(f.readAll());
    // The message is the missing number, so a failure tells which topic the page lacks.
    for (int context : kContexts)
        QVERIFY2(ids.contains(QString::number(context)), qPrintable(QString::number(context)));
    for (const char *named : {"contents", "index", "using-help"})
        QVERIFY2(ids.contains(QLatin1String(named)), named);
}

void TestHelp::linksInsideTheHelpLeadSomewhere() {
    QFile f(ShippedHelp());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    const QSet<QString> ids = Anchors(html);
    static const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
    int links = 0;
    // Only links that start with '#' are checked, since only those point into the same page.
    for (auto it = link.globalMatch(QString::fromUtf8(html)); it.hasNext(); ++links) {
        const QString target = it.next().captured(1);
        QVERIFY2(ids.contains(target), qPrintable(target));
    }
    // Without this, a page whose links the pattern did not match would pass with nothing checked.
    QVERIFY(links > 0);
}

void TestHelp::installedViewerTakesTheRequests() {
    RecordingViewer viewer;
    SetHelp(&viewer);
    CurrentHelp().ShowContext(1099);
    // The viewer is a local object, so it is taken out before the checks: a failing QCOMPARE
    // returns at once and would leave the global pointer dangling.
    SetHelp(nullptr);
    QCOMPARE(viewer.opened.size(), 1);
    QCOMPARE(viewer.opened.first().fragment(), QStringLiteral("1099"));
    QVERIFY(&CurrentHelp() != &viewer);
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
