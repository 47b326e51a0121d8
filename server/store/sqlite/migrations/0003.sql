-- Searches ignore every punctuation character, not only the few the views of version 2 dropped: codes
-- such as "QZ&77%81" are written with "&", "%", "@", "[" and the like, or with a no-break space or a
-- typographic dash. The views now drop all ASCII punctuation and blanks, tab and line breaks, the
-- no-break space, soft hyphen, degree sign, acute accent, middle dot, guillemets, multiplication sign,
-- hyphens and dashes (U+2010, U+2011, U+2013, U+2014), typographic quotes (U+2018, U+2019, U+201C, U+201D),
-- ellipsis and bullet. The fields of an item are joined with the unit separator char(31), which no folded
-- search word holds ("|" is punctuation now). Each level of the views nests at most 18 calls, within
-- what SQLite's parser nests. The triggers of version 2 read the views by name and keep working.
DROP VIEW IF EXISTS stok_arama_metni;
DROP VIEW IF EXISTS stok_kodlari;
CREATE VIEW stok_arama_metni AS
SELECT p4.STOKNO, replace(replace(replace(replace(replace(replace(p4.METIN
           , char(8216), ''), char(8217), ''), char(8220), ''), char(8221), ''), char(8230), ''), char(8226), '') AS METIN
FROM (SELECT p3.STOKNO, replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(p3.METIN
           , '~', ''), char(9), ''), char(10), ''), char(13), ''), char(160), ''), char(173), ''), char(176), ''), char(180), '')
           , char(183), ''), char(171), ''), char(187), ''), char(215), ''), char(8208), ''), char(8209), ''), char(8211), ''), char(8212), '') AS METIN
FROM (SELECT p2.STOKNO, replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(p2.METIN
           , ':', ''), ';', ''), '<', ''), '=', ''), '>', ''), '?', ''), '@', ''), '[', '')
           , '\', ''), ']', ''), '^', ''), '_', ''), '`', ''), '{', ''), '|', ''), '}', '') AS METIN
FROM (SELECT p1.STOKNO, replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(p1.METIN
           , ' ', ''), '!', ''), '"', ''), '#', ''), '$', ''), '%', ''), '&', ''), '''', '')
           , '(', ''), ')', ''), '*', ''), '+', ''), ',', ''), '-', ''), '.', ''), '/', '') AS METIN
FROM (SELECT f.STOKNO, upper(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(f.METIN
                , 'ı', 'I'), 'İ', 'I'), 'ş', 'S'), 'Ş', 'S'), 'ğ', 'G'), 'Ğ', 'G'), 'ü', 'U'), 'Ü', 'U')
                , 'ö', 'O'), 'Ö', 'O'), 'ç', 'C'), 'Ç', 'C'), 'â', 'A'), 'Â', 'A'), 'î', 'I'), 'Î', 'I')
                , 'û', 'U'), 'Û', 'U')) AS METIN
          FROM (SELECT s.STOKNO, s.BARKOD || char(31) || s.FINISHKOD || char(31) || s.PKOD || char(31) || s.DPKOD || char(31) ||
                       s.URETICIKODU || char(31) || s.ADI || char(31) || s.DIGERADI || char(31) || s.MARKA || char(31) ||
                       s.MODEL || char(31) || s.OZELKOD || char(31) ||
                       COALESCE((SELECT group_concat(o.OEMNO, char(31)) FROM stok_oem o WHERE o.STOKNO = s.STOKNO), '') AS METIN
                FROM stoklar s) f) p1) p2) p3) p4;

-- A catalogue holds several codes per item, most of them plain ASCII: a code of letters and digits only
-- is just upper-cased, an ASCII code loses its punctuation, and only the rest (Turkish letters, other
-- characters) goes through the whole chain. The three parts give exactly what the whole chain gives.
CREATE VIEW stok_kodlari AS
SELECT r.STOKNO, upper(r.KOD) AS KOD
FROM (SELECT STOKNO, BARKOD AS KOD FROM stoklar
                UNION ALL SELECT STOKNO, FINISHKOD FROM stoklar
                UNION ALL SELECT STOKNO, PKOD FROM stoklar
                UNION ALL SELECT STOKNO, DPKOD FROM stoklar
                UNION ALL SELECT STOKNO, URETICIKODU FROM stoklar
                UNION ALL SELECT o.STOKNO, o.OEMNO FROM stok_oem o JOIN stoklar s ON s.STOKNO = o.STOKNO) r
WHERE r.KOD NOT GLOB '*[^0-9A-Za-z]*'
UNION ALL
SELECT p3.STOKNO, replace(p3.KOD
           , '~', '') AS KOD
FROM (SELECT p2.STOKNO, replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(p2.KOD
           , ':', ''), ';', ''), '<', ''), '=', ''), '>', ''), '?', ''), '@', ''), '[', '')
           , '\', ''), ']', ''), '^', ''), '_', ''), '`', ''), '{', ''), '|', ''), '}', '') AS KOD
FROM (SELECT p1.STOKNO, replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(p1.KOD
           , ' ', ''), '!', ''), '"', ''), '#', ''), '$', ''), '%', ''), '&', ''), '''', '')
           , '(', ''), ')', ''), '*', ''), '+', ''), ',', ''), '-', ''), '.', ''), '/', '') AS KOD
FROM (SELECT f.STOKNO, upper(f.KOD) AS KOD
          FROM (SELECT a.STOKNO, a.KOD FROM (SELECT STOKNO, BARKOD AS KOD FROM stoklar
                UNION ALL SELECT STOKNO, FINISHKOD FROM stoklar
                UNION ALL SELECT STOKNO, PKOD FROM stoklar
                UNION ALL SELECT STOKNO, DPKOD FROM stoklar
                UNION ALL SELECT STOKNO, URETICIKODU FROM stoklar
                UNION ALL SELECT o.STOKNO, o.OEMNO FROM stok_oem o JOIN stoklar s ON s.STOKNO = o.STOKNO) a
                WHERE a.KOD GLOB '*[^0-9A-Za-z]*' AND a.KOD NOT GLOB '*[^ -~]*') f) p1) p2) p3
UNION ALL
SELECT p4.STOKNO, replace(replace(replace(replace(replace(replace(p4.KOD
           , char(8216), ''), char(8217), ''), char(8220), ''), char(8221), ''), char(8230), ''), char(8226), '') AS KOD
FROM (SELECT p3.STOKNO, replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(p3.KOD
           , '~', ''), char(9), ''), char(10), ''), char(13), ''), char(160), ''), char(173), ''), char(176), ''), char(180), '')
           , char(183), ''), char(171), ''), char(187), ''), char(215), ''), char(8208), ''), char(8209), ''), char(8211), ''), char(8212), '') AS KOD
FROM (SELECT p2.STOKNO, replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(p2.KOD
           , ':', ''), ';', ''), '<', ''), '=', ''), '>', ''), '?', ''), '@', ''), '[', '')
           , '\', ''), ']', ''), '^', ''), '_', ''), '`', ''), '{', ''), '|', ''), '}', '') AS KOD
FROM (SELECT p1.STOKNO, replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(p1.KOD
           , ' ', ''), '!', ''), '"', ''), '#', ''), '$', ''), '%', ''), '&', ''), '''', '')
           , '(', ''), ')', ''), '*', ''), '+', ''), ',', ''), '-', ''), '.', ''), '/', '') AS KOD
FROM (SELECT f.STOKNO, upper(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(f.KOD
                , 'ı', 'I'), 'İ', 'I'), 'ş', 'S'), 'Ş', 'S'), 'ğ', 'G'), 'Ğ', 'G'), 'ü', 'U'), 'Ü', 'U')
                , 'ö', 'O'), 'Ö', 'O'), 'ç', 'C'), 'Ç', 'C'), 'â', 'A'), 'Â', 'A'), 'î', 'I'), 'Î', 'I')
                , 'û', 'U'), 'Û', 'U')) AS KOD
          FROM (SELECT b.STOKNO, b.KOD FROM (SELECT STOKNO, BARKOD AS KOD FROM stoklar
                UNION ALL SELECT STOKNO, FINISHKOD FROM stoklar
                UNION ALL SELECT STOKNO, PKOD FROM stoklar
                UNION ALL SELECT STOKNO, DPKOD FROM stoklar
                UNION ALL SELECT STOKNO, URETICIKODU FROM stoklar
                UNION ALL SELECT o.STOKNO, o.OEMNO FROM stok_oem o JOIN stoklar s ON s.STOKNO = o.STOKNO) b
                WHERE b.KOD GLOB '*[^ -~]*') f) p1) p2) p3) p4;

-- The index again, folded the new way; the codes are folded once, then filtered and sorted.
DELETE FROM stok_arama;
INSERT INTO stok_arama(rowid, METIN) SELECT STOKNO, METIN FROM stok_arama_metni;
INSERT INTO stok_arama(stok_arama) VALUES ('optimize');
DELETE FROM stok_kod;
WITH k AS MATERIALIZED (SELECT KOD, STOKNO FROM stok_kodlari)
INSERT OR IGNORE INTO stok_kod(KOD, STOKNO) SELECT KOD, STOKNO FROM k WHERE KOD <> '' ORDER BY KOD, STOKNO;
