// The data grid: column states and customisation, footer summaries, header filters, weighted widths,
// incremental search, load brackets, cell kinds and the row a double click reports.
#include "app/kit/gridfilter.h"
#include "app/kit/gridfooter.h"
#include "app/kit/velungrid.h"
#include "app/kit/velunstyle.h"
#include "client/dataset.h"
#include "client/datasetmodel.h"
#include "client/displayformat.h"
#include "tests/gui/support/guitest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace velun;

namespace {

// The expected texts in these tests use this locale's number format, with dot thousands separators
// and comma decimals ("1.001.245,25"). Its Turkish collation and case rules decide the
// filter-value order and which typed letters the incremental search matches.
const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);

// Sets only the field, state, weight and width, and leaves every other GridColumn member at its
// default. The default width of 80 is the untouched width that the fitting tests expect to find
// when a fit must leave a column alone.
GridColumn col(const QString& field, ColumnState state = ColumnState::Shown, int weight = 1, int width = 80)
{
    GridColumn c;
    c.field = field;
    c.state = state;
    c.weight = weight;
    c.width = width;
    return c;
}

// A small basket-like dataset: code, name, quantity, net amount, state.
void fillBasket(MemDataset& data)
{
    // The locale is set before the columns and rows, which fixes the Turkish ordering and number
    // texts that the expectations below rely on.
    data.setLocale(kTurkish);
    data.setColumns({{QStringLiteral("KOD"), FieldType::Text},
                     {QStringLiteral("ADI"), FieldType::Text},
                     {QStringLiteral("MIKTAR"), FieldType::Double},
                     {QStringLiteral("NETTUTAR"), FieldType::Double},
                     {QStringLiteral("DURUM"), FieldType::Int32}});
    data.appendRow({QStringLiteral("B-200"), QStringLiteral("ısı sensörü"), 2.0, 1234.5, 1});
    data.appendRow({QStringLiteral("A-100"), QStringLiteral("İç lamba"), 1.0, 1000000.25, 0});
    data.appendRow({QStringLiteral("C-300"), QStringLiteral("Fren balatası"), 3.0, 0.5, 1});
    data.appendRow({QStringLiteral("A-100"), QStringLiteral("Işık anahtarı"), 4.0, 10.0, 3});
    // Applied after the rows exist. The expectations then show the Double columns with two
    // decimals, for example "10,00" and "0,50".
    SetFloatDisplayFormat(data);
}

// The visible weights are 1, 3, 1 and 2, which sum to 7. At a grid width of 730 with a margin of
// 30, the 700 pixels left give 100 per weight, so the widths are 100, 300, 100 and 200. DURUM is
// Offered: it starts hidden but still appears in the customization menu.
std::vector<GridColumn> basketColumns()
{
    return {col(QStringLiteral("KOD")), col(QStringLiteral("ADI"), ColumnState::Shown, 3),
            col(QStringLiteral("MIKTAR")), col(QStringLiteral("NETTUTAR"), ColumnState::Shown, 2),
            col(QStringLiteral("DURUM"), ColumnState::Offered)};
}

// Types text that QTest::keyClicks cannot (letters outside Latin-1).
void typeText(QWidget* widget, const QString& text)
{
    // Each character goes out as a press and release with Qt::Key_unknown and the character as the
    // event text. The widget must therefore react to the text and not to the key code.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// The row is a view row, so it counts after sorting and filtering. It is mapped through the proxy
// index to the cell's rectangle in viewport coordinates, which is why the mouse events below
// target view()->viewport() and not the view.
QPoint cellCentre(VelunGrid& grid, int viewRow, int column)
{
    return grid.view()->visualRect(grid.proxy()->index(viewRow, column)).center();
}

} // namespace

// QtTest runs each private slot as one test. A slot with the suffix _data fills the table of rows
// that its namesake reads with QFETCH, one run per row.
class TestGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void columnStates_data();
    void columnStates();
    void columnStatesChangeAtRunTime();
    void customizationMenuTogglesOfferedColumns();
    void missingColumnShowsEmptyCells();
    void headerCaptions();

    void footerCountAndSums();
    void footerFollowsFilter();
    void footerSumsInTheOrderShown();
    void editedTextIsFilteredSortedAndFound();
    void filterValuesAreDistinctSortedAndBounded();
    void filterMenuSetsAndClears();
    void headerFilterButtonFollowsColumnFiltering();
    void headerFilterButtonOpensTheValueList();

    void weightedWidths_data();
    void weightedWidths();
    void fitColumnsByWeightScreenRule_data();
    void fitColumnsByWeightScreenRule();
    void fitColumnsByWeightLeavesDisabledGrid();
    void layoutDuringATabSwitchKeepsTheGridPainting_data();
    void layoutDuringATabSwitchKeepsTheGridPainting();
    void bestFitMeasuresOnlyTheFirstRows();

    void incrementalSearch_data();
    void incrementalSearch();
    void incrementalSearchSkipsExcludedColumn();

    void loadBracketsHideTheFillAndResetOnce();
    void columnStatesAndWidthsSurviveAReloadWithNewColumns();
    void hiddenColumnWithMinimumWidthTakesNoRoom();
    void doubleClickGivesSourceRow();
    void singleCellFocusNamesTheField();
    void buttonCellReportsItsRow();
    void sortingCanBeSwitchedOff();
    void contextMenuBelongsToTheGrid();
    void autoColumnWidthSharesTheView();
    void rowAndHeaderHeights();

    void screenshot();
};

void TestGrid::initTestCase()
{
    // Runs once before any test, so every grid below is built under the application style. In a
    // widgets test, QTEST_MAIN creates a QApplication, so the cast finds it.
    ApplyVelunStyle(*qobject_cast<QApplication*>(QCoreApplication::instance()));
}

void TestGrid::columnStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("customizable");
    // The two flags are independent. Offered is hidden but customizable, while Fixed is visible
    // but cannot be customized.
    QTest::newRow("shown") << int(ColumnState::Shown) << true << true;
    QTest::newRow("offered") << int(ColumnState::Offered) << false << true;
    QTest::newRow("never offered") << int(ColumnState::NeverOffered) << false << false;
    QTest::newRow("fixed") << int(ColumnState::Fixed) << true << false;
}

void TestGrid::columnStates()
{
    QFETCH(int, state);
    QFETCH(bool, visible);
    QFETCH(bool, customizable);
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    // ADI takes the state under test. KOD stays Shown as a reference column.
    grid.setColumns({col(QStringLiteral("KOD")), col(QStringLiteral("ADI"), ColumnState(state))});
    grid.setDataset(&data);
    QCOMPARE(grid.isColumnVisible(u"ADI"), visible);
    QCOMPARE(grid.customizableColumns().contains(QStringLiteral("ADI")), customizable);
    QCOMPARE(grid.visibleColumns().contains(QStringLiteral("ADI")), visible);
    // A reset of the dataset keeps the column layout.
    fillBasket(data);
    // fillBasket ran again on the dataset while the grid was attached, calling setColumns and
    // appending four more rows. The ADI visibility must still match the row's state afterwards.
    QCOMPARE(grid.isColumnVisible(u"ADI"), visible);
}

void TestGrid::columnStatesChangeAtRunTime()
{
    // No dataset is attached. Column states, visibility and the customizable list all work from
    // setColumns alone.
    VelunGrid grid;
    grid.setColumns({col(QStringLiteral("KOD")), col(QStringLiteral("KALAN"), ColumnState::NeverOffered),
                     col(QStringLiteral("DURUM"))});
    // The NeverOffered column KALAN is left out of the customizable list. The rest keep their
    // declaration order.
    QCOMPARE(grid.customizableColumns(), QStringList({QStringLiteral("KOD"), QStringLiteral("DURUM")}));
    // The user-type rules: one type sees the balance, another loses the state column altogether.
    grid.setColumnState(u"KALAN", ColumnState::Shown);
    grid.setColumnState(u"DURUM", ColumnState::NeverOffered);
    QVERIFY(grid.isColumnVisible(u"KALAN"));
    QVERIFY(!grid.isColumnVisible(u"DURUM"));
    QCOMPARE(grid.customizableColumns(), QStringList({QStringLiteral("KOD"), QStringLiteral("KALAN")}));
    // The lowercase key is expected to resolve to DURUM, so field lookups here do not depend on
    // case.
    QCOMPARE(grid.columnState(u"durum"), ColumnState::NeverOffered);
    // Layout switching shows a column without changing its state.
    grid.setColumnVisible(u"DURUM", true);
    QVERIFY(grid.isColumnVisible(u"DURUM"));
    QCOMPARE(grid.columnState(u"DURUM"), ColumnState::NeverOffered);
}

void TestGrid::customizationMenuTogglesOfferedColumns()
{
    VelunGrid grid;
    std::vector<GridColumn> columns = basketColumns();
    // A Fixed column is left out of the menu, so KOD does not appear. The caption given to ADI
    // becomes its menu text in place of the field name.
    columns[0].state = ColumnState::Fixed;
    columns[1].caption = QStringLiteral("Açıklama");
    grid.setColumns(columns);
    // The menu has no parent, and the unique_ptr deletes it at the end of the test. Its actions
    // must stay valid while they are triggered below.
    std::unique_ptr<QMenu> menu(grid.createCustomizationMenu(nullptr));
    QStringList captions;
    QList<bool> checked;
    for (QAction* a : menu->actions()) {
        captions << a->text();
        checked << a->isChecked();
    }
    QCOMPARE(captions, QStringList({QStringLiteral("Açıklama"), QStringLiteral("MIKTAR"), QStringLiteral("NETTUTAR"),
                                    QStringLiteral("DURUM")}));
    // The check marks mirror current visibility. DURUM, being Offered, starts unchecked.
    QCOMPARE(checked, QList<bool>({true, true, true, false}));
    // Triggering an action toggles the column. The last action shows DURUM, and the first action
    // hides ADI.
    menu->actions().last()->trigger();
    QVERIFY(grid.isColumnVisible(u"DURUM"));
    menu->actions().first()->trigger();
    QVERIFY(!grid.isColumnVisible(u"ADI"));
}

void TestGrid::missingColumnShowsEmptyCells()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    // YOKBOYLE exists only in the grid's columns and not in the dataset. The grid still shows all
    // four rows, with empty cells in that column.
    grid.setColumns({col(QStringLiteral("KOD")), col(QStringLiteral("YOKBOYLE"))});
    grid.setDataset(&data);
    QCOMPARE(grid.rowCount(), 4);
    QCOMPARE(grid.proxy()->index(0, 0).data().toString(), QStringLiteral("B-200"));
    QCOMPARE(grid.proxy()->index(0, 1).data().toString(), QString());
    // Every row yields the same empty text, so the distinct filter values come down to a single
    // empty string. Compare this with YOK further down, which is not a grid column at all and
    // gives an empty list.
    QVERIFY(grid.filterValues(u"YOKBOYLE") == QStringList{QString()});
}

void TestGrid::headerCaptions()
{
    VelunGrid grid;
    // The columns test the caption rules in turn: a caption overrides the field name,
    // captionHidden blanks the header text, and no caption falls back to the field name.
    GridColumn named = col(QStringLiteral("ADI"));
    named.caption = QStringLiteral("Açıklama");
    GridColumn hidden = col(QStringLiteral("PKOD"));
    hidden.captionHidden = true;
    // The Custom column has no field, so its caption serves as its key. columnIndex finds it by
    // "Fiyat Bilgisi" at position 3.
    GridColumn own;
    own.caption = QStringLiteral("Fiyat Bilgisi");
    own.kind = CellKind::Custom;
    grid.setColumns({named, hidden, col(QStringLiteral("KDV")), own});
    const auto header = [&](int section) { return grid.proxy()->headerData(section, Qt::Horizontal).toString(); };
    QCOMPARE(header(0), QStringLiteral("Açıklama"));
    QCOMPARE(header(1), QString());
    QCOMPARE(header(2), QStringLiteral("KDV"));
    QCOMPARE(header(3), QStringLiteral("Fiyat Bilgisi"));
    QCOMPARE(grid.columnIndex(u"Fiyat Bilgisi"), 3);
}

void TestGrid::footerCountAndSums()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setFooter({{QStringLiteral("KOD"), FooterSummary::Kind::Count},
                    {QStringLiteral("MIKTAR"), FooterSummary::Kind::Sum},
                    {QStringLiteral("NETTUTAR"), FooterSummary::Kind::Sum}});
    grid.setDataset(&data);
    QCOMPARE(grid.footerText(u"KOD"), QStringLiteral("4"));
    QCOMPARE(grid.footerText(u"MIKTAR"), QStringLiteral("10,00"));
    QCOMPARE(grid.footerText(u"NETTUTAR"), QStringLiteral("1.001.245,25"));
    // ADI has no footer summary, so its footer text is an empty string and not "0".
    QCOMPARE(grid.footerText(u"ADI"), QString());
    // The footer follows rows appended after attachment without any call on the grid. The count
    // becomes 5 and NETTUTAR becomes 1001245.25 + 0.25 = 1001245.50.
    data.appendRow({QStringLiteral("D-400"), QStringLiteral("Yağ"), 0.5, 0.25, 1});
    QCOMPARE(grid.footerText(u"KOD"), QStringLiteral("5"));
    QCOMPARE(grid.footerText(u"NETTUTAR"), QStringLiteral("1.001.245,50"));
    // With no rows, a Count footer shows "0" and a Sum footer shows a formatted zero, "0,00".
    data.emptyDataSet();
    QCOMPARE(grid.footerText(u"KOD"), QStringLiteral("0"));
    QCOMPARE(grid.footerText(u"MIKTAR"), QStringLiteral("0,00"));
}

void TestGrid::footerFollowsFilter()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setFooter({{QStringLiteral("KOD"), FooterSummary::Kind::Count},
                    {QStringLiteral("NETTUTAR"), FooterSummary::Kind::Sum}});
    grid.setDataset(&data);
    // The filter keeps only the A-100 rows, source rows 1 and 3. Their NETTUTAR sum is 1000000.25
    // + 10 = 1000010.25, and the count footer drops to 2.
    grid.setColumnFilter(u"KOD", {QStringLiteral("A-100")});
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.footerText(u"KOD"), QStringLiteral("2"));
    QCOMPARE(grid.footerText(u"NETTUTAR"), QStringLiteral("1.000.010,25"));
    grid.clearFilters();
    QCOMPARE(grid.footerText(u"KOD"), QStringLiteral("4"));
}

// Floating-point sums depend on the order of the additions: 1e16 + 1 - 1e16 is 0, 1e16 - 1e16 + 1 is 1.
// Without a filter the footer adds the dataset's rows in their order (sorted or not); with one, the
// rows in the order shown.
void TestGrid::footerSumsInTheOrderShown()
{
    MemDataset data;
    data.setLocale(kTurkish);
    data.setColumns({{QStringLiteral("KOD"), FieldType::Text}, {QStringLiteral("TUTAR"), FieldType::Double}});
    // 1e16 lies above 2^53, where adjacent doubles are 2 apart. So 1e16 + 1 rounds back to 1e16,
    // and adding -1e16 then gives 0.
    data.appendRow({QStringLiteral("A"), 1e16});
    data.appendRow({QStringLiteral("C"), 1.0});
    data.appendRow({QStringLiteral("B"), -1e16});
    VelunGrid grid;
    grid.setColumns({col(QStringLiteral("KOD")), col(QStringLiteral("TUTAR"))});
    grid.setFooter({{QStringLiteral("TUTAR"), FooterSummary::Kind::Sum}});
    grid.setDataset(&data);
    // The dataset order is A, C, B: (1e16 + 1) - 1e16 = 0.
    QCOMPARE(grid.footerText(u"TUTAR"), QStringLiteral("0,00"));
    grid.view()->sortByColumn(0, Qt::AscendingOrder); // shown A, B, C
    // B is source row 2, so this proves that the sort took effect before the footer is checked
    // again.
    QCOMPARE(grid.sourceRowAt(1), 2);
    QCOMPARE(grid.footerText(u"TUTAR"), QStringLiteral("0,00"));
    // This filter lets all three rows through. Its only effect is to switch the footer to summing
    // the rows in the order they are shown.
    grid.setColumnFilter(u"KOD", {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QCOMPARE(grid.rowCount(), 3);
    // The shown order is A, B, C: (1e16 - 1e16) + 1 = 1.
    QCOMPARE(grid.footerText(u"TUTAR"), QStringLiteral("1,00"));
    grid.view()->sortByColumn(0, Qt::DescendingOrder); // shown C, B, A
    // The shown order is C, B, A: 1 - 1e16 rounds to -1e16, and adding 1e16 then gives 0.
    QCOMPARE(grid.footerText(u"TUTAR"), QStringLiteral("0,00"));
    grid.clearFilters();
    QCOMPARE(grid.footerText(u"TUTAR"), QStringLiteral("0,00"));
}

// A text cell edited in place (its new bytes stored apart from the old ones) is what the filter
// values, the filter, the sort and the incremental search see afterwards.
void TestGrid::editedTextIsFilteredSortedAndFound()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setFooter({{QStringLiteral("KOD"), FooterSummary::Kind::Count},
                    {QStringLiteral("NETTUTAR"), FooterSummary::Kind::Sum}});
    grid.setDataset(&data);
    // locate moves the dataset's current row to C-300, source row 2. The edit, setFieldValue and
    // post calls then change that row.
    QVERIFY(data.locate(u"KOD", QStringLiteral("C-300")));
    data.edit();
    data.setFieldValue(u"KOD", QStringLiteral("0-050"));
    data.setFieldValue(u"ADI", QStringLiteral("Çok uzun yeni bir ad"));
    data.post();
    // C-300 is gone and 0-050 appears. It sorts before the letters, and A-100 still appears only
    // once.
    QCOMPARE(grid.filterValues(u"KOD"),
             QStringList({QStringLiteral("0-050"), QStringLiteral("A-100"), QStringLiteral("B-200")}));
    grid.setColumnFilter(u"KOD", {QStringLiteral("0-050"), QStringLiteral("B-200")});
    QCOMPARE(grid.rowCount(), 2);
    // The kept rows are source rows 2 and 0: 0.5 + 1234.5 = 1235.00.
    QCOMPARE(grid.footerText(u"NETTUTAR"), QStringLiteral("1.235,00"));
    grid.clearFilters();
    grid.view()->sortByColumn(0, Qt::AscendingOrder);
    // The edited row sorts first in ascending order under its new code.
    QCOMPARE(grid.sourceRowAt(0), 2);
    QCOMPARE(grid.displayText(grid.sourceRowAt(0), u"ADI"), QStringLiteral("Çok uzun yeni bir ad"));
    grid.view()->sortByColumn(0, Qt::DescendingOrder);
    // In descending order the view shows B-200, A-100, A-100, 0-050, so the edited row comes last.
    QCOMPARE(grid.sourceRowAt(3), 2);
    // first() moves the current row back to the top before the locate checks. The old code is no
    // longer found, and the new name is found at row 2.
    data.first();
    QVERIFY(!data.locate(u"KOD", QStringLiteral("C-300")));
    QVERIFY(data.locate(u"ADI", QStringLiteral("Çok uzun yeni bir ad")));
    QCOMPARE(data.currentRow(), 2);
}

void TestGrid::filterValuesAreDistinctSortedAndBounded()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setDataset(&data);
    // The duplicate A-100 appears once, and the values come in sorted order.
    QCOMPARE(grid.filterValues(u"KOD"), QStringList({QStringLiteral("A-100"), QStringLiteral("B-200"), QStringLiteral("C-300")}));
    // Turkish order: ı before i, Ç after C.
    QCOMPARE(grid.filterValues(u"ADI"), QStringList({QStringLiteral("Fren balatası"), QStringLiteral("ısı sensörü"),
                                                     QStringLiteral("Işık anahtarı"), QStringLiteral("İç lamba")}));
    // Display texts, in the money format.
    QCOMPARE(grid.filterValues(u"NETTUTAR").first(), QStringLiteral("0,50"));
    // The second argument caps the list. Here 2 of the 3 distinct codes come back.
    QCOMPARE(grid.filterValues(u"KOD", 2).size(), 2);
    // YOK is neither a grid column nor a dataset field, so no values come back at all.
    QVERIFY(grid.filterValues(u"YOK").isEmpty());

    MemDataset many;
    many.setColumns({{QStringLiteral("NO"), FieldType::Int32}});
    // This makes 5000 distinct integers.
    for (int i = 0; i < 5000; ++i)
        many.appendRow({i});
    grid.setColumns({col(QStringLiteral("NO"))});
    grid.setDataset(&many);
    // Without a cap argument, the list stops at 1000 values even though 5000 are distinct.
    QCOMPARE(grid.filterValues(u"NO").size(), 1000);
}

// A press on a header's filter button opens the filter menu; a grid without column filtering opens none
// and takes the press as a click on the header.
void TestGrid::headerFilterButtonFollowsColumnFiltering()
{
    // Each pass builds a new dataset and grid, so the filtering switch is the only difference
    // between the two runs.
    for (const bool filtering : {true, false}) {
        MemDataset data;
        fillBasket(data);
        VelunGrid grid;
        grid.setColumns(basketColumns());
        grid.setDataset(&data);
        grid.setColumnFiltering(filtering);
        grid.resize(800, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QHeaderView* header = grid.view()->horizontalHeader();
        const int column = grid.columnIndex(u"KOD");
        // The press lands 4 pixels inside the right edge of the KOD section, which is where the
        // filter button sits.
        const int right = header->sectionViewportPosition(column) + header->sectionSize(column) - 4;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(right, header->height() / 2));
        // The menu, when there is one, is found as the active popup right after the press.
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(menu != nullptr, filtering);
        if (menu)
            menu->close();
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(right, header->height() / 2));
    }
}

void TestGrid::filterMenuSetsAndClears()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setDataset(&data);
    // The menu has no parent and is owned by the unique_ptr. The test is the only owner of this
    // menu.
    std::unique_ptr<QMenu> menu(grid.createFilterMenu(u"KOD", nullptr));
    QStringList texts;
    // Separators are skipped in the text list but are still counted by actions().
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    // "(Tümü)" comes first, then the distinct codes in sorted order.
    QCOMPARE(texts, QStringList({QStringLiteral("(Tümü)"), QStringLiteral("A-100"), QStringLiteral("B-200"),
                                 QStringLiteral("C-300")}));
    // Index 3 counts one separator, so it lands on the third text, B-200.
    menu->actions().at(3)->trigger(); // B-200
    QVERIFY(grid.hasFilter());
    QCOMPARE(grid.columnFilter(u"KOD"), QStringList{QStringLiteral("B-200")});
    QCOMPARE(grid.rowCount(), 1);
    // Only B-200, source row 0, passes.
    QCOMPARE(grid.sourceRowAt(0), 0);
    std::unique_ptr<QMenu> again(grid.createFilterMenu(u"KOD", nullptr));
    // A menu built again reflects the current filter: the B-200 action is checked.
    QVERIFY(again->actions().at(3)->isChecked());
    // The "(Tümü)" action removes the KOD filter completely, so hasFilter becomes false and all
    // four rows return.
    again->actions().first()->trigger(); // (Tümü)
    QVERIFY(!grid.hasFilter());
    QCOMPARE(grid.rowCount(), 4);
    // Two columns filter together.
    grid.setColumnFilter(u"KOD", {QStringLiteral("A-100"), QStringLiteral("C-300")});
    // Filters on different columns combine. KOD in {A-100, C-300} keeps rows 1, 2 and 3, and DURUM
    // "1" keeps rows 0 and 2, so only row 2 passes. The DURUM value is given as display text even
    // though the field is Int32.
    grid.setColumnFilter(u"DURUM", {QStringLiteral("1")});
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.sourceRowAt(0), 2);
}

void TestGrid::headerFilterButtonOpensTheValueList()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setDataset(&data);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QHeaderView* header = grid.view()->horizontalHeader();
    // This click lands 5 pixels inside the right edge of the first section, KOD, where the filter
    // button is.
    const int right = header->sectionViewportPosition(0) + header->sectionSize(0) - 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(right, header->height() / 2));
    QMenu* menu = nullptr;
    // The popup is polled with QTRY because it need not be active right after the click returns.
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("(Tümü)"));
    QCOMPARE(menu->actions().last()->text(), QStringLiteral("C-300"));
    // Triggering the last value, C-300, sets the filter even though the menu is closed only
    // afterwards.
    menu->actions().last()->trigger();
    menu->close();
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.sourceRowAt(0), 2);
    // The button does not sort; the rest of the section still does.
    QCOMPARE(header->sortIndicatorSection(), -1);
    grid.clearFilters();
    // At x = 10 the click is on the section body and not the button, so it sorts column 0 in
    // ascending order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(10, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 0);
    // A-100 occurs at source rows 1 and 3, and the test expects row 1 in view row 0.
    QCOMPARE(grid.sourceRowAt(0), 1); // A-100 first
}

void TestGrid::weightedWidths_data()
{
    QTest::addColumn<std::vector<int>>("weights");
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<int>("margin");
    QTest::addColumn<std::vector<int>>("widths");
    // The width used is gridWidth - margin = 600, and the unit is 600 / 6 = 100 per weight.
    QTest::newRow("exact") << std::vector<int>{1, 2, 3} << 630 << 30 << std::vector<int>{100, 200, 300};
    // 1000 / 3 truncates to 333, and the leftover pixel is dropped.
    QTest::newRow("truncated") << std::vector<int>{1, 1, 1} << 1030 << 30 << std::vector<int>{333, 333, 333};
    // A zero weight gets zero width. The unit is 300 / 3 = 100.
    QTest::newRow("zero weight column") << std::vector<int>{0, 2, 1} << 330 << 30 << std::vector<int>{0, 200, 100};
    // The weights sum to 15, and 1570 / 15 truncates to a unit of 104 that is then multiplied by
    // each weight. So weight 2 gets 208, not 1570 * 2 / 15 = 209.
    QTest::newRow("basket 1600") << std::vector<int>{1, 1, 1, 2, 2, 2, 3, 1, 1, 1} << 1600 << 30
                                 << std::vector<int>{104, 104, 104, 208, 208, 208, 312, 104, 104, 104};
    // With no room left, each column gets 0, one entry per column.
    QTest::newRow("grid narrower than margin") << std::vector<int>{1, 2} << 20 << 30 << std::vector<int>{0, 0};
    // A weight sum of 0 gives an empty vector, not zeros. Callers use this to leave widths
    // untouched.
    QTest::newRow("sum of weights 0") << std::vector<int>{0, 0} << 800 << 30 << std::vector<int>{};
    QTest::newRow("no columns") << std::vector<int>{} << 800 << 30 << std::vector<int>{};
}

void TestGrid::weightedWidths()
{
    QFETCH(std::vector<int>, weights);
    QFETCH(int, gridWidth);
    QFETCH(int, margin);
    QFETCH(std::vector<int>, widths);
    QCOMPARE(WeightedWidths(weights, gridWidth, margin), widths);
}

void TestGrid::fitColumnsByWeightScreenRule_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<bool>("byWeight");
    // Screen widths above 1152 fit by weight, and 1152 or less falls back to best fit.
    QTest::newRow("1153: by weight") << 1153 << true;
    QTest::newRow("1920: by weight") << 1920 << true;
    QTest::newRow("1152: best fit") << 1152 << false;
    QTest::newRow("1024: best fit") << 1024 << false;
}

void TestGrid::fitColumnsByWeightScreenRule()
{
    QFETCH(int, screenWidth);
    QFETCH(bool, byWeight);
    // This replaces the screen-width query for this test. It is set back to nullptr at the end, so
    // later tests see the real screen again.
    SetScreenWidthSource([screenWidth] { return screenWidth; });
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns()); // visible weights 1, 3, 1, 2; DURUM hidden
    grid.setDataset(&data);
    grid.resize(730, 300);
    FitColumnsByWeight(grid, 30);
    const std::vector<int> weighted{100, 300, 100, 200};
    std::vector<int> widths;
    for (const QString& key : grid.visibleColumns())
        widths.push_back(grid.columnWidth(key));
    if (byWeight) {
        QCOMPARE(widths, weighted);
        // Showing DURUM shows that hidden columns are left out of the weighted fit and keep their
        // earlier width of 80.
        grid.setColumnVisible(u"DURUM", true); // hidden columns keep their width
        QCOMPARE(grid.columnWidth(u"DURUM"), 80);
        grid.setColumnVisible(u"DURUM", false);
    } else {
        // Best fit gives widths from the content, which differ from the weighted ones here.
        QVERIFY(widths != weighted);
        // Best fit: wide enough for the longest name of the column.
        QVERIFY(grid.columnWidth(u"ADI") >= grid.view()->fontMetrics().horizontalAdvance(QStringLiteral("Fren balatası")));
    }
    // Always-by-weight ignores the screen.
    FitColumnsByWeightAlways(grid, 30);
    // The fit ignores the 1152 rule, so both table rows end with the weighted widths.
    widths.clear();
    for (const QString& key : grid.visibleColumns())
        widths.push_back(grid.columnWidth(key));
    QCOMPARE(widths, weighted);
    // Weights summing to 0 change nothing.
    std::vector<GridColumn> zero = basketColumns();
    // After setColumns the widths are back to col's default of 80. A zero weight sum then leaves
    // them there.
    for (GridColumn& c : zero)
        c.weight = 0;
    grid.setColumns(zero);
    FitColumnsByWeightAlways(grid, 30);
    QCOMPARE(grid.columnWidth(u"ADI"), 80);
    SetScreenWidthSource(nullptr);
}

void TestGrid::fitColumnsByWeightLeavesDisabledGrid()
{
    SetScreenWidthSource([] { return 1600; });
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.resize(730, 300);
    // With the grid disabled, FitColumnsByWeight leaves ADI at its starting width of 80.
    grid.setEnabled(false);
    FitColumnsByWeight(grid, 30);
    QCOMPARE(grid.columnWidth(u"ADI"), 80);
    grid.setEnabled(true);
    FitColumnsByWeight(grid, 30);
    // Once the grid is enabled, ADI gets weight 3 × (700 / 7) = 300.
    QCOMPARE(grid.columnWidth(u"ADI"), 300);
    SetScreenWidthSource(nullptr);
}

void TestGrid::layoutDuringATabSwitchKeepsTheGridPainting_data()
{
    QTest::addColumn<int>("screenWidth");
    // 1600 takes the weighted path and 800 takes the best-fit path, so both branches are checked
    // inside a tab switch.
    QTest::newRow("weighted") << 1600;
    QTest::newRow("best fit") << 800;
}

// A tab switch turns painting off for the pages while it runs; a grid laid out from its first resize
// inside that window must paint again afterwards (it stayed black before).
void TestGrid::layoutDuringATabSwitchKeepsTheGridPainting()
{
    QFETCH(int, screenWidth);
    SetScreenWidthSource([screenWidth] { return screenWidth; });
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("ilk"));
    auto* page = new QWidget;
    // The grid sits on the second page, so its first real resize happens during setCurrentIndex.
    auto* grid = new VelunGrid(page);
    grid->setColumns(basketColumns());
    // Every resize triggers a fit. The grid is also the receiver of the connection, so the lambda
    // cannot run after the grid is destroyed.
    connect(grid, &VelunGrid::resized, grid, [grid] { FitColumnsByWeight(*grid, 30); });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(grid);
    tabs.addTab(page, QStringLiteral("ikinci"));
    tabs.resize(900, 400);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    // Both updatesEnabled flags are read right after the switch returns.
    tabs.setCurrentIndex(1);
    QVERIFY(grid->view()->updatesEnabled());
    QVERIFY(grid->view()->viewport()->updatesEnabled());
    SetScreenWidthSource(nullptr);
}

void TestGrid::bestFitMeasuresOnlyTheFirstRows()
{
    MemDataset data;
    data.setColumns({{QStringLiteral("ADI"), FieldType::Text}, {QStringLiteral("SABIT"), FieldType::Text}});
    for (int i = 0; i < 20; ++i)
        data.appendRow({QStringLiteral("kısa"), QStringLiteral("x")});
    // The long text sits at index 20, after twenty short rows.
    data.appendRow({QStringLiteral("çok çok çok çok çok çok uzun bir açıklama satırı"), QStringLiteral("x")});
    VelunGrid grid;
    GridColumn fixed = col(QStringLiteral("SABIT"));
    fixed.width = 84;
    fixed.fixedWidth = true;
    grid.setColumns({col(QStringLiteral("ADI")), fixed});
    grid.setDataset(&data);
    // The argument limits how many rows are measured. Ten rows see only "kısa".
    grid.bestFitColumns(10);
    const int shortFit = grid.columnWidth(u"ADI");
    grid.bestFitColumns(500);
    // With 500 rows the long row is measured, so the column grows by more than 100 pixels.
    QVERIFY(grid.columnWidth(u"ADI") > shortFit + 100);
    // fixedWidth keeps SABIT at 84 through both fits.
    QCOMPARE(grid.columnWidth(u"SABIT"), 84);
}

void TestGrid::incrementalSearch_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("sourceRow");
    // The match ignores case, so "c-" is a prefix of C-300 at row 2.
    QTest::newRow("prefix") << QStringLiteral("KOD") << QStringLiteral("c-") << 2;
    QTest::newRow("dotless ı matches I") << QStringLiteral("ADI") << QStringLiteral("IŞ") << 3;
    // İ lowers to dotted i, so "iç" matches "İç lamba" at row 1.
    QTest::newRow("dotted i matches İ") << QStringLiteral("ADI") << QStringLiteral("iç") << 1;
    // "IÇ" lowers to "ıç", which does not match "İç". A sourceRow of -1 means the focus is
    // expected to stay at row 0.
    QTest::newRow("I does not match i") << QStringLiteral("ADI") << QStringLiteral("IÇ") << -1;
    // The search runs on the formatted text, where "1.000.000" is a prefix of "1.000.000,25" at
    // row 1.
    QTest::newRow("money text") << QStringLiteral("NETTUTAR") << QStringLiteral("1.000.000") << 1;
    QTest::newRow("no match keeps the focus") << QStringLiteral("KOD") << QStringLiteral("Z") << -1;
}

void TestGrid::incrementalSearch()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(int, sourceRow);
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setSelection(VelunGrid::Selection::SingleCell);
    grid.setDataset(&data);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setFocusedCell(0, column);
    grid.view()->setFocus();
    typeText(grid.view(), typed);
    // For -1 the expectation is the starting row 0. The focused column never changes while typing.
    QCOMPARE(grid.focusedRow(), sourceRow < 0 ? 0 : sourceRow);
    QCOMPARE(grid.focusedFieldName(), column);
}

void TestGrid::incrementalSearchSkipsExcludedColumn()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    std::vector<GridColumn> columns = basketColumns();
    // The KOD column is excluded from the search. The grid is never shown, so incrementalSearch is
    // called directly.
    columns[0].incrementalSearch = false;
    grid.setColumns(columns);
    grid.setSelection(VelunGrid::Selection::SingleCell);
    grid.setDataset(&data);
    grid.setFocusedCell(0, u"KOD");
    // The call reports false, and the focus does not move, even though C-300 exists.
    QVERIFY(!grid.incrementalSearch(QStringLiteral("C")));
    QCOMPARE(grid.focusedRow(), 0);
    grid.setFocusedCell(0, u"ADI");
    // "f" finds "Fren balatası" at row 2.
    QVERIFY(grid.incrementalSearch(QStringLiteral("f")));
    QCOMPARE(grid.focusedRow(), 2);
}

void TestGrid::loadBracketsHideTheFillAndResetOnce()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setFooter({{QStringLiteral("KOD"), FooterSummary::Kind::Count}});
    grid.setDataset(&data);
    grid.setColumnFilter(u"KOD", {QStringLiteral("A-100")});
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // beginLoad drops the A-100 filter, turns off updates on the view and reports no rows until
    // endLoad.
    grid.beginLoad();
    QVERIFY(!grid.hasFilter());
    QVERIFY(!grid.view()->updatesEnabled());
    QCOMPARE(grid.rowCount(), 0);
    // The spies are attached after beginLoad, so they count only what the fill and endLoad emit.
    QSignalSpy resets(grid.proxy(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(grid.proxy(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(grid.proxy(), &QAbstractItemModel::dataChanged);
    {
        // The ControlsDisabled object covers only this block. The emptyDataSet and 300 appendRow
        // calls run inside it.
        ControlsDisabled quiet(data);
        data.emptyDataSet();
        for (int i = 0; i < 300; ++i)
            data.appendRow({QStringLiteral("K%1").arg(i), QStringLiteral("ad"), 1.0, 2.0, 1});
    }
    // This row is appended after ControlsDisabled is gone. The grid must still ignore it until
    // endLoad.
    data.appendRow({QStringLiteral("SON"), QStringLiteral("ad"), 1.0, 2.0, 1}); // even outside the dataset's bracket
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserts.count(), 0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(grid.rowCount(), 0);

    grid.endLoad();
    // endLoad signals exactly one model reset and no row inserts, however many rows were added.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserts.count(), 0);
    QVERIFY(grid.view()->updatesEnabled());
    // 300 filled rows plus "SON" make 301. The old filter is gone, so every row is shown.
    QCOMPARE(grid.rowCount(), 301);
    QCOMPARE(grid.footerText(u"KOD"), QStringLiteral("301"));
}

// A load replaces the dataset's columns (the server's table); the grid's hidden columns stay hidden
// and the widths the layout set stay.
void TestGrid::columnStatesAndWidthsSurviveAReloadWithNewColumns()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setDataset(&data);
    // This visibility and width are set by the test itself, and both are expected to survive the
    // load below.
    grid.setColumnVisible(u"MIKTAR", false);
    grid.setColumnWidth(u"ADI", 333);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    grid.beginLoad();
    {
        ControlsDisabled quiet(data);
        // The new columns reorder ADI and KOD, add EKSTRA, and drop MIKTAR and NETTUTAR.
        data.setColumns({{QStringLiteral("ADI"), FieldType::Text}, {QStringLiteral("KOD"), FieldType::Text},
                         {QStringLiteral("EKSTRA"), FieldType::Text}, {QStringLiteral("DURUM"), FieldType::Int32}});
        data.appendRow({QStringLiteral("ad"), QStringLiteral("K1"), QStringLiteral("x"), 1});
    }
    grid.endLoad();
    // The grid's own column order and states win. MIKTAR stays hidden, NETTUTAR stays listed
    // though absent from the data, and EKSTRA is not added.
    QCOMPARE(grid.visibleColumns(), (QStringList{u"KOD"_qs, u"ADI"_qs, u"NETTUTAR"_qs}));
    // DURUM, which is Offered, stays hidden even though it is present in the new data.
    QVERIFY(grid.view()->isColumnHidden(grid.columnIndex(u"DURUM")));
    QCOMPARE(grid.columnWidth(u"ADI"), 333);
}

// A hidden column with a minimum width takes no room: the next column starts where the last shown one ends.
void TestGrid::hiddenColumnWithMinimumWidthTakesNoRoom()
{
    MemDataset data;
    fillBasket(data);
    std::vector<GridColumn> columns = basketColumns();
    // ADI is hidden through its state, while also carrying a fixed minimum width of 404.
    columns[1].state = ColumnState::NeverOffered;
    columns[1].minWidth = 404;
    columns[1].width = 404;
    columns[1].fixedWidth = true;
    VelunGrid grid;
    grid.setColumns(columns);
    grid.setDataset(&data);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QHeaderView* header = grid.view()->horizontalHeader();
    // MIKTAR starts right after KOD, so the hidden ADI takes zero width despite minWidth.
    QCOMPARE(header->sectionViewportPosition(grid.columnIndex(u"MIKTAR")), grid.columnWidth(u"KOD"));
    grid.setColumnVisible(u"ADI", true);
    // Once shown, ADI comes back at its 404 width.
    QCOMPARE(grid.columnWidth(u"ADI"), 404);
    grid.setColumnVisible(u"ADI", false);
    QCOMPARE(header->sectionViewportPosition(grid.columnIndex(u"MIKTAR")), grid.columnWidth(u"KOD"));
}

void TestGrid::doubleClickGivesSourceRow()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setDataset(&data);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The descending sort puts source row 2 at view row 0, so the signal's argument can be told
    // apart from the view row.
    grid.view()->sortByColumn(0, Qt::DescendingOrder); // C-300 (source row 2) first
    QSignalSpy clicks(&grid, &VelunGrid::rowDoubleClicked);
    // A single click comes first, then the double click on the same cell, and the spy expects one
    // rowDoubleClicked from the pair.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCentre(grid, 0, 1));
    QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCentre(grid, 0, 1));
    QCOMPARE(clicks.count(), 1);
    // The argument is the source row, 2, not view row 0.
    QCOMPARE(clicks.first().first().toInt(), 2);
    // focusedRow also reports in source rows, so it can index value() directly.
    QCOMPARE(grid.focusedRow(), 2);
    QCOMPARE(grid.value(grid.focusedRow(), u"KOD").toString(), QStringLiteral("C-300"));
}

void TestGrid::singleCellFocusNamesTheField()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setSelection(VelunGrid::Selection::SingleCell);
    grid.setFocusRectVisible(false);
    grid.setDataset(&data);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // No sort is active, so view row 1 equals source row 1. Column 2 is MIKTAR.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 2));
    QCOMPARE(grid.focusedFieldName(), QStringLiteral("MIKTAR"));
    QCOMPARE(grid.focusedRow(), 1);
    // In SingleCell mode the click selects exactly one index, not the whole row. The focus
    // rectangle was switched off before the click.
    QCOMPARE(grid.view()->selectionModel()->selectedIndexes().size(), 1);
}

void TestGrid::buttonCellReportsItsRow()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    // The button column has no field. Its caption and button text are both "İndir".
    GridColumn button;
    button.caption = QStringLiteral("İndir");
    button.kind = CellKind::Button;
    button.buttonText = QStringLiteral("İndir");
    button.width = 113;
    grid.setColumns({col(QStringLiteral("ADI")), button});
    grid.setDataset(&data);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy clicked(&grid, &VelunGrid::buttonClicked);
    // This click targets the button cell in view row 3.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCentre(grid, 3, 1));
    QCOMPARE(clicked.count(), 1);
    // Each emission carries two arguments. The first is "İndir", which is both the caption and the
    // button text here, and the second is the row, 3.
    QCOMPARE(clicked.first().at(0).toString(), QStringLiteral("İndir"));
    QCOMPARE(clicked.first().at(1).toInt(), 3);
    // A click on an ordinary ADI cell must not emit, so the count stays 1.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCentre(grid, 2, 0));
    QCOMPARE(clicked.count(), 1);
}

void TestGrid::sortingCanBeSwitchedOff()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setDataset(&data);
    // The server's order until a header is clicked.
    QCOMPARE(grid.sourceRowAt(0), 0);
    grid.view()->sortByColumn(0, Qt::AscendingOrder);
    // The ascending sort puts A-100, source row 1, first.
    QCOMPARE(grid.sourceRowAt(0), 1);
    grid.setSortingEnabled(false);
    // Switching sorting off returns the view to source order and turns off sorting on the view.
    QCOMPARE(grid.sourceRowAt(0), 0);
    QVERIFY(!grid.view()->isSortingEnabled());
}

void TestGrid::contextMenuBelongsToTheGrid()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setDataset(&data);
    QMenu menu;
    menu.addAction(QStringLiteral("Satır Değiştir"));
    grid.setContextMenu(&menu);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The view's signal is emitted directly with a cell point, without a real right click.
    emit grid.view()->customContextMenuRequested(cellCentre(grid, 1, 1));
    // The popup may appear after the emit returns, so the check polls with QTRY.
    QTRY_VERIFY(menu.isVisible());
    menu.close();
}

void TestGrid::autoColumnWidthSharesTheView()
{
    VelunGrid grid;
    std::vector<GridColumn> columns = basketColumns();
    // ADI is set to 240 against the other shown columns' 80.
    columns[1].width = 240;
    grid.setColumns(columns);
    grid.setAutoColumnWidth(true);
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    int total = 0;
    for (const QString& key : grid.visibleColumns())
        total += grid.columnWidth(key);
    // With automatic widths, the shown columns together fill exactly the viewport width.
    QCOMPARE(total, grid.view()->viewport()->width());
    // ADI is set to three times KOD and must stay more than twice as wide after the widths are
    // shared.
    QVERIFY(grid.columnWidth(u"ADI") > 2 * grid.columnWidth(u"KOD"));
}

void TestGrid::rowAndHeaderHeights()
{
    MemDataset data;
    fillBasket(data);
    VelunGrid grid;
    grid.setColumns(basketColumns());
    grid.setDataset(&data);
    grid.setRowHeight(60);
    grid.setHeaderHeight(40);
    QCOMPARE(grid.rowHeight(), 60);
    // Row 3 also has the 60-pixel height, so the setting is not limited to the first row.
    QCOMPARE(grid.view()->rowHeight(3), 60);
    QCOMPARE(grid.view()->horizontalHeader()->height(), 40);
}

void TestGrid::screenshot()
{
    MemDataset data;
    data.setLocale(kTurkish);
    data.setColumns({{QStringLiteral("DURUM"), FieldType::Int32},
                     {QStringLiteral("ISTANBUL"), FieldType::Int32},
                     {QStringLiteral("ANTEP"), FieldType::Int32},
                     {QStringLiteral("FINISHKOD"), FieldType::Text},
                     {QStringLiteral("ADI"), FieldType::Text},
                     {QStringLiteral("MARKA"), FieldType::Text},
                     {QStringLiteral("RESIM"), FieldType::Int32},
                     {QStringLiteral("Y"), FieldType::Int32},
                     {QStringLiteral("K"), FieldType::Int32},
                     {QStringLiteral("LISTEFIYAT1"), FieldType::Double},
                     {QStringLiteral("KAMPFIYAT"), FieldType::Double},
                     {QStringLiteral("INDIRIM"), FieldType::Double},
                     {QStringLiteral("NETFIYAT"), FieldType::Double},
                     {QStringLiteral("KDVDAHIL"), FieldType::Double},
                     {QStringLiteral("KALAN"), FieldType::Double}});
    // Each call appends one row in the dataset's column order and derives NETFIYAT and KDVDAHIL
    // from the prices passed in.
    const auto add = [&](int durum, int ist, int antep, const char* kod, const QString& adi, const char* marka,
                         int resim, int y, int k, double liste, double kamp, double ind, double kalan) {
        // A campaign price above 0 replaces the list price before the discount. The first row
        // gives 1599.90 × (1 - 10/100) = 1439.91, and KDVDAHIL is 1439.91 × 1.2 = 1727.892. The
        // second row has no campaign, so it gives 412.75 × 1 = 412.75.
        const double net = (kamp > 0 ? kamp : liste) * (1 - ind / 100);
        data.appendRow({durum, ist, antep, QString::fromLatin1(kod), adi, QString::fromLatin1(marka), resim, y, k, liste,
                        kamp, ind, net, net * 1.2, kalan});
    };
    add(1, 1, 0, "0 986 494 525", QStringLiteral("FREN BALATASI ÖN TAKIM"), "BOSCH", 1, 0, 1, 1850.40, 1599.90, 10, 24);
    add(0, 3, 1, "F 026 400 343", QStringLiteral("HAVA FİLTRESİ"), "BOSCH", 1, 1, 0, 412.75, 0, 0, 3);
    add(2, 1, 1, "KD 4521", QStringLiteral("DEBRİYAJ SETİ 3 PARÇA"), "VALEO", 0, 0, 0, 7420.00, 0, 15, 0);
    add(4, 5, 3, "W 712/95", QStringLiteral("YAĞ FİLTRESİ"), "MANN", 1, 1, 1, 285.30, 249.00, 0, 58);
    add(3, 0, 2, "GDB 1550", QStringLiteral("DİSK BALATA ARKA"), "TRW", 0, 0, 0, 1290.00, 0, 5, 7);
    add(5, 4, 1, "SA 1123", QStringLiteral("AMORTİSÖR ÖN SAĞ GAZLI"), "SACHS", 1, 0, 0, 3350.65, 0, 12.5, 2);
    SetFloatDisplayFormat(data);

    VelunGrid grid;
    // Builds a Shown column of Icon kind. It moves in the value-to-icon mapping and defaults to 84
    // pixels wide.
    const auto iconColumn = [](const QString& field, const QString& caption, IconForValue icon, int width = 84) {
        GridColumn c = col(field, ColumnState::Shown, 1, width);
        c.caption = caption;
        c.kind = CellKind::Icon;
        c.icon = std::move(icon);
        return c;
    };
    GridColumn kod = col(QStringLiteral("FINISHKOD"), ColumnState::Shown, 2, 130);
    kod.caption = QStringLiteral("Kod");
    GridColumn adi = col(QStringLiteral("ADI"), ColumnState::Shown, 3, 210);
    adi.caption = QStringLiteral("Açıklama");
    GridColumn marka = col(QStringLiteral("MARKA"), ColumnState::Shown, 2, 100);
    marka.caption = QStringLiteral("Marka");
    GridColumn kalan = col(QStringLiteral("KALAN"), ColumnState::Shown, 1, 80);
    kalan.caption = QStringLiteral("Kalan");
    GridColumn price;
    price.caption = QStringLiteral("Fiyat Bilgisi");
    price.kind = CellKind::Custom;
    price.width = 220;
    // The painter captures the grid by reference and reads the row's values through grid.value().
    // Each line of text is built from FormatFloat in the money format with the Turkish locale.
    price.painter = [&grid](QPainter& p, const QStyleOptionViewItem& option, int row) {
        const auto amount = [&](const char* field) {
            return FormatFloat(kMoneyDisplayFormat, grid.value(row, QString::fromLatin1(field)).toDouble(), kTurkish);
        };
        QString text = QStringLiteral("Liste Fiyatı: ") + amount("LISTEFIYAT1") + u'\n';
        // The campaign line is added only when KAMPFIYAT is above 0.
        if (grid.value(row, u"KAMPFIYAT").toDouble() > 0)
            text += QStringLiteral("Kampanyalı Fiyat: ") + amount("KAMPFIYAT") + u'\n';
        // The discount line is added only when INDIRIM is above 0.
        if (grid.value(row, u"INDIRIM").toDouble() > 0)
            text += QStringLiteral("İskonto %: ") + amount("INDIRIM") + u'\n';
        text += QStringLiteral("NetFiyat: ") + amount("NETFIYAT") + u'\n';
        text += QStringLiteral("KDV li Fiyat: ") + amount("KDVDAHIL") + u'\n';
        // trimmed() removes the trailing newline left by the last line before the text is painted.
        PaintMultilineCell(p, option, row, text.trimmed());
    };
    grid.setColumns({iconColumn(QStringLiteral("DURUM"), QStringLiteral("Durum"), StockStateIcons()),
                     iconColumn(QStringLiteral("ISTANBUL"), QString(), StockStateIcons()),
                     iconColumn(QStringLiteral("ANTEP"), QString(), StockStateIcons()), kod, adi, marka,
                     iconColumn(QStringLiteral("RESIM"), QStringLiteral("Resim"), PictureIcons(), 72),
                     iconColumn(QStringLiteral("Y"), QStringLiteral("Yeni"), YesNoIcons(), 72),
                     iconColumn(QStringLiteral("K"), QStringLiteral("Kampanyalı"), YesNoIcons(), 106), kalan, price});
    grid.setRowHeight(100);
    grid.setFooter({{QStringLiteral("FINISHKOD"), FooterSummary::Kind::Count},
                    {QStringLiteral("KALAN"), FooterSummary::Kind::Sum}});
    grid.setDataset(&data);
    // TRW is left out of the filter, so its row is hidden and 5 of the 6 rows remain.
    grid.setColumnFilter(u"MARKA", {QStringLiteral("BOSCH"), QStringLiteral("MANN"), QStringLiteral("SACHS"),
                                    QStringLiteral("VALEO")});
    const int frame = 2 * grid.view()->frameWidth();
    // The width is the header's full section length plus both frame edges. The height leaves room
    // for five rows of 100 pixels plus the frame and the footer's preferred height.
    grid.resize(grid.view()->horizontalHeader()->length() + frame, 40 + 5 * 100 + frame + grid.findChild<GridFooter*>()->sizeHint().height());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setFocusedCell(1, u"ADI");
    QCOMPARE(grid.rowCount(), 5);
    QCOMPARE(grid.footerText(u"FINISHKOD"), QStringLiteral("5"));
    // The KALAN values of the five shown rows add up to 24 + 3 + 0 + 58 + 2 = 87.
    QCOMPARE(grid.footerText(u"KALAN"), QStringLiteral("87,00"));

    // Written to the artifacts folder for a person to look at (docs/screenshots/grid.png is a copy).
    test::saveScreenshot(&grid, QStringLiteral("grid"));
}

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
