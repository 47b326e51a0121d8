-- Orders as the distributor runs them: what was cancelled of each line, and a trace of every state
-- change and delivery. The open balance of a line (KALAN) is what was ordered less what was delivered
-- and what was cancelled; every statement that changes TESLIMEDILEN or IPTALEDILEN writes KALAN with it.
-- The column IPTALEDILEN (REAL NOT NULL DEFAULT 0, not below 0) is added by the store after these
-- statements, when the table lacks it (SqliteStore::migrations()).

-- Every state change (ISLEM 'DURUM': ESKIDURUM to YENIDURUM) and every delivery (ISLEM 'TESLIM': MIKTAR of
-- line SATIRNO) of an order, with who made it (ISLEYEN: a login name or the admin's name) and when.
CREATE TABLE IF NOT EXISTS siparis_hareketleri (
    SIRANO    INTEGER PRIMARY KEY,
    IDNO      INTEGER NOT NULL REFERENCES siparisler(IDNO) ON DELETE CASCADE,
    SATIRNO   INTEGER REFERENCES siparis_satirlari(SIRANO) ON DELETE CASCADE,
    ISLEM     TEXT NOT NULL CHECK (ISLEM IN ('DURUM', 'TESLIM')),
    ESKIDURUM INTEGER,
    YENIDURUM INTEGER,
    MIKTAR    REAL NOT NULL DEFAULT 0,
    ISLEYEN   TEXT NOT NULL DEFAULT '',
    TARIH     TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS siparis_hareketleri_siparis ON siparis_hareketleri(IDNO);
CREATE INDEX IF NOT EXISTS siparis_hareketleri_satir ON siparis_hareketleri(SATIRNO);
