/*
 * Turns CSV file bytes into numbered records. read first validates the bytes as UTF-8, line by
 * line, then picks the delimiter from the header row, then runs a quote-aware parser. Each Record
 * keeps the line it starts on. refuse throws an ImportError whose message begins with that line,
 * which is how callers report row errors.
 */
#include "server/admin/csvfile.h"

#include <QStringDecoder>
#include <cmath>

namespace velun::appserver::csv {
namespace {

// Each '\n'-separated line is decoded with a fresh decoder, so a bad byte is reported on its own
// line. Example: an invalid byte on the third line gives "Satır 3". Lines are counted by '\n'
// only.
QString decodeUtf8(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    int line = 1;
    qsizetype start = 0;
    // The <= lets the part after the last '\n' be checked. After that, start becomes size + 1 and
    // the loop ends.
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString ignored = decoder.decode(QByteArrayView(bytes).sliced(start, end - start));
        if (decoder.hasError())
            refuse(line, QStringLiteral("geçersiz UTF-8 baytları (dosya UTF-8 olarak kaydedilmeli)"));
        start = end + 1;
        ++line;
    }
    return QString::fromUtf8(bytes);
}

// Only the first record is scanned, and quote toggling keeps delimiters inside quoted text out of
// the counts. Example: "A;B,C;D" has 2 semicolons and 1 comma, so ';' is chosen. A tie goes to
// ';'. A tab must beat the commas strictly, and a header with no delimiter yields ','.
QChar detectDelimiter(const QString& text)
{
    int semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u';')
            ++semicolons;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u'\t')
            ++tabs;
    }
    if (semicolons >= commas && semicolons >= tabs && semicolons > 0)
        return u';';
    if (tabs > commas)
        return u'\t';
    return u',';
}

// A character-by-character state machine. quoteLine remembers where an open quote began, so an
// unclosed quote is reported there rather than at the file's end.
std::vector<Record> parseRecords(const QString& text, QChar delimiter)
{
    std::vector<Record> records;
    Record current{1, {}};
    QString field;
    bool quoted = false;     // inside a quoted field
    bool afterQuote = false; // a quoted field has just closed
    bool fieldStarted = false;
    int line = 1;
    int quoteLine = 1;

    const auto endField = [&] {
        current.fields.append(field);
        field.clear();
        afterQuote = false;
        fieldStarted = false;
    };
    const auto endRecord = [&] {
        endField();
        // An empty line yields a single empty field and is dropped. A line holding only
        // delimiters, such as ";", has several fields and is kept.
        const bool blank = current.fields.size() == 1 && current.fields.first().isEmpty();
        if (!blank)
            records.push_back(std::move(current));
        // endRecord runs before line is incremented, so line + 1 is the line where the next record
        // begins.
        current = Record{line + 1, {}};
    };

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside a quoted field adds one literal quote and skips the
                // second one.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == delimiter) {
            endField();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            continue; // the \n ends the record
        } else if (c == u'\n' || c == u'\r') {
            endRecord();
            ++line;
        } else if (c == u'"' && !fieldStarted && !afterQuote) {
            quoted = true;
            fieldStarted = true;
            quoteLine = line;
        } else if (afterQuote) {
            refuse(line, QStringLiteral("kapanan tırnaktan sonra ayraç bekleniyordu"));
        } else {
            if (c == u'"')
                refuse(line, QStringLiteral("tırnak yalnızca alanın başında açılabilir"));
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        refuse(quoteLine, QStringLiteral("kapanmamış tırnak"));
    // Ends a last record that has no trailing newline. afterQuote catches a final empty quoted
    // field. A file ending in a newline adds nothing here.
    if (!field.isEmpty() || !current.fields.isEmpty() || afterQuote)
        endRecord();
    return records;
}

} // namespace

void refuse(int line, const QString& why)
{
    throw ImportError(QStringLiteral("Satır %1: %2").arg(line).arg(why));
}

std::vector<Record> read(const QByteArray& bytes)
{
    const QString text = decodeUtf8(bytes);
    return parseRecords(text, detectDelimiter(text));
}

bool parseNumber(QString s, double& out)
{
    s = s.trimmed();
    if (s.contains(u',') && s.contains(u'.'))
        return false; // thousands separators are not accepted: "1.234,50" is ambiguous
    s.replace(u',', u'.');
    bool ok = false;
    out = s.toDouble(&ok);
    return ok && std::isfinite(out);
}

} // namespace velun::appserver::csv
