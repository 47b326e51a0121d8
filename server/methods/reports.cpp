// RaporGetir: the reports of the customer selection as PDF documents (reports/reports.h). The call
// carries only numbers and a name, no login record: the user is the one of the record number `idno`.
// A report the request may not have comes back empty (length 0), never as an error.

#include "server/reports/reports.h"

#include "server/dispatch/dispatcher.h"
#include "server/dispatch/methodargs.h"
#include "server/methods/methods.h"

#include <QDateTime>

namespace velun::appserver {
namespace {

// Runs on a worker thread like every handler: the rendering never holds up the connections.
void raporGetir(CallContext& ctx, const RaporGetirArgs& args, Reply& reply)
{
    reports::ReportRequest request;
    request.report = args.raporno;
    request.section = args.bolum;
    request.userId = args.idno;
    request.customerNo = args.carino;
    request.repName = args.saticiadi;
    request.from = args.tarih1;
    request.to = args.tarih2;
    const QByteArray pdf = reports::buildReport(ctx.store, request, QDateTime::currentDateTime());
    reply.out(QStringLiteral("size"), wire::int64(pdf.size()));
    reply.result(wire::stream(pdf));
}

} // namespace

void registerReportMethods(Dispatcher& dispatcher)
{
    dispatcher.add(raporGetir);
}

} // namespace velun::appserver
