/*
 * Builds tabs that each hold a grid over a window dataset, refill it from a server method on a
 * worker whenever the tab is shown, and send a double-clicked stock to the basket. ItemListTab
 * takes a Setup with the page, dataset, busy indicator, grid name, caption suffix, rules, columns
 * and server call, and TYeniStoklar and TKampanyaliStoklar supply these and tune their grids. A
 * load runs load, then the worker's ReadTableStep, then LoadTableFromTask, then finishLoad, which
 * emits loadFinished. m_loading spans that whole path and turns away both a second load and row
 * dispatch.
 */
#include "catalogue/itemlists.h"

#include "catalogue/tstokayarinti.h"

#include "app/kit/busyindicator.h"
#include "app/kit/featurehost.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "server/backgroundtask.h"
#include "server/connection.h"
#include "server/connectwithretry.h"
#include "server/dataset.h"
#include "server/servermethods1client.h"

#include <QMenu>
#include <QTableView>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velun {
namespace {

constexpr auto col = Column;

// Works on a copy of the column, turning it into a centred icon cell drawn by the given mapping;
// the caller's column is left unchanged.
GridColumn iconColumn(GridColumn c, IconForValue icons)
{
    c.kind = CellKind::Icon;
    c.icon = std::move(icons);
    c.alignment = Qt::AlignCenter;
    return c;
}

// Columns of the new-items list in display order. STOK_STOKNO, which dispatchFocusedRow reads, is
// never offered, and K is the only icon column.
std::vector<GridColumn> newItemColumns()
{
    using S = ColumnState;
    std::vector<GridColumn> c = {
        col(u"BARKOD", u"Barkod", 1, S::Shown),
        col(u"FINISHKOD", u"Kod", 1, S::Shown),
        col(u"OEM1", u"Oem1", 1, S::NeverOffered),
        col(u"OEM2", u"Oem2", 1, S::NeverOffered),
        col(u"OEM3", u"Oem3", 1, S::NeverOffered),
        col(u"ADI", u"Açıklama", 1, S::Shown),
        col(u"OEM4", u"Oem4", 1, S::Offered),
        col(u"STOK_STOKNO", u"", 1, S::NeverOffered),
        col(u"URETICIKODU", u"Üretici Kod", 1, S::Offered),
        col(u"BARKOD_BARKODNO", u"", 1, S::NeverOffered),
        col(u"DIGERADI", u"Diğer Adı", 1, S::Offered),
        col(u"DPKOD", u"", 1, S::NeverOffered),
        col(u"OEMNO", u"Oem No", 1, S::Offered),
        col(u"BIRIM", u"Birim", 1, S::Shown),
        col(u"MARKA", u"Marka", 1, S::Shown),
        col(u"MODEL", u"Model", 1, S::Shown),
        col(u"ANAGRUP", u"Ana Grup", 1, S::Offered),
        col(u"OZELKOD", u"Özel Kod", 1, S::Offered),
        col(u"KALAN", u"", 1, S::NeverOffered),
        col(u"PKOD", u"", 1, S::NeverOffered),
        col(u"KDV", u"", 1, S::Offered),
        col(u"ALINANSIPARIS", u"", 1, S::NeverOffered),
        col(u"VERILENSIPARIS", u"", 1, S::NeverOffered),
        col(u"FIYAT", u"Liste Fiyatı2", 1, S::Offered),
        iconColumn(col(u"K", u"Kampanyalı", 1, S::Shown), YesOnlyIcons()),
        col(u"LISTEFIYAT1", u"Liste Fiyatı", 1, S::Shown),
        col(u"KAMPFIYAT", u"Kampanyalı Fiyatı", 1, S::Shown),
        col(u"INDIRIM", u"İndirim Oran", 1, S::Shown),
        col(u"NETFIYAT", u"Net Fiyatı", 1, S::Shown),
        col(u"KDVDAHIL", u"KDV Dahil Fiyat", 1, S::Shown),
    };
    // PKOD's caption is hidden after the list is built, because col takes no such flag;
    // campaignColumns ends with the same step.
    for (GridColumn& g : c)
        if (g.field == u"PKOD")
            g.captionHidden = true;
    return c;
}

// The campaign set adds picture, old-price, new-item and state columns, with RESIM, Y, K and DURUM
// drawn as icons.
std::vector<GridColumn> campaignColumns()
{
    using S = ColumnState;
    std::vector<GridColumn> c = {
        col(u"BARKOD", u"Barkod", 2, S::Shown),
        col(u"FINISHKOD", u"Kod", 2, S::Shown),
        col(u"OEM1", u"Oem1", 2, S::NeverOffered),
        col(u"OEM2", u"Oem2", 2, S::NeverOffered),
        col(u"OEM3", u"Oem3", 2, S::NeverOffered),
        col(u"ADI", u"Açıklama", 3, S::Shown),
        col(u"OEM4", u"Oem4", 2, S::Offered),
        col(u"STOK_STOKNO", u"", 1, S::NeverOffered),
        iconColumn(col(u"RESIM", u"Resim", 1, S::Shown), PictureIcons()),
        col(u"URETICIKODU", u"Üretici Kod", 2, S::Offered),
        col(u"BARKOD_BARKODNO", u"", 1, S::NeverOffered),
        col(u"DIGERADI", u"Diğer Adı", 3, S::Offered),
        col(u"DPKOD", u"", 2, S::NeverOffered),
        col(u"OEMNO", u"Oem No", 2, S::Offered),
        col(u"BIRIM", u"Birim", 1, S::Shown),
        col(u"MARKA", u"Marka", 2, S::Shown),
        col(u"MODEL", u"Model", 2, S::Shown),
        col(u"ANAGRUP", u"Ana Grup", 2, S::Offered),
        col(u"OZELKOD", u"Özel Kod", 2, S::Offered),
        col(u"KALAN", u"", 1, S::NeverOffered),
        col(u"PKOD", u"", 1, S::NeverOffered),
        col(u"KDV", u"", 1, S::Offered),
        col(u"ALINANSIPARIS", u"", 1, S::NeverOffered),
        col(u"VERILENSIPARIS", u"", 1, S::NeverOffered),
        col(u"ESKIFIYAT", u"Liste Fiyatı", 2, S::Shown),
        col(u"FIYAT", u"Kampanyalı Fiyatı", 2, S::Shown),
        iconColumn(col(u"Y", u"Yeni", 1, S::Shown), YesNoIcons()),
        iconColumn(col(u"K", u"Kampanyalı", 1, S::Shown), YesOnlyIcons()),
        col(u"INDIRIM", u"İndirim Oran", 1, S::Shown),
        col(u"NETFIYAT", u"Net Fiyatı", 2, S::Shown),
        col(u"KDVDAHIL", u"KDV Dahil Fiyat", 2, S::Shown),
        iconColumn(col(u"DURUM", u"Durum", 1, S::Shown), StockStateIcons()),
    };
    for (GridColumn& g : c)
        if (g.field == u"PKOD")
            g.captionHidden = true;
    return c;
}

} // namespace

// Scans sepet row by row. An inactive basket, a missing STOKNO column or no match give nullopt.
// The first matching row wins and yields its SIRANO, or 0 when that column is missing. With rows
// (STOKNO 5, SIRANO 3) and (STOKNO 5, SIRANO 8), stokno 5 gives 3.
std::optional<int> BasketLineOf(const MemDataset& sepet, int stokno)
{
    if (!sepet.active())
        return std::nullopt;
    const int stoknoColumn = sepet.columnIndex(u"STOKNO");
    const int siraColumn = sepet.columnIndex(u"SIRANO");
    // Testing the column in the loop condition means a basket without STOKNO runs no iterations
    // and returns nullopt.
    for (int r = 0; stoknoColumn >= 0 && r < sepet.rowCount(); ++r)
        if (sepet.value(r, stoknoColumn).toInt() == stokno)
            return siraColumn >= 0 ? sepet.value(r, siraColumn).toInt() : 0;
    return std::nullopt;
}

// The grid is parented to the setup's tab page with no margins, and the columns are moved out of
// m_setup. The show hook calls load on every showing of the tab, and load itself turns the call
// away while a load is still running.
ItemListTab::ItemListTab(FeatureHost& host, Setup setup) : QObject(&host), m_host(host), m_setup(std::move(setup))
{
    auto* layout = new QVBoxLayout(m_setup.tab);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new VelunGrid(m_setup.tab);
    m_grid->setObjectName(m_setup.gridName);
    layout->addWidget(m_grid);
    m_grid->setColumns(std::move(m_setup.columns));
    m_grid->setDataset(m_setup.dataset);
    m_grid->setHeaderHeight(40);
    m_grid->setFooter({});
    connect(m_grid, &VelunGrid::rowDoubleClicked, this, [this](int) { dispatchFocusedRow(); });
    connect(&host, &FeatureHost::customerTypeApplied, this, [this] { applyCustomerType(); });
    host.setShowHook(m_setup.tab, [this] { load(); });

    // openAdd and openChange can be replaced, and dispatchFocusedRow calls each only when it is
    // set. Adding uses this tab's dataset and source, while changing works on the host's sepet
    // dataset by line number.
    openAdd = [this](int stokno) {
        Tstokayarinti::AddCommand(basketContext(), *m_setup.dataset, m_setup.source, stokno);
    };
    openChange = [this](int sirano) { Tstokayarinti::ChangeCommand(basketContext(), m_host.dataset(u"sepet"), sirano); };
}

// The callback looks up reloadBasket each time it runs, so the handler in place at that moment is
// the one called.
BasketContext ItemListTab::basketContext()
{
    return BasketContextOf(m_host, [this] {
        if (reloadBasket)
            reloadBasket();
    });
}

void ItemListTab::applyCustomerType()
{
    ApplyColumnRules(*m_grid, m_host.customerTypeRules().columns(m_setup.rules));
}

void ItemListTab::load()
{
    if (m_loading)
        return; // one load per tab at a time; its grid is still disabled
    m_loading = true;
    if (m_setup.busy)
        m_setup.busy->start();
    // Both the disabling and beginLoad are undone only in finishLoad.
    m_grid->setEnabled(false);
    m_grid->beginLoad();

    // Taken here, on the user-interface thread: the worker never reads sbilgi or bagc.
    std::shared_ptr<ServerConnection> clone(m_host.bagc.clone().release());
    const TSonucBilgisi bilgi = m_host.sbilgi;
    // call is copied, like bilgi, so the worker lambda reaches nothing through this.
    auto call = m_setup.call;
    // The worker only reads the reply; the window's dataset and the tab's caption change here, on the
    // user-interface thread, and only while this tab (and so its window) still lives.
    RunTask(this,
            ReadTableStep(clone, [call, bilgi](TServerMethods1Client& proxy) { return call(proxy, bilgi); }),
            [this, pages = QPointer<QTabWidget>(m_host.pages()),
             tab = QPointer<QWidget>(m_setup.tab)](TaskState& state) {
                // The caption is rewritten only when the dataset took the rows and both the tab
                // page and its tab widget still exist: 250 records on the campaign tab give
                // "250=Kampanyalı". A failed load leaves the old caption.
                if (LoadTableFromTask(state, *m_setup.dataset) && pages && tab)
                    pages->setTabText(pages->indexOf(tab), QString::number(m_setup.dataset->RecordCount()) +
                                                               m_setup.captionSuffix);
                // Called on success and failure alike, so whenever the completion runs, the grid
                // is enabled again and m_loading is cleared.
                finishLoad(state.error);
            });
}

// m_loading is cleared before the error dialog and before loadFinished, so a handler of either can
// start a new load. The signal carries true only when the task reported no error.
void ItemListTab::finishLoad(bool error)
{
    m_grid->endLoad();
    m_grid->setEnabled(true);
    if (m_setup.busy)
        m_setup.busy->stop();
    m_loading = false;
    if (error)
        ShowMessageDialog(kConnectionFailedMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
    emit loadFinished(!error);
}

// Does nothing without a focused row or while a load runs. It reloads an inactive basket first so
// the lookup sees its lines, moves the list dataset to the clicked stock, then runs the change
// command when the stock is already in the basket and the add command otherwise.
void ItemListTab::dispatchFocusedRow()
{
    const int row = m_grid->focusedRow();
    if (row < 0 || m_loading)
        return;
    const int stokno = m_grid->value(row, u"STOK_STOKNO").toInt();
    if (!m_host.dataset(u"sepet").active() && reloadBasket)
        reloadBasket();
    m_setup.dataset->locate(QStringLiteral("STOK_STOKNO"), stokno);
    if (const std::optional<int> sirano = BasketLineOf(m_host.dataset(u"sepet"), stokno)) {
        if (openChange)
            openChange(*sirano);
        return;
    }
    if (openAdd)
        openAdd(stokno);
}

TYeniStoklar::TYeniStoklar(FeatureHost& host)
    : ItemListTab(host, Setup{host.page(u"syeniler"), &host.dataset(u"YENILER"), host.busyIndicator(u"gifyeniler"), QStringLiteral("cxGrid6"),
                              QStringLiteral("=Yeni Stoklar"), QuantitySource::NewItems, RuleGrid::YeniStoklar,
                              newItemColumns(),
                              [](TServerMethods1Client& proxy, const TSonucBilgisi& bilgi) {
                                  // The new-items call passes the customer number alone.
                                  return proxy.YenilerVer(bilgi.CARINO());
                              }})
{
    cxGrid6 = grid();
    // Columns always share the grid's width; rows grow to the height their texts need.
    cxGrid6->setAutoColumnWidth(true);
    cxGrid6->setRowHeight(40);
    cxGrid6->setRowsFitContent(true);
}

TKampanyaliStoklar::TKampanyaliStoklar(FeatureHost& host)
    : ItemListTab(host, Setup{host.page(u"skampanyali"), &host.dataset(u"kampstok"), host.busyIndicator(u"gifkampanyali"), QStringLiteral("cxkampanyali"),
                              QStringLiteral("=Kampanyalı"), QuantitySource::Campaign, RuleGrid::KampanyaliStoklar,
                              campaignColumns(),
                              [](TServerMethods1Client& proxy, const TSonucBilgisi& bilgi) {
                                  // The campaign call also passes the customer type.
                                  return proxy.KampanyaliVer(bilgi.CARINO(), bilgi.MusteriTipi());
                              }})
{
    cxkampanyali = grid();
    cxkampanyali->setRowHeight(40);
    connect(cxkampanyali, &VelunGrid::resized, this, &TKampanyaliStoklar::cxkampanyaliResize);
    // On a small screen the widths follow the content, which a load changes.
    connect(this, &ItemListTab::loadFinished, this, &TKampanyaliStoklar::cxkampanyaliResize);
}

// Skipped while the grid is disabled during a load; finishLoad enables it before emitting
// loadFinished, so the call made after each load goes through.
void TKampanyaliStoklar::cxkampanyaliResize()
{
    if (cxkampanyali->isEnabled())
        FitColumnsByWeight(*cxkampanyali, 30);
}

} // namespace velun
