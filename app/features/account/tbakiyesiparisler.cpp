/*
 * Builds the backorder window Tbakiyesiparisler and its two edit dialogs, Tbakiyedegistir and
 * Tfiyatdegistir. BakiyeAlalim fetches the customer's balance lines into bakiyesepet, which the
 * grid shows, then fills the totals and the footer. Moving the focused row fetches the footer of
 * that line's order, remembered by its IDNO so it is fetched once per order. Each context-menu
 * action reads the focused row, asks a question or shows a dialog, sends one server call and then
 * calls BakiyeAlalim to reload everything. Every server call opens bagim for its own block and
 * leaves closing it to a CloseOnExit object in that block.
 */
#include "app/features/account/tbakiyesiparisler.h"

#include "app/kit/artwork.h"
#include "app/kit/moneyedit.h"
#include "app/kit/spreadsheetexport.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "client/connection.h"
#include "client/displayformat.h"
#include "client/servermethods1client.h"

#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace velun {
namespace {

// The stock-state legend under the grid. Each pair holds an index for artwork::stockIconAt and the
// caption printed to the icon's right. All of them sit in one row that ends in a stretch, so the
// items keep to the left.
QWidget* legendStrip(QWidget* parent)
{
    auto* legend = new QWidget(parent);
    legend->setObjectName(QStringLiteral("velunLegend"));
    legend->setFixedHeight(27);
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(2);
    row->addWidget(new QLabel(QStringLiteral("Durum Açıklaması:    "), legend));
    const std::pair<int, QString> states[] = {
        {0, QStringLiteral(" Stok mevcut  ")},  {8, QStringLiteral(" Telefon Açınız  ")},
        {2, QStringLiteral(" Yolda  ")},        {5, QStringLiteral(" Tedarik Sürecinde ")},
        {1, QStringLiteral(" Özel Sipariş  ")}, {4, QStringLiteral(" Yok  ")},
    };
    for (const auto& [iconIndex, text] : states) {
        auto* icon = new QLabel(legend);
        icon->setPixmap(artwork::stockIconAt(iconIndex).pixmap(24, 24));
        icon->setFixedSize(24, 24);
        row->addWidget(icon);
        row->addWidget(new QLabel(text, legend));
    }
    row->addStretch(1);
    return legend;
}

// Labels that show server text use PlainText, so a value holding characters such as < or & is
// shown as typed instead of being read as rich text.
QLabel* plainLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The shortest general number form of the user's number settings, without grouping.
QString plainNumber(const QVariant& value)
{
    // When the value does not convert to a number, its own text is shown unchanged, so a
    // non-numeric cell still appears in the dialog.
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok ? FormatNumberPlain(v, QLocale()) : value.toString();
}

} // namespace

// --- Tbakiyedegistir ----------------------------------------------------------------------------

Tbakiyedegistir::Tbakiyedegistir(QWidget* owner) : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("Tbakiyedegistir"));
    setWindowTitle(QStringLiteral("Bakiye Değiştir"));
    auto* grid = new QGridLayout(this);
    // Each row pairs a caption with the address of the member that receives its value label, and
    // the loop creates both labels, so one entry here adds one field to the dialog. These rows
    // take grid rows 0 to 8, the quantity box takes row 9 and the buttons take row 10.
    const std::pair<QString, QLabel**> rows[] = {
        {QStringLiteral("Barkod:"), &barkod},
        {QStringLiteral("Açıklama:"), &aciklama},
        {QStringLiteral("Finish Kod:"), &finishKod},
        {QStringLiteral("Marka:"), &marka},
        {QStringLiteral("Model:"), &model},
        {QStringLiteral("Alınan sipariş:"), &alinan},
        {QStringLiteral("Teslim Edilen:"), &teslimEdilen},
        {QStringLiteral("Elimizde:"), &elimizde},
        {QStringLiteral("Eski bakiye:"), &eskiBakiye},
    };
    int r = 0;
    for (const auto& [caption, value] : rows) {
        auto* c = new QLabel(caption, this);
        // The caption label of the Elimizde row is also kept, so it can be reached as well as its
        // value label.
        if (value == &elimizde)
            elimizdeBaslik = c;
        grid->addWidget(c, r, 0);
        *value = plainLabel(this);
        grid->addWidget(*value, r, 1);
        ++r;
    }
    grid->addWidget(new QLabel(QStringLiteral("Yeni bakiye:"), this), r, 0);
    adet = new QSpinBox(this);
    adet->setObjectName(QStringLiteral("adet"));
    adet->setRange(1, 1000);
    adet->setValue(1);
    // The dialog watches the box's key presses so that Enter accepts; see eventFilter.
    adet->installEventFilter(this);
    grid->addWidget(adet, r, 1);
    ++r;
    auto* buttons = new QHBoxLayout;
    Degistir = new QPushButton(QStringLiteral("Değiştir"), this);
    Vazgec = new QPushButton(QStringLiteral("Vazgeç"), this);
    for (QPushButton* b : {Degistir, Vazgec}) {
        b->setAutoDefault(false); // Enter belongs to the quantity box
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, r, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    connect(Degistir, &QPushButton::clicked, this, &QDialog::accept);
    connect(Vazgec, &QPushButton::clicked, this, &QDialog::reject);
    // Focus starts in the quantity box, so the new balance can be typed at once.
    adet->setFocus();
}

bool Tbakiyedegistir::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the quantity box accepts only when the typed text, without prefix or suffix, is a
    // whole number above zero. interpretText first commits that text to value(), which the caller
    // reads after exec. Every Enter is consumed, valid or not, so a blank or 0 leaves the dialog
    // open and no button fires.
    if (watched == adet && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            bool ok = false;
            const int typed = adet->cleanText().trimmed().toInt(&ok);
            if (ok && typed > 0) {
                adet->interpretText();
                accept();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Tfiyatdegistir -----------------------------------------------------------------------------

Tfiyatdegistir::Tfiyatdegistir(QWidget* owner) : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("Tfiyatdegistir"));
    setWindowTitle(QStringLiteral("Fiyat Değiştir"));
    setSizeGripEnabled(true);
    auto* grid = new QGridLayout(this);
    // Both amount boxes get the money-edit setup, right alignment and this dialog as event filter,
    // so typing in either one updates the net and VAT-included labels.
    const auto moneyBox = [this](const QString& name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        MakeMoneyEdit(e);
        e->setAlignment(Qt::AlignRight);
        e->installEventFilter(this);
        return e;
    };
    _fiyat = moneyBox(QStringLiteral("_fiyat"));
    _iskonto = moneyBox(QStringLiteral("_iskonto"));
    grid->addWidget(new QLabel(QStringLiteral("Fiyat:"), this), 0, 0);
    grid->addWidget(_fiyat, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("TL"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("İndirim Oranı %:"), this), 1, 0);
    grid->addWidget(_iskonto, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Net Fiyat:"), this), 2, 0);
    LBLNET = plainLabel(this);
    LBLNET->setObjectName(QStringLiteral("LBLNET"));
    grid->addWidget(LBLNET, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("KDV Dahil Fiyat:"), this), 3, 0);
    LABELKDV = plainLabel(this);
    LABELKDV->setObjectName(QStringLiteral("LABELKDV"));
    grid->addWidget(LABELKDV, 3, 1);
    auto* buttons = new QHBoxLayout;
    Degistir = new QPushButton(QStringLiteral("Değiştir"), this);
    Vazgec = new QPushButton(QStringLiteral("Vazgeç"), this);
    buttons->addWidget(Degistir);
    buttons->addWidget(Vazgec);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    connect(Degistir, &QPushButton::clicked, this, &QDialog::accept);
    connect(Vazgec, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfiyatdegistir::setValues(double fiyat, double iskonto)
{
    const QLocale locale;
    // Both boxes show two decimals with grouping. A discount above 100 is shown as 100, the same
    // cap that iskonto() applies when reading.
    _fiyat->setText(FormatFloat(QStringLiteral("#,##0.00"), fiyat, locale));
    _iskonto->setText(FormatFloat(QStringLiteral("#,##0.00"), std::min(iskonto, 100.0), locale));
}

double Tfiyatdegistir::fiyat() const
{
    return ReadMoney(_fiyat->text()).value_or(0.0);
}

double Tfiyatdegistir::iskonto() const
{
    // The cap keeps the net price from going below zero: a rate of 150 is read as 100, which gives
    // a net of 0.
    return std::min(ReadMoney(_iskonto->text()).value_or(0.0), 100.0);
}

void Tfiyatdegistir::recompute()
{
    const double price = fiyat();
    const double rate = iskonto();
    // A rate of zero or below leaves the price as it is. Example: price 250 and rate 20 give 250 −
    // 20 × 250 / 100 = 200 net, and 200 × 1.2 = 240 with VAT.
    const double net = rate > 0 ? price - rate * price / 100 : price;
    const QLocale locale;
    LBLNET->setText(FormatFloat(kGrandTotalDisplayFormat, net, locale));
    LABELKDV->setText(FormatFloat(kGrandTotalDisplayFormat, net * 1.2, locale));
}

bool Tfiyatdegistir::eventFilter(QObject* watched, QEvent* event)
{
    // KeyRelease is used because by then the box already holds the new text when the labels are
    // recomputed.
    if ((watched == _fiyat || watched == _iskonto) && event->type() == QEvent::KeyRelease)
        recompute();
    return QDialog::eventFilter(watched, event);
}

// --- Tbakiyesiparisler --------------------------------------------------------------------------

Tbakiyesiparisler::Tbakiyesiparisler(QWidget* owner, Use use, ServerConnection& bagim_,
                                     const TSonucBilgisi& bilgi_, std::optional<qint32> customer)
    : QDialog(owner), bagim(&bagim_), bilgi(&bilgi_), m_use(use)
{
    setObjectName(QStringLiteral("Tbakiyesiparisler"));
    setWindowTitle(QStringLiteral("Bakiye Siparişler"));
    // For one customer, a copy of bilgi with that customer's CARINO replaces the caller's record,
    // and bilgi points at the copy for the window's life. Every later server call, column rule and
    // footer rule reads through bilgi.
    if (customer) {
        m_customerCopy.Kopyala(bilgi_);
        m_customerCopy.setCARINO(*customer);
        bilgi = &m_customerCopy;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    cxGrid2 = new VelunGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(OrderLineColumns(OrderLineGrid::Movements));
    cxGrid2->setDataset(&bakiyesepet);
    cxGrid2->setRowHeight(40);
    cxGrid2->setHeaderHeight(40);
    // The footer row counts the lines under VERILISTARIHI and sums MIKTAR and KALAN.
    cxGrid2->setFooter({{u"VERILISTARIHI"_qs, FooterSummary::Kind::Count},
                        {u"MIKTAR"_qs, FooterSummary::Kind::Sum},
                        {u"KALAN"_qs, FooterSummary::Kind::Sum}});
    column->addWidget(cxGrid2, 1);
    // In the tab the main window's own legend is right below.
    if (use != Use::Tab)
        column->addWidget(legendStrip(this));
    dip = new SiparisDipPaneli(this);
    dip->setFixedHeight(170);
    column->addWidget(dip);

    PopupMenu1 = new QMenu(cxGrid2);
    BakiyeyiSil1 = PopupMenu1->addAction(QStringLiteral("Bakiyeyi Sil"));
    PopupMenu1->addSeparator();
    BakiyeDegistir1 = PopupMenu1->addAction(QStringLiteral("Bakiye Değiştir"));
    PopupMenu1->addSeparator();
    FiyatDegistir1 = PopupMenu1->addAction(QStringLiteral("Fiyat Değiştir"));
    // The price action starts hidden. Only user type 2 makes it visible below, and
    // FiyatDegistir1Click checks that visibility again.
    FiyatDegistir1->setVisible(false);
    cxGrid2->setContextMenu(PopupMenu1);
    connect(BakiyeyiSil1, &QAction::triggered, this, &Tbakiyesiparisler::BakiyeyiSil1Click);
    connect(BakiyeDegistir1, &QAction::triggered, this, &Tbakiyesiparisler::BakiyeDegistir1Click);
    connect(FiyatDegistir1, &QAction::triggered, this, &Tbakiyesiparisler::FiyatDegistir1Click);
    // Row focus drives the footer, and each grid resize refits the columns.
    connect(cxGrid2, &VelunGrid::focusedRowChanged, this, &Tbakiyesiparisler::focusedLineChanged);
    connect(cxGrid2, &VelunGrid::resized, this, &Tbakiyesiparisler::fitColumns);
    connect(dip->Kapat, &QPushButton::clicked, this, &QDialog::accept);
    connect(dip->ExcelKaydet, &QPushButton::clicked, this, [this] {
        QFileDialog SaveDialog1(this);
        ExportGridToSpreadsheet(SaveDialog1, *cxGrid2);
    });

    // What each user type sees, by the window's use.
    const int tip = bilgi->MusteriTipi();
    // Examples of the rules below. Type 2 in the tab sees ILKFIYAT, ELDEKI, ALINANSIPARIS and
    // VERILENSIPARIS and may reprice. Type 1 in the modal window sees ELDEKI only. Type 0 in the
    // Customer use sees ELDEKI, ALINANSIPARIS and VERILENSIPARIS. Type 3 outside the Customer use
    // is never offered DURUM.
    if (tip == 2) {
        cxGrid2->setColumnState(u"ILKFIYAT", ColumnState::Shown);
        FiyatDegistir1->setVisible(true);
    }
    const bool representative = tip == 1 || tip == 2;
    if (representative || use == Use::Customer)
        cxGrid2->setColumnState(u"ELDEKI", ColumnState::Shown);
    if ((representative && use == Use::Tab) || use == Use::Customer) {
        cxGrid2->setColumnState(u"ALINANSIPARIS", ColumnState::Shown);
        cxGrid2->setColumnState(u"VERILENSIPARIS", ColumnState::Shown);
    }
    if (tip == 3 && use != Use::Customer)
        cxGrid2->setColumnState(u"DURUM", ColumnState::NeverOffered);
    if (use == Use::Tab) {
        setWindowFlags(Qt::Widget); // a part of the tab page, no frame of its own
        dip->Kapat->hide();
    }
}

void Tbakiyesiparisler::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitColumns(); // the columns share the width the window has now
}

void Tbakiyesiparisler::fitColumns()
{
    // A disabled grid keeps its column widths; otherwise FitColumnsByWeight refits them to the
    // grid as it is now.
    if (cxGrid2->isEnabled())
        FitColumnsByWeight(*cxGrid2, 30);
}

int Tbakiyesiparisler::focusedRowOrMinusOne() const
{
    // Callers treat a negative row as "no focused line" and return without doing anything.
    return cxGrid2->focusedRow();
}

void Tbakiyesiparisler::BakiyeAlalim()
{
    // Forgetting the shown order forces a fresh footer fetch below, even when the first line
    // belongs to the same order as before. This way the reload after an edit also refreshes the
    // footer.
    m_footerIdno = -1;
    {
        // The connection is opened for this block only. The closer is declared right after it, so
        // its work is done as the block is left, before the totals and the footer are built.
        bagim->open();
        CloseOnExit closer(*bagim);
        TServerMethods1Client proxy(bagim->dbxConnection());
        TableReader lines = proxy.BakiyelerVer(bilgi->CARINO());
        LoadReaderIntoDataset(lines, bakiyesepet);
    }
    showTotals();
    fitColumns();
    // With lines, focus goes to the first row. If setting the focus already reported the row
    // change, the direct call finds the same IDNO and returns, so the footer is fetched once.
    // Without lines, a blank footer record replaces the previous one.
    if (bakiyesepet.rowCount() > 0) {
        cxGrid2->setFocusedCell(0, u"VERILISTARIHI");
        focusedLineChanged(cxGrid2->focusedRow()); // the footer of the first line's order
    } else {
        asagi = TSiparisDipAyrinti();
        showFooter();
    }
}

void Tbakiyesiparisler::showTotals()
{
    dip->showTotals(ComputeOrderTotals(bakiyesepet), bakiyesepet.locale());
}

void Tbakiyesiparisler::focusedLineChanged(int row)
{
    if (row < 0)
        return;
    // A cell without a number converts to 0, and that 0 is compared and looked up like any other
    // IDNO.
    const qint32 idno = cxGrid2->value(row, u"IDNO").toInt();
    if (idno == m_footerIdno)
        return; // the same order: its footer is already shown
    loadFooter(idno);
}

void Tbakiyesiparisler::loadFooter(qint32 idno)
{
    // The IDNO is recorded before the fetch, so further focus changes among lines of the same
    // order do not ask again. Only a footer that the server returns is copied into asagi.
    m_footerIdno = idno;
    {
        bagim->open();
        CloseOnExit closer(*bagim);
        TServerMethods1Client proxy(bagim->dbxConnection());
        if (const std::optional<TSiparisDipAyrinti> footer = proxy.SiparisAytintisiDip(0, idno))
            asagi.Kopyala(*footer);
    }
    showFooter();
}

void Tbakiyesiparisler::showFooter()
{
    // The seller note is erased in asagi itself, not only on screen, so the stored record keeps no
    // note for users who may not read it.
    if (!ShowsSellerNote(bilgi->MusteriTipi()))
        asagi.setSaticiNotu(QString());
    dip->showFooter(asagi);
}

void Tbakiyesiparisler::BakiyeyiSil1Click()
{
    // Everything the call needs is read from the focused row before the question. The question's
    // default button is No, so pressing Enter keeps the balance.
    const int row = focusedRowOrMinusOne();
    if (row < 0)
        return;
    const auto v = [&](QStringView field) { return cxGrid2->value(row, field); };
    const qint32 stokno = v(u"STOK_STOKNO").toInt();
    const qint32 sirano = v(u"SIRANO").toInt();
    const qint32 stokharNo = v(u"STOKHAR_NO").toInt();
    const double miktar = v(u"MIKTAR").toDouble();
    const double kalan = v(u"KALAN").toDouble();
    const QString barkod = v(u"BARKOD").toString();
    if (ShowMessageDialog(QStringLiteral("Sipariş Bakiyesini Silmek İstiyor musunuz ?"),
                          TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                          TMsgDlgBtn::mbNo) != TMsgDlgBtn::mbYes)
        return;
    {
        bagim->open();
        CloseOnExit closer(*bagim);
        TServerMethods1Client proxy(bagim->dbxConnection());
        proxy.BakiyeDuzenle(*bilgi, stokno, sirano, stokharNo, miktar, kalan, barkod);
    }
    // Reloading replaces the grid, the totals and the footer with the server's state after the
    // change.
    BakiyeAlalim();
}

void Tbakiyesiparisler::BakiyeDegistir1Click()
{
    const int row = focusedRowOrMinusOne();
    if (row < 0)
        return;
    const auto v = [&](QStringView field) { return cxGrid2->value(row, field); };
    const qint32 stokno = v(u"STOK_STOKNO").toInt();
    const qint32 sirano = v(u"SIRANO").toInt();
    const qint32 stokharNo = v(u"STOKHAR_NO").toInt();
    const QString barkod = v(u"BARKOD").toString();
    // Unlike deletion, this question defaults to Yes.
    if (ShowMessageDialog(QStringLiteral("Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"),
                          TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                          TMsgDlgBtn::mbYes) != TMsgDlgBtn::mbYes)
        return;
    Tbakiyedegistir d(this);
    d.barkod->setText(barkod);
    // The line's own note, else the item's name: the dialog always says which part it is about.
    const QString note = v(u"ACIKLAMA").toString();
    // A note that is empty or only spaces counts as missing, so STOKADI is shown instead.
    d.aciklama->setText(note.trimmed().isEmpty() ? v(u"STOKADI").toString() : note);
    d.finishKod->setText(v(u"FINISHKOD").toString());
    d.marka->setText(v(u"MARKA").toString());
    d.model->setText(v(u"MODEL").toString());
    // Quantities go through plainNumber, while ELDEKI is shown as the cell's raw text.
    d.alinan->setText(plainNumber(v(u"MIKTAR")));
    d.teslimEdilen->setText(plainNumber(v(u"TESLIMEDILEN")));
    d.elimizde->setText(v(u"ELDEKI").toString());
    // The on-hand amount is shown to every user type except 0.
    d.elimizde->setVisible(bilgi->MusteriTipi() != 0);
    d.eskiBakiye->setText(plainNumber(v(u"KALAN")));
    if (d.exec() != QDialog::Accepted)
        return;
    // The spin box value, 1 to 1000, is sent as both of the call's quantity arguments.
    const double yeni = d.adet->value();
    {
        bagim->open();
        CloseOnExit closer(*bagim);
        TServerMethods1Client proxy(bagim->dbxConnection());
        proxy.BakiyeDegistir(*bilgi, stokno, sirano, stokharNo, yeni, yeni, barkod);
    }
    BakiyeAlalim();
    ShowMessageDialog(QStringLiteral("Bakiye Değiştirildi !"), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK},
                      TMsgDlgBtn::mbOK);
}

void Tbakiyesiparisler::FiyatDegistir1Click()
{
    // The action is visible only for user type 2, as set in the constructor, so for other users
    // this handler does nothing even if the action is triggered.
    if (!FiyatDegistir1->isVisible())
        return;
    const int row = focusedRowOrMinusOne();
    if (row < 0)
        return;
    const auto v = [&](QStringView field) { return cxGrid2->value(row, field); };
    const double miktar = v(u"MIKTAR").toDouble();
    const qint32 sirano = v(u"SIRANO").toInt();
    const qint32 stokharNo = v(u"STOKHAR_NO").toInt();
    const QString barkod = v(u"BARKOD").toString();
    Tfiyatdegistir d(this);
    // The dialog starts from the line's BIRIMFIYAT and INDIRIMORANI1. The rate is capped at 100
    // both when shown and when read back.
    d.setValues(v(u"BIRIMFIYAT").toDouble(), v(u"INDIRIMORANI1").toDouble());
    if (d.exec() != QDialog::Accepted)
        return;
    const double fiyat = d.fiyat();
    const double ind = d.iskonto();
    {
        bagim->open();
        CloseOnExit closer(*bagim);
        TServerMethods1Client proxy(bagim->dbxConnection());
        // The line's MIKTAR goes in as both quantity arguments, together with the new price and
        // rate from the dialog.
        proxy.BakiyeFiyatDegistir(*bilgi, 0, sirano, stokharNo, miktar, miktar, barkod, fiyat, ind);
    }
    BakiyeAlalim();
    ShowMessageDialog(QStringLiteral("Fiyat Değiştirildi !"), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK},
                      TMsgDlgBtn::mbOK);
}

void Tbakiyesiparisler::Goster()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The window keeps 50 pixels at the left and top, 50 at the right and 100 at the bottom.
    // Example: a 1920×1080 screen gives 1820×930 at (50, 50). Without a primary screen, 1344×768
    // is used.
    const QSize size = screen ? screen->size() : QSize(1344, 768);
    setGeometry(50, 50, size.width() - 100, size.height() - 150);
}

void Tbakiyesiparisler::AcModal(QWidget* owner, ServerConnection& bagim, const TSonucBilgisi& bilgi)
{
    // The window lives on the stack. It is loaded before it is placed and shown, exec returns when
    // Kapat accepts or the window is closed, and the object is destroyed on return.
    Tbakiyesiparisler window(owner, Use::Modal, bagim, bilgi);
    window.BakiyeAlalim();
    window.Goster();
    window.exec();
}

void Tbakiyesiparisler::AcCari(QWidget* owner, ServerConnection& bagim, const TSonucBilgisi& bilgi,
                               qint32 carino)
{
    Tbakiyesiparisler window(owner, Use::Customer, bagim, bilgi, carino);
    // In the Customer use the window is maximised instead of being placed by Goster.
    window.setWindowState(Qt::WindowMaximized);
    window.BakiyeAlalim();
    window.exec();
}

} // namespace velun
