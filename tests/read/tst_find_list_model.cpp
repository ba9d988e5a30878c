/*
 * Checks a list model that either holds its own rows or reads them on demand from a provider of
 * three functions, and the text search over both. Searches return a row number, or -1 when nothing
 * matches. FindFirst takes its text as an argument, while FindNext uses the text stored by
 * SetSearchText and starts below the selected row. The provider's row count is kept between calls,
 * so a changed count shows only after Refresh.
 */
#include "read/find_list_model.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Row numbers in the tests start at 0, one less than the number shown in each line. "smith" occurs
// in rows 0, 1 and 3, on which several expectations rest.
const QStringList kLines = {
    "      1* John Smith               All                       Meeting tonight",
    "      2  Mary Jones               Sam Smithers              Re-wiring the shack",
    "      3  Bob Brown                Jürgen Größe              Straße nach Köln",
    "      4  Alice Green              Bob Brown                 Smith chart help",
    "      5  Dave Black               Mary Jones                Last one",
};

// The data values start at 1000 so that they cannot be mistaken for row numbers.
void Fill(FindListModel &model, const QStringList &lines) {
    for (int i = 0; i < lines.size(); ++i)
        model.AddItem(1000 + i, lines.at(i));
}

} // namespace

class TestFindListModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findFirstMatchesUpperCaseContainment_data();
    void findFirstMatchesUpperCaseContainment();
    void findNextContinuesAfterSelectedWithoutWrap_data();
    void findNextContinuesAfterSelectedWithoutWrap();
    void keepsInsertionOrderAndCutsLongTexts();
    void searchTextIsEmptyAtCreationAndCutAt255();
    void providerIsNotCopiedAndIsReadOnDemand();
    void providerSearchFindsLateRowsAndRefreshFollowsCount();
    void addingItemsSignalsInsertedRows();
};

void TestFindListModel::findFirstMatchesUpperCaseContainment_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    QTest::newRow("lower case finds the first of several") << "smith" << 0;
    QTest::newRow("mixed case") << "sMiThErS" << 1;
    QTest::newRow("upper case in the subject column") << "CHART" << 3;
    QTest::newRow("accented letters fold by upper case") << "JÜRGEN" << 2;
    QTest::newRow("accented search in lower case") << "köln" << 2;
    // Upper-casing turns ß into SS, so Straße becomes STRASSE. Lower-casing both sides would leave
    // the ß and miss the match.
    QTest::newRow("sharp s matches its upper-case form") << "STRASSE" << 2;
    // The blanks that pad the columns are part of the searched text, so their number has to match
    // exactly.
    QTest::newRow("text spanning two columns") << "jones               sam" << 1;
    QTest::newRow("no match") << "zebra" << -1;
    QTest::newRow("longer than any line") << QString(120, 'a') << -1;
}

void TestFindListModel::findFirstMatchesUpperCaseContainment() {
    QFETCH(QString, text);
    QFETCH(int, row);
    FindListModel model;
    Fill(model, kLines);
    QCOMPARE(model.FindFirst(text), row);
}

// A selected row of -1 means no selection. The search starts at selected + 1, which makes that
// case begin at row 0 without special handling in the caller.
void TestFindListModel::findNextContinuesAfterSelectedWithoutWrap_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("row");
    QTest::newRow("next match after the selected line") << "smith" << 0 << 1;
    QTest::newRow("skips non-matching lines") << "smith" << 1 << 3;
    QTest::newRow("no later match, no wrap to the top") << "smith" << 3 << -1;
    QTest::newRow("match on the selected line itself is not repeated") << "last" << 4 << -1;
    QTest::newRow("selected is the last line") << "a" << 4 << -1;
    QTest::newRow("beyond the last line") << "a" << 9 << -1;
    QTest::newRow("empty search text does nothing") << "" << 0 << -1;
    QTest::newRow("no selection searches from the first line") << "smith" << -1 << 0;
    // Row 2 contains Brown itself but is the selected one, so the answer is row 3, where the name
    // stands in the second column.
    QTest::newRow("case ignored") << "BROWN" << 2 << 3;
}

void TestFindListModel::findNextContinuesAfterSelectedWithoutWrap() {
    QFETCH(QString, search);
    QFETCH(int, selected);
    QFETCH(int, row);
    FindListModel model;
    Fill(model, kLines);
    model.SetSearchText(search);
    QCOMPARE(model.FindNext(selected), row);
}

void TestFindListModel::keepsInsertionOrderAndCutsLongTexts() {
    FindListModel model;
    // AddItem returns the new row. "zulu" staying ahead of "alpha" shows that rows are not sorted,
    // and the data values may be negative or in any order.
    QCOMPARE(model.AddItem(7, "zulu"), 0);
    QCOMPARE(model.AddItem(-3, "alpha"), 1);
    QCOMPARE(model.AddItem(65002, QString(150, 'x') + "tail"), 2);

    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.TextAt(0), QString("zulu"));
    QCOMPARE(model.TextAt(1), QString("alpha"));
    // The text is cut on the way in, which drops "tail" and part or none of the 150 x's before it.
    QCOMPARE(model.TextAt(2), QString(FindListModel::kItemTextMax, 'x'));
    QCOMPARE(model.DataAt(1), -3);
    QCOMPARE(model.data(model.index(2), FindListModel::kItemDataRole).toInt(), 65002);
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QString("zulu"));
    QCOMPARE(model.RowOfData(65002), 2);
    QCOMPARE(model.RowOfData(8), -1);
    // The cut-off part of a text cannot be found.
    QCOMPARE(model.FindFirst("tail"), -1);
    // Row 3 is one past the end and gives an empty string.
    QCOMPARE(model.TextAt(3), QString());

    model.Clear();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.FindFirst(""), -1);
}

void TestFindListModel::searchTextIsEmptyAtCreationAndCutAt255() {
    FindListModel model;
    QVERIFY(model.SearchText().isEmpty());
    model.SetSearchText(QString(300, 'q'));
    QCOMPARE(model.SearchText().size(), FindListModel::kSearchTextMax);
    // Each model keeps its own text.
    FindListModel other;
    QVERIFY(other.SearchText().isEmpty());
}

void TestFindListModel::providerIsNotCopiedAndIsReadOnDemand() {
    // The provider's functions capture these locals by reference, so they are declared before the
    // model and outlive it.
    int countCalls = 0;
    QList<int> textRows;
    FindListModel model;
    model.SetProvider({[&] {
                           ++countCalls;
                           return 50000;
                       },
                       [&](int row) {
                           textRows.append(row);
                           return QString("Message %1").arg(row);
                       },
                       [](int row) { return qint32(row * 128); }});
    // The count is read once, when the provider is set, and rowCount() then answers from the kept
    // value. No text is fetched until a row is asked for.
    QCOMPARE(countCalls, 1);
    QVERIFY(textRows.isEmpty());
    QCOMPARE(model.rowCount(), 50000);
    QCOMPARE(countCalls, 1);

    QCOMPARE(model.TextAt(49999), QString("Message 49999"));
    // 3 * 128 = 384. Reading the data leaves textRows unchanged, so it does not fetch the text as
    // well.
    QCOMPARE(model.DataAt(3), 384);
    QCOMPARE(textRows, QList<int>{49999});
    // Rows outside the count never reach the provider.
    QCOMPARE(model.TextAt(50000), QString());
    QCOMPARE(model.TextAt(-1), QString());
    QCOMPARE(textRows, QList<int>{49999});
}

void TestFindListModel::providerSearchFindsLateRowsAndRefreshFollowsCount() {
    int count = 5000;
    FindListModel model;
    model.SetProvider({[&] { return count; },
                       [](int row) {
                           return row == 4321 ? QString("%1 Ham Radio Swap").arg(row)
                                              : QString("%1 General").arg(row);
                       },
                       [](int row) { return qint32(row); }});
    QCOMPARE(model.FindFirst("ham radio"), 4321);
    model.SetSearchText("radio");
    // Row 4321 is the only match. Starting from it finds nothing more, while starting from 4320
    // still reaches it.
    QCOMPARE(model.FindNext(4321), -1);
    QCOMPARE(model.FindNext(4320), 4321);

    // The spy is created after SetProvider, so it counts only the reset from Refresh.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    count = 100;
    model.Refresh();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 100);
    // With 100 rows, 0 to 99 are searched and 4321 is out of reach, although the text function
    // would still answer for it.
    QCOMPARE(model.FindFirst("ham radio"), -1);

    // Going back to held items drops the provider.
    model.AddItem(1, "own item");
    // The count is 1, not 101: the added item replaces the provider's rows instead of joining
    // them.
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(!model.HasProvider());
    QCOMPARE(model.TextAt(0), QString("own item"));
}

void TestFindListModel::addingItemsSignalsInsertedRows() {
    FindListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.AddItem(1, "a");
    model.AddItem(2, "b");
    QCOMPARE(inserted.size(), 2);
    // The arguments of rowsInserted are parent, first and last. The second item must report row 1
    // for both, a range of one row.
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(inserted.at(1).at(2).toInt(), 1);
}

// The model needs no widgets, so QCoreApplication is enough. The moc output goes after the class
// that it refers to.
QTEST_GUILESS_MAIN(TestFindListModel)
#include "tst_find_list_model.moc"
