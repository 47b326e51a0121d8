/*
 * Builds the outgoing mail. mailBody lists the stored fields under Turkish labels, then the
 * message lines that commaTextLines splits out. composeMail converts line ends to CRLF and writes
 * Date, From, To, an optional Reply-To, Message-ID and Subject headers before the base64 body in
 * 76-character lines. encodeHeaderWords makes RFC 2047 words of a subject unless it is short plain
 * ASCII, and mailDate writes English names so the date does not follow the locale.
 */
#include "server/mail/mailmessage.h"

namespace velun::appserver {
namespace {

// "=" and "?" count as special because they could read as an encoded word; the empty text is
// plain.
bool plainHeaderText(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == u'=' || c == u'?')
            return false;
    return text.size() <= 70;
}

// One header line per 76 characters of base64 at most.
QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray b64 = bytes.toBase64();
    QByteArray out;
    // Each full line of 76 adds two bytes of CRLF, plus two for a last partial line.
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    // 200 base64 characters give lines of 76, 76 and 48, each ending in CRLF; empty input gives
    // empty output.
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += b64.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

} // namespace

QByteArray encodeHeaderWords(const QString& text)
{
    if (plainHeaderText(text))
        return text.toLatin1();
    // "=?UTF-8?B?" + base64 + "?=" ≤ 75: at most 45 bytes (60 base64 characters) a word.
    constexpr qsizetype kBytesPerWord = 45;
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair goes as one piece so its 4 UTF-8 bytes stay together.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray one = text.mid(i, n).toUtf8();
        // Twenty-three two-byte letters would make 46 bytes, so the word closes at 22 letters (44
        // bytes) and the 23rd starts the next word.
        if (chunk.size() + one.size() > kBytesPerWord) {
            words.append(chunk);
            chunk.clear();
        }
        chunk += one;
        i += n;
    }
    if (!chunk.isEmpty() || words.isEmpty())
        words.append(chunk);
    QByteArray out;
    for (const QByteArray& w : words) {
        // CRLF plus a blank folds the header between words.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray mailDate(const QDateTime& at)
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = at.date();
    const QTime t = at.time();
    // An offset of +3 hours is 180 minutes and prints "+0300"; -330 minutes prints "-0530".
    const int offset = at.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    auto two = [](int v) { return QByteArray::number(v).rightJustified(2, '0'); };
    // Qt numbers Monday as 1, matching days[0]; the day of the month is not zero-padded.
    return QByteArray(days[d.dayOfWeek() - 1]) + ", " + QByteArray::number(d.day()) + ' ' +
           months[d.month() - 1] + ' ' + QByteArray::number(d.year()) + ' ' + two(t.hour()) + ':' +
           two(t.minute()) + ':' + two(t.second()) + ' ' + (offset < 0 ? '-' : '+') + two(absOffset / 60) +
           two(absOffset % 60);
}

// The text `"a,""b""",c,` gives `a,"b"`, then `c`, then an empty line for the trailing comma. An
// empty text gives no lines, and an unclosed quote takes the rest of the text.
QStringList commaTextLines(const QString& text)
{
    QStringList lines;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (n == 0)
        return lines;
    for (;;) {
        QString item;
        if (i < n && text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
            while (i < n && text.at(i) != u',') // anything after the closing quote belongs to the item
                item += text.at(i++);
        } else {
            while (i < n && text.at(i) != u',')
                item += text.at(i++);
        }
        lines.append(item);
        if (i >= n)
            break;
        ++i; // the comma
        if (i >= n) {
            lines.append(QString());
            break;
        }
    }
    return lines;
}

QString mailBody(const store::OutgoingMailEntry& m)
{
    // texts: title, firm, address 1, address 2, district, city, phone, fax, tax office, tax number,
    // person in charge, user name, password, mail, cargo depot.
    static const char16_t* const labels[] = {u"Başlık",        u"Firma Adı", u"Adres",      u"Adres 2",
                                             u"İlçe",          u"Şehir",     u"Telefon",    u"Fax",
                                             u"Vergi Dairesi", u"Vergi No",  u"Yetkili",    u"Kullanıcı Adı",
                                             u"Şifre",         u"Mail",      u"Kargo Ambar"};
    QString body;
    body += QStringLiteral("Bilgisayar ID: %1\n").arg(m.machineId);
    // At most the 15 labelled texts, fewer if the entry holds fewer.
    for (int i = 0; i < 15 && i < m.texts.size(); ++i) {
        if (i == store::kMailPasswordText && m.message)
            continue; // a mail to the representative carries no password
        body += QString::fromUtf16(labels[i]) + QStringLiteral(": ") + m.texts.at(i) + u'\n';
    }
    body += QStringLiteral("Tarih: %1\n").arg(m.date);
    if (m.message) {
        body += QStringLiteral("\nMesaj:\n");
        for (const QString& line : commaTextLines(*m.message))
            body += line + u'\n';
    }
    return body;
}

QByteArray composeMail(const store::OutgoingMailEntry& m, const MailEnvelope& e, const QDateTime& at)
{
    QString body = mailBody(m);
    // CRLF becomes LF first, so the next step cannot turn it into CR CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\n', QStringLiteral("\r\n"));
    // Text 0 is the title ("Başlık").
    const QString subject = m.texts.value(0);
    QByteArray out;
    out += "Date: " + mailDate(at) + "\r\n";
    out += "From: " + e.from.toUtf8() + "\r\n";
    out += "To: " + e.to.toUtf8() + "\r\n";
    if (!e.replyTo.isEmpty())
        out += "Reply-To: " + e.replyTo.toUtf8() + "\r\n";
    out += "Message-ID: <" + e.messageId.toUtf8() + ">\r\n";
    out += "Subject: " + encodeHeaderWords(subject) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "\r\n";
    out += base64Lines(body.toUtf8());
    return out;
}

} // namespace velun::appserver
