/*
 * Wraps libsodium's Argon2id string hashing: each call first makes sure the library is
 * initialised, and a stored value is verified only when it carries the Argon2id prefix.
 */
#include "server/store/passwordhash.h"

#include "server/store/storeerror.h"

#include <sodium.h>

namespace velun::appserver::store {
namespace {

void initSodium()
{
    // sodium_init runs once per process through the static; a failure is remembered, and every
    // later call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DatabaseError(QStringLiteral("Şifre özeti kitaplığı (libsodium) başlatılamadı"));
}

} // namespace

QString hashPassword(const QString& password)
{
    initSodium();
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DatabaseError(QStringLiteral("Şifre özeti çıkarılamadı (bellek yetmedi)"));
    // The hash text that crypto_pwhash_str writes is ASCII and ends with a null character, so
    // reading it as Latin-1 keeps it unchanged.
    return QString::fromLatin1(hash);
}

bool isPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

bool passwordMatches(const QString& stored, const QString& typed)
{
    // A stored clear password has no prefix, so it fails here even when the typed text is
    // identical to it.
    if (!isPasswordHash(stored))
        return false;
    initSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

} // namespace velun::appserver::store
