/*
 * Two modal detail windows opened from the statement. For an invoice, Ac builds a Tayrinti_fatura,
 * and Yukle fills its line dataset fatura and totals dataset alt over two separate connections.
 * Goster then fills the labels from them, sizes the window and formats the amounts before exec.
 * Tayrinti_tahsilat does the same for a collection from TAH, and also asks SanalposSiranoVer for a
 * number. When that number is positive, a "PDF Al" button appears; it downloads through
 * SaveReceipt into ReceiptPath and opens the file. Both windows export their grid through
 * ExportGridToSpreadsheet.
 */
#include "app/features/account/evrakayrinti.h"

#include "app/kit/spreadsheetexport.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/displayformat.h"
#include "client/resultvalues.h"
#include "client/servermethods1client.h"
#include "client/streamresult.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace velun {
namespace {

QRect screenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1366 by 768 area is assumed, so the geometry computed from it
    // stays defined.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
}

QPushButton* bottomButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setMinimumSize(130, 40);
    // Not auto-default, so pressing Enter in the dialog does not click whichever of these buttons
    // last had focus.
    b->setAutoDefault(false);
    return b;
}

QLabel* plainLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText); // an ampersand is shown as it is
    return l;
}

} // namespace

// Every field has weight 1. The Shown columns come first, then Offered, then NeverOffered, and
// every column without a caption is NeverOffered. Goster reads header fields such as SATICIADI
// from the dataset directly, so their state here does not affect the labels.
std::vector<GridColumn> InvoiceLineColumns()
{
    using S = ColumnState;
    constexpr auto col = Column;
    return {
        col(u"OEMNO", u"Oem No", 1, S::Shown),
        col(u"STOKADI", u"Açıklama", 1, S::Shown),
        col(u"FINISHKOD", u"Finish Kod", 1, S::Shown),
        col(u"MARKA", u"Marka", 1, S::Shown),
        col(u"MODEL", u"Model", 1, S::Shown),
        col(u"ANAGRUP", u"Ana Grup", 1, S::Shown),
        col(u"BIRIM", u"Birim", 1, S::Shown),
        col(u"STOKHAR_MIKTAR", u"Miktar", 1, S::Shown),
        col(u"STOKHAR_TLBIRIMFIYATI", u"Birim Fiyat", 1, S::Shown),
        col(u"STOKHAR_TLTUTAR", u"Tutar", 1, S::Shown),
        col(u"STOKHAR_INDIRIM1", u"%İnd1 ", 1, S::Shown),
        col(u"STOKHAR_INDIRIM2", u"%İnd2", 1, S::Shown),
        col(u"KDV", u"Kdv", 1, S::Shown),
        col(u"STOKHAR_TOPLAMINDIRIM", u"İndirim Tutarı", 1, S::Shown),
        col(u"STOKHAR_TOPLAMMASRAF", u"Masraf Toplamı", 1, S::Shown),
        col(u"STOKHAR_NETTLBIRIMFIYATI", u"Net Birim Fiyat", 1, S::Shown),
        col(u"STOKHAR_NETTLTUTAR", u"Net Tutar", 1, S::Shown),
        col(u"OZELKOD", u"Özel Kod", 1, S::Offered),
        col(u"BARKOD", u"Barkod", 1, S::Offered),
        col(u"STOKHAR_HAREKETTARIHI", u"Tarih", 1, S::Offered),
        col(u"STOKHAR_HAREKETTIPI2", u"Türü", 1, S::Offered),
        col(u"EVRAKNO", u"Evrak No", 1, S::Offered),
        col(u"STOKHAR_TLVERGI", u"Vergi", 1, S::Offered),
        col(u"IRSALIYEEVRAKNO", u"İrsaliye No", 1, S::Offered),
        col(u"STOKHAR_IRSTARIHI", u"İrsaliye Tarihi", 1, S::Offered),
        col(u"SATIRACIKLMASI", u"Açıklama", 1, S::Offered),
        col(u"STOKHAR_SAAT", u"Saat", 1, S::Offered),
        col(u"STOKHAR_VADE", u"Vade(Gün)", 1, S::Offered),
        col(u"SIPARISEVRAKNO", u"Sipariş EvrakNo", 1, S::Offered),
        col(u"SIPARISTARIHI", u"Sipariş Tarihi", 1, S::Offered),
        col(u"IRSALIYETIP2", u"İrsaliye Tipi", 1, S::Offered),
        col(u"STOKHAR_INDIRIM3", u"%İnd3", 1, S::NeverOffered),
        col(u"STOKHAR_INDIRIM4", u"%İnd4", 1, S::NeverOffered),
        col(u"STOKHAR_INDIRIM5", u"%İnd5", 1, S::NeverOffered),
        col(u"STOKHAR_INDIRIM6", u"%İnd6", 1, S::NeverOffered),
        col(u"STOKHAR_INDIRIM7", u"%İnd7", 1, S::NeverOffered),
        col(u"STOKHAR_INDIRIM8", u"%İnd8", 1, S::NeverOffered),
        col(u"STOKHAR_DOVIZBIRIMFIYATI", u"Döviz Birim Fiyat", 1, S::NeverOffered),
        col(u"STOKHAR_DOVIZVERGI", u"Döviz Vergi", 1, S::NeverOffered),
        col(u"STOKHAR_DOVIZTUTAR", u"Döviz Tutar", 1, S::NeverOffered),
        col(u"STOKHAR_PARTI", u"Parti", 1, S::NeverOffered),
        col(u"STOKHAR_BEDEN", u"Beden", 1, S::NeverOffered),
        col(u"STOKHAR_RENK", u"Renk", 1, S::NeverOffered),
        col(u"STOKHAR_MASRAF1", u"%Masraf1", 1, S::NeverOffered),
        col(u"STOKHAR_MASRAF2", u"%Masraf2", 1, S::NeverOffered),
        col(u"STOKHAR_DOVIZTOPLAMINDIRIM", u"Döviz İndirim Tutar", 1, S::NeverOffered),
        col(u"STOKHAR_DOVIZTOPLAMMASRAF", u"Döviz Masraf Tutarı", 1, S::NeverOffered),
        col(u"STOKHAR_NETDOVIZBIRIMFIYATI", u"Net Döviz Birim Fiyat", 1, S::NeverOffered),
        col(u"STOKHAR_NETDOVIZTUTAR", u"Net Döviz Tutar", 1, S::NeverOffered),
        col(u"STOKHAR_KURTL", u"KurTL", 1, S::NeverOffered),
        col(u"SIPARISTIPI", u"", 1, S::NeverOffered),
        col(u"IRSALIYETIPINO", u"", 1, S::NeverOffered),
        col(u"STOKCARIKOD", u"", 1, S::NeverOffered),
        col(u"SUBE_NO", u"", 1, S::NeverOffered),
        col(u"STOKHAR_CARINO", u"", 1, S::NeverOffered),
        col(u"KUR_KURSIMGE", u"", 1, S::NeverOffered),
        col(u"SATICIADI", u"Satıcısı", 1, S::NeverOffered),
        col(u"URETICIKODU", u"", 1, S::NeverOffered),
        col(u"DPKOD", u"", 1, S::NeverOffered),
        col(u"ENADI", u"", 1, S::NeverOffered),
        col(u"PKOD", u"", 1, S::NeverOffered),
        col(u"BELGENO", u"", 1, S::NeverOffered),
        col(u"IDNO", u"", 1, S::NeverOffered),
    };
}

std::vector<GridColumn> CollectionColumns()
{
    using S = ColumnState;
    // The headers show the field names; the nominal widths give the description the most room.
    const auto col = [](const char16_t* field, ColumnState state, int width) {
        GridColumn c = Column(field, u"", 1, state);
        c.width = width;
        return c;
    };
    return {
        col(u"Tarih", S::Shown, 90),      col(u"Türü", S::Shown, 110),
        col(u"Cins", S::Shown, 110),      col(u"EvrakNo", S::Offered, 110),
        col(u"Vade", S::Shown, 90),       col(u"Tutar", S::Shown, 120),
        col(u"Kur", S::NeverOffered, 50), col(u"KurTL", S::NeverOffered, 80),
        col(u"Açıklama", S::Shown, 320),  col(u"Döviz Tutar", S::NeverOffered, 100),
        col(u"Ref", S::Offered, 80),      col(u"Saat", S::Offered, 60),
    };
}

// Sirano 57 gives sanalposodeme57.pdf in the folder DocumentsFolder returns. A number always maps
// to the same file, which is why callers remove it before downloading.
QString ReceiptPath(qint32 sirano)
{
    const QString folder = DocumentsFolder();
    QDir().mkpath(folder); // a new account may not have the folder yet: the receipt must not be lost for that
    return QDir(folder).filePath(QStringLiteral("sanalposodeme") + QString::number(sirano) + u".pdf"_qs);
}

bool SaveReceipt(const QString& path, const std::function<ByteStream(qint64& boy)>& fetch)
{
    QFile::remove(path); // an older receipt never stands for this one
    try {
        qint64 boy = 0;
        // fetch fills boy with the byte count; zero or less leaves no file, and so does an empty
        // optional from ReadStreamResult.
        ByteStream stream = fetch(boy);
        if (boy > 0) {
            // Rewound so the read starts at the first byte whatever position fetch left the stream
            // in.
            stream.rewind();
            if (const std::optional<QByteArray> bytes = ReadStreamResult(stream, boy)) {
                QSaveFile file(path);
                // commit runs only after the whole buffer was written; otherwise QSaveFile drops
                // its temporary file and path stays absent, having been removed above.
                if (file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size())
                    file.commit();
            }
        }
    } catch (...) {
        // A receipt that did not arrive leaves no file and no message.
    }
    // The answer is read from the file system after the attempt, so every failure path above,
    // including an exception, comes out as false alike.
    return QFile::exists(path);
}

// --- Tayrinti_fatura ----------------------------------------------------------------------------

Tayrinti_fatura::Tayrinti_fatura(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Tayrinti_fatura"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntısı"));
    auto* column = new QVBoxLayout(this);

    cxGrid2 = new VelunGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(InvoiceLineColumns());
    // The grid is bound to the member dataset fatura, which Yukle fills later; the footer counts
    // lines by OEMNO and sums STOKHAR_MIKTAR.
    cxGrid2->setDataset(&fatura);
    cxGrid2->setIncrementalSearch(true);
    cxGrid2->setFooter(
        {{u"OEMNO"_qs, FooterSummary::Kind::Count}, {u"STOKHAR_MIKTAR"_qs, FooterSummary::Kind::Sum}});
    column->addWidget(cxGrid2, 1);

    auto* bottom = new QHBoxLayout;
    auto* evrak = new QGroupBox(QStringLiteral("Evrak Bilgileri"), this);
    evrak->setObjectName(QStringLiteral("EvrakBilgileri"));
    auto* evrakGrid = new QGridLayout(evrak);
    int r = 0;
    for (const QString& caption :
         {QStringLiteral("Tarih:"), QStringLiteral("Evrak Cinsi:"), QStringLiteral("Temsilci:"),
          QStringLiteral("Evrak No:"), QStringLiteral("Vade (Gün):")}) {
        evrakGrid->addWidget(new QLabel(caption, evrak), r, 0);
        QLabel* value = plainLabel(evrak);
        evrakGrid->addWidget(value, r, 1);
        // Each value label is stored under its caption text, colon included. Goster looks labels
        // up by the same strings, so a caption changed here must change there too.
        m_values.insert(caption, value);
        ++r;
    }
    evrakGrid->setColumnStretch(1, 1);
    evrak->setMinimumWidth(360);
    bottom->addWidget(evrak);
    bottom->addStretch(1);

    auto* totals = new QWidget(this);
    totals->setObjectName(QStringLiteral("Toplamlar"));
    auto* totalsGrid = new QGridLayout(totals);
    r = 0;
    for (const QString& caption :
         {QStringLiteral("Toplam:"), QStringLiteral("İndirim Toplam:"), QStringLiteral("Ara Toplam:"),
          QStringLiteral("Vergi:"), QStringLiteral("Genel Toplam:")}) {
        auto* name = new QLabel(caption, totals);
        QLabel* value = plainLabel(totals);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(160);
        // Only the grand total is bold, on both its caption and its value.
        if (caption == u"Genel Toplam:") {
            QFont bold = name->font();
            bold.setBold(true);
            name->setFont(bold);
            value->setFont(bold);
        }
        totalsGrid->addWidget(name, r, 0);
        totalsGrid->addWidget(value, r, 1);
        m_values.insert(caption, value);
        ++r;
    }
    bottom->addWidget(totals);

    auto* buttons = new QVBoxLayout;
    ExcelKaydet = bottomButton(QStringLiteral("Excel Kaydet"), this);
    Kapat = bottomButton(QStringLiteral("Kapat"), this);
    buttons->addStretch(1);
    buttons->addWidget(ExcelKaydet);
    buttons->addWidget(Kapat);
    bottom->addLayout(buttons);
    column->addLayout(bottom);

    connect(Kapat, &QPushButton::clicked, this, &QDialog::accept);
    connect(ExcelKaydet, &QPushButton::clicked, this, [this] {
        QFileDialog SaveDialog1(this);
        // A fresh save dialog is created per click and handed with the grid to
        // ExportGridToSpreadsheet.
        ExportGridToSpreadsheet(SaveDialog1, *cxGrid2);
    });
}

void Tayrinti_fatura::Yukle(ServerConnection& bag, qint32 carino, qint32 idno)
{
    // Lines and totals come over two separate connect-and-close rounds, and a failed connection
    // leaves that dataset unfilled. Goster then shows empty labels for it.
    if (ConnectWithRetry(bag, 1)) {
        CloseOnExit closer(bag);
        TServerMethods1Client proxy(bag.dbxConnection());
        TableReader lines = proxy.FaturaGetir(carino, idno);
        // suspended is destroyed before closer, so the dataset's controls come back before the
        // connection closes.
        ControlsDisabled suspended(fatura);
        CopyReaderToDataset(lines, fatura);
    }
    if (ConnectWithRetry(bag, 1)) {
        CloseOnExit closer(bag);
        TServerMethods1Client proxy(bag.dbxConnection());
        TableReader totals = proxy.FaturaAltGetir(idno);
        ControlsDisabled suspended(alt);
        CopyReaderToDataset(totals, alt);
    }
}

void Tayrinti_fatura::Goster()
{
    // Columns are fitted to the rows here, and widened again at the end once the money format has
    // made amounts wider.
    cxGrid2->bestFitColumns(fatura.rowCount());

    // The totals from alt's current row; a table without a value (or no table) leaves its label empty.
    const QList<std::pair<QString, QString>> totals = {
        {QStringLiteral("Toplam:"), QStringLiteral("TOPLAM")},
        {QStringLiteral("İndirim Toplam:"), QStringLiteral("TOPLAMINDIRIM")},
        {QStringLiteral("Ara Toplam:"), QStringLiteral("MATRAH")},
        {QStringLiteral("Vergi:"), QStringLiteral("KDVTUTAR")},
        {QStringLiteral("Genel Toplam:"), QStringLiteral("KDVDAHIL")}};
    for (const auto& [caption, field] : totals) {
        QString text;
        // When alt is active with a KDVTUTAR column and a row, "Vergi:" shows that value through
        // kMoneyDisplayFormat in alt's locale; without any of the three it is blank.
        if (alt.active() && alt.columnIndex(field) >= 0 && alt.rowCount() > 0)
            text = FormatFloat(kMoneyDisplayFormat, alt.fieldByName(field).toDouble(), alt.locale());
        m_values.value(caption)->setText(text);
    }
    // The document labels from the current line: every line carries the header's values.
    const QList<std::pair<QString, QString>> header = {
        {QStringLiteral("Tarih:"), QStringLiteral("STOKHAR_HAREKETTARIHI")},
        {QStringLiteral("Evrak Cinsi:"), QStringLiteral("STOKHAR_HAREKETTIPI2")},
        {QStringLiteral("Temsilci:"), QStringLiteral("SATICIADI")},
        {QStringLiteral("Evrak No:"), QStringLiteral("EVRAKNO")},
        {QStringLiteral("Vade (Gün):"), QStringLiteral("STOKHAR_VADE")}};
    for (const auto& [caption, field] : header) {
        // The header labels come from fatura's current row; with no rows currentRow is negative
        // and every label is blanked.
        const int c = fatura.active() ? fatura.columnIndex(field) : -1;
        const int row = fatura.currentRow();
        m_values.value(caption)->setText(c >= 0 && row >= 0 ? fatura.displayText(row, c) : QString());
    }

    const QRect area = screenArea();
    // Leaves 40 pixels at left and top and takes 150 off the height; a 1366 by 768 area at the
    // origin gives 40, 40, 1286 by 618.
    setGeometry(area.x() + 40, area.y() + 40, area.width() - 80, area.height() - 150);
    SetFloatDisplayFormat(fatura);
    cxGrid2->widenToContent(fatura.rowCount()); // the formatted amounts are wider: never cut
}

void Tayrinti_fatura::Ac(QWidget* owner, ServerConnection& bag, const TSonucBilgisi& bilgi, qint32 idno)
{
    // The window lives on the stack through load, fill and the blocking exec, and is destroyed
    // when Ac returns.
    Tayrinti_fatura window(owner);
    window.Yukle(bag, bilgi.CARINO(), idno);
    window.Goster();
    window.exec();
}

// --- Tayrinti_tahsilat --------------------------------------------------------------------------

Tayrinti_tahsilat::Tayrinti_tahsilat(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Tayrinti_tahsilat"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntı"));
    auto* column = new QVBoxLayout(this);
    cxGrid2 = new VelunGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(CollectionColumns());
    cxGrid2->setDataset(&TAH);
    cxGrid2->setAutoColumnWidth(true);
    cxGrid2->setFooter({});
    column->addWidget(cxGrid2, 1);

    auto* bottom = new QHBoxLayout;
    belgeyaz = bottomButton(QStringLiteral("PDF Al"), this);
    belgeyaz->setObjectName(QStringLiteral("belgeyaz"));
    // Hidden until Goster finds a positive sirano.
    belgeyaz->hide();
    ExcelKaydet = bottomButton(QStringLiteral("Excel Kaydet"), this);
    Kapat = bottomButton(QStringLiteral("Kapat"), this);
    bottom->addWidget(belgeyaz);
    bottom->addStretch(1);
    bottom->addWidget(ExcelKaydet);
    bottom->addWidget(Kapat);
    column->addLayout(bottom);

    connect(belgeyaz, &QPushButton::clicked, this, &Tayrinti_tahsilat::belgeyazClick);
    connect(Kapat, &QPushButton::clicked, this, &QDialog::accept);
    connect(ExcelKaydet, &QPushButton::clicked, this, [this] {
        QFileDialog SaveDialog1(this);
        ExportGridToSpreadsheet(SaveDialog1, *cxGrid2);
    });
    // The default opener hands the receipt to QDesktopServices, which opens it with the desktop's
    // application for the file; a caller may replace openFile.
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    const QRect area = screenArea();
    // At most 1100 by 500, shrunk on a smaller screen: a 1024 by 600 area gives 944 by 450.
    resize(qMin(1100, area.width() - 80), qMin(500, area.height() - 150));
}

void Tayrinti_tahsilat::Yukle(qint32 idno)
{
    // con must be set before this call, as Ac does; when connecting fails, TAH and sirano stay as
    // they were.
    if (!ConnectWithRetry(*con, 1))
        return;
    CloseOnExit closer(*con);
    TServerMethods1Client proxy(con->dbxConnection());
    TableReader rows = proxy.Tahsilat(idno);
    // sirano is asked over the same connection right after the rows; Goster uses it to decide
    // whether the PDF button shows.
    sirano = proxy.SanalposSiranoVer(idno);
    ControlsDisabled suspended(TAH);
    CopyReaderToDataset(rows, TAH);
}

void Tayrinti_tahsilat::Goster()
{
    SetFloatDisplayFormat(TAH);
    // A zero or negative sirano keeps the button hidden, so belgeyazClick is reached only with a
    // positive number.
    belgeyaz->setVisible(sirano > 0);
}

void Tayrinti_tahsilat::belgeyazClick()
{
    const QString path = ReceiptPath(sirano);
    // Removed before anything else, so whatever happens next no older receipt with this number
    // stays in the folder.
    QFile::remove(path);
    con->open(); // one attempt; a failure reaches the default error handler and nothing is downloaded
    {
        CloseOnExit closer(*con);
        TServerMethods1Client proxy(con->dbxConnection());
        const qint32 n = sirano;
        // The lambda captures the proxy by reference; it runs inside SaveReceipt while this block
        // keeps the proxy and the open connection alive.
        SaveReceipt(path, [&proxy, n](qint64& boy) { return proxy.SAnalPosPdfVer(n, boy); });
    }
    // The file is opened only if SaveReceipt left it on disk and an opener is set.
    if (QFile::exists(path) && openFile)
        openFile(path);
}

void Tayrinti_tahsilat::Ac(QWidget* owner, ServerConnection& bag, qint32 idno)
{
    Tayrinti_tahsilat window(owner);
    // con points at the caller's connection; the window does not own it and is destroyed before Ac
    // returns.
    window.con = &bag;
    window.Yukle(idno);
    window.Goster();
    window.exec();
}

} // namespace velun
