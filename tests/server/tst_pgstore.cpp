// The PostgreSQL store on a throwaway cluster (VELUN_TEST_STORE names its database; each case works in a
// database of its own): migrations, the folding of the search index against the server's, people,
// items and the basket, the search, two orders of one basket racing, and the plans of every statement
// on a catalogue of tens of thousands of items.
#include "server/store/postgresql/postgresstore.h"
#include "server/store/searchtext.h"
#include "server/store/statements.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <latch>
#include <memory>
#include <optional>

using namespace velun;
using namespace velun::appserver;
using namespace velun::appserver::store;

namespace {

// This one moment is shared by basket lines, the machine registration and orders. Its 10:00 shows
// up as SAAT "10:00" in the basket row.
const QString kDate = QStringLiteral("2025-06-02 10:00:00");
// Every row the helpers write belongs to this customer.
constexpr int kCustomer = 1001;

// Returns the first column of the first row as an integer, or −1 when the query returns no row.
qint64 scalar(PostgresStore& store, const QString& sql, const QVariantList& binds = {})
{
    QSqlDatabase db = store.connection();
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Writes each row through one RowWriter for the table. Each row's values follow the order of
// columns.
void write(Store& store, const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
{
    std::unique_ptr<RowWriter> writer = store.rowWriter(table, columns);
    for (const QVariantList& row : rows)
        writer->write(row);
}

// A representative, a customer with a dealer login and a machine, the order form's choices.
void addPeople(Store& store)
{
    // This is representative 7. The customer row points to it, and machineUser reports it as
    // repName.
    write(store, QStringLiteral("saticilar"), {QStringLiteral("SATICINO"), QStringLiteral("SATICIADI")},
          {{7, QStringLiteral("Temsilci")}});
    // The 10 here is the customer discount, which customerDiscount and itemTerms read back.
    write(store, QStringLiteral("cariler"),
          {QStringLiteral("CARINO"), QStringLiteral("CARIKOD"), QStringLiteral("CARIADI"),
           QStringLiteral("SATICINO"), QStringLiteral("INDIRIM")},
          {{kCustomer, QStringLiteral("120.01"), QStringLiteral("Bayi Otomotiv"), 7, 10.0}});
    // User 1, BAYI, belongs to the customer. The giver 1 in line() and userId 1 in the orders
    // refer to this user.
    write(
        store, QStringLiteral("kullanicilar"),
        {QStringLiteral("SIRANO"), QStringLiteral("ADI"), QStringLiteral("SIFRE"), QStringLiteral("CARINO")},
        {{1, QStringLiteral("BAYI"), QStringLiteral("1234"), kCustomer}});
    // The machine is registered to user 1, so machineUser and machineOwner resolve it to BAYI.
    store.registerMachine(QStringLiteral("TEST-MACHINE-0001"), 1, kDate);
    // The delivery choice, cargo kind and cargo firm are all number 1, and the firm is of kind 1.
    // cargoFirms(1, …) and cargoFirmActive(1, 1) rely on this.
    write(store, QStringLiteral("teslim_secenekleri"), {QStringLiteral("SIRANO"), QStringLiteral("ADI")},
          {{1, QStringLiteral("Kargo")}});
    write(store, QStringLiteral("kargo_turleri"), {QStringLiteral("SIRANO"), QStringLiteral("ADI")},
          {{1, QStringLiteral("Anlaşmalı")}});
    write(store, QStringLiteral("kargo_firmalari"),
          {QStringLiteral("SIRANO"), QStringLiteral("KARGOTURU"), QStringLiteral("ADI")},
          {{1, 1, QStringLiteral("Yurtiçi")}});
}

// Adds the item at list price 100. Field changes and OEM numbers are applied only when given, and
// the warehouse rows are added last. Returns the new stock number.
qint64 addItem(Store& store, const QString& barcode, const QString& name, const ItemFields& fields = {},
               const QStringList& oems = {})
{
    const qint64 n = store.addItem(barcode, name, 100.0);
    if (!fields.isEmpty())
        store.changeItem(n, fields);
    if (!oems.isEmpty())
        store.replaceItemOems(n, oems);
    store.addMissingWarehouseRows(n);
    return n;
}

// Builds a basket line at unit price 10 with 20% tax and no discount. For quantity 3: gross = net
// = 30, tax 6, total 36.
BasketLine line(int stockNo, double quantity)
{
    BasketLine l;
    l.customerNo = kCustomer;
    l.stockNo = stockNo;
    // The barcode and name come from the stock number: stock 5 gives "B5" and "Ürün 5". The basket
    // row check expects this name.
    l.barcode = QStringLiteral("B%1").arg(stockNo);
    l.name = QStringLiteral("Ürün %1").arg(stockNo);
    l.quantity = quantity;
    l.unitPrice = 10;
    l.vat = 20;
    l.gross = l.net = 10 * quantity;
    l.netUnitPrice = 10;
    l.tax = 2 * quantity;
    l.total = 12 * quantity;
    l.giver = 1;
    l.date = kDate;
    return l;
}

} // namespace

// Every case gets its own database from newDatabase, and cleanup drops them all after the case. A
// failing case therefore leaves nothing behind for the next one.
class TestPgStore : public QObject
{
    Q_OBJECT

    QString m_cluster;
    // Holds the URLs of the databases created during the current case, which cleanup drops.
    QStringList m_databases;

    // A database of its own for a case, dropped at the end of the case.
    QString newDatabase(const QString& templateName = {})
    {
        // The serial counts across the whole run. With the process id it gives names like
        // velun_pgstore_4321_3, distinct between cases and between runs started at the same time.
        static int serial = 0;
        const QString name =
            QStringLiteral("velun_pgstore_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        // When a template name is given, the new database starts as a copy of that database.
        const QString url = PostgresStore::createDatabase(m_cluster, name, templateName);
        // The URL is recorded before it is returned, so cleanup drops it even if the case fails
        // right after.
        m_databases.append(url);
        return url;
    }

    std::unique_ptr<PostgresStore> migratedStore()
    {
        auto store = std::make_unique<PostgresStore>(newDatabase());
        store->migrate();
        return store;
    }

private slots:
    void initTestCase()
    {
        // The cluster's URL comes from the environment. Every database name is created inside this
        // cluster.
        m_cluster = qEnvironmentVariable("VELUN_TEST_STORE");
        QVERIFY2(m_cluster.startsWith(u"postgresql://"),
                 "VELUN_TEST_STORE must name a PostgreSQL database (the tests start a throwaway cluster with "
                 "scripts/pg-test-cluster.sh): PostgreSQL is needed for this test");
    }

    void cleanup()
    {
        // QTest calls cleanup after every case, so each case's databases are dropped as soon as it
        // ends.
        for (const QString& url : std::as_const(m_databases))
            PostgresStore::dropDatabase(url);
        m_databases.clear();
    }

    void migrationsAndSchemaVersion()
    {
        const QString url = newDatabase();
        PostgresStore store(url);
        QCOMPARE(store.dialect(), QStringLiteral("postgresql"));
        // A database that has never been migrated reports schema version 0.
        QCOMPARE(store.schemaVersion(), 0);
        store.migrate();
        QCOMPARE(store.schemaVersion(), store.latestSchemaVersion());
        store.migrate(); // nothing left to do
        QCOMPARE(store.schemaVersion(), store.latestSchemaVersion());
        // Migration seeds the client version setting and warehouses 1 and 2. holdsData is still
        // false after that, so these seeded rows do not count as data.
        QCOMPARE(store.setting(kClientVersionKey), QString::number(kDefaultClientVersion));
        QCOMPARE(store.warehouses().value(QStringLiteral("ISTANBUL")), 1);
        QCOMPARE(store.warehouses().value(QStringLiteral("ANTEP")), 2);
        QVERIFY(!store.holdsData());

        // A store newer than this program is refused.
        QSqlDatabase db = store.connection();
        // Version 99 is set above latestSchemaVersion to check that migrate throws rather than
        // touching the newer schema.
        exec(db, QStringLiteral("UPDATE velun_schema SET version = 99"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, store.migrate());

        // Dropped whole, the database is new again.
        store.dropEverything();
        // After dropEverything the database reports version 0 and migrates up from scratch again.
        QCOMPARE(store.schemaVersion(), 0);
        store.migrate();
        QCOMPARE(store.schemaVersion(), store.latestSchemaVersion());
    }

    void locationKeepsNoPassword()
    {
        const QString url = newDatabase();
        QString withPassword = url;
        // "gizli" is written in as the password of user velun. location() must report the URL
        // without it.
        withPassword.replace(u"://velun@"_qs, u"://velun:gizli@"_qs);
        PostgresStore store(withPassword);
        QVERIFY2(!store.location().contains(u"gizli"), qPrintable(store.location()));
        QVERIFY(store.location().startsWith(u"postgresql://velun@"));
        // Nothing listens on port 1, and the constructor throws DatabaseError, so the constructor
        // connects at once.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, PostgresStore(u"postgresql://velun@127.0.0.1:1/"_qs));
    }

    // velun_fold() in the database folds every character of the basic plane as searchtext.h does.
    void foldMatchesTheServers()
    {
        auto store = migratedStore();
        QString all;
        QStringList expected;
        // Each code point of the basic plane goes into one string followed by a 0x1F separator, so
        // a single query folds all of them. Surrogates cannot stand alone, and 0x1F itself is the
        // separator.
        for (char32_t c = 1; c < 0x10000; ++c) {
            if ((c >= 0xD800 && c <= 0xDFFF) || c == 0x1F) // surrogates; the separator, kept by both
                continue;
            const QString one = QString(QChar(static_cast<char16_t>(c)));
            all += one;
            all += QChar(0x1F);
            expected.append(search::foldItemText(one));
        }
        QSqlDatabase db = store->connection();
        QSqlQuery q = exec(db, QStringLiteral("SELECT velun_fold(?)"), {all});
        QVERIFY(q.next());
        QStringList folded = q.value(0).toString().split(QChar(0x1F));
        // The trailing separator leaves one empty piece at the end. Removing it makes piece i line
        // up with code point i.
        QCOMPARE(folded.takeLast(), QString());
        QCOMPARE(folded.size(), expected.size());
        QStringList differing;
        for (qsizetype i = 0; i < folded.size(); ++i)
            if (folded[i] != expected[i])
                differing.append(all.mid(i * 2, 1).toHtmlEscaped() + u'(' + folded[i] + u'/' + expected[i] +
                                 u')');
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u' ')));
    }

    void peopleItemsAndBasket()
    {
        auto store = migratedStore();
        addPeople(*store);
        QVERIFY(store->holdsData());

        // Keys given by a bulk load move the generated ones past them.
        UserChanges fields;
        fields.password = QStringLiteral("5678");
        fields.customerNo = kCustomer;
        const int added = store->addUser(QStringLiteral("YENI"), fields);
        // Bulk-loaded user 1 already exists, so the generated key continues at 2.
        QCOMPARE(added, 2);
        const std::optional<UserSummary> user = store->userByName(QStringLiteral("YENI"));
        QVERIFY(user);
        // The new user is of type 3 because no type was given in fields.
        QCOMPARE(user->type, 3);
        QCOMPARE(user->customerNo, kCustomer);
        UserChanges change;
        change.type = 4;
        QVERIFY(store->changeUser(QStringLiteral("YENI"), change));
        // An unknown user name changes nothing, and the call returns false.
        QVERIFY(!store->changeUser(QStringLiteral("YOK"), change));
        QVERIFY(store->customerWithoutCampaignPrices(kCustomer) == false); // BAYI is of type 3
        QCOMPARE(store->users().size(), size_t(2));

        const std::optional<MachineUser> machine = store->machineUser(QStringLiteral("TEST-MACHINE-0001"));
        QVERIFY(machine);
        QCOMPARE(machine->name, QStringLiteral("BAYI"));
        QCOMPARE(machine->customerNo, kCustomer);
        QCOMPARE(machine->repName, QStringLiteral("Temsilci"));
        QVERIFY(machine->mayLogIn());
        QCOMPARE(store->machineOwner(QStringLiteral("TEST-MACHINE-0001")),
                 std::optional<QString>(u"BAYI"_qs));
        QCOMPARE(store->customerDiscount(kCustomer), std::optional<double>(10.0));

        const qint64 item = addItem(*store, QStringLiteral("8690000000001"), QStringLiteral("Fren Balatası"),
                                    {{QStringLiteral("KRITIKMIKTAR"), 5.0}, {QStringLiteral("ISK1"), 5.0}},
                                    {QStringLiteral("0 986 494 ABC"), QStringLiteral("1K0 698 151")});
        // Warehouse 1 holds 10 and warehouse 2 holds 2, with 4 more on the way to warehouse 2.
        store->setWarehouseQuantity(item, 1, 10);
        store->setWarehouseQuantity(item, 2, 2);
        store->setWarehouseOnTheWay(item, 2, 4);
        QCOMPARE(store->itemByBarcode(QStringLiteral("8690000000001")), std::optional<qint64>(item));

        // The unknown stock number 999999 is silently left out, so only one item comes back.
        const std::vector<CatalogueItem> items = store->catalogueItems({item, 999999});
        QCOMPARE(items.size(), size_t(1));
        const CatalogueItem& c = items.front();
        QCOMPARE(c.name, QStringLiteral("Fren Balatası"));
        // oemNumbers joins the OEM numbers with blanks in the order they were given, and oem[1] is
        // the second one.
        QCOMPARE(c.oemNumbers, QStringLiteral("0 986 494 ABC 1K0 698 151"));
        QCOMPARE(c.oem[1], QStringLiteral("1K0 698 151"));
        // quantity is the sum over both warehouses, 10 + 2 = 12. quantityIstanbul is warehouse 1's
        // 10.
        QCOMPARE(c.quantity, 12.0);
        QCOMPARE(c.quantityIstanbul, 10.0);
        QCOMPARE(c.onTheWay, 4.0);
        QCOMPARE(c.state, 1);
        QCOMPARE(c.stateIstanbul, 1);
        QCOMPARE(c.stateAntep, 2);
        // ownDiscount is the ISK1 field set when the item was added.
        QCOMPARE(c.ownDiscount, 5.0);

        const std::optional<ItemTerms> terms = store->itemTerms(kCustomer, static_cast<int>(item));
        QVERIFY(terms);
        // listPrice is the 100 that addItem passes to store.addItem.
        QCOMPARE(terms->listPrice, 100.0);
        QCOMPARE(terms->customerDiscount, 10.0);

        store->addBasketLine(line(static_cast<int>(item), 2));
        const std::optional<BasketLineRef> ref = store->basketLineOfItem(kCustomer, static_cast<int>(item));
        QVERIFY(ref);
        QCOMPARE(ref->quantity, 2.0);
        QCOMPARE(store->basketLineCustomer(ref->lineNo), std::optional<int>(kCustomer));
        // The line goes from quantity 2 to 3; the basket row's MIKTAR 3.0 confirms the change.
        store->changeBasketLine(ref->lineNo, line(static_cast<int>(item), 3), false);
        // After marking the only line with 0, the customer has no selected lines, and SEC reads 0
        // in the row.
        QVERIFY(store->markBasketLine(ref->lineNo, 0));
        QVERIFY(!store->hasSelectedBasketLines(kCustomer));

        // The wire's columns by name, with the types the client reads.
        const QList<ColumnDef> columns = {
            {QStringLiteral("SEC"), FieldType::Int32},    {QStringLiteral("DURUM"), FieldType::Int32},
            {QStringLiteral("ANTEP"), FieldType::Int32},  {QStringLiteral("STOKNO"), FieldType::Int64},
            {QStringLiteral("STOKADI"), FieldType::Text}, {QStringLiteral("MIKTAR"), FieldType::Double},
            {QStringLiteral("OEMNO"), FieldType::Text},   {QStringLiteral("SAAT"), FieldType::Text},
            {QStringLiteral("VEREN"), FieldType::Text},   {QStringLiteral("KALAN"), FieldType::Double}};
        // The columns come back in the order they are requested, so the row indices below follow
        // the list above.
        const TableData basket = collect(store->basketLines(kCustomer, columns));
        QCOMPARE(basket.rows.size(), size_t(1));
        const Row& row = basket.rows.front();
        QCOMPARE(row[0], QVariant(0));
        QCOMPARE(row[1], QVariant(1));
        QCOMPARE(row[2], QVariant(2));
        QCOMPARE(row[3], QVariant(qlonglong(item)));
        QCOMPARE(row[4], QVariant(QStringLiteral("Ürün %1").arg(item)));
        QCOMPARE(row[5], QVariant(3.0));
        QCOMPARE(row[6], QVariant(QStringLiteral("0 986 494 ABC 1K0 698 151")));
        // SAAT is the 10:00 of kDate. VEREN is the name of user 1, the line's giver.
        QCOMPARE(row[7], QVariant(QStringLiteral("10:00")));
        QCOMPARE(row[8], QVariant(QStringLiteral("BAYI")));
        QCOMPARE(row[9], QVariant(0.0));

        QVERIFY(store->deleteBasketLine(ref->lineNo, QStringLiteral("vazgeçildi"), 1, kDate));
        // The line is already gone, so the second delete returns false and logs nothing.
        QVERIFY(!store->deleteBasketLine(ref->lineNo, QStringLiteral("vazgeçildi"), 1, kDate));
        QCOMPARE(scalar(*store, QStringLiteral("SELECT count(*) FROM sepet_silinenler")), 1);
        store->addBasketLine(line(static_cast<int>(item), 1));
        store->addBasketLine(line(static_cast<int>(item), 4));
        // Emptying removes the two new lines and logs each one: 1 + 2 = 3 rows in
        // sepet_silinenler.
        QCOMPARE(store->emptyBasket(kCustomer, QStringLiteral("hepsi"), 1, kDate), 2);
        QCOMPARE(scalar(*store, QStringLiteral("SELECT count(*) FROM sepet_silinenler")), 3);

        // Asks for the firms of cargo kind 1, with ADI requested first.
        const TableData firms = collect(store->cargoFirms(
            1, {{QStringLiteral("ADI"), FieldType::Text}, {QStringLiteral("SIRANO"), FieldType::Int32}}));
        QCOMPARE(firms.rows.size(), size_t(1));
        QCOMPARE(firms.rows.front()[0], QVariant(QStringLiteral("Yurtiçi")));
        QVERIFY(store->cargoFirmActive(1, 1));
        // Firm 2 does not exist under kind 1.
        QVERIFY(!store->cargoFirmActive(1, 2));
    }

    void search_data()
    {
        QTest::addColumn<QString>("kind"); // words, prefix, code
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected"); // barcodes, in stock-number order

        const auto row = [](const char* name, const char* kind, const char* text, int limit,
                            QStringList expected) {
            QTest::newRow(name) << QString::fromUtf8(kind) << QString::fromUtf8(text) << limit << expected;
        };
        const QString b1 = QStringLiteral("8690000000001"), b2 = QStringLiteral("8690000000002"),
                      b3 = QStringLiteral("8690000000003"), b5 = QStringLiteral("8690000000005");
        // "fren" matches b1 and b2 by name and b5 by its brand FREN. The inactive item 4 is left
        // out.
        row("one long word, active items only", "words", "fren", 500, {b1, b2, b5});
        // b5 matches because its changed name is Balata and its brand is FREN.
        row("two long words in different fields", "words", "FREN balata", 500, {b1, b5});
        row("Turkish letters fold", "words", "balatası", 500, {b1});
        row("long and short word", "words", "fren ön", 500, {b1});
        row("more long words than the index takes", "words", "abc fre ala bosch", 500, {b1});
        row("OEM number without its blanks", "words", "0986494abc", 500, {b1});
        // The code QZ&77%81 is searched with its punctuation dropped.
        row("punctuation dropped from codes", "words", "qz7781", 500, {b3});
        // b2 has Diski in its name and VALEO as its brand, and one word never spans two fields.
        row("never across two fields", "words", "diskivaleo", 500, {});
        row("limit", "words", "fren", 2, {b1, b2});
        row("two-character code prefix", "prefix", "MR", 500, {b1});
        row("digit and letter prefix", "prefix", "1F", 500, {b2});
        // Every barcode starts with 8, and only the inactive item 4 is missing.
        row("one-character prefix", "prefix", "8", 500, {b1, b2, b3, b5});
        row("prefix with another short word", "prefix", "8 MR", 500, {b1});
        row("prefix limit", "prefix", "8", 2, {b1, b2});
        row("prefix nobody has", "prefix", "Q ZZ", 500, {});
        row("exact code", "code", "QZ7781", 500, {b3});
        row("exact OEM number", "code", "1K0698151", 500, {b1});
        row("a prefix is no exact code", "code", "MR", 500, {});
    }

    void search()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);

        auto store = migratedStore();
        addItem(*store, QStringLiteral("8690000000001"), QStringLiteral("Fren Balatası Ön"),
                {{QStringLiteral("FINISHKOD"), QStringLiteral("MR-100")},
                 {QStringLiteral("MARKA"), QStringLiteral("BOSCH")}},
                {QStringLiteral("0 986 494 ABC"), QStringLiteral("1K0 698 151")});
        addItem(*store, QStringLiteral("8690000000002"), QStringLiteral("Fren Diski"),
                {{QStringLiteral("FINISHKOD"), QStringLiteral("1F-200")},
                 {QStringLiteral("MARKA"), QStringLiteral("VALEO")}});
        addItem(*store, QStringLiteral("8690000000003"), QStringLiteral("Yağ Filtresi"),
                {{QStringLiteral("FINISHKOD"), QStringLiteral("QZ&77%81")},
                 {QStringLiteral("MARKA"), QStringLiteral("MANN")}});
        const qint64 inactive =
            addItem(*store, QStringLiteral("8690000000004"), QStringLiteral("Fren Balatası Arka"),
                    {{QStringLiteral("FINISHKOD"), QStringLiteral("MR-400")}});
        QSqlDatabase db = store->connection();
        // Item 4 is made inactive directly in SQL after it was added.
        exec(db, QStringLiteral("UPDATE stoklar SET AKTIF = 0 WHERE STOKNO = ?"), {inactive});
        // Written, then changed: the index follows the change.
        addItem(*store, QStringLiteral("8690000000005"), QStringLiteral("Kampana"),
                {{QStringLiteral("ADI"), QStringLiteral("Balata")},
                 {QStringLiteral("MARKA"), QStringLiteral("FREN")}});

        // Words of three or more characters go to the long list and shorter ones to the short
        // list.
        const QStringList words = search::searchWords(text);
        std::vector<qint64> found;
        if (kind == u"words") {
            QStringList longWords, shortWords;
            for (const QString& w : words)
                (w.size() >= 3 ? longWords : shortWords).append(w);
            found = store->itemsWithWords(longWords, shortWords, limit);
        } else if (kind == u"prefix") {
            // The first word is the code prefix and the rest are short words: in "8 MR", 8 is the
            // prefix and MR a short word.
            found = store->itemsWithCodePrefix(words.front(), words.mid(1), limit);
        } else {
            found = store->itemsWithCode(words.front(), limit);
        }
        QStringList barcodes;
        // The found stock numbers are turned into barcodes so they can be compared with the data
        // rows.
        for (const CatalogueItem& item : store->catalogueItems(found))
            barcodes.append(item.barcode);
        QCOMPARE(barcodes, expected);
    }

    // A bulk load keeps the index out of every row and builds it once at its end, from the same folding.
    void bulkLoadBuildsTheIndex()
    {
        auto store = migratedStore();
        store->bulkLoad([&] {
            write(*store, QStringLiteral("stoklar"),
                  {QStringLiteral("STOKNO"), QStringLiteral("BARKOD"), QStringLiteral("ADI"),
                   QStringLiteral("FINISHKOD")},
                  {{10, QStringLiteral("A-10"), QStringLiteral("Şanzıman Yağı"), QStringLiteral("ZX 9")},
                   {11, QStringLiteral("A-11"), QStringLiteral("Debriyaj"), QStringLiteral("ZX-10")}});
            write(*store, QStringLiteral("stok_oem"),
                  {QStringLiteral("STOKNO"), QStringLiteral("SIRA"), QStringLiteral("OEMNO")},
                  {{11, 1, QStringLiteral("7700 111")}});
            // Inside the load, the rows are written but the index stok_arama is still empty.
            QCOMPARE(scalar(*store, QStringLiteral("SELECT count(*) FROM stok_arama")), 0);
        });
        // After the load the index finds "SANZIMAN" for the name Şanzıman Yağı.
        QCOMPARE(store->itemsWithWords({QStringLiteral("SANZIMAN")}, {}, 10), std::vector<qint64>{10});
        // The OEM number "7700 111" is found as a code without its blank.
        QCOMPARE(store->itemsWithCode(QStringLiteral("7700111"), 10), std::vector<qint64>{11});
        QCOMPARE(store->itemsWithCodePrefix(QStringLiteral("ZX"), {}, 10), (std::vector<qint64>{10, 11}));
        // Generated numbers go on after the loaded ones.
        QCOMPARE(store->addItem(QStringLiteral("A-12"), QStringLiteral("Yeni"), 1.0), 12);
        QCOMPARE(store->itemsWithCode(QStringLiteral("A12"), 10), std::vector<qint64>{12});

        store->rebuildSearchIndex();
        // The rebuild writes one index row for each of the three items.
        QCOMPARE(scalar(*store, QStringLiteral("SELECT count(*) FROM stok_arama")), 3);
        QCOMPARE(store->itemsWithWords({QStringLiteral("DEBRIYAJ")}, {}, 10), std::vector<qint64>{11});
    }

    // A copy of a database made from it as a template holds what it held.
    void copyOfATemplate()
    {
        const QString templateUrl = newDatabase();
        {
            // The store lives inside this block so its connection is closed before the copy is
            // made.
            PostgresStore store(templateUrl);
            store.migrate();
            addPeople(store);
        } // nobody may be connected to a template
        // The template's name is the URL path without its leading slash.
        const QString templateName = QUrl(templateUrl).path().mid(1);
        PostgresStore copy(newDatabase(templateName));
        QCOMPARE(copy.schemaVersion(), copy.latestSchemaVersion());
        QVERIFY(copy.machineUser(QStringLiteral("TEST-MACHINE-0001")));
    }

    // Two orders of the same basket at the same moment make one order; the other finds the basket empty.
    void racingOrdersMakeOneOrder()
    {
        auto store = migratedStore();
        addPeople(*store);
        std::vector<int> items;
        for (int i = 0; i < 3; ++i)
            items.push_back(static_cast<int>(
                addItem(*store, QStringLiteral("R-%1").arg(i), QStringLiteral("Parça %1").arg(i))));

        // Each round puts three fresh lines in the basket and lets two threads order it at once.
        constexpr int kRounds = 10;
        for (int round = 0; round < kRounds; ++round) {
            for (int item : items)
                store->addBasketLine(line(item, 1 + round));
            // The latch releases both threads together, so both transactions start at the same
            // moment.
            std::latch start(2);
            std::optional<qint64> placed[2];
            QString failure[2];
            const auto order = [&](int who) {
                try {
                    start.arrive_and_wait();
                    store->transaction([&] {
                        placed[who].reset();
                        // A thread that finds no selected lines leaves its slot empty and places
                        // no order.
                        if (!store->hasSelectedBasketLines(kCustomer))
                            return;
                        QThread::msleep(20); // both have looked before either writes
                        NewOrder o;
                        o.customerNo = kCustomer;
                        o.userId = 1;
                        o.delivery = 1;
                        o.cargoKind = 1;
                        o.cargoFirm = 1;
                        o.date = kDate;
                        placed[who] = store->placeOrder(o);
                    });
                } catch (const std::exception& e) {
                    // An exception is kept as text so it does not escape the thread, and the check
                    // below reports it.
                    failure[who] = QString::fromUtf8(e.what());
                }
            };
            // Arguments 0 and 1 pick each thread's slot in placed and failure.
            std::unique_ptr<QThread> a(QThread::create(order, 0));
            std::unique_ptr<QThread> b(QThread::create(order, 1));
            a->start();
            b->start();
            a->wait();
            b->wait();
            // Neither thread may fail. The losing one must find the basket empty rather than raise
            // an error.
            QVERIFY2(failure[0].isEmpty() && failure[1].isEmpty(), qPrintable(failure[0] + failure[1]));
            // Exactly one of the two threads has placed an order.
            QVERIFY2(placed[0].has_value() != placed[1].has_value(),
                     qPrintable(QStringLiteral("round %1").arg(round)));
            const qint64 orderNo = placed[0] ? *placed[0] : *placed[1];
            // Each round adds one order, and that order holds all three lines while the basket
            // ends up empty.
            QCOMPARE(scalar(*store, QStringLiteral("SELECT count(*) FROM siparisler")), round + 1);
            QCOMPARE(scalar(*store, QStringLiteral("SELECT count(*) FROM siparis_satirlari WHERE IDNO = ?"),
                            {orderNo}),
                     qint64(items.size()));
            QCOMPARE(scalar(*store, QStringLiteral("SELECT count(*) FROM sepet")), 0);
        }
    }

    // On a catalogue of tens of thousands of items, with the planner's statistics, no statement reads
    // the catalogue, its warehouse rows or the search index whole, in the plan for its sample values nor
    // in the generic plan a prepared statement may switch to.
    void noStatementReadsTheCatalogueWhole()
    {
        auto store = migratedStore();
        addPeople(*store);
        store->bulkLoad([&] {
            QSqlDatabase db = store->connection();
            // This creates 40,000 items with six code prefixes and ten names. Every 50th item is
            // on campaign and every 97th is new.
            exec(db,
                 QStringLiteral(
                     "INSERT INTO stoklar(STOKNO, BARKOD, FINISHKOD, PKOD, URETICIKODU, ADI, MARKA, "
                     "KAMPANYALI, "
                     "KAMPFIYAT, YENI) "
                     "SELECT i, '869' || lpad(i::text, 10, '0'), "
                     "(ARRAY['MR','1F','QZ','AB','ZX','KL'])[1 + i % 6] || '-' || (i * 7919 % 100000)::text, "
                     "'P' || (i % 9973)::text, 'U ' || (i * 31 % 77777)::text, "
                     "(ARRAY['Fren Balatası','Debriyaj Seti','Yağ Filtresi','Hava Filtresi','Amortisör',"
                     "'Rot Başı','Buji','Fren Diski','Triger Seti','Su Pompası'])[1 + i % 10] || ' ' || "
                     "(ARRAY['Ön','Arka','Sol','Sağ'])[1 + i % 4] || ' ' || (i % 500)::text, "
                     "(ARRAY['BOSCH','VALEO','SACHS','MANN','NGK','FEBI'])[1 + i % 6], "
                     "CASE WHEN i % 50 = 0 THEN 1 ELSE 0 END, CASE WHEN i % 50 = 0 THEN 10 ELSE 0 END, "
                     "CASE WHEN i % 97 = 0 THEN 1 ELSE 0 END "
                     "FROM generate_series(1, 40000) i"));
            // Each item gets two OEM numbers (80,000 rows) and two warehouse rows (80,000 rows).
            exec(db,
                 QStringLiteral(
                     "INSERT INTO stok_oem(STOKNO, SIRA, OEMNO) SELECT i, s, '0 986 ' || (i * 13 + s)::text "
                     "FROM generate_series(1, 40000) i, generate_series(1, 2) s"));
            exec(db, QStringLiteral("INSERT INTO stok_depo(STOKNO, DEPONO, MIKTAR) SELECT i, d, (i * d) % 20 "
                                    "FROM generate_series(1, 40000) i, generate_series(1, 2) d"));
            // Every 100th item gets a picture, which gives 400 rows.
            exec(db, QStringLiteral("INSERT INTO stok_resim(STOKNO, RESIM) SELECT i, '\\xffd8'::bytea "
                                    "FROM generate_series(1, 40000, 100) i"));
        });
        store->addBasketLine(line(5, 1));
        store->addBasketLine(line(42, 2));

        // These catalogue tables grow with the item count, so a statement may read them whole only
        // where it is allowed to.
        const QStringList catalogue = {QStringLiteral("stoklar"),      QStringLiteral("stok_oem"),
                                       QStringLiteral("stok_depo"),    QStringLiteral("stok_resim"),
                                       QStringLiteral("stok_arama"),   QStringLiteral("stok_kod"),
                                       QStringLiteral("stok_kod_onek")};
        QHash<QString, QStringList> allowed;
        // Each shared statement names the tables it may read whole.
        for (const StatementEntry& entry : commonStatements())
            allowed.insert(entry.name, entry.mayReadWhole);
        // This store's own: building the index reads the catalogue by design.
        for (const char16_t* fill : {u"search.fill_text", u"search.fill_codes", u"search.fill_prefixes"})
            allowed.insert(QString::fromUtf16(fill), catalogue);

        QStringList faults;
        QStringList smallTables;
        // explain reports the tables each plan reads whole, along with the plan's text.
        for (const QString& name : store->statementNames()) {
            const StatementPlan plan = store->explain(name);
            for (const QString& table : plan.tablesReadWhole) {
                // Other tables are only listed in the log and do not count as faults.
                if (!catalogue.contains(table)) {
                    smallTables.append(name + u':' + table);
                    continue;
                }
                // A catalogue table read whole that the statement does not allow becomes a fault,
                // reported together with its plan.
                if (!allowed.value(name).contains(table))
                    faults.append(QStringLiteral("%1 reads %2 whole:\n%3").arg(name, table, plan.text));
            }
        }
        qInfo("Small tables read whole: %s", qPrintable(smallTables.join(u' ')));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestPgStore)
#include "tst_pgstore.moc"
