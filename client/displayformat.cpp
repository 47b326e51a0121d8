/*
 * Formats doubles by a numeric pattern. parsePattern reduces the pattern to digit counts and a
 * grouping flag, and significantDigits gives the value's 15 significant digits. FormatFloat rounds
 * those digits at the pattern's last decimal place, pads and trims them, then adds the locale's
 * sign, group separator and decimal point. Non-finite values fall back to FormatNumberPlain.
 * RoundMoney2 rounds by formatting and reading the text back.
 */
#include "client/displayformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velun {
namespace {

struct Pattern
{
    int minInteger = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
};

// Example: "#,###,##0.00" gives minInteger 1 (only the final '0' and later digits count),
// minDecimals 2, maxDecimals 2 and grouping on. "#,###,##.00" gives minInteger 0, and a fraction
// of "0#" gives minDecimals 1 and maxDecimals 2.
Pattern parsePattern(const QString& pattern)
{
    Pattern p;
    const qsizetype point = pattern.indexOf(u'.');
    const QStringView integerPart = point < 0 ? QStringView(pattern) : QStringView(pattern).left(point);
    const QStringView fractionPart = point < 0 ? QStringView() : QStringView(pattern).mid(point + 1);
    p.grouping = pattern.contains(u',');
    // Digits from the leftmost '0' to the point are always written.
    bool zeroSeen = false;
    for (QChar c : integerPart) {
        if (c == u'0')
            zeroSeen = true;
        if (zeroSeen && (c == u'0' || c == u'#'))
            ++p.minInteger;
    }
    int position = 0;
    for (QChar c : fractionPart) {
        if (c != u'0' && c != u'#')
            continue;
        ++position;
        if (c == u'0')
            p.minDecimals = position;
    }
    p.maxDecimals = position;
    return p;
}

// The value's 15 significant digits and the count of them before the decimal point.
void significantDigits(double magnitude, QByteArray& digits, int& integerDigits)
{
    if (magnitude == 0.0) {
        digits = "0";
        integerDigits = 1;
        return;
    }
    // std::to_chars ignores the C locale, which under tr_TR would write "9,14e+02".
    char buffer[40];
    // Scientific form with precision 14 writes one digit before the point and 14 after. Example:
    // 914.5 gives "9.14500000000000e+02", so digits are "914500000000000" and integerDigits is 3;
    // 0.05 gives integerDigits -1. The '+' is skipped because from_chars rejects it.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14);
    const char* e = std::find(buffer, written.ptr, 'e');
    digits.clear();
    for (const char* c = buffer; c < e; ++c)
        if (*c != '.')
            digits.append(*c);
    int exponent = 0;
    const char* exponentText = e + 1;
    if (exponentText < written.ptr && *exponentText == '+')
        ++exponentText;
    std::from_chars(exponentText, written.ptr, exponent);
    integerDigits = exponent + 1;
}

QString groupDigits(const QString& integer, const QString& separator)
{
    QString out;
    out.reserve(integer.size() + integer.size() / 3 * separator.size());
    const qsizetype n = integer.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes before each digit that leaves a multiple of three digits to its right,
        // so "1234567" becomes "1,234,567", whatever the comma positions in the pattern.
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += integer[i];
    }
    return out;
}

} // namespace

QString FormatFloat(const QString& pattern, double value, const QLocale& locale)
{
    if (!std::isfinite(value))
        return FormatNumberPlain(value, locale);
    const Pattern p = parsePattern(pattern);

    QByteArray digits;
    int integerDigits = 0;
    significantDigits(std::fabs(value), digits, integerDigits);

    // Round half away from zero at the last decimal place the pattern allows.
    const int keep = integerDigits + p.maxDecimals;
    if (keep < 0) {
        digits = "0";
        integerDigits = 1;
    } else if (keep < digits.size()) {
        const bool up = digits[keep] >= '5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            // Carry example: 9.995 with two decimals turns "999" into "000", then prepends '1',
            // giving 10.00.
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                digits[i] = static_cast<char>(digits[i] + 1);
            } else {
                digits.prepend('1');
                ++integerDigits;
            }
        }
    }

    QString integer;
    QString fraction;
    for (int i = 0; i < integerDigits; ++i)
        integer += QLatin1Char(i < digits.size() ? digits[i] : '0');
    for (int i = integerDigits; i < integerDigits + p.maxDecimals; ++i)
        fraction += QLatin1Char(i >= 0 && i < digits.size() ? digits[i] : '0');

    while (fraction.size() > p.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    // Leading zeros are removed and then padded back to minInteger, so with minInteger 0 the value
    // 0.5 is written ".5".
    while (!integer.isEmpty() && integer.front() == u'0')
        integer.remove(0, 1);
    while (integer.size() < p.minInteger)
        integer.prepend(u'0');

    const auto nonZeroDigit = [](QChar c) { return c != u'0'; };
    // The sign is written only when some written digit is nonzero, so -0.001 under "0.00" gives
    // "0.00".
    const bool nonZero = std::any_of(integer.cbegin(), integer.cend(), nonZeroDigit) ||
                         std::any_of(fraction.cbegin(), fraction.cend(), nonZeroDigit);
    QString out;
    if (value < 0 && nonZero)
        out += locale.negativeSign();
    out += p.grouping ? groupDigits(integer, locale.groupSeparator()) : integer;
    if (!fraction.isEmpty())
        out += locale.decimalPoint() + fraction;
    return out;
}

QString FormatNumberPlain(double value, const QLocale& locale)
{
    // QString::number ignores the locale, so its '.' and '-' are swapped for the locale's
    // characters.
    QString text = QString::number(value, 'g', 15);
    text.replace(u'.', locale.decimalPoint());
    text.replace(u'-', locale.negativeSign());
    return text;
}

double RoundMoney2(double value, const QLocale& locale)
{
    QString text = FormatFloat(QStringLiteral("#,###,##.00"), value, locale);
    text.remove(locale.groupSeparator());
    // "#" before the point writes no leading zero: ",50" and "-,50" read back as 0.5 and -0.5.
    const QString decimal = locale.decimalPoint();
    if (text.startsWith(decimal))
        text.prepend(QLatin1Char('0'));
    else if (text.startsWith(QLatin1Char('-') + decimal))
        text.insert(1, QLatin1Char('0'));
    bool ok = false;
    const double back = locale.toDouble(text, &ok);
    // Text that does not parse gives 0.0.
    return ok ? back : 0.0;
}

} // namespace velun
