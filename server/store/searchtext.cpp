#include "server/store/searchtext.h"

namespace velun::appserver::search {

char32_t foldLetter(char32_t c)
{
    switch (c) {
    case U'ı':
    case U'İ':
    case U'î':
    case U'Î':
        return U'I';
    case U'ş':
    case U'Ş':
        return U'S';
    case U'ğ':
    case U'Ğ':
        return U'G';
    case U'ü':
    case U'Ü':
    case U'û':
    case U'Û':
        return U'U';
    case U'ö':
    case U'Ö':
        return U'O';
    case U'ç':
    case U'Ç':
        return U'C';
    case U'â':
    case U'Â':
        return U'A';
    default:
        break;
    }
    // Only ASCII is upper-cased: other scripts' letters are kept as written, on both sides alike.
    if (c >= U'a' && c <= U'z')
        return c - U'a' + U'A';
    return c;
}

bool ignoredInItemText(char32_t c)
{
    if (c < 0x80) {
        // Blanks, tab, line breaks and every ASCII punctuation character.
        return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || (c >= U'!' && c <= U'/') ||
               (c >= U':' && c <= U'@') || (c >= U'[' && c <= U'`') || (c >= U'{' && c <= U'~');
    }
    switch (c) {
    case 0x00A0: // no-break space
    case 0x00AD: // soft hyphen
    case 0x00B0: // degree sign
    case 0x00B4: // acute accent
    case 0x00B7: // middle dot
    case 0x00AB: // guillemets
    case 0x00BB:
    case 0x00D7: // multiplication sign
    case 0x2010: // hyphens and dashes
    case 0x2011:
    case 0x2013:
    case 0x2014:
    case 0x2018: // typographic quotes
    case 0x2019:
    case 0x201C:
    case 0x201D:
    case 0x2026: // ellipsis
    case 0x2022: // bullet
        return true;
    default:
        return false;
    }
}

QString foldWord(const QString& word)
{
    QString out;
    out.reserve(word.size());
    for (QChar c : word)
        if (c.isLetterOrNumber())
            out += QChar(static_cast<char16_t>(foldLetter(c.unicode())));
    return out;
}

QStringList searchWords(const QString& text)
{
    QStringList words;
    QString current;
    const auto flush = [&] {
        const QString folded = foldWord(current);
        if (!folded.isEmpty() && !words.contains(folded))
            words.append(folded);
        current.clear();
    };
    for (QChar c : text) {
        if (c.isSpace())
            flush();
        else
            current += c;
    }
    flush();
    return words;
}

QString foldItemText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c; // no folded or dropped character lies outside the basic plane
            out += text[++i];
            continue;
        }
        if (ignoredInItemText(c.unicode()))
            continue;
        out += QChar(static_cast<char16_t>(foldLetter(c.unicode())));
    }
    return out;
}

namespace {

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string foldItemTextUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char b = byte(i);
        if (b < 0x80) {
            const char32_t c = b;
            if (!ignoredInItemText(c))
                out += static_cast<char>(foldLetter(c));
            ++i;
            continue;
        }
        // A two- or three-byte sequence may be a letter to fold or a character to drop; longer ones
        // (outside the basic plane) and anything malformed are copied as they are.
        size_t length = 0;
        char32_t c = 0;
        if ((b & 0xE0) == 0xC0 && i + 1 < utf8.size() && (byte(i + 1) & 0xC0) == 0x80) {
            length = 2;
            c = (static_cast<char32_t>(b & 0x1F) << 6) | (byte(i + 1) & 0x3F);
        } else if ((b & 0xF0) == 0xE0 && i + 2 < utf8.size() && (byte(i + 1) & 0xC0) == 0x80 &&
                   (byte(i + 2) & 0xC0) == 0x80) {
            length = 3;
            c = (static_cast<char32_t>(b & 0x0F) << 12) | (static_cast<char32_t>(byte(i + 1) & 0x3F) << 6) |
                (byte(i + 2) & 0x3F);
        }
        if (length == 0) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (!ignoredInItemText(c)) {
            const char32_t folded = foldLetter(c);
            if (folded == c)
                out.append(utf8.substr(i, length));
            else
                appendUtf8(out, folded);
        }
        i += length;
    }
    return out;
}

} // namespace velun::appserver::search
