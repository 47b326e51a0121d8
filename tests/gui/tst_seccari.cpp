// The customer selection: the details of the focused customer, choosing one into the login record,
// "Vazgeç", and the reports' files in the documents folder.
#include "app/features/account/tseccari.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"
#include "tests/support/testserver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace velun;

namespace {

// Fills a window's customer dataset by hand with twelve columns and a Turkish locale. Row 0 is a
// complete customer with number 15. Row 1 has customer number 0, which the tests use as a row that
// cannot be chosen or reported on.
void fillCustomers(MemDataset& cariler)
{
    cariler.setColumns({{u"CARINO"_qs, FieldType::Int32},
                        {u"CARIKOD"_qs, FieldType::Text},
                        {u"CARIADI"_qs, FieldType::Text},
                        {u"SATICISI"_qs, FieldType::Text},
                        {u"TLBAKIYE"_qs, FieldType::Double},
                        {u"DURUM"_qs, FieldType::Text},
                        {u"ADRES1"_qs, FieldType::Text},
                        {u"ADRES2"_qs, FieldType::Text},
                        {u"ILCE"_qs, FieldType::Text},
                        {u"IL"_qs, FieldType::Text},
                        {u"VERGIDAIRESI"_qs, FieldType::Text},
                        {u"VERGINO"_qs, FieldType::Text}});
    // The Turkish locale is what makes the balance read "12.345,60" in the details test.
    cariler.setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    cariler.appendRow(Row{15, u"120.01.015"_qs, u"ÖZ KARDEŞLER & ORTAKLARI"_qs, u"AHMET YILMAZ"_qs, 12345.6,
                          u"Borçlu"_qs, u"Sanayi Sitesi"_qs, u"3. Blok No 5"_qs, u"Şahinbey"_qs,
                          u"Gaziantep"_qs, u"Şehitkamil"_qs, u"1234567890"_qs});
    // Customer number 0 with otherwise empty fields; choosing() and customerReportsNeedACustomer()
    // focus this row to see it refused.
    cariler.appendRow(Row{0, u"ÖRNEK"_qs, u"SEÇİLEMEZ"_qs, u"."_qs, 0.0, u""_qs, u""_qs, u""_qs, u""_qs,
                          u""_qs, u""_qs, u""_qs});
}

// The selection window on the real server, for the user the machine is registered to.
struct ServerCase
{
    // Members are built in order: the server first, so the constructor body can read its host and
    // port. The window is last, so it is destroyed first while the connection and login record it
    // points to still exist.
    test::TestServer server{{.copyOfDemoStore = true}};
    ServerConnection bag;
    TSonucBilgisi bilgi;
    Tseccari w{nullptr};

    // Points the connection at the test server, fills the login record as the given machine would
    // log in, and hands both to the window by pointer.
    explicit ServerCase(const QString& machine)
    {
        bag.Params.setValue(connparam::HostName, server.host());
        bag.Params.setValue(connparam::Port, QString::number(server.port()));
        bilgi = test::loginRecord(server, machine);
        w.bag = &bag;
        w.bilgim = &bilgi;
    }

    // Customer numbers of the window's dataset, in the order its rows hold them.
    QList<int> shownCustomers() const
    {
        QList<int> numbers;
        const int c = w.CARILER.columnIndex(u"CARINO");
        for (int r = 0; r < w.CARILER.rowCount(); ++r)
            numbers << w.CARILER.value(r, c).toInt();
        return numbers;
    }

    // Reads customer numbers straight from the server's store. The condition is appended as raw
    // SQL and the bind values are positional. The ORDER BY CARINO result compares directly with
    // sorted(shownCustomers()).
    QList<int> storedCustomers(const QString& where, const QVariantList& binds = {})
    {
        QSqlQuery q(server.database().connection());
        q.prepare(u"SELECT CARINO FROM cariler WHERE "_qs + where + u" ORDER BY CARINO"_qs);
        for (const QVariant& b : binds)
            q.addBindValue(b);
        // An SQL error stops the whole run rather than only this case.
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
        QList<int> numbers;
        while (q.next())
            numbers << q.value(0).toInt();
        return numbers;
    }
};

// Takes the list by value, so the caller's list keeps its order.
QList<int> sorted(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Extracts a PDF's text in layout mode to standard output ("-"). On a timeout of 30 seconds or a
// nonzero exit, it returns a "pdftotext failed" message instead, so the title check fails and
// prints that message.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(u"pdftotext"_qs, {u"-layout"_qs, path, u"-"_qs});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return u"pdftotext failed: "_qs + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestSeccari : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Documents folder inside the temporary home. reportsArriveAsPdf deletes it before each row.
    QString m_documents;

private slots:
    // Writes a user-dirs file into a private config folder and points XDG_CONFIG_HOME at it, so
    // DocumentsFolder() resolves to m_documents. The final compare confirms that before any report
    // test relies on it.
    void initTestCase()
    {
        // The documents folder of the desktop's user dirs, in a folder of this run's own.
        QDir(m_home.path()).mkpath(u"config"_qs);
        m_documents = m_home.filePath(u"Belgeler"_qs);
        QDir().mkpath(m_documents);
        QFile dirs(m_home.filePath(u"config/user-dirs.dirs"_qs));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + m_documents.toUtf8() + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_qs).toUtf8());
        QCOMPARE(DocumentsFolder(), m_documents);
    }

    // The details panel stays hidden until a row is focused. Address lines are joined with
    // newlines and end in district/province. The tax field is office/number. The balance is
    // formatted with Turkish grouping and followed by the DURUM text.
    void detailsOfTheFocusedCustomer()
    {
        Tseccari w(nullptr);
        QVERIFY(w.cariBilgileri->isHidden());
        fillCustomers(w.CARILER);
        w.cxGrid1->setFocusedCell(0, u"CARIKOD");
        QVERIFY(!w.cariBilgileri->isHidden());
        QCOMPARE(w.detail(u"CariKod:"_qs), u"120.01.015"_qs);
        QCOMPARE(w.detail(u"Cari Adı:"_qs), u"ÖZ KARDEŞLER & ORTAKLARI"_qs);
        QCOMPARE(w.detail(u"Adres:"_qs), u"Sanayi Sitesi\n3. Blok No 5\nŞahinbey/Gaziantep"_qs);
        QCOMPARE(w.detail(u"Vergi D.:"_qs), u"Şehitkamil/1234567890"_qs);
        QCOMPARE(w.detail(u"Bakiye:"_qs), u"12.345,60 Borçlu"_qs);
    }

    // Choosing writes the customer into the login record; a row without a customer number is not chosen.
    void choosing()
    {
        // The login record starts at customer 7, so a refused choice shows as an unchanged 7.
        TSonucBilgisi bilgi;
        bilgi.setCARINO(7);
        Tseccari w(nullptr);
        w.bilgim = &bilgi;
        fillCustomers(w.CARILER);
        w.show();
        // With no focused row, Sec leaves the dialog open.
        w.Sec->click(); // no focused row
        QVERIFY(w.isVisible());
        // Row 1 carries customer number 0, so this choice is refused as well.
        w.cxGrid1->setFocusedCell(1, u"CARIKOD");
        w.Sec->click();
        QVERIFY(w.isVisible());
        QCOMPARE(bilgi.CARINO(), 7);
        // Row 0 (customer 15) is accepted and copied into the login record with its code and name.
        w.cxGrid1->setFocusedCell(0, u"CARIKOD");
        w.Sec->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(bilgi.CARINO(), 15);
        QCOMPARE(bilgi.carikod(), u"120.01.015"_qs);
        QCOMPARE(bilgi.CariAdi(), u"ÖZ KARDEŞLER & ORTAKLARI"_qs);
    }

    void cancellingEndsTheProcess()
    {
        // Records the exit codes the program asks for; "Vazgeç" must ask exactly once, with code
        // 0.
        test::EndProcessRecorder ends;
        Tseccari w(nullptr);
        w.Vazgec->click();
        QCOMPARE(ends.codes(), QList<int>{0});
    }

    // The file is rapor + (report number + customer) + .pdf in the documents folder; a report that does
    // not arrive leaves no file, not even an older one, and opens nothing.
    void reportThatDoesNotArriveLeavesNoFile_data()
    {
        QTest::addColumn<int>("command"); // 0 summary, 1 purchases and sales, 2 receivables of all customers
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("twoDates");
        // The file numbers follow the rule in reportsArriveAsPdf with the focused row's customer
        // 15, not the login record's 3. Summary: 6 + 15 = 21. Purchases and sales: 7 + 15 = 22.
        // Receivables of all customers: 6 alone.
        QTest::newRow("Cari Özeti Göster") << 0 << u"rapor21.pdf"_qs << false;
        QTest::newRow("Cari Alış Satış Tablosu (Satıcılı)") << 1 << u"rapor22.pdf"_qs << true;
        QTest::newRow("Cari Toplu Alacak Vadeleri") << 2 << u"rapor6.pdf"_qs << false;
    }
    void reportThatDoesNotArriveLeavesNoFile()
    {
        QFETCH(int, command);
        QFETCH(QString, file);
        QFETCH(bool, twoDates);
        // A connection to a port nothing listens on, so every report request fails.
        ServerConnection dead;
        dead.Params.setValue(connparam::HostName, u"127.0.0.1"_qs);
        dead.Params.setValue(connparam::Port, QString::number(test::deadPort()));
        TSonucBilgisi bilgi;
        bilgi.setCARINO(3);
        bilgi.setMusteriTipi(2);
        Tseccari w(nullptr);
        w.bag = &dead;
        w.bilgim = &bilgi;
        fillCustomers(w.CARILER);
        w.cxGrid1->setFocusedCell(0, u"CARIKOD");
        QList<bool> asked;
        // Records whether one or two dates were asked. The compare below expects exactly one
        // request, with the flag of the row.
        w.pickDates = [&](bool two) -> std::optional<std::pair<QDate, QDate>> {
            asked << two;
            return std::pair{QDate(2026, 12, 1), QDate(2026, 12, 13)};
        };
        QStringList opened;
        w.openFile = [&](const QString& path) { opened << path; };
        const QString path = QDir(m_documents).filePath(file);
        // An older file under the same name must be gone after the failed report.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("%PDF-1.4 an older report");
        old.close();
        // Ordered to match the "command" column: 0 summary, 1 purchases and sales, 2 receivables.
        QAction* actions[] = {w.CariOzeti, w.AlisSatis, w.TopluAlacak};
        actions[command]->trigger();
        QCOMPARE(asked, QList<bool>{twoDates});
        QVERIFY(!QFile::exists(path));
        QVERIFY(opened.isEmpty());
    }

    // The customer reports need a focused customer with a number; without one no date is asked.
    void customerReportsNeedACustomer()
    {
        TSonucBilgisi bilgi;
        Tseccari w(nullptr);
        w.bilgim = &bilgi;
        int asked = 0;
        w.pickDates = [&](bool) -> std::optional<std::pair<QDate, QDate>> {
            ++asked;
            return std::nullopt;
        };
        // These are first tried with no rows at all, then with the number-0 row focused; neither
        // asks for dates.
        w.CariOzeti->trigger();
        w.AlisSatis->trigger();
        fillCustomers(w.CARILER);
        w.cxGrid1->setFocusedCell(1, u"CARIKOD"); // CARINO 0
        w.CariOzeti->trigger();
        w.AlisSatis->trigger();
        QCOMPARE(asked, 0);
        // Does not depend on a focused customer, so it asks once. The stub's nullopt is its
        // answer.
        w.TopluAlacak->trigger(); // needs nothing
        QCOMPARE(asked, 1);
    }

    // Every customer the user may see: a representative its own customers, a sales manager all;
    // each counter is the number of customers the list of its button shows.
    void listsFollowTheUsersRights_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<bool>("allCustomers");
        QTest::newRow("representative") << appserver::kDemoRepMachine << false;
        QTest::newRow("sales manager") << appserver::kDemoManagerMachine << true;
    }
    void listsFollowTheUsersRights()
    {
        QFETCH(QString, machine);
        QFETCH(bool, allCustomers);
        ServerCase c(machine);
        // Expected set, taken from the store: a sales manager sees every active customer. A
        // representative sees only the active customers whose SATICINO is the user registered to
        // this machine through makineler and kullanicilar.
        const QList<int> visible =
            allCustomers
                ? c.storedCustomers(u"AKTIF = 1"_qs)
                : c.storedCustomers(u"AKTIF = 1 AND SATICINO = (SELECT SATICINO FROM kullanicilar k "
                                    "JOIN makineler m ON m.KULLANICI = k.SIRANO WHERE m.BILGISAYARID = ?)"_qs,
                                    {machine});
        // With more than one customer, the order-free comparison below means something.
        QVERIFY(visible.size() > 1);
        // Loads the customer list into the window and focuses its first row.
        c.w.sBitBtn2Click();
        QCOMPARE(sorted(c.shownCustomers()), visible);
        QVERIFY(!c.w.cariBilgileri->isHidden()); // the first row is focused
        QCOMPARE(c.w.detail(u"CariKod:"_qs),
                 c.w.CARILER.value(0, c.w.CARILER.columnIndex(u"CARIKOD")).toString());

        // Button captions are read after prepare(), then each list 1 to 7 is loaded. Each shown
        // customer must be visible to the user. Each caption must equal the list's count, except
        // that an empty list 1 leaves an empty caption.
        c.w.prepare();
        // The index of a button in this array is its list number minus one.
        QPushButton* buttons[] = {c.w.sepettus,          c.w.alinditus,     c.w.onaylanditus, c.w.goruldutus,
                                  c.w.parcalihazirlandi, c.w.hazirlanditus, c.w.sevktus};
        int listed = 0;
        for (int n = 1; n <= 7; ++n) {
            const QString caption = buttons[n - 1]->text();
            c.w.listele(n);
            const QList<int> shown = c.shownCustomers();
            for (int carino : shown)
                QVERIFY2(visible.contains(carino), qPrintable(u"list %1: %2"_qs.arg(n).arg(carino)));
            QCOMPARE(caption, n == 1 && shown.isEmpty() ? QString() : QString::number(shown.size()));
            listed += int(shown.size());
        }
        // At least one of the seven lists must show a customer, or the caption checks prove
        // little.
        QVERIFY(listed > 0);
    }

    // The search folds Turkish letters as the catalogue does: a lower-case part of a name finds it.
    void searchFindsByAnyPartOfTheName()
    {
        ServerCase c(appserver::kDemoManagerMachine);
        c.w.sBitBtn2Click();
        QVERIFY(c.w.CARILER.rowCount() > 1);
        // Uses row 1's name and number. Its last word is lower-cased with Turkish rules (I→ı,
        // İ→i), so the search must fold those letters to find it.
        const QString name = c.w.CARILER.value(1, c.w.CARILER.columnIndex(u"CARIADI")).toString();
        const int carino = c.w.CARILER.value(1, c.w.CARILER.columnIndex(u"CARINO")).toInt();
        const QString word = name.split(u' ', Qt::SkipEmptyParts).last();
        c.w.NEdit1->setText(QLocale(QLocale::Turkish).toLower(word));
        QTest::keyClick(c.w.NEdit1, Qt::Key_Return);
        QVERIFY2(c.shownCustomers().contains(carino), qPrintable(word));
        // A text no name contains; this time the search is started by calling NEdit1Enter
        // directly.
        c.w.NEdit1->setText(u"ZZZ YOK BÖYLE BİR CARİ"_qs);
        c.w.NEdit1Enter();
        QCOMPARE(c.w.CARILER.rowCount(), 0);
        // An empty result leaves no focused row, so the details panel is hidden again.
        QVERIFY(c.w.cariBilgileri->isHidden());
    }

    // Choosing writes the login record, and the next calls work for the chosen customer.
    void choosingCarriesTheCustomerIntoTheNextCalls()
    {
        ServerCase c(appserver::kDemoRepMachine);
        c.w.sBitBtn2Click();
        const int carinoColumn = c.w.CARILER.columnIndex(u"CARINO");
        // Skips rows whose customer is already in the login record, so the choice shows as a
        // changed number.
        int row = 0;
        while (row < c.w.CARILER.rowCount() &&
               c.w.CARILER.value(row, carinoColumn).toInt() == c.bilgi.CARINO())
            ++row;
        QVERIFY(row < c.w.CARILER.rowCount());
        const int chosen = c.w.CARILER.value(row, carinoColumn).toInt();
        c.w.show();
        c.w.cxGrid1->setFocusedCell(row, u"CARIKOD");
        c.w.Sec->click();
        QCOMPARE(c.w.result(), int(QDialog::Accepted));
        QCOMPARE(c.bilgi.CARINO(), chosen);
        QCOMPARE(c.bilgi.CariAdi(), c.w.CARILER.value(row, c.w.CARILER.columnIndex(u"CARIADI")).toString());

        // After the choice, server calls are made with the updated login record: adding any active
        // priced item must return 1, and the chosen customer's basket must then have rows.
        QVERIFY(ConnectWithRetry(c.bag, 0));
        TServerMethods1Client proxy(c.bag.dbxConnection());
        QSqlQuery item(c.server.database().connection());
        QVERIFY(
            item.exec(u"SELECT STOKNO, BARKOD, ADI FROM stoklar WHERE AKTIF = 1 AND FIYAT > 0 LIMIT 1"_qs));
        QVERIFY(item.next());
        QCOMPARE(proxy.SepetEkle(c.bilgi, c.bilgi.CARINO(), item.value(0).toInt(), item.value(1).toString(),
                                 item.value(2).toString(), 2, 20, 0, 0, c.bilgi.Sirano(), 0),
                 1);
        QVERIFY(proxy.SepetVerVelun(chosen).rowCount() > 0);
    }

    // A real report of the focused customer arrives whole, is saved under its number and opened.
    void reportsArriveAsPdf_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("Cari Özeti Göster") << 0 << u"Cari Özeti"_qs;
        QTest::newRow("Cari Alış Satış Tablosu (Satıcılı)") << 1 << u"Cari Alış Satış Tablosu"_qs;
        QTest::newRow("Cari Toplu Alacak Vadeleri") << 2 << u"Cari Toplu Alacak Vadeleri"_qs;
    }
    void reportsArriveAsPdf()
    {
        QFETCH(int, command);
        QFETCH(QString, title);
        // Removed per row, so saving must create the folder itself.
        QVERIFY(QDir(m_documents).removeRecursively()); // a new account has no documents folder yet
        ServerCase c(appserver::kDemoManagerMachine);
        c.w.sBitBtn2Click();
        c.w.cxGrid1->setFocusedCell(0, u"CARIKOD");
        const int carino = c.w.CARILER.value(0, c.w.CARILER.columnIndex(u"CARINO")).toInt();
        const QString name = c.w.CARILER.value(0, c.w.CARILER.columnIndex(u"CARIADI")).toString();
        // Reports cover the last year up to today, whichever the report asks for.
        c.w.pickDates = [](bool) -> std::optional<std::pair<QDate, QDate>> {
            return std::pair{QDate::currentDate().addYears(-1), QDate::currentDate()};
        };
        QStringList opened;
        c.w.openFile = [&](const QString& path) { opened << path; };
        // The file name is rapor + number. Customer reports add the focused customer's number to 6
        // (summary) or 7 (purchases and sales); receivables use 6 alone. For example, customer 40
        // gives rapor46.pdf for the summary, and the receivables report always gives rapor6.pdf.
        const int raporno = command == 1 ? 7 : 6;
        const int fileNumber = raporno + (command == 2 ? 0 : carino);
        QAction* actions[] = {c.w.CariOzeti, c.w.AlisSatis, c.w.TopluAlacak};
        actions[command]->trigger();
        const QString path = QDir(m_documents).filePath(u"rapor%1.pdf"_qs.arg(fileNumber));
        // The report must be opened exactly once, from that path in the documents folder.
        QCOMPARE(opened, QStringList{path});
        const QString text = pdfText(path);
        QVERIFY2(text.contains(title), qPrintable(text.left(400)));
        // Only the two customer reports carry the focused customer's name.
        if (command != 2)
            QVERIFY2(text.contains(name), qPrintable(name));
    }

    // OLE dates count days from 1899-12-30, so that day is 0 and 1900-01-01 is 2.
    void oleDates()
    {
        QCOMPARE(OleDate(QDate(1899, 12, 30)), 0.0);
        QCOMPARE(OleDate(QDate(1900, 1, 1)), 2.0);
        QCOMPARE(OleDate(QDate(2026, 12, 13)), 46369.0);
    }
};

QTEST_MAIN(TestSeccari)
#include "tst_seccari.moc"
