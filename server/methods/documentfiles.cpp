/*
 * Keeps uploaded document files in a folder, each named after the lowercase hex SHA-256 of its
 * content, and opens them again for sending. storeDocumentFile copies the source into a temporary
 * file in that folder while hashing it, then renames the copy onto its digest name. openDocument
 * hands back a record with no stored name straight from the store's content. Otherwise it checks
 * the folder file's size and full digest, rewinds it and wraps it in DocumentFileSource, which
 * hashes the bytes a second time as the reply reads them and compares in verify. The folder comes
 * from a store setting, so openDocument refuses folder files while that setting is empty.
 */
#include "server/methods/documentfiles.h"

#include "server/store/storeerror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>

namespace velun::appserver {
namespace {

// Both the copy and the check read in blocks of this size (1048576 bytes).
constexpr qint64 kBlock = 1024 * 1024;

// A document file read a second time, as its reply is written: the same open file, its SHA-256
// computed again over what is read and compared with the one the table keeps.
class DocumentFileSource : public StreamSource
{
public:
    DocumentFileSource(std::unique_ptr<QFile> file, qint64 size, QByteArray sha256Hex)
        : m_file(std::move(file)), m_size(size), m_expected(std::move(sha256Hex))
    {
    }
    qint64 size() const override { return m_size; }
    // Fills all count bytes or fails: short reads loop until count is reached, and a read of 0
    // means the file ended before its recorded size. Each chunk is added to m_hash, so the digest
    // covers exactly the bytes handed out.
    bool read(char* buffer, qint64 count, QString& problem) override
    {
        for (qint64 got = 0; got < count;) {
            const qint64 n = m_file->read(buffer + got, count - got);
            if (n <= 0) {
                problem =
                    n == 0
                        ? QStringLiteral("%1 gönderilirken kısaldı").arg(m_file->fileName())
                        : QStringLiteral("%1 okunamadı (%2)").arg(m_file->fileName(), m_file->errorString());
                return false;
            }
            m_hash.addData(QByteArrayView(buffer + got, n));
            got += n;
        }
        return true;
    }
    // The digest is only complete once read has passed all size bytes, so verify means something
    // only after the last read.
    bool verify(QString& problem) override
    {
        if (m_hash.result().toHex() == m_expected)
            return true;
        problem = QStringLiteral("%1 gönderilirken değişti (SHA-256 tutmuyor)").arg(m_file->fileName());
        return false;
    }

private:
    std::unique_ptr<QFile> m_file;
    qint64 m_size;
    QByteArray m_expected;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

} // namespace

QString documentsFolder(store::Store& store)
{
    return store.setting(kDocumentsFolderKey);
}

// A PostgreSQL location gets no default (an empty string); any other gets a folder beside the
// store, so /data/velun.db gives /data/velun.db.belgeler.
QString defaultDocumentsFolder(const QString& storeLocation)
{
    if (storeLocation.startsWith(u"postgresql:") || storeLocation.startsWith(u"postgres:"))
        return QString();
    return QFileInfo(storeLocation).absoluteFilePath() + QStringLiteral(".belgeler");
}

// An empty result means the name is acceptable; otherwise it is the message to show. Length counts
// UTF-16 units, so at most 200 of them.
QString documentNameProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Dosya adı boş");
    if (name.size() > 200)
        return QStringLiteral("Dosya adı en çok 200 karakter olabilir");
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Format)
            return QStringLiteral("Dosya adında denetim karakteri var");
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            return QStringLiteral("Dosya adında %1 olamaz").arg(c);
    }
    // A leading dot, hyphen or blank is refused, and so is a trailing dot or blank.
    if (name.startsWith(u'.') || name.startsWith(u'-') || name.startsWith(u' '))
        return QStringLiteral("Dosya adı nokta, tire ya da boşlukla başlayamaz");
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QStringLiteral("Dosya adı nokta ya da boşlukla bitemez");
    return QString();
}

// in.size() is checked first to refuse empty or oversized files early; the loop below checks again
// on the bytes actually read.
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
    // The temporary file lives in the target folder itself, so the later rename stays on one file
    // system; its dotted name keeps it apart from digest-named files.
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
        // The source may have grown since its size was checked, so the limit is applied to what
        // was read.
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
    // The stored name is the digest, so the same content uploaded twice ends up as one file.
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
    // The temporary name no longer exists after the rename, so auto-remove is switched off; a
    // throw before this point leaves it on and the partial copy is removed.
    out.setAutoRemove(false);
    // Owner may read and write; group and others may only read.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
    return f;
}

std::unique_ptr<StreamSource> openDocument(store::Store& store, const store::Document& d, QString* problem)
{
    auto fail = [&](const QString& why) {
        if (problem)
            *problem = why;
        return nullptr;
    };
    // Content kept in the store; empty content returns null without setting problem, unlike every
    // other failure here.
    if (d.stored.isEmpty()) {
        QByteArray bytes = store.documentContent(d.number);
        if (bytes.isEmpty())
            return nullptr;
        return bytesSource(std::move(bytes));
    }
    const QString folder = documentsFolder(store);
    if (folder.isEmpty())
        return fail(QStringLiteral("belge klasörü ayarlı değil"));
    auto f = std::make_unique<QFile>(QDir(folder).filePath(d.stored));
    if (!f->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("%1 açılamadı (%2)").arg(f->fileName(), f->errorString()));
    // The file must match the recorded size, which itself must lie between 1 and
    // kMaxDocumentBytes.
    if (f->size() != d.size || d.size <= 0 || d.size > kMaxDocumentBytes)
        return fail(QStringLiteral("%1 %2 bayt, kayıtta %3").arg(f->fileName()).arg(f->size()).arg(d.size));
    const QByteArray expected = d.sha256.toLatin1();
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray block(kBlock, Qt::Uninitialized);
        // Exactly d.size bytes are hashed, and min stops the last block at that size. A damaged
        // file is refused here, before any byte is sent.
        for (qint64 got = 0; got < d.size;) {
            const qint64 n = f->read(block.data(), std::min(kBlock, d.size - got));
            if (n <= 0)
                return fail(QStringLiteral("%1 okunamadı (%2)").arg(f->fileName(), f->errorString()));
            hash.addData(QByteArrayView(block.constData(), n));
            got += n;
        }
        if (hash.result().toHex() != expected)
            return fail(QStringLiteral("%1 değişmiş (SHA-256 tutmuyor)").arg(f->fileName()));
    }
    // Rewound so DocumentFileSource reads from the start; its own hash catches a change made
    // between this check and the send.
    if (!f->seek(0))
        return fail(QStringLiteral("%1 okunamadı (%2)").arg(f->fileName(), f->errorString()));
    return std::make_unique<DocumentFileSource>(std::move(f), d.size, expected);
}

} // namespace velun::appserver
