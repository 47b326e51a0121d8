#pragma once
// How the store keeps a password: an Argon2id hash (libsodium's crypto_pwhash_str, at its limits for
// interactive logins), never the password itself. The hash text holds its own salt and limits.

#include <QString>

namespace velun::appserver::store {

// A new hash of the password (a new random salt each time).
QString hashPassword(const QString& password);

// Whether a stored value is such a hash (a store from before hashing holds clear passwords).
bool isPasswordHash(const QString& stored);

// Whether the typed password is the one the stored hash was made of. False for anything that is no
// hash: a clear password is never compared as it is.
bool passwordMatches(const QString& stored, const QString& typed);

} // namespace velun::appserver::store
