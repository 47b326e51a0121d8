// No statement of the store reads the catalogue whole: on a generated catalogue large enough for the
// planner to tell an index from a scan, every statement the store runs is explained with its sample
// binds, and no table may be read from its first row to its last unless the statement says it may
// (small lookup tables, admin listings, the bulk rebuild of the search index).
#include "appserver/demodata.h"
#include "appserver/store/sqlstore.h"
#include "tests/support/testserver.h"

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

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_store = test::freshTestStore(m_dir.filePath(QStringLiteral("plans.db")));
        DemoOptions demo;
        demo.items = 20000;
        demo.machineId = QStringLiteral("TEST-MACHINE-0001");
        loadDemoData(*m_store, demo);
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
