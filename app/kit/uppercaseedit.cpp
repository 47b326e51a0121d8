#include "app/kit/uppercaseedit.h"

#include <QLineEdit>
#include <QLocale>

namespace velun {

QString ToUpperCase(const QString& text, UpperCaseRule rule)
{
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // The letters' own Unicode rule: a name typed "temsilci" must read "TEMSILCI", not "TEMSİLCİ".
    return rule == UpperCaseRule::Turkish ? turkish.toUpper(text) : text.toUpper();
}

void ForceUpperCase(QLineEdit* edit, UpperCaseRule rule)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, rule](const QString& text) {
        const QString upper = ToUpperCase(text, rule);
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(std::min(cursor, static_cast<int>(upper.size())));
    });
}

} // namespace velun
