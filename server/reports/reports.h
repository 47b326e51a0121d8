#pragma once
// The reports of RaporGetir, as PDF documents: who may have which report, what each one reads from the
// store and how it prints it (pdfreport.h). docs/server.md, "Reports (`RaporGetir`)", gives the rules.
//
//   6, customer > 0  "Cari Özeti": the customer on a day: details, balance, receivables by due date,
//                    open orders by state and their open lines
//   6, customer 0    "Cari Toplu Alacak Vadeleri": every customer the user may see, with its balance and
//                    receivables by due date on a day
//   7                "Cari Alış Satış Tablosu (Satıcılı)": one customer's orders, sales, returns and
//                    purchases between two days, by month and representative

#include "server/store/store.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace velun::appserver::reports {

// The arguments of RaporGetir.
struct ReportRequest
{
    int report = 0;     // raporno
    int section = 0;    // bolum: must equal the report number
    int userId = 0;     // idno: the user's record number (Sirano)
    int customerNo = 0; // carino
    QString repName;    // saticiadi: "." (or empty) for every representative
    double from = 0;    // tarih1, an OLE Automation date
    double to = 0;      // tarih2
};

struct ReportLimits
{
    int maxRows = 20000; // table lines of one report; a longer report says where it was cut
};

// The PDF document of a report, or an empty array when there is none for this request: an unknown
// report, a section other than the report, a user that is unknown or not active, a customer the user
// may not see, a collective report for a dealer. Bad dates (not a day, an end before the start) throw
// BusinessError. `now` is the print time.
QByteArray buildReport(store::Store& store, const ReportRequest& request, const QDateTime& now,
                       const ReportLimits& limits = {});

// The distributor's name that heads every document (the setting "distributor_name", "VELUN Otomotiv"
// without one).
QString distributorName(store::Store& store);

// Money in Turkish form from kuruş: 123456 → "1.234,56", -5 → "-0,05".
QString formatKurus(qint64 kurus);

// The day of an OLE Automation date (days since 30 December 1899, the fraction the time of day);
// nullopt for what is not a day from 1 January 1900 to 31 December 9999.
std::optional<QDate> dayOfOleDate(double oleDate);

} // namespace velun::appserver::reports
