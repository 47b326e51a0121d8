#pragma once
// The receipt of a payment through the virtual card terminal, as a PDF document laid out like the
// reports (pdfreport.h): the distributor, the customer, the date, the amount and the instalments, the
// card holder masked ("AHMET Y****") and only the last four digits of the card ("**** **** **** 1234").

#include "server/store/storetypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace velun::appserver::reports {

// The holder's first name whole, every further name as its first letter and a star for each other
// letter: "AHMET YILMAZ" → "AHMET Y*****". Blanks between names become one.
QString maskCardHolder(const QString& holder);
// The last four digits of the card behind stars: "**** **** **** 1234"; "****" without four digits.
QString maskCardNumber(const QString& cardNo);

// The receipt; `distributor` heads it, `now` is its print time. Throws RenderError when cairo fails.
QByteArray cardReceipt(const store::CardPayment& payment, const QString& distributor, const QDateTime& now);

} // namespace velun::appserver::reports
