#pragma once
// Signing the client's installer: Ed25519 (libsodium) key pairs and detached signatures.
// A key file is one line of lower-case hexadecimal: the public key 64 digits (32 bytes), the secret
// key 128 digits (libsodium's 64-byte secret key: the seed followed by the public key).

#include <QByteArray>
#include <QString>

namespace velun::appserver {

inline const QString kInstallerName = QStringLiteral("VelunSetup.exe");
inline const QString kSignatureSuffix = QStringLiteral(".sig");

struct KeyPair
{
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes
};

// A fresh key pair. Throws VelunError when libsodium cannot start.
KeyPair generateKeyPair();
// Writes the two key files (the secret one readable by its owner only); throws VelunError on failure.
void writeKeyFiles(const KeyPair& keys, const QString& publicFile, const QString& secretFile);
// Reads a secret key file; throws VelunError for a missing file or one that holds no secret key.
QByteArray readSecretKeyFile(const QString& path);
// The detached signature (64 bytes) of data.
QByteArray signDetached(const QByteArray& data, const QByteArray& secretKey);

// Puts the installer in place for the download host: folder/exe/VelunSetup.exe and, beside it,
// VelunSetup.exe.sig with the detached signature of its bytes. Each file is written under a temporary
// name and renamed into place, the installer first. Throws VelunError on failure.
void publishInstaller(const QString& installerFile, const QByteArray& secretKey, const QString& folder);

} // namespace velun::appserver
