/*
 * Checks a detached Ed25519 signature with libsodium against a public key compiled in as
 * hexadecimal text.
 */
#include "app/features/login/updatesignature.h"

#include <sodium.h>
#include <velun_update_key.h>

namespace velun {

QByteArray UpdatePublicKey()
{
    return QByteArray::fromHex(QByteArray(kVelunUpdatePublicKeyHex));
}

bool VerifyInstallerSignature(const QByteArray& data, const QByteArray& signature,
                              const QByteArray& publicKey)
{
    // libsodium must be initialised before any use; a failed start counts as an invalid signature.
    if (sodium_init() < 0)
        return false;
    // Wrong sizes are refused before the call, which reads exactly these many bytes.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(data.constData()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

} // namespace velun
