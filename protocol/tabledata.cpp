/*
 * Names the protocol's column types and converts date-times between QDateTime, OLE Automation day
 * numbers and milliseconds from the OLE epoch. Every conversion reads a date-time by its date()
 * and time() alone, re-tagged as UTC, so the zone a value carries never shifts the number.
 * oleToMsecs and dateTimeFromOleMsecs are the exact halves of oleToDateTime.
 */
#include "protocol/tabledata.h"

#include <algorithm>
#include <cmath>

namespace velun {

QString fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Text: return QStringLiteral("text");
    case FieldType::Int32: return QStringLiteral("int32");
    case FieldType::Int64: return QStringLiteral("int64");
    case FieldType::Double: return QStringLiteral("double");
    case FieldType::Boolean: return QStringLiteral("boolean");
    case FieldType::DateTime: return QStringLiteral("datetime");
    case FieldType::Blob: return QStringLiteral("blob");
    }
    return {};
}

bool fieldTypeFromName(QStringView name, FieldType& out)
{
    // Matching is exact and case-sensitive against fieldTypeName, so "Text" is refused. out is
    // left untouched when no name matches.
    static const FieldType all[] = {FieldType::Text,    FieldType::Int32,    FieldType::Int64, FieldType::Double,
                                    FieldType::Boolean, FieldType::DateTime, FieldType::Blob};
    for (FieldType t : all)
        if (name == fieldTypeName(t)) {
            out = t;
            return true;
        }
    return false;
}

int TableData::columnIndex(QStringView name) const
{
    // Column names compare case-insensitively and the first match wins; -1 when none matches.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {
const QDateTime& oleEpoch()
{
    // Built once, on first use. A UTC epoch lets msecsTo work on wall-clock values with no zone
    // shift.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return epoch;
}
} // namespace

double dateTimeToOle(const QDateTime& dt)
{
    const QDateTime naive(dt.date(), dt.time(), Qt::UTC);
    const qint64 ms = oleEpoch().msecsTo(naive);
    // Example: 1899-12-28 12:00 gives ms = -129600000, days = floor(-1.5) = -2 and frac = 0.5, so
    // the result is -2.5. 1900-01-01 06:00 gives 2.25.
    const double days = std::floor(static_cast<double>(ms) / 86400000.0);
    const double frac = static_cast<double>(ms - static_cast<qint64>(days) * 86400000) / 86400000.0;
    // OLE puts times before the epoch as negative day numbers with a positive fraction.
    return days >= 0 ? days + frac : days - frac;
}

qint64 oleToMsecs(double ole)
{
    // Past 1e11 days (some 270 million years) the milliseconds would overflow 64 bits: such a number,
    // an infinity too, is held at that bound; not a number counts as the epoch.
    constexpr double kMaxDays = 1e11;
    if (std::isnan(ole))
        ole = 0.0;
    ole = std::clamp(ole, -kMaxDays, kMaxDays);
    // Days are truncated toward zero and the fraction is taken as positive, which undoes
    // dateTimeToOle. -2.5 gives -172800000 + 43200000 = -129600000 ms; -0.25 gives 0 + 21600000,
    // 06:00 on the epoch day.
    const double days = std::trunc(ole);
    const double frac = std::fabs(ole - days);
    return static_cast<qint64>(days) * 86400000 + static_cast<qint64>(std::llround(frac * 86400000.0));
}

QDateTime dateTimeFromOleMsecs(qint64 ms)
{
    return oleEpoch().addMSecs(ms);
}

qint64 dateTimeToOleMsecs(const QDateTime& dt)
{
    return oleEpoch().msecsTo(QDateTime(dt.date(), dt.time(), Qt::UTC));
}

QDateTime oleToDateTime(double ole)
{
    return dateTimeFromOleMsecs(oleToMsecs(ole));
}

} // namespace velun
