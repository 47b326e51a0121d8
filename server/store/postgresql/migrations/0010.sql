-- Passwords: kullanicilar.SIFRE holds an Argon2id hash (libsodium's crypto_pwhash_str), never the
-- password; the server checks a typed password against it and no method sends it. A store from before
-- holds clear passwords: the store hashes each of them after these statements
-- (SqlStore::hashClearPasswords()).
UPDATE kullanicilar SET SIFRE = SIFRE WHERE 1 = 0;
