/*
 * Copies a store table by table into an empty, fully migrated target, row by row through the
 * target's bulkLoad. The target's seeded rows are deleted first, then each source table is read in
 * the order of dataTables() and written with the target's RowWriter. The row counts of both ends
 * are compared after each table, and again once bulkLoad has returned. Callers hear about each
 * table as it finishes through an optional progress callback.
 */
#include "server/store/copystore.h"

#include "server/store/sqlstore.h"

#include <QSqlError>
#include <QSqlRecord>

namespace velun::appserver::store {

// copyStore inserts in this order and deletes in the reverse order, so a table that refers to
// another must come after it here.
const QStringList& dataTables()
{
    // Built once on first use; the returned reference stays valid for the life of the program.
    static const QStringList tables = {
        QStringLiteral("settings"),
        QStringLiteral("saticilar"),
        QStringLiteral("cariler"),
        QStringLiteral("kullanicilar"),
        QStringLiteral("makineler"),
        QStringLiteral("depolar"),
        QStringLiteral("stoklar"),
        QStringLiteral("stok_oem"),
        QStringLiteral("stok_depo"),
        QStringLiteral("stok_resim"),
        QStringLiteral("teslim_secenekleri"),
        QStringLiteral("kargo_turleri"),
        QStringLiteral("kargo_firmalari"),
        QStringLiteral("sepet"),
        QStringLiteral("sepet_silinenler"),
        QStringLiteral("siparis_durumlari"),
        QStringLiteral("siparisler"),
        QStringLiteral("siparis_satirlari"),
        QStringLiteral("siparis_hareketleri"),
        QStringLiteral("bakiye_hareketleri"),
        QStringLiteral("cari_hareketler"),
        QStringLiteral("faturalar"),
        QStringLiteral("fatura_satirlari"),
        QStringLiteral("tahsilat_satirlari"),
        QStringLiteral("sanalpos_odemeler"),
        QStringLiteral("dosyalar"),
        QStringLiteral("acilis_ekranlari"),
        QStringLiteral("bannerlar"),
        QStringLiteral("kayan_yazilar"),
        QStringLiteral("kurlar"),
        QStringLiteral("giden_mailler"),
    };
    return tables;
}

namespace {

// The table name is formatted into the SQL text, so only plain names such as those of dataTables()
// fit. A query that gives no row counts as 0.
qint64 rowCount(QSqlDatabase db, const QString& table)
{
    QSqlQuery q = exec(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The columns of a table, in the source's order, lower case (both stores read names case-insensitively).
QStringList columnsOf(QSqlDatabase db, const QString& table)
{
    // QSqlDatabase::record gives an empty record for a table it cannot find, so no columns means
    // the table is missing.
    const QSqlRecord record = db.record(table);
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns.append(record.fieldName(i).toLower());
    if (columns.isEmpty())
        throw DatabaseError(QStringLiteral("Tablo bulunamadı: %1").arg(table));
    return columns;
}

} // namespace

QList<CopiedTable> copyStore(SqlStore& from, SqlStore& to,
                             const std::function<void(const CopiedTable&)>& progress)
{
    // Refuses a target that already holds data before anything is deleted or written.
    if (to.holdsData())
        throw DatabaseError(QStringLiteral("Hedef veritabanında zaten veri var: %1").arg(to.location()));
    // Both sides must be at their latest schema, so the same table and column names exist on each.
    if (from.schemaVersion() != from.latestSchemaVersion() || to.schemaVersion() != to.latestSchemaVersion())
        throw DatabaseError(QStringLiteral("İki veritabanı da son şemada olmalı"));

    QSqlDatabase source = from.connection();
    QList<CopiedTable> copied;
    to.bulkLoad([&] {
        // The deletion below runs in reverse order so that tables that refer to others are emptied
        // before the tables they refer to.
        QSqlDatabase target = to.connection();
        // What the target's migrations seeded goes: the source's rows are the whole truth.
        for (qsizetype i = dataTables().size() - 1; i >= 0; --i)
            exec(target, QStringLiteral("DELETE FROM %1").arg(dataTables()[i]));
        for (const QString& table : dataTables()) {
            // The writer gets the same column list the SELECT uses, so each value lands by
            // position in its column.
            const QStringList columns = columnsOf(source, table);
            const std::unique_ptr<RowWriter> writer = to.rowWriter(table, columns);
            QSqlQuery rows(source);
            // The rows are read once, front to back, so the query need not keep the ones already
            // read.
            rows.setForwardOnly(true);
            if (!rows.exec(
                    QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table)))
                throw DatabaseError(QStringLiteral("%1: %2").arg(table, driverText(rows.lastError())));
            CopiedTable done{table, 0, 0};
            QVariantList values;
            // One list is reused for every row, cleared before each, instead of a new allocation
            // per row.
            values.reserve(columns.size());
            while (rows.next()) {
                values.clear();
                for (int c = 0; c < columns.size(); ++c)
                    values.append(rows.value(c));
                writer->write(values);
                ++done.sourceRows;
            }
            // Checked inside bulkLoad, before it returns: if the source has 120 rows and the
            // target 119, the exception leaves the lambda and stops the copy at this table.
            done.targetRows = rowCount(target, table);
            if (done.targetRows != done.sourceRows)
                throw DatabaseError(QStringLiteral("%1: kaynakta %2 satır, hedefte %3")
                                        .arg(table)
                                        .arg(done.sourceRows)
                                        .arg(done.targetRows));
            copied.append(done);
            // Reported only after the table's counts have matched.
            if (progress)
                progress(done);
        }
    });
    // Counted again from both ends once the transaction is committed.
    QSqlDatabase target = to.connection();
    // Both counts are read fresh and overwrite the ones taken during the copy, so a difference
    // that shows only after bulkLoad has returned is also caught.
    for (CopiedTable& t : copied) {
        t.sourceRows = rowCount(source, t.table);
        t.targetRows = rowCount(target, t.table);
        if (t.sourceRows != t.targetRows)
            throw DatabaseError(QStringLiteral("%1: kaynakta %2 satır, hedefte %3")
                                    .arg(t.table)
                                    .arg(t.sourceRows)
                                    .arg(t.targetRows));
    }
    return copied;
}

} // namespace velun::appserver::store
