/*
 * Customer selection window: a row of counter buttons, a search box, a grid over the CARILER
 * dataset and a details panel that follows the focused row. Every list (search, all customers,
 * basket, the six order states) goes through fill. fill opens bag, loads the server's table into
 * CARILER and focuses the first row, so the panel is refreshed. Seç writes the chosen customer
 * into the record bilgim points to and accepts; Vazgeç ends the process. The context menu asks for
 * dates through pickDates, downloads a PDF through RaporIndir and passes its path to openFile.
 * prepare, which sets the button counters, needs bag and bilgim set first.
 */
#include "app/features/account/tseccari.h"

#include "app/kit/artwork.h"
#include "app/kit/uppercaseedit.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "client/connection.h"
#include "client/displayformat.h"
#include "client/resultvalues.h"
#include "client/servermethods1client.h"
#include "client/streamresult.h"
#include "platform/processend.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace velun {
namespace {

// The grid's 37 columns in display order. Shown: CARIKOD, CARIADI, SATICISI, TLBAKIYE, DURUM,
// SEPET and the five order-state columns. All others, CARINO among them, are Offered.
std::vector<GridColumn> customerColumns()
{
    using S = ColumnState;
    constexpr auto col = Column;
    // Takes the column by value, sets its width and returns the copy.
    const auto sized = [](GridColumn c, int width) {
        c.width = width;
        return c;
    };
    std::vector<GridColumn> c = {col(u"CARINO", u"", 1, S::Offered),
                                 sized(col(u"CARIKOD", u"", 1, S::Shown), 204),
                                 sized(col(u"CARIADI", u"", 1, S::Shown), 404),
                                 col(u"SATICISI", u"", 1, S::Shown),
                                 sized(col(u"TLBAKIYE", u"", 1, S::Shown), 84),
                                 sized(col(u"DURUM", u"", 1, S::Shown), 90)};
    for (const char16_t* f :
         {u"OZELKOD", u"KOD1", u"KOD2", u"KOD3", u"KOD4", u"KOD5", u"TEL1", u"TEL2", u"ILCE", u"IL", u"GSM"})
        c.push_back(col(f, u"", 1, S::Offered));
    c.push_back(sized(col(u"SEPET", u"", 1, S::Shown), 84));
    for (const char16_t* f :
         {u"YETKILI", u"INDIRIM", u"VADE", u"VADEKONTROLGUN", u"VADEKONTROLAY", u"VERGIDAIRESI", u"VERGINO",
          u"ADRES1", u"ADRES2", u"ANAGRUP", u"ALTGRUP", u"FAX1", u"FAX2", u"EMAIL"})
        c.push_back(col(f, u"", 1, S::Offered));
    for (const char16_t* f : {u"ALINDI", u"ONAYLANDI", u"GORULDU", u"HAZIRLANDI", u"PARCALIHAZIRLANDI"})
        c.push_back(col(f, u"", 1, S::Shown));
    return c;
}

} // namespace

// The date as whole days since 1899-12-30, the OLE automation day count. For example, 1900-01-01
// gives 2.0, and earlier dates give negative values.
double OleDate(const QDate& date)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

// --- Ttarihsec ----------------------------------------------------------------------------------

Ttarihsec::Ttarihsec(QWidget* owner) : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("Ttarihsec"));
    setWindowTitle(QStringLiteral("Tarih Seç"));
    setMinimumWidth(360); // wide enough for the title bar to show the caption whole
    auto* column = new QVBoxLayout(this);
    // Adds a labelled row whose QDateEdit starts at today. The new edit is written back through
    // the reference, and the row is returned so the caller can keep it.
    const auto dateRow = [this, column](QDateEdit*& edit) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(QStringLiteral("Tarih 1:"), row));
        edit = new QDateEdit(QDate::currentDate(), row);
        edit->setCalendarPopup(true);
        layout->addWidget(edit, 1);
        column->addWidget(row);
        return row;
    };
    dateRow(tarih1);
    // Kept so pickDates can hide the second date for one-date reports; tarih2 still exists and
    // still holds today.
    ikinciSatir = dateRow(tarih2);
    Sec = new QPushButton(QStringLiteral("Seç"), this);
    column->addWidget(Sec);
    connect(Sec, &QPushButton::clicked, this, &QDialog::accept);
}

// --- Tseccari -----------------------------------------------------------------------------------

Tseccari::Tseccari(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Tseccari"));
    setWindowTitle(QStringLiteral("Cari Seçimi"));
    auto* column = new QVBoxLayout(this);

    auto* buttons = new QHBoxLayout;
    // The captions are counters; the icons say what each button lists.
    const auto button = [this, buttons](const QString& name, const QString& tip,
                                        artwork::SelectionIcon icon) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setIcon(artwork::selectionIcon(icon));
        b->setIconSize(QSize(26, 26));
        b->setMinimumHeight(40);
        b->setAutoDefault(false);
        buttons->addWidget(b, 1);
        return b;
    };
    sBitBtn2 = button(QStringLiteral("sBitBtn2"), QStringLiteral("Tüm Carileri Listeler"),
                      artwork::SelectionIcon::TumCariler);
    sepettus =
        button(QStringLiteral("sepettus"), QStringLiteral("Sipariş sepetinde \nstok olan carileri listeler."),
               artwork::SelectionIcon::Sepet);
    alinditus = button(QStringLiteral("alinditus"), QStringLiteral("Yeni Alınan \nSiparişleri Listeler"),
                       artwork::SelectionIcon::Alindi);
    onaylanditus = button(QStringLiteral("onaylanditus"), QStringLiteral("Onaylanan Siparişler"),
                          artwork::SelectionIcon::Onaylandi);
    goruldutus = button(QStringLiteral("goruldutus"), QStringLiteral("Görülen Siparişler"),
                        artwork::SelectionIcon::Goruldu);
    parcalihazirlandi =
        button(QStringLiteral("parcalihazirlandi"), QStringLiteral("Eksik Hazırlanan siparişler"),
               artwork::SelectionIcon::ParcaliHazirlandi);
    hazirlanditus = button(QStringLiteral("hazirlanditus"), QStringLiteral("Hazırlanan Siparişler"),
                           artwork::SelectionIcon::Hazirlandi);
    sevktus = button(QStringLiteral("sevktus"), QStringLiteral("Sevk Edilen Siparişler"),
                     artwork::SelectionIcon::SevkEdildi);
    column->addLayout(buttons);

    auto* searchRow = new QHBoxLayout;
    NEdit1 = new QLineEdit(this);
    NEdit1->setObjectName(QStringLiteral("NEdit1"));
    ForceUpperCase(NEdit1, UpperCaseRule::Turkish);
    auto* searchIcon = new QLabel(this);
    searchIcon->setPixmap(artwork::buttonIcon(artwork::ButtonIcon::Search).pixmap(24, 24));
    searchRow->addWidget(searchIcon);
    searchRow->addWidget(NEdit1, 1);
    column->addLayout(searchRow);

    auto* centre = new QHBoxLayout;
    cxGrid1 = new VelunGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(customerColumns());
    // The grid shows the window's own dataset; fill reloads it in place.
    cxGrid1->setDataset(&CARILER);
    cxGrid1->setFooter({{u"CARIKOD"_qs, FooterSummary::Kind::Count}});
    centre->addWidget(cxGrid1, 1);

    cariBilgileri = new QGroupBox(QStringLiteral("Cari Bilgileri"), this);
    cariBilgileri->setMinimumWidth(300);
    auto* details = new QGridLayout(cariBilgileri);
    // Each caption with the number of value labels it gets: three for the address, two for
    // telephone and fax.
    const QList<std::pair<QString, int>> rows = {
        {QStringLiteral("CariKod:"), 1},   {QStringLiteral("Cari Adı:"), 1},
        {QStringLiteral("Yetkili:"), 1},   {QStringLiteral("Özel Kod:"), 1},
        {QStringLiteral("Ana Grup:"), 1},  {QStringLiteral("Alt Grup:"), 1},
        {QStringLiteral("Adres:"), 3},     {QStringLiteral("Vergi D.:"), 1},
        {QStringLiteral("Telefon:"), 2},   {QStringLiteral("Fax:"), 2},
        {QStringLiteral("Gsm:"), 1},       {QStringLiteral("E-mail:"), 1},
        {QStringLiteral("İndirim %:"), 1}, {QStringLiteral("Vade (Gün):"), 1},
        {QStringLiteral("Bakiye:"), 1}};
    // Each caption's labels take consecutive grid rows, so the 15 captions fill rows 0 to 18 and
    // row 19 takes the stretch. The captions become the keys of m_details, so set() in
    // focusedCustomerChanged must use the exact same strings.
    int r = 0;
    for (const auto& [caption, lines] : rows) {
        details->addWidget(new QLabel(caption, cariBilgileri), r, 0, Qt::AlignTop);
        QList<QLabel*> values;
        for (int i = 0; i < lines; ++i) {
            auto* v = new QLabel(cariBilgileri);
            // Server values are shown literally, never read as rich text.
            v->setTextFormat(Qt::PlainText);
            details->addWidget(v, r + i, 1);
            values << v;
        }
        m_details.insert(caption, values);
        r += lines;
    }
    details->setRowStretch(r, 1);
    details->setColumnStretch(1, 1);
    cariBilgileri->hide();
    centre->addWidget(cariBilgileri);
    column->addLayout(centre, 1);

    auto* bottom = new QHBoxLayout;
    Sec = new QPushButton(QStringLiteral("Seç"), this);
    Vazgec = new QPushButton(QStringLiteral("Vazgeç"), this);
    for (QPushButton* b : {Sec, Vazgec}) {
        b->setMinimumSize(130, 40);
        b->setAutoDefault(false);
    }
    bottom->addWidget(Sec);
    bottom->addStretch(1);
    bottom->addWidget(Vazgec);
    column->addLayout(bottom);

    PopupMenu1 = new QMenu(cxGrid1);
    CariOzeti = PopupMenu1->addAction(QStringLiteral("Cari Özeti Göster"));
    PopupMenu1->addSeparator();
    Bakiyeleri = PopupMenu1->addAction(QStringLiteral("Bakiyelerini Göster"));
    PopupMenu1->addSeparator();
    AlisSatis = PopupMenu1->addAction(QStringLiteral("Cari Alış Satış Tablosu (Satıcılı)"));
    TopluAlacak = PopupMenu1->addAction(QStringLiteral("Cari Toplu Alacak Vadeleri"));
    cxGrid1->setContextMenu(PopupMenu1);

    connect(NEdit1, &QLineEdit::returnPressed, this, &Tseccari::NEdit1Enter);
    connect(sBitBtn2, &QPushButton::clicked, this, &Tseccari::sBitBtn2Click);
    // The number each list button passes to CariSepetVer, from 1 for the basket to 7 for
    // dispatched orders.
    const std::pair<QPushButton*, int> lists[] = {{sepettus, 1},   {alinditus, 2},         {onaylanditus, 3},
                                                  {goruldutus, 4}, {parcalihazirlandi, 5}, {hazirlanditus, 6},
                                                  {sevktus, 7}};
    for (const auto& [b, n] : lists)
        connect(b, &QPushButton::clicked, this, [this, n = n] { listele(n); });
    connect(cxGrid1, &VelunGrid::focusedRowChanged, this, &Tseccari::focusedCustomerChanged);
    connect(cxGrid1, &VelunGrid::rowDoubleClicked, this, [this](int) { SecClick(); });
    connect(Sec, &QPushButton::clicked, this, &Tseccari::SecClick);
    connect(Vazgec, &QPushButton::clicked, this, &Tseccari::VazgecClick);
    connect(CariOzeti, &QAction::triggered, this, &Tseccari::CariOzetiGoster);
    connect(Bakiyeleri, &QAction::triggered, this, &Tseccari::BakiyeleriniGoster);
    connect(AlisSatis, &QAction::triggered, this, &Tseccari::AlisSatisTablosu);
    connect(TopluAlacak, &QAction::triggered, this, &Tseccari::TopluAlacakVadeleri);

    // Returns nothing when the date window is closed without Seç. Otherwise it returns both dates,
    // including the hidden second one.
    pickDates = [this](bool twoDates) -> std::optional<std::pair<QDate, QDate>> {
        Ttarihsec d(this);
        d.ikinciSatir->setVisible(twoDates);
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        return std::pair{d.tarih1->date(), d.tarih2->date()};
    };
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

// Runs on every show: the window fills the primary screen's usable area less 50 pixels on each
// side. Example: 1920x1040 at 0,0 gives 50,50 and 1820x940. Without a primary screen the size is
// left alone.
void Tseccari::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setGeometry(area.x() + 50, area.y() + 50, area.width() - 100, area.height() - 100);
    }
}

void Tseccari::prepare()
{
    SepetSayisiYaz();
    TusSonuclariYaz();
}

void Tseccari::SepetSayisiYaz()
{
    // The connection is opened for this call only. A count below 1 leaves the caption empty: 0
    // shows nothing, 3 shows "3".
    bag->open();
    CloseOnExit closer(*bag);
    TServerMethods1Client proxy(bag->dbxConnection());
    const qint32 count = proxy.SepetSayisi(*bilgim);
    sepettus->setText(count < 1 ? QString() : QString::number(count));
}

void Tseccari::TusSonuclariYaz()
{
    // A fresh record, not this user's: only the machine fields are carried over, since the server
    // counts for the user the machine is registered to and answers zeros to an anonymous record.
    TSonucBilgisi fresh;
    fresh.setBilgiSayarAdi(bilgim->BilgiSayarAdi());
    fresh.setBilgisayarKullanici(bilgim->BilgisayarKullanici());
    fresh.setIcip(bilgim->Icip());
    fresh.setBILGISAYARID(bilgim->BILGISAYARID());
    std::optional<TTusSonuclari> counters;
    {
        bag->open();
        CloseOnExit closer(*bag);
        TServerMethods1Client proxy(bag->dbxConnection());
        counters = proxy.TusSonuclariVer(fresh);
    }
    // With no answer, the previous captions stay as they were.
    if (!counters)
        return;
    alinditus->setText(QString::number(counters->Alindi()));
    onaylanditus->setText(QString::number(counters->Onaylandi()));
    goruldutus->setText(QString::number(counters->Goruldu()));
    parcalihazirlandi->setText(QString::number(counters->ParcaliHazirlandi()));
    hazirlanditus->setText(QString::number(counters->Hazirlandi()));
    sevktus->setText(QString::number(counters->SevkEdildi()));
}

// The reader is read into CARILER inside the block, while its proxy is still alive. After loading,
// the first row's CARIKOD is focused and the panel is refreshed by a direct call. An empty result
// passes -1, which hides the panel.
void Tseccari::fill(const std::function<TableReader(TServerMethods1Client&)>& call)
{
    {
        bag->open();
        CloseOnExit closer(*bag);
        TServerMethods1Client proxy(bag->dbxConnection());
        TableReader reader = call(proxy);
        LoadReaderIntoDataset(reader, CARILER);
    }
    cxGrid1->bestFitColumns();
    if (CARILER.rowCount() > 0) {
        cxGrid1->setFocusedCell(0, u"CARIKOD");
        focusedCustomerChanged(cxGrid1->focusedRow());
    } else {
        focusedCustomerChanged(-1);
    }
}

void Tseccari::NEdit1Enter()
{
    // The search text and record copy are captured by reference; fill calls the lambda before
    // returning, so they are still valid. sBitBtn2Click relies on a search with empty text to list
    // every customer.
    const QString aranan = NEdit1->text();
    const TSonucBilgisi bilgi = *bilgim;
    fill([&](TServerMethods1Client& proxy) { return proxy.CariAra(bilgi, aranan); });
    NEdit1->selectAll();
    NEdit1->setFocus();
}

void Tseccari::sBitBtn2Click()
{
    NEdit1->clear();
    NEdit1Enter();
}

void Tseccari::listele(int n)
{
    const TSonucBilgisi bilgi = *bilgim;
    fill([&](TServerMethods1Client& proxy) { return proxy.CariSepetVer(bilgi, n); });
    // Only the basket list sends focus back to the search box.
    if (n == 1) {
        NEdit1->selectAll();
        NEdit1->setFocus();
    }
}

// The caption's label texts joined by newlines. A caption with two labels whose texts are "123"
// and "" gives "123\n". An unknown caption gives an empty string.
QString Tseccari::detail(const QString& caption) const
{
    QStringList lines;
    for (const QLabel* l : m_details.value(caption))
        lines << l->text();
    return lines.join(QLatin1Char('\n'));
}

void Tseccari::focusedCustomerChanged(int row)
{
    if (row < 0) {
        cariBilgileri->hide();
        return;
    }
    const auto text = [&](QStringView field) { return cxGrid1->value(row, field).toString(); };
    // Fills a caption's labels by index; missing lines give empty text. The address's third line
    // is ILCE/IL, so two empty fields show "/". The balance is formatted TLBAKIYE, a space, then
    // DURUM.
    const auto set = [&](const QString& caption, const QStringList& lines) {
        const QList<QLabel*> labels = m_details.value(caption);
        for (int i = 0; i < labels.size(); ++i)
            labels[i]->setText(lines.value(i));
    };
    set(QStringLiteral("CariKod:"), {text(u"CARIKOD")});
    set(QStringLiteral("Cari Adı:"), {text(u"CARIADI")});
    set(QStringLiteral("Yetkili:"), {text(u"YETKILI")});
    set(QStringLiteral("Özel Kod:"), {text(u"OZELKOD")});
    set(QStringLiteral("Ana Grup:"), {text(u"ANAGRUP")});
    set(QStringLiteral("Alt Grup:"), {text(u"ALTGRUP")});
    set(QStringLiteral("Adres:"), {text(u"ADRES1"), text(u"ADRES2"), text(u"ILCE") + u'/' + text(u"IL")});
    set(QStringLiteral("Vergi D.:"), {text(u"VERGIDAIRESI") + u'/' + text(u"VERGINO")});
    set(QStringLiteral("Telefon:"), {text(u"TEL1"), text(u"TEL2")});
    set(QStringLiteral("Fax:"), {text(u"FAX1"), text(u"FAX2")});
    set(QStringLiteral("Gsm:"), {text(u"GSM")});
    set(QStringLiteral("E-mail:"), {text(u"EMAIL")});
    set(QStringLiteral("Bakiye:"),
        {FormatFloat(kMoneyDisplayFormat, cxGrid1->value(row, u"TLBAKIYE").toDouble(), CARILER.locale()) +
         u' ' + text(u"DURUM")});
    set(QStringLiteral("Vade (Gün):"), {text(u"VADE")});
    set(QStringLiteral("İndirim %:"), {text(u"INDIRIM")});
    cariBilgileri->show();
}

void Tseccari::SecClick()
{
    // With no focused row, or a CARINO of 0 or less, the window stays open and the record is
    // untouched.
    const int row = cxGrid1->focusedRow();
    if (row < 0)
        return;
    const qint32 carino = cxGrid1->value(row, u"CARINO").toInt();
    if (carino <= 0)
        return;
    bilgim->setCARINO(carino);
    bilgim->setcarikod(cxGrid1->value(row, u"CARIKOD").toString());
    bilgim->setCariAdi(cxGrid1->value(row, u"CARIADI").toString());
    accept();
}

void Tseccari::VazgecClick()
{
    // The whole process ends with code 0; the dialog is never rejected.
    platform::EndProcess(0);
}

void Tseccari::BakiyeleriniGoster()
{
    // Asks the server for nothing; it hands the focused CARINO to openBackorders when one is set.
    const int row = cxGrid1->focusedRow();
    if (row < 0 || !openBackorders)
        return;
    openBackorders(cxGrid1->value(row, u"CARINO").toInt());
}

void Tseccari::CariOzetiGoster()
{
    // Report 6 for the focused customer, one date.
    report(6, true, false);
}

void Tseccari::AlisSatisTablosu()
{
    // Report 7 for the focused customer, two dates.
    report(7, true, true);
}

void Tseccari::TopluAlacakVadeleri()
{
    // Report 6 with customer number 0 and one date.
    report(6, false, false);
}

void Tseccari::report(qint32 raporno, bool needsRow, bool twoDates)
{
    const int row = cxGrid1->focusedRow();
    qint32 carino = 0;
    // "." is sent as the seller name unless a row supplies SATICISI, or the record's MusteriTipi
    // is 1, in which case its ADI is used.
    QString saticiadi = QStringLiteral(".");
    if (needsRow) {
        if (row < 0)
            return;
        const qint32 rowCarino = cxGrid1->value(row, u"CARINO").toInt();
        if (rowCarino <= 0)
            return;
        carino = rowCarino; // the focused customer's report, also for the purchase-sales table
        saticiadi = cxGrid1->value(row, u"SATICISI").toString();
    } else if (bilgim->MusteriTipi() == 1) {
        saticiadi = bilgim->ADI();
    }
    // Without pickDates, or when the dates are cancelled, nothing is downloaded.
    const std::optional<std::pair<QDate, QDate>> dates = pickDates ? pickDates(twoDates) : std::nullopt;
    if (!dates)
        return;
    // One-date reports pass the first date twice.
    const QDate tarih2 = twoDates ? dates->second : dates->first;
    const QString path = RaporIndir(raporno, carino, saticiadi, dates->first, tarih2);
    if (!path.isEmpty() && openFile)
        openFile(path);
}

QString Tseccari::RaporIndir(qint32 raporno, qint32 carino, const QString& saticiadi, const QDate& tarih1,
                             const QDate& tarih2)
{
    const QString folder = DocumentsFolder();
    QDir().mkpath(folder); // a new account may not have the folder yet: the report must not be lost for that
    // The name adds report and customer numbers: report 6 for customer 120 gives rapor126.pdf.
    const QString path =
        QDir(folder).filePath(QStringLiteral("rapor") + QString::number(raporno + carino) + u".pdf"_qs);
    // The old file is removed first, so the existence check at the end reports only this download.
    QFile::remove(path);
    try {
        bag->open();
        CloseOnExit closer(*bag);
        TServerMethods1Client proxy(bag->dbxConnection());
        qint64 size = 0;
        ByteStream stream = proxy.RaporGetir(raporno, raporno, bilgim->Sirano(), carino, saticiadi,
                                             OleDate(tarih1), OleDate(tarih2), size);
        // Nothing is written unless the server gives a positive size and the stream can be read.
        // QSaveFile replaces the file only after a full write is committed; otherwise it leaves no
        // file.
        if (size > 0)
            if (const std::optional<QByteArray> bytes = ReadStreamResult(stream, size)) {
                QSaveFile file(path);
                if (file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size())
                    file.commit();
            }
    } catch (const std::exception&) {
        // A report that did not arrive leaves no file and no message.
    }
    // An empty string means no report was saved, and report() then opens nothing.
    return QFile::exists(path) ? path : QString();
}

} // namespace velun
