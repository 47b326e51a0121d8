// The account statement and its documents: the running balance and its side, which movements open
// which document, the statement tab's grid and a failed load, the invoice and collection windows
// filled from tables, the card payment receipt on disk, and the payment page of the "Sanal Pos" tab.
#include "app/core/clientconfig.h"
#include "app/features/account/cariekstre.h"
#include "app/features/account/evrakayrinti.h"
#include "app/features/account/sanalpos.h"
#include "app/kit/featurehost.h"
#include "app/kit/spreadsheetexport.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "app/window/tform1.h"
#include "client/connection.h"
#include "client/dataset.h"
#include "client/resultvalues.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"
#include "tests/gui/support/readability.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <stdexcept>

using namespace velun;

namespace {

// Given to every dataset the test fills. The expected texts, such as "1.050,50", use its dot for
// thousands and its comma for decimals.
const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);

// The parts of a statement row that differ between cases. turadi decides which document a row
// opens, and idno is what the opener receives.
struct Movement
{
    QString turadi;
    double borc = 0;
    double alacak = 0;
    int idno = 0;
};

// A statement as the server sends it: BAKIYE and D present, with values the client must overwrite.
void fillStatement(MemDataset& ekstre, const QList<Movement>& movements)
{
    // The locale is set before the columns and rows, as in every other fill in this file.
    ekstre.setLocale(kTurkish);
    ekstre.setColumns({{u"CARINO"_qs, FieldType::Int32},
                       {u"TARIH"_qs, FieldType::Text},
                       {u"TURADI"_qs, FieldType::Text},
                       {u"EVRAK"_qs, FieldType::Text},
                       {u"BORC"_qs, FieldType::Double},
                       {u"ALACAK"_qs, FieldType::Double},
                       {u"KUR"_qs, FieldType::Text},
                       {u"BAKIYE"_qs, FieldType::Double},
                       {u"D"_qs, FieldType::Text},
                       {u"IDNO"_qs, FieldType::Int32},
                       {u"ACIKLAMA"_qs, FieldType::Text}});
    // Every movement becomes one row with the same CARINO, date, EVRAK, KUR and ACIKLAMA. BAKIYE
    // 999999 and D "X" are placeholders that the balance computation must replace.
    for (const Movement& m : movements)
        ekstre.appendRow(Row{1, u"15.03.2026"_qs, m.turadi, u"SF2026000123"_qs, m.borc, m.alacak, u"TL"_qs,
                             999999.0, u"X"_qs, m.idno, u"Açıklama"_qs});
    // Leaves the current row at the first row; the checks after BakiyeHesapla expect it still
    // there, or -1 when there are no rows.
    ekstre.first();
}

// Reads one field of every row as a double; the field's index is looked up once, before the loop.
QList<double> column(const MemDataset& d, const QString& field)
{
    QList<double> out;
    const int c = d.columnIndex(field);
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.value(r, c).toDouble();
    return out;
}

QStringList textColumn(const MemDataset& d, const QString& field)
{
    QStringList out;
    const int c = d.columnIndex(field);
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.value(r, c).toString();
    return out;
}

// Lists of different lengths never match. Each pair must differ by less than half a cent, so
// -2e-10 counts as 0 and 100.004 as 100, while 100.005 does not.
bool sameToTheCent(const QList<double>& actual, const QList<double>& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i)
        if (std::abs(actual[i] - expected[i]) >= 0.005)
            return false;
    return true;
}

// Gives deterministic bytes cycling through A to Z, so size 28 gives "ABC…ZAB" and a written file
// can be compared with streamOf(sent) made again; size 0 gives an empty stream.
ByteStream streamOf(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('A' + i % 26);
    return ByteStream(bytes);
}

} // namespace

// Every case that builds a main window calls m_gui.startCase() first, and cleanup() ends it after
// each case and each data row.
class TestCariEkstre : public QObject
{
    Q_OBJECT

    test::MainWindowFixture m_gui;
    // Lives as long as the test object, so the config folder and the documents folder it names
    // stay valid for every case.
    QTemporaryDir m_home;
    QString m_documents;

    // A main window at 1366 × 768 for the given user; the dealer unless a case passes another.
    std::unique_ptr<TForm1> form(const test::User& user = test::User::dealer())
    {
        return m_gui.mainWindow(user, {.size = QSize(1366, 768)});
    }

private slots:
    // Runs once before all cases. prepareProgram comes first, then the user-dirs file and
    // XDG_CONFIG_HOME are set up so that DocumentsFolder(), and through it ReceiptPath, point into
    // this run's own folder.
    void initTestCase()
    {
        test::MainWindowFixture::prepareProgram();
        // The documents folder of the desktop's user dirs, in a folder of this run's own (made by the
        // cases that need it: the receipt must make it when missing).
        QDir(m_home.path()).mkpath(u"config"_qs);
        m_documents = m_home.filePath(u"Belgeler"_qs);
        QFile dirs(m_home.filePath(u"config/user-dirs.dirs"_qs));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        // One line in the user-dirs format, XDG_DOCUMENTS_DIR="<path>", with the path as UTF-8.
        dirs.write("XDG_DOCUMENTS_DIR=\"" + m_documents.toUtf8() + "\"\n");
        dirs.close();
        // Set before DocumentsFolder() is first called, so the check that follows already sees
        // this run's folder.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_qs).toUtf8());
        QCOMPARE(DocumentsFolder(), m_documents);
    }
    // Runs once after the last case, to match prepareProgram.
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }

    // --- The running balance ----------------------------------------------------------------------

    void runningBalance_data()
    {
        // Per-row debit and credit, then the expected balance and side for each row.
        QTest::addColumn<QList<double>>("borc");
        QTest::addColumn<QList<double>>("alacak");
        QTest::addColumn<QList<double>>("bakiye");
        QTest::addColumn<QStringList>("d");
        // 100 − 0 = 100 "B"; 100 − 30 = 70 "B"; 70 − 70 = 0 " "; 0 − 10 = −10 "A". A positive
        // balance reads "B", a negative one "A", and zero a blank.
        QTest::newRow("debit paid off, then a credit")
            << QList<double>{100, 0, 0, 0} << QList<double>{0, 30, 70, 10} << QList<double>{100, 70, 0, -10}
            << QStringList{u"B"_qs, u"B"_qs, u" "_qs, u"A"_qs};
        // −500.25 "A"; −500.25 + 1250.40 = 750.15 "B"; 750.15 − 800.50 = −50.35 "A"; −50.35 + 0.35
        // = −50.00 "A".
        QTest::newRow("credit turning into debit and back")
            << QList<double>{0, 1250.40, 0, 0.35} << QList<double>{500.25, 0, 800.50, 0}
            << QList<double>{-500.25, 750.15, -50.35, -50.00}
            << QStringList{u"A"_qs, u"B"_qs, u"A"_qs, u"A"_qs};
        // 200 − 50 = 150; then 150 + 50 − 200 = 0, which is a blank side.
        QTest::newRow("both sides in one row") << QList<double>{200, 50} << QList<double>{50, 200}
                                               << QList<double>{150, 0} << QStringList{u"B"_qs, u" "_qs};
        // Plain double sums leave about -2e-10 here: the balance must read 0 with no side.
        QTest::newRow("a statement that cancels out")
            << QList<double>{1234567.89, 98765.43, 0} << QList<double>{0, 0, 1333333.32}
            << QList<double>{1234567.89, 1333333.32, 0} << QStringList{u"B"_qs, u"B"_qs, u" "_qs};
        // No rows give no balances and no sides, through both paths.
        QTest::newRow("no movements")
            << QList<double>{} << QList<double>{} << QList<double>{} << QStringList{};
    }
    // The same data goes through RunningBalances on plain pairs and through BakiyeHesapla on a
    // statement dataset; both must agree with the table.
    void runningBalance()
    {
        QFETCH(QList<double>, borc);
        QFETCH(QList<double>, alacak);
        QFETCH(QList<double>, bakiye);
        QFETCH(QStringList, d);

        // The pairs are kept in row order, since each balance carries the previous one forward.
        std::vector<std::pair<double, double>> rows;
        for (qsizetype i = 0; i < borc.size(); ++i)
            rows.emplace_back(borc[i], alacak[i]);
        QList<double> balances;
        QStringList sides;
        for (const RunningBalance& b : RunningBalances(rows)) {
            balances << b.bakiye;
            sides << b.d;
        }
        // On failure only the first computed balance is printed.
        QVERIFY2(sameToTheCent(balances, bakiye), qPrintable(QString::number(balances.value(0))));
        QCOMPARE(sides, d);

        // The same through the statement dataset: the server's BAKIYE and D are overwritten in row order.
        MemDataset ekstre;
        // turadi is the same in every row, since it plays no part in the balance; idno counts from
        // 1.
        QList<Movement> movements;
        for (qsizetype i = 0; i < borc.size(); ++i)
            movements << Movement{u"Satış Faturası"_qs, borc[i], alacak[i], int(i + 1)};
        fillStatement(ekstre, movements);
        BakiyeHesapla(ekstre);
        QVERIFY(sameToTheCent(column(ekstre, u"BAKIYE"_qs), bakiye));
        QCOMPARE(textColumn(ekstre, u"D"_qs), d);
        // After BakiyeHesapla the dataset is back in Browse state with its current row unchanged.
        QCOMPARE(ekstre.state(), MemDataset::State::Browse);
        QCOMPARE(ekstre.currentRow(), ekstre.isEmpty() ? -1 : 0);
    }

    // A table without the balance columns (or no table at all) is left as it is.
    void balanceWithoutItsColumns()
    {
        // A dataset without columns must stay inactive after the call.
        MemDataset none;
        BakiyeHesapla(none);
        QVERIFY(!none.active());

        // BORC and ALACAK without BAKIYE and D: no column is added and the values stay as they
        // were.
        MemDataset partial;
        partial.setColumns({{u"BORC"_qs, FieldType::Double}, {u"ALACAK"_qs, FieldType::Double}});
        partial.appendRow(Row{10.0, 0.0});
        BakiyeHesapla(partial);
        QCOMPARE(partial.columnCount(), 2);
        QCOMPARE(partial.value(0, 0).toDouble(), 10.0);
    }

    // --- Which document a movement opens --------------------------------------------------------

    void classification_data()
    {
        QTest::addColumn<QString>("turadi");
        QTest::addColumn<int>("document");
        // Carried as int so the data table can hold the enum values.
        const int none = int(MovementDocument::None);
        const int collection = int(MovementDocument::Collection);
        const int invoice = int(MovementDocument::Invoice);
        // Collection only for exactly "Tahsilat" or "Tediye": a different case, a blank before or
        // after, or more text afterwards gives None.
        QTest::newRow("Tahsilat") << u"Tahsilat"_qs << collection;
        QTest::newRow("Tediye") << u"Tediye"_qs << collection;
        QTest::newRow("lower case tahsilat") << u"tahsilat"_qs << none;
        QTest::newRow("upper case TEDIYE") << u"TEDIYE"_qs << none;
        QTest::newRow("Tahsilat with a blank after") << u"Tahsilat "_qs << none;
        QTest::newRow("Tediye with a blank before") << u" Tediye"_qs << none;
        QTest::newRow("Tahsilat with more after") << u"Tahsilat (Kredi Kartı)"_qs << none;
        // Otherwise any text containing "Fatura" with that capital F is an invoice, wherever it
        // stands, even "Tahsilat Faturası". Lower-case and all-capital spellings give None.
        QTest::newRow("Satış Faturası") << u"Satış Faturası"_qs << invoice;
        QTest::newRow("İade Faturası") << u"İade Faturası"_qs << invoice;
        QTest::newRow("Fatura alone") << u"Fatura"_qs << invoice;
        QTest::newRow("Fatura in the middle") << u"Alış Faturası İptal"_qs << invoice;
        QTest::newRow("Tahsilat with Fatura in it") << u"Tahsilat Faturası"_qs << invoice;
        QTest::newRow("lower case fatura") << u"satış faturası"_qs << none;
        QTest::newRow("upper case FATURA") << u"SATIŞ FATURASI"_qs << none;
        QTest::newRow("Devir Bakiyesi") << u"Devir Bakiyesi"_qs << none;
        // An empty type gives None.
        QTest::newRow("empty") << QString() << none;
    }
    void classification()
    {
        QFETCH(QString, turadi);
        QFETCH(int, document);
        QCOMPARE(int(ClassifyMovement(turadi)), document);
    }

    // --- The tab ---------------------------------------------------------------------------------

    // The grid over a statement the test fills: its columns, footer sums, no sorting, and
    // "Hareket İncele" opening the document of the focused movement.
    void statementTab()
    {
        // Starts the case before the main window is built.
        m_gui.startCase();
        auto f = form();
        TCariEkstre* tab = f->host()->feature<TCariEkstre>();
        QVERIFY(tab);
        VelunGrid& grid = *tab->cxGrid5;
        QCOMPARE(grid.visibleColumns(),
                 (QStringList{u"TARIH"_qs, u"TURADI"_qs, u"EVRAK"_qs, u"BORC"_qs, u"ALACAK"_qs, u"KUR"_qs,
                              u"BAKIYE"_qs, u"D"_qs, u"ACIKLAMA"_qs}));
        // CARINO and IDNO are neither shown nor offered among the columns a user can add.
        QVERIFY(!grid.customizableColumns().contains(u"CARINO"_qs));
        QVERIFY(!grid.customizableColumns().contains(u"IDNO"_qs));
        // The grid's popup menu holds this one action.
        QCOMPARE(tab->popekstre->actions().size(), 1);
        QCOMPARE(tab->HareketIncele->text(), u"Hareket İncele"_qs);

        // beginLoad, a fill and then finishLoad(false) play a completed load without any server;
        // no dialog may appear and the grid must be enabled again.
        grid.beginLoad(); // as a load starts; the rows come as a completed load fills them
        fillStatement(f->EKSTRE, {{u"Satış Faturası"_qs, 1000.50, 0, 11},
                                  {u"Tahsilat"_qs, 0, 400.25, 12},
                                  {u"tahsilat"_qs, 0, 100, 13},
                                  {u"Tediye"_qs, 50, 0, 14},
                                  {u"İade Faturası"_qs, 0, 700, 15}});
        test::MessageDialogRecorder dialogs;
        tab->finishLoad(false);
        QCOMPARE(dialogs.count(), 0);
        QVERIFY(grid.isEnabled());
        // BORC 1000.50 + 50 = 1050.50 shows as "1.050,50"; ALACAK 400.25 + 100 + 700 = 1200.25.
        QCOMPARE(grid.footerText(u"BORC"), u"1.050,50"_qs);
        QCOMPARE(grid.footerText(u"ALACAK"), u"1.200,25"_qs);
        // After the last row the balance is 1050.50 − 1200.25 = −149.75, so the side is "A".
        QCOMPARE(grid.displayText(4, u"BAKIYE"), u"-149,75"_qs);
        QCOMPARE(grid.displayText(4, u"D"), u"A"_qs);

        // Clicking a header does not reorder the rows: the balance follows the server's order.
        QVERIFY(!grid.view()->isSortingEnabled());
        // Setting the sort indicator on BORC must leave view rows mapped to the same source rows.
        grid.view()->horizontalHeader()->setSortIndicator(grid.columnIndex(u"BORC"), Qt::AscendingOrder);
        QCOMPARE(grid.sourceRowAt(0), 0);
        QCOMPARE(grid.sourceRowAt(4), 4);

        QList<std::pair<QString, int>> opened;
        tab->openInvoice = [&](qint32 idno) { opened.append({u"fatura"_qs, idno}); };
        tab->openCollection = [&](qint32 idno) { opened.append({u"tahsilat"_qs, idno}); };
        // Focuses each row in turn and triggers the action. Row 2's lower-case "tahsilat" opens
        // nothing, which leaves four openings with ids 11, 12, 14 and 15.
        for (int row = 0; row < 5; ++row) {
            grid.setFocusedCell(row, u"TURADI");
            tab->HareketIncele->trigger();
        }
        QCOMPARE(opened,
                 (QList<std::pair<QString, int>>{
                     {u"fatura"_qs, 11}, {u"tahsilat"_qs, 12}, {u"tahsilat"_qs, 14}, {u"fatura"_qs, 15}}));

        // At 1366 × 768 nothing in the grid is cut: dates, amounts, captions, the footer sums.
        f->sPageControl1->setCurrentWidget(f->sccariekstre);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->loading(), 20000); // the load the showing starts (not answered here)
        grid.beginLoad();
        // The widest amounts: debit 1234567.89 + 98765.43 = 1333333.32 against credit 1433333.32
        // leaves −100000.00, shown as "-100.000,00".
        fillStatement(f->EKSTRE, {{u"Devir Bakiyesi"_qs, 1234567.89, 0, 1},
                                  {u"Satış Faturası"_qs, 98765.43, 0, 2},
                                  {u"Tahsilat"_qs, 0, 1433333.32, 3}});
        tab->finishLoad(false);
        QApplication::processEvents();
        // On failure the message lists every cut text, one per line.
        QVERIFY2(test::cutTexts(grid).isEmpty(), qPrintable(test::cutTexts(grid).join(u'\n')));
        // A non-empty result means the screenshot was saved.
        QVERIFY(!test::saveScreenshot(f.get(), u"account-statement"_qs).isEmpty());
        QCOMPARE(grid.displayText(2, u"BAKIYE"), u"-100.000,00"_qs);
    }

    // A load that cannot reach the server keeps the rows it had, computes their balances again and
    // says so once; the grid is usable again.
    void failedLoadKeepsTheRows()
    {
        // The rows filled before the page is shown are the ones the failed load must keep.
        m_gui.startCase();
        auto f = form();
        TCariEkstre* tab = f->host()->feature<TCariEkstre>();
        fillStatement(f->EKSTRE, {{u"Satış Faturası"_qs, 100, 0, 1}, {u"Tahsilat"_qs, 0, 30, 2}});
        // The port is changed on the main window's connection before the page is shown, so the
        // load it starts cannot connect.
        f->bagc.Params.setValue(connparam::Port, u"1"_qs); // nothing listens there
        test::MessageDialogRecorder dialogs;
        f->sPageControl1->setCurrentWidget(f->sccariekstre);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->loading(), 20000);
        // Exactly one error dialog, with this text.
        QCOMPARE(dialogs.texts(), QStringList{u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_qs});
        QCOMPARE(dialogs.last().kind, TMsgDlgType::mtError);
        QCOMPARE(f->EKSTRE.rowCount(), 2);
        // The balances are computed again from the kept rows: 100, then 100 − 30 = 70, both "B".
        QVERIFY(sameToTheCent(column(f->EKSTRE, u"BAKIYE"_qs), {100, 70}));
        QCOMPARE(textColumn(f->EKSTRE, u"D"_qs), (QStringList{u"B"_qs, u"B"_qs}));
        QVERIFY(tab->cxGrid5->isEnabled());
        QCOMPARE(tab->cxGrid5->rowCount(), 2);
    }

    // --- The document windows ------------------------------------------------------------------

    void invoiceWindow()
    {
        // Built without a parent and without a connection; the case fills its tables directly.
        Tayrinti_fatura w(nullptr);
        QCOMPARE(w.windowTitle(), u"Evrak Ayrıntısı"_qs);
        QCOMPARE(w.cxGrid2->visibleColumns(),
                 (QStringList{u"OEMNO"_qs, u"STOKADI"_qs, u"FINISHKOD"_qs, u"MARKA"_qs, u"MODEL"_qs,
                              u"ANAGRUP"_qs, u"BIRIM"_qs, u"STOKHAR_MIKTAR"_qs, u"STOKHAR_TLBIRIMFIYATI"_qs,
                              u"STOKHAR_TLTUTAR"_qs, u"STOKHAR_INDIRIM1"_qs, u"STOKHAR_INDIRIM2"_qs,
                              u"KDV"_qs, u"STOKHAR_TOPLAMINDIRIM"_qs, u"STOKHAR_TOPLAMMASRAF"_qs,
                              u"STOKHAR_NETTLBIRIMFIYATI"_qs, u"STOKHAR_NETTLTUTAR"_qs}));
        // IRSALIYETIP2 can be added by the user although it is hidden; STOKHAR_INDIRIM3 and IDNO
        // are not offered.
        QVERIFY(w.cxGrid2->customizableColumns().contains(u"IRSALIYETIP2"_qs));
        QVERIFY(!w.cxGrid2->customizableColumns().contains(u"STOKHAR_INDIRIM3"_qs));
        QVERIFY(!w.cxGrid2->customizableColumns().contains(u"IDNO"_qs));

        // A load that found nothing to read: the labels stay empty, nothing fails.
        w.Goster();
        QCOMPARE(w.valueLabel(u"Genel Toplam:"_qs)->text(), QString());
        QCOMPARE(w.valueLabel(u"Evrak No:"_qs)->text(), QString());

        // Three lines OEM-0 to OEM-2, with quantities 2, 3 and 4 and net amounts 12345.5, 24691
        // and 37036.5.
        w.fatura.setLocale(kTurkish);
        w.fatura.setColumns({{u"OEMNO"_qs, FieldType::Text},
                             {u"STOKHAR_MIKTAR"_qs, FieldType::Double},
                             {u"STOKHAR_NETTLTUTAR"_qs, FieldType::Double},
                             {u"STOKHAR_HAREKETTARIHI"_qs, FieldType::Text},
                             {u"STOKHAR_HAREKETTIPI2"_qs, FieldType::Text},
                             {u"SATICIADI"_qs, FieldType::Text},
                             {u"EVRAKNO"_qs, FieldType::Text},
                             {u"STOKHAR_VADE"_qs, FieldType::Int32}});
        for (int i = 0; i < 3; ++i)
            w.fatura.appendRow(Row{QString(u"OEM-"_qs + QString::number(i)), 2.0 + i, 12345.5 * (i + 1),
                                   u"15.03.2026"_qs, u"Satış Faturası"_qs, u"Ayşe & Fatma"_qs,
                                   u"SF2026000123"_qs, 60});
        // The single row of totals that fills the summary labels.
        w.alt.setLocale(kTurkish);
        w.alt.setColumns({{u"TOPLAM"_qs, FieldType::Double},
                          {u"TOPLAMINDIRIM"_qs, FieldType::Double},
                          {u"MATRAH"_qs, FieldType::Double},
                          {u"KDVTUTAR"_qs, FieldType::Double},
                          {u"KDVDAHIL"_qs, FieldType::Double}});
        w.alt.appendRow(Row{80000.0, 5926.0, 74074.0, 14814.8, 88888.8});
        w.Goster();
        // Each total shows with two decimals in the Turkish form.
        QCOMPARE(w.valueLabel(u"Toplam:"_qs)->text(), u"80.000,00"_qs);
        QCOMPARE(w.valueLabel(u"İndirim Toplam:"_qs)->text(), u"5.926,00"_qs);
        QCOMPARE(w.valueLabel(u"Ara Toplam:"_qs)->text(), u"74.074,00"_qs);
        QCOMPARE(w.valueLabel(u"Vergi:"_qs)->text(), u"14.814,80"_qs);
        QCOMPARE(w.valueLabel(u"Genel Toplam:"_qs)->text(), u"88.888,80"_qs);
        QVERIFY(w.valueLabel(u"Genel Toplam:"_qs)->font().bold());
        QCOMPARE(w.valueLabel(u"Tarih:"_qs)->text(), u"15.03.2026"_qs);
        QCOMPARE(w.valueLabel(u"Evrak Cinsi:"_qs)->text(), u"Satış Faturası"_qs);
        QCOMPARE(w.valueLabel(u"Temsilci:"_qs)->text(), u"Ayşe & Fatma"_qs);
        // Plain-text format shows "Ayşe & Fatma" exactly as it came from the table.
        QCOMPARE(w.valueLabel(u"Temsilci:"_qs)->textFormat(), Qt::PlainText);
        QCOMPARE(w.valueLabel(u"Evrak No:"_qs)->text(), u"SF2026000123"_qs);
        QCOMPARE(w.valueLabel(u"Vade (Gün):"_qs)->text(), u"60"_qs);
        // The OEMNO footer counts the rows (3); the STOKHAR_MIKTAR footer sums 2 + 3 + 4 = 9 as
        // "9,00".
        QCOMPARE(w.cxGrid2->footerText(u"OEMNO"), u"3"_qs);
        QCOMPARE(w.cxGrid2->footerText(u"STOKHAR_MIKTAR"), u"9,00"_qs);
        // Row 2 holds 12345.5 × 3 = 37036.5.
        QCOMPARE(w.cxGrid2->displayText(2, u"STOKHAR_NETTLTUTAR"), u"37.036,50"_qs);
        // The widest amount shows whole.
        const QFontMetrics metrics(w.cxGrid2->view()->font());
        // The column is at least as wide as the widest amount's text in the grid font.
        QVERIFY(w.cxGrid2->columnWidth(u"STOKHAR_NETTLTUTAR") >= metrics.horizontalAdvance(u"37.036,50"_qs));
        // As it opens on a 1366 × 768 screen: nothing cut.
        w.resize(1366 - 80, 768 - 150);
        w.show();
        QApplication::processEvents();
        QVERIFY2(test::cutTexts(*w.cxGrid2).isEmpty(), qPrintable(test::cutTexts(*w.cxGrid2).join(u'\n')));
        QVERIFY(!test::saveScreenshot(&w, u"invoice-detail"_qs).isEmpty());
    }

    // "PDF Al" only for a collection with a linked card payment.
    void collectionWindow_data()
    {
        // The card payment number given to the window, and whether "PDF Al" should show.
        QTest::addColumn<int>("sirano");
        QTest::addColumn<bool>("pdf");
        QTest::newRow("no card payment") << 0 << false;
        QTest::newRow("card payment 7") << 7 << true;
    }
    void collectionWindow()
    {
        QFETCH(int, sirano);
        QFETCH(bool, pdf);
        Tayrinti_tahsilat w(nullptr);
        QCOMPARE(w.windowTitle(), u"Evrak Ayrıntı"_qs);
        // The button is hidden until Goster decides on it.
        QVERIFY(w.belgeyaz->isHidden());
        QCOMPARE(w.belgeyaz->text(), u"PDF Al"_qs);
        QCOMPARE(w.cxGrid2->visibleColumns(),
                 (QStringList{u"Tarih"_qs, u"Türü"_qs, u"Cins"_qs, u"Vade"_qs, u"Tutar"_qs, u"Açıklama"_qs}));
        // EvrakNo, Ref and Saat can be added by the user although they are not shown.
        QCOMPARE(w.cxGrid2->customizableColumns(),
                 (QStringList{u"Tarih"_qs, u"Türü"_qs, u"Cins"_qs, u"EvrakNo"_qs, u"Vade"_qs, u"Tutar"_qs,
                              u"Açıklama"_qs, u"Ref"_qs, u"Saat"_qs}));
        const QTableView* view = w.cxGrid2->view();
        // The header shows the Turkish caption exactly as it is.
        QCOMPARE(view->model()->headerData(w.cxGrid2->columnIndex(u"Türü"), Qt::Horizontal).toString(),
                 u"Türü"_qs);
        // Set before Goster, which uses it to show or hide the button: 0 keeps it hidden, 7 shows
        // it.
        w.sirano = sirano;
        w.TAH.setLocale(kTurkish);
        w.TAH.setColumns({{u"Tarih"_qs, FieldType::Text},
                          {u"Türü"_qs, FieldType::Text},
                          {u"Cins"_qs, FieldType::Text},
                          {u"EvrakNo"_qs, FieldType::Text},
                          {u"Vade"_qs, FieldType::Text},
                          {u"Tutar"_qs, FieldType::Double},
                          {u"Kur"_qs, FieldType::Text},
                          {u"KurTL"_qs, FieldType::Double},
                          {u"Açıklama"_qs, FieldType::Text},
                          {u"Döviz Tutar"_qs, FieldType::Double},
                          {u"Ref"_qs, FieldType::Text},
                          {u"Saat"_qs, FieldType::Text}});
        // One collection row; Tutar 125430.75 must show as "125.430,75".
        w.TAH.appendRow(Row{u"15.03.2026"_qs, u"Tahsilat"_qs, u"Kredi Kartı"_qs, u"SPOS000001"_qs,
                            u"15.03.2026"_qs, 125430.75, u"TL"_qs, 1.0, u"Sanal pos ile ödeme"_qs, 0.0,
                            u"R1"_qs, u"10:42"_qs});
        w.Goster();
        QCOMPARE(!w.belgeyaz->isHidden(), pdf);
        QCOMPARE(w.cxGrid2->displayText(0, u"Tutar"), u"125.430,75"_qs);
        w.show();
        QApplication::processEvents();
        QVERIFY2(test::cutTexts(*w.cxGrid2).isEmpty(), qPrintable(test::cutTexts(*w.cxGrid2).join(u'\n')));
        // A screenshot is saved only for the row where the button shows.
        if (pdf)
            QVERIFY(!test::saveScreenshot(&w, u"collection-detail"_qs).isEmpty());
    }

    // "PDF Al" on a connection that cannot be opened: the error reaches the caller (the default error
    // handler), the older receipt is gone and nothing is opened.
    void receiptWithoutConnection()
    {
        Tayrinti_tahsilat w(nullptr);
        ServerConnection con;
        con.Params.setValue(connparam::HostName, u"127.0.0.1"_qs);
        con.Params.setValue(connparam::Port, u"1"_qs); // nothing listens there
        // The window uses this connection, whose port has no listener.
        w.con = &con;
        w.sirano = 9;
        QStringList opened;
        w.openFile = [&](const QString& path) { opened << path; };
        // The same path the receipt would be written to, in this run's documents folder.
        const QString path = ReceiptPath(9);
        // An older receipt is put there first, to prove it is removed even when the call fails.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("%PDF-1.4 eski makbuz");
        old.close();
        bool raised = false;
        // The failure must come out of belgeyazClick as a std::exception.
        try {
            w.belgeyazClick();
        } catch (const std::exception&) {
            raised = true;
        }
        QVERIFY(raised);
        // The older file is gone and openFile was never called.
        QVERIFY(!QFile::exists(path));
        QVERIFY(opened.isEmpty());
    }

    // "Excel Kaydet" in both windows: the grid to the chosen name as .xls; a cancelled dialog writes nothing.
    void excelExport_data()
    {
        // Which window exports, and whether the save dialog is cancelled.
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("invoice, saved") << true << false;
        QTest::newRow("invoice, cancelled") << true << true;
        QTest::newRow("collection, saved") << false << false;
        QTest::newRow("collection, cancelled") << false << true;
    }
    void excelExport()
    {
        QFETCH(bool, invoice);
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        // The user picks ".xlsx"; the export must write "ekstre.xls" beside it.
        const QString chosen = dir.filePath(u"ekstre.xlsx"_qs);
        QString filter;
        // Stands in for the save dialog: records the name filter it was asked with and returns no
        // name when the row cancels. The hook in place before is kept so it can be put back.
        const SaveDialogHook previous =
            setSaveDialogHook([&](const SaveDialogRequest& request) -> std::optional<QString> {
                filter = request.nameFilter;
                if (cancel)
                    return std::nullopt;
                return chosen;
            });
        // Both windows are built in every row; only the one the row names is filled and used.
        Tayrinti_fatura fatura(nullptr);
        Tayrinti_tahsilat tahsilat(nullptr);
        if (invoice) {
            fatura.fatura.setColumns(
                {{u"OEMNO"_qs, FieldType::Text}, {u"STOKHAR_MIKTAR"_qs, FieldType::Double}});
            fatura.fatura.appendRow(Row{u"OEM-1"_qs, 2.0});
            fatura.ExcelKaydet->click();
        } else {
            tahsilat.TAH.setColumns({{u"Tarih"_qs, FieldType::Text}, {u"Tutar"_qs, FieldType::Double}});
            tahsilat.TAH.appendRow(Row{u"15.03.2026"_qs, 2500.0});
            tahsilat.ExcelKaydet->click();
        }
        // Put back before any check, so a failing check cannot leave this hook in place for later
        // cases.
        setSaveDialogHook(previous);
        QVERIFY2(filter.contains(u"*.xls*"_qs), qPrintable(filter));
        if (cancel) {
            // A cancelled dialog leaves the folder empty: nothing is written under any name.
            QVERIFY(QDir(dir.path()).isEmpty());
        } else {
            QVERIFY(QFileInfo(dir.filePath(u"ekstre.xls"_qs)).size() > 0);
        }
    }

    // --- The receipt -----------------------------------------------------------------------------

    void receiptPath()
    {
        // Removes the documents folder first, so ReceiptPath must make it again.
        QDir(m_documents).removeRecursively();
        const QString path = ReceiptPath(42);
        // The documents folder, then "sanalposodeme", the number and ".pdf".
        QCOMPARE(path, m_documents + u"/sanalposodeme42.pdf"_qs);
        QVERIFY(QFileInfo(m_documents).isDir()); // made for a user who never had one
    }

    void receipt_data()
    {
        // Bytes the stream carries, the length the call announces, whether the call throws, and
        // whether a file must remain.
        QTest::addColumn<qsizetype>("sent");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("written");
        // Exactly 1024 and 2048 bytes, and one byte short of 2048, sit on and beside the names'
        // block boundaries.
        QTest::newRow("whole") << qsizetype(3000) << qint64(3000) << false << true;
        QTest::newRow("whole, one block exactly") << qsizetype(1024) << qint64(1024) << false << true;
        QTest::newRow("whole, two blocks exactly") << qsizetype(2048) << qint64(2048) << false << true;
        QTest::newRow("short") << qsizetype(2500) << qint64(3000) << false << false;
        QTest::newRow("short by one byte") << qsizetype(2047) << qint64(2048) << false << false;
        QTest::newRow("longer than announced") << qsizetype(3000) << qint64(2500) << false << false;
        // A length of 0 means no receipt, even when bytes arrive.
        QTest::newRow("no receipt: length 0") << qsizetype(0) << qint64(0) << false << false;
        QTest::newRow("bytes but length 0") << qsizetype(500) << qint64(0) << false << false;
        // A throwing call must make SaveReceipt return false; it must not let the exception out.
        QTest::newRow("the call fails") << qsizetype(3000) << qint64(3000) << true << false;
    }
    void receipt()
    {
        QFETCH(qsizetype, sent);
        QFETCH(qint64, announced);
        QFETCH(bool, throws);
        QFETCH(bool, written);
        const QString path = ReceiptPath(7);
        // An older receipt of the same payment is there: it never stands for this one.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("%PDF-1.4 eski makbuz");
        old.close();

        // The callback reports the announced length through its reference argument and returns the
        // stream. SaveReceipt returns whether a file exists afterwards.
        const bool exists = SaveReceipt(path, [&](qint64& boy) {
            if (throws)
                throw std::runtime_error("bağlantı koptu");
            boy = announced;
            return streamOf(sent);
        });
        QCOMPARE(exists, written);
        // In every row that writes nothing, the older receipt is gone as well.
        QCOMPARE(QFile::exists(path), written);
        if (written) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The file must hold exactly the bytes sent.
            QCOMPARE(f.readAll(), streamOf(sent).bytes());
        }
        // Removed so each row starts from the older receipt it writes itself.
        QFile::remove(path);
    }

    // --- "Sanal Pos" -------------------------------------------------------------------------------

    void paymentAddress()
    {
        // The host and the customer number go into an https address with a carinosu query.
        const QString address = PaymentAddress(u"odeme.example.com"_qs, 1234);
        QCOMPARE(address, u"https://odeme.example.com/onlineodeme.aspx?carinosu=1234"_qs);
        const QUrl url(address);
        QCOMPARE(url.scheme(), u"https"_qs);
        QCOMPARE(url.path(), u"/onlineodeme.aspx"_qs);
        QCOMPARE(QUrlQuery(url).queryItemValue(u"carinosu"_qs), u"1234"_qs);
        // UrlEncode leaves this address unchanged.
        QCOMPARE(UrlEncode(address), address);
    }

    // Each showing of the tab starts the browser with the current customer's page; a customer
    // chosen meanwhile is the one the next showing pays for.
    void paymentTabStartsTheBrowser()
    {
        m_gui.startCase();
        // A representative working for customer 1234.
        auto f = form(test::User::representative(1234));
        TSanalPos* pos = f->host()->feature<TSanalPos>();
        QVERIFY(pos);
        // Padded with blanks and a tab; the program is started with these trimmed away.
        pos->findBrowser = [] { return u"  /usr/bin/chromium \t"_qs; };
        QList<std::pair<QString, QStringList>> started;
        // Records every start instead of running the program, and reports it as started.
        const ProgramStartHook previous =
            setProgramStartHook([&](const QString& program, const QStringList& args) {
                started.append({program, args});
                return true;
            });
        test::MessageDialogRecorder dialogs;
        // Show, leave, switch to customer 5678 and show again: two starts, the first for 1234 and
        // the second for 5678.
        f->sPageControl1->setCurrentWidget(f->skredikarti);
        f->sPageControl1->setCurrentWidget(f->sstoklistesi);
        f->sbilgi.setCARINO(5678);
        f->sPageControl1->setCurrentWidget(f->skredikarti);
        setProgramStartHook(previous);

        // The expected page is built from the configured web host, not from a fixed name.
        const QString page = u"https://"_qs + config::webHost() + u"/onlineodeme.aspx?carinosu="_qs;
        QCOMPARE(started.size(), 2);
        QCOMPARE(started[0].first, u"/usr/bin/chromium"_qs);
        QCOMPARE(started[0].second, (QStringList{u"--start-maximized"_qs, page + u"1234"_qs}));
        QCOMPARE(QUrlQuery(QUrl(started[0].second.last())).queryItemValue(u"carinosu"_qs), u"1234"_qs);
        QCOMPARE(started[1].second, (QStringList{u"--start-maximized"_qs, page + u"5678"_qs}));
        QCOMPARE(dialogs.count(), 0);
        // The payment tab stays the current page after the browser starts.
        QCOMPARE(f->sPageControl1->currentWidget(), f->skredikarti);
    }

    // Without Chrome or Chromium the warning comes every time, and nothing starts.
    void paymentTabWithoutBrowser()
    {
        m_gui.startCase();
        auto f = form(test::User::representative(1234));
        TSanalPos* pos = f->host()->feature<TSanalPos>();
        // A path of blanks only counts as no browser found.
        pos->findBrowser = [] { return u"   "_qs; };
        int started = 0;
        const ProgramStartHook previous = setProgramStartHook([&](const QString&, const QStringList&) {
            ++started;
            return true;
        });
        test::MessageDialogRecorder dialogs;
        f->sPageControl1->setCurrentWidget(f->skredikarti);
        f->sPageControl1->setCurrentWidget(f->sstoklistesi);
        f->sPageControl1->setCurrentWidget(f->skredikarti);
        setProgramStartHook(previous);

        QCOMPARE(started, 0);
        // Two showings give two warnings, the same one each time.
        QCOMPARE(dialogs.count(), 2);
        const MessageDialogRequest warning = dialogs.last();
        QCOMPARE(warning.text,
                 u"Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz !\r\nLütfen Windows'u güncelleyiniz"_qs);
        QCOMPARE(warning.kind, TMsgDlgType::mtWarning);
        QCOMPARE(warning.buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        QCOMPARE(warning.caption, u"Uyarı"_qs);
    }

    // Ends the case after every case and data row; cases that never started one rely on endCase
    // accepting that.
    void cleanup() { m_gui.endCase(); }
};

// Creates the application and runs every private slot as a test.
QTEST_MAIN(TestCariEkstre)
#include "tst_cariekstre.moc"
