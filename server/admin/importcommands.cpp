/*
 * Backs the two CSV import commands: each takes exactly one file path, reads the whole file, opens
 * the store and hands the bytes to the matching importer, then prints the counts it returns.
 */
#include "server/admin/admincommands.h"
#include "server/admin/catalogueimport.h"
#include "server/admin/movementimport.h"

#include <QFile>

namespace velun::appserver::admin {

QByteArray Admin::readImportFile(const Options& o, const QString& usage)
{
    // Anything other than one positional argument is a usage error that carries the command's own
    // usage text.
    if (o.positional.size() != 1)
        throw UsageError{usage};
    QFile file(o.positional.first());
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(
            QStringLiteral("Dosya açılamadı: %1: %2").arg(file.fileName(), file.errorString()));
    return file.readAll();
}

int Admin::importMovementsCsv(const Options& o)
{
    const QByteArray csv =
        readImportFile(o, QStringLiteral("import-movements --db DOSYA HAREKETLER.csv bekleniyor"));
    // The file is read before the store is opened, so a missing or unreadable file fails without
    // touching the database.
    const auto db = openStore(o, false);
    const MovementImportResult r = importMovements(*db, csv);
    m_out << QStringLiteral("Cari hareketler içe aktarıldı: %1 yeni, %2 zaten kayıtlı (atlandı)\n")
                 .arg(r.added)
                 .arg(r.skipped);
    return 0;
}

int Admin::importCsv(const Options& o)
{
    const QByteArray csv =
        readImportFile(o, QStringLiteral("import-catalogue --db DOSYA KATALOG.csv bekleniyor"));
    const auto db = openStore(o, false);
    const CatalogueImportResult r = importCatalogue(*db, csv);
    m_out << QStringLiteral("Katalog içe aktarıldı: %1 yeni, %2 güncellenen stok kalemi\n")
                 .arg(r.added)
                 .arg(r.updated);
    return 0;
}

} // namespace velun::appserver::admin
