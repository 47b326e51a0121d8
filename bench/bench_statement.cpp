// The user-interface thread's share of a statement load of 10,000 movements: the running balance
// written into every row, the money format, the grid re-attached, widened to its content and painted.
// The copy from the server runs on a worker and is not measured here.

#include "app/features/account/cariekstre.h"
#include "app/kit/velungrid.h"
#include "app/kit/velunstyle.h"
#include "bench/benchutil.h"
#include "client/dataset.h"

#include <QApplication>
#include <cstdio>

using namespace velun;

namespace {

// Builds the statement rows with BAKIYE left at 0.0 for the measured step to fill. Two rows of
// every three are invoices with only BORC set, and the third is a collection with only ALACAK set:
// r = 0 gives BORC 1234.56, and r = 2 gives ALACAK 2400.10 + 2 = 2402.10. Movements are an hour
// apart, and r = 42 gets the document number SF2025000042.
TableData statement(int rows)
{
    TableData t;
    t.columns = {{QStringLiteral("CARINO"), FieldType::Int32}, {QStringLiteral("TARIH"), FieldType::DateTime},
                 {QStringLiteral("TURADI"), FieldType::Text},  {QStringLiteral("EVRAK"), FieldType::Text},
                 {QStringLiteral("BORC"), FieldType::Double},  {QStringLiteral("ALACAK"), FieldType::Double},
                 {QStringLiteral("KUR"), FieldType::Text},     {QStringLiteral("BAKIYE"), FieldType::Double},
                 {QStringLiteral("D"), FieldType::Text},       {QStringLiteral("IDNO"), FieldType::Int32},
                 {QStringLiteral("ACIKLAMA"), FieldType::Text}};
    // A fixed UTC base keeps the dates the same on every machine and in every zone.
    const QDateTime base(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    for (int r = 0; r < rows; ++r) {
        const bool invoice = r % 3 != 2;
        t.rows.push_back(Row{1, base.addSecs(r * 3600),
                             invoice ? QStringLiteral("Satış Faturası") : QStringLiteral("Tahsilat"),
                             QStringLiteral("SF2025%1").arg(r, 6, 10, QLatin1Char('0')),
                             invoice ? 1234.56 + r % 97 : 0.0, invoice ? 0.0 : 2400.10 + r % 53,
                             QStringLiteral("TL"), 0.0, QStringLiteral(" "), r + 1,
                             QStringLiteral("Hareket açıklaması %1").arg(r)});
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ApplyVelunStyle(app);
    const TableData table = statement(10000);
    MemDataset ekstre;
    VelunGrid grid;
    grid.setColumns(StatementColumns());
    grid.setAutoColumnWidth(true);
    grid.setFooter({{QStringLiteral("BORC"), FooterSummary::Kind::Sum},
                    {QStringLiteral("ALACAK"), FooterSummary::Kind::Sum}});
    grid.setDataset(&ekstre);
    grid.resize(1366, 560);
    grid.show();
    // The first show and layout are flushed here so that none of the 15 timed runs pays for them.
    QApplication::processEvents();
    // Every run repeats the whole load on the same grid and dataset, so each run replaces the rows
    // the run before it left.
    const double ms = bench::medianMs(15, [&] {
        grid.beginLoad();
        ekstre.assign(table); // stands for the worker's copy
        BakiyeHesapla(ekstre);
        SetFloatDisplayFormat(ekstre);
        grid.endLoad();
        // Widening runs after endLoad, once the grid is attached again to the filled and formatted
        // dataset.
        grid.widenToContent();
        grid.repaint();
        QApplication::processEvents();
    });
    std::printf("statement completion, 10000 movements (incl. the copy stand-in): median %.1f ms\n", ms);
    return 0;
}
