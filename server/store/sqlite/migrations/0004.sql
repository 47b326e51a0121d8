-- The search index folded by the server's own function velun_fold(), which every connection of the
-- server registers (searchtext.h): the same folding the search words go through, done once per text
-- instead of by the chains of replace() in the views of versions 2 and 3. Those views go; the index is
-- rebuilt once at the end of this migration (the server runs the rebuild after these statements).
--
-- Short searches: words of one or two characters cannot use the trigram index, and a text of such words
-- only is looked up as a code prefix. stok_kod_onek holds the first character and the first two
-- characters of every folded code of an item, keyed by prefix and stock number, so that such a lookup
-- reads the items in stock-number order and stops after the rows it shows.
--
-- The triggers now fire only when a searchable field really changes (a price update leaves the index
-- alone). A store opened by a program without velun_fold() can read the index but not change items.

DROP TRIGGER IF EXISTS stok_arama_yenile_ekle;
DROP TRIGGER IF EXISTS stoklar_arama_ekle;
DROP TRIGGER IF EXISTS stoklar_arama_degistir;
DROP TRIGGER IF EXISTS stoklar_arama_sil;
DROP TRIGGER IF EXISTS stok_oem_arama_ekle;
DROP TRIGGER IF EXISTS stok_oem_arama_degistir;
DROP TRIGGER IF EXISTS stok_oem_arama_sil;
DROP VIEW IF EXISTS stok_arama_yenile;
DROP VIEW IF EXISTS stok_arama_metni;
DROP VIEW IF EXISTS stok_kodlari;

-- Emptied by dropping: deleting a million rows from a trigram index costs more than building it.
DROP TABLE IF EXISTS stok_arama;
CREATE VIRTUAL TABLE stok_arama USING fts5(METIN, tokenize = 'trigram');

CREATE TABLE IF NOT EXISTS stok_kod_onek (
    ONEK   TEXT NOT NULL,
    STOKNO INTEGER NOT NULL,
    PRIMARY KEY (ONEK, STOKNO)
) WITHOUT ROWID;

-- Who buys without campaign prices is asked per customer.
CREATE INDEX IF NOT EXISTS kullanicilar_cari ON kullanicilar(CARINO);

-- Inserting a stock number here brings its search rows up to date (nothing is stored in the view).
-- The folded text joins the fields with the unit separator char(31), which velun_fold() keeps and no
-- folded search word holds, so a word never matches across two fields.
CREATE VIEW stok_arama_yenile AS SELECT 0 AS STOKNO WHERE 0;
CREATE TRIGGER stok_arama_yenile_ekle INSTEAD OF INSERT ON stok_arama_yenile
BEGIN
    DELETE FROM stok_arama WHERE rowid = NEW.STOKNO;
    INSERT INTO stok_arama(rowid, METIN)
        SELECT s.STOKNO,
               velun_fold(s.BARKOD || char(31) || s.FINISHKOD || char(31) || s.PKOD || char(31) || s.DPKOD || char(31) ||
                          s.URETICIKODU || char(31) || s.ADI || char(31) || s.DIGERADI || char(31) || s.MARKA || char(31) ||
                          s.MODEL || char(31) || s.OZELKOD || char(31) ||
                          COALESCE((SELECT group_concat(o.OEMNO, char(31)) FROM stok_oem o WHERE o.STOKNO = s.STOKNO), ''))
        FROM stoklar s WHERE s.STOKNO = NEW.STOKNO;
    DELETE FROM stok_kod_onek WHERE (ONEK, STOKNO) IN (
        SELECT substr(KOD, 1, 1), STOKNO FROM stok_kod WHERE STOKNO = NEW.STOKNO
        UNION SELECT substr(KOD, 1, 2), STOKNO FROM stok_kod WHERE STOKNO = NEW.STOKNO);
    DELETE FROM stok_kod WHERE STOKNO = NEW.STOKNO;
    INSERT INTO stok_kod(KOD, STOKNO)
        SELECT DISTINCT k.KOD, NEW.STOKNO
        FROM (SELECT velun_fold(s.BARKOD) AS KOD FROM stoklar s WHERE s.STOKNO = NEW.STOKNO
              UNION ALL SELECT velun_fold(s.FINISHKOD) FROM stoklar s WHERE s.STOKNO = NEW.STOKNO
              UNION ALL SELECT velun_fold(s.PKOD) FROM stoklar s WHERE s.STOKNO = NEW.STOKNO
              UNION ALL SELECT velun_fold(s.DPKOD) FROM stoklar s WHERE s.STOKNO = NEW.STOKNO
              UNION ALL SELECT velun_fold(s.URETICIKODU) FROM stoklar s WHERE s.STOKNO = NEW.STOKNO
              UNION ALL SELECT velun_fold(o.OEMNO) FROM stok_oem o JOIN stoklar s ON s.STOKNO = o.STOKNO
                        WHERE o.STOKNO = NEW.STOKNO) k
        WHERE k.KOD <> '';
    INSERT INTO stok_kod_onek(ONEK, STOKNO)
        SELECT substr(KOD, 1, 1), STOKNO FROM stok_kod WHERE STOKNO = NEW.STOKNO
        UNION SELECT substr(KOD, 1, 2), STOKNO FROM stok_kod WHERE STOKNO = NEW.STOKNO AND length(KOD) >= 2;
END;

CREATE TRIGGER stoklar_arama_ekle AFTER INSERT ON stoklar
WHEN NOT EXISTS (SELECT 1 FROM stok_arama_askida)
BEGIN
    INSERT INTO stok_arama_yenile(STOKNO) VALUES (NEW.STOKNO);
END;
CREATE TRIGGER stoklar_arama_degistir
AFTER UPDATE OF STOKNO, BARKOD, FINISHKOD, PKOD, DPKOD, URETICIKODU, ADI, DIGERADI, MARKA, MODEL, OZELKOD ON stoklar
WHEN NOT EXISTS (SELECT 1 FROM stok_arama_askida)
     AND (NEW.STOKNO IS NOT OLD.STOKNO OR NEW.BARKOD IS NOT OLD.BARKOD OR NEW.FINISHKOD IS NOT OLD.FINISHKOD
          OR NEW.PKOD IS NOT OLD.PKOD OR NEW.DPKOD IS NOT OLD.DPKOD OR NEW.URETICIKODU IS NOT OLD.URETICIKODU
          OR NEW.ADI IS NOT OLD.ADI OR NEW.DIGERADI IS NOT OLD.DIGERADI OR NEW.MARKA IS NOT OLD.MARKA
          OR NEW.MODEL IS NOT OLD.MODEL OR NEW.OZELKOD IS NOT OLD.OZELKOD)
BEGIN
    INSERT INTO stok_arama_yenile(STOKNO) VALUES (OLD.STOKNO);
    INSERT INTO stok_arama_yenile(STOKNO) SELECT NEW.STOKNO WHERE NEW.STOKNO <> OLD.STOKNO;
END;
CREATE TRIGGER stoklar_arama_sil AFTER DELETE ON stoklar
WHEN NOT EXISTS (SELECT 1 FROM stok_arama_askida)
BEGIN
    INSERT INTO stok_arama_yenile(STOKNO) VALUES (OLD.STOKNO);
END;
CREATE TRIGGER stok_oem_arama_ekle AFTER INSERT ON stok_oem
WHEN NOT EXISTS (SELECT 1 FROM stok_arama_askida)
BEGIN
    INSERT INTO stok_arama_yenile(STOKNO) VALUES (NEW.STOKNO);
END;
CREATE TRIGGER stok_oem_arama_degistir AFTER UPDATE ON stok_oem
WHEN NOT EXISTS (SELECT 1 FROM stok_arama_askida)
     AND (NEW.STOKNO IS NOT OLD.STOKNO OR NEW.OEMNO IS NOT OLD.OEMNO)
BEGIN
    INSERT INTO stok_arama_yenile(STOKNO) VALUES (OLD.STOKNO);
    INSERT INTO stok_arama_yenile(STOKNO) SELECT NEW.STOKNO WHERE NEW.STOKNO <> OLD.STOKNO;
END;
CREATE TRIGGER stok_oem_arama_sil AFTER DELETE ON stok_oem
WHEN NOT EXISTS (SELECT 1 FROM stok_arama_askida)
BEGIN
    INSERT INTO stok_arama_yenile(STOKNO) VALUES (OLD.STOKNO);
END;

-- The child keys of the foreign keys get indexes: checking or following a key (deleting an item or a
-- user, and the check an insert into the parent table may run) then reads only the rows of that key.
CREATE INDEX IF NOT EXISTS kullanicilar_satici ON kullanicilar(SATICINO);
CREATE INDEX IF NOT EXISTS sepet_stok ON sepet(STOKNO);
CREATE INDEX IF NOT EXISTS sepet_veren ON sepet(VERENIDNO);
CREATE INDEX IF NOT EXISTS sepet_silinenler_silen ON sepet_silinenler(SILEN);
CREATE INDEX IF NOT EXISTS siparisler_veren ON siparisler(VERENIDNO);
CREATE INDEX IF NOT EXISTS siparis_satirlari_veren ON siparis_satirlari(VERENIDNO);
CREATE INDEX IF NOT EXISTS bakiye_hareketleri_satir ON bakiye_hareketleri(SATIRNO);
CREATE INDEX IF NOT EXISTS bakiye_hareketleri_degistiren ON bakiye_hareketleri(DEGISTIREN);
CREATE INDEX IF NOT EXISTS faturalar_siparis ON faturalar(SIPARISIDNO);
CREATE INDEX IF NOT EXISTS faturalar_satici ON faturalar(SATICINO);
CREATE INDEX IF NOT EXISTS fatura_satirlari_stok ON fatura_satirlari(STOKNO);
CREATE INDEX IF NOT EXISTS giden_mailler_kullanici ON giden_mailler(KULLANICI);
