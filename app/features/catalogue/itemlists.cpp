/*
 * Builds the two item-list tabs and the machinery they share. ItemListTab places a VelunGrid on
 * the host's tab page, binds it to the tab's dataset and starts the server call through a TabLoad
 * each time the tab is shown; a successful load renames the tab to its row count plus a suffix. A
 * double click looks the focused item up in the host's "sepet" dataset with BasketLineOf, then
 * opens the quantity dialog either to change that basket line or to add the item. TYeniStoklar and
 * TKampanyaliStoklar only supply the page, dataset, columns and server call, and tune how their
 * grid is sized.
 */
#include "app/features/catalogue/itemlists.h"

#include "app/features/catalogue/tstokayarinti.h"
#include "app/kit/busyindicator.h"
#include "app/kit/featurehost.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "client/backgroundtask.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/dataset.h"
#include "client/servermethods1client.h"

#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace velun {
namespace {

// Short alias so that each column table below reads as one call per row.
constexpr auto col = Column;

// Turns a plain column into a centred icon column that shows the icon the given IconForValue picks
// for each cell value.
GridColumn iconColumn(GridColumn c, IconForValue icons)
{
    c.kind = CellKind::Icon;
    c.icon = std::move(icons);
    c.alignment = Qt::AlignCenter;
    return c;
}

// Column table of the new-item grid: field, caption, a width weight (1 for every column here) and
// its ColumnState.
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
    // Only PKOD gets captionHidden; it is found by field name so the table above stays one call
    // per row.
    for (GridColumn& g : c)
        if (g.field == u"PKOD")
            g.captionHidden = true;
    return c;
}

// Campaign grid: weights range from 1 to 3, and cxkampanyaliResize sizes the columns by them.
// Unlike the new-item list, it adds picture, new-flag and stock-state icon columns.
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

// Scans every row and returns on the first whose STOKNO equals stokno, so an item listed twice
// yields its first line. An inactive dataset, or one without a STOKNO column, gives nullopt. A
// match in a dataset without a SIRANO column gives 0. Example: rows (STOKNO 7, SIRANO 3) and
// (STOKNO 9, SIRANO 4) with stokno 9 give 4.
std::optional<int> BasketLineOf(const MemDataset& sepet, int stokno)
{
    if (!sepet.active())
        return std::nullopt;
    const int stoknoColumn = sepet.columnIndex(u"STOKNO");
    const int siraColumn = sepet.columnIndex(u"SIRANO");
    for (int r = 0; stoknoColumn >= 0 && r < sepet.rowCount(); ++r)
        if (sepet.value(r, stoknoColumn).toInt() == stokno)
            return siraColumn >= 0 ? sepet.value(r, siraColumn).toInt() : 0;
    return std::nullopt;
}

// loaded(ok) only renames the tab: 42 rows with the suffix "=Yeni Stoklar" give "42=Yeni Stoklar".
// finished(ok) is re-emitted as loadFinished, which the campaign tab uses to refit its columns.
ItemListTab::ItemListTab(FeatureHost& host, Setup setup)
    : QObject(&host), m_host(host), m_setup(std::move(setup)),
      m_load(this, host.bagc,
             {.loaded =
                  [this](bool ok) {
                      if (ok)
                          m_host.setTabCaption(m_setup.tab, QString::number(m_setup.dataset->RecordCount()) +
                                                                m_setup.captionSuffix);
                  },
              .finished = [this](bool ok) { emit loadFinished(ok); }})
{
    auto* layout = new QVBoxLayout(m_setup.tab);
    // No margins, so the grid fills the whole tab page.
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new VelunGrid(m_setup.tab);
    m_grid->setObjectName(m_setup.gridName);
    m_load.attach(m_grid, m_setup.busy);
    layout->addWidget(m_grid);
    // The columns are moved out of m_setup, which holds none of them afterwards.
    m_grid->setColumns(std::move(m_setup.columns));
    m_grid->setDataset(m_setup.dataset);
    m_grid->setHeaderHeight(40);
    m_grid->setFooter({});
    // The clicked row index is ignored; the dispatch reads the grid's focused row itself.
    connect(m_grid, &VelunGrid::rowDoubleClicked, this, [this](int) { dispatchFocusedRow(); });
    connect(&host, &FeatureHost::customerTypeApplied, this, [this] { applyCustomerType(); });
    // Every showing of the tab starts a new load through this hook.
    host.setShowHook(m_setup.tab, [this] { load(); });

    // Default dispatch targets. Adding opens Tstokayarinti with this tab's dataset and source;
    // changing opens it with the host's basket dataset and the line's SIRANO.
    openAdd = [this](int stokno) {
        Tstokayarinti::AddCommand(basketContext(), *m_setup.dataset, m_setup.source, stokno);
    };
    openChange = [this](int sirano) { Tstokayarinti::ChangeCommand(basketContext(), m_host.dataset(u"sepet"), sirano); };
}

BasketContext ItemListTab::basketContext()
{
    // reloadBasket is read when the callback runs, not when it is created, so a handler assigned
    // after construction is still reached; an unset one is skipped.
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
    // Taken here, on the user-interface thread: the worker never reads sbilgi.
    const TSonucBilgisi bilgi = m_host.sbilgi;
    // The call and the login record are both captured by value, so the worker lambda holds its own
    // copies rather than reaching into this tab.
    auto call = m_setup.call;
    m_load.start(*m_setup.dataset,
                 [call, bilgi](TServerMethods1Client& proxy) { return call(proxy, bilgi); });
}

void ItemListTab::dispatchFocusedRow()
{
    const int row = m_grid->focusedRow();
    // No focused row, or a load of this tab still running, and the double click does nothing.
    if (row < 0 || m_load.running())
        return;
    // The list's item key is STOK_STOKNO; in the basket the same number sits in STOKNO.
    const int stokno = m_grid->value(row, u"STOK_STOKNO").toInt();
    // A basket that has not been loaded yet is reloaded first, so that an item already in it is
    // found. Without a reloadBasket handler the lookup sees an inactive basket and always adds.
    if (!m_host.dataset(u"sepet").active() && reloadBasket)
        reloadBasket();
    // Moves the tab dataset's current record to the clicked item before either dialog opens.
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
                                  // The new items are asked for the logged-in customer only.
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
                                  // The campaign items depend on both the customer and the
                                  // customer type of the login record.
                                  return proxy.KampanyaliVer(bilgi.CARINO(), bilgi.MusteriTipi());
                              }})
{
    cxkampanyali = grid();
    cxkampanyali->setRowHeight(40);
    // The column widths are refitted after every grid resize and again after every load.
    connect(cxkampanyali, &VelunGrid::resized, this, &TKampanyaliStoklar::cxkampanyaliResize);
    // On a small screen the widths follow the content, which a load changes.
    connect(this, &ItemListTab::loadFinished, this, &TKampanyaliStoklar::cxkampanyaliResize);
}

void TKampanyaliStoklar::cxkampanyaliResize()
{
    // A disabled grid is left as it is.
    if (cxkampanyali->isEnabled())
        FitColumnsByWeight(*cxkampanyali, 30);
}

} // namespace velun
