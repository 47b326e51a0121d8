#pragma once
// The tab "Cari Ekstre": the current customer's account movements with a running balance the client
// computes in the server's row order, loaded in the background each time the tab is shown. From a
// movement "Hareket İncele" opens its document: an invoice or a collection.

#include "app/kit/gridcolumns.h"
#include "app/kit/tabload.h"
#include "client/dataset.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace velun {

class FeatureHost;
class VelunGrid;

std::vector<GridColumn> StatementColumns();

// One movement's balance after it, and its side: "B" (owed by the customer) above zero, "A" (owed to
// the customer) below, " " at zero.
struct RunningBalance
{
    double bakiye = 0;
    QString d;
};

// The balances in row order from each row's (debit, credit): plain additions, no rounding.
std::vector<RunningBalance> RunningBalances(const std::vector<std::pair<double, double>>& borcAlacak);
QString BalanceSide(double bakiye);

// Writes BAKIYE and D into every row of the statement, in its row order; a dataset without those
// columns (no load has answered yet) is left as it is.
void BakiyeHesapla(MemDataset& ekstre);

// What a movement kind opens: exactly "Tahsilat" or "Tediye" a collection; otherwise any kind with
// "Fatura" in it an invoice; anything else nothing. Letter case counts.
enum class MovementDocument
{
    None,
    Collection,
    Invoice
};
MovementDocument ClassifyMovement(const QString& turadi);

class TCariEkstre : public QObject
{
    Q_OBJECT
public:
    explicit TCariEkstre(FeatureHost& host);

    VelunGrid* cxGrid5 = nullptr;
    QMenu* popekstre = nullptr;
    QAction* HareketIncele = nullptr;

    void sccariekstreShow(); // the load; nothing while the previous one still runs
    bool loading() const { return m_load.running(); }
    void HareketIncele1Click();
    // The completion of a load on the user-interface thread: balances, money format, the grid back
    // with its columns widened to their content, and the message after a failure.
    void finishLoad(bool error);

    // Where a movement leads; the detail windows unless a test replaces them.
    std::function<void(qint32 idno)> openInvoice;
    std::function<void(qint32 idno)> openCollection;

signals:
    void loadFinished(bool ok);

private:
    FeatureHost& m_host;
    TabLoad m_load;
};

} // namespace velun
