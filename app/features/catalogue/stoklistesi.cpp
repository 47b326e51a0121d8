/*
 * Builds the stock-list tab: a grid on the host's "stok" dataset, its context menu, and a key
 * filter on the host's search box. Enter in the search box (araeditEnter) checks the text,
 * disables the box and runs VelunStokAra on a cloned connection as a background task. The
 * completion runs on the user-interface thread: it loads the reply, retitles the tab and calls
 * finishSearch, which re-enables the box and redoes the layout. StokGridLayout shows separate
 * price columns on a wide window and one multi-line "Fiyat Bilgisi" column otherwise. Double-click
 * and "Sepete Ekle" change the basket line of a stock already in the basket, and add the stock
 * otherwise.
 */
#include "app/features/catalogue/stoklistesi.h"

#include "app/core/customertype.h"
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
#include "client/displayformat.h"
#include "client/servermethods1client.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace velun {
namespace {

const QString kCaption = QStringLiteral("Stok Listesi");
const QString kFiyatBilgisi = QStringLiteral("Fiyat Bilgisi");
// Window width in pixels above which the wide layout is used. The test is strictly greater, so a
// width of exactly 1152 gets the narrow layout.
constexpr int kWideLimit = 1152;

// The columns the layout switches between the two modes.
const QStringList kWidePriceColumns = {QStringLiteral("KDVDAHIL"), QStringLiteral("NETFIYAT"), QStringLiteral("INDIRIM"),
                                       QStringLiteral("LISTEFIYAT1"), QStringLiteral("KAMPFIYAT")};

// Builds the column through Column, then sets its width and cell kind. Icon columns are also
// centred.
GridColumn col(const char16_t* field, const char16_t* caption, int weight, ColumnState state, int width = 0,
               CellKind kind = CellKind::Text)
{
    GridColumn c = Column(field, caption, weight, state);
    c.width = width;
    c.kind = kind;
    if (kind == CellKind::Icon)
        c.alignment = Qt::AlignCenter;
    return c;
}

// The stock grid's columns, in display order. The price column's painter and cellText keep the
// grid pointer and read its dataset on each call, so the grid must outlive these columns. Both
// draw or return nothing while the grid has no dataset.
std::vector<GridColumn> stockColumns(const VelunGrid* grid)
{
    using S = ColumnState;
    const auto icon = CellKind::Icon;
    std::vector<GridColumn> c = {
        col(u"DURUM", u"Durum", 1, S::Offered, 64, icon),
        col(u"ISTANBUL", u"", 1, S::Shown, 64, icon),
        col(u"ANTEP", u"", 1, S::Shown, 64, icon),
        col(u"DPKOD", u"", 2, S::NeverOffered, 404),
        col(u"PKOD", u"OemKod", 2, S::Shown, 171),
        col(u"OEMNO", u"Oem No", 2, S::NeverOffered, 404),
        col(u"BARKOD", u"Barkod", 2, S::Offered, 199),
        col(u"FINISHKOD", u"Kod", 2, S::Shown, 404),
        col(u"OEM1", u"Oem1", 2, S::NeverOffered, 136),
        col(u"OEM2", u"Oem2", 2, S::NeverOffered, 125),
        col(u"OEM3", u"Oem3", 2, S::NeverOffered, 139),
        col(u"ADI", u"Açıklama", 3, S::Shown, 291),
        col(u"OEM4", u"Oem4", 2, S::Offered, 244),
        col(u"STOK_STOKNO", u"", 1, S::NeverOffered, 84),
        col(u"URETICIKODU", u"Üretici Kod", 2, S::Offered, 404),
        col(u"RESIM", u"Resim", 1, S::Shown, 0, icon),
        col(u"BARKOD_BARKODNO", u"", 1, S::NeverOffered, 84),
        col(u"DIGERADI", u"Diğer Adı", 3, S::Offered, 404),
        col(u"BIRIM", u"Birim", 1, S::Offered, 84),
        col(u"MARKA", u"Marka", 2, S::Shown, 404),
        col(u"MODEL", u"Model", 2, S::Offered, 404),
        col(u"ANAGRUP", u"Ana Grup", 2, S::Offered, 404),
        col(u"OZELKOD", u"Araç Marka", 2, S::Shown, 204),
        col(u"KALAN", u"", 1, S::NeverOffered, 84),
        col(u"ANTEPADET", u"", 1, S::NeverOffered),
        col(u"ISTANBULADET", u"", 1, S::NeverOffered),
        col(u"KDV", u"", 1, S::Offered, 84),
        col(u"ALINANSIPARIS", u"", 1, S::NeverOffered, 84),
        col(u"VERILENSIPARIS", u"", 1, S::NeverOffered, 84),
        col(u"LISTEFIYAT1", u"Liste Fiyatı", 2, S::Fixed),
        col(u"KAMPFIYAT", u"Kampanyalı Fiyat", 2, S::Fixed),
        col(u"FIYAT", u"Liste Fiyatı", 2, S::Offered, 84),
        col(u"Y", u"Yeni", 1, S::Shown, 84, icon),
        col(u"K", u"Kampanyalı", 1, S::Shown, 84, icon),
        col(u"INDIRIM", u"İndirim Oran", 1, S::Fixed),
        col(u"NETFIYAT", u"Net Fiyatı", 2, S::Fixed),
        col(u"KDVDAHIL", u"KDV Dahil Fiyat", 3, S::Fixed),
    };
    // DPKOD, BARKOD_BARKODNO and KALAN are marked fixed-width, with their designed width as their
    // minimum. PKOD elides text that does not fit.
    for (GridColumn& g : c) {
        if (g.field == u"DPKOD" || g.field == u"BARKOD_BARKODNO" || g.field == u"KALAN") {
            g.minWidth = g.width;
            g.fixedWidth = true;
        }
        if (g.field == u"PKOD")
            g.elide = true;
    }
    for (GridColumn& g : c) {
        if (g.field == u"DURUM" || g.field == u"ISTANBUL" || g.field == u"ANTEP")
            g.icon = StockStateIcons();
        else if (g.field == u"RESIM")
            g.icon = PictureIcons();
        else if (g.field == u"Y")
            g.icon = YesNoIcons();
        else if (g.field == u"K")
            g.icon = YesOnlyIcons();
    }
    // The price column has no field. StokGridLayout addresses it by kFiyatBilgisi, and cellText
    // trims the trailing newline that FiyatBilgisi always adds.
    GridColumn price;
    price.caption = kFiyatBilgisi;
    price.weight = 2;
    price.state = ColumnState::Fixed;
    price.kind = CellKind::Custom;
    price.painter = [grid](QPainter& p, const QStyleOptionViewItem& option, int row) {
        if (const MemDataset* stok = grid->dataset())
            PaintMultilineCell(p, option, row, TStokListesi::FiyatBilgisi(*stok, row));
    };
    price.cellText = [grid](int row) {
        const MemDataset* stok = grid->dataset();
        return stok ? TStokListesi::FiyatBilgisi(*stok, row).trimmed() : QString();
    };
    c.push_back(price);
    return c;
}

// The typed-letter replacements of the search box.
QString replacedKey(const QString& typed)
{
    // Each Turkish letter maps to a plain letter of the same case, except dotless ı, which maps to
    // capital I.
    static const QHash<QChar, QChar> table = {
        {u'ğ', u'g'}, {u'ü', u'u'}, {u'ş', u's'}, {u'ö', u'o'}, {u'ç', u'c'}, {u'Ğ', u'G'},
        {u'Ü', u'U'}, {u'Ş', u'S'}, {u'İ', u'I'}, {u'Ö', u'O'}, {u'Ç', u'C'}, {u'ı', u'I'}};
    // Only a single-character key text is mapped. Empty and longer texts pass unchanged, and so do
    // characters missing from the table.
    if (typed.size() != 1)
        return typed;
    return QString(table.value(typed.front(), typed.front()));
}

double number(const MemDataset& d, int row, const char16_t* field)
{
    const int c = d.columnIndex(QStringView(field));
    return c < 0 ? 0.0 : d.value(row, c).toDouble();
}

} // namespace

TStokListesi::TStokListesi(FeatureHost& host) : QObject(&host), m_host(host)
{
    // The grid fills the "sstoklistesi" page with no margins.
    auto* layout = new QVBoxLayout(host.page(u"sstoklistesi"));
    layout->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new VelunGrid(host.page(u"sstoklistesi"));
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    layout->addWidget(cxGrid1);
    // The columns get cxGrid1 before its dataset is set. This works only because the price
    // callbacks look the dataset up on each call.
    cxGrid1->setColumns(stockColumns(cxGrid1));
    cxGrid1->setDataset(&host.dataset(u"stok"));
    cxGrid1->setHeaderHeight(40);
    cxGrid1->setRowHeight(60);
    cxGrid1->setFooter({});

    popstok = new QMenu(cxGrid1);
    popstok->setObjectName(QStringLiteral("popstok"));
    QAction* s2 = popstok->addAction(QStringLiteral("Sepete Ekle"));
    popstok->addSeparator();
    B1 = popstok->addAction(QStringLiteral("Sipariş Bakiyeleriniz"));
    popstok->addSeparator();
    s3 = popstok->addAction(QStringLiteral("Siparişleri Göster"));
    cxGrid1->setContextMenu(popstok);
    // "Sepete Ekle" runs the same dispatch as a double-click.
    connect(s2, &QAction::triggered, this, &TStokListesi::cxGrid1DBTableView1DblClick);
    connect(B1, &QAction::triggered, this, &TStokListesi::B1Click);
    connect(s3, &QAction::triggered, this, &TStokListesi::s3Click);
    // The two order windows belong to the orders feature; until it plugs in, their items stay greyed.
    connect(popstok, &QMenu::aboutToShow, this, [this] {
        B1->setEnabled(bool(openBackorders));
        s3->setEnabled(bool(openOrders));
    });
    connect(cxGrid1, &VelunGrid::rowDoubleClicked, this, [this](int) { cxGrid1DBTableView1DblClick(); });
    connect(cxGrid1, &VelunGrid::resized, this, &TStokListesi::StokGridLayout);
    connect(&host, &FeatureHost::searchRequested, this, &TStokListesi::araeditEnter);
    connect(&host, &FeatureHost::stockListCleared, cxGrid1, &VelunGrid::clearFilters);
    connect(&host, &FeatureHost::customerTypeApplied, this, [this] { applyCustomerType(); });
    // Every key press in the search box reaches eventFilter before the box sees it.
    host.searchBox()->installEventFilter(this);

    // The quantity dialog's commands, and the basket reload they end with.
    openAdd = [this](int stokno) {
        Tstokayarinti::AddCommand(basketContext(), m_host.dataset(u"stok"), QuantitySource::StockList, stokno);
    };
    openChange = [this](int sirano) { Tstokayarinti::ChangeCommand(basketContext(), m_host.dataset(u"sepet"), sirano); };
    // Applies the initial wide or narrow layout for the current window width.
    StokGridLayout();
}

// The context given to the quantity dialog. Its callback runs reloadBasket when it is set and does
// nothing otherwise.
BasketContext TStokListesi::basketContext()
{
    return BasketContextOf(m_host, [this] {
        if (reloadBasket)
            reloadBasket();
    });
}



bool TStokListesi::eventFilter(QObject* watched, QEvent* event)
{
    // Example: typing 'ş' is swallowed, and a KeyPress with text "s" is sent to the box in its
    // place. The sent event passes through this filter again, but its text maps to itself, so it
    // goes through and cannot loop. Keys such as 'a' or Enter are never replaced.
    if (watched == m_host.searchBox() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString replaced = replacedKey(key->text());
        if (replaced != key->text()) {
            // The plain letter reaches the box instead of the Turkish one.
            QKeyEvent plain(QEvent::KeyPress, Qt::Key_unknown, key->modifiers(), replaced);
            QApplication::sendEvent(m_host.searchBox(), &plain);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// One line per price, each ending in '\n'. Example: LISTEFIYAT1 100, KAMPFIYAT 0, INDIRIM 10,
// NETFIYAT 90 and KDVDAHIL 108 give four lines: list, discount, net and tax-included. The campaign
// line is left out because its price is not positive. The discount also uses the money format.
QString TStokListesi::FiyatBilgisi(const MemDataset& stok, int row)
{
    const QLocale& locale = stok.locale();
    auto money = [&](double v) { return FormatFloat(kMoneyDisplayFormat, v, locale); };
    QString text = QStringLiteral("Liste Fiyatı: ") + money(number(stok, row, u"LISTEFIYAT1")) + u'\n';
    if (const double kamp = number(stok, row, u"KAMPFIYAT"); kamp > 0)
        text += QStringLiteral("Kampanyalı Fiyat: ") + money(kamp) + u'\n';
    if (const double ind = number(stok, row, u"INDIRIM"); ind > 0)
        text += QStringLiteral("İskonto %: ") + money(ind) + u'\n';
    text += QStringLiteral("NetFiyat: ") + money(number(stok, row, u"NETFIYAT")) + u'\n';
    text += QStringLiteral("KDV li Fiyat: ") + money(number(stok, row, u"KDVDAHIL")) + u'\n';
    return text;
}

void TStokListesi::applyCustomerType()
{
    // The column rules can change which columns are visible, so the layout is redone afterwards.
    const CustomerTypeRules& rules = m_host.customerTypeRules();
    ApplyColumnRules(*cxGrid1, rules.columns(RuleGrid::StokListesi));
    StokGridLayout();
}

void TStokListesi::araeditEnter()
{
    // Repeated Enter presses while a search runs start nothing, because m_searching is set and the
    // box is disabled.
    if (m_searching || !m_host.searchBox()->isEnabled())
        return;
    // The stock tab comes to the front even when the text is then refused.
    m_host.pages()->setCurrentWidget(m_host.page(u"sstoklistesi"));
    const QString kod = m_host.searchBox()->text(); // sent as typed; only the length test trims it
    // Example: "  ab " trims to 2 characters and is refused. "abc" passes and is sent untrimmed.
    if (kod.trimmed().size() < 3) {
        ShowMessageDialog(QStringLiteral("Lütfen en az 3 harf giriniz !"), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK},
                          TMsgDlgBtn::mbOK);
        return;
    }
    // From here until finishSearch, m_searching and the disabled box block new searches and make
    // StokGridLayout return early. beginLoad is paired with the endLoad in finishSearch.
    m_searching = true;
    m_host.searchBox()->setEnabled(false);
    m_host.busyIndicator(u"gifstokara")->start();
    cxGrid1->beginLoad();

    // Taken here, on the user-interface thread: the worker never reads sbilgi or bagc.
    std::shared_ptr<ServerConnection> clone(m_host.bagc.clone().release());
    const TSonucBilgisi bilgi = m_host.sbilgi;
    // The worker only reads the reply; the window's dataset and the tab's caption change here, on the
    // user-interface thread, and only while this list (and so its window) still lives.
    RunTask(this,
            ReadTableStep(
                clone, [kod, bilgi](TServerMethods1Client& proxy) { return proxy.VelunStokAra(kod, bilgi); }),
            [this, pages = QPointer<QTabWidget>(m_host.pages()),
             tab = QPointer<QWidget>(m_host.page(u"sstoklistesi"))](TaskState& state) {
                // The tab title becomes the record count, for example "42=Stok Listesi". This
                // happens only when LoadTableFromTask succeeds and the tab widget and its page
                // still exist. finishSearch runs in every case.
                MemDataset& stok = m_host.dataset(u"stok");
                if (LoadTableFromTask(state, stok) && pages && tab)
                    pages->setTabText(pages->indexOf(tab),
                                      QString::number(stok.RecordCount()) + QStringLiteral("=") + kCaption);
                finishSearch(state.error);
            });
}

// Re-enables the search box before calling StokGridLayout, because the layout returns early while
// the box is disabled. On error the list is emptied and the title loses its count. searchFinished
// reports !error.
void TStokListesi::finishSearch(bool error)
{
    m_host.searchBox()->setEnabled(true);
    cxGrid1->endLoad();
    m_host.searchBox()->selectAll();
    m_host.searchBox()->setFocus();
    m_host.busyIndicator(u"gifstokara")->stop();
    m_searching = false;
    if (error) {
        ShowMessageDialog(kConnectionFailedMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
        m_host.dataset(u"stok").emptyDataSet();
        m_host.pages()->setTabText(m_host.pages()->indexOf(m_host.page(u"sstoklistesi")), kCaption);
    }
    StokGridLayout();
    emit searchFinished(!error);
}

void TStokListesi::StokGridLayout()
{
    // The early return leaves the layout to finishSearch, which calls StokGridLayout again after
    // re-enabling the box.
    if (!m_host.searchBox()->isEnabled())
        return; // applied when the search completes
    // Wide: the five price columns show (KAMPFIYAT stays hidden for customer type 4), Fiyat
    // Bilgisi hides, and rows are 60 px. Narrow: the reverse, with 100 px rows for the multi-line
    // cell.
    const bool wide = m_host.window()->width() > kWideLimit;
    const bool type4 = m_host.customerTypeRules().musteriTipi == 4;
    UpdatesSuspended suspended(cxGrid1->view());
    for (const QString& c : kWidePriceColumns)
        cxGrid1->setColumnVisible(c, wide && !(type4 && c == u"KAMPFIYAT"));
    cxGrid1->setColumnVisible(kFiyatBilgisi, !wide);
    cxGrid1->setRowHeight(wide ? 60 : 100);

    // m is the style's scroll-bar width. m + 10 is passed to WeightedWidths and used again below
    // as the space kept out of the grid width.
    const int m = cxGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, cxGrid1);
    const QStringList keys = cxGrid1->visibleColumns();
    std::vector<int> weights;
    for (const QString& key : keys)
        weights.push_back(cxGrid1->columns()[static_cast<size_t>(cxGrid1->columnIndex(key))].weight);
    // Width by weight, but no column narrower than what shows its caption and values whole.
    const std::vector<int> widths = WeightedWidths(weights, cxGrid1->width(), m + 10, cxGrid1->contentMinimumWidths(keys));
    // The loop stops at the shorter list, so a short result from WeightedWidths cannot index out
    // of range.
    for (qsizetype i = 0; i < keys.size() && size_t(i) < widths.size(); ++i)
        cxGrid1->setColumnWidth(keys[i], widths[size_t(i)]);
    // In narrow mode four columns are forced to small widths, raised to their content minimum only
    // while visible. Example: OEM1 gets 80 when hidden, and 95 when visible with a content minimum
    // of 95.
    if (!wide) {
        const auto narrowTo = [this](const char16_t* key, int width) {
            cxGrid1->setColumnWidth(key, std::max(width, cxGrid1->isColumnVisible(key) ? cxGrid1->contentMinimumWidth(key) : 0));
        };
        narrowTo(u"OEM1", 80);
        narrowTo(u"OEM2", 70);
        narrowTo(u"OEM3", 70);
        narrowTo(u"OZELKOD", 60);
        const int priceMinimum = cxGrid1->contentMinimumWidth(kFiyatBilgisi);
        // At least its designed width, and whatever the narrowed columns above left free.
        int others = 0;
        for (const QString& key : cxGrid1->visibleColumns())
            if (key != kFiyatBilgisi)
                others += cxGrid1->columnWidth(key);
        // Example: grid width 1000, m 17 and other columns 700 give max(133, 273, priceMinimum),
        // which is 273 unless the content needs more.
        cxGrid1->setColumnWidth(kFiyatBilgisi,
                                std::max({150 - m, cxGrid1->width() - (m + 10) - others, priceMinimum}));
    }
    // Row heights are refitted only after every width is set.
    cxGrid1->fitHeightsToContent();
}

void TStokListesi::B1Click()
{
    if (openBackorders)
        openBackorders();
}

void TStokListesi::s3Click()
{
    // The stock number is read through the grid's focused row. With no focused row, or no
    // openOrders set, nothing opens.
    const int row = cxGrid1->focusedRow();
    if (row >= 0 && openOrders)
        openOrders(cxGrid1->value(row, u"STOK_STOKNO").toInt());
}

// Moves the stok dataset's current record to the clicked stock first. If the basket dataset is not
// active yet, it is loaded so that BasketLineOf can find an existing line. A stock already in the
// basket opens that line's change command instead of adding it twice.
void TStokListesi::cxGrid1DBTableView1DblClick()
{
    const int row = cxGrid1->focusedRow();
    if (row < 0)
        return;
    MemDataset& stok = m_host.dataset(u"stok");
    const int stokno = cxGrid1->value(row, u"STOK_STOKNO").toInt();
    stok.locate(QStringLiteral("STOK_STOKNO"), stokno);
    MemDataset& sepet = m_host.dataset(u"sepet");
    if (!sepet.active() && reloadBasket)
        reloadBasket();
    if (const std::optional<int> sirano = BasketLineOf(sepet, stokno)) {
        if (openChange)
            openChange(*sirano);
        return;
    }
    if (openAdd)
        openAdd(stokno);
}

} // namespace velun
