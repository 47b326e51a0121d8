// The customer selection: the details of the focused customer, choosing one into the login record,
// "Vazgeç", and the reports' files in the documents folder.
#include "account/tseccari.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "server/connection.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/testserver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velun;

namespace {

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
    cariler.setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    cariler.appendRow(Row{15, u"120.01.015"_qs, u"ÖZ KARDEŞLER & ORTAKLARI"_qs, u"AHMET YILMAZ"_qs, 12345.6,
                          u"Borçlu"_qs, u"Sanayi Sitesi"_qs, u"3. Blok No 5"_qs, u"Şahinbey"_qs,
                          u"Gaziantep"_qs, u"Şehitkamil"_qs, u"1234567890"_qs});
    cariler.appendRow(Row{0, u"ÖRNEK"_qs, u"SEÇİLEMEZ"_qs, u"."_qs, 0.0, u""_qs, u""_qs, u""_qs, u""_qs,
                          u""_qs, u""_qs, u""_qs});
}

} // namespace

class TestSeccari : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_documents;

private slots:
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
        TSonucBilgisi bilgi;
        bilgi.setCARINO(7);
        Tseccari w(nullptr);
        w.bilgim = &bilgi;
        fillCustomers(w.CARILER);
        w.show();
        w.Sec->click(); // no focused row
        QVERIFY(w.isVisible());
        w.cxGrid1->setFocusedCell(1, u"CARIKOD");
        w.Sec->click();
        QVERIFY(w.isVisible());
        QCOMPARE(bilgi.CARINO(), 7);
        w.cxGrid1->setFocusedCell(0, u"CARIKOD");
        w.Sec->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(bilgi.CARINO(), 15);
        QCOMPARE(bilgi.carikod(), u"120.01.015"_qs);
        QCOMPARE(bilgi.CariAdi(), u"ÖZ KARDEŞLER & ORTAKLARI"_qs);
    }

    void cancellingEndsTheProcess()
    {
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
        QTest::newRow("Cari Özeti Göster") << 0 << u"rapor21.pdf"_qs << false;
        QTest::newRow("Cari Alış Satış Tablosu (Satıcılı)") << 1 << u"rapor22.pdf"_qs << true;
        QTest::newRow("Cari Toplu Alacak Vadeleri") << 2 << u"rapor6.pdf"_qs << false;
    }
    void reportThatDoesNotArriveLeavesNoFile()
    {
        QFETCH(int, command);
        QFETCH(QString, file);
        QFETCH(bool, twoDates);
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
        w.pickDates = [&](bool two) -> std::optional<std::pair<QDate, QDate>> {
            asked << two;
            return std::pair{QDate(2026, 12, 1), QDate(2026, 12, 13)};
        };
        QStringList opened;
        w.openFile = [&](const QString& path) { opened << path; };
        const QString path = QDir(m_documents).filePath(file);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("%PDF-1.4 an older report");
        old.close();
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
        w.CariOzeti->trigger();
        w.AlisSatis->trigger();
        fillCustomers(w.CARILER);
        w.cxGrid1->setFocusedCell(1, u"CARIKOD"); // CARINO 0
        w.CariOzeti->trigger();
        w.AlisSatis->trigger();
        QCOMPARE(asked, 0);
        w.TopluAlacak->trigger(); // needs nothing
        QCOMPARE(asked, 1);
    }

    void oleDates()
    {
        QCOMPARE(OleDate(QDate(1899, 12, 30)), 0.0);
        QCOMPARE(OleDate(QDate(1900, 1, 1)), 2.0);
        QCOMPARE(OleDate(QDate(2026, 12, 13)), 46369.0);
    }
};

QTEST_MAIN(TestSeccari)
#include "tst_seccari.moc"
