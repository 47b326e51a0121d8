// The catalogue methods of the reference server, called through the client proxy on a loopback port:
// the search (folding of codes, every punctuation character ignored, every word must match, exact code
// hits first, bounded size, hostile texts), per-customer prices (customer 0, type 4 dealers), stock
// states and flags, pictures, the new-item and campaign lists, the overdue-debt sentence, and the
// search index following catalogue changes.
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/resultvalues.h"
#include "client/servermethods1client.h"
#include "protocol/baglantiu.h"
#include "server/admin/catalogueimport.h"
#include "server/demo/demodata.h"
#include "server/store/sqlstore.h"
#include "tests/support/testserver.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <memory>
#include <stdexcept>

using namespace velun;
using namespace velun::appserver;

namespace {

// The machine identity of the default login. initTestCase checks that it logs in as the demo
// dealer customer, and each search made without an explicit login runs as it.
const QString kDealerMachine = QStringLiteral("TEST-MACHINE-0001");

// Items of known texts, numbered apart from the demo catalogue.
constexpr int kPart = 900001;        // a brake pad with codes written in many ways
constexpr int kCampaignPart = 900002; // a campaign item without any stock
constexpr int kDiscountPart = 900003; // an item whose own discount beats the customer's
constexpr int kPunctuatedPart = 900004; // codes and a name written with all kinds of punctuation
constexpr int kNewCampaignPart = 900005; // a new item on campaign

// Runs a query with positional binds and returns the first column of its first row, or an invalid
// QVariant when no row comes back. The IZMIR warehouse check relies on that invalid value to tell
// a missing row from a present one.
QVariant scalar(QSqlDatabase db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

// Every row of every table (the index's own tables too); equal digests mean an unchanged store.
QByteArray storeDigest(const QString& dialect, QSqlDatabase db)
{
    // Table names come from the catalogue of the dialect in use and are sorted, so two digests of
    // the same store visit the tables in the same order.
    QStringList tables;
    QSqlQuery names =
        exec(db, dialect == u"sqlite" ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                       "AND name NOT LIKE 'sqlite_%' ORDER BY name")
                                      : QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                       "WHERE table_schema = current_schema() "
                                                       "AND table_type = 'BASE TABLE' ORDER BY table_name"));
    while (names.next())
        tables << names.value(0).toString();
    // Without this check, a query that read the wrong schema would find no tables, and two empty
    // digests would compare equal and hide any change.
    if (!tables.contains(QStringLiteral("stoklar")))
        throw std::runtime_error("the store's tables were not found");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& t : tables) {
        if (dialect == u"sqlite" && t == QStringLiteral("stok_arama"))
            continue; // a virtual table there: its shadow tables are read instead
        // Each table's name is hashed before its rows, so moving a row between tables changes the
        // digest. Each value adds its text, its bytes in hex and a separator, so neighbouring
        // values cannot run together into the same input.
        QSqlQuery q = exec(db, QStringLiteral("SELECT * FROM \"%1\"").arg(t));
        hash.addData(t.toUtf8());
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                hash.addData(QByteArray(q.value(i).toString().toUtf8() + q.value(i).toByteArray().toHex() + '|'));
    }
    return hash.result().toHex();
}

// Looks a column up by name in the reader's header and returns its index, or -1 when the reader
// lacks it. Tests compare the result against 0 to demand a column even when the table has no rows.
int column(const TableReader& r, const char16_t* name)
{
    for (int i = 0; i < r.columnCount(); ++i)
        if (r.columnName(i) == QString::fromUtf16(name))
            return i;
    return -1;
}

// The rows of a reader as maps from column name to value.
QList<QVariantMap> rowsOf(TableReader reader)
{
    // Takes the reader by value and consumes it with next(). Each row becomes a map keyed by
    // column name, so later checks read columns without knowing their positions.
    QList<QVariantMap> rows;
    while (reader.next()) {
        QVariantMap m;
        for (int i = 0; i < reader.columnCount(); ++i)
            m.insert(reader.columnName(i), reader.value(i));
        rows.append(m);
    }
    return rows;
}

// Reads STOK_STOKNO of each row in result order. A row without that column yields 0, which matches
// none of the items the tests look for.
QList<int> stockNumbers(const QList<QVariantMap>& rows)
{
    QList<int> out;
    for (const QVariantMap& r : rows)
        out.append(r.value(QStringLiteral("STOK_STOKNO")).toInt());
    return out;
}

// Returns a pointer into the given list, so it stays valid only while that list lives, and null
// when no row carries the stock number. Callers therefore keep the result list in a named const
// before calling it.
const QVariantMap* rowOf(const QList<QVariantMap>& rows, int stockNo)
{
    for (const QVariantMap& r : rows)
        if (r.value(QStringLiteral("STOK_STOKNO")).toInt() == stockNo)
            return &r;
    return nullptr;
}

} // namespace

// One server with its client proxy serves the whole case. QtTest runs the slots in declaration
// order, and the items and rows that earlier slots add stay in the store for the later ones.
class TstCatalogueServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<ServerConnection> m_connection;
    std::unique_ptr<TServerMethods1Client> m_proxy;
    // The default login, taken once in initTestCase. Tests copy it and change the customer or
    // machine when they need another identity.
    TSonucBilgisi m_dealer;

    // The store of the running server, used to seed rows directly and to read expected values
    // beside what the proxy returns.
    QSqlDatabase db() { return m_server->database().connection(); }
    TServerMethods1Client& proxy() { return *m_proxy; }

    QList<QVariantMap> search(const QString& text, const TSonucBilgisi& who)
    {
        // The search helpers call the remote VelunStokAra with the given login and turn its table
        // into maps keyed by column name.
        return rowsOf(proxy().VelunStokAra(text, who));
    }
    QList<QVariantMap> search(const QString& text) { return search(text, m_dealer); }

    // Logs the given machine in through the demo login helper, over the same proxy.
    TSonucBilgisi loginOf(const QString& machine) { return test::demoLogin(proxy(), machine); }

    // Inserts an item straight into stoklar, with STOKNO first and then the given fields. Names
    // and values are appended in the same loop, so each placeholder lines up with its value
    // whatever order the map yields its keys in.
    void addItem(int stockNo, const QVariantMap& fields, const QStringList& oems = {})
    {
        QSqlDatabase c = db();
        QStringList names{QStringLiteral("STOKNO")};
        QVariantList values{stockNo};
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            names << it.key();
            values << it.value();
        }
        exec(c, QStringLiteral("INSERT INTO stoklar(%1) VALUES(%2)")
                    .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u',')),
             values);
        // OEM numbers get SIRA 1, 2, … in the order they are passed. The brake pad's first OEM is
        // therefore expected back as OEM1, and its second as OEM2.
        for (int i = 0; i < oems.size(); ++i)
            exec(c, QStringLiteral("INSERT INTO stok_oem(STOKNO, SIRA, OEMNO) VALUES(?, ?, ?)"), {stockNo, i + 1, oems[i]});
    }

private slots:
    void initTestCase()
    {
        test::TestServerOptions options;
        options.demoItems = 1200; // more than one bounded result of a common fragment
        // The server, its connection and the proxy are created together, and the whole case stops
        // here if that fails.
        QVERIFY(test::startServerAndProxy(m_server, m_connection, m_proxy, options, 1));
        m_dealer = loginOf(kDealerMachine);
        QCOMPARE(m_dealer.CARINO(), kDemoDealerCustomer);

        // The brake pad has one code in each code field, and words in its name, other name, brand,
        // model and special code. Each search row below can reach it through a different field.
        addItem(kPart, {{QStringLiteral("BARKOD"), QStringLiteral("TST0001")},
                        {QStringLiteral("FINISHKOD"), QStringLiteral("BSH.FR.0042")},
                        {QStringLiteral("PKOD"), QStringLiteral("0 986 494 ABC")},
                        {QStringLiteral("URETICIKODU"), QStringLiteral("ÇİĞ-42/ş")},
                        {QStringLiteral("ADI"), QStringLiteral("Fren Balatası Ön")},
                        {QStringLiteral("DIGERADI"), QStringLiteral("Disk Pabucu")},
                        {QStringLiteral("MARKA"), QStringLiteral("Işıklar")},
                        {QStringLiteral("MODEL"), QStringLiteral("Doblo 1.3 (2010-2015)")},
                        {QStringLiteral("OZELKOD"), QStringLiteral("FİAT")},
                        {QStringLiteral("FIYAT"), 19.99},
                        {QStringLiteral("KDV"), 20.0}},
                {QStringLiteral("7701-208.265"), QStringLiteral("55 19 12 34")});
        // No warehouse rows are added for this item, so it has no stock. The dealer's campaign
        // list is expected to leave it out, while representatives still see it.
        addItem(kCampaignPart, {{QStringLiteral("BARKOD"), QStringLiteral("TST0002")},
                                {QStringLiteral("ADI"), QStringLiteral("Kampanya Silecek Süpürgesi")},
                                {QStringLiteral("FIYAT"), 100.0},
                                {QStringLiteral("KAMPANYALI"), 1},
                                {QStringLiteral("KAMPFIYAT"), 80.0}});
        // Its own 15 % is above the 10 % and 12 % of the demo customers, so their logins get 15 %.
        // A login with no customer still gets the plain list price.
        addItem(kDiscountPart, {{QStringLiteral("BARKOD"), QStringLiteral("TST0003")},
                                {QStringLiteral("ADI"), QStringLiteral("Indirimli Yağ Filtresi")},
                                {QStringLiteral("FIYAT"), 200.0},
                                {QStringLiteral("ISK1"), 15.0}});
        // Each code holds punctuation of a different kind and the name holds a no-break space, so
        // the punctuation searches show which characters are dropped.
        addItem(kPunctuatedPart, {{QStringLiteral("BARKOD"), QStringLiteral("tst0004x")},
                                  {QStringLiteral("FINISHKOD"), QStringLiteral("QZ&77%81")},
                                  {QStringLiteral("URETICIKODU"), QStringLiteral("AB@CD[12]{3}|4~5$6^7")},
                                  {QStringLiteral("PKOD"), QStringLiteral("<KX>=`19`;!")},
                                  {QStringLiteral("ADI"), QStringLiteral("Süper\u00A0Sızdırmazlık Contası")},
                                  {QStringLiteral("FIYAT"), 10.0}},
                {QStringLiteral("XY\u201355\u00A066\u201477"), QStringLiteral("TB\t88\t99")});
        // This item is both new and on campaign, so the new-item list shows how a campaign price
        // meets each customer's discount.
        addItem(kNewCampaignPart, {{QStringLiteral("BARKOD"), QStringLiteral("TST0005")},
                                   {QStringLiteral("ADI"), QStringLiteral("Yeni Kampanya Aküsü")},
                                   {QStringLiteral("FIYAT"), 50.0},
                                   {QStringLiteral("YENI"), 1},
                                   {QStringLiteral("KAMPANYALI"), 1},
                                   {QStringLiteral("KAMPFIYAT"), 40.0}});
        // An open backorder of the brake pad, for the representatives' ALINANSIPARIS.
        QSqlDatabase c = db();
        // Order 990001 of customer 1001 leaves 7 of 10 brake pads open, and that 7 is the brake
        // pad's expected ALINANSIPARIS. The warehouse test adds its own lines to the same order
        // number.
        exec(c, QStringLiteral("INSERT INTO siparisler(IDNO, CARINO, TARIH) VALUES(990001, 1001, '2025-06-01')"));
        exec(c, QStringLiteral("INSERT INTO siparis_satirlari(IDNO, STOKNO, MIKTAR, KALAN, VERILISTARIHI) "
                               "VALUES(990001, ?, 10, 7, '2025-06-01')"),
             {kPart});
    }

    void cleanupTestCase()
    {
        // Released in this order so the proxy and its connection are gone before the server they
        // talk to shuts down.
        m_proxy.reset();
        m_connection.reset();
        m_server.reset();
    }

    // Every spelling of a code finds the part; every word must match some field.
    void searchFoldsCodesAndWords_data()
    {
        // Each row gives a search text, whether the brake pad must be in the result, and whether
        // it must be the first row.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("first"); // an exact code hit leads the list
        QTest::newRow("code with blanks") << QStringLiteral("0 986 494 ABC") << true << true;
        QTest::newRow("code with dashes, lower case") << QStringLiteral("0986-494-abc") << true << true;
        QTest::newRow("code run together") << QStringLiteral("0986494ABC") << true << true;
        QTest::newRow("code with dots and slashes") << QStringLiteral("0986.494/abc") << true << true;
        QTest::newRow("blanks around") << QStringLiteral("   0986494abc  ") << true << true;
        // A fragment is found but is no exact code hit, so it need not lead.
        QTest::newRow("code fragment") << QStringLiteral("986494") << true << false;
        QTest::newRow("finish code") << QStringLiteral("bsh-fr-0042") << true << true;
        QTest::newRow("OEM with dashes and dots") << QStringLiteral("7701208265") << true << true;
        QTest::newRow("second OEM spaced differently") << QStringLiteral("5519-1234") << true << true;
        // Ç, İ, Ğ and Ş fold to C, I, G and S, and the dash and slash drop, so "CIG42S" equals the
        // stored producer code.
        QTest::newRow("producer code, Turkish letters folded") << QStringLiteral("CIG42S") << true << true;
        QTest::newRow("producer code as stored") << QStringLiteral("çiğ-42/Ş") << true << true;
        QTest::newRow("name words, Turkish lower case") << QStringLiteral("balatası fiat") << true << false;
        QTest::newRow("name words, dotted capital I") << QStringLiteral("BALATASI FİAT") << true << false;
        QTest::newRow("brand with dotless i") << QStringLiteral("ışıklar") << true << false;
        QTest::newRow("brand as the client types it") << QStringLiteral("ISIKLAR") << true << false;
        QTest::newRow("other name and model") << QStringLiteral("pabucu doblo") << true << false;
        QTest::newRow("model year") << QStringLiteral("DOBLO 2010") << true << false;
        QTest::newRow("short word checked on the long word's hits") << QStringLiteral("ön balata") << true << false;
        // QZ occurs only in another item's code, so the brake pad fails that word and drops out
        // even though "balata" matches it.
        QTest::newRow("short word that does not occur") << QStringLiteral("QZ balata") << false << false;
        QTest::newRow("one word misses") << QStringLiteral("fren xyzzyq") << false << false;
        // ABC ends the part code and BSH starts the finish code. The fields are not joined into
        // one text, so the search matches neither of them.
        QTest::newRow("no match across two fields") << QStringLiteral("ABCBSH") << false << false;
        QTest::newRow("short words only: code prefix") << QStringLiteral("TS 01") << true << false;
    }

    void searchFoldsCodesAndWords()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(bool, first);
        const QList<QVariantMap> rows = search(text);
        // The pad's presence must match "found". Its position is checked only in the rows that
        // demand an exact hit.
        QCOMPARE(rowOf(rows, kPart) != nullptr, found);
        if (first)
            QCOMPARE(stockNumbers(rows).value(0), kPart);
    }

    // Every punctuation character is ignored, in the item's codes and in the search text: a code is found
    // run together, with other punctuation, and as it is written.
    void searchIgnoresAllPunctuation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("first"); // an exact code hit leads the list
        QTest::newRow("& and %: run together") << QStringLiteral("QZ7781") << true;
        QTest::newRow("& and %: dashes, lower case") << QStringLiteral("qz-77-81") << true;
        QTest::newRow("& and %: as written") << QStringLiteral("QZ&77%81") << true;
        QTest::newRow("& and %: blanks") << QStringLiteral("QZ 77 81") << true;
        QTest::newRow("& and %: other punctuation") << QStringLiteral("qz#77$81") << true;
        // Dropping & and % leaves Z778, a piece of QZ7781, so the item is found but is not an
        // exact hit and need not lead.
        QTest::newRow("& and %: fragment") << QStringLiteral("Z&77%8") << false;
        QTest::newRow("@ [ ] { } | ~ $ ^: run together") << QStringLiteral("abcd1234567") << true;
        QTest::newRow("@ [ ] { } | ~ $ ^: as written") << QStringLiteral("AB@CD[12]{3}|4~5$6^7") << true;
        QTest::newRow("< > = ` ; !: run together") << QStringLiteral("KX19") << true;
        QTest::newRow("< > = ` ; !: as written") << QStringLiteral("<KX>=`19`;!") << true;
        // The en dash, the no-break space and the em dash are dropped like the ASCII dash, so
        // XY556677 equals the stored OEM number run together.
        QTest::newRow("typographic dashes and no-break space: run together") << QStringLiteral("XY556677") << true;
        QTest::newRow("typographic dashes and no-break space: ASCII dashes") << QStringLiteral("XY-55-66-77") << true;
        QTest::newRow("typographic dashes and no-break space: as written")
            << QStringLiteral("XY\u201355\u00A066\u201477") << true;
        QTest::newRow("tab inside a code") << QStringLiteral("tb 88 99") << true;
        QTest::newRow("letters and digits only, written in lower case") << QStringLiteral("TST0004X") << true;
        // The name is matched word by word, not as a code, so these rows only require the item to
        // be in the result.
        QTest::newRow("no-break space in the name: words run together") << QStringLiteral("supersizdirmazlik") << false;
        QTest::newRow("no-break space in the name: as written") << QStringLiteral("Süper\u00A0Sızdırmazlık") << false;
    }

    void searchIgnoresAllPunctuation()
    {
        QFETCH(QString, text);
        QFETCH(bool, first);
        const QList<QVariantMap> rows = search(text);
        // Every row must find the item. Its position is checked only for the code hits.
        QVERIFY(rowOf(rows, kPunctuatedPart));
        if (first)
            QCOMPARE(stockNumbers(rows).value(0), kPunctuatedPart);
    }

    // Exact hits first, then by stock number, never more than 500 rows.
    void resultIsOrderedAndBounded()
    {
        // Every demo barcode starts with 869; the demo catalogue has more items than one result holds.
        const QList<int> all = stockNumbers(search(QStringLiteral("869")));
        // All 1200 demo items match 869, so the result is cut at its bound of 500 rows.
        QCOMPARE(all.size(), 500);
        // With no exact hit, rows come in ascending stock number, so the first is item 1.
        QVERIFY(std::is_sorted(all.begin(), all.end()));
        QCOMPARE(all.first(), 1);

        // A full barcode finds its item first.
        const QString barcode = scalar(db(), QStringLiteral("SELECT BARKOD FROM stoklar WHERE STOKNO = 700")).toString();
        const QList<int> exact = stockNumbers(search(barcode));
        QCOMPARE(exact.value(0), 700);

        // A code fragment: the item whose code equals it comes before items that merely contain it.
        addItem(900010, {{QStringLiteral("BARKOD"), QStringLiteral("ORD-1")}, {QStringLiteral("ADI"), QStringLiteral("Sıra Deneme")},
                         {QStringLiteral("URETICIKODU"), QStringLiteral("XQW77 EK")}});
        // Item 900011's producer code equals the search text, while 900010's "XQW77 EK" only
        // contains it.
        addItem(900011, {{QStringLiteral("BARKOD"), QStringLiteral("ORD-2")}, {QStringLiteral("ADI"), QStringLiteral("Sıra Deneme")},
                         {QStringLiteral("URETICIKODU"), QStringLiteral("XQW77")}});
        // The exact hit 900011 leads even though its stock number is the larger of the two.
        QCOMPARE(stockNumbers(search(QStringLiteral("xqw77"))), (QList<int>{900011, 900010}));
        // The name words are no code hit for either item, so the order falls back to stock number.
        QCOMPARE(stockNumbers(search(QStringLiteral("SIRA DENEME"))), (QList<int>{900010, 900011}));
        // The same text gives the same rows in the same order.
        QCOMPARE(stockNumbers(search(QStringLiteral("869"))), all);
    }

    // Texts the index cannot use give rows or an empty table with every column, never an error, and never
    // change the store.
    void unusableTextsAreHarmless_data()
    {
        QTest::addColumn<QString>("text");
        // Each row holds characters that have a meaning in full-text query syntax or in SQL, or is
        // empty, blank, or at the length limit.
        QTest::newRow("punctuation only") << QStringLiteral("!!! ... --- ///");
        QTest::newRow("double quote") << QStringLiteral("\"");
        QTest::newRow("unbalanced quotes") << QStringLiteral("fren\" balata");
        QTest::newRow("star") << QStringLiteral("*");
        QTest::newRow("prefix star") << QStringLiteral("fre*");
        QTest::newRow("NEAR group") << QStringLiteral("NEAR(fren balata");
        QTest::newRow("column filter") << QStringLiteral("METIN:fren");
        QTest::newRow("boolean operators") << QStringLiteral("fren OR NOT AND");
        QTest::newRow("caret and braces") << QStringLiteral("^fren {METIN}");
        QTest::newRow("SQL comment injection") << QStringLiteral("' OR 1=1 --");
        QTest::newRow("statement injection") << QStringLiteral("'; DROP TABLE stoklar; --");
        QTest::newRow("500 letters") << QString(500, u'A');
        // The eight-character pattern repeated 63 times makes 504 characters, which are cut to
        // 500.
        QTest::newRow("500 mixed characters") << QStringLiteral("Çğ\"*(-) ").repeated(63).left(500);
        // Three characters repeated 166 times give 498 characters, in 166 words of two characters
        // each.
        QTest::newRow("many short words") << QStringLiteral("a1 ").repeated(166);
        QTest::newRow("tabs and line breaks") << QStringLiteral("\t\n\r ");
        QTest::newRow("empty") << QString();
        QTest::newRow("control characters") << QString(QChar(0)) + QStringLiteral("fren") + QChar(27);
    }

    void unusableTextsAreHarmless()
    {
        QFETCH(QString, text);
        // A digest of every table taken before the call, compared with one taken after it, shows
        // that the text changed no row.
        const QByteArray before = storeDigest(m_server->database().dialect(), db());
        const TableReader reader = proxy().VelunStokAra(text, m_dealer);
        // The columns must exist even when there are no rows, so the client can still bind an
        // empty result.
        QVERIFY(column(reader, u"STOK_STOKNO") >= 0);
        QVERIFY(column(reader, u"KDVDAHIL") >= 0);
        // The 500-row bound holds for these texts too.
        QVERIFY(reader.rowCount() <= 500);
        QCOMPARE(storeDigest(m_server->database().dialect(), db()), before);
        // The connection still serves an ordinary search afterwards.
        QVERIFY(rowOf(search(QStringLiteral("0986494ABC")), kPart));
    }

    // List price, the customer's discount (or the item's, when better), net and VAT-inclusive, campaign price.
    void pricesForTheCustomerOfTheLogin_data()
    {
        // In the customer column, 0 keeps the login's customer, a negative number clears it to 0,
        // and a positive number replaces it.
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("customer"); // 0: as logged in
        QTest::addColumn<int>("stockNo");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("withVat");
        QTest::addColumn<int>("campaign");
        // Customer 1001 has 10 %: 19.99 − 1.999 = 17.99; VAT 3.598 → 3.60; 21.59.
        QTest::newRow("dealer, customer discount") << kDealerMachine << 0 << kPart << 10.0 << 17.99 << 21.59 << 0;
        // 15 % of 200 is 30, which gives a net of 170. VAT of 20 % on 170 is 34, so the price with
        // VAT is 204.
        QTest::newRow("dealer, item's own discount is better") << kDealerMachine << 0 << kDiscountPart << 15.0 << 170.0 << 204.0 << 0;
        // The campaign price of 80 stands as the net price with no discount, and 80 plus 20 % is
        // 96.
        QTest::newRow("dealer, campaign price is net") << kDealerMachine << 0 << kCampaignPart << 0.0 << 80.0 << 96.0 << 1;
        // Customer 1002 has 5 %: 19.99 − 0.9995 = 18.99; VAT 3.798 → 3.80; 22.79.
        QTest::newRow("representative chose customer 1002") << kDemoRepMachine << 1002 << kPart << 5.0 << 18.99 << 22.79 << 0;
        // With customer 0 no discount applies: 19.99 plus 20 % is 23.988, which rounds to 23.99.
        QTest::newRow("representative without a customer: list price") << kDemoRepMachine << -1 << kPart << 0.0 << 19.99 << 23.99 << 0;
        QTest::newRow("representative without a customer: not the item's own discount")
            << kDemoRepMachine << -1 << kDiscountPart << 0.0 << 200.0 << 240.0 << 0;
        QTest::newRow("representative without a customer: campaign price") << kDemoRepMachine << -1 << kCampaignPart << 0.0
                                                                            << 80.0 << 96.0 << 1;
        // Customer 1004 has 12 %; its dealer is of type 4 and sees no campaign prices: 100 − 12 = 88; 105.60.
        QTest::newRow("type 4 dealer: list price, not the campaign price") << kDemoType4Machine << 0 << kCampaignPart << 12.0
                                                                          << 88.0 << 105.6 << 0;
        // The item's 15 % beats customer 1004's 12 %, so 200 − 30 = 170, and 204 with VAT.
        QTest::newRow("type 4 dealer: item's own discount is better") << kDemoType4Machine << 0 << kDiscountPart << 15.0
                                                                     << 170.0 << 204.0 << 0;
        // Unlike the type 4 dealer's own login, a manager who chooses customer 1004 is expected to
        // see the campaign price of 80.
        QTest::newRow("manager for the type 4 customer: campaign price") << kDemoManagerMachine << 1004 << kCampaignPart
                                                                        << 0.0 << 80.0 << 96.0 << 1;
    }

    void pricesForTheCustomerOfTheLogin()
    {
        QFETCH(QString, machine);
        QFETCH(int, customer);
        QFETCH(int, stockNo);
        QFETCH(double, discount);
        QFETCH(double, net);
        QFETCH(double, withVat);
        QFETCH(int, campaign);
        TSonucBilgisi who = loginOf(machine);
        // Only a nonzero customer value overrides the login, and −1 becomes CARINO 0.
        if (customer != 0)
            who.setCARINO(customer < 0 ? 0 : customer);
        // Searching by the item's own barcode makes it an exact hit, so the priced row is present
        // whatever else matches.
        const QString barcode = scalar(db(), QStringLiteral("SELECT BARKOD FROM stoklar WHERE STOKNO = ?"), {stockNo}).toString();
        const QList<QVariantMap> rows = search(barcode, who);
        const QVariantMap* r = rowOf(rows, stockNo);
        QVERIFY(r);
        const double listPrice = scalar(db(), QStringLiteral("SELECT FIYAT FROM stoklar WHERE STOKNO = ?"), {stockNo}).toDouble();
        // FIYAT and LISTEFIYAT1 must both show the stored list price, untouched by any discount or
        // campaign.
        QCOMPARE(r->value(QStringLiteral("FIYAT")).toDouble(), listPrice);
        QCOMPARE(r->value(QStringLiteral("LISTEFIYAT1")).toDouble(), listPrice);
        QCOMPARE(r->value(QStringLiteral("INDIRIM")).toDouble(), discount);
        QCOMPARE(r->value(QStringLiteral("NETFIYAT")).toDouble(), net);
        QCOMPARE(r->value(QStringLiteral("KDVDAHIL")).toDouble(), withVat);
        QCOMPARE(r->value(QStringLiteral("K")).toInt(), campaign);
        // KAMPFIYAT must equal the net price when the campaign applies, and 0 otherwise.
        QCOMPARE(r->value(QStringLiteral("KAMPFIYAT")).toDouble(), campaign ? net : 0.0);
    }

    // A login may only price customers it may see; an unknown machine gets nothing.
    void foreignCustomersGetNoRows_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("customer");
        // The dealer's login claims customer 1002, which is not its own.
        QTest::newRow("dealer claims another customer") << kDealerMachine << 1002;
        QTest::newRow("representative, customer of another representative") << kDemoRepMachine << 1003;
        QTest::newRow("unknown machine") << QStringLiteral("KAYITSIZ-MAKINE") << 1001;
    }

    void foreignCustomersGetNoRows()
    {
        QFETCH(QString, machine);
        QFETCH(int, customer);
        // Starting from the dealer's login and swapping only the machine and the customer keeps
        // the other fields as a working login has them, so the three rows differ only in these
        // two.
        TSonucBilgisi who = m_dealer;
        who.setBILGISAYARID(machine);
        who.setCARINO(customer);
        const TableReader reader = proxy().VelunStokAra(QStringLiteral("0986494ABC"), who);
        // No rows come back, yet the price columns are still expected, as in an empty search.
        QCOMPARE(reader.rowCount(), 0);
        QVERIFY(column(reader, u"NETFIYAT") >= 0);
    }

    // The first demo items hold one stock state each; the warehouses, flags and representatives' quantities.
    void stockStatesFlagsAndQuantities_data()
    {
        QTest::addColumn<int>("stockNo");
        QTest::addColumn<int>("istanbul");
        QTest::addColumn<int>("antep");
        QTest::addColumn<int>("overall");
        QTest::addColumn<double>("istanbulQty");
        QTest::addColumn<double>("antepQty");
        QTest::addColumn<double>("onTheWay");
        // The states in these rows are 1 Var, 2 Telefon Açınız, 3 Yolda, 4 Özel Sipariş, 5 Tedarik
        // Sürecinde and 0 Yok. Item 1 holds 40 and 12 pieces, so its KALAN is 52.
        QTest::newRow("Var") << 1 << 1 << 1 << 1 << 40.0 << 12.0 << 0.0;
        QTest::newRow("Telefon Açınız in one, Yok in the other") << 2 << 2 << 0 << 2 << 2.0 << 0.0 << 0.0;
        QTest::newRow("Yolda") << 3 << 3 << 3 << 3 << 0.0 << 0.0 << 25.0;
        QTest::newRow("Özel Sipariş") << 4 << 4 << 4 << 4 << 0.0 << 0.0 << 0.0;
        QTest::newRow("Tedarik Sürecinde") << 5 << 5 << 5 << 5 << 0.0 << 0.0 << 0.0;
        QTest::newRow("Yok") << 6 << 0 << 0 << 0 << 0.0 << 0.0 << 0.0;
        // The brake pad was given no warehouse rows and no supply state, so each of its states and
        // quantities is 0.
        QTest::newRow("no warehouse rows at all") << kPart << 0 << 0 << 0 << 0.0 << 0.0 << 0.0;
    }

    void stockStatesFlagsAndQuantities()
    {
        QFETCH(int, stockNo);
        QFETCH(int, istanbul);
        QFETCH(int, antep);
        QFETCH(int, overall);
        QFETCH(double, istanbulQty);
        QFETCH(double, antepQty);
        QFETCH(double, onTheWay);
        // The item's own barcode makes it an exact hit, so it is the first row.
        const QString barcode = scalar(db(), QStringLiteral("SELECT BARKOD FROM stoklar WHERE STOKNO = ?"), {stockNo}).toString();
        const QList<QVariantMap> rows = search(barcode);
        QVERIFY(!rows.isEmpty());
        const QVariantMap& r = rows.first();
        QCOMPARE(r.value(QStringLiteral("STOK_STOKNO")).toInt(), stockNo);
        QCOMPARE(r.value(QStringLiteral("ISTANBUL")).toInt(), istanbul);
        QCOMPARE(r.value(QStringLiteral("ANTEP")).toInt(), antep);
        QCOMPARE(r.value(QStringLiteral("DURUM")).toInt(), overall);
        QCOMPARE(r.value(QStringLiteral("ISTANBULADET")).toDouble(), istanbulQty);
        QCOMPARE(r.value(QStringLiteral("ANTEPADET")).toDouble(), antepQty);
        // KALAN must be the sum of the Istanbul and Antep quantities for each of these rows.
        QCOMPARE(r.value(QStringLiteral("KALAN")).toDouble(), istanbulQty + antepQty);
        QCOMPARE(r.value(QStringLiteral("VERILENSIPARIS")).toDouble(), onTheWay);
        // Demo rules: pictures for numbers ending in 3; the new and campaign items of demodata.h.
        if (stockNo < kPart) {
            QCOMPARE(r.value(QStringLiteral("RESIM")).toInt(), stockNo % 10 == 3 ? 1 : 0);
            QCOMPARE(r.value(QStringLiteral("Y")).toInt(), isDemoNewItem(stockNo) ? 1 : 0);
            QCOMPARE(r.value(QStringLiteral("K")).toInt(), isDemoCampaignItem(stockNo) ? 1 : 0);
        } else {
            // 7 is the open quantity of the order line added in initTestCase.
            QCOMPARE(r.value(QStringLiteral("ALINANSIPARIS")).toDouble(), 7.0);
            QCOMPARE(r.value(QStringLiteral("OEM1")).toString(), QStringLiteral("7701-208.265"));
            QCOMPARE(r.value(QStringLiteral("OEM2")).toString(), QStringLiteral("55 19 12 34"));
            // Only two OEM numbers were stored for the brake pad, so the third column is empty.
            QCOMPARE(r.value(QStringLiteral("OEM3")).toString(), QString());
            QCOMPARE(r.value(QStringLiteral("MARKA")).toString(), QStringLiteral("Işıklar"));
        }
    }

    // Items of warehouse rows of their own (one warehouse, both, an empty one, a third one that only the
    // totals count), each with four OEM numbers stored out of their order and open order lines beside a
    // delivered one: the per-warehouse states fall back to the supply state where the item has no row
    // of that warehouse, and nothing is counted twice.
    void warehouseRowsOemOrderAndOpenOrders_data()
    {
        QTest::addColumn<int>("stockNo");
        QTest::addColumn<QStringList>("warehouseRows"); // "WAREHOUSE quantity on-the-way"
        QTest::addColumn<int>("supply");
        QTest::addColumn<int>("istanbul");
        QTest::addColumn<int>("antep");
        QTest::addColumn<int>("overall");
        QTest::addColumn<double>("istanbulQty");
        QTest::addColumn<double>("antepQty");
        QTest::addColumn<double>("total");
        // The first row trace: Istanbul's 3 is below the critical 5 and gives state 2, and Antep
        // has no row, so it takes supply 1 as state 5. The total of 3 is also below 5, so DURUM is
        // 2.
        QTest::addColumn<double>("onTheWay");
        // The critical quantity is 5 throughout.
        QTest::newRow("Istanbul below critical, no Antep row, in supply")
            << 900031 << QStringList{QStringLiteral("ISTANBUL 3 0")} << 1 << 2 << 5 << 2 << 3.0 << 0.0 << 3.0
            << 0.0;
        // Antep's 4 on the way gives state 3, and Istanbul has no row, so it takes supply 2 as
        // state 4. Overall, nothing is in stock and 4 are on the way, so DURUM is 3.
        QTest::newRow("Antep on the way, no Istanbul row, special order")
            << 900032 << QStringList{QStringLiteral("ANTEP 0 4")} << 2 << 4 << 3 << 3 << 0.0 << 0.0 << 0.0
            << 4.0;
        // The Istanbul row exists but is empty, and with supply 0 it gives state 0. Antep's 9
        // reaches the critical 5, so both Antep and the overall state are 1.
        QTest::newRow("an empty Istanbul row, Antep above critical")
            << 900033 << QStringList{QStringLiteral("ISTANBUL 0 0"), QStringLiteral("ANTEP 9 0")} << 0 << 0
            << 1 << 1 << 0.0 << 9.0 << 9.0 << 0.0;
        // An empty Istanbul row with supply 2 gives state 4, like a missing row does. The missing
        // Antep row also gives 4.
        QTest::newRow("an empty Istanbul row of a special order, no Antep row")
            << 900034 << QStringList{QStringLiteral("ISTANBUL 0 0")} << 2 << 4 << 4 << 4 << 0.0 << 0.0 << 0.0
            << 0.0;
        // IZMIR's 7 and Istanbul's 1 make a KALAN of 8, which reaches the critical 5, so DURUM is
        // 1. Istanbul alone, with 1 piece, gives state 2, and IZMIR's 2 on the way appear only in
        // VERILENSIPARIS.
        QTest::newRow("a third warehouse counts in the totals only")
            << 900035 << QStringList{QStringLiteral("IZMIR 7 2"), QStringLiteral("ISTANBUL 1 0")} << 0 << 2
            << 0 << 1 << 1.0 << 0.0 << 8.0 << 2.0;
        // 6 and 1 on the way make 7. With nothing in stock, both warehouses and the overall state
        // are 3.
        QTest::newRow("both warehouses on the way, in supply")
            << 900036 << QStringList{QStringLiteral("ANTEP 0 6"), QStringLiteral("ISTANBUL 0 1")} << 1 << 3
            << 3 << 3 << 0.0 << 0.0 << 0.0 << 7.0;
    }

    void warehouseRowsOemOrderAndOpenOrders()
    {
        QFETCH(int, stockNo);
        QFETCH(QStringList, warehouseRows);
        QFETCH(int, supply);
        QFETCH(int, istanbul);
        QFETCH(int, antep);
        QFETCH(int, overall);
        QFETCH(double, istanbulQty);
        QFETCH(double, antepQty);
        QFETCH(double, total);
        QFETCH(double, onTheWay);
        QSqlDatabase c = db();
        // The IZMIR warehouse is added only once, because each data row runs this function again
        // against the same store.
        if (!scalar(c, QStringLiteral("SELECT DEPONO FROM depolar WHERE DEPOADI = 'IZMIR'")).isValid())
            exec(c, QStringLiteral("INSERT INTO depolar(DEPONO, DEPOADI, SIRA) VALUES(3, 'IZMIR', 3)"));
        // TSTD plus the stock number is unique per row, so the search below hits this item
        // exactly.
        const QString barcode = QStringLiteral("TSTD%1").arg(stockNo);
        addItem(stockNo, {{QStringLiteral("BARKOD"), barcode},
                          {QStringLiteral("ADI"), QStringLiteral("Depo Deneme Parçası")},
                          {QStringLiteral("FIYAT"), 10.0},
                          {QStringLiteral("KRITIKMIKTAR"), 5.0},
                          {QStringLiteral("TEDARIKDURUMU"), supply}});
        // Stored in the order 3, 1, 4, 2; their texts sort in none of the two orders.
        const QList<std::pair<int, QString>> oems = {{3, QStringLiteral("MN 33")},
                                                     {1, QStringLiteral("ZX 11")},
                                                     {4, QStringLiteral("CD 44")},
                                                     {2, QStringLiteral("AB 22")}};
        // The OEM columns are expected in SIRA order, with ZX 11 first. That is neither insert
        // order, which starts with MN 33, nor text order, which starts with AB 22.
        for (const auto& [order, oem] : oems)
            exec(c, QStringLiteral("INSERT INTO stok_oem(STOKNO, SIRA, OEMNO) VALUES(?, ?, ?)"),
                 {stockNo, order, oem});
        // Each "NAME quantity on-the-way" string is split on blanks. The INSERT takes DEPONO from
        // depolar by name, so a name without a warehouse would insert no row.
        for (const QString& w : warehouseRows) {
            const QStringList f = w.split(u' ');
            exec(c,
                 QStringLiteral("INSERT INTO stok_depo(STOKNO, DEPONO, MIKTAR, YOLDA) "
                                "SELECT ?, DEPONO, ?, ? FROM depolar WHERE DEPOADI = ?"),
                 {stockNo, f[1].toDouble(), f[2].toDouble(), f[0]});
        }
        // Two open lines and a delivered one of the order of initTestCase.
        for (const double open : {2.0, 3.0, 0.0})
            exec(c,
                 QStringLiteral("INSERT INTO siparis_satirlari(IDNO, STOKNO, MIKTAR, KALAN, VERILISTARIHI) "
                                "VALUES(990001, ?, 5, ?, '2025-06-01')"),
                 {stockNo, open});

        // Search by the item's own barcode, so the item is an exact hit and comes back as the
        // first row.
        const QList<QVariantMap> rows = search(barcode);
        QVERIFY(!rows.isEmpty());
        const QVariantMap& r = rows.first();
        QCOMPARE(r.value(QStringLiteral("STOK_STOKNO")).toInt(), stockNo);
        // OEMNO joins the four numbers with single blanks, in SIRA order.
        QCOMPARE(r.value(QStringLiteral("OEMNO")).toString(), QStringLiteral("ZX 11 AB 22 MN 33 CD 44"));
        QCOMPARE(r.value(QStringLiteral("OEM1")).toString(), QStringLiteral("ZX 11"));
        QCOMPARE(r.value(QStringLiteral("OEM2")).toString(), QStringLiteral("AB 22"));
        QCOMPARE(r.value(QStringLiteral("OEM3")).toString(), QStringLiteral("MN 33"));
        QCOMPARE(r.value(QStringLiteral("OEM4")).toString(), QStringLiteral("CD 44"));
        QCOMPARE(r.value(QStringLiteral("ISTANBUL")).toInt(), istanbul);
        QCOMPARE(r.value(QStringLiteral("ANTEP")).toInt(), antep);
        QCOMPARE(r.value(QStringLiteral("DURUM")).toInt(), overall);
        QCOMPARE(r.value(QStringLiteral("ISTANBULADET")).toDouble(), istanbulQty);
        QCOMPARE(r.value(QStringLiteral("ANTEPADET")).toDouble(), antepQty);
        QCOMPARE(r.value(QStringLiteral("KALAN")).toDouble(), total);
        QCOMPARE(r.value(QStringLiteral("VERILENSIPARIS")).toDouble(), onTheWay);
        // The three order lines leave 2, 3 and 0 open, so 5 are counted and the delivered line
        // adds nothing.
        QCOMPARE(r.value(QStringLiteral("ALINANSIPARIS")).toDouble(), 5.0);
        // These items are not demo items, and none of them is expected to have a picture.
        QCOMPARE(r.value(QStringLiteral("RESIM")).toInt(), 0);
    }

    void everyColumnTheListsReadIsThere()
    {
        const TableReader stock = proxy().VelunStokAra(QStringLiteral("0986494ABC"), m_dealer);
        // The user type 3 passed here is the dealer type of the campaign-list rows further down.
        const TableReader campaign = proxy().KampanyaliVer(kDemoDealerCustomer, 3);
        // Both the search table and the campaign table must carry each column the client lists
        // read.
        for (const char16_t* name : {u"STOK_STOKNO", u"BARKOD", u"ADI", u"MARKA", u"FINISHKOD", u"MODEL", u"KDV", u"FIYAT",
                                     u"INDIRIM", u"NETFIYAT", u"KDVDAHIL", u"LISTEFIYAT1", u"KAMPFIYAT", u"K", u"Y",
                                     u"RESIM", u"DURUM", u"ISTANBUL", u"ANTEP", u"DPKOD", u"PKOD", u"OEMNO", u"OEM1",
                                     u"OEM2", u"OEM3", u"OEM4", u"URETICIKODU", u"BARKOD_BARKODNO", u"DIGERADI", u"BIRIM",
                                     u"ANAGRUP", u"OZELKOD", u"KALAN", u"ANTEPADET", u"ISTANBULADET", u"ALINANSIPARIS",
                                     u"VERILENSIPARIS"}) {
            QVERIFY2(column(stock, name) >= 0, qPrintable(QString::fromUtf16(name)));
            QVERIFY2(column(campaign, name) >= 0, qPrintable(QString::fromUtf16(name)));
        }
        // ESKIFIYAT, the price before the campaign, is required of the campaign list only.
        QVERIFY(column(campaign, u"ESKIFIYAT") >= 0);
        // The column types travel with the table, so the client reads the stock number and the
        // flag as integers and the price as a double.
        QCOMPARE(stock.columnType(column(stock, u"STOK_STOKNO")), FieldType::Int32);
        QCOMPARE(stock.columnType(column(stock, u"KDVDAHIL")), FieldType::Double);
        QCOMPARE(stock.columnType(column(stock, u"K")), FieldType::Int32);
    }

    void pictureOrNothing_data()
    {
        QTest::addColumn<int>("stockNo");
        QTest::addColumn<bool>("hasPicture");
        QTest::newRow("item with a picture") << 3 << true;
        QTest::newRow("item without") << 1 << false;
        // Unknown and negative numbers must give an empty stream and a length of 0, not an error.
        QTest::newRow("unknown item") << 123456789 << false;
        QTest::newRow("negative number") << -4 << false;
    }

    void pictureOrNothing()
    {
        QFETCH(int, stockNo);
        QFETCH(bool, hasPicture);
        // The length starts at −1, so the comparison below shows that the call wrote it.
        qint64 length = -1;
        const ByteStream picture = proxy().ResimVer5(stockNo, length);
        // The out-parameter must equal the stream's size, and a positive length means the item has
        // a picture.
        QCOMPARE(length, picture.size());
        QCOMPARE(length > 0, hasPicture);
        // A returned picture must begin with FF D8, the start marker of JPEG data.
        if (hasPicture)
            QVERIFY(picture.bytes().startsWith("\xFF\xD8"));
    }

    void newItems()
    {
        const QList<QVariantMap> rows = rowsOf(proxy().YenilerVer(kDemoDealerCustomer));
        // The expected count is read from the store and covers the new active items,
        // kNewCampaignPart included.
        const int expected = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE YENI = 1 AND AKTIF = 1")).toInt();
        QVERIFY(expected > 0);
        QCOMPARE(rows.size(), expected);
        QList<int> numbers = stockNumbers(rows);
        // Checking the reversed list for ascending order means that stock numbers descend.
        QVERIFY(std::is_sorted(numbers.rbegin(), numbers.rend())); // newest first
        for (const QVariantMap& r : rows) {
            QCOMPARE(r.value(QStringLiteral("Y")).toInt(), 1);
            // Campaign rows are skipped here, because their price is the campaign price.
            // newItemPricesForTheCustomer expects a discount of 0 on such a row.
            if (r.value(QStringLiteral("K")).toInt() == 0)
                QVERIFY(r.value(QStringLiteral("INDIRIM")).toDouble() >= 10.0); // at least the customer's 10 %
        }
        // An unknown customer gets an empty list.
        QCOMPARE(proxy().YenilerVer(987654).rowCount(), 0);
    }

    // The new-item list names only the customer: its prices are that customer's, without campaign prices
    // for a customer whose dealer is of type 4, without any discount for customer 0.
    void newItemPricesForTheCustomer_data()
    {
        QTest::addColumn<int>("customer");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("withVat");
        QTest::addColumn<int>("campaign");
        // The campaign price of 40 is the net price, and 40 plus 20 % VAT is 48.
        QTest::newRow("dealer of type 3: campaign price") << kDemoDealerCustomer << 0.0 << 40.0 << 48.0 << 1;
        // 12 % of the list price of 50 is 6, which gives a net of 44. VAT on 44 is 8.8, so the
        // price with VAT is 52.8.
        QTest::newRow("dealer of type 4: its 12 % on the list price") << 1004 << 12.0 << 44.0 << 52.8 << 0;
        QTest::newRow("no customer chosen: campaign price") << 0 << 0.0 << 40.0 << 48.0 << 1;
    }

    void newItemPricesForTheCustomer()
    {
        QFETCH(int, customer);
        QFETCH(double, rate);
        QFETCH(double, net);
        QFETCH(double, withVat);
        QFETCH(int, campaign);
        const QList<QVariantMap> rows = rowsOf(proxy().YenilerVer(customer));
        const QVariantMap* r = rowOf(rows, kNewCampaignPart);
        QVERIFY(r);
        QCOMPARE(r->value(QStringLiteral("FIYAT")).toDouble(), 50.0);
        QCOMPARE(r->value(QStringLiteral("INDIRIM")).toDouble(), rate);
        QCOMPARE(r->value(QStringLiteral("NETFIYAT")).toDouble(), net);
        QCOMPARE(r->value(QStringLiteral("KDVDAHIL")).toDouble(), withVat);
        QCOMPARE(r->value(QStringLiteral("K")).toInt(), campaign);
        QCOMPARE(r->value(QStringLiteral("KAMPFIYAT")).toDouble(), campaign ? 40.0 : 0.0);
        // When the customer gets no campaign price, no row of the list may be flagged as a
        // campaign item.
        if (!campaign)
            for (const QVariantMap& row : rows)
                QCOMPARE(row.value(QStringLiteral("K")).toInt(), 0);
        if (customer == 0) // list prices: no item's own discount either
            for (const QVariantMap& row : rows)
                QCOMPARE(row.value(QStringLiteral("INDIRIM")).toDouble(), 0.0);
    }

    // Representatives see every campaign item, a type 3 dealer those it can get, type 4 none.
    void campaignListByUserType_data()
    {
        QTest::addColumn<int>("userType");
        QTest::addColumn<bool>("withoutStock"); // the campaign item with state "Yok" is listed
        QTest::addColumn<bool>("empty");
        QTest::newRow("representative") << 1 << true << false;
        QTest::newRow("manager") << 2 << true << false;
        QTest::newRow("dealer") << 3 << false << false;
        QTest::newRow("type 4") << 4 << false << true;
        // A type outside those listed gets an empty list.
        QTest::newRow("unknown type") << 9 << false << true;
    }

    void campaignListByUserType()
    {
        QFETCH(int, userType);
        QFETCH(bool, withoutStock);
        QFETCH(bool, empty);
        // The customer stays the demo dealer's, and only the user type changes from row to row.
        const QList<QVariantMap> rows = rowsOf(proxy().KampanyaliVer(kDemoDealerCustomer, userType));
        QCOMPARE(rows.isEmpty(), empty);
        QCOMPARE(rowOf(rows, kCampaignPart) != nullptr, withoutStock);
        for (const QVariantMap& r : rows) {
            QCOMPARE(r.value(QStringLiteral("K")).toInt(), 1);
            // Each listed item must cost less than its old price, and its net price must be the
            // campaign price itself.
            QVERIFY(r.value(QStringLiteral("FIYAT")).toDouble() < r.value(QStringLiteral("ESKIFIYAT")).toDouble());
            QCOMPARE(r.value(QStringLiteral("NETFIYAT")).toDouble(), r.value(QStringLiteral("FIYAT")).toDouble());
            // A type 3 dealer sees only items with some stock state, which is why kCampaignPart,
            // having no stock, is absent for it.
            if (userType == 3)
                QVERIFY(r.value(QStringLiteral("DURUM")).toInt() != 0);
        }
        // For the logins that list it, kCampaignPart shows 80 against an old price of 100, and 96
        // with VAT.
        if (const QVariantMap* c = rowOf(rows, kCampaignPart)) {
            QCOMPARE(c->value(QStringLiteral("FIYAT")).toDouble(), 80.0);
            QCOMPARE(c->value(QStringLiteral("ESKIFIYAT")).toDouble(), 100.0);
            QCOMPARE(c->value(QStringLiteral("KDVDAHIL")).toDouble(), 96.0);
        }
    }

    // Payments settle the oldest debts first; a debt counts once it is more than the tolerance past due.
    void overdueSentence_data()
    {
        QTest::addColumn<int>("customer");
        QTest::addColumn<QString>("expected");
        // Oldest first, the 3,000 payment reduces the 10,000.50 debt to 7,000.50, which with the
        // 5,000 makes 12,000.50. The 800 due 5 days ago is within the 7-day tolerance and left
        // out, so the oldest unpaid debt is still the one due 40 days ago.
        QTest::newRow("overdue") << 1091
                                 << QStringLiteral("Vadesi geçmiş 12.000,50 TL borcunuz bulunmaktadır; "
                                                   "en eski borcunuzun vadesi 40 gün önce dolmuştur.");
        QTest::newRow("paid up") << 1092 << QString();
        // The debt is 7 days past due, which equals the tolerance rather than exceeding it, so no
        // sentence is returned.
        QTest::newRow("within the tolerance") << 1093 << QString();
        // A customer with no row gets an empty text, like a customer with nothing overdue.
        QTest::newRow("unknown customer") << 999999 << QString();
    }

    void overdueSentence()
    {
        QFETCH(int, customer);
        QFETCH(QString, expected);
        // The rows are inserted on the first data row only, and the static flag keeps the later
        // rows from adding them again.
        static bool loaded = false;
        if (!loaded) {
            loaded = true;
            QSqlDatabase c = db();
            const QDate today = QDate::currentDate();
            // Dates counted back from today keep the day counts in the expected sentence the same
            // on any run.
            const auto day = [&](int daysAgo) { return today.addDays(-daysAgo).toString(Qt::ISODate); };
            // VADEKONTROLGUN 7 gives each of the three customers a tolerance of 7 days.
            for (int n : {1091, 1092, 1093})
                exec(c, QStringLiteral("INSERT INTO cariler(CARINO, CARIKOD, CARIADI, VADEKONTROLGUN) VALUES(?, ?, ?, 7)"),
                     {n, QStringLiteral("T.%1").arg(n), QStringLiteral("Deneme %1").arg(n)});
            const QString movement = QStringLiteral(
                "INSERT INTO cari_hareketler(CARINO, TARIH, TURADI, BORC, ALACAK, VADETARIHI) VALUES(?, ?, ?, ?, ?, ?)");
            const QString invoice = QStringLiteral("Satış Faturası");
            const QString payment = QStringLiteral("Tahsilat");
            // 1091: 10,000.50 and 5,000 fell due 40 and 20 days ago, 3,000 paid; 800 is within the tolerance.
            exec(c, movement, {1091, day(70), invoice, 10000.50, 0.0, day(40)});
            exec(c, movement, {1091, day(50), invoice, 5000.0, 0.0, day(20)});
            exec(c, movement, {1091, day(30), invoice, 800.0, 0.0, day(5)});
            // Payments carry no due date.
            exec(c, movement, {1091, day(10), payment, 0.0, 3000.0, QVariant()});
            // 1092: everything paid.
            exec(c, movement, {1092, day(70), invoice, 1000.0, 0.0, day(40)});
            exec(c, movement, {1092, day(10), payment, 0.0, 1000.0, QVariant()});
            // 1093: due 7 days ago, the tolerance is 7 days.
            exec(c, movement, {1093, day(40), invoice, 1000.0, 0.0, day(7)});
        }
        QCOMPARE(proxy().CariVadeGunGecmismiBul(customer), expected);
    }

    // The index follows inserts, updates and deletes of items and OEM numbers, and the catalogue import.
    void indexFollowsCatalogueChanges()
    {
        QSqlDatabase c = db();
        addItem(900020, {{QStringLiteral("BARKOD"), QStringLiteral("TST0020")}, {QStringLiteral("ADI"), QStringLiteral("Eski Adı Kalpazan")}});
        // A freshly inserted item must be searchable at once, by a word of its name.
        QVERIFY(rowOf(search(QStringLiteral("kalpazan")), 900020));

        // Renaming must take the old words out of the index and put the new ones in. Ü folds to U,
        // so ZUMRUT finds Zümrüt.
        exec(c, QStringLiteral("UPDATE stoklar SET ADI = 'Yeni Adı Zümrüt' WHERE STOKNO = 900020"));
        QVERIFY(!rowOf(search(QStringLiteral("kalpazan")), 900020));
        QVERIFY(rowOf(search(QStringLiteral("ZUMRUT")), 900020));

        // An OEM number added after the item is searchable as a code and, being an exact hit,
        // leads the result.
        exec(c, QStringLiteral("INSERT INTO stok_oem(STOKNO, SIRA, OEMNO) VALUES(900020, 1, 'QK-771.23')"));
        QCOMPARE(stockNumbers(search(QStringLiteral("QK77123"))).value(0), 900020);
        // Changing the OEM number must drop the old code from the index.
        exec(c, QStringLiteral("UPDATE stok_oem SET OEMNO = 'QK-771.24' WHERE STOKNO = 900020"));
        QVERIFY(!rowOf(search(QStringLiteral("QK77123")), 900020));
        QCOMPARE(stockNumbers(search(QStringLiteral("QK 771 24"))).value(0), 900020);

        // Setting the item inactive must hide it from search.
        exec(c, QStringLiteral("UPDATE stoklar SET AKTIF = 0 WHERE STOKNO = 900020"));
        QVERIFY(!rowOf(search(QStringLiteral("ZUMRUT")), 900020)); // inactive items are not offered
        // Deleting the item must remove its rows from both stok_arama and stok_kod, not only hide
        // them.
        exec(c, QStringLiteral("DELETE FROM stoklar WHERE STOKNO = 900020"));
        // The index row of an item: its rowid in SQLite's full-text table, a column of its own on PostgreSQL.
        const QString indexKey =
            m_server->database().dialect() == u"sqlite" ? QStringLiteral("rowid") : QStringLiteral("STOKNO");
        // The key column is chosen per dialect, so one query checks either store.
        QCOMPARE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM stok_arama WHERE %1 = 900020").arg(indexKey))
                     .toInt(),
                 0);
        QCOMPARE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM stok_kod WHERE STOKNO = 900020")).toInt(), 0);

        // The import reads a header of ;-separated column names and one item row. The item's name,
        // brand and OEM number must reach the index like a direct insert.
        const CatalogueImportResult imported = importCatalogue(
            m_server->database(), QStringLiteral("BARKOD;ADI;FIYAT;MARKA;OEM1\nIMP-77;Debriyaj Seti Zebercet;450;Çınarlıköy;44-55 66\n").toUtf8());
        QCOMPARE(imported.added, 1);
        const QList<QVariantMap> rows = search(QStringLiteral("zebercet cinarlikoy"));
        // Exactly one item carries both words, with Ç and ı folded.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("BARKOD")).toString(), QStringLiteral("IMP-77"));
        // The imported OEM "44-55 66", run together, must find the same single item.
        QCOMPARE(stockNumbers(search(QStringLiteral("445566"))), stockNumbers(rows));
    }
};

// Runs the slots in declaration order, in one process without a GUI.
QTEST_GUILESS_MAIN(TstCatalogueServer)
#include "tst_catalogue_server.moc"
