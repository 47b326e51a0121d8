// The server-side basket and the saving of orders against the real reference server: money rounding
// and line amounts, a dealer's line priced as the stock list prices the item, amounts that do not
// depend on the C library's locale, a representative's prices and campaign offers, who may change
// which basket, refusals that change nothing, selection marks (kept by a change of a line), deletes,
// the order form's choices, and one order per basket even when two sends race.
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "protocol/errors.h"
#include "server/demo/demodata.h"
#include "server/methods/pricing.h"
#include "tests/support/testserver.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using namespace velun;
using namespace velun::appserver;

namespace {

// Machine name handed to the demo login; initTestCase checks that it logs in as the dealer whose
// customer is kDemoDealerCustomer, the basket most cases work on.
const QString kDealerMachine = QStringLiteral("TEST-MACHINE-0001");

// One user on one connection of its own, as a client window holds it.
struct Client
{
    // Created with the object so the constructor can set its host and port before connecting.
    std::unique_ptr<ServerConnection> connection = std::make_unique<ServerConnection>();
    // Built only after the connection is up, because it is made from that connection's handle.
    std::unique_ptr<TServerMethods1Client> proxy;
    // Sent with every basket call; its CARINO is the customer the basket belongs to and its
    // Sirano() goes into the calls that take the user's number.
    TSonucBilgisi login;

    // Throws std::runtime_error when the server cannot be reached, so a failing thread or slot
    // sees an exception rather than a half-made client.
    Client(quint16 port, const QString& machine, int customerNo = 0)
    {
        connection->Params.setValue(connparam::HostName, QStringLiteral("127.0.0.1"));
        connection->Params.setValue(connparam::Port, QString::number(port));
        if (!ConnectWithRetry(*connection, 0))
            throw std::runtime_error("the test server cannot be reached");
        proxy = std::make_unique<TServerMethods1Client>(connection->dbxConnection());
        login = test::demoLogin(*proxy, machine);
        // A representative works for the customer chosen in the customer selection.
        if (customerNo > 0)
            login.setCARINO(customerNo);
    }
    // The login's CARINO, which the constructor replaces with customerNo for a representative.
    int customer() const { return login.CARINO(); }
    // Wraps SepetEkle with the two text arguments empty and 20 in the place where SepetGuncelle
    // takes the line's VAT; price and discount default to 0, which a dealer's line ignores anyway,
    // as dealerLinesArePricedByTheCatalogue shows.
    qint32 add(int stockNo, double quantity, double price = 0, double discount = 0, int campaignFlag = 0)
    {
        return proxy->SepetEkle(login, customer(), stockNo, QString(), QString(), quantity, 20, price, discount,
                                login.Sirano(), campaignFlag);
    }
    // The stock list's row of one item for this login, found by its barcode.
    QVariantMap listRow(const QString& barcode);
};

// Items of known prices, numbered apart from the demo catalogue; the demo dealer's customer has 10 %.
struct TestItem
{
    // Written into STOKNO; the numbers sit above 900000, which the catalogue query in
    // dealerLinesArePricedByTheCatalogue uses to leave these items out.
    int stockNo;
    const char16_t* barcode;
    double price;
    // ISK1, the item's own discount in percent, weighed against the customer's discount.
    double ownDiscount;
    // KAMPANYALI: 1 makes campaignPrice the dealer's price of the item.
    int campaign;
    double campaignPrice;
};
constexpr TestItem kOwnDiscountItem{900101, u"TSTB101", 33.33, 15, 0, 0};  // its own 15 % beats 10 %
constexpr TestItem kCustomerDiscountItem{900102, u"TSTB102", 19.99, 5, 0, 0}; // the customer's 10 % beats 5 %
constexpr TestItem kHalfCentItem{900103, u"TSTB103", 20.05, 0, 0, 0};        // 10 % of it is 2.005
// Listed at 100 with a campaign price of 80, so a dealer of type 3 pays 80 and one of type 4 pays
// the list price less the customer's discount.
constexpr TestItem kCampaignItem{900104, u"TSTB104", 100, 0, 1, 80};
// All of them are inserted by initTestCase.
constexpr TestItem kTestItems[] = {kOwnDiscountItem, kCustomerDiscountItem, kHalfCentItem, kCampaignItem};

using Line = QVariantMap;

// Turns a basket packet into one map per row, keyed by column name; a column name seen twice keeps
// the later value, as QVariantMap::insert replaces.
QList<Line> linesOf(const DataPacket& packet)
{
    QList<Line> lines;
    for (const Row& row : packet.data().rows) {
        Line line;
        for (qsizetype i = 0; i < packet.columns().size(); ++i)
            line.insert(packet.columns()[i].name, row[static_cast<size_t>(i)]);
        lines.append(line);
    }
    return lines;
}

// The first column of the first row; invalid when there is no row (a statement that fails throws).
QVariant scalar(QSqlDatabase db, const QString& sql, const QVariantList& binds = {})
{
    // exec throws on a failed statement, so an invalid QVariant here means only "no row"; toInt()
    // of it gives 0, which callers check for.
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

// The rows of the tables an order or a basket change touches, hashed: equal hashes mean nothing changed.
QByteArray storeChecksum(QSqlDatabase db)
{
    // SHA-256 over every value of the four tables, each written as text and followed by '|'.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char16_t* table : {u"sepet", u"siparisler", u"siparis_satirlari", u"sepet_silinenler"}) {
        // ORDER BY 1 makes the row order fixed, so the same contents always hash the same and a
        // moved, added or changed row changes the hash.
        QSqlQuery q = exec(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QString::fromUtf16(table)));
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                hash.addData(QByteArray(q.value(i).toString().toUtf8() + '|'));
    }
    return hash.result().toHex();
}

// Returns the list row whose BARKOD equals the barcode exactly, or an empty map when none does.
QVariantMap Client::listRow(const QString& barcode)
{
    // The search may return rows that only match part of the text, hence the loop that compares
    // BARKOD.
    TableReader reader = proxy->VelunStokAra(barcode, login);
    while (reader.next()) {
        QVariantMap row;
        for (int i = 0; i < reader.columnCount(); ++i)
            row.insert(reader.columnName(i), reader.value(i));
        if (row.value(QStringLiteral("BARKOD")).toString() == barcode)
            return row;
    }
    return {};
}

// Sets the C library's locale (LC_ALL) for one scope; the previous one comes back at its end.
class ScopedCLibraryLocale
{
public:
    // When the requested locale cannot be set, the standard leaves the current one in place and
    // active() reports false.
    explicit ScopedCLibraryLocale(const char* name)
    {
        // A null name only queries the locale; the text is copied at once because the pointer
        // setlocale returns may be overwritten by its next call.
        if (const char* current = std::setlocale(LC_ALL, nullptr))
            m_previous = current;
        // Succeeds only for a locale installed on the machine, such as the Turkish one the locale
        // test needs.
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Restores the saved locale even when the constructor failed to change it, which then sets the
    // same one again.
    ~ScopedCLibraryLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    // Copying is deleted so no two objects restore the same saved locale.
    ScopedCLibraryLocale(const ScopedCLibraryLocale&) = delete;
    ScopedCLibraryLocale& operator=(const ScopedCLibraryLocale&) = delete;
    bool active() const { return m_active; }

private:
    // "C" stays when the query at construction returned null.
    std::string m_previous = "C";
    bool m_active = false;
};

// 1.5 as the C library writes it in the current locale ("1,50" under Turkish settings).
QString cLibraryText(double value)
{
    // 32 bytes hold a two-decimal rendering of the small values the test prints.
    char buffer[32];
    // %.2f writes the decimal point of the current LC_NUMERIC, which is what shows whether the
    // locale change took effect.
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return QString::fromLatin1(buffer);
}

// Runs the call and returns the class name of a ServerError it throws, such as "EVelunError";
// other exception types are not caught and leave the test.
QString serverErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ServerError& e) {
        return e.className();
    }
    // A call that succeeds returns this text, so comparing against "EVelunError" fails instead of
    // passing silently.
    return QStringLiteral("no error");
}

} // namespace

// Qt Test slots against one server and one demo dealer shared by all cases; each case starts from
// an empty basket through init().
class TstBasketServer : public QObject
{
    Q_OBJECT

private slots:
    // Runs once: starts the server, adds the test items and logs the dealer in.
    void initTestCase();
    // Runs before every case and every data row.
    void init();

    void roundMoney_data();
    void roundMoney();
    void lineAmounts_data();
    void lineAmounts();

    void dealerLinesArePricedByTheCatalogue();
    void listAndBasketPricesAgree_data();
    void listAndBasketPricesAgree();
    void pricesDoNotDependOnTheCLocale_data();
    void pricesDoNotDependOnTheCLocale();
    void representativeSetsPriceAndDiscount();
    void representativeAddsACampaignOffer_data();
    void representativeAddsACampaignOffer();
    void addingAPartAgainAddsToItsLine();
    void refusedChangesLeaveTheStoreAsItWas_data();
    void refusedChangesLeaveTheStoreAsItWas();
    void updateSetsTheQuantityOfOneLine();
    void updateKeepsTheSelectionMark();
    void selectionMarksAndDeletes();
    void orderFormChoices();

    void orderTakesTheSelectedLines();
    void orderRefusedWithoutAValidChoice_data();
    void orderRefusedWithoutAValidChoice();
    void racingSendsMakeOneOrder();

private:
    // A direct database connection of the server, used to set up rows and to check what the basket
    // calls wrote, without going through the protocol.
    QSqlDatabase db() { return m_server->database().connection(); }
    // Number of the active item at position skip (from 0) among those matching condition, sorted
    // by STOKNO; 0 when there is none.
    int stockWhere(const QString& condition, int skip = 0);
    // Declared before m_dealer, so the dealer's connection is destroyed before the server it talks
    // to.
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<Client> m_dealer;
};

void TstBasketServer::initTestCase()
{
    // Every case works against this one server and its database.
    m_server = std::make_unique<test::TestServer>();
    QSqlDatabase c = db();
    for (const TestItem& item : kTestItems) {
        QSqlQuery q(c);
        // Every test item gets KDV 20 and the same name; the values are bound in the order of the
        // question marks.
        q.prepare(QStringLiteral("INSERT INTO stoklar(STOKNO, BARKOD, ADI, FIYAT, ISK1, KAMPANYALI, KAMPFIYAT, KDV) "
                                 "VALUES(?, ?, 'DENEME PARCA', ?, ?, ?, ?, 20)"));
        // The order of this list must follow the column list of the INSERT.
        for (const QVariant& v : QVariantList{item.stockNo, QString::fromUtf16(item.barcode), item.price, item.ownDiscount,
                                              item.campaign, item.campaignPrice})
            q.addBindValue(v);
        // A failed insert stops the whole run here, since every later case relies on these items.
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    m_dealer = std::make_unique<Client>(m_server->port(), kDealerMachine);
    // Every later call passes kDemoDealerCustomer as the dealer's customer, so this login must
    // belong to it.
    QCOMPARE(m_dealer->customer(), kDemoDealerCustomer);
}

// Every case starts from an empty basket of the demo dealer.
void TstBasketServer::init()
{
    // Removes whatever the previous case left, including lines a representative added for this
    // customer.
    m_dealer->proxy->SepetHepsiniSil(m_dealer->login);
    // Proves the basket is empty before the case starts.
    QCOMPARE(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer).rowCount(), 0);
}

int TstBasketServer::stockWhere(const QString& condition, int skip)
{
    // The condition is spliced into the SQL text as given; OFFSET skip lets a case take several
    // different items, one per skip value.
    return scalar(db(), QStringLiteral("SELECT STOKNO FROM stoklar WHERE AKTIF = 1 AND %1 ORDER BY STOKNO LIMIT 1 OFFSET %2")
                            .arg(condition)
                            .arg(skip))
        .toInt();
}

void TstBasketServer::roundMoney_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    // The double nearest 1.005 lies a little below it, so plain rounding of value × 100 would give
    // 1.00; the case needs 1.01.
    QTest::newRow("1.005 stored just below") << 1.005 << 1.01;
    QTest::newRow("2.675 stored just below") << 2.675 << 2.68;
    QTest::newRow("half of a cent upwards") << 0.125 << 0.13;
    QTest::newRow("negative half away from zero") << -1.005 << -1.01;
    QTest::newRow("below the half") << 1.0049 << 1.0;
    // 0.1 + 0.2 is 0.30000000000000004 as a double and has to come out as exactly 0.3.
    QTest::newRow("sum with binary noise") << 0.1 + 0.2 << 0.3;
    // 1234567.895 → 1234567.90, which QCOMPARE sees as 1234567.9.
    QTest::newRow("large amount") << 1234567.895 << 1234567.9;
    QTest::newRow("whole number") << 10.0 << 10.0;
    QTest::newRow("three decimals") << 123.456 << 123.46;
}

void TstBasketServer::roundMoney()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(RoundMoney(value), rounded);
}

void TstBasketServer::lineAmounts_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("vat");
    QTest::addColumn<QList<double>>("amounts"); // TUTAR, INDIRIMTUTAR, NETBIRIMFIYAT, NETTUTAR, VERGITUTARI, KDVLITUTAR
    // 2 × 100 = 200; 10 % is 20; unit 90; net 180; VAT 20 % of 180 is 36; 216.
    QTest::newRow("plain") << 2.0 << 100.0 << 10.0 << 20.0 << QList<double>{200, 20, 90, 180, 36, 216};
    // 7 × 12.49 = 87.43; 12.5 % of it is 10.92875 → 10.93; unit 12.49 × 0.875 → 10.93; net 87.43 −
    // 10.93 = 76.50, though 7 × 10.93 would be 76.51; VAT 15.30; 91.80.
    QTest::newRow("half cents round up at every step")
        << 7.0 << 12.49 << 12.5 << 20.0 << QList<double>{87.43, 10.93, 10.93, 76.5, 15.3, 91.8};
    // 3 × 0.335 = 1.005 → 1.01; unit 0.335 → 0.34; VAT 18 % of 1.01 is 0.1818 → 0.18; 1.01 + 0.18
    // = 1.19.
    QTest::newRow("no discount, 18 % VAT") << 3.0 << 0.335 << 0.0 << 18.0 << QList<double>{1.01, 0, 0.34, 1.01, 0.18, 1.19};
    // 5 × 19.99 = 99.95, all of it discount, so net, VAT and total are 0.
    QTest::newRow("full discount") << 5.0 << 19.99 << 100.0 << 20.0 << QList<double>{99.95, 99.95, 0, 0, 0, 0};
}

void TstBasketServer::lineAmounts()
{
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(double, discount);
    QFETCH(double, vat);
    QFETCH(QList<double>, amounts);
    const LineAmounts a = ComputeLineAmounts(quantity, price, discount, vat);
    // The braced list is wrapped in parentheses because its commas would otherwise split the
    // macro's arguments; comparing whole lists shows all six amounts when one differs.
    QCOMPARE((QList<double>{a.tutar, a.indirimTutar, a.netBirimFiyat, a.netTutar, a.vergiTutari, a.kdvliTutar}), amounts);
}

void TstBasketServer::dealerLinesArePricedByTheCatalogue()
{
    // A demo item whose own discount beats the customer's: the line takes the better of the two, as the list does.
    const int normal = stockWhere(QStringLiteral("KAMPANYALI = 0 AND FIYAT > 0 AND STOKNO < 900000 "
                                                 "AND ISK1 > (SELECT INDIRIM FROM cariler WHERE CARINO = 1001)"));
    // STOKNO < 900000 keeps the test items out, so both lines come from the demo catalogue.
    const int campaign = stockWhere(QStringLiteral("KAMPANYALI = 1 AND KAMPFIYAT > 0 AND STOKNO < 900000"));
    QVERIFY(normal > 0 && campaign > 0);
    // A dealer's price and discount boxes are read-only; whatever arrives in them is not the price.
    QCOMPARE(m_dealer->add(normal, 3, 0.01, 99), 1);
    QCOMPARE(m_dealer->add(campaign, 2, 0.01, 99), 1);

    // The loop below pairs lines[i] with expected[i], so the basket must list the lines in the
    // order they were added.
    const QList<Line> lines = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer));
    QCOMPARE(lines.size(), 2);
    const double customerDiscount = scalar(db(), QStringLiteral("SELECT INDIRIM FROM cariler WHERE CARINO = ?"),
                                           {kDemoDealerCustomer}).toDouble();
    const double ownDiscount = scalar(db(), QStringLiteral("SELECT ISK1 FROM stoklar WHERE STOKNO = ?"), {normal}).toDouble();
    QVERIFY(customerDiscount > 0 && ownDiscount > customerDiscount);
    struct Expected
    {
        int stockNo;
        QString priceColumn;
        double discount;
        double quantity;
    };
    // The campaign line takes KAMPFIYAT with no discount; the normal line takes FIYAT with the
    // item's own discount, which is larger than the customer's.
    const Expected expected[] = {{normal, QStringLiteral("FIYAT"), ownDiscount, 3},
                                 {campaign, QStringLiteral("KAMPFIYAT"), 0, 2}};
    for (int i = 0; i < 2; ++i) {
        const Line& line = lines[i];
        const Expected& e = expected[i];
        QSqlQuery item(db());
        // The price column is spliced into the SQL so one query serves both lines.
        item.prepare(QStringLiteral("SELECT %1, KDV, BARKOD, ADI FROM stoklar WHERE STOKNO = ?").arg(e.priceColumn));
        item.addBindValue(e.stockNo);
        QVERIFY(item.exec() && item.next());
        const double price = item.value(0).toDouble();
        const double vat = item.value(1).toDouble();
        // The expected amounts come from the same ComputeLineAmounts the lineAmounts rows check,
        // so the server must use the same rounding.
        const LineAmounts a = ComputeLineAmounts(e.quantity, price, e.discount, vat);
        QCOMPARE(line.value(QStringLiteral("STOKNO")).toInt(), e.stockNo);
        QCOMPARE(line.value(QStringLiteral("STOK_STOKNO")).toInt(), e.stockNo);
        QCOMPARE(line.value(QStringLiteral("BARKOD")).toString(), item.value(2).toString());
        QCOMPARE(line.value(QStringLiteral("STOKADI")).toString(), item.value(3).toString());
        QCOMPARE(line.value(QStringLiteral("MIKTAR")).toDouble(), e.quantity);
        QCOMPARE(line.value(QStringLiteral("BIRIMFIYAT")).toDouble(), price);
        QCOMPARE(line.value(QStringLiteral("INDIRIMORANI1")).toDouble(), e.discount);
        QCOMPARE(line.value(QStringLiteral("KDV")).toDouble(), vat);
        QCOMPARE(line.value(QStringLiteral("TUTAR")).toDouble(), a.tutar);
        QCOMPARE(line.value(QStringLiteral("INDIRIMTUTAR")).toDouble(), a.indirimTutar);
        QCOMPARE(line.value(QStringLiteral("NETBIRIMFIYAT")).toDouble(), a.netBirimFiyat);
        QCOMPARE(line.value(QStringLiteral("NETTUTAR")).toDouble(), a.netTutar);
        QCOMPARE(line.value(QStringLiteral("VERGITUTARI")).toDouble(), a.vergiTutari);
        QCOMPARE(line.value(QStringLiteral("KDVLITUTAR")).toDouble(), a.kdvliTutar);
        // A newly added line starts selected for the order.
        QCOMPARE(line.value(QStringLiteral("SEC")).toInt(), 1);
        QCOMPARE(line.value(QStringLiteral("CARINO")).toInt(), kDemoDealerCustomer);
        QCOMPARE(line.value(QStringLiteral("VEREN")).toString(), kDemoDealerUser);
        QVERIFY(line.value(QStringLiteral("VERILISTARIHI")).toDateTime().isValid());
    }
    // The columns the basket grid shows are all there, typed.
    const DataPacket packet = m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer);
    // Each name is looked up in the packet's columns; the failure message names the one missing.
    for (const char16_t* column : {u"DURUM", u"ANTEP", u"OEMNO", u"FINISHKOD", u"MARKA", u"MODEL", u"KALAN", u"CARIADI",
                                   u"OEM1", u"OEM4", u"SAAT", u"KUR"})
        QVERIFY2(packet.data().columnIndex(column) >= 0, qPrintable(QString::fromUtf16(column)));
}

// A dealer's basket line of one piece costs what the stock list shows: the same discount, net price
// and VAT-inclusive price, for a dealer of type 3 and for one of type 4, who gets no campaign prices.
void TstBasketServer::listAndBasketPricesAgree_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<int>("stockNo");
    // Percent, as the row comments' 15 % and 10 % show.
    QTest::addColumn<double>("rate");        // INDIRIM of the list, INDIRIMORANI1 of the line
    QTest::addColumn<double>("discount");    // INDIRIMTUTAR of a line of one piece
    QTest::addColumn<double>("net");         // NETFIYAT of the list, NETTUTAR of the line
    QTest::addColumn<double>("withVat");     // KDVDAHIL of the list, KDVLITUTAR of the line
    // 1 only for a campaign item priced at its campaign price; the two type 4 rows expect 0 even
    // for the campaign item.
    QTest::addColumn<int>("campaign");       // K of the list
    // 33.33 × 15 % = 4.9995 → 5.00; 28.33; VAT 5.666 → 5.67; 34.00.
    QTest::newRow("own 15 % beats the customer's 10 %") << kDealerMachine << kOwnDiscountItem.stockNo << 15.0 << 5.0
                                                         << 28.33 << 34.0 << 0;
    // 19.99 × 10 % = 1.999 → 2.00; 17.99; VAT 3.598 → 3.60; 21.59.
    QTest::newRow("the customer's 10 % beats own 5 %") << kDealerMachine << kCustomerDiscountItem.stockNo << 10.0 << 2.0
                                                        << 17.99 << 21.59 << 0;
    // 20.05 × 10 % = 2.005 → 2.01; 18.04 (not 18.045 rounded to 18.05); VAT 3.608 → 3.61; 21.65.
    QTest::newRow("a discount of half a cent") << kDealerMachine << kHalfCentItem.stockNo << 10.0 << 2.01 << 18.04
                                               << 21.65 << 0;
    // 80 at 20 % VAT is 96; no discount applies to the campaign price.
    QTest::newRow("campaign price") << kDealerMachine << kCampaignItem.stockNo << 0.0 << 0.0 << 80.0 << 96.0 << 1;
    // Customer 1004 has 12 %: 100 − 12 = 88; VAT 17.60; 105.60.
    QTest::newRow("type 4: no campaign price") << kDemoType4Machine << kCampaignItem.stockNo << 12.0 << 12.0 << 88.0
                                               << 105.6 << 0;
    // The same item gives the same amounts to both dealer types, since it is no campaign item.
    QTest::newRow("type 4: own 15 % beats the customer's 12 %") << kDemoType4Machine << kOwnDiscountItem.stockNo << 15.0
                                                                << 5.0 << 28.33 << 34.0 << 0;
}

void TstBasketServer::listAndBasketPricesAgree()
{
    QFETCH(QString, machine);
    QFETCH(int, stockNo);
    QFETCH(double, rate);
    QFETCH(double, discount);
    QFETCH(double, net);
    QFETCH(double, withVat);
    QFETCH(int, campaign);
    // A fresh login per row, because the machine decides the dealer type.
    Client dealer(m_server->port(), machine);
    // init empties only the demo dealer's basket, so this dealer's basket is emptied here and
    // again at the end.
    dealer.proxy->SepetHepsiniSil(dealer.login);
    // The test items and the demo items are both reached through their barcode, looked up from the
    // stock number.
    const QString barcode = scalar(db(), QStringLiteral("SELECT BARKOD FROM stoklar WHERE STOKNO = ?"), {stockNo}).toString();

    const QVariantMap row = dealer.listRow(barcode);
    QVERIFY(!row.isEmpty());
    QCOMPARE(row.value(QStringLiteral("INDIRIM")).toDouble(), rate);
    QCOMPARE(row.value(QStringLiteral("NETFIYAT")).toDouble(), net);
    QCOMPARE(row.value(QStringLiteral("KDVDAHIL")).toDouble(), withVat);
    QCOMPARE(row.value(QStringLiteral("K")).toInt(), campaign);
    // The list shows a campaign price only when it gives the campaign flag, so a type 4 dealer
    // sees neither.
    QCOMPARE(row.value(QStringLiteral("KAMPFIYAT")).toDouble() > 0, campaign == 1);

    // The dealer's price boxes are read-only; the dialog sends the row's price and rate, and its flag.
    QCOMPARE(dealer.add(stockNo, 1, row.value(QStringLiteral("FIYAT")).toDouble(), rate, campaign), 1);
    // dealer.customer() is this login's own customer, which for the type 4 machine is not
    // kDemoDealerCustomer.
    const QList<Line> lines = linesOf(dealer.proxy->SepetVerVelun(dealer.customer()));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].value(QStringLiteral("INDIRIMORANI1")).toDouble(), rate);
    QCOMPARE(lines[0].value(QStringLiteral("INDIRIMTUTAR")).toDouble(), discount);
    // With one piece, the net unit price and the net line amount are the same number as the list's
    // NETFIYAT.
    QCOMPARE(lines[0].value(QStringLiteral("NETBIRIMFIYAT")).toDouble(), net);
    QCOMPARE(lines[0].value(QStringLiteral("NETTUTAR")).toDouble(), net);
    QCOMPARE(lines[0].value(QStringLiteral("KDVLITUTAR")).toDouble(), withVat);
    dealer.proxy->SepetHepsiniSil(dealer.login);
}

// Prices are numbers the server computes and writes for machines: the C library's locale, which a Qt
// program takes from LANG, must not change them. A fresh demo store loaded and served under each locale
// gives the demo dealer the same amounts.
void TstBasketServer::pricesDoNotDependOnTheCLocale_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("decimalText"); // 1.5 as the C library writes it there
    QTest::newRow("C") << QByteArray("C") << QStringLiteral("1.50");
    QTest::newRow("Turkish") << QByteArray("tr_TR.UTF-8") << QStringLiteral("1,50");
}

void TstBasketServer::pricesDoNotDependOnTheCLocale()
{
    QFETCH(QByteArray, locale);
    QFETCH(QString, decimalText);
    // Set before the server below is built, so the demo store is loaded and served under this
    // locale; it is declared first and so restores the old locale only after the server and client
    // are gone.
    const ScopedCLibraryLocale scope(locale.constData());
    // A missing locale fails the case instead of quietly testing the C locale twice.
    QVERIFY2(scope.active(), "the locale is not generated on this machine (locale-gen tr_TR.UTF-8)");
    // Confirms the C library really writes the decimal separator of this locale before anything is
    // priced.
    QCOMPARE(cLibraryText(1.5), decimalText);

    // Its own server, so the demo data is loaded afresh under the locale instead of reusing the
    // store loaded by initTestCase.
    test::TestServer server; // demo store loaded under this locale
    Client dealer(server.port(), kDealerMachine);
    struct Expected
    {
        QString code;
        double price, rate, net, withVat;
    };
    // DRK.FR.000008: 179.39 with the customer's 10 % (its own is 5 %): 179.39 − 17.94 = 161.45; VAT 32.29.
    // TNP.FR.000005: campaign price 777.42; VAT 155.484 → 155.48; 932.90.
    for (const Expected& e : {Expected{QStringLiteral("DRK.FR.000008"), 179.39, 10, 161.45, 193.74},
                              Expected{QStringLiteral("TNP.FR.000005"), 914.61, 0, 777.42, 932.90}}) {
        // Searched by the FINISHKOD text; the next line checks that the first row is that code.
        TableReader reader = dealer.proxy->VelunStokAra(e.code, dealer.login);
        QVERIFY(reader.next());
        // indexOf matches name and type together, so a column sent with another type is not found.
        QCOMPARE(reader.value(reader.columns().indexOf(ColumnDef{QStringLiteral("FINISHKOD"), FieldType::Text})).toString(), e.code);
        // Reads a column by name as a Double column; a missing column gives index -1.
        const auto value = [&reader](const char16_t* column) {
            return reader.value(reader.columns().indexOf(ColumnDef{QString::fromUtf16(column), FieldType::Double})).toDouble();
        };
        QCOMPARE(value(u"LISTEFIYAT1"), e.price);
        QCOMPARE(value(u"INDIRIM"), e.rate);
        QCOMPARE(value(u"NETFIYAT"), e.net);
        QCOMPARE(value(u"KDVDAHIL"), e.withVat);
    }

    // 3 × TNP.FR.000019 at 224.86: 674.58, discount 67.458 → 67.46, net 607.12, VAT 121.424 → 121.42.
    const int stockNo = scalar(server.database().connection(),
                               QStringLiteral("SELECT STOKNO FROM stoklar WHERE FINISHKOD = 'TNP.FR.000019'")).toInt();
    QCOMPARE(dealer.add(stockNo, 3), 1);
    const QList<Line> lines = linesOf(dealer.proxy->SepetVerVelun(kDemoDealerCustomer));
    // Found by stock number, not by position, so other lines of this basket do not disturb the
    // check.
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const Line& l) { return l.value(QStringLiteral("STOKNO")).toInt() == stockNo; });
    QVERIFY(line != lines.end());
    QCOMPARE(line->value(QStringLiteral("BIRIMFIYAT")).toDouble(), 224.86);
    // 3 × 224.86 = 674.58; the dealer's customer gets 10 % of it.
    QCOMPARE(line->value(QStringLiteral("TUTAR")).toDouble(), 674.58);
    QCOMPARE(line->value(QStringLiteral("INDIRIMTUTAR")).toDouble(), 67.46);
    QCOMPARE(line->value(QStringLiteral("NETTUTAR")).toDouble(), 607.12);
    QCOMPARE(line->value(QStringLiteral("VERGITUTARI")).toDouble(), 121.42);
    // 607.12 + 121.42 = 728.54.
    QCOMPARE(line->value(QStringLiteral("KDVLITUTAR")).toDouble(), 728.54);
}

void TstBasketServer::representativeSetsPriceAndDiscount()
{
    // Logs in as the representative and then works for the demo dealer's customer by replacing the
    // login's customer number.
    Client rep(m_server->port(), kDemoRepMachine, kDemoDealerCustomer);
    const int stockNo = stockWhere(QStringLiteral("KAMPANYALI = 0"));
    // Unlike a dealer's, a representative's price and discount are stored as sent.
    QCOMPARE(rep.add(stockNo, 4, 123.45, 12.5), 1);

    const QList<Line> lines = linesOf(rep.proxy->SepetVerVelun(kDemoDealerCustomer));
    QCOMPARE(lines.size(), 1);
    const double vat = scalar(db(), QStringLiteral("SELECT KDV FROM stoklar WHERE STOKNO = ?"), {stockNo}).toDouble();
    const LineAmounts a = ComputeLineAmounts(4, 123.45, 12.5, vat);
    QCOMPARE(lines[0].value(QStringLiteral("BIRIMFIYAT")).toDouble(), 123.45);
    QCOMPARE(lines[0].value(QStringLiteral("INDIRIMORANI1")).toDouble(), 12.5);
    QCOMPARE(lines[0].value(QStringLiteral("NETTUTAR")).toDouble(), a.netTutar);
    QCOMPARE(lines[0].value(QStringLiteral("KDVLITUTAR")).toDouble(), a.kdvliTutar);
    // The line records the representative, not the dealer, as the one who added it.
    QCOMPARE(lines[0].value(QStringLiteral("VEREN")).toString(), kDemoRepUser);

    // A discount over 100 % is no price a representative can give.
    const QByteArray before = storeChecksum(db());
    // The call must fail with the server's own error class.
    QCOMPARE(serverErrorOf([&] { rep.add(stockNo, 1, 10, 150); }), QStringLiteral("EVelunError"));
    // Equal hashes show the refused add wrote nothing to the basket, order or delete tables.
    QCOMPARE(storeChecksum(db()), before);
}

// A representative's quantity dialog offers a campaign item of the stock or new-item list with its list
// price, no discount and "Kampanyalı", and shows the campaign price: that offer taken as it is stores
// the campaign price. A price or discount the representative changed is stored as given.
void TstBasketServer::representativeAddsACampaignOffer_data()
{
    // Every row uses a new client and one line of 2 pieces on the dealer customer's basket, which
    // init empties between rows.
    QTest::addColumn<int>("stockNo");
    QTest::addColumn<double>("price");    // sent as fiyat
    QTest::addColumn<double>("rate");     // sent as indirim
    QTest::addColumn<int>("flag");        // sent as k
    QTest::addColumn<double>("unitPrice"); // BIRIMFIYAT stored
    QTest::addColumn<double>("net");       // NETBIRIMFIYAT stored
    // List price 100, no discount and the flag: the offer as shown, so the campaign price 80 is
    // stored.
    QTest::newRow("stock list offer taken as it is") << kCampaignItem.stockNo << 100.0 << 0.0 << 1 << 80.0 << 80.0;
    QTest::newRow("campaign list offer") << kCampaignItem.stockNo << 80.0 << 0.0 << 1 << 80.0 << 80.0;
    // Any price other than the untouched offer is kept, even with the flag set.
    QTest::newRow("price changed") << kCampaignItem.stockNo << 90.0 << 0.0 << 1 << 90.0 << 90.0;
    // A discount of 5 % keeps the list price as the unit price: 100 × 0.95 = 95 net.
    QTest::newRow("discount given") << kCampaignItem.stockNo << 100.0 << 5.0 << 1 << 100.0 << 95.0;
    QTest::newRow("not flagged as a campaign item") << kCampaignItem.stockNo << 100.0 << 0.0 << 0 << 100.0 << 100.0;
    // The flag alone does not change the price of an item without a campaign.
    QTest::newRow("flag on an item without campaign") << kOwnDiscountItem.stockNo << 33.33 << 0.0 << 1 << 33.33 << 33.33;
}

void TstBasketServer::representativeAddsACampaignOffer()
{
    QFETCH(int, stockNo);
    QFETCH(double, price);
    QFETCH(double, rate);
    QFETCH(int, flag);
    QFETCH(double, unitPrice);
    QFETCH(double, net);
    Client rep(m_server->port(), kDemoRepMachine, kDemoDealerCustomer);
    QCOMPARE(rep.add(stockNo, 2, price, rate, flag), 1);
    const QList<Line> lines = linesOf(rep.proxy->SepetVerVelun(kDemoDealerCustomer));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].value(QStringLiteral("BIRIMFIYAT")).toDouble(), unitPrice);
    QCOMPARE(lines[0].value(QStringLiteral("NETBIRIMFIYAT")).toDouble(), net);
    // Two pieces at the net unit price, e.g. 2 × 95 = 190 for the discount row.
    QCOMPARE(lines[0].value(QStringLiteral("NETTUTAR")).toDouble(), 2 * net);
}

void TstBasketServer::addingAPartAgainAddsToItsLine()
{
    // "1 = 1" takes the active item with the lowest STOKNO.
    const int stockNo = stockWhere(QStringLiteral("1 = 1"));
    QCOMPARE(m_dealer->add(stockNo, 3), 1);
    // The second add of the same item goes into the existing line, 3 + 9997 = 10000, the largest
    // quantity a line takes.
    QCOMPARE(m_dealer->add(stockNo, 9997), 1);
    QList<Line> lines = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].value(QStringLiteral("MIKTAR")).toDouble(), 10000.0);

    // One more would pass the bound: refused, the line keeps its quantity.
    QCOMPARE(serverErrorOf([&] { m_dealer->add(stockNo, 1); }), QStringLiteral("EVelunError"));
    lines = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].value(QStringLiteral("MIKTAR")).toDouble(), 10000.0);
}

void TstBasketServer::refusedChangesLeaveTheStoreAsItWas_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("quantity");
    // 99999999 is used as a stock number no item has.
    QTest::addColumn<int>("stockNo"); // -1: an existing part
    QTest::addColumn<int>("customerNo");
    QTest::addColumn<bool>("withLogin");
    // Quantities must be whole numbers from 1 to 10000 for adds and for updates, as these rows
    // show.
    QTest::newRow("quantity 0") << "SepetEkle" << 0.0 << -1 << kDemoDealerCustomer << true;
    QTest::newRow("quantity 10001") << "SepetEkle" << 10001.0 << -1 << kDemoDealerCustomer << true;
    QTest::newRow("negative quantity") << "SepetEkle" << -5.0 << -1 << kDemoDealerCustomer << true;
    QTest::newRow("fractional quantity") << "SepetEkle" << 2.5 << -1 << kDemoDealerCustomer << true;
    QTest::newRow("unknown part") << "SepetEkle" << 1.0 << 99999999 << kDemoDealerCustomer << true;
    // 1002 is another customer than the demo dealer's, whose basket this dealer may neither add to
    // nor change.
    QTest::newRow("another dealer's customer") << "SepetEkle" << 1.0 << -1 << 1002 << true;
    // The call goes out with no login record at all.
    QTest::newRow("no login record") << "SepetEkle" << 1.0 << -1 << kDemoDealerCustomer << false;
    QTest::newRow("update to 0") << "SepetGuncelle" << 0.0 << -1 << kDemoDealerCustomer << true;
    QTest::newRow("update to 10001") << "SepetGuncelle" << 10001.0 << -1 << kDemoDealerCustomer << true;
    QTest::newRow("update another customer's basket") << "SepetGuncelle" << 2.0 << -1 << 1002 << true;
}

void TstBasketServer::refusedChangesLeaveTheStoreAsItWas()
{
    QFETCH(QString, method);
    QFETCH(double, quantity);
    QFETCH(int, stockNo);
    QFETCH(int, customerNo);
    QFETCH(bool, withLogin);
    const int existing = stockWhere(QStringLiteral("1 = 1"));
    // A real line to target for the update rows, added before the checksum is taken.
    QCOMPARE(m_dealer->add(existing, 2), 1);
    // The update rows name this line by its SIRANO.
    const int lineNo = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer))[0].value(QStringLiteral("SIRANO")).toInt();
    // std::nullopt makes the proxy send the call without a login record.
    const std::optional<TSonucBilgisi> login = withLogin ? std::optional(m_dealer->login) : std::nullopt;
    const int part = stockNo < 0 ? existing : stockNo;

    // Taken after the setup line exists, so only the refused call is measured.
    const QByteArray before = storeChecksum(db());
    // Both methods get price 10 and discount 0; only the quantity, part, customer or login makes
    // each row fail.
    const QString error = serverErrorOf([&] {
        if (method == u"SepetEkle")
            m_dealer->proxy->SepetEkle(login, customerNo, part, QString(), QString(), quantity, 20, 10, 0, 1, 0);
        else
            m_dealer->proxy->SepetGuncelle(login, customerNo, 0, QString(), QString(), quantity, 20, 10, 0, 1, lineNo);
    });
    QCOMPARE(error, QStringLiteral("EVelunError"));
    // Proves the refusal left no partial write in any of the four tables.
    QCOMPARE(storeChecksum(db()), before);
}

void TstBasketServer::updateSetsTheQuantityOfOneLine()
{
    const int first = stockWhere(QStringLiteral("1 = 1"));
    // The second active item, so the basket holds two different lines.
    const int second = stockWhere(QStringLiteral("1 = 1"), 1);
    m_dealer->add(first, 2);
    m_dealer->add(second, 5);
    QList<Line> lines = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer));
    const int lineNo = lines[0].value(QStringLiteral("SIRANO")).toInt();
    const double unitPrice = lines[0].value(QStringLiteral("BIRIMFIYAT")).toDouble();
    const double discount = lines[0].value(QStringLiteral("INDIRIMORANI1")).toDouble();
    const double vat = lines[0].value(QStringLiteral("KDV")).toDouble();

    // The line's own price, discount and VAT are sent back, so only the quantity changes; the line
    // is named by its SIRANO in the last argument.
    QCOMPARE(m_dealer->proxy->SepetGuncelle(m_dealer->login, kDemoDealerCustomer, 0, QString(), QString(), 7, vat,
                                            unitPrice, discount, m_dealer->login.Sirano(), lineNo),
             1);
    lines = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer));
    QCOMPARE(lines.size(), 2);
    // The updated line keeps its SIRANO and its place as the first line.
    QCOMPARE(lines[0].value(QStringLiteral("SIRANO")).toInt(), lineNo);
    QCOMPARE(lines[0].value(QStringLiteral("MIKTAR")).toDouble(), 7.0);
    QCOMPARE(lines[0].value(QStringLiteral("TUTAR")).toDouble(), ComputeLineAmounts(7, unitPrice, discount, vat).tutar);
    // The other line keeps its quantity.
    QCOMPARE(lines[1].value(QStringLiteral("MIKTAR")).toDouble(), 5.0);

    // A SIRANO no line has is refused with the server's error.
    QCOMPARE(serverErrorOf([&] {
                 m_dealer->proxy->SepetGuncelle(m_dealer->login, kDemoDealerCustomer, 0, QString(), QString(), 3, vat,
                                                unitPrice, discount, m_dealer->login.Sirano(), 99999999);
             }),
             QStringLiteral("EVelunError"));
}

// A line the user deselected stays out of the order when its quantity changes; adding the part again
// selects it.
void TstBasketServer::updateKeepsTheSelectionMark()
{
    const int stockNo = stockWhere(QStringLiteral("1 = 1"));
    QCOMPARE(m_dealer->add(stockNo, 2), 1);
    // value(0) gives an empty map instead of failing when the basket has no line.
    Line line = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer)).value(0);
    const int lineNo = line.value(QStringLiteral("SIRANO")).toInt();
    // Deselects the line, so it would stay out of an order.
    m_dealer->proxy->SepetSecimGuncelle(lineNo, 0);

    QCOMPARE(m_dealer->proxy->SepetGuncelle(m_dealer->login, kDemoDealerCustomer, 0, QString(), QString(), 5, 20,
                                            line.value(QStringLiteral("BIRIMFIYAT")).toDouble(),
                                            line.value(QStringLiteral("INDIRIMORANI1")).toDouble(),
                                            m_dealer->login.Sirano(), lineNo),
             1);
    line = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer)).value(0);
    QCOMPARE(line.value(QStringLiteral("MIKTAR")).toDouble(), 5.0);
    // Changing the quantity keeps the line out of the order.
    QCOMPARE(line.value(QStringLiteral("SEC")).toInt(), 0);

    // Adding the item again adds to the same line and selects it once more.
    QCOMPARE(m_dealer->add(stockNo, 1), 1);
    line = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer)).value(0);
    QCOMPARE(line.value(QStringLiteral("MIKTAR")).toDouble(), 6.0);
    QCOMPARE(line.value(QStringLiteral("SEC")).toInt(), 1);
}

void TstBasketServer::selectionMarksAndDeletes()
{
    // Three different items, at offsets 0, 1 and 2 of the active items.
    for (int i = 0; i < 3; ++i)
        m_dealer->add(stockWhere(QStringLiteral("1 = 1"), i), 1);
    QList<Line> lines = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer));
    QCOMPARE(lines.size(), 3);
    // The middle line, so the check can see that its neighbours keep their marks.
    const int lineNo = lines[1].value(QStringLiteral("SIRANO")).toInt();

    m_dealer->proxy->SepetSecimGuncelle(lineNo, 0);
    lines = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer));
    QCOMPARE(lines[0].value(QStringLiteral("SEC")).toInt(), 1);
    QCOMPARE(lines[1].value(QStringLiteral("SEC")).toInt(), 0);
    m_dealer->proxy->SepetSecimGuncelle(lineNo, 1);
    QCOMPARE(linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer))[1].value(QStringLiteral("SEC")).toInt(), 1);

    // Only an existing line takes a mark, and only 0 or 1.
    const QByteArray before = storeChecksum(db());
    // 99999999 is used as a SIRANO no line has.
    QCOMPARE(serverErrorOf([&] { m_dealer->proxy->SepetSecimGuncelle(99999999, 1); }), QStringLiteral("EVelunError"));
    QCOMPARE(serverErrorOf([&] { m_dealer->proxy->SepetSecimGuncelle(lineNo, 2); }), QStringLiteral("EVelunError"));
    // Neither refused mark changed any table.
    QCOMPARE(storeChecksum(db()), before);

    // A deleted line leaves a trace with the client's note; deleting it again changes nothing.
    const QString note = QStringLiteral("8690000000001-FREN DİSKİ");
    // The first delete reports 1; the second reports 0 and no error, since the line is gone.
    QCOMPARE(m_dealer->proxy->SepetSatirSil(m_dealer->login, lineNo, note), 1);
    QCOMPARE(m_dealer->proxy->SepetSatirSil(m_dealer->login, lineNo, note), 0);
    lines = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer));
    QCOMPARE(lines.size(), 2);
    for (const Line& l : lines)
        QVERIFY(l.value(QStringLiteral("SIRANO")).toInt() != lineNo);
    // The newest row of the delete table for this customer carries the client's note unchanged,
    // Turkish letters included.
    QCOMPARE(scalar(db(), QStringLiteral("SELECT ACIKLAMA FROM sepet_silinenler WHERE CARINO = ? ORDER BY SIRANO DESC LIMIT 1"),
                    {kDemoDealerCustomer}).toString(),
             note);

    // Another customer's line cannot be deleted by this dealer.
    const int foreignLine = scalar(db(), QStringLiteral("SELECT SIRANO FROM sepet WHERE CARINO = 1002 LIMIT 1")).toInt();
    QVERIFY(foreignLine > 0);
    QCOMPARE(serverErrorOf([&] { m_dealer->proxy->SepetSatirSil(m_dealer->login, foreignLine, QString()); }),
             QStringLiteral("EVelunError"));
    // The foreign line is still there after the refused delete.
    QVERIFY(scalar(db(), QStringLiteral("SELECT 1 FROM sepet WHERE SIRANO = ?"), {foreignLine}).isValid());

    // Emptying the basket touches only this customer's basket.
    const int othersBefore = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO <> ?"), {kDemoDealerCustomer}).toInt();
    // Removes every line of this customer; the count of other customers' lines must stay the same.
    m_dealer->proxy->SepetHepsiniSil(m_dealer->login);
    QCOMPARE(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer).rowCount(), 0);
    QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO <> ?"), {kDemoDealerCustomer}).toInt(),
             othersBefore);
}

void TstBasketServer::orderFormChoices()
{
    // The delivery choices: an Int32 number in the first column and text in the second.
    TableReader delivery = m_dealer->proxy->TeslimVer();
    QVERIFY(delivery.rowCount() > 0);
    QCOMPARE(delivery.columnType(0), FieldType::Int32);
    QCOMPARE(delivery.columnType(1), FieldType::Text);

    TableReader kinds = m_dealer->proxy->KargoVer();
    QVERIFY(kinds.rowCount() > 0);
    // The first cargo kind is used to ask for its firms.
    QVERIFY(kinds.next());
    const int kind = kinds.value(0).toInt();
    TableReader firms = m_dealer->proxy->KargolarVer(kind);
    QVERIFY(firms.rowCount() > 0);
    // Each column is looked up by name and type; -1 means it is missing or of another type.
    const int adi = firms.columns().indexOf(ColumnDef{QStringLiteral("ADI"), FieldType::Text});
    const int sirano = firms.columns().indexOf(ColumnDef{QStringLiteral("SIRANO"), FieldType::Int32});
    const int uyari = firms.columns().indexOf(ColumnDef{QStringLiteral("UYARI"), FieldType::Text});
    QVERIFY(adi >= 0 && sirano >= 0 && uyari >= 0);
    // Every firm returned must belong to the kind asked for, checked against the firm's own row.
    while (firms.next())
        QCOMPARE(scalar(db(), QStringLiteral("SELECT KARGOTURU FROM kargo_firmalari WHERE SIRANO = ?"), {firms.value(sirano)})
                     .toInt(),
                 kind);
    // An unknown kind gives an empty list, not an error.
    QCOMPARE(m_dealer->proxy->KargolarVer(99999).rowCount(), 0);
}

void TstBasketServer::orderTakesTheSelectedLines()
{
    // Quantities 1, 2 and 3, in the order the lines appear in the basket.
    for (int i = 0; i < 3; ++i)
        m_dealer->add(stockWhere(QStringLiteral("1 = 1"), i), i + 1);
    QList<Line> lines = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer));
    // The third line, of 3 pieces, is deselected and must stay in the basket.
    const int keptLine = lines[2].value(QStringLiteral("SIRANO")).toInt();
    m_dealer->proxy->SepetSecimGuncelle(keptLine, 0);

    const int delivery = scalar(db(), QStringLiteral("SELECT MIN(SIRANO) FROM teslim_secenekleri")).toInt();
    const int firm = scalar(db(), QStringLiteral("SELECT MIN(SIRANO) FROM kargo_firmalari")).toInt();
    // The kind must be the firm's own kind, or the order is refused, as the "firm of another kind"
    // row shows.
    const int kind = scalar(db(), QStringLiteral("SELECT KARGOTURU FROM kargo_firmalari WHERE SIRANO = ?"), {firm}).toInt();
    // Quotes, a semicolon and Turkish letters test that the note is stored as sent.
    const QString note = QStringLiteral("Öğleden önce gönderiniz; \"acil\"");
    // SiparisKaydet reports success with a true result.
    QVERIFY(m_dealer->proxy->SiparisKaydet(m_dealer->login, kDemoDealerCustomer, delivery, kind, note,
                                           m_dealer->login.Sirano(), firm));

    // The unselected line stays in the basket, the others are now the lines of one new order.
    lines = linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].value(QStringLiteral("SIRANO")).toInt(), keptLine);

    QSqlQuery order(db());
    // The newest order is the one just saved; its status number is joined to its name.
    QVERIFY(order.exec(QStringLiteral("SELECT o.IDNO, d.DURUMADI, o.TESLIMID, o.KARGOID, o.KARGOFIRMAID, o.VERENINNOTU, "
                                      "o.VERENIDNO, o.CARINO FROM siparisler o JOIN siparis_durumlari d ON d.DURUMNO = o.DURUM "
                                      "ORDER BY o.IDNO DESC LIMIT 1")));
    QVERIFY(order.next());
    QCOMPARE(order.value(1).toString(), QStringLiteral("Alındı"));
    QCOMPARE(order.value(2).toInt(), delivery);
    QCOMPARE(order.value(3).toInt(), kind);
    QCOMPARE(order.value(4).toInt(), firm);
    QCOMPARE(order.value(5).toString(), note);
    QCOMPARE(order.value(6).toInt(), m_dealer->login.Sirano());
    QCOMPARE(order.value(7).toInt(), kDemoDealerCustomer);
    const int orderNo = order.value(0).toInt();
    // Two lines of 1 and 2 pieces: 3 in all, and all 3 still to be delivered.
    QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari WHERE IDNO = ?"), {orderNo}).toInt(), 2);
    QCOMPARE(scalar(db(), QStringLiteral("SELECT SUM(MIKTAR) FROM siparis_satirlari WHERE IDNO = ?"), {orderNo}).toDouble(), 3.0);
    QCOMPARE(scalar(db(), QStringLiteral("SELECT SUM(KALAN) FROM siparis_satirlari WHERE IDNO = ?"), {orderNo}).toDouble(), 3.0);
}

void TstBasketServer::orderRefusedWithoutAValidChoice_data()
{
    // false deselects every line, so nothing is left to order.
    QTest::addColumn<bool>("selectLines");
    // 99999 is used as a number no delivery, kind or firm has.
    QTest::addColumn<int>("delivery"); // 0: a valid one
    QTest::addColumn<int>("kind");     // 0: the firm's own kind
    QTest::addColumn<int>("firm");     // 0: a valid one
    QTest::newRow("nothing selected") << false << 0 << 0 << 0;
    QTest::newRow("unknown delivery") << true << 99999 << 0 << 0;
    QTest::newRow("unknown cargo kind") << true << 0 << 99999 << 0;
    QTest::newRow("unknown cargo firm") << true << 0 << 0 << 99999;
    // -1 asks for a real kind other than the firm's own, so each choice exists but they do not
    // belong together.
    QTest::newRow("firm of another kind") << true << 0 << -1 << 0;
}

void TstBasketServer::orderRefusedWithoutAValidChoice()
{
    QFETCH(bool, selectLines);
    QFETCH(int, delivery);
    QFETCH(int, kind);
    QFETCH(int, firm);
    m_dealer->add(stockWhere(QStringLiteral("1 = 1")), 1);
    if (!selectLines)
        for (const Line& l : linesOf(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer)))
            m_dealer->proxy->SepetSecimGuncelle(l.value(QStringLiteral("SIRANO")).toInt(), 0);
    const int validFirm = scalar(db(), QStringLiteral("SELECT MIN(SIRANO) FROM kargo_firmalari")).toInt();
    const int firmKind = scalar(db(), QStringLiteral("SELECT KARGOTURU FROM kargo_firmalari WHERE SIRANO = ?"), {validFirm}).toInt();
    if (delivery == 0)
        delivery = scalar(db(), QStringLiteral("SELECT MIN(SIRANO) FROM teslim_secenekleri")).toInt();
    if (kind == 0)
        kind = firmKind;
    else if (kind < 0)
        kind = scalar(db(), QStringLiteral("SELECT MIN(SIRANO) FROM kargo_turleri WHERE SIRANO <> ?"), {firmKind}).toInt();
    if (firm == 0)
        firm = validFirm;

    const QByteArray before = storeChecksum(db());
    // A refusal here is a false result, not an exception; an exception would fail the case.
    QVERIFY(!m_dealer->proxy->SiparisKaydet(m_dealer->login, kDemoDealerCustomer, delivery, kind, QString(),
                                            m_dealer->login.Sirano(), firm));
    // No order, order line or basket change was written.
    QCOMPARE(storeChecksum(db()), before);
}

void TstBasketServer::racingSendsMakeOneOrder()
{
    // Valid choices, taken once and used by every round and both sends.
    const int delivery = scalar(db(), QStringLiteral("SELECT MIN(SIRANO) FROM teslim_secenekleri")).toInt();
    const int firm = scalar(db(), QStringLiteral("SELECT MIN(SIRANO) FROM kargo_firmalari")).toInt();
    const int kind = scalar(db(), QStringLiteral("SELECT KARGOTURU FROM kargo_firmalari WHERE SIRANO = ?"), {firm}).toInt();
    const quint16 port = m_server->port();
    // A few rounds, so the two sends meet in different orders.
    for (int round = 0; round < 5; ++round) {
        // Five lines a round; the previous round's order emptied the basket, as its last check
        // shows.
        for (int i = 0; i < 5; ++i)
            m_dealer->add(stockWhere(QStringLiteral("1 = 1"), i), 1);
        const int ordersBefore = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM siparisler")).toInt();
        const int linesBefore = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari")).toInt();

        // Two windows of the same dealer press "Gönder" at once, each on its own connection.
        std::atomic<int> ready{0};
        std::atomic<int> saved{0};
        std::atomic<int> failed{0};
        // Each send makes its own Client, so the two orders travel on separate connections as from
        // two windows.
        const auto send = [&] {
            try {
                Client client(port, kDealerMachine);
                ++ready;
                // Spins until both threads have logged in, so the two sends leave as close
                // together as possible.
                while (ready.load() < 2)
                    std::this_thread::yield();
                // A send that finds the basket already ordered returns false; with failed 0 and
                // saved 1 that is what the second one did.
                if (client.proxy->SiparisKaydet(client.login, kDemoDealerCustomer, delivery, kind, QString(),
                                                client.login.Sirano(), firm))
                    ++saved;
            } catch (...) {
                ++failed;
                // Counts the failed thread as ready so the other one does not spin forever.
                ++ready;
            }
        };
        std::thread a(send);
        std::thread b(send);
        a.join();
        b.join();

        // Both logins and both calls returned without an exception.
        QCOMPARE(failed.load(), 0);
        QCOMPARE(saved.load(), 1);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM siparisler")).toInt(), ordersBefore + 1);
        // The single order took all five lines.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari")).toInt(), linesBefore + 5);
        QCOMPARE(m_dealer->proxy->SepetVerVelun(kDemoDealerCustomer).rowCount(), 0);
    }
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstBasketServer)
#include "tst_basket_server.moc"
