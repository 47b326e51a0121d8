// RapidJSON SAX reader building our tree directly, and its writer.
#include "protocol/json.h"

#include "protocol/jsontext.h"

#include <cmath>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace velun::json {
namespace {

// A SAX handler that builds a Value tree while RapidJSON reads. Each opening bracket pushes a
// Frame, and each scalar or finished container goes into the top Frame, or becomes the root when
// none is open. A false return stops the parse.
class TreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder>
{
public:
    explicit TreeBuilder(int maxDepth) : m_maxDepth(maxDepth) {}

    bool Null() { return add(Value()); }
    bool Bool(bool b) { return add(Value(b)); }
    bool Int(int i) { return add(Value(static_cast<qint64>(i))); }
    bool Uint(unsigned u) { return add(Value(static_cast<qint64>(u))); }
    bool Int64(int64_t i) { return add(Value(static_cast<qint64>(i))); }
    // Above INT64_MAX (9223372036854775807) the number cannot be a qint64, so 18446744073709551615
    // is kept as a Double and loses precision.
    bool Uint64(uint64_t u)
    {
        if (u > static_cast<uint64_t>(INT64_MAX))
            return add(Value(static_cast<double>(u)));
        return add(Value(static_cast<qint64>(u)));
    }
    bool Double(double d) { return add(Value(d)); }
    bool String(const char* s, rapidjson::SizeType n, bool)
    {
        return add(Value(QString::fromUtf8(s, static_cast<qsizetype>(n))));
    }
    bool Key(const char* s, rapidjson::SizeType n, bool)
    {
        // The key waits on the open object's Frame until the value that follows it is added, which
        // moves the key into the Member.
        m_stack.back().pendingKey = QString::fromUtf8(s, static_cast<qsizetype>(n));
        return true;
    }
    bool StartObject() { return open(Value(json::Object{})); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(Value(json::Array{})); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    bool depthExceeded() const { return m_depthExceeded; }
    Value take() { return std::move(m_root); }

private:
    struct Frame
    {
        Value container;
        QString pendingKey;
    };

    bool add(Value v)
    {
        if (m_stack.empty()) {
            m_root = std::move(v);
            return true;
        }
        Frame& top = m_stack.back();
        if (top.container.isArray())
            top.container.array().push_back(std::move(v));
        else
            top.container.object().push_back(Member{std::move(top.pendingKey), std::move(v)});
        return true;
    }
    bool open(Value container)
    {
        // The stack counts open containers, so with maxDepth 64 the 65th nested opening fails; the
        // flag lets parse report a depth error instead of a syntax one.
        if (static_cast<int>(m_stack.size()) >= m_maxDepth) {
            m_depthExceeded = true;
            return false;
        }
        m_stack.push_back(Frame{std::move(container), {}});
        return true;
    }
    bool close()
    {
        // The finished container leaves the stack before add, so add places it in its parent, or
        // makes it the root when it was outermost.
        Value done = std::move(m_stack.back().container);
        m_stack.pop_back();
        return add(std::move(done));
    }

    int m_maxDepth;
    bool m_depthExceeded = false;
    std::vector<Frame> m_stack;
    Value m_root;
};

template <class W>
void writeString(W& w, const QString& s)
{
    // Strings go out as UTF-8 with an explicit length, so embedded NUL characters are kept.
    const QByteArray u = s.toUtf8();
    w.String(u.constData(), static_cast<rapidjson::SizeType>(u.size()));
}

template <class W>
void writeValue(W& w, const Value& v)
{
    switch (v.type()) {
    case Value::Type::Null: w.Null(); break;
    case Value::Type::Bool: w.Bool(v.toBool()); break;
    case Value::Type::Int: w.Int64(v.toInt()); break;
    case Value::Type::Double: {
        const double d = v.toDouble();
        // JSON has no NaN or infinity, so such a value throws instead of being written.
        if (!std::isfinite(d))
            throw ParseError(QStringLiteral("JSON sayı olmayan değeri yazamaz"));
        w.Double(d);
        break;
    }
    case Value::Type::String: writeString(w, v.toString()); break;
    case Value::Type::Array:
        w.StartArray();
        for (const Value& e : v.toArray())
            writeValue(w, e);
        w.EndArray();
        break;
    case Value::Type::Object:
        w.StartObject();
        // Members are written in their stored order, which records need.
        for (const Member& m : v.toObject()) {
            const QByteArray k = m.key.toUtf8();
            w.Key(k.constData(), static_cast<rapidjson::SizeType>(k.size()));
            writeValue(w, m.value);
        }
        w.EndObject();
        break;
    }
}

class RapidJsonCodec final : public Codec
{
public:
    const char* name() const override { return "rapidjson"; }

    Value parse(const QByteArray& text, const Limits& limits) const override
    {
        TreeBuilder builder(limits.maxDepth);
        rapidjson::Reader reader;
        rapidjson::MemoryStream ms(text.constData(), static_cast<size_t>(text.size()));
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(ms);
        // Invalid UTF-8 is rejected, numbers are read at full precision, and the iterative mode
        // keeps deep nesting off the native call stack.
        const rapidjson::ParseResult ok =
            reader.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag |
                         rapidjson::kParseIterativeFlag>(in, builder);
        if (!ok) {
            // A stop caused by open() is reported as the depth limit; any other failure gives the
            // offset and RapidJSON's English message.
            if (builder.depthExceeded())
                throw ParseError(QStringLiteral("JSON iç içe derinlik sınırı (%1) aşıldı").arg(limits.maxDepth));
            throw ParseError(QStringLiteral("Geçersiz JSON (konum %1): %2")
                                 .arg(ok.Offset())
                                 .arg(QString::fromUtf8(rapidjson::GetParseError_En(ok.Code()))));
        }
        return builder.take();
    }

    QByteArray write(const Value& value) const override
    {
        ChunkedText text;
        TextWriter writer(text);
        writeValue(writer, value);
        return text.takeWhole();
    }
};

} // namespace

QByteArray writeIndented(const Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    // Two-space indent for people; frames use the compact writer in RapidJsonCodec::write.
    writer.SetIndent(' ', 2);
    writeValue(writer, value);
    return QByteArray(buffer.GetString(), static_cast<qsizetype>(buffer.GetSize()));
}

const Codec& rapidJsonCodec()
{
    // One shared instance, created on the first call.
    static const RapidJsonCodec codec;
    return codec;
}

// simdjson reads fastest and RapidJSON writes fastest (bench/bench_json); both keep member order.
const Codec& defaultCodec()
{
    if (const Codec* simd = simdJsonCodec())
        return *simd;
    return rapidJsonCodec();
}

} // namespace velun::json
