-- Every statement the SQLite store runs, by name (store/statements.cpp lists the names with sample binds
-- for the plan test). Each starts with a "-- name:" line; comment lines are dropped. Binds are positional
-- ("?") unless a statement says otherwise; a list of numbers or words is bound as one JSON array text.
-- Statements read through sqlstore.cpp by position say so: their columns keep the order given.

-- ---- settings ---------------------------------------------------------------------------------

-- name: settings.get
SELECT value FROM settings WHERE key = ?;

-- name: settings.set
INSERT INTO settings(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value;

-- ---- people: machines, users, customers ---------------------------------------------------------

-- A dealer's representative is the one of the dealer's customer; a representative is its own.
-- name: people.machine_user
SELECT k.SIRANO, k.ADI, k.SIFRE, k.MAIL, k.MUSTERITIPI, k.AKTIF,
       COALESCE(c.CARINO, 0), COALESCE(c.CARIADI, ''), COALESCE(c.CARIKOD, ''), COALESCE(c.AKTIF, 1),
       COALESCE(s.SATICINO, 0), COALESCE(s.SATICIADI, ''), COALESCE(s.SATICITELEFON, ''), COALESCE(s.SATICIMAIL, '')
FROM makineler m JOIN kullanicilar k ON k.SIRANO = m.KULLANICI
LEFT JOIN cariler c ON c.CARINO = k.CARINO
LEFT JOIN saticilar s ON s.SATICINO = CASE WHEN k.MUSTERITIPI IN (1, 2) THEN COALESCE(k.SATICINO, c.SATICINO)
                                           ELSE COALESCE(c.SATICINO, k.SATICINO) END
WHERE m.BILGISAYARID = ?;

-- name: people.customer_exists
SELECT 1 FROM cariler WHERE CARINO = ?;

-- name: people.customer_of_rep
SELECT 1 FROM cariler WHERE CARINO = ? AND SATICINO = ?;

-- The lowest type among the customer's active dealer logins (0 when it has none).
-- name: people.customer_dealer_type
SELECT COALESCE(MIN(MUSTERITIPI), 0) FROM kullanicilar WHERE CARINO = ? AND AKTIF = 1 AND MUSTERITIPI IN (3, 4);

-- name: people.customer_discount
SELECT INDIRIM FROM cariler WHERE CARINO = ?;

-- By position: the fields of CustomerDetails in their order.
-- name: people.customer_details
SELECT c.CARINO, c.CARIKOD, c.CARIADI, c.YETKILI, c.ADRES1, c.ADRES2, c.ILCE, c.SEHIR, c.ULKE,
       c.TEL1, c.TEL2, c.FAX1, c.FAX2, c.GSM, c.EMAIL, c.VERGIDAIRESI, c.VERGINO, c.OZELKOD, c.ANAGRUP, c.ALTGRUP,
       COALESCE((SELECT SUM(h.BORC) FROM cari_hareketler h WHERE h.CARINO = c.CARINO), 0),
       COALESCE((SELECT SUM(h.ALACAK) FROM cari_hareketler h WHERE h.CARINO = c.CARINO), 0),
       COALESCE(s.SATICIADI, ''), COALESCE(s.SATICITELEFON, ''), COALESCE(s.SATICIMAIL, '')
FROM cariler c LEFT JOIN saticilar s ON s.SATICINO = c.SATICINO
WHERE c.CARINO = ?;

-- name: people.rep_exists
SELECT 1 FROM saticilar WHERE SATICINO = ?;

-- name: people.user_by_name
SELECT SIRANO, MUSTERITIPI, COALESCE(CARINO, 0) FROM kullanicilar WHERE ADI = ?;

-- Binds: name, password, type, active, customer, representative, mail; NULL takes the default.
-- name: people.add_user
INSERT INTO kullanicilar(ADI, SIFRE, MUSTERITIPI, AKTIF, CARINO, SATICINO, MAIL)
VALUES(?, ?, COALESCE(?, 3), COALESCE(?, 1), ?, ?, COALESCE(?, ''))
RETURNING SIRANO;

-- Named binds; NULL keeps a field, a customer or representative changes only when its flag is 1.
-- name: people.update_user
UPDATE kullanicilar
SET SIFRE = COALESCE(:password, SIFRE),
    MUSTERITIPI = COALESCE(:type, MUSTERITIPI),
    AKTIF = COALESCE(:active, AKTIF),
    CARINO = CASE WHEN :setCustomer = 1 THEN :customer ELSE CARINO END,
    SATICINO = CASE WHEN :setRep = 1 THEN :rep ELSE SATICINO END,
    MAIL = COALESCE(:mail, MAIL)
WHERE ADI = :name;

-- name: people.users
SELECT k.SIRANO, k.ADI, k.MUSTERITIPI, k.AKTIF, COALESCE(k.CARINO, 0), COALESCE(c.CARIADI, ''),
       COALESCE(k.SATICINO, 0), k.MAIL, (SELECT COUNT(*) FROM makineler m WHERE m.KULLANICI = k.SIRANO)
FROM kullanicilar k LEFT JOIN cariler c ON c.CARINO = k.CARINO
ORDER BY k.SIRANO;

-- name: people.machine_owner
SELECT k.ADI FROM makineler m JOIN kullanicilar k ON k.SIRANO = m.KULLANICI WHERE m.BILGISAYARID = ?;

-- name: people.register_machine
INSERT INTO makineler(BILGISAYARID, KULLANICI, KAYITTARIHI) VALUES(?, ?, ?)
ON CONFLICT(BILGISAYARID) DO UPDATE SET KULLANICI = excluded.KULLANICI, KAYITTARIHI = excluded.KAYITTARIHI;

-- name: people.unregister_machine
DELETE FROM makineler WHERE BILGISAYARID = ?;

-- name: people.machines
SELECT m.BILGISAYARID, k.ADI, m.KAYITTARIHI FROM makineler m JOIN kullanicilar k ON k.SIRANO = m.KULLANICI
ORDER BY m.BILGISAYARID;

-- Whether people or items are in the store (the demo data goes only into an empty one).
-- name: people.store_holds_data
SELECT EXISTS (SELECT 1 FROM kullanicilar) OR EXISTS (SELECT 1 FROM cariler) OR EXISTS (SELECT 1 FROM stoklar);

-- ---- mails --------------------------------------------------------------------------------------

-- name: mails.add
INSERT INTO giden_mailler(YONTEM, BILGISAYARID, KULLANICI, ALICI, BASLIK, FIRMAADI, ADRES1, ADRES2, ILCE, SEHIR,
                          TELEFON, FAX, VD, VN, YETKILI, KULLANICIADI, SIFRE, MAIL, KARGOAMBAR, KONU, TARIH)
VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);

-- By position: number, date, method, state, machine, user, recipient, the fifteen texts, message, sent, error.
-- name: mails.list
SELECT g.SIRANO, g.TARIH, g.YONTEM, g.DURUM, g.BILGISAYARID, COALESCE(k.ADI, ''), g.ALICI,
       g.BASLIK, g.FIRMAADI, g.ADRES1, g.ADRES2, g.ILCE, g.SEHIR, g.TELEFON, g.FAX, g.VD, g.VN,
       g.YETKILI, g.KULLANICIADI, g.SIFRE, g.MAIL, g.KARGOAMBAR, g.KONU, g.GONDERIMTARIHI, g.HATA,
       g.DENEME, g.SONRAKI, g.MESAJID
FROM giden_mailler g LEFT JOIN kullanicilar k ON k.SIRANO = g.KULLANICI
ORDER BY g.SIRANO;

-- One mail, as mails.list gives it.
-- name: mails.get
SELECT g.SIRANO, g.TARIH, g.YONTEM, g.DURUM, g.BILGISAYARID, COALESCE(k.ADI, ''), g.ALICI,
       g.BASLIK, g.FIRMAADI, g.ADRES1, g.ADRES2, g.ILCE, g.SEHIR, g.TELEFON, g.FAX, g.VD, g.VN,
       g.YETKILI, g.KULLANICIADI, g.SIFRE, g.MAIL, g.KARGOAMBAR, g.KONU, g.GONDERIMTARIHI, g.HATA,
       g.DENEME, g.SONRAKI, g.MESAJID
FROM giden_mailler g LEFT JOIN kullanicilar k ON k.SIRANO = g.KULLANICI
WHERE g.SIRANO = ?;

-- The first waiting mail due now that no deliverer holds (or whose holder's lease ran out).
-- Binds: now, lease expiry (UTC, ISO).
-- name: mails.due
SELECT SIRANO FROM giden_mailler
WHERE DURUM = 0 AND (SONRAKI IS NULL OR SONRAKI <= ?) AND (ALAN IS NULL OR ALINMA < ?)
ORDER BY SIRANO LIMIT 1;

-- Binds: deliverer, now, Message-ID, number, lease expiry.
-- name: mails.take
UPDATE giden_mailler SET ALAN = ?, ALINMA = ?, MESAJID = COALESCE(MESAJID, ?)
WHERE SIRANO = ? AND DURUM = 0 AND (ALAN IS NULL OR ALINMA < ?) RETURNING SIRANO;

-- Binds: time sent, number, deliverer.
-- name: mails.delivered
UPDATE giden_mailler SET DURUM = 1, GONDERIMTARIHI = ?, HATA = '', DENEME = DENEME + 1, SONRAKI = NULL,
                         ALAN = NULL, ALINMA = NULL
WHERE SIRANO = ? AND ALAN = ?;

-- Binds: state (0 waiting, 2 given up), error, next attempt, number, deliverer.
-- name: mails.failed
UPDATE giden_mailler SET DURUM = ?, HATA = ?, DENEME = DENEME + 1, SONRAKI = ?, ALAN = NULL, ALINMA = NULL
WHERE SIRANO = ? AND ALAN = ?;

-- ---- catalogue: search ---------------------------------------------------------------------------

-- Active items one of whose folded codes equals the text. Binds: folded text, limit.
-- name: search.exact_code
SELECT DISTINCT k.STOKNO FROM stok_kod k JOIN stoklar s ON s.STOKNO = k.STOKNO
WHERE k.KOD = ? AND s.AKTIF = 1
ORDER BY k.STOKNO LIMIT ?;

-- Active items holding every long word (a trigram MATCH of quoted phrases) and every short word (a JSON
-- array, checked on the folded text of the candidates by velun_has_words(), which reads the array once
-- per run), by stock number. Binds: MATCH text, short words, limit. The index is never aliased, so that
-- a plan names it.
-- name: search.words
SELECT stok_arama.rowid FROM stok_arama JOIN stoklar s ON s.STOKNO = stok_arama.rowid
WHERE stok_arama MATCH ? AND s.AKTIF = 1 AND velun_has_words(stok_arama.METIN, ?)
ORDER BY stok_arama.rowid LIMIT ?;

-- Active items with a code that starts with a word of one or two characters, holding every short word
-- too, in stock-number order straight from the prefix index. Binds: prefix, short words, limit.
-- name: search.code_prefix
SELECT p.STOKNO FROM stok_kod_onek p JOIN stoklar s ON s.STOKNO = p.STOKNO
WHERE p.ONEK = ? AND s.AKTIF = 1
  AND velun_has_words((SELECT METIN FROM stok_arama WHERE stok_arama.rowid = p.STOKNO), ?)
ORDER BY p.STOKNO LIMIT ?;

-- The bulk-load bracket: while the row in stok_arama_askida exists the triggers keep out, and the index
-- is built once at the end, each code folded once.
-- name: search.suspend
INSERT INTO stok_arama_askida(ASKIDA) VALUES (1) ON CONFLICT(ASKIDA) DO NOTHING;

-- name: search.resume
DELETE FROM stok_arama_askida;

-- Emptied by dropping, as migration 0004 does; the definition is that migration's.
-- name: search.drop_text
DROP TABLE IF EXISTS stok_arama;

-- name: search.create_text
CREATE VIRTUAL TABLE stok_arama USING fts5(METIN, tokenize = 'trigram');

-- name: search.fill_text
INSERT INTO stok_arama(rowid, METIN)
SELECT s.STOKNO,
       velun_fold(s.BARKOD || char(31) || s.FINISHKOD || char(31) || s.PKOD || char(31) || s.DPKOD || char(31) ||
                  s.URETICIKODU || char(31) || s.ADI || char(31) || s.DIGERADI || char(31) || s.MARKA || char(31) ||
                  s.MODEL || char(31) || s.OZELKOD || char(31) ||
                  COALESCE((SELECT group_concat(o.OEMNO, char(31)) FROM stok_oem o WHERE o.STOKNO = s.STOKNO), ''))
FROM stoklar s;

-- name: search.optimize_text
INSERT INTO stok_arama(stok_arama) VALUES ('optimize');

-- name: search.clear_codes
DELETE FROM stok_kod;

-- name: search.clear_prefixes
DELETE FROM stok_kod_onek;

-- name: search.fill_codes
INSERT INTO stok_kod(KOD, STOKNO)
SELECT DISTINCT k.KOD, k.STOKNO
FROM (SELECT velun_fold(c.KOD) AS KOD, c.STOKNO
      FROM (SELECT STOKNO, BARKOD AS KOD FROM stoklar
            UNION ALL SELECT STOKNO, FINISHKOD FROM stoklar
            UNION ALL SELECT STOKNO, PKOD FROM stoklar
            UNION ALL SELECT STOKNO, DPKOD FROM stoklar
            UNION ALL SELECT STOKNO, URETICIKODU FROM stoklar
            UNION ALL SELECT o.STOKNO, o.OEMNO FROM stok_oem o JOIN stoklar s ON s.STOKNO = o.STOKNO) c) k
WHERE k.KOD <> ''
ORDER BY k.KOD, k.STOKNO;

-- name: search.fill_prefixes
INSERT INTO stok_kod_onek(ONEK, STOKNO)
SELECT substr(KOD, 1, 1), STOKNO FROM stok_kod
UNION SELECT substr(KOD, 1, 2), STOKNO FROM stok_kod WHERE length(KOD) >= 2
ORDER BY 1, 2;

-- ---- catalogue: items ----------------------------------------------------------------------------

-- The list columns of the stock numbers of a JSON array (bound twice: the same array at both binds), in
-- the array's order; by position, the fields of CatalogueItem. Set-based: each table is read once for
-- all the asked items (ids), in an aggregate per item joined to the rows. The states follow the rule of
-- the stok_depo_durum and stok_durum views; a warehouse without a row of the item falls back to the
-- item's supply state. The OEM numbers are read along the primary key (STOKNO, SIRA), so the list and
-- OEM1..OEM4 come in SIRA order (the plan shows no sort for that GROUP BY). The picture is only looked up
-- by its key; its bytes are not read.
-- name: items.rows
WITH ids(STOKNO) AS MATERIALIZED (SELECT value FROM json_each(?))
SELECT s.STOKNO, s.BARKOD, s.BARKODNO, s.FINISHKOD, s.PKOD, s.DPKOD,
       COALESCE(o.OEMLER, ''), COALESCE(o.OEM1, ''), COALESCE(o.OEM2, ''), COALESCE(o.OEM3, ''), COALESCE(o.OEM4, ''),
       s.URETICIKODU, s.ADI, s.DIGERADI, s.MARKA, s.MODEL, s.OZELKOD, s.ANAGRUP, s.BIRIM, s.KDV, s.FIYAT, s.ISK1,
       s.KAMPANYALI, s.KAMPFIYAT, s.YENI, r.STOKNO IS NOT NULL,
       CASE WHEN COALESCE(t.MIKTAR, 0) > 0 AND t.MIKTAR >= s.KRITIKMIKTAR THEN 1 WHEN COALESCE(t.MIKTAR, 0) > 0 THEN 2
            WHEN COALESCE(t.YOLDA, 0) > 0 THEN 3 WHEN s.TEDARIKDURUMU = 2 THEN 4 WHEN s.TEDARIKDURUMU = 1 THEN 5 ELSE 0 END,
       CASE WHEN COALESCE(t.IST_VAR, 0) = 0 THEN CASE s.TEDARIKDURUMU WHEN 2 THEN 4 WHEN 1 THEN 5 ELSE 0 END
            WHEN t.IST_MIKTAR > 0 AND t.IST_MIKTAR >= s.KRITIKMIKTAR THEN 1 WHEN t.IST_MIKTAR > 0 THEN 2
            WHEN t.IST_YOLDA > 0 THEN 3 WHEN s.TEDARIKDURUMU = 2 THEN 4 WHEN s.TEDARIKDURUMU = 1 THEN 5 ELSE 0 END,
       CASE WHEN COALESCE(t.ANT_VAR, 0) = 0 THEN CASE s.TEDARIKDURUMU WHEN 2 THEN 4 WHEN 1 THEN 5 ELSE 0 END
            WHEN t.ANT_MIKTAR > 0 AND t.ANT_MIKTAR >= s.KRITIKMIKTAR THEN 1 WHEN t.ANT_MIKTAR > 0 THEN 2
            WHEN t.ANT_YOLDA > 0 THEN 3 WHEN s.TEDARIKDURUMU = 2 THEN 4 WHEN s.TEDARIKDURUMU = 1 THEN 5 ELSE 0 END,
       COALESCE(t.MIKTAR, 0), COALESCE(t.IST_MIKTAR, 0), COALESCE(t.ANT_MIKTAR, 0),
       COALESCE(a.KALAN, 0), COALESCE(t.YOLDA, 0)
FROM json_each(?) j JOIN stoklar s ON s.STOKNO = j.value
LEFT JOIN (SELECT d.STOKNO, SUM(d.MIKTAR) AS MIKTAR, SUM(d.YOLDA) AS YOLDA,
                  SUM(w.DEPOADI = 'ISTANBUL') AS IST_VAR,
                  MAX(CASE WHEN w.DEPOADI = 'ISTANBUL' THEN d.MIKTAR END) AS IST_MIKTAR,
                  MAX(CASE WHEN w.DEPOADI = 'ISTANBUL' THEN d.YOLDA END) AS IST_YOLDA,
                  SUM(w.DEPOADI = 'ANTEP') AS ANT_VAR,
                  MAX(CASE WHEN w.DEPOADI = 'ANTEP' THEN d.MIKTAR END) AS ANT_MIKTAR,
                  MAX(CASE WHEN w.DEPOADI = 'ANTEP' THEN d.YOLDA END) AS ANT_YOLDA
           FROM stok_depo d JOIN depolar w ON w.DEPONO = d.DEPONO
           WHERE d.STOKNO IN (SELECT STOKNO FROM ids) GROUP BY d.STOKNO) t ON t.STOKNO = s.STOKNO
LEFT JOIN (SELECT STOKNO, group_concat(OEMNO, ' ') AS OEMLER,
                  MAX(CASE WHEN SIRA = 1 THEN OEMNO END) AS OEM1, MAX(CASE WHEN SIRA = 2 THEN OEMNO END) AS OEM2,
                  MAX(CASE WHEN SIRA = 3 THEN OEMNO END) AS OEM3, MAX(CASE WHEN SIRA = 4 THEN OEMNO END) AS OEM4
           FROM stok_oem WHERE STOKNO IN (SELECT STOKNO FROM ids) GROUP BY STOKNO) o ON o.STOKNO = s.STOKNO
LEFT JOIN (SELECT STOKNO, SUM(KALAN) AS KALAN FROM siparis_satirlari
           WHERE KALAN > 0 AND STOKNO IN (SELECT STOKNO FROM ids) GROUP BY STOKNO) a ON a.STOKNO = s.STOKNO
LEFT JOIN stok_resim r ON r.STOKNO = s.STOKNO
ORDER BY j.key;

-- name: items.picture
SELECT RESIM FROM stok_resim WHERE STOKNO = ?;

-- Newest first: the most recently added items have the highest numbers.
-- name: items.new
SELECT STOKNO FROM stoklar WHERE YENI = 1 AND AKTIF = 1 ORDER BY STOKNO DESC LIMIT ?;

-- name: items.campaign
SELECT s.STOKNO FROM stoklar s WHERE s.KAMPANYALI = 1 AND s.AKTIF = 1 AND s.KAMPFIYAT > 0
ORDER BY s.STOKNO LIMIT ?;

-- Campaign items with something to deliver: a state other than "Yok".
-- name: items.campaign_deliverable
SELECT s.STOKNO FROM stoklar s WHERE s.KAMPANYALI = 1 AND s.AKTIF = 1 AND s.KAMPFIYAT > 0
  AND (s.TEDARIKDURUMU <> 0
       OR (SELECT SUM(d.MIKTAR) FROM stok_depo d WHERE d.STOKNO = s.STOKNO) > 0
       OR (SELECT SUM(d.YOLDA) FROM stok_depo d WHERE d.STOKNO = s.STOKNO) > 0)
ORDER BY s.STOKNO LIMIT ?;

-- ---- catalogue: import ---------------------------------------------------------------------------

-- name: items.warehouses
SELECT DEPONO, DEPOADI FROM depolar ORDER BY DEPONO;

-- name: items.by_barcode
SELECT STOKNO FROM stoklar WHERE BARKOD = ?;

-- name: items.add
INSERT INTO stoklar(BARKOD, ADI, FIYAT) VALUES(?, ?, ?) RETURNING STOKNO;

-- Named binds, one per column an import may set besides the barcode (NULL keeps the column), and :stokno.
-- name: items.update
UPDATE stoklar
SET ADI = COALESCE(:ADI, ADI), FINISHKOD = COALESCE(:FINISHKOD, FINISHKOD),
    PKOD = COALESCE(:PKOD, PKOD), DPKOD = COALESCE(:DPKOD, DPKOD), URETICIKODU = COALESCE(:URETICIKODU, URETICIKODU),
    DIGERADI = COALESCE(:DIGERADI, DIGERADI), MARKA = COALESCE(:MARKA, MARKA), MODEL = COALESCE(:MODEL, MODEL),
    OZELKOD = COALESCE(:OZELKOD, OZELKOD), ANAGRUP = COALESCE(:ANAGRUP, ANAGRUP), ALTGRUP = COALESCE(:ALTGRUP, ALTGRUP),
    DEPARTMAN = COALESCE(:DEPARTMAN, DEPARTMAN), RENK = COALESCE(:RENK, RENK), BEDEN = COALESCE(:BEDEN, BEDEN),
    BIRIM = COALESCE(:BIRIM, BIRIM), BARKODNO = COALESCE(:BARKODNO, BARKODNO), KDV = COALESCE(:KDV, KDV),
    FIYAT = COALESCE(:FIYAT, FIYAT), ISK1 = COALESCE(:ISK1, ISK1), ISK2 = COALESCE(:ISK2, ISK2),
    ISK3 = COALESCE(:ISK3, ISK3), ISK4 = COALESCE(:ISK4, ISK4), KAMPANYALI = COALESCE(:KAMPANYALI, KAMPANYALI),
    KAMPFIYAT = COALESCE(:KAMPFIYAT, KAMPFIYAT), YENI = COALESCE(:YENI, YENI),
    TEDARIKDURUMU = COALESCE(:TEDARIKDURUMU, TEDARIKDURUMU), KRITIKMIKTAR = COALESCE(:KRITIKMIKTAR, KRITIKMIKTAR)
WHERE STOKNO = :stokno;

-- name: items.delete_oems
DELETE FROM stok_oem WHERE STOKNO = ?;

-- name: items.add_oem
INSERT INTO stok_oem(STOKNO, SIRA, OEMNO) VALUES(?, ?, ?);

-- name: items.set_quantity
INSERT INTO stok_depo(STOKNO, DEPONO, MIKTAR) VALUES(?, ?, ?)
ON CONFLICT(STOKNO, DEPONO) DO UPDATE SET MIKTAR = excluded.MIKTAR;

-- name: items.set_on_the_way
INSERT INTO stok_depo(STOKNO, DEPONO, YOLDA) VALUES(?, ?, ?)
ON CONFLICT(STOKNO, DEPONO) DO UPDATE SET YOLDA = excluded.YOLDA;

-- Every item has a row in every warehouse, so its state there is defined.
-- name: items.fill_warehouses
INSERT INTO stok_depo(STOKNO, DEPONO) SELECT ?, DEPONO FROM depolar WHERE true
ON CONFLICT(STOKNO, DEPONO) DO NOTHING;

-- ---- accounts ------------------------------------------------------------------------------------

-- name: accounts.tolerance
SELECT VADEKONTROLGUN FROM cariler WHERE CARINO = ?;

-- name: accounts.credit
SELECT COALESCE(SUM(ALACAK), 0) FROM cari_hareketler WHERE CARINO = ?;

-- Oldest first: payments settle them in this order.
-- name: accounts.debts
SELECT BORC, VADETARIHI FROM cari_hareketler WHERE CARINO = ? AND BORC > 0
ORDER BY COALESCE(VADETARIHI, TARIH), TARIH, IDNO;

-- ---- reports -------------------------------------------------------------------------------------
-- Dates are ISO texts; a day's upper bound is the next day, not included. Amounts come in kuruş, each
-- movement or line rounded to the kuruş on its own (a sum of them is then exact).

-- The user of a record number; by position, as people.machine_user.
-- name: reports.user
SELECT k.SIRANO, k.ADI, k.SIFRE, k.MAIL, k.MUSTERITIPI, k.AKTIF,
       COALESCE(c.CARINO, 0), COALESCE(c.CARIADI, ''), COALESCE(c.CARIKOD, ''), COALESCE(c.AKTIF, 1),
       COALESCE(s.SATICINO, 0), COALESCE(s.SATICIADI, ''), COALESCE(s.SATICITELEFON, ''), COALESCE(s.SATICIMAIL, '')
FROM kullanicilar k
LEFT JOIN cariler c ON c.CARINO = k.CARINO
LEFT JOIN saticilar s ON s.SATICINO = CASE WHEN k.MUSTERITIPI IN (1, 2) THEN COALESCE(k.SATICINO, c.SATICINO)
                                           ELSE COALESCE(c.SATICINO, k.SATICINO) END
WHERE k.SIRANO = ?;

-- By position: the fields of ReportCustomer in their order (the next two statements too).
-- name: reports.customer
SELECT c.CARINO, c.CARIKOD, c.CARIADI, c.YETKILI, c.ADRES1, c.ADRES2, c.ILCE, c.SEHIR,
       c.TEL1, c.TEL2, c.GSM, c.FAX1, c.EMAIL, c.VERGIDAIRESI, c.VERGINO,
       COALESCE(s.SATICINO, 0), COALESCE(s.SATICIADI, ''), COALESCE(s.SATICITELEFON, ''),
       c.INDIRIM, c.VADE, c.VADEKONTROLGUN, c.AKTIF
FROM cariler c LEFT JOIN saticilar s ON s.SATICINO = c.SATICINO
WHERE c.CARINO = ?;

-- Every customer, by code. Binds: limit.
-- name: reports.customers
SELECT c.CARINO, c.CARIKOD, c.CARIADI, c.YETKILI, c.ADRES1, c.ADRES2, c.ILCE, c.SEHIR,
       c.TEL1, c.TEL2, c.GSM, c.FAX1, c.EMAIL, c.VERGIDAIRESI, c.VERGINO,
       COALESCE(s.SATICINO, 0), COALESCE(s.SATICIADI, ''), COALESCE(s.SATICITELEFON, ''),
       c.INDIRIM, c.VADE, c.VADEKONTROLGUN, c.AKTIF
FROM cariler c LEFT JOIN saticilar s ON s.SATICINO = c.SATICINO
ORDER BY c.CARIKOD LIMIT ?;

-- The customers of one representative, by code. Binds: representative, limit.
-- name: reports.customers_of_rep
SELECT c.CARINO, c.CARIKOD, c.CARIADI, c.YETKILI, c.ADRES1, c.ADRES2, c.ILCE, c.SEHIR,
       c.TEL1, c.TEL2, c.GSM, c.FAX1, c.EMAIL, c.VERGIDAIRESI, c.VERGINO,
       COALESCE(s.SATICINO, 0), COALESCE(s.SATICIADI, ''), COALESCE(s.SATICITELEFON, ''),
       c.INDIRIM, c.VADE, c.VADEKONTROLGUN, c.AKTIF
FROM cariler c LEFT JOIN saticilar s ON s.SATICINO = c.SATICINO
WHERE c.SATICINO = ?
ORDER BY c.CARIKOD LIMIT ?;

-- name: reports.reps_named
SELECT SATICINO FROM saticilar WHERE SATICIADI = ? ORDER BY SATICINO;

-- In the order payments settle debts, as accounts.debts. Binds: customer, first day not included.
-- name: reports.movements
SELECT TARIH, VADETARIHI, CAST(ROUND(BORC * 100) AS INTEGER), CAST(ROUND(ALACAK * 100) AS INTEGER)
FROM cari_hareketler WHERE CARINO = ? AND TARIH < ?
ORDER BY COALESCE(VADETARIHI, TARIH), TARIH, IDNO;

-- Item code: the finish code, or the line's barcode when the item has none. Binds: customer, first day
-- not included, limit.
-- name: reports.open_lines
SELECT o.IDNO, o.TARIH, o.DURUM, d.DURUMADI, COALESCE(NULLIF(st.FINISHKOD, ''), l.BARKOD), l.STOKADI,
       l.MIKTAR, l.TESLIMEDILEN, l.IPTALEDILEN, l.KALAN, l.BIRIMFIYAT, l.INDIRIMORANI1, l.KDV
FROM siparisler o
JOIN siparis_durumlari d ON d.DURUMNO = o.DURUM
JOIN siparis_satirlari l ON l.IDNO = o.IDNO
LEFT JOIN stoklar st ON st.STOKNO = l.STOKNO
WHERE o.CARINO = ? AND o.TARIH < ? AND l.KALAN > 0
ORDER BY o.TARIH, o.IDNO, l.SIRANO LIMIT ?;

-- Invoices by their account movement's date. Binds: customer, first day, first day not included, limit.
-- name: reports.invoices
SELECT f.TARIH, f.HAREKETTIPI, COALESCE(s.SATICIADI, ''), CAST(ROUND(f.KDVDAHIL * 100) AS INTEGER)
FROM cari_hareketler h JOIN faturalar f ON f.IDNO = h.IDNO
LEFT JOIN saticilar s ON s.SATICINO = f.SATICINO
WHERE h.CARINO = ? AND h.TARIH >= ? AND h.TARIH < ?
ORDER BY h.TARIH, h.IDNO LIMIT ?;

-- An order's representative: the one of the user who placed it when that is a representative, otherwise
-- the customer's. Binds: customer, first day, first day not included, limit.
-- name: reports.orders
SELECT o.TARIH, COALESCE(s.SATICIADI, ''),
       (SELECT COALESCE(SUM(CAST(ROUND(l.KDVLITUTAR * 100) AS INTEGER)), 0) FROM siparis_satirlari l WHERE l.IDNO = o.IDNO)
FROM siparisler o JOIN cariler c ON c.CARINO = o.CARINO
LEFT JOIN kullanicilar k ON k.SIRANO = o.VERENIDNO
LEFT JOIN saticilar s ON s.SATICINO = CASE WHEN k.MUSTERITIPI IN (1, 2) AND k.SATICINO IS NOT NULL
                                           THEN k.SATICINO ELSE c.SATICINO END
WHERE o.CARINO = ? AND o.TARIH >= ? AND o.TARIH < ?
ORDER BY o.TARIH, o.IDNO LIMIT ?;

-- ---- basket --------------------------------------------------------------------------------------

-- By position: the fields of ItemTerms. Binds: customer, stock number; active items only.
-- name: basket.item_terms
SELECT s.BARKOD, s.ADI, s.FIYAT, s.KDV, s.KAMPANYALI, s.KAMPFIYAT, s.ISK1,
       COALESCE((SELECT INDIRIM FROM cariler WHERE CARINO = ?), 0)
FROM stoklar s WHERE s.STOKNO = ? AND s.AKTIF = 1;

-- name: basket.line_of_item
SELECT SIRANO, MIKTAR FROM sepet WHERE CARINO = ? AND STOKNO = ? ORDER BY SIRANO LIMIT 1;

-- name: basket.line_item
SELECT STOKNO FROM sepet WHERE SIRANO = ? AND CARINO = ?;

-- name: basket.line_customer
SELECT CARINO FROM sepet WHERE SIRANO = ?;

-- name: basket.add_line
INSERT INTO sepet(CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, INDIRIMORANI1, KDV, KAMPANYALI, TUTAR,
                  INDIRIMTUTAR, NETBIRIMFIYAT, NETTUTAR, VERGITUTARI, KDVLITUTAR, SEC, VERENIDNO, TARIH)
VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?);

-- An add selects the line (the mark bound as 1); a change keeps the user's mark (0).
-- name: basket.update_line
UPDATE sepet SET BARKOD = ?, STOKADI = ?, MIKTAR = ?, BIRIMFIYAT = ?, INDIRIMORANI1 = ?, KDV = ?, KAMPANYALI = ?,
                 TUTAR = ?, INDIRIMTUTAR = ?, NETBIRIMFIYAT = ?, NETTUTAR = ?, VERGITUTARI = ?, KDVLITUTAR = ?,
                 SEC = CASE WHEN ? = 1 THEN 1 ELSE SEC END, VERENIDNO = ?
WHERE SIRANO = ?;

-- The basket as the client lists it; columns by name. DURUM is the Istanbul warehouse's state (its
-- column is headed ISTANBUL), ANTEP the other's, each from the line's own warehouse row: only the
-- basket's items are read.
-- name: basket.lines
SELECT b.SEC AS SEC,
       CASE WHEN d1.STOKNO IS NULL THEN 0
            WHEN d1.MIKTAR > 0 AND d1.MIKTAR >= s.KRITIKMIKTAR THEN 1 WHEN d1.MIKTAR > 0 THEN 2
            WHEN d1.YOLDA > 0 THEN 3 WHEN s.TEDARIKDURUMU = 2 THEN 4 WHEN s.TEDARIKDURUMU = 1 THEN 5 ELSE 0 END AS DURUM,
       CASE WHEN d2.STOKNO IS NULL THEN 0
            WHEN d2.MIKTAR > 0 AND d2.MIKTAR >= s.KRITIKMIKTAR THEN 1 WHEN d2.MIKTAR > 0 THEN 2
            WHEN d2.YOLDA > 0 THEN 3 WHEN s.TEDARIKDURUMU = 2 THEN 4 WHEN s.TEDARIKDURUMU = 1 THEN 5 ELSE 0 END AS ANTEP,
       b.TARIH AS VERILISTARIHI, b.SIRANO AS SIRANO, 0 AS SIPARISNO, b.CARINO AS CARINO, b.TARIH AS TARIH,
       0 AS AKTAR, b.STOKNO AS STOKNO, b.BARKOD AS BARKOD, s.FINISHKOD AS FINISHKOD,
       COALESCE((SELECT group_concat(OEMNO, ' ') FROM (SELECT OEMNO FROM stok_oem o WHERE o.STOKNO = b.STOKNO
                                                        ORDER BY o.SIRA)), '') AS OEMNO,
       b.STOKADI AS STOKADI, b.MIKTAR AS MIKTAR, b.BIRIMFIYAT AS BIRIMFIYAT, b.TUTAR AS TUTAR,
       b.INDIRIMORANI1 AS INDIRIMORANI1, b.INDIRIMORANI2 AS INDIRIMORANI2, b.INDIRIMORANI3 AS INDIRIMORANI3,
       b.INDIRIMTUTAR AS INDIRIMTUTAR, b.NETBIRIMFIYAT AS NETBIRIMFIYAT, b.KDV AS KDV, b.VERGITUTARI AS VERGITUTARI,
       b.NETTUTAR AS NETTUTAR, b.KDVLITUTAR AS KDVLITUTAR, b.KUR AS KUR, b.KURTL AS KURTL,
       b.VERENIDNO AS VERENIDNO, substr(b.TARIH, 12, 5) AS SAAT, 0 AS TESLIMID, 0 AS KARGOID,
       b.ACIKLAMA AS ACIKLAMA, 0 AS IDNO, b.VERENIDNO AS VERENSIRANO, COALESCE(k.ADI, '') AS VEREN,
       c.CARIKOD AS CARIKOD, c.CARIADI AS CARIADI,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = b.STOKNO AND SIRA = 1), '') AS OEM1,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = b.STOKNO AND SIRA = 2), '') AS OEM2,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = b.STOKNO AND SIRA = 3), '') AS OEM3,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = b.STOKNO AND SIRA = 4), '') AS OEM4,
       b.STOKNO AS STOK_STOKNO, s.URETICIKODU AS URETICIKODU, s.DIGERADI AS DIGERADI, s.DPKOD AS DPKOD,
       s.MARKA AS MARKA, s.MODEL AS MODEL, s.ANAGRUP AS ANAGRUP, s.OZELKOD AS OZELKOD, s.PKOD AS PKOD,
       COALESCE((SELECT SUM(l.KALAN) FROM siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO
                 WHERE o.CARINO = b.CARINO AND l.STOKNO = b.STOKNO), 0) AS KALAN
FROM sepet b JOIN stoklar s ON s.STOKNO = b.STOKNO JOIN cariler c ON c.CARINO = b.CARINO
LEFT JOIN kullanicilar k ON k.SIRANO = b.VERENIDNO
LEFT JOIN stok_depo d1 ON d1.STOKNO = b.STOKNO AND d1.DEPONO = 1
LEFT JOIN stok_depo d2 ON d2.STOKNO = b.STOKNO AND d2.DEPONO = 2
WHERE b.CARINO = ?
ORDER BY b.SIRANO;

-- Binds: note, user, date, line.
-- name: basket.log_deleted_line
INSERT INTO sepet_silinenler(CARINO, STOKNO, MIKTAR, ACIKLAMA, SILEN, TARIH)
SELECT CARINO, STOKNO, MIKTAR, ?, ?, ? FROM sepet WHERE SIRANO = ?;

-- name: basket.delete_line
DELETE FROM sepet WHERE SIRANO = ?;

-- Binds: note, user, date, customer.
-- name: basket.log_deleted_all
INSERT INTO sepet_silinenler(CARINO, STOKNO, MIKTAR, ACIKLAMA, SILEN, TARIH)
SELECT CARINO, STOKNO, MIKTAR, ?, ?, ? FROM sepet WHERE CARINO = ?;

-- name: basket.delete_all
DELETE FROM sepet WHERE CARINO = ?;

-- name: basket.mark_line
UPDATE sepet SET SEC = ? WHERE SIRANO = ?;

-- name: basket.has_selected
SELECT 1 FROM sepet WHERE CARINO = ? AND SEC = 1 LIMIT 1;

-- ---- orders --------------------------------------------------------------------------------------

-- Identifier first, name second: the client reads these two by position. Columns by name.
-- name: orders.delivery_options
SELECT SIRANO AS SIRANO, ADI AS ADI FROM teslim_secenekleri WHERE AKTIF = 1 ORDER BY SIRA, SIRANO;

-- name: orders.cargo_kinds
SELECT SIRANO AS SIRANO, ADI AS ADI FROM kargo_turleri WHERE AKTIF = 1 ORDER BY SIRA, SIRANO;

-- name: orders.cargo_firms
SELECT ADI AS ADI, SIRANO AS SIRANO, UYARI AS UYARI FROM kargo_firmalari WHERE KARGOTURU = ? AND AKTIF = 1
ORDER BY SIRA, SIRANO;

-- name: orders.delivery_option_active
SELECT 1 FROM teslim_secenekleri WHERE SIRANO = ? AND AKTIF = 1;

-- name: orders.cargo_kind_active
SELECT 1 FROM kargo_turleri WHERE SIRANO = ? AND AKTIF = 1;

-- Binds: firm, kind.
-- name: orders.cargo_firm_active
SELECT 1 FROM kargo_firmalari WHERE SIRANO = ? AND KARGOTURU = ? AND AKTIF = 1;

-- Binds: customer, date, user, delivery, cargo kind, cargo firm, note. A new order is "Alındı".
-- name: orders.add
INSERT INTO siparisler(CARINO, TARIH, VERENIDNO, TESLIMID, KARGOID, KARGOFIRMAID, DURUM, VERENINNOTU)
VALUES(?, ?, ?, ?, ?, ?, (SELECT DURUMNO FROM siparis_durumlari WHERE DURUMADI = 'Alındı'), ?)
RETURNING IDNO;

-- The selected basket lines of a customer as lines of an order. Binds: order, date, customer.
-- name: orders.add_lines_from_basket
INSERT INTO siparis_satirlari(IDNO, STOKNO, BARKOD, STOKADI, MIKTAR, ILKFIYAT, BIRIMFIYAT, INDIRIMORANI1,
                              INDIRIMORANI2, INDIRIMORANI3, KDV, KAMPANYALI, TUTAR, INDIRIMTUTAR, NETBIRIMFIYAT,
                              NETTUTAR, VERGITUTARI, KDVLITUTAR, KALAN, SEPETSIRANO, VERENIDNO, VERILISTARIHI,
                              ACIKLAMA)
SELECT ?, b.STOKNO, b.BARKOD, b.STOKADI, b.MIKTAR, s.FIYAT, b.BIRIMFIYAT, b.INDIRIMORANI1, b.INDIRIMORANI2,
       b.INDIRIMORANI3, b.KDV, b.KAMPANYALI, b.TUTAR, b.INDIRIMTUTAR, b.NETBIRIMFIYAT, b.NETTUTAR, b.VERGITUTARI,
       b.KDVLITUTAR, b.MIKTAR, b.SIRANO, b.VERENIDNO, ?, b.ACIKLAMA
FROM sepet b JOIN stoklar s ON s.STOKNO = b.STOKNO
WHERE b.CARINO = ? AND b.SEC = 1
ORDER BY b.SIRANO;

-- name: orders.remove_ordered_lines
DELETE FROM sepet WHERE CARINO = ? AND SEC = 1;

-- The states an order goes through, in their order.
-- name: orders.states
SELECT DURUMNO, DURUMADI FROM siparis_durumlari ORDER BY DURUMNO;

-- name: orders.header
SELECT o.IDNO, o.CARINO, c.CARIADI, o.TARIH, o.DURUM, d.DURUMADI
FROM siparisler o JOIN cariler c ON c.CARINO = o.CARINO JOIN siparis_durumlari d ON d.DURUMNO = o.DURUM
WHERE o.IDNO = ?;

-- name: orders.line_states
SELECT SIRANO, STOKNO, BARKOD, STOKADI, MIKTAR, TESLIMEDILEN, IPTALEDILEN, KALAN
FROM siparis_satirlari WHERE IDNO = ? ORDER BY SIRANO;

-- A customer's orders with the sums of their lines, oldest first.
-- name: orders.of_customer
SELECT o.IDNO, o.CARINO, c.CARIADI, o.TARIH, o.DURUM, d.DURUMADI,
       COALESCE(SUM(l.MIKTAR), 0), COALESCE(SUM(l.TESLIMEDILEN), 0), COALESCE(SUM(l.IPTALEDILEN), 0),
       COALESCE(SUM(l.KALAN), 0)
FROM siparisler o JOIN cariler c ON c.CARINO = o.CARINO JOIN siparis_durumlari d ON d.DURUMNO = o.DURUM
LEFT JOIN siparis_satirlari l ON l.IDNO = o.IDNO
WHERE o.CARINO = ?
GROUP BY o.IDNO, o.CARINO, c.CARIADI, o.TARIH, o.DURUM, d.DURUMADI
ORDER BY o.TARIH, o.IDNO;

-- Binds: new state, order, the state it must be in.
-- name: orders.set_state
UPDATE siparisler SET DURUM = ? WHERE IDNO = ? AND DURUM = ?;

-- Binds: order, old state, new state, who, date.
-- name: orders.log_state
INSERT INTO siparis_hareketleri(IDNO, ISLEM, ESKIDURUM, YENIDURUM, ISLEYEN, TARIH) VALUES(?, 'DURUM', ?, ?, ?, ?);

-- A delivery of a line: only of what is still open. Binds: quantity, quantity, line, order, quantity.
-- name: orders.deliver_line
UPDATE siparis_satirlari SET TESLIMEDILEN = TESLIMEDILEN + ?, KALAN = MIKTAR - IPTALEDILEN - (TESLIMEDILEN + ?)
WHERE SIRANO = ? AND IDNO = ? AND KALAN >= ?;

-- Binds: order, line, quantity, who, date.
-- name: orders.log_delivery
INSERT INTO siparis_hareketleri(IDNO, SATIRNO, ISLEM, MIKTAR, ISLEYEN, TARIH) VALUES(?, ?, 'TESLIM', ?, ?, ?);

-- A customer's orders, newest first, with the sums of their lines: VERGI the tax, NETTUTAR the net
-- amount, TUTAR the amount with tax (of what was ordered).
-- name: orders.list
SELECT o.CARINO AS CARINO, o.IDNO AS IDNO, o.TARIH AS TARIH, o.KUR AS KUR, o.KURTL AS KURTL,
       COALESCE(o.VERENIDNO, 0) AS VERENIDNO, COALESCE(kt.ADI, '') AS KARGO, COALESCE(t.ADI, '') AS TESLIM,
       COALESCE(k.ADI, '') AS VEREN, c.CARIKOD AS CARIKOD, c.CARIADI AS CARIADI,
       COALESCE((SELECT SUM(x.VERGITUTARI) FROM siparis_satirlari x WHERE x.IDNO = o.IDNO), 0) AS VERGI, COALESCE((SELECT SUM(x.NETTUTAR) FROM siparis_satirlari x WHERE x.IDNO = o.IDNO), 0) AS NETTUTAR, COALESCE((SELECT SUM(x.KDVLITUTAR) FROM siparis_satirlari x WHERE x.IDNO = o.IDNO), 0) AS TUTAR,
       d.DURUMADI AS DURUM, COALESCE(f.ADI, '') AS KARGOADI, o.VERENINNOTU AS VERENINNOTU,
       o.ALANNOTU AS ALANNOTU, o.SATICINOTU AS SATICINOTU
FROM siparisler o JOIN cariler c ON c.CARINO = o.CARINO JOIN siparis_durumlari d ON d.DURUMNO = o.DURUM
LEFT JOIN kullanicilar k ON k.SIRANO = o.VERENIDNO
LEFT JOIN teslim_secenekleri t ON t.SIRANO = o.TESLIMID LEFT JOIN kargo_turleri kt ON kt.SIRANO = o.KARGOID
LEFT JOIN kargo_firmalari f ON f.SIRANO = o.KARGOFIRMAID

WHERE o.CARINO = ?
ORDER BY o.TARIH DESC, o.IDNO DESC;

-- The footer of an order: its state, delivery, cargo kind and firm, who placed it and the three notes.
-- name: orders.footer
SELECT d.DURUMADI, COALESCE(t.ADI, ''), COALESCE(kt.ADI, ''), COALESCE(f.ADI, ''), COALESCE(k.ADI, ''),
       o.VERENINNOTU, o.ALANNOTU, o.SATICINOTU
FROM siparisler o JOIN siparis_durumlari d ON d.DURUMNO = o.DURUM
LEFT JOIN kullanicilar k ON k.SIRANO = o.VERENIDNO
LEFT JOIN teslim_secenekleri t ON t.SIRANO = o.TESLIMID LEFT JOIN kargo_turleri kt ON kt.SIRANO = o.KARGOID
LEFT JOIN kargo_firmalari f ON f.SIRANO = o.KARGOFIRMAID
WHERE o.IDNO = ?;

-- The lines of one order with their item and quantities, in line order.
-- name: orders.lines_of_order
SELECT l.VERILISTARIHI AS VERILISTARIHI,
       l.SIRANO AS SIRANO,
       o.IDNO AS SIPARISNO,
       o.CARINO AS CARINO,
       o.TARIH AS TARIH,
       0 AS AKTAR,
       l.STOKNO AS STOKNO,
       l.BARKOD AS BARKOD,
       s.FINISHKOD AS FINISHKOD,
       COALESCE((SELECT group_concat(OEMNO, ' ') FROM (SELECT OEMNO FROM stok_oem x WHERE x.STOKNO = l.STOKNO ORDER BY x.SIRA)), '') AS OEMNO,
       l.STOKADI AS STOKADI,
       l.MIKTAR AS MIKTAR,
       l.ILKFIYAT AS ILKFIYAT,
       l.BIRIMFIYAT AS BIRIMFIYAT,
       l.TUTAR AS TUTAR,
       l.INDIRIMORANI1 AS INDIRIMORANI1,
       l.INDIRIMORANI2 AS INDIRIMORANI2,
       l.INDIRIMORANI3 AS INDIRIMORANI3,
       l.INDIRIMTUTAR AS INDIRIMTUTAR,
       l.NETBIRIMFIYAT AS NETBIRIMFIYAT,
       l.KDV AS KDV,
       l.VERGITUTARI AS VERGITUTARI,
       l.NETTUTAR AS NETTUTAR,
       l.KDVLITUTAR AS KDVLITUTAR,
       o.KUR AS KUR,
       o.KURTL AS KURTL,
       l.VERENIDNO AS VERENIDNO,
       substr(l.VERILISTARIHI, 12, 5) AS SAAT,
       COALESCE(t.ADI, '') AS TESLIM,
       COALESCE(kt.ADI, '') AS KARGO,
       COALESCE(o.TESLIMID, 0) AS TESLIMID,
       COALESCE(o.KARGOID, 0) AS KARGOID,
       l.ACIKLAMA AS ACIKLAMA,
       o.IDNO AS IDNO,
       l.VERENIDNO AS VERENSIRANO,
       COALESCE(k.ADI, '') AS VEREN,
       c.CARIKOD AS CARIKOD,
       c.CARIADI AS CARIADI,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 1), '') AS OEM1,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 2), '') AS OEM2,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 3), '') AS OEM3,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 4), '') AS OEM4,
       l.STOKNO AS STOK_STOKNO,
       s.URETICIKODU AS URETICIKODU,
       s.DIGERADI AS DIGERADI,
       s.DPKOD AS DPKOD,
       s.MARKA AS MARKA,
       s.MODEL AS MODEL,
       s.ANAGRUP AS ANAGRUP,
       s.OZELKOD AS OZELKOD,
       s.PKOD AS PKOD,
       l.TESLIMEDILEN AS TESLIMEDILEN,
       l.IPTALEDILEN AS IPTALEDILEN,
       l.KALAN AS KALAN,
       CASE WHEN d1.STOKNO IS NULL THEN 0 WHEN d1.MIKTAR > 0 AND d1.MIKTAR >= s.KRITIKMIKTAR THEN 1 WHEN d1.MIKTAR > 0 THEN 2 WHEN d1.YOLDA > 0 THEN 3 WHEN s.TEDARIKDURUMU = 2 THEN 4 WHEN s.TEDARIKDURUMU = 1 THEN 5 ELSE 0 END AS DURUM,
       l.SIRANO AS STOKHAR_NO,
       COALESCE((SELECT SUM(w.MIKTAR) FROM stok_depo w WHERE w.STOKNO = l.STOKNO), 0) AS ELDEKI,
       COALESCE((SELECT SUM(a.KALAN) FROM siparis_satirlari a WHERE a.STOKNO = l.STOKNO AND a.KALAN > 0), 0) AS ALINANSIPARIS,
       COALESCE((SELECT SUM(w.YOLDA) FROM stok_depo w WHERE w.STOKNO = l.STOKNO), 0) AS VERILENSIPARIS
FROM siparisler o JOIN siparis_satirlari l ON l.IDNO = o.IDNO
JOIN stoklar s ON s.STOKNO = l.STOKNO JOIN cariler c ON c.CARINO = o.CARINO
LEFT JOIN kullanicilar k ON k.SIRANO = l.VERENIDNO
LEFT JOIN teslim_secenekleri t ON t.SIRANO = o.TESLIMID LEFT JOIN kargo_turleri kt ON kt.SIRANO = o.KARGOID
LEFT JOIN stok_depo d1 ON d1.STOKNO = l.STOKNO AND d1.DEPONO = 1
WHERE o.IDNO = ?
ORDER BY l.SIRANO;

-- Every order line of a customer, newest order first.
-- name: orders.lines_of_customer
SELECT l.VERILISTARIHI AS VERILISTARIHI,
       l.SIRANO AS SIRANO,
       o.IDNO AS SIPARISNO,
       o.CARINO AS CARINO,
       o.TARIH AS TARIH,
       0 AS AKTAR,
       l.STOKNO AS STOKNO,
       l.BARKOD AS BARKOD,
       s.FINISHKOD AS FINISHKOD,
       COALESCE((SELECT group_concat(OEMNO, ' ') FROM (SELECT OEMNO FROM stok_oem x WHERE x.STOKNO = l.STOKNO ORDER BY x.SIRA)), '') AS OEMNO,
       l.STOKADI AS STOKADI,
       l.MIKTAR AS MIKTAR,
       l.ILKFIYAT AS ILKFIYAT,
       l.BIRIMFIYAT AS BIRIMFIYAT,
       l.TUTAR AS TUTAR,
       l.INDIRIMORANI1 AS INDIRIMORANI1,
       l.INDIRIMORANI2 AS INDIRIMORANI2,
       l.INDIRIMORANI3 AS INDIRIMORANI3,
       l.INDIRIMTUTAR AS INDIRIMTUTAR,
       l.NETBIRIMFIYAT AS NETBIRIMFIYAT,
       l.KDV AS KDV,
       l.VERGITUTARI AS VERGITUTARI,
       l.NETTUTAR AS NETTUTAR,
       l.KDVLITUTAR AS KDVLITUTAR,
       o.KUR AS KUR,
       o.KURTL AS KURTL,
       l.VERENIDNO AS VERENIDNO,
       substr(l.VERILISTARIHI, 12, 5) AS SAAT,
       COALESCE(t.ADI, '') AS TESLIM,
       COALESCE(kt.ADI, '') AS KARGO,
       COALESCE(o.TESLIMID, 0) AS TESLIMID,
       COALESCE(o.KARGOID, 0) AS KARGOID,
       l.ACIKLAMA AS ACIKLAMA,
       o.IDNO AS IDNO,
       l.VERENIDNO AS VERENSIRANO,
       COALESCE(k.ADI, '') AS VEREN,
       c.CARIKOD AS CARIKOD,
       c.CARIADI AS CARIADI,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 1), '') AS OEM1,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 2), '') AS OEM2,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 3), '') AS OEM3,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 4), '') AS OEM4,
       l.STOKNO AS STOK_STOKNO,
       s.URETICIKODU AS URETICIKODU,
       s.DIGERADI AS DIGERADI,
       s.DPKOD AS DPKOD,
       s.MARKA AS MARKA,
       s.MODEL AS MODEL,
       s.ANAGRUP AS ANAGRUP,
       s.OZELKOD AS OZELKOD,
       s.PKOD AS PKOD,
       l.TESLIMEDILEN AS TESLIMEDILEN,
       l.IPTALEDILEN AS IPTALEDILEN,
       l.KALAN AS KALAN,
       CASE WHEN d1.STOKNO IS NULL THEN 0 WHEN d1.MIKTAR > 0 AND d1.MIKTAR >= s.KRITIKMIKTAR THEN 1 WHEN d1.MIKTAR > 0 THEN 2 WHEN d1.YOLDA > 0 THEN 3 WHEN s.TEDARIKDURUMU = 2 THEN 4 WHEN s.TEDARIKDURUMU = 1 THEN 5 ELSE 0 END AS DURUM,
       l.SIRANO AS STOKHAR_NO,
       COALESCE((SELECT SUM(w.MIKTAR) FROM stok_depo w WHERE w.STOKNO = l.STOKNO), 0) AS ELDEKI,
       COALESCE((SELECT SUM(a.KALAN) FROM siparis_satirlari a WHERE a.STOKNO = l.STOKNO AND a.KALAN > 0), 0) AS ALINANSIPARIS,
       COALESCE((SELECT SUM(w.YOLDA) FROM stok_depo w WHERE w.STOKNO = l.STOKNO), 0) AS VERILENSIPARIS
FROM siparisler o JOIN siparis_satirlari l ON l.IDNO = o.IDNO
JOIN stoklar s ON s.STOKNO = l.STOKNO JOIN cariler c ON c.CARINO = o.CARINO
LEFT JOIN kullanicilar k ON k.SIRANO = l.VERENIDNO
LEFT JOIN teslim_secenekleri t ON t.SIRANO = o.TESLIMID LEFT JOIN kargo_turleri kt ON kt.SIRANO = o.KARGOID
LEFT JOIN stok_depo d1 ON d1.STOKNO = l.STOKNO AND d1.DEPONO = 1
WHERE o.CARINO = ?
ORDER BY o.TARIH DESC, o.IDNO DESC, l.SIRANO;

-- The order lines of one item for a customer, newest order first. Binds: customer, item.
-- name: orders.lines_of_customer_item
SELECT l.VERILISTARIHI AS VERILISTARIHI,
       l.SIRANO AS SIRANO,
       o.IDNO AS SIPARISNO,
       o.CARINO AS CARINO,
       o.TARIH AS TARIH,
       0 AS AKTAR,
       l.STOKNO AS STOKNO,
       l.BARKOD AS BARKOD,
       s.FINISHKOD AS FINISHKOD,
       COALESCE((SELECT group_concat(OEMNO, ' ') FROM (SELECT OEMNO FROM stok_oem x WHERE x.STOKNO = l.STOKNO ORDER BY x.SIRA)), '') AS OEMNO,
       l.STOKADI AS STOKADI,
       l.MIKTAR AS MIKTAR,
       l.ILKFIYAT AS ILKFIYAT,
       l.BIRIMFIYAT AS BIRIMFIYAT,
       l.TUTAR AS TUTAR,
       l.INDIRIMORANI1 AS INDIRIMORANI1,
       l.INDIRIMORANI2 AS INDIRIMORANI2,
       l.INDIRIMORANI3 AS INDIRIMORANI3,
       l.INDIRIMTUTAR AS INDIRIMTUTAR,
       l.NETBIRIMFIYAT AS NETBIRIMFIYAT,
       l.KDV AS KDV,
       l.VERGITUTARI AS VERGITUTARI,
       l.NETTUTAR AS NETTUTAR,
       l.KDVLITUTAR AS KDVLITUTAR,
       o.KUR AS KUR,
       o.KURTL AS KURTL,
       l.VERENIDNO AS VERENIDNO,
       substr(l.VERILISTARIHI, 12, 5) AS SAAT,
       COALESCE(t.ADI, '') AS TESLIM,
       COALESCE(kt.ADI, '') AS KARGO,
       COALESCE(o.TESLIMID, 0) AS TESLIMID,
       COALESCE(o.KARGOID, 0) AS KARGOID,
       l.ACIKLAMA AS ACIKLAMA,
       o.IDNO AS IDNO,
       l.VERENIDNO AS VERENSIRANO,
       COALESCE(k.ADI, '') AS VEREN,
       c.CARIKOD AS CARIKOD,
       c.CARIADI AS CARIADI,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 1), '') AS OEM1,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 2), '') AS OEM2,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 3), '') AS OEM3,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 4), '') AS OEM4,
       l.STOKNO AS STOK_STOKNO,
       s.URETICIKODU AS URETICIKODU,
       s.DIGERADI AS DIGERADI,
       s.DPKOD AS DPKOD,
       s.MARKA AS MARKA,
       s.MODEL AS MODEL,
       s.ANAGRUP AS ANAGRUP,
       s.OZELKOD AS OZELKOD,
       s.PKOD AS PKOD,
       l.TESLIMEDILEN AS TESLIMEDILEN,
       l.IPTALEDILEN AS IPTALEDILEN,
       l.KALAN AS KALAN,
       CASE WHEN d1.STOKNO IS NULL THEN 0 WHEN d1.MIKTAR > 0 AND d1.MIKTAR >= s.KRITIKMIKTAR THEN 1 WHEN d1.MIKTAR > 0 THEN 2 WHEN d1.YOLDA > 0 THEN 3 WHEN s.TEDARIKDURUMU = 2 THEN 4 WHEN s.TEDARIKDURUMU = 1 THEN 5 ELSE 0 END AS DURUM,
       l.SIRANO AS STOKHAR_NO,
       COALESCE((SELECT SUM(w.MIKTAR) FROM stok_depo w WHERE w.STOKNO = l.STOKNO), 0) AS ELDEKI,
       COALESCE((SELECT SUM(a.KALAN) FROM siparis_satirlari a WHERE a.STOKNO = l.STOKNO AND a.KALAN > 0), 0) AS ALINANSIPARIS,
       COALESCE((SELECT SUM(w.YOLDA) FROM stok_depo w WHERE w.STOKNO = l.STOKNO), 0) AS VERILENSIPARIS
FROM siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO
JOIN stoklar s ON s.STOKNO = l.STOKNO JOIN cariler c ON c.CARINO = o.CARINO
LEFT JOIN kullanicilar k ON k.SIRANO = l.VERENIDNO
LEFT JOIN teslim_secenekleri t ON t.SIRANO = o.TESLIMID LEFT JOIN kargo_turleri kt ON kt.SIRANO = o.KARGOID
LEFT JOIN stok_depo d1 ON d1.STOKNO = l.STOKNO AND d1.DEPONO = 1
WHERE o.CARINO = ? AND l.STOKNO = ?
ORDER BY o.TARIH DESC, o.IDNO DESC, l.SIRANO;

-- Backorder balances: the open lines of a customer's orders, newest order first.
-- name: balances.open_lines
SELECT l.VERILISTARIHI AS VERILISTARIHI,
       l.SIRANO AS SIRANO,
       o.IDNO AS SIPARISNO,
       o.CARINO AS CARINO,
       o.TARIH AS TARIH,
       0 AS AKTAR,
       l.STOKNO AS STOKNO,
       l.BARKOD AS BARKOD,
       s.FINISHKOD AS FINISHKOD,
       COALESCE((SELECT group_concat(OEMNO, ' ') FROM (SELECT OEMNO FROM stok_oem x WHERE x.STOKNO = l.STOKNO ORDER BY x.SIRA)), '') AS OEMNO,
       l.STOKADI AS STOKADI,
       l.MIKTAR AS MIKTAR,
       l.ILKFIYAT AS ILKFIYAT,
       l.BIRIMFIYAT AS BIRIMFIYAT,
       l.TUTAR AS TUTAR,
       l.INDIRIMORANI1 AS INDIRIMORANI1,
       l.INDIRIMORANI2 AS INDIRIMORANI2,
       l.INDIRIMORANI3 AS INDIRIMORANI3,
       l.INDIRIMTUTAR AS INDIRIMTUTAR,
       l.NETBIRIMFIYAT AS NETBIRIMFIYAT,
       l.KDV AS KDV,
       l.VERGITUTARI AS VERGITUTARI,
       l.NETTUTAR AS NETTUTAR,
       l.KDVLITUTAR AS KDVLITUTAR,
       o.KUR AS KUR,
       o.KURTL AS KURTL,
       l.VERENIDNO AS VERENIDNO,
       substr(l.VERILISTARIHI, 12, 5) AS SAAT,
       COALESCE(t.ADI, '') AS TESLIM,
       COALESCE(kt.ADI, '') AS KARGO,
       COALESCE(o.TESLIMID, 0) AS TESLIMID,
       COALESCE(o.KARGOID, 0) AS KARGOID,
       l.ACIKLAMA AS ACIKLAMA,
       o.IDNO AS IDNO,
       l.VERENIDNO AS VERENSIRANO,
       COALESCE(k.ADI, '') AS VEREN,
       c.CARIKOD AS CARIKOD,
       c.CARIADI AS CARIADI,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 1), '') AS OEM1,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 2), '') AS OEM2,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 3), '') AS OEM3,
       COALESCE((SELECT OEMNO FROM stok_oem WHERE STOKNO = l.STOKNO AND SIRA = 4), '') AS OEM4,
       l.STOKNO AS STOK_STOKNO,
       s.URETICIKODU AS URETICIKODU,
       s.DIGERADI AS DIGERADI,
       s.DPKOD AS DPKOD,
       s.MARKA AS MARKA,
       s.MODEL AS MODEL,
       s.ANAGRUP AS ANAGRUP,
       s.OZELKOD AS OZELKOD,
       s.PKOD AS PKOD,
       l.TESLIMEDILEN AS TESLIMEDILEN,
       l.IPTALEDILEN AS IPTALEDILEN,
       l.KALAN AS KALAN,
       CASE WHEN d1.STOKNO IS NULL THEN 0 WHEN d1.MIKTAR > 0 AND d1.MIKTAR >= s.KRITIKMIKTAR THEN 1 WHEN d1.MIKTAR > 0 THEN 2 WHEN d1.YOLDA > 0 THEN 3 WHEN s.TEDARIKDURUMU = 2 THEN 4 WHEN s.TEDARIKDURUMU = 1 THEN 5 ELSE 0 END AS DURUM,
       l.SIRANO AS STOKHAR_NO,
       COALESCE((SELECT SUM(w.MIKTAR) FROM stok_depo w WHERE w.STOKNO = l.STOKNO), 0) AS ELDEKI,
       COALESCE((SELECT SUM(a.KALAN) FROM siparis_satirlari a WHERE a.STOKNO = l.STOKNO AND a.KALAN > 0), 0) AS ALINANSIPARIS,
       COALESCE((SELECT SUM(w.YOLDA) FROM stok_depo w WHERE w.STOKNO = l.STOKNO), 0) AS VERILENSIPARIS
FROM siparisler o JOIN siparis_satirlari l ON l.IDNO = o.IDNO
JOIN stoklar s ON s.STOKNO = l.STOKNO JOIN cariler c ON c.CARINO = o.CARINO
LEFT JOIN kullanicilar k ON k.SIRANO = l.VERENIDNO
LEFT JOIN teslim_secenekleri t ON t.SIRANO = o.TESLIMID LEFT JOIN kargo_turleri kt ON kt.SIRANO = o.KARGOID
LEFT JOIN stok_depo d1 ON d1.STOKNO = l.STOKNO AND d1.DEPONO = 1
WHERE o.CARINO = ? AND l.KALAN > 0
ORDER BY o.TARIH DESC, o.IDNO DESC, l.SIRANO;

-- name: balances.line
SELECT o.CARINO, l.MIKTAR, l.TESLIMEDILEN, l.IPTALEDILEN, l.KALAN, l.BIRIMFIYAT, l.INDIRIMORANI1, l.KDV
FROM siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO WHERE l.SIRANO = ?;

-- What is no longer open is cancelled. Binds: new balance, new balance, line, the balance it must have.
-- name: balances.set_open
UPDATE siparis_satirlari SET IPTALEDILEN = IPTALEDILEN + (KALAN - ?), KALAN = ? WHERE SIRANO = ? AND KALAN = ?;

-- A new price and discount with the line's amounts, if the line is still as it was read. Binds: price,
-- discount, the six amounts, line, its balance, its price, its discount.
-- name: balances.set_price
UPDATE siparis_satirlari SET BIRIMFIYAT = ?, INDIRIMORANI1 = ?, TUTAR = ?, INDIRIMTUTAR = ?, NETBIRIMFIYAT = ?,
       NETTUTAR = ?, VERGITUTARI = ?, KDVLITUTAR = ?
WHERE SIRANO = ? AND KALAN = ? AND BIRIMFIYAT = ? AND INDIRIMORANI1 = ?;

-- name: balances.log
INSERT INTO bakiye_hareketleri(SATIRNO, ISLEM, ESKIKALAN, YENIKALAN, ESKIFIYAT, YENIFIYAT, ESKIIND, YENIIND, DEGISTIREN, TARIH)
VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?);



-- ---- customer selection ---------------------------------------------------------------------------

-- The customers a representative may pick: the active ones, all of them (a sales manager) or those of one
-- representative. Each list gives their numbers in customer-code order, up to a limit; customers.rows
-- then gives the rows of those numbers. Order states: 1 "Alındı" ... 6 "Sevk Edildi".

-- Whose search text holds every folded word of a JSON array (every customer for an empty one).
-- Binds: words, limit.
-- name: customers.search_all
SELECT c.CARINO FROM cariler c JOIN cari_arama a ON a.CARINO = c.CARINO
WHERE c.AKTIF = 1 AND velun_has_words(a.METIN, ?)
ORDER BY c.CARIKOD LIMIT ?;

-- Binds: representative, words, limit.
-- name: customers.search_rep
SELECT c.CARINO FROM cariler c JOIN cari_arama a ON a.CARINO = c.CARINO
WHERE c.SATICINO = ? AND c.AKTIF = 1 AND velun_has_words(a.METIN, ?)
ORDER BY c.CARIKOD LIMIT ?;

-- Customers with basket lines; the baskets are read whole, the customers only for them. Binds: limit.
-- name: customers.with_basket_all
SELECT c.CARINO FROM (SELECT DISTINCT b.CARINO FROM sepet b) x JOIN cariler c ON c.CARINO = x.CARINO
WHERE c.AKTIF = 1
ORDER BY c.CARIKOD LIMIT ?;

-- Binds: representative, limit.
-- name: customers.with_basket_rep
SELECT c.CARINO FROM cariler c
WHERE c.SATICINO = ? AND c.AKTIF = 1 AND EXISTS (SELECT 1 FROM sepet b WHERE b.CARINO = c.CARINO)
ORDER BY c.CARIKOD LIMIT ?;

-- Customers with an order in a state, from the orders of that state. Binds: state, limit.
-- name: customers.with_state_all
SELECT c.CARINO FROM (SELECT DISTINCT o.CARINO FROM siparisler o WHERE o.DURUM = ?) x JOIN cariler c ON c.CARINO = x.CARINO
WHERE c.AKTIF = 1
ORDER BY c.CARIKOD LIMIT ?;

-- Binds: representative, state, limit.
-- name: customers.with_state_rep
SELECT c.CARINO FROM cariler c
WHERE c.SATICINO = ? AND c.AKTIF = 1 AND EXISTS (SELECT 1 FROM siparisler o WHERE o.DURUM = ? AND o.CARINO = c.CARINO)
ORDER BY c.CARIKOD LIMIT ?;

-- How many customers have basket lines.
-- name: customers.basket_count_all
SELECT COUNT(*) FROM (SELECT DISTINCT b.CARINO FROM sepet b) x JOIN cariler c ON c.CARINO = x.CARINO WHERE c.AKTIF = 1;

-- Binds: representative.
-- name: customers.basket_count_rep
SELECT COUNT(*) FROM cariler c
WHERE c.SATICINO = ? AND c.AKTIF = 1 AND EXISTS (SELECT 1 FROM sepet b WHERE b.CARINO = c.CARINO);

-- For every order state, how many customers have an order in it: state, count.
-- name: customers.state_counts_all
SELECT d.DURUMNO,
       (SELECT COUNT(*) FROM (SELECT DISTINCT o.CARINO FROM siparisler o WHERE o.DURUM = d.DURUMNO) x
        JOIN cariler c ON c.CARINO = x.CARINO WHERE c.AKTIF = 1)
FROM siparis_durumlari d ORDER BY d.DURUMNO;

-- Binds: representative.
-- name: customers.state_counts_rep
SELECT d.DURUMNO,
       (SELECT COUNT(*) FROM cariler c
        WHERE c.SATICINO = ? AND c.AKTIF = 1
          AND EXISTS (SELECT 1 FROM siparisler o WHERE o.DURUM = d.DURUMNO AND o.CARINO = c.CARINO))
FROM siparis_durumlari d ORDER BY d.DURUMNO;

-- The selection's rows of the customers of a JSON array, in its order; columns by name. TLBAKIYE is debit
-- less credit as summed (the server rounds it), SEPET the number of basket lines, ALINDI ... HAZIRLANDI
-- the number of the customer's orders in states 1 to 5. Only these customers' movements, basket lines
-- and open orders are read.
-- name: customers.rows
WITH k AS (SELECT CAST(j.value AS INTEGER) AS CARINO, j.key AS SIRA FROM json_each(?) j)
SELECT c.CARINO AS CARINO, c.CARIKOD AS CARIKOD, c.CARIADI AS CARIADI, COALESCE(r.SATICIADI, '') AS SATICISI,
       COALESCE(h.BAKIYE, 0) AS TLBAKIYE, c.OZELKOD AS OZELKOD, c.KOD1 AS KOD1, c.KOD2 AS KOD2, c.KOD3 AS KOD3,
       c.KOD4 AS KOD4, c.KOD5 AS KOD5, c.TEL1 AS TEL1, c.TEL2 AS TEL2, c.ILCE AS ILCE, c.SEHIR AS IL, c.GSM AS GSM,
       COALESCE(b.SATIR, 0) AS SEPET, c.YETKILI AS YETKILI, c.INDIRIM AS INDIRIM, c.VADE AS VADE,
       c.VADEKONTROLGUN AS VADEKONTROLGUN, c.VADEKONTROLAY AS VADEKONTROLAY, c.VERGIDAIRESI AS VERGIDAIRESI,
       c.VERGINO AS VERGINO, c.ADRES1 AS ADRES1, c.ADRES2 AS ADRES2, c.ANAGRUP AS ANAGRUP, c.ALTGRUP AS ALTGRUP,
       c.FAX1 AS FAX1, c.FAX2 AS FAX2, c.EMAIL AS EMAIL,
       COALESCE(o.ALINDI, 0) AS ALINDI, COALESCE(o.ONAYLANDI, 0) AS ONAYLANDI, COALESCE(o.GORULDU, 0) AS GORULDU,
       COALESCE(o.HAZIRLANDI, 0) AS HAZIRLANDI, COALESCE(o.PARCALIHAZIRLANDI, 0) AS PARCALIHAZIRLANDI
FROM k JOIN cariler c ON c.CARINO = k.CARINO
LEFT JOIN saticilar r ON r.SATICINO = c.SATICINO
LEFT JOIN (SELECT hx.CARINO, SUM(hx.BORC) - SUM(hx.ALACAK) AS BAKIYE FROM cari_hareketler hx
           WHERE hx.CARINO IN (SELECT CARINO FROM k) GROUP BY hx.CARINO) h ON h.CARINO = c.CARINO
LEFT JOIN (SELECT bx.CARINO, COUNT(*) AS SATIR FROM sepet bx
           WHERE bx.CARINO IN (SELECT CARINO FROM k) GROUP BY bx.CARINO) b ON b.CARINO = c.CARINO
LEFT JOIN (SELECT ox.CARINO, SUM(ox.DURUM = 1) AS ALINDI, SUM(ox.DURUM = 2) AS ONAYLANDI, SUM(ox.DURUM = 3) AS GORULDU,
                  SUM(ox.DURUM = 4) AS PARCALIHAZIRLANDI, SUM(ox.DURUM = 5) AS HAZIRLANDI
           FROM siparisler ox WHERE ox.DURUM IN (1, 2, 3, 4, 5) AND ox.CARINO IN (SELECT CARINO FROM k)
           GROUP BY ox.CARINO) o ON o.CARINO = c.CARINO
ORDER BY k.SIRA;

-- ---- account statement, invoices, collections, card payments ------------------------------------------

-- The customer's movements in statement order: date, then number. BAKIYE and D are filled by the server
-- (running balance) and overwritten by the client.
-- name: statement.movements
SELECT h.CARINO AS CARINO, h.TARIH AS TARIH, h.TURADI AS TURADI, h.EVRAK AS EVRAK, h.BORC AS BORC,
       h.ALACAK AS ALACAK, h.KUR AS KUR, 0.0 AS BAKIYE, ' ' AS D, h.IDNO AS IDNO, h.ACIKLAMA AS ACIKLAMA,
       h.VADETARIHI AS VADETARIHI
FROM cari_hareketler h WHERE h.CARINO = ?
ORDER BY h.TARIH, h.IDNO;

-- The lines of one invoice of one customer, with the invoice's header values on every line.
-- Binds: invoice (movement) number, customer.
-- name: statement.invoice_lines
SELECT COALESCE((SELECT group_concat(OEMNO, ' ') FROM (SELECT OEMNO FROM stok_oem x WHERE x.STOKNO = l.STOKNO ORDER BY x.SIRA)), '') AS OEMNO,
       l.STOKADI AS STOKADI, COALESCE(s.FINISHKOD, '') AS FINISHKOD, COALESCE(s.MARKA, '') AS MARKA,
       COALESCE(s.MODEL, '') AS MODEL, COALESCE(s.ANAGRUP, '') AS ANAGRUP, COALESCE(s.BIRIM, 'ADET') AS BIRIM,
       l.STOKHAR_MIKTAR AS STOKHAR_MIKTAR, l.STOKHAR_TLBIRIMFIYATI AS STOKHAR_TLBIRIMFIYATI,
       l.STOKHAR_TLTUTAR AS STOKHAR_TLTUTAR, l.STOKHAR_INDIRIM1 AS STOKHAR_INDIRIM1,
       l.STOKHAR_INDIRIM2 AS STOKHAR_INDIRIM2, l.KDV AS KDV, l.STOKHAR_TOPLAMINDIRIM AS STOKHAR_TOPLAMINDIRIM,
       l.STOKHAR_TOPLAMMASRAF AS STOKHAR_TOPLAMMASRAF, l.STOKHAR_NETTLBIRIMFIYATI AS STOKHAR_NETTLBIRIMFIYATI,
       l.STOKHAR_NETTLTUTAR AS STOKHAR_NETTLTUTAR, COALESCE(s.OZELKOD, '') AS OZELKOD, l.BARKOD AS BARKOD,
       f.TARIH AS STOKHAR_HAREKETTARIHI, f.HAREKETTIPI AS STOKHAR_HAREKETTIPI2, f.EVRAKNO AS EVRAKNO,
       l.STOKHAR_TLVERGI AS STOKHAR_TLVERGI, f.IRSALIYEEVRAKNO AS IRSALIYEEVRAKNO, f.IRSTARIHI AS STOKHAR_IRSTARIHI,
       l.SATIRACIKLMASI AS SATIRACIKLMASI, l.STOKHAR_SAAT AS STOKHAR_SAAT, f.VADE AS STOKHAR_VADE,
       f.SIPARISEVRAKNO AS SIPARISEVRAKNO, f.SIPARISTARIHI AS SIPARISTARIHI, f.IRSALIYETIP2 AS IRSALIYETIP2,
       l.STOKHAR_INDIRIM3 AS STOKHAR_INDIRIM3, 0.0 AS STOKHAR_INDIRIM4, 0.0 AS STOKHAR_INDIRIM5,
       0.0 AS STOKHAR_INDIRIM6, 0.0 AS STOKHAR_INDIRIM7, 0.0 AS STOKHAR_INDIRIM8,
       l.STOKHAR_DOVIZBIRIMFIYATI AS STOKHAR_DOVIZBIRIMFIYATI, 0.0 AS STOKHAR_DOVIZVERGI,
       l.STOKHAR_DOVIZTUTAR AS STOKHAR_DOVIZTUTAR, l.STOKHAR_PARTI AS STOKHAR_PARTI, l.STOKHAR_BEDEN AS STOKHAR_BEDEN,
       l.STOKHAR_RENK AS STOKHAR_RENK, 0.0 AS STOKHAR_MASRAF1, 0.0 AS STOKHAR_MASRAF2,
       0.0 AS STOKHAR_DOVIZTOPLAMINDIRIM, 0.0 AS STOKHAR_DOVIZTOPLAMMASRAF, 0.0 AS STOKHAR_NETDOVIZBIRIMFIYATI,
       0.0 AS STOKHAR_NETDOVIZTUTAR, l.STOKHAR_KURTL AS STOKHAR_KURTL,
       CASE WHEN f.SIPARISIDNO IS NULL THEN '' ELSE 'Satış Siparişi' END AS SIPARISTIPI,
       CASE WHEN f.IRSALIYEEVRAKNO = '' THEN 0 ELSE 1 END AS IRSALIYETIPINO, c.CARIKOD AS STOKCARIKOD, 1 AS SUBE_NO,
       h.CARINO AS STOKHAR_CARINO, l.KUR_KURSIMGE AS KUR_KURSIMGE, COALESCE(r.SATICIADI, '') AS SATICIADI,
       COALESCE(s.URETICIKODU, '') AS URETICIKODU, COALESCE(s.DPKOD, '') AS DPKOD, COALESCE(s.DIGERADI, '') AS ENADI,
       COALESCE(s.PKOD, '') AS PKOD, f.EVRAKNO AS BELGENO, f.IDNO AS IDNO
FROM fatura_satirlari l JOIN faturalar f ON f.IDNO = l.IDNO JOIN cari_hareketler h ON h.IDNO = f.IDNO
JOIN cariler c ON c.CARINO = h.CARINO
LEFT JOIN saticilar r ON r.SATICINO = f.SATICINO LEFT JOIN stoklar s ON s.STOKNO = l.STOKNO
WHERE l.IDNO = ? AND h.CARINO = ?
ORDER BY l.SIRANO;

-- An invoice's stored totals (kept for invoices without lines).
-- name: statement.invoice_header_totals
SELECT TOPLAM, TOPLAMINDIRIM, MATRAH, KDVTUTAR, KDVDAHIL FROM faturalar WHERE IDNO = ?;

-- The amounts of an invoice's lines, in line order.
-- name: statement.invoice_line_amounts
SELECT STOKHAR_TLTUTAR, STOKHAR_TOPLAMINDIRIM, STOKHAR_NETTLTUTAR, STOKHAR_TLVERGI
FROM fatura_satirlari WHERE IDNO = ? ORDER BY SIRANO;

-- The rows of one collection or payment, in row order.
-- name: statement.collection_rows
SELECT TARIH, TURU, CINS, EVRAKNO, VADE, TUTAR, KUR, KURTL, ACIKLAMA, DOVIZTUTAR, REF, SAAT
FROM tahsilat_satirlari WHERE IDNO = ? ORDER BY SIRANO;

-- The approved card payment linked to a movement.
-- name: statement.card_payment_of_movement
SELECT SIRANO FROM sanalpos_odemeler WHERE IDNO = ? AND ONAYKODU <> '';

-- name: statement.card_payment
SELECT p.SIRANO, p.TARIH, p.TUTAR, p.TAKSIT, p.KARTSAHIBI, p.KARTNO, p.ONAYKODU, p.CARINO, c.CARIKOD, c.CARIADI,
       COALESCE(h.EVRAK, ''), COALESCE(h.IDNO, 0)
FROM sanalpos_odemeler p JOIN cariler c ON c.CARINO = p.CARINO LEFT JOIN cari_hareketler h ON h.IDNO = p.IDNO
WHERE p.SIRANO = ?;

-- A new movement; its number. Binds: customer, date, kind, document, debit, credit, due date, note.
-- name: statement.add_movement
INSERT INTO cari_hareketler(CARINO, TARIH, TURADI, EVRAK, BORC, ALACAK, VADETARIHI, ACIKLAMA)
VALUES(?, ?, ?, ?, ?, ?, ?, ?) RETURNING IDNO;

-- A row of a collection or payment. Binds: movement, date, kind, currency kind, document, due date,
-- amount (TL), currency, rate, note, amount in the currency, time.
-- name: statement.add_collection_row
INSERT INTO tahsilat_satirlari(IDNO, TARIH, TURU, CINS, EVRAKNO, VADE, TUTAR, KUR, KURTL, ACIKLAMA, DOVIZTUTAR, REF, SAAT)
VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?);

-- The order's lines with what they delivered, in line order, each with what the order's sales invoices
-- hold of its item (the store sets that against the item's lines in line order). Binds: order, order.
-- name: statement.uninvoiced_deliveries
SELECT l.STOKNO, l.BARKOD, l.STOKADI, l.TESLIMEDILEN,
       COALESCE((SELECT SUM(x.STOKHAR_MIKTAR) FROM fatura_satirlari x JOIN faturalar f ON f.IDNO = x.IDNO
                 WHERE f.SIPARISIDNO = ? AND f.HAREKETTIPI = 'Satış Faturası' AND x.STOKNO = l.STOKNO), 0),
       l.BIRIMFIYAT, l.INDIRIMORANI1, l.KDV
FROM siparis_satirlari l WHERE l.IDNO = ? AND l.TESLIMEDILEN > 0
ORDER BY l.SIRANO;

-- The customer's movements of a kind and document number, oldest first (the movements import compares
-- its rows with them). Binds: customer, kind, document.
-- name: statement.movements_of_document
SELECT IDNO, TARIH, BORC, ALACAK FROM cari_hareketler WHERE CARINO = ? AND TURADI = ? AND EVRAK = ?
ORDER BY IDNO;

-- name: statement.invoice_terms
SELECT VADE, SATICINO FROM cariler WHERE CARINO = ?;

-- name: statement.add_invoice
INSERT INTO faturalar(IDNO, EVRAKNO, HAREKETTIPI, TARIH, SATICINO, VADE, IRSALIYEEVRAKNO, IRSTARIHI, IRSALIYETIP2,
                      SIPARISIDNO, SIPARISEVRAKNO, SIPARISTARIHI, TOPLAM, TOPLAMINDIRIM, MATRAH, KDVTUTAR, KDVDAHIL)
VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);

-- name: statement.add_invoice_line
INSERT INTO fatura_satirlari(IDNO, STOKNO, BARKOD, STOKADI, STOKHAR_MIKTAR, STOKHAR_TLBIRIMFIYATI, STOKHAR_TLTUTAR,
                             STOKHAR_INDIRIM1, KDV, STOKHAR_TOPLAMINDIRIM, STOKHAR_NETTLBIRIMFIYATI, STOKHAR_NETTLTUTAR,
                             STOKHAR_TLVERGI, STOKHAR_SAAT)
VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);

-- ---- notices: announcements, opening advertisements, news line, banner, exchange rates ----------

-- A notice is shown while it is active and today (bound twice, an ISO day) lies within its days.
-- By position: SIRANO, TUR, SIRA, BASLIK, ARAMA, the picture's size, AKTIF, BASLANGIC, BITIS, RESIM.
-- name: notices.shown
SELECT SIRANO, TUR, SIRA, BASLIK, ARAMA, COALESCE(length(RESIM), 0), AKTIF, BASLANGIC, BITIS, RESIM
FROM acilis_ekranlari
WHERE TUR = ? AND AKTIF = 1 AND (BASLANGIC IS NULL OR BASLANGIC <= ?) AND (BITIS IS NULL OR BITIS >= ?)
ORDER BY SIRA, SIRANO;

-- name: notices.shown_count
SELECT COUNT(*) FROM acilis_ekranlari
WHERE TUR = ? AND AKTIF = 1 AND (BASLANGIC IS NULL OR BASLANGIC <= ?) AND (BITIS IS NULL OR BITIS >= ?);

-- The one at a position (from 0) among those shown. Binds: kind, today, today, position.
-- name: notices.shown_at
SELECT SIRANO, TUR, SIRA, BASLIK, ARAMA, COALESCE(length(RESIM), 0), AKTIF, BASLANGIC, BITIS, RESIM
FROM acilis_ekranlari
WHERE TUR = ? AND AKTIF = 1 AND (BASLANGIC IS NULL OR BASLANGIC <= ?) AND (BITIS IS NULL OR BITIS >= ?)
ORDER BY SIRA, SIRANO LIMIT 1 OFFSET ?;

-- The admin listing: every notice, withdrawn ones too, without pictures.
-- name: notices.list
SELECT SIRANO, TUR, SIRA, BASLIK, ARAMA, COALESCE(length(RESIM), 0), AKTIF, BASLANGIC, BITIS
FROM acilis_ekranlari ORDER BY TUR, AKTIF DESC, SIRA, SIRANO;

-- name: notices.get
SELECT SIRANO, TUR, SIRA, BASLIK, ARAMA, COALESCE(length(RESIM), 0), AKTIF, BASLANGIC, BITIS
FROM acilis_ekranlari WHERE SIRANO = ?;

-- Binds: kind, order, title, search key, picture, first day, last day.
-- name: notices.add
INSERT INTO acilis_ekranlari(TUR, SIRA, BASLIK, ARAMA, RESIM, AKTIF, BASLANGIC, BITIS)
VALUES(?, ?, ?, ?, ?, 1, ?, ?) RETURNING SIRANO;

-- name: notices.set_order
UPDATE acilis_ekranlari SET SIRA = ? WHERE SIRANO = ?;

-- name: notices.withdraw
UPDATE acilis_ekranlari SET AKTIF = 0 WHERE SIRANO = ?;

-- name: notices.last_order
SELECT COALESCE(MAX(SIRA), 0) FROM acilis_ekranlari WHERE TUR = ? AND AKTIF = 1;

-- name: notices.active_picture_bytes
SELECT COALESCE(SUM(length(RESIM)), 0) FROM acilis_ekranlari WHERE TUR = ? AND AKTIF = 1;

-- name: news.texts
SELECT METIN FROM kayan_yazilar WHERE AKTIF = 1 ORDER BY SIRA, SIRANO;

-- name: news.clear
DELETE FROM kayan_yazilar;

-- name: news.add
INSERT INTO kayan_yazilar(METIN, SIRA, AKTIF) VALUES(?, 1, 1);

-- name: banner.get
SELECT RESIM FROM bannerlar WHERE AKTIF = 1 ORDER BY SIRA, SIRANO LIMIT 1;

-- name: banner.clear
DELETE FROM bannerlar;

-- name: banner.add
INSERT INTO bannerlar(RESIM, SIRA, AKTIF) VALUES(?, 1, 1);

-- name: rates.get
SELECT DEGER, TARIH FROM kurlar WHERE KUR = ?;

-- Binds: currency, rate, day.
-- name: rates.set
INSERT INTO kurlar(KUR, DEGER, TARIH) VALUES(?, ?, ?)
ON CONFLICT(KUR) DO UPDATE SET DEGER = excluded.DEGER, TARIH = excluded.TARIH;

-- ---- tab counters ----------------------------------------------------------------------------------

-- name: counters.basket_lines
SELECT COUNT(*) FROM sepet WHERE CARINO = ?;

-- What the customer's orders still have open (the backorder balances' quantities).
-- name: counters.open_backorder
SELECT COALESCE(SUM(l.KALAN), 0) FROM siparisler o JOIN siparis_satirlari l ON l.IDNO = o.IDNO
WHERE o.CARINO = ? AND l.KALAN > 0;

-- ---- documents ----------------------------------------------------------------------------------
-- A document's bytes are the file DEPO of the documents folder, or ICERIK when DEPO is NULL (the demo's
-- small files); BOYUT and SHA256 describe the file (NULL for a document kept in the table).
-- Columns: SIRANO, ACIKLAMA, DOSYAADI, size, SHA256, DEPO, TARIH, SIRA, AKTIF.

-- name: documents.active
SELECT SIRANO, ACIKLAMA, DOSYAADI, COALESCE(BOYUT, length(ICERIK)), SHA256, DEPO, TARIH, SIRA, AKTIF
FROM dosyalar WHERE AKTIF = 1 ORDER BY SIRA, SIRANO;

-- name: documents.list
SELECT SIRANO, ACIKLAMA, DOSYAADI, COALESCE(BOYUT, length(ICERIK)), SHA256, DEPO, TARIH, SIRA, AKTIF
FROM dosyalar ORDER BY AKTIF DESC, SIRA, SIRANO;

-- name: documents.get
SELECT SIRANO, ACIKLAMA, DOSYAADI, COALESCE(BOYUT, length(ICERIK)), SHA256, DEPO, TARIH, SIRA, AKTIF
FROM dosyalar WHERE SIRANO = ?;

-- name: documents.content
SELECT ICERIK FROM dosyalar WHERE SIRANO = ? AND DEPO IS NULL;

-- Binds: description, file name, date, order, size, SHA-256, stored name.
-- name: documents.add
INSERT INTO dosyalar(ACIKLAMA, DOSYAADI, DOSYAYOL, ICERIK, TARIH, SIRA, AKTIF, BOYUT, SHA256, DEPO)
VALUES(?, ?, '', x'', ?, ?, 1, ?, ?, ?) RETURNING SIRANO;

-- name: documents.withdraw
UPDATE dosyalar SET AKTIF = 0 WHERE SIRANO = ?;

-- name: documents.last_order
SELECT COALESCE(MAX(SIRA), 0) FROM dosyalar WHERE AKTIF = 1;
