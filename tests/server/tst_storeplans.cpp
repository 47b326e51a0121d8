// No statement of the store reads the catalogue whole: on a generated catalogue large enough for the
// planner to tell an index from a scan, every statement the store runs is explained with its sample
// binds, and no table may be read from its first row to its last unless the statement says it may
// (small lookup tables, admin listings, the bulk rebuild of the search index).
#include "server/demo/demodata.h"
#include "server/store/sqlstore.h"
#include "tests/support/testserver.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

using namespace velun;
using namespace velun::appserver;

class TestStorePlans : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<store::SqlStore> m_store;

    QStringList mayReadWhole(const QString& name) const
    {
        for (const store::StatementEntry& s : m_store->allStatements())
            if (s.name == name)
                return s.mayReadWhole;
        return {};
    }

    // A distributor's customers beside the catalogue: 20,000 more customers of 100 representatives, each
    // with its account movements and orders, nearly all of them shipped long ago, so that a plan reading
    // their orders or movements whole shows as what it is. PostgreSQL
    // plans from statistics, which its autovacuum would gather on the tables that grew so much.
    void addCustomers()
    {
        const QString numbers =
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
        QSqlDatabase db = m_store->connection();
        m_store->transaction([&] {
            exec(db, numbers.arg(96) + QStringLiteral("INSERT INTO saticilar(SATICINO, SATICIADI) "
                                                      "SELECT i + 4, 'TEMSİLCİ ' || (i + 4) FROM n"));
            exec(db,
                 numbers.arg(19999) +
                     QStringLiteral("INSERT INTO cariler(CARINO, CARIKOD, CARIADI, SEHIR, SATICINO) "
                                    "SELECT 100000 + i, '900.' || (100000 + i), 'CARİ ' || i || ' OTOMOTİV', "
                                    "'İSTANBUL', 1 + i % 100 FROM n"));
            exec(db, numbers.arg(59999) +
                         QStringLiteral("INSERT INTO siparisler(IDNO, CARINO, TARIH, DURUM) "
                                        "SELECT 900000 + i, 100000 + i / 3, '2024-03-01 10:00:00', "
                                        "CASE WHEN i % 40 = 0 THEN 1 + i / 40 % 5 ELSE 6 END FROM n"));
            exec(db,
                 numbers.arg(79999) +
                     QStringLiteral("INSERT INTO cari_hareketler(IDNO, CARINO, TARIH, TURADI, BORC, ALACAK) "
                                    "SELECT 800000 + i, 100000 + i / 4, '2024-03-01', 'Satış Faturası', "
                                    "100 * (i % 4), 50 * (i % 4) FROM n"));
            // The invoices of those movements, made from the orders.
            exec(db,
                 numbers.arg(79999) +
                     QStringLiteral("INSERT INTO faturalar(IDNO, EVRAKNO, TARIH, SIPARISIDNO) "
                                    "SELECT 800000 + i, 'F' || i, '2024-03-01', 900000 + i % 60000 FROM n"));
            exec(db, numbers.arg(79999) +
                         QStringLiteral("INSERT INTO fatura_satirlari(IDNO, STOKNO, STOKHAR_MIKTAR) "
                                        "SELECT 800000 + i, 1 + i % 1000, 1 FROM n"));
        });
        if (m_store->dialect() == u"postgresql") {
            QSqlQuery analyze(db);
            if (!analyze.exec(QStringLiteral(
                    "ANALYZE cariler, cari_arama, siparisler, cari_hareketler, faturalar, fatura_satirlari")))
                throw DatabaseError(driverText(analyze.lastError()));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_store = test::freshTestStore(m_dir.filePath(QStringLiteral("plans.db")));
        DemoOptions demo;
        demo.items = 20000;
        demo.machineId = QStringLiteral("TEST-MACHINE-0001");
        loadDemoData(*m_store, demo);
        try {
            addCustomers();
        } catch (const DatabaseError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void cleanupTestCase() { m_store.reset(); }

    void noStatementReadsATableWhole_data()
    {
        QTest::addColumn<QString>("statement");
        for (const QString& name : m_store->statementNames())
            QTest::newRow(qPrintable(name)) << name;
    }
    void noStatementReadsATableWhole()
    {
        QFETCH(QString, statement);
        const store::StatementPlan plan = m_store->explain(statement);
        const QStringList allowed = mayReadWhole(statement);
        QStringList whole;
        for (const QString& table : plan.tablesReadWhole)
            if (!allowed.contains(table, Qt::CaseInsensitive))
                whole.append(table);
        QVERIFY2(whole.isEmpty(),
                 qPrintable(QStringLiteral("%1 reads %2 whole:\n%3")
                                .arg(statement, whole.join(QStringLiteral(", ")), plan.text)));
    }

    // The check sees a table read whole where one is: the user listing reads every login.
    void aListingIsSeenReadingItsTableWhole()
    {
        const store::StatementPlan plan = m_store->explain(QStringLiteral("people.users"));
        QVERIFY2(plan.tablesReadWhole.contains(QStringLiteral("kullanicilar"), Qt::CaseInsensitive),
                 qPrintable(plan.text));
    }
};

QTEST_GUILESS_MAIN(TestStorePlans)
#include "tst_storeplans.moc"
