// The documents of the files tab: statements "documents.*" of each backend.
#include "server/store/sqlstore.h"

namespace velun::appserver::store {
namespace {

// By position: SIRANO, ACIKLAMA, DOSYAADI, size, SHA256, DEPO, TARIH, SIRA, AKTIF.
Document documentFrom(const QSqlQuery& q)
{
    // Columns are read by position, so every documents.* statement whose rows reach here must
    // select them in exactly the order listed above; a reordered select list would fill the wrong
    // fields without any error.
    Document d;
    d.number = q.value(0).toLongLong();
    d.description = q.value(1).toString();
    d.fileName = q.value(2).toString();
    d.size = q.value(3).toLongLong();
    d.sha256 = q.value(4).isNull() ? QString() : q.value(4).toString();
    d.stored = q.value(5).isNull() ? QString() : q.value(5).toString();
    d.date = q.value(6).toString();
    d.order = q.value(7).toInt();
    // Only an AKTIF of exactly 1 counts as active: 0, any other number or a null column gives
    // false.
    d.active = q.value(8).toInt() == 1;
    return d;
}

} // namespace

std::vector<Document> SqlStore::activeDocuments()
{
    Query q = run(QStringLiteral("documents.active"));
    std::vector<Document> out;
    // Rows are kept in the order the statement returns them; nothing here sorts them.
    while (q.next())
        out.push_back(documentFrom(q.sql()));
    return out;
}

std::vector<Document> SqlStore::documents()
{
    Query q = run(QStringLiteral("documents.list"));
    std::vector<Document> out;
    while (q.next())
        out.push_back(documentFrom(q.sql()));
    return out;
}

std::optional<Document> SqlStore::document(qint64 number)
{
    Query q = run(QStringLiteral("documents.get"), {number});
    // An unknown number gives nullopt rather than an error.
    if (!q.next())
        return std::nullopt;
    return documentFrom(q.sql());
}

QByteArray SqlStore::documentContent(qint64 number)
{
    Query q = run(QStringLiteral("documents.content"), {number});
    // A missing row and an empty stored content both come back as an empty QByteArray, so a caller
    // cannot tell them apart here.
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

qint64 SqlStore::addDocument(const Document& d)
{
    // The seven binds must keep this order, which the documents.add sample in the statement
    // catalogue also follows. The statement must return the new number as its first column; if it
    // returns no row, DatabaseError is thrown.
    Query q = run(QStringLiteral("documents.add"),
                  {d.description, d.fileName, d.date, d.order, d.size, d.sha256, d.stored});
    if (!q.next())
        throw DatabaseError(QStringLiteral("Belge eklenemedi"));
    return q.value(0).toLongLong();
}

void SqlStore::withdrawDocument(qint64 number)
{
    run(QStringLiteral("documents.withdraw"), {number});
}

int SqlStore::lastDocumentOrder()
{
    Query q = run(QStringLiteral("documents.last_order"));
    // With no documents the result is 0.
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace velun::appserver::store
