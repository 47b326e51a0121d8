// The quantity dialog's arithmetic: the worked examples, the pre-fill by source, the campaign flag.
#include "app/features/catalogue/quantitymath.h"
#include "app/features/catalogue/tsepet.h"
#include "client/dataset.h"

#include <QTest>

using namespace velun;

namespace {

const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);

// Fills d with one stock-list row whose K column holds the given flag, and returns the same
// dataset so a test can pass it straight into PrefillQuantityBoxes.
MemDataset& stockRow(MemDataset& d, const QVariant& k)
{
    d.setColumns({{u"FIYAT"_qs, FieldType::Double}, {u"INDIRIM"_qs, FieldType::Double},
                  {u"NETFIYAT"_qs, FieldType::Double}, {u"KDVDAHIL"_qs, FieldType::Double},
                  {u"KDV"_qs, FieldType::Double}, {u"K"_qs, FieldType::Int32}});
    d.setLocale(kTurkish);
    // Gives column 1, INDIRIM, a two-decimal format; under the Turkish locale the normal-item row
    // expects its 10 to show as 10,00 in the label.
    d.setDisplayFormat(1, u"#,###,##0.00"_qs);
    // FIYAT 100 at INDIRIM 10 % gives NETFIYAT 90, but KDVDAHIL is 107.99 rather than 90 × 1.2 =
    // 108, so each test can tell whether a price was taken from the row or computed.
    d.appendRow({100.0, 10.0, 90.0, 107.99, 20.0, k});
    return d;
}

} // namespace

class TestQuantityMath : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one worked example: net = price − r(price × rate / 100), with-VAT = r(net × (1 +
    // vat / 100)), total = with-VAT × quantity. In the first row 100 − 10 = 90, 90 × 1.2 = 108 and
    // 108 × 3 = 324.
    void recompute_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("vat");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("withVat");
        QTest::addColumn<double>("total");
        QTest::newRow("100, 10 %, 20 % VAT, 3 pieces") << 100.0 << 10.0 << 20.0 << 3.0 << 90.0 << 108.0 << 324.0;
        // 50 × 0.0001 / 100 = 0.00005 rounds to 0.00, so the net stays 50 and 50 × 1.2 = 60.
        QTest::newRow("a rate of 0.0001 is no discount") << 50.0 << 0.0001 << 20.0 << 1.0 << 50.0 << 60.0 << 60.0;
        // Net 33.33 − 5.00 = 28.33; 28.33 × 1.2 = 33.996 rounds to 34.00, and 34 × 2 = 68.
        QTest::newRow("33.33 at 15 %: discount r(4.9995) = 5.00") << 33.33 << 15.0 << 20.0 << 2.0 << 28.33 << 34.0 << 68.0;
        QTest::newRow("no VAT") << 10.0 << 0.0 << 0.0 << 7.0 << 10.0 << 10.0 << 70.0;
        // The net stays unrounded at 0.125, while the with-VAT amount 0.125 goes up to 0.13, so
        // halves round away from zero.
        QTest::newRow("half away from zero") << 0.125 << 0.0 << 0.0 << 1.0 << 0.125 << 0.13 << 0.13;
    }
    void recompute()
    {
        QFETCH(double, price);
        QFETCH(double, rate);
        QFETCH(double, vat);
        QFETCH(double, quantity);
        QFETCH(double, net);
        QFETCH(double, withVat);
        QFETCH(double, total);
        // Only the unit price and the rate are set on the boxes. The VAT rate and the quantity are
        // passed as arguments, and the three amounts are read back from the same boxes.
        QuantityBoxes b;
        b.birimfiyat = price;
        b.indoran = rate;
        RecomputeQuantityBoxes(b, vat, quantity, kTurkish);
        QCOMPARE(b.indtutar, net);
        QCOMPARE(b.kdvdahiltutar, withVat);
        QCOMPARE(b.geneltutar, total);
    }

    // K is the row's flag: 0 for an ordinary item and 2 for a campaign item. A negative or missing
    // flag leaves the rate and both prices at 0, with a bare "İndirim:" label.
    void stockListPrefill_data()
    {
        QTest::addColumn<QVariant>("k");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("withVat");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("empty");
        QTest::newRow("normal item") << QVariant(0) << 10.0 << 107.99 << u"İndirim:  % 10,00"_qs << false;
        QTest::newRow("campaign item") << QVariant(2) << 0.0 << 107.99 << u"Kampanyalı"_qs << true;
        QTest::newRow("negative flag") << QVariant(-1) << 0.0 << 0.0 << u"İndirim:"_qs << false;
        QTest::newRow("empty flag") << QVariant() << 0.0 << 0.0 << u"İndirim:"_qs << false;
    }
    void stockListPrefill()
    {
        QFETCH(QVariant, k);
        QFETCH(double, rate);
        QFETCH(double, withVat);
        QFETCH(QString, label);
        QFETCH(bool, empty);
        MemDataset d;
        const QuantityBoxes b = PrefillQuantityBoxes(QuantitySource::StockList, stockRow(d, k), 0, kTurkish);
        QCOMPARE(b.indoran, rate);
        QCOMPARE(b.kdvdahiltutar, withVat);
        // For the stock list, both the with-VAT unit price and the with-VAT amount come from
        // KDVDAHIL (107.99), not from 90 × 1.2.
        QCOMPARE(b.kdvlifiyat, withVat);
        QCOMPARE(b.indirimoran, label);
        // Only the campaign row expects the discount to be left empty, with rate 0 and the label
        // "Kampanyalı".
        QCOMPARE(b.discountLeftEmpty, empty);
    }

    void listPrefillsComputeTheVatPrice()
    {
        MemDataset d;
        stockRow(d, 0);
        // New items with K = 0 and the campaign list compute r(NETFIYAT × 1.2) instead of taking KDVDAHIL.
        const QuantityBoxes fresh = PrefillQuantityBoxes(QuantitySource::NewItems, d, 0, kTurkish);
        QCOMPARE(fresh.kdvdahiltutar, 108.0);
        // The with-VAT unit price still comes from KDVDAHIL, so here the two boxes differ by 0.01.
        QCOMPARE(fresh.kdvlifiyat, 107.99);
        const QuantityBoxes campaign = PrefillQuantityBoxes(QuantitySource::Campaign, d, 0, kTurkish);
        QCOMPARE(campaign.kdvdahiltutar, 108.0);
        QCOMPARE(campaign.indirimoran, u"İndirim:"_qs);
        // With K = 1, a new item takes KDVDAHIL as it is (107.99) instead of the computed 108.
        MemDataset c;
        stockRow(c, 1);
        QCOMPARE(PrefillQuantityBoxes(QuantitySource::NewItems, c, 0, kTurkish).kdvdahiltutar, 107.99);
    }

    // Gross sums TUTAR and discount sums INDIRIMTUTAR over the selected lines. Net = gross −
    // discount, tax = r(net × 0.2) whatever a line's KDV, and grand = net + tax. In the first row
    // 150 − 10 = 140, 140 × 0.2 = 28 and 140 + 28 = 168.
    void basketTotals_data()
    {
        QTest::addColumn<QList<QVariantList>>("lines"); // SEC, TUTAR, INDIRIMTUTAR, KDV
        QTest::addColumn<QList<double>>("totals");     // gross, discount, net, tax, grand
        QTest::newRow("two selected lines, whatever their VAT")
            << QList<QVariantList>{{1, 100.0, 10.0, 8.0}, {1, 50.0, 0.0, 18.0}}
            << QList<double>{150.0, 10.0, 140.0, 28.0, 168.0};
        QTest::newRow("unselected lines do not count")
            << QList<QVariantList>{{1, 100.0, 10.0, 20.0}, {0, 999.0, 0.0, 20.0}}
            << QList<double>{100.0, 10.0, 90.0, 18.0, 108.0};
        QTest::newRow("nothing selected") << QList<QVariantList>{{0, 100.0, 10.0, 20.0}}
                                          << QList<double>{0, 0, 0, 0, 0};
        // Each 0.333 counts as 0.33, so gross is 0.66 and not r(0.666) = 0.67. Tax is r(0.132) =
        // 0.13 and grand is 0.79.
        QTest::newRow("rounded step by step") << QList<QVariantList>{{1, 0.333, 0.0, 20.0}, {1, 0.333, 0.0, 20.0}}
                                              << QList<double>{0.66, 0.0, 0.66, 0.13, 0.79};
    }
    void basketTotals()
    {
        QFETCH(QList<QVariantList>, lines);
        QFETCH(QList<double>, totals);
        MemDataset sepet;
        sepet.setColumns({{u"SEC"_qs, FieldType::Int32}, {u"TUTAR"_qs, FieldType::Double},
                          {u"INDIRIMTUTAR"_qs, FieldType::Double}, {u"KDV"_qs, FieldType::Double}});
        // Each QVariantList becomes one row in SEC, TUTAR, INDIRIMTUTAR, KDV order, matching the
        // columns set above.
        for (const QVariantList& l : lines)
            sepet.appendRow(Row(l.begin(), l.end()));
        const BasketTotals t = ComputeBasketTotals(sepet);
        QCOMPARE(t.gross, totals[0]);
        QCOMPARE(t.discount, totals[1]);
        QCOMPARE(t.net, totals[2]);
        QVERIFY(qAbs(t.tax - totals[3]) < 1e-9);
        QCOMPARE(t.grand, totals[4]);
    }

    // The with-VAT unit price is BIRIMFIYAT × 1.2 = 120, taken before the 10 % discount. The
    // with-VAT amount uses NETBIRIMFIYAT: 90 × 1.2 = 108.
    void basketLineShowsThePriceBeforeDiscountFirst()
    {
        MemDataset sepet;
        sepet.setColumns({{u"BIRIMFIYAT"_qs, FieldType::Double}, {u"INDIRIMORANI1"_qs, FieldType::Double},
                          {u"NETBIRIMFIYAT"_qs, FieldType::Double}, {u"KDV"_qs, FieldType::Double}});
        sepet.appendRow({100.0, 10.0, 90.0, 20.0});
        QuantityBoxes b = PrefillQuantityBoxes(QuantitySource::BasketLine, sepet, 0, kTurkish);
        QCOMPARE(b.kdvlifiyat, 120.0);
        QCOMPARE(b.kdvdahiltutar, 108.0);
        QCOMPARE(ShownTotal(3, b.kdvlifiyat, kTurkish), 360.0); // before the first recompute
        // The recompute works from the prefilled unit price and rate and replaces the shown
        // figure: 108 × 3 = 324 instead of 120 × 3 = 360.
        RecomputeQuantityBoxes(b, 20.0, 3, kTurkish);
        QCOMPARE(b.geneltutar, 324.0);
    }
};

QTEST_GUILESS_MAIN(TestQuantityMath)
#include "tst_quantitymath.moc"
