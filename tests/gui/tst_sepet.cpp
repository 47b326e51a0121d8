// The basket tab and the order form against the real server: reload and caption, the selection
// mark sent at once, deletes with their questions, the four send checks in order, and a sent order
// that lands in the server's store.
#include "app/features/catalogue/siparisformu.h"
#include "app/features/catalogue/tonaysip.h"
#include "app/features/catalogue/tsepet.h"
#include "app/kit/featurehost.h"
#include "app/kit/gridfilter.h"
#include "app/kit/velungrid.h"
#include "app/window/tform1.h"
#include "client/dataset.h"
#include "client/datasetmodel.h"
#include "client/displayformat.h"
#include "client/servermethods1client.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace velun;

// Drives the basket tab and order form of a main window connected to the server, and checks both
// the widgets and the server's store.
class TestSepet : public QObject
{
    Q_OBJECT

    test::MainWindowFixture m_gui;

    // The basket dataset gets a Turkish locale, so money labels use a decimal comma such as
    // "0,00".
    std::unique_ptr<TForm1> form()
    {
        auto f = m_gui.mainWindow();
        f->sepet.setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
        return f;
    }
    // Returns the first column of the first result row, or -1 when the query yields no row.
    int storeCount(const QString& sql)
    {
        QSqlDatabase db = m_gui.server().database().connection();
        QSqlQuery q(db);
        q.exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // The basket tab caption reads "<line count>=Sepet".
    QString caption(TForm1& f) { return f.sPageControl1->tabText(f.sPageControl1->indexOf(f.ssepet)); }

private slots:
    void initTestCase() { test::MainWindowFixture::prepareProgram(); }
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }
    void init() { m_gui.startCase(); }
    void cleanup() { m_gui.endCase(); }

    void showingTheTabLoadsBasketTotalsAndChoices()
    {
        auto f = form();
        f->sPageControl1->setCurrentWidget(f->ssepet);
        TSepet& s = *f->host()->feature<TSepet>();
        QVERIFY(f->sepet.active());
        QCOMPARE(caption(*f), QString::number(f->sepet.RecordCount()) + u"=Sepet"_qs);
        // The grand-total label must match totals recomputed from the dataset, formatted with the
        // money format and the dataset's locale.
        const BasketTotals t = ComputeBasketTotals(f->sepet);
        QCOMPARE(s.geneltoplaml->text(), FormatFloat(kMoneyDisplayFormat, t.grand, f->sepet.locale()));
        // Delivery options with the second preselected; no cargo kind yet.
        TSiparisFormu& o = *s.siparisFormu;
        QVERIFY(o.teslimSecenekleri->buttons().size() >= 1);
        QVERIFY(o.teslimSecenekleri->checkedButton());
        QVERIFY(!o.kargoTurleri->checkedButton());
        // Every option reads whole ("Kargo ile Gönder", not "Kargo ile Gönde").
        QApplication::processEvents();
        // A button narrower than its size hint would show a cut caption.
        for (QButtonGroup* group : {o.teslimSecenekleri, o.kargoTurleri})
            for (QAbstractButton* b : group->buttons())
                QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
    }

    // Each step clears only the check that just failed, so the next message appears. The order is:
    // nothing to send, delivery state, cargo kind, cargo.
    void sendChecksInOrder()
    {
        test::MessageDialogRecorder dialogs;
        auto f = form();
        f->sPageControl1->setCurrentWidget(f->ssepet);
        TSepet& s = *f->host()->feature<TSepet>();
        TSiparisFormu& o = *s.siparisFormu;
        s.Button5Click(); // nothing selected
        o.Button1Click();
        QCOMPARE(dialogs.texts().last(), u"Gönderilecek Parça Yok "_qs);
        QCOMPARE(s.geneltoplaml->text(), u"0,00"_qs);
        // After this, the nothing-to-send check no longer fires.
        s.Button4Click();
        // An exclusive group will not uncheck its checked button. Exclusivity is lifted to clear
        // every option, then restored.
        o.teslimSecenekleri->setExclusive(false);
        for (QAbstractButton* b : o.teslimSecenekleri->buttons())
            b->setChecked(false);
        o.teslimSecenekleri->setExclusive(true);
        o.Button1Click();
        QCOMPARE(dialogs.texts().last(), u"Lütfen Teslim Durumu Seçiniz !"_qs);
        o.teslimSecenekleri->buttons().first()->setChecked(true);
        o.Button1Click();
        QCOMPARE(dialogs.texts().last(), u"Lütfen Kargo Türünü Seçiniz !"_qs);
        o.kargoTurleri->buttons().first()->setChecked(true);
        // An empty cargo list leaves only the last check to fail. The message's double space is
        // part of the expected text.
        o.kargocombo->clear();
        o.Button1Click();
        QCOMPARE(dialogs.texts().last(), u"Lütfen Kargo  Seçiniz !"_qs);
    }

    void selectionMarkIsSentAtOnce()
    {
        auto f = form();
        f->sPageControl1->setCurrentWidget(f->ssepet);
        TSepet& s = *f->host()->feature<TSepet>();
        s.Button4Click();
        QVERIFY(f->sepet.RecordCount() > 0);
        const int sirano = f->sepet.value(0, f->sepet.columnIndex(u"SIRANO")).toInt();
        s.cxGrid2->setFocusedCell(0, u"SEC");
        // Changes the mark of the focused line. The store holds 0 for it right away, and a reload
        // reads the same 0 back.
        s.Deitir1Click();
        QCOMPARE(storeCount(u"SELECT SEC FROM sepet WHERE SIRANO = %1"_qs.arg(sirano)), 0);
        s.ReloadBasket(); // the server kept the mark
        // Finds the line again by SIRANO, since a reload may change row positions.
        f->sepet.locate(u"SIRANO"_qs, sirano);
        QCOMPARE(f->sepet.fieldByName(u"SEC").toInt(), 0);
    }

    // A click on the "Seç" check box changes the mark once and sends it; a double click is two clicks.
    void checkBoxTogglesOnASingleClick()
    {
        auto f = form();
        f->sPageControl1->setCurrentWidget(f->ssepet);
        TSepet& s = *f->host()->feature<TSepet>();
        s.Button4Click();
        QVERIFY(f->sepet.RecordCount() > 0);
        const int sirano = f->sepet.value(0, f->sepet.columnIndex(u"SIRANO")).toInt();
        const QString markSql = u"SELECT SEC FROM sepet WHERE SIRANO = %1"_qs.arg(sirano);
        QTableView* view = s.cxGrid2->view();
        const QRect cell = view->visualRect(view->model()->index(0, s.cxGrid2->columnIndex(u"SEC")));
        QVERIFY(cell.isValid());
        const QString grandBefore = s.geneltoplaml->text();

        // The first click takes the mark from 1 to 0, both in the store and in the dataset, and
        // the grand total changes.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(storeCount(markSql), 0);
        QCOMPARE(f->sepet.fieldByName(u"SEC").toInt(), 0);
        QVERIFY(s.geneltoplaml->text() != grandBefore); // the totals follow the mark

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(storeCount(markSql), 1);
        QCOMPARE(s.geneltoplaml->text(), grandBefore);

        // A double click toggles twice, so the stored mark ends where it started, at 1.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(storeCount(markSql), 1);
    }

    // Qt's model checker on the basket grid's dataset model and filter proxy while a user works the
    // basket against the server: the load, marks clicked, a filter, a sort by a header click, a
    // reload while filtered and sorted, a deleted line, every mark changed.
    void basketGridModelsHoldTogether()
    {
        test::MessageDialogRecorder dialogs;
        auto f = form();
        TSepet& s = *f->host()->feature<TSepet>();
        VelunGrid& grid = *s.cxGrid2;
        using Tester = QAbstractItemModelTester;
        // Both testers check the model rules on every change signal and report a broken rule as a
        // QtTest failure.
        Tester modelTester(grid.model(), Tester::FailureReportingMode::QtTest);
        Tester proxyTester(grid.proxy(), Tester::FailureReportingMode::QtTest);
        QTableView* view = grid.view();
        // Clicks the "SEC" cell of a view row, which under filter and sort is a proxy row, not a
        // dataset row.
        const auto clickMark = [&](int viewRow) {
            const QRect cell = view->visualRect(grid.proxy()->index(viewRow, grid.columnIndex(u"SEC")));
            QVERIFY(cell.isValid());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        };
        // Every shown row must map to a dataset row in range and display that row's STOKADI text.
        const auto shownMatchesTheData = [&] {
            for (int r = 0; r < grid.rowCount(); ++r) {
                const int row = grid.sourceRowAt(r);
                QVERIFY(row >= 0 && row < f->sepet.RecordCount());
                QCOMPARE(grid.proxy()->index(r, grid.columnIndex(u"STOKADI")).data().toString(),
                         f->sepet.displayText(row, f->sepet.columnIndex(u"STOKADI")));
            }
        };

        f->sPageControl1->setCurrentWidget(f->ssepet);
        // More than two lines are needed, so that two marks can be clicked and a line deleted with
        // rows left over.
        QVERIFY(f->sepet.RecordCount() > 2);
        s.Button4Click();
        clickMark(0);
        clickMark(1);
        shownMatchesTheData();

        // Filters SEC to its first offered value, so some rows remain.
        grid.setColumnFilter(u"SEC", grid.filterValues(u"SEC").mid(0, 1));
        QVERIFY(grid.rowCount() > 0);
        QHeaderView* header = view->horizontalHeader();
        const int name = grid.columnIndex(u"STOKADI");
        // Clicks 8 pixels into the STOKADI header section, which sorts by that column.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(name) + 8, header->height() / 2));
        QCOMPARE(header->sortIndicatorSection(), name);
        clickMark(0);
        shownMatchesTheData();

        s.ReloadBasket();
        shownMatchesTheData();
        grid.clearFilters();
        QCOMPARE(grid.rowCount(), f->sepet.RecordCount());
        const int before = f->sepet.RecordCount();
        // Focuses the dataset row behind view row 0, since the grid is addressed by source row.
        grid.setFocusedCell(grid.sourceRowAt(0), u"STOKADI");
        // Answers the coming delete question with Yes.
        dialogs.answerNext(TMsgDlgBtn::mbYes);
        s.SatrSil1Click();
        QCOMPARE(f->sepet.RecordCount(), before - 1);
        // Afterwards the grid must still show one row per dataset record.
        s.Button5Click();
        QCOMPARE(grid.rowCount(), f->sepet.RecordCount());
        shownMatchesTheData();
    }

    void deletesAskFirst()
    {
        test::MessageDialogRecorder dialogs;
        auto f = form();
        f->sPageControl1->setCurrentWidget(f->ssepet);
        TSepet& s = *f->host()->feature<TSepet>();
        const int before = f->sepet.RecordCount();
        QVERIFY(before > 1);
        // A No to "delete all" keeps every line.
        dialogs.answerNext(TMsgDlgBtn::mbNo);
        s.HepsiniSil1Click();
        QCOMPARE(f->sepet.RecordCount(), before);
        s.cxGrid2->setFocusedCell(0, u"STOKADI");
        dialogs.answerNext(TMsgDlgBtn::mbYes);
        // A Yes deletes one line, updates the caption, and reports "Satır silindi !".
        s.SatrSil1Click();
        QCOMPARE(f->sepet.RecordCount(), before - 1);
        QCOMPARE(caption(*f), QString::number(before - 1) + u"=Sepet"_qs);
        QCOMPARE(dialogs.texts().last(), u"Satır silindi !"_qs);
    }

    void screenshots()
    {
        // A fixed screen width of 1920 for the screenshots, reset to nullptr at the end.
        SetScreenWidthSource([] { return 1920; });
        auto f = form();
        f->writeHeader(f->sbilgi);
        TSepet& s = *f->host()->feature<TSepet>();
        f->resize(1600, 800);
        f->sPageControl1->setCurrentWidget(f->ssepet);
        s.Button4Click();
        QVERIFY(!test::saveScreenshot(f.get(), u"basket"_qs).isEmpty());
        TSiparisFormu& o = *s.siparisFormu;
        o.kargoTurleri->buttons().first()->click();
        o.aciklamagir->setPlainText(u"Öğleden önce teslim lütfen"_qs);
        // The confirmation dialog is captured and then rejected, so no order is sent.
        test::onNextModal([](QWidget* w) {
            QVERIFY(!test::saveScreenshot(w, u"order-confirmation"_qs).isEmpty());
            qobject_cast<QDialog*>(w)->reject();
        });
        test::MessageDialogRecorder dialogs;
        o.Button1Click();
        SetScreenWidthSource(nullptr);
    }

    void sentOrderLandsInTheStore()
    {
        test::MessageDialogRecorder dialogs;
        auto f = form();
        f->sPageControl1->setCurrentWidget(f->ssepet);
        TSepet& s = *f->host()->feature<TSepet>();
        TSiparisFormu& o = *s.siparisFormu;
        s.Button4Click();
        const int lines = f->sepet.RecordCount();
        QVERIFY(lines > 0);
        const int ordersBefore = storeCount(u"SELECT COUNT(*) FROM siparisler"_qs);
        o.kargoTurleri->buttons().first()->click();
        QVERIFY(o.kargocombo->count() > 0);
        o.aciklamagir->setPlainText(u"Acil, öğleden önce lütfen"_qs);
        // Read before sending, since a sent order empties the basket.
        const QString grand = s.geneltoplaml->text(); // as the basket tab shows it
        QString summary;
        // Accepts the confirmation after keeping its summary, which must name the user, show the
        // basket's grand total, and end with the note.
        test::onNextModal([&](QWidget* w) {
            auto* onay = qobject_cast<TONAYSIP*>(w);
            QVERIFY(onay);
            summary = onay->Label2->text();
            onay->accept();
        });
        o.Button1Click();
        QVERIFY(summary.startsWith(u"Kullanıcı: DEMO\nCari     : "_qs));
        QVERIFY(summary.contains(u"\nTutar    : "_qs + grand + u'\n'));
        QVERIFY(summary.endsWith(u"Açıklama : Acil, öğleden önce lütfen"_qs));
        QCOMPARE(dialogs.texts().last(), u"Siparişiniz Gönderildi !"_qs);
        // Exactly one new order in the store, carrying the typed note. The basket and note field
        // are empty afterwards.
        QCOMPARE(storeCount(u"SELECT COUNT(*) FROM siparisler"_qs), ordersBefore + 1);
        QCOMPARE(storeCount(u"SELECT COUNT(*) FROM siparisler WHERE VERENINNOTU = 'Acil, öğleden önce lütfen'"_qs), 1);
        QCOMPARE(f->sepet.RecordCount(), 0); // the sent lines left the basket
        QVERIFY(o.aciklamagir->toPlainText().isEmpty());
    }
};

QTEST_MAIN(TestSepet)
#include "tst_sepet.moc"
