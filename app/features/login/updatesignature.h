#pragma once
// The installer's signature: Ed25519 (libsodium), checked against the public key built into the program.

#include <QByteArray>

namespace velun {

// The public key this program was built with (32 bytes).
QByteArray UpdatePublicKey();
// True when signature (64 bytes) is a valid detached signature of data by publicKey.
bool VerifyInstallerSignature(const QByteArray& data, const QByteArray& signature,
                              const QByteArray& publicKey = UpdatePublicKey());

} // namespace velun
