/*
 * Builds the receipt PDF for one virtual-POS card payment. It fills a PdfReport header and one
 * label/value list, then adds two fixed paragraphs. The card holder and card number are masked by
 * the two helpers before they reach the document. The amount is turned into kuruş and printed with
 * formatKurus from reports.h.
 */
#include "server/reports/receipt.h"

#include "server/reports/pdfreport.h"
#include "server/reports/reports.h"

#include <QStringList>
#include <cmath>

namespace velun::appserver::reports {

QString maskCardHolder(const QString& holder)
{
    // Splitting the simplified text and skipping empty parts means no name is empty, so size() - 1
    // is never negative: "  ahmet   can yilmaz" gives "ahmet c** y*****".
    const QStringList names = holder.simplified().split(u' ', Qt::SkipEmptyParts);
    QStringList out;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i == 0)
            out << names[i];
        else
            out << names[i].left(1) + QString(names[i].size() - 1, u'*');
    }
    return out.join(u' ');
}

QString maskCardNumber(const QString& cardNo)
{
    QString digits;
    // Only ASCII digits are kept, so spaces or dashes in the stored number do not matter:
    // "4111-1111-1111-1234" keeps 16 digits and shows "1234".
    for (const QChar c : cardNo)
        if (c >= u'0' && c <= u'9')
            digits += c;
    if (digits.size() < 4)
        return QStringLiteral("****");
    return QStringLiteral("**** **** **** ") + digits.right(4);
}

QByteArray cardReceipt(const store::CardPayment& p, const QString& distributor, const QDateTime& now)
{
    ReportHeader h;
    h.distributor = distributor;
    h.title = QStringLiteral("Sanal POS Ödeme Dekontu");
    h.lines = {QStringLiteral("Dekont No: %1").arg(p.paymentNo)};
    h.printed = QStringLiteral("Yazdırma: ") + now.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    PdfReport report(h);

    // A date that does not parse as ISO is shown exactly as stored, not dropped.
    const QDateTime paid = QDateTime::fromString(p.date, Qt::ISODate);
    const QString when = paid.isValid() ? paid.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : p.date;
    // The double amount is rounded to whole kuruş: 19.99 * 100 is just under 1999 in binary and
    // llround gives 1999, where truncation would give 1998.
    const QString amount = formatKurus(std::llround(p.amount * 100.0)) + QStringLiteral(" TL");
    report.heading(QStringLiteral("Ödeme Bilgileri"));
    QList<std::pair<QString, QString>> fields = {
        {QStringLiteral("Cari:"), p.customerCode + QStringLiteral(" · ") + p.customerName},
        {QStringLiteral("İşlem Tarihi:"), when},
        {QStringLiteral("Tutar:"), amount},
        {QStringLiteral("Taksit:"),
         p.instalments <= 1 ? QStringLiteral("Tek çekim") : QStringLiteral("%1 taksit").arg(p.instalments)},
        {QStringLiteral("Kart Sahibi:"), maskCardHolder(p.holder)},
        {QStringLiteral("Kart No:"), maskCardNumber(p.cardNo)},
        {QStringLiteral("Onay Kodu:"), p.approval},
    };
    // The collection document row appears only when the payment has one.
    if (!p.document.isEmpty())
        fields.append({QStringLiteral("Tahsilat Evrak No:"), p.document});
    report.fields(fields);
    report.space(12);
    report.paragraph(
        QStringLiteral("%1 tutarındaki ödemeniz sanal pos üzerinden kredi kartınızdan tahsil edilmiş ve "
                       "cari hesabınıza alacak olarak işlenmiştir.")
            .arg(amount));
    report.paragraph(
        QStringLiteral("Bu dekont bilgi amaçlıdır; kart hesap özetinizde işlem %1 adıyla görünür.")
            .arg(distributor));
    return report.render();
}

} // namespace velun::appserver::reports
