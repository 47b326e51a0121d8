/*
 * Implements installer signing with libsodium's Ed25519: key pairs are generated, stored as hex
 * text files, read back with strict checks and used to make a detached signature over the
 * installer's bytes. publishInstaller ties these together, signing first and only then writing the
 * installer and its signature file side by side. Every write goes through writeWhole, which writes
 * a temporary file and commits it into place.
 */
#include "server/admin/installersign.h"

#include "protocol/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sodium.h>

namespace velun::appserver {
namespace {

void startSodium()
{
    // sodium_init returns 1 when libsodium is already initialised and a negative value only on
    // failure, so calling this before each use is harmless.
    if (sodium_init() < 0)
        throw VelunError(QStringLiteral("libsodium başlatılamadı"));
}

void writeWhole(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = {})
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw VelunError(QStringLiteral("Dosya yazılamadı: %1: %2").arg(path, file.errorString()));
    // Permissions are applied before any byte is written, so the secret key file never holds the
    // key with wider access.
    if (permissions)
        file.setPermissions(permissions);
    // A short write or a failed commit throws; the uncommitted temporary file is discarded and the
    // target is left as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw VelunError(QStringLiteral("Dosya yazılamadı: %1: %2").arg(path, file.errorString()));
}

} // namespace

KeyPair generateKeyPair()
{
    startSodium();
    KeyPair keys;
    keys.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    keys.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(keys.publicKey.data()),
                        reinterpret_cast<unsigned char*>(keys.secretKey.data()));
    return keys;
}

void writeKeyFiles(const KeyPair& keys, const QString& publicFile, const QString& secretFile)
{
    // The secret file is written first; each key becomes lower-case hex plus a newline, 128 digits
    // for the secret key and 64 for the public key.
    writeWhole(secretFile, keys.secretKey.toHex() + '\n', QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    writeWhole(publicFile, keys.publicKey.toHex() + '\n');
}

QByteArray readSecretKeyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VelunError(QStringLiteral("Anahtar dosyası açılamadı: %1: %2").arg(path, file.errorString()));
    // Only the first 4096 bytes are read, and surrounding whitespace, including the final newline,
    // is trimmed away.
    const QByteArray text = file.read(4096).trimmed();
    const QByteArray key = QByteArray::fromHex(text);
    // fromHex skips characters that are not hex digits, so the text must equal the decoded key
    // turned back into lower-case hex; together with both length checks, this rejects any stray
    // character.
    if (text.size() != 2 * crypto_sign_SECRETKEYBYTES || key.size() != crypto_sign_SECRETKEYBYTES ||
        key.toHex() != text.toLower())
        throw VelunError(QStringLiteral("Gizli anahtar dosyası değil: %1").arg(path));
    return key;
}

QByteArray signDetached(const QByteArray& data, const QByteArray& secretKey)
{
    startSodium();
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw VelunError(QStringLiteral("Gizli anahtar %1 bayt olmalı").arg(crypto_sign_SECRETKEYBYTES));
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

void publishInstaller(const QString& installerFile, const QByteArray& secretKey, const QString& folder)
{
    QFile in(installerFile);
    if (!in.open(QIODevice::ReadOnly))
        throw VelunError(
            QStringLiteral("Kurulum dosyası açılamadı: %1: %2").arg(installerFile, in.errorString()));
    const QByteArray installer = in.readAll();
    if (installer.isEmpty())
        throw VelunError(QStringLiteral("Kurulum dosyası boş: %1").arg(installerFile));
    // The signature is made before any folder or file is created, so a wrong-sized key leaves the
    // target folder untouched.
    const QByteArray signature = signDetached(installer, secretKey);
    const QString exeFolder = QDir(folder).filePath(QStringLiteral("exe"));
    if (!QDir().mkpath(exeFolder))
        throw VelunError(QStringLiteral("Klasör oluşturulamadı: %1").arg(exeFolder));
    const QString target = QDir(exeFolder).filePath(kInstallerName);
    writeWhole(target, installer,
               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                   QFileDevice::ReadOther);
    writeWhole(target + kSignatureSuffix, signature,
               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                   QFileDevice::ReadOther);
}

} // namespace velun::appserver
