// The customer selection of sales representatives against the real server, on a fresh demo store per
// case: which customers each user may pick (a representative of type 1 those of its representative, a
// sales manager of type 2 all, dealers and machines without a user none), the lists behind the
// selection window's buttons and their mapping to order states, the counters, the search with the
// catalogue's folding, the columns and numbers of a row, and the bound of every list.
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "protocol/errors.h"
#include "protocol/json.h"
#include "protocol/wire.h"
#include "server/demo/demodata.h"
#include "server/dispatch/dispatcher.h"
#include "server/methods/pricing.h"
#include "server/store/sqlstore.h"
#include "tests/support/replytable.h"
#include "tests/support/testserver.h"

#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace velun;
using namespace velun::appserver;

namespace {

using Customers = QList<int>; // customer numbers in the order a list gives them

// The demo's sales representative (type 1, representative 1: customers 1001, 1002, 1007) and sales
// manager (type 2).
const QString kRep = kDemoRepMachine;
const QString kManager = kDemoManagerMachine;

// What the demo store holds, by the customers' code order (120.01.001 1001, 120.01.002 1002,
// 120.01.003 1007, 120.02.001 1003, 120.02.002 1004, 120.02.003 1008, 120.02.004 1009, 120.03.001 1005,
// 120.03.002 1006): baskets of 1001, 1002, 1005, 1008; orders in every state (demodata.cpp).
const Customers kAll = {1001, 1002, 1007, 1003, 1004, 1008, 1009, 1005, 1006};
const Customers kRepAll = {1001, 1002, 1007};

// A fresh login record as the client makes it (empty texts, MusteriTipi 1), with only its machine.
TSonucBilgisi recordOf(const QString& machine)
{
    TSonucBilgisi r;
    r.setBILGISAYARID(machine);
    return r;
}

using Table = test::ReplyTable;
using test::serverErrorOf;
using test::tableOf;

Customers customersOf(const Table& t)
{
    Customers out;
    for (const QVariantMap& r : t.rows)
        out.append(r.value(u"CARINO"_qs).toInt());
    return out;
}

// Counters in list order: 2 Alindi, 3 Onaylandi, 4 Goruldu, 5 ParcaliHazirlandi, 6 Hazirlandi, 7 SevkEdildi.
QList<int> countersOf(const TTusSonuclari& t)
{
    return {t.Alindi(), t.Onaylandi(), t.Goruldu(), t.ParcaliHazirlandi(), t.Hazirlandi(), t.SevkEdildi()};
}

} // namespace

class TestSelectionServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<ServerConnection> m_connection;
    std::unique_ptr<TServerMethods1Client> m_proxy;

    QSqlDatabase db() { return m_server->database().connection(); }
    QSqlQuery sql(const QString& text, const QVariantList& binds = {})
    {
        QSqlDatabase d = db();
        return exec(d, text, binds);
    }
    QVariant scalar(const QString& text, const QVariantList& binds = {})
    {
        return test::scalar(db(), text, binds);
    }

    // List 0 is the search with an empty text, 1-7 the selection window's buttons.
    Table list(const QString& machine, int n)
    {
        return n == 0 ? tableOf(m_proxy->CariAra(recordOf(machine), QString()))
                      : tableOf(m_proxy->CariSepetVer(recordOf(machine), n));
    }
    Customers search(const QString& machine, const QString& text)
    {
        return customersOf(tableOf(m_proxy->CariAra(recordOf(machine), text)));
    }
    QList<int> counters(const std::optional<TSonucBilgisi>& record)
    {
        const std::optional<TTusSonuclari> t = m_proxy->TusSonuclariVer(record);
        return t ? countersOf(*t) : QList<int>{-1};
    }

    // Customers of representative 1 with codes 130.00000 ..., each with a basket line.
    void addRepCustomers(int count)
    {
        sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO cariler(CARINO, CARIKOD, CARIADI, SATICINO) "
                           "SELECT 200000 + i, '130.' || (100000 + i), 'EK CARİ ' || i, 1 FROM n")
                .arg(count - 1));
        sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO sepet(CARINO, STOKNO, MIKTAR, TARIH) "
                           "SELECT 200000 + i, 1, 1, '2025-01-01 10:00:00' FROM n")
                .arg(count - 1));
    }

private slots:
    void init() { QVERIFY(test::startServerAndProxy(m_server, m_connection, m_proxy, test::demoCopy())); }

    void cleanup()
    {
        m_proxy.reset();
        m_connection.reset();
        m_server.reset();
    }

    // Every list of both kinds of representative, in customer-code order: the type 1 user never sees
    // another representative's customer, the type 2 user sees them all.
    void listsPerUser_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("n"); // 0 the search with an empty text, 1-7 the buttons' lists
        QTest::addColumn<Customers>("expected");
        QTest::newRow("type 1: all") << kRep << 0 << kRepAll;
        QTest::newRow("type 1: 1 basket") << kRep << 1 << Customers{1001, 1002};
        QTest::newRow("type 1: 2 Alındı") << kRep << 2 << Customers{1001, 1007};
        QTest::newRow("type 1: 3 Onaylandı") << kRep << 3 << Customers{1001, 1002, 1007};
        QTest::newRow("type 1: 4 Görüldü") << kRep << 4 << Customers{1001, 1002, 1007};
        QTest::newRow("type 1: 5 Parçalı Hazırlandı") << kRep << 5 << Customers{1001, 1002};
        QTest::newRow("type 1: 6 Hazırlandı") << kRep << 6 << Customers{1001, 1002};
        QTest::newRow("type 1: 7 Sevk Edildi") << kRep << 7 << Customers{1001};
        QTest::newRow("type 2: all") << kManager << 0 << kAll;
        QTest::newRow("type 2: 1 basket") << kManager << 1 << Customers{1001, 1002, 1008, 1005};
        QTest::newRow("type 2: 2 Alındı") << kManager << 2 << Customers{1001, 1007, 1003, 1009, 1005, 1006};
        QTest::newRow("type 2: 3 Onaylandı")
            << kManager << 3 << Customers{1001, 1002, 1007, 1008, 1005, 1006};
        QTest::newRow("type 2: 4 Görüldü")
            << kManager << 4 << Customers{1001, 1002, 1007, 1003, 1008, 1009, 1006};
        QTest::newRow("type 2: 5 Parçalı Hazırlandı")
            << kManager << 5 << Customers{1001, 1002, 1003, 1004, 1008, 1009, 1006};
        QTest::newRow("type 2: 6 Hazırlandı")
            << kManager << 6 << Customers{1001, 1002, 1003, 1004, 1008, 1009, 1005};
        QTest::newRow("type 2: 7 Sevk Edildi")
            << kManager << 7 << Customers{1001, 1003, 1004, 1009, 1005, 1006};
        // CariSepetVer with a number outside 1-7 (-1 here stands for 0, the search being 0 above).
        QTest::newRow("type 1: list 0") << kRep << -1 << Customers{};
        QTest::newRow("type 2: list 8") << kManager << 8 << Customers{};
    }

    void listsPerUser()
    {
        QFETCH(QString, machine);
        QFETCH(int, n);
        QFETCH(Customers, expected);
        const Table t = n < 0 ? tableOf(m_proxy->CariSepetVer(recordOf(machine), 0)) : list(machine, n);
        QCOMPARE(customersOf(t), expected);
        QCOMPARE(t.definitions.size(), 37); // an empty list keeps its columns
        // Each listed customer is in the list's state or has basket lines: checked on the store itself.
        for (int customer : expected) {
            if (n >= 2) {
                QVERIFY(
                    scalar(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE CARINO = ? AND DURUM = ?"),
                           {customer, n - 1})
                        .toInt() > 0);
            } else if (n == 1) {
                QVERIFY(scalar(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ?"), {customer})
                            .toInt() > 0);
            }
        }
    }

    // The counters count the customers their list shows, and the basket counter those of list 1.
    void countersAgreeWithLists_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QList<int>>("expected"); // Alındı ... Sevk Edildi, then the basket
        QTest::newRow("type 1") << kRep << QList<int>{2, 3, 3, 2, 2, 1, 2};
        QTest::newRow("type 2") << kManager << QList<int>{6, 6, 7, 7, 7, 6, 4};
    }

    void countersAgreeWithLists()
    {
        QFETCH(QString, machine);
        QFETCH(QList<int>, expected);
        QList<int> got = counters(recordOf(machine));
        got.append(m_proxy->SepetSayisi(recordOf(machine)));
        QCOMPARE(got, expected);
        for (int n = 2; n <= 7; ++n)
            QCOMPARE(list(machine, n).rows.size(), got[n - 2]);
        QCOMPARE(list(machine, 1).rows.size(), got[6]);
    }

    // The registration of the machine decides who asks, never what the record claims; a record naming
    // no user gets zeros. The client asks the counters with a fresh record that names only the machine.
    void countersOfTheRecordsMachine_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("claimedType");
        QTest::addColumn<QList<int>>("expected"); // Alındı ... Sevk Edildi, then the basket
        const QList<int> zeros{0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("fresh record, no machine") << QString() << 1 << zeros;
        QTest::newRow("fresh record, a type 1 machine") << kRep << 1 << QList<int>{2, 3, 3, 2, 2, 1, 2};
        QTest::newRow("fresh record, a type 2 machine") << kManager << 1 << QList<int>{6, 6, 7, 7, 7, 6, 4};
        QTest::newRow("type 1 machine claiming type 2") << kRep << 2 << QList<int>{2, 3, 3, 2, 2, 1, 2};
        QTest::newRow("dealer machine claiming type 2") << u"TEST-MACHINE-0001"_qs << 2 << zeros;
        QTest::newRow("type 4 dealer") << kDemoType4Machine << 1 << zeros;
        QTest::newRow("inactive user") << kDemoInactiveMachine << 1 << zeros;
        QTest::newRow("unregistered machine") << u"UNKNOWN-PC"_qs << 2 << zeros;
    }

    void countersOfTheRecordsMachine()
    {
        QFETCH(QString, machine);
        QFETCH(int, claimedType);
        QFETCH(QList<int>, expected);
        TSonucBilgisi record = recordOf(machine);
        record.setMusteriTipi(claimedType);
        QList<int> got = counters(record);
        got.append(m_proxy->SepetSayisi(record));
        QCOMPARE(got, expected);
    }

    void countersOfANullRecordAreZero()
    {
        QCOMPARE(counters(std::nullopt), (QList<int>{0, 0, 0, 0, 0, 0}));
        QCOMPARE(m_proxy->SepetSayisi(std::nullopt), 0);
    }

    // The counters travel as a record of six numbers named and ordered as the client reads them.
    void countersRecordOnTheWire()
    {
        const QByteArray reply = m_server->dispatcher().handle(json::write(wire::makeRequest(
            QStringLiteral("TusSonuclariVer"), {wire::record(records::toJson(recordOf(kManager)))})));
        const std::vector<wire::OrdinalValue> values = wire::parseReply(json::parse(reply));
        QCOMPARE(values.size(), size_t(1));
        const json::Value& record = wire::toRecord(values.front().value);
        QCOMPARE(record.find(u"type")->toString(), u"baglantiu.TTusSonuclari"_qs);
        QStringList names;
        QList<qint64> numbers;
        for (const json::Member& m : record.find(u"fields")->toObject()) {
            names.append(m.key);
            numbers.append(m.value.toInt());
        }
        QCOMPARE(names, (QStringList{u"FAlindi"_qs, u"FOnaylandi"_qs, u"FParcaliHazirlandi"_qs,
                                     u"FSevkEdildi"_qs, u"FHazirlandi"_qs, u"FGoruldu"_qs}));
        QCOMPARE(numbers, (QList<qint64>{6, 6, 7, 6, 7, 7}));
    }

    // The lists answer only representatives; the others learn why.
    void listsRefuseOthers_data()
    {
        QTest::addColumn<bool>("nullRecord");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("setUp"); // SQL run first
        QTest::addColumn<QString>("error");
        const QString notARep = u"Cari seçimi yalnız satış temsilcilerine açıktır"_qs;
        const QString noUser = u"Bu bilgisayar için geçerli bir kullanıcı yok"_qs;
        QTest::newRow("dealer") << false << u"TEST-MACHINE-0001"_qs << QString() << notARep;
        QTest::newRow("type 4 dealer") << false << kDemoType4Machine << QString() << notARep;
        QTest::newRow("inactive user") << false << kDemoInactiveMachine << QString() << noUser;
        QTest::newRow("representative made inactive")
            << false << kRep << u"UPDATE kullanicilar SET AKTIF = 0 WHERE ADI = 'TEMSILCI'"_qs << noUser;
        QTest::newRow("unregistered machine") << false << u"UNKNOWN-PC"_qs << QString() << noUser;
        QTest::newRow("fresh record, no machine") << false << QString() << QString() << noUser;
        QTest::newRow("no record") << true << QString() << QString() << u"Oturum bilgisi gönderilmedi"_qs;
    }

    void listsRefuseOthers()
    {
        QFETCH(bool, nullRecord);
        QFETCH(QString, machine);
        QFETCH(QString, setUp);
        QFETCH(QString, error);
        if (!setUp.isEmpty())
            sql(setUp);
        const std::optional<TSonucBilgisi> record =
            nullRecord ? std::nullopt : std::optional<TSonucBilgisi>(recordOf(machine));
        QCOMPARE(serverErrorOf([&] { m_proxy->CariAra(record, QString()); }), error);
        for (int n = 1; n <= 7; ++n)
            QCOMPARE(serverErrorOf([&] { m_proxy->CariSepetVer(record, n); }), error);
        QCOMPARE(m_proxy->SepetSayisi(record), 0);
        QCOMPARE(counters(record), (QList<int>{0, 0, 0, 0, 0, 0}));
    }

    // A type 1 record on the manager's machine still lists everything, one of a type 2 user on the
    // representative's machine only the representative's customers.
    void theRegistrationDecidesWhatIsListed()
    {
        TSonucBilgisi claims = recordOf(kRep);
        claims.setMusteriTipi(2);
        claims.setSaticiNo(2);
        QCOMPARE(customersOf(tableOf(m_proxy->CariAra(claims, QString()))), kRepAll);
        TSonucBilgisi modest = recordOf(kManager);
        modest.setMusteriTipi(1);
        modest.setSaticiNo(1);
        QCOMPARE(customersOf(tableOf(m_proxy->CariAra(modest, QString()))), kAll);
    }

    // A closed account is neither listed nor counted.
    void inactiveCustomersAreLeftOut()
    {
        sql(QStringLiteral("UPDATE cariler SET AKTIF = 0 WHERE CARINO = 1002"));
        QCOMPARE(search(kRep, QString()), (Customers{1001, 1007}));
        QCOMPARE(customersOf(list(kRep, 1)), Customers{1001});
        QCOMPARE(m_proxy->SepetSayisi(recordOf(kRep)), 1);
        QCOMPARE(counters(recordOf(kRep)), (QList<int>{2, 2, 2, 1, 1, 1}));
        QVERIFY(!search(kManager, QString()).contains(1002));
    }

    // The row of a customer: the columns of the selection window in its order, the customer's fields,
    // its representative, its balance and basket lines and its orders per state, as the store holds them.
    void aCustomersRow()
    {
        const Table t = tableOf(m_proxy->CariAra(recordOf(kManager), u"120.01.001"_qs));
        QStringList names;
        for (const ColumnDef& c : t.definitions)
            names.append(c.name + u':' + fieldTypeName(c.type));
        QCOMPARE(
            names.join(u' '),
            u"CARINO:int32 CARIKOD:text CARIADI:text SATICISI:text TLBAKIYE:double DURUM:text OZELKOD:text "
            "KOD1:text KOD2:text KOD3:text KOD4:text KOD5:text TEL1:text TEL2:text ILCE:text IL:text "
            "GSM:text "
            "SEPET:int32 YETKILI:text INDIRIM:double VADE:int32 VADEKONTROLGUN:int32 VADEKONTROLAY:int32 "
            "VERGIDAIRESI:text VERGINO:text ADRES1:text ADRES2:text ANAGRUP:text ALTGRUP:text FAX1:text "
            "FAX2:text EMAIL:text ALINDI:int32 ONAYLANDI:int32 GORULDU:int32 HAZIRLANDI:int32 "
            "PARCALIHAZIRLANDI:int32"_qs);
        QCOMPARE(t.rows.size(), 1);
        const QVariantMap& r = t.rows.first();
        QSqlQuery c =
            sql(QStringLiteral("SELECT CARIKOD, CARIADI, YETKILI, OZELKOD, KOD1, TEL1, FAX1, GSM, ILCE, "
                               "SEHIR, VERGIDAIRESI, VERGINO, ADRES1, ADRES2, ANAGRUP, ALTGRUP, EMAIL, "
                               "INDIRIM, VADE, VADEKONTROLGUN FROM cariler WHERE CARINO = ?"),
                {kDemoDealerCustomer});
        QVERIFY(c.next());
        int i = 0;
        for (const char16_t* column :
             {u"CARIKOD", u"CARIADI", u"YETKILI", u"OZELKOD", u"KOD1", u"TEL1", u"FAX1", u"GSM", u"ILCE",
              u"IL", u"VERGIDAIRESI", u"VERGINO", u"ADRES1", u"ADRES2", u"ANAGRUP", u"ALTGRUP", u"EMAIL"})
            QCOMPARE(r.value(QString::fromUtf16(column)).toString(), c.value(i++).toString());
        QCOMPARE(r.value(u"INDIRIM"_qs).toDouble(), c.value(i++).toDouble());
        QCOMPARE(r.value(u"VADE"_qs).toInt(), c.value(i++).toInt());
        QCOMPARE(r.value(u"VADEKONTROLGUN"_qs).toInt(), c.value(i++).toInt());
        QCOMPARE(r.value(u"CARINO"_qs).toInt(), kDemoDealerCustomer);
        QCOMPARE(r.value(u"IL"_qs).toString(), u"İstanbul"_qs);
        QCOMPARE(r.value(u"SATICISI"_qs).toString(), u"AHMET YILMAZ"_qs);
        QCOMPARE(r.value(u"SEPET"_qs).toInt(), 4);
        // 1001's orders: two "Alındı", one in each other state.
        QCOMPARE(r.value(u"ALINDI"_qs).toInt(), 2);
        for (const char16_t* column : {u"ONAYLANDI", u"GORULDU", u"PARCALIHAZIRLANDI", u"HAZIRLANDI"})
            QCOMPARE(r.value(QString::fromUtf16(column)).toInt(), 1);
        const double balance = RoundMoney(
            scalar(QStringLiteral("SELECT SUM(BORC) - SUM(ALACAK) FROM cari_hareketler WHERE CARINO = ?"),
                   {kDemoDealerCustomer})
                .toDouble());
        QVERIFY(balance > 0);
        QCOMPARE(r.value(u"TLBAKIYE"_qs).toDouble(), balance);
        QCOMPARE(r.value(u"DURUM"_qs).toString(), u"Borçlu"_qs);
    }

    // The balance is rounded to two decimals and DURUM tells its direction, empty when it is even.
    void balanceAndItsDirection_data()
    {
        QTest::addColumn<double>("debit");
        QTest::addColumn<double>("credit");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("direction");
        QTest::newRow("owes") << 250.104 << 0.0 << 250.10 << u"Borçlu"_qs;
        QTest::newRow("is owed") << 0.0 << 100.0 << -100.0 << u"Alacaklı"_qs;
        QTest::newRow("less than a kuruş") << 0.004 << 0.0 << 0.0 << QString();
        QTest::newRow("even") << 10.0 << 10.0 << 0.0 << QString();
    }

    void balanceAndItsDirection()
    {
        QFETCH(double, debit);
        QFETCH(double, credit);
        QFETCH(double, balance);
        QFETCH(QString, direction);
        // 1007's opening balance was paid: it starts even.
        QCOMPARE(
            scalar(QStringLiteral("SELECT SUM(BORC) - SUM(ALACAK) FROM cari_hareketler WHERE CARINO = 1007"))
                .toDouble(),
            0.0);
        sql(QStringLiteral("INSERT INTO cari_hareketler(IDNO, CARINO, TARIH, TURADI, BORC, ALACAK) "
                           "VALUES (990001, 1007, '2025-01-01', 'Deneme', ?, ?)"),
            {debit, credit});
        const Table t = tableOf(m_proxy->CariAra(recordOf(kRep), u"120.01.003"_qs));
        QCOMPARE(customersOf(t), Customers{1007});
        QCOMPARE(t.rows.first().value(u"TLBAKIYE"_qs).toDouble(), balance);
        QCOMPARE(t.rows.first().value(u"DURUM"_qs).toString(), direction);
    }

    // Every word must be in one of the searched fields, folded as the catalogue search folds: Turkish
    // letters and case do not matter, nor blanks and punctuation inside a field.
    void search_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Customers>("expected");
        QTest::newRow("city, lower case") << kManager << u"istanbul"_qs << Customers{1001, 1002};
        QTest::newRow("city as written") << kManager << u"İSTANBUL"_qs << Customers{1001, 1002};
        QTest::newRow("dotless i") << kManager << u"ıstanbul"_qs << Customers{1001, 1002};
        QTest::newRow("name, Turkish letters") << kManager << u"öz kardeşler"_qs << Customers{1001};
        QTest::newRow("name, plain letters") << kManager << u"OZ KARDESLER"_qs << Customers{1001};
        QTest::newRow("words in any order") << kManager << u"kardeşler öz"_qs << Customers{1001};
        QTest::newRow("one word, two customers") << kManager << u"otomotiv"_qs << Customers{1002, 1008};
        QTest::newRow("two words, one customer") << kManager << u"güneş otomotiv"_qs << Customers{1002};
        QTest::newRow("city and name") << kManager << u"gaziantep doğan"_qs << Customers{1004};
        QTest::newRow("district") << kManager << u"sahinbey"_qs << Customers{1003};
        QTest::newRow("telephone with blanks") << kManager << u"0342 555 04 01"_qs << Customers{1004};
        QTest::newRow("telephone run together") << kManager << u"03425550401"_qs << Customers{1004};
        QTest::newRow("e-mail") << kManager << u"caglar@caglaroto"_qs << Customers{1003};
        QTest::newRow("code") << kManager << u"120.02.003"_qs << Customers{1008};
        QTest::newRow("special code") << kManager << u"servis"_qs << Customers{1003, 1005, 1006};
        QTest::newRow("group") << kManager << u"MARMARA"_qs << Customers{1001, 1002, 1007};
        QTest::newRow("KOD1") << kManager << u"b2b"_qs << kAll;
        QTest::newRow("tax number") << kManager << u"2050034567"_qs << Customers{1003};
        QTest::newRow("two fields, two words") << kManager << u"parça ibrahim"_qs << Customers{1004};
        QTest::newRow("a word never spans two fields") << kManager << u"parçaibrahim"_qs << Customers{};
        QTest::newRow("addresses are not searched") << kManager << u"küsget"_qs << Customers{};
        QTest::newRow("blanks only: everyone") << kManager << u"   "_qs << kAll;
        QTest::newRow("punctuation only: no one") << kManager << u"..."_qs << Customers{};
        QTest::newRow("type 1: its own") << kRep << u"istanbul"_qs << Customers{1001, 1002};
        QTest::newRow("type 1: not another's") << kRep << u"gaziantep"_qs << Customers{};
        QTest::newRow("type 1: not another's by code") << kRep << u"120.02.003"_qs << Customers{};
    }

    void search()
    {
        QFETCH(QString, machine);
        QFETCH(QString, text);
        QFETCH(Customers, expected);
        QCOMPARE(search(machine, text), expected);
    }

    // The searched text follows the customers: a new name is found, the old one no longer, and a new
    // customer of the representative is found by its own.
    void searchFollowsChanges()
    {
        QCOMPARE(search(kRep, u"sistemleri"_qs), Customers{1007});
        sql(QStringLiteral("UPDATE cariler SET CARIADI = 'ÇİÇEK YEDEK PARÇA' WHERE CARINO = 1007"));
        QCOMPARE(search(kRep, u"sistemleri"_qs), Customers{});
        QCOMPARE(search(kRep, u"cicek"_qs), Customers{1007});
        sql(QStringLiteral("INSERT INTO cariler(CARINO, CARIKOD, CARIADI, SEHIR, SATICINO) "
                           "VALUES (1010, '120.01.004', 'TOPRAK OTO', 'Şanlıurfa', 1)"));
        QCOMPARE(search(kRep, u"sanliurfa"_qs), Customers{1010});
        QCOMPARE(search(kRep, QString()), (Customers{1001, 1002, 1007, 1010}));
        sql(QStringLiteral("UPDATE cariler SET SATICINO = 2 WHERE CARINO = 1010"));
        QCOMPARE(search(kRep, u"sanliurfa"_qs), Customers{});
        QCOMPARE(search(kManager, u"sanliurfa"_qs), Customers{1010});
    }

    // No list answers more than 500 rows (the first by customer code); the basket counter counts all.
    void listsAreBounded()
    {
        addRepCustomers(520);
        const Table all = list(kRep, 0);
        QCOMPARE(all.rows.size(), 500);
        QCOMPARE(customersOf(all).mid(0, 4), (Customers{1001, 1002, 1007, 200000}));
        for (qsizetype i = 1; i < all.rows.size(); ++i)
            QVERIFY(all.rows[i - 1].value(u"CARIKOD"_qs).toString() <
                    all.rows[i].value(u"CARIKOD"_qs).toString());
        QCOMPARE(customersOf(all).last(), 200496);
        QCOMPARE(list(kRep, 1).rows.size(), 500);
        QCOMPARE(search(kRep, u"ek cari"_qs).size(), 500);
        QCOMPARE(list(kManager, 1).rows.size(), 500);
        QCOMPARE(m_proxy->SepetSayisi(recordOf(kRep)), 522);
        QCOMPARE(m_proxy->SepetSayisi(recordOf(kManager)), 524);
    }
};

QTEST_GUILESS_MAIN(TestSelectionServer)
#include "tst_selection_server.moc"
