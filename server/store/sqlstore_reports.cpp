// The reads of the reports (RaporGetir): a user by its record number, customers, account movements,
// open order lines, invoices and orders of a period. Statements "reports.*" of each backend.
#include "server/store/sqlstore.h"

namespace velun::appserver::store {
namespace {

// Unlike the helper of the same name in the notices file, this one maps a null column to a null
// QString; each helper lives in its own anonymous namespace, so they do not collide.
QString textOrEmpty(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

ReportCustomer reportCustomerFrom(const QSqlQuery& q)
{
    // Reads twenty-two columns by position: 0 is the customer number, 1 to 14 are text, 15 is the
    // representative number and 16 and 17 its text, then 18 the discount, 19 the term, 20 the
    // tolerance and 21 the active flag, which is true only for 1.
    const auto t = [&q](int i) { return q.value(i).toString(); };
    ReportCustomer c;
    c.customerNo = q.value(0).toInt();
    c.code = t(1);
    c.name = t(2);
    c.contact = t(3);
    c.address1 = t(4);
    c.address2 = t(5);
    c.district = t(6);
    c.city = t(7);
    c.phone1 = t(8);
    c.phone2 = t(9);
    c.gsm = t(10);
    c.fax = t(11);
    c.mail = t(12);
    c.taxOffice = t(13);
    c.taxNumber = t(14);
    c.repNo = q.value(15).toInt();
    c.repName = t(16);
    c.repPhone = t(17);
    c.discount = q.value(18).toDouble();
    c.term = q.value(19).toInt();
    c.tolerance = q.value(20).toInt();
    c.active = q.value(21).toInt() == 1;
    return c;
}

} // namespace

std::optional<MachineUser> SqlStore::userByNumber(int userId)
{
    Query q = run(QStringLiteral("reports.user"), {userId});
    // The row is decoded by nextUser, so reports.user must select what nextUser reads.
    return nextUser(q);
}

std::optional<ReportCustomer> SqlStore::reportCustomer(int customerNo)
{
    Query q = run(QStringLiteral("reports.customer"), {customerNo});
    if (!q.next())
        return std::nullopt;
    return reportCustomerFrom(q.sql());
}

std::vector<ReportCustomer> SqlStore::reportCustomers(int repNo, int limit)
{
    std::vector<ReportCustomer> out;
    // A repNo above 0 picks the representative's statement and binds it first; 0 or a negative
    // number lists all customers. In both cases at most limit rows come back.
    Query q = repNo > 0 ? run(QStringLiteral("reports.customers_of_rep"), {repNo, limit})
                        : run(QStringLiteral("reports.customers"), {limit});
    while (q.next())
        out.push_back(reportCustomerFrom(q.sql()));
    return out;
}

std::vector<int> SqlStore::repsNamed(const QString& name)
{
    std::vector<int> out;
    Query q = run(QStringLiteral("reports.reps_named"), {name});
    while (q.next())
        out.push_back(q.value(0).toInt());
    return out;
}

std::vector<AccountMovement> SqlStore::accountMovements(int customerNo, const QString& before)
{
    std::vector<AccountMovement> out;
    Query q = run(QStringLiteral("reports.movements"), {customerNo, before});
    while (q.next())
        out.push_back(AccountMovement{q.value(0).toString(), textOrEmpty(q.value(1)), q.value(2).toLongLong(),
                                      q.value(3).toLongLong()});
    return out;
}

std::vector<ReportOpenLine> SqlStore::reportOpenLines(int customerNo, const QString& before, int limit)
{
    std::vector<ReportOpenLine> out;
    Query q = run(QStringLiteral("reports.open_lines"), {customerNo, before, limit});
    while (q.next()) {
        ReportOpenLine l;
        l.orderNo = q.value(0).toLongLong();
        l.orderDate = q.value(1).toString();
        l.state = q.value(2).toInt();
        l.stateName = q.value(3).toString();
        l.itemCode = textOrEmpty(q.value(4));
        l.itemName = q.value(5).toString();
        l.ordered = q.value(6).toDouble();
        l.delivered = q.value(7).toDouble();
        l.cancelled = q.value(8).toDouble();
        l.open = q.value(9).toDouble();
        l.unitPrice = q.value(10).toDouble();
        l.discount = q.value(11).toDouble();
        l.vat = q.value(12).toDouble();
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<ReportDocument> SqlStore::customerDocuments(int customerNo, const QString& from,
                                                        const QString& before, int limit)
{
    std::vector<ReportDocument> out;
    {
        // Each query lives in its own block, so the first Query is destroyed before the second
        // statement runs.
        Query q = run(QStringLiteral("reports.invoices"), {customerNo, from, before, limit});
        while (q.next())
            out.push_back(ReportDocument{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                         q.value(3).toLongLong()});
    }
    {
        Query q = run(QStringLiteral("reports.orders"), {customerNo, from, before, limit});
        // Order rows carry one column fewer than invoice rows: columns 0, 1 and 2 fill the first,
        // third and fourth fields, and the second field gets a fixed label.
        while (q.next())
            out.push_back(ReportDocument{q.value(0).toString(), QStringLiteral("Sipariş"),
                                         q.value(1).toString(), q.value(2).toLongLong()});
    }
    // limit applies to each statement separately, so a limit of 20000 can give up to 40000 rows.
    // Dates are compared as strings, so they sort by time only in a fixed-width, year-first form.
    // On equal dates, stable_sort keeps invoices before orders, each in its statement's own order.
    std::stable_sort(out.begin(), out.end(),
                     [](const ReportDocument& a, const ReportDocument& b) { return a.date < b.date; });
    return out;
}

} // namespace velun::appserver::store
