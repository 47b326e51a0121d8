/*
 * Whole-database admin commands. init opens the store and reports its location and schema version.
 * copy migrates both a source and a target store and copies the tables between them, printing
 * progress for each table. demo loads generated demo data and can register a machine for the demo
 * dealer. Each command prints a summary, and the timings are in seconds formatted with the default
 * QLocale.
 */
#include "server/admin/admincommands.h"
#include "server/demo/demodata.h"
#include "server/store/copystore.h"
#include "server/store/openstore.h"
#include "server/store/sqlstore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

namespace velun::appserver::admin {

int Admin::init(const Options& o)
{
    noPositional(o);
    const auto db = openStore(o, true);
    m_out << QStringLiteral("Veritabanı hazır: %1 (şema sürümü %2)\n")
                 .arg(db->location())
                 .arg(db->schemaVersion());
    return 0;
}

int Admin::copy(const Options& o)
{
    noPositional(o);
    const QString fromLocation = required(o, QStringLiteral("--from"), QStringLiteral("DOSYA"));
    const QString toLocation = required(o, QStringLiteral("--to"), QStringLiteral("postgresql://..."));
    // The existence check is made only for file locations, because a PostgreSQL location is not a
    // path on disk.
    if (!store::isPostgresLocation(fromLocation) && !QFileInfo::exists(fromLocation))
        throw DatabaseError(QStringLiteral("Veritabanı dosyası yok: %1").arg(fromLocation));
    const std::unique_ptr<store::Store> from = store::openStore(fromLocation);
    // Both stores are migrated before any rows move, first the source and then the target.
    from->migrate();
    const std::unique_ptr<store::Store> to = store::openStore(toLocation);
    to->migrate();
    // copyStore works on SqlStore objects, so any other Store implementation is refused here.
    auto* fromSql = dynamic_cast<store::SqlStore*>(from.get());
    auto* toSql = dynamic_cast<store::SqlStore*>(to.get());
    if (!fromSql || !toSql)
        throw DatabaseError(QStringLiteral("Bu veritabanları arasında kopyalanamıyor"));
    QElapsedTimer timer;
    timer.start();
    const QLocale locale;
    qint64 rows = 0;
    // The callback runs once per copied table. It prints the name padded to 20 characters and the
    // target row count, flushes so progress appears during a long copy, and adds the count to the
    // total.
    store::copyStore(*fromSql, *toSql, [&](const store::CopiedTable& t) {
        m_out << QStringLiteral("  %1 %2 satır\n")
                     .arg(t.table.leftJustified(20), locale.toString(t.targetRows));
        m_out.flush();
        rows += t.targetRows;
    });
    m_out << QStringLiteral("%1 içinden %2 içine %3 satır kopyalandı, arama dizini kuruldu, satır sayıları "
                            "karşılaştırıldı (%4 sn)\n")
                 .arg(from->location(), to->location(), locale.toString(rows),
                      locale.toString(static_cast<double>(timer.elapsed()) / 1000.0, 'f', 1));
    return 0;
}

int Admin::demo(const Options& o)
{
    noPositional(o);
    DemoOptions options;
    // The default comes from DemoOptions, and the value is kept within 1..1000000.
    options.items = intOption(o, QStringLiteral("--items"), options.items, 1, 1000000);
    options.machineId = o.value(QStringLiteral("--machine"));
    const auto db = openStore(o, true);
    QElapsedTimer timer;
    timer.start();
    loadDemoData(*db, options);
    // For the person at the shell: numbers in that person's locale.
    const QLocale locale;
    m_out << QStringLiteral("Demo verisi yüklendi: %1 stok kalemi, %2 sn\n")
                 .arg(locale.toString(options.items),
                      locale.toString(static_cast<double>(timer.elapsed()) / 1000.0, 'f', 2));
    // The registration line is printed only when --machine was given a non-empty value.
    if (!options.machineId.isEmpty())
        m_out << QStringLiteral("Makine %1, %2 kullanıcısına kaydedildi\n")
                     .arg(options.machineId, kDemoDealerUser);
    return 0;
}

} // namespace velun::appserver::admin
