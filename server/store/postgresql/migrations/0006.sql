-- Customer selection. cari_arama holds the folded text a representative's search looks in: the customer's
-- code, name, contact, special code, the five codes, group and subgroup, district, city, telephones, fax
-- numbers, e-mail, tax office and tax number, joined with the unit separator chr(31) (a word never
-- matches across two fields) and folded by velun_fold() as the catalogue's index is. A trigger keeps it up
-- to date; the addresses are not searched.
CREATE TABLE cari_arama (
    CARINO bigint PRIMARY KEY REFERENCES cariler(CARINO) ON UPDATE CASCADE ON DELETE CASCADE,
    METIN  text COLLATE "C" NOT NULL
);

-- The lists are in customer-code order byte by byte, as SQLite sorts, whatever the database's collation.
CREATE INDEX cariler_kod_c ON cariler(CARIKOD COLLATE "C");

CREATE FUNCTION velun_customer_text(c cariler) RETURNS text LANGUAGE sql IMMUTABLE
RETURN velun_fold(c.CARIKOD || chr(31) || c.CARIADI || chr(31) || c.YETKILI || chr(31) || c.OZELKOD || chr(31) ||
                  c.KOD1 || chr(31) || c.KOD2 || chr(31) || c.KOD3 || chr(31) || c.KOD4 || chr(31) ||
                  c.KOD5 || chr(31) || c.ANAGRUP || chr(31) || c.ALTGRUP || chr(31) || c.ILCE || chr(31) ||
                  c.SEHIR || chr(31) || c.TEL1 || chr(31) || c.TEL2 || chr(31) || c.GSM || chr(31) ||
                  c.FAX1 || chr(31) || c.FAX2 || chr(31) || c.EMAIL || chr(31) || c.VERGIDAIRESI || chr(31) ||
                  c.VERGINO);

CREATE FUNCTION velun_customer_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO cari_arama(CARINO, METIN) VALUES (NEW.CARINO, velun_customer_text(NEW))
    ON CONFLICT (CARINO) DO UPDATE SET METIN = excluded.METIN;
    RETURN NULL;
END
$$;

CREATE TRIGGER cariler_arama AFTER INSERT ON cariler
FOR EACH ROW EXECUTE FUNCTION velun_customer_changed();
CREATE TRIGGER cariler_arama_degistir
AFTER UPDATE OF CARINO, CARIKOD, CARIADI, YETKILI, OZELKOD, KOD1, KOD2, KOD3, KOD4, KOD5, ANAGRUP, ALTGRUP, ILCE, SEHIR,
                TEL1, TEL2, GSM, FAX1, FAX2, EMAIL, VERGIDAIRESI, VERGINO ON cariler
FOR EACH ROW EXECUTE FUNCTION velun_customer_changed();

-- The customers already in the store.
INSERT INTO cari_arama(CARINO, METIN) SELECT c.CARINO, velun_customer_text(c) FROM cariler c;
