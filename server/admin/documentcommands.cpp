/*
 * Admin's document subcommands. Add copies a file into the documents folder and records its name,
 * title, size, hash and order in the store. List prints every document, published or withdrawn.
 * Withdraw marks one published document as withdrawn, in a transaction that first checks it exists
 * and is still active.
 */
#include "server/admin/admincommands.h"
#include "server/mail/maildelivery.h"
#include "server/methods/documentfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <optional>

namespace velun::appserver::admin {

// Every option is checked before the store is opened. The name defaults to the file's name, and
// the title to that name without its last extension: "fiyat listesi.v2.pdf" gives "fiyat
// listesi.v2". A non-empty documentNameProblem result refuses the name.
int Admin::documentAdd(const Options& o)
{
    noPositional(o);
    const QString path = required(o, QStringLiteral("--file"), QStringLiteral("DOSYA"));
    const QString name =
        o.has(QStringLiteral("--name")) ? o.value(QStringLiteral("--name")) : QFileInfo(path).fileName();
    if (const QString problem = documentNameProblem(name); !problem.isEmpty())
        throw UsageError{QStringLiteral("%1: \"%2\" (başka bir ad için --name ADI)").arg(problem, name)};
    const QString title = o.has(QStringLiteral("--title")) ? o.value(QStringLiteral("--title"))
                                                           : QFileInfo(name).completeBaseName();
    if (title.trimmed().isEmpty())
        throw UsageError{QStringLiteral("--title AÇIKLAMA boş olamaz")};
    if (title.size() > 500)
        throw UsageError{QStringLiteral("--title en çok 500 karakter olabilir")};
    // The order is optional and ranges from 1 to 1000000. When absent, it is set inside the
    // transaction to one after the last order.
    const std::optional<int> order =
        o.has(QStringLiteral("--order"))
            ? std::optional<int>(intOption(o, QStringLiteral("--order"), 0, 1, 1000000))
            : std::nullopt;
    const auto db = openStore(o, false);
    // A folder already recorded in the settings wins. --folder must match it after cleanPath, so
    // this command cannot move the documents elsewhere.
    QString folder = documentsFolder(*db);
    if (o.has(QStringLiteral("--folder"))) {
        const QString given = QFileInfo(o.value(QStringLiteral("--folder"))).absoluteFilePath();
        if (!folder.isEmpty() && QDir::cleanPath(given) != QDir::cleanPath(folder))
            throw DatabaseError(QStringLiteral("Belge klasörü zaten %1; belgeler orada kalır").arg(folder));
        folder = given;
    }
    // An empty default here leads to the usage error asking for --folder.
    if (folder.isEmpty())
        folder = defaultDocumentsFolder(db->location());
    if (folder.isEmpty())
        throw UsageError{QStringLiteral(
            "--folder KLASÖR gerekli: PostgreSQL veritabanının belgeleri bütün sunucuların eriştiği bir "
            "klasörde durur")};
    // The file is written into the folder before the transaction opens.
    const StoredDocumentFile file = storeDocumentFile(path, folder);
    store::Document d;
    d.description = title;
    d.fileName = name;
    d.size = file.size;
    d.sha256 = file.sha256;
    d.stored = file.stored;
    d.date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    db->transaction([&] {
        // The setting is tested again inside the transaction, and the folder is recorded only if
        // still unset. The order is taken there too, from the rows the transaction sees.
        if (documentsFolder(*db).isEmpty())
            db->setSetting(kDocumentsFolderKey, folder);
        d.order = order ? *order : db->lastDocumentOrder() + 1;
        d.number = db->addDocument(d);
    });
    m_out << QStringLiteral("Belge %1 yayımlandı: \"%2\" %3 (%4 bayt, SHA-256 %5)\n")
                 .arg(d.number)
                 .arg(title, name)
                 .arg(d.size)
                 .arg(d.sha256);
    return 0;
}

// Prints one line per document. A document with an empty stored path shows "veritabanında" in
// place of its hash. The folder line is printed only when at least one document exists.
int Admin::documentList(const Options& o)
{
    noPositional(o);
    const auto db = openStore(o, false);
    const std::vector<store::Document> all = db->documents();
    for (const store::Document& d : all)
        m_out << QStringLiteral("%1  sıra %2  %3  %4  %5 bayt  %6  \"%7\"\n")
                     .arg(d.number, 5)
                     .arg(d.order, 3)
                     .arg(d.active ? QStringLiteral("yayında") : QStringLiteral("geri çekildi"), -12)
                     .arg(d.fileName)
                     .arg(d.size)
                     .arg(d.stored.isEmpty() ? QStringLiteral("veritabanında") : d.sha256)
                     .arg(d.description);
    if (all.empty())
        m_out << QStringLiteral("Belge yok\n");
    else if (const QString folder = documentsFolder(*db); !folder.isEmpty())
        m_out << QStringLiteral("Belge klasörü: %1\n").arg(folder);
    return 0;
}

int Admin::documentWithdraw(const Options& o)
{
    noPositional(o);
    // The fallback 0 lies outside the range from 1 up, so 0 can only mean --id was not given.
    const qint64 number = intOption(o, QStringLiteral("--id"), 0, 1, 2147483647);
    if (number == 0)
        throw UsageError{QStringLiteral("--id NO gerekli")};
    const auto db = openStore(o, false);
    store::Document d;
    // The lookup, the active check and the withdrawal share one transaction. A document already
    // withdrawn is refused. d keeps a copy for the message printed afterwards.
    db->transaction([&] {
        const std::optional<store::Document> found = db->document(number);
        if (!found)
            throw DatabaseError(QStringLiteral("Belge bulunamadı: %1").arg(number));
        if (!found->active)
            throw DatabaseError(QStringLiteral("Belge %1 geri çekilmiş").arg(number));
        d = *found;
        db->withdrawDocument(number);
    });
    m_out
        << QStringLiteral("Belge %1 geri çekildi: \"%2\" %3\n").arg(d.number).arg(d.description, d.fileName);
    return 0;
}

} // namespace velun::appserver::admin
