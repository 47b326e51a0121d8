/*
 * Builds the basket tab: a grid on the host's "sepet" dataset with count and sum footers, the
 * select buttons with the red overdue label, the order-form panel, five totals, and the Gönder and
 * Excel Kaydet buttons. Each showing of the tab clears the warning, starts a background overdue
 * query, reloads the basket on the user-interface thread and loads the delivery and cargo options.
 * Marking a line writes SEC locally, then to the server, and refreshes the totals. Deletions go to
 * the server and end in ReloadBasket, which retitles the tab, refits the columns and recomputes
 * the totals.
 */
#include "app/features/catalogue/tsepet.h"

#include "app/core/customertype.h"
#include "app/features/catalogue/siparisformu.h"
#include "app/features/catalogue/stoklistesi.h"
#include "app/features/catalogue/tstokayarinti.h"
#include "app/kit/featurehost.h"
#include "app/kit/ordertotals.h"
#include "app/kit/spreadsheetexport.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "client/backgroundtask.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/dataset.h"
#include "client/displayformat.h"
#include "client/servermethods1client.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

namespace velun {
namespace {


constexpr auto col = Column;

// c[0] is changed by index below, so SEC must stay first. It becomes a centred check box left out
// of incremental search. DURUM and ANTEP show stock-state icons.
std::vector<GridColumn> basketColumns()
{
    using S = ColumnState;
    std::vector<GridColumn> c = {
        col(u"SEC", u"Seç", 1, S::Fixed),
        col(u"DURUM", u"ISTANBUL", 1, S::Shown),
        col(u"ANTEP", u"", 1, S::Shown),
        col(u"VERILISTARIHI", u"Sipariş Tarihi", 1, S::Shown),
        col(u"SIRANO", u"", 0, S::NeverOffered),
        col(u"SIPARISNO", u"Sipariş No", 0, S::Offered),
        col(u"CARINO", u"", 0, S::NeverOffered),
        col(u"TARIH", u"Tarih", 1, S::Offered),
        col(u"AKTAR", u"", 0, S::NeverOffered),
        col(u"STOKNO", u"", 0, S::NeverOffered),
        col(u"BARKOD", u"Barkod", 2, S::Shown),
        col(u"FINISHKOD", u"Kod", 2, S::Shown),
        col(u"OEMNO", u"OEMNo", 2, S::Shown),
        col(u"STOKADI", u"Stok Açıklama", 3, S::Shown),
        col(u"MIKTAR", u"Miktar", 1, S::Shown),
        col(u"BIRIMFIYAT", u"Birim Fiyat", 1, S::Shown),
        col(u"TUTAR", u"Tutar", 1, S::Shown),
        col(u"INDIRIMORANI1", u"İndirim Oranı %", 1, S::Shown),
        col(u"INDIRIMORANI2", u"", 1, S::NeverOffered),
        col(u"INDIRIMORANI3", u"", 1, S::NeverOffered),
        col(u"INDIRIMTUTAR", u"İndirim Tutar", 1, S::NeverOffered),
        col(u"NETBIRIMFIYAT", u"Net Fiyat", 1, S::Shown),
        col(u"KDV", u"", 1, S::Shown),
        col(u"VERGITUTARI", u"Vergi Tutarı", 1, S::Shown),
        col(u"NETTUTAR", u"Net Tutar", 1, S::Shown),
        col(u"KUR", u"Kur", 1, S::Offered),
        col(u"KURTL", u"", 1, S::NeverOffered),
        col(u"VERENIDNO", u"", 1, S::NeverOffered),
        col(u"SAAT", u"Saat", 1, S::Offered),
        col(u"TESLIMID", u"", 1, S::NeverOffered),
        col(u"KARGOID", u"", 1, S::NeverOffered),
        col(u"ACIKLAMA", u"Açıklama", 1, S::Offered),
        col(u"IDNO", u"", 1, S::NeverOffered),
        col(u"VERENSIRANO", u"", 1, S::NeverOffered),
        col(u"VEREN", u"Veren", 1, S::Shown),
        col(u"CARIKOD", u"Cari Kod", 1, S::NeverOffered),
        col(u"CARIADI", u"Cari Adı", 1, S::NeverOffered),
        col(u"OEM1", u"", 1, S::Offered),
        col(u"OEM2", u"", 1, S::Offered),
        col(u"OEM3", u"", 1, S::Offered),
        col(u"OEM4", u"", 1, S::Offered),
        col(u"STOK_STOKNO", u"", 1, S::NeverOffered),
        col(u"URETICIKODU", u"", 1, S::NeverOffered),
        col(u"DIGERADI", u"", 1, S::Offered),
        col(u"DPKOD", u"", 1, S::Offered),
        col(u"MARKA", u"Marka", 1, S::Offered),
        col(u"MODEL", u"Model", 1, S::Offered),
        col(u"ANAGRUP", u"Ana Grup", 1, S::Offered),
        col(u"OZELKOD", u"Özel Kod", 1, S::Offered),
        col(u"PKOD", u"", 1, S::Offered),
        col(u"KALAN", u"Kalan", 1, S::NeverOffered),
    };
    c[0].kind = CellKind::CheckBox;
    c[0].alignment = Qt::AlignCenter;
    c[0].incrementalSearch = false;
    for (GridColumn& g : c)
        if (g.field == u"DURUM" || g.field == u"ANTEP") {
            g.kind = CellKind::Icon;
            g.icon = StockStateIcons();
            g.alignment = Qt::AlignCenter;
        }
    return c;
}

// A right-aligned 13 px label in a fixed grey. The bold flag is used for the grand-total row.
QLabel* totalLabel(QWidget* parent, bool bold)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = l->font();
    f.setPixelSize(13);
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0x43, 0x4C, 0x58));
    l->setPalette(p);
    return l;
}

} // namespace

// Copies the five amounts of ComputeOrderTotals, passing selectedOnly through.
BasketTotals ComputeBasketTotals(MemDataset& lines, bool selectedOnly)
{
    const OrderTotals o = ComputeOrderTotals(lines, selectedOnly);
    return {o.gross, o.discount, o.net, o.tax, o.grand};
}

TSepet::TSepet(FeatureHost& host) : QObject(&host), m_host(host)
{
    auto* column = new QVBoxLayout(host.page(u"ssepet"));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    cxGrid2 = new VelunGrid(host.page(u"ssepet"));
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(basketColumns());
    cxGrid2->setDataset(&host.dataset(u"sepet"));
    cxGrid2->setSelection(VelunGrid::Selection::SingleCell);
    cxGrid2->setFocusRectVisible(false);
    cxGrid2->setRowHeight(40);
    cxGrid2->setHeaderHeight(40);
    cxGrid2->setFooter({{u"VERILISTARIHI"_qs, FooterSummary::Kind::Count}, {u"MIKTAR"_qs, FooterSummary::Kind::Sum},
                        {u"NETTUTAR"_qs, FooterSummary::Kind::Sum}});
    column->addWidget(cxGrid2, 1);

    auto* panelsec = new QWidget(host.page(u"ssepet"));
    panelsec->setFixedHeight(41);
    auto* row = new QHBoxLayout(panelsec);
    row->setContentsMargins(4, 4, 4, 4);
    Button4 = new QPushButton(QStringLiteral("Hepsini Seç"), panelsec);
    Button5 = new QPushButton(QStringLiteral("Seçimleri Kaldır"), panelsec);
    Button4->setFixedWidth(150);
    Button5->setFixedWidth(150);
    lbluyarbakiye = new QLabel(panelsec);
    lbluyarbakiye->setObjectName(QStringLiteral("lbluyarbakiye"));
    QFont wf = lbluyarbakiye->font();
    wf.setPixelSize(16);
    wf.setBold(true);
    lbluyarbakiye->setFont(wf);
    QPalette wp = lbluyarbakiye->palette();
    wp.setColor(QPalette::WindowText, Qt::red);
    lbluyarbakiye->setPalette(wp);
    row->addWidget(Button4);
    row->addWidget(Button5);
    row->addWidget(lbluyarbakiye, 1);
    column->addWidget(panelsec);

    auto* order = new QWidget(host.page(u"ssepet"));
    order->setFixedHeight(131);
    auto* orderRow = new QHBoxLayout(order);
    orderRow->setContentsMargins(4, 4, 4, 4);
    siparisPaneli = new QWidget(order);
    orderRow->addWidget(siparisPaneli, 1);
    auto* totals = new QGridLayout;
    const QStringList captions = {QStringLiteral("Toplam:"), QStringLiteral("İndirim Toplam:"), QStringLiteral("Ara Toplam:"),
                                  QStringLiteral("Vergi:"), QStringLiteral("Genel Toplam:")};
    // Pointers to the five value members, in caption order. Toplam gets gross, İndirim Toplam
    // discount, Ara Toplam net, Vergi tax and Genel Toplam grand, as BasketTotals fills them.
    QLabel** values[] = {&aratoplaml, &indiriml, &nettutarl, &vergil, &geneltoplaml};
    for (int i = 0; i < 5; ++i) {
        // The caption labels use the same helper and are then left-aligned. Row 4, the grand
        // total, is bold in both columns.
        QLabel* c = totalLabel(order, i == 4);
        c->setText(captions[i]);
        c->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        *values[i] = totalLabel(order, i == 4);
        (*values[i])->setMinimumWidth(110);
        totals->addWidget(c, i, 0);
        totals->addWidget(*values[i], i, 1);
    }
    orderRow->addLayout(totals);
    auto* buttons = new QVBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Gönder"), order);
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), order);
    for (QPushButton* b : {Button1, Button2}) {
        b->setMinimumSize(130, 50);
        buttons->addWidget(b);
    }
    orderRow->addLayout(buttons);
    column->addWidget(order);

    PopupMenu1 = new QMenu(cxGrid2);
    QAction* change = PopupMenu1->addAction(QStringLiteral("Satır Değiştir"));
    PopupMenu1->addSeparator();
    QAction* del = PopupMenu1->addAction(QStringLiteral("Satır Sil"));
    PopupMenu1->addSeparator();
    QAction* delAll = PopupMenu1->addAction(QStringLiteral("Hepsini Sil"));
    cxGrid2->setContextMenu(PopupMenu1);
    connect(change, &QAction::triggered, this, &TSepet::Deitir1Click);
    connect(del, &QAction::triggered, this, &TSepet::SatrSil1Click);
    connect(delAll, &QAction::triggered, this, &TSepet::HepsiniSil1Click);
    connect(cxGrid2, &VelunGrid::rowDoubleClicked, this, [this](int) { Deitir1Click(); });
    // One click on "Seç" changes the mark: the line command on the focused check box cell.
    connect(cxGrid2, &VelunGrid::checkBoxClicked, this, [this](const QString&, int) { Deitir1Click(); });
    connect(cxGrid2, &VelunGrid::resized, this, &TSepet::fitColumns);
    connect(Button4, &QPushButton::clicked, this, &TSepet::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TSepet::Button5Click);
    connect(Button2, &QPushButton::clicked, this, &TSepet::Button2Click);
    connect(&host, &FeatureHost::customerTypeApplied, this, [this] { applyCustomerType(); });
    // The order form is created only after siparisPaneli and Button1 exist, since it takes both.
    siparisFormu = new TSiparisFormu(host, *this, siparisPaneli, Button1);
    // The hook runs on every showing of the tab, so the basket and the options are reloaded each
    // time.
    host.setShowHook(host.page(u"ssepet"), [this] { ssepetShow(); });
    // Fills the totals from whatever the sepet dataset holds at construction.
    BasketTotals();
}

void TSepet::applyCustomerType()
{
    ApplyColumnRules(*cxGrid2, m_host.customerTypeRules().columns(RuleGrid::Sepet));
}

void TSepet::fitColumns()
{
    // Nothing is refitted while the grid is disabled.
    if (cxGrid2->isEnabled())
        FitColumnsByWeight(*cxGrid2, 30);
}

// The overdue query runs on its own thread while the basket reload blocks, so the warning can
// appear after the basket does.
void TSepet::ssepetShow()
{
    lbluyarbakiye->clear();
    startOverdueWarning();
    ReloadBasket();
    siparisFormu->LoadDeliveryAndCargo();
}

void TSepet::startOverdueWarning()
{
    // The thread gets its own connection clone and a copy of the customer number, so it reads no
    // host state. A failed connection or an exception leaves the label as ssepetShow cleared it.
    std::shared_ptr<ServerConnection> clone(m_host.bagc.clone().release());
    const qint32 carino = m_host.sbilgi.CARINO();
    QPointer<QLabel> label = lbluyarbakiye;
    QThread* thread = QThread::create([clone, carino, label] {
        if (!ConnectWithRetry(*clone, 0))
            return;
        QString text;
        try {
            TServerMethods1Client proxy(clone->dbxConnection());
            text = proxy.CariVadeGunGecmismiBul(carino);
        } catch (const std::exception&) {
            text.clear();
        }
        clone->close();
        // The text is set on the user-interface thread. The QPointer skips the write if the label
        // has been destroyed. The thread deletes itself once it finishes.
        RunOnUiThreadAndWait([label, text] {
            if (label)
                label->setText(text);
        });
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// Blocks the user-interface thread during the server call. A failed connection returns with the
// dataset, the title and the totals unchanged.
void TSepet::ReloadBasket()
{
    std::unique_ptr<ServerConnection> clone = m_host.bagc.clone();
    if (!ConnectWithRetry(*clone, 1))
        return;
    {
        // The inner scope closes the clone before the tab is retitled, for example to "5=Sepet".
        CloseOnExit closer(*clone);
        TServerMethods1Client proxy(clone->dbxConnection());
        AssignDataPacket(proxy.SepetVerVelun(m_host.sbilgi.CARINO()), m_host.dataset(u"sepet"));
        SetFloatDisplayFormat(m_host.dataset(u"sepet"));
    }
    m_host.pages()->setTabText(m_host.pages()->indexOf(m_host.page(u"ssepet")),
                                     QString::number(m_host.dataset(u"sepet").RecordCount()) + QStringLiteral("=Sepet"));
    fitColumns(); // on a small screen the widths follow the content, which just changed
    BasketTotals();
}

void TSepet::BasketTotals()
{
    // "struct" is needed because inside this member function the name BasketTotals refers to the
    // function itself. The amounts use the money format in the dataset's locale.
    const struct BasketTotals t = ComputeBasketTotals(m_host.dataset(u"sepet"));
    const QLocale& locale = m_host.dataset(u"sepet").locale();
    auto money = [&](double v) { return FormatFloat(kMoneyDisplayFormat, v, locale); };
    aratoplaml->setText(money(t.gross));
    indiriml->setText(money(t.discount));
    nettutarl->setText(money(t.net));
    vergil->setText(money(t.tax));
    geneltoplaml->setText(money(t.grand));
}

// Sends one line's mark on a fresh cloned connection. A failed connection returns silently, and
// the local mark stays.
void TSepet::updateMark(int sirano, int mark)
{
    std::unique_ptr<ServerConnection> clone = m_host.bagc.clone();
    if (!ConnectWithRetry(*clone, 1))
        return;
    CloseOnExit closer(*clone);
    try {
        TServerMethods1Client proxy(clone->dbxConnection());
        proxy.SepetSecimGuncelle(sirano, mark);
    } catch (const std::exception&) {
        // The local mark stays; the next reload shows the server's.
    }
}

// Moves the dataset to the focused line by SIRANO. A focused cell in the column captioned "Seç"
// toggles the mark. Any other cell opens the quantity dialog's change command, with a context that
// reloads the basket.
void TSepet::Deitir1Click()
{
    const int row = cxGrid2->focusedRow();
    if (row < 0)
        return;
    MemDataset& sepet = m_host.dataset(u"sepet");
    const int sirano = cxGrid2->value(row, u"SIRANO").toInt();
    sepet.locate(QStringLiteral("SIRANO"), sirano);
    const QString focused = cxGrid2->focusedFieldName();
    const int focusedColumn = cxGrid2->columnIndex(focused);
    const bool secColumn = focusedColumn >= 0 && cxGrid2->columns()[static_cast<size_t>(focusedColumn)].headerText() == u"Seç";
    if (!secColumn) {
        Tstokayarinti::ChangeCommand(BasketContextOf(m_host, [this] { ReloadBasket(); }), sepet, sirano);
        return;
    }
    // 0 becomes 1, and any other value becomes 0.
    const int mark = sepet.fieldByName(u"SEC").toInt() == 0 ? 1 : 0;
    sepet.edit();
    sepet.setFieldValue(u"SEC", mark);
    sepet.post();
    updateMark(sirano, mark);
    BasketTotals();
}

// Posts the mark on every record and sends one updateMark per line, each on its own connection. An
// inactive dataset only refreshes the totals. The loop leaves the cursor past the last record.
void TSepet::markAll(int mark)
{
    MemDataset& sepet = m_host.dataset(u"sepet");
    if (sepet.active()) {
        for (sepet.first(); !sepet.eof(); sepet.next()) {
            sepet.edit();
            sepet.setFieldValue(u"SEC", mark);
            sepet.post();
            updateMark(sepet.fieldByName(u"SIRANO").toInt(), mark);
        }
    }
    BasketTotals();
    // Focus returns to the search box only while it is enabled, that is, while no stock search
    // runs.
    if (m_host.searchBox()->isEnabled()) {
        m_host.searchBox()->selectAll();
        m_host.searchBox()->setFocus();
    }
}

// Asks first, with No as the default. Then it sends the line's SIRANO with a "BARKOD-STOKADI" text
// built from the grid's display texts, reloads the basket and confirms the deletion.
void TSepet::SatrSil1Click()
{
    const int row = cxGrid2->focusedRow();
    if (row < 0)
        return;
    MemDataset& sepet = m_host.dataset(u"sepet");
    const int sirano = cxGrid2->value(row, u"SIRANO").toInt();
    sepet.locate(QStringLiteral("SIRANO"), sirano);
    if (ShowMessageDialog(QStringLiteral("Satırı silmek istiyor musunuz "), TMsgDlgType::mtConfirmation,
                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo) != TMsgDlgBtn::mbYes)
        return;
    if (!ConnectWithRetry(m_host.bagc, 1))
        return;
    {
        CloseOnExit closer(m_host.bagc);
        TServerMethods1Client proxy(m_host.bagc.dbxConnection());
        proxy.SepetSatirSil(m_host.sbilgi, sirano,
                            cxGrid2->displayText(row, u"BARKOD") + QStringLiteral("-") + cxGrid2->displayText(row, u"STOKADI"));
    }
    ReloadBasket();
    ShowMessageDialog(QStringLiteral("Satır silindi !"), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

// Does nothing when the basket has no rows. Otherwise it asks first, deletes every line on the
// server for the session info and reloads the basket.
void TSepet::HepsiniSil1Click()
{
    if (!HasRows(m_host.dataset(u"sepet")))
        return;
    if (ShowMessageDialog(QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz "), TMsgDlgType::mtConfirmation,
                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo) != TMsgDlgBtn::mbYes)
        return;
    if (!ConnectWithRetry(m_host.bagc, 1))
        return;
    {
        CloseOnExit closer(m_host.bagc);
        TServerMethods1Client proxy(m_host.bagc.dbxConnection());
        proxy.SepetHepsiniSil(m_host.sbilgi);
        ShowMessageDialog(QStringLiteral("Sepet Silindi !"), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK},
                          TMsgDlgBtn::mbOK);
    }
    ReloadBasket();
}

void TSepet::Button2Click()
{
    // The dialog lives on the stack and is handed to ExportGridToSpreadsheet together with the
    // basket grid.
    QFileDialog SaveDialog1(m_host.window());
    ExportGridToSpreadsheet(SaveDialog1, *cxGrid2);
}

} // namespace velun
