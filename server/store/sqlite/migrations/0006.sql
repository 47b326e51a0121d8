-- Customer selection. cari_arama holds the folded text a representative's search looks in: the customer's
-- code, name, contact, special code, the five codes, group and subgroup, district, city, telephones, fax
-- numbers, e-mail, tax office and tax number, joined with the unit separator char(31) (a word never
-- matches across two fields) and folded by velun_fold() as the catalogue's index is. Triggers keep it up
-- to date; the addresses are not searched.
CREATE TABLE IF NOT EXISTS cari_arama (
    CARINO INTEGER PRIMARY KEY REFERENCES cariler(CARINO) ON UPDATE CASCADE ON DELETE CASCADE,
    METIN  TEXT NOT NULL
);

CREATE TRIGGER IF NOT EXISTS cariler_arama_ekle AFTER INSERT ON cariler
BEGIN
    INSERT OR REPLACE INTO cari_arama(CARINO, METIN)
    VALUES (NEW.CARINO,
            velun_fold(NEW.CARIKOD || char(31) || NEW.CARIADI || char(31) || NEW.YETKILI || char(31) || NEW.OZELKOD || char(31) ||
                       NEW.KOD1 || char(31) || NEW.KOD2 || char(31) || NEW.KOD3 || char(31) || NEW.KOD4 || char(31) ||
                       NEW.KOD5 || char(31) || NEW.ANAGRUP || char(31) || NEW.ALTGRUP || char(31) || NEW.ILCE || char(31) ||
                       NEW.SEHIR || char(31) || NEW.TEL1 || char(31) || NEW.TEL2 || char(31) || NEW.GSM || char(31) ||
                       NEW.FAX1 || char(31) || NEW.FAX2 || char(31) || NEW.EMAIL || char(31) || NEW.VERGIDAIRESI || char(31) ||
                       NEW.VERGINO));
END;

CREATE TRIGGER IF NOT EXISTS cariler_arama_degistir
AFTER UPDATE OF CARINO, CARIKOD, CARIADI, YETKILI, OZELKOD, KOD1, KOD2, KOD3, KOD4, KOD5, ANAGRUP, ALTGRUP, ILCE, SEHIR,
                TEL1, TEL2, GSM, FAX1, FAX2, EMAIL, VERGIDAIRESI, VERGINO ON cariler
BEGIN
    DELETE FROM cari_arama WHERE CARINO = OLD.CARINO;
    INSERT OR REPLACE INTO cari_arama(CARINO, METIN)
    VALUES (NEW.CARINO,
            velun_fold(NEW.CARIKOD || char(31) || NEW.CARIADI || char(31) || NEW.YETKILI || char(31) || NEW.OZELKOD || char(31) ||
                       NEW.KOD1 || char(31) || NEW.KOD2 || char(31) || NEW.KOD3 || char(31) || NEW.KOD4 || char(31) ||
                       NEW.KOD5 || char(31) || NEW.ANAGRUP || char(31) || NEW.ALTGRUP || char(31) || NEW.ILCE || char(31) ||
                       NEW.SEHIR || char(31) || NEW.TEL1 || char(31) || NEW.TEL2 || char(31) || NEW.GSM || char(31) ||
                       NEW.FAX1 || char(31) || NEW.FAX2 || char(31) || NEW.EMAIL || char(31) || NEW.VERGIDAIRESI || char(31) ||
                       NEW.VERGINO));
END;

-- The customers already in the store.
INSERT OR REPLACE INTO cari_arama(CARINO, METIN)
SELECT CARINO,
       velun_fold(CARIKOD || char(31) || CARIADI || char(31) || YETKILI || char(31) || OZELKOD || char(31) ||
                  KOD1 || char(31) || KOD2 || char(31) || KOD3 || char(31) || KOD4 || char(31) ||
                  KOD5 || char(31) || ANAGRUP || char(31) || ALTGRUP || char(31) || ILCE || char(31) ||
                  SEHIR || char(31) || TEL1 || char(31) || TEL2 || char(31) || GSM || char(31) ||
                  FAX1 || char(31) || FAX2 || char(31) || EMAIL || char(31) || VERGIDAIRESI || char(31) ||
                  VERGINO)
FROM cariler;
