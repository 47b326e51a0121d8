#pragma once
// Money typed by people: read with the user's separators, never guessing a decimal point as thousands.

#include <QLocale>
#include <QString>
#include <QValidator>

#include <optional>

class QLineEdit;

namespace velun {

// The amount in a text as a person typed or the program formatted it: "1.031,01" under Turkish
// settings. Group separators count only where they are unambiguous: before the locale's decimal
// point, or every one followed by exactly three digits. With no decimal point, one "." or ","
// followed by one or two digits at the end is the decimal point ("123.45" is 123,45 under Turkish
// settings, never 12.345). Blanks around the text are ignored. nullopt when the text is empty or
// is not an amount.
std::optional<double> ReadMoney(const QString& text, const QLocale& locale = QLocale());

// Lets only what can become an amount be typed: digits, the separators, at most one decimal point,
// at most two decimals (Intermediate for text that is not yet an amount).
class MoneyValidator : public QValidator
{
    Q_OBJECT
public:
    explicit MoneyValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
};

// Makes an editable money box: the validator above, and a typed "." or "," becomes the locale's
// decimal point (as the keypad's decimal key), so it is never read as a thousands separator.
void MakeMoneyEdit(QLineEdit* edit);

} // namespace velun
