#pragma once
// How the catalogue search folds texts. One letter folding serves both sides: the search words the
// client sends and the items' texts the index holds (the SQLite store calls foldItemText through its
// SQL function velun_fold() when an item is written, imported or the index is rebuilt).
//
// Letters: Turkish and ASCII letters become plain upper case (İ, i, ı, I → I; Ş → S, Ğ → G, Ü → U,
// Ö → O, Ç → C, Â → A, Î → I, Û → U); other letters stay as they are.
// Search words keep letters and digits only. Items' texts drop every ASCII punctuation character,
// blanks, tabs and line breaks, and the common typographic ones (no-break space, soft hyphen, degree
// sign, acute accent, middle dot, guillemets, multiplication sign, hyphens and dashes, typographic
// quotes, ellipsis, bullet); everything else stays, so the unit separator (U+001F) that joins an item's
// fields survives and a word never matches across two fields.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <string>
#include <string_view>

namespace velun::appserver::search {

// The folded form of one letter; any other character comes back unchanged.
char32_t foldLetter(char32_t c);

// Characters an item's text drops before it is indexed.
bool ignoredInItemText(char32_t c);

// A search word folded the way the index folds item texts, letters and digits only.
QString foldWord(const QString& word);

// The folded, non-empty, distinct words of a search text, in their order.
QStringList searchWords(const QString& text);

// An item's text (or one code) as the index holds it.
QString foldItemText(QStringView text);
// The same on UTF-8 text; bytes that are not UTF-8 are kept as they are.
std::string foldItemTextUtf8(std::string_view utf8);

} // namespace velun::appserver::search
