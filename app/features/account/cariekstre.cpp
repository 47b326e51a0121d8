/*
 * Builds the statement tab: a grid over the host's EKSTRE dataset, filled in the background by a
 * TabLoad each time the tab is shown. When a load answers, BakiyeHesapla walks the rows in the
 * server's order and writes each row's running balance and side letter into BAKIYE and D.
 * RunningBalances computes those values in whole kuruş. A double click or the menu entry reads the
 * focused row's TURADI and IDNO. ClassifyMovement then decides whether openInvoice, openCollection
 * or nothing is called; the constructor sets both to the detail windows.
 */
#include "app/features/account/cariekstre.h"

#include "app/features/account/evrakayrinti.h"
#include "app/kit/busyindicator.h"
#include "app/kit/featurehost.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "client/backgroundtask.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>
#include <any>
#include <cmath>
#include <memory>

namespace velun {

// Each column gets a fixed width and alignment. CARINO and IDNO are created NeverOffered and have
// their captions hidden; HareketIncele1Click reads IDNO from the focused row.
std::vector<GridColumn> StatementColumns()
{
    using S = ColumnState;
    constexpr auto col = Column;
    // Takes the column by value and returns the changed copy, so each list entry is built in one
    // expression.
    const auto sized = [](GridColumn c, int width, Qt::Alignment alignment) {
        c.width = width;
        c.alignment = alignment;
        return c;
    };
    std::vector<GridColumn> c = {
        sized(col(u"CARINO", u"", 1, S::NeverOffered), 84, Qt::AlignLeft),
        sized(col(u"TARIH", u"Tarih", 1, S::Shown), 84, Qt::AlignLeft),
        sized(col(u"TURADI", u"Tür Adı", 1, S::Shown), 244, Qt::AlignLeft),
        sized(col(u"EVRAK", u"Evrak No", 1, S::Shown), 180, Qt::AlignLeft),
        sized(col(u"BORC", u"Borç", 1, S::Shown), 130, Qt::AlignRight),
        sized(col(u"ALACAK", u"Alacak", 1, S::Shown), 130, Qt::AlignRight),
        sized(col(u"KUR", u"Kur", 1, S::Shown), 57, Qt::AlignLeft),
        sized(col(u"BAKIYE", u"Bakiye", 1, S::Shown), 130, Qt::AlignRight),
        sized(col(u"D", u"D", 1, S::Shown), 51, Qt::AlignHCenter),
        sized(col(u"IDNO", u"", 1, S::NeverOffered), 84, Qt::AlignLeft),
        sized(col(u"ACIKLAMA", u"Açıklama", 1, S::Shown), 404, Qt::AlignLeft),
    };
    // Captions are hidden after the list is built, matched by field name for the two caption-less
    // columns.
    for (GridColumn& g : c)
        if (g.field == u"CARINO" || g.field == u"IDNO")
            g.captionHidden = true;
    return c;
}

// The comparison with zero is exact. RunningBalances passes whole kuruş divided by 100, so a
// statement that cancels out gives exactly 0 and the blank. 0.01 gives "B", -0.01 gives "A".
QString BalanceSide(double bakiye)
{
    if (bakiye > 0)
        return QStringLiteral("B");
    if (bakiye < 0)
        return QStringLiteral("A");
    return QStringLiteral(" ");
}

// Gives one entry per input pair in the same order, and nothing for empty input. Each amount is
// rounded to the nearest kuruş on its own before it is added. For example, (100.1, 0), (0, 100.1),
// (0, 0.005) sum to 10010, 0 and -1 kuruş. That gives 100.1 "B", 0 " " and -0.01 "A".
std::vector<RunningBalance> RunningBalances(const std::vector<std::pair<double, double>>& borcAlacak)
{
    std::vector<RunningBalance> out;
    out.reserve(borcAlacak.size());
    // Summed in whole kuruş: plain double sums drift, and a statement that cancels out would read
    // "0,00" with the side "A" of a remainder far below a kuruş.
    const auto kurus = [](double amount) { return std::llround(amount * 100.0); };
    // The sum is kept as a 64-bit count of kuruş, and tl is derived anew from it on each row, so
    // no rounding error carries forward.
    long long bakiye = 0;
    for (const auto& [borc, alacak] : borcAlacak) {
        bakiye += kurus(borc) - kurus(alacak);
        const double tl = static_cast<double>(bakiye) / 100.0;
        out.push_back({tl, BalanceSide(tl)});
    }
    return out;
}

// Returns without change when the dataset is inactive or lacks any of BORC, ALACAK, BAKIYE or D.
// Balances are computed from copies of the amounts first, then written back.
void BakiyeHesapla(MemDataset& ekstre)
{
    if (!ekstre.active())
        return;
    const int borcColumn = ekstre.columnIndex(u"BORC");
    const int alacakColumn = ekstre.columnIndex(u"ALACAK");
    if (borcColumn < 0 || alacakColumn < 0 || ekstre.columnIndex(u"BAKIYE") < 0 ||
        ekstre.columnIndex(u"D") < 0)
        return; // a table without the columns the balance is written into: nothing to compute
    std::vector<std::pair<double, double>> rows;
    rows.reserve(static_cast<size_t>(ekstre.rowCount()));
    for (int r = 0; r < ekstre.rowCount(); ++r)
        rows.emplace_back(ekstre.value(r, borcColumn).toDouble(), ekstre.value(r, alacakColumn).toDouble());
    const std::vector<RunningBalance> balances = RunningBalances(rows);

    // The loop moves the current row, so it ends with first() to leave the cursor on the first
    // row; DisableControls and EnableControls bracket all of it.
    ekstre.DisableControls();
    for (int r = 0; r < ekstre.rowCount(); ++r) {
        ekstre.moveTo(r);
        ekstre.edit();
        // balances was built from exactly rowCount rows of this same dataset, and no rows are
        // added in between, so index r is in range.
        ekstre.setFieldValue(u"BAKIYE", balances[static_cast<size_t>(r)].bakiye);
        ekstre.setFieldValue(u"D", balances[static_cast<size_t>(r)].d);
        ekstre.post();
    }
    ekstre.first();
    ekstre.EnableControls();
}

// "Tediye" and "Tahsilat" must match whole and are checked first. Any other kind containing
// "Fatura" in that case counts as an invoice, so "Satış Faturası" opens the invoice window, while
// a lowercase "fatura" opens nothing.
MovementDocument ClassifyMovement(const QString& turadi)
{
    if (turadi == u"Tediye" || turadi == u"Tahsilat")
        return MovementDocument::Collection;
    if (turadi.contains(u"Fatura", Qt::CaseSensitive))
        return MovementDocument::Invoice;
    return MovementDocument::None;
}

// --- TCariEkstre --------------------------------------------------------------------------------

TCariEkstre::TCariEkstre(FeatureHost& host)
    : QObject(&host), m_host(host),
      m_load(this, host.bagc,
             {.loaded =
                  [this](bool) {
                      // Also after a failed load: the rows kept get their balances again.
                      MemDataset& ekstre = m_host.dataset(u"EKSTRE");
                      // BakiyeHesapla returns early on an inactive dataset or one without the
                      // balance columns, so a load that brought nothing passes through here
                      // unchanged.
                      BakiyeHesapla(ekstre);
                      SetFloatDisplayFormat(ekstre);
                  },
              .shown = [this] { cxGrid5->widenToContent(); }, // a date or an amount is never broken inside
              .finished = [this](bool ok) { emit loadFinished(ok); }})
{
    // The host's page sccariekstre receives a margin-free layout, so the grid fills it edge to
    // edge.
    QWidget* tab = host.page(u"sccariekstre");
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    cxGrid5 = new VelunGrid(tab);
    cxGrid5->setObjectName(QStringLiteral("cxGrid5"));
    cxGrid5->setColumns(StatementColumns());
    // This is the host's shared EKSTRE dataset, the same one sccariekstreShow loads into and the
    // loaded callback writes balances into.
    cxGrid5->setDataset(&host.dataset(u"EKSTRE"));
    m_load.attach(cxGrid5, host.busyIndicator(u"gifekstre"));
    cxGrid5->setSortingEnabled(false); // the balance follows the server's row order
    cxGrid5->setAutoColumnWidth(true); // the columns share the tab's width: no sideways scrolling
    cxGrid5->setIncrementalSearch(true);
    cxGrid5->setRowHeight(40);
    cxGrid5->setHeaderHeight(40);
    // Only BORC and ALACAK are summed; a sum over BAKIYE would add running totals together.
    cxGrid5->setFooter({{u"BORC"_qs, FooterSummary::Kind::Sum}, {u"ALACAK"_qs, FooterSummary::Kind::Sum}});
    layout->addWidget(cxGrid5);

    popekstre = new QMenu(cxGrid5);
    HareketIncele = popekstre->addAction(QStringLiteral("Hareket İncele"));
    cxGrid5->setContextMenu(popekstre);
    // The menu entry and a double click run the same handler, which itself does nothing during a
    // load or without a focused row.
    connect(HareketIncele, &QAction::triggered, this, &TCariEkstre::HareketIncele1Click);
    connect(cxGrid5, &VelunGrid::rowDoubleClicked, this, [this](int) { HareketIncele1Click(); });
    // The load hangs off the host's show hook for this tab, so each visit to the tab reloads the
    // statement.
    host.setShowHook(tab, [this] { sccariekstreShow(); });

    // These are the default targets, and a test may replace either after construction. The invoice
    // window also takes sbilgi, from which it reads the customer number.
    openInvoice = [this](qint32 idno) {
        Tayrinti_fatura::Ac(m_host.window(), m_host.bagc, m_host.sbilgi, idno);
    };
    openCollection = [this](qint32 idno) { Tayrinti_tahsilat::Ac(m_host.window(), m_host.bagc, idno); };
}

void TCariEkstre::sccariekstreShow()
{
    // The customer is read here, on the user-interface thread: the worker never reads sbilgi.
    const qint32 carino = m_host.sbilgi.CARINO();
    // The query lambda captures only carino by value, so the background call uses the customer
    // current when the tab was shown.
    m_load.start(m_host.dataset(u"EKSTRE"),
                 [carino](TServerMethods1Client& proxy) { return proxy.CariEkstreVer(carino); });
}

void TCariEkstre::finishLoad(bool error)
{
    // TabLoad::finish takes success, hence the negated error flag.
    m_load.finish(!error);
}

void TCariEkstre::HareketIncele1Click()
{
    const int row = cxGrid5->focusedRow();
    // With no focused row, or while a load is refilling EKSTRE, the click is ignored, since the
    // row's TURADI and IDNO could belong to either statement.
    if (row < 0 || m_load.running())
        return;
    const QString turadi = cxGrid5->value(row, u"TURADI").toString();
    const qint32 idno = cxGrid5->value(row, u"IDNO").toInt();
    // MovementDocument::None and a null target both end in doing nothing, with no message to the
    // user.
    switch (ClassifyMovement(turadi)) {
    case MovementDocument::Collection:
        if (openCollection)
            openCollection(idno);
        break;
    case MovementDocument::Invoice:
        if (openInvoice)
            openInvoice(idno);
        break;
    case MovementDocument::None:
        break;
    }
}

} // namespace velun
