/*
 * Builds the order line column lists and the footer panel shared by the order detail and order
 * movements windows. OrderLineColumns makes one list for both grids: Detail adds CARINO and offers
 * SIPARISNO, while Movements adds ILKFIYAT and the movement columns and shows DURUM as an icon.
 * SiparisDipPaneli starts empty: showFooter fills the information labels and the two notes from a
 * TSiparisDipAyrinti, and showTotals fills the five amounts. ShowsSellerNote decides, for the
 * detail window and the order list, whether the seller note is shown.
 */
#include "app/features/account/siparisdip.h"

#include "client/displayformat.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velun {
namespace {

// Plain text, so server text is shown literally and markup in it is not rendered; bold is used
// only on the grand total row.
QLabel* valueLabel(QWidget* parent, bool bold = false)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText); // an ampersand stays an ampersand
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// The caption sits above a text box that takes the remaining height; the box is handed back
// through the reference so the caller keeps its pointer.
QWidget* memo(QWidget* parent, const QString& caption, QPlainTextEdit*& box)
{
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(caption, w));
    box = new QPlainTextEdit(w);
    column->addWidget(box, 1);
    return w;
}

} // namespace

std::vector<GridColumn> OrderLineColumns(OrderLineGrid grid)
{
    using S = ColumnState;
    constexpr auto col = Column;
    const bool detail = grid == OrderLineGrid::Detail;
    std::vector<GridColumn> c = {
        col(u"VERILISTARIHI", u"Sipariş Tarihi", 1, S::Shown),
        col(u"SIRANO", u"", 0, S::NeverOffered),
        col(u"SIPARISNO", u"Sipariş No", 0, detail ? S::Offered : S::NeverOffered),
    };
    // CARINO follows SIPARISNO in the detail list only.
    if (detail)
        c.push_back(col(u"CARINO", u"", 0, S::NeverOffered));
    const std::vector<GridColumn> middle = {
        col(u"TARIH", u"Tarih", 1, S::Offered),          col(u"AKTAR", u"", 0, S::NeverOffered),
        col(u"STOKNO", u"", 0, S::NeverOffered),         col(u"BARKOD", u"Barkod", 2, S::Shown),
        col(u"FINISHKOD", u"FinishKod", 2, S::Shown),    col(u"OEMNO", u"OEMNo", 2, S::Shown),
        col(u"STOKADI", u"Stok Açıklama", 3, S::Shown),  col(u"MIKTAR", u"Miktar", 1, S::Shown),
        col(u"BIRIMFIYAT", u"Birim Fiyat", 1, S::Shown),
    };
    c.insert(c.end(), middle.begin(), middle.end());
    // ILKFIYAT sits between BIRIMFIYAT and TUTAR, in the movements list only.
    if (!detail)
        c.push_back(col(u"ILKFIYAT", u"İlk Fiyat", 1, S::NeverOffered));
    // Grid column order follows this vector; in the detail list OEM2 precedes OEM3, and in the
    // movements list the two are swapped.
    const std::vector<GridColumn> rest = {
        col(u"TUTAR", u"Tutar", 1, S::Shown),
        col(u"INDIRIMORANI1", u"İn.Oranı%", 1, S::Shown),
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
        col(detail ? u"OEM2" : u"OEM3", u"", 1, S::Offered),
        col(detail ? u"OEM3" : u"OEM2", u"", 1, S::Offered),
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
        col(u"TESLIM", u"", 0, S::NeverOffered),
        col(u"KARGO", u"", 0, S::NeverOffered),
        col(u"TESLIMEDILEN", u"Teslim Edilen", 1, S::Shown),
        col(u"KALAN", u"Kalan Bakiye", 1, S::Shown),
    };
    c.insert(c.end(), rest.begin(), rest.end());
    if (!detail) {
        // The order number is already among the hidden columns above; the rest belong to the
        // movements and balances only.
        const std::vector<GridColumn> movements = {
            col(u"STOKHAR_NO", u"", 0, S::NeverOffered),
            col(u"ELDEKI", u"Eldeki", 1, S::NeverOffered),
            col(u"DURUM", u"Durum", 1, S::Shown),
            col(u"ALINANSIPARIS", u"", 1, S::NeverOffered),
            col(u"VERILENSIPARIS", u"", 1, S::NeverOffered),
        };
        c.insert(c.end(), movements.begin(), movements.end());
        // DURUM exists only in the movements list, so this loop changes just the column appended
        // above, drawing it as a centred StockStateIcons icon.
        for (GridColumn& g : c)
            if (g.field == u"DURUM") {
                g.kind = CellKind::Icon;
                g.icon = StockStateIcons();
                g.alignment = Qt::AlignCenter;
            }
    }
    return c;
}

// Customer types 1 and 2 may read the seller note; every other value may not.
bool ShowsSellerNote(int musteriTipi)
{
    return musteriTipi == 1 || musteriTipi == 2;
}

// BizimMesaj "A" with seller note "B" gives "A\n----------------------\nSatıcı Notu:\nB". An empty
// BizimMesaj starts the text at the dashes, and a seller note of only spaces leaves just "A". Only
// the seller note is trimmed before the test.
QString AlaninNotuText(const TSiparisDipAyrinti& asagi)
{
    QStringList lines;
    if (!asagi.BizimMesaj().isEmpty())
        lines << asagi.BizimMesaj();
    if (!asagi.SaticiNotu().trimmed().isEmpty())
        lines << QStringLiteral("----------------------") << QStringLiteral("Satıcı Notu:")
              << asagi.SaticiNotu();
    return lines.join(QLatin1Char('\n'));
}

SiparisDipPaneli::SiparisDipPaneli(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("siparisdip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);

    auto* bilgiler = new QGroupBox(QStringLiteral("Sipariş Bilgileri"), this);
    auto* bilgiGrid = new QGridLayout(bilgiler);
    const QStringList captions = {QStringLiteral("Sipariş Durumu:"), QStringLiteral("Teslim Cinsi:"),
                                  QStringLiteral("Kargo Cinsi:"), QStringLiteral("Kargo:"),
                                  QStringLiteral("Veren:")};
    // Pointers to the member pointers pair each caption with the field it fills; both lists must
    // hold the 5 entries the loop counts.
    QLabel** values[] = {&Durumu, &TeslimCinsi, &KargoCinsi, &Kargo, &Veren};
    for (int i = 0; i < 5; ++i) {
        bilgiGrid->addWidget(new QLabel(captions[i], bilgiler), i, 0);
        *values[i] = valueLabel(bilgiler);
        bilgiGrid->addWidget(*values[i], i, 1);
    }
    // The value column takes the spare width, so long texts are not squeezed by their captions.
    bilgiGrid->setColumnStretch(1, 1);
    // Stretch factors 2, 2, 2 and 1 share the width among the information group, the two notes and
    // the totals.
    row->addWidget(bilgiler, 2);

    row->addWidget(memo(this, QStringLiteral("Mesajınız:"), _sizin), 2);
    row->addWidget(memo(this, QStringLiteral("Siparişi Alanın Notu:"), _bizim), 2);
    _sizin->setObjectName(QStringLiteral("_sizin"));
    _bizim->setObjectName(QStringLiteral("_bizim"));

    auto* tutar = new QGroupBox(QStringLiteral("Tutar"), this);
    auto* tutarGrid = new QGridLayout(tutar);
    const QStringList totalCaptions = {QStringLiteral("Toplam:"), QStringLiteral("İndirim Toplam:"),
                                       QStringLiteral("Ara Toplam:"), QStringLiteral("Vergi:"),
                                       QStringLiteral("Genel Toplam:")};
    QLabel** totals[] = {&toplam, &indirimToplam, &araToplam, &vergi, &genelToplam};
    for (int i = 0; i < 5; ++i) {
        // The caption is also a value label so that, for i == 4, the "Genel Toplam:" caption is
        // bold like its amount.
        QLabel* caption = valueLabel(tutar, i == 4);
        caption->setText(totalCaptions[i]);
        *totals[i] = valueLabel(tutar, i == 4);
        (*totals[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*totals[i])->setMinimumWidth(110);
        tutarGrid->addWidget(caption, i, 0);
        tutarGrid->addWidget(*totals[i], i, 1);
    }
    row->addWidget(tutar, 1);

    auto* buttons = new QVBoxLayout;
    Kapat = new QPushButton(QStringLiteral("Kapat"), this);
    ExcelKaydet = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    for (QPushButton* b : {Kapat, ExcelKaydet}) {
        b->setMinimumSize(130, 40);
        buttons->addWidget(b);
    }
    // The stretch keeps the buttons at the top of the panel.
    buttons->addStretch(1);
    row->addLayout(buttons);
}

void SiparisDipPaneli::showFooter(const TSiparisDipAyrinti& asagi)
{
    Durumu->setText(asagi.Durumu());
    TeslimCinsi->setText(asagi.TeslimCinsi());
    KargoCinsi->setText(asagi.KargoCinsi());
    Kargo->setText(asagi.Kargo());
    Veren->setText(asagi.Veren());
    _sizin->setPlainText(asagi.SizinMesaj());
    // _bizim gets the combined text from AlaninNotuText; footerLoaded has already cleared the
    // seller note for users who may not read it.
    _bizim->setPlainText(AlaninNotuText(asagi));
}

void SiparisDipPaneli::showTotals(const OrderTotals& totals, const QLocale& locale)
{
    // The first four amounts use the money format; the grand total has its own format.
    toplam->setText(FormatFloat(kMoneyDisplayFormat, totals.gross, locale));
    indirimToplam->setText(FormatFloat(kMoneyDisplayFormat, totals.discount, locale));
    araToplam->setText(FormatFloat(kMoneyDisplayFormat, totals.net, locale));
    vergi->setText(FormatFloat(kMoneyDisplayFormat, totals.tax, locale));
    genelToplam->setText(FormatFloat(kGrandTotalDisplayFormat, totals.grand, locale));
}

} // namespace velun
