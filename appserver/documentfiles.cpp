/*
 * Keeps uploaded documents as files in a folder, each named by the hex SHA-256 of its content, and
 * reads them back with size and hash checked against the record. The folder comes from a store
 * setting; defaultDocumentsFolder suggests one beside a file store. storeDocumentFile copies
 * through a temporary file in that folder and renames it into place, and readDocument falls back
 * to the store's own content for a record with no stored name. documentNameProblem returns an
 * empty string for an acceptable name.
 */
#include "appserver/documentfiles.h"

#include "appserver/store/storeerror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>

namespace velun::appserver {
namespace {

constexpr qint64 kBlock = 1024 * 1024;

} // namespace

QString documentsFolder(store::Store& store)
{
    return store.setting(kDocumentsFolderKey);
}

QString defaultDocumentsFolder(const QString& storeLocation)
{
    // A PostgreSQL location has no file to sit beside, so there is no default; for a store file
    // /srv/velun.db the default is /srv/velun.db.belgeler.
    if (storeLocation.startsWith(u"postgresql:") || storeLocation.startsWith(u"postgres:"))
        return QString();
    return QFileInfo(storeLocation).absoluteFilePath() + QStringLiteral(".belgeler");
}

QString documentNameProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Dosya adı boş");
    if (name.size() > 200)
        return QStringLiteral("Dosya adı en çok 200 karakter olabilir");
    for (QChar c : name) {
        // Other_Format also refuses invisible format characters such as zero-width and direction
        // marks.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Format)
            return QStringLiteral("Dosya adında denetim karakteri var");
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            return QStringLiteral("Dosya adında %1 olamaz").arg(c);
    }
    // For example "rapor.pdf" passes, while ".gizli", "-x" and "rapor." are refused.
    if (name.startsWith(u'.') || name.startsWith(u'-') || name.startsWith(u' '))
        return QStringLiteral("Dosya adı nokta, tire ya da boşlukla başlayamaz");
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QStringLiteral("Dosya adı nokta ya da boşlukla bitemez");
    return QString();
}

StoredDocumentFile storeDocumentFile(const QString& path, const QString& folder)
{
    QFile in(path);
    if (!QFileInfo(path).isFile() || !in.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Dosya okunamadı: %1 (%2)").arg(path, in.errorString()));
    if (in.size() == 0)
        throw DatabaseError(QStringLiteral("Dosya boş: %1").arg(path));
    if (in.size() > kMaxDocumentBytes)
        throw DatabaseError(QStringLiteral("Dosya çok büyük: %1 (%2 bayt; en çok %3 bayt)")
                                .arg(path)
                                .arg(in.size())
                                .arg(kMaxDocumentBytes));
    if (!QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("Belge klasörü oluşturulamadı: %1").arg(folder));
    // The temporary file sits in the target folder so the final rename stays within one file
    // system; until setAutoRemove(false), any exception deletes it.
    QTemporaryFile out(QDir(folder).filePath(QStringLiteral(".yukleniyor-XXXXXX")));
    if (!out.open())
        throw DatabaseError(
            QStringLiteral("Belge klasörüne yazılamıyor: %1 (%2)").arg(folder, out.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(kBlock, Qt::Uninitialized);
    qint64 size = 0;
    for (;;) {
        const qint64 n = in.read(block.data(), kBlock);
        if (n < 0)
            throw DatabaseError(QStringLiteral("Dosya okunamadı: %1 (%2)").arg(path, in.errorString()));
        if (n == 0)
            break;
        size += n;
        // The size is counted again while reading, since the file can grow after the check above.
        if (size > kMaxDocumentBytes)
            throw DatabaseError(
                QStringLiteral("Dosya çok büyük: %1 (en çok %2 bayt)").arg(path).arg(kMaxDocumentBytes));
        hash.addData(QByteArrayView(block.constData(), n));
        if (out.write(block.constData(), n) != n)
            throw DatabaseError(
                QStringLiteral("Belge klasörüne yazılamıyor: %1 (%2)").arg(folder, out.errorString()));
    }
    if (!out.flush())
        throw DatabaseError(
            QStringLiteral("Belge klasörüne yazılamıyor: %1 (%2)").arg(folder, out.errorString()));
    StoredDocumentFile f;
    f.size = size;
    f.sha256 = QString::fromLatin1(hash.result().toHex());
    // The stored name is the hash, so the same content uploaded twice ends in one file.
    f.stored = f.sha256;
    out.close();
    // Put in place in one step, over a file of that name (the same content, or one damaged since): a
    // download meanwhile reads the old file or the new one, never half of one.
    const QString target = QDir(folder).filePath(f.stored);
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(out.fileName()).toStdString(),
                            QFile::encodeName(target).toStdString(), error);
    if (error)
        throw DatabaseError(QStringLiteral("Belge klasörüne yazılamıyor: %1 (%2)")
                                .arg(target, QString::fromLocal8Bit(error.message())));
    // Only after the rename succeeds is the temporary file kept from deletion.
    out.setAutoRemove(false);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
    return f;
}

QByteArray readDocument(store::Store& store, const store::Document& d, QString* problem)
{
    // Each failure fills problem when one is given and returns an empty array.
    auto fail = [&](const QString& why) {
        if (problem)
            *problem = why;
        return QByteArray();
    };
    // A record with no stored name keeps its content in the store itself.
    if (d.stored.isEmpty())
        return store.documentContent(d.number);
    const QString folder = documentsFolder(store);
    if (folder.isEmpty())
        return fail(QStringLiteral("belge klasörü ayarlı değil"));
    QFile f(QDir(folder).filePath(d.stored));
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1 açılamadı (%2)").arg(f.fileName(), f.errorString()));
    // Besides matching the file, d.size is bounded so the buffer below is never zero-sized or over
    // the limit.
    if (f.size() != d.size || d.size <= 0 || d.size > kMaxDocumentBytes)
        return fail(QStringLiteral("%1 %2 bayt, kayıtta %3").arg(f.fileName()).arg(f.size()).arg(d.size));
    QByteArray bytes(d.size, Qt::Uninitialized);
    qint64 got = 0;
    // Reads until d.size bytes arrive; a zero or negative read means the file ended early or
    // failed.
    while (got < d.size) {
        const qint64 n = f.read(bytes.data() + got, d.size - got);
        if (n <= 0)
            return fail(QStringLiteral("%1 okunamadı (%2)").arg(f.fileName(), f.errorString()));
        got += n;
    }
    // A file changed since storing is refused even when its size still matches.
    if (QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) != d.sha256)
        return fail(QStringLiteral("%1 değişmiş (SHA-256 tutmuyor)").arg(f.fileName()));
    return bytes;
}

} // namespace velun::appserver
