-- Documents: the bytes of a published document live in the documents folder as the file DEPO, with its
-- size (BOYUT) and SHA-256 (lower-case hexadecimal); a row without DEPO keeps its bytes in ICERIK.
ALTER TABLE dosyalar ADD COLUMN IF NOT EXISTS BOYUT bigint;
ALTER TABLE dosyalar ADD COLUMN IF NOT EXISTS SHA256 text;
ALTER TABLE dosyalar ADD COLUMN IF NOT EXISTS DEPO text;
CREATE INDEX IF NOT EXISTS dosyalar_aktif ON dosyalar(AKTIF, SIRA);

-- Outgoing mails, as the deliverer keeps them: DENEME the attempts made, SONRAKI the earliest time of the
-- next one (UTC, ISO, NULL at once), ALAN the deliverer that has taken the mail and ALINMA when (UTC, ISO:
-- a mail taken longer ago than the deliverer's lease may be taken again), MESAJID its Message-ID, fixed at
-- the first attempt.
ALTER TABLE giden_mailler ADD COLUMN IF NOT EXISTS DENEME bigint NOT NULL DEFAULT 0;
ALTER TABLE giden_mailler ADD COLUMN IF NOT EXISTS SONRAKI text;
ALTER TABLE giden_mailler ADD COLUMN IF NOT EXISTS ALAN text;
ALTER TABLE giden_mailler ADD COLUMN IF NOT EXISTS ALINMA text;
ALTER TABLE giden_mailler ADD COLUMN IF NOT EXISTS MESAJID text;
