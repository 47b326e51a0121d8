// The catalogue tab: search box rules, the background search against the real server, the
// wide / narrow layout, the price-information cell and the double-click dispatch.
#include "app/features/catalogue/stoklistesi.h"
#include "app/kit/busyindicator.h"
#include "app/kit/featurehost.h"
#include "app/kit/gridfilter.h"
#include "app/kit/velungrid.h"
#include "app/window/tform1.h"
#include "client/dataset.h"
#include "client/datasetmodel.h"
#include "client/servermethods1client.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"
#include "tests/support/testserver.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace velun;

namespace {

// Sends each character as a key press that carries only its text (Key_unknown), so the line edit's
// own key handling sees typed input. Plain setText would bypass that handling and leave the
// letters unchanged.
void typeText(QLineEdit* edit, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// Reads the caption by the catalogue page's index, because the search writes its row count into
// that caption.
QString caption(TForm1& form)
{
    return form.sPageControl1->tabText(form.sPageControl1->indexOf(form.sstoklistesi));
}

// Builds the six columns in the order each row lists them: stock number, list price, campaign
// price, discount, net price and price with tax. The Turkish locale gives comma decimals and dot
// grouping in the display text, which the expected texts in priceInformationCell use.
void fillStock(MemDataset& stok, const QList<QVariantList>& rows)
{
    stok.setColumns({{u"STOK_STOKNO"_qs, FieldType::Int32},
                     {u"LISTEFIYAT1"_qs, FieldType::Double},
                     {u"KAMPFIYAT"_qs, FieldType::Double},
                     {u"INDIRIM"_qs, FieldType::Double},
                     {u"NETFIYAT"_qs, FieldType::Double},
                     {u"KDVDAHIL"_qs, FieldType::Double}});
    stok.setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    for (const QVariantList& r : rows)
        stok.appendRow(Row(r.begin(), r.end()));
}

} // namespace

class TestStokListesi : public QObject
{
    Q_OBJECT

    test::MainWindowFixture m_gui;

    // Opens a dealer window at 1344x662. The type argument selects the dealer type, and the layout
    // case uses type 4 to hide the campaign and K columns.
    std::unique_ptr<TForm1> form(int type = 3)
    {
        return m_gui.mainWindow(test::User::dealer(type), {.size = QSize(1344, 662)});
    }
    // Enter starts the search in the background. The wait polls searching() for up to 20 seconds,
    // so the caller sees the finished list.
    void search(TForm1& f, const QString& text)
    {
        f.araedit->setText(text);
        QTest::keyClick(f.araedit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!f.host()->feature<TStokListesi>()->searching(), 20000);
    }

private slots:
    void initTestCase() { test::MainWindowFixture::prepareProgram(); }
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }
    void init() { m_gui.startCase(); }
    void cleanup() { m_gui.endCase(); }

    void turkishLettersBecomePlain()
    {
        auto f = form();
        typeText(f->araedit, u"şığüöç ŞİĞÜÖÇ"_qs);
        // Both lower- and upper-case Turkish letters become plain capitals, and the blank passes
        // through unchanged.
        QCOMPARE(f->araedit->text(), u"SIGUOC SIGUOC"_qs);
    }

    // Every row has fewer than three non-blank letters. The last row shows that surrounding blanks
    // do not count towards the length.
    void tooShortTextWarnsAndStartsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("two letters") << u"FR"_qs;
        QTest::newRow("two letters in blanks") << u"  FR  "_qs;
    }
    void tooShortTextWarnsAndStartsNothing()
    {
        QFETCH(QString, text);
        test::MessageDialogRecorder dialogs;
        auto f = form();
        // The current page is changed before Enter. Afterwards the catalogue page must be current
        // even though no search ran.
        f->sPageControl1->setCurrentIndex(3);
        f->araedit->setText(text);
        QTest::keyClick(f->araedit, Qt::Key_Return);
        // Exactly one box is shown, with exactly this text. No search starts and the edit stays
        // enabled.
        QCOMPARE(dialogs.texts(), QStringList{u"Lütfen en az 3 harf giriniz !"_qs});
        QCOMPARE(f->sPageControl1->currentWidget(), f->sstoklistesi);
        QVERIFY(!f->host()->feature<TStokListesi>()->searching());
        QVERIFY(f->araedit->isEnabled());
    }

    void searchFillsTheListAndCountsTheCaption()
    {
        test::MessageDialogRecorder dialogs;
        auto f = form();
        search(*f, u" FREN "_qs); // blanks pass: the length test trims, the server gets the text as typed
        QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(u'|')));
        QVERIFY(f->stok.RecordCount() > 0);
        // The caption is the row count, '=' and the title, so 42 rows give "42=Stok Listesi".
        QCOMPARE(caption(*f), QString::number(f->stok.RecordCount()) + u"=Stok Listesi"_qs);
        QVERIFY(f->araedit->isEnabled());
        // After a search the whole text is selected, so the next typing replaces it.
        QCOMPARE(f->araedit->selectedText(), f->araedit->text());
        QVERIFY(!f->gifstokara->isRunning());
        QCOMPARE(f->host()->feature<TStokListesi>()->cxGrid1->rowCount(), f->stok.RecordCount());
    }

    void unreachableServerEmptiesTheList()
    {
        test::MessageDialogRecorder dialogs;
        auto f = form();
        search(*f, u"FREN"_qs);
        QVERIFY(f->stok.RecordCount() > 0);
        // Points the connection at a port where nothing listens, so the second search cannot
        // connect. The list from the first search must then be emptied and the caption loses its
        // count.
        f->bagc.Params.setValue(connparam::Port, QString::number(test::deadPort()));
        search(*f, u"FREN"_qs);
        QCOMPARE(dialogs.texts(), QStringList{u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_qs});
        QCOMPARE(f->stok.RecordCount(), 0);
        QCOMPARE(caption(*f), u"Stok Listesi"_qs);
        QVERIFY(f->araedit->isEnabled());
    }

    // Qt's model checker on the stock grid's dataset model and filter proxy through searches that
    // read on a worker and fill the list on the user-interface thread: a search, a filter and a sort,
    // a search while filtered and sorted, and a failed search that empties the list.
    void stockGridModelsHoldTogether()
    {
        test::MessageDialogRecorder dialogs;
        auto f = form();
        VelunGrid& grid = *f->host()->feature<TStokListesi>()->cxGrid1;
        using Tester = QAbstractItemModelTester;
        // From here on, both testers check every change signal and model invariant and report
        // through QtTest. A wrong reset or row notification during the searches below fails this
        // case.
        Tester modelTester(grid.model(), Tester::FailureReportingMode::QtTest);
        Tester proxyTester(grid.proxy(), Tester::FailureReportingMode::QtTest);
        search(*f, u"FREN"_qs);
        QVERIFY(f->stok.RecordCount() > 1);
        // Keeps only the first two brands, so the proxy filters rows, and then sorts by net price,
        // descending.
        grid.setColumnFilter(u"MARKA", grid.filterValues(u"MARKA").mid(0, 2));
        QVERIFY(grid.rowCount() > 0);
        grid.proxy()->sort(grid.columnIndex(u"NETFIYAT"), Qt::DescendingOrder);
        // A new search while filtered and sorted must show every loaded row, because loading drops
        // the filter.
        search(*f, u"FILTRE"_qs);
        QVERIFY(f->stok.RecordCount() > 1);
        QCOMPARE(grid.rowCount(), f->stok.RecordCount()); // a load drops the filter
        // Maps each proxy row through sourceRowAt, because after sorting proxy row r and source
        // row r differ. The names must agree.
        for (int r = 0; r < grid.rowCount(); ++r)
            QCOMPARE(grid.proxy()->index(r, grid.columnIndex(u"ADI")).data().toString(),
                     f->stok.displayText(grid.sourceRowAt(r), f->stok.columnIndex(u"ADI")));
        f->bagc.Params.setValue(connparam::Port, QString::number(test::deadPort()));
        search(*f, u"FREN"_qs);
        // The failed search shows one box and leaves no rows visible through the proxy.
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(grid.rowCount(), 0);
    }

    // The boundary lies between 1152 and 1153: a width of 1153 or more is wide. Type 4 is checked
    // on a wide window.
    void layoutFollowsTheWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1152 is narrow") << 1152 << 3 << false;
        QTest::newRow("1153 is wide") << 1153 << 3 << true;
        QTest::newRow("wide, type 4") << 1300 << 4 << true;
    }
    void layoutFollowsTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(int, type);
        QFETCH(bool, wide);
        auto f = form(type);
        f->resize(width, 662);
        // Calling the layout directly applies the new width without waiting for a resize event.
        f->host()->feature<TStokListesi>()->StokGridLayout();
        VelunGrid* g = f->host()->feature<TStokListesi>()->cxGrid1;
        // Wide means 60-pixel rows with separate price columns. Narrow means 100-pixel rows with a
        // single price information cell. Type 4 never shows the campaign price or K.
        QCOMPARE(g->rowHeight(), wide ? 60 : 100);
        QCOMPARE(g->isColumnVisible(u"Fiyat Bilgisi"), !wide);
        QCOMPARE(g->isColumnVisible(u"NETFIYAT"), wide);
        QCOMPARE(g->isColumnVisible(u"KAMPFIYAT"), wide && type != 4);
        QCOMPARE(g->isColumnVisible(u"K"), type != 4);
    }

    // One image of each layout; 1100 lies below the wide boundary.
    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::newRow("wide") << 1344 << u"stock-list-wide"_qs;
        QTest::newRow("narrow") << 1100 << u"stock-list-narrow"_qs;
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, name);
        auto f = form();
        // The header is filled and the Turkish locale set before the search, so the image shows
        // the header and comma decimals.
        f->writeHeader(f->sbilgi);
        f->stok.setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
        f->resize(width, 700);
        search(*f, u"FREN"_qs);
        QVERIFY(f->stok.RecordCount() > 0);
        QVERIFY(!test::saveScreenshot(f.get(), name).isEmpty());
    }

    // The columns follow fillStock. The first row has no campaign price and no discount and
    // expects three lines. The second adds the campaign and discount lines, and 1.850,40 shows dot
    // grouping with comma decimals. Every line ends in a newline, the last one included.
    void priceInformationCell_data()
    {
        QTest::addColumn<QVariantList>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain item: three lines")
            << QVariantList{1, 100.0, 0.0, 0.0, 100.0, 120.0}
            << u"Liste Fiyatı: 100,00\nNetFiyat: 100,00\nKDV li Fiyat: 120,00\n"_qs;
        QTest::newRow("campaign and discount")
            << QVariantList{2, 1850.4, 1599.9, 10.0, 1439.91, 1727.89}
            << u"Liste Fiyatı: 1.850,40\nKampanyalı Fiyat: 1.599,90\nİskonto %: 10,00\nNetFiyat: 1.439,91\nKDV li Fiyat: 1.727,89\n"_qs;
    }
    void priceInformationCell()
    {
        QFETCH(QVariantList, row);
        QFETCH(QString, text);
        MemDataset stok;
        fillStock(stok, {row});
        // FiyatBilgisi is static and reads only the given dataset row, so the case needs no
        // window.
        QCOMPARE(TStokListesi::FiyatBilgisi(stok, 0), text);
    }

    void doubleClickAddsOrChanges()
    {
        auto f = form();
        fillStock(f->stok, {{7, 1.0, 0.0, 0.0, 1.0, 1.2}, {8, 2.0, 0.0, 0.0, 2.0, 2.4}});
        f->sepet.setColumns({{u"SIRANO"_qs, FieldType::Int32}, {u"STOKNO"_qs, FieldType::Int32}});
        f->sepet.appendRow({55, 8});
        QList<int> added, changed;
        // The hooks replace the add and change windows, recording the stock number to add and the
        // basket line to change.
        f->host()->feature<TStokListesi>()->openAdd = [&](int stokno) { added << stokno; };
        f->host()->feature<TStokListesi>()->openChange = [&](int sirano) { changed << sirano; };
        VelunGrid* g = f->host()->feature<TStokListesi>()->cxGrid1;
        // The handler works on the focused row, so each double-click is preceded by setting focus
        // on one row.
        g->setFocusedCell(0, u"ADI");
        f->host()->feature<TStokListesi>()->cxGrid1DBTableView1DblClick();
        g->setFocusedCell(1, u"ADI");
        f->host()->feature<TStokListesi>()->cxGrid1DBTableView1DblClick();
        QCOMPARE(added, QList<int>{7});
        QCOMPARE(changed, QList<int>{55}); // already in the basket: its line is changed, not added twice
    }

    void contextMenuOpensTheOrderWindows()
    {
        auto f = form();
        TStokListesi& list = *f->host()->feature<TStokListesi>();
        // Out of the box both lead to the account feature's windows, run by name through the host.
        emit list.popstok->aboutToShow();
        QVERIFY(list.B1->isEnabled());
        QVERIFY(list.s3->isEnabled());
        QList<QVariantList> commands;
        // Commands registered under these names capture what the menu runs through the host. s3
        // passes the focused row's stock number; B1 passes no arguments.
        f->host()->addCommand(u"Ttumsiparisler"_qs, [&](const QVariantList& args) {
            commands << (QVariantList{u"Ttumsiparisler"_qs} + args);
            return QVariant(true);
        });
        f->host()->addCommand(u"Tbakiyesiparisler"_qs, [&](const QVariantList& args) {
            commands << (QVariantList{u"Tbakiyesiparisler"_qs} + args);
            return QVariant(true);
        });
        fillStock(f->stok, {{7, 1.0, 0.0, 0.0, 1.0, 1.2}, {8, 2.0, 0.0, 0.0, 2.0, 2.4}});
        list.cxGrid1->setFocusedCell(1, u"ADI");
        list.s3->trigger();
        list.B1->trigger();
        QCOMPARE(commands, (QList<QVariantList>{{u"Ttumsiparisler"_qs, 8}, {u"Tbakiyesiparisler"_qs}}));
        // Emptied so that the later trigger with no focused row finds nothing.
        f->stok.emptyDataSet();

        // With both hooks cleared, showing the menu disables the two items. Setting the hooks and
        // showing the menu again enables them.
        list.openOrders = nullptr;
        list.openBackorders = nullptr;
        emit list.popstok->aboutToShow();
        QVERIFY(!list.B1->isEnabled()); // nothing to open
        QVERIFY(!list.s3->isEnabled());
        QList<int> orders;
        int backorders = 0;
        list.openOrders = [&](int stokno) { orders << stokno; };
        list.openBackorders = [&] { ++backorders; };
        emit list.popstok->aboutToShow();
        QVERIFY(list.B1->isEnabled());
        QVERIFY(list.s3->isEnabled());
        fillStock(f->stok, {{7, 1.0, 0.0, 0.0, 1.0, 1.2}, {8, 2.0, 0.0, 0.0, 2.0, 2.4}});
        list.s3->trigger(); // no focused row: nothing
        QVERIFY(orders.isEmpty());
        list.cxGrid1->setFocusedCell(1, u"ADI");
        list.s3->trigger();
        list.B1->trigger();
        QCOMPARE(orders, QList<int>{8});
        QCOMPARE(backorders, 1);
    }
};

QTEST_MAIN(TestStokListesi)
#include "tst_stoklistesi.moc"
