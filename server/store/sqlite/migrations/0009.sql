-- Documents: the bytes of a published document live in the documents folder as the file DEPO, with its
-- size (BOYUT) and SHA-256 (lower-case hexadecimal); a row without DEPO keeps its bytes in ICERIK.
-- Outgoing mails, as the deliverer keeps them: DENEME the attempts made, SONRAKI the earliest time of the
-- next one (UTC, ISO, NULL at once), ALAN the deliverer that has taken the mail and ALINMA when (UTC, ISO:
-- a mail taken longer ago than the deliverer's lease may be taken again), MESAJID its Message-ID, fixed at
-- the first attempt.
-- These columns are added by the store after these statements, when the tables lack them
-- (SqliteStore::migrations()).
CREATE INDEX IF NOT EXISTS dosyalar_aktif ON dosyalar(AKTIF, SIRA);
