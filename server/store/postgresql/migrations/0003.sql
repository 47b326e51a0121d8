-- The folding of the search index, the rules of the server's searchtext.h: blanks, tab, line breaks,
-- every ASCII punctuation character and the common typographic ones (no-break space, soft hyphen, degree
-- sign, acute accent, middle dot, guillemets, multiplication sign, hyphens and dashes, typographic
-- quotes, ellipsis, bullet) are dropped; ASCII letters become upper case (upper() under the collation
-- "C" touches nothing else, whatever the database's locale), and the Turkish ones plain upper case
-- (İ, ı and I all become I; Ş S, Ğ G, Ü U, Ö O, Ç C, Â A, Î I, Û U). Everything else stays, the unit
-- separator chr(31) too. Each step is one pass of C code over the text; the store's test folds every
-- character of the basic plane here and in the server and compares.
CREATE FUNCTION velun_fold(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
RETURN replace(replace(replace(replace(replace(replace(replace(replace(replace(
       replace(replace(replace(replace(replace(replace(replace(replace(replace(
           regexp_replace(upper(t COLLATE "C"),
                          E'[ \t\n\r!-/:-@\\[-`{-~\u00A0\u00AD\u00B0\u00B4\u00B7\u00AB\u00BB\u00D7' ||
                          E'\u2010\u2011\u2013\u2014\u2018\u2019\u201C\u201D\u2026\u2022]', '', 'g'),
       E'\u0131', 'I'), E'\u0130', 'I'), E'\u00EE', 'I'), E'\u00CE', 'I'), E'\u015F', 'S'), E'\u015E', 'S'),
       E'\u011F', 'G'), E'\u011E', 'G'), E'\u00FC', 'U'), E'\u00DC', 'U'), E'\u00FB', 'U'), E'\u00DB', 'U'),
       E'\u00F6', 'O'), E'\u00D6', 'O'), E'\u00E7', 'C'), E'\u00C7', 'C'), E'\u00E2', 'A'), E'\u00C2', 'A');
