-- Short searches: words of one or two characters cannot use the trigram index, and a text of such words
-- only is looked up as a code prefix. stok_kod_onek holds the first character and the first two
-- characters of every folded code of an item, keyed by prefix and stock number, so that such a lookup
-- reads the items in stock-number order and stops after the rows it shows.
CREATE TABLE stok_kod_onek (
    ONEK   text COLLATE "C" NOT NULL,
    STOKNO bigint NOT NULL,
    PRIMARY KEY (ONEK, STOKNO)
);
CREATE INDEX stok_kod_onek_stok ON stok_kod_onek USING hash (STOKNO);

-- Who buys without campaign prices is asked per customer.
CREATE INDEX kullanicilar_cari ON kullanicilar(CARINO);

CREATE OR REPLACE FUNCTION velun_search_refresh(n bigint) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM stok_arama WHERE STOKNO = n;
    INSERT INTO stok_arama(STOKNO, METIN)
    SELECT s.STOKNO, velun_fold(velun_search_text(s.STOKNO)) FROM stoklar s WHERE s.STOKNO = n AND s.AKTIF = 1;
    DELETE FROM stok_kod_onek WHERE STOKNO = n;
    DELETE FROM stok_kod WHERE STOKNO = n;
    INSERT INTO stok_kod(KOD, STOKNO)
    SELECT DISTINCT k.KOD, n
    FROM (SELECT velun_fold(c.KOD) AS KOD
          FROM stoklar s CROSS JOIN LATERAL (VALUES (s.BARKOD), (s.FINISHKOD), (s.PKOD), (s.DPKOD), (s.URETICIKODU)) c(KOD)
          WHERE s.STOKNO = n AND s.AKTIF = 1
          UNION ALL
          SELECT velun_fold(o.OEMNO) FROM stok_oem o JOIN stoklar s ON s.STOKNO = o.STOKNO
          WHERE o.STOKNO = n AND s.AKTIF = 1) k
    WHERE k.KOD <> '';
    INSERT INTO stok_kod_onek(ONEK, STOKNO)
    SELECT left(KOD, 1), STOKNO FROM stok_kod WHERE STOKNO = n
    UNION SELECT left(KOD, 2), STOKNO FROM stok_kod WHERE STOKNO = n AND length(KOD) >= 2;
END
$$;

-- The index of the items already in the store, built again with the prefixes.
TRUNCATE stok_arama, stok_kod, stok_kod_onek;
SELECT velun_search_refresh(STOKNO) FROM stoklar;
