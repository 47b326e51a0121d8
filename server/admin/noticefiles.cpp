/*
 * Recognises JPEG, PNG and GIF by their leading signature bytes and walks each format's block
 * structure far enough to read the pixel size, count GIF frames and tell whether the file is
 * complete, without decoding pixels. inspectPicture picks the walker and hands it a PictureInfo to
 * fill; a walker that meets a fault stores a Turkish message in problem and stops. The small big-
 * and little-endian readers do no bounds checks, so each walker checks the remaining length before
 * calling them. parseCentralBankRates streams the daily rates XML and returns per-unit USD and EUR
 * selling rates or an error text.
 */
#include "server/admin/noticefiles.h"

#include <QDate>
#include <QXmlStreamReader>
#include <cmath>

namespace velun::appserver {
namespace {

// Reads two bytes at at, most significant first; callers must make sure at + 1 (at + 3 for be32)
// lies inside b.
quint32 be16(const QByteArray& b, qsizetype at)
{
    return (static_cast<quint8>(b[at]) << 8) | static_cast<quint8>(b[at + 1]);
}

quint32 be32(const QByteArray& b, qsizetype at)
{
    return (be16(b, at) << 16) | be16(b, at + 2);
}

// Reads least significant byte first, which is how GIF stores its sizes.
quint32 le16(const QByteArray& b, qsizetype at)
{
    return static_cast<quint8>(b[at]) | (static_cast<quint8>(b[at + 1]) << 8);
}

// Segments from the start marker on, up to the first frame header (its size), then an end marker.
void inspectJpeg(const QByteArray& b, PictureInfo& info)
{
    // Starts after the two-byte start-of-image marker that inspectPicture has already matched.
    qsizetype pos = 2;
    while (true) {
        if (pos >= b.size() || static_cast<quint8>(b[pos]) != 0xFF) {
            info.problem = QStringLiteral("JPEG dosyası bozuk ya da eksik (bölüm başı beklenirken)");
            return;
        }
        // Runs of 0xFF are fill bytes before a marker, and the byte after the run is the marker
        // code.
        while (pos < b.size() && static_cast<quint8>(b[pos]) == 0xFF)
            ++pos;
        if (pos >= b.size())
            break;
        const quint8 marker = static_cast<quint8>(b[pos++]);
        // The standalone markers 0x01 and D0–D8 carry no length field, so they are stepped over
        // without reading one.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        if (marker == 0xD9 || marker == 0xDA)
            break; // an end or the scan before any frame header
        if (pos + 2 > b.size())
            break;
        // The length counts its own two bytes plus the payload, so a length below 2, or one that
        // runs past the end, ends the walk with the missing-frame-header problem.
        const qsizetype length = be16(b, pos);
        if (length < 2 || pos + length > b.size())
            break;
        // C0–CF are start-of-frame markers in the JPEG standard, except C4 (Huffman tables), C8
        // (reserved) and CC (arithmetic conditioning).
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7)
                break;
            // The frame payload is precision (1 byte), height (2) and width (2), so height sits at
            // pos + 3 and width at pos + 5, and a length of 7 is the least that holds them.
            info.height = static_cast<int>(be16(b, pos + 3));
            info.width = static_cast<int>(be16(b, pos + 5));
            if (info.width == 0 || info.height == 0) {
                info.problem = QStringLiteral("JPEG dosyasının boyutu yok");
                return;
            }
            // The picture data follows; a whole file ends with the end marker (FF D9).
            if (b.lastIndexOf(QByteArrayView("\xFF\xD9", 2)) < pos + length)
                info.problem = QStringLiteral("JPEG dosyası eksik: bitiş işareti yok");
            return;
        }
        pos += length;
    }
    info.problem = QStringLiteral("JPEG dosyası bozuk ya da eksik: resim başlığı bulunamadı");
}

// Chunks from IHDR (the size) to IEND.
void inspectPng(const QByteArray& b, PictureInfo& info)
{
    // Skips the eight-byte signature. Each chunk is length (4), type (4), data and a 4-byte CRC,
    // so it takes 12 + length bytes; a 13-byte IHDR, for example, occupies 25.
    qsizetype pos = 8;
    bool first = true;
    while (pos + 12 <= b.size()) {
        const qsizetype length = be32(b, pos);
        const QByteArray type = b.mid(pos + 4, 4);
        // The length is compared with the remaining bytes minus 12, so a huge length cannot
        // overflow pos + length.
        if (length > b.size() - pos - 12)
            break;
        if (first) {
            // The first chunk must be IHDR with exactly 13 data bytes, whose first two big-endian
            // words are the width and the height.
            if (type != "IHDR" || length != 13)
                break;
            info.width = static_cast<int>(be32(b, pos + 8));
            info.height = static_cast<int>(be32(b, pos + 12));
            if (info.width <= 0 || info.height <= 0) {
                info.problem = QStringLiteral("PNG dosyasının boyutu yok");
                return;
            }
            first = false;
        }
        pos += 12 + length;
        // Reaching IEND ends the walk successfully, and anything after it is ignored.
        if (type == "IEND")
            return;
    }
    // If first is still true, no acceptable IHDR was found; otherwise the chunks ran out before
    // IEND.
    info.problem = first ? QStringLiteral("PNG dosyası bozuk: IHDR bölümü yok")
                         : QStringLiteral("PNG dosyası eksik: IEND bölümüne varılmadı");
}

// Skips the data sub-blocks at pos (each a length byte and as many bytes, ending with a length of 0);
// false when the file ends inside them.
bool skipSubBlocks(const QByteArray& b, qsizetype& pos)
{
    while (pos < b.size()) {
        const int n = static_cast<quint8>(b[pos++]);
        if (n == 0)
            return true;
        // pos may move past the end here; the loop condition then fails and false reports the
        // truncation.
        pos += n;
    }
    return false;
}

// The logical screen, then extensions and images up to the trailer; every image is a frame.
void inspectGif(const QByteArray& b, PictureInfo& info)
{
    // 13 bytes are the six-byte signature plus the seven-byte logical screen descriptor.
    if (b.size() < 13) {
        info.problem = QStringLiteral("GIF dosyası eksik");
        return;
    }
    info.width = static_cast<int>(le16(b, 6));
    info.height = static_cast<int>(le16(b, 8));
    const quint8 flags = static_cast<quint8>(b[10]);
    qsizetype pos = 13;
    // Bit 0x80 marks a global colour table of 3 × 2^(N+1) bytes, where N is the low three bits; N
    // = 7 gives 768 bytes.
    if (flags & 0x80)
        pos += 3 * (qsizetype(1) << ((flags & 7) + 1));
    while (pos < b.size()) {
        const quint8 block = static_cast<quint8>(b[pos++]);
        // 0x3B is the trailer. A whole file needs at least one image and a non-zero screen size,
        // and any problem found here still ends the walk.
        if (block == 0x3B) {
            if (info.frames == 0)
                info.problem = QStringLiteral("GIF dosyasında resim yok");
            else if (info.width == 0 || info.height == 0)
                info.problem = QStringLiteral("GIF dosyasının boyutu yok");
            return;
        }
        // 0x21 introduces an extension: its label byte is skipped and its data sub-blocks are
        // walked.
        if (block == 0x21) {
            ++pos; // the extension's label
            if (!skipSubBlocks(b, pos))
                break;
            continue;
        }
        // 0x2C introduces an image descriptor; any other byte, or a descriptor cut short, ends the
        // walk as damaged.
        if (block != 0x2C || pos + 9 > b.size())
            break;
        // The descriptor's nine bytes are four 16-bit position and size words followed by the
        // flags at offset 8; a local colour table follows, sized by the same rule as the global
        // one.
        const quint8 imageFlags = static_cast<quint8>(b[pos + 8]);
        pos += 9;
        if (imageFlags & 0x80)
            pos += 3 * (qsizetype(1) << ((imageFlags & 7) + 1));
        ++pos; // the LZW code size
        if (!skipSubBlocks(b, pos))
            break;
        // Each image whose data sub-blocks end properly counts as one frame.
        ++info.frames;
    }
    info.problem = QStringLiteral("GIF dosyası bozuk ya da eksik: sonuna varılmadı");
}

// A positive finite number in the file's own form ("32.1234"), whatever the locale.
bool positiveNumber(const QString& text, double& out)
{
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(out) && out > 0;
}

} // namespace

// Signatures are tried in turn. No match leaves format Unknown with an empty problem, and JPEG and
// PNG are set to one frame before their walk.
PictureInfo inspectPicture(const QByteArray& b)
{
    PictureInfo info;
    if (b.startsWith("\xFF\xD8\xFF")) {
        info.format = PictureFormat::Jpeg;
        info.frames = 1;
        inspectJpeg(b, info);
    } else if (b.startsWith("\x89PNG\r\n\x1A\n")) {
        info.format = PictureFormat::Png;
        info.frames = 1;
        inspectPng(b, info);
    } else if (b.startsWith("GIF87a") || b.startsWith("GIF89a")) {
        info.format = PictureFormat::Gif;
        inspectGif(b, info);
    }
    return info;
}

// Unknown, and any value outside the enumerators, maps to "?".
QString pictureFormatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Jpeg:
        return QStringLiteral("JPEG");
    case PictureFormat::Png:
        return QStringLiteral("PNG");
    case PictureFormat::Gif:
        return QStringLiteral("GIF");
    case PictureFormat::Unknown:
        break;
    }
    return QStringLiteral("?");
}

// Streams the XML once, and the first element must be Tarih_Date. Inside each Currency element the
// Unit and ForexSelling texts are collected, and the rate is computed when that Currency closes.
// Any error returns at once, with the other fields left as far as they were filled.
CentralBankRates parseCentralBankRates(const QByteArray& xml)
{
    CentralBankRates r;
    QXmlStreamReader x(xml);
    bool root = false, usd = false, eur = false;
    QString currency;
    double unit = 1;
    QString selling;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = x.name();
            if (!root) {
                if (name != u"Tarih_Date") {
                    r.error =
                        QStringLiteral(
                            "Merkez Bankası kur dosyası değil: kök öğe \"%1\", \"Tarih_Date\" bekleniyordu")
                            .arg(name.toString());
                    return r;
                }
                root = true;
                // The Tarih attribute is parsed as dd.MM.yyyy and kept in ISO form; an absent or
                // invalid value leaves date empty.
                const QDate day = QDate::fromString(x.attributes().value(QStringLiteral("Tarih")).toString(),
                                                    QStringLiteral("dd.MM.yyyy"));
                if (day.isValid())
                    r.date = day.toString(Qt::ISODate);
            } else if (name == u"Currency") {
                // The code comes from Kod, or from CurrencyCode when Kod is empty, upper-cased;
                // unit and selling are reset so no value carries over from the previous currency.
                currency = x.attributes().value(QStringLiteral("Kod")).toString().trimmed().toUpper();
                if (currency.isEmpty())
                    currency =
                        x.attributes().value(QStringLiteral("CurrencyCode")).toString().trimmed().toUpper();
                unit = 1;
                selling.clear();
            } else if (!currency.isEmpty() && (name == u"Unit" || name == u"ForexSelling")) {
                const bool isUnit = name == u"Unit";
                const QString text = x.readElementText();
                if (isUnit) {
                    // A bad Unit fails the whole file for any currency, while ForexSelling is
                    // checked only for USD and EUR.
                    if (!positiveNumber(text, unit)) {
                        r.error =
                            QStringLiteral("%1 için birim (Unit) sayı değil: \"%2\"").arg(currency, text);
                        return r;
                    }
                } else {
                    selling = text;
                }
            }
        } else if (token == QXmlStreamReader::EndElement && x.name() == u"Currency") {
            if (currency == u"USD" || currency == u"EUR") {
                double value = 0;
                if (!positiveNumber(selling, value)) {
                    r.error = QStringLiteral(
                                  "%1 döviz satış kuru (ForexSelling) sıfırdan büyük bir sayı değil: \"%2\"")
                                  .arg(currency, selling);
                    return r;
                }
                (currency == u"USD" ? r.usd : r.eur) = value / unit;
                (currency == u"USD" ? usd : eur) = true;
            }
            currency.clear();
        }
    }
    if (x.hasError()) {
        r.error =
            QStringLiteral("XML dosyası okunamadı (satır %1): %2").arg(x.lineNumber()).arg(x.errorString());
        return r;
    }
    // Errors are checked in a fixed order: XML error first, then a missing root, then a missing
    // USD before a missing EUR.
    if (!root)
        r.error = QStringLiteral("Merkez Bankası kur dosyası değil: XML öğesi yok");
    else if (!usd || !eur)
        r.error =
            QStringLiteral("Dosyada %1 kuru yok").arg(!usd ? QStringLiteral("USD") : QStringLiteral("EUR"));
    return r;
}

} // namespace velun::appserver
