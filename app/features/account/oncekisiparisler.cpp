/*
 * Builds the "Önceki Siparişler" tab and the two order windows opened from it. The tab's grid is
 * refilled by a TabLoad each time the tab is shown: the customer number is read on the
 * user-interface thread, OncekiSiparisler2 runs in the background, and once the rows are shown
 * showColumns adjusts widths and the seller note column. The context menu and a double click go
 * through the replaceable openDetail, openMovements and openBackorders. Tayrinti_siparis needs
 * Yukle, then Goster, then exec, because Goster totals the lines Yukle loaded; Ttumsiparisler
 * loads on its own cloned connection.
 */
#include "app/features/account/oncekisiparisler.h"

#include "app/kit/busyindicator.h"
#include "app/kit/featurehost.h"
#include "app/kit/spreadsheetexport.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "client/backgroundtask.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace velun {
namespace {

// Qt answers no primary screen when none is attached; 1344×768 then keeps the window placement
// arithmetic working.
QSize screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1344, 768);
}

// Takes the column by value so each list entry can be built and sized in one expression.
GridColumn sized(GridColumn c, int width)
{
    c.width = width;
    return c;
}

// 200 is the same width showColumns gives VERENINNOTU and ALANNOTU after each load.
GridColumn multiline(GridColumn c)
{
    c.width = 200;
    return c;
}

} // namespace

std::vector<GridColumn> OrderListColumns()
{
    using S = ColumnState;
    constexpr auto col = Column;
    std::vector<GridColumn> c = {
        sized(col(u"CARINO", u"", 1, S::NeverOffered), 84),
        sized(col(u"IDNO", u"Sipariş No", 1, S::Shown), 80),
        sized(col(u"TARIH", u"Tarih", 1, S::Shown), 84),
        sized(col(u"KUR", u"Kur", 1, S::NeverOffered), 44),
        sized(col(u"KURTL", u"Kur TL", 1, S::NeverOffered), 84),
        sized(col(u"VERENIDNO", u"", 1, S::NeverOffered), 84),
        sized(col(u"KARGO", u"Kargo Türü", 1, S::Shown), 150),
        sized(col(u"TESLIM", u"Teslim", 1, S::Shown), 150),
        sized(col(u"VEREN", u"Veren", 1, S::Shown), 150),
        sized(col(u"CARIKOD", u"Cari Kod", 1, S::Offered), 204),
        sized(col(u"CARIADI", u"Cari Adı", 1, S::Offered), 404),
        sized(col(u"VERGI", u"Vergi Tutarı", 1, S::Shown), 109),
        sized(col(u"NETTUTAR", u"Net Tutar", 1, S::Shown), 104),
        sized(col(u"TUTAR", u"Tutar", 1, S::Shown), 106),
        sized(col(u"DURUM", u"Durum", 1, S::Shown), 150),
        sized(col(u"KARGOADI", u"Kargo Adı", 1, S::Shown), 150),
        multiline(col(u"VERENINNOTU", u"Verenin Notu", 1, S::Shown)),
        multiline(col(u"ALANNOTU", u"Alanın Notu", 1, S::Shown)),
        multiline(col(u"SATICINOTU", u"Satıcı Notu", 1, S::NeverOffered)),
    };
    // CARINO and VERENIDNO already have empty captions and are never offered; the flag is set by
    // field name after the list is built.
    for (GridColumn& g : c)
        if (g.field == u"CARINO" || g.field == u"VERENIDNO")
            g.captionHidden = true;
    return c;
}

// --- Tayrinti_siparis ---------------------------------------------------------------------------

Tayrinti_siparis::Tayrinti_siparis(QWidget* owner, int musteriTipi)
    : QDialog(owner), m_musteriTipi(musteriTipi)
{
    setObjectName(QStringLiteral("Tayrinti_siparis"));
    setWindowTitle(QStringLiteral("Sipariş Ayrıntısı"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    cxGrid2 = new VelunGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    // The Detail variant offers SIPARISNO and adds CARINO, and leaves out ILKFIYAT and the
    // movement columns.
    cxGrid2->setColumns(OrderLineColumns(OrderLineGrid::Detail));
    cxGrid2->setDataset(&sepet);
    cxGrid2->setRowHeight(40);
    cxGrid2->setHeaderHeight(40);
    // Footer: the row count under VERILISTARIHI and the sums of MIKTAR and KALAN.
    cxGrid2->setFooter({{u"VERILISTARIHI"_qs, FooterSummary::Kind::Count},
                        {u"MIKTAR"_qs, FooterSummary::Kind::Sum},
                        {u"KALAN"_qs, FooterSummary::Kind::Sum}});
    column->addWidget(cxGrid2, 1);
    dip = new SiparisDipPaneli(this);
    dip->setFixedHeight(170);
    column->addWidget(dip);
    // The weighted fit is redone on every resize of the grid.
    connect(cxGrid2, &VelunGrid::resized, this, &Tayrinti_siparis::fitColumns);
    connect(dip->Kapat, &QPushButton::clicked, this, &QDialog::accept);
    connect(dip->ExcelKaydet, &QPushButton::clicked, this, [this] {
        // The save dialog lives on the stack only for this click.
        QFileDialog SaveDialog1(this);
        ExportGridToSpreadsheet(SaveDialog1, *cxGrid2);
    });
}

void Tayrinti_siparis::fitColumns()
{
    FitColumnsByWeightAlways(*cxGrid2, 30);
}

void Tayrinti_siparis::Yukle(ServerConnection& bag, qint32 carino, qint32 idno)
{
    // Each part gets its own connect attempt, so a failed first attempt does not stop the footer;
    // CloseOnExit closes the connection at the end of the block, which is why the second part
    // connects again.
    if (ConnectWithRetry(bag, 1)) {
        CloseOnExit closer(bag);
        TServerMethods1Client proxy(bag.dbxConnection());
        TableReader lines = proxy.SiparisAyrintisi(carino, idno);
        LoadReaderIntoDataset(lines, sepet);
    }
    if (ConnectWithRetry(bag, 1)) {
        CloseOnExit closer(bag);
        TServerMethods1Client proxy(bag.dbxConnection());
        // The first argument is passed as 0, not carino. An empty answer leaves asagi as it was.
        if (const std::optional<TSiparisDipAyrinti> footer = proxy.SiparisAytintisiDip(0, idno))
            footerLoaded(*footer);
    }
}

void Tayrinti_siparis::footerLoaded(const TSiparisDipAyrinti& footer)
{
    // The seller note is cleared after copying unless the customer type is 1 or 2, so
    // AlaninNotuText later leaves its seller note section out.
    asagi.Kopyala(footer);
    if (!ShowsSellerNote(m_musteriTipi))
        asagi.setSaticiNotu(QString());
}

void Tayrinti_siparis::Goster()
{
    // The totals come from sepet, so Yukle must have run first; the dataset's locale formats them.
    dip->showTotals(ComputeOrderTotals(sepet), sepet.locale());
    dip->showFooter(asagi);
    const QSize screen = screenSize();
    // 50 px from the top-left corner, 100 px narrower and 150 px shorter than the screen: on
    // 1344×768 that is 1244×618.
    setGeometry(50, 50, screen.width() - 100, screen.height() - 150);
}

void Tayrinti_siparis::Ac(QWidget* owner, ServerConnection& bag, const TSonucBilgisi& bilgi, qint32 idno)
{
    // The window lives on the stack; exec blocks until it is closed, and MusteriTipi decides
    // whether the seller note survives.
    Tayrinti_siparis window(owner, bilgi.MusteriTipi());
    window.Yukle(bag, bilgi.CARINO(), idno);
    window.Goster();
    window.exec();
}

// --- Ttumsiparisler -----------------------------------------------------------------------------

Ttumsiparisler::Ttumsiparisler(QWidget* owner, const TSonucBilgisi& bilgi_, const ServerConnection& main,
                               qint32 stokno_)
    : QDialog(owner), bilgi(&bilgi_), stokno(stokno_), bagim(main.clone())
{
    setObjectName(QStringLiteral("Ttumsiparisler"));
    setWindowTitle(QStringLiteral("Sipariş Hareketleri"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new VelunGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(OrderLineColumns(OrderLineGrid::Movements));
    cxGrid1->setDataset(&bakiyesepet);
    cxGrid1->setRowHeight(40);
    cxGrid1->setHeaderHeight(40);
    // Unlike the detail window, this grid sizes its columns itself and has no resize handler.
    cxGrid1->setAutoColumnWidth(true);
    cxGrid1->setFooter({{u"VERILISTARIHI"_qs, FooterSummary::Kind::Count},
                        {u"MIKTAR"_qs, FooterSummary::Kind::Sum},
                        {u"KALAN"_qs, FooterSummary::Kind::Sum}});
    column->addWidget(cxGrid1, 1);
    auto* bottom = new QWidget(this);
    auto* row = new QHBoxLayout(bottom);
    row->addStretch(1);
    auto* excel = new QPushButton(QStringLiteral("Excel Kaydet"), bottom);
    auto* kapat = new QPushButton(QStringLiteral("Kapat"), bottom);
    for (QPushButton* b : {excel, kapat}) {
        b->setMinimumSize(130, 40);
        row->addWidget(b);
    }
    column->addWidget(bottom);
    connect(kapat, &QPushButton::clicked, this, &QDialog::accept);
    connect(excel, &QPushButton::clicked, this, [this] {
        QFileDialog SaveDialog1(this);
        ExportGridToSpreadsheet(SaveDialog1, *cxGrid1);
    });

    // Types 1 and 2 also see ELDEKI, which the movements columns never offer by default; type 3
    // loses DURUM altogether; other types keep the defaults.
    const int tip = bilgi->MusteriTipi();
    if (tip == 1 || tip == 2)
        cxGrid1->setColumnState(u"ELDEKI", ColumnState::Shown);
    if (tip == 3)
        cxGrid1->setColumnState(u"DURUM", ColumnState::NeverOffered);
}

Ttumsiparisler::~Ttumsiparisler() = default;

void Ttumsiparisler::Yukle()
{
    // A single open without retries; any failure, here or in the call, leaves as an exception, and
    // CloseOnExit still closes the connection.
    bagim->open();
    CloseOnExit closer(*bagim);
    TServerMethods1Client proxy(bagim->dbxConnection());
    // stokno 0 asks for every order line of the customer.
    TableReader lines = proxy.TumSiparislerVer(bilgi->CARINO(), stokno);
    LoadReaderIntoDataset(lines, bakiyesepet);
}

void Ttumsiparisler::Ac(QWidget* owner, const ServerConnection& main, const TSonucBilgisi& bilgi,
                        qint32 stokno)
{
    Ttumsiparisler window(owner, bilgi, main, stokno);
    window.Yukle();
    const QSize screen = screenSize();
    // Same placement as Tayrinti_siparis::Goster, done here because this window has no Goster.
    window.setGeometry(50, 50, screen.width() - 100, screen.height() - 150);
    window.exec();
}

// --- TOncekiSiparisler --------------------------------------------------------------------------

TOncekiSiparisler::TOncekiSiparisler(FeatureHost& host)
    : QObject(&host), m_host(host),
      m_load(this, host.bagc,
             {.shown = [this] { showColumns(); }, .finished = [this](bool ok) { emit loadFinished(ok); }})
{
    // The host's page "sonceki" holds the grid; m_load, built in the initializer list, calls
    // showColumns when rows are shown and passes its result to loadFinished.
    QWidget* tab = host.page(u"sonceki");
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    cxGrid3 = new VelunGrid(tab);
    cxGrid3->setObjectName(QStringLiteral("cxGrid3"));
    cxGrid3->setColumns(OrderListColumns());
    m_load.attach(cxGrid3, host.busyIndicator(u"gifoncekiler"));
    // The host's dataset "ONCEKILER" is shared: the grid shows it and soncekiShow hands the same
    // one to m_load.start.
    cxGrid3->setDataset(&host.dataset(u"ONCEKILER"));
    cxGrid3->setRowHeight(40);
    cxGrid3->setHeaderHeight(40);
    cxGrid3->setFooter({});
    layout->addWidget(cxGrid3);

    poponceki = new QMenu(cxGrid3);
    SiparisiIncele = poponceki->addAction(QStringLiteral("Siparişi İncele"));
    poponceki->addSeparator();
    SiparisBakiyeleriniz = poponceki->addAction(QStringLiteral("Sipariş Bakiyeleriniz"));
    poponceki->addSeparator();
    TumSiparisler = poponceki->addAction(QStringLiteral("Tüm Siparişler"));
    cxGrid3->setContextMenu(poponceki);
    connect(SiparisiIncele, &QAction::triggered, this, &TOncekiSiparisler::SiparisiIncele1Click);
    connect(SiparisBakiyeleriniz, &QAction::triggered, this, &TOncekiSiparisler::SiparisBakiyeleriniz1Click);
    connect(TumSiparisler, &QAction::triggered, this, &TOncekiSiparisler::TumSiparisler1Click);
    // The clicked row index is ignored; SiparisiIncele1Click reads the focused row.
    connect(cxGrid3, &VelunGrid::rowDoubleClicked, this, [this](int) { SiparisiIncele1Click(); });
    // soncekiShow runs on every showing of the tab, not only the first.
    host.setShowHook(tab, [this] { soncekiShow(); });

    openDetail = [this](qint32 idno) {
        Tayrinti_siparis::Ac(m_host.window(), m_host.bagc, m_host.sbilgi, idno);
    };
    openMovements = [this](qint32 stokno) {
        Ttumsiparisler::Ac(m_host.window(), m_host.bagc, m_host.sbilgi, stokno);
    };
    // The backorders list is another feature, started on the host by its name.
    openBackorders = [this] { m_host.run(u"Tbakiyesiparisler"_qs); };
}

void TOncekiSiparisler::soncekiShow()
{
    // The customer is read here, on the user-interface thread: the worker never reads sbilgi.
    const qint32 carino = m_host.sbilgi.CARINO();
    // carino is captured by value so the background call never touches sbilgi.
    m_load.start(m_host.dataset(u"ONCEKILER"),
                 [carino](TServerMethods1Client& proxy) { return proxy.OncekiSiparisler2(carino); });
}

void TOncekiSiparisler::showColumns()
{
    // Widths and the seller note column are reapplied after every load, since the load resets what
    // the grid shows.
    cxGrid3->setColumnWidth(u"VERENINNOTU", 200);
    cxGrid3->setColumnWidth(u"ALANNOTU", 200);
    if (ShowsSellerNote(m_host.sbilgi.MusteriTipi())) {
        cxGrid3->setColumnState(u"SATICINOTU", ColumnState::Shown);
        cxGrid3->setColumnWidth(u"SATICINOTU", 200);
    }
    cxGrid3->widenToContent(); // a date or an amount is never broken inside
}

void TOncekiSiparisler::SiparisiIncele1Click()
{
    // Nothing happens without a focused row (-1), while a load is refilling the dataset, or
    // without a handler; otherwise the row's IDNO goes to openDetail.
    const int row = cxGrid3->focusedRow();
    if (row < 0 || m_load.running() || !openDetail)
        return;
    openDetail(cxGrid3->value(row, u"IDNO").toInt());
}

void TOncekiSiparisler::SiparisBakiyeleriniz1Click()
{
    if (openBackorders)
        openBackorders();
}

void TOncekiSiparisler::TumSiparisler1Click()
{
    // 0 opens the movements of every stock item, not one.
    if (openMovements)
        openMovements(0);
}

} // namespace velun
