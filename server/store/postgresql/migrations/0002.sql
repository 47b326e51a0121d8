-- Catalogue search on pg_trgm. stok_arama holds the folded text of every active item (its fields joined with the
-- unit separator chr(31), which no folded search word holds, so a word never matches across two fields),
-- with a trigram GIN index that answers LIKE '%word%' for words of three characters or more. stok_kod
-- holds the folded codes of every active item for exact hits. Only active items are searched, and the
-- index holding only them lets a search answer from it alone, in stock-number order, without a look at
-- the catalogue per candidate. The folding is velun_fold(), the server's own
-- rules (searchtext.h) written out as one translate() by the server when it migrates (version 3).
CREATE EXTENSION IF NOT EXISTS pg_trgm;

CREATE TABLE stok_arama (
    STOKNO bigint PRIMARY KEY,
    METIN  text COLLATE "C" NOT NULL
);
CREATE INDEX stok_arama_metin ON stok_arama USING gin (METIN gin_trgm_ops);

CREATE TABLE stok_kod (
    KOD    text COLLATE "C" NOT NULL,
    STOKNO bigint NOT NULL,
    PRIMARY KEY (KOD, STOKNO)
);
-- An item's rows are found by a hash index: it answers equality only, so no plan can walk it in
-- stock-number order past the rows of other codes.
CREATE INDEX stok_kod_stok ON stok_kod USING hash (STOKNO);

-- The new-item and campaign lists read only their few items.
CREATE INDEX stoklar_yeni ON stoklar(STOKNO) WHERE YENI = 1 AND AKTIF = 1;
CREATE INDEX stoklar_kampanyali ON stoklar(STOKNO) WHERE KAMPANYALI = 1 AND AKTIF = 1;

-- Whether writes to the catalogue keep the index up row by row: a bulk load turns it off for its own
-- transaction (set_config('velun.search_suspended', 'on', true)) and builds the index once at its end.
CREATE FUNCTION velun_search_kept() RETURNS boolean LANGUAGE sql STABLE
RETURN current_setting('velun.search_suspended', true) IS DISTINCT FROM 'on';

-- The searchable text of an item, before folding.
CREATE FUNCTION velun_search_text(n bigint) RETURNS text LANGUAGE sql STABLE
RETURN (SELECT s.BARKOD || chr(31) || s.FINISHKOD || chr(31) || s.PKOD || chr(31) || s.DPKOD || chr(31) ||
               s.URETICIKODU || chr(31) || s.ADI || chr(31) || s.DIGERADI || chr(31) || s.MARKA || chr(31) ||
               s.MODEL || chr(31) || s.OZELKOD || chr(31) ||
               COALESCE((SELECT string_agg(o.OEMNO, chr(31) ORDER BY o.SIRA) FROM stok_oem o WHERE o.STOKNO = s.STOKNO), '')
        FROM stoklar s WHERE s.STOKNO = n);

-- Brings the search rows of one item up to date (none when the item is gone or inactive).
CREATE FUNCTION velun_search_refresh(n bigint) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM stok_arama WHERE STOKNO = n;
    INSERT INTO stok_arama(STOKNO, METIN)
    SELECT s.STOKNO, velun_fold(velun_search_text(s.STOKNO)) FROM stoklar s WHERE s.STOKNO = n AND s.AKTIF = 1;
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
END
$$;

CREATE FUNCTION velun_item_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        PERFORM velun_search_refresh(OLD.STOKNO);
    END IF;
    IF TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND NEW.STOKNO <> OLD.STOKNO) THEN
        PERFORM velun_search_refresh(NEW.STOKNO);
    END IF;
    RETURN NULL;
END
$$;

-- Only a change of a searchable field or of the activity touches the index (a price update leaves it alone).
CREATE TRIGGER stoklar_arama AFTER INSERT OR DELETE ON stoklar
FOR EACH ROW WHEN (velun_search_kept()) EXECUTE FUNCTION velun_item_changed();
CREATE TRIGGER stoklar_arama_degistir
AFTER UPDATE OF STOKNO, BARKOD, FINISHKOD, PKOD, DPKOD, URETICIKODU, ADI, DIGERADI, MARKA, MODEL, OZELKOD, AKTIF
ON stoklar
FOR EACH ROW WHEN (velun_search_kept() AND
                   (OLD.STOKNO, OLD.BARKOD, OLD.FINISHKOD, OLD.PKOD, OLD.DPKOD, OLD.URETICIKODU, OLD.ADI, OLD.DIGERADI,
                    OLD.MARKA, OLD.MODEL, OLD.OZELKOD, OLD.AKTIF)
                   IS DISTINCT FROM
                   (NEW.STOKNO, NEW.BARKOD, NEW.FINISHKOD, NEW.PKOD, NEW.DPKOD, NEW.URETICIKODU, NEW.ADI, NEW.DIGERADI,
                    NEW.MARKA, NEW.MODEL, NEW.OZELKOD, NEW.AKTIF))
EXECUTE FUNCTION velun_item_changed();
CREATE TRIGGER stok_oem_arama AFTER INSERT OR DELETE ON stok_oem
FOR EACH ROW WHEN (velun_search_kept()) EXECUTE FUNCTION velun_item_changed();
CREATE TRIGGER stok_oem_arama_degistir AFTER UPDATE ON stok_oem
FOR EACH ROW WHEN (velun_search_kept() AND (OLD.STOKNO, OLD.OEMNO) IS DISTINCT FROM (NEW.STOKNO, NEW.OEMNO))
EXECUTE FUNCTION velun_item_changed();
