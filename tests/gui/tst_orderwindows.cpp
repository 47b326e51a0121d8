// The order windows against the real server: a dealer's order, placed over the wire and partly
// delivered by the admin command line, as the orders tab, the order detail, the order movements and
// the backorder window show it; cancelling, changing and repricing a balance as the store keeps it.
#include "app/features/account/oncekisiparisler.h"
#include "app/features/account/siparisdip.h"
#include "app/features/account/tbakiyesiparisler.h"
#include "app/kit/featurehost.h"
#include "app/kit/velungrid.h"
#include "app/window/tform1.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/dataset.h"
#include "client/servermethods1client.h"
#include "protocol/errors.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"
#include "tests/support/adminrun.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <cmath>

using namespace velun;

namespace {

struct Item
{
    int stokno = 0;
    QString barkod;
    QString adi;
};

// A stored order line as the store keeps it, read with plain SQL beside the methods under test.
struct StoredLine
{
    qint64 sirano = 0;
    int stokno = 0;
    double miktar = 0, teslim = 0, iptal = 0, kalan = 0;
    double tutar = 0, indirim = 0, birimFiyat = 0, netBirimFiyat = 0, kdvliTutar = 0;
};

QSqlQuery sql(test::TestServer& server, const QString& text, const QVariantList& binds = {})
{
    QSqlQuery q(server.database().connection());
    q.prepare(text);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
    return q;
}

QList<StoredLine> storedLines(test::TestServer& server, qint64 order)
{
    QList<StoredLine> lines;
    QSqlQuery q =
        sql(server,
            QStringLiteral("SELECT SIRANO, STOKNO, MIKTAR, TESLIMEDILEN, IPTALEDILEN, KALAN, TUTAR, "
                           "INDIRIMTUTAR, BIRIMFIYAT, NETBIRIMFIYAT, KDVLITUTAR FROM siparis_satirlari "
                           "WHERE IDNO = ? ORDER BY SIRANO"),
            {order});
    while (q.next())
        lines.append({q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toDouble(),
                      q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble(),
                      q.value(6).toDouble(), q.value(7).toDouble(), q.value(8).toDouble(),
                      q.value(9).toDouble(), q.value(10).toDouble()});
    return lines;
}

int scalarInt(test::TestServer& server, const QString& text, const QVariantList& binds = {})
{
    QSqlQuery q = sql(server, text, binds);
    return q.next() ? q.value(0).toInt() : -1;
}

QList<Item> activeItems(test::TestServer& server, int count)
{
    QList<Item> items;
    QSqlQuery q = sql(server,
                      QStringLiteral("SELECT STOKNO, BARKOD, ADI FROM stoklar WHERE AKTIF = 1 AND "
                                     "FIYAT > 0 ORDER BY STOKNO LIMIT ?"),
                      {count});
    while (q.next())
        items.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return items;
}

// Places an order for the record's customer over the wire, as the basket and the order form do.
qint64 placeOrder(test::TestServer& server, const TSonucBilgisi& bilgi,
                  const QList<std::pair<Item, int>>& lines)
{
    ServerConnection bag;
    bag.Params.setValue(connparam::HostName, server.host());
    bag.Params.setValue(connparam::Port, QString::number(server.port()));
    if (!ConnectWithRetry(bag, 0))
        qFatal("no server");
    TServerMethods1Client proxy(bag.dbxConnection());
    proxy.SepetHepsiniSil(bilgi); // the demo basket's lines are not this order's
    for (const auto& [item, quantity] : lines)
        if (proxy.SepetEkle(bilgi, bilgi.CARINO(), item.stokno, item.barkod, item.adi, quantity, 20, 0, 0,
                            bilgi.Sirano(), 0) != 1)
            qFatal("basket line refused");
    const int teslim = scalarInt(server, QStringLiteral("SELECT MIN(SIRANO) FROM teslim_secenekleri"));
    const int firma = scalarInt(server, QStringLiteral("SELECT MIN(SIRANO) FROM kargo_firmalari"));
    const int kargo =
        scalarInt(server, QStringLiteral("SELECT KARGOTURU FROM kargo_firmalari WHERE SIRANO = ?"), {firma});
    if (!proxy.SiparisKaydet(bilgi, bilgi.CARINO(), teslim, kargo, u"Test siparişi"_qs, bilgi.Sirano(),
                             firma))
        qFatal("order refused");
    bag.close();
    return scalarInt(server, QStringLiteral("SELECT MAX(IDNO) FROM siparisler WHERE CARINO = ?"),
                     {bilgi.CARINO()});
}

test::AdminRun admin(test::TestServer& server, const QStringList& args)
{
    return test::runAdminCommand(QStringList{u"order"_qs} + args +
                                 QStringList{u"--db"_qs, server.databasePath()});
}

QString moneyText(double amount)
{
    return QLocale().toString(amount, 'f', 2);
}

int rowOf(const MemDataset& data, const QString& column, const QVariant& value)
{
    const int c = data.columnIndex(column);
    for (int r = 0; r < data.rowCount(); ++r)
        if (data.value(r, c) == value)
            return r;
    return -1;
}

} // namespace

class TestOrderWindows : public QObject
{
    Q_OBJECT

    test::MainWindowFixture m_gui;
    qint64 m_order = 0;
    QList<Item> m_items;

    test::TestServer& server() { return m_gui.server(); }

private slots:
    void initTestCase() { test::MainWindowFixture::prepareProgram(); }
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }

    // Every case: a fresh store with a new order of the demo dealer, 3 of one part and 5 of another,
    // of which 1 of the second part is delivered.
    void init()
    {
        m_gui.startCase();
        m_items = activeItems(server(), 2);
        QCOMPARE(m_items.size(), 2);
        m_order = placeOrder(server(), m_gui.loginRecord(), {{m_items[0], 3}, {m_items[1], 5}});
        QVERIFY(m_order > 0);
        const QList<StoredLine> lines = storedLines(server(), m_order);
        QCOMPARE(lines.size(), 2);
        const test::AdminRun delivered =
            admin(server(), {u"deliver"_qs, u"--order"_qs, QString::number(m_order), u"--line"_qs,
                             QString::number(lines[1].sirano), u"--quantity"_qs, u"1"_qs});
        QVERIFY2(delivered.code == 0, qPrintable(delivered.err));
    }
    void cleanup() { m_gui.endCase(); }

    // The tab lists the customer's orders from the store, the new one first in its state; its
    // detail shows the lines with what is open and the totals of the stored amounts to the cent.
    void ordersTabAndDetail()
    {
        auto form = m_gui.mainWindow(test::User::dealer());
        TOncekiSiparisler& orders = *form->host()->feature<TOncekiSiparisler>();
        QSignalSpy finished(&orders, &TOncekiSiparisler::loadFinished);
        orders.soncekiShow();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), true);
        const MemDataset& list = form->host()->dataset(u"ONCEKILER"_qs);
        QCOMPARE(list.rowCount(),
                 scalarInt(server(), QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE CARINO = ?"),
                           {appserver::kDemoDealerCustomer}));
        QCOMPARE(list.value(0, list.columnIndex(u"IDNO"_qs)).toLongLong(), m_order);
        QCOMPARE(list.value(0, list.columnIndex(u"DURUM"_qs)).toString(), u"Parçalı Hazırlandı"_qs);
        // The date is never broken inside: its column is at least as wide as the day.
        const QFontMetrics cells(orders.cxGrid3->view()->font());
        QVERIFY(orders.cxGrid3->columnWidth(u"TARIH") > cells.horizontalAdvance(u"13.12.2026"_qs));

        const QList<StoredLine> stored = storedLines(server(), m_order);
        Tayrinti_siparis detail(nullptr, 3);
        detail.Yukle(form->bagc, appserver::kDemoDealerCustomer, qint32(m_order));
        detail.Goster();
        QCOMPARE(detail.sepet.rowCount(), 2);
        const int kalan = detail.sepet.columnIndex(u"KALAN"_qs);
        QCOMPARE(detail.sepet.value(0, kalan).toDouble(), 3.0);
        QCOMPARE(detail.sepet.value(1, kalan).toDouble(), 4.0);
        double gross = 0, discount = 0;
        for (const StoredLine& l : stored) {
            gross += l.tutar;
            discount += l.indirim;
        }
        QCOMPARE(detail.dip->toplam->text(), moneyText(gross));
        QCOMPARE(detail.dip->indirimToplam->text(), moneyText(discount));
        QCOMPARE(detail.dip->araToplam->text(), moneyText(gross - discount));
        QCOMPARE(detail.asagi.Durumu(), u"Parçalı Hazırlandı"_qs);
        QCOMPARE(detail.asagi.SizinMesaj(), u"Test siparişi"_qs);
    }

    // An order that is not the customer's is the server's refusal, which reaches the error handler.
    void detailOfAnotherCustomersOrder()
    {
        auto form = m_gui.mainWindow(test::User::dealer());
        Tayrinti_siparis detail(nullptr, 3);
        QString error;
        try {
            detail.Yukle(form->bagc, appserver::kDemoOverdueCustomer, qint32(m_order));
        } catch (const ServerError& e) {
            error = e.message();
        }
        QCOMPARE(error, u"Sipariş bulunamadı (sipariş no %1)"_qs.arg(m_order));
        QCOMPARE(detail.sepet.rowCount(), 0);
    }

    // The order movements: every order line of the customer, or one part's only.
    void movements_data()
    {
        QTest::addColumn<bool>("onePart");
        QTest::newRow("stock number 0: every line") << false;
        QTest::newRow("one part") << true;
    }
    void movements()
    {
        QFETCH(bool, onePart);
        auto form = m_gui.mainWindow(test::User::dealer());
        const int stokno = onePart ? m_items[1].stokno : 0;
        Ttumsiparisler w(nullptr, form->sbilgi, form->bagc, stokno);
        w.Yukle();
        const QString count =
            onePart ? QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari s JOIN siparisler o "
                                     "ON o.IDNO = s.IDNO WHERE o.CARINO = ? AND s.STOKNO = ?")
                    : QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari s JOIN siparisler o "
                                     "ON o.IDNO = s.IDNO WHERE o.CARINO = ? AND ? = 0");
        QCOMPARE(w.bakiyesepet.rowCount(),
                 scalarInt(server(), count, {appserver::kDemoDealerCustomer, stokno}));
        QVERIFY(w.bakiyesepet.rowCount() > 0);
        const int part = w.bakiyesepet.columnIndex(u"STOK_STOKNO"_qs);
        QSet<int> parts;
        for (int r = 0; r < w.bakiyesepet.rowCount(); ++r)
            parts.insert(w.bakiyesepet.value(r, part).toInt());
        if (onePart)
            QCOMPARE(parts, QSet<int>{stokno});
        else
            QVERIFY(parts.size() > 1);
    }

    // Cancelling and changing balances after their questions, as the store then keeps them; a new
    // balance above what is open is refused by the server and changes nothing.
    void backorderCommands()
    {
        auto form = m_gui.mainWindow(test::User::dealer());
        test::MessageDialogRecorder dialogs;
        Tbakiyesiparisler w(nullptr, Tbakiyesiparisler::Use::Modal, form->bagc, form->sbilgi);
        w.BakiyeAlalim();
        const QList<StoredLine> stored = storedLines(server(), m_order);
        const auto focusLine = [&](qint64 sirano) {
            const int row = rowOf(w.bakiyesepet, u"STOKHAR_NO"_qs, QVariant(qint32(sirano)));
            QVERIFY(row >= 0);
            w.cxGrid2->setFocusedCell(row, u"BARKOD");
        };

        // Change the second line's balance from 4 to 2.
        focusLine(stored[1].sirano);
        dialogs.answerNext(TMsgDlgBtn::mbYes);
        const QString secondName = m_items[1].adi;
        test::onNextModal([secondName](QWidget* window) {
            auto* d = qobject_cast<Tbakiyedegistir*>(window);
            QVERIFY(d);
            QCOMPARE(d->eskiBakiye->text(), u"4"_qs);
            QCOMPARE(d->aciklama->text(), secondName); // the line has no note of its own: the item's name
            d->adet->setValue(2);
            QTest::keyClick(d->adet, Qt::Key_Return);
        });
        w.BakiyeDegistir1Click();
        QCOMPARE(dialogs.texts(), (QStringList{u"Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"_qs,
                                               u"Bakiye Değiştirildi !"_qs}));
        StoredLine second = storedLines(server(), m_order)[1];
        QCOMPARE(second.kalan, 2.0);
        QCOMPARE(second.teslim, 1.0);
        QCOMPARE(second.iptal, 2.0);

        // A balance above what is open: the server's refusal, nothing changed.
        focusLine(stored[1].sirano);
        dialogs.clear();
        dialogs.answerNext(TMsgDlgBtn::mbYes);
        test::onNextModal([](QWidget* window) {
            auto* d = qobject_cast<Tbakiyedegistir*>(window);
            d->adet->setValue(3);
            d->Degistir->click();
        });
        QString refusal;
        try {
            w.BakiyeDegistir1Click();
        } catch (const ServerError& e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, u"Yeni bakiye 1 ile 2 arasında bir tam sayı olmalı"_qs);
        QCOMPARE(storedLines(server(), m_order)[1].kalan, 2.0);

        // Cancel the first line whole.
        w.BakiyeAlalim();
        focusLine(stored[0].sirano);
        dialogs.clear();
        dialogs.answerNext(TMsgDlgBtn::mbYes);
        w.BakiyeyiSil1Click();
        const StoredLine first = storedLines(server(), m_order)[0];
        QCOMPARE(first.kalan, 0.0);
        QCOMPARE(first.iptal, 3.0);
        QCOMPARE(rowOf(w.bakiyesepet, u"STOKHAR_NO"_qs, QVariant(qint32(stored[0].sirano))), -1); // reloaded
        QVERIFY(rowOf(w.bakiyesepet, u"STOKHAR_NO"_qs, QVariant(qint32(stored[1].sirano))) >= 0);
    }

    // A sales manager reprices an open line: 200 less 10 % is 180 a piece, 216 with the 20 % tax.
    void managerRepricesALine()
    {
        test::User manager;
        manager.machine = appserver::kDemoManagerMachine;
        manager.customer = appserver::kDemoDealerCustomer;
        auto form = m_gui.mainWindow(manager);
        QCOMPARE(form->sbilgi.MusteriTipi(), 2);
        test::MessageDialogRecorder dialogs;
        Tbakiyesiparisler w(nullptr, Tbakiyesiparisler::Use::Modal, form->bagc, form->sbilgi);
        w.BakiyeAlalim();
        const qint64 line = storedLines(server(), m_order)[0].sirano;
        w.cxGrid2->setFocusedCell(rowOf(w.bakiyesepet, u"STOKHAR_NO"_qs, QVariant(qint32(line))), u"BARKOD");
        w.show(); // the command is offered only where the menu shows it
        test::onNextModal([](QWidget* window) {
            auto* d = qobject_cast<Tfiyatdegistir*>(window);
            QVERIFY(d);
            d->setValues(200.0, 10.0);
            QTest::keyClick(d->_iskonto, Qt::Key_End);
            QCOMPARE(d->LBLNET->text(), QLocale().toString(180.0, 'f', 2));
            QCOMPARE(d->LABELKDV->text(), QLocale().toString(216.0, 'f', 2));
            d->Degistir->click();
        });
        w.FiyatDegistir1Click();
        QCOMPARE(dialogs.texts(), QStringList{u"Fiyat Değiştirildi !"_qs});
        const StoredLine repriced = storedLines(server(), m_order)[0];
        QCOMPARE(repriced.birimFiyat, 200.0);
        QCOMPARE(repriced.netBirimFiyat, 180.0);
        QCOMPARE(repriced.tutar, 600.0);
        QCOMPARE(repriced.indirim, 60.0);
        QCOMPARE(repriced.kdvliTutar, 648.0);
    }
};

QTEST_MAIN(TestOrderWindows)
#include "tst_orderwindows.moc"
