-- The folding of the search index, the rules of the server's searchtext.h in one translate(): Turkish and
-- ASCII letters become plain upper case (İ, i, ı and I all become I; Ş S, Ğ G, Ü U, Ö O, Ç C, Â A, Î I,
-- Û U), and blanks, tab, line breaks, every ASCII punctuation character and the common typographic ones
-- (no-break space, soft hyphen, degree sign, acute accent, middle dot, guillemets, multiplication sign,
-- hyphens and dashes, typographic quotes, ellipsis, bullet) are dropped: the characters of the second
-- text beyond the length of the third. Everything else stays, the unit separator chr(31) too. The
-- store's test folds every character of the basic plane both ways and compares.
CREATE FUNCTION velun_fold(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
RETURN translate(t,
    'abcdefghijklmnopqrstuvwxyz' ||
    E'\u0131\u0130\u00EE\u00CE\u015F\u015E\u011F\u011E\u00FC\u00DC\u00FB\u00DB\u00F6\u00D6\u00E7\u00C7\u00E2\u00C2' ||
    E' \t\n\r!"#$%&\'()*+,-./:;<=>?@[\\]^_`{|}~' ||
    E'\u00A0\u00AD\u00B0\u00B4\u00B7\u00AB\u00BB\u00D7\u2010\u2011\u2013\u2014\u2018\u2019\u201C\u201D\u2026\u2022',
    'ABCDEFGHIJKLMNOPQRSTUVWXYZ' ||
    'IIIISSGGUUUUOOCCAA');
