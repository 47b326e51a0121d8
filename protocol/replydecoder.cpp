#include "protocol/replydecoder.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#ifdef VELUN_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace velun::wire {
namespace {

// Deeper than this (the root object counting 1) a value is left to the tree parser, which refuses it
// or not by its own limit; the fast path only needs a bound for its skipping.
constexpr int kSkipDepth = 64;

// Date numbers beyond this many days are left to the tree decoder (its conversion of them to an
// integer is not defined); the calendar's range ends long before.
constexpr double kMaxOleDays = 1e11;

bool validUtf8(const char* s, size_t n)
{
#ifdef VELUN_HAVE_SIMDJSON
    return simdjson::validate_utf8(s, n);
#else
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    const auto* e = p + n;
    while (p < e) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned int cp = 0;
        unsigned int min = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (e - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
#endif
}

// True when none of the 8 bytes at p ends a plain run of string text: no '"', no '\\', no control
// character (each test is exact for "any byte", whatever the borrows between bytes).
inline bool plainEight(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t q = v ^ (ones * '"');
    const std::uint64_t b = v ^ (ones * '\\');
    const std::uint64_t hits = ((q - ones) & ~q) | ((b - ones) & ~b) | ((v - ones * 0x20) & ~v);
    return (hits & highs) == 0;
}

struct Number
{
    bool integer = false;
    qint64 i = 0;
    double d = 0;
    double asDouble() const { return integer ? static_cast<double>(i) : d; }
};

class Parser
{
public:
    Parser(const char* begin, const char* end) : m_begin(begin), m_p(begin), m_end(end) {}

    bool reply(std::vector<FastEntry>& out)
    {
        ws();
        if (!take('{'))
            return false;
        ws();
        if (!key("values"))
            return false;
        ws();
        if (!take('['))
            return false;
        ws();
        if (!take(']')) {
            for (;;) {
                ws();
                out.emplace_back();
                if (!entry(out.back()))
                    return false;
                ws();
                if (take(','))
                    continue;
                if (take(']'))
                    break;
                return false;
            }
        }
        ws();
        if (!take('}'))
            return false;
        ws();
        return m_p == m_end;
    }

private:
    void ws()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool take(char c)
    {
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    bool word(std::string_view w)
    {
        if (static_cast<size_t>(m_end - m_p) < w.size() || std::memcmp(m_p, w.data(), w.size()) != 0)
            return false;
        m_p += w.size();
        return true;
    }

    // A member name and its colon, the name being exactly `name`.
    bool key(const char* name)
    {
        if (!memberName())
            return false;
        return m_scratch == name;
    }
    // Reads "name" ws ':' ws into m_scratch.
    bool memberName()
    {
        m_scratch.clear();
        if (!take('"') || !stringBody(m_scratch))
            return false;
        ws();
        if (!take(':'))
            return false;
        ws();
        return true;
    }

    // The rest of a string after its opening quote, unescaped onto `out`. The text is valid UTF-8
    // (checked up front); raw control characters, surrogate escapes and bad escapes are refused.
    template <class Out> bool stringBody(Out& out)
    {
        for (;;) {
            const char* start = m_p;
            while (m_end - m_p >= 8 && plainEight(m_p))
                m_p += 8;
            while (m_p < m_end) {
                const unsigned char c = static_cast<unsigned char>(*m_p);
                if (c == '"' || c == '\\' || c < 0x20)
                    break;
                ++m_p;
            }
            out.insert(out.end(), start, m_p);
            if (m_p >= m_end)
                return false;
            const char c = *m_p++;
            if (c == '"')
                return true;
            if (c != '\\')
                return false; // a raw control character
            if (m_p >= m_end)
                return false;
            const char esc = *m_p++;
            switch (esc) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                if (m_end - m_p < 4)
                    return false;
                unsigned int cp = 0;
                for (int i = 0; i < 4; ++i) {
                    const char h = m_p[i];
                    cp <<= 4;
                    if (h >= '0' && h <= '9')
                        cp |= static_cast<unsigned int>(h - '0');
                    else if (h >= 'a' && h <= 'f')
                        cp |= static_cast<unsigned int>(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F')
                        cp |= static_cast<unsigned int>(h - 'A' + 10);
                    else
                        return false;
                }
                m_p += 4;
                // Surrogates (paired or lone) are rare here, and JSON libraries differ on the lone
                // ones: the tree path decides.
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    return false;
                if (cp < 0x80) {
                    out.push_back(static_cast<char>(cp));
                } else if (cp < 0x800) {
                    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
                    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                } else {
                    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
                    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                }
                break;
            }
            default:
                return false;
            }
        }
    }

    // A JSON number by the exact grammar; integers (no fraction, no exponent) as qint64. Refused:
    // "-0" (libraries differ on it), integers beyond qint64, and values out of double's range.
    bool number(Number& n)
    {
        const char* start = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p >= m_end)
            return false;
        if (*m_p == '0') {
            ++m_p;
        } else if (*m_p >= '1' && *m_p <= '9') {
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        } else {
            return false;
        }
        bool integer = true;
        if (m_p < m_end && *m_p == '.') {
            integer = false;
            ++m_p;
            const char* digits = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            if (m_p == digits)
                return false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            integer = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            const char* digits = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            if (m_p == digits)
                return false;
        }
        n.integer = integer;
        if (integer) {
            if (m_p - start == 2 && start[0] == '-' && start[1] == '0')
                return false;
            const auto r = std::from_chars(start, m_p, n.i);
            return r.ec == std::errc() && r.ptr == m_p;
        }
        const auto r = std::from_chars(start, m_p, n.d, std::chars_format::general);
        return r.ec == std::errc() && r.ptr == m_p && std::isfinite(n.d);
    }

    // Any JSON value, checked and passed over; `depth` is the depth of the container it sits in.
    bool skipValue(int depth)
    {
        if (m_p >= m_end)
            return false;
        switch (*m_p) {
        case '"': {
            ++m_p;
            m_skipScratch.clear();
            return stringBody(m_skipScratch);
        }
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        case '[': {
            if (depth + 1 > kSkipDepth)
                return false;
            ++m_p;
            ws();
            if (take(']'))
                return true;
            for (;;) {
                ws();
                if (!skipValue(depth + 1))
                    return false;
                ws();
                if (take(','))
                    continue;
                return take(']');
            }
        }
        case '{': {
            if (depth + 1 > kSkipDepth)
                return false;
            ++m_p;
            ws();
            if (take('}'))
                return true;
            for (;;) {
                ws();
                if (!memberName() || !skipValue(depth + 1))
                    return false;
                ws();
                if (take(','))
                    continue;
                return take('}');
            }
        }
        default: {
            Number n;
            return number(n);
        }
        }
    }

    bool kindName(Kind& k)
    {
        m_scratch.clear();
        if (!take('"') || !stringBody(m_scratch))
            return false;
        return kindFromName(QString::fromUtf8(m_scratch.data(), static_cast<qsizetype>(m_scratch.size())), k);
    }

    // One entry of "values": the root object and the array are depths 1 and 2, the entry 3.
    bool entry(FastEntry& e)
    {
        const char* begin = m_p;
        if (!take('{'))
            return false;
        bool haveOrdinal = false, haveKind = false, haveValue = false, haveColumns = false, haveRows = false;
        bool tableKind = false;
        ws();
        if (take('}'))
            return false;
        for (;;) {
            ws();
            if (!memberName())
                return false;
            if (m_scratch == "ordinal") {
                Number n;
                if (haveOrdinal || !number(n) || !n.integer || n.i < 0 ||
                    n.i > std::numeric_limits<int>::max())
                    return false;
                e.ordinal = static_cast<int>(n.i);
                haveOrdinal = true;
            } else if (m_scratch == "kind") {
                if (haveKind || !kindName(e.kind))
                    return false;
                haveKind = true;
                tableKind = e.kind == Kind::Table || e.kind == Kind::DataPacket;
            } else if (m_scratch == "value") {
                if (!haveKind || tableKind || haveValue || !skipValue(3))
                    return false;
                haveValue = true;
            } else if (m_scratch == "columns") {
                if (!haveKind || !tableKind || haveColumns || !columns(e.table))
                    return false;
                haveColumns = true;
            } else if (m_scratch == "rows") {
                if (!haveColumns || haveRows || !rows(e.table))
                    return false;
                haveRows = true;
            } else {
                return false;
            }
            ws();
            if (take(','))
                continue;
            if (!take('}'))
                return false;
            break;
        }
        if (!haveOrdinal || !haveKind || (tableKind ? !haveRows : !haveValue))
            return false;
        if (!tableKind) {
            e.begin = begin - m_begin;
            e.size = m_p - begin;
        }
        return true;
    }

    bool columns(ColumnTable& t)
    {
        if (!take('['))
            return false;
        ws();
        if (take(']'))
            return true;
        for (;;) {
            ws();
            if (!take('{'))
                return false;
            QString name;
            FieldType type = FieldType::Text;
            bool haveName = false, haveType = false;
            for (;;) {
                ws();
                if (!memberName())
                    return false;
                const bool isName = m_scratch == "name";
                if (!isName && m_scratch != "type")
                    return false;
                if (isName ? haveName : haveType)
                    return false;
                m_scratch.clear();
                if (!take('"') || !stringBody(m_scratch))
                    return false;
                const QString text =
                    QString::fromUtf8(m_scratch.data(), static_cast<qsizetype>(m_scratch.size()));
                if (isName) {
                    name = text;
                    haveName = true;
                } else {
                    if (!fieldTypeFromName(text, type))
                        return false;
                    haveType = true;
                }
                ws();
                if (take(','))
                    continue;
                if (!take('}'))
                    return false;
                break;
            }
            if (!haveName || !haveType)
                return false;
            t.columns.push_back(ColumnDef{name, type});
            t.data.emplace_back(type);
            ws();
            if (take(','))
                continue;
            return take(']');
        }
    }

    bool cell(ColumnData& d)
    {
        if (m_p >= m_end)
            return false;
        if (*m_p == 'n') {
            if (!word("null"))
                return false;
            d.appendNull();
            return true;
        }
        switch (d.type) {
        case FieldType::Text: {
            if (!take('"'))
                return false;
            const size_t at = d.bytes.size();
            if (!stringBody(d.bytes))
                return false;
            const size_t len = d.bytes.size() - at;
            if (d.bytes.size() > std::numeric_limits<quint32>::max())
                return false;
            d.appendSpan(ColumnData::Span(static_cast<quint32>(at), static_cast<quint32>(len)));
            return true;
        }
        case FieldType::Int32: {
            Number n;
            if (!number(n) || !n.integer || n.i < std::numeric_limits<qint32>::min() ||
                n.i > std::numeric_limits<qint32>::max())
                return false;
            d.appendInt32(static_cast<qint32>(n.i));
            return true;
        }
        case FieldType::Int64: {
            Number n;
            if (!number(n) || !n.integer)
                return false;
            d.appendInt64(n.i);
            return true;
        }
        case FieldType::Double: {
            Number n;
            if (!number(n))
                return false;
            d.appendDouble(n.asDouble());
            return true;
        }
        case FieldType::DateTime: {
            Number n;
            if (!number(n))
                return false;
            const double ole = n.asDouble();
            if (!(std::fabs(ole) < kMaxOleDays))
                return false;
            d.appendInt64(oleToMsecs(ole));
            return true;
        }
        case FieldType::Boolean:
            if (word("true"))
                d.appendBoolean(true);
            else if (word("false"))
                d.appendBoolean(false);
            else
                return false;
            return true;
        case FieldType::Blob: {
            if (!take('"'))
                return false;
            m_blob.clear();
            if (!stringBody(m_blob))
                return false;
            for (char c : m_blob)
                if (static_cast<unsigned char>(c) >= 0x80)
                    return false; // the tree decoder reads the text as Latin-1: it decides
            auto raw = QByteArray::fromBase64Encoding(
                QByteArray::fromRawData(m_blob.data(), static_cast<qsizetype>(m_blob.size())),
                QByteArray::AbortOnBase64DecodingErrors);
            if (!raw)
                return false;
            const QByteArray& decoded = *raw;
            if (d.bytes.size() + static_cast<size_t>(decoded.size()) > std::numeric_limits<quint32>::max())
                return false;
            d.appendBytes(std::string_view(decoded.constData(), static_cast<size_t>(decoded.size())));
            return true;
        }
        }
        return false;
    }

    bool row(ColumnTable& t)
    {
        if (!take('['))
            return false;
        ws();
        const size_t n = t.data.size();
        if (n == 0)
            return take(']');
        for (size_t c = 0; c < n; ++c) {
            if (c > 0) {
                ws();
                if (!take(','))
                    return false;
                ws();
            }
            if (!cell(t.data[c]))
                return false;
        }
        ws();
        return take(']');
    }

    // Room for the rows still to come, judged from the first row's bytes (so that the columns are not
    // copied over and over as they grow).
    void reserveAfterFirstRow(ColumnTable& t, const char* rowBegin)
    {
        const double rowBytes = static_cast<double>(std::max<std::ptrdiff_t>(m_p - rowBegin, 1));
        const double left = static_cast<double>(m_end - m_p);
        const size_t rows = 1 + static_cast<size_t>(left / rowBytes * 1.1) + 16;
        for (ColumnData& d : t.data) {
            d.reserve(rows);
            if (d.type == FieldType::Text || d.type == FieldType::Blob) {
                const size_t cellBytes = d.bytes.size();
                const size_t want =
                    static_cast<size_t>(static_cast<double>(cellBytes) * static_cast<double>(rows) * 1.1);
                d.bytes.reserve(std::min<size_t>(want, static_cast<size_t>(m_end - m_p)) + cellBytes + 64);
            }
        }
    }

    bool rows(ColumnTable& t)
    {
        if (!take('['))
            return false;
        ws();
        if (take(']'))
            return true;
        for (;;) {
            ws();
            const char* rowBegin = m_p;
            if (!row(t))
                return false;
            ++t.rows;
            if (t.rows == 1)
                reserveAfterFirstRow(t, rowBegin);
            ws();
            if (take(','))
                continue;
            return take(']');
        }
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    std::string m_scratch;
    std::string m_skipScratch;
    std::vector<char> m_blob;
};

} // namespace

bool decodeReplyFast(const QByteArray& payload, std::vector<FastEntry>& out)
{
    out.clear();
    const char* begin = payload.constData();
    const size_t size = static_cast<size_t>(payload.size());
    if (!validUtf8(begin, size))
        return false;
    Parser parser(begin, begin + size);
    return parser.reply(out);
}

json::Limits entryDepthLimits()
{
    json::Limits limits;
    limits.maxDepth -= 2;
    return limits;
}

} // namespace velun::wire
