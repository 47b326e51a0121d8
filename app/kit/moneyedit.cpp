#include "app/kit/moneyedit.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace velun {
namespace {

bool isSeparator(QChar c, const QLocale& locale)
{
    return c == u'.' || c == u',' || QString(c) == locale.groupSeparator() || QString(c) == locale.decimalPoint();
}

bool allDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Digits of the integer part split at separators: every group after the first has exactly three digits.
bool wellGrouped(const QStringList& groups)
{
    if (groups.isEmpty() || !allDigits(groups.first()))
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups[i].size() != 3 || !allDigits(groups[i]))
            return false;
    return true;
}

QStringList splitAtSeparators(const QString& text, const QLocale& locale)
{
    QStringList parts{QString()};
    for (QChar c : text) {
        if (isSeparator(c, locale))
            parts.append(QString());
        else
            parts.last().append(c);
    }
    return parts;
}

std::optional<double> fromParts(const QString& integer, const QString& fraction)
{
    if (!allDigits(integer) || (!fraction.isEmpty() && !allDigits(fraction)))
        return std::nullopt;
    // QString::toDouble reads the C locale's "." whatever the user's settings are.
    bool ok = false;
    const QString plain = integer + u'.' + (fraction.isEmpty() ? u"0"_qs : fraction);
    const double v = plain.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

class DecimalKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || event->type() != QEvent::KeyPress || edit->isReadOnly())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() != u"." && key->text() != u",")
            return false;
        const QString point = QLocale().decimalPoint();
        if (key->text() == point)
            return false;
        edit->insert(point); // the validator still decides
        return true;
    }
};

} // namespace

std::optional<double> ReadMoney(const QString& input, const QLocale& locale)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QString point = locale.decimalPoint();
    const qsizetype pointAt = text.lastIndexOf(point);
    if (pointAt >= 0 && text.indexOf(point) == pointAt) {
        // The user's own decimal point: what stands before it is the integer part, grouped or not.
        QString integer;
        for (QChar c : text.left(pointAt))
            if (!isSeparator(c, locale))
                integer.append(c);
        if (integer.isEmpty())
            integer = u"0"_qs;
        return fromParts(integer, text.mid(pointAt + 1));
    }
    if (pointAt >= 0 && !locale.groupSeparator().contains(point))
        return std::nullopt; // two decimal points
    const QStringList groups = splitAtSeparators(text, locale);
    if (groups.size() == 1)
        return fromParts(groups.first(), {});
    if (wellGrouped(groups))
        return fromParts(groups.join(QString()), {});
    if (groups.size() == 2 && allDigits(groups[0]) && (groups[1].size() == 1 || groups[1].size() == 2))
        return fromParts(groups[0], groups[1]); // "123.45": a decimal point, not a thousands separator
    return std::nullopt;
}

MoneyValidator::MoneyValidator(QObject* parent) : QValidator(parent) {}

QValidator::State MoneyValidator::validate(QString& input, int&) const
{
    const QLocale locale;
    const QString text = input.trimmed();
    if (text.isEmpty())
        return Intermediate;
    for (QChar c : text)
        if (!(c >= u'0' && c <= u'9') && !isSeparator(c, locale))
            return Invalid;
    const QString point = locale.decimalPoint();
    const qsizetype pointAt = text.indexOf(point);
    if (pointAt >= 0) {
        const QString fraction = text.mid(pointAt + 1);
        if (fraction.size() > 2 || (!fraction.isEmpty() && !allDigits(fraction)))
            return Invalid;
    }
    // Text that reads as no amount (a digit deleted between separators) may stay while being edited;
    // the dialog refuses to send it.
    return ReadMoney(text, locale) ? Acceptable : Intermediate;
}

void MakeMoneyEdit(QLineEdit* edit)
{
    edit->setValidator(new MoneyValidator(edit));
    edit->installEventFilter(new DecimalKeyFilter(edit));
}

} // namespace velun
