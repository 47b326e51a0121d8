/*
 * Computes the values of the quantity dialog's boxes. PrefillQuantityBoxes reads one source row by
 * column name. Basket lines use their own price, rate and net columns; the lists use FIYAT,
 * INDIRIM, NETFIYAT and KDVDAHIL, and the K flag decides whether a stock-list or new item carries
 * a campaign offer. RecomputeQuantityBoxes then derives the net, VAT-inclusive and line totals,
 * rounding each step with RoundMoney2.
 */
#include "app/features/catalogue/quantitymath.h"

#include "client/dataset.h"
#include "client/displayformat.h"

#include <cmath>

namespace velun {
namespace {

// A missing column reads as 0, so a row without KDV gets a VAT factor of 1.
double field(const MemDataset& d, int row, QStringView name)
{
    const int c = d.columnIndex(name);
    return c < 0 ? 0.0 : d.value(row, c).toDouble();
}

QString displayText(const MemDataset& d, int row, QStringView name)
{
    const int c = d.columnIndex(name);
    return c < 0 ? QString() : d.displayText(row, c);
}

} // namespace

QuantityBoxes PrefillQuantityBoxes(QuantitySource source, const MemDataset& d, int row, const QLocale& locale)
{
    QuantityBoxes b;
    const double kdv = field(d, row, u"KDV");
    // KDV 18 gives a factor of 1.18.
    const double vatFactor = kdv / 100.0 + 1.0;
    const auto r = [&](double v) { return RoundMoney2(v, locale); };
    const QString discountLabel = QStringLiteral("İndirim:  % ") + displayText(d, row, u"INDIRIM");

    // Example: BIRIMFIYAT 100, NETBIRIMFIYAT 90 and KDV 20 give kdvdahiltutar 108 and kdvlifiyat
    // 120.
    if (source == QuantitySource::BasketLine) {
        b.birimfiyat = field(d, row, u"BIRIMFIYAT");
        b.indoran = field(d, row, u"INDIRIMORANI1");
        b.indtutar = field(d, row, u"NETBIRIMFIYAT");
        b.kdvdahiltutar = r(b.indtutar * vatFactor);
        b.kdvlifiyat = r(b.birimfiyat * vatFactor); // before discount
        return b;
    }
    b.birimfiyat = field(d, row, u"FIYAT");
    b.indoran = field(d, row, u"INDIRIM");
    b.indtutar = field(d, row, u"NETFIYAT");
    b.kdvlifiyat = field(d, row, u"KDVDAHIL");
    // Campaign list: there is no CampaignOffer, and the discount label keeps its default text.
    if (source == QuantitySource::Campaign) {
        b.kdvdahiltutar = r(b.indtutar * vatFactor);
        return b;
    }
    const int kColumn = d.columnIndex(u"K");
    const QVariant kValue = kColumn < 0 ? QVariant() : d.value(row, kColumn);
    // A missing, null or negative K counts as unknown.
    const bool kKnown = !kValue.isNull() && kValue.toInt() >= 0;
    const int k = kValue.toInt();
    if (source == QuantitySource::StockList) {
        if (!kKnown)
            return QuantityBoxes(); // a row with a negative or empty flag shows nothing
        b.kdvdahiltutar = field(d, row, u"KDVDAHIL");
        // A campaign item from the stock list: its rate is zeroed, and the offer records FIYAT and
        // NETFIYAT for the later recomputation.
        if (k > 0) {
            b.indoran = 0;
            b.discountLeftEmpty = true;
            b.indirimoran = QStringLiteral("Kampanyalı");
            b.campaign = QuantityBoxes::CampaignOffer{b.birimfiyat, b.indtutar};
        } else {
            b.indirimoran = discountLabel;
        }
        return b;
    }
    // New items: a flag that is not > 0 counts as 0.
    if (kKnown && k > 0) {
        b.kdvdahiltutar = field(d, row, u"KDVDAHIL");
        b.indirimoran = QStringLiteral("Kampanyalı");
        b.campaign = QuantityBoxes::CampaignOffer{b.birimfiyat, b.indtutar};
    } else {
        b.kdvdahiltutar = r(b.indtutar * vatFactor);
        b.indirimoran = discountLabel;
    }
    return b;
}

double ShownTotal(double quantity, double kdvlifiyat, const QLocale& locale)
{
    return RoundMoney2(quantity * kdvlifiyat, locale);
}

void RecomputeQuantityBoxes(QuantityBoxes& b, double kdvoran, double quantity, const QLocale& locale)
{
    const auto r = [&](double v) { return RoundMoney2(v, locale); };
    const double f = kdvoran / 100.0 + 1.0;
    double p = b.birimfiyat;
    // Rate 12.5 on price 100 subtracts a rounded 12.5, giving a net of 87.5.
    if (b.indoran > 0.0001)
        p = p - r(b.indoran * p / 100.0);
    // Example: an offer with list price 100 and net 80, rate 0, KDV 20 and quantity 3 gives
    // indtutar 80, kdvdahiltutar 96 and geneltutar 288.
    const bool untouchedOffer = b.campaign && std::abs(b.birimfiyat - b.campaign->listPrice) < 0.005 &&
                                b.indoran <= 0.0001;
    b.indtutar = untouchedOffer ? b.campaign->net : p;
    b.kdvdahiltutar = r(b.indtutar * f);
    b.geneltutar = r(b.kdvdahiltutar * quantity);
}

} // namespace velun
